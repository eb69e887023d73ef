/*
 * Presents the home screen in a test window and checks what it opens, which animators it hands
 * out, which page events it queues and when it asks about push notifications. Tests of basic
 * screen behaviour start from an empty root controller, while those of the hub call showHome,
 * which presents the screen after preparing the device idiom and the launch time. Results are read
 * from objects shared by the process: the application, the telemetry queue, the recorder of
 * service calls and the sign-in state. The fixtures therefore reset that state or note where it
 * stood, and tests run the loop by fixed times to place their checks before, during or after an
 * animation or a delay.
 */
#include "app/CRVNStatusBarHandler.h"
#include "app/QMPushNotificationsRequestManager.h"
#include "content/QMDataMediator.h"
#include "content/QMPromo.h"
#include "home/CRVNAnimatableViewController.h"
#include "home/CRVNHomeToShowAnimator.h"
#include "home/CRVNHomeViewController.h"
#include "home/CRVNShowToHomeAnimator.h"
#include "home/ResumeWatchingAnimator.h"
#include "home/ResumeWatchingPresentationController.h"
#include "home/ResumeWatchingViewController.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/sdk/EngagementClient.h"
#include "platform/sdk/ProviderAuthenticationClient.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"
#include "player_screens/CRVNLivePlayerViewController.h"
#include "player_screens/CRVNScheduleNavigationController.h"
#include "show/CRVNShowViewController.h"
#include "signin/CRVNAuth.h"
#include "signin/CRVNDistributorsDistributorItem.h"
#include "signin/CRVNDistributorsLink.h"
#include "signin/CRVNLoginViewController.h"
#include "tests/support/TestHttpServer.h"
#include "tracking/QMTelemetryTracker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Gives a test a phone-sized key window with a plain root controller and leaves it to the test to
// present a screen. The root is made with the fixture, so it is new for each test.
class HomeScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::Application::sharedApplication().reset();
        // The status bar handler is shared by the process, so a test starts from a hidden bar
        // whatever an earlier one left, and TearDown hides it again.
        CRVNStatusBarHandler::sharedHandler().hideStatusBar();
        window = ui::Window::create({ 0, 0, 375, 667 });
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        runLoop.runFor(0.1);
    }
    void TearDown() override
    {
        fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
        CRVNStatusBarHandler::sharedHandler().hideStatusBar();
        ui::Application::sharedApplication().reset();
    }

    fnd::testing::ManualRunLoop runLoop;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
};

// Each value the home screen gave one of the engagement service's push prompt attributes.
std::vector<bool> promptAttributeRecords(std::string_view attribute)
{
    std::vector<bool> values;
    for (const auto& call : sdk::SdkCallRecorder::shared().calls()) {
        // Reading the key with a default lets a call without one be skipped instead of throwing.
        // The values keep the order of the calls, so a test can compare the whole list and catch a
        // repeated or missing record as well as a wrong one.
        if (call.service == sdk::EngagementClient::kService && call.call == "setCustomUserAttribute"
            && call.arguments.value("key", std::string()) == attribute)
            values.push_back(call.arguments["value"].get<bool>());
    }
    return values;
}

// Each value the home screen gave the engagement service's "seen the push prompt" attribute.
std::vector<bool> seenPromptRecords() { return promptAttributeRecords("hasSeenPushPrompt"); }

// The home screen shown on a phone or a tablet, as the launch screen shows it, with the telemetry
// events it queues from then on.
class HomeHubTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::Application::sharedApplication().reset();
        CRVNStatusBarHandler::sharedHandler().hideStatusBar();
        sdk::SdkCallRecorder::shared().clear();
        // The telemetry queue is not emptied between tests. Its length at this point marks where
        // this test's own events begin, and pageEvents and the count of launch events start
        // reading there.
        firstEvent = QMTelemetryTracker::sharedManager().appEventsQueue().size();
        // No push prompt unless a test asks for one: nothing has been watched to the end.
        auto& defaults = *QMPushNotificationsRequestManager::sharedManager().userDefaults();
        defaults.removeObjectForKey(QMPushNotificationsRequestManager::kHasFinishedVideoKey);
        defaults.removeObjectForKey(QMPushNotificationsRequestManager::kHasAllowedNotificationsKey);
    }
    void TearDown() override
    {
        // One test signs in with a provider whose link points to its own local server. Clearing it
        // keeps that provider from reaching the next test.
        CRVNAuth::sharedAuth().setCableProviderDistributor(nullptr);
        fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
        ui::Application::sharedApplication().reset();
        sdk::SdkCallRecorder::shared().clear();
    }

    // Order matters here: the idiom is set before the window and the home screen are made, and the
    // block and the launch time are set before the screen is presented, because the block and the
    // first page view both run during the short turn of the loop at the end. A test can call this
    // again to replace window, root and home with new ones.
    void showHome(fnd::UserInterfaceIdiom idiom, CRVNHomeViewController::PresentationBlock block = {})
    {
        fnd::Device::currentDevice().setUserInterfaceIdiom(idiom);
        window = ui::Window::create(idiom == fnd::UserInterfaceIdiom::Pad ? gfx::Rect { 0, 0, 1024, 768 } : gfx::Rect { 0, 0, 375, 667 });
        root = std::make_shared<ui::ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        // The launch screen appeared 2.5 s before the home screen.
        QMDataMediator::sharedMediator().setSplashAppearTime(fnd::Date::now().timeIntervalSinceReferenceDate() - 2.5);
        home = std::make_shared<CRVNHomeViewController>();
        home->setHomePresentationOnCompleteBlock(std::move(block));
        // Presented from the root and without animation, so home->presentedViewController() in the
        // tests means a screen that the home screen itself has put up.
        root->presentViewController(home, false);
        runLoop.runFor(0.1);
    }

    // The page events queued since the test began, as their inner dictionaries.
    std::vector<nlohmann::json> pageEvents() const
    {
        std::vector<nlohmann::json> result;
        const auto& queue = QMTelemetryTracker::sharedManager().appEventsQueue();
        for (size_t i = firstEvent; i < queue.size(); ++i) {
            // An event's dictionary wraps its fields under an outer key, so the value of the first
            // entry holds what the tests compare. It is copied here and stays valid after the
            // dictionary is gone. Events without a page name, such as the launch event, are left
            // out of the result.
            auto inner = queue[i]->toMutableDictionary().begin().value();
            if (inner.contains("page_name"))
                result.push_back(inner);
        }
        return result;
    }

    fnd::testing::ManualRunLoop runLoop;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    std::shared_ptr<CRVNHomeViewController> home;
    size_t firstEvent = 0;
};

// The link type decides which of the two addresses a test is about. A deep link that is not given
// is still written, as an empty text, so the key is present in the dictionary.
std::shared_ptr<QMPromo> promo(const std::string& linkType, const std::string& externalURL, const std::string& deepLink = {})
{
    return std::make_shared<QMPromo>(nlohmann::json { { "_id", "promo" }, { "link_type", linkType }, { "external_url", externalURL }, { "deep_link", deepLink } });
}

} // namespace

TEST_F(HomeScreenTest, RunsItsPresentationBlockOnceWithItselfWhenShown)
{
    auto home = std::make_shared<CRVNHomeViewController>();
    std::vector<std::shared_ptr<CRVNHomeViewController>> runs;
    // The block stores the shared pointer it is handed, so the test can compare it with the
    // presented screen and not just count the runs.
    home->setHomePresentationOnCompleteBlock([&](const std::shared_ptr<CRVNHomeViewController>& h) { runs.push_back(h); });
    EXPECT_TRUE(runs.empty());
    root->presentViewController(home, false);
    runLoop.runFor(0.1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], home);
    // The screen lets go of the block once it has run, which is why a later appearance cannot run
    // it again.
    EXPECT_FALSE(home->homePresentationOnCompleteBlock());

    // Shown again after a screen over it goes: the block is gone.
    auto over = std::make_shared<ui::ViewController>();
    home->presentViewController(over, false);
    runLoop.runFor(0.1);
    over->dismissViewControllerAnimated(false);
    runLoop.runFor(0.1);
    EXPECT_EQ(runs.size(), 1u);
}

TEST_F(HomeScreenTest, FullScreenScreensFollowTheStatusBarFlag)
{
    auto screen = std::make_shared<CRVNAnimatableViewController>();
    root->presentViewController(screen, false);
    runLoop.runFor(0.1);
    auto& application = ui::Application::sharedApplication();
    auto& handler = CRVNStatusBarHandler::sharedHandler();
    EXPECT_TRUE(screen->prefersStatusBarHidden());
    EXPECT_EQ(screen->preferredStatusBarStyle(), ui::StatusBarStyle::LightContent);

    handler.showStatusBar();
    runLoop.runFor(0.3);
    // Both ends are checked after the bar is shown: the preference the screen reports and the
    // state the application has taken on. The 0.3 s of loop time before it lets the change go
    // through.
    EXPECT_FALSE(screen->prefersStatusBarHidden());
    EXPECT_FALSE(application.isStatusBarHidden());
    handler.hideStatusBar();
    runLoop.runFor(0.3);
    EXPECT_TRUE(application.isStatusBarHidden());
}

TEST_F(HomeScreenTest, TabletsAllowOnlyLandscape)
{
    using ui::InterfaceOrientation;
    // The comparison below is for equality with these two bits together, so a tablet that also
    // allowed portrait would fail. On the phone just the portrait bit is tested, and the other
    // orientations are left open.
    auto landscape = ui::maskForOrientation(InterfaceOrientation::LandscapeLeft) | ui::maskForOrientation(InterfaceOrientation::LandscapeRight);
    auto screen = std::make_shared<CRVNAnimatableViewController>();
    // The same screen object is asked under both idioms, so the answer has to be worked out at the
    // time of the call and not fixed when the screen is made.
    fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Pad);
    EXPECT_EQ(screen->supportedInterfaceOrientations(), landscape);
    fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
    EXPECT_TRUE(screen->supportedInterfaceOrientations() & ui::maskForOrientation(InterfaceOrientation::Portrait));
}

TEST_F(HomeHubTest, APromotionOpensTheBrowserTheSystemOrTheRouterByItsLink)
{
    qmtest::TestHttpServer server;
    server.reply("GET", "/premiere.html", qmtest::TestHttpReply::text("<html><body><h1>Premiere</h1></body></html>", "text/html"));
    showHome(fnd::UserInterfaceIdiom::Phone);
    auto& application = ui::Application::sharedApplication();

    // An http(s) address opens in the in-app browser, inside a navigation controller of the custom
    // style; its close button takes it away.
    auto external = promo("external", server.url("/premiere.html"));
    // The selection is remembered in the data mediator and the browser is presented within this
    // call; the loop has not run yet when the checks below look at them.
    home->didSelectContent(external);
    EXPECT_EQ(QMDataMediator::sharedMediator().currentSelectedContent(), external);
    auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(home->presentedViewController());
    ASSERT_TRUE(navigation);
    EXPECT_EQ(navigation, home->navWebViewController());
    EXPECT_EQ(navigation->modalPresentationStyle(), ui::ModalPresentationStyle::Custom);
    EXPECT_FALSE(navigation->transitioningDelegate());
    auto browser = std::dynamic_pointer_cast<CRVNWebViewController>(navigation->topViewController());
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->url(), server.url("/premiere.html"));
    runLoop.runFor(1);
    // Loading goes on while the loop runs. The request found at the server afterwards proves that
    // the browser really fetched the promotion's page and did not merely hold its address.
    runLoop.runUntil([&] { return !browser->webView()->isLoading(); });
    EXPECT_EQ(server.lastRequest("/premiere.html").method, "GET");
    browser->closeButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // The reference to the browser's navigation controller is dropped at once on the tap, whereas
    // the screen is checked for being gone after a further second of loop time.
    EXPECT_FALSE(home->navWebViewController());
    runLoop.runFor(1);
    EXPECT_FALSE(home->presentedViewController());

    // Another scheme goes to the system; nothing is presented.
    application.setOpenableSchemes({ "http", "https", "tel" });
    home->didSelectContent(promo("external", "tel://123"));
    EXPECT_FALSE(home->presentedViewController());
    // Stops the test on an empty list, since calling back() on one is undefined.
    ASSERT_FALSE(application.openedURLs().empty());
    EXPECT_EQ(application.openedURLs().back(), "tel://123");

    // Any other link type is routed without the router's wait: a screen over the home screen is
    // already going away before the usual 0.8 s.
    home->didClickOnSearch();
    runLoop.runFor(1);
    ASSERT_TRUE(std::dynamic_pointer_cast<SearchViewController>(home->presentedViewController()));
    home->didSelectContent(promo("deeplink", "", "rivozodorovud://shows"));
    // Half a second is shorter than the router's usual 0.8 s. Had the promotion gone through that
    // wait, the search screen would still be up at this point.
    runLoop.runFor(0.5);
    EXPECT_FALSE(home->presentedViewController());
    EXPECT_FALSE(QMDataMediator::sharedMediator().handlingDeeplink());
}

TEST_F(HomeHubTest, TheLaunchLinkRunsOnceAfterTheFirstHomePageView)
{
    // Holds the number of page events queued at each run of the block. A single entry of 1 proves
    // two things: the block ran once, and the page view was already queued; a 0 would mean that
    // the block came first.
    std::vector<size_t> pageViewsWhenRun;
    showHome(fnd::UserInterfaceIdiom::Phone, [&](const std::shared_ptr<CRVNHomeViewController>&) { pageViewsWhenRun.push_back(pageEvents().size()); });
    ASSERT_EQ(pageViewsWhenRun.size(), 1u);
    const auto events = pageEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(pageViewsWhenRun[0], 1u);
    EXPECT_EQ(events[0]["event_type"], "page_view");
    EXPECT_EQ(events[0]["page_name"], "crv:home");
    EXPECT_EQ(events[0]["site_section_level2"], "crv:home");
    EXPECT_EQ(events[0]["data_load_time"], 2500); // milliseconds since the launch screen appeared
    // The launch was reported once, before.
    const auto& queue = QMTelemetryTracker::sharedManager().appEventsQueue();
    size_t initialized = 0;
    // Adds 1 for each matching event, as a true comparison counts as 1. The default text lets
    // events without a type pass as non-matching, and starting at firstEvent leaves out launches
    // reported in earlier tests.
    for (size_t i = firstEvent; i < queue.size(); ++i)
        initialized += queue[i]->toMutableDictionary().begin().value().value("event_type", "") == "app_initialized";
    EXPECT_EQ(initialized, 1u);
}

TEST_F(HomeHubTest, TheMenuIsTrackedAsItsOwnPageAndTheHomeKeepsItsFirstLoadTime)
{
    showHome(fnd::UserInterfaceIdiom::Phone);
    ASSERT_EQ(pageEvents().at(0)["data_load_time"], 2500);
    // If the load time were worked out again for the second home page view, these 120 s would be
    // added to the 2.5 s and the value would be far above 2500.
    runLoop.runFor(120); // the session ages; the home's load time does not

    home->didOpenMenu();
    EXPECT_EQ(home->currentTopView(), CRVNAppScreen::Menu);
    home->didCloseMenu();
    EXPECT_EQ(home->currentScreen(), "home");
    auto events = pageEvents();
    // Five events are the whole trail: the first home view, the click, the menu's view and exit,
    // and the home view on return. The click belongs to the home page, so it has to be queued
    // before the menu becomes the current page.
    ASSERT_EQ(events.size(), 5u);
    const struct {
        const char* type;
        const char* page;
        const char* clickTitle;
        bool loadTime;
    } expected[] = {
        { "page_view", "home", nullptr, true },
        { "click", "home", "menu", false },
        { "page_view", "menu", nullptr, false },
        { "page_exit", "menu", nullptr, false },
        { "page_view", "home", nullptr, true },
    };
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(events[i].dump());
        EXPECT_EQ(events[i]["event_type"], expected[i].type);
        EXPECT_EQ(events[i]["page_name"], std::string("crv:") + expected[i].page);
        EXPECT_EQ(events[i]["site_section_level2"], std::string("crv:") + expected[i].page);
        // The click row is the one with a title. Its click object is compared as a whole, so an
        // extra field in it would fail the test too.
        if (expected[i].clickTitle) {
            EXPECT_EQ(events[i]["click"], (nlohmann::json { { "element_type", "button" }, { "title", expected[i].clickTitle } }));
        }
        // A page view without a load time sends 0.
        if (std::string(expected[i].type) == "page_view") {
            EXPECT_EQ(events[i]["data_load_time"], expected[i].loadTime ? 2500 : 0);
        }
    }
}

TEST_F(HomeHubTest, PhonesAnimateTheShowPageOnlyAndTabletsRaiseResumeWatchingAsAPanel)
{
    // The screens are made once and asked about under both idioms, so the differences between the
    // two loops come from the device and not from the screens.
    auto login = CRVNLoginViewController::init();
    auto live = std::make_shared<CRVNLivePlayerViewController>();
    auto showPage = std::make_shared<CRVNShowViewController>(std::shared_ptr<QMContent>());
    auto schedule = std::make_shared<CRVNScheduleNavigationController>();
    auto resume = ResumeWatchingViewController::initWithArray({});
    // The expected answers for one screen. On a phone the show page and the resume watching screen
    // both get the pair of home and show animators, and the other three do not. On a tablet the
    // resume watching screen alone gets the panel's animators and presentation controller.
    const struct {
        std::shared_ptr<ui::ViewController> screen;
        bool phoneAnimated;
        bool tabletPanel;
    } cases[] = { { showPage, true, false }, { login, false, false }, { live, false, false }, { schedule, false, false }, { resume, true, true } };

    showHome(fnd::UserInterfaceIdiom::Phone);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen->className());
        auto in = home->animationControllerForPresentedController(*c.screen, *home, *home);
        // The view is hidden on purpose: asking for the dismissal animator has to make it visible
        // again, and this must hold even for screens that get no home and show animator.
        home->view()->setHidden(true);
        auto out = home->animationControllerForDismissedController(*c.screen);
        EXPECT_FALSE(home->view()->isHidden());
        EXPECT_EQ(std::dynamic_pointer_cast<CRVNHomeToShowAnimator>(in) != nullptr, c.phoneAnimated);
        EXPECT_EQ(std::dynamic_pointer_cast<CRVNShowToHomeAnimator>(out) != nullptr, c.phoneAnimated);
        EXPECT_FALSE(home->presentationControllerForPresentedViewController(c.screen, home, *home));
    }

    // Runs the fixture's own steps by hand to start over for the tablet within one test. The
    // shared state is reset and firstEvent is marked anew, while the screens in the table live on.
    TearDown();
    SetUp();
    showHome(fnd::UserInterfaceIdiom::Pad);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen->className());
        auto in = std::dynamic_pointer_cast<ResumeWatchingAnimator>(home->animationControllerForPresentedController(*c.screen, *home, *home));
        auto out = std::dynamic_pointer_cast<ResumeWatchingAnimator>(home->animationControllerForDismissedController(*c.screen));
        auto panel = home->presentationControllerForPresentedViewController(c.screen, home, *home);
        EXPECT_EQ(in != nullptr, c.tabletPanel);
        EXPECT_EQ(out != nullptr, c.tabletPanel);
        EXPECT_EQ(std::dynamic_pointer_cast<ResumeWatchingPresentationController>(panel) != nullptr, c.tabletPanel);
        // For the other screens the two casts gave null, so the checks below would dereference a
        // null pointer.
        if (!c.tabletPanel)
            continue;
        EXPECT_TRUE(in->presenting());
        EXPECT_FALSE(out->presenting());
        EXPECT_DOUBLE_EQ(in->duration(), 0.5);
        // The panel is 600 by 600 in a window of 1024 by 768. Centred, it sits at (1024 - 600) / 2
        // = 212 and (768 - 600) / 2 = 84. It starts at y = 768, just below the lower edge, and the
        // way out uses the same two frames swapped.
        EXPECT_EQ(in->originFrame(), (gfx::Rect { 212, 768, 600, 600 }));
        EXPECT_EQ(in->destinyFrame(), (gfx::Rect { 212, 84, 600, 600 }));
        EXPECT_EQ(out->originFrame(), in->destinyFrame());
        EXPECT_EQ(out->destinyFrame(), in->originFrame());
    }
}

TEST_F(HomeHubTest, TheResumeWatchingPanelRisesOverADimmedBackgroundThatATapCloses)
{
    showHome(fnd::UserInterfaceIdiom::Pad);
    home->didClickOnResumeWatching();
    auto resume = std::dynamic_pointer_cast<ResumeWatchingViewController>(home->presentedViewController());
    ASSERT_TRUE(resume);
    EXPECT_EQ(resume->modalPresentationStyle(), ui::ModalPresentationStyle::Custom);
    auto panel = std::dynamic_pointer_cast<ResumeWatchingPresentationController>(resume->presentationController());
    ASSERT_TRUE(panel);
    // Kept in a local variable, so that the view can still be asked for its superview after the
    // panel has been closed.
    auto dim = panel->dimmedView();
    // No loop time has passed since the screen was opened, so the drawn frame and alpha are still
    // those at the start of the animation. The 0.5 s that follow are exactly its length.
    EXPECT_EQ(ui::ViewAnimation::presentationFrame(*resume->view()), (gfx::Rect { 212, 768, 600, 600 }));
    EXPECT_FLOAT_EQ(ui::ViewAnimation::presentationAlpha(*dim), 0);
    runLoop.runFor(0.5);
    EXPECT_EQ(ui::ViewAnimation::presentationFrame(*resume->view()), (gfx::Rect { 212, 84, 600, 600 }));
    EXPECT_FLOAT_EQ(ui::ViewAnimation::presentationAlpha(*dim), 0.6);
    EXPECT_EQ(dim->frame(), window->bounds());
    EXPECT_FALSE(home->view()->isHidden());

    // A tap beside the panel lands on the dimmed background and closes it; the dimming goes with it.
    ui::TestDriver driver;
    // The panel's left edge is at 212, so a point at x = 100 lies outside it.
    ASSERT_TRUE(driver.tapAtPoint({ 100, 100 })) << driver.lastError();
    // Half way through the 0.5 s the panel has to be on its way down and the dimming weaker than
    // 0.6. Another 0.3 s makes 0.55 s, just past the end, when both must be gone.
    runLoop.runFor(0.25);
    EXPECT_GT(ui::ViewAnimation::presentationFrame(*resume->view()).y(), 84);
    EXPECT_LT(ui::ViewAnimation::presentationAlpha(*dim), 0.6);
    runLoop.runFor(0.3);
    EXPECT_FALSE(home->presentedViewController());
    EXPECT_FALSE(dim->superview());

    // On a phone the same screen opens in the default style, without the panel.
    TearDown();
    SetUp();
    showHome(fnd::UserInterfaceIdiom::Phone);
    home->didClickOnResumeWatching();
    resume = std::dynamic_pointer_cast<ResumeWatchingViewController>(home->presentedViewController());
    ASSERT_TRUE(resume);
    EXPECT_NE(resume->modalPresentationStyle(), ui::ModalPresentationStyle::Custom);
    EXPECT_FALSE(std::dynamic_pointer_cast<ResumeWatchingPresentationController>(resume->presentationController()));
    // Gives the opening time to finish before the button is tapped. There is no panel here with a
    // dimmed background to tap, so the phone's screen is closed by its own button.
    runLoop.runFor(1);
    ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("resume-close")) << driver.lastError();
    runLoop.runFor(1);
    EXPECT_FALSE(home->presentedViewController());
}

TEST_F(HomeHubTest, TheProviderLogoOpensTheProvidersPageOnlyWithALink)
{
    qmtest::TestHttpServer server;
    server.reply("GET", "/provider", qmtest::TestHttpReply::text("<html><body>Provider</body></html>", "text/html"));
    showHome(fnd::UserInterfaceIdiom::Phone);
    // Showing the home screen has already queued a page view, so the checks below count from here.
    const size_t before = pageEvents().size();

    auto distributor = std::make_shared<CRVNDistributorsDistributorItem>();
    // Without a link the tap must leave no trace at all: no screen is presented and no click is
    // queued.
    CRVNAuth::sharedAuth().setCableProviderDistributor(distributor); // no link
    home->didClickOnProviderWatermarkWithProviderId("Harbourline");
    EXPECT_FALSE(home->presentedViewController());
    EXPECT_EQ(pageEvents().size(), before);

    auto link = std::make_shared<CRVNDistributorsLink>();
    link->setText(server.url("/provider"));
    distributor->setLink(link);
    CRVNAuth::sharedAuth().setCableProviderDistributor(distributor);
    // The address comes from the signed-in provider's link; the identifier passed in has no effect
    // on it, which is why its text can be arbitrary.
    home->didClickOnProviderWatermarkWithProviderId("ignored");
    auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(home->presentedViewController());
    ASSERT_TRUE(navigation);
    auto browser = std::dynamic_pointer_cast<CRVNWebViewController>(navigation->topViewController());
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->url(), server.url("/provider"));
    auto events = pageEvents();
    // One event more than before: the click is tracked, and opening the browser has queued no page
    // event of its own by this point.
    ASSERT_EQ(events.size(), before + 1);
    EXPECT_EQ(events.back()["event_type"], "click");
    EXPECT_EQ(events.back()["click"], (nlohmann::json { { "element_type", "button" }, { "title", "provider logo" } }));
    EXPECT_EQ(events.back()["site_section_level2"], "crv:home");
    runLoop.runFor(1);
}

// Closing the sign-in screens without a status (the picker's close) ends the home screen's wait
// for one and asks for the sign-in state again; the system sign-in's log-out explains itself.
TEST_F(HomeHubTest, ClosingTheSignInScreensEndsTheWaitForTheirStatusAndTheSystemSignOutExplainsItself)
{
    showHome(fnd::UserInterfaceIdiom::Phone);
    auto controller = home->homeController();
    auto& auth = CRVNAuth::sharedAuth();
    // Puts the controller by hand into the state it has while the sign-in screens are open.
    controller->setUserIsAuthenticating(true);
    // Serves as a marker: a status check would set it to Initial, as happens further down. Finding
    // it unchanged after the next call shows that no check was started.
    auth.setUserAuthStatus(CRVNAuthStatus::AuthenticationFailed);
    home->checkIfUserIsStillLoggedIn(); // a presented screen closed: no check while signing in
    EXPECT_EQ(auth.userAuthStatus(), CRVNAuthStatus::AuthenticationFailed);
    const size_t pageViews = pageEvents().size();
    home->loginDidClose();
    EXPECT_FALSE(controller->userIsAuthenticating());
    EXPECT_EQ(auth.userAuthStatus(), CRVNAuthStatus::Initial); // a status check started
    // Closing the sign-in screens also queues one page event.
    EXPECT_EQ(pageEvents().size(), pageViews + 1);

    home->didLogOutFromSSO();
    auto alert = std::dynamic_pointer_cast<ui::AlertController>(home->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(), "Go to settings to log out");
    EXPECT_EQ(alert->message(), "To finish the log out process:\nGo to system Settings > TV Provider > Tap on the username > Sign Out > Confirm Sign Out");
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions()[0]->title(), "OK");
    EXPECT_EQ(alert->actions()[0]->style(), ui::AlertActionStyle::Cancel);
    runLoop.runFor(1);
}

TEST_F(HomeHubTest, ThePushPromptComesASecondAfterTheHomeScreenAppears)
{
    // Set after SetUp has removed it and before the home screen is shown, so that a prompt is due
    // when the screen appears.
    QMPushNotificationsRequestManager::sharedManager().userDefaults()->setBool(true, QMPushNotificationsRequestManager::kHasFinishedVideoKey);
    showHome(fnd::UserInterfaceIdiom::Phone);
    // showHome has already run the loop for 0.1 s, so this stops at 0.95 s, just short of the
    // second. The next 0.1 s reaches 1.05 s, by which time the prompt must be up.
    runLoop.runFor(0.85);
    EXPECT_FALSE(home->presentedViewController());
    runLoop.runFor(0.1);
    auto prompt = std::dynamic_pointer_cast<ui::AlertController>(home->presentedViewController());
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->alertTitle(), "Want notifications about your favorite Quillmere shows?");
    runLoop.runFor(1);
    EXPECT_EQ(seenPromptRecords(), std::vector<bool> { true });
}

// With no prompt due, the home screen tells the engagement service whether the viewer has met the
// prompt before and, if so, what they answered; it shows nothing.
TEST_F(HomeHubTest, WithNoPromptDueTheHomeScreenRecordsWhetherAndHowThePromptWasAnsweredBefore)
{
    // What is stored before the screen is shown and the records expected from it. An empty list
    // means that no value is sent at all, which differs from sending false: a viewer who never met
    // the prompt has no answer to report.
    struct Case {
        const char* name;
        bool refusedADayAgo;
        bool accepted;
        std::vector<bool> seen;
        std::vector<bool> acceptedRecords;
    };
    const Case cases[] = {
        { "refused a day ago", true, false, { true }, { false } },
        { "accepted", false, true, { true }, { true } },
        { "never met", false, false, { false }, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder keeps adding calls, so without this the records of one case would be
        // counted in the next.
        sdk::SdkCallRecorder::shared().clear();
        auto& defaults = *QMPushNotificationsRequestManager::sharedManager().userDefaults();
        defaults.setBool(false, QMPushNotificationsRequestManager::kHasFinishedVideoKey);
        defaults.setBool(c.accepted, QMPushNotificationsRequestManager::kHasAllowedNotificationsKey);
        // SetUp leaves the date of the last request alone, so every case has to either store one
        // or remove it. 86400 s is one day.
        if (c.refusedADayAgo)
            defaults.setDate(fnd::Date::dateWithTimeIntervalSinceNow(-86400), QMPushNotificationsRequestManager::kLastRequestDateKey);
        else
            defaults.removeObjectForKey(QMPushNotificationsRequestManager::kLastRequestDateKey);
        showHome(fnd::UserInterfaceIdiom::Phone);
        // With the 0.1 s from showHome this goes well past the second at which a prompt would have
        // come, so its absence means something.
        runLoop.runFor(2);
        EXPECT_FALSE(home->presentedViewController());
        EXPECT_EQ(seenPromptRecords(), c.seen);
        EXPECT_EQ(promptAttributeRecords("hasAcceptedPushPrompt"), c.acceptedRecords);
        // Anything over the home screen is taken away first and then the home screen itself, so
        // that the next case starts without a presented screen.
        home->dismissViewControllerAnimated(false);
        root->dismissViewControllerAnimated(false);
        runLoop.runFor(0.1);
    }
}

TEST_F(HomeHubTest, APromptTheHomeScreenCannotShowIsNotRecordedAsSeen)
{
    QMPushNotificationsRequestManager::sharedManager().userDefaults()->setBool(true, QMPushNotificationsRequestManager::kHasFinishedVideoKey);
    showHome(fnd::UserInterfaceIdiom::Phone);
    // The viewer opens another screen within the second: the prompt finds the home screen presenting.
    auto other = std::make_shared<ui::ViewController>();
    // About 0.1 s have passed since the home screen appeared, so this screen is in place well
    // before the prompt's second is up. The 2 s that follow cover that moment.
    home->presentViewController(other, false);
    runLoop.runFor(2);
    EXPECT_EQ(home->presentedViewController(), other);
    // The list has to be empty: a prompt that could not be shown leaves neither a true nor a false
    // behind.
    EXPECT_EQ(seenPromptRecords(), std::vector<bool> {});
}
