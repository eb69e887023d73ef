// Message digests as lower-case hexadecimal text (MD5, SHA-1, SHA-224, SHA-256, SHA-384, SHA-512),
// computed by OpenSSL's EVP interface. A string is digested as its bytes (UTF-8 for the
// application's texts). Thread-safe: no shared state.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace fnd {

enum class DigestAlgorithm { MD5, SHA1, SHA224, SHA256, SHA384, SHA512 };

// The digest of the bytes as two lower-case hexadecimal digits per byte (32, 40, 56, 64, 96 and
// 128 characters for the six algorithms).
std::string hexDigest(DigestAlgorithm algorithm, std::span<const std::uint8_t> bytes);
std::string hexDigest(DigestAlgorithm algorithm, std::string_view text);

inline std::string md5(std::string_view text) { return hexDigest(DigestAlgorithm::MD5, text); }
inline std::string sha1(std::string_view text) { return hexDigest(DigestAlgorithm::SHA1, text); }
inline std::string sha224(std::string_view text) { return hexDigest(DigestAlgorithm::SHA224, text); }
inline std::string sha256(std::string_view text) { return hexDigest(DigestAlgorithm::SHA256, text); }
inline std::string sha384(std::string_view text) { return hexDigest(DigestAlgorithm::SHA384, text); }
inline std::string sha512(std::string_view text) { return hexDigest(DigestAlgorithm::SHA512, text); }

} // namespace fnd
