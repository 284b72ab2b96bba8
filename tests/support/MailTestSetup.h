#pragma once
// What the mail tests share: throw-away certificates in a folder, the client's trust store
// pointed at their authority while the object lives, and a Client.xml for the log e-mail.
#include "support/TestCertificates.h"

#include <optional>
#include <string>

class ScopedTrustStore {
public:
    // Makes the certificates in the folder and trusts their authority alone.
    explicit ScopedTrustStore(const std::string& folder);
    ~ScopedTrustStore();
    ScopedTrustStore(const ScopedTrustStore&) = delete;
    ScopedTrustStore& operator=(const ScopedTrustStore&) = delete;

    const TestCertificates& Certificates() const { return m_certificates; }

private:
    TestCertificates m_certificates;
    std::optional<std::string> m_savedFile;
    std::optional<std::string> m_savedDir;
};

// Writes Client.xml of the data folder with the mail keys (and those the program reads).
void WriteMailClientSettings(const std::string& mailServer, const std::string& to,
                             const std::string& from, const std::string& subject,
                             const std::string& mailUser = {});
