// HLS playlists (RFC 8216): a master playlist lists the variants of a stream (EXT-X-STREAM-INF with
// BANDWIDTH, RESOLUTION and the variant's URI); a media playlist lists the segments of one variant
// (EXT-X-TARGETDURATION, EXT-X-MEDIA-SEQUENCE, EXTINF before each segment's URI, EXT-X-ENDLIST when
// the stream is complete; a live playlist has no ENDLIST and is fetched again to follow it;
// EXT-X-MAP names the initialisation section of the segments after it, fragmented MP4 segments,
// which a reader puts before each of them).
//
// Byte ranges: EXT-X-BYTERANGE:<length>[@<offset>] makes the next segment that many bytes of its
// file from the offset; without an offset the range follows the previous segment's range, which
// must be of the same file. EXT-X-MAP's BYTERANGE="<length>[@<offset>]" does the same for the
// initialisation section (offset 0 when not given).
//
// Encryption: EXT-X-KEY applies to the segments (and EXT-X-MAP sections) after it, up to the next
// one. METHOD=NONE: none; METHOD=AES-128: the whole segment is AES-128-CBC cipher text with PKCS#7
// padding, under the 16-byte key at URI, with the IV of the tag (IV=0x<32 hex digits>) or, without
// one, the segment's media sequence number as a 128-bit big-endian number. Any other METHOD
// (SAMPLE-AES, SAMPLE-AES-CTR, ...) and any KEYFORMAT other than "identity" is an error
// (kHlsErrorUnsupported) that names it: such a stream is refused before anything of it is read.
// So is an I-frame-only playlist (EXT-X-I-FRAMES-ONLY): its segments are not the stream.
//
// Alternate renditions: a master playlist's EXT-X-MEDIA tags of TYPE=AUDIO are read (GROUP-ID,
// NAME, LANGUAGE, DEFAULT, AUTOSELECT and URI; a rendition without URI is carried in the variants'
// own segments); a variant names its group with AUDIO. Other types are not used.
//
// Where to start: EXT-X-START:TIME-OFFSET=<seconds>[,PRECISE=YES|NO], in a master or a media
// playlist; a negative offset counts from the end of the playlist (of a live window: its last
// segment's end). PRECISE=YES starts at the offset itself, NO (the default) at the start of the
// segment that holds it. The player applies it (Player.h).
//
// Every URI is resolved against the playlist's own URL and must be an http or https URL; only a
// playlist that is itself a local file may name local files ("file:").
//
// Tags that change what a segment is, or which segments there are, and that this reader does not
// play, are refused by name (kHlsErrorUnsupported) rather than read past, since reading past them
// would play something else than the stream: EXT-X-GAP (a segment without media), EXT-X-SKIP (a
// playlist delta that leaves segments out), EXT-X-DEFINE (variables substituted into URIs and
// attributes), EXT-X-I-FRAMES-ONLY, EXT-X-IMAGES-ONLY and EXT-X-TILES (playlists of key frames or
// of still images, not the stream), besides the encryption methods above.
// Tags skipped on purpose, as they only add to segments that play the same without them:
// EXT-X-VERSION, EXT-X-INDEPENDENT-SEGMENTS, EXT-X-PLAYLIST-TYPE, EXT-X-ALLOW-CACHE (hints);
// EXT-X-PROGRAM-DATE-TIME, EXT-X-DATERANGE, EXT-X-CUE-OUT, EXT-X-CUE-IN, EXT-OATCLS-SCTE35
// (wall-clock dates and ad markers: the application places its own ads); EXT-X-BITRATE (a size
// hint); EXT-X-DISCONTINUITY-SEQUENCE (numbers discontinuities across reloads: each reload places
// its segments by media sequence); EXT-X-SERVER-CONTROL, EXT-X-PART-INF, EXT-X-PART,
// EXT-X-PRELOAD-HINT, EXT-X-RENDITION-REPORT (low-latency parts: the whole segments they make up
// are listed too, and are what is read); EXT-X-I-FRAME-STREAM-INF, EXT-X-SESSION-DATA,
// EXT-X-SESSION-KEY, EXT-X-CONTENT-STEERING and EXT-X-MEDIA of a type other than AUDIO in a master
// (trick-play variants, data, a key to fetch early, other hosts, subtitles and other renditions: the
// variants listed play without them). Any other tag, and comments, are skipped as the format
// asks of a reader.
// A playlist that is not one (no #EXTM3U), that breaks the rules above (an EXTINF without its
// duration, a variant without BANDWIDTH, a tag without the URI it announces, a number that is not
// one), or that is larger than kMaximumSize or holds a line longer than kMaximumLineLength is an
// error. So is a value past the bounds below (a segment or target duration, a media sequence
// number, a bandwidth, the number of segments or variants, the whole playlist's duration), which
// keep every time the player computes from a playlist finite and far inside its clock's range, and a
// media playlist without a segment or whose segments all last 0 s.
#pragma once

#include "platform/foundation/Error.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace av {

inline constexpr std::string_view kHlsErrorDomain = "QMHlsErrorDomain";
enum HlsErrorCode : long {
    kHlsErrorNotAPlaylist = 1, // no #EXTM3U first line
    kHlsErrorMalformed = 2, // a tag or URI breaks the format
    kHlsErrorTooLarge = 3, // the playlist or one of its lines is longer than this reader takes
    kHlsErrorBadURI = 4, // the playlist URL or a URI in it cannot be resolved, or is not http(s)
    kHlsErrorLiveWindowStopped = 5, // a live playlist stopped moving while playback waited at its end
    kHlsErrorUnsupported = 6, // a tag asks for what this reader does not play (an encryption method, a gap, I-frames only)
    kHlsErrorKeyUnavailable = 7, // a segment's key could not be fetched: no reply (time-out, no connection)
    kHlsErrorKeyRefused = 8, // a segment's key was refused (an HTTP error), was no 16-byte key, or did not decrypt
    kHlsErrorRendition = 9, // a variant's audio rendition is missing or cannot be played
};

// Bytes [offset, offset + length) of a file.
struct HlsByteRange {
    int64_t offset = 0;
    int64_t length = 0;

    bool operator==(const HlsByteRange&) const = default;
};

// An AES-128 key of segments: where it is fetched from, and the IV the tag gives (nothing: the
// segment's media sequence number).
struct HlsKey {
    std::string uri; // absolute
    std::optional<std::array<uint8_t, 16>> iv;

    bool operator==(const HlsKey&) const = default;
};

// An EXT-X-MEDIA rendition of TYPE=AUDIO.
struct HlsRendition {
    std::string groupId;
    std::string name;
    std::string language;
    bool isDefault = false;
    bool autoselect = false;
    std::string uri; // absolute; "" when the variants' own segments carry it
};

struct HlsVariant {
    int64_t bandwidth = 0; // bits per second
    std::optional<int> width; // from RESOLUTION
    std::optional<int> height;
    std::string codecs; // CODECS, "" when not given
    std::string uri; // absolute
    std::string audioGroup; // AUDIO, "" when not given
};

// EXT-X-START.
struct HlsStart {
    double timeOffset = 0; // seconds; negative: from the end
    bool precise = false;

    bool operator==(const HlsStart&) const = default;
};

struct HlsSegment {
    int64_t sequence = 0; // its media sequence number
    double duration = 0; // seconds, from EXTINF
    double start = 0; // seconds since the playlist's first segment
    std::string title; // EXTINF's title, usually ""
    std::string uri; // absolute
    bool discontinuity = false; // EXT-X-DISCONTINUITY before it
    std::string initURI; // absolute; from the EXT-X-MAP before it, "" when there is none
    std::optional<HlsByteRange> range; // from EXT-X-BYTERANGE; nothing: the whole file
    std::optional<HlsByteRange> initRange; // the EXT-X-MAP's BYTERANGE
    std::optional<HlsKey> key; // the EXT-X-KEY that applies; nothing: not encrypted
    std::optional<HlsKey> initKey; // the one that applied to the EXT-X-MAP
    // The IV the segment (or its initialisation section) is decrypted with.
    std::array<uint8_t, 16> iv() const;
    std::array<uint8_t, 16> initIV() const;
};

class HlsPlaylist {
public:
    static constexpr size_t kMaximumSize = 8 * 1024 * 1024;
    static constexpr size_t kMaximumLineLength = 64 * 1024;
    // A segment (or a whole clip played as one) lasts at most a day; a playlist at most 30 days.
    static constexpr double kMaximumSegmentDuration = 24 * 3600;
    static constexpr double kMaximumDuration = 30 * 24 * 3600;
    static constexpr size_t kMaximumSegmentCount = 100'000;
    static constexpr size_t kMaximumVariantCount = 1'000;
    static constexpr int64_t kMaximumMediaSequence = int64_t(1) << 48;
    static constexpr int64_t kMaximumBandwidth = int64_t(1) << 40; // bits per second

    // Reads the playlist text fetched from the URL (an absolute URL, against which its URIs resolve).
    static fnd::Result<HlsPlaylist> parse(std::string_view text, std::string_view playlistURL);

    // A master playlist lists variants and no segments; a media playlist the other way round.
    bool isMaster() const { return m_master; }
    const std::vector<HlsVariant>& variants() const { return m_variants; }
    // The master's audio renditions, in the order of the playlist.
    const std::vector<HlsRendition>& audioRenditions() const { return m_audioRenditions; }
    // The rendition a variant's audio group plays: the group's DEFAULT one, else its first
    // AUTOSELECT one, else its first; nothing when the variant names no group or the group's
    // renditions have no URI of their own (the variant's segments carry the sound).
    std::optional<HlsRendition> audioRenditionFor(const HlsVariant& variant) const;
    // Whether the variant names an audio group that the playlist does not define.
    bool lacksAudioGroupOf(const HlsVariant& variant) const;

    std::optional<double> targetDuration() const { return m_targetDuration; }
    int64_t mediaSequence() const { return m_mediaSequence; }
    bool hasEndList() const { return m_endList; }
    // EXT-X-START, when the playlist has it.
    const std::optional<HlsStart>& start() const { return m_start; }
    // Where the start asks playback to begin, in seconds since the first segment: the offset (from
    // the end when negative) brought into the playlist, then, unless it is precise, the start of the
    // segment that holds it. Nothing without segments.
    std::optional<double> startPosition(const HlsStart& start) const;
    const std::vector<HlsSegment>& segments() const { return m_segments; }
    // The sum of the segments' durations.
    double duration() const;
    // The index of the segment holding the time (seconds since the first segment); nothing before
    // the first or at and after the end of the last one.
    std::optional<size_t> segmentIndexAtTime(double seconds) const;

private:
    bool m_master = false;
    std::vector<HlsVariant> m_variants;
    std::vector<HlsRendition> m_audioRenditions;
    std::optional<double> m_targetDuration;
    int64_t m_mediaSequence = 0;
    bool m_endList = false;
    std::optional<HlsStart> m_start;
    std::vector<HlsSegment> m_segments;
};

} // namespace av
