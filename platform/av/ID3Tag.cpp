/*
 * Reads ID3v2.3 and 2.4 tags into frames with UTF-8 text, and writes frames back as a 2.4 tag.
 * Parsing checks the header, undoes unsynchronisation, steps over an extended header, then cuts
 * the body frame by frame and passes each readable payload to decodeFrame, which picks the text
 * decoder from the payload's encoding byte. The byte helpers do no bounds checks: callers compare
 * sizes first. Views into the input or a local buffer are passed down, and the frames own copies,
 * so a parsed tag doesn't depend on the caller's bytes.
 */
#include "platform/av/ID3Tag.h"

#include <cstdint>

namespace av {

namespace {

constexpr uint8_t kTagUnsynchronised = 0x80;
constexpr uint8_t kTagExtendedHeader = 0x40;
// Consulted by tagSize alone; parse stops at the end of the body, so a footer after it is not
// looked at.
constexpr uint8_t kTagFooter = 0x10;
// Four bytes of id, four of size and two of flags; the size in it counts the payload without these
// ten bytes.
constexpr size_t kFrameHeaderSize = 10;

enum TextEncoding : uint8_t { kLatin1 = 0, kUTF16 = 1, kUTF16BE = 2, kUTF8 = 3 };

fnd::Error id3Error(ID3ErrorCode code, std::string_view description)
{
    return fnd::Error::withDescription(kID3ErrorDomain, code, description);
}

uint8_t byteAt(std::string_view bytes, size_t at)
{
    // char may be signed, so without the cast a byte such as 0xFF would widen to a negative number
    // and spoil the shifts and comparisons built on it.
    return static_cast<uint8_t>(bytes[at]);
}

// A 28-bit "synchsafe" integer: four bytes of seven bits each. Nothing when a high bit is set.
std::optional<uint32_t> syncsafe(std::string_view bytes, size_t at)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) {
        const uint8_t byte = byteAt(bytes, at + i);
        if (byte & 0x80)
            return std::nullopt;
        // Seven bits per byte: 00 00 02 01 gives 2 * 128 + 1 = 257, and four bytes stay below
        // 2^28.
        value = (value << 7) | byte;
    }
    return value;
}

uint32_t bigEndian32(std::string_view bytes, size_t at)
{
    // Each byte is widened before its shift, since a top byte of 0x80 or more shifted as an int
    // would reach the sign bit.
    return (uint32_t(byteAt(bytes, at)) << 24) | (uint32_t(byteAt(bytes, at + 1)) << 16) | (uint32_t(byteAt(bytes, at + 2)) << 8)
        | uint32_t(byteAt(bytes, at + 3));
}

void appendSyncsafe(std::string& out, uint32_t value)
{
    // Highest seven bits first, the inverse of syncsafe for values below 2^28: 257 becomes 00 00
    // 02 01.
    for (int shift = 21; shift >= 0; shift -= 7)
        out.push_back(static_cast<char>((value >> shift) & 0x7f));
}

// Unsynchronisation put a zero byte after every 0xFF that could start a false sync; this takes
// them out again.
std::string resynchronised(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        out.push_back(bytes[i]);
        // One zero goes per 0xFF: FF 00 00 becomes FF 00, as the second zero was data. A 0xFF at
        // the very end has nothing to drop.
        if (byteAt(bytes, i) == 0xff && i + 1 < bytes.size() && bytes[i + 1] == '\0')
            ++i;
    }
    return out;
}

// Expects a code point up to 0x10FFFF that is no surrogate; the callers put U+FFFD in place of
// others. U+00E9 takes the two-byte branch and gives C3 A9.
void appendUTF8(std::string& out, uint32_t codePoint)
{
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xc0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3f)));
    } else if (codePoint < 0x10000) {
        out.push_back(static_cast<char>(0xe0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3f)));
    } else {
        out.push_back(static_cast<char>(0xf0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3f)));
    }
}

constexpr uint32_t kReplacementCharacter = 0xfffd;

// A Latin-1 byte is its own code point, so no input can fail; bytes from 0x80 on grow to two,
// which makes the reserved size a lower bound.
std::string latin1ToUTF8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        appendUTF8(out, byteAt(bytes, i));
    return out;
}

// UTF-8 as it came, with every ill-formed sequence replaced by U+FFFD, so that the text is safe to
// hand to JSON and to the text layout.
std::string validUTF8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        const uint8_t lead = byteAt(bytes, i);
        // Stays 0 for a byte that cannot lead a sequence (0x80 to 0xBF, 0xF8 and up), which makes
        // the check below fail.
        size_t length = 0;
        uint32_t codePoint = 0;
        uint32_t minimum = 0;
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead));
            ++i;
            continue;
        } else if ((lead & 0xe0) == 0xc0) {
            // The minimum is the smallest code point that needs this length; it rejects overlong
            // forms such as C0 80, which decodes to 0.
            length = 2, codePoint = lead & 0x1f, minimum = 0x80;
        } else if ((lead & 0xf0) == 0xe0) {
            length = 3, codePoint = lead & 0x0f, minimum = 0x800;
        } else if ((lead & 0xf8) == 0xf0) {
            length = 4, codePoint = lead & 0x07, minimum = 0x10000;
        }
        // The length is checked against the end before any continuation byte is read, so a
        // sequence cut off by the end counts as ill-formed.
        bool good = length > 0 && i + length <= bytes.size();
        for (size_t k = 1; good && k < length; ++k) {
            const uint8_t next = byteAt(bytes, i + k);
            good = (next & 0xc0) == 0x80;
            codePoint = (codePoint << 6) | (next & 0x3f);
        }
        good = good && codePoint >= minimum && codePoint <= 0x10ffff && !(codePoint >= 0xd800 && codePoint <= 0xdfff);
        if (good) {
            out.append(bytes.substr(i, length));
            i += length;
        } else {
            appendUTF8(out, kReplacementCharacter);
            // Moves on by one byte, not by the announced length, so that a valid character right
            // after a broken lead survives. A truncated E2 82 therefore yields two U+FFFD.
            ++i;
        }
    }
    return out;
}

fnd::Result<std::string> utf16ToUTF8(std::string_view bytes, bool bigEndian)
{
    // Also keeps unit() in bounds, as it reads the byte after the offset it is given.
    if (bytes.size() % 2 != 0)
        return id3Error(kID3ErrorMalformed, "a UTF-16 text has an odd number of bytes");
    auto unit = [&](size_t at) -> uint32_t {
        const uint32_t first = byteAt(bytes, at);
        const uint32_t second = byteAt(bytes, at + 1);
        return bigEndian ? (first << 8) | second : (second << 8) | first;
    };
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); i += 2) {
        uint32_t codePoint = unit(i);
        if (codePoint >= 0xd800 && codePoint <= 0xdbff && i + 3 < bytes.size()) {
            const uint32_t low = unit(i + 2);
            if (low >= 0xdc00 && low <= 0xdfff) {
                // Each half brings ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600. The extra step of two then passes the low half.
                codePoint = 0x10000 + ((codePoint - 0xd800) << 10) + (low - 0xdc00);
                i += 2;
            }
        }
        // A surrogate still here has no partner and becomes U+FFFD; the unit after it is decoded
        // on its own.
        appendUTF8(out, codePoint >= 0xd800 && codePoint <= 0xdfff ? kReplacementCharacter : codePoint);
    }
    return out;
}

// The text of the encoding as UTF-8, without its terminating zeros.
fnd::Result<std::string> decodeText(uint8_t encoding, std::string_view bytes)
{
    // UTF-16 zeros are dropped in pairs: little-endian "A" is 41 00, and trimming single bytes
    // would cut the character in half. Zeros inside the text stay.
    const size_t unitSize = encoding == kUTF16 || encoding == kUTF16BE ? 2 : 1;
    while (bytes.size() >= unitSize && bytes.substr(bytes.size() - unitSize).find_first_not_of('\0') == std::string_view::npos)
        bytes.remove_suffix(unitSize);
    switch (encoding) {
    case kLatin1:
        return latin1ToUTF8(bytes);
    case kUTF8:
        return validUTF8(bytes);
    case kUTF16BE:
        return utf16ToUTF8(bytes, true);
    case kUTF16: {
        // The mark is cut off as well as obeyed, otherwise it would appear in the text as U+FEFF.
        if (bytes.size() >= 2 && byteAt(bytes, 0) == 0xff && byteAt(bytes, 1) == 0xfe)
            return utf16ToUTF8(bytes.substr(2), false);
        if (bytes.size() >= 2 && byteAt(bytes, 0) == 0xfe && byteAt(bytes, 1) == 0xff)
            return utf16ToUTF8(bytes.substr(2), true);
        // Without a byte-order mark the text is read as big-endian, as the standard's default.
        return utf16ToUTF8(bytes, true);
    }
    default:
        return id3Error(kID3ErrorMalformed, "a text frame names the unknown text encoding " + std::to_string(encoding));
    }
}

// Where the terminated text at the start of the bytes ends (the terminator's first byte), for the
// encoding: one zero byte, or two at an even offset for UTF-16. Nothing without a terminator.
std::optional<size_t> terminatorAt(uint8_t encoding, std::string_view bytes)
{
    if (encoding == kUTF16 || encoding == kUTF16BE) {
        // Steps by whole units: 01 00 00 41 is two big-endian characters, and the zero pair at
        // offset 1 straddles them.
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            if (bytes[i] == '\0' && bytes[i + 1] == '\0')
                return i;
        }
        return std::nullopt;
    }
    const size_t at = bytes.find('\0');
    return at == std::string_view::npos ? std::nullopt : std::optional<size_t>(at);
}

// The id picks the layout: PRIV is owner, zero, raw data; TXXX is encoding, description,
// terminator, value; other T frames are encoding and text; the rest keep their payload as it is.
// The id must not be empty, which parse ensures by cutting four characters.
fnd::Result<ID3Frame> decodeFrame(std::string id, std::string_view data)
{
    ID3Frame frame;
    frame.id = std::move(id);
    if (frame.id == "PRIV") {
        const size_t end = data.find('\0');
        if (end == std::string_view::npos)
            return id3Error(kID3ErrorMalformed, "a PRIV frame has no terminated owner");
        frame.info = latin1ToUTF8(data.substr(0, end));
        // The data runs to the end of the frame and may be empty or hold zeros of its own.
        frame.value = std::string(data.substr(end + 1));
        return frame;
    }
    if (frame.id[0] != 'T') {
        frame.value = std::string(data);
        return frame;
    }
    if (data.empty())
        return id3Error(kID3ErrorMalformed, "the text frame " + frame.id + " has no encoding byte");
    const uint8_t encoding = byteAt(data, 0);
    std::string_view text = data.substr(1);
    if (frame.id == "TXXX") {
        const auto end = terminatorAt(encoding, text);
        if (!end)
            return id3Error(kID3ErrorMalformed, "a TXXX frame has no terminated description");
        auto description = decodeText(encoding, text.substr(0, *end));
        if (!description.ok())
            return description.error();
        frame.info = std::move(description).value();
        // The terminator is as wide as the encoding's unit: after FF FE 61 00 00 00 the
        // description ends at 4 and the value starts at 6. The value is decoded separately, so its
        // own byte-order mark is honoured.
        text = text.substr(*end + (encoding == kUTF16 || encoding == kUTF16BE ? 2 : 1));
    }
    auto value = decodeText(encoding, text);
    if (!value.ok())
        return value.error();
    frame.value = std::move(value).value();
    frame.valueIsText = true;
    return frame;
}

bool isFrameIdCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

void appendFrame(std::string& out, std::string_view id, std::string_view body)
{
    // The id needs at least four characters, as a shorter one would shift the size and flags that
    // follow.
    out.append(id.substr(0, 4));
    appendSyncsafe(out, static_cast<uint32_t>(body.size()));
    out.append(2, '\0');
    out.append(body);
}

} // namespace

// Needs just the ten header bytes, so a caller can learn how much to read before it has the body.
// A size field of 257 gives 267, or 277 with a version 4 footer.
std::optional<size_t> ID3Tag::tagSize(std::string_view bytes)
{
    if (bytes.size() < kHeaderSize || bytes.substr(0, 3) != "ID3")
        return std::nullopt;
    const auto size = syncsafe(bytes, 6);
    if (!size)
        return std::nullopt;
    const bool footer = byteAt(bytes, 3) == 4 && (byteAt(bytes, 5) & kTagFooter);
    return kHeaderSize + *size + (footer ? kHeaderSize : 0);
}

fnd::Result<ID3Tag> ID3Tag::parse(std::string_view bytes)
{
    if (bytes.size() < kHeaderSize || bytes.substr(0, 3) != "ID3")
        return id3Error(kID3ErrorNotATag, "the bytes do not start with an ID3v2 header");
    ID3Tag tag;
    tag.m_majorVersion = byteAt(bytes, 3);
    if (tag.m_majorVersion != 3 && tag.m_majorVersion != 4)
        return id3Error(kID3ErrorUnsupportedVersion, "ID3v2." + std::to_string(tag.m_majorVersion) + " tags are not read");
    const uint8_t flags = byteAt(bytes, 5);
    const auto size = syncsafe(bytes, 6);
    if (!size)
        return id3Error(kID3ErrorMalformed, "the tag size is not a synchsafe integer");
    // The header check above keeps this subtraction from wrapping. Bytes after the tag are allowed
    // and ignored.
    if (*size > bytes.size() - kHeaderSize)
        return id3Error(kID3ErrorTruncated, "the tag is " + std::to_string(*size) + " bytes long, past the end of the data");

    const bool v4 = tag.m_majorVersion == 4;
    // Declared outside the branch because body becomes a view of it and is used until the end of
    // the method.
    std::string unsynchronised;
    std::string_view body = bytes.substr(kHeaderSize, *size);
    // Version 3 is undone over the whole body before any size in it is read; version 4 is undone
    // per frame, by the frame's own flag.
    if (!v4 && (flags & kTagUnsynchronised)) {
        unsynchronised = resynchronised(body);
        body = unsynchronised;
    }
    size_t at = 0;
    if (flags & kTagExtendedHeader) {
        if (body.size() < 4)
            return id3Error(kID3ErrorTruncated, "the extended header runs past the end of the tag");
        // The version 3 size leaves out its own four bytes, hence the + 4; the version 4 size
        // includes them.
        std::optional<uint32_t> extendedSize = v4 ? syncsafe(body, 0) : std::optional<uint32_t>(bigEndian32(body, 0) + 4);
        // The lower bound also catches a version 3 size so large that the + 4 wrapped: 0xFFFFFFFE
        // becomes 2.
        if (!extendedSize || *extendedSize < 4 || *extendedSize > body.size())
            return id3Error(kID3ErrorTruncated, "the extended header runs past the end of the tag");
        at = *extendedSize;
    }

    // at never passes body.size(), which keeps the unsigned subtraction valid; the checks on both
    // sizes maintain this. A rest shorter than a frame header is ignored.
    while (body.size() - at >= kFrameHeaderSize) {
        if (body[at] == '\0')
            break; // padding
        std::string id(body.substr(at, 4));
        for (char c : id) {
            if (!isFrameIdCharacter(c))
                return id3Error(kID3ErrorMalformed, "a frame id holds a character other than A-Z and 0-9");
        }
        // The same bytes differ by version: 00 00 01 00 is 256 in version 3 and 128 in version 4.
        std::optional<uint32_t> frameSize = v4 ? syncsafe(body, at + 4) : std::optional<uint32_t>(bigEndian32(body, at + 4));
        if (!frameSize)
            return id3Error(kID3ErrorMalformed, "the size of the frame " + id + " is not a synchsafe integer");
        const uint8_t formatFlags = byteAt(body, at + 9);
        at += kFrameHeaderSize;
        if (*frameSize > body.size() - at)
            return id3Error(kID3ErrorTruncated, "the frame " + id + " is " + std::to_string(*frameSize) + " bytes long, past the end of the tag");
        std::string_view data = body.substr(at, *frameSize);
        // Advanced before the flags are looked at, so that skipping a frame below still lands on
        // the next one.
        at += *frameSize;

        const bool grouped = formatFlags & (v4 ? 0x40 : 0x20);
        const bool compressed = formatFlags & (v4 ? 0x08 : 0x80);
        const bool encrypted = formatFlags & (v4 ? 0x04 : 0x40);
        // Such a payload cannot be decoded here, so the frame is left out without an error and the
        // rest of the tag is still read.
        if (compressed || encrypted)
            continue;
        // Extra fields ahead of the payload: one group byte, and in version 4 a four-byte data
        // length whose value is not used. They must go before decoding, or they would be taken for
        // the encoding byte or content.
        const size_t prefix = (grouped ? 1 : 0) + (v4 && (formatFlags & 0x01) ? 4 : 0);
        if (prefix > data.size())
            return id3Error(kID3ErrorMalformed, "the frame " + id + " is shorter than its flags say");
        data.remove_prefix(prefix);
        // Lives until the end of this pass, long enough for decodeFrame to copy what it needs out
        // of the view.
        std::string frameBytes;
        if (v4 && (formatFlags & 0x02)) {
            frameBytes = resynchronised(data);
            data = frameBytes;
        }
        auto frame = decodeFrame(std::move(id), data);
        if (!frame.ok())
            return frame.error();
        tag.m_frames.push_back(std::move(frame).value());
    }
    return tag;
}

// The id alone decides the layout, mirroring decodeFrame; valueIsText is not consulted, and info
// is written for PRIV and TXXX only. Text is labelled UTF-8 without conversion, so it must already
// be UTF-8. No frames give a bare ten-byte header.
std::string ID3Tag::encode(const std::vector<ID3Frame>& frames)
{
    std::string body;
    for (const ID3Frame& frame : frames) {
        std::string content;
        if (frame.id == "PRIV") {
            content = frame.info + '\0' + frame.value;
        } else if (frame.id == "TXXX") {
            // The zero is what parse splits at, so a zero inside info would move the boundary. The
            // value needs no terminator, as the frame size ends it.
            content = static_cast<char>(kUTF8) + frame.info + '\0' + frame.value;
        } else if (!frame.id.empty() && frame.id[0] == 'T') {
            content = static_cast<char>(kUTF8) + frame.value;
        } else {
            content = frame.value;
        }
        appendFrame(body, frame.id, content);
    }
    std::string tag = "ID3";
    // Major version 4, revision 0, then no flags: sizes are synchsafe, and nothing is
    // unsynchronised. The size that follows leaves out these ten header bytes.
    tag.push_back(4);
    tag.push_back(0);
    tag.push_back(0);
    appendSyncsafe(tag, static_cast<uint32_t>(body.size()));
    return tag + body;
}

ID3Frame ID3Tag::userText(std::string description, std::string value)
{
    return { "TXXX", std::move(description), std::move(value), true };
}

ID3Frame ID3Tag::privateFrame(std::string owner, std::string data)
{
    return { "PRIV", std::move(owner), std::move(data), false };
}

// Returns the first match in tag order; later frames with the same id, common for TXXX and PRIV,
// are not reached. The pointer refers into the tag's own list and must not outlive it.
const ID3Frame* ID3Tag::frame(std::string_view id) const
{
    for (const ID3Frame& frame : m_frames) {
        if (frame.id == id)
            return &frame;
    }
    return nullptr;
}

} // namespace av
