// How a playback session ends and how it follows the application and the audio route: the stop,
// the back button and the dismissal, the clean-up, resign and become active, the loss of an audio
// output device, and the screens' small relays. Main thread only.
#include "playback/CRVNVideoPlayerController.h"

#include "platform/av/AudioSession.h"
#include "platform/foundation/RunLoop.h"
#include "player_screens/ChromecastManager.h"
#include "playback/CRVNVideoPlayerControls.h"
#include "playback/CRVNVideoPlayerView.h"
#include "tracking/CRVNAmplitudeTracker.h"
#include "tracking/CRVNTrackableEventDispatcher.h"
#include "tracking/CRVNVideoTrackData.h"
#include "tracking/QMTAdEvent.h"
#include "tracking/QMTVideoEvent.h"
#include "tracking/QMTelemetryTracker.h"

#include <algorithm>
#include <chrono>

namespace {
using DelegateOperation = CRVNVideoPlayerControllerDelegate::Operation;
} // namespace

// MARK: - Delayed calls

void CRVNVideoPlayerController::performAfterDelay(double seconds, void (CRVNVideoPlayerController::*call)())
{
    // Entries that ran or were cancelled are dropped at each new call, which keeps the list from
    // growing over a long session.
    std::erase_if(m_delayedCalls, [](const auto& pending) { return pending->isCancelled(); });
    std::weak_ptr<CRVNVideoPlayerController> weak = weak_from_this();
    // The block needs the handle that postAfter returns only after taking the block, so both share
    // a holder that is filled afterwards. All of this runs on the main thread, so the block cannot
    // run before the holder is filled.
    auto handle = std::make_shared<std::shared_ptr<fnd::DelayedCall>>();
    *handle = fnd::RunLoop::main().postAfter(std::chrono::duration_cast<fnd::Duration>(std::chrono::duration<double>(seconds)),
        [weak, call, handle] {
            // Marked done so that it no longer counts as queued.
            if (*handle)
                (*handle)->cancel();
            // The call runs after its entry was marked done, so queuedDelayedCalls asked from
            // within it does not count it.
            if (auto self = weak.lock())
                ((*self).*call)();
        });
    // Kept so that cleanVideoPlayerController can cancel what is still queued.
    m_delayedCalls.push_back(*handle);
}

size_t CRVNVideoPlayerController::queuedDelayedCalls() const
{
    // Counts instead of taking the size, because entries that already ran stay in the list until
    // the next performAfterDelay.
    return static_cast<size_t>(std::count_if(m_delayedCalls.begin(), m_delayedCalls.end(), [](const auto& call) { return !call->isCancelled(); }));
}

// MARK: - Stop and clean-up

void CRVNVideoPlayerController::stopAds()
{
    // Held in a local across cleanup(), so the slot can still be stopped afterwards whatever
    // becomes of the member meanwhile.
    auto slot = currentSlot();
    cleanup();
    if (slot) {
        slot->stop();
        m_currentSlot.reset();
    }
}

void CRVNVideoPlayerController::stopVideo()
{
    CRVNReachabilityManager::sharedManager().removeReachabilityStatusChangeBlockWithKey(m_reachabilityKey);
    // With the asset ids forgotten, hlsStreamMetadataItem treats the next live asset as the first
    // one again rather than as a change from the old one.
    m_lastNonAdUplynkAssetId.clear();
    m_currentUplynkAssetId.clear();
    m_lastUplynkAssetIdIsAd = false;
    if (m_videoView)
        m_videoView->stop();
    auto& bus = CRVNTrackableEventDispatcher::sharedDispatcher();
    if (m_playerType == CRVNVideoPlayerTypeLive)
        bus.dispatchLiveVideoStopEvent();
    else
        bus.dispatchVideoStopEventWithTrackData(m_videoTrackData);
    // Comes after the stop event, which is thus sent while the session's state is still whole.
    cleanVideoPlayerController();
    m_shouldStopVideo = true;
}

void CRVNVideoPlayerController::cleanVideoPlayerController()
{
    // Cancelled before anything else is taken down, so that a queued playAdWithDelay or
    // playVideoWithDelay cannot start playback again in a cleaned-up session.
    for (const auto& call : m_delayedCalls)
        call->cancel();
    m_delayedCalls.clear();
    stopAdTimer();
    cancelAdWatchdog();
    invalidateNielsenTimer();
    removePlayerTimeObserverIfNeeded();
    stopAds();
    m_showedRating = false;
    m_waitingForCastToLoad = false;
    // Stays set until applicationDidBecomeActive clears it.
    m_isOnBackground = true;
    m_castFinishedPlaying = false;
    m_addErrorFired = false;
    m_playbackStartedEventSent = false;
    m_videoDidStartPlaying = false;
    // While the app casts, the ad channel, the metadata and the tick stay, because the receiver
    // plays on and is still followed.
    if (!ChromecastManager::sharedManager().appIsCasting())
        cleanCastObjectsIfNeeded();
}

void CRVNVideoPlayerController::cleanCastObjectsIfNeeded()
{
    if (m_googleCastChannel) {
        // The session may still hold the channel after this reference goes, so the delegate is
        // taken off first and no message reaches the controller any more.
        m_googleCastChannel->setDelegate({});
        m_googleCastChannel.reset();
    }
    m_googleCastMetadata.reset();
    if (m_chromecastTimer)
        m_chromecastTimer->invalidate();
    m_chromecastTimer.reset();
}

void CRVNVideoPlayerController::deregisterVideoNotifications()
{
    m_viewObservations.clear();
    m_videoEndedObservation.reset();
    m_cuePointObservation.reset();
    // Cleared together with the observation, so the flag and the handle never disagree.
    m_observesCuePoints = false;
}

// Every cast relation of the controller ends: heartbeat, cast tick and ad progress timer stop, and it
// leaves the session manager and the current session's receiver and channels.
void CRVNVideoPlayerController::removeCastListeners()
{
    invalidateNielsenTimer();
    invalidateChromecastTimer();
    stopAdTimer();
    auto& sessions = sdk::CastContext::shared().sessionManager();
    sessions.removeListener(this);
    // The receiver and the channels belong to a session, so without a current one there is nothing
    // more to leave.
    if (const auto session = sessions.currentSession())
        removeCastListenersWithSession(session.get());
}

// MARK: - Back and dismissal

void CRVNVideoPlayerController::didBackButtonClicked()
{
    // A second back while the player leaves (a double tap) would report the stop again, from a
    // cleaned-up session at position 0, and dismiss twice.
    if (m_backButtonClicked)
        return;
    const auto& cast = ChromecastManager::sharedManager();
    // These stop reports are for loaded content played on this device; while casting they are left
    // out, but the bus events below still go out.
    if (m_videoTrackData && !cast.appIsCasting() && m_isVideoLoaded) {
        auto& telemetry = QMTelemetryTracker::sharedManager();
        // During a break the ad's stop is reported ahead of the content's. Both take their values
        // from the running session, so they have to come before the clean-up.
        if (hasCurrentSlot())
            telemetry.trackAdEventWithCode(QMTAdEventCodeAdStop,
                adTelemetryValues({ "mvtg_ad_transaction_id", "video_id", "show_id", "video_position", "ad_progress_position" }));
        telemetry.trackVideoEventWithCode(QMTVideoEventCodePlaybackStop, contentTelemetryValues(true));
        CRVNAmplitudeTracker::sharedManager().trackVideoEndWithInfo(*m_videoTrackData);
    }
    auto& bus = CRVNTrackableEventDispatcher::sharedDispatcher();
    // Only on-demand content goes through the resume logic, as a live stream has no position to
    // return to. applicationWillResignActive makes the same distinction.
    if (m_playerType == CRVNVideoPlayerTypeLive) {
        bus.dispatchLiveVideoStopEvent();
    } else {
        bus.dispatchVideoStopEventWithTrackData(m_videoTrackData);
        userDidDismissPlayerResumeLogic();
    }
    // Skipped when the receiver plays a video or cast metadata is held, since the clean-up would
    // also take down state that the casting still needs.
    if (!cast.appIsCastingVideo() && !m_googleCastMetadata)
        cleanVideoPlayerController();
    // Done even when the clean-up was skipped, so the local view does not play on beside the
    // receiver.
    if (m_videoView)
        m_videoView->stop();
    // The clean-up sets this too, but it may have been skipped.
    m_isOnBackground = true;
    dismissPlayer();
}

void CRVNVideoPlayerController::dismissPlayer()
{
    m_stopped = true;
    // The guard that didBackButtonClicked checks. Since it is set here, a dismissal that came
    // another way also makes a later back do nothing.
    m_backButtonClicked = true;
    const auto& cast = ChromecastManager::sharedManager();
    // Read once, so that every decision below rests on the same answer.
    const bool casting = cast.appIsCasting();
    if (casting && m_videoTrackData && m_videoTrackData->videoTrackContext() == 0)
        updateNowPlayingInfoWithPlaybackRate(0);
    // A dismissal the player makes by itself is not passed to the delegate as a back tap.
    if (!m_shouldAutoDismiss)
        tellDelegate(DelegateOperation::didBackButtonClicked, [](auto& delegate) { delegate.didBackButtonClicked(); });

    CRVNReachabilityManager::sharedManager().removeReachabilityStatusChangeBlockWithKey(m_reachabilityKey);
    deregisterVideoNotifications();
    m_observations.clear();
    m_showValueObservations.clear();
    m_adObservations.clear();
    m_adClickThroughObservations.clear();

    // With no casting there is nothing left to follow, so all cast relations end here.
    if (!casting) {
        removeCastListeners();
        return;
    }
    const auto session = sdk::CastContext::shared().sessionManager().currentSession();
    // While a receiver still plays, the listeners stay and the controller goes on following its
    // ads and progress after the screen has gone. They are dropped when there is no session, no
    // media client, or the content has already ended.
    if (!session || !session->remoteMediaClient() || m_castFinishedPlaying)
        removeCastListeners();
}

// MARK: - Background and foreground

void CRVNVideoPlayerController::applicationWillResignActive()
{
    // Set ahead of the check below, so the flag and the audio category follow the application even
    // when this controller is not the active one.
    m_isOnBackground = true;
    av::AudioSession::sharedInstance().setCategory(av::AVAudioSessionCategoryAmbient);
    if (!m_isPlayerControllerActive)
        return;
    const auto& cast = ChromecastManager::sharedManager();
    auto& bus = CRVNTrackableEventDispatcher::sharedDispatcher();
    const bool live = m_playerType == CRVNVideoPlayerTypeLive;
    // During a break only the ad event goes out; the content is neither muted nor paused here.
    if (hasCurrentSlot()) {
        bus.dispatchAdAppWillDismiss(adBufferRecord());
    } else if (m_isVideoLoaded) {
        const auto engine = m_videoView ? m_videoView->videoPlayer() : nullptr;
        if (!live && engine && !engine->hasEnded()) {
            // Noted before the pause below, after which isPlaying would no longer tell what the
            // viewer had chosen. appActiveReachabilityStatus reads it on the return.
            m_videoShouldPlayWhenComingToForeground = m_videoView->isPlaying();
            // applicationDidBecomeActive takes the mute off again.
            engine->setMuted(true);
            if (cast.appIsCasting()) {
                // A status question still waiting for its connection is dropped;
                // applicationDidBecomeActive asks anew through getCastAdStatus.
                m_checkingAdStatus = false;
            } else {
                // Paused through the controls when they still show it playing: they take the paused
                // look with the one pause, and the viewer's next tap on them plays it again rather
                // than pausing the paused video a second time.
                const auto& controls = m_videoView->playerControls();
                if (controls && !controls->videoIsPaused())
                    m_videoView->setControlsToPause();
                else
                    m_videoView->pause();
                updateNowPlayingInfoWithPlaybackRate(0);
            }
        } else if (live && !cast.appIsCasting()) {
            // A live stream is stopped instead of paused, and appActiveReachabilityStatus
            // accordingly starts live playback over through authenticateAndPlayLive.
            stopVideo();
        }
        bus.dispatchVideoAppWillDismiss(m_videoTrackData);
    }
    // Stands outside the branches above, so it also runs when the application leaves during an ad.
    if (!live)
        userDidDismissPlayerResumeLogic();
    QMTelemetryTracker::sharedManager().trackVideoEventWithCode(QMTVideoEventCodePlaybackInterruptStart, contentTelemetryValues(false));
    // applicationDidBecomeActive sets the timer up again.
    invalidateNielsenTimer();
}

void CRVNVideoPlayerController::applicationDidBecomeActive()
{
    m_isOnBackground = false;
    av::AudioSession::sharedInstance().setCategory(av::AVAudioSessionCategoryPlayback);
    if (!m_isPlayerControllerActive)
        return;
    auto& bus = CRVNTrackableEventDispatcher::sharedDispatcher();
    if (hasCurrentSlot()) {
        bus.dispatchAdAppWillBecomeActive(adBufferRecord());
        QMTelemetryTracker::sharedManager().trackAdEventWithCode(QMTAdEventCodeAdResume,
            adTelemetryValues({ "mvtg_ad_transaction_id", "video_id", "show_id", "video_position", "ad_progress_position" }));
    } else if (m_isVideoLoaded) {
        // Undoes the mute from applicationWillResignActive. Playback is not started here but left
        // to the reachability block below, which first learns whether there is a network.
        if (m_videoView && m_videoView->videoPlayer())
            m_videoView->videoPlayer()->setMuted(false);
        auto& reachability = CRVNReachabilityManager::sharedManager();
        reachability.restartMonitoring();
        // The shared manager keeps the block, so it holds the controller only weakly.
        std::weak_ptr<CRVNVideoPlayerController> weak = weak_from_this();
        reachability.addReachabilityStatusChangeBlock(
            [weak](CRVNReachabilityStatus status) {
                if (auto self = weak.lock())
                    self->appActiveReachabilityStatus(status);
            },
            m_onAppActiveReachabilityKey);
        bus.dispatchVideoAppWillBecomeActive(m_videoTrackData);
    }
    QMTelemetryTracker::sharedManager().trackVideoEventWithCode(QMTVideoEventCodePlaybackInterruptEnd, contentTelemetryValues(false));
    setUpNielsenTimer();
    // Breaks may have begun or ended on the receiver while the application was inactive; the
    // ad_status handling brings the view back into line.
    if (ChromecastManager::sharedManager().appIsCasting())
        getCastAdStatus();
}

void CRVNVideoPlayerController::appActiveReachabilityStatus(CRVNReachabilityStatus status)
{
    // The block takes itself off at its first report, so it serves one return only and later
    // network changes do not restart playback through it.
    CRVNReachabilityManager::sharedManager().removeReachabilityStatusChangeBlockWithKey(m_onAppActiveReachabilityKey);
    if (!m_videoView)
        return;
    if (status == CRVNReachabilityStatus::NotReachable) {
        // Offline, the controls take the paused look and are locked, so the viewer cannot start a
        // video that could not load.
        m_videoView->setControlsToPause();
        m_videoView->lockControls(true);
        return;
    }
    m_videoView->lockControls(false);
    if (m_playerType == CRVNVideoPlayerTypeLive) {
        // While an error is shown the stream is not started again beneath it.
        if (!m_errorIsBeingDisplayed) {
            m_videoView->startLoading();
            authenticateAndPlayLive();
        }
        return;
    }
    // An on-demand video goes on by itself only if it was playing when the application left and a
    // cast session exists. Without a session it stays paused until the viewer plays it.
    if (m_videoShouldPlayWhenComingToForeground && sdk::CastContext::shared().hasCurrentSession()) {
        m_videoView->play();
        updateNowPlayingInfoWithPlaybackRate(1);
    }
}

// MARK: - Audio route

void CRVNVideoPlayerController::audioRouteChangeListenerCallback(const fnd::Notification& notification)
{
    const auto& info = notification.userInfo;
    const auto reason = info.is_object() ? info.find(std::string(av::AVAudioSessionRouteChangeReasonKey)) : info.end();
    // Only a lost output, such as unplugged headphones, counts, and only once a video is loaded.
    // The kind is tested before get<long>(), which throws on a value that is not a number.
    if (reason == info.end() || !reason->is_number_integer()
        || reason->get<long>() != static_cast<long>(av::AudioSessionRouteChangeReason::OldDeviceUnavailable) || !m_isVideoLoaded)
        return;
    // Three answers to the lost device: an ad is paused and resumed after the delay, a live stream
    // is told to play again after it, and an on-demand video is paused and left to the viewer.
    if (auto slot = currentSlot()) {
        slot->pause();
        performAfterDelay(kRouteChangeReplayDelay, &CRVNVideoPlayerController::playAdWithDelay);
    } else if (m_playerType == CRVNVideoPlayerTypeLive) {
        performAfterDelay(kRouteChangeReplayDelay, &CRVNVideoPlayerController::playVideoWithDelay);
    } else if (m_videoView) {
        m_videoView->setControlsToPause();
    }
}

void CRVNVideoPlayerController::playVideoWithDelay()
{
    // The view is checked when the delay is over, as it may have gone in the meantime.
    if (m_videoView)
        m_videoView->play();
    updateNowPlayingInfoWithPlaybackRate(1);
}

void CRVNVideoPlayerController::playAdWithDelay()
{
    // The slot is asked for again rather than carried through the delay: if the break ended
    // meanwhile, nothing is resumed.
    if (auto slot = currentSlot())
        slot->resume();
}

// MARK: - Relays of the player screens

void CRVNVideoPlayerController::resumeVideo()
{
    if (!m_videoView)
        return;
    // The player, the now-playing rate and the controls are changed together, so that all three
    // show the video as playing.
    m_videoView->play();
    updateNowPlayingInfoWithPlaybackRate(1);
    m_videoView->setControlsToPlay();
}

void CRVNVideoPlayerController::videoWillMaximize()
{
    // Without a view there is nothing to resize, so this relay and videoWillMinimize do nothing.
    if (m_videoView)
        m_videoView->videoWillMaximize();
}

void CRVNVideoPlayerController::videoWillMinimize()
{
    if (m_videoView)
        m_videoView->videoWillMinimze();
}
