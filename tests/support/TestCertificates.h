#pragma once
// Throw-away TLS material made when a fixture starts: a certificate authority of its own, a
// server certificate it signed for 127.0.0.1 and localhost, and a self-signed one nobody trusts.
#include <string>

struct TestCertificates {
    std::string caFile; // the trust store of the client (SSL_CERT_FILE)
    std::string serverCertFile;
    std::string serverKeyFile;
    std::string untrustedCertFile;
    std::string untrustedKeyFile;

    // Writes the PEM files into the folder; throws std::runtime_error on failure.
    static TestCertificates MakeIn(const std::string& folder);
};
