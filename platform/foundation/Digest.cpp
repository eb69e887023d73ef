/*
 * Hashes a byte range in one pass with OpenSSL and renders the raw digest as text. The string
 * overload only views its characters as bytes and forwards, so both overloads agree on the same
 * bytes and both throw when OpenSSL fails.
 */
#include "platform/foundation/Digest.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace fnd {

namespace {

const EVP_MD* messageDigest(DigestAlgorithm algorithm)
{
    switch (algorithm) {
    case DigestAlgorithm::MD5:
        return EVP_md5();
    case DigestAlgorithm::SHA1:
        return EVP_sha1();
    case DigestAlgorithm::SHA224:
        return EVP_sha224();
    case DigestAlgorithm::SHA256:
        return EVP_sha256();
    case DigestAlgorithm::SHA384:
        return EVP_sha384();
    case DigestAlgorithm::SHA512:
        return EVP_sha512();
    }
    // Reached only by a value outside the enumerators, since each of them returns above; SHA-256
    // is then used.
    return EVP_sha256();
}

} // namespace

std::string hexDigest(DigestAlgorithm algorithm, std::span<const std::uint8_t> bytes)
{
    // The deleter frees the context on the throwing path too.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // These fail only when OpenSSL itself is broken (out of memory, or the algorithms disabled by
    // its configuration): nothing the caller could handle.
    if (!context || EVP_DigestInit_ex(context.get(), messageDigest(algorithm), nullptr) != 1
        || EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1
        || EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        throw std::runtime_error("fnd::hexDigest: OpenSSL could not compute the digest");

    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // The high four bits come first: byte 0xAF gives indexes 10 and 15, hence "af".
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 0xF];
    }
    return out;
}

std::string hexDigest(DigestAlgorithm algorithm, std::string_view text)
{
    return hexDigest(algorithm, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

} // namespace fnd
