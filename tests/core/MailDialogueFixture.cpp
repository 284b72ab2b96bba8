/*
 * Prepares and runs one sending of the log by e-mail against a scripted SMTP peer on this machine.
 * SetUp lays out the texts, the log and the mail settings; StartPeer then starts the peer and
 * points the settings at it, and Send carries out the dialogue. The remaining methods look at what
 * the boxes, the peer and the log hold afterwards.
 */
#include "MailDialogueFixture.h"

#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/SmtpMessage.h"
#include "support/TestFolders.h"

#include <filesystem>

void MailDialogueFixture::SetUp() {
    g_pEquipmentInfo->SetTexts(NumberedTexts(700));
    std::filesystem::create_directories(LogFolder());
    WriteText(LogFolder() + "/Day.log", "Velmora3 started<-->Tue Mar  9 17:05:09 2010\r\n");
    // A placeholder server address; StartPeer writes the settings again once the address of its
    // peer is known.
    WriteMailClientSettings("127.0.0.1:1", kTo, kFrom, "Velmora3 log");
}

ScriptedSmtpPeer& MailDialogueFixture::StartPeer(ScriptedSmtpPeer::Certificate certificate) {
    m_peer = std::make_unique<ScriptedSmtpPeer>(m_trust.Certificates(), certificate);
    WriteMailClientSettings(m_peer->Address(), kTo, kFrom, "Velmora3 log");
    return *m_peer;
}

SmtpTimeouts MailDialogueFixture::FastTimeouts() const {
    SmtpTimeouts timeouts;
    timeouts.connect = std::chrono::milliseconds(2000);
    // A peer that stays silent costs a test only 300 ms.
    timeouts.reply = std::chrono::milliseconds(300);
    timeouts.tlsHandshake = std::chrono::milliseconds(2000);
    timeouts.sendStall = std::chrono::milliseconds(300);
    return timeouts;
}

LogMailResult MailDialogueFixture::Send(const std::string& description) {
    return Send(description, FastTimeouts());
}

LogMailResult MailDialogueFixture::Send(const std::string& description,
                                        const SmtpTimeouts& timeouts) {
    // Not const, because SendLogByEmail has to empty the password in this very object, which is
    // checked below.
    LogMailRequest request{description, {kUser, SecretText(kPassword)}, timeouts};
    const LogMailResult result = SendLogByEmail(request);
    EXPECT_TRUE(request.account.password.Empty()) << "the password outlived the login";
    if (m_peer) {
        // The session must be over before a test reads what the peer received.
        EXPECT_TRUE(m_peer->WaitForSessionEnd());
    }
    return result;
}

std::vector<std::string> MailDialogueFixture::BoxTexts() const {
    std::vector<std::string> texts;
    for (const ShownBox& box : m_prompts.Boxes())
        texts.push_back(box.text + " / " + box.caption);
    return texts;
}

std::string MailDialogueFixture::ClearBytes() const {
    // Needs a peer: StartPeer must have run before.
    const std::string received = m_peer->Received();
    return received.substr(0, m_peer->TlsStart());
}

bool MailDialogueFixture::LogHoldsPassword() const {
    const std::string log = WholeLog();
    return log.find(kPassword) != std::string::npos ||
           log.find(EncodeBase64Line(kPassword)) != std::string::npos;
}
