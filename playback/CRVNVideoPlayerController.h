// The playback session controller: one per playback. A player screen makes one (type 0 on demand
// with a resume position, type 1 live), lays out its composite view (`videoView`), becomes its
// delegate and asks it to authenticate and play; the controller is the delegate of its composite
// view and carries the playback through its steps.
//
// Construction runs the common set-up: fresh session flags, the shared sign-in service, the
// composite view with the same type (the controller its delegate), the engine view's "videoLoaded"
// and "videoError", the application, audio route, audio interruption and access-log notifications,
// the two connection-listener keys, and for on demand the connection listener and full-screen
// layout. An on-demand controller prepares its ad state first (`setupFreeWheel`). The cast manager
// forgets its previous player controller, and the controller listens to the casting service's
// sessions (held weakly there, so a released controller hears none).
//
// Connection listener: nothing before the asset has loaded, in the background, or while an ad break
// plays. A loss pauses live playback (now-playing rate 0) or pauses and locks the on-demand
// controls; the return after a loss plays live again, or unlocks the on-demand controls and shows
// "Internet connection available". The listener holds the controller weakly: a released controller
// gets no status, and its key leaves the reachability manager.
//
// Every delegate operation goes only to a delegate that answers it. Leaving playback stops the
// session and, unless shouldAutoDismiss is set, asks the delegate to go back. The sign-in screens'
// outcome, relayed by the player screen, goes to the sign-in service. Main thread only.
#pragma once

#include "platform/av/Player.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Timer.h"
#include "platform/sdk/AdDecisioning.h"
#include "platform/sdk/CastContext.h"
#include "playback/CRVNVideoPlayer.h"
#include "platform/foundation/Error.h"
#include "signin/CRVNAuth.h"
#include "signin/CRVNAuthControllerDelegate.h"
#include "tracking/CRVNAdTrackData.h"
#include "util/CRVNErrorHandling.h"
#include "util/CRVNReachabilityManager.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CRVNAuth;
class CRVNFreeWheelAdManager;
class CRVNGeoTrackData;
class CRVNVideoOnDemandResumeData;
class CRVNVideoPlayerAssetItem;
class CRVNVideoTrackData;
class QMVideo;

namespace fnd {
struct Error;
}
namespace sdk {
class AdContext;
class AdSlot;
class CastMediaMetadata;
class CastGenericChannel;
} // namespace sdk

namespace ui {
class Button;
}

// All operations are optional to answer; the controller sends one only to a delegate that answers it.
class CRVNVideoPlayerControllerDelegate {
public:
    // In declared order.
    enum class Operation {
        displayProviders,
        navigateToURL,
        didBackButtonClicked,
        setAsCurrentCastPlayer,
        videoEnded,
        videoWillEnd,
        errorDidOccur,
        authorizationError,
        didClickFullScreenButton,
        didClickReduceScreenButton,
        didClickExploreButton,
        didClickShareButton,
        videoIsReady,
        newShowDidStart,
        userDidRequestPause,
        videoWillResume,
        reloadVideoErrorDidOccurWithError,
        userLoggedIn,
    };

    virtual ~CRVNVideoPlayerControllerDelegate() = default;
    virtual bool answers(Operation) const { return true; }

    virtual void displayProviders(const std::vector<nlohmann::json>& /*providers*/) {}
    virtual void navigateToURL(const std::string& /*url*/) {}
    virtual void didBackButtonClicked() {}
    virtual void setAsCurrentCastPlayer() {}
    virtual void videoEnded() {}
    virtual void videoWillEnd() {}
    virtual void errorDidOccur() {}
    virtual void authorizationError() {}
    virtual void didClickFullScreenButton() {}
    virtual void didClickReduceScreenButton() {}
    virtual void didClickExploreButton() {}
    virtual void didClickShareButton(ui::Button& /*button*/) {}
    virtual void videoIsReady() {}
    virtual void newShowDidStart() {}
    virtual void userDidRequestPause() {}
    virtual void videoWillResume() {}
    virtual void reloadVideoErrorDidOccurWithError(const fnd::Error& /*error*/) {}
    virtual void userLoggedIn() {}
};

// The catalogue kind of a playback error: a segment key that could not be fetched (no reply) is
// the key-CDN time-out, one that was refused or did not decrypt the security error; anything else
// stopped playback.
CRVNErrorMessageType CRVNErrorMessageTypeForPlaybackError(const std::optional<fnd::Error>& error);

class CRVNVideoPlayerController : public CRVNVideoPlayerDelegate,
                                  public CRVNAuthControllerDelegate,
                                  public sdk::CastSessionManagerListener,
                                  public sdk::CastRemoteMediaClientListener,
                                  public sdk::CastGenericChannelDelegate,
                                  public std::enable_shared_from_this<CRVNVideoPlayerController> {
public:
    static constexpr std::string_view kDeallocLogText = "Video player dealloc called";
    static constexpr std::string_view kCastStartedLogText = "[CAST] Cast sesstion started";
    static constexpr std::string_view kCastResumedLogText = "[CAST]Cast sesstion resumed";
    static constexpr std::string_view kCastEndedLogText = "[CAST] Cast sesstion ended";
    static constexpr std::string_view kCastFailedLogText = "[CAST] Cast sesstion failed";
    static constexpr std::string_view kConnectionAvailableTitle = "Internet connection available";
    static constexpr std::string_view kConnectionAvailableMessage = "Hit play button to continue watching";
    static constexpr std::string_view kConnectionAvailableButton = "OK";
    static constexpr std::string_view kDefaultAmplitudeStartType = "user-initiated";
    static constexpr std::string_view kDefaultTelemetryStartType = "general click";
    static constexpr std::string_view kLiveAssetTitle = "LiveTV";
    static constexpr std::string_view kLiveAssetType = "lv";
    static constexpr std::string_view kLiveAssetUrn = "v-chip";
    static constexpr std::string_view kAttemptSourceLive = "live";
    static constexpr std::string_view kAttemptSourceOnDemand = "on-demand";
    static constexpr std::string_view kUnauthorizedResourceDomainPrefix = "UnauthorizedResource: ";
    // The error shown when a sign-in the video needs cannot start: no provider to choose from.
    static constexpr std::string_view kSignInUnavailableErrorDomain = "SignInUnavailable";
    static constexpr std::string_view kUnauthorizedResourceErrorCode = "000-1201-403";

    // The initialisers: each answers a controller whose common set-up has run.
    static std::shared_ptr<CRVNVideoPlayerController> init() { return initWithType(CRVNVideoPlayerTypeVideoOnDemand); }
    static std::shared_ptr<CRVNVideoPlayerController> initWithType(long playerType);
    static std::shared_ptr<CRVNVideoPlayerController> initWithTypeResumeTime(long playerType, long resumeTime);
    static std::shared_ptr<CRVNVideoPlayerController> initWithTypeAndVideo(long playerType, std::shared_ptr<QMVideo> video);

    ~CRVNVideoPlayerController() override;
    CRVNVideoPlayerController(const CRVNVideoPlayerController&) = delete;
    CRVNVideoPlayerController& operator=(const CRVNVideoPlayerController&) = delete;

    // --- Operations of the player screens ---
    // The start of every playback: keeps the asset, its ad id and duration, looks the catalogue entry
    // and the resume record up, builds the video tracking record and runs the geolocation check.
    // A resume time from the screen counts only when 0 < t < duration; a record time above 0 starts
    // there with the AV view muted and hidden until the first seek.
    void authenticateAndPlayVideoAsset(std::shared_ptr<CRVNVideoPlayerAssetItem> asset, const std::string& freewheelAdId, int videoDuration);
    // Fetches the live channel and starts its live asset item; a failed request offers the
    // connection alert (Cancel: the connection text in the error overlay; Retry: this again).
    void authenticateAndPlayLive();
    // The geolocation check, then the sign-in status and the sign-in rule. A refusal by the
    // geolocation service shows its own message; any other failure offers the connection alert.
    void checkUserLocationAndAuthenticateIfNeededForResource(std::shared_ptr<CRVNVideoPlayerAssetItem> asset);
    // Asks the sign-in service to authorize the asset with the viewer's TV provider.
    void authorizeResource(std::shared_ptr<CRVNVideoPlayerAssetItem> asset, const nlohmann::json& geoInfo);
    // The hand-over to the entitlement step: stores what it is given, restarts the reachability
    // monitor and waits for its next status under VideoPlayerControllerVideoBitrateReachabilityKey
    // (a second hand-over replaces a waiting one). That status, once, picks the stream quality and
    // sends the entitlement request: the live play manifest, whose URL is loaded as it comes (its
    // query after the last ".m3u8?" becomes the playback session id), or the on-demand authorize,
    // whose session key joins the asset URL's query. A failed request reports "blocked" and goes to
    // entitlementOnFailureWithResourceIsAuthorized.
    virtual void onResourceIsAuthorized(const std::optional<std::string>& resource, const std::optional<std::string>& token,
        const nlohmann::json& geoInfo);
    // The entitlement step's failure: a refusal by the entitlement service shows its "message" (no
    // retry); any other failure offers the connection alert, whose Retry runs the whole hand-over
    // again and whose Cancel shows the connection text.
    void entitlementOnFailureWithResourceIsAuthorized(const std::optional<std::string>& resource,
        const std::optional<std::string>& token, const nlohmann::json& geoInfo, const fnd::Error& error);
    // Starts the content once the pre-rolls are over: on demand, the resume record (fetched when
    // none is held) and the mid-roll points go to the composite view first, and the first start of
    // the controller shows the rating badge.
    virtual void playVideoIfNeeded();

    // The stream quality for a network status: cellular, the stored cellular choice or low; Wi-Fi,
    // the stored Wi-Fi choice or medium; anything else low. A stored choice is taken as it is.
    static long streamQualityForReachabilityStatus(CRVNReachabilityStatus status);
    // The entitlement service's bit-rate code of a stream quality: 1 low, 3 high, any other medium.
    static std::string videoBitRateForPreferenceQuality(long quality);
    // The playback session id of a live play URL: the text after its last ".m3u8?", or the whole URL.
    static std::string playbackSessionIdForManifestURL(const std::string& url);
    // The on-demand stream URL: the session key appended as the asset URL's query, or joined to the
    // query the URL already holds with "&".
    static std::string streamURLWithSessionKey(const std::string& assetURL, const std::string& sessionKey);
    // Shows the message in the player's error overlay and reports the failure (reportErrorMessage).
    virtual void presentErrorMessage(const std::string& message, const fnd::Error& error);
    // Reports a failure without showing it: the player error on the tracking bus and the video
    // error to web analytics.
    void reportErrorMessage(const std::string& message, const fnd::Error& error);

    // What the start handed over (nothing before the hand-over).
    bool resourceIsAuthorized() const { return m_resourceIsAuthorized; }
    const std::optional<std::string>& authorizedResource() const { return m_authorizedResource; }
    const std::optional<std::string>& authorizationToken() const { return m_authorizationToken; }
    const nlohmann::json& geoInfo() const { return m_geoInfo; }
    void updateContentWithTitle(const std::string& title);
    void updateContentWithSeries(const std::string& series, const std::string& episodeName, int episode, int season);
    // 1 for a live controller, else 0, whatever type is passed.
    long videoTrackContextForVideoPlayerType(long playerType) const;
    void setToFullScreenMode();
    void setToReduceScreenMode();
    // The viewer leaves playback. With a video record, nothing cast and the asset loaded: "ad_stop"
    // (during a slot), "playback_stop" and the product-analytics video end. Then the bus stop (on
    // demand followed by the resume save of a leaving viewer), the clean-up unless a cast goes on,
    // the view stops, the session counts as in the background, and the dismissal.
    void didBackButtonClicked() override;
    // True once the session was dismissed.
    bool isStopped() const { return m_stopped; }
    // Stops playback for good while the controller stays with its screen (a reload after an error,
    // the cast taken over, a live stream going to the background): the connection listener goes,
    // the live asset ids are cleared, the composite view stops, the bus hears the stop, the session
    // is cleaned up and shouldStopVideo is set.
    virtual void stopVideo();
    // Stops everything the session runs: the delayed calls still queued, the ad progress timer, the
    // heartbeat and the playhead observer, the ads; the session's flags are reset and it counts as
    // in the background; the cast objects go when nothing is cast.
    virtual void cleanVideoPlayerController();
    // The ad clean-up, then the current slot (if any) stops and is forgotten.
    void stopAds();
    // Drops the cast ad channel (and its delegate), the cast media and the cast progress timer.
    void cleanCastObjectsIfNeeded();
    // Stops observing the engine view's load, error and end and the composite view's cue points.
    void deregisterVideoNotifications();
    // The live screen switches the session's background handling off and on.
    void playerControllerIsActive(bool active) { m_isPlayerControllerActive = active; }
    // Every cast relation of the controller ends: the heartbeat, the cast tick and the ad progress
    // timer stop, and it leaves the session manager and the current session's receiver and channels.
    virtual void removeCastListeners();
    // Plays again after the end slate was dismissed with its resume button.
    void resumeVideo();
    void videoWillMaximize();
    void videoWillMinimize();
    // The replays after the audio output device went away (0.5 s later).
    static constexpr double kRouteChangeReplayDelay = 0.5;
    void playVideoWithDelay();
    void playAdWithDelay();
    // Runs `call` on the main run loop after `seconds` unless the clean-up comes first; the
    // controller is held weakly.
    void performAfterDelay(double seconds, void (CRVNVideoPlayerController::*call)());
    // The delayed calls still queued.
    size_t queuedDelayedCalls() const;

    // --- Sign-in outcome, relayed by the player screen (CRVNAuthControllerDelegate) ---
    // The provider's web sign-in reached its end: the sign-in service, then the composite view.
    void setUserIsAuthenticated() override;
    void setAuthenticationFailed() override;
    // The provider the viewer picked.
    void setCableProvider(const std::string& providerId) override;
    // The sign-in flow's two steps that the screen shows: sent on to a delegate that answers them.
    void displayProviders(const std::vector<nlohmann::json>& providers);
    void navigateToURL(const std::string& url);

    // --- The casting service's session events (sdk::CastSessionManagerListener) ---
    void willStartSession(sdk::CastSession& session) override;
    void didStartSession(sdk::CastSession& session) override;
    void didResumeSession(sdk::CastSession& session) override;
    void didEndSession(sdk::CastSession& session, const std::string& error) override;
    void didFailToStartSession(sdk::CastSession& session, const std::string& error) override;

    // --- Cast hand-over and media load ---
    static constexpr std::string_view kLiveCastTitle = "Live on Quillmere";
    static constexpr std::string_view kCastNoValue = "none";
    static constexpr std::string_view kCastEpisodeTitleFormat = "S%d E%d %@";
    // The picture of the live stream on the receiver: a fixed landscape image.
    static constexpr std::string_view kLiveCastImageURL = "https://www.quillmere.com/images/cast/live-landscape.jpg";
    static constexpr int kCastImageWidth = 200;
    static constexpr int kCastImageHeight = 112;
    // The thumbnail is asked for a container one point taller than the size it is declared with.
    static constexpr int kCastThumbnailContainerHeight = 113;
    static constexpr std::string_view kCastMediaDisplayOutlet = "chromecast";
    static constexpr std::string_view kCastInitiationType = "chromecast";
    static constexpr std::string_view kCastContentType = "application/x-mpegURL";
    static constexpr std::string_view kCastAdsNamespace = "urn:x-cast:quillmere-ads";
    // The entitlement service's device code of the receiver.
    static constexpr std::string_view kCastEntitlementDevice = "013";
    // The stream quality whose bit rate the receiver asks for (medium).
    static constexpr long kCastStreamQuality = 2;
    static constexpr std::string_view kCastEntitlementSectionOnDemand = "1305";
    static constexpr std::string_view kCastEntitlementSectionLive = "1306";
    static constexpr std::string_view kCastSlotFinishedNotification = "kACastdSlotFinished";
    static constexpr std::string_view kCastSlotFinishedLogText = "[CAST] Posting ad slot finished notification";
    static constexpr std::string_view kCastAdChannelConnectedLogText = "[CAST] AD Channel connected";
    static constexpr std::string_view kCastAdChannelDisconnectedLogText = "[CAST] AD Channel disconnected";
    static constexpr std::string_view kCastAdStatusQuery = R"({"get_info":"ad_status"})";
    static constexpr double kCastSlotFinishedDelay = 1.0;
    static constexpr double kCastProgressInterval = 1.0;
    static constexpr std::string_view kCastAdMessageLogFormat = "[CAST] AD MESSAGE: %@";
    static constexpr std::string_view kCastIgnoredAdMessageLogFormat = "[CAST] Ignored ad message: %@";
    static constexpr std::string_view kCastMediaStatusLogFormat = "[CAST] REMOTE MEDIA CLIENT UPDATE MEDIA STATUS: %ld with Idle Reason: %ld";
    static constexpr std::string_view kCastNoMediaStatusLogText = "[CAST] no media status";
    static constexpr std::string_view kCastMediaMetadataLogFormat = "[CAST] Did update media metadata: %ld";
    static constexpr std::string_view kCastMediaSessionLogFormat = "[CAST] Did start media session with ID: %ld";

    // Builds googleCastMetadata for the asset: generic "Live on Quillmere" (series "none", the fixed
    // landscape image) for the live stream; on demand generic with the asset's title without a
    // catalogue entry, a movie, an episode titled "S<season> E<number> <title>" with both numbers,
    // or any other show item; catalogue entries add their thumbnail (200 x 112).
    void setupMetadataForCasting();
    // The receiver's media load: asks the entitlement service (its "authorize", form-encoded, JSON
    // asked for) for the receiver's own session key, then loads the asset URL with that key, the
    // metadata and the custom data on the current session's receiver (on demand with autoplay
    // unless it was paused, from the playhead, and with the ad channel; both kinds with the captions
    // channel). No asset, or a failed request (reported with the request body's secrets redacted),
    // offers the connection alert: Cancel shows the missing-content message, Retry hands over anew.
    void onResourceReAuthorized(std::shared_ptr<CRVNVideoPlayerAssetItem> asset, const std::optional<std::string>& token);
    // The advertising identifier; nothing when the viewer limits ad tracking.
    static std::optional<std::string> identifierForAdvertising();
    // The form of the receiver's entitlement request.
    nlohmann::json castEntitlementParameters(const std::optional<std::string>& token) const;
    // The custom data the receiver's ad and analytics code reads, from the entitlement reply.
    nlohmann::json castCustomData(const nlohmann::json& entitlementReply) const;
    // The receiver has loaded: the casting state ("Casting to" the device, cast tick, heartbeat),
    // "casting_started" for a playback that began on the receiver, the bus cast event, captions.
    void castFinishedLoading();
    // The receiver's media status, logged: its first status that is not "loading" (or none) ends the
    // connecting state; idle with the reason "finished" marks the content finished there
    // (castFinishedPlaying) and reports the end to audience measurement and the bus.
    void didUpdateMediaStatus(sdk::CastRemoteMediaClient& client, const sdk::CastMediaStatus* status) override;
    // Logged only.
    void didUpdateMediaMetadata(sdk::CastRemoteMediaClient& client, const sdk::CastMediaMetadata* metadata) override;
    void didStartMediaSession(sdk::CastRemoteMediaClient& client, int64_t mediaSessionID) override;
    // A message of the receiver's ad channel (UTF-8 JSON, one object with a "type"): "slot_started",
    // "slot_ended", "ad_started", "ad_ended" and "ad_status" become the local break's bookkeeping
    // and reports. A message that is not a JSON object, has another type or none is ignored; so is
    // one whose fields are of the wrong kind (a position that is not a number, an ad count or index
    // that is not an integer, "playing_ads" that is not a boolean), which is also logged.
    void castChannelDidReceiveTextMessage(sdk::CastGenericChannel& channel, const std::string& message) override;
    // A break began on the receiver at the mid-roll point of the index (-1: the pre-roll, or the
    // post-roll when the ad reply has no pre-roll): the view shows the ads, the heartbeat runs, the
    // slot of the point becomes current with its context type (a point naming no slot keeps the
    // current one, type pre-roll), the content segment ends and the break starts on the bus, and
    // web analytics hears of the pod.
    void castStartedPlayingSlotAtIndex(int index);
    // The ad break on the receiver (or the local break a hand-over stopped) is over: the break
    // index moves on, the content segment starts, the break's end events and a resume save follow,
    // and "kACastdSlotFinished" is posted 1 s later.
    void castFinishedPlayingSlot();
    // An ad of the receiver's break began or ended: marketing, the bus and web analytics hear of it;
    // a beginning ad shows in the ads bar (of adsInCastSlot ads, without a remaining time).
    void castBeganPlayingAdAtIndex(int index);
    void castFinishedPlayingAdAtIndex(int index);
    // The 1 s cast progress tick: the receiver's position moves the controls and the periodic
    // update while a session is up and the position is above 0.
    void setupChromecastTimer();
    void invalidateChromecastTimer();
    void updateProgressWhileCasting();
    // Detaches the controller from the session's receiver and drops the ad channel.
    void removeCastListenersWithSession(sdk::CastSession* session);
    // Asks the receiver for its ad state (the application came back while casting): the ad channel
    // is connected again, and its connection sends the question.
    void getCastAdStatus();
    void castChannelDidConnect(sdk::CastGenericChannel& channel) override;
    void castChannelDidDisconnect(sdk::CastGenericChannel& channel) override;

    // Registers the connection listener under its key, replacing an earlier one.
    void addReachabilityListener();
    // One status of the connection listener.
    void reachabilityStatusDidChange(CRVNReachabilityStatus status);
    // An audio-session interruption: an ad break paused by one that began is reported as paused.
    void handleInterruption(const fnd::Notification& notification);

    // --- The delegate, held weakly ---
    std::shared_ptr<CRVNVideoPlayerControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CRVNVideoPlayerControllerDelegate> delegate) { m_delegate = std::move(delegate); }

    // --- Collaborators ---
    const std::shared_ptr<CRVNVideoPlayer>& videoView() const { return m_videoView; }
    void setVideoView(std::shared_ptr<CRVNVideoPlayer> view) { m_videoView = std::move(view); }
    CRVNAuth* auth() const { return m_auth; }
    const std::shared_ptr<CRVNVideoPlayerAssetItem>& resource() const { return m_resource; }
    void setResource(std::shared_ptr<CRVNVideoPlayerAssetItem> resource) { m_resource = std::move(resource); }
    const std::shared_ptr<QMVideo>& video() const { return m_video; }
    void setVideo(std::shared_ptr<QMVideo> video) { m_video = std::move(video); }
    const std::shared_ptr<CRVNVideoTrackData>& videoTrackData() const { return m_videoTrackData; }
    void setVideoTrackData(std::shared_ptr<CRVNVideoTrackData> data) { m_videoTrackData = std::move(data); }
    const std::shared_ptr<CRVNGeoTrackData>& geoTrackData() const { return m_geoTrackData; }
    void setGeoTrackData(std::shared_ptr<CRVNGeoTrackData> data) { m_geoTrackData = std::move(data); }
    const std::shared_ptr<CRVNVideoOnDemandResumeData>& resumeData() const { return m_resumeData; }
    void setResumeData(std::shared_ptr<CRVNVideoOnDemandResumeData> data) { m_resumeData = std::move(data); }

    // --- Asset ---
    long playerType() const { return m_playerType; }
    const std::string& freewheelAdId() const { return m_freewheelAdId; }
    void setFreewheelAdId(std::string value) { m_freewheelAdId = std::move(value); }
    int videoDuration() const { return m_videoDuration; }
    void setVideoDuration(int value) { m_videoDuration = value; }
    const std::string& accessLevel() const { return m_accessLevel; }
    void setAccessLevel(std::string value) { m_accessLevel = std::move(value); }
    const std::string& videoAssetId() const { return m_videoAssetId; }
    void setVideoAssetId(std::string value) { m_videoAssetId = std::move(value); }

    // --- Start context ---
    bool userInitiated() const { return m_userInitiated; }
    void setUserInitiated(bool value) { m_userInitiated = value; }
    int videoBingeCount() const { return m_videoBingeCount; }
    void setVideoBingeCount(int value) { m_videoBingeCount = value; }
    const std::string& source() const { return m_source; }
    void setSource(std::string value) { m_source = std::move(value); }
    const std::string& startType() const { return m_startType; }
    void setStartType(std::string value) { m_startType = std::move(value); }
    const std::string& amplitudeStartType() const { return m_amplitudeStartType; }
    void setAmplitudeStartType(std::string value) { m_amplitudeStartType = std::move(value); }
    const std::string& telemetryStartType() const { return m_telemetryStartType; }
    void setTelemetryStartType(std::string value) { m_telemetryStartType = std::move(value); }
    long resumeTime() const { return m_resumeTime; }
    void setResumeTime(long value) { m_resumeTime = value; }
    bool shouldAutoDismiss() const { return m_shouldAutoDismiss; }
    void setShouldAutoDismiss(bool value) { m_shouldAutoDismiss = value; }

    // --- Session flags ---
    bool shouldStopVideo() const { return m_shouldStopVideo; }
    void setShouldStopVideo(bool value) { m_shouldStopVideo = value; }
    bool backButtonClicked() const { return m_backButtonClicked; }
    void setBackButtonClicked(bool value) { m_backButtonClicked = value; }
    bool isVideoLoaded() const { return m_isVideoLoaded; }
    void setIsVideoLoaded(bool value) { m_isVideoLoaded = value; }
    bool isOnBackground() const { return m_isOnBackground; }
    void setIsOnBackground(bool value) { m_isOnBackground = value; }
    bool withoutConnection() const { return m_withoutConnection; }
    void setWithoutConnection(bool value) { m_withoutConnection = value; }
    bool errorIsBeingDisplayed() const { return m_errorIsBeingDisplayed; }
    void setErrorIsBeingDisplayed(bool value) { m_errorIsBeingDisplayed = value; }
    bool isPlayerControllerActive() const { return m_isPlayerControllerActive; }
    void setIsPlayerControllerActive(bool value) { m_isPlayerControllerActive = value; }
    bool showedRating() const { return m_showedRating; }
    void setShowedRating(bool value) { m_showedRating = value; }
    bool videoShouldPlayWhenComingToForeground() const { return m_videoShouldPlayWhenComingToForeground; }
    void setVideoShouldPlayWhenComingToForeground(bool value) { m_videoShouldPlayWhenComingToForeground = value; }
    bool videoDidStartPlaying() const { return m_videoDidStartPlaying; }
    void setVideoDidStartPlaying(bool value) { m_videoDidStartPlaying = value; }
    bool isFirstPlay() const { return m_isFirstPlay; }
    void setIsFirstPlay(bool value) { m_isFirstPlay = value; }

    // --- Connection keys: a new UUID text each, per controller ---
    const std::string& videoPlayerReachabilityPlayerUniqueIdentifier() const { return m_reachabilityKey; }
    const std::string& videoPlayerReachabilityPlayerOnAppActiveUniqueIdentifier() const { return m_onAppActiveReachabilityKey; }

    // --- Ads ---
    const std::shared_ptr<sdk::AdContext>& adContext() const { return m_adContext; }
    void setAdContext(std::shared_ptr<sdk::AdContext> context) { m_adContext = std::move(context); }
    std::vector<std::shared_ptr<sdk::AdSlot>>& temporalSlots() { return m_temporalSlots; }
    std::vector<double>& middleSlots() { return *m_middleSlots; }
    // The custom id of the mid-roll slot at the same index of middleSlots.
    const std::vector<std::string>& names() const { return m_names; }
    // The pre-roll slots still to play.
    const std::vector<std::shared_ptr<sdk::AdSlot>>& temporalSlots() const { return m_temporalSlots; }
    std::vector<std::string>& names() { return m_names; }
    // The ad break playing now; held weakly.
    std::shared_ptr<sdk::AdSlot> currentSlot() const { return m_currentSlot.lock(); }
    void setCurrentSlot(std::weak_ptr<sdk::AdSlot> slot) { m_currentSlot = std::move(slot); }
    bool hasCurrentSlot() const { return !m_currentSlot.expired(); }
    CRVNAdContextType currentAdContextType() const { return m_currentAdContextType; }
    // The content has ended and its post-rolls are playing.
    bool isPlayingPostrolls() const { return m_playingPostrolls; }
    void setCurrentAdContextType(CRVNAdContextType value) { m_currentAdContextType = value; }
    long currentAdBreakIndex() const { return m_currentAdBreakIndex; }
    void setCurrentAdBreakIndex(long value) { m_currentAdBreakIndex = value; }
    long currentAdInstanceIndex() const { return m_currentAdInstanceIndex; }
    void setCurrentAdInstanceIndex(long value) { m_currentAdInstanceIndex = value; }
    const std::shared_ptr<fnd::Timer>& adTimer() const { return m_adTimer; }
    void setAdTimer(std::shared_ptr<fnd::Timer> timer) { m_adTimer = std::move(timer); }
    bool adsDidFreeze() const { return m_adsDidFreeze; }
    void setAdsDidFreeze(bool value) { m_adsDidFreeze = value; }
    bool adIsPlaying() const { return m_adIsPlaying; }
    void setAdIsPlaying(bool value) { m_adIsPlaying = value; }
    bool adIsStalling() const { return m_adIsStalling; }
    void setAdIsStalling(bool value) { m_adIsStalling = value; }
    bool addErrorFired() const { return m_addErrorFired; }
    void setAddErrorFired(bool value) { m_addErrorFired = value; }
    double adBufferStart() const { return m_adBufferStart; }
    void setAdBufferStart(double value) { m_adBufferStart = value; }
    double adRequestStartTime() const { return m_adRequestStartTime; }
    void setAdRequestStartTime(double value) { m_adRequestStartTime = value; }

    // --- Tracking ---
    const std::shared_ptr<fnd::Timer>& nielsenTimer() const { return m_nielsenTimer; }
    void setNielsenTimer(std::shared_ptr<fnd::Timer> timer) { m_nielsenTimer = std::move(timer); }
    // Token of the controller's own 1 s observer of the engine's player; null when none is installed.
    const av::TimeObserverToken& playerTimer() const { return m_playerTimer; }
    bool sentQuartile25() const { return m_sentQuartile25; }
    void setSentQuartile25(bool value) { m_sentQuartile25 = value; }
    bool sentQuartile50() const { return m_sentQuartile50; }
    void setSentQuartile50(bool value) { m_sentQuartile50 = value; }
    bool sentQuartile75() const { return m_sentQuartile75; }
    void setSentQuartile75(bool value) { m_sentQuartile75 = value; }
    bool sentQuartile100() const { return m_sentQuartile100; }
    void setSentQuartile100(bool value) { m_sentQuartile100 = value; }
    bool sentContentCompleted() const { return m_sentContentCompleted; }
    void setSentContentCompleted(bool value) { m_sentContentCompleted = value; }
    bool videoIsStalling() const { return m_videoIsStalling; }
    void setVideoIsStalling(bool value) { m_videoIsStalling = value; }
    float lastBitRate() const { return m_lastBitRate; }
    void setLastBitRate(float value) { m_lastBitRate = value; }
    long wallClockTimeInSeconds() const { return m_wallClockTimeInSeconds; }
    void setWallClockTimeInSeconds(long value) { m_wallClockTimeInSeconds = value; }
    long currentTime() const { return m_currentTime; }
    void setCurrentTime(long value) { m_currentTime = value; }
    bool needsToSendPlaybackResumeEvent() const { return m_needsToSendPlaybackResumeEvent; }
    void setNeedsToSendPlaybackResumeEvent(bool value) { m_needsToSendPlaybackResumeEvent = value; }
    bool playbackStartedEventSent() const { return m_playbackStartedEventSent; }
    void setPlaybackStartedEventSent(bool value) { m_playbackStartedEventSent = value; }
    double lastPlayheadTime() const { return m_lastPlayheadTime; }
    void setLastPlayheadTime(double value) { m_lastPlayheadTime = value; }
    // Seconds on the run loop's clock; nothing before the first save.
    std::optional<double> lastResumeDataManagerUpdate() const { return m_lastResumeDataManagerUpdate; }
    void setLastResumeDataManagerUpdate(std::optional<double> value) { m_lastResumeDataManagerUpdate = value; }

    // --- Live ---
    const std::string& currentUplynkAssetId() const { return m_currentUplynkAssetId; }
    void setCurrentUplynkAssetId(std::string value) { m_currentUplynkAssetId = std::move(value); }
    const std::string& lastNonAdUplynkAssetId() const { return m_lastNonAdUplynkAssetId; }
    void setLastNonAdUplynkAssetId(std::string value) { m_lastNonAdUplynkAssetId = std::move(value); }
    bool lastUplynkAssetIdIsAd() const { return m_lastUplynkAssetIdIsAd; }
    void setLastUplynkAssetIdIsAd(bool value) { m_lastUplynkAssetIdIsAd = value; }
    const std::string& uplynkSessionId() const { return m_uplynkSessionId; }
    void setUplynkSessionId(std::string value) { m_uplynkSessionId = std::move(value); }

    // --- Cast ---
    const std::shared_ptr<fnd::Timer>& chromecastTimer() const { return m_chromecastTimer; }
    void setChromecastTimer(std::shared_ptr<fnd::Timer> timer) { m_chromecastTimer = std::move(timer); }
    bool wasPausedBeforeCasting() const { return m_wasPausedBeforeCasting; }
    void setWasPausedBeforeCasting(bool value) { m_wasPausedBeforeCasting = value; }
    bool waitingForCastToLoad() const { return m_waitingForCastToLoad; }
    void setWaitingForCastToLoad(bool value) { m_waitingForCastToLoad = value; }
    bool castFinishedPlaying() const { return m_castFinishedPlaying; }
    void setCastFinishedPlaying(bool value) { m_castFinishedPlaying = value; }
    bool startingCastFromTheBeginning() const { return m_startingCastFromTheBeginning; }
    void setStartingCastFromTheBeginning(bool value) { m_startingCastFromTheBeginning = value; }
    bool stoppedAdsBecauseOfCast() const { return m_stoppedAdsBecauseOfCast; }
    void setStoppedAdsBecauseOfCast(bool value) { m_stoppedAdsBecauseOfCast = value; }
    bool checkingAdStatus() const { return m_checkingAdStatus; }
    void setCheckingAdStatus(bool value) { m_checkingAdStatus = value; }
    const std::shared_ptr<sdk::CastMediaMetadata>& googleCastMetadata() const { return m_googleCastMetadata; }
    void setGoogleCastMetadata(std::shared_ptr<sdk::CastMediaMetadata> metadata) { m_googleCastMetadata = std::move(metadata); }
    const std::shared_ptr<sdk::CastGenericChannel>& googleCastChannel() const { return m_googleCastChannel; }
    void setGoogleCastChannel(std::shared_ptr<sdk::CastGenericChannel> channel) { m_googleCastChannel = std::move(channel); }
    long adsInCastSlot() const { return m_adsInCastSlot; }
    void setAdsInCastSlot(long value) { m_adsInCastSlot = value; }

    // --- The ad request of an on-demand playback ---
    // Requests that may follow a reply without a pre-roll before such a reply is taken as it is
    // (its mid-rolls become cue points and the content starts without pre-roll).
    static constexpr int kMaxAdRequestRepeats = 2;
    static constexpr double kAdRequestTimeout = 10.0;
    static constexpr std::string_view kAdsIPAddressLogFormat = "[ADS] IP Address: %@";
    static constexpr std::string_view kAdErrorMessage = "Ad error";
    static constexpr std::string_view kAdErrorCode = "000-0900-603";

    // Starts the ad request of the loaded asset: the request goes out at once when the ad-service
    // wrapper has a show value or its unavailable flag ("-1" first with the flag), otherwise when
    // the wrapper next announces either (once). The duration and access level are read from the
    // controller's fields.
    void submitAdRequestWithVideoAssetId(const std::string& assetId, int duration, const std::string& accessLevel);
    // Builds the request's context (parameters, video asset, display base, key-values, visitor) and
    // sends it with the 10 s time-out. A new context drops the observers of the one it replaces.
    void onCShowAvailable();
    // Sets the show value to "-1", then sends the request.
    void onCShowUnavailable();
    // The ad client's notifications of the current context; the cue-point observer once per controller.
    void addAdNotifications();
    // The reply: mid-rolls become cue points, pre-rolls are queued and the ad playback starts; a
    // reply without a pre-roll asks again (kMaxAdRequestRepeats times). A reply after back is
    // reported as unusable and dropped.
    void onAdRequestCompleted(const fnd::Notification& notification);
    // Keeps middleSlots latest first (equal positions in arrival order) and names parallel to it.
    void addCuePointForSlot(const sdk::AdSlot& slot);
    void removeCuePointForSlot(const sdk::AdSlot& slot);
    // An error event of the ad renderer: the tracking bus, the outside services, addErrorFired.
    void onAdError(const fnd::Notification& notification);
    // The product-analytics bug report and the telemetry error "000-0900-603" with the call stack.
    static void reportUnusableAdReply();
    // "extension.inAppView.navigationBarHeight": round(40 / height x 100) percent, single precision.
    static std::string navigationBarHeightForScreenHeight(double screenHeight);

    // --- Ad playback ---
    // The ads-bar refresh; the buffering watchdog; the thresholds of the performance reports.
    static constexpr double kAdTimerInterval = 0.1;
    static constexpr double kAdBufferingWatchdogDelay = 20.0;
    static constexpr double kAdBufferReportSeconds = 5.0;
    static constexpr double kAdTooBigMegabytes = 5.0;
    static constexpr std::string_view kAdImpressionStartedLogText = "[AD] Ad impression started";
    static constexpr std::string_view kAdSizeLogFormat = "[AD] AdSize: %ld";
    static constexpr std::string_view kAdImpressionEndedLogText = "[AD] Ad impression ended";

    // Starts playback after an accepted reply: the slot-ended observer, the asset start on the bus,
    // then the pre-rolls (a start from the beginning) or the content at once (a resumed start).
    virtual void playMovie();
    // The pre-roll sequence: each slot in turn, a break of its own (its start as it begins, its end
    // when it has played), then the content.
    void playPrerollAdSlots();
    void playNextPreroll();
    // The post-rolls after the content's end, each to its end; when none is left the ad clean-up,
    // the player clean-up, videoEnded and (without an end slate) the dismissal follow.
    void playPostrollAdSlots();
    void playNextPostroll();
    // One slot: its ads-bar timer (replacing a running one), the heartbeat, the buffering start, the
    // ads bar, the beacon and pod-start reports, and the slot's play.
    void playSlot(const std::shared_ptr<sdk::AdSlot>& slot);
    // A mid-roll point reached: the slot its index names starts. An index outside the names, or a
    // name that matches no slot of the context, is logged and ignored.
    void onCuePoint(const fnd::Notification& notification);
    // The ads bar of the slot: which ad of how many, the seconds left.
    virtual void onAdTimerFired(const sdk::AdSlot& slot);
    // A slot has played: its reports, the timer stops, and the next pre- or post-roll, or the end
    // of the mid-roll break.
    void onAdSlotEnded(const fnd::Notification& notification);
    // The end of the current break: the last ad's end unless its own end was reported, and the end of
    // the break whose start was reported, with that break's number; nothing when no break is open.
    void dispatchAdEndEvents();
    // A break begins: its start on the bus (the record with the given ad) and to web analytics.
    void announceAdBreakStart(long instanceIndex);
    // From the ads to the content.
    void playContentMovie();
    // The ad client's requests around a mid-roll; nothing while the viewer has paused.
    void onContentPauseRequest(const fnd::Notification& notification);
    void onContentResumeRequest(const fnd::Notification& notification);
    // The click-through page opened or closed: the ad timeline pauses or resumes.
    void onAdOpenView(const fnd::Notification& notification);
    void onAdCloseView(const fnd::Notification& notification);
    // The content has ended: the post-rolls.
    void onVideoPlaybackFinished(const fnd::Notification& notification);
    // Stops observing the ad client's request, content, renderer and slot notifications of every
    // context (the click-through and cue-point observers stay); cleanup also drops the context.
    void deregisterAdNotifications();
    void cleanup();

    // A renderer event, routed by its name: buffering start and end, impression, ad end, error, pause.
    void onAdEvent(const fnd::Notification& notification);
    // The buffering start: the bus, "stalling_started" once per stall, and the 20 s watchdog (one).
    void adBufferStartLogic();
    // The watchdog: the ads count as frozen.
    void adDidBufferForTooLong();
    void onAdEndBuffering(const fnd::Notification& notification);
    void didNewAdImpressionStarted(const fnd::Notification& notification);
    void didNewAdImpressionEnded(const fnd::Notification& notification);
    // The ad break paused: telemetry "ad_pause".
    virtual void trackAdPause();
    // The rendition's id as text, from its description; "" without one.
    static std::string adRenditionIdFromCreativeRendition(const std::optional<sdk::AdRendition>& rendition);
    // The text from the second character after the first "=" up to the next ";"; "" when either
    // is missing.
    static std::string adRenditionIdFromDescription(std::string_view description);
    // The telemetry values of the keys asked for, as the ad reports compute them; `slot` gives
    // "ad_count" and "group_type" (the current slot when none is given).
    nlohmann::json adTelemetryValues(std::initializer_list<std::string_view> keys, const sdk::AdSlot* slot = nullptr) const;

    // --- Progress tracking ---
    // Telemetry heartbeats go out every kHeartbeatsPerTelemetryReport heartbeats; the periodic
    // resume save comes when more than kResumeSaveInterval seconds passed since the last one.
    static constexpr double kHeartbeatInterval = 1.0;
    static constexpr long kHeartbeatsPerTelemetryReport = 30;
    static constexpr double kResumeSaveInterval = 10.0;
    static constexpr double kPlayerTimeObserverInterval = 1.0;

    // (Re)starts the 1 s heartbeat. Both this and invalidateNielsenTimer act in a step queued on the
    // main queue, in the order they were called, so that at most one heartbeat runs. The timer holds
    // the controller weakly: a released controller's heartbeat stops.
    virtual void setUpNielsenTimer();
    virtual void invalidateNielsenTimer();
    // One heartbeat: bus progress of the ad slot or of the content (the receiver's position while a
    // video is cast; nothing at position 0); then, unless the viewer drags the scrub bar, the count
    // goes on and an ad past its first second reports its progress, or every 30th heartbeat of a
    // playing content reports "playback_progress" (live "playback_progress_live"), with the stream's
    // bit rate in kb/s once one is known.
    void didNielsenTimerFired();
    // The newest access-log entry of the controller's own content item gives the stream's bit rate;
    // the entries of any other item of the application (ads, previews) are not this stream's.
    void changeBitrate(const fnd::Notification& notification);
    // The 1 s observer of the engine's player (held weakly), counting the seconds of playback.
    void addPlayerTimeObserverIfNeeded();
    void removePlayerTimeObserverIfNeeded();
    void videoPeriodicUpdatePerSecond();
    // Adds the playhead's advance since the last periodic update to the content play time when it
    // lies between 0 and 1 s (a seek or a jump back adds nothing).
    void updateContentPlayDurationTempProperties();
    // The periodic update of the content: the 10 s resume cadence, the now-playing rate, the content
    // play time, and one of the 25, 50, 75 and 98 % points (or content completion within 1 s of the
    // end) per call.
    void videoPeriodicUpdate() override;
    // The now-playing information of an on-demand video (nothing for live): title, elapsed time (the
    // duration once the video was watched to its end), duration, rate (0 while a cast receiver
    // reports paused), external id in lower case, progress (0 for a duration of 0).
    void updateNowPlayingInfoWithPlaybackRate(float rate);
    // Stalls of the content: "stalling_started" / "stalling_ended" once per stall while the controller
    // is active, and the bus buffering events; nothing at all during an ad slot.
    void didStartBuffering() override;
    void didStopBuffering() override;

    // --- Resume points (on demand only: a live controller never writes) ---
    // Saves the current position (the receiver's while casting, nothing while an ad plays there),
    // unless the video is marked watched to its end or the position is not above 0.
    void updateResumeTime();
    // As updateResumeTime, but while casting the flag alone says whether an ad plays there.
    virtual void updateResumeTimeWithIsAdPlaying(bool isAdPlaying);
    // At a mid-roll cue point: saves the next multiple of 10 s past the later of the playhead and the
    // cue time, so that the break that starts is behind the resume point (a cue fires up to half a
    // second early), with the ad flag given.
    virtual void updateResumeTimeWithCorrectionFactorAndWithIsAdPlaying(bool isAdPlaying, double cueTime);
    // The save when the viewer leaves or the application resigns active: nothing before the asset
    // loaded; during an ad slot the content position, or nothing while an ad plays on a receiver
    // (unless the ad froze).
    void userDidDismissPlayerResumeLogic();
    // The video was watched to its end: the store marks its record finished.
    void markResumeDataFinishedWatching();
    // The first play: the finished mark is cleared and, unless the video is cast, the engine seeks
    // to the resume time and is unmuted and shown when the seek completes. When no seek can be made
    // (no resume time, no seekable item) or the video is cast, it is unmuted and shown at once.
    void resumeFromResumePointOnFirstPlay();

    // --- The composite view's reports (CRVNVideoPlayerDelegate) ---
    // The layout and share buttons: passed on, unchanged, to a delegate that answers them.
    void didClickFullScreenButton() override;
    void didClickReduceScreenButton() override;
    void didClickExploreButton() override;
    void didClickShareButton(ui::Button& button) override;
    // The composite view hides its share button.
    void hideShareButton();
    // The video nears its end: the delegate is told, the resume record is marked watched and,
    // unless the video is short form, the push prompt counts a finished episode or movie.
    void videoWillEnd() override;
    // Every play of the view (firstPlay: its first). The ad context hears that the content plays.
    // Live: the bus's live play and web analytics' live start on every play, telemetry
    // "playback_started" on the first. On demand, the first play goes to the resume point and
    // reports the start (web analytics: the resume action when the playback began at a resume
    // point) and, unless an ad slot is current, "playback_started" once per session; a later play
    // reports the resume, and "playback_resume" only after a pause and outside ad slots.
    void videoDidStartPlaying(bool firstPlay) override;
    // Every pause of the view: a resume is due; the delegate hears a pause the viewer asked for;
    // the bus and web analytics hear of it, telemetry "playback_pause" outside ad slots; the ad
    // context hears that the content is paused.
    void videoDidPause() override;
    // The viewer tapped an ad's visit-advertiser button: outside an ad slot nothing; in one
    // telemetry "ad_click" with the ad's values, then the ad's own click-through.
    void didVideoViewClicked() override;
    // NO for the whole of an ad slot, paused or not.
    bool canShowStatusBar() override;
    // The video record's type is "sf".
    bool videoIsShortForm() override;
    // The player's sign-in button (the view has paused the video): on phones the screen turns
    // portrait, then the sign-in flow runs. Signed in, playback goes on signed in and the delegate
    // hears userLoggedIn; the picker and the provider page go to the delegate; any other outcome
    // goes on playing, not signed in (the phone on-demand screen turns back to landscape first).
    void didClickSignInButton() override;

    // --- Live stream metadata (live controllers only; on demand every item is ignored) ---
    // One timed-metadata item of the stream: the measurement service's private frames ("PRIV",
    // owned by it, with bytes) go to the measurement tracker; the asset-id frames ("TXXX") follow
    // the asset on air. The first asset is looked up at once; later ones through
    // uplynkAssetDidChangeFrom. A failed look-up shows the connection text in the error overlay.
    void hlsStreamMetadataItem(const av::MetadataItem& item) override;
    // Looks the new asset up and turns the change into live bus events: ad end (after an ad) and
    // ad start for an ad; for a programme, after an ad its end first, then the show start (the
    // first programme), the show resume (the programme from before the break) or a new show
    // (newShowDidStart, show end, show start).
    void uplynkAssetDidChangeFrom(const std::string& previousAssetId, const std::string& assetId);
    // The asset id of a frame's text: everything before its first underscore (the whole text when
    // it holds none).
    static std::string extractAssetIdFromString(const std::string& text);

protected:
    explicit CRVNVideoPlayerController(long playerType);
    // The common set-up, run by every initialiser once the type and start fields are set.
    void initialize();
    void setupController();
    // The ad state of an on-demand playback before its first request: no mid-roll cue points, no
    // slot names, the first ad break next.
    void setupFreeWheel();

    // The outside services of the start (the video platform client and the sign-in service); a test
    // double answers them itself.
    using JsonReply = std::function<void(const nlohmann::json&)>;
    using ErrorReply = std::function<void(const fnd::Error&)>;
    virtual void requestChannel(JsonReply onSuccess, ErrorReply onFailure);
    virtual void requestGeoLocation(JsonReply onSuccess, ErrorReply onFailure);
    virtual void requestAuthenticationStatus(CRVNAuth::StatusCallback callback);
    virtual void startSignInFlow(CRVNAuth::AuthCallback callback);
    virtual void requestAuthorization(const std::shared_ptr<CRVNVideoPlayerAssetItem>& asset, CRVNAuth::AuthorizedCallback onAuthorized,
        CRVNAuth::UnauthorizedCallback onUnauthorized);
    // Asks the sign-in service which provider the viewer signed in with; `answered` runs once the
    // service knows (its status can arrive before it has learnt the provider).
    virtual void requestSignedInProvider(std::function<void()> answered);
    // The signed-in provider's id; nothing without a provider record.
    virtual std::optional<std::string> signedInProviderId() const;
    // The entitlement requests of the video platform client (a missing argument fails the request).
    using TextReply = std::function<void(const std::string&)>;
    virtual void requestLivePlayManifest(const std::optional<std::string>& token, const std::optional<std::string>& zipcode,
        const std::optional<std::string>& userId, const std::string& bitRate, TextReply onSuccess, ErrorReply onFailure);
    virtual void requestOnDemandEntitlement(const std::optional<std::string>& videoId, const std::optional<std::string>& videoType,
        const std::optional<std::string>& token, const std::optional<std::string>& zipcode, const std::optional<std::string>& userId,
        const std::string& bitRate, TextReply onSuccess, ErrorReply onFailure);

    // Gives the stream to the composite view (loadAsset with the video id and the quality).
    virtual void loadStream(const std::string& url, const std::string& videoId, long quality);

    // Steps of the later playback stretches, called here; until they are built they do what their
    // comment says.
    // The ad-service wrapper the requests go through (the shared one).
    virtual CRVNFreeWheelAdManager& freeWheelAdManager() const;
    // The common end of a dismissal: backButtonClicked, the now-playing rate 0 for an on-demand
    // video being cast, the delegate's back (unless shouldAutoDismiss is set), every observation
    // ends, and the cast listeners go unless the receiver plays the cast media on.
    virtual void dismissPlayer();
    // Readies the local player for a playback that starts while a receiver session is up: the ad
    // progress timer stops and the ad information goes, the content's end is observed, the ad
    // context hears that the video plays and, on demand, the view gets the mid-roll points and the
    // resume record (looked up when none is held).
    virtual void setupLocalPlayerBeforeCasting();
    // The video platform's asset information of the live stream's asset (CRVNAssetInfo); a failure
    // may come without an error.
    using OptionalErrorReply = std::function<void(const std::optional<fnd::Error>&)>;
    virtual void requestAssetInfo(const std::string& assetId, const std::string& sessionId, JsonReply onSuccess, OptionalErrorReply onFailure);

    // Sends the operation when a delegate is set and answers it.
    template<typename Send>
    void tellDelegate(CRVNVideoPlayerControllerDelegate::Operation operation, Send&& send)
    {
        if (auto delegate = m_delegate.lock(); delegate && delegate->answers(operation))
            send(*delegate);
    }

    // Resign active: the ambient audio category and, while the session is active, the ad or video
    // background report, an on-demand video paused and muted (unless ended), a live stream
    // stopped, the resume save, "playback_interrupt_start" and the heartbeat stopped.
    virtual void applicationWillResignActive();
    // Become active: the playback category and, while the session is active, "ad_resume" during a
    // slot or the unmute and a one-shot reachability check, "playback_interrupt_end" and the
    // heartbeat again.
    virtual void applicationDidBecomeActive();
    // The one-shot status after becoming active: no network pauses and locks the controls; any
    // other status unlocks them, starts a live stream anew (unless an error shows) and plays a cast
    // on-demand video that was playing.
    void appActiveReachabilityStatus(CRVNReachabilityStatus status);
    // Only an old output device gone away (reason 2) after the load: a slot pauses and resumes
    // 0.5 s later, live plays again 0.5 s later, on-demand content shows paused controls.
    virtual void audioRouteChangeListenerCallback(const fnd::Notification& notification);
    virtual void onVideoLoaded(const fnd::Notification&);
    virtual void onVideoError(const fnd::Notification&);
    // The cast hand-over steps the session events lead to.
    // Connecting: waiting for the receiver's load, the local picture paused and hidden, the controls
    // with the loading indicator and without the buttons that do not apply, the heartbeat stopped.
    virtual void beganConnectionWithCast();
    // The hand-over: the screen becomes the cast owner, a local break is stopped and closed, the
    // metadata is built, then the media load: at once for a free asset (no token), otherwise after
    // the sign-in service authorized the asset again. A refusal shows its description with the error
    // "UnauthorizedResource: <code>" (code 1) and tells the delegate authorizationError.
    virtual void switchToRemotePlayback();
    // A session the service found again: with metadata (this controller handed over already) only
    // the local picture pauses and hides and the cast tick restarts; otherwise a whole hand-over.
    virtual void resumedCastSession();
    // The session ended: the screen is no longer the cast owner, the cast state goes and, unless the
    // application is in the background (then only the session listener goes), playback comes back:
    // live plays at once; on demand seeks to the last receiver position and waits paused. Either
    // way "casting_ended" follows.
    virtual void switchToLocalPlaybackWithSession(sdk::CastSession& session);
    // The session did not start: the local picture and buttons come back with the controls as they
    // were (paused or playing), the cast objects go, and the heartbeat runs again (in the background
    // the cast listeners go instead).
    virtual void failedConnectionWithCast();

private:
    // Observes the notification with a handler of this controller, held weakly.
    using NotificationHandler = void (CRVNVideoPlayerController::*)(const fnd::Notification&);
    fnd::NotificationToken observe(std::string_view name, const void* object, NotificationHandler handler);
    // The live stream's assets: the look-up of one (the first of the playback or a change) and its
    // outcome.
    void lookUpLiveAsset(const std::string& assetId, bool firstAsset);
    void liveAssetInfoDidFail(const std::optional<fnd::Error>& error);
    void liveAssetDidStart(const std::string& assetId, const nlohmann::json& info, bool firstAsset);
    // The two steps of a sign-in flow that the screen shows: the provider picker (status 2) and the
    // provider's page (status 3) go to the delegate; false for any other status.
    bool relaySignInStep(CRVNAuthStatus status, const std::optional<nlohmann::json>& info);
    // Tells the sign-in service where the attempt comes from: live, or on demand with the show.
    void setSignInAttemptSource();
    // The viewer signed in during playback: the record and the composite view learn it.
    void markViewerSignedIn();
    // The sign-in flow's outcome for the player's sign-in button.
    void onSignInButtonFlowStatus(CRVNAuthStatus status, const std::optional<nlohmann::json>& info);
    // The bus record of an ad report: the break, the given ad, the slot's duration.
    std::shared_ptr<CRVNAdTrackData> adTrackRecord(long instanceIndex) const;
    std::shared_ptr<CRVNAdTrackData> adTrackRecord(long instanceIndex, long adBreakNumber) const;
    // The bus record of a buffering or progress report: the slot's playhead as its interval.
    std::shared_ptr<CRVNAdTrackData> adBufferRecord() const;
    // The current ad's id, asset URL and size (megabytes) on the record.
    void describeCurrentAd(CRVNAdTrackData& record) const;
    void webAnalyticsAdPodStart() const;
    void webAnalyticsAdPodEnd(long adBreakNumber) const;
    std::optional<std::string> webAnalyticsPlaylist() const;
    void stopAdTimer();
    void cancelAdWatchdog();
    // The content player's position in seconds (0 without a player).
    double contentPosition() const;
    // The engine view's duration in seconds; 0 when it is not a number.
    double contentDuration() const;
    // The video's resume record, fetched from the store when none is held (null without a record of
    // the video to look it up by).
    const std::shared_ptr<CRVNVideoOnDemandResumeData>& loadResumeDataIfNeeded();
    // The plain saves; `castAdPlaying`: an ad plays on the receiver, so there is no position.
    void saveResumePosition(bool castAdPlaying);
    // The values of "casting_started" and "casting_ended".
    nlohmann::json castTelemetryValues() const;
    // The steps of "slot_started" for a break at `position` seconds with `adCount` ads: its point is
    // looked up and played out, and the break starts.
    void castSlotStartedAtPosition(double position, long adCount);
    // The video's id at the ad service as a number (0 when it is not a decimal number), as web
    // analytics takes an ad id.
    int64_t freewheelAdIdNumber() const;
    // The load on the current session's receiver once the entitlement service has answered.
    void loadCastMedia(const CRVNVideoPlayerAssetItem& asset, const nlohmann::json& entitlementReply);
    // The telemetry values of a content report: video id, access level, live, position (and what
    // was watched). A live report carries "access_level" "1" and position 0.
    nlohmann::json contentTelemetryValues(bool withDurationWatched) const;
    // A stall's values: as a content report's, but with the record's access level also for live.
    nlohmann::json stallTelemetryValues() const;

    // The sign-in rule with the status S: authorize, hand over without a token, or sign in first.
    void applySignInRule(CRVNAuthStatus status, const std::shared_ptr<CRVNVideoPlayerAssetItem>& asset, const nlohmann::json& geoInfo);
    void onSignInFlowStatus(CRVNAuthStatus status, const std::optional<nlohmann::json>& info,
        const std::shared_ptr<CRVNVideoPlayerAssetItem>& asset, const nlohmann::json& geoInfo);
    // The sign-in flow of a locked video found no provider to offer (the provider service
    // unreachable, or an empty list): the viewer is told, on the error overlay, and the flow's
    // later reports are ignored.
    void signInIsUnavailable(const fnd::Notification& = {});
    // The provider service turned "not signed in" during the flow: unavailable when that was a
    // failure to ask it.
    void signInServiceTurnedSignedOut(const fnd::Notification&);
    void onResourceRefused(const std::string& code, const std::string& description);
    // The connection alert whose Cancel shows the connection text with the error and whose Retry
    // runs `retry`; both do nothing once the controller is gone.
    void offerConnectionRetry(const fnd::Error& error, std::function<void(CRVNVideoPlayerController&)> retry);
    // The one-shot status of the hand-over: the quality, then the entitlement request.
    void requestEntitlement(CRVNReachabilityStatus status, const std::optional<std::string>& resource,
        const std::optional<std::string>& token, const nlohmann::json& geoInfo);

    std::weak_ptr<CRVNVideoPlayerControllerDelegate> m_delegate;
    std::shared_ptr<CRVNVideoPlayer> m_videoView;
    CRVNAuth* m_auth = nullptr;
    std::shared_ptr<CRVNVideoPlayerAssetItem> m_resource;
    std::shared_ptr<QMVideo> m_video;
    std::shared_ptr<CRVNVideoTrackData> m_videoTrackData;
    std::shared_ptr<CRVNGeoTrackData> m_geoTrackData;
    std::shared_ptr<CRVNVideoOnDemandResumeData> m_resumeData;

    long m_playerType = CRVNVideoPlayerTypeVideoOnDemand;
    std::string m_freewheelAdId;
    int m_videoDuration = 0;
    std::string m_accessLevel;
    std::string m_videoAssetId;

    bool m_userInitiated = true;
    int m_videoBingeCount = 0;
    std::string m_source;
    std::string m_startType;
    std::string m_amplitudeStartType;
    std::string m_telemetryStartType;
    long m_resumeTime = 0;
    bool m_shouldAutoDismiss = false;

    bool m_shouldStopVideo = false;
    bool m_backButtonClicked = false;
    bool m_isVideoLoaded = false;
    bool m_isOnBackground = false;
    bool m_withoutConnection = false;
    bool m_errorIsBeingDisplayed = false;
    bool m_isPlayerControllerActive = true;
    bool m_showedRating = false;
    bool m_videoShouldPlayWhenComingToForeground = false;
    bool m_videoDidStartPlaying = false;
    bool m_isFirstPlay = false;
    bool m_stopped = false;

    std::string m_reachabilityKey;
    std::string m_onAppActiveReachabilityKey;

    std::shared_ptr<sdk::AdContext> m_adContext;
    std::vector<std::shared_ptr<sdk::AdSlot>> m_temporalSlots;
    std::shared_ptr<std::vector<double>> m_middleSlots = std::make_shared<std::vector<double>>();
    std::vector<std::string> m_names;
    std::weak_ptr<sdk::AdSlot> m_currentSlot;
    CRVNAdContextType m_currentAdContextType = CRVNAdContextType::PreRoll;
    bool m_playingPostrolls = false;
    long m_currentAdBreakIndex = 0;
    long m_currentAdInstanceIndex = -1;
    // The number of the break whose start was reported and whose end was not yet.
    std::optional<long> m_openAdBreak;
    // The ad on screen has started and its end is still to be reported; its id at the ad server.
    bool m_adEndPending = false;
    int64_t m_currentAdUniqueId = 0;
    std::shared_ptr<fnd::Timer> m_adTimer;
    std::shared_ptr<fnd::Timer> m_adWatchdog;
    fnd::NotificationToken m_videoEndedObservation;
    bool m_adsDidFreeze = false;
    bool m_adIsPlaying = false;
    bool m_adIsStalling = false;
    bool m_addErrorFired = false;
    double m_adBufferStart = 0;
    double m_adRequestStartTime = 0;

    std::shared_ptr<fnd::Timer> m_nielsenTimer;
    av::TimeObserverToken m_playerTimer;
    std::weak_ptr<av::Player> m_playerTimerOwner;
    bool m_sentQuartile25 = false;
    bool m_sentQuartile50 = false;
    bool m_sentQuartile75 = false;
    bool m_sentQuartile100 = false;
    bool m_sentContentCompleted = false;
    bool m_videoIsStalling = false;
    float m_lastBitRate = 0;
    long m_wallClockTimeInSeconds = 0;
    long m_currentTime = 0;
    bool m_needsToSendPlaybackResumeEvent = false;
    bool m_playbackStartedEventSent = false;
    double m_lastPlayheadTime = 0;
    std::optional<double> m_lastResumeDataManagerUpdate;

    std::string m_currentUplynkAssetId;
    std::string m_lastNonAdUplynkAssetId;
    bool m_lastUplynkAssetIdIsAd = false;
    std::string m_uplynkSessionId;

    std::shared_ptr<fnd::Timer> m_chromecastTimer;
    bool m_wasPausedBeforeCasting = false;
    bool m_waitingForCastToLoad = false;
    bool m_castFinishedPlaying = false;
    bool m_startingCastFromTheBeginning = false;
    bool m_stoppedAdsBecauseOfCast = false;
    bool m_checkingAdStatus = false;
    std::shared_ptr<sdk::CastMediaMetadata> m_googleCastMetadata;
    std::shared_ptr<sdk::CastGenericChannel> m_googleCastChannel;
    long m_adsInCastSlot = 0;

    // The ad request's observers: the show value while waiting, the current context, the cue points.
    std::vector<fnd::NotificationToken> m_showValueObservations;
    std::vector<fnd::NotificationToken> m_adObservations;
    std::vector<fnd::NotificationToken> m_adClickThroughObservations;
    fnd::NotificationToken m_cuePointObservation;
    // While the sign-in flow of a locked video waits for its first report: the service's "not
    // signed in", which is all a flow that cannot start gets.
    fnd::NotificationToken m_signInUnavailableObservation;
    bool m_signInFlowPending = false;
    bool m_observesCuePoints = false;
    int m_adRequestRepeats = 0;

    std::vector<fnd::NotificationToken> m_observations;
    std::vector<fnd::NotificationToken> m_viewObservations;
    // The delayed calls made for this controller; the clean-up cancels them.
    std::vector<std::shared_ptr<fnd::DelayedCall>> m_delayedCalls;

    bool m_resourceIsAuthorized = false;
    std::optional<std::string> m_authorizedResource;
    std::optional<std::string> m_authorizationToken;
    nlohmann::json m_geoInfo;
};
