/*
 * Swaps two environment variables that OpenSSL reads for its default certificate locations, and
 * puts the earlier values back when the scope ends. The constructor makes the certificates, notes
 * both variables and then overrides them; the destructor undoes that through the same two helpers.
 * The settings writer is independent of this and only needs the user folder to be set beforehand.
 */
#include "support/MailTestSetup.h"

#include "core/Folders.h"
#include "support/TestFolders.h"

#include <cstdlib>

namespace {

// Copies the text, because the pointer from getenv may go stale once setenv changes the variable.
// An unset variable gives nullopt, which stays distinct from one set to empty text.
std::optional<std::string> Saved(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void Restore(const char* name, const std::optional<std::string>& value) {
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

} // namespace

// The initialisers note both variables before the body overwrites them. Objects that overlap must
// end in reverse order, or an earlier folder's paths come back.
ScopedTrustStore::ScopedTrustStore(const std::string& folder)
    : m_certificates(TestCertificates::MakeIn(folder)), m_savedFile(Saved("SSL_CERT_FILE")),
      m_savedDir(Saved("SSL_CERT_DIR")) {
    ::setenv("SSL_CERT_FILE", m_certificates.caFile.c_str(), 1);
    // An empty folder: nothing of the system's store is trusted besides the file.
    ::setenv("SSL_CERT_DIR", folder.c_str(), 1);
}

ScopedTrustStore::~ScopedTrustStore() {
    Restore("SSL_CERT_FILE", m_savedFile);
    Restore("SSL_CERT_DIR", m_savedDir);
}

void WriteMailClientSettings(const std::string& mailServer, const std::string& to,
                             const std::string& from, const std::string& subject,
                             const std::string& mailUser) {
    WriteText(g_strUserFolder + "/Client.xml", ConfigText("Client", {{"XON_Timeout", ""},
                                                                     {"ACK_Timeout", ""},
                                                                     {"ComPort", "8"},
                                                                     {"MailServer", mailServer},
                                                                     {"To", to},
                                                                     {"From", from},
                                                                     {"MailUser", mailUser},
                                                                     {"Subject", subject}}));
}
