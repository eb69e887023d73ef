/*
 * Takes one video or the live channel from a request to a loaded stream, then follows it through
 * errors, lost connections and casting. The path is a chain of asynchronous steps: location,
 * sign-in status, sign-in or provider authorization, connection status, entitlement, load. Each
 * step's reply starts the next, and the asset and tracking record stored at the start are shared
 * by them all. The view answers a load with a loaded or an error notification, which starts play
 * or the ad request, or shows a message. Callbacks hold the controller weakly unless the step must
 * finish, and setup runs after construction because it needs a shared owner.
 */
#include "playback/CRVNVideoPlayerController.h"

#include "app/CRVNAppNotifications.h"
#include "content/QMDataMediator.h"
#include "content/QMVideo.h"
#include "platform/av/AudioSession.h"
#include "platform/av/PlayerItem.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UUID.h"
#include "platform/ui/AlertView.h"
#include "player_screens/ChromecastManager.h"
#include "playback/CRVNVideoPlayerAssetItem.h"
#include "playback/CRVNVideoPlayerControls.h"
#include "playback/CRVNVideoPlayerView.h"
#include "signin/CRVNAuth.h"
#include "config/CRVNConfiguration.h"
#include "content/CRVNVideoOnDemandResumeData.h"
#include "content/CRVNVideoOnDemandResumeDataManager.h"
#include "content/CRVNWatchService.h"
#include "platform/foundation/UncaughtFailure.h"
#include "signin/CRVNDistributorsDistributorItem.h"
#include "tracking/CRVNGeoTrackData.h"
#include "tracking/CRVNVideoTrackData.h"
#include "tracking/QMTErrorEvent.h"
#include "tracking/QMTMVPDAuthEvent.h"
#include "tracking/QMTelemetryTracker.h"
#include "util/CRVNAlertViewManager.h"
#include "util/CRVNErrorHandling.h"
#include "config/CRVNPreferences.h"
#include "tracking/CRVNAmplitudeTracker.h"
#include "tracking/CRVNTrackableEventDispatcher.h"
#include "tracking/QMTVideoEvent.h"

#include <cmath>

using DelegateOperation = CRVNVideoPlayerControllerDelegate::Operation;

namespace {

// A provider-picker report with at least one provider to offer.
bool offersProviders(const std::optional<nlohmann::json>& info)
{
    // The type is checked before the lookup, so an absent report, or one that is a list or a text,
    // counts as offering nothing.
    if (!info || !info->is_object())
        return false;
    const auto providers = info->find("providers");
    return providers != info->end() && providers->is_array() && !providers->empty();
}

// A reply's value as text: a text as it stands, any other value written as JSON; nothing when the
// key is absent or null.
std::optional<std::string> controllerReplyText(const nlohmann::json& reply, std::string_view key)
{
    // A reply that is not an object is treated like one without the key. A zip code sent as the
    // number 90210 comes back as "90210", the same as if it had been sent as text.
    const auto found = reply.is_object() ? reply.find(std::string(key)) : reply.end();
    if (found == reply.end() || found->is_null())
        return std::nullopt;
    return found->is_string() ? found->get<std::string>() : found->dump();
}

} // namespace

// Walks down the chain of underlying errors until one from the HLS domain has a code with its own
// message. A missing error, a chain without such a code and a broken chain all give the general
// "playback stopped" message.
CRVNErrorMessageType CRVNErrorMessageTypeForPlaybackError(const std::optional<fnd::Error>& error)
{
    // The cause sits under the engine's own error, as deep as the layers that wrapped it.
    const nlohmann::json* cause = nullptr;
    // Declared outside the `if` because `cause` points into it for the whole loop. Writing the
    // outer error as JSON gives it the same shape as the nested ones, so one loop can read every
    // level.
    nlohmann::json top;
    if (error) {
        top = { { "domain", error->domain }, { "code", error->code }, { "userInfo", error->userInfo } };
        cause = &top;
    }
    // At most eight levels are read, which bounds the work on a deeply wrapped error. An HLS error
    // with another code does not end the search; its own underlying error is tried next.
    for (int depth = 0; cause && cause->is_object() && depth < 8; ++depth) {
        if (cause->value("domain", std::string()) == av::kHlsErrorDomain) {
            const long code = cause->value("code", 0L);
            if (code == av::kHlsErrorKeyUnavailable)
                return CRVNErrorMessageTypePlaybackKeyCDNTimeout;
            if (code == av::kHlsErrorKeyRefused)
                return CRVNErrorMessageTypePlaybackSecurityError;
        }
        const auto info = cause->find("userInfo");
        if (info == cause->end() || !info->is_object())
            break;
        // A level without an underlying error sets `cause` to null, which ends the loop.
        const auto underlying = info->find(std::string(fnd::kUnderlyingErrorKey));
        cause = underlying == info->end() ? nullptr : &*underlying;
    }
    return CRVNErrorMessageTypePlaybackStopped;
}

// Stores the type and nothing more. `shared_from_this` and `weak_from_this` do not work until a
// `shared_ptr` owns the object, so the factories below create the owner first and then call
// `initialize`.
CRVNVideoPlayerController::CRVNVideoPlayerController(long playerType)
    : m_playerType(playerType)
{
}

std::shared_ptr<CRVNVideoPlayerController> CRVNVideoPlayerController::initWithType(long playerType)
{
    std::shared_ptr<CRVNVideoPlayerController> controller(new CRVNVideoPlayerController(playerType));
    controller->initialize();
    return controller;
}

std::shared_ptr<CRVNVideoPlayerController> CRVNVideoPlayerController::initWithTypeResumeTime(long playerType, long resumeTime)
{
    std::shared_ptr<CRVNVideoPlayerController> controller(new CRVNVideoPlayerController(playerType));
    // Set before `initialize` so that the controller has its requested start before any observer
    // or view can call into it. The time is in the same unit as the video's duration, with which
    // it is compared later.
    controller->m_resumeTime = resumeTime;
    controller->m_amplitudeStartType = kDefaultAmplitudeStartType;
    controller->m_telemetryStartType = kDefaultTelemetryStartType;
    controller->initialize();
    return controller;
}

std::shared_ptr<CRVNVideoPlayerController> CRVNVideoPlayerController::initWithTypeAndVideo(long playerType, std::shared_ptr<QMVideo> video)
{
    std::shared_ptr<CRVNVideoPlayerController> controller(new CRVNVideoPlayerController(playerType));
    // Must come before `initialize`, which looks a video up by its asset id when none has been
    // given.
    controller->m_video = std::move(video);
    controller->m_amplitudeStartType = kDefaultAmplitudeStartType;
    controller->m_telemetryStartType = kDefaultTelemetryStartType;
    controller->initialize();
    return controller;
}

// Resets the playback state, builds the view and then subscribes to the application, audio and
// player notifications. It must run once the controller has a shared owner, because every handler
// registered here starts from a weak pointer to it.
void CRVNVideoPlayerController::initialize()
{
    m_shouldStopVideo = m_backButtonClicked = m_isVideoLoaded = m_isOnBackground = false;
    m_adsDidFreeze = m_videoShouldPlayWhenComingToForeground = m_errorIsBeingDisplayed = false;
    m_currentAdInstanceIndex = -1;
    m_lastPlayheadTime = 0;
    m_isPlayerControllerActive = true;
    m_showedRating = m_shouldAutoDismiss = m_sentContentCompleted = false;
    m_sentQuartile100 = m_sentQuartile75 = m_sentQuartile50 = m_sentQuartile25 = false;
    m_videoIsStalling = m_adIsStalling = false;
    m_wallClockTimeInSeconds = 0;
    m_addErrorFired = false;

    // Comes before the rest because it creates `m_videoView`, which the full-screen call below
    // uses.
    setupController();

    auto& center = fnd::NotificationCenter::defaultCenter();
    // The handlers stay registered for as long as the controller keeps their observations. A
    // strong pointer in them would keep the controller alive through its own subscriptions, and
    // the destructor that drops them would never run.
    std::weak_ptr<CRVNVideoPlayerController> weak = weak_from_this();
    // Wraps a member function as a notification handler that does nothing once the controller is
    // gone. It serves the handlers that need the notification itself; the two application ones
    // above the rest take no argument.
    auto relay = [weak](void (CRVNVideoPlayerController::*handler)(const fnd::Notification&)) {
        return [weak, handler](const fnd::Notification& note) {
            if (auto self = weak.lock())
                ((*self).*handler)(note);
        };
    };
    m_observations.push_back(center.addObserverForName(kAppDelegateDidBecomeActiveNotification, [weak](const fnd::Notification&) {
        if (auto self = weak.lock())
            self->applicationDidBecomeActive();
    }));
    m_observations.push_back(center.addObserverForName(kAppDelegateWillResignActiveNotification, [weak](const fnd::Notification&) {
        if (auto self = weak.lock())
            self->applicationWillResignActive();
    }));
    m_observations.push_back(center.addObserverForName(av::AVAudioSessionRouteChangeNotification,
        relay(&CRVNVideoPlayerController::audioRouteChangeListenerCallback)));
    m_observations.push_back(center.addObserverForName(av::AVPlayerItemNewAccessLogEntryNotification,
        relay(&CRVNVideoPlayerController::changeBitrate)));
    // Subscribed with the shared audio session as the sender, unlike the two before it, which name
    // no sender.
    m_observations.push_back(center.addObserverForName(av::AVAudioSessionInterruptionNotification, &av::AudioSession::sharedInstance(),
        relay(&CRVNVideoPlayerController::handleInterruption)));

    // Fresh keys for each controller, so that removing a listener by key in one controller's
    // destructor cannot remove the listener of another that is alive at the same time.
    m_onAppActiveReachabilityKey = fnd::UUID::create().uuidString();
    m_reachabilityKey = fnd::UUID::create().uuidString();

    // An on-demand player listens for connection changes from the start, while a live one is added
    // once its stream has loaded. Changes that arrive before the load are ignored by the handler
    // in both cases.
    if (m_playerType == CRVNVideoPlayerTypeVideoOnDemand) {
        addReachabilityListener();
        setToFullScreenMode();
    }
    m_userInitiated = true;
    // Runs last and just fills a gap: a video passed to the factory is kept, and an empty asset id
    // is not looked up.
    if (!m_video && !m_videoAssetId.empty())
        m_video = QMDataMediator::sharedMediator().searchVideoWithId(m_videoAssetId);
}

// Creates the view and connects it to the controller in both directions: the view gets the
// controller as delegate, and the controller listens to the view's engine. Casting is connected
// last, when the view that its callbacks work on exists.
void CRVNVideoPlayerController::setupController()
{
    m_auth = &CRVNAuth::sharedAuth();
    if (m_playerType == CRVNVideoPlayerTypeVideoOnDemand)
        setupFreeWheel();
    m_videoView = CRVNVideoPlayer::create(m_playerType);
    m_videoView->setDelegate(std::static_pointer_cast<CRVNVideoPlayerDelegate>(shared_from_this()));
    m_videoView->setTranslatesAutoresizingMaskIntoConstraints(false);

    auto& center = fnd::NotificationCenter::defaultCenter();
    // The address serves as the sender's identity, so that the loaded and error notifications of
    // another player's engine do not reach this controller. The observations go into a list of
    // their own, apart from those of the application and audio session.
    const void* engineView = m_videoView->videoPlayer().get();
    std::weak_ptr<CRVNVideoPlayerController> weak = weak_from_this();
    m_viewObservations.push_back(center.addObserverForName(CRVNVideoPlayerView::kVideoLoadedNotification, engineView,
        [weak](const fnd::Notification& note) {
            if (auto self = weak.lock())
                self->onVideoLoaded(note);
        }));
    m_viewObservations.push_back(center.addObserverForName(CRVNVideoPlayerView::kVideoErrorNotification, engineView,
        [weak](const fnd::Notification& note) {
            if (auto self = weak.lock())
                self->onVideoError(note);
        }));

    ChromecastManager::sharedManager().cleanCurrentPlayerController();
    sdk::CastContext::shared().sessionManager().addListener(std::static_pointer_cast<sdk::CastSessionManagerListener>(shared_from_this()));
}

// Puts the ad state back to that of a video with no breaks yet. The slot list is emptied in place
// rather than replaced, so whoever shares it sees it empty too. The break index restarts at 1, not
// 0.
void CRVNVideoPlayerController::setupFreeWheel()
{
    m_middleSlots->clear();
    m_names.clear();
    m_currentAdBreakIndex = 1;
    m_openAdBreak.reset();
    m_adEndPending = false;
}

// Ends what could still call in from outside: the connection listener, the view's notifications,
// the timers and the player's time observer. Their callbacks must be gone before the members they
// use are destroyed.
CRVNVideoPlayerController::~CRVNVideoPlayerController()
{
    fnd::logMessage(kDeallocLogText);
    CRVNReachabilityManager::sharedManager().removeReachabilityStatusChangeBlockWithKey(m_reachabilityKey);
    m_viewObservations.clear();
    // A timer is invalidated before its pointer is dropped, since letting go of the pointer need
    // not stop a timer that a run loop also holds. Timers that were never started are null and are
    // skipped.
    for (auto* timer : { &m_adTimer, &m_adWatchdog, &m_nielsenTimer }) {
        if (*timer)
            (*timer)->invalidate();
        timer->reset();
    }
    removePlayerTimeObserverIfNeeded();
    m_observations.clear();
    // The casting service holds its listeners weakly: a released controller hears no more.
}

// Registers under the controller's own key, the one the destructor removes. The weak pointer lets
// the manager keep the block without keeping the controller.
void CRVNVideoPlayerController::addReachabilityListener()
{
    std::weak_ptr<CRVNVideoPlayerController> weak = weak_from_this();
    CRVNReachabilityManager::sharedManager().addReachabilityStatusChangeBlock(
        [weak](CRVNReachabilityStatus status) {
            if (auto self = weak.lock())
                self->reachabilityStatusDidChange(status);
        },
        m_reachabilityKey);
}

// Reacts to a lost and a regained connection, each according to the player type. Before the stream
// has loaded, or in the background, changes are dropped without even being remembered.
void CRVNVideoPlayerController::reachabilityStatusDidChange(CRVNReachabilityStatus status)
{
    if (!m_isVideoLoaded || m_isOnBackground)
        return;
    const bool live = m_playerType == CRVNVideoPlayerTypeLive;
    if (status == CRVNReachabilityStatus::NotReachable) {
        // Remembered before the ad check, so a loss during an ad still counts. The ad itself is
        // left alone, and a reachable status that arrives after the ad has ended then brings the
        // player back.
        m_withoutConnection = true;
        if (hasCurrentSlot())
            return;
        // A live stream is paused and its now-playing rate set to 0. For on-demand video the
        // controls switch to their paused look and are locked; the player is not told to pause
        // here.
        if (live) {
            m_videoView->pause();
            updateNowPlayingInfoWithPlaybackRate(0);
        } else {
            m_videoView->setControlsToPause();
            m_videoView->lockControls(true);
        }
        return;
    }
    // A reachable status that follows no loss, such as a first report, changes nothing, so the
    // viewer gets no "connection available" alert without cause. During an ad the flag stays set
    // for a later status.
    if (hasCurrentSlot() || !m_withoutConnection)
        return;
    m_withoutConnection = false;
    if (live) {
        m_videoView->play();
        return;
    }
    // On-demand playback is not restarted here: the controls are unlocked and an alert tells the
    // viewer that the connection is back. The live branch above plays at once and shows no alert.
    m_videoView->lockControls(false);
    ui::AlertView::create(std::string(kConnectionAvailableTitle), std::string(kConnectionAvailableMessage), {},
        std::string(kConnectionAvailableButton))
        ->show();
}

// Reports an ad as paused when the system interrupts the audio, for instance with a phone call. It
// ignores the end of an interruption, a notification without a valid type, and interruptions
// outside ads.
void CRVNVideoPlayerController::handleInterruption(const fnd::Notification& notification)
{
    if (!hasCurrentSlot())
        return;
    const auto& info = notification.userInfo;
    const auto type = info.is_object() ? info.find(std::string(av::AVAudioSessionInterruptionTypeKey)) : info.end();
    if (type != info.end() && type->is_number_integer() && type->get<long>() == static_cast<long>(av::AudioSessionInterruptionType::Began))
        trackAdPause();
}

void CRVNVideoPlayerController::onVideoLoaded(const fnd::Notification&)
{
    // Set first, because the connection handler ignores changes until this flag is true.
    m_isVideoLoaded = true;
    addPlayerTimeObserverIfNeeded();
    // A viewer who has already pressed back is leaving, so the delegate is not told that the video
    // is ready. The rest of the method still runs.
    if (!m_backButtonClicked)
        tellDelegate(DelegateOperation::videoIsReady, [](auto& delegate) { delegate.videoIsReady(); });

    // An on-demand video does not start here. Its start is tracked and the ad request is sent with
    // the ad id, duration and access level stored when the asset was handed over.
    if (m_playerType == CRVNVideoPlayerTypeVideoOnDemand) {
        if (m_videoTrackData) {
            m_videoTrackData->setStartType(m_amplitudeStartType);
            CRVNAmplitudeTracker::sharedManager().trackVideoStartWithInfo(*m_videoTrackData);
        }
        submitAdRequestWithVideoAssetId(m_freewheelAdId, m_videoDuration, m_accessLevel);
        return;
    }
    if (m_playerType != CRVNVideoPlayerTypeLive)
        return;
    if (m_videoTrackData) {
        m_videoTrackData->setStartType(m_amplitudeStartType);
        CRVNAmplitudeTracker::sharedManager().trackLiveStartWithInfo(*m_videoTrackData);
    }
    CRVNTrackableEventDispatcher::sharedDispatcher().dispatchLiveVideoLoadedEventWithTrackData(m_videoTrackData);
    // The load has been tracked by now, but a stream that was told to stop while loading must not
    // begin to play.
    if (m_shouldStopVideo)
        return;
    m_videoView->hideAdInfo();
    // With a cast session already running, the stream goes straight to the receiver and the local
    // `play` below is skipped. The two cast calls follow the same order as a session that starts
    // during playback: connection begun, then the switch to remote.
    if (ChromecastManager::sharedManager().appIsCasting()) {
        m_startingCastFromTheBeginning = true;
        addReachabilityListener();
        setupLocalPlayerBeforeCasting();
        beganConnectionWithCast();
        switchToRemotePlayback();
        return;
    }
    m_videoView->play();
    addReachabilityListener();
    setUpNielsenTimer();
}

// Handles a failure of this controller's own engine; a notification from any other sender is
// dropped. Whatever the error, it ends with a tracking report and a call to the delegate, in that
// order.
void CRVNVideoPlayerController::onVideoError(const fnd::Notification& notification)
{
    if (!m_videoView || notification.object != m_videoView->videoPlayer().get())
        return;
    const std::optional<fnd::Error> error = CRVNVideoPlayerView::errorOfNotification(notification);
    // After a reset of the system's media services the existing player objects are no longer
    // usable, so the delegate is asked to reload instead of the viewer being shown a message.
    if (error && error->domain == av::AVFoundationErrorDomain && error->code == av::AVErrorMediaServicesWereReset) {
        tellDelegate(DelegateOperation::reloadVideoErrorDidOccurWithError,
            [&error](auto& delegate) { delegate.reloadVideoErrorDidOccurWithError(*error); });
    } else {
        presentErrorMessage(CRVNErrorHandling::shared().getErrorMessageForError(CRVNErrorMessageTypeForPlaybackError(error)).value_or(""),
            error.value_or(fnd::Error()));
    }
    // A notification without an error reports an empty detail.
    CRVNAmplitudeTracker::sharedManager().trackBugOrErrorWithInfo(
        { { "Bug Type", "video" }, { "Bug Detail", error ? error->localizedDescription() : std::string() } });
    tellDelegate(DelegateOperation::errorDidOccur, [](auto& delegate) { delegate.errorDidOccur(); });
}

// Starts or continues playback, preparing on-demand video first. It may be called more than once:
// resume data already loaded is kept, and the rating is shown on the first call alone.
void CRVNVideoPlayerController::playVideoIfNeeded()
{
    const bool onDemand = m_playerType == CRVNVideoPlayerTypeVideoOnDemand;
    if (onDemand) {
        // Covers the case where no resume data was found when the asset was handed over. A
        // requested start time above 0 replaces the stored one.
        if (!m_resumeData && m_videoTrackData) {
            m_resumeData = CRVNVideoOnDemandResumeDataManager::sharedManager().resumeDataForVideoOnDemandResumeDataWithVideoId(
                m_videoTrackData->contentID());
            if (m_resumeData && m_resumeTime > 0)
                m_resumeData->setResumeTime(static_cast<double>(m_resumeTime));
        }
        // The ad positions and resume data reach the scrubber before `play`, so that it is
        // complete when playback begins.
        m_videoView->setScrubMiddlePoints(m_middleSlots, m_resumeData.get());
    }
    m_videoView->play();
    // The flag is set before the rating is shown and is cleared only by `initialize`, so one
    // controller shows the rating at most once.
    if (onDemand && !m_showedRating) {
        m_showedRating = true;
        m_videoView->showRating(m_resource ? m_resource->rating() : std::nullopt);
    }
}

// Entry point for both kinds of playback: live arrives here too, with an empty ad id and duration
// 0. It stores the asset, works out the start position, builds the tracking record and then begins
// the location and sign-in checks. Nothing is loaded yet.
void CRVNVideoPlayerController::authenticateAndPlayVideoAsset(std::shared_ptr<CRVNVideoPlayerAssetItem> asset, const std::string& freewheelAdId,
    int videoDuration)
{
    // Stored before the null check, so a null asset clears the previous one and playback goes no
    // further.
    m_resource = std::move(asset);
    m_freewheelAdId = freewheelAdId;
    m_videoDuration = videoDuration;
    if (!m_resource)
        return;
    const auto& item = *m_resource;
    m_accessLevel = item.accessLevel().value_or("");
    const std::string itemId = item.item_id().value_or("");

    m_video = QMDataMediator::sharedMediator().searchVideoWithId(itemId);
    // Without a catalogue entry and its URL there is nothing to share, so the button is hidden.
    // For live this depends on the channel's asset id being found.
    if (!m_video || !m_video->url())
        m_videoView->hideShareButton();

    m_resumeData = CRVNVideoOnDemandResumeDataManager::sharedManager().resumeDataForVideoOnDemandResumeDataWithVideoId(itemId);
    // A requested time counts only inside the video: with a duration of 1200, 300 replaces the
    // stored time, while 0 or 1200 leaves it as it was. Live passes a duration of 0, so no
    // requested time can pass.
    if (m_resumeData && m_resumeTime > 0 && m_resumeTime < videoDuration)
        m_resumeData->setResumeTime(static_cast<double>(m_resumeTime));

    double startPosition = 0;
    auto startType = CRVNVideoTrackStartType::FromBeginning;
    if (m_resumeData) {
        m_resumeData->setFinishedWatching(false);
        // A stored time of 0 or none means a start from the beginning. Above 0 it becomes the
        // start position, the last known playhead and the resume start type of the tracking
        // record. The local engine is muted and hidden before its stream loads.
        if (const double time = m_resumeData->resumeTime().value_or(0); time > 0) {
            startPosition = time;
            m_lastPlayheadTime = time;
            m_videoView->videoPlayer()->setMuted(true);
            m_videoView->videoPlayer()->hide();
            // The stream is read from there on: the seek of the first play then finds it read.
            if (!ChromecastManager::sharedManager().appIsCasting())
                m_videoView->videoPlayer()->setStartTimeOfNextLoad(time);
            startType = CRVNVideoTrackStartType::FromResumePoint;
        }
    }

    // Copies the asset into the record that later steps add to. The arguments are matched by
    // position, and many share a type, so keep the order in step with the record's constructor. It
    // must exist before the checks below, which write the sign-in state to it.
    m_videoTrackData = std::make_shared<CRVNVideoTrackData>(item.title(), item.showTitle(), item.showId(), item.assetURL(),
        item.item_id(), item.type(), item.dayPart(), item.duration(), item.airDate(), item.availdate(), item.expirationDate(),
        item.cshow(), item.cvideo(), item.comscoreCShow(), item.comscoreCGenre(), startPosition,
        videoTrackContextForVideoPlayerType(m_playerType), item.crossId(), item.seasonNumber(), item.episodeNumber(),
        item.showPrefix(), item.showTrackCodeGenre(), item.showLanguage(), item.videoTrackCodeCVideo(), item.accessLevel(),
        static_cast<int64_t>(startType));
    m_videoTrackData->setBeginPosition(startPosition);
    m_videoTrackData->setUserInitiated(m_userInitiated);
    m_videoTrackData->setIsMovie(m_video && m_video->contentType() == QMContentType::Movie);
    // A start type given to the factory reaches a live record here already. An on-demand record
    // gets it when the stream has loaded.
    if (!m_amplitudeStartType.empty() && m_playerType == CRVNVideoPlayerTypeLive)
        m_videoTrackData->setStartType(m_amplitudeStartType);

    checkUserLocationAndAuthenticateIfNeededForResource(m_resource);
}

// Fetches the channel first, since its id, URL, rating and access level are known only from the
// service. The reply is turned into a live asset and takes the same path as on-demand video.
void CRVNVideoPlayerController::authenticateAndPlayLive()
{
    // Both flags are cleared so that a controller used before can start again. Until the new
    // stream loads, connection changes are ignored once more.
    m_shouldStopVideo = false;
    m_isVideoLoaded = false;
    std::weak_ptr<CRVNVideoPlayerController> weak = weak_from_this();
    requestChannel(
        [weak](const nlohmann::json& channel) {
            auto self = weak.lock();
            if (!self)
                return;
            auto text = [&channel](std::string_view key) { return controllerReplyText(channel, key); };
            auto live = std::make_shared<CRVNVideoPlayerAssetItem>(text(CRVNWatchService::kChannelAssetIdKey),
                std::string(kLiveAssetTitle), text(CRVNWatchService::kChannelAssetUrlKey), std::string(kLiveAssetType),
                std::string(kLiveAssetUrn), text(CRVNWatchService::kChannelAssetRatingKey),
                text(CRVNWatchService::kChannelAccessLevelKey));
            // Live has no ad id and no fixed length. The duration of 0 also switches off the
            // requested resume time.
            self->authenticateAndPlayVideoAsset(std::move(live), {}, 0);
        },
        [weak](const fnd::Error& error) {
            // A retry runs the whole method again, from the channel request on.
            if (auto self = weak.lock())
                self->offerConnectionRetry(error, [](CRVNVideoPlayerController& controller) { controller.authenticateAndPlayLive(); });
        });
}

// Offers to repeat a failed step. The first callback gives up and shows the general "cannot get"
// message; the second runs `retry`. The controller is passed to `retry` as an argument, so a
// waiting alert does not keep it alive through the closure.
void CRVNVideoPlayerController::offerConnectionRetry(const fnd::Error& error, std::function<void(CRVNVideoPlayerController&)> retry)
{
    std::weak_ptr<CRVNVideoPlayerController> weak = weak_from_this();
    CRVNAlertViewManager::sharedManager().displayErrorOnCancel(
        [weak, error] {
            if (auto self = weak.lock())
                self->presentErrorMessage(
                    CRVNErrorHandling::shared().getErrorMessageForError(CRVNErrorMessageTypeCannotGet).value_or(""), error);
        },
        [weak, retry = std::move(retry)] {
            if (auto self = weak.lock())
                retry(*self);
        });
}

// Asks where the viewer is, then whether the viewer is signed in, and hands both answers to the
// sign-in rule. The location reply travels on as a parameter because the entitlement request needs
// its zip code and user id.
void CRVNVideoPlayerController::checkUserLocationAndAuthenticateIfNeededForResource(std::shared_ptr<CRVNVideoPlayerAssetItem> asset)
{
    std::weak_ptr<CRVNVideoPlayerController> weak = weak_from_this();
    // The success path holds the controller until the sign-in status has answered.
    auto strong = shared_from_this();
    requestGeoLocation(
        [strong, asset](const nlohmann::json& geoInfo) {
            auto text = [&geoInfo](std::string_view key) { return controllerReplyText(geoInfo, key); };
            auto geo = std::make_shared<CRVNGeoTrackData>(text("geousercountry"), text("geouserstate"), text("geousercity"),
                text("geozipcode"));
            geo->setUserId(text("geouserid"));
            geo->setIpAddress(text("geouseripaddress"));
            strong->m_geoTrackData = std::move(geo);
            strong->requestAuthenticationStatus([strong, asset, geoInfo](CRVNAuthStatus status) {
                strong->applySignInRule(status, asset, geoInfo);
            });
        },
        [weak, asset](const fnd::Error& error) {
            auto self = weak.lock();
            if (!self)
                return;
            // An error in this domain is the location service's own answer, so its message is
            // shown and no retry is offered. If the message is missing or not a text, an empty one
            // is shown. Other errors are treated as connection trouble and can be retried.
            if (error.domain == CRVNWatchService::kGeoLocationErrorDomain) {
                const auto message = error.userInfo.is_object() ? error.userInfo.find("message") : error.userInfo.end();
                self->presentErrorMessage(
                    message != error.userInfo.end() && message->is_string() ? message->get<std::string>() : std::string(), error);
                return;
            }
            self->offerConnectionRetry(error, [asset](CRVNVideoPlayerController& controller) {
                controller.checkUserLocationAndAuthenticateIfNeededForResource(asset);
            });
        });
}

// Chooses between playing at once, asking the provider and starting sign-in. A free video plays
// without a token, except for viewers of certain providers. A locked one needs authorization, and
// a viewer who is not signed in must go through the sign-in flow first. The view and the tracking
// record are updated before the choice.
void CRVNVideoPlayerController::applySignInRule(CRVNAuthStatus status, const std::shared_ptr<CRVNVideoPlayerAssetItem>& asset,
    const nlohmann::json& geoInfo)
{
    const bool signedIn = status == CRVNAuthStatus::Authenticated;
    if (signedIn)
        m_videoView->setUserIsAuthenticated();
    else
        m_videoView->setUserIsNotAuthenticated();
    if (m_videoTrackData)
        m_videoTrackData->setUserIsAuthenticated(signedIn);

    // An access level that is absent, empty or not a number is locked, as is any nonzero one.
    if (asset && isFreeAccessLevel(asset->accessLevel())) {
        if (!signedIn) {
            // No resource and no token: the entitlement request then goes out without a provider's
            // authorization.
            onResourceIsAuthorized(std::nullopt, std::nullopt, geoInfo);
            return;
        }
        // Signed in: the provider decides, so wait until the service knows which one it is.
        auto strong = shared_from_this();
        requestSignedInProvider([strong, asset, geoInfo] {
            const auto provider = strong->signedInProviderId();
            // Providers with parental controls must approve even a free video. If the provider is
            // unknown or not on that list, the video goes on without a token.
            if (provider && CRVNConfiguration::sharedConfiguration().parentalControlEnabledProviderIDs().contains(*provider))
                strong->authorizeResource(asset, geoInfo);
            else
                strong->onResourceIsAuthorized(std::nullopt, std::nullopt, geoInfo);
        });
        return;
    }
    if (signedIn) {
        authorizeResource(asset, geoInfo);
        return;
    }
    setSignInAttemptSource();
    // Set before the flow starts, because a flow may report at once and reports are dropped while
    // this flag is false.
    m_signInFlowPending = true;
    // A flow that cannot reach the provider service never reports: the service only turns "not
    // signed in", with the failure's code (a plain "not signed in", the answer to a status check
    // still on its way when the flow started, leaves the flow to report).
    m_signInUnavailableObservation = observe(kAuthLoggedOut, m_auth, &CRVNVideoPlayerController::signInServiceTurnedSignedOut);
    auto strong = shared_from_this();
    startSignInFlow([strong, asset, geoInfo](CRVNAuthStatus flowStatus, const std::optional<nlohmann::json>& info) {
        strong->onSignInFlowStatus(flowStatus, info, asset, geoInfo);
    });
}

// Receives each report of the sign-in flow, which may send several before it ends. Steps for the
// viewer are passed on and keep the flow pending; success goes on to authorization, and failure
// leaves the player.
void CRVNVideoPlayerController::onSignInFlowStatus(CRVNAuthStatus status, const std::optional<nlohmann::json>& info,
    const std::shared_ptr<CRVNVideoPlayerAssetItem>& asset, const nlohmann::json& geoInfo)
{
    // Drops reports that arrive after the flow has ended, so a late one cannot authorize twice or
    // leave the player a second time.
    if (!m_signInFlowPending)
        return;
    // The flow has reported, so it is no longer one that stays silent, and the watch for that case
    // is dropped.
    m_signInUnavailableObservation.reset();
    // A provider list that is missing or empty would leave the viewer with a picker and nothing to
    // pick. It is handled as an unavailable service instead, and this must be tested before the
    // step is relayed.
    if (status == CRVNAuthStatus::DisplayProvidersNeeded && !offersProviders(info)) {
        signInIsUnavailable();
        return;
    }
    if (relaySignInStep(status, info))
        return;
    // Just these two statuses end the flow. Any other leaves the flag set, so the next report is
    // still accepted.
    if (status == CRVNAuthStatus::Authenticated || status == CRVNAuthStatus::AuthenticationFailed)
        m_signInFlowPending = false;
    switch (status) {
    case CRVNAuthStatus::Authenticated:
        markViewerSignedIn();
        authorizeResource(asset, geoInfo);
        break;
    case CRVNAuthStatus::AuthenticationFailed:
        m_videoView->setUserIsNotAuthenticated();
        // A failed sign-in takes the same way out as the back button, without an error message.
        didBackButtonClicked();
        break;
    default:
        break;
    }
}

// The error code tells a service that could not be reached from a viewer who is simply not signed
// in. Without a code nothing happens, and the flow is left to report.
void CRVNVideoPlayerController::signInServiceTurnedSignedOut(const fnd::Notification& notification)
{
    if (m_auth && m_auth->lastStatusErrorCode())
        signInIsUnavailable(notification);
}

// Ends a flow that cannot go on and shows the general "cannot get" message. It can be reached from
// the notification and from an empty provider list; the pending flag lets the first of them act
// and turns the other away.
void CRVNVideoPlayerController::signInIsUnavailable(const fnd::Notification&)
{
    if (!m_signInFlowPending)
        return;
    m_signInFlowPending = false;
    m_signInUnavailableObservation.reset();
    m_videoView->setUserIsNotAuthenticated();
    presentErrorMessage(CRVNErrorHandling::shared().getErrorMessageForError(CRVNErrorMessageTypeCannotGet).value_or(""),
        fnd::Error(std::string(kSignInUnavailableErrorDomain), 1));
}

void CRVNVideoPlayerController::setSignInAttemptSource()
{
    const bool live = m_playerType == CRVNVideoPlayerTypeLive;
    m_auth->setAuthenticationAttemptSource(std::string(live ? kAttemptSourceLive : kAttemptSourceOnDemand));
    // The show title is passed on for on-demand video alone, and only when there is one, so an
    // empty title never replaces what the service holds.
    if (!live && m_videoTrackData && !m_videoTrackData->showTitle().empty())
        m_auth->setAuthenticationTriggerShowDetail(m_videoTrackData->showTitle());
}

// Keeps the tracking record and the view in agreement after a successful sign-in. The record may
// be missing; the view may not.
void CRVNVideoPlayerController::markViewerSignedIn()
{
    if (m_videoTrackData)
        m_videoTrackData->setUserIsAuthenticated(true);
    m_videoView->setUserIsAuthenticated();
}

// Passes on the two statuses that need the viewer to act. The result says whether the status was
// such a step, not whether the delegate could be told: a navigation step without a text URL is
// still true, so the caller does not treat it as an outcome.
bool CRVNVideoPlayerController::relaySignInStep(CRVNAuthStatus status, const std::optional<nlohmann::json>& info)
{
    // Returns a pointer into `info`, with no copy, or null when the report is absent, is not an
    // object or lacks the key. The pointer is valid for as long as `info` is.
    auto entry = [&info](const char* key) -> const nlohmann::json* {
        if (!info || !info->is_object())
            return nullptr;
        const auto found = info->find(key);
        return found == info->end() ? nullptr : &*found;
    };
    switch (status) {
    case CRVNAuthStatus::DisplayProvidersNeeded:
        if (const auto* providers = entry("providers"); providers && providers->is_array())
            displayProviders(providers->get<std::vector<nlohmann::json>>());
        else
            displayProviders({});
        return true;
    case CRVNAuthStatus::NavigateToURLNeeded:
        if (const auto* url = entry("url"); url && url->is_string())
            navigateToURL(url->get<std::string>());
        return true;
    default:
        return false;
    }
}

// Asks the viewer's provider to approve this asset. It is reached once the viewer is known to be
// signed in, which is why the record is marked so without a check. Approval goes on with the
// provider's resource and token; refusal is reported and ends the attempt.
void CRVNVideoPlayerController::authorizeResource(std::shared_ptr<CRVNVideoPlayerAssetItem> asset, const nlohmann::json& geoInfo)
{
    if (m_videoTrackData)
        m_videoTrackData->setUserIsAuthenticated(true);
    std::weak_ptr<CRVNVideoPlayerController> weak = weak_from_this();
    // Copied now, so the success report names the video that was asked for even if `m_resource`
    // has changed by the time the reply arrives.
    std::optional<std::string> videoId = asset ? asset->item_id() : std::nullopt;
    requestAuthorization(
        asset,
        [weak, videoId, geoInfo](const std::string& resource, const std::string& token) {
            auto self = weak.lock();
            if (!self)
                return;
            auto details = nlohmann::json::object();
            if (videoId)
                details["video_id"] = *videoId;
            QMTelemetryTracker::sharedManager().trackMVPDAUthEventWithCode(QMTMVPDAuthEventCodeAuthZSuccess, details);
            self->onResourceIsAuthorized(resource, token, geoInfo);
        },
        [weak](const std::string& code, const std::string& description) {
            if (auto self = weak.lock())
                self->onResourceRefused(code, description);
        });
}

// Reports a refusal to telemetry, shows the viewer the provider's description and tells the
// delegate last. The provider's code is kept at the end of the error's domain, since the numeric
// code is always 1.
void CRVNVideoPlayerController::onResourceRefused(const std::string& code, const std::string& description)
{
    auto& telemetry = QMTelemetryTracker::sharedManager();
    telemetry.trackMVPDAUthEventWithCode(QMTMVPDAuthEventCodeAuthZFailure, { { "error_message", description } });
    presentErrorMessage(description, fnd::Error(std::string(kUnauthorizedResourceDomainPrefix) + code, 1));
    std::string stack;
    // The call stack is joined into one text with single spaces, as the event takes it as one
    // value.
    for (const auto& line : fnd::callStackSymbols()) {
        if (!stack.empty())
            stack += ' ';
        stack += line;
    }
    // The event carries the provider's own description so that the report says why it refused.
    telemetry.trackErrorEventWithCode(QMTErrorEventCodeMvpdError,
        { { "message", description }, { "error_code", std::string(kUnauthorizedResourceErrorCode) }, { "stacktrace", stack } });
    tellDelegate(DelegateOperation::authorizationError, [](auto& delegate) { delegate.authorizationError(); });
}

// This and the request methods that follow each wrap one service call. The flow above goes through
// them and does not call the services directly, so a change of service or of its arguments stays
// in one place.
void CRVNVideoPlayerController::requestChannel(JsonReply onSuccess, ErrorReply onFailure)
{
    CRVNWatchService::sharedService().requestChannelOnSuccess(std::move(onSuccess), std::move(onFailure));
}

void CRVNVideoPlayerController::requestGeoLocation(JsonReply onSuccess, ErrorReply onFailure)
{
    CRVNWatchService::sharedService().requestGeoLocationAuthorizationOnSuccess(std::move(onSuccess), std::move(onFailure));
}

void CRVNVideoPlayerController::requestAuthenticationStatus(CRVNAuth::StatusCallback callback)
{
    m_auth->getAuthenticationStatus(std::move(callback));
}

void CRVNVideoPlayerController::startSignInFlow(CRVNAuth::AuthCallback callback)
{
    m_auth->authenticateUsingBlock(std::move(callback));
}

void CRVNVideoPlayerController::requestAuthorization(const std::shared_ptr<CRVNVideoPlayerAssetItem>& asset,
    CRVNAuth::AuthorizedCallback onAuthorized, CRVNAuth::UnauthorizedCallback onUnauthorized)
{
    m_auth->authorizeResource(asset, std::move(onAuthorized), std::move(onUnauthorized));
}

// The provider's values in the reply are dropped: the caller needs to know just that the service
// has answered, and then reads the provider through `signedInProviderId`.
void CRVNVideoPlayerController::requestSignedInProvider(std::function<void()> answered)
{
    m_auth->getSelectedProviderUsingBlock(
        [answered = std::move(answered)](const std::optional<std::string>&, const std::optional<std::string>&) { answered(); });
}

std::optional<std::string> CRVNVideoPlayerController::signedInProviderId() const
{
    const auto provider = m_auth->cableProviderDistributor();
    return provider ? provider->_id() : std::nullopt;
}

// The success reply is the complete manifest URL, ready to load. The on-demand request below
// replies with a session key, which must still be joined to the asset's URL.
void CRVNVideoPlayerController::requestLivePlayManifest(const std::optional<std::string>& token, const std::optional<std::string>& zipcode,
    const std::optional<std::string>& userId, const std::string& bitRate, TextReply onSuccess, ErrorReply onFailure)
{
    CRVNWatchService::sharedService().requestEntitlementPlaymanifestAPIAuthorizationForLiveWithToken(token, zipcode, userId, bitRate,
        std::move(onSuccess), std::move(onFailure));
}

void CRVNVideoPlayerController::requestOnDemandEntitlement(const std::optional<std::string>& videoId,
    const std::optional<std::string>& videoType, const std::optional<std::string>& token, const std::optional<std::string>& zipcode,
    const std::optional<std::string>& userId, const std::string& bitRate, TextReply onSuccess, ErrorReply onFailure)
{
    CRVNWatchService::sharedService().requestEntitlementAuthorizeAPIAuthorizationForVideoId(videoId, videoType, token, zipcode, userId,
        bitRate, std::move(onSuccess), std::move(onFailure));
}

// Picks the quality from the viewer's setting for the kind of connection. A stored 0 means no
// choice was made and gives 1 on cellular and 2 on Wi-Fi. Any other status gives 1.
long CRVNVideoPlayerController::streamQualityForReachabilityStatus(CRVNReachabilityStatus status)
{
    const auto& preferences = CRVNPreferences::sharedPreferences();
    switch (status) {
    case CRVNReachabilityStatus::ReachableViaWWAN:
        if (const auto stored = preferences.qualityForKey(PREFERENCE_QUALITY_STREAM_CELLULAR); stored != 0)
            return static_cast<long>(stored);
        return 1;
    case CRVNReachabilityStatus::ReachableViaWiFi:
        if (const auto stored = preferences.qualityForKey(PREFERENCE_QUALITY_STREAM_WIFI); stored != 0)
            return static_cast<long>(stored);
        return 2;
    default:
        return 1;
    }
}

// Maps 1 to the low bit rate, 3 to the high one and everything else to medium. With no stored
// setting, Wi-Fi gives quality 2 and so medium, and cellular gives 1 and so low.
std::string CRVNVideoPlayerController::videoBitRateForPreferenceQuality(long quality)
{
    const auto& configuration = CRVNConfiguration::sharedConfiguration();
    switch (quality) {
    case 1:
        return configuration.videoBitRateLow();
    case 3:
        return configuration.videoBitRateHigh();
    default:
        return configuration.videoBitRateMedium();
    }
}

// Takes what follows the last ".m3u8?", so "a.m3u8?k=9" gives "k=9". A URL without that text is
// returned whole, so the id is not empty unless the URL is, or ends right at the question mark.
std::string CRVNVideoPlayerController::playbackSessionIdForManifestURL(const std::string& url)
{
    static constexpr std::string_view kManifestQuery = ".m3u8?";
    const auto at = url.rfind(kManifestQuery);
    return at == std::string::npos ? url : url.substr(at + kManifestQuery.size());
}

// With the key "k=9", "a.m3u8" becomes "a.m3u8?k=9" and "a.m3u8?x=1" becomes "a.m3u8?x=1&k=9". The
// key is added as it stands, without escaping.
std::string CRVNVideoPlayerController::streamURLWithSessionKey(const std::string& assetURL, const std::string& sessionKey)
{
    // A URL that already has a query keeps it: the key joins it rather than starting a second one.
    return assetURL + (assetURL.find('?') == std::string::npos ? "?" : "&") + sessionKey;
}

// Reached by every video that may play, with or without a provider's token. It stores the answer
// and then waits for the connection status, because the bit rate to request depends on it. A retry
// after a failed entitlement starts again here.
void CRVNVideoPlayerController::onResourceIsAuthorized(const std::optional<std::string>& resource, const std::optional<std::string>& token,
    const nlohmann::json& geoInfo)
{
    m_resourceIsAuthorized = true;
    m_authorizedResource = resource;
    m_authorizationToken = token;
    m_geoInfo = geoInfo;

    auto& reachability = CRVNReachabilityManager::sharedManager();
    reachability.restartMonitoring();
    // The status callback holds the controller until it has run.
    auto strong = shared_from_this();
    reachability.addReachabilityStatusChangeBlock(
        [strong, resource, token, geoInfo](CRVNReachabilityStatus status) {
            // Removed as soon as it runs, so one authorization leads to one entitlement request.
            // Left in place, each later change of connection would request and load the stream
            // again.
            CRVNReachabilityManager::sharedManager().removeReachabilityStatusChangeBlockWithKey(VideoPlayerControllerVideoBitrateReachabilityKey);
            strong->requestEntitlement(status, resource, token, geoInfo);
        },
        VideoPlayerControllerVideoBitrateReachabilityKey);
}

// Turns the connection status into a bit rate and asks for the right to stream. Live and on-demand
// use different requests, and a player of another type asks for nothing. Both success paths store
// the session id and end in `loadStream`.
void CRVNVideoPlayerController::requestEntitlement(CRVNReachabilityStatus status, const std::optional<std::string>& resource,
    const std::optional<std::string>& token, const nlohmann::json& geoInfo)
{
    const long quality = streamQualityForReachabilityStatus(status);
    const std::string bitRate = videoBitRateForPreferenceQuality(quality);
    const auto zipcode = controllerReplyText(geoInfo, "geozipcode");
    const auto userId = controllerReplyText(geoInfo, "geouserid");
    auto& telemetry = QMTelemetryTracker::sharedManager();
    std::weak_ptr<CRVNVideoPlayerController> weak = weak_from_this();

    if (m_playerType == CRVNVideoPlayerTypeLive) {
        requestLivePlayManifest(token, zipcode, userId, bitRate,
            [weak, quality](const std::string& url) {
                auto self = weak.lock();
                if (!self)
                    return;
                // The id is cut from the query of the manifest URL, whereas the on-demand reply is
                // stored as it comes.
                self->m_uplynkSessionId = playbackSessionIdForManifestURL(url);
                self->loadStream(url, self->m_resource ? self->m_resource->item_id().value_or("") : "", quality);
            },
            [weak, resource, token, geoInfo, &telemetry](const fnd::Error& error) {
                // Reported before the weak pointer is tried, so a blocked live stream is counted
                // even when the controller is gone by then. The message and the offer to retry
                // need the controller.
                telemetry.trackVideoEventWithCode(QMTVideoEventCodeBlocked,
                    { { "access_level", "1" }, { "video_position", 0 }, { "live", 1 } });
                if (auto self = weak.lock())
                    self->entitlementOnFailureWithResourceIsAuthorized(resource, token, geoInfo, error);
            });
        return;
    }
    if (m_playerType != CRVNVideoPlayerTypeVideoOnDemand)
        return;
    const auto videoId = m_resource ? m_resource->item_id() : std::nullopt;
    const auto videoType = m_resource ? m_resource->type() : std::nullopt;
    // The failure path holds the controller until the request ends: its report needs the tracking record.
    auto strong = shared_from_this();
    requestOnDemandEntitlement(videoId, videoType, token, zipcode, userId, bitRate,
        [weak, quality](const std::string& sessionKey) {
            auto self = weak.lock();
            if (!self)
                return;
            self->m_uplynkSessionId = sessionKey;
            const auto& asset = self->m_resource;
            self->loadStream(streamURLWithSessionKey(asset ? asset->assetURL().value_or("") : "", sessionKey),
                asset ? asset->item_id().value_or("") : "", quality);
        },
        [strong, resource, token, geoInfo, &telemetry](const fnd::Error& error) {
            const auto& record = strong->m_videoTrackData;
            const double position = strong->m_videoView->videoPlayer()->currentTime();
            // The record may be missing, in which case the texts are empty. The position is
            // checked first because converting a NaN or infinite time to an integer is undefined;
            // a finite 12.9 is reported as 12.
            telemetry.trackVideoEventWithCode(QMTVideoEventCodeBlocked,
                { { "video_id", record ? record->contentID() : std::string() },
                    { "access_level", record ? record->accessLevel() : std::string() },
                    { "video_position", std::isfinite(position) ? static_cast<long>(position) : 0L }, { "live", 0 } });
            strong->entitlementOnFailureWithResourceIsAuthorized(resource, token, geoInfo, error);
        });
}

// Both kinds of stream pass through here. The outcome comes back later, as the view's loaded or
// error notification.
void CRVNVideoPlayerController::loadStream(const std::string& url, const std::string& videoId, long quality)
{
    m_videoView->loadAsset(url, videoId, quality);
}

// Separates a refusal from a failed connection. The entitlement service's own answer is shown as
// it is, with an empty text if it has no message, and is final. Other errors offer a retry.
void CRVNVideoPlayerController::entitlementOnFailureWithResourceIsAuthorized(const std::optional<std::string>& resource,
    const std::optional<std::string>& token, const nlohmann::json& geoInfo, const fnd::Error& error)
{
    if (error.domain == CRVNWatchService::kEntitlementErrorDomain) {
        presentErrorMessage(controllerReplyText(error.userInfo, "message").value_or(""), error);
        return;
    }
    // The retry reuses the authorization already given, so the location and sign-in checks are not
    // repeated. The connection status is read anew, and the bit rate may differ from the first
    // attempt.
    offerConnectionRetry(error, [resource, token, geoInfo](CRVNVideoPlayerController& controller) {
        controller.onResourceIsAuthorized(resource, token, geoInfo);
    });
}

void CRVNVideoPlayerController::updateContentWithTitle(const std::string& title)
{
    m_videoView->updateContentWithTitle(title);
}

void CRVNVideoPlayerController::updateContentWithSeries(const std::string& series, const std::string& episodeName, int episode, int season)
{
    m_videoView->updateContentWithSeries(series, episodeName, episode, season);
}

// Answers from the controller's own type, not from the argument: 1 for live and 0 for anything
// else.
long CRVNVideoPlayerController::videoTrackContextForVideoPlayerType(long) const
{
    return m_playerType == CRVNVideoPlayerTypeLive ? 1 : 0;
}

void CRVNVideoPlayerController::setToFullScreenMode()
{
    m_videoView->setToFullScreenMode();
}

void CRVNVideoPlayerController::setToReduceScreenMode()
{
    m_videoView->setToReduceScreenMode();
}

// Updates the service as well as the view, unlike the handlers inside the flow, which learn the
// state from the service and pass it to the view alone.
void CRVNVideoPlayerController::setUserIsAuthenticated()
{
    m_auth->setIsAuthenticated();
    m_videoView->setUserIsAuthenticated();
}

// Tells the service and leaves the view as it is. A flow that is waiting learns of the failure
// through its own report.
void CRVNVideoPlayerController::setAuthenticationFailed()
{
    m_auth->setAuthenticationFailed();
}

void CRVNVideoPlayerController::setCableProvider(const std::string& providerId)
{
    m_auth->setCableProviderId(providerId);
}

// The operation is named next to the call so that `tellDelegate` knows which delegate method is
// meant. An empty list is passed on like any other.
void CRVNVideoPlayerController::displayProviders(const std::vector<nlohmann::json>& providers)
{
    tellDelegate(DelegateOperation::displayProviders, [&providers](auto& delegate) { delegate.displayProviders(providers); });
}

void CRVNVideoPlayerController::navigateToURL(const std::string& url)
{
    tellDelegate(DelegateOperation::navigateToURL, [&url](auto& delegate) { delegate.navigateToURL(url); });
}

// A new cast session arrives in two steps: the connection is announced here, and playback moves to
// the receiver in `didStartSession`. If the start fails, `didFailToStartSession` follows in place
// of the second step.
void CRVNVideoPlayerController::willStartSession(sdk::CastSession&)
{
    beganConnectionWithCast();
}

void CRVNVideoPlayerController::didStartSession(sdk::CastSession&)
{
    switchToRemotePlayback();
    fnd::logMessage(kCastStartedLogText);
}

// A resumed session has its own handling and does not repeat the two steps of a new one.
void CRVNVideoPlayerController::didResumeSession(sdk::CastSession&)
{
    fnd::logMessage(kCastResumedLogText);
    resumedCastSession();
}

// The session is handed on because the return to local playback works with the one that has just
// ended. The text that comes with it is not used.
void CRVNVideoPlayerController::didEndSession(sdk::CastSession& session, const std::string&)
{
    fnd::logMessage(kCastEndedLogText);
    switchToLocalPlaybackWithSession(session);
}

// Counterpart to `willStartSession`: the connection was announced but playback was never moved, so
// the failure has a handler of its own and not the one for a session's end.
void CRVNVideoPlayerController::didFailToStartSession(sdk::CastSession&, const std::string&)
{
    fnd::logMessage(kCastFailedLogText);
    failedConnectionWithCast();
}
