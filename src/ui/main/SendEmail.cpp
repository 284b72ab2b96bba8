/*
 * Builds the two dialogs that collect what a log mail needs: first the sender's address and a
 * description, then the login. Each fills one field from the client settings and writes it back on
 * Ok. The caller reads the results after the dialog has been accepted: Send_Email keeps a copy of
 * the description, while CMailAccountDlg reads its fields at the time of the call and empties the
 * password field.
 */
#include "ui/main/SendEmail.h"

#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/LogMail.h"
#include "core/SecretText.h"
#include "core/Settings.h"
#include "core/UserPrompts.h"
#include "ui/widgets/ThemeButton.h"
#include "ui/widgets/UiText.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

ThemeButton* SkinnedButton(TextId caption, const char* name, QWidget* parent) {
    auto* button = new ThemeButton(parent);
    button->setObjectName(name);
    button->setText(UiText(caption));
    button->SetSkin("Tahoma", 1);
    button->setMinimumSize(75, 23);
    return button;
}

// Return in a field confirms with Ok; on a button it presses that button.
QHBoxLayout* ButtonRow(ThemeButton* ok, ThemeButton* cancel) {
    ok->setDefault(true);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

void ShowInformation(TextId text) {
    Prompts().ShowMessage(LanguageText(text), LanguageText(TextId::Information),
                          BoxKind::Information, BoxButtons::Ok);
}

} // namespace

Send_Email::Send_Email(QWidget* parent) : QDialog(parent) {
    setObjectName("SendEmail");
    setWindowTitle(UiText(TextId::EmailLog));
    m_address = new QLineEdit(QString::fromStdString(GetClientSetting("From")), this);
    m_address->setObjectName("EmailAddress");
    m_descriptionEdit = new QPlainTextEdit(this);
    m_descriptionEdit->setObjectName("Description");
    // Tab moves on to the next field instead of typing a tab character into the description.
    m_descriptionEdit->setTabChangesFocus(true);
    auto* ok = SkinnedButton(TextId::Ok, "Ok", this);
    auto* cancel = SkinnedButton(TextId::CancelButton, "Cancel", this);
    connect(ok, &QPushButton::clicked, this, &Send_Email::OnOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(UiText(TextId::EnterEmailAndDescription), this));
    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(UiText(TextId::YourEmailId), this), 0, 0);
    fields->addWidget(m_address, 0, 1);
    fields->addWidget(new QLabel(UiText(TextId::ProblemDescription), this), 1, 0, Qt::AlignTop);
    fields->addWidget(m_descriptionEdit, 1, 1);
    layout->addLayout(fields);
    layout->addLayout(ButtonRow(ok, cancel));
    resize(480, 300);
}

void Send_Email::keyPressEvent(QKeyEvent* event) {
    // QDialog would take Escape as reject and the typed text would be lost, so the key stops here;
    // other keys keep their usual effect.
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

void Send_Email::OnOk() {
    const std::string address = m_address->text().toStdString();
    const std::string description = m_descriptionEdit->toPlainText().toStdString();
    // A value here is the text that explains the refusal; no value means the address passed.
    // Returning without accept keeps the dialog open with both fields as typed.
    if (const std::optional<TextId> refusal = CheckTypedMailAddress(address)) {
        ShowInformation(*refusal);
        return;
    }
    // Only a text without any character is refused; a single line break has length 1 and passes.
    if (description.empty()) {
        ShowInformation(TextId::DescribeTheProblem);
        return;
    }
    // Stored after both checks, so a refused entry does not replace the saved address. It stays
    // saved even if the user then cancels the account dialog.
    SetClientSetting(address, "From");
    // Set only on this path, so Description() is empty until Ok has succeeded.
    m_description = description;
    accept();
}

CMailAccountDlg::CMailAccountDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("MailAccount");
    setWindowTitle(UiText(TextId::EmailLog));
    m_user = new QLineEdit(QString::fromStdString(GetClientSetting("MailUser")), this);
    m_user->setObjectName("MailUser");
    m_password = new QLineEdit(this);
    m_password->setObjectName("MailPassword");
    m_password->setEchoMode(QLineEdit::Password);
    auto* ok = SkinnedButton(TextId::Ok, "Ok", this);
    auto* cancel = SkinnedButton(TextId::CancelButton, "Cancel", this);
    connect(ok, &QPushButton::clicked, this, &CMailAccountDlg::OnOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(UiText(TextId::MailUserName), this), 0, 0);
    fields->addWidget(m_user, 0, 1);
    fields->addWidget(new QLabel(UiText(TextId::MailPassword), this), 1, 0);
    fields->addWidget(m_password, 1, 1);
    layout->addLayout(fields);
    layout->addLayout(ButtonRow(ok, cancel));
    // With a remembered user name only the password is left to type, so the cursor starts there.
    if (!m_user->text().isEmpty())
        m_password->setFocus();
}

CMailAccountDlg::~CMailAccountDlg() {
    // Also covers the ways out on which TakePassword was not called, such as Cancel.
    m_password->clear();
}

void CMailAccountDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

std::string CMailAccountDlg::UserName() const {
    return m_user->text().toStdString();
}

SecretText CMailAccountDlg::TakePassword() {
    QByteArray bytes = m_password->text().toUtf8();
    // The view points into bytes, so the password must be built before the fill below overwrites
    // them. Its length counts UTF-8 bytes, not characters: "é" gives 2.
    SecretText password(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    bytes.fill('\0');
    m_password->clear();
    return password;
}

void CMailAccountDlg::OnOk() {
    // Nothing is checked here: the name is stored as typed, even when empty, and an empty password
    // is accepted too.
    SetClientSettingAddingKey(UserName(), "MailUser");
    accept();
}
