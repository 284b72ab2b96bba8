#pragma once
// The About box of the main window (`CAboutDlg`) and of the Advanced-utilities window (`CAbout`):
// one layout; only the way its OK button ends the box differs.
#include <QDialog>

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

protected:
    enum class OkEnds { Accepted, Rejected };
    CAboutDlg(QWidget* parent, OkEnds okEnds);
};

class CAbout : public CAboutDlg {
    Q_OBJECT
public:
    explicit CAbout(QWidget* parent = nullptr);
};
