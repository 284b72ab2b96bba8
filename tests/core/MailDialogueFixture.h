#pragma once
// The log e-mail against the scripted SMTP peer: a data folder with Client.xml and Day.log, the
// throw-away trust store, numbered language texts and recorded boxes; short time-outs.
#include "DataFolderFixture.h"
#include "core/LogMail.h"
#include "support/MailTestSetup.h"
#include "support/ScriptedPrompts.h"
#include "support/ScriptedSmtpPeer.h"

#include <memory>
#include <string>
#include <vector>

class MailDialogueFixture : public DataFolderFixture {
protected:
    static constexpr const char* kUser = "technician@example.org";
    static constexpr const char* kPassword = "s3cret-Pa55";
    static constexpr const char* kFrom = "user@example.org";
    static constexpr const char* kTo = "support@example.com";

    void SetUp() override;

    // A peer with the trusted (or the untrusted) certificate; MailServer names it.
    ScriptedSmtpPeer&
    StartPeer(ScriptedSmtpPeer::Certificate certificate = ScriptedSmtpPeer::Certificate::Trusted);
    LogMailResult Send(const std::string& description = "The monitor froze.");
    LogMailResult Send(const std::string& description, const SmtpTimeouts& timeouts);
    SmtpTimeouts FastTimeouts() const;
    std::vector<std::string> BoxTexts() const;
    // What travelled before TLS, or everything when TLS never started.
    std::string ClearBytes() const;
    // True when Day.log holds the password or its base64 form.
    bool LogHoldsPassword() const;

    ScopedTrustStore m_trust{m_root.string()};
    ScriptedPrompts m_prompts;
    std::unique_ptr<ScriptedSmtpPeer> m_peer;
};
