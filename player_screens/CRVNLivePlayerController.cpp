/*
 * Runs the live player screen: it builds a playback session and a schedule list, starts playback
 * once the delegate's connection check succeeds, and passes events between session, list and
 * delegate. loadContent sets up the session first, because start tracking and playback need it,
 * then the list, the views and the measured description height. Session events update the list's
 * header and show information or retry playback after an error. List events set the video title,
 * or stop playback before the delegate opens another screen.
 */
#include "player_screens/CRVNLivePlayerController.h"

#include "content/CRVNScheduleVideoItemViewModel.h"
#include "home/CRVNAnimator.h"
#include "platform/graphics/Color.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/AnimationProperties.h"
#include "platform/ui/SpringAnimation.h"
#include "platform/ui/View.h"
#include "player_screens/CRVNScheduleDescriptionBody.h"
#include "player_screens/CRVNScheduleDescriptionHeader.h"
#include "player_screens/CRVNScheduleClickEvents.h"
#include "player_screens/CRVNShowPageSprings.h"
#include "tracking/CRVNAmplitudeTracker.h"
#include "tracking/CRVNTrackableEventDispatcher.h"
#include "tracking/QMOmnitureTracker.h"
#include "tracking/QMTVideoEvent.h"
#include "tracking/QMTelemetryTracker.h"
#include "util/CRVNDeviceUtil.h"
#include "util/CRVNErrorHandling.h"

#include <map>

CRVNLivePlayerController::~CRVNLivePlayerController() = default;

std::shared_ptr<CRVNVideoPlayerController> CRVNLivePlayerController::makeVideoController()
{
    return CRVNVideoPlayerController::initWithType(CRVNVideoPlayerTypeLive);
}

void CRVNLivePlayerController::loadContent()
{
    auto root = contentView();
    if (root)
        root->setBackgroundColor(gfx::Color::black());

    auto session = makeVideoController();
    // The telemetry start type goes over only together with an amplitude one; both are then cleared.
    if (m_amplitudeStartType) {
        session->setAmplitudeStartType(*m_amplitudeStartType);
        // Cleared so that a later loadContent does not report the same start again. A telemetry
        // type that comes without an amplitude one is neither passed on nor cleared.
        m_amplitudeStartType.reset();
        if (m_telemetryStartType)
            session->setTelemetryStartType(*m_telemetryStartType);
        m_telemetryStartType.reset();
    }
    if (const auto& record = session->videoTrackData())
        CRVNAmplitudeTracker::sharedManager().trackLiveInitWithInfo(*record);
    // Read after the hand-over above, so that a start type just passed to the session is the one
    // reported; an empty one falls back to the general click type.
    const auto& startType = session->telemetryStartType();
    QMTelemetryTracker::sharedManager().trackVideoEventWithCode(QMTVideoEventCodeIntiate,
        { { "access_level", "1" }, { "video_position", 0 },
            { "initiation_type", startType.empty() ? std::string(kGeneralClickStartType) : startType }, { "live", 1 } });
    // Set before the connection check below, because authenticateAndPlay takes the session from
    // videoController() and does nothing without one.
    setVideoController(session);

    m_scheduleListController = CRVNScheduleListController::create(CRVNScheduleListTypeLive, m_scheduleServices);
    // shared_from_this needs a shared pointer that already owns the controller, so loadContent
    // cannot run from a constructor.
    const auto self = std::static_pointer_cast<CRVNLivePlayerController>(shared_from_this());
    m_scheduleListController->setDelegate(std::weak_ptr<CRVNScheduleListControllerDelegate>(self));

    if (auto screen = delegate()) {
        // The check may answer after the screen is gone. The weak pointer then makes the callback
        // do nothing, where a strong one would keep the controller alive.
        std::weak_ptr<CRVNLivePlayerController> weakSelf = self;
        screen->checkAllowedConnectionAvailableWithSuccess([weakSelf] {
            if (auto controller = weakSelf.lock())
                controller->authenticateAndPlay();
        });
    }

    if (root)
        root->setBackgroundColor(gfx::Color::white(kBackgroundWhite));
    addViewsToParentView();
    setupConstraints();
    // Measured last, since the body's height depends on the views and constraints set up just
    // before.
    m_bodyHeight = layoutDescriptionBody();
}

double CRVNLivePlayerController::layoutDescriptionBody()
{
    // A missing list gives a null body, so both cases end in a height of 0.
    const auto& body = m_scheduleListController ? m_scheduleListController->descriptionBody() : nullptr;
    if (!body)
        return 0;
    // Marks the layout as stale and runs it now, so that the frame read next holds the current
    // height and not an earlier one.
    body->setNeedsLayout();
    body->layoutIfNeeded();
    return body->frame().height();
}

// Used both for the first start, after the connection check, and for a reload after an error.
void CRVNLivePlayerController::authenticateAndPlay()
{
    if (const auto& session = videoController())
        session->authenticateAndPlayLive();
}

void CRVNLivePlayerController::playerControllerIsActive(bool active)
{
    if (const auto& session = videoController())
        session->setIsPlayerControllerActive(active);
}

double CRVNLivePlayerController::getScheduleDataLoadTime() const
{
    return m_scheduleListController ? m_scheduleListController->dataLoadTime() : 0;
}

// MARK: - Session controller

void CRVNLivePlayerController::videoIsReady()
{
    if (m_scheduleListController && m_scheduleListController->descriptionHeader())
        m_scheduleListController->descriptionHeader()->setInfo(std::string(kWatchingNowText));
    auto screen = livePlayerDelegate();
    // The live delegate's operations are optional, so answers is asked before the call.
    if (screen && screen->answers(CRVNLivePlayerControllerDelegate::Operation::didStartPlaying))
        screen->didStartPlaying();
}

void CRVNLivePlayerController::newShowDidStart()
{
    if (m_scheduleListController)
        m_scheduleListController->updateShowInfo();
}

void CRVNLivePlayerController::reloadVideoErrorDidOccurWithError(const fnd::Error& error)
{
    const auto& session = videoController();
    if (!session)
        return;
    // The counter is never reset here: the screen reloads at most ten times in its life.
    if (shouldReloadVideo()) {
        // The failed playback is stopped before the same session authenticates and plays again.
        // The attempt is then counted, and that count is what ends the retries when errors go on.
        session->stopVideo();
        authenticateAndPlay();
        incrementOnErrorVideoAttempts();
        return;
    }
    // Reached once no reload is left. Without a text for this error type the message is empty, but
    // the error itself still goes to the session.
    const auto message = CRVNErrorHandling::shared().getErrorMessageForError(CRVNErrorMessageTypePlaybackStopped);
    session->presentErrorMessage(message.value_or(std::string()), error);
}

void CRVNLivePlayerController::trackFullScreen(bool on)
{
    QMTelemetryTracker::sharedManager().trackVideoEventWithCode(on ? QMTVideoEventCodeFullScreenOn : QMTVideoEventCodeFullScreenOff,
        { { "access_level", "1" }, { "video_position", 0 }, { "live", 1 } });
}

// The unnamed number that comes with the message plays no part in the alert.
void CRVNLivePlayerController::errorDidOccurWithErrorMessage(const std::string& message, long)
{
    ui::AlertView::create(std::string(kPlayerErrorTitle), message, {}, std::string("OK"))->show();
}

// MARK: - Transitions

void CRVNLivePlayerController::animatorAnimateTransitionType(CRVNAnimator& animator, CRVNTransitionType type)
{
    // The base class's part runs on every device; the springs below are added only off the iPad
    // and with a content view present.
    CRVNPlayerController::animatorAnimateTransitionType(animator, type);
    const auto root = contentView();
    if (isIPadDevice() || !root)
        return;
    // The animator's class name gives the direction: live to show opens, show to live closes, and
    // another animator gets no springs.
    const std::string kind = animator.className();
    const bool opening = kind == "CRVNLiveToShowAnimator";
    if (!opening && kind != "CRVNShowToLiveAnimator")
        return;
    playShowPageSprings(root, animator, opening);
}

// MARK: - Schedule list

void CRVNLivePlayerController::scheduleListDidLoad()
{
    const auto& session = videoController();
    const auto& current = m_scheduleListController ? m_scheduleListController->currentVideo() : nullptr;
    // The list may load while the session has no video view yet or the list has no current item;
    // the title is then left as it is.
    if (!session || !session->videoView() || !current)
        return;
    const auto showName = current->showName().value_or(std::string());
    // An item without a video title uses the form that takes the show name alone, not an empty
    // second text.
    if (const auto episode = current->videoTitle())
        session->videoView()->updateContentWithTitle(showName, *episode);
    else
        session->videoView()->updateContentWithTitle(showName);
}

// Called just before the delegate opens another screen, so that live playback does not go on
// behind it.
void CRVNLivePlayerController::stopForAnotherScreen()
{
    if (const auto& session = videoController())
        session->stopVideo();
    playerControllerIsActive(false);
}

void CRVNLivePlayerController::watchButtonClickedForScheduleVideoItemViewModel(const std::shared_ptr<CRVNScheduleVideoItemViewModel>& item)
{
    auto screen = livePlayerDelegate();
    if (!screen || !item)
        return;
    // The click is tracked before the delegate is asked what it answers, so it counts even when no
    // screen opens.
    dispatchEpisodeClicked(*item, kLivePlayerSource);
    QMOmnitureTracker::trackSelectedItem(item->content(), std::string("schedule"), 0);

    using Op = CRVNLivePlayerControllerDelegate::Operation;
    const auto videoId = item->videoId().value_or(std::string());
    // The form with the show id is preferred, and at most one of the two is called. Playback stops
    // inside the branches, so it goes on when the delegate answers neither. A missing video id is
    // passed as an empty text.
    if (screen->answers(Op::didSelectWatchNowWithVideoIdAndShowId)) {
        stopForAnotherScreen();
        screen->didSelectWatchNowWithVideoIdAndShowId(videoId, item->showId());
    } else if (screen->answers(Op::didSelectWatchNowWithVideoId)) {
        stopForAnotherScreen();
        screen->didSelectWatchNowWithVideoId(videoId);
    }
}

void CRVNLivePlayerController::pageButtonClickedForScheduleVideoItemViewModel(const std::shared_ptr<CRVNScheduleVideoItemViewModel>& item)
{
    auto screen = livePlayerDelegate();
    // Checked before anything is stopped: if the delegate cannot open the show, live playback goes
    // on undisturbed.
    if (!screen || !item || !screen->answers(CRVNLivePlayerControllerDelegate::Operation::didSelectShowWithContent))
        return;
    stopForAnotherScreen();
    screen->didSelectShowWithContent(item->content());
}
