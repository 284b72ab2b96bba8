#pragma once
// The dialog of Help -> EMail Log: the user's address and a description of the problem.
#include "core/SecretText.h"

#include <QDialog>

#include <string>

class QLineEdit;
class QPlainTextEdit;
class ThemeButton;

class Send_Email : public QDialog {
    Q_OBJECT
public:
    explicit Send_Email(QWidget* parent = nullptr);

    // The description confirmed with Ok.
    const std::string& Description() const { return m_description; }
    // Checks the two fields; on success stores the address as From and ends the dialog.
    void OnOk();

protected:
    // Escape does nothing here; Enter in the description is a line break.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLineEdit* m_address = nullptr;
    QPlainTextEdit* m_descriptionEdit = nullptr;
    std::string m_description;
};

// After Send_Email: the account for the server's login. The user name is written back to
// Client.xml (MailUser) on Ok; the password is only handed over.
class CMailAccountDlg : public QDialog {
    Q_OBJECT
public:
    explicit CMailAccountDlg(QWidget* parent = nullptr);
    ~CMailAccountDlg() override;

    std::string UserName() const;
    // The password typed; the field is emptied, so it is taken once.
    SecretText TakePassword();
    void OnOk();

protected:
    // Escape does nothing here.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
};
