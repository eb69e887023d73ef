/*
 * Checks the digest functions against published answers, compared as lowercase hexadecimal text.
 * One table runs the general function over the empty string and "abc" for each listed algorithm,
 * and a second test covers the per-algorithm shorthands, non-ASCII text and raw bytes. The tests
 * share no state, so their order does not matter.
 */
#include "platform/foundation/Digest.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

// RFC 1321 and FIPS 180 test vectors.
TEST(DigestTest, MatchesTheStandardTestVectors)
{
    using Algorithm = fnd::DigestAlgorithm;
    struct Case {
        Algorithm algorithm;
        std::string_view input, expected;
    };
    constexpr Case cases[] = {
        { Algorithm::MD5, "", "d41d8cd98f00b204e9800998ecf8427e" },
        { Algorithm::MD5, "abc", "900150983cd24fb0d6963f7d28e17f72" },
        { Algorithm::SHA1, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709" },
        { Algorithm::SHA1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d" },
        { Algorithm::SHA224, "", "d14a028c2a3a2bc9476102bb288234c415a2b01f828ea62ac5b3e42f" },
        { Algorithm::SHA224, "abc", "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7" },
        { Algorithm::SHA256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855" },
        { Algorithm::SHA256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
        { Algorithm::SHA384, "", "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b" },
        { Algorithm::SHA384, "abc", "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7" },
        { Algorithm::SHA512, "",
            "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e" },
        { Algorithm::SHA512, "abc",
            "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f" },
    };
    for (const auto& c : cases) {
        // A mismatch does not stop the loop, so the trace tells which rows failed. The algorithm
        // shows up as its enumerator's number.
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.algorithm) << " of \"" << c.input << "\"");
        EXPECT_EQ(fnd::hexDigest(c.algorithm, c.input), c.expected);
    }
}

TEST(DigestTest, NamedFunctionsDigestTheUTF8BytesOfAString)
{
    // The escapes are the UTF-8 form of "é", so four characters are digested as five bytes. The
    // same word in Latin-1 would give another digest.
    EXPECT_EQ(fnd::md5("caf\xC3\xA9"), "07117fe4a1ebd544965dc19573183da2");
    EXPECT_EQ(fnd::sha1("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // Hexadecimal takes two digits per byte: the 28 bytes of SHA-224 make 56 characters, and the
    // 48 and 64 bytes of the longer digests make 96 and 128.
    EXPECT_EQ(fnd::sha224("abc").size(), 56u);
    EXPECT_EQ(fnd::sha256("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(fnd::sha384("abc").size(), 96u);
    EXPECT_EQ(fnd::sha512("abc").size(), 128u);

    // Bytes that are no text, a zero byte included.
    constexpr std::array<std::uint8_t, 2> bytes { 0x00, 0xFF };
    EXPECT_EQ(fnd::hexDigest(fnd::DigestAlgorithm::SHA256, bytes), "06eb7d6a69ee19e5fbdf749018d3d2abfa04bcbd1365db312eb86dc7169389b8");
    // The explicit length matters: built from the pointer alone, the view would stop at the
    // leading zero byte and be empty.
    EXPECT_EQ(fnd::hexDigest(fnd::DigestAlgorithm::SHA256, std::string_view("\0\xFF", 2)), fnd::hexDigest(fnd::DigestAlgorithm::SHA256, bytes));
}
