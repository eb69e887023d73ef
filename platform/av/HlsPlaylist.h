// HLS playlists (RFC 8216): a master playlist lists the variants of a stream (EXT-X-STREAM-INF with
// BANDWIDTH, RESOLUTION and the variant's URI); a media playlist lists the segments of one variant
// (EXT-X-TARGETDURATION, EXT-X-MEDIA-SEQUENCE, EXTINF before each segment's URI, EXT-X-ENDLIST when
// the stream is complete; a live playlist has no ENDLIST and is fetched again to follow it;
// EXT-X-MAP names the initialisation section of the segments after it, fragmented MP4 segments,
// which a reader puts before each of them; its BYTERANGE form is not read and is an error).
//
// Every URI is resolved against the playlist's own URL and must be an http or https URL; only a
// playlist that is itself a local file may name local files ("file:"). Tags this reader does not
// use are skipped.
// A playlist that is not one (no #EXTM3U), that breaks the rules above (an EXTINF without its
// duration, a variant without BANDWIDTH, a tag without the URI it announces, a number that is not
// one), or that is larger than kMaximumSize or holds a line longer than kMaximumLineLength is an
// error. So is a value past the bounds below (a segment or target duration, a media sequence
// number, a bandwidth, the number of segments or variants, the whole playlist's duration), which
// keep every time the player computes from a playlist finite and far inside its clock's range, and a
// media playlist without a segment or whose segments all last 0 s.
#pragma once

#include "platform/foundation/Error.h"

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
};

struct HlsVariant {
    int64_t bandwidth = 0; // bits per second
    std::optional<int> width; // from RESOLUTION
    std::optional<int> height;
    std::string codecs; // CODECS, "" when not given
    std::string uri; // absolute
};

struct HlsSegment {
    int64_t sequence = 0; // its media sequence number
    double duration = 0; // seconds, from EXTINF
    double start = 0; // seconds since the playlist's first segment
    std::string title; // EXTINF's title, usually ""
    std::string uri; // absolute
    bool discontinuity = false; // EXT-X-DISCONTINUITY before it
    std::string initURI; // absolute; from the EXT-X-MAP before it, "" when there is none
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

    std::optional<double> targetDuration() const { return m_targetDuration; }
    int64_t mediaSequence() const { return m_mediaSequence; }
    bool hasEndList() const { return m_endList; }
    const std::vector<HlsSegment>& segments() const { return m_segments; }
    // The sum of the segments' durations.
    double duration() const;
    // The index of the segment holding the time (seconds since the first segment); nothing before
    // the first or at and after the end of the last one.
    std::optional<size_t> segmentIndexAtTime(double seconds) const;

private:
    bool m_master = false;
    std::vector<HlsVariant> m_variants;
    std::optional<double> m_targetDuration;
    int64_t m_mediaSequence = 0;
    bool m_endList = false;
    std::vector<HlsSegment> m_segments;
};

} // namespace av
