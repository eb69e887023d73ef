// The decryption of whole-segment AES-128 HLS media: AES-128-CBC with PKCS#7 padding (OpenSSL).
// Keys are secrets: nothing here logs or keeps them.
#pragma once

#include "platform/foundation/Error.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace av {

using AESKey = std::array<uint8_t, 16>;
using AESInitialisationVector = std::array<uint8_t, 16>;

// The plain text of the cipher text. Cipher text that is not whole blocks, or whose padding is
// wrong once decrypted (the mark of a wrong key or IV), fails with the HLS domain's
// kHlsErrorKeyRefused.
fnd::Result<std::string> decryptAES128(std::string_view cipherText, const AESKey& key, const AESInitialisationVector& iv);

// The key of a key server's reply: exactly 16 bytes, or kHlsErrorKeyRefused.
fnd::Result<AESKey> aesKeyOfReply(std::string_view reply);

} // namespace av
