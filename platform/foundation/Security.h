// Signing identities and raw RSA signatures, on OpenSSL: what the application asks of the system's
// security services.
//
// - importPKCS12: the identities (private key and certificate) of a PKCS#12 container in DER form,
//   opened with a pass phrase; nothing when the bytes are not such a container or the pass phrase
//   does not open it.
// - SigningKey::rawSignPKCS1: the raw RSA operation with PKCS#1 v1.5 padding (block type 1) over
//   the given bytes, no digest applied; nothing when the key is not RSA or the bytes do not fit a
//   block (key size less 11 bytes).
// - verifyRawPKCS1: the reverse, with the public key of a certificate (PEM or DER).
// - makeSelfSignedPKCS12: a throw-away identity (RSA 2048, self-signed certificate) as a DER
//   PKCS#12 container, and its certificate as PEM: for local services and tests.
//
// Secrets (pass phrases, keys, signatures) are never logged here. Thread-safe: no shared state.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fnd {

class SigningKey {
public:
    explicit SigningKey(std::shared_ptr<void> key) : m_key(std::move(key)) {}
    // The key's block size in bytes (256 for RSA 2048).
    size_t blockSize() const;
    std::optional<std::string> rawSignPKCS1(std::string_view bytes) const;

private:
    std::shared_ptr<void> m_key; // EVP_PKEY
};

class SigningIdentity {
public:
    SigningIdentity(std::shared_ptr<void> key, std::shared_ptr<void> certificate)
        : m_key(std::move(key)), m_certificate(std::move(certificate))
    {
    }
    // Nothing when the identity holds no private key.
    std::optional<SigningKey> copyPrivateKey() const;
    // The certificate as PEM; empty without one.
    std::string certificatePEM() const;

private:
    std::shared_ptr<void> m_key; // EVP_PKEY
    std::shared_ptr<void> m_certificate; // X509
};

std::optional<std::vector<SigningIdentity>> importPKCS12(std::string_view der, std::string_view passphrase);

bool verifyRawPKCS1(std::string_view certificate, std::string_view bytes, std::string_view signature);

struct ThrowAwayIdentity {
    std::string pkcs12; // DER
    std::string certificatePEM;
};
std::optional<ThrowAwayIdentity> makeSelfSignedPKCS12(std::string_view commonName, std::string_view passphrase);

// Standard base64 (RFC 4648) on one line, with padding; and back (nothing for bad text).
std::string base64Encode(std::string_view bytes);
std::optional<std::string> base64Decode(std::string_view text);

} // namespace fnd
