// ID3v2 tags of timed metadata: user-defined text in each encoding, private frames, both versions'
// size rules, and tags whose sizes lie about the bytes at hand.
#include "platform/av/ID3Tag.h"

#include <gtest/gtest.h>

namespace {

using av::ID3Tag;

// Splits the low 28 bits into four groups of seven, highest first, so no byte has its top bit set:
// 500 (3 * 128 + 116) becomes 00 00 03 74 in hex. Bits above the 28th are dropped, so a larger
// size can't be written this way.
std::string syncsafe(uint32_t value)
{
    return { char((value >> 21) & 0x7f), char((value >> 14) & 0x7f), char((value >> 7) & 0x7f), char(value & 0x7f) };
}

std::string bigEndian(uint32_t value)
{
    return { char(value >> 24), char(value >> 16), char(value >> 8), char(value) };
}

// One frame of the version (3: plain sizes, 4: synchsafe sizes); `declared` overrides the size.
std::string frame(int version, std::string_view id, const std::string& body, std::optional<uint32_t> declared = {})
{
    // The override changes only the size field; the body keeps its real length, which is how the
    // tests make a frame claim more bytes than it has.
    const uint32_t size = declared.value_or(static_cast<uint32_t>(body.size()));
    // The two zero bytes are the frame's flags. With a four-character id the header is 10 bytes,
    // so a 10-byte body makes a 20-byte frame.
    return std::string(id) + (version == 4 ? syncsafe(size) : bigEndian(size)) + std::string(2, '\0') + body;
}

std::string tag(int version, const std::string& frames, std::optional<uint32_t> declared = {})
{
    // The zeros are appended as single chars because a C string literal would end at them. The tag
    // size is synchsafe for both versions, unlike the frame sizes, and leaves out the tag's own
    // 10-byte header.
    return std::string("ID3") + char(version) + '\0' + '\0' + syncsafe(declared.value_or(static_cast<uint32_t>(frames.size()))) + frames;
}

TEST(ID3TagTest, UserTextIsReadFromEveryEncodingAsUTF8)
{
    using namespace std::string_literals;
    struct Case {
        const char* name;
        int version;
        std::string body;
        std::string description;
        std::string value;
    };
    // The s suffix keeps the embedded zeros. Literals are split where a letter such as the a of
    // "asset" would otherwise be read as another hex digit of the escape before it. In the
    // byte-order mark case the description and the value each carry their own mark, and a two-byte
    // zero separates them.
    const std::vector<Case> cases {
        { "UTF-8", 4, "\x03"s + "asset\0QM3002_12\0"s, "asset", "QM3002_12" },
        { "UTF-8 with a multibyte value", 4, "\x03"s + "\0Caf\xc3\xa9"s, "", "Caf\xc3\xa9" },
        { "ISO-8859-1", 3, "\x00"s + "Gr\xfc\xdf\0Caf\xe9"s, "Gr\xc3\xbc\xc3\x9f", "Caf\xc3\xa9" },
        { "UTF-16 with a byte-order mark", 3, "\x01"s + "\xff\xfe" "a\0\0\0" "\xff\xfe" "\xe9\0"s, "a", "\xc3\xa9" },
        { "UTF-16BE", 4, "\x02"s + "\0b\0\0\0c"s, "b", "c" },
        { "ill-formed UTF-8 is replaced", 4, "\x03"s + "\0a\xffz"s, "", "a\xef\xbf\xbdz" },
    };
    for (const auto& test : cases) {
        auto parsed = ID3Tag::parse(tag(test.version, frame(test.version, "TXXX", test.body)));
        ASSERT_TRUE(parsed.ok()) << test.name << ": " << parsed.error().localizedDescription();
        const av::ID3Frame* txxx = parsed.value().frame("TXXX");
        ASSERT_TRUE(txxx) << test.name;
        EXPECT_EQ(txxx->info, test.description) << test.name;
        EXPECT_EQ(txxx->value, test.value) << test.name;
        EXPECT_TRUE(txxx->valueIsText) << test.name;
    }
}

TEST(ID3TagTest, PrivateFramesKeepTheirOwnerAndRawBytesAndTagsRoundTrip)
{
    // The explicit length keeps all six bytes; without it the string would stop at the leading
    // zero and be empty.
    const std::string data("\x00\x01\xff\x00zz", 6);
    // The 20 zeros are padding inside the declared tag size: parsing must stop there without an
    // error or a third frame.
    auto parsed = ID3Tag::parse(tag(3, frame(3, "PRIV", std::string("www.measurement.invalid") + '\0' + data) + frame(3, "TIT2", std::string("\0Title", 6))
        + std::string(20, '\0')));
    ASSERT_TRUE(parsed.ok()) << parsed.error().localizedDescription();
    ASSERT_EQ(parsed.value().frames().size(), 2u);
    const av::ID3Frame& priv = parsed.value().frames()[0];
    EXPECT_EQ(priv.info, "www.measurement.invalid");
    EXPECT_EQ(priv.value, data);
    EXPECT_FALSE(priv.valueIsText);
    EXPECT_EQ(parsed.value().frames()[1].value, "Title");

    const std::vector<av::ID3Frame> frames { ID3Tag::userText("", "QM3002_12"), ID3Tag::privateFrame("owner", data) };
    const std::string encoded = ID3Tag::encode(frames);
    // The size covers the header and frames but not the bytes that follow, so a caller can find
    // where the tag ends.
    EXPECT_EQ(ID3Tag::tagSize(encoded + "trailing"), encoded.size());
    auto again = ID3Tag::parse(encoded + "trailing");
    ASSERT_TRUE(again.ok()) << again.error().localizedDescription();
    EXPECT_EQ(again.value().majorVersion(), 4);
    EXPECT_EQ(again.value().frames(), frames);
}

TEST(ID3TagTest, SizesPastTheBytesAndMalformedFramesAreRejected)
{
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::string bytes;
        long code;
    };
    const std::string priv = frame(4, "PRIV", "owner\0data"s);
    // In the second case the frame holds 10 bytes but claims 11, and the dots after the tag supply
    // the eleventh, so only a check against the tag's end catches it. In the third, adding
    // 0xffffffff to a 32-bit offset of 10 would wrap to 9 and seem to fit.
    const std::vector<Case> cases {
        { "a frame size past the buffer", tag(4, frame(4, "PRIV", "owner\0data"s, 4000)), av::kID3ErrorTruncated },
        { "a frame size past the tag", tag(4, frame(4, "PRIV", "owner\0data"s, 11), 20) + "....", av::kID3ErrorTruncated },
        { "a huge v2.3 frame size", tag(3, frame(3, "TXXX", "\x03\0v"s, 0xffffffffu)), av::kID3ErrorTruncated },
        { "a tag size past the buffer", tag(4, priv, 500), av::kID3ErrorTruncated },
        { "a size that is not synchsafe", "ID3\x04\0\0\x80\0\0\x10"s + std::string(16, 'A'), av::kID3ErrorMalformed },
        { "not a tag", "ID2\x04\0\0\0\0\0\0"s, av::kID3ErrorNotATag },
        { "too short", "ID3\x04"s, av::kID3ErrorNotATag },
        { "version 2.2", "ID3\x02\0\0\0\0\0\0"s, av::kID3ErrorUnsupportedVersion },
        { "a bad frame id", tag(4, frame(4, "tx!x", "\x03\0v"s)), av::kID3ErrorMalformed },
        { "PRIV without an owner terminator", tag(4, frame(4, "PRIV", "owner"s)), av::kID3ErrorMalformed },
        { "TXXX without a description terminator", tag(4, frame(4, "TXXX", "\x03" "desc"s)), av::kID3ErrorMalformed },
        { "an unknown text encoding", tag(4, frame(4, "TXXX", "\x07\0v"s)), av::kID3ErrorMalformed },
        { "an odd UTF-16 text", tag(4, frame(4, "TIT2", "\x02" "abc"s)), av::kID3ErrorMalformed },
    };
    for (const auto& test : cases) {
        auto parsed = ID3Tag::parse(test.bytes);
        ASSERT_FALSE(parsed.ok()) << test.name;
        EXPECT_EQ(parsed.error().code, test.code) << test.name << ": " << parsed.error().localizedDescription();
    }
}

} // namespace
