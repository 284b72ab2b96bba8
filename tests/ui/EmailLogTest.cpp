// Help -> EMail Log: the two dialogs, the sending as a job of the main window, one at a time,
// and an exit that does not wait for a silent server.
#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "core/Settings.h"
#include "core/SmtpMessage.h"
#include "link/JobExecution.h"
#include "link/LinkTiming.h"
#include "support/MailTestSetup.h"
#include "support/ProcessState.h"
#include "support/ScriptedPrompts.h"
#include "support/ScriptedSmtpPeer.h"
#include "support/TestFolders.h"
#include "ui/DesktopFixture.h"
#include "ui/DialogScript.h"
#include "ui/UiWait.h"
#include "ui/WindowHarness.h"
#include "ui/main/SendEmail.h"
#include "ui/widgets/JobRunner.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

using ::testing::ElementsAre;

namespace {

// The fields are found by object name, so the names must stay as the dialog sets them: findChild
// answers null for an unknown one. Nothing is confirmed here; the test then chooses OnOk, a key or
// a button.
void FillEmail(Send_Email* dialog, const QString& address, const QString& description) {
    dialog->findChild<QLineEdit*>("EmailAddress")->setText(address);
    dialog->findChild<QPlainTextEdit*>("Description")->setPlainText(description);
}

void FillAccount(CMailAccountDlg* dialog, const QString& user, const QString& password) {
    dialog->findChild<QLineEdit*>("MailUser")->setText(user);
    dialog->findChild<QLineEdit*>("MailPassword")->setText(password);
}

} // namespace

// The two dialogs on their own, without a main window. The guard is the first member and so is
// destroyed last, after the prompts and the temporary folders have gone.
class SendEmailDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests recognise a box by a text such as T596 instead of its wording; 700 texts reach
        // past the highest one expected here, T598.
        g_pEquipmentInfo->SetTexts(NumberedTexts(700));
        // Written before a test builds its dialog, because the dialog fills its address field from
        // the stored From value.
        WriteMailClientSettings("127.0.0.1:1", "support@example.com", "old@example.org", "Log");
    }

    const ProcessStateGuard m_processState;
    TestFolders m_folders{"send-email"};
    ScriptedPrompts m_prompts;
};

// An empty address gives T596, a malformed one T595 and an empty description T598. The line break
// matters most among the malformed ones: in a mail header, what follows it would be read as a
// header of its own.
TEST_F(SendEmailDialog, RefusesWhatCannotBeAnAddressAndStoresTheOneConfirmed) {
    const struct {
        const char* address;
        const char* description;
        const char* box;
    } cases[] = {
        {"", "text", "T596"},           {"a@b", "text", "T595"},
        {"a.b", "text", "T595"},        {"a@b.c\nBcc: x@y.z", "text", "T595"},
        {"me <a@b.c>", "text", "T595"}, {"a @b.c", "text", "T595"},
        {"a@b.c", "", "T598"},
    };
    for (const auto& c : cases) {
        Send_Email dialog;
        // Each pass builds a new dialog, so the old address showing again proves that the refusal
        // before it stored nothing.
        EXPECT_EQ(dialog.findChild<QLineEdit*>("EmailAddress")->text(), "old@example.org");
        FillEmail(&dialog, QString::fromUtf8(c.address), c.description);
        dialog.OnOk();
        // A QDialog's result is Rejected from the start, so this holds as long as OnOk returned
        // without accepting.
        EXPECT_EQ(dialog.result(), QDialog::Rejected) << c.address;
        ASSERT_FALSE(m_prompts.Boxes().empty());
        EXPECT_EQ(m_prompts.Boxes().back().text, c.box) << c.address;
        EXPECT_EQ(m_prompts.Boxes().back().caption, "T101");
    }
    EXPECT_EQ(GetClientSetting("From"), "old@example.org");

    Send_Email dialog;
    // A line with a single dot ends the message in SMTP. The dialog has to hand the text over
    // unchanged, dot included.
    FillEmail(&dialog, "new@example.org", "The monitor froze.\n.\nAgain.");
    dialog.OnOk();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Description(), "The monitor froze.\n.\nAgain.");
    EXPECT_EQ(GetClientSetting("From"), "new@example.org");
}

// Return in a field confirms with Ok, in the description it breaks the line, on a focused button
// it presses that button; Escape does nothing.
TEST_F(SendEmailDialog, ReturnConfirmsWithOkOrPressesTheFocusedButtonAndEscapeDoesNothing) {
    {
        Send_Email dialog;
        dialog.show();
        FillEmail(&dialog, "new@example.org", "text");
        // QDialog by itself rejects on Escape, which would lose the typed description; the dialog
        // has to stay open.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_TRUE(dialog.isVisible());
        auto* description = dialog.findChild<QPlainTextEdit*>("Description");
        // setPlainText leaves the cursor at the start, where Return would give "\ntext" instead of
        // the "text\n" expected below.
        description->moveCursor(QTextCursor::End);
        QTest::keyClick(description, Qt::Key_Return);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(description->toPlainText(), "text\n");
        QTest::keyClick(dialog.findChild<QLineEdit*>("EmailAddress"), Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.Description(), "text\n");
        EXPECT_EQ(GetClientSetting("From"), "new@example.org");
    }
    {
        Send_Email dialog;
        dialog.show();
        FillEmail(&dialog, "other@example.org", "text");
        QTest::keyClick(dialog.findChild<QPushButton*>("Cancel"), Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(GetClientSetting("From"), "new@example.org");
    }
    // The keypad's Enter has a key code of its own and comes with the keypad modifier, so both
    // keys are tried, each on a new dialog.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        CMailAccountDlg account;
        account.show();
        FillAccount(&account, "technician", "pa55");
        QTest::keyClick(&account, Qt::Key_Escape);
        EXPECT_TRUE(account.isVisible());
        QTest::keyClick(account.findChild<QLineEdit*>("MailPassword"), key,
                        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_EQ(account.result(), QDialog::Accepted) << key;
        EXPECT_EQ(account.TakePassword().View(), "pa55");
    }
    EXPECT_TRUE(m_prompts.Boxes().empty());
}

TEST_F(SendEmailDialog, TheAccountDialogKeepsTheUserNameAndHandsThePasswordOverOnce) {
    CMailAccountDlg account;
    FillAccount(&account, "technician", "pa55");
    EXPECT_EQ(account.findChild<QLineEdit*>("MailPassword")->echoMode(), QLineEdit::Password);
    account.OnOk();
    EXPECT_EQ(account.result(), QDialog::Accepted);
    EXPECT_EQ(GetClientSetting("MailUser"), "technician");
    // The order counts: the first call takes the password out of the dialog, and the second finds
    // it empty.
    EXPECT_EQ(account.TakePassword().View(), "pa55");
    EXPECT_TRUE(account.TakePassword().Empty());
    // A new dialog reads the name back from the settings, so it need not be typed again.
    EXPECT_EQ(CMailAccountDlg().findChild<QLineEdit*>("MailUser")->text(), "technician");
}

// A Client.xml from before the account dialog has no MailUser key: the name is kept all the same.
TEST_F(SendEmailDialog, AClientFileWithoutTheUserKeyGetsIt) {
    // Replaces the file that SetUp wrote. The From check at the end shows that adding the missing
    // key leaves the other entry alone.
    WriteText(g_strUserFolder + "/Client.xml",
              ConfigText("Client", {{"MailServer", "127.0.0.1:1"}, {"From", "old@example.org"}}));
    CMailAccountDlg account;
    FillAccount(&account, "technician", "pa55");
    account.OnOk();
    EXPECT_EQ(GetClientSetting("MailUser"), "technician");
    EXPECT_EQ(GetClientSetting("From"), "old@example.org");
}

// The whole command, from the menu handler to a scripted mail server on this machine.
class EmailLog : public DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        StartWindow();
        // The trust store lies in the base fixture's folder, and the peer takes its certificates
        // from the store, hence this order. The server setting comes last because the address is
        // the peer's; the window is already running, so the setting has to be read when a mail is
        // sent.
        m_trust = std::make_unique<ScopedTrustStore>(m_root.string());
        m_peer = std::make_unique<ScriptedSmtpPeer>(m_trust->Certificates());
        SetClientSetting(m_peer->Address(), "MailServer");
    }
    void TearDown() override {
        // Cleared first, since the hook is not part of the fixture and would act on jobs of later
        // tests. The window goes before the peer its job may still be talking to, the peer before
        // its certificates, and the base with the folder last.
        SetJobRunHook({});
        m_window.reset();
        m_peer.reset();
        m_trust.reset();
        DesktopFixture::TearDown();
    }

    // Help -> EMail Log, answered: the address and description, then the account (or Cancel).
    void EmailLogCommand(bool confirmAccount = true) {
        // Must exist with both steps queued before the command runs: OnEmailLog blocks in the
        // dialogs' event loops, and the script's timer answers them from inside those loops.
        DialogScript script;
        script.Then<Send_Email>([](Send_Email* dialog) {
            FillEmail(dialog, "me@example.org", "It froze.");
            dialog->OnOk();
        });
        script.Then<CMailAccountDlg>([confirmAccount](CMailAccountDlg* dialog) {
            FillAccount(dialog, "technician", "pa55-word");
            confirmAccount ? dialog->OnOk() : dialog->reject();
        });
        m_window->OnEmailLog();
        // A step left over means that a dialog never opened. The sending itself may still be under
        // way when this returns.
        EXPECT_TRUE(script.Done());
    }
    bool LogHoldsPassword() const {
        const std::string log = DayLog();
        // SMTP logins carry the password in Base64, so a logged line of the dialogue would hold it
        // in that form and not as typed.
        return log.find("pa55-word") != std::string::npos ||
               log.find(EncodeBase64Line("pa55-word")) != std::string::npos;
    }

    std::unique_ptr<ScopedTrustStore> m_trust;
    std::unique_ptr<ScriptedSmtpPeer> m_peer;
};

TEST_F(EmailLog, SendsTheLogThroughAJobOfTheMainWindow) {
    EmailLogCommand();
    EXPECT_EQ(CountInLog("Worker thread created to send the log file through e-mail"), 1);
    ASSERT_TRUE(WaitUntil([this] { return !m_window->IsSendingEmail(); }));
    // The message is examined only after the session is over, so that it is complete.
    EXPECT_TRUE(m_peer->WaitForSessionEnd());
    EXPECT_THAT(BoxTexts(), ElementsAre(LanguageText(TextId::LogSentSuccessfully)));
    EXPECT_NE(m_peer->MessageData().find("It froze."), std::string::npos);
    EXPECT_EQ(GetClientSetting("From"), "me@example.org");
    EXPECT_EQ(GetClientSetting("MailUser"), "technician");
    EXPECT_FALSE(LogHoldsPassword());
}

TEST_F(EmailLog, CancellingTheAccountSendsNothing) {
    EmailLogCommand(false);
    EXPECT_FALSE(m_window->IsSendingEmail());
    EXPECT_EQ(CountInLog("Worker thread created to send the log file through e-mail"), 0);
    EXPECT_TRUE(m_peer->Steps().empty());
    // The address was confirmed in the first dialog and is kept.
    EXPECT_EQ(GetClientSetting("From"), "me@example.org");
}

// The server drips its greeting a byte at a time, each inside the reply time-out: only the
// dialogue's deadline, far beyond the wait allowed here, would end the sending by itself.
TEST_F(EmailLog, OneAtATimeAndTheExitStopsTheSendingOfASlowServer) {
    // 2000 single bytes, a quarter of the reply time-out apart, last about 500 time-outs, yet no
    // single wait runs into one.
    PeerReply drip;
    drip.pieces.assign(2000, "2");
    drip.gap = CurrentLinkTiming().mail.reply / 4;
    // Keeps the test meaningful: with a deadline above 20 s, an exit within the 10 s allowed below
    // cannot be due to the deadline.
    ASSERT_GT(CurrentLinkTiming().mail.dialogue, std::chrono::seconds(20));
    m_peer->SetReply(SmtpStep::Greeting, drip);
    EmailLogCommand();
    ASSERT_TRUE(m_window->IsSendingEmail());
    // Only the first dialog gets a step. If the second command went on to the account dialog,
    // nothing would answer it and OnEmailLog would not return.
    DialogScript second;
    second.Then<Send_Email>([](Send_Email* dialog) {
        FillEmail(dialog, "me@example.org", "Again.");
        dialog->OnOk();
    });
    m_window->OnEmailLog();
    EXPECT_TRUE(second.Done());
    // Still the one job of the first command: the second started none.
    EXPECT_EQ(CountInLog("Worker thread created to send the log file through e-mail"), 1);

    const auto start = std::chrono::steady_clock::now();
    m_window->close();
    // A hidden window is not enough; the job must have left the runner as well.
    ASSERT_TRUE(WaitUntil(
        [this] { return !m_window->isVisible() && JobRunner::Instance().RunningCount() == 0; }));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_FALSE(LogHoldsPassword());
}

// A sending that ends with an error says so once, in the box and the day log, and leaves the
// command ready for the next try; nothing reaches the server.
TEST_F(EmailLog, ASendingThatFailsSaysWhyOnceAndTheCommandStaysReady) {
    // Throws only for the mail job, chosen by its description, so other jobs of the window run as
    // usual. It throws before the job's own work, which is why the peer sees no step.
    SetJobRunHook([](const Job& job) {
        if (job.Description() == "E-mail of the day log")
            throw std::runtime_error("the reply could not be read");
    });
    EmailLogCommand();
    ASSERT_TRUE(WaitUntil([this] { return !m_window->IsSendingEmail(); }));
    // Lets events still queued run first, so that a second report of the same error would be
    // counted below.
    DrainEvents();
    const std::vector<std::string> boxes = BoxTexts();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes.back().find("E-mail of the day log"), std::string::npos) << boxes.back();
    EXPECT_NE(boxes.back().find("the reply could not be read"), std::string::npos) << boxes.back();
    EXPECT_EQ(CountInLog("E-mail of the day log ended with an error : the reply could not be read"),
              1);
    EXPECT_TRUE(m_peer->Steps().empty());
    EXPECT_TRUE(Child("Detect")->isEnabled());
}
