#pragma once
// The two small dialogs of the resource window: the transfer options (written as soon as a
// control is clicked) and the File Attribute choice of a plan send (the user closes it only by
// OK; the program's exit closes it unanswered).
#include "resources/ResourceView.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;

class CResourceOption : public QDialog {
    Q_OBJECT
public:
    explicit CResourceOption(QWidget* parent);

    QRadioButton* BinaryRadio() const { return m_binary; }
    QRadioButton* TextRadio() const { return m_text; }
    QRadioButton* DefaultRadio() const { return m_default; }
    QRadioButton* SpecificRadio() const { return m_specific; }
    QLineEdit* PathField() const { return m_path; }
    QPushButton* BrowseButton() const { return m_browse; }

private:
    void OnSpecific();
    void OnDefault();
    void OnBrowse();

    QRadioButton* m_binary;
    QRadioButton* m_text;
    QRadioButton* m_default;
    QRadioButton* m_specific;
    QLineEdit* m_path;
    QPushButton* m_browse;
};

class ReadWrite : public QDialog {
    Q_OBJECT
public:
    explicit ReadWrite(QWidget* parent);
    FileAttribute Chosen() const { return m_chosen; }
    QRadioButton* ReadOnlyRadio() const { return m_readOnly; }
    QRadioButton* ReadWriteRadio() const { return m_readWrite; }

protected:
    void keyPressEvent(class QKeyEvent* event) override;
    void closeEvent(class QCloseEvent* event) override;

private:
    QRadioButton* m_readOnly;
    QRadioButton* m_readWrite;
    FileAttribute m_chosen = FileAttribute::None;
};
