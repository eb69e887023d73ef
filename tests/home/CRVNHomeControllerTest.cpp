// The home screen controller on the manual clock: the rows and menu each feed makes on phones and
// tablets, the dampened pan with its rubber band and bounce, the sign-in answers, and the tablet
// rows' recycling.
#include "home/CRVNHomeController.h"

#include "content/QMContent.h"
#include "content/QMDataMediator.h"
#include "content/QMFeed.h"
#include "content/QMFeedItem.h"
#include "home/CRVNMenuControllerPhone.h"
#include "home/CRVNMenuControllerTablet.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/sdk/ProviderAuthenticationClient.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/Window.h"
#include "signin/CRVNAuth.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using nlohmann::json;

namespace {

std::shared_ptr<QMFeed> homeFeed(int count)
{
    json items = json::array();
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        items.push_back({ { "id", "featured-" + n }, { "type", "Show" }, { "display_label", "Label " + n },
            { "content", { { "id", "show-" + n }, { "name", "Show " + n } } } });
    }
    return std::make_shared<QMFeed>(json { { "id", "home-featured" }, { "items", items } });
}

class RecordingHomeDelegate : public CRVNHomeControllerDelegate {
public:
    void displayProviders(const std::vector<json>& providers) override { calls.push_back("displayProviders " + json(providers).dump()); }
    void navigateToURL(const std::string& url) override { calls.push_back("navigateToURL " + url); }
    void didLogOut() override { calls.push_back("didLogOut"); }
    void didSelectContent(const std::shared_ptr<QMContent>& content) override { calls.push_back("didSelectContent " + content->name()); }
    void didOpenMenu() override { calls.push_back("didOpenMenu"); }
    bool answers(Operation operation) const override { return operation != Operation::didSelectContent || answersSelection; }
    bool answersSelection = true;
    std::vector<std::string> calls;
};

class HomeControllerTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        controller.reset();
        ui::AnimationEngine::shared().reset();
        QMDataMediator::sharedMediator().setFeaturedModel(nullptr);
        sdk::ProviderAuthenticationClient::setStandInAnswers({});
        fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
    }

    void makeHome(int items, bool tablet)
    {
        fnd::Device::currentDevice().setUserInterfaceIdiom(tablet ? fnd::UserInterfaceIdiom::Pad : fnd::UserInterfaceIdiom::Phone);
        ui::AnimationEngine::shared().reset();
        sdk::ProviderAuthenticationStandInAnswers silent;
        silent.neverAnswers = true;
        sdk::ProviderAuthenticationClient::setStandInAnswers(silent);
        auth = CRVNAuth::create(sdk::ProviderAuthenticationClient::createStandIn);
        QMDataMediator::sharedMediator().setFeaturedModel(homeFeed(items));
        const gfx::Rect bounds = tablet ? gfx::Rect { 0, 0, 1024, 768 } : gfx::Rect { 0, 0, 375, 667 };
        window = ui::Window::create(bounds);
        content = ui::View::create(bounds);
        window->addSubview(content);
        CRVNMenuController::Sources sources;
        sources.signedInWithSSO = [] { return false; };
        sources.openDeepLink = [](const std::string&, const std::shared_ptr<ui::Window>&) {};
        controller = CRVNHomeController::create(auth.get(), sources);
        controller->setContentView(content);
        controller->setDelegate(delegate);
        controller->loadContent();
        loop.runFor(0.1);
        content->layoutIfNeeded();
    }

    std::vector<std::string> rowTitles() const
    {
        std::vector<std::string> titles;
        for (const auto& row : controller->allFeedViews())
            titles.push_back(row->feedItem()->content()->name());
        return titles;
    }

    fnd::testing::ManualRunLoop loop;
    std::shared_ptr<CRVNAuth> auth;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::View> content;
    std::shared_ptr<CRVNHomeController> controller;
    std::shared_ptr<RecordingHomeDelegate> delegate = std::make_shared<RecordingHomeDelegate>();
};

} // namespace

TEST_F(HomeControllerTest, FeedsMakeTheirRowsAndMenuOnPhonesAndTablets)
{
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
        double y = 0;
        for (const auto& row : controller->allFeedViews()) {
            EXPECT_DOUBLE_EQ(row->frame().size.height, c.rowHeight);
            EXPECT_DOUBLE_EQ(row->frame().origin.y, y);
            EXPECT_DOUBLE_EQ(row->frame().size.width, content->frame().size.width);
            y += c.rowHeight;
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
        EXPECT_NEAR(rows.origin.y + rows.size.height, bounds.size.height - 0.1, 0.5); // above the cast slot
        const gfx::Rect mark = controller->providerWaterMarkView()->frame();
        EXPECT_EQ(mark.origin.x, 15);
        EXPECT_EQ(mark.size, (gfx::Size { 279, c.watermarkHeight }));
        EXPECT_NEAR(mark.origin.y + mark.size.height, rows.origin.y + rows.size.height - 17, 1e-6);
        EXPECT_EQ(controller->scrollView()->accessibilityIdentifier(), "home-rows");
        EXPECT_EQ(controller->heroView()->accessibilityIdentifier(), "home-hero");
    }
}

TEST_F(HomeControllerTest, DampenedProgressShrinksLongDrags)
{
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
    EXPECT_DOUBLE_EQ(content->frame().origin.y, 6);
    EXPECT_DOUBLE_EQ(controller->scrollView()->contentOffset().y, 0);
    controller->handlePanState(ui::GestureRecognizerState::Ended, { 100, 460 });
    EXPECT_TRUE(ui::AnimationEngine::shared().animationForKey(content.get(), "bounceAnimation"));
    loop.runFor(0.1);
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
    EXPECT_FALSE(engine.animationForKey(list.get(), "bounceAnimation"));

    controller->handlePanState(ui::GestureRecognizerState::Began, { 100, 500 });
    controller->handlePanState(ui::GestureRecognizerState::Changed, { 100, 500 - 139 });
    EXPECT_NEAR(list->contentOffset().y / 139, 0.54, 0.01);
    loop.runFor(0.5); // a slow drag: the hero snaps it to a whole row
    controller->handlePanState(ui::GestureRecognizerState::Ended, { 100, 500 - 139 });
    loop.runFor(1);
    EXPECT_DOUBLE_EQ(list->contentOffset().y, 139);
}

TEST_F(HomeControllerTest, SignInAnswersReachTheDelegateAndTheState)
{
    makeHome(6, false);
    controller->didClickOnSignIn();
    EXPECT_TRUE(controller->userIsAuthenticating());

    controller->signInDidReport(CRVNAuthStatus::DisplayProvidersNeeded, json { { "providers", json::array({ "Riverline" }) } });
    controller->signInDidReport(CRVNAuthStatus::NavigateToURLNeeded, json { { "url", "https://tv.example/sign-in" } });
    EXPECT_EQ(delegate->calls, (std::vector<std::string> { "displayProviders [\"Riverline\"]", "navigateToURL https://tv.example/sign-in" }));
    EXPECT_TRUE(controller->userIsAuthenticating());

    controller->signInDidReport(CRVNAuthStatus::Authenticated, std::nullopt);
    EXPECT_TRUE(controller->isUserAuthenticated());
    EXPECT_FALSE(controller->userIsAuthenticating());

    controller->didClickOnSignIn();
    controller->signInDidReport(CRVNAuthStatus::AuthenticationFailed, std::nullopt);
    EXPECT_FALSE(controller->userIsAuthenticating());
    EXPECT_TRUE(controller->isUserAuthenticated()); // a failed attempt leaves the known state

    // A sign-out from elsewhere only clears the state the rows and hero follow.
    fnd::NotificationCenter::defaultCenter().postNotificationName(kAuthLoggedOut);
    EXPECT_FALSE(controller->isUserAuthenticated());
}

TEST_F(HomeControllerTest, TabletRowsRecycleAsTheyScroll)
{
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
        const double firstY = controller->allFeedViews()[static_cast<size_t>(before)]->frame().origin.y;
        list->setContentOffset({ 0, firstY - 1 });
        controller->reorderFeedViewIfNeeded();
        content->layoutIfNeeded();
        const int count = static_cast<int>(controller->allFeedViews().size());
        EXPECT_EQ(controller->currentFirstFeedViewIndex(), (before + count - 1) % count);
        EXPECT_DOUBLE_EQ(controller->allFeedViews()[static_cast<size_t>(controller->currentFirstFeedViewIndex())]->frame().origin.y, firstY - row);
    }
}

TEST_F(HomeControllerTest, OpeningThePhoneMenuLetsItTakeTouchesAndTellsTheDelegate)
{
    makeHome(6, false);
    EXPECT_FALSE(controller->phoneMenuContainer()->isUserInteractionEnabled());
    controller->didOpenMenu();
    EXPECT_TRUE(controller->phoneMenuContainer()->isUserInteractionEnabled());
    controller->didCloseMenu();
    EXPECT_FALSE(controller->phoneMenuContainer()->isUserInteractionEnabled());
    EXPECT_EQ(delegate->calls, (std::vector<std::string> { "didOpenMenu" }));
}

TEST_F(HomeControllerTest, ARowTapSelectsItsContentOnlyForADelegateThatOpensIt)
{
    makeHome(6, false);
    auto& mediator = QMDataMediator::sharedMediator();
    mediator.setCurrentSelectedContent(nullptr);
    const auto& row = *controller->allFeedViews()[1];
    delegate->answersSelection = false;
    controller->didSelectHomeShowFeedView(*controller->allFeedViews()[1]);
    EXPECT_FALSE(mediator.currentSelectedContent());
    delegate->answersSelection = true;
    controller->didSelectHomeShowFeedView(*controller->allFeedViews()[1]);
    EXPECT_EQ(mediator.currentSelectedContent(), row.feedItem()->content());
    EXPECT_EQ(delegate->calls, (std::vector<std::string> { "didSelectContent Show 2" }));
}
