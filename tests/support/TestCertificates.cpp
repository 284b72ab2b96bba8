/*
 * Makes three P-256 keys and their certificates in memory with OpenSSL, then writes them out as
 * PEM files. The authority has to come first, because its certificate and key sign the server's.
 * Files are written only after all three certificates exist, and the authority's private key is
 * not among them. Failed steps that go through Check end in an exception.
 */
#include "support/TestCertificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
    void operator()(X509* cert) const { X509_free(cert); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

void Check(bool ok, const char* what) {
    if (!ok)
        throw std::runtime_error(std::string("test certificates: ") + what);
}

Key NewKey() {
    Key key(EVP_EC_gen("P-256"));
    Check(key != nullptr, "key generation failed");
    return key;
}

// The context gives OpenSSL both certificates, because "hash" is computed from the subject's
// public key and "keyid" is taken from the issuer's key identifier. The public key must therefore
// be set before this runs, and the authority needs its own identifier.
void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    Check(extension != nullptr, "extension cannot be made");
    Check(X509_add_ext(cert, extension, -1) == 1, "extension cannot be added");
    // X509_add_ext stores a copy, so this one still has to be freed here.
    X509_EXTENSION_free(extension);
}

// A certificate for the key; issued by itself when issuer is null.
Cert NewCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey,
                    long serial, const std::vector<std::pair<int, const char*>>& extensions) {
    Cert cert(X509_new());
    Check(cert != nullptr, "certificate cannot be made");
    // The field counts from zero: 2 means X.509 version 3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    // Starting an hour in the past keeps the certificate valid for a clock that runs slightly
    // behind; it ends seven days from now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7 * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    // A self-issued certificate acts as its own signer, so its subject name must be complete
    // before the issuer name is copied from it.
    X509* signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    for (const auto& [nid, value] : extensions)
        AddExtension(cert.get(), signer, nid, value);
    // Signing comes last because the signature covers everything set above. X509_sign returns the
    // signature's size, so success is any positive value.
    Check(X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) > 0, "signing failed");
    return cert;
}

// Writes the certificate if there is one, otherwise the key, without encryption. The file is
// closed before the result is checked, so a throw does not leave it open.
void WritePem(const std::string& path, X509* cert, EVP_PKEY* key) {
    FILE* file = std::fopen(path.c_str(), "w");
    Check(file != nullptr, "file cannot be written");
    const bool ok =
        cert ? PEM_write_X509(file, cert) == 1
             : PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    std::fclose(file);
    Check(ok, "PEM cannot be written");
}

} // namespace

TestCertificates TestCertificates::MakeIn(const std::string& folder) {
    const Key caKey = NewKey();
    const Cert ca = NewCertificate(caKey.get(), "Velmora3 test authority", nullptr, nullptr, 1,
                                   {{NID_basic_constraints, "critical,CA:TRUE"},
                                    {NID_key_usage, "critical,keyCertSign,cRLSign"},
                                    {NID_subject_key_identifier, "hash"}});
    const Key serverKey = NewKey();
    // Clients that connect to an IP address match it against IP entries of the alternative name,
    // so the address stands there as well as in the common name.
    const Cert server = NewCertificate(serverKey.get(), "127.0.0.1", ca.get(), caKey.get(), 2,
                                       {{NID_basic_constraints, "CA:FALSE"},
                                        {NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                                        {NID_ext_key_usage, "serverAuth"},
                                        {NID_authority_key_identifier, "keyid"}});
    const Key otherKey = NewKey();
    // Carries the same names as the server's certificate, so a client's refusal points to the
    // issuer and not to a name mismatch.
    const Cert untrusted = NewCertificate(otherKey.get(), "127.0.0.1", nullptr, nullptr, 3,
                                          {{NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"}});
    TestCertificates files;
    files.caFile = folder + "/test-ca.pem";
    files.serverCertFile = folder + "/server-cert.pem";
    files.serverKeyFile = folder + "/server-key.pem";
    files.untrustedCertFile = folder + "/untrusted-cert.pem";
    files.untrustedKeyFile = folder + "/untrusted-key.pem";
    WritePem(files.caFile, ca.get(), nullptr);
    WritePem(files.serverCertFile, server.get(), nullptr);
    WritePem(files.serverKeyFile, nullptr, serverKey.get());
    WritePem(files.untrustedCertFile, untrusted.get(), nullptr);
    WritePem(files.untrustedKeyFile, nullptr, otherKey.get());
    return files;
}
