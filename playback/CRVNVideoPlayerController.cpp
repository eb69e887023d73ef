#include "playback/CRVNVideoPlayerController.h"

#include "app/CRVNAppNotifications.h"
#include "content/QMDataMediator.h"
#include "content/QMVideo.h"
#include "platform/av/AudioSession.h"
#include "platform/av/NowPlayingInfoCenter.h"
#include "platform/av/PlayerItem.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UUID.h"
#include "platform/ui/AlertView.h"
#include "player_screens/ChromecastManager.h"
#include "playback/CRVNVideoPlayerAssetItem.h"
#include "playback/CRVNVideoPlayerControls.h"
#include "playback/CRVNVideoPlayerView.h"
#include "signin/CRVNAuth.h"

using DelegateOperation = CRVNVideoPlayerControllerDelegate::Operation;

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
    controller->m_resumeTime = resumeTime;
    controller->m_amplitudeStartType = kDefaultAmplitudeStartType;
    controller->m_telemetryStartType = kDefaultTelemetryStartType;
    controller->initialize();
    return controller;
}

std::shared_ptr<CRVNVideoPlayerController> CRVNVideoPlayerController::initWithTypeAndVideo(long playerType, std::shared_ptr<QMVideo> video)
{
    std::shared_ptr<CRVNVideoPlayerController> controller(new CRVNVideoPlayerController(playerType));
    controller->m_video = std::move(video);
    controller->m_amplitudeStartType = kDefaultAmplitudeStartType;
    controller->m_telemetryStartType = kDefaultTelemetryStartType;
    controller->initialize();
    return controller;
}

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

    setupController();

    auto& center = fnd::NotificationCenter::defaultCenter();
    std::weak_ptr<CRVNVideoPlayerController> weak = weak_from_this();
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
    m_observations.push_back(center.addObserverForName(av::AVAudioSessionInterruptionNotification, &av::AudioSession::sharedInstance(),
        relay(&CRVNVideoPlayerController::handleInterruption)));

    m_onAppActiveReachabilityKey = fnd::UUID::create().uuidString();
    m_reachabilityKey = fnd::UUID::create().uuidString();

    if (m_playerType == CRVNVideoPlayerTypeVideoOnDemand) {
        addReachabilityListener();
        setToFullScreenMode();
    }
    m_userInitiated = true;
    if (!m_video && !m_videoAssetId.empty())
        m_video = QMDataMediator::sharedMediator().searchVideoWithId(m_videoAssetId);
}

void CRVNVideoPlayerController::setupController()
{
    m_auth = &CRVNAuth::sharedAuth();
    if (m_playerType == CRVNVideoPlayerTypeVideoOnDemand)
        setupFreeWheel();
    m_videoView = CRVNVideoPlayer::create(m_playerType);
    m_videoView->setDelegate(std::static_pointer_cast<CRVNVideoPlayerDelegate>(shared_from_this()));
    m_videoView->setTranslatesAutoresizingMaskIntoConstraints(false);

    auto& center = fnd::NotificationCenter::defaultCenter();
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

void CRVNVideoPlayerController::setupFreeWheel()
{
    m_middleSlots.clear();
    m_names.clear();
    m_currentAdBreakIndex = 1;
}

CRVNVideoPlayerController::~CRVNVideoPlayerController()
{
    fnd::logMessage(kDeallocLogText);
    CRVNReachabilityManager::sharedManager().removeReachabilityStatusChangeBlockWithKey(m_reachabilityKey);
    m_viewObservations.clear();
    for (auto* timer : { &m_adTimer, &m_nielsenTimer }) {
        if (*timer)
            (*timer)->invalidate();
        timer->reset();
    }
    m_playerTimer.reset();
    m_observations.clear();
    // The casting service holds its listeners weakly: a released controller hears no more.
}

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

void CRVNVideoPlayerController::reachabilityStatusDidChange(CRVNReachabilityStatus status)
{
    if (!m_isVideoLoaded || m_isOnBackground)
        return;
    const bool live = m_playerType == CRVNVideoPlayerTypeLive;
    if (status == CRVNReachabilityStatus::NotReachable) {
        m_withoutConnection = true;
        if (hasCurrentSlot())
            return;
        if (live) {
            m_videoView->pause();
            auto& nowPlaying = av::NowPlayingInfoCenter::defaultCenter();
            auto info = nowPlaying.nowPlayingInfo().is_object() ? nowPlaying.nowPlayingInfo() : nlohmann::json::object();
            info[std::string(av::MPNowPlayingInfoPropertyPlaybackRate)] = 0;
            nowPlaying.setNowPlayingInfo(std::move(info));
        } else {
            m_videoView->setControlsToPause();
            m_videoView->lockControls(true);
        }
        return;
    }
    if (hasCurrentSlot() || !m_withoutConnection)
        return;
    m_withoutConnection = false;
    if (live) {
        m_videoView->play();
        return;
    }
    m_videoView->lockControls(false);
    ui::AlertView::create(std::string(kConnectionAvailableTitle), std::string(kConnectionAvailableMessage), {},
        std::string(kConnectionAvailableButton))
        ->show();
}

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
    m_isVideoLoaded = true;
    if (m_playerType == CRVNVideoPlayerTypeLive)
        addReachabilityListener();
}

void CRVNVideoPlayerController::authenticateAndPlayVideoAsset(std::shared_ptr<CRVNVideoPlayerAssetItem> asset, const std::string& freewheelAdId,
    int videoDuration)
{
    m_resource = std::move(asset);
    m_freewheelAdId = freewheelAdId;
    m_videoDuration = videoDuration;
    m_isVideoLoaded = false;
    m_shouldStopVideo = false;
    if (!m_resource)
        return;
    m_accessLevel = m_resource->accessLevel().value_or("");
    if (!m_video)
        m_video = QMDataMediator::sharedMediator().searchVideoWithId(m_resource->item_id());
}

void CRVNVideoPlayerController::authenticateAndPlayLive()
{
    m_isVideoLoaded = false;
    m_shouldStopVideo = false;
}

void CRVNVideoPlayerController::updateContentWithTitle(const std::string& title)
{
    m_videoView->updateContentWithTitle(title);
}

void CRVNVideoPlayerController::updateContentWithSeries(const std::string& series, const std::string& episodeName, int episode, int season)
{
    m_videoView->updateContentWithSeries(series, episodeName, episode, season);
}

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

void CRVNVideoPlayerController::stopPlayback()
{
    m_shouldStopVideo = true;
    CRVNReachabilityManager::sharedManager().removeReachabilityStatusChangeBlockWithKey(m_reachabilityKey);
    if (m_videoView)
        m_videoView->stop();
}

void CRVNVideoPlayerController::stopVideo()
{
    CRVNReachabilityManager::sharedManager().removeReachabilityStatusChangeBlockWithKey(m_reachabilityKey);
    m_lastNonAdUplynkAssetId.clear();
    m_currentUplynkAssetId.clear();
    m_lastUplynkAssetIdIsAd = false;
    if (m_videoView)
        m_videoView->stop();
    cleanVideoPlayerController();
    m_shouldStopVideo = true;
}

void CRVNVideoPlayerController::cleanVideoPlayerController()
{
    for (auto* timer : { &m_adTimer, &m_nielsenTimer }) {
        if (*timer)
            (*timer)->invalidate();
        timer->reset();
    }
    m_playerTimer.reset();
    m_showedRating = false;
    m_waitingForCastToLoad = false;
    m_isOnBackground = true;
    m_castFinishedPlaying = false;
    m_addErrorFired = false;
    m_playbackStartedEventSent = false;
    m_videoDidStartPlaying = false;
}

void CRVNVideoPlayerController::removeCastListeners()
{
    sdk::CastContext::shared().sessionManager().removeListener(this);
}

void CRVNVideoPlayerController::didBackButtonClicked()
{
    m_backButtonClicked = true;
    if (!m_stopped) {
        m_stopped = true;
        stopPlayback();
    }
    if (m_shouldAutoDismiss)
        return;
    tellDelegate(DelegateOperation::didBackButtonClicked, [](auto& delegate) { delegate.didBackButtonClicked(); });
}

void CRVNVideoPlayerController::didClickFullScreenButton()
{
    tellDelegate(DelegateOperation::didClickFullScreenButton, [](auto& delegate) { delegate.didClickFullScreenButton(); });
}

void CRVNVideoPlayerController::didClickReduceScreenButton()
{
    tellDelegate(DelegateOperation::didClickReduceScreenButton, [](auto& delegate) { delegate.didClickReduceScreenButton(); });
}

void CRVNVideoPlayerController::didClickExploreButton()
{
    tellDelegate(DelegateOperation::didClickExploreButton, [](auto& delegate) { delegate.didClickExploreButton(); });
}

void CRVNVideoPlayerController::didClickShareButton(ui::Button& button)
{
    tellDelegate(DelegateOperation::didClickShareButton, [&button](auto& delegate) { delegate.didClickShareButton(button); });
}

void CRVNVideoPlayerController::videoWillEnd()
{
    tellDelegate(DelegateOperation::videoWillEnd, [](auto& delegate) { delegate.videoWillEnd(); });
}

void CRVNVideoPlayerController::setUserIsAuthenticated()
{
    m_auth->setIsAuthenticated();
    m_videoView->setUserIsAuthenticated();
}

void CRVNVideoPlayerController::setAuthenticationFailed()
{
    m_auth->setAuthenticationFailed();
}

void CRVNVideoPlayerController::setCableProvider(const std::string& providerId)
{
    m_auth->setCableProviderId(providerId);
}

void CRVNVideoPlayerController::displayProviders(const std::vector<nlohmann::json>& providers)
{
    tellDelegate(DelegateOperation::displayProviders, [&providers](auto& delegate) { delegate.displayProviders(providers); });
}

void CRVNVideoPlayerController::navigateToURL(const std::string& url)
{
    tellDelegate(DelegateOperation::navigateToURL, [&url](auto& delegate) { delegate.navigateToURL(url); });
}

void CRVNVideoPlayerController::willStartSession(sdk::CastSession&)
{
    beganConnectionWithCast();
}

void CRVNVideoPlayerController::didStartSession(sdk::CastSession&)
{
    switchToRemotePlayback();
    fnd::logMessage(kCastStartedLogText);
}

void CRVNVideoPlayerController::didResumeSession(sdk::CastSession&)
{
    fnd::logMessage(kCastResumedLogText);
    resumedCastSession();
}

void CRVNVideoPlayerController::didEndSession(sdk::CastSession& session, const std::string&)
{
    fnd::logMessage(kCastEndedLogText);
    switchToLocalPlaybackWithSession(session);
}

void CRVNVideoPlayerController::didFailToStartSession(sdk::CastSession&, const std::string&)
{
    fnd::logMessage(kCastFailedLogText);
    failedConnectionWithCast();
}
