/*
 * Sets up the schedule screen and carries out what its CRVNScheduleController asks of it.
 * viewDidLoad dresses the title bar, then creates that controller, gives it the view and this
 * object as delegate, and starts the load. Choices made in the schedule come back through the
 * delegate methods: on-demand videos are presented from here whatever the device, while show pages
 * and the live stream are presented here on phones and passed to the container on tablets. The
 * screen is also the transitioning delegate of the pages it presents on phones, so the two
 * animator methods decide how those move.
 */
#include "player_screens/CRVNScheduleViewController.h"

#include "content/QMContent.h"
#include "content/QMDataMediator.h"
#include "home/CRVNScheduleToShowAnimator.h"
#include "home/CRVNShowToScheduleAnimator.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "player_screens/CRVNLivePlayerViewController.h"
#include "player_screens/CRVNScheduleClickEvents.h"
#include "player_screens/CRVNVideoOnDemandPlayerViewController.h"
#include "show/CRVNShowViewController.h"
#include "tracking/CRVNAmplitudeTracker.h"
#include "tracking/CRVNAppNavigationTrackData.h"
#include "tracking/CRVNTrackableEventDispatcher.h"
#include "tracking/QMOmnitureTracker.h"
#include "tracking/QMTPageEvent.h"
#include "tracking/QMTelemetryTracker.h"
#include "util/CRVNCustomButtons.h"
#include "util/CRVNDeviceUtil.h"

#include <map>
#include <typeinfo>

using ScheduleScreenOperation = CRVNScheduleViewControllerDelegate::Operation;

// Gives null when no controller is installed or it has another type, so callers test the result.
std::shared_ptr<CRVNScheduleController> CRVNScheduleViewController::scheduleController() const
{
    return std::dynamic_pointer_cast<CRVNScheduleController>(controller());
}

void CRVNScheduleViewController::viewDidLoad()
{
    CRVNAnimatableViewController::viewDidLoad();
    setupTitleBar();

    auto schedule = std::make_shared<CRVNScheduleController>();
    schedule->setContentView(view());
    // The shared pointer comes back as a base type that is unrelated to the delegate interface, so
    // it is cast down to this class first and from there to the interface.
    schedule->setDelegate(std::static_pointer_cast<CRVNScheduleControllerDelegate>(
        std::static_pointer_cast<CRVNScheduleViewController>(shared_from_this())));
    setController(schedule);

    if (!isIPadDevice()) {
        loadScheduleContent();
        return;
    }
    // The screen may be closed during the 0.2 s wait; the weak pointer then fails to lock and
    // nothing is loaded.
    std::weak_ptr<CRVNScheduleViewController> weak = std::static_pointer_cast<CRVNScheduleViewController>(shared_from_this());
    fnd::RunLoop::main().postAfter(fnd::fromSeconds(kTabletLoadDelay), [weak] {
        if (auto self = weak.lock())
            self->loadScheduleContent();
    });
}

void CRVNScheduleViewController::setupTitleBar()
{
    auto& item = navigationItem();
    item.setTitle(std::string(kTitle));

    // Drawn in its own colours: a plain image button, not a tinted bar item.
    std::weak_ptr<CRVNScheduleViewController> weak = std::static_pointer_cast<CRVNScheduleViewController>(shared_from_this());
    // The screen keeps the button and the button keeps this handler, so a strong capture would
    // form a cycle and the screen would not be freed.
    m_closeButton = closeButtonWithImageNamed(kCloseImageName, kCloseButtonIdentifier, [weak](ui::Control&) {
        if (auto self = weak.lock())
            self->backButtonClicked();
    });
    auto close = std::make_shared<ui::BarButtonItem>(m_closeButton);
    close->setStyle(ui::BarButtonItemStyle::Plain);
    item.setLeftBarButtonItem(close);

    // Without a navigation controller the title and close button stay set on the item, and just
    // the bar's styling is skipped.
    auto navigation = navigationController();
    if (!navigation)
        return;
    auto bar = navigation->navigationBar();
    gfx::TextAttributes title;
    title.font = gfx::Font::fontWithName(kTitleFontName, kTitleFontSize);
    bar->setTitleTextAttributes(title);
    bar->setBarTintColor(gfx::Color::whiteColor());
    bar->setBackgroundColor(gfx::Color::whiteColor());
    const double width = navigation->isViewLoaded() ? navigation->view()->bounds().width() : view()->bounds().width();
    bar->setFrame({ 0, 0, width, kBarHeight });
    navigation->navigationBarNeedsUpdate();
}

void CRVNScheduleViewController::loadScheduleContent()
{
    if (auto schedule = scheduleController())
        schedule->loadContent();
}

void CRVNScheduleViewController::viewDidAppear(bool animated)
{
    CRVNAnimatableViewController::viewDidAppear(animated);
    CRVNTrackableEventDispatcher::sharedDispatcher().dispatchAppNavigationPresentedNewScreenWithTrackData(
        std::make_shared<CRVNAppNavigationTrackData>(CRVNAppScreen::Schedule));
    QMOmnitureTracker::trackPageAppeared(std::string(kPageName));
    CRVNAmplitudeTracker::sharedManager().trackPageViewWithInfo(
        { { "Page Name", CRVNAmplitudeTracker::stringForAppScreen(CRVNAppScreen::Schedule) } });
}

// The page exit is reported after the delegate is known to answer, so a press that nobody handles
// leaves no exit event.
void CRVNScheduleViewController::backButtonClicked()
{
    auto container = delegate();
    if (!container || !container->answers(ScheduleScreenOperation::didBackButtonClicked))
        return;
    QMTelemetryTracker::sharedManager().trackPageEventWithCode(QMTPageEventCodePageExit,
        { { "page_name", QMTelemetryTracker::pageNameForGenericPage(std::string(kPageName)) }, { "layout_type", std::string(kPageName) } });
    container->didBackButtonClicked();
}

// Ends in the same container operation as the close button, but without that button's page exit
// event.
void CRVNScheduleViewController::scheduleDidRequestDismissal()
{
    sendToDelegate(ScheduleScreenOperation::didBackButtonClicked, [](auto& container) { container.didBackButtonClicked(); });
}

void CRVNScheduleViewController::didSelectWatchNowWithVideoId(const std::string& videoId)
{
    auto onDemand = std::make_shared<CRVNVideoOnDemandPlayerViewController>(videoId);
    onDemand->setShouldChangeFreeWheelCShow(true);
    onDemand->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    presentViewController(onDemand, true);
}

void CRVNScheduleViewController::didSelectWatchNowWithVideoIdAndShowId(const std::string& videoId, const std::string& showId)
{
    // The selection has to change before the player is presented: the on-demand player controller
    // reads the mediator's current content when it loads and builds its end slate from it.
    auto& store = QMDataMediator::sharedMediator();
    store.setCurrentSelectedContent(store.getContentWithId(showId));
    didSelectWatchNowWithVideoId(videoId);
}

// A tablet returns before the click reports and the change of selection, so neither happens here
// in that case. Show pages opened from this screen also arrive here, through
// loadNewShowViewController.
void CRVNScheduleViewController::didSelectShowWithContent(const std::shared_ptr<QMContent>& content)
{
    if (isIPadDevice()) {
        sendToDelegate(ScheduleScreenOperation::didSelectShowWithContent, [&](auto& container) { container.didSelectShowWithContent(content); });
        return;
    }
    dispatchShowClicked(content, kScheduleSource);
    QMOmnitureTracker::trackClickedShow(content, std::string(kPageName), "");
    QMDataMediator::sharedMediator().setCurrentSelectedContent(content);

    auto self = std::static_pointer_cast<CRVNScheduleViewController>(shared_from_this());
    auto page = std::make_shared<CRVNShowViewController>();
    page->setDelegate(std::static_pointer_cast<CRVNShowViewControllerDelegate>(self));
    // The custom style goes together with the transitioning delegate set below: the page then
    // enters and leaves with the animators this class returns.
    page->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
    page->setTransitioningDelegate(std::static_pointer_cast<ui::ViewControllerTransitioningDelegate>(self));
    presentViewController(page, true);
}

void CRVNScheduleViewController::openLiveTVViewController()
{
    if (isIPadDevice()) {
        sendToDelegate(ScheduleScreenOperation::didSelectLiveTV, [](auto& container) { container.didSelectLiveTV(); });
        return;
    }
    CRVNTrackableEventDispatcher::sharedDispatcher().dispatchCustomEvent(std::string(kLiveClickedEvent),
        std::map<std::string, std::string> { { "source", std::string(kScheduleSource) } });
    QMOmnitureTracker::trackLiveButtonClicked(std::string(kLiveButtonText));

    auto self = std::static_pointer_cast<CRVNScheduleViewController>(shared_from_this());
    auto live = std::make_shared<CRVNLivePlayerViewController>();
    live->setPlayAutomatically(true);
    live->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    // The delegate is set for the live player too, but the animator methods recognise its type and
    // return null for it.
    live->setTransitioningDelegate(std::static_pointer_cast<ui::ViewControllerTransitioningDelegate>(self));
    presentViewController(live, true);
}

std::shared_ptr<ui::ViewControllerAnimatedTransitioning> CRVNScheduleViewController::animationControllerForPresentedController(
    ui::ViewController& presented, ui::ViewController&, ui::ViewController&)
{
    // typeid compares the exact class, so a subclass of the live player would not match here and
    // would get the show page's animation.
    if (isIPadDevice() || typeid(presented) == typeid(CRVNLivePlayerViewController))
        return nullptr;
    return std::make_shared<CRVNScheduleToShowAnimator>();
}

std::shared_ptr<ui::ViewControllerAnimatedTransitioning> CRVNScheduleViewController::animationControllerForDismissedController(
    ui::ViewController& dismissed)
{
    // Keep this test the same as the one for presenting; otherwise a page could enter with one
    // kind of transition and leave with the other.
    if (isIPadDevice() || typeid(dismissed) == typeid(CRVNLivePlayerViewController))
        return nullptr;
    return std::make_shared<CRVNShowToScheduleAnimator>();
}
