// The one view that owns a player: it shows the player's picture through a CRVNPlayerLayerView that
// fills it, keeps its own playback status, caps the stream's peak bit rate by the viewer's stream
// quality, and performs play, pause and stop. It reports by "videoLoaded", "videoEnded" and
// "videoError" on the default notification center (the view as object) and by the optional calls
// of its delegate. Main thread only.
#pragma once

#include "platform/av/Player.h"
#include "platform/av/URLAsset.h"
#include "playback/CRVNPlayerLayerView.h"

#include "platform/av/PlayerItem.h"
#include "platform/foundation/Error.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The view's own bookkeeping of what it was last asked to do, not the player's state: nothing sets
// it back when playback stalls or ends.
enum CRVNVideoPlayerViewStatus : long {
    CRVNVideoPlayerViewStatusIdle = 0,
    CRVNVideoPlayerViewStatusLoading = 1,
    CRVNVideoPlayerViewStatusReady = 2,
    CRVNVideoPlayerViewStatusStopped = 3,
    CRVNVideoPlayerViewStatusPaused = 4,
    CRVNVideoPlayerViewStatusPlaying = 5,
};

// Every call is optional: the defaults do nothing.
class CRVNVideoPlayerViewDelegate {
public:
    virtual ~CRVNVideoPlayerViewDelegate() = default;
    virtual void hlsStreamMetadataItem(const av::MetadataItem&) {}
    virtual void videoRateChanged() {}
    virtual void videoAssetLoaded() {}
    // Declared for delegates; the view does not send it.
    virtual void videoIsReadyToPlay() {}
    virtual void videoPeriodicUpdate() {}
    virtual void didStartBuffering() {}
    virtual void didStopBuffering() {}
};

class CRVNVideoPlayerView : public ui::View {
public:
    static constexpr std::string_view kVideoLoadedNotification = "videoLoaded";
    static constexpr std::string_view kVideoEndedNotification = "videoEnded";
    static constexpr std::string_view kVideoErrorNotification = "videoError";
    // The key of the error in "videoError"'s dictionary.
    static constexpr std::string_view kVideoErrorUserInfoKey = "videoErrorUserInfo";
    // Errors the view makes itself (code 0).
    static constexpr std::string_view kErrorDomain = "CRVNVideoPlayerViewErrorDomain";

    // Views are made with create(): the picture's view is added once the view is owned.
    static std::shared_ptr<CRVNVideoPlayerView> create();
    CRVNVideoPlayerView();
    ~CRVNVideoPlayerView() override;

    std::string className() const override { return "CRVNVideoPlayerView"; }

    // Held weakly.
    void setDelegate(std::weak_ptr<CRVNVideoPlayerViewDelegate> delegate) { m_delegate = std::move(delegate); }

    CRVNVideoPlayerViewStatus status() const { return m_status; }
    const std::shared_ptr<av::Player>& player() const { return m_player; }
    const std::shared_ptr<av::PlayerItem>& playerItem() const { return m_playerItem; }
    const std::shared_ptr<CRVNPlayerLayerView>& playerLayerView() const { return m_playerLayerView; }

    // The peak bit rate of a stream quality (1 low, 2 medium, 3 high), in bits per second; 0 places
    // no limit. An unknown quality gets the medium rate.
    static double preferredPeakBitRateForPreferenceQuality(long quality);

    // Loads the URL: the status becomes Loading; once the asset's tracks are loaded the view makes
    // a new item capped at the quality's peak bit rate, gives it to its one player (made on the
    // first load), posts "videoLoaded" and tells the delegate. A failed key, or an asset that cannot
    // be played, posts "videoError" instead and leaves the status Loading.
    void loadAsset(const std::string& url, long quality);
    // Loads a stream URL that a service's reply named: as loadAsset() when it is http or https;
    // any other is not opened, and posts "videoError" (URL domain, unsupported URL) the way a
    // failed key does.
    void loadStreamURL(const std::string& url, long quality);
    // With no peak limit.
    void loadAsset(const std::string& url) { loadAsset(url, 3); }
    // Where the item of the next load starts, in seconds (a resume point), instead of the stream's
    // own start: its first segment read is the one that holds it. Taken by that load only.
    void setStartTimeOfNextLoad(std::optional<double> seconds) { m_startTimeOfNextLoad = seconds; }

    // Loads the file cache's copy of the remote URL, downloading it first when the cache has none
    // (the copy is loaded when the download manager reports it).
    void loadAssetAndCacheAsset(const std::string& url);
    // Whether a URL names a stream this view takes from a reply: http or https, in any case.
    static bool isStreamURL(std::string_view url);
    const std::string& currentURL() const { return m_currentURL; }
    // The file URL the view loads a cached copy by (the download manager answers paths).
    static std::string fileURLString(const std::filesystem::path& path);

    // The view's own observer of the player's time, every 1/60 s; each does nothing when it has
    // nothing to do.
    void addPlayerTimeObserverIfNeeded();
    void removePlayerTimeObserverIfNeeded();
    bool hasPlayerTimeObserver() const { return m_timeObserver != nullptr; }

    // The error a "videoError" notification carries; nothing when it carries none.
    static std::optional<fnd::Error> errorOfNotification(const fnd::Notification& notification);

    // While loading, play waits for the item to be ready; pause cancels a waiting play; stop goes
    // back to the start and does nothing on a view that never loaded. A stop reads nothing (the
    // viewer who leaves does not pay for the start of what he left): the player's playhead (and its
    // picture) stays where it was until the next play, which starts from the beginning, and
    // currentTime() already answers 0. A seek, or a load, after the stop goes where it asks.
    void play();
    void pause();
    void stop();

    bool muted() const { return m_muted; }
    // Applied to the player at once, and again on every load.
    void setMuted(bool muted);
    bool loop() const { return m_loop; }
    // At the end of the item, start again from zero instead of reporting the end.
    void setLoop(bool loop) { m_loop = loop; }
    void enableClosedCaption(bool enabled);

    // A scrub: the player stops while the viewer drags; each progress (0 to 1 of the duration)
    // seeks there, or, while casting, only keeps the position, which goes to the receiver when the
    // scrub ends; the end restores the rate the player had. Nothing moves on a stream without a
    // known duration (live).
    void beginScrubbing();
    void scrubWithProgress(double progress);
    void endScrubbing();
    double finalPositionForCastSeek() const { return m_finalPositionForCastSeek; }
    // Seeks exactly to the seconds, in the timescale of the current asset's duration; the callback
    // gets whether the seek finished and the view (nothing when it is gone). Without an asset, or
    // with a duration that has no timescale (live), nothing happens and the callback is never called.
    using SeekCompletion = std::function<void(bool finished, const std::shared_ptr<CRVNVideoPlayerView>& view)>;
    void seekToTime(double seconds, SeekCompletion completion);
    // Whether seekToTime would seek: the current asset knows its duration. That holds from
    // "videoLoaded" on, before the item is ready to play; the seek then waits for the item.
    bool canSeek() const;
    // The current item's duration once it is ready to play; the invalid time otherwise.
    av::Time playerItemDuration() const;

    // Whether the player runs, or a scrub of a running video is under way.
    bool isPlaying() const;
    // Seconds; 0 without a player (an item).
    double currentTime() const;
    double duration() const;
    bool hasEnded() const { return currentTime() >= duration(); }

    // Hide or show the picture; the view itself stays.
    void hide() { m_playerLayerView->setHidden(true); }
    void show() { m_playerLayerView->setHidden(false); }

private:
    void loadContent();
    void didDownloadItem(const fnd::Notification& notification);
    void setupConstraints();
    void prepareToPlayAsset(const std::shared_ptr<av::URLAsset>& asset, const std::vector<std::string>& keys, long quality);
    void itemStatusDidChange();
    void bufferingDidChange();
    void playerItemDidReachEnd();
    void reportError(const std::optional<fnd::Error>& error);
    void cleanPlayerItemObserversIfNeeded();
    void cleanPlayerObserversIfNeeded();
    // Whether a stop left going back to the start to the next play (the player's playhead has not
    // moved since).
    bool rewindPending() const;
    std::shared_ptr<CRVNVideoPlayerViewDelegate> delegate() const { return m_delegate.lock(); }

    std::weak_ptr<CRVNVideoPlayerViewDelegate> m_delegate;
    CRVNVideoPlayerViewStatus m_status = CRVNVideoPlayerViewStatusIdle;
    std::shared_ptr<av::Player> m_player;
    std::shared_ptr<CRVNPlayerLayerView> m_playerLayerView;
    std::shared_ptr<av::PlayerItem> m_playerItem;
    bool m_loop = false;
    bool m_muted = false;
    bool m_shouldPlay = false;
    std::optional<double> m_rewindFrom; // the player's playhead at the stop; see rewindPending()
    std::optional<double> m_startTimeOfNextLoad;
    float m_restoreAfterScrubbingRate = 0;
    double m_finalPositionForCastSeek = 0;
    av::TimeObserverToken m_timeObserver;
    std::string m_currentURL;
    fnd::NotificationToken m_downloadObservation;
    std::vector<av::Observation> m_itemObservations;
    std::vector<av::Observation> m_playerObservations;
};
