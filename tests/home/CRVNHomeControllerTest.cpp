// The home screen controller on the manual clock: the rows and menu each feed makes on phones and
// tablets, the dampened pan with its rubber band and bounce, the sign-in answers, the tablet rows'
// recycling, and the whole screen against reference renderings.
#include "home/CRVNHomeController.h"

#include "content/QMContent.h"
#include "content/QMDataMediator.h"
#include "content/QMFeed.h"
#include "content/QMFeedItem.h"
#include "home/CRVNHomeHeroView.h"
#include "home/CRVNHomeShowFeedView.h"
#include "home/CRVNHomeToShowAnimator.h"
#include "home/CRVNMenuControllerPhone.h"
#include "home/CRVNMenuControllerTablet.h"
#include "home/CRVNShowToHomeAnimator.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/sdk/ProductAnalyticsClient.h"
#include "platform/sdk/ProviderAuthenticationClient.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "platform/sdk/WebAnalyticsClient.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/DisplayInput.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "signin/CRVNAuth.h"
#include "support/SnapshotTesting.h"
#include "support/TestHttpServer.h"
#include "tests/home/PlaceholderPictures.h"
#include "tracking/CRVNTrackableEventDispatcher.h"
#include "tracking/QMTelemetryTracker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using nlohmann::json;

namespace {

// `pictures`: where the items' pictures are served ("<pictures>show-N/feature.png"); none without it.
std::shared_ptr<QMFeed> homeFeed(int count, const std::string& pictures = {})
{
    // Index i gives the ids featured-i and show-i and the name "Show i", so a row's title tells
    // which item of the feed it came from. A count of zero gives a feed with an empty item list.
    json items = json::array();
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        json item = { { "id", "featured-" + n }, { "type", "Show" }, { "display_label", "Label " + n },
            { "content", { { "id", "show-" + n }, { "name", "Show " + n } } } };
        // Without a base address the feature_image key is left out altogether, so tests that look
        // at layout or tracking need no picture server.
        if (!pictures.empty()) {
            // The base is joined to the folder as it stands and so has to end in a slash:
            // "/featured/" at the end of the address gives "/featured/show-0/feature.png" for the
            // first item.
            const std::string folder = pictures + "show-" + n + "/";
            item["feature_image"] = { { "v1x", folder + "feature.png" }, { "v2x", folder + "feature@2x.png" },
                { "v3x", folder + "feature@3x.png" } };
        }
        items.push_back(std::move(item));
    }
    return std::make_shared<QMFeed>(json { { "id", "home-featured" }, { "items", items } });
}

// Writes each call and its argument as one line of text, in order, so that a test compares the
// whole conversation at once. answers() lets the same object act as a delegate that takes a choice
// or as one that does not.
class RecordingHomeDelegate : public CRVNHomeControllerDelegate {
public:
    void displayProviders(const std::vector<json>& providers) override { calls.push_back("displayProviders " + json(providers).dump()); }
    void navigateToURL(const std::string& url) override { calls.push_back("navigateToURL " + url); }
    void didLogOut() override { calls.push_back("didLogOut"); }
    void didSelectContent(const std::shared_ptr<QMContent>& content) override { calls.push_back("didSelectContent " + content->name()); }
    void didOpenMenu() override { calls.push_back("didOpenMenu"); }
    void didClickOnSearch() override { calls.push_back("didClickOnSearch"); }
    void didClickOnTvLive() override { calls.push_back("didClickOnTvLive"); }
    bool answers(Operation operation) const override
    {
        // Three choices follow answersChoices and every other operation is answered with true.
        // Clearing the flag thus turns off opening content, search and live TV, while sign-in and
        // menu calls still arrive.
        switch (operation) {
        case Operation::didSelectContent:
        case Operation::didClickOnSearch:
        case Operation::didClickOnTvLive:
            return answersChoices;
        default:
            return true;
        }
    }
    bool answersChoices = true;
    std::vector<std::string> calls;
};

// A transition context that only notes its completion.
class HomeTransitionContext : public ui::ViewControllerContextTransitioning {
public:
    std::shared_ptr<ui::View> containerView() const override { return m_container; }
    // Gives no screen for either side, so an animator started with this context has nobody to
    // tell. The test that uses it hands the steps to the home controller itself.
    std::shared_ptr<ui::ViewController> viewControllerForKey(ui::TransitionContextKey) const override { return nullptr; }
    std::shared_ptr<ui::View> viewForKey(ui::TransitionContextKey) const override { return nullptr; }
    gfx::Rect initialFrameForViewController(const ui::ViewController&) const override { return {}; }
    gfx::Rect finalFrameForViewController(const ui::ViewController&) const override { return {}; }
    bool isAnimated() const override { return true; }
    bool transitionWasCancelled() const override { return !completed; }
    void completeTransition(bool didComplete) override { completed = didComplete; }
    bool completed = false;

private:
    std::shared_ptr<ui::View> m_container = ui::View::create({ 0, 0, 375, 667 });
};

// Builds a home screen in a window of its own with makeHome, which a test may call again for each
// case. Trackers, the device idiom, sign-in answers and the featured feed are shared by the
// process, so SetUp, makeHome and TearDown bring them to a known state.
class HomeControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sdk::SdkCallRecorder::shared().clear();
        // The telemetry queue is shared and is not emptied here. Its length is remembered instead,
        // and pageEvents() reads from that index on.
        m_firstEvent = QMTelemetryTracker::sharedManager().appEventsQueue().size();
        // The block writes into the fixture through this, so the observation must not outlast it;
        // its token is kept as a member.
        m_customEvents = fnd::NotificationCenter::defaultCenter().addObserverForName(kCUSTOM_EVENT_NOTIFICATION,
            [this](const fnd::Notification& note) {
                // An event becomes its type, a space and its data as compact JSON. The json
                // objects sort their keys, which is why the expected texts have show_id, show_name
                // and source in alphabetical order. A missing type or missing data becomes an
                // empty text or {}.
                customEvents.push_back(note.userInfo.value(std::string(kCUSTOM_EVENT_TYPE_KEY), std::string()) + " "
                    + note.userInfo.value(std::string(kCUSTOM_DATA_KEY), json::object()).dump());
            });
    }
    void TearDown() override
    {
        // The controller goes first, while the feed, the sign-in answers and the idiom it was
        // built with are still in place.
        controller.reset();
        ui::AnimationEngine::shared().reset();
        QMDataMediator::sharedMediator().setFeaturedModel(nullptr);
        sdk::ProviderAuthenticationClient::setStandInAnswers({});
        // The idiom belongs to the shared device, so a tablet test would otherwise leave later
        // tests running as tablets.
        fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
    }

    void makeHome(int items, bool tablet, const std::string& pictures = {})
    {
        // The idiom, the sign-in answers and the featured feed are set before the controller
        // exists, because it is from these that it builds its menu and rows.
        fnd::Device::currentDevice().setUserInterfaceIdiom(tablet ? fnd::UserInterfaceIdiom::Pad : fnd::UserInterfaceIdiom::Phone);
        ui::AnimationEngine::shared().reset();
        sdk::ProviderAuthenticationStandInAnswers silent;
        // With a client that never answers, no sign-in result turns up by itself, and the tests
        // decide the state through signInDidReport.
        silent.neverAnswers = true;
        sdk::ProviderAuthenticationClient::setStandInAnswers(silent);
        auth = CRVNAuth::create(sdk::ProviderAuthenticationClient::createStandIn);
        QMDataMediator::sharedMediator().setFeaturedModel(homeFeed(items, pictures));
        const gfx::Rect bounds = tablet ? gfx::Rect { 0, 0, 1024, 768 } : gfx::Rect { 0, 0, 375, 667 };
        window = ui::Window::create(bounds);
        content = ui::View::create(bounds);
        window->addSubview(content);
        CRVNMenuController::Sources sources;
        // Fixed answers keep the menu independent of any real sign-on state, and an opened deep
        // link goes nowhere.
        sources.signedInWithSSO = [] { return false; };
        sources.openDeepLink = [](const std::string&, const std::shared_ptr<ui::Window>&) {};
        controller = CRVNHomeController::create(auth.get(), sources);
        controller->setContentView(content);
        controller->setDelegate(delegate);
        controller->loadContent();
        // Gives whatever loading left for a later turn the time to run, then lays out, so that a
        // test can read frames as soon as makeHome returns.
        loop.runFor(0.1);
        content->layoutIfNeeded();
    }

    // Whether every hero page with an item, and every row, shows its picture.
    bool picturesShown() const
    {
        // Walks the view tree with a stack of its own instead of recursion. The raw pointers are
        // good for the walk because nothing changes the tree meanwhile.
        std::vector<const ui::View*> pending { window.get() };
        while (!pending.empty()) {
            const ui::View* view = pending.back();
            pending.pop_back();
            // A hero page without a model has no picture to wait for. Counting it as unfinished
            // would keep the caller waiting until its time limit.
            if (auto* page = dynamic_cast<const CRVNHomeHeroView*>(view); page && page->model() && !page->backgroundImage()->image())
                return false;
            for (const auto& subview : view->subviews())
                pending.push_back(subview.get());
        }
        // The rows are taken from the controller's list and not from the walk. With no rows and no
        // hero pages that hold an item, the answer is true.
        for (const auto& row : controller->allFeedViews()) {
            if (!row->backgroundImageView()->image())
                return false;
        }
        return true;
    }

    std::vector<std::string> rowTitles() const
    {
        // The titles follow allFeedViews(), whose order stays fixed while tablet rows recycle;
        // currentFirstFeedViewIndex() tells which of them is on top.
        std::vector<std::string> titles;
        for (const auto& row : controller->allFeedViews())
            titles.push_back(row->feedItem()->content()->name());
        return titles;
    }

    // The telemetry page events queued since the test began (their inner dictionaries).
    std::vector<json> pageEvents() const
    {
        std::vector<json> result;
        const auto& queue = QMTelemetryTracker::sharedManager().appEventsQueue();
        // Each queued event wraps its body under an outer key, so the value of the first entry is
        // the body that tests compare.
        for (size_t i = m_firstEvent; i < queue.size(); ++i)
            result.push_back(queue[i]->toMutableDictionary().begin().value());
        return result;
    }
    // The product-analytics button clicks, as their properties.
    static std::vector<json> buttonClicks()
    {
        std::vector<json> clicks;
        for (const auto& call : sdk::SdkCallRecorder::shared().callsTo(sdk::ProductAnalyticsClient::kService)) {
            // The defaults in value() let calls without these arguments pass through as no match
            // instead of throwing.
            if (call.call == "logEvent" && call.arguments.value("eventType", "") == "Page navigation - Button click")
                clicks.push_back(call.arguments.value("properties", json::object()));
        }
        return clicks;
    }
    // The web-analytics calls whose arguments hold `text`.
    static size_t webAnalyticsCallsWith(const std::string& text)
    {
        size_t count = 0;
        // The search runs over the arguments as compact JSON, so a text may match a key or a value
        // anywhere. Tests that mean one exact pair pass it with its quotes and without spaces, as
        // in "position_number":"0".
        for (const auto& call : sdk::SdkCallRecorder::shared().callsTo(sdk::WebAnalyticsClient::kService))
            count += call.arguments.dump().find(text) != std::string::npos;
        return count;
    }
    // Call this after makeHome and after any menu opening, so that what those steps recorded is
    // not counted. The telemetry queue keeps its entries; only the starting index moves.
    void clearTracking()
    {
        sdk::SdkCallRecorder::shared().clear();
        m_firstEvent = QMTelemetryTracker::sharedManager().appEventsQueue().size();
        customEvents.clear();
        delegate->calls.clear();
    }

    // Declared first and so destroyed last, after the window, the views and the controller that
    // were driven by it.
    fnd::testing::ManualRunLoop loop;
    std::vector<std::string> customEvents;
    size_t m_firstEvent = 0;
    fnd::NotificationToken m_customEvents;
    std::shared_ptr<CRVNAuth> auth;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::View> content;
    std::shared_ptr<CRVNHomeController> controller;
    // One delegate serves all makeHome calls of a test, so its calls add up from case to case
    // until they are cleared.
    std::shared_ptr<RecordingHomeDelegate> delegate = std::make_shared<RecordingHomeDelegate>();
};

} // namespace

TEST_F(HomeControllerTest, FeedsMakeTheirRowsAndMenuOnPhonesAndTablets)
{
    // The first item belongs to the hero, so a phone's rows begin with the second. A tablet adds
    // the hero's item after the others, and from a single item it makes two rows, which leaves one
    // to recycle while the other is on show. The heights are rounded up: 138.75 becomes 139 and
    // 204.8 becomes 205.
    const struct {
        const char* name;
        int items;
        bool tablet;
        std::vector<std::string> rows;
        double rowHeight;
    } cases[] = {
        { "phone, one item", 1, false, {}, 0 },
        { "phone, six items", 6, false, { "Show 1", "Show 2", "Show 3", "Show 4", "Show 5" }, 139 }, // ceil(0.37 x 375)
        { "tablet, one item", 1, true, { "Show 0", "Show 0" }, 205 }, // ceil(0.2 x 1024)
        { "tablet, six items", 6, true, { "Show 1", "Show 2", "Show 3", "Show 4", "Show 5", "Show 0" }, 205 },
        { "phone, no items", 0, false, {}, 0 },
        { "tablet, no items", 0, true, {}, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeHome(c.items, c.tablet);
        EXPECT_EQ(rowTitles(), c.rows);
        // Adds up the heights, so each row has to begin exactly where the one before it ends: 0,
        // 139, 278 and so on for a phone.
        double y = 0;
        for (const auto& row : controller->allFeedViews()) {
            EXPECT_DOUBLE_EQ(row->frame().size.height, c.rowHeight);
            EXPECT_DOUBLE_EQ(row->frame().origin.y, y);
            EXPECT_DOUBLE_EQ(row->frame().size.width, content->frame().size.width);
            y += c.rowHeight;
        }
        // The rows' container spans the list's content: its height is the scrollable height. Tablet
        // rows end it; on phones the menu's place, as tall as the menu, follows the last row.
        const gfx::Rect container = controller->scrollContainer()->frame();
        EXPECT_EQ(container.origin, (gfx::Point { 0, 0 }));
        EXPECT_EQ(controller->scrollView()->contentSize().height, container.size.height);
        if (c.tablet) {
            // For an empty feed y is still 0, so a tablet without items must have a container
            // without height.
            EXPECT_DOUBLE_EQ(container.size.height, y);
        } else if (c.items >= 2) {
            EXPECT_DOUBLE_EQ(container.size.height, y + controller->phoneMenuContainer()->frame().size.height);
        }
        if (c.tablet) {
            EXPECT_NE(dynamic_cast<CRVNMenuControllerTablet*>(controller->homeMenuController().get()), nullptr);
        } else {
            auto* phone = dynamic_cast<CRVNMenuControllerPhone*>(controller->homeMenuController().get());
            ASSERT_NE(phone, nullptr);
            // Under two items the phone menu has no last row to follow.
            EXPECT_EQ(phone->lastAddedFeed() != nullptr, c.items >= 2);
        }
    }
}

TEST_F(HomeControllerTest, LaysOutTheColumnHeaderAndWatermark)
{
    // The phone's hero is 375 high. The tablet's takes 0.618 of the 768 points, about 474.6, which
    // does not fall on a whole pixel and explains the half-point tolerance below.
    const struct {
        bool tablet;
        double heroHeight;
        double watermarkHeight;
    } cases[] = { { false, 375, 25 }, { true, 768 * 0.618, 30 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tablet ? "tablet" : "phone");
        makeHome(6, c.tablet);
        const gfx::Rect bounds = content->bounds();
        EXPECT_NEAR(controller->heroView()->frame().size.height, c.heroHeight, 0.5); // frames fall on pixels
        EXPECT_EQ(controller->headerView()->frame(), (gfx::Rect { 0, 0, bounds.size.width, 64 }));
        const gfx::Rect rows = controller->scrollView()->frame();
        EXPECT_NEAR(rows.origin.y, c.heroHeight, 0.5);
        // The closed cast slot keeps a height of 0.1, so on a phone the rows end at about 666.9
        // and not at 667.
        EXPECT_NEAR(rows.origin.y + rows.size.height, bounds.size.height - 0.1, 0.5); // above the cast slot
        const gfx::Rect mark = controller->providerWaterMarkView()->frame();
        EXPECT_EQ(mark.origin.x, 15);
        EXPECT_EQ(mark.size, (gfx::Size { 279, c.watermarkHeight }));
        // The mark's lower edge lies 17 points above that of the rows, at about 650 on a phone. It
        // is measured against the rows' actual frame, so pixel rounding cancels out and the
        // tolerance can be tiny.
        EXPECT_NEAR(mark.origin.y + mark.size.height, rows.origin.y + rows.size.height - 17, 1e-6);
        EXPECT_EQ(controller->scrollView()->accessibilityIdentifier(), "home-rows");
        EXPECT_EQ(controller->heroView()->accessibilityIdentifier(), "home-hero");
    }
}

TEST_F(HomeControllerTest, DampenedProgressShrinksLongDrags)
{
    // In rows, a drag of one, two or three rows moves 0.54, 0.79 and 0.96, so each further row
    // adds less: 0.54, 0.25, 0.17. For one row that is about 75 of 139 points. A finger moving up
    // gives a positive value, and the opposite drag the same amount with its sign changed.
    const struct {
        double rows;
        double moved;
    } cases[] = { { 1, 0.54 }, { 2, 0.79 }, { 3, 0.96 }, { -1, -0.54 }, { 0, 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        // The finger moves up by `rows` row heights of 139 points.
        EXPECT_NEAR(CRVNHomeController::dampenedProgress(500, 500 - c.rows * 139, 139) / 139, c.moved, 0.01);
    }
    // Without a row height the distance itself is dampened.
    EXPECT_NEAR(CRVNHomeController::dampenedProgress(10, 9, 0), 0, 1e-12);
}

TEST_F(HomeControllerTest, PullingDownAtTheTopStretchesByATenthAndBouncesBack)
{
    makeHome(6, false);
    controller->handlePanState(ui::GestureRecognizerState::Began, { 100, 400 });
    controller->handlePanState(ui::GestureRecognizerState::Changed, { 100, 460 });
    // The finger went down by 60 points, so the whole content view moves by 6. The list's own
    // offset must stay at 0, since the stretch is made by moving the view that holds it.
    EXPECT_DOUBLE_EQ(content->frame().origin.y, 6);
    EXPECT_DOUBLE_EQ(controller->scrollView()->contentOffset().y, 0);
    controller->handlePanState(ui::GestureRecognizerState::Ended, { 100, 460 });
    EXPECT_TRUE(ui::AnimationEngine::shared().animationForKey(content.get(), "bounceAnimation"));
    loop.runFor(0.1);
    // The bounce is still under way after 0.1 s and must be over, at exactly 0, after 0.2 s.
    EXPECT_GT(content->frame().origin.y, 0);
    loop.runFor(0.1);
    EXPECT_DOUBLE_EQ(content->frame().origin.y, 0);
}

TEST_F(HomeControllerTest, AReleaseAtTheTopSnapsNothingAndADragMovesTheRowsDampened)
{
    makeHome(6, false);
    auto& engine = ui::AnimationEngine::shared();
    const auto list = controller->scrollView();
    controller->handlePanState(ui::GestureRecognizerState::Began, { 100, 500 });
    loop.runFor(0.5);
    controller->handlePanState(ui::GestureRecognizerState::Ended, { 100, 500 });
    // The key is looked up on the list here, whereas the rubber band's animation sits on the
    // content view under the same name. The finger never moved, so there is no row to snap to.
    EXPECT_FALSE(engine.animationForKey(list.get(), "bounceAnimation"));

    controller->handlePanState(ui::GestureRecognizerState::Began, { 100, 500 });
    controller->handlePanState(ui::GestureRecognizerState::Changed, { 100, 500 - 139 });
    EXPECT_NEAR(list->contentOffset().y / 139, 0.54, 0.01);
    loop.runFor(0.5); // a slow drag: the hero snaps it to a whole row
    controller->handlePanState(ui::GestureRecognizerState::Ended, { 100, 500 - 139 });
    loop.runFor(1);
    // From about 75 points (0.54 x 139) the rows must come to rest on exactly one row, so this
    // check has no tolerance.
    EXPECT_DOUBLE_EQ(list->contentOffset().y, 139);
}

// The desktop's wheel over the rows, as the window hands it on: each notch moves one whole row,
// however slowly or quickly the notches come, and the rows rest on it.
TEST_F(HomeControllerTest, EachNotchOfTheWheelMovesTheRowsOneRow)
{
    // The gaps reach from 0.02 s to a full second, so that notches come both in quick succession
    // and well apart, on each kind of device.
    for (bool tablet : { false, true })
    for (double apart : { 0.02, 0.06, 0.15, 1.0 }) {
        SCOPED_TRACE(std::string(tablet ? "tablet " : "phone ") + std::to_string(apart));
        // Twelve items give a phone eleven rows, so three steps down and one back stay far from
        // the end of the list.
        makeHome(12, tablet);
        window->makeKeyAndVisible();
        ui::DisplayInput input(1);
        const auto list = controller->scrollView();
        for (int notch = 1; notch <= 3; ++notch) {
            EXPECT_TRUE(input.wheel({ 180, 500 }, 0, -1)); // toward the user
            loop.runFor(apart);
        }
        loop.runFor(1);
        const double row = controller->homeHeroController()->homeFeedItemHeight();
        ASSERT_GT(row, 0);
        if (!tablet)
            EXPECT_DOUBLE_EQ(row, 139);
        // Three notches on a phone must give 417 (3 x 139), and the one back 278. A notch lost or
        // counted twice would be off by a whole row.
        EXPECT_DOUBLE_EQ(list->contentOffset().y, 3 * row);
        input.wheel({ 180, 500 }, 0, 1);
        loop.runFor(apart);
        loop.runFor(1);
        EXPECT_DOUBLE_EQ(list->contentOffset().y, 2 * row);
    }
}

// Clicks of the window's pointer on a tablet: the menu opened and closed from the header, then at
// once or a little later a click on search opens search.
TEST_F(HomeControllerTest, TheFirstClickAfterTheTabletMenuClosesReachesItsButton)
{
    // The two identifiers are two ways to close the menu, and each is tried with a short, a medium
    // and a long wait before the next click.
    for (const char* close : { "menuHeaderLeft", "menuBackFade" })
    for (double after : { 0.1, 0.2, 1.0 }) {
        SCOPED_TRACE(std::string(close) + " " + std::to_string(after));
        makeHome(6, true);
        window->makeKeyAndVisible();
        loop.runFor(0.5);
        ui::DisplayInput input(1);
        // An ASSERT inside a lambda leaves the lambda and not the test, so a view that is not
        // found is reported and the steps after it still run.
        auto click = [&](const char* identifier) {
            auto view = ui::TestDriver::findViewWithAccessibilityIdentifier(identifier);
            ASSERT_TRUE(view) << identifier;
            // The input takes points of the window, so the view's centre is worked out in window
            // coordinates and not in those of its parent.
            const gfx::Point at = view->frameInWindow().center();
            input.buttonPressed(at);
            // The button is held for 0.08 s, so the press and the release come in different turns
            // of the loop, as with a real click.
            loop.runFor(0.08);
            input.buttonReleased(at);
        };
        click("home-menu");
        loop.runFor(1);
        ASSERT_TRUE(controller->homeMenuController()->isMenuOn());
        click(close);
        loop.runFor(after);
        EXPECT_FALSE(controller->homeMenuController()->isMenuOn());
        // Opening the menu was reported to the delegate too. It is cleared here so that the
        // comparison holds the search click alone.
        delegate->calls.clear();
        click("home-search");
        loop.runFor(0.5);
        EXPECT_EQ(delegate->calls, (std::vector<std::string> { "didClickOnSearch" }));
    }
}

TEST_F(HomeControllerTest, SignInAnswersReachTheDelegateAndTheState)
{
    makeHome(6, false);
    controller->didClickOnSignIn();
    EXPECT_TRUE(controller->userIsAuthenticating());

    // These two answers ask the delegate for something and leave the attempt open: the controller
    // still counts as authenticating after both.
    controller->signInDidReport(CRVNAuthStatus::DisplayProvidersNeeded, json { { "providers", json::array({ "Riverline" }) } });
    controller->signInDidReport(CRVNAuthStatus::NavigateToURLNeeded, json { { "url", "https://tv.example/sign-in" } });
    EXPECT_EQ(delegate->calls, (std::vector<std::string> { "displayProviders [\"Riverline\"]", "navigateToURL https://tv.example/sign-in" }));
    EXPECT_TRUE(controller->userIsAuthenticating());

    controller->signInDidReport(CRVNAuthStatus::Authenticated, std::nullopt);
    EXPECT_TRUE(controller->isUserAuthenticated());
    EXPECT_FALSE(controller->userIsAuthenticating());

    // Starts a second attempt while already signed in, to tell apart the two flags: the failure
    // ends the attempt and does not sign the user out.
    controller->didClickOnSignIn();
    controller->signInDidReport(CRVNAuthStatus::AuthenticationFailed, std::nullopt);
    EXPECT_FALSE(controller->userIsAuthenticating());
    EXPECT_TRUE(controller->isUserAuthenticated()); // a failed attempt leaves the known state

    // A sign-out from elsewhere only clears the state the rows and hero follow, and shows the lock
    // badges again.
    const auto& badge = controller->allFeedViews().front()->labelView()->lockView();
    // The flag changes at once but the badge's alpha takes time, so the loop runs before each look
    // at it: 0 while signed in, 1 after the sign-out.
    loop.runFor(0.5);
    EXPECT_EQ(badge->alpha(), 0);
    fnd::NotificationCenter::defaultCenter().postNotificationName(kAuthLoggedOut);
    EXPECT_FALSE(controller->isUserAuthenticated());
    loop.runFor(0.5);
    EXPECT_EQ(badge->alpha(), 1);
}

TEST_F(HomeControllerTest, TabletRowsRecycleAsTheyScroll)
{
    // The index counts through allFeedViews() and wraps at its end. One item makes two rows, hence
    // 1, 0, 1; with six rows three steps give 1, 2, 3.
    const struct {
        int items;
        std::vector<int> firstAfterForward; // currentFirstFeedViewIndex after each row scrolled past
    } cases[] = { { 1, { 1, 0, 1 } }, { 6, { 1, 2, 3 } } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items);
        makeHome(c.items, true);
        const auto list = controller->scrollView();
        const double row = 205;
        double offset = 0;
        for (int expected : c.firstAfterForward) {
            // Each step is one point more than a row, which takes the top row fully out of view.
            // With rows of 205 the offsets are 206, 412 and 618, and the new first rows lie at
            // 205, 410 and 615, each just above its offset.
            offset += row + 1;
            list->setContentOffset({ 0, offset });
            controller->reorderFeedViewIfNeeded();
            content->layoutIfNeeded();
            EXPECT_EQ(controller->currentFirstFeedViewIndex(), expected);
            // The row now first sits right under the top of the list; the one scrolled past went last.
            const auto& first = controller->allFeedViews()[static_cast<size_t>(expected)];
            EXPECT_LE(first->frame().origin.y, offset);
            EXPECT_GT(first->frame().origin.y + row, offset);
        }
        // Scrolling back above the first row brings the last one above it.
        const int before = controller->currentFirstFeedViewIndex();
        // One point above the first row is enough to uncover a gap there. With six rows the first
        // lies at 615, so the list goes to 614.
        const double firstY = controller->allFeedViews()[static_cast<size_t>(before)]->frame().origin.y;
        list->setContentOffset({ 0, firstY - 1 });
        controller->reorderFeedViewIfNeeded();
        content->layoutIfNeeded();
        const int count = static_cast<int>(controller->allFeedViews().size());
        // Adding count before the remainder keeps the result from going below zero when the index
        // is 0. Six rows with index 3 give (3 + 6 - 1) % 6 = 2, and that row moves up to 615 - 205
        // = 410.
        EXPECT_EQ(controller->currentFirstFeedViewIndex(), (before + count - 1) % count);
        EXPECT_DOUBLE_EQ(controller->allFeedViews()[static_cast<size_t>(controller->currentFirstFeedViewIndex())]->frame().origin.y, firstY - row);
    }
}

TEST_F(HomeControllerTest, OpeningThePhoneMenuLetsItTakeTouchesAndTellsTheDelegate)
{
    makeHome(6, false);
    // The closed menu's container lies over the place below the rows and takes no touches itself;
    // the following test shows that a tap there opens the menu all the same.
    EXPECT_FALSE(controller->phoneMenuContainer()->isUserInteractionEnabled());
    controller->didOpenMenu();
    EXPECT_TRUE(controller->phoneMenuContainer()->isUserInteractionEnabled());
    controller->didCloseMenu();
    EXPECT_FALSE(controller->phoneMenuContainer()->isUserInteractionEnabled());
    // Closing changes the container but tells the delegate nothing, so one entry is all there is.
    EXPECT_EQ(delegate->calls, (std::vector<std::string> { "didOpenMenu" }));
}

// Touches on a phone home screen whose menu waits closed below its one row, delivered as a finger
// would: the hero and the row keep their taps, a tap on the part of the menu that shows opens it,
// and a slow drag from there still moves the rows until it pulls the menu open.
TEST_F(HomeControllerTest, ATapOnTheClosedPhoneMenuOpensItAndTheRowsAndHeroKeepTheirTouches)
{
    // Each path starts in one band of the screen: y = 200 in the hero (0 to 375), 450 in the row
    // (375 to 514), 600 and 640 in the menu (514 to 667). Changing the hero's or the row's height
    // means moving these points.
    const struct {
        const char* name;
        std::vector<gfx::Point> path; // one point: a tap
        std::vector<std::string> calls;
        bool menuOpen;
    } cases[] = {
        { "hero", { { 187, 200 } }, { "didSelectContent Show 0" }, false },
        { "row", { { 187, 450 } }, { "didSelectContent Show 1" }, false },
        { "closed menu", { { 187, 600 } }, { "didOpenMenu" }, true },
        { "drag from the closed menu", { { 100, 640 }, { 100, 20 } }, { "didOpenMenu" }, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeHome(2, false); // the hero 375 high, one row of 139 below it, the menu from 514 down
        window->makeKeyAndVisible();
        auto* menu = dynamic_cast<CRVNMenuControllerPhone*>(controller->homeMenuController().get());
        ASSERT_NE(menu, nullptr);
        menu->updateMenuPositionRelativeToLastFeedMenuPosition(); // as the rows' first move does
        window->layoutIfNeeded();
        // Makes sure the menu begins at 375 + 139 before anything is touched. Otherwise the points
        // of the table would land on other views and the results would mean nothing.
        ASSERT_DOUBLE_EQ(menu->menuView()->frameInWindow().origin.y, 514);
        clearTracking();
        ui::TestDriver driver;
        ASSERT_TRUE(c.path.size() == 1 ? driver.tapAtPoint(c.path[0]) : driver.pan(c.path, 2)) << driver.lastError();
        loop.runFor(1);
        EXPECT_EQ(delegate->calls, c.calls);
        EXPECT_EQ(controller->homeMenuController()->isMenuOn(), c.menuOpen);
    }
}

TEST_F(HomeControllerTest, ARowTapSelectsItsContentOnlyForADelegateThatOpensIt)
{
    makeHome(6, false);
    auto& mediator = QMDataMediator::sharedMediator();
    // The mediator is shared, so a selection left by something earlier is taken away before the
    // null check below relies on it.
    mediator.setCurrentSelectedContent(nullptr);
    const auto& row = *controller->allFeedViews()[1];
    delegate->answersChoices = false;
    controller->didSelectHomeShowFeedView(*controller->allFeedViews()[1]);
    // With a delegate that does not open content the tap must leave no selection behind, since no
    // screen would follow to use it.
    EXPECT_FALSE(mediator.currentSelectedContent());
    delegate->answersChoices = true;
    controller->didSelectHomeShowFeedView(*controller->allFeedViews()[1]);
    // The row at index 1 holds "Show 2", because the hero has "Show 0" and the phone's rows begin
    // with "Show 1".
    EXPECT_EQ(mediator.currentSelectedContent(), row.feedItem()->content());
    EXPECT_EQ(delegate->calls, (std::vector<std::string> { "didSelectContent Show 2" }));
}

TEST_F(HomeControllerTest, AHeroTapIsTrackedAndHandedOnWithProductAnalyticsOnlyWhenTaken)
{
    for (bool taken : { true, false }) {
        SCOPED_TRACE(taken ? "taken" : "not taken");
        makeHome(6, false);
        clearTracking();
        delegate->answersChoices = taken;
        const auto hero = controller->homeHeroController()->contentView()->currentView();
        ASSERT_TRUE(hero && hero->model());
        controller->didSelectHeroView(*hero);
        // The custom event and the web-analytics call are expected in both rounds. What depends on
        // the delegate's answer is the call to it and the product-analytics click.
        EXPECT_EQ(customEvents, (std::vector<std::string> { R"(ShowClicked {"show_id":"show-0","show_name":"Show 0","source":"Home"})" }));
        EXPECT_EQ(webAnalyticsCallsWith(R"("position_number":"0")"), 1u);
        EXPECT_EQ(delegate->calls, taken ? std::vector<std::string> { "didSelectContent Show 0" } : std::vector<std::string> {});
        // The button's name is the position of the item, and the hero shows the feed's first,
        // hence "0".
        const std::vector<json> productClicks { { { "Page Name", "Home" }, { "Button Name", "0" } } };
        EXPECT_EQ(buttonClicks(), taken ? productClicks : std::vector<json> {});
    }
}

TEST_F(HomeControllerTest, RowAndMenuChoicesAreTrackedWithTheirSource)
{
    makeHome(1, true); // a tablet's rows of the hero's item report position 0
    clearTracking();
    controller->didSelectHomeShowFeedView(*controller->allFeedViews()[1]);
    EXPECT_EQ(customEvents, (std::vector<std::string> { R"(ShowClicked {"show_id":"show-0","show_name":"Show 0","source":"Home"})" }));
    EXPECT_EQ(webAnalyticsCallsWith(R"("position_number":"0")"), 1u);
    EXPECT_EQ(buttonClicks(), (std::vector<json> { { { "Page Name", "Home" }, { "Button Name", "0" } } }));

    // Clears what the row tap recorded, so that the same show chosen from the menu is compared
    // alone and differs in its source: "Menu" in place of "Home".
    clearTracking();
    // This local hides the fixture's view of the same name; from here to the end of the test
    // content is the item's content.
    const auto content = controller->allFeedViews()[0]->feedItem()->content();
    controller->didSelectMenuItemWithContent(content);
    EXPECT_EQ(customEvents, (std::vector<std::string> { R"(ShowClicked {"show_id":"show-0","show_name":"Show 0","source":"Menu"})" }));
    EXPECT_EQ(delegate->calls, (std::vector<std::string> { "didSelectContent Show 0" }));

    // The live tap is tracked only for a delegate that opens the live screen.
    for (bool answered : { false, true }) {
        clearTracking();
        delegate->answersChoices = answered;
        controller->didClickOnLiveTvButton();
        EXPECT_EQ(customEvents, answered ? std::vector<std::string> { R"(LiveClicked {"source":"Menu"})" } : std::vector<std::string> {});
        EXPECT_EQ(delegate->calls, answered ? std::vector<std::string> { "didClickOnTvLive" } : std::vector<std::string> {});
    }
}

TEST_F(HomeControllerTest, SearchTapsAreTrackedOnTheirPage)
{
    // The three names go to different trackers: page to telemetry, source to the custom event,
    // amplitudePage to product analytics. They part ways for the header's button with the menu
    // open, where the page is the menu while the source is still "Home".
    const struct {
        const char* name;
        bool fromMenu;
        bool menuOpen;
        const char* page;
        const char* source;
        const char* amplitudePage;
    } cases[] = {
        { "header, menu closed", false, false, "home", "Home", "Home" },
        { "header, menu open", false, true, "menu", "Home", "Menu" },
        { "menu", true, false, "menu", "Menu", "Menu" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeHome(6, true);
        if (c.menuOpen) {
            controller->homeMenuController()->toggleMenu();
            loop.runFor(1);
            ASSERT_TRUE(controller->homeMenuController()->isMenuOn());
        }
        for (bool answered : { false, true }) {
            // Comes after the menu was opened, which the delegate had been told about, and it also
            // separates the answered round from the unanswered one.
            clearTracking();
            delegate->answersChoices = answered;
            if (c.fromMenu)
                controller->didClickOnSearch();
            else
                controller->homeHeaderViewSearchButtonWasPressed();
            if (!answered) {
                // Unlike a hero tap, a search that the delegate does not take leaves no custom
                // event, page event or button click.
                EXPECT_TRUE(customEvents.empty() && delegate->calls.empty() && pageEvents().empty() && buttonClicks().empty());
                continue;
            }
            EXPECT_EQ(customEvents, (std::vector<std::string> { std::string("SearchClicked {\"source\":\"") + c.source + "\"}" }));
            ASSERT_EQ(pageEvents().size(), 1u);
            const json event = pageEvents()[0];
            EXPECT_EQ(event["page_name"], QMTelemetryTracker::pageNameForGenericPage(std::string(c.page)));
            EXPECT_EQ(event["click"], (json { { "element_type", "button" }, { "is_locked", 0 }, { "title", "search" } }));
            EXPECT_EQ(buttonClicks(), (std::vector<json> { { { "Page Name", c.amplitudePage }, { "Button Name", "search" } } }));
            EXPECT_EQ(webAnalyticsCallsWith("search"), 1u);
            EXPECT_EQ(delegate->calls, (std::vector<std::string> { "didClickOnSearch" }));
        }
    }
}

TEST_F(HomeControllerTest, TransitionSpringsShrinkTowardsAShowAndComeBackEndingTheTransition)
{
    makeHome(6, false);
    auto away = std::make_shared<CRVNHomeToShowAnimator>();
    controller->animatorAnimateTransitionType(*away, CRVNTransitionType::Left);
    loop.runFor(3);
    // Three seconds let the springs settle, and the tolerance of 0.01 allows for the little
    // movement that may remain. The way back below starts from this state.
    EXPECT_NEAR(content->transform().a, 0.8, 0.01);
    EXPECT_NEAR(content->alpha(), 0.4, 0.01);

    // Each sign-in status query starts with the requestor set-up.
    const auto statusQueries = [] {
        size_t count = 0;
        for (const auto& call : sdk::SdkCallRecorder::shared().callsTo(sdk::ProviderAuthenticationClient::kService))
            count += call.call == "setRequestor";
        return count;
    };
    const size_t queriesBefore = statusQueries();
    auto back = std::make_shared<CRVNShowToHomeAnimator>();
    auto context = std::make_shared<HomeTransitionContext>();
    // Gives the animator its context, so that ending the transition has something to complete. As
    // the context names no screens, the next line delivers the Entered step by hand.
    back->animateTransition(context);
    controller->animatorAnimateTransitionType(*back, CRVNTransitionType::Entered);
    loop.runFor(0.05); // the way back starts 0.1 s later
    EXPECT_NEAR(content->transform().a, 0.8, 0.01);
    EXPECT_FALSE(context->completed);
    loop.runFor(3);
    EXPECT_NEAR(content->transform().a, 1, 0.01);
    EXPECT_NEAR(content->alpha(), 1, 0.01);
    // The test does not call endTransition, so the completion must come from the controller once
    // its way back is over.
    EXPECT_TRUE(context->completed);

    // Back on the home screen (the animator tells the screens it has ended), the sign-in status is
    // asked again; not when the home screen is left.
    controller->animatorDidAnimateWithTransitionType(*away, CRVNTransitionType::Left);
    loop.runFor(0.1);
    EXPECT_EQ(statusQueries(), queriesBefore);
    controller->animatorDidAnimateWithTransitionType(*back, CRVNTransitionType::Entered);
    loop.runFor(0.1);
    EXPECT_EQ(statusQueries(), queriesBefore + 1);
}

TEST_F(HomeControllerTest, TheCastSlotOpensToTheControllersHeightAndCloses)
{
    makeHome(6, false);
    auto mini = ui::View::create();
    // Lets the slot's constraints decide the view's frame, which is what the checks of its origin
    // and height are about.
    mini->setTranslatesAutoresizingMaskIntoConstraints(false);
    controller->addSubviewToCastControllerContainer(mini);
    const auto& slot = controller->castMiniControllerContainer();
    controller->updateCastControllerShouldAppear(true, 50);
    loop.runFor(0.2);
    EXPECT_DOUBLE_EQ(slot->frame().size.height, 52); // the controller under a 2 pt stroke
    EXPECT_DOUBLE_EQ(slot->alpha(), 1);
    EXPECT_DOUBLE_EQ(mini->frame().origin.y, 2);
    EXPECT_DOUBLE_EQ(mini->frame().size.height, 50);
    // The rows give up the room that the slot takes: they now end at 667 - 52 = 615.
    EXPECT_NEAR(controller->scrollView()->frame().origin.y + controller->scrollView()->frame().size.height, 667 - 52, 0.5);

    controller->updateCastControllerShouldAppear(false, 50);
    loop.runFor(0.2);
    EXPECT_LT(slot->frame().size.height, 1); // 0.1 high, on a pixel
    // The closed slot keeps a trace of height, so it also has to be fully transparent to
    // disappear.
    EXPECT_DOUBLE_EQ(slot->alpha(), 0);
}

TEST_F(HomeControllerTest, DraggingPastTheLastPhoneRowOpensTheMenuByTheThreshold)
{
    // Two items: one row of 139 points; the menu opens past 0.75 of it (104 points of drag).
    const struct {
        // Counts the points dragged after the menu has begun to move, not from the start of the
        // gesture. 60 stays under the threshold of 104.25 (0.75 x 139), and 160 is well over it.
        double dragged;
        bool open;
    } cases[] = { { 60, false }, { 160, true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dragged);
        makeHome(2, false);
        auto* menu = dynamic_cast<CRVNMenuControllerPhone*>(controller->homeMenuController().get());
        ASSERT_NE(menu, nullptr);
        // Starts low on the 667-point screen to leave a long way up, since dampening makes the
        // finger travel farther than the rows.
        double y = 640;
        controller->handlePanState(ui::GestureRecognizerState::Began, { 100, y });
        // Drags in steps of 5 until the menu itself begins to move, so the test need not know how
        // far that is. The bound on y ends the loop if it never happens, and the assertion below
        // reports it.
        while (!menu->menuIsTransitioning() && y > 0) {
            y -= 5;
            controller->handlePanState(ui::GestureRecognizerState::Changed, { 100, y });
            loop.runFor(0.02); // each move comes in a turn of its own, laid out before the next
        }
        ASSERT_TRUE(menu->menuIsTransitioning()) << "the drag never reached the menu";
        for (double moved = 0; moved < c.dragged; moved += 5) {
            y -= 5;
            controller->handlePanState(ui::GestureRecognizerState::Changed, { 100, y });
            loop.runFor(0.02);
        }
        // The finger rests before it lifts, so the distance dragged, and not the speed of a flick,
        // decides whether the menu opens.
        loop.runFor(0.5); // a slow drag
        controller->handlePanState(ui::GestureRecognizerState::Ended, { 100, y });
        loop.runFor(1);
        EXPECT_EQ(menu->isMenuOn(), c.open);
    }
}

TEST_F(HomeControllerTest, SigningOutFromTheMenuDropsTheProviderLogosAtOnce)
{
    makeHome(6, false);
    const auto& footer = controller->homeMenuController()->menuFooterView();
    // The logo appears both on the screen's watermark and in the menu's footer, and signing out
    // has to clear the two, so each is given a provider first.
    controller->providerWaterMarkView()->setWaterMarkWithProviderId(std::string("Harbourline"), nullptr);
    controller->homeMenuController()->setWaterMarkWithProviderId(std::string("Harbourline"), nullptr);
    controller->homeMenuController()->setUserIsAuthenticated(true);
    loop.runFor(0.1);
    // The button has to be showing before the sign-out, or finding it hidden at the end would
    // prove nothing.
    ASSERT_FALSE(footer->signOutButton()->isHidden());

    controller->didClickOnSignOut();
    // Both logos are read before the loop runs again, so they must be dropped within the call
    // itself. The sign-out button is given 0.1 s to hide.
    EXPECT_EQ(controller->providerWaterMarkView()->providerId(), "");
    EXPECT_EQ(footer->providerWatermark()->providerId(), "");
    EXPECT_EQ(delegate->calls, (std::vector<std::string> { "didLogOut" }));
    loop.runFor(0.1);
    EXPECT_TRUE(footer->signOutButton()->isHidden());
}

// The whole screen, signed out, with the hero's and the rows' pictures from a local server, on a
// phone and a tablet, against reference renderings (QM_UPDATE_SNAPSHOTS=1 rewrites them).
TEST_F(HomeControllerTest, TheWholeScreenMatchesItsReferencesOnPhonesAndTablets)
{
    qmtest::TestHttpServer pictures;
    hometest::servePlaceholderPictures(pictures);
    const struct {
        bool tablet;
        const char* reference;
    } cases[] = {
        { false, "tests/home/snapshots/home-screen-375x667.png" },
        { true, "tests/home/snapshots/home-screen-1024x768.png" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        // The address ends in a slash, as homeFeed needs. Four items fill a hero and three rows on
        // a phone, and a hero and four rows on a tablet.
        makeHome(4, c.tablet, pictures.url("/featured/"));
        // The pictures come over a real local connection whose timing is not fixed, so the test
        // waits for them to be shown, for ten seconds at most.
        ASSERT_TRUE(loop.runUntil([&] { return picturesShown(); }, std::chrono::seconds(10)));
        loop.runFor(1); // the pictures' fades
        window->layoutIfNeeded();
        // Shows that the rows are still at the top, so a shifted list is reported as such and not
        // as a puzzling difference between pictures.
        EXPECT_EQ(controller->scrollView()->contentOffset(), (gfx::Point { 0, 0 }));
        // Renders at scale 1, one pixel a point, so the image has the size given in the
        // reference's file name whatever the screen's own scale.
        qmtest::expectMatchesReferenceSnapshot(*ui::ViewRenderer::imageOfView(*window, 1), c.reference);
    }
}
