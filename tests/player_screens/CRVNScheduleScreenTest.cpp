// The schedule screen in its container, presented over a root screen in a window, against a local
// video platform on the manual clock: the title bar, the load on phones and tablets, the loading
// overlay, the collapsing panel, "Watch Now" and "View Show" by device, closing and the cancel of a
// failed load, and the show page's transitions.
#include "player_screens/CRVNScheduleNavigationController.h"

#include "content/QMDataMediator.h"
#include "content/QMShow.h"
#include "home/CRVNLoadingIndicatorView.h"
#include "home/CRVNScheduleToShowAnimator.h"
#include "home/CRVNShowToScheduleAnimator.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TimeZone.h"
#include "platform/net/ReachabilityMonitor.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Label.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "player_screens/CRVNLivePlayerViewController.h"
#include "player_screens/CRVNScheduleLayout.h"
#include "player_screens/CRVNVideoOnDemandPlayerViewController.h"
#include "show/CRVNShowViewController.h"
#include "support/SnapshotTesting.h"
#include "tests/content/WatchServiceTestSupport.h"
#include "tracking/CRVNAppNavigationTrackData.h"
#include "tracking/CRVNTrackableEventDispatcher.h"
#include "util/CRVNAlertViewManager.h"

#include <gtest/gtest.h>

using nlohmann::json;

namespace {

constexpr const char* kNow = "Tue, 3 Jun 2025 14:30:00 -0500";

// Here the show can be missing as well. Its name then still appears in the title, since
// scheduleXML() builds that from `show` in any case.
struct Programme {
    std::string start; // "13:00"
    std::string show;
    std::optional<std::string> videoId;
    std::optional<std::string> showId;
};

// A missing video and a missing show are written differently: the video element stays and loses
// only its id, while the whole show element is left out.
std::string scheduleXML(const std::vector<Programme>& programmes)
{
    std::string xml = "<?xml version=\"1.0\"?><schedule>";
    for (const auto& p : programmes) {
        xml += p.videoId ? "<video id=\"" + *p.videoId + "\">" : std::string("<video>");
        xml += "<title>" + p.show + " at " + p.start + "</title><desc>What happens at " + p.start + ".</desc>";
        xml += "<availdate>Tue, 3 Jun 2025 " + p.start + ":00 -0500</availdate><tvrating>TV-14</tvrating>";
        xml += p.showId ? "<show id=\"" + *p.showId + "\"><name>" + p.show + "</name></show>" : std::string();
        xml += "</video>";
    }
    return xml + "</schedule>";
}

// Harbour Lights is on now; two programmes are still to come, the last without a show.
std::vector<Programme> day()
{
    // At 14:30 the rows are Last Call and Station Break, in that order. Tests change entry 1, the
    // programme on now, and rely on row 1 being the one with a video but no show.
    return {
        { "13:00", "Morning Tide", std::string("V13"), std::string("S0") },
        { "14:00", "Harbour Lights", std::string("V14"), std::string("S1") },
        { "15:00", "Last Call", std::string("V15"), std::string("S2") },
        { "16:00", "Station Break", std::string("V16"), std::nullopt },
    };
}

// The container's owner as the tablet menu is: it answers what `answered` lists.
class RecordingContainerOwner : public CRVNScheduleNavigationControllerDelegate {
public:
    // An operation missing from `answered` is reported as not handled, so a test can describe an
    // owner that takes on only some of the calls. By default all three are answered.
    bool answers(Operation operation) const override { return std::find(answered.begin(), answered.end(), operation) != answered.end(); }
    void didClickNavigationCloseButton() override { heard.emplace_back("close"); }
    void didSelectShowWithContent(const std::shared_ptr<QMContent>& content) override { heard.push_back("show " + (content ? content->name() : "none")); }
    void didSelectLiveTV() override { heard.emplace_back("live"); }
    std::vector<Operation> answered { Operation::didClickNavigationCloseButton, Operation::didSelectShowWithContent, Operation::didSelectLiveTV };
    std::vector<std::string> heard;
};

// Builds on the watch service fixture, whose loop, server and events() are used throughout. The
// usual path is load(), which presents the container over root and waits for the panel, then a
// click, then dismissAll() before the next case.
class ScheduleScreenTest : public WatchServiceTest {
protected:
    void SetUp() override
    {
        WatchServiceTest::SetUp();
        CRVNAlertViewManager::sharedManager().cleanCancelAndRetryBlocks();
        fnd::TimeZone::setDefaultTimeZone(fnd::TimeZone::timeZoneWithName("America/Chicago"));
        // Fixed to WiFi so that the network state of the machine running the tests plays no part.
        net::ReachabilityMonitor::setStatusOverride(net::ReachabilityStatus::ReachableViaWiFi);
        server.setFallback([this](const qmtest::TestHttpRequest& request) { return answer(request); });
        show->setName("Harbour Lights");
        // The show has two ids with different uses. "S1" is the one the schedule names and the
        // lookup goes by; "5f1c0" is the one that "ShowClicked" sends.
        show->setPartner_api_id("S1");
        show->set_id("5f1c0");
        QMDataMediator::sharedMediator().setMoviesAndShowsArray({ show });
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        customEvents = fnd::NotificationCenter::defaultCenter().addObserverForName(kCUSTOM_EVENT_NOTIFICATION,
            [this](const fnd::Notification& note) { custom.push_back(note.userInfo); });
    }
    void TearDown() override
    {
        // Pending work runs first, so that an alert still on its way is already up when the loop
        // below looks for one.
        loop.runUntilIdle();
        while (auto alert = ui::AlertView::visibleAlertView()) {
            alert->dismissWithClickedButtonIndex(0, false);
            loop.runFor(0.5);
        }
        CRVNAlertViewManager::sharedManager().cleanCancelAndRetryBlocks();
        QMDataMediator::sharedMediator().setMoviesAndShowsArray({});
        // The mediator, the device and the reachability status are shared with other tests, so the
        // catalogue, the selection, the phone idiom and the real network state are restored here.
        QMDataMediator::sharedMediator().setCurrentSelectedContent(nullptr);
        fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
        fnd::TimeZone::setDefaultTimeZone(std::nullopt);
        net::ReachabilityMonitor::setStatusOverride(std::nullopt);
        // The server's handler reads this fixture's members, which are gone before the server is.
        server.stop();
    }

    // Requests other than geolocation and schedule get a 500 with an empty object, so these tests
    // cannot depend on any further service answering.
    qmtest::TestHttpReply answer(const qmtest::TestHttpRequest& request)
    {
        if (request.path.find("geolocation") != std::string::npos)
            return qmtest::TestHttpReply::json({ { "user",
                { { "id", "u-1" }, { "zipcode", "60601" }, { "allowed", 1 }, { "city", "Chicago" }, { "country", "US" }, { "ip", "203.0.113.7" },
                    { "proxy", 0 }, { "state", "IL" }, { "useragent", "Quillmere" }, { "xff", { { "ip", "203.0.113.7" } } }, { "time", kNow } } } });
        if (request.path.find("/schedule/") != std::string::npos) {
            if (!schedule)
                return qmtest::TestHttpReply::text("down", "text/plain", 500);
            return qmtest::TestHttpReply::text(*schedule, "application/xml");
        }
        return qmtest::TestHttpReply::json(json::object(), 500);
    }

    // The container presented over the root, on the device asked for.
    std::shared_ptr<CRVNScheduleNavigationController> present(bool tablet = false,
        const std::shared_ptr<CRVNScheduleNavigationControllerDelegate>& owner = nullptr)
    {
        // The idiom is set before the container is made, because the screens act on the device. It
        // stays set until the next call or the teardown.
        fnd::Device::currentDevice().setUserInterfaceIdiom(tablet ? fnd::UserInterfaceIdiom::Pad : fnd::UserInterfaceIdiom::Phone);
        auto container = std::make_shared<CRVNScheduleNavigationController>();
        if (owner)
            container->setScheduleDelegate(owner);
        root->presentViewController(container, false);
        return container;
    }
    // Presents the container and waits for the schedule's first load.
    std::pair<std::shared_ptr<CRVNScheduleNavigationController>, std::shared_ptr<CRVNScheduleController>> load(bool tablet = false,
        const std::shared_ptr<CRVNScheduleNavigationControllerDelegate>& owner = nullptr)
    {
        auto container = present(tablet, owner);
        // The tablet's load starts a moment after the screen appears. Half a second covers that
        // delay as well as the phone's immediate start.
        loop.runFor(0.5);
        auto controller = container->scheduleViewController()->scheduleController();
        // A body height above 0 is the sign that the panel has been filled and measured. It never
        // comes when the schedule fails, so tests of a failure use present() instead.
        EXPECT_TRUE(loop.runUntil([&] { return controller->bodyHeight() > 0; }, std::chrono::seconds(5)));
        loop.runFor(0.5);
        return { container, controller };
    }
    // Page events of every type are kept in their order. The caller reads "event_type" to tell an
    // exit from a view.
    std::vector<json> pageEvents() const
    {
        std::vector<json> pages;
        for (const auto& [key, event] : events())
            if (key == "page_event")
                pages.push_back(event);
        return pages;
    }
    // Returns the data of the first event with this name and a null value when there is none.
    // Tests that loop over cases clear `custom` after each one, or they would find the event of an
    // earlier case.
    json customEvent(const std::string& name) const
    {
        for (const auto& event : custom)
            if (event.value("CUSTOM_EVENT_TYPE_KEY", "") == name)
                return event.value("CUSTOM_DATA_KEY", json());
        return nullptr;
    }
    void dismissAll()
    {
        // Dismissing from root takes down the container together with whatever it has presented.
        root->dismissViewControllerAnimated(false);
        loop.runFor(1);
    }

    std::shared_ptr<QMShow> show = std::make_shared<QMShow>();
    std::shared_ptr<ui::Window> window = ui::Window::create({ 0, 0, 375, 667 });
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    ui::TestDriver driver;
    std::optional<std::string> schedule = scheduleXML(day());
    fnd::NotificationToken customEvents;
    std::vector<json> custom;
};

} // namespace

TEST_F(ScheduleScreenTest, TheTitleBarAndThePanelSitOverTheRowsUntilTheyScroll)
{
    std::vector<CRVNAppScreen> screens;
    // The observer is registered before the container is presented, so the record sent on the way
    // in is caught. The comparison with a list of one also shows that it is sent once only.
    const auto navigation = fnd::NotificationCenter::defaultCenter().addObserverForName(kAPP_NAVIGATION_TRACKABLE_EVENT_NOTIFICATION,
        [&](const fnd::Notification& note) {
            if (auto record = std::dynamic_pointer_cast<const CRVNAppNavigationTrackData>(CRVNTrackableEventDispatcher::trackDataFromUserInfo(note.userInfo)))
                screens.push_back(record->appScreen());
        });
    auto [container, controller] = load();
    EXPECT_EQ(screens, std::vector<CRVNAppScreen> { CRVNAppScreen::Schedule });
    auto screen = container->scheduleViewController();
    EXPECT_EQ(container->view()->backgroundColor(), gfx::Color::rgb255(235, 235, 235));
    const auto bar = container->navigationBar();
    EXPECT_EQ(bar->frame(), (gfx::Rect { 0, 0, 375, 60 }));
    EXPECT_EQ(bar->titleLabel()->text(), "SCHEDULE");
    EXPECT_EQ(screen->view()->frame().minY(), 60);
    ASSERT_TRUE(screen->closeButton());
    EXPECT_EQ(screen->closeButton()->accessibilityIdentifier(), "schedule-close");

    // Loaded: overlay gone, shadow shown, the first row starting under the body.
    EXPECT_FALSE(CRVNLoadingIndicatorView::loadingViewForView(*screen->view()));
    EXPECT_EQ(controller->dropShadowView()->alpha(), 1);
    const auto& list = *controller->scheduleListController();
    // The body lies 18 points over the description header. It starts 18 above the header's lower
    // edge and is h tall, so h - 18 of it reaches below that edge. The table's header view and the
    // shadow's top use the same figure, which puts the first row right under the body.
    const double h = controller->bodyHeight();
    EXPECT_EQ(list.tableView()->tableHeaderView()->frame().height(), h - 18);
    EXPECT_EQ(controller->descriptionBodyContainer()->frame().minY(), list.descriptionHeader()->frame().maxY() - 18);
    EXPECT_EQ(controller->bodyDescriptionContainerHeightConstraint()->constant(), h);
    EXPECT_EQ(controller->dropShadowTopConstraint()->constant(), h - 18);

    // Scrolled up past the body: it is clipped away, faded, the shadow on the table's top.
    list.tableView()->setContentOffset({ 0, h + 30 }, false);
    // Called directly so that the panel is laid out for the new offset without depending on a
    // callback from the scrolling.
    controller->scheduleListDidUpdate();
    EXPECT_EQ(controller->bodyDescriptionContainerHeightConstraint()->constant(), 0);
    EXPECT_EQ(controller->dropShadowTopConstraint()->constant(), h + 30);
    EXPECT_EQ(list.descriptionBody()->desc()->alpha(), 0);
    dismissAll();
}

TEST(SchedulePanelCollapseTest, TheBodyShrinksAndFadesAndTheShadowFollows)
{
    struct Case {
        double y, h, bodyFrame;
        double alpha, shadow, container;
    };
    // With 51 and 120 the overlap of 18 leaves 102 as the fading distance, so alpha is 1 - 51/102
    // = 0.5, the container is 120 - 51 = 69 and the shadow rests at 102. With -10 the body stays
    // whole and the shadow is at 102 - 10 = 92. With 150 the container stops at 0 and the shadow
    // is at 150.
    const Case cases[] = {
        { -10, 120, 120, 1, 92, 120 },
        { 51, 120, 120, 0.5, 102, 69 },
        { 150, 120, 120, 0, 150, 0 },
        // A body no taller than the overlap: whole above the top, gone below it, no division by zero.
        { -4, 18, 18, 1, -4, 18 },
        { 3, 18, 18, 0, 3, 15 },
        { 0, 10, 10, 1, 0, 10 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "y " << c.y << " h " << c.h);
        const auto collapse = schedulePanelCollapse(c.y, c.h, c.bodyFrame, CRVNScheduleController::kBodyOverlap);
        EXPECT_NEAR(collapse.contentAlpha, c.alpha, 1e-9);
        EXPECT_DOUBLE_EQ(collapse.shadowTop, c.shadow);
        EXPECT_DOUBLE_EQ(collapse.containerHeight, c.container);
    }
}

TEST_F(ScheduleScreenTest, PhonesLoadAtOnceAndTabletsAMomentLaterUnderTheLoadingOverlay)
{
    for (bool tablet : { false, true }) {
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        auto container = present(tablet);
        loop.runFor(0.1);
        auto screen = container->scheduleViewController();
        ASSERT_TRUE(screen);
        // After 0.1 s the phone already has its list controller and the tablet has none yet. At
        // 0.25 s in all, checked below, both must have one.
        EXPECT_EQ(screen->scheduleController()->scheduleListController() == nullptr, tablet);
        loop.runFor(0.15);
        ASSERT_TRUE(screen->scheduleController()->scheduleListController());
        // How fast the local server answers is not fixed, so either the overlay is still there or
        // the load has already finished. An empty screen with neither would fail.
        EXPECT_TRUE(CRVNLoadingIndicatorView::loadingViewForView(*screen->view()) || screen->scheduleController()->bodyHeight() > 0);
        ASSERT_TRUE(loop.runUntil([&] { return screen->scheduleController()->bodyHeight() > 0; }, std::chrono::seconds(5)));
        loop.runFor(0.5);
        EXPECT_FALSE(CRVNLoadingIndicatorView::loadingViewForView(*screen->view()));
        dismissAll();
    }
}

// Each "Watch Now" makes exactly one move: the on-demand screen (full screen) for a programme with a
// video, choosing its show first when it has one; the live stream for the programme on now without one.
TEST_F(ScheduleScreenTest, WatchNowOpensTheOnDemandScreenOrTheLiveStream)
{
    // This show is made the selection before each click. If it is still selected afterwards, the
    // click has left the selection alone.
    auto other = std::make_shared<QMShow>();
    other->setName("Elsewhere");
    struct Case {
        const char* name;
        bool tablet;
        bool panel;
        std::optional<std::string> onNowVideo;
        std::optional<std::string> onNowShow;
        std::string presented; // "on-demand", "live" or "" (nothing over the schedule)
        std::shared_ptr<QMContent> selected;
        std::vector<std::string> ownerHeard;
    };
    // With a video, the catalogue show "S1" becomes the selection, and the unknown "S9" clears it
    // to null instead of leaving the old one. Without a video the selection stays. The phone opens
    // the live player itself even though the owner would answer, while the tablet passes the
    // request to the owner and presents nothing.
    const Case cases[] = {
        { "panel, video and catalogue show", false, true, std::string("V14"), std::string("S1"), "on-demand", show, {} },
        { "panel, video and unknown show", false, true, std::string("V14"), std::string("S9"), "on-demand", nullptr, {} },
        { "panel, no video, phone", false, true, std::nullopt, std::string("S1"), "live", other, {} },
        { "panel, no video, tablet", true, true, std::nullopt, std::string("S1"), "", other, { "live" } },
        { "row without show", false, false, std::string("V14"), std::string("S1"), "on-demand", other, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto programmes = day();
        programmes[1].videoId = c.onNowVideo;
        programmes[1].showId = c.onNowShow;
        schedule = scheduleXML(programmes);
        QMDataMediator::sharedMediator().setCurrentSelectedContent(other);
        auto owner = std::make_shared<RecordingContainerOwner>();
        auto [container, controller] = load(c.tablet, owner);
        auto screen = container->scheduleViewController();
        const auto& list = *controller->scheduleListController();
        if (c.panel) {
            list.descriptionBody()->descriptionButtons()->watchNowButtonClicked();
        } else {
            ASSERT_EQ(list.filteredData().size(), 2u);
            // Row 1 is Station Break, which has the video V16 and no show, so the on-demand screen
            // opens and the earlier selection remains. The controller's delegate method is called
            // directly, without going through a cell.
            controller->watchButtonClickedForScheduleVideoItemViewModel(list.filteredData()[1]);
        }
        loop.runFor(1);
        const auto presented = container->presentedViewController();
        if (c.presented == "on-demand") {
            auto onDemand = std::dynamic_pointer_cast<CRVNVideoOnDemandPlayerViewController>(presented);
            ASSERT_TRUE(onDemand);
            EXPECT_EQ(onDemand->modalPresentationStyle(), ui::ModalPresentationStyle::FullScreen);
            EXPECT_TRUE(onDemand->shouldChangeFreeWheelCShow());
        } else if (c.presented == "live") {
            auto live = std::dynamic_pointer_cast<CRVNLivePlayerViewController>(presented);
            ASSERT_TRUE(live);
            EXPECT_TRUE(live->playAutomatically());
            EXPECT_EQ(customEvent("LiveClicked"), (json { { "source", "Schedule" } }));
        } else {
            EXPECT_FALSE(presented);
        }
        EXPECT_EQ(QMDataMediator::sharedMediator().currentSelectedContent(), c.selected);
        EXPECT_EQ(owner->heard, c.ownerHeard);
        custom.clear();
        // What lies over the schedule is dismissed first, and only then the container itself.
        if (presented)
            container->dismissViewControllerAnimated(false);
        dismissAll();
    }
}

// A missing value leaves out its own key only: the programme on now without a video keeps its show.
TEST_F(ScheduleScreenTest, EpisodeClickedCarriesEveryValueTheProgrammeHas)
{
    auto programmes = day();
    programmes[1].videoId.reset();
    schedule = scheduleXML(programmes);
    // On a tablet this click presents no live player, so the test is about the event alone.
    auto [container, controller] = load(true, std::make_shared<RecordingContainerOwner>());
    controller->scheduleListController()->descriptionBody()->descriptionButtons()->watchNowButtonClicked();
    // The whole object is compared, so a key for the missing video, even with an empty value,
    // would fail. The show_id is the schedule's own "S1", unlike the one in "ShowClicked".
    EXPECT_EQ(customEvent("EpisodeClicked"),
        (json { { "source", "Schedule" }, { "episode_name", "Harbour Lights at 14:00" }, { "show_id", "S1" }, { "show_name", "Harbour Lights" } }));
    dismissAll();
}

TEST_F(ScheduleScreenTest, ViewShowOpensThePageOverThePhoneScheduleOrGoesUpOnTablets)
{
    for (bool tablet : { false, true }) {
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        auto owner = std::make_shared<RecordingContainerOwner>();
        auto [container, controller] = load(tablet, owner);
        auto screen = container->scheduleViewController();
        controller->scheduleListController()->descriptionBody()->descriptionButtons()->pageButtonClicked();
        // Two seconds let the phone's custom transition finish before its end state is read.
        loop.runFor(2);
        if (tablet) {
            EXPECT_EQ(owner->heard, std::vector<std::string> { "show Harbour Lights" });
            EXPECT_FALSE(container->presentedViewController());
            // On a tablet the owner is told instead, and no "ShowClicked" is sent from here.
            EXPECT_TRUE(customEvent("ShowClicked").is_null());
        } else {
            auto page = std::dynamic_pointer_cast<CRVNShowViewController>(container->presentedViewController());
            ASSERT_TRUE(page);
            EXPECT_EQ(page->modalPresentationStyle(), ui::ModalPresentationStyle::Custom);
            // The schedule screen is the page's delegate, so the page's calls come back to the
            // screen and not to the container.
            EXPECT_EQ(page->delegate(), std::static_pointer_cast<CRVNShowViewControllerDelegate>(screen));
            EXPECT_EQ(QMDataMediator::sharedMediator().currentSelectedContent(), show);
            EXPECT_EQ(customEvent("ShowClicked"), (json { { "source", "Schedule" }, { "show_name", "Harbour Lights" }, { "show_id", "5f1c0" } }));
            EXPECT_TRUE(owner->heard.empty());
            // The schedule stepped back for the page.
            EXPECT_NEAR(controller->containerView()->alpha(), 0.4, 1e-3);
            EXPECT_NEAR(controller->containerView()->transform().a, 0.8, 1e-3);
            // Dismissed with animation on purpose: the way back has to undo the fade to 0.4 and
            // the scale of 0.8, which the checks below confirm.
            container->dismissViewControllerAnimated(true);
            loop.runFor(2);
            EXPECT_FALSE(container->presentedViewController());
            EXPECT_NEAR(controller->containerView()->alpha(), 1, 1e-3);
            EXPECT_NEAR(controller->containerView()->transform().a, 1, 1e-3);
        }
        custom.clear();
        dismissAll();
    }
}

TEST_F(ScheduleScreenTest, OnlyPhoneShowPagesGetTheScheduleTransitions)
{
    auto [container, controller] = load();
    auto screen = container->scheduleViewController();
    // Neither controller is presented. The screen is asked directly, and the kind of controller
    // passed in decides the answer.
    CRVNShowViewController page;
    CRVNLivePlayerViewController live;
    EXPECT_TRUE(std::dynamic_pointer_cast<CRVNScheduleToShowAnimator>(screen->animationControllerForPresentedController(page, *screen, *screen)));
    EXPECT_TRUE(std::dynamic_pointer_cast<CRVNShowToScheduleAnimator>(screen->animationControllerForDismissedController(page)));
    EXPECT_FALSE(screen->animationControllerForPresentedController(live, *screen, *screen));
    EXPECT_FALSE(screen->animationControllerForDismissedController(live));
    // The device is switched while the same screen stays up, so the idiom must be read at each
    // call and not remembered from when the screen was made.
    fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Pad);
    EXPECT_FALSE(screen->animationControllerForPresentedController(page, *screen, *screen));
    EXPECT_FALSE(screen->animationControllerForDismissedController(page));
    dismissAll();
}

TEST_F(ScheduleScreenTest, TheCloseButtonSendsThePageExitThenTheContainerCloses)
{
    struct Case {
        const char* name;
        bool withOwner;
    };
    // The second case has an owner and is also a tablet, since withOwner feeds both arguments of
    // load().
    for (const Case& c : { Case { "presented by home", false }, Case { "in the tablet menu", true } }) {
        SCOPED_TRACE(c.name);
        auto owner = std::make_shared<RecordingContainerOwner>();
        auto [container, controller] = load(c.withOwner, c.withOwner ? owner : nullptr);
        const size_t pagesBefore = pageEvents().size();
        ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("schedule-close")) << driver.lastError();
        loop.runFor(1);
        const auto pages = pageEvents();
        // Exactly one page event may be added by the tap, and it must be the exit.
        ASSERT_EQ(pages.size(), pagesBefore + 1);
        EXPECT_EQ(pages.back().value("event_type", ""), "page_exit") << pages.back().dump();
        EXPECT_EQ(pages.back()["page_name"], "crv:schedule");
        EXPECT_EQ(pages.back()["site_section_level2"], "crv:schedule");
        // The menu closes its own panel; otherwise the container dismisses itself.
        EXPECT_EQ(root->presentedViewController() == nullptr, !c.withOwner);
        EXPECT_EQ(owner->heard, c.withOwner ? std::vector<std::string> { "close" } : std::vector<std::string> {});
        dismissAll();
    }
}

TEST_F(ScheduleScreenTest, CancellingAFailedLoadHidesTheOverlayAndClosesWithoutAPageExit)
{
    schedule.reset();
    // The schedule is emptied before the container is presented, as a phone asks for it at once.
    auto container = present();
    auto screen = container->scheduleViewController();
    ASSERT_TRUE(loop.runUntil([&] { return ui::AlertView::visibleAlertView() != nullptr; }, std::chrono::seconds(5)));
    loop.runFor(1);
    // The overlay is still up behind the alert. Only the choice made there ends the load, so this
    // check has to come before Cancel.
    EXPECT_TRUE(CRVNLoadingIndicatorView::loadingViewForView(*screen->view()));
    const size_t pagesBefore = pageEvents().size();
    ASSERT_TRUE(driver.chooseAlertButton("Cancel")) << driver.lastError();
    loop.runFor(1);
    EXPECT_FALSE(CRVNLoadingIndicatorView::loadingViewForView(*screen->view()));
    EXPECT_FALSE(root->presentedViewController());
    // The page view is never reported for a load that failed, so an exit would have nothing to
    // pair with. The count must not move even though the screen closes.
    EXPECT_EQ(pageEvents().size(), pagesBefore);
}

TEST_F(ScheduleScreenTest, SnapshotOfThePhoneScreen)
{
    auto [container, controller] = load();
    // Pending layout is carried out first, so that the image shows final positions.
    window->layoutIfNeeded();
    auto image = ui::ViewRenderer::imageOfView(*window, 2);
    ASSERT_TRUE(image);
    const std::string reference = "tests/player_screens/snapshots/schedule-screen-phone.png";
    // A reference that has just been written proves nothing, as there was no earlier image to
    // compare with. The test then counts as skipped and not as passed, and it returns here, which
    // leaves the clean-up to TearDown.
    if (qmtest::expectMatchesReferenceSnapshot(*image, reference) == qmtest::SnapshotResult::Written)
        GTEST_SKIP() << reference << " written";
    dismissAll();
}
