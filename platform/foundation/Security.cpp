/*
 * Imports signing identities, makes raw RSA signatures and checks them through OpenSSL, and
 * converts base64. Keys and certificates travel as shared_ptr<void> whose deleter knows the real
 * type, so callers need no OpenSSL types. importPKCS12 fills SigningIdentity objects;
 * copyPrivateKey hands on the key for rawSignPKCS1, and certificatePEM gives text that
 * verifyRawPKCS1 can read to check the result. makeSelfSignedPKCS12 builds a container that
 * importPKCS12 opens with the same pass phrase. Failures come back as an empty optional, false or
 * an empty string.
 */
#include "platform/foundation/Security.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <climits>

namespace fnd {

namespace {

// Takes over the caller's reference: the key is freed when the last copy of the returned pointer
// goes. A null key gives an empty pointer, which the null tests on m_key rely on.
std::shared_ptr<void> holdKey(EVP_PKEY* key)
{
    return key ? std::shared_ptr<void>(key, [](void* k) { EVP_PKEY_free(static_cast<EVP_PKEY*>(k)); }) : nullptr;
}

std::shared_ptr<void> holdCertificate(X509* certificate)
{
    return certificate ? std::shared_ptr<void>(certificate, [](void* c) { X509_free(static_cast<X509*>(c)); }) : nullptr;
}

using Context = std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)>;

// Failures leave their reasons on OpenSSL's per-thread error queue; they are not reported from here.
void dropErrors() { ERR_clear_error(); }

// Tries PEM first, then DER. The caller owns the result, which is null when neither form fits. A
// failed PEM attempt leaves an entry on the error queue even if DER then succeeds, so the caller
// has to clear it.
X509* readCertificate(std::string_view text)
{
    // BIO_new_mem_buf takes an int length and reads a negative one as "up to the terminating NUL",
    // so larger texts must stop here.
    if (text.size() > INT_MAX)
        return nullptr;
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())), BIO_free);
    if (!bio)
        return nullptr;
    if (X509* pem = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr))
        return pem;
    // d2i_X509 moves the pointer it is given past what it read, hence a local one.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    return d2i_X509(nullptr, &bytes, static_cast<long>(text.size()));
}

} // namespace

size_t SigningKey::blockSize() const
{
    const int size = EVP_PKEY_get_size(static_cast<EVP_PKEY*>(m_key.get()));
    // A negative size cast to size_t would become a huge buffer length in rawSignPKCS1.
    return size > 0 ? static_cast<size_t>(size) : 0;
}

std::optional<std::string> SigningKey::rawSignPKCS1(std::string_view bytes) const
{
    auto* key = static_cast<EVP_PKEY*>(m_key.get());
    if (!key || EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA)
        return std::nullopt;
    Context context(EVP_PKEY_CTX_new(key, nullptr), EVP_PKEY_CTX_free);
    std::string signature(blockSize(), '\0');
    // Goes in as the room available and comes back as the bytes written, so it must start at the
    // full block size: 256 for RSA 2048.
    size_t length = signature.size();
    // No signature digest is set: the bytes themselves are padded (PKCS#1 v1.5, type 1) and signed.
    const bool signed_ = context && EVP_PKEY_sign_init(context.get()) == 1
        && EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) == 1
        && EVP_PKEY_sign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
               reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size())
            == 1;
    if (!signed_) {
        dropErrors();
        return std::nullopt;
    }
    signature.resize(length);
    return signature;
}

std::optional<SigningKey> SigningIdentity::copyPrivateKey() const
{
    if (!m_key)
        return std::nullopt;
    // Shares the same EVP_PKEY rather than duplicating it, so the returned key stays usable after
    // this identity is gone.
    return SigningKey(m_key);
}

std::string SigningIdentity::certificatePEM() const
{
    if (!m_certificate)
        return {};
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    if (!bio || PEM_write_bio_X509(bio.get(), static_cast<X509*>(m_certificate.get())) != 1)
        return {};
    // The BIO owns this memory; the text is copied out before the BIO is freed on return.
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    return length > 0 ? std::string(data, static_cast<size_t>(length)) : std::string();
}

// An empty optional means the container could not be read or opened. One that opens but yields
// neither key nor certificate gives an empty list, and the list never holds more than one
// identity.
std::optional<std::vector<SigningIdentity>> importPKCS12(std::string_view der, std::string_view passphrase)
{
    if (der.empty() || der.size() > LONG_MAX)
        return std::nullopt;
    const auto* bytes = reinterpret_cast<const unsigned char*>(der.data());
    std::unique_ptr<PKCS12, decltype(&PKCS12_free)> container(d2i_PKCS12(nullptr, &bytes, static_cast<long>(der.size())), PKCS12_free);
    if (!container) {
        dropErrors();
        return std::nullopt;
    }
    // PKCS12_parse wants a NUL-terminated string, which a string_view does not promise.
    const std::string phrase(passphrase);
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    STACK_OF(X509)* chain = nullptr;
    if (PKCS12_parse(container.get(), phrase.c_str(), &key, &certificate, &chain) != 1) {
        dropErrors();
        return std::nullopt;
    }
    // Additional certificates are not kept, but the stack and its elements belong to us after a
    // successful parse. A null stack is fine here.
    sk_X509_pop_free(chain, X509_free);
    std::vector<SigningIdentity> identities;
    if (key || certificate)
        identities.emplace_back(holdKey(key), holdCertificate(certificate));
    return identities;
}

bool verifyRawPKCS1(std::string_view certificateText, std::string_view bytes, std::string_view signature)
{
    std::unique_ptr<X509, decltype(&X509_free)> certificate(readCertificate(certificateText), X509_free);
    if (!certificate) {
        dropErrors();
        return false;
    }
    // Borrowed from the certificate: it must not be freed, and it lives only as long as the
    // certificate does.
    EVP_PKEY* publicKey = X509_get0_pubkey(certificate.get());
    if (!publicKey || EVP_PKEY_get_base_id(publicKey) != EVP_PKEY_RSA)
        return false;
    Context context(EVP_PKEY_CTX_new(publicKey, nullptr), EVP_PKEY_CTX_free);
    // EVP_PKEY_verify returns 0 for a mismatch and may return a negative value for an error, so
    // only exactly 1 counts as verified.
    const bool verified = context && EVP_PKEY_verify_init(context.get()) == 1
        && EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) == 1
        && EVP_PKEY_verify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
               reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size())
            == 1;
    // Needed after success too, because reading a DER certificate leaves the failed PEM attempt on
    // the queue.
    dropErrors();
    return verified;
}

std::optional<ThrowAwayIdentity> makeSelfSignedPKCS12(std::string_view commonName, std::string_view passphrase)
{
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_RSA_gen(2048), EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> certificate(X509_new(), X509_free);
    if (!key || !certificate) {
        dropErrors();
        return std::nullopt;
    }
    const std::string name(commonName);
    // The field counts from zero, so 2 means X.509 version 3.
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), 0);
    // Valid from now for 31,536,000 seconds, which is 365 days.
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 60L * 60 * 24 * 365);
    X509_set_pubkey(certificate.get(), key.get());
    X509_NAME* subject = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(name.c_str()), -1, -1, 0);
    // Issuer equal to subject makes it self-signed. The subject must be filled in before it is
    // copied here, and X509_sign comes last because the signature covers the fields set above.
    X509_set_issuer_name(certificate.get(), subject);
    if (X509_sign(certificate.get(), key.get(), EVP_sha256()) <= 0) {
        dropErrors();
        return std::nullopt;
    }
    const std::string phrase(passphrase);
    std::unique_ptr<PKCS12, decltype(&PKCS12_free)> container(
        PKCS12_create(phrase.c_str(), name.c_str(), key.get(), certificate.get(), nullptr, 0, 0, 0, 0, 0), PKCS12_free);
    if (!container) {
        dropErrors();
        return std::nullopt;
    }
    // Starting from null makes i2d_PKCS12 allocate the buffer, which then has to be released with
    // OPENSSL_free.
    unsigned char* der = nullptr;
    const int length = i2d_PKCS12(container.get(), &der);
    if (length <= 0) {
        dropErrors();
        return std::nullopt;
    }
    ThrowAwayIdentity identity;
    identity.pkcs12.assign(reinterpret_cast<const char*>(der), static_cast<size_t>(length));
    OPENSSL_free(der);
    // holdCertificate takes ownership while the unique_ptr above keeps its own, so it gets a
    // duplicate; passing the original would free it twice.
    identity.certificatePEM = SigningIdentity(nullptr, holdCertificate(X509_dup(certificate.get()))).certificatePEM();
    return identity;
}

std::string base64Encode(std::string_view bytes)
{
    // Four characters for each started group of three bytes: 4 bytes give 4 * (6 / 3) = 8.
    // EVP_EncodeBlock also writes a closing NUL, which lands on the string's own terminator.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(bytes.data()),
        static_cast<int>(bytes.size()));
    out.resize(written > 0 ? static_cast<size_t>(written) : 0);
    return out;
}

std::optional<std::string> base64Decode(std::string_view text)
{
    if (text.size() % 4 != 0 || text.size() > INT_MAX)
        return std::nullopt;
    std::string out(3 * text.size() / 4, '\0');
    const int written = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(text.data()),
        static_cast<int>(text.size()));
    if (written < 0)
        return std::nullopt;
    // EVP_DecodeBlock counts padding as decoded zero bytes. "TQ==" reports 3 bytes, and taking off
    // 2 leaves the single byte "M".
    size_t padding = 0;
    if (!text.empty() && text.back() == '=')
        padding = (text.size() >= 2 && text[text.size() - 2] == '=') ? 2 : 1;
    out.resize(static_cast<size_t>(written) - padding);
    return out;
}

} // namespace fnd
