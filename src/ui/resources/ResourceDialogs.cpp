/*
 * Asks for the resource transfer options and for the attribute of a file. The options dialog keeps
 * its state in two resource settings, "1" for the transfer type and "2" for the download folder,
 * which its handlers write directly, so OK only closes it. The attribute dialog stores its answer
 * in m_chosen just before it accepts, and the caller reads it once the dialog has returned.
 */
#include "ui/resources/ResourceDialogs.h"

#include "core/DayLog.h"
#include "core/Folders.h"
#include "core/Settings.h"
#include "core/UserPrompts.h"
#include "resources/ResourceStore.h"
#include "ui/widgets/ThemeButton.h"
#include "ui/widgets/UiText.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

CResourceOption::CResourceOption(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Velmora 3");
    auto* layout = new QVBoxLayout(this);
    auto* type = new QGroupBox(UiText(TextId::TransferTypeGroup), this);
    auto* typeLayout = new QVBoxLayout(type);
    m_binary = new QRadioButton(UiText(TextId::BinaryTransfer), type);
    m_text = new QRadioButton(UiText(TextId::TextTransfer), type);
    m_binary->setToolTip(UiText(TextId::BinaryTransferTip));
    m_text->setToolTip(UiText(TextId::TextTransferTip));
    typeLayout->addWidget(m_binary);
    typeLayout->addWidget(m_text);
    auto* path = new QGroupBox(UiText(TextId::DownloadPathGroup), this);
    auto* pathLayout = new QVBoxLayout(path);
    m_default = new QRadioButton(UiText(TextId::DefaultPath), path);
    m_specific = new QRadioButton(UiText(TextId::SpecificPath), path);
    m_path = new QLineEdit(path);
    m_path->setReadOnly(true);
    auto* browse = new ThemeButton(path);
    browse->SetSkin("Tahoma", 1);
    browse->setText("..");
    m_browse = browse;
    pathLayout->addWidget(m_default);
    pathLayout->addWidget(m_specific);
    pathLayout->addWidget(m_path);
    pathLayout->addWidget(m_browse);
    auto* note = new QLabel(UiText(TextId::TransferTypeNote), this);
    note->setWordWrap(true);
    auto* ok = new QPushButton(UiText(TextId::Ok), this);
    layout->addWidget(type);
    layout->addWidget(path);
    layout->addWidget(note);
    layout->addWidget(ok);
    auto* paths = new QButtonGroup(this);
    paths->addButton(m_default);
    paths->addButton(m_specific);

    (GetResourceSetting("1") == "Binary" ? m_binary : m_text)->setChecked(true);
    const std::string folder = GetResourceSetting("2");
    // The default is recognised by comparing the stored folder with the user folder. The setting
    // holds the bare user folder, while the field shows it with "/Resource" added.
    if (folder != g_strUserFolder) {
        m_specific->setChecked(true);
        m_path->setText(QString::fromStdString(folder));
    } else {
        m_default->setChecked(true);
        m_path->setText(QString::fromStdString(g_strUserFolder + "/Resource"));
        m_browse->setEnabled(false);
    }
    // clicked comes from a user's click and not from setChecked, so the initial state set above
    // writes no setting and no log line.
    connect(m_binary, &QRadioButton::clicked, this, [] {
        SetResourceSetting("Binary", "1");
        WriteLog("Binary mode transfer type selected");
    });
    connect(m_text, &QRadioButton::clicked, this, [] {
        SetResourceSetting("Text", "1");
        WriteLog("Text mode transfer type selected");
    });
    connect(m_default, &QRadioButton::clicked, this, &CResourceOption::OnDefault);
    connect(m_specific, &QRadioButton::clicked, this, &CResourceOption::OnSpecific);
    connect(m_browse, &QPushButton::clicked, this, &CResourceOption::OnBrowse);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

// Stores the bare user folder, without "/Resource", because the constructor compares against
// exactly that value when the dialog opens again. SetResourceSetting takes the value first and the
// key second.
void CResourceOption::OnDefault() {
    SetResourceSetting(g_strUserFolder, "2");
    m_path->setText(QString::fromStdString(g_strUserFolder + "/Resource"));
    m_browse->setEnabled(false);
}

// Only prepares the choice: setting "2" keeps its former folder until OnBrowse writes a new one.
void CResourceOption::OnSpecific() {
    m_path->clear();
    m_browse->setEnabled(true);
    m_browse->setFocus();
}

// A cancelled choice counts as an empty folder: the field is emptied and the user folder is
// written to the setting.
void CResourceOption::OnBrowse() {
    const std::string chosen = Prompts().ChooseFolder({}).value_or(std::string());
    m_path->setText(QString::fromStdString(chosen));
    const std::string written = chosen.empty() ? g_strUserFolder : chosen;
    SetResourceSetting(written, "2");
    WriteLog("Resource download folder changed to : " + written);
    EnsureResourceFolders();
}

ReadWrite::ReadWrite(QWidget* parent) : QDialog(parent) {
    setWindowTitle(UiText(TextId::FileAttributeCaption));
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(UiText(TextId::FileAttributePrompt), this));
    m_readOnly = new QRadioButton(UiText(TextId::ReadOnlyAttribute), this);
    m_readWrite = new QRadioButton(UiText(TextId::ReadWriteAttribute), this);
    m_readWrite->setChecked(true);
    m_readWrite->setFocus();
    auto* ok = new ThemeButton(this);
    ok->SetSkin("Tahoma", 1);
    ok->setText(UiText(TextId::Ok));
    layout->addWidget(m_readOnly);
    layout->addWidget(m_readWrite);
    layout->addWidget(ok);
    // The answer is stored before accept() because that call ends the modal loop. A dialog ended
    // in another way still reports None.
    connect(ok, &QPushButton::clicked, this, [this] {
        m_chosen = m_readOnly->isChecked()    ? FileAttribute::ReadOnly
                   : m_readWrite->isChecked() ? FileAttribute::ReadWrite
                                              : FileAttribute::None;
        accept();
    });
}

// Ignoring the event keeps the dialog open when something asks the window to close, for instance a
// system shortcut.
void ReadWrite::closeEvent(QCloseEvent* event) {
    event->ignore();
}

// QDialog would press the default button on Enter and reject on Escape. Both are swallowed here,
// so neither key can answer by accident; other keys keep their usual effect.
void ReadWrite::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
