/*
 * Runs the live screen: it creates the phone or tablet controller, acts as its delegate and opens
 * the on-demand player or a show page when asked. Control comes back through
 * checkIfUserIsStillLoggedIn, which reports a page view and restarts playback if
 * m_videoShouldBePlaying is set. That flag is copied from m_playAutomatically at load and raised
 * by a tap on play; after loading, no code in this class lowers it. Presenters must set the
 * automatic flag and the start types before the view loads, since viewDidLoad is where they are
 * read.
 */
#include "player_screens/CRVNLivePlayerViewController.h"

#include "content/QMContent.h"
#include "content/QMDataMediator.h"
#include "home/CRVNLiveToShowAnimator.h"
#include "home/CRVNShowToLiveAnimator.h"
#include "platform/sdk/InAppFeedbackClient.h"
#include "platform/ui/Application.h"
#include "player_screens/CRVNLivePlayerControllerPhone.h"
#include "player_screens/CRVNLivePlayerControllerTablet.h"
#include "player_screens/CRVNRotationHandler.h"
#include "player_screens/CRVNScheduleClickEvents.h"
#include "player_screens/CRVNVideoOnDemandPlayerViewController.h"
#include "show/CRVNShowViewController.h"
#include "signin/CRVNAuth.h"
#include "signin/CRVNLoginViewController.h"
#include "tracking/CRVNAmplitudeTracker.h"
#include "tracking/CRVNAppNavigationTrackData.h"
#include "tracking/CRVNTrackableEventDispatcher.h"
#include "tracking/QMOmnitureTracker.h"
#include "tracking/QMTPageEvent.h"
#include "tracking/QMTVideoEvent.h"
#include "tracking/QMTelemetryTracker.h"
#include "util/CRVNDeviceUtil.h"

#include <typeinfo>

namespace {

constexpr const char* kLivePageName = "live";
constexpr const char* kScheduleLayout = "schedule";

// Turns an empty start type into "no value", so the controller can tell that none was given. Just
// the empty string counts as blank; a single space is passed on as it is.
std::optional<std::string> unlessBlank(const std::string& text)
{
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

} // namespace

// Null before viewDidLoad has installed a controller, or if the installed one is of another kind,
// so callers test the result.
std::shared_ptr<CRVNLivePlayerController> CRVNLivePlayerViewController::liveController() const
{
    return std::dynamic_pointer_cast<CRVNLivePlayerController>(playerController());
}

void CRVNLivePlayerViewController::viewDidLoad()
{
    // The base's plain controller is replaced by the live one: this is the whole load.
    CRVNAnimatableViewController::viewDidLoad();
    std::shared_ptr<CRVNLivePlayerController> player;
    if (isIPadDevice())
        player = std::make_shared<CRVNLivePlayerControllerTablet>();
    else
        player = std::make_shared<CRVNLivePlayerControllerPhone>();
    auto self = std::static_pointer_cast<CRVNLivePlayerViewController>(shared_from_this());
    player->setContentView(view());
    // The casts choose which of this class's delegate interfaces is handed over. The player
    // delegate is held weakly, so the screen and its controller don't keep each other alive
    // through it.
    player->setDelegate(std::static_pointer_cast<CRVNPlayerControllerDelegate>(self));
    player->setLivePlayerDelegate(std::static_pointer_cast<CRVNLivePlayerControllerDelegate>(self));
    // Read once: a later setPlayAutomatically doesn't change whether playback restarts on return.
    m_videoShouldBePlaying = m_playAutomatically;
    player->setAmplitudeStartType(unlessBlank(m_amplitudeStartType));
    player->setTelemetryStartType(unlessBlank(m_telemetryStartType));
    setController(player);
    // Comes last, when the controller has its view, delegates and start types and liveController()
    // can already find it.
    player->loadContent();
    // The wider choice of orientations must be in force before the rotation attempt, which can
    // only turn to an allowed one.
    CRVNRotationHandler::sharedHandler().allowAnyOrientation();
    ui::Application::sharedApplication().attemptRotationToDeviceOrientation();
}

// The app navigation, Omniture and Amplitude reports go out on every call; the telemetry page view
// needs the flag. This lets viewDidAppear report the screen without counting a second telemetry
// view.
void CRVNLivePlayerViewController::trackScreen(bool pageView)
{
    CRVNTrackableEventDispatcher::sharedDispatcher().dispatchAppNavigationPresentedNewScreenWithTrackData(
        std::make_shared<CRVNAppNavigationTrackData>(CRVNAppScreen::LivePlayer));
    QMOmnitureTracker::trackPageAppeared(kLivePageName);
    if (pageView) {
        const auto player = liveController();
        QMTelemetryTracker::sharedManager().trackPageEventWithCode(QMTPageEventCodePageView,
            { { "page_name", QMTelemetryTracker::pageNameForGenericPage(std::string(kScheduleLayout)) },
                { "data_load_time", (player ? player->getScheduleDataLoadTime() : 0.0) * 1000 }, { "layout_type", kScheduleLayout } });
    }
    CRVNAmplitudeTracker::sharedManager().trackPageViewWithInfo(
        { { "Page Name", CRVNAmplitudeTracker::stringForAppScreen(CRVNAppScreen::LivePlayer) } });
}

void CRVNLivePlayerViewController::viewDidAppear(bool animated)
{
    CRVNPlayerViewController::viewDidAppear(animated);
    // The schedule list sends the first telemetry page view itself once it has loaded.
    trackScreen(false);
}

void CRVNLivePlayerViewController::viewWillDisappear(bool animated)
{
    CRVNPlayerViewController::viewWillDisappear(animated);
    QMTelemetryTracker::sharedManager().trackPageEventWithCode(QMTPageEventCodePageExit,
        { { "page_name", QMTelemetryTracker::pageNameForGenericPage(std::string(kScheduleLayout)) }, { "layout_type", kScheduleLayout } });
}

void CRVNLivePlayerViewController::didBackButtonClicked()
{
    // Set before the base call, so that the base handles the step back with the live flag already
    // in place.
    setIsLivePlayer(true);
    CRVNPlayerViewController::didBackButtonClicked();
}

void CRVNLivePlayerViewController::presentPreferencesViewController()
{
    // The tablet controller presents the preferences itself. With the phone form, or before a
    // controller exists, the cast gives null and the navigation controller is used.
    if (auto tablet = std::dynamic_pointer_cast<CRVNLivePlayerControllerTablet>(playerController())) {
        tablet->presentPreferencesViewController(preferencesViewController());
        return;
    }
    presentPreferencesInNavigationController();
}

void CRVNLivePlayerViewController::dismissPreferencesViewController()
{
    // Closes just what the tablet controller presented; on phones this does nothing.
    if (auto tablet = std::dynamic_pointer_cast<CRVNLivePlayerControllerTablet>(playerController()))
        tablet->dismissPreferencesViewController();
}

void CRVNLivePlayerViewController::cleanCastLogic()
{
    if (auto player = liveController())
        player->cleanCastLogic();
}

void CRVNLivePlayerViewController::loginDidClose()
{
    CRVNPlayerViewController::loginDidClose();
    // Closing the sign-in screen counts as a new view of this page, telemetry included.
    trackScreen(true);
}

void CRVNLivePlayerViewController::presentLoginViewController(const fnd::Notification& notification)
{
    // Set before the picker opens, so that the sign-in runs in the live context from its start.
    CRVNAuth::sharedAuth().setCurrentAuthContext(CRVNAuthContext::LivePlayer);
    const auto providers = notification.userInfo.find("mvpdsDictionaryKey");
    // The array test also protects the conversion below, which throws on any other JSON type.
    if (providers == notification.userInfo.end() || !providers->is_array())
        return;
    presentLoginViewControllerWithMVPDs(providers->get<std::vector<nlohmann::json>>());
}

void CRVNLivePlayerViewController::didStartPlaying()
{
    QMTelemetryTracker::sharedManager().trackVideoEventWithCode(QMTVideoEventCodePlayerLoaded,
        { { "access_level", "1" }, { "video_position", 0 }, { "live", 1 } });
    sdk::InAppFeedbackClient::shared().engage(std::string(kLiveStartedEvent));
}

void CRVNLivePlayerViewController::didSelectWatchNowWithVideoId(const std::string& videoId)
{
    auto onDemand = std::make_shared<CRVNVideoOnDemandPlayerViewController>(videoId);
    auto self = std::static_pointer_cast<CRVNLivePlayerViewController>(shared_from_this());
    // Makes this screen the one told when the on-demand player closes, which is how live playback
    // can resume.
    onDemand->setDelegate(std::static_pointer_cast<CRVNPlayerViewControllerDelegate>(self));
    onDemand->setShouldChangeFreeWheelCShow(true);
    // No transitioning delegate: the system animation, this screen staying underneath.
    onDemand->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
    presentViewController(onDemand, true);
}

void CRVNLivePlayerViewController::didSelectWatchNowWithVideoIdAndShowId(const std::string& videoId, const std::optional<std::string>& showId)
{
    // The selection is stored before the player is created. Without a show id the previous
    // selection stays.
    if (showId) {
        auto& store = QMDataMediator::sharedMediator();
        store.setCurrentSelectedContent(store.getContentWithId(showId));
    }
    didSelectWatchNowWithVideoId(videoId);
}

void CRVNLivePlayerViewController::didSelectShowWithContent(const std::shared_ptr<QMContent>& content)
{
    // Both click reports come before the branches, so each route to the show page is counted once.
    dispatchShowClicked(content, "LivePlayer");
    QMOmnitureTracker::trackClickedShow(content, kLivePageName, "");

    if (!isIPadDevice()) {
        presentShowPage(content, true);
        return;
    }
    auto presenter = delegate();
    if (!presenter || !presenter->answers(CRVNPlayerViewControllerDelegate::Operation::didSelectShowWithContent)) {
        // Nobody would open the show once this screen is gone: it opens over this screen instead.
        presentShowPage(content, false);
        return;
    }
    // The dismissal may release this screen before the completion runs, so the lambda holds it
    // weakly, while it keeps the content alive itself. The presenter is looked up and asked again
    // there, as it may have changed or gone meanwhile.
    std::weak_ptr<CRVNLivePlayerViewController> weak = std::static_pointer_cast<CRVNLivePlayerViewController>(shared_from_this());
    dismissViewControllerAnimated(true, [weak, content] {
        auto self = weak.lock();
        if (!self)
            return;
        if (auto presenter = self->delegate(); presenter && presenter->answers(CRVNPlayerViewControllerDelegate::Operation::didSelectShowWithContent))
            presenter->didSelectShowWithContent(content);
    });
}

void CRVNLivePlayerViewController::presentShowPage(const std::shared_ptr<QMContent>& content, bool rotate)
{
    // Stored before the page is constructed, so the selection is in place from the page's first
    // step.
    QMDataMediator::sharedMediator().setCurrentSelectedContent(content);
    auto page = std::make_shared<CRVNShowViewController>();
    auto self = std::static_pointer_cast<CRVNLivePlayerViewController>(shared_from_this());
    page->setDelegate(std::static_pointer_cast<CRVNShowViewControllerDelegate>(self));
    if (rotate) {
        // The custom style and the transitioning delegate work together: they bring in the
        // animators at the end of this file.
        page->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
        page->setTransitioningDelegate(std::static_pointer_cast<ui::ViewControllerTransitioningDelegate>(self));
        auto& rotation = CRVNRotationHandler::sharedHandler();
        // Turns to portrait and then holds it there. rotateAndPlayIfNeeded lifts the restriction
        // when the viewer returns.
        rotation.forceRotationToPortrait();
        rotation.allowOnlyPortraitOrientation();
    }
    presentViewController(page, true);
}

// The way back from a screen opened here. It reads no sign-in state itself; authenticateAndPlay
// deals with that. The controller is marked active before playback is asked for.
void CRVNLivePlayerViewController::checkIfUserIsStillLoggedIn()
{
    trackScreen(true);
    if (auto player = liveController())
        player->playerControllerIsActive(true);
    rotateAndPlayIfNeeded();
}

void CRVNLivePlayerViewController::rotateAndPlayIfNeeded()
{
    // Undoes the portrait restriction from presentShowPage, which is applied on phones only.
    if (!isIPadDevice()) {
        CRVNRotationHandler::sharedHandler().allowAnyOrientation();
        ui::Application::sharedApplication().attemptRotationToDeviceOrientation();
    }
    // If playback was neither automatic nor started by a tap, the flag is still false and the
    // return starts nothing.
    if (m_videoShouldBePlaying)
        if (auto player = liveController())
            player->authenticateAndPlay();
}

void CRVNLivePlayerViewController::didSelectBackFromVODPlayer()
{
    // Just reports the event; playback isn't restarted from here.
    sdk::InAppFeedbackClient::shared().engage(std::string(kVodStoppedEvent));
}

std::shared_ptr<ui::ViewControllerAnimatedTransitioning> CRVNLivePlayerViewController::animationControllerForPresentedController(
    ui::ViewController& presented, ui::ViewController&, ui::ViewController&)
{
    // The sign-in screens keep their own presentation (matched by exact class).
    if (isIPadDevice() || typeid(presented) == typeid(CRVNLoginViewController))
        return nullptr;
    return std::make_shared<CRVNLiveToShowAnimator>();
}

std::shared_ptr<ui::ViewControllerAnimatedTransitioning> CRVNLivePlayerViewController::animationControllerForDismissedController(
    ui::ViewController& dismissed)
{
    // Must match the test used for presenting, so that a screen closes in the same style it opened
    // with.
    if (isIPadDevice() || typeid(dismissed) == typeid(CRVNLoginViewController))
        return nullptr;
    return std::make_shared<CRVNShowToLiveAnimator>();
}
