#pragma once
// The Advanced-utilities window: created hidden at start-up under the finding name "Brantix".
// It carries the status text and the Detect button that detection writes to; its pages belong
// to the measurement tools.
#include "ui/main/ReturnMarks.h"

#include <QWidget>

class QLabel;
class ThemeButton;

class BrantixGui : public QWidget {
    Q_OBJECT
public:
    BrantixGui(QWidget* mainWindow, const ReturnMarks& marks);

    QLabel* StatusText() const { return m_statusText; }
    ThemeButton* DetectButton() const { return m_detectButton; }
    void UpdateTexts();

    // Opens Help/<language>.html of the program folder (English.html when that language has no
    // manual) with the desktop's handler; a missing manual is reported in an error box.
    static void OnHelpManual();
    // The About box, modal over this window.
    void OnAbout();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenu();

    const ReturnMarks& m_marks;
    QLabel* m_statusText;
    ThemeButton* m_detectButton;
    ThemeButton* m_exitButton;
};

// The Advanced-utilities status text and Detect button, for the code that detects from other
// windows.
extern BrantixGui* g_pBrantixGui;
