// The HLS streams of the local services, made on request and kept in a cache bounded in bytes.
//
// On the video platform, for every video of the catalogue and for the live channel:
//   /streams/<id>.m3u8                    master playlist: three variants (kHlsVariants); a query
//                                         "pbs=<session>" is carried on to the variants' URIs
//   /streams/<id>/<bandwidth>.m3u8        media playlist: 6 s segments; for a video the whole of
//                                         its catalogue duration, with ENDLIST
//   /streams/<id>/<bandwidth>/<n>.ts      segment n
//   /streams/QM1004/<bandwidth>/init.mp4  for kFragmentedMP4VideoId alone, whose segments are
//   /streams/QM1004/<bandwidth>/<n>.m4s   fragmented MP4 (EXT-X-MAP names the initialisation section)
//   /streams/<id>/96000.m3u8              media playlist of the sound alone (kAudioOnlyVariant: no
//                                         video stream), not listed in the master playlist
//   /streams/unplayable.m3u8              a master playlist whose one variant announces a codec this
//                                         engine cannot decode (MPEG-H audio) and whose segments
//                                         carry no audio or video at all, only an ID3 tag: a stream
//                                         that loads but cannot be played
// The live channel (the catalogue's live channel id) has no end: its media playlist is a window of
// six segments that moves on by one segment with each request of a session's media playlist (the
// session named by "pbs"; the first request of a session starts at segment 0), so that a run on
// virtual time sees the same stream every time. Each live segment starts with an ID3 tag: a TXXX
// frame "<asset>_<n>" and a PRIV frame of the audience-measurement service's owner with 16 bytes.
// The asset of segment n: in each cycle of ten segments, cycle k shows the k-th video of the live
// line-up (wrapping), except its segments 4 and 5, the catalogue's two ad assets.
//
// On the ad server, for every ad creative of the catalogue:
//   /ads/<creative>.m3u8                  media playlist of the clip (one variant, 640 x 360)
//   /ads/<creative>/<n>.ts                segment n
//
// On the video platform, for every preview clip that a featured item names:
//   /clips/<name>.ts                      the whole clip, one transport-stream file of
//                                         kPreviewClipSeconds, 640 x 360: the item's feature
//                                         picture in motion, one loop over the clip (the images
//                                         service's artwork of that picture, its first frame the
//                                         picture itself), not the test pattern of the videos
//   /clips/<name>.mp4                     the same clip as an MP4 (the catalogue says which file a
//                                         featured item names)
//
// Anything else is unknown (the callers answer 404). Every method may be called from any thread.
#pragma once

#include "platform/foundation/Error.h"
#include "tools/local_services/HlsSegmentMaker.h"
#include "tools/local_services/SampleCatalogue.h"

#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qmlocal {

struct StreamVariant {
    int64_t bandwidth;
    int width;
    int height;
};
inline constexpr std::array<StreamVariant, 3> kHlsVariants { { { 800000, 320, 180 }, { 2500000, 640, 360 }, { 6000000, 960, 540 } } };
inline constexpr StreamVariant kAdVariant { 2500000, 640, 360 };
// The sound of a stream alone: no picture.
inline constexpr StreamVariant kAudioOnlyVariant { 96000, 0, 0 };
inline constexpr std::string_view kUnplayableStreamId = "unplayable";
// The one on-demand video delivered as fragmented MP4.
inline constexpr std::string_view kFragmentedMP4VideoId = "QZVT1004";
inline constexpr double kUnplayableStreamSeconds = 12;
inline constexpr double kHlsSegmentSeconds = 6;
inline constexpr double kPreviewClipSeconds = 4;
inline constexpr int kLiveWindowSegments = 6;
inline constexpr int kLiveCycleSegments = 10;
inline constexpr size_t kDefaultSegmentCacheBytes = 64 * 1024 * 1024;
// How many live sessions are followed; the one used longest ago is forgotten first.
inline constexpr size_t kMaximumLiveSessions = 4096;

// Every video stream's pictures at one size and rate in H.264, in place of the three variants (a
// benchmark's large pictures): the master playlists name the one variant, kLargePictureBandwidth.
struct StreamPicture {
    int width = 1920;
    int height = 1080;
    int framesPerSecond = 30;
};
inline constexpr int64_t kLargePictureBandwidth = 5000000;

// A segment that was made, or nothing when the stream or segment is unknown.
using SegmentBytes = std::shared_ptr<const std::string>;

class HlsStreams {
public:
    explicit HlsStreams(const SampleCatalogue& catalogue, size_t cacheBytes = kDefaultSegmentCacheBytes, std::optional<StreamPicture> picture = std::nullopt);

    std::optional<std::string> masterPlaylist(std::string_view id, std::string_view session) const;
    // Moves a live session's window on (once per call).
    std::optional<std::string> mediaPlaylist(std::string_view id, int64_t bandwidth, std::string_view session);
    fnd::Result<SegmentBytes> segment(std::string_view id, int64_t bandwidth, int64_t index);
    // The fragmented-MP4 video's initialisation section of a variant, and its media segment n.
    fnd::Result<SegmentBytes> initialisationSection(std::string_view id, int64_t bandwidth);
    fnd::Result<SegmentBytes> fragmentedSegment(std::string_view id, int64_t bandwidth, int64_t index);

    std::optional<std::string> adPlaylist(std::string_view creative) const;
    fnd::Result<SegmentBytes> adSegment(std::string_view creative, int64_t index);
    // A featured item's preview clip, whole.
    fnd::Result<SegmentBytes> previewClip(std::string_view name, SegmentContainer container = SegmentContainer::TransportStream);

    // The asset of a live segment ("QZVT3002", "ad-break-1").
    std::string liveAsset(int64_t index) const;
    // The ID3 tag that starts a live segment.
    std::string liveID3Tag(int64_t index) const;
    // The recipe of a segment, or nothing when it is unknown (for tests and benchmarks).
    std::optional<SegmentRecipe> segmentRecipe(std::string_view id, int64_t bandwidth, int64_t index) const;

    // The bytes the cache holds now.
    size_t cachedBytes() const;

private:
    struct Clip {
        double duration = 0;
        std::string label;
        std::optional<gfx::Color> adColor;
        bool live = false;
        bool unplayable = false;
    };
    std::optional<Clip> clip(std::string_view id) const;
    // The variants the master playlists name, and the one of a bandwidth (the sound alone too).
    std::vector<StreamVariant> variants() const;
    std::optional<StreamVariant> variantWithBandwidth(int64_t bandwidth) const;
    std::optional<SegmentRecipe> adSegmentRecipe(std::string_view creative, int64_t index) const;
    fnd::Result<SegmentBytes> cachedSegment(const std::string& key, const std::optional<SegmentRecipe>& recipe);
    // One part of the fragmented-MP4 segment of the recipe.
    fnd::Result<SegmentBytes> fragmentedPart(const std::string& key, std::optional<SegmentRecipe> recipe, bool initialisation);

    const SampleCatalogue& m_catalogue;
    const size_t m_cacheBytes;
    const std::optional<StreamPicture> m_picture;

    mutable std::mutex m_mutex; // guards everything below
    std::map<std::string, int64_t, std::less<>> m_liveSessions; // session -> next media sequence
    std::list<std::string> m_sessionUse; // sessions, used longest ago first
    std::list<std::pair<std::string, SegmentBytes>> m_cache; // used longest ago first
    std::map<std::string, std::list<std::pair<std::string, SegmentBytes>>::iterator, std::less<>> m_cacheIndex;
    size_t m_cachedBytes = 0;
};

} // namespace qmlocal
