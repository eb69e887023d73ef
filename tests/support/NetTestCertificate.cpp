/*
 * Makes a self-signed certificate with a fresh P-256 key for the given host names and addresses,
 * and hands it out as DER or PEM. The constructor does all the building, and the destructor frees
 * the certificate and key.
 */
#include "NetTestCertificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <stdexcept>

namespace qmtest {

namespace {
void check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("test certificate: ") + what);
}

bool isIpAddress(const std::string& name)
{
    // Sixteen bytes hold the larger of the two results, an IPv6 address.
    unsigned char buffer[16];
    return inet_pton(AF_INET, name.c_str(), buffer) == 1 || inet_pton(AF_INET6, name.c_str(), buffer) == 1;
}
}

NetTestCertificate::NetTestCertificate(std::vector<std::string> names, std::string commonName)
{
    m_key = EVP_EC_gen("P-256");
    check(m_key, "key generation");

    m_certificate = X509_new();
    check(m_certificate, "X509_new");
    // The field counts from zero, so 2 means version 3, which extensions require.
    X509_set_version(m_certificate, 2);
    static long serial = 1;
    ASN1_INTEGER_set(X509_get_serialNumber(m_certificate), serial++);
    // Starting a day back tolerates clocks that differ a little.
    X509_gmtime_adj(X509_getm_notBefore(m_certificate), -24L * 3600);
    X509_gmtime_adj(X509_getm_notAfter(m_certificate), 365L * 24 * 3600);
    X509_set_pubkey(m_certificate, m_key);

    X509_NAME* subject = X509_get_subject_name(m_certificate);
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
        reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
    X509_set_issuer_name(m_certificate, subject);

    std::string alternativeNames;
    for (const auto& name : names) {
        if (!alternativeNames.empty())
            alternativeNames += ",";
        alternativeNames += (isIpAddress(name) ? "IP:" : "DNS:") + name;
    }
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, m_certificate, m_certificate, nullptr, nullptr, 0);
    if (!alternativeNames.empty()) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, alternativeNames.c_str());
        check(extension, "subjectAltName");
        X509_add_ext(m_certificate, extension, -1);
        // X509_add_ext stores a copy, so this one is still ours to free.
        X509_EXTENSION_free(extension);
    }
    // Signing comes last because the signature covers every field set above.
    check(X509_sign(m_certificate, m_key, EVP_sha256()) > 0, "signing");
}

NetTestCertificate::~NetTestCertificate()
{
    X509_free(m_certificate);
    EVP_PKEY_free(m_key);
}

std::string NetTestCertificate::der() const
{
    unsigned char* buffer = nullptr;
    // With a null buffer OpenSSL allocates the output itself, hence the OPENSSL_free.
    int length = i2d_X509(m_certificate, &buffer);
    check(length > 0, "DER encoding");
    std::string result(reinterpret_cast<char*>(buffer), static_cast<size_t>(length));
    OPENSSL_free(buffer);
    return result;
}

std::string NetTestCertificate::pem() const
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, m_certificate);
    char* data = nullptr;
    long length = BIO_get_mem_data(bio, &data);
    // The data belongs to the BIO, so it is copied before BIO_free.
    std::string result(data, static_cast<size_t>(length));
    BIO_free(bio);
    return result;
}

} // namespace qmtest
