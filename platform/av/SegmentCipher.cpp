/*
 * Turns an encrypted media segment held in memory into its plain bytes, and a key server's reply
 * into the key for that. The array aesKeyOfReply gives is what decryptAES128 takes, together with
 * the IV. The calls share no state, as each decryption makes its own OpenSSL context, and both
 * report failure with the same error code, told apart only by the text.
 */
#include "platform/av/SegmentCipher.h"

#include "platform/av/HlsPlaylist.h"

#include <openssl/evp.h>

#include <cstring>
#include <memory>

namespace av {

namespace {

fnd::Error keyRefused(std::string_view description)
{
    return fnd::Error::withDescription(kHlsErrorDomain, kHlsErrorKeyRefused, description);
}

} // namespace

fnd::Result<std::string> decryptAES128(std::string_view cipherText, const AESKey& key, const AESInitialisationVector& iv)
{
    constexpr size_t kBlock = 16;
    if (cipherText.empty() || cipherText.size() % kBlock != 0)
        return keyRefused("the encrypted segment is not whole AES blocks");
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, key.data(), iv.data()) != 1)
        return keyRefused("the decryption could not start");
    // EVP_DecryptUpdate may need up to a block more room than its input; the string is cut to the
    // bytes really written at the end.
    std::string plain(cipherText.size() + kBlock, '\0');
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    int written = 0;
    size_t total = 0;
    // In steps that an int counts.
    constexpr size_t kStep = 1 << 24;
    for (size_t at = 0; at < cipherText.size(); at += kStep) {
        const size_t count = std::min(kStep, cipherText.size() - at);
        if (EVP_DecryptUpdate(context.get(), out + total, &written, reinterpret_cast<const unsigned char*>(cipherText.data() + at), static_cast<int>(count)) != 1)
            return keyRefused("the segment cannot be decrypted");
        total += static_cast<size_t>(written);
    }
    // The last block is held back until here, where its padding is checked and dropped: 32 bytes
    // of cipher text give 16 from the update and 0 to 15 more now.
    if (EVP_DecryptFinal_ex(context.get(), out + total, &written) != 1)
        return keyRefused("the decrypted segment's padding is wrong: the key or the IV is not the segment's");
    total += static_cast<size_t>(written);
    plain.resize(total);
    return plain;
}

fnd::Result<AESKey> aesKeyOfReply(std::string_view reply)
{
    if (reply.size() != 16)
        return keyRefused("the key server's reply is " + std::to_string(reply.size()) + " bytes long, not a 16-byte key");
    AESKey key {};
    std::memcpy(key.data(), reply.data(), key.size());
    return key;
}

} // namespace av
