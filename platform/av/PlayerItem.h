// One stream in a player: the item of an asset, with what its users observe ("status",
// "playbackBufferEmpty", "playbackLikelyToKeepUp"), its timed metadata, its access log and its
// peak bit rate. The item reads nothing by itself: the player it is the current item of reads its
// segments (Player.h).
//
// The variant played adapts to the network (AdaptiveBitRate.h) among those whose BANDWIDTH is not
// above preferredPeakBitRate (0: no limit; when none fits, the lowest). The first one read is the
// highest that the throughput the process last measured carries (Player::lastThroughputEstimate(),
// from the items read before) and, before anything was measured, the first of them that the master
// playlist lists; then the one that the measured throughput and the buffer call for. The access log follows the
// variant played, not the one read ahead: each time the playhead enters a segment read from another
// variant than the last event's (the first time: the first segment played), an access-log event
// (indicated bit rate: that variant's BANDWIDTH; observed bit rate: the throughput measured since,
// updated with each segment read) is added and "AVPlayerItemNewAccessLogEntryNotification" posted,
// object the item. "AVPlayerItemDidPlayToEndTimeNotification" is posted once when an on-demand item has
// played to its end.
//
// Errors: a segment or playlist that cannot be read fails the item with the domain
// "AVFoundationErrorDomain" and the code -11800 (the cause under NSUnderlyingError: a key that
// could not be fetched or was refused is kHlsErrorKeyUnavailable or kHlsErrorKeyRefused of the HLS
// domain, a reply short of a byte range kSegmentErrorShortRange); a reset of the media services with
// -11819.
#pragma once

#include "platform/av/AdaptiveBitRate.h"
#include "platform/av/AudioDecoder.h"
#include "platform/av/HlsPlaylist.h"
#include "platform/av/KeyValueObserving.h"
#include "platform/av/SegmentCipher.h"
#include "platform/av/SegmentReader.h"
#include "platform/av/Time.h"
#include "platform/av/URLAsset.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace av {

inline constexpr std::string_view AVPlayerItemDidPlayToEndTimeNotification = "AVPlayerItemDidPlayToEndTimeNotification";
inline constexpr std::string_view AVPlayerItemNewAccessLogEntryNotification = "AVPlayerItemNewAccessLogEntryNotification";
inline constexpr std::string_view AVFoundationErrorDomain = "AVFoundationErrorDomain";
inline constexpr long AVErrorUnknown = -11800;
inline constexpr long AVErrorMediaServicesWereReset = -11819;

enum class PlayerItemStatus { Unknown = 0, ReadyToPlay = 1, Failed = 2 };

// One frame of a timed ID3 tag: key "TXXX" (value: the text) or "PRIV" (value: the bytes), and in
// extraAttributes {"info": the TXXX description or the PRIV owner}.
struct MetadataItem {
    std::string key;
    std::string value;
    bool valueIsText = false;
    nlohmann::json extraAttributes = nlohmann::json::object();
    Time time; // where it stands on the item's timeline

    bool operator==(const MetadataItem&) const = default;
};

struct AccessLogEvent {
    double indicatedBitrate = 0; // bits per second: the variant's BANDWIDTH
    std::string uri; // the variant's media playlist
    double observedBitrate = 0; // bits per second: the throughput measured while it is read (0 before)
};

class Player;

class PlayerItem : public std::enable_shared_from_this<PlayerItem> {
public:
    static std::shared_ptr<PlayerItem> playerItemWithAsset(std::shared_ptr<URLAsset> asset);
    explicit PlayerItem(std::shared_ptr<URLAsset> asset);
    ~PlayerItem();
    PlayerItem(const PlayerItem&) = delete;
    PlayerItem& operator=(const PlayerItem&) = delete;

    const std::shared_ptr<URLAsset>& asset() const { return m_asset; }
    PlayerItemStatus status() const { return m_status; }
    const std::optional<fnd::Error>& error() const { return m_error; }
    bool isPlaybackBufferEmpty() const { return m_bufferEmpty; }
    bool isPlaybackLikelyToKeepUp() const { return m_likelyToKeepUp; }
    // The asset's duration once the item is ready; the invalid time before.
    Time duration() const;

    // Where the playhead is first placed (seconds on the item's timeline, brought into it), in place
    // of the stream's own start (Player.h): a resume point. Set it before the item becomes a
    // player's current item, so that the first segment read is the one that holds it; a seek made
    // before the item is read wins over it.
    const std::optional<double>& startSeconds() const { return m_startSeconds; }
    void setStartSeconds(std::optional<double> seconds) { m_startSeconds = seconds; }

    double preferredPeakBitRate() const { return m_preferredPeakBitRate; }
    // Takes effect for the segments read from then on.
    void setPreferredPeakBitRate(double bitsPerSecond);

    // The metadata of the tag last reached by the playhead.
    const std::vector<MetadataItem>& timedMetadata() const { return m_timedMetadata; }
    const std::vector<AccessLogEvent>& accessLog() const { return m_accessLog; }
    // The variant being read (the access log tells the one played); nothing before one is chosen.
    const std::optional<HlsVariant>& currentVariant() const { return m_variant; }

    // "status", "playbackBufferEmpty", "playbackLikelyToKeepUp", "timedMetadata".
    [[nodiscard]] Observation observe(std::string_view keyPath, unsigned options, ObservationCallback callback)
    {
        return m_observers.add(keyPath, options, std::move(callback));
    }

    // The variant read first when nothing was measured: the first of the variants (in the master
    // playlist's order) within the peak bit rate.
    static std::optional<HlsVariant> variantForPeakBitRate(const std::vector<HlsVariant>& variants, double peak);

private:
    friend class Player;

    // A segment on the item's timeline: `start` in item seconds; its contents once read.
    struct Segment {
        HlsSegment playlistEntry;
        double start = 0;
        double duration = 0;
        std::shared_ptr<const SegmentReader> contents;
        std::shared_ptr<const DecodedAudio> sound; // when there is an audio output
        std::vector<MetadataItem> metadata; // on the item's timeline, from the contents
        std::optional<HlsVariant> variant; // the one it was read from
        bool requested = false;
    };

    using Timeline = std::map<int64_t, Segment>; // by media sequence
    // The audio rendition read beside the variant when the variant's audio group has one of its
    // own: its media playlist's segments on the item's timeline.
    struct AudioRendition {
        std::string uri;
        Timeline timeline;
        bool live = false;
        // A live rendition's segments are first placed by its own playlist, which need not start
        // where the variant's does; the first one read moves them all to where its time stamps
        // fall among the pictures'.
        bool placed = false;
    };

    // Adds the segments of a media playlist that the timeline does not hold yet; answers how many.
    size_t merge(const HlsPlaylist& playlist)
    {
        if (playlist.targetDuration())
            m_targetDuration = std::max(1.0, *playlist.targetDuration());
        return mergeInto(m_timeline, playlist, m_targetDuration);
    }
    static size_t mergeInto(Timeline& timeline, const HlsPlaylist& playlist, double targetDuration);
    static const Segment* segmentIn(const Timeline& timeline, double seconds);
    static double bufferedEndIn(const Timeline& timeline, double seconds);
    // How far playback may go from `seconds` with what is read: the end of the variant's segments
    // read and, with an audio rendition, of the rendition's too (up to the end of an on-demand one);
    // `seconds` itself while the rendition's playlist is awaited.
    double playableEnd(double seconds) const;
    // The segments whose sound is heard: the rendition's, or the variant's own.
    const Timeline& soundTimeline() const { return m_rendition ? m_rendition->timeline : m_timeline; }
    double timelineEnd() const;
    const Segment* segmentAt(double seconds) const;
    // Whether the segment was read from another variant than the access log's last event names.
    bool playsAnotherVariant(const Segment& segment) const;
    Segment* segmentAt(double seconds);
    // The end of the read segments that follow each other from the one at `seconds`; `seconds`
    // itself when that one is not read.
    double bufferedEnd(double seconds) const;

    std::shared_ptr<URLAsset> m_asset;
    PlayerItemStatus m_status = PlayerItemStatus::Unknown;
    std::optional<fnd::Error> m_error;
    bool m_bufferEmpty = true;
    bool m_likelyToKeepUp = false;
    double m_preferredPeakBitRate = 0;
    std::optional<double> m_startSeconds;
    std::vector<MetadataItem> m_timedMetadata;
    std::vector<AccessLogEvent> m_accessLog;
    KeyValueObservers m_observers;

    // Reading state, kept by the player.
    Player* m_player = nullptr;
    std::optional<HlsVariant> m_variant;
    std::optional<HlsPlaylist> m_playlist; // the variant's media playlist, as last fetched
    bool m_live = false;
    bool m_ended = false;
    double m_targetDuration = 6;
    Timeline m_timeline;
    std::optional<AudioRendition> m_rendition;
    // The variant's audio group has a rendition of its own whose playlist is not in yet: nothing
    // plays until it is (the pictures alone would play silent).
    bool m_awaitingRendition = false;
    std::map<std::string, std::shared_ptr<const std::string>> m_initSections; // fragmented MP4's (decrypted), by URI and range
    std::map<std::string, AESKey> m_keys; // segment keys, by URI: each fetched once
    AdaptiveBitRate m_adaptation;
    uint64_t m_generation = 0; // changes whenever reads under way must be dropped
};

} // namespace av
