// ID3v2 tags (versions 2.3 and 2.4), as HLS streams carry them in their timed-metadata stream.
//
// Reading keeps every frame with its id. Text frames ("T..." ids) and the user-defined text frame
// "TXXX" are decoded from their encoding (ISO-8859-1, UTF-16 with a byte-order mark, UTF-16BE,
// UTF-8) into UTF-8; "TXXX" keeps its description in `info` and its value in `value`. The private
// frame "PRIV" keeps its owner in `info` and its data, raw bytes, in `value`. Other frames keep their
// raw bytes in `value`. Every size (the tag's, each frame's, each text's) is checked against the
// bytes at hand: a tag whose frame runs past its end is an error, never a read past the buffer.
// Compressed or encrypted frames are skipped (their contents cannot be read without the key or
// more libraries); unsynchronisation is undone.
//
// Writing makes an ID3v2.4 tag with TXXX frames in UTF-8 and PRIV frames, the form the local
// services' live stream carries.
#pragma once

#include "platform/foundation/Error.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace av {

inline constexpr std::string_view kID3ErrorDomain = "QMID3ErrorDomain";
enum ID3ErrorCode : long {
    kID3ErrorNotATag = 1, // no "ID3" header
    kID3ErrorUnsupportedVersion = 2, // not 2.3 or 2.4
    kID3ErrorTruncated = 3, // the tag or one of its frames runs past the bytes at hand
    kID3ErrorMalformed = 4, // a bad size, frame id or text
};

struct ID3Frame {
    std::string id; // "TXXX", "PRIV", "TIT2", ...
    std::string info; // TXXX: the description; PRIV: the owner; others: empty
    std::string value; // text frames: the text (UTF-8); PRIV and others: the raw bytes
    bool valueIsText = false;

    bool operator==(const ID3Frame&) const = default;
};

class ID3Tag {
public:
    static constexpr size_t kHeaderSize = 10;

    // The whole size of the tag that starts the bytes (header, frames, footer), read from its
    // header alone; nothing when the bytes do not start with an ID3v2 header.
    static std::optional<size_t> tagSize(std::string_view bytes);

    // Reads the tag at the start of the bytes; bytes after the tag are ignored.
    static fnd::Result<ID3Tag> parse(std::string_view bytes);

    // An ID3v2.4 tag holding the frames: TXXX frames (UTF-8, with their description), PRIV frames
    // (owner and data), and other text frames ("T..." ids, UTF-8).
    static std::string encode(const std::vector<ID3Frame>& frames);

    // Convenience frames for encode().
    static ID3Frame userText(std::string description, std::string value);
    static ID3Frame privateFrame(std::string owner, std::string data);

    int majorVersion() const { return m_majorVersion; }
    const std::vector<ID3Frame>& frames() const { return m_frames; }
    // The first frame with the id; nothing when there is none.
    const ID3Frame* frame(std::string_view id) const;

private:
    int m_majorVersion = 4;
    std::vector<ID3Frame> m_frames;
};

} // namespace av
