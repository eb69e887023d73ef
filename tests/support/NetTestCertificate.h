// A throw-away self-signed certificate for the local HTTPS test server: an EC P-256 key and an
// X.509 certificate whose subject alternative names are the given DNS names and IP addresses
// (127.0.0.1 and localhost by default), valid from a day ago for a year.
#pragma once

#include <memory>
#include <string>
#include <vector>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

namespace qmtest {

class NetTestCertificate {
public:
    explicit NetTestCertificate(std::vector<std::string> names = { "127.0.0.1", "localhost" },
        std::string commonName = "Quillmere Test Server");
    ~NetTestCertificate();
    NetTestCertificate(const NetTestCertificate&) = delete;
    NetTestCertificate& operator=(const NetTestCertificate&) = delete;

    // The whole certificate, DER-encoded (what certificate pinning compares).
    std::string der() const;
    std::string pem() const;

    X509* certificate() const { return m_certificate; }
    EVP_PKEY* privateKey() const { return m_key; }

private:
    X509* m_certificate = nullptr;
    EVP_PKEY* m_key = nullptr;
};

} // namespace qmtest
