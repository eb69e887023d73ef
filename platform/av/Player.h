// The player: plays one item at a time on the main run loop's clock, so that a run on a manual
// clock (tests, the runner's --virtual-time) is deterministic.
//
// Time. currentTime advances with the loop's clock at `rate` while the rate is not 0, the item is
// ready and the segment under the playhead has been read; otherwise it stands (the item's buffer is
// then empty and playback not likely to keep up, until the segment is read). An on-demand item ends
// at its duration: the rate falls to 0 and the item posts its end notification once. The playhead is
// first placed where a seek made before the item was read asks, else at the item's start
// (PlayerItem::startSeconds(): a resume point), else where the stream's EXT-X-START asks (the
// media playlist's, else the master's: HlsPlaylist::startPosition()), else at the first segment of an
// on-demand item and at the third-last segment of a live one; the first segment read is the one
// there. The player fetches a live item's media playlist again
// once per target duration; a window that moved by any number of segments is followed, one that
// stopped moving stalls playback until it moves again, and a playhead that fell out of the window,
// or into a hole between the segments of two reloads, jumps to the first segment after it. Playback that has waited at the end of a window that did not move
// for kLiveStallTargetDurations target durations fails the item (a live stream that died, or an
// on-demand playlist cut off before its ENDLIST). A reload that cannot be read is tried again at the
// next one, but one that the playlist reader refuses for what it does not play (a gap: HlsPlaylist.h)
// fails the item with that cause, as the first playlist would have.
//
// Reading. Segments are read in order while they start at most 12 s ahead of the playhead, one at
// a time: fetched with the HTTP client (a fragmented MP4 segment after its initialisation section,
// fetched and checked against the reader's bounds once: one beyond them fails the item; a segment
// with a byte range as that range of its file; an AES-128 segment, and section, decrypted with its
// key, which is fetched once per key URI and never logged), then demuxed on a work queue that the
// loop counts as pending work (so a run on a manual clock waits for it). Each read is a throughput
// sample for the choice of variant (PlayerItem.h), and the latest estimate is kept for the first
// variant of the items after; after a switch, reading goes on once the new variant's playlist is
// in. Rather than polling, the player schedules one timer on the loop for the next instant that
// matters (the next read, the end of what was read, the next boundary or timed-metadata time, the
// end of the item), so an idle loop on a manual clock jumps straight to it.
//
// Observers run on the main loop: key paths "rate", "currentItem" and "currentItem.timedMetadata";
// periodic time observers (every interval of playing time, and once at each play, pause and
// finished seek); boundary time observers (once each time playback crosses one of their times).
//
// Seeking lands exactly on the target (within any tolerance); the completion runs on the main loop
// with YES once the segment at the target has been read, or with NO when a newer seek, a new item
// or a failure ends it first.
//
// Alternate audio. When the variant read names an audio group whose chosen rendition (the
// group's DEFAULT, else first AUTOSELECT, else first: HlsPlaylist::audioRenditionFor) has a media
// playlist of its own, that playlist is read too (again with each live reload, and anew when a
// switch of variant changes the group), its segments are read in step with the variant's (the
// earlier of the two first), the playhead moves only over what both have read, and the sound heard
// is the rendition's, at the stream time of the picture at the playhead (the two share one clock:
// sound that starts after the pictures is silence until it starts). A live rendition's playlist
// need not start where the variant's does: its segments are moved to where the time stamps of the
// first one read fall among the pictures'. Nothing plays until the rendition's playlist is in (the
// item is not ready before it). A variant whose group the master does not define, a rendition
// playlist that cannot be read (one whose request does not finish within the playlist time-out
// too), or a rendition segment without sound fails the item (kHlsErrorRendition), rather than play
// silent.
//
// Requests. An item replaced (or its player gone) or failed ends every request it still has in
// flight (playlists, keys, initialisation sections and segments, of the variant and of its audio
// rendition) at once: none stays open until its time-out.
//
// Sound. When the process has an audio output (AudioMixer: the desktop window's speaker), the audio
// of each segment read is decoded too, and the player's sound at its playhead goes to the mixer:
// the sound of the stream time of the picture at the playhead (muxed sound too runs on across the
// segments' boundaries, which its frames straddle), heard while the playhead moves forward (at a
// rate other than 1 the samples follow the playhead, pitch and all), silent while it stands (paused, stalled, seeking, at the end), scaled by the
// volume and silent when muted. Without an output nothing is decoded for sound.
//
// The trace event "player" tells what happened ("what": load, ready, failed, play, pause, seek,
// stall, resume, end, metadata, variant: a switch to another variant) with the playhead ("time",
// seconds) and, once chosen, the variant's bandwidth ("variant").
#pragma once

#include "platform/av/AudioMixer.h"
#include "platform/av/KeyValueObserving.h"
#include "platform/av/PlayerItem.h"
#include "platform/av/Time.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpTask.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace fnd {
class Timer;
}

namespace av {

// What a time observer answers; pass it to removeTimeObserver().
struct TimeObserverHandle {
    uint64_t id = 0;
};
using TimeObserverToken = std::shared_ptr<const TimeObserverHandle>;

// What is shown at the playhead: the segment read and the time on its stream's clock.
struct PlayheadPicture {
    std::shared_ptr<const SegmentReader> segment;
    double streamTime = 0;
};

// Made with player() or playerWithPlayerItem(): a player is always held by a shared pointer, which
// its timers and reads hold weakly.
class Player : public std::enable_shared_from_this<Player>, public AudioSource {
public:
    static constexpr double kReadAheadSeconds = 12;
    static constexpr double kLiveStallTargetDurations = 4;

    static std::shared_ptr<Player> player() { return std::make_shared<Player>(); }
    static std::shared_ptr<Player> playerWithPlayerItem(std::shared_ptr<PlayerItem> item);
    Player();
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    const std::shared_ptr<PlayerItem>& currentItem() const { return m_item; }
    void replaceCurrentItemWithPlayerItem(std::shared_ptr<PlayerItem> item);

    float rate() const { return m_rate; }
    void setRate(float rate);
    void play() { setRate(1); }
    void pause() { setRate(0); }

    // The playhead (timescale 1,000,000,000); zero without an item.
    Time currentTime() const;
    double currentSeconds() const;

    void seekToTime(Time time, Time toleranceBefore, Time toleranceAfter, std::function<void(bool finished)> completion = {});
    void seekToTime(Time time, std::function<void(bool finished)> completion = {})
    {
        seekToTime(time, Time::indefiniteTime(), Time::indefiniteTime(), std::move(completion));
    }

    TimeObserverToken addPeriodicTimeObserverForInterval(Time interval, std::function<void(Time)> block);
    TimeObserverToken addBoundaryTimeObserverForTimes(const std::vector<Time>& times, std::function<void()> block);
    void removeTimeObserver(const TimeObserverToken& token);

    bool isMuted() const { return m_muted; }
    void setMuted(bool muted);
    // 0 ... 1 (1 by default); values outside are brought into it.
    float volume() const { return m_volume; }
    void setVolume(float volume);
    // Whether the playhead moves now: playing, with the segment under it read.
    bool isPlayheadMoving() const { return m_advancing; }
    // Counts the playhead's jumps: every seek and every item put in place.
    uint64_t playheadJumps() const { return m_playheadJumps; }
    bool closedCaptionDisplayEnabled() const { return m_closedCaptionDisplayEnabled; }
    void setClosedCaptionDisplayEnabled(bool enabled) { m_closedCaptionDisplayEnabled = enabled; }

    // "rate", "currentItem", "currentItem.timedMetadata".
    [[nodiscard]] Observation observe(std::string_view keyPath, unsigned options, ObservationCallback callback)
    {
        return m_observers.add(keyPath, options, std::move(callback));
    }

    // The picture source at the playhead; nothing when the segment there is not read or the item
    // is not ready.
    std::optional<PlayheadPicture> pictureAtCurrentTime() const;
    // The picture source at the start of the segment after the playhead's, when it is read, and
    // how far (in seconds of the item) the playhead is from it.
    struct NextSegmentPicture {
        PlayheadPicture picture;
        double secondsAway = 0;
    };
    std::optional<NextSegmentPicture> pictureOfNextSegment() const;

    // The media services went away: every player's current item fails with -11819.
    static void resetMediaServices();
    // The throughput estimate (bits per second) after the latest segment any player of the process
    // read from the network: an item's first variant is chosen by it. Nothing before the first read.
    static std::optional<double> lastThroughputEstimate();
    // Forgets it, as a new process starts.
    static void forgetThroughputEstimate();

    // AudioSource.
    bool isSounding() const override;
    void mixSound(fnd::TimePoint from, const ui::AudioFormat& format, float* mix, size_t frames) const override;

private:
    friend class PlayerItem;

    struct Periodic {
        uint64_t id = 0;
        fnd::Duration interval {};
        std::function<void(Time)> block;
        std::shared_ptr<fnd::Timer> timer;
    };
    struct Boundary {
        uint64_t id = 0;
        std::vector<double> times;
        std::function<void()> block;
    };
    struct PendingSeek {
        double target = 0;
        std::function<void(bool)> completion;
    };

    // Brings the state up to date with the clock and what was read, then delivers what changed
    // and schedules the next instant. Safe to call again from the observers it calls.
    void update();
    void step();
    void scheduleInstant();
    void queue(std::function<void()> delivery) { m_outbox.push_back(std::move(delivery)); }
    void itemDidChange(const std::shared_ptr<PlayerItem>& item, std::string_view keyPath);
    void reanchor();
    void setAdvancing(bool advancing);
    void callPeriodicObservers();
    void endSeek(bool finished);
    void fail(fnd::Error error);
    void trace(std::string_view what) const;

    void loadPlaylist(const HlsVariant& variant);
    void didLoadPlaylist(const HlsVariant& variant, HlsPlaylist playlist);
    // A segment of the variant, or (`audio`) of its audio rendition.
    void readSegment(int64_t sequence, bool audio);
    // The next step of a segment's read: its keys, then its initialisation section, then itself.
    void continueRead(int64_t sequence, bool audio);
    void fetchKey(const HlsKey& key, int64_t sequence, bool audio);
    void fetchInitSection(int64_t sequence, bool audio);
    // Reads the segment, put after its initialisation section when it has one.
    void fetchSegment(int64_t sequence, bool audio, std::shared_ptr<const std::string> initSection);
    PlayerItem::Timeline* timelineOf(bool audio) const;
    // Fetches the audio rendition's media playlist (again, for a live one) into the item.
    void loadRendition(const std::string& uri);
    // Moves a live rendition's segments to where the first one read falls among the pictures.
    void placeRendition(const PlayerItem::Segment& read);
    void scheduleReload();
    void deliverMetadata(double t);
    // Where the playhead of a new item is first placed (see the top of this file).
    double firstPosition(const PlayerItem& item) const;
    std::optional<double> limitOfPlay(double from) const;
    void detachItem();
    // Ends every request of the item still in flight (playlists, keys, sections, segments): an item
    // left or failed keeps no connection open until a time-out ends it.
    void cancelRequests();
    // Tells the mixer when what is heard from now on differs from what it was told before.
    void noteSound();
    struct HeardSound {
        const DecodedAudio* sound = nullptr; // nothing: silence
        double frame = 0; // of `sound`, at the time asked for
        double until = 0; // item seconds
    };
    HeardSound soundHeardAt(double t, const ui::AudioFormat& format) const;

    std::shared_ptr<PlayerItem> m_item;
    float m_rate = 0;
    double m_anchor = 0; // item seconds at m_anchorClock
    fnd::TimePoint m_anchorClock {};
    bool m_advancing = false;
    bool m_stalled = false;
    bool m_positioned = false; // the playhead was placed (start of a live window, a seek)
    uint64_t m_playheadJumps = 0;
    std::optional<PendingSeek> m_seek;
    double m_lastBoundaryCheck = 0;
    double m_metadataTime = -1;
    bool m_metadataDelivered = false;
    // When the live window last moved, and since when playback waits at its end.
    fnd::TimePoint m_windowMovedAt {};
    std::optional<fnd::TimePoint> m_waitingAtLiveEdgeSince;

    uint64_t m_serial = 0; // reads, playlist fetches and reloads of an older item or seek are dropped
    bool m_reading = false;
    bool m_fetchingPlaylist = false;
    bool m_fetchingRendition = false;
    bool m_loadingAsset = false;
    std::shared_ptr<fnd::DelayedCall> m_instant;
    std::optional<fnd::TimePoint> m_instantAt;
    std::shared_ptr<fnd::DelayedCall> m_reload;
    // The requests in flight, by a number of their own; each completion takes its own out.
    std::map<uint64_t, net::HttpTask> m_requests;
    uint64_t m_lastRequest = 0;

    std::vector<Periodic> m_periodic;
    std::vector<Boundary> m_boundaries;
    uint64_t m_nextObserverId = 1;
    bool m_muted = false;
    float m_volume = 1;
    // What the mixer was last told: the sound's line through time (see noteSound()).
    struct SoundLine {
        const PlayerItem* item = nullptr;
        bool advancing = false;
        float rate = 0;
        float gain = 0;
        double anchor = 0;
        fnd::TimePoint anchorClock {};
        double limit = 0;
    };
    SoundLine m_soundLine;
    bool m_closedCaptionDisplayEnabled = false;
    KeyValueObservers m_observers;

    bool m_updating = false;
    bool m_updateAgain = false;
    std::vector<std::function<void()>> m_outbox;
};

} // namespace av
