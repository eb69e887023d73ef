// What the viewer and the playback do, as the composite view reports it: the layout and share
// buttons, the player's sign-in button, plays and pauses with their reports, the visit-advertiser
// tap, the video nearing its end, and the error display every failing step goes through.
#include "playback/CRVNVideoPlayerController.h"

#include "app/QMPushNotificationsRequestManager.h"
#include "content/QMVideo.h"
#include "player_screens/CRVNRotationHandler.h"
#include "player_screens/CRVNVideoOnDemandPlayerControllerVariants.h"
#include "playback/CRVNVideoPlayerView.h"
#include "tracking/CRVNErrorTrackData.h"
#include "tracking/CRVNTrackableEventDispatcher.h"
#include "tracking/CRVNVideoTrackData.h"
#include "tracking/QMAnalyticsTracker.h"
#include "tracking/QMOmnitureTracker.h"
#include "tracking/QMTAdEvent.h"
#include "tracking/QMTVideoEvent.h"
#include "tracking/QMTelemetryTracker.h"
#include "util/CRVNDeviceUtil.h"

using DelegateOperation = CRVNVideoPlayerControllerDelegate::Operation;

namespace {

// The source and start type of the web-analytics reports sent from here.
const std::string kWebAnalyticsSource = "manual";
const std::string kWebAnalyticsStartType = "general click";
const std::string kPauseButtonText = "pause";
// The short-form type of a video record.
constexpr std::string_view kShortFormType = "sf";

} // namespace

// MARK: - Layout and share

void CRVNVideoPlayerController::didClickFullScreenButton()
{
    // The operation value and the call inside the lambda name the same delegate method, here and
    // in each tellDelegate() call below. The compiler does not check the pairing, so change both
    // together.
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
    // The lambda holds a reference to the tapped button, not a copy, so it is valid only as long
    // as that button exists.
    tellDelegate(DelegateOperation::didClickShareButton, [&button](auto& delegate) { delegate.didClickShareButton(button); });
}

void CRVNVideoPlayerController::hideShareButton()
{
    m_videoView->hideShareButton();
}

// MARK: - Queries

bool CRVNVideoPlayerController::canShowStatusBar()
{
    // The status bar is ruled out for as long as an ad slot is current.
    return !hasCurrentSlot();
}

bool CRVNVideoPlayerController::videoIsShortForm()
{
    // Without track data the answer is false, so videoWillEnd() handles a video of unknown type
    // like a long one.
    return m_videoTrackData && m_videoTrackData->type() == kShortFormType;
}

// MARK: - Sign-in button

void CRVNVideoPlayerController::didClickSignInButton()
{
    // Phones are limited to portrait and then turned before the sign-in flow starts; an iPad keeps
    // its orientation.
    if (!isIPadDevice()) {
        auto& rotation = CRVNRotationHandler::sharedHandler();
        rotation.allowOnlyPortraitOrientation();
        rotation.forceRotationToPortrait();
    }
    // The flow may answer after this controller is gone. The weak pointer keeps the callback from
    // extending its life, and a late answer is then dropped.
    std::weak_ptr<CRVNVideoPlayerController> weak = weak_from_this();
    startSignInFlow([weak](CRVNAuthStatus status, const std::optional<nlohmann::json>& info) {
        if (auto self = weak.lock())
            self->onSignInButtonFlowStatus(status, info);
    });
}

void CRVNVideoPlayerController::onSignInButtonFlowStatus(CRVNAuthStatus status, const std::optional<nlohmann::json>& info)
{
    setSignInAttemptSource();
    // A true result means the status was dealt with there and nothing below may run. Any status
    // that gets past this point and is not Authenticated is treated as a sign-in that did not
    // succeed.
    if (relaySignInStep(status, info))
        return;
    if (status == CRVNAuthStatus::Authenticated) {
        // The viewer is marked as signed in and playback is restarted before the delegate hears
        // userLoggedIn, so its handler runs with both already done.
        markViewerSignedIn();
        m_videoView->play();
        updateNowPlayingInfoWithPlaybackRate(1.0F);
        m_videoView->setControlsToPlay();
        tellDelegate(DelegateOperation::userLoggedIn, [](auto& delegate) { delegate.userLoggedIn(); });
        return;
    }
    // Backed out or failed: the phone on-demand screen turns back to landscape, playback goes on.
    if (!isIPadDevice()) {
        // The cast gives null both when the delegate is gone and when it is another kind of
        // screen, and the rotation is skipped in either case.
        if (auto phone = std::dynamic_pointer_cast<CRVNVideoOnDemandPlayerControllerPhone>(m_delegate.lock()))
            phone->rotateScreen();
    }
    m_videoView->setUserIsNotAuthenticated();
    m_videoView->play();
    updateNowPlayingInfoWithPlaybackRate(1.0F);
}

// MARK: - Play and pause

void CRVNVideoPlayerController::videoDidStartPlaying(bool firstPlay)
{
    // Handles first plays and resumes alike. The shared state is updated first, then the reports
    // split by player type: live sends its own set and returns, on-demand goes on to the resume or
    // start branch, and other types send no reports from here.
    m_videoDidStartPlaying = true;
    m_isFirstPlay = firstPlay;
    updateNowPlayingInfoWithPlaybackRate(1.0F);
    if (m_adContext)
        m_adContext->setVideoState(sdk::AdVideoState::Playing);
    tellDelegate(DelegateOperation::videoWillResume, [](auto& delegate) { delegate.videoWillResume(); });
    if (firstPlay)
        resumeFromResumePointOnFirstPlay();

    auto& bus = CRVNTrackableEventDispatcher::sharedDispatcher();
    auto& telemetry = QMTelemetryTracker::sharedManager();
    if (m_playerType == CRVNVideoPlayerTypeLive) {
        bus.dispatchLiveVideoPlayEventWithTrackData(m_videoTrackData);
        // Telemetry gets the live start once per first play, while the event bus and web analytics
        // hear of each live play, resumes included.
        if (firstPlay)
            telemetry.trackVideoEventWithCode(QMTVideoEventCodePlaybackStarted, contentTelemetryValues(false));
        QMOmnitureTracker::trackLiveStreamStartedWithType(kWebAnalyticsStartType);
        return;
    }
    if (m_playerType != CRVNVideoPlayerTypeVideoOnDemand)
        return;

    // Read after the resume point has been applied above, and shared by the web-analytics calls
    // below.
    const auto duration = static_cast<float>(contentDuration());
    const auto position = static_cast<float>(contentPosition());
    if (!firstPlay) {
        QMOmnitureTracker::trackVODResumeForContent(m_video, kWebAnalyticsSource, webAnalyticsPlaylist(), kWebAnalyticsStartType, duration,
            position, m_videoBingeCount);
        bus.dispatchVideoResumeEventWithTrackData(m_videoTrackData);
        // videoDidPause() sets the flag and this clears it, so several pauses before a resume
        // still give one event. If play resumes while an ad slot is current, the flag stays set
        // and a later resume outside a slot sends the event.
        if (m_needsToSendPlaybackResumeEvent && !hasCurrentSlot()) {
            m_needsToSendPlaybackResumeEvent = false;
            telemetry.trackVideoEventWithCode(QMTVideoEventCodePlaybackResume, contentTelemetryValues(false));
        }
        return;
    }
    if (m_videoTrackData)
        QMAnalyticsTracker::trackVideoStartEvent(*m_videoTrackData);
    bus.dispatchVideoStartEventWithTrackData(m_videoTrackData);
    // A first play with a non-zero start type, say 1, goes to web analytics as a resume, although
    // the start events above were already sent. Type 0 or missing track data counts as a plain
    // start.
    if (m_videoTrackData && m_videoTrackData->videoTrackStartType() != 0)
        QMOmnitureTracker::trackVODResumeForContent(m_video, kWebAnalyticsSource, webAnalyticsPlaylist(), kWebAnalyticsStartType, duration,
            position, m_videoBingeCount);
    else
        QMOmnitureTracker::trackVODStartForContent(m_video, kWebAnalyticsSource, kWebAnalyticsStartType, webAnalyticsPlaylist(), duration,
            position, m_videoBingeCount);
    // During a pre-roll the slot's end sends it, once the content is on.
    if (!m_playbackStartedEventSent && !hasCurrentSlot()) {
        // Set along with the send, so a later first play does not report the start again.
        m_playbackStartedEventSent = true;
        telemetry.trackVideoEventWithCode(QMTVideoEventCodePlaybackStarted, contentTelemetryValues(false));
    }
}

void CRVNVideoPlayerController::videoDidPause()
{
    m_needsToSendPlaybackResumeEvent = true;
    updateNowPlayingInfoWithPlaybackRate(0.0F);
    // The delegate hears only of pauses the viewer asked for; the reports below do not make that
    // distinction.
    if (m_videoView && m_videoView->didUserPause())
        tellDelegate(DelegateOperation::userDidRequestPause, [](auto& delegate) { delegate.userDidRequestPause(); });
    CRVNTrackableEventDispatcher::sharedDispatcher().dispatchVideoPauseEventWithTrackData(m_videoTrackData);
    QMOmnitureTracker::trackClickedVODButton(kPauseButtonText, m_video, webAnalyticsPlaylist(), kWebAnalyticsSource, kWebAnalyticsStartType);
    if (!hasCurrentSlot())
        QMTelemetryTracker::sharedManager().trackVideoEventWithCode(QMTVideoEventCodePlaybackPause, contentTelemetryValues(true));
    // Counterpart of the Playing state set in videoDidStartPlaying(); the two keep the ad context
    // in step with the player.
    if (m_adContext)
        m_adContext->setVideoState(sdk::AdVideoState::Paused);
}

// MARK: - Visit advertiser

void CRVNVideoPlayerController::didVideoViewClicked()
{
    // Taps count only while an ad slot is current; during content they do nothing.
    const auto slot = currentSlot();
    if (!slot)
        return;
    // The click is reported before the ad handles it, and also when the slot has no current ad
    // instance to pass it to.
    QMTelemetryTracker::sharedManager().trackAdEventWithCode(QMTAdEventCodeAdClick,
        adTelemetryValues({ "mvtg_ad_transaction_id", "creative_id", "rendition_id", "ad_type", "ad_format", "video_id", "show_id",
            "video_position", "ad_pod", "ad_position", "ad_progress_position", "asset" }));
    if (const auto ad = slot->currentAdInstance())
        ad->defaultClick();
}

// MARK: - The end

void CRVNVideoPlayerController::videoWillEnd()
{
    tellDelegate(DelegateOperation::videoWillEnd, [](auto& delegate) { delegate.videoWillEnd(); });
    markResumeDataFinishedWatching();
    if (!videoIsShortForm())
        QMPushNotificationsRequestManager::sharedManager().finishedWatchingAnEpisodeOrMovie();
}

// MARK: - Errors

void CRVNVideoPlayerController::presentErrorMessage(const std::string& message, const fnd::Error& error)
{
    m_errorIsBeingDisplayed = true;
    m_videoView->showErrorWithDescription(message);
    // Reporting is separate from display, so an error can be reported without touching the view or
    // the displayed flag.
    reportErrorMessage(message, error);
}

void CRVNVideoPlayerController::reportErrorMessage(const std::string& message, const fnd::Error& error)
{
    CRVNTrackableEventDispatcher::sharedDispatcher().dispatchPlayerErrorEventWithTrackData(
        std::make_shared<const CRVNErrorTrackData>(message, m_videoTrackData, m_geoTrackData, error));
    // Web analytics receives the video, its duration and position, but neither the message nor the
    // error; those travel only in the event above.
    QMOmnitureTracker::trackVideoErrorForContent(m_video, m_startType, static_cast<float>(contentDuration()),
        static_cast<float>(contentPosition()), m_videoBingeCount);
}
