// The hero carousel on the manual clock: snapping after slow drags and swipes, the pages following
// the list (rotation, wrapping, overlay values), feeds of any length, the clip start after a snap,
// and taps reported to the home screen with their telemetry click.
#include "home/CRVNHomeHeroContainerView.h"
#include "home/CRVNHomeHeroController.h"

#include "app/CRVNAppNotifications.h"
#include "content/QMDataMediator.h"
#include "content/QMFeed.h"
#include "content/QMFeedItem.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "tracking/QMTEvent.h"
#include "tracking/QMTelemetryTracker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using nlohmann::json;

namespace {

// The two heights differ, so an expectation that mixed list points with page points would fail: a
// quarter row is 50 points of list but 75 points of page.
constexpr double kRow = 200;
constexpr double kHeroHeight = 300;

// Shows "Show 0", "Show 1", ... in order.
std::shared_ptr<QMFeed> featuredFeed(int count)
{
    // A count of 0 leaves an empty array, the empty feed. The label and the name differ on purpose
    // of comparison: pages report the content's name, "Show 0", never "Label 0".
    json items = json::array();
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        items.push_back({ { "id", "featured-" + n }, { "type", "Show" }, { "display_label", "Label " + n },
            { "content", { { "id", "show-" + n }, { "name", "Show " + n } } } });
    }
    return std::make_shared<QMFeed>(json { { "id", "home-featured" }, { "items", items } });
}

// Records what the controller reports. Selection is the one operation that can be switched off;
// the others are answered whatever answersSelection says.
class RecordingHeroDelegate : public CRVNHomeHeroDelegate {
public:
    bool answers(Operation operation) const override { return operation != Operation::didSelectHeroView || answersSelection; }
    void didSelectHeroView(CRVNHomeHeroView& heroView) override { selected.push_back(heroView.description()); }
    void scrollIsAnimating() override { ++animatingSteps; }

    bool answersSelection = true;
    std::vector<std::string> selected;
    int animatingSteps = 0;
};

// Each test builds its scene with makeHero, which may be called again in the same test and then
// replaces the feed, controller and list. Time moves only when a test runs the loop, so the checks
// hold at exact moments.
class HomeHeroCarouselTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
        // The animation engine is shared between tests, so a snap left running by one would
        // otherwise step during the next.
        ui::AnimationEngine::shared().reset();
    }
    void TearDown() override
    {
        ui::AnimationEngine::shared().reset();
        // The mediator outlives the fixture, so the feed is taken out again here.
        QMDataMediator::sharedMediator().setFeaturedModel(nullptr);
    }

    // The hero over a list of `rows` rows of 200 points, filled from a feed of `items` items.
    void makeHero(int items, int rows = 40)
    {
        feed = featuredFeed(items);
        // The feed reaches the pages through the shared mediator, not as an argument, so it has to
        // be in place before updateHerosContent at the end.
        QMDataMediator::sharedMediator().setFeaturedModel(feed);
        superview = ui::View::create({ 0, 0, 375, 667 });
        controller = CRVNHomeHeroController::create(superview);
        controller->setDelegate(delegate);
        container()->setFrame({ 0, 0, 375, kHeroHeight });
        list = ui::ScrollView::create({ 0, 0, 375, 667 });
        // The rows sit in one holder view inside the list. With 0 rows the holder has no height
        // and no children, which leaves the controller nothing to measure.
        auto rowsView = ui::View::create({ 0, 0, 375, kRow * rows });
        for (int i = 0; i < rows; ++i)
            rowsView->addSubview(ui::View::create({ 0, kRow * i, 375, kRow }));
        list->addSubview(rowsView);
        list->setContentSize({ 375, kRow * rows });
        list->setScrollEnabled(false);
        // From here on a change of the list's offset reaches the controller as a scroll event, so
        // moveListTo alone is enough to move the pages.
        list->setDelegate(controller);
        controller->updateHerosContent();
    }

    const std::shared_ptr<CRVNHomeHeroContainerView>& container() const { return controller->contentView(); }
    double offsetInRows() const { return list->contentOffset().y / kRow; }
    // Takes rows, not points: 2.5 puts the list at 500. Fractions and negative values are allowed,
    // for positions between rows and a list pulled past its top.
    void moveListTo(double rows) { list->setContentOffset({ 0, rows * kRow }); }
    // The list at rest on a row, as after a snap.
    void restOn(double rows)
    {
        moveListTo(rows);
        // One second outlasts a snap of 0.3 seconds and the half second wait for the clip that
        // follows it, so nothing from an earlier case is pending.
        loop.runFor(1.0);
    }
    // What the three pages show: previous, current, next.
    std::vector<std::string> pages() const
    {
        return { container()->previousView()->description(), container()->currentView()->description(), container()->nextView()->description() };
    }

    // Declared first, so it is built before the views and controller and destroyed after them.
    fnd::testing::ManualRunLoop loop;
    std::shared_ptr<QMFeed> feed;
    std::shared_ptr<ui::View> superview;
    std::shared_ptr<CRVNHomeHeroController> controller;
    std::shared_ptr<ui::ScrollView> list;
    // Made once per test, not in makeHero, so its records add up when a test builds several
    // heroes.
    std::shared_ptr<RecordingHeroDelegate> delegate = std::make_shared<RecordingHeroDelegate>();
};

} // namespace

TEST_F(HomeHeroCarouselTest, SlowDragSnapsBackUnderAFifthOfARowAndOtherwiseMovesOneRowInAThirdOfASecond)
{
    makeHero(6);
    const struct {
        const char* name;
        // The dead zone is a fifth of a row, 40 points: 0.19 of a row is 38 points and returns to
        // row 2, 0.25 is 50 points and goes on to row 3. The target is counted from the row where
        // the drag began, so 1.5 rows, ending at 3.5, still comes back to 3.
        double move; // rows, from row 2
        int target;
    } cases[] = {
        { "forward 10 %", 0.10, 2 },
        { "forward 25 %", 0.25, 3 },
        { "forward 90 %", 0.90, 3 },
        { "forward a row and a half", 1.5, 3 }, // one row from the start, however far
        { "forward exactly one row", 1.0, 3 },
        { "backward 15 %", -0.15, 2 },
        { "backward 30 %", -0.30, 1 },
        { "backward 90 %", -0.90, 1 },
        { "no net movement", 0, 2 }, // would move on a row without the dead zone
        { "forward 19 %", 0.19, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restOn(2);
        // The start of a drag measures the row and stores the list's offset, here 400 points.
        // Without that stored start the end of the drag could not tell how far, or which way, the
        // list went.
        controller->scrollViewWillBeginDragging(*list);
        EXPECT_DOUBLE_EQ(controller->homeFeedItemHeight(), kRow);
        EXPECT_DOUBLE_EQ(controller->initialYPos(), 2 * kRow);
        moveListTo(2 + c.move);
        controller->scrollViewDidEndDragging(*list, false);
        EXPECT_EQ(controller->currentFeedItemIndex(), c.target);
        // The duration does not depend on the distance left; it is 0.3 seconds even when the list
        // already stands on its target.
        EXPECT_DOUBLE_EQ(controller->scrollAnimation()->duration(), 0.3);
        loop.runFor(0.15);
        // Two cases, no movement and exactly one row, end the drag on the target itself. They have
        // no distance to cover, so being midway cannot be checked for them.
        if (2 + c.move != c.target) {
            EXPECT_NE(offsetInRows(), c.target); // still on its way
        }
        loop.runFor(0.15);
        EXPECT_DOUBLE_EQ(offsetInRows(), c.target);
        // A finished snap has to leave the engine, or the key would still look like a running
        // animation to the next drag.
        EXPECT_EQ(ui::AnimationEngine::shared().animationForKey(list.get(), CRVNHomeHeroController::kBounceAnimationKey), nullptr);
    }
}

TEST_F(HomeHeroCarouselTest, SwipeMovesExactlyOneRowFromTheRowNearestTheStartInASixthOfTheTime)
{
    // A swipe has no dead zone: 0.05 of a row, 10 points, is enough to change the row. The start
    // is rounded to the nearest row and one is added or taken away, so 2.4 counts as 2 and leads
    // to 3, and a swipe that has already reached 3.4 returns to 3.
    makeHero(6);
    const struct {
        double start;
        double move;
        CRVNHomeScrollDirection direction;
        int target;
    } cases[] = {
        { 2, 0.05, CRVNHomeScrollDirectionForward, 3 },
        { 2, 0.6, CRVNHomeScrollDirectionForward, 3 },
        { 2, 1.4, CRVNHomeScrollDirectionForward, 3 },
        { 2, -0.05, CRVNHomeScrollDirectionBackward, 1 },
        { 2, -0.7, CRVNHomeScrollDirectionBackward, 1 },
        { 2.4, 0.3, CRVNHomeScrollDirectionForward, 3 }, // a drag that caught the list mid-snap
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " + " + std::to_string(c.move));
        // Moving the list does not snap it, only the end of a drag or swipe does, so it can rest
        // at 2.4 for the last case.
        restOn(c.start);
        controller->scrollViewWillBeginDragging(*list);
        moveListTo(c.start + c.move);
        controller->scrollViewDidEndSwipeGesture(*list, c.direction);
        EXPECT_EQ(controller->currentFeedItemIndex(), c.target);
        // Half the 0.3 seconds of a snap after a slow drag.
        EXPECT_DOUBLE_EQ(controller->scrollAnimation()->duration(), 0.15);
        loop.runFor(0.15);
        EXPECT_DOUBLE_EQ(offsetInRows(), c.target);
    }
}

TEST_F(HomeHeroCarouselTest, SnapStepsMoveTheListAndTheHeroAndTellTheDelegate)
{
    makeHero(6);
    controller->scrollViewWillBeginDragging(*list);
    // Half a row is past the dead zone, so the snap goes from 0.5 to row 1.
    moveListTo(0.5);
    controller->scrollViewDidEndDragging(*list, false);
    loop.runFor(0.3);
    // About 18 steps fit in 0.3 seconds; asking for more than 10 leaves room for how the first and
    // last are counted.
    EXPECT_GT(delegate->animatingSteps, 10); // 60 steps a second
    // The container is never moved directly here. Each step moves the list, and the list's scroll
    // event carries the position on to the pages, which have rotated once by the end.
    EXPECT_DOUBLE_EQ(container()->yOffset(), 1);
    EXPECT_EQ(container()->currentObjectIndex(), 1);
    EXPECT_EQ(pages(), (std::vector<std::string> { "Show 0", "Show 1", "Show 2" }));
}

TEST_F(HomeHeroCarouselTest, SnapEndPausesTheSidePagesAndStartsTheClipHalfASecondLaterUnlessADragComes)
{
    makeHero(6);
    controller->scrollViewWillBeginDragging(*list);
    moveListTo(0.6);
    controller->scrollViewDidEndDragging(*list, false);
    loop.runFor(0.3);
    // The half second counts from the end of the snap, not from the end of the drag: the clip is
    // still pending after 0.49 seconds and gone after 0.01 more.
    EXPECT_TRUE(controller->hasPendingPlayVideo());
    loop.runFor(0.49);
    EXPECT_TRUE(controller->hasPendingPlayVideo());
    loop.runFor(0.01);
    EXPECT_FALSE(controller->hasPendingPlayVideo());

    // A drag that begins before the clip starts cancels it.
    controller->scrollViewWillBeginDragging(*list);
    moveListTo(1.6);
    controller->scrollViewDidEndDragging(*list, false);
    loop.runFor(0.3);
    EXPECT_TRUE(controller->hasPendingPlayVideo());
    controller->scrollViewWillBeginDragging(*list);
    EXPECT_FALSE(controller->hasPendingPlayVideo());
    // The cancelled clip must not come back by itself. No drag has ended since, so no snap runs
    // that could schedule another.
    loop.runFor(1.0);
    EXPECT_FALSE(controller->hasPendingPlayVideo());

    // A drag during a snap stops the list where it is; stopping runs the snap's end, which
    // schedules the clip again.
    moveListTo(1.5);
    controller->scrollViewWillBeginDragging(*list);
    controller->scrollViewDidEndSwipeGesture(*list, CRVNHomeScrollDirectionForward);
    // A third of the 0.15 second snap, so the list has left 1.5 but cannot have reached row 3.
    loop.runFor(0.05);
    const double stoppedAt = offsetInRows();
    EXPECT_GT(stoppedAt, 1.5);
    EXPECT_LT(stoppedAt, 3);
    controller->scrollViewWillBeginDragging(*list);
    EXPECT_EQ(ui::AnimationEngine::shared().animationForKey(list.get(), CRVNHomeHeroController::kBounceAnimationKey), nullptr);
    EXPECT_TRUE(controller->hasPendingPlayVideo());
    // The new drag counts from the place where the list was stopped. The tolerance is needed
    // because the setter rounds the stored value down at six decimals.
    EXPECT_NEAR(controller->initialYPos(), stoppedAt * kRow, 1e-6);
    loop.runFor(0.3);
    EXPECT_DOUBLE_EQ(offsetInRows(), stoppedAt);
}

TEST_F(HomeHeroCarouselTest, PagesRotateOncePerLayoutWrapForwardAndKeepThePreviousPageAtTheFirstItem)
{
    makeHero(3);
    // At the start the pages hold items 0, 1 and 2 as current, next and previous, so the page
    // behind is filled before any scrolling.
    EXPECT_EQ(pages(), (std::vector<std::string> { "Show 2", "Show 0", "Show 1" }));

    // Two rows between two scroll events: one rotation.
    container()->setYOffset(2, CRVNHomeScrollDirectionForward);
    // The index advances by one although the offset jumped by two, while lastAmountOfElements
    // takes the full 2. The index therefore stays one behind the offset for the rest of this test.
    EXPECT_EQ(container()->currentObjectIndex(), 1);
    EXPECT_EQ(container()->lastAmountOfElements(), 2);
    EXPECT_EQ(pages(), (std::vector<std::string> { "Show 0", "Show 1", "Show 2" }));

    // Past the last item the next page wraps to the first.
    container()->setYOffset(3, CRVNHomeScrollDirectionForward);
    EXPECT_EQ(pages(), (std::vector<std::string> { "Show 1", "Show 2", "Show 0" }));
    container()->setYOffset(4, CRVNHomeScrollDirectionForward);
    // The index itself does not wrap: it is 3 in a feed of three items, and the item shown is 3
    // modulo 3, "Show 0".
    EXPECT_EQ(container()->currentObjectIndex(), 3);
    EXPECT_EQ(pages(), (std::vector<std::string> { "Show 2", "Show 0", "Show 1" }));

    // Backward, the page behind gets the item before...
    container()->setYOffset(3.5, CRVNHomeScrollDirectionBackward);
    // At 3.5 the whole rows drop from 4 to 3, which rotates the pages back once and takes the
    // index from 3 to 2.
    EXPECT_EQ(pages(), (std::vector<std::string> { "Show 1", "Show 2", "Show 0" }));
    container()->setYOffset(2.5, CRVNHomeScrollDirectionBackward);
    EXPECT_EQ(container()->currentObjectIndex(), 1);
    EXPECT_EQ(pages(), (std::vector<std::string> { "Show 0", "Show 1", "Show 2" }));
    // ...except at the first item, where it keeps what it had.
    const std::string behind = container()->nextView()->description();
    // A backward rotation reuses the next page as the previous one, so its text, "Show 2", was
    // read before the move. With item 0 current there is no item before it and the reused page is
    // not refilled.
    container()->setYOffset(1.5, CRVNHomeScrollDirectionBackward);
    EXPECT_EQ(container()->currentObjectIndex(), 0);
    EXPECT_EQ(container()->currentView()->description(), "Show 0");
    EXPECT_EQ(container()->previousView()->description(), behind);
    // Stacking: next on top, previous at the back.
    const auto& stack = container()->subviews();
    EXPECT_EQ(stack.front(), container()->previousView());
    EXPECT_EQ(stack.back(), container()->nextView());
}

TEST_F(HomeHeroCarouselTest, PagesAndTheirOverlaysFollowAQuarterRow)
{
    makeHero(6);
    // Row 1.25 is 250 points of list. The next page has 0.75 of its 300 points still to go and
    // stands at 225; the current one leaves at half speed and stands at -37.5; the previous one
    // waits at 0.
    moveListTo(1.25);
    EXPECT_DOUBLE_EQ(container()->yOffset(), 1.25);
    const auto& incoming = container()->nextView();
    const auto& current = container()->currentView();
    EXPECT_EQ(container()->previousView()->frame(), (gfx::Rect { 0, 0, 375, kHeroHeight }));
    EXPECT_EQ(current->frame(), (gfx::Rect { 0, -0.5 * 0.25 * kHeroHeight, 375, kHeroHeight }));
    EXPECT_EQ(incoming->frame(), (gfx::Rect { 0, 0.75 * kHeroHeight, 375, kHeroHeight }));

    // The incoming page's parallax is the part of the row still to come, 0.75. The outgoing page
    // fades its overlay by the part already covered, 0.25, and darkens its mask by the same
    // amount.
    EXPECT_FLOAT_EQ(incoming->infoViewParallaxOffsetPercentage(), 0.75f);
    EXPECT_FLOAT_EQ(incoming->infoViewAlphaPercentage(), 1);
    EXPECT_FLOAT_EQ(incoming->fadeMaskViewAlphaPercentage(), 0);
    EXPECT_FLOAT_EQ(current->infoViewParallaxOffsetPercentage(), 0);
    EXPECT_FLOAT_EQ(current->infoViewAlphaPercentage(), 0.75f);
    EXPECT_FLOAT_EQ(current->fadeMaskViewAlphaPercentage(), 0.25f);

    // The pages apply them: the incoming overlay rises by 0.42 of the page per parallax unit, the
    // current mask darkens 1.2 times the mask value.
    EXPECT_NEAR(incoming->infoView()->frame().minY(), -0.42 * kHeroHeight * 0.75, 1e-6);
    // The overlay is shifted up by 94.5 points, 0.42 of 300 times 0.75, and not resized.
    EXPECT_EQ(incoming->infoView()->frame().size, (gfx::Size { 375, kHeroHeight }));
    EXPECT_DOUBLE_EQ(current->infoView()->alpha(), 0.75);
    EXPECT_NEAR(current->fadeMaskView()->alpha(), 0.3, 1e-6);
    EXPECT_DOUBLE_EQ(current->infoView()->frame().minY(), 0);

    // Back on a whole row nothing is raised or darkened.
    moveListTo(2);
    // Reaching row 2 also rotates the pages, so a page that was raised or darkened at 1.25 has to
    // be reset in its new role.
    for (const auto& page : container()->heroViews()) {
        EXPECT_DOUBLE_EQ(page->infoView()->frame().minY(), 0);
        EXPECT_DOUBLE_EQ(page->fadeMaskView()->alpha(), 0);
    }
}

TEST_F(HomeHeroCarouselTest, FeedsOfAnyLengthFillThePagesAndAnEmptyOneLeavesThemEmpty)
{
    // Items are counted round the feed. With two items the previous page starts on item 2 modulo
    // 2, "Show 0", and after one row the next page wraps to it too. With one item the three pages
    // repeat it.
    const struct {
        int items;
        std::vector<std::string> atStart;
        std::vector<std::string> afterOneRow;
    } cases[] = {
        { 1, { "Show 0", "Show 0", "Show 0" }, { "Show 0", "Show 0", "Show 0" } },
        { 2, { "Show 0", "Show 0", "Show 1" }, { "Show 0", "Show 1", "Show 0" } },
        { 0, { "", "", "" }, { "", "", "" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items);
        makeHero(c.items);
        EXPECT_EQ(pages(), c.atStart);
        controller->scrollViewWillBeginDragging(*list);
        moveListTo(0.8);
        controller->scrollViewDidEndDragging(*list, false);
        // Long enough for the snap to row 1 and for the clip start after it, so that is exercised
        // for the empty feed as well.
        loop.runFor(1.0);
        EXPECT_EQ(pages(), c.afterOneRow);
        // Back to the top, pulled down past it (an item position below 0) and back.
        moveListTo(0);
        moveListTo(-0.3);
        // The position is rounded down, not towards zero: -0.3 gives -1, an index outside the
        // feed. Returning to 0 has to bring the first item back, or an empty page for the empty
        // feed.
        EXPECT_EQ(container()->currentObjectIndex(), -1);
        moveListTo(0);
        EXPECT_EQ(container()->currentObjectIndex(), 0);
        EXPECT_EQ(container()->currentView()->description(), c.atStart[1]);
    }
}

TEST_F(HomeHeroCarouselTest, WithoutARowHeightScrollEventsAreIgnoredUntilARowCanBeMeasured)
{
    makeHero(6, /*rows=*/0);
    // The offset is divided by the row height to get an item position. With a height of 0 there is
    // no such position, so the pages stay at 0.
    moveListTo(0.5);
    EXPECT_DOUBLE_EQ(controller->homeFeedItemHeight(), 0);
    EXPECT_DOUBLE_EQ(container()->yOffset(), 0);
    controller->scrollViewWillBeginDragging(*list);
    controller->scrollViewDidEndDragging(*list, false);
    controller->scrollViewDidEndSwipeGesture(*list, CRVNHomeScrollDirectionForward);
    loop.runFor(1.0);
    // The drag and the swipe had no row to aim for, so none of the calls above may start a snap.
    EXPECT_EQ(ui::AnimationEngine::shared().animationCount(), 0u);

    // Rows arrive: the first scroll event measures one.
    makeHero(6);
    // This is a new controller that has seen no drag, so the height can only have been measured
    // during the scroll event itself.
    moveListTo(0.5);
    EXPECT_DOUBLE_EQ(controller->homeFeedItemHeight(), kRow);
    EXPECT_DOUBLE_EQ(container()->yOffset(), 0.5);
}

TEST_F(HomeHeroCarouselTest, SettersRoundDownAtSixDecimals)
{
    makeHero(3);
    // Rounding to the nearest would give 200.123457 here and 10.000001 for the next value. The
    // negative one shows that down means away from zero: cutting the digits off would leave
    // -1.234567.
    controller->setHomeFeedItemHeight(200.1234569);
    controller->setInitialYPos(10.0000009);
    controller->setLastYPos(-1.2345678);
    EXPECT_DOUBLE_EQ(controller->homeFeedItemHeight(), 200.123456);
    EXPECT_DOUBLE_EQ(controller->initialYPos(), 10);
    EXPECT_DOUBLE_EQ(controller->lastYPos(), -1.234568);
}

TEST_F(HomeHeroCarouselTest, ATapIsReportedAfterThreeHundredthsOfASecondWithItsClick)
{
    makeHero(3);
    auto window = ui::Window::create({ 0, 0, 375, 667 });
    // The tap is delivered through the key window, so the hero's parent has to be in it and laid
    // out first.
    window->addSubview(superview);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    auto& telemetry = QMTelemetryTracker::sharedManager();
    // The tracker is shared and may already hold events from other tests, so only those queued
    // after this count are looked at.
    const size_t firstEvent = telemetry.appEventsQueue().size();
    auto clicks = [&] {
        std::vector<json> found;
        const auto& queue = telemetry.appEventsQueue();
        // An event's fields are the value of the first member of its dictionary; the key above
        // them is dropped.
        for (size_t i = firstEvent; i < queue.size(); ++i)
            found.push_back(queue[i]->toMutableDictionary().begin().value());
        return found;
    };

    ui::TestDriver driver;
    ASSERT_TRUE(driver.tapAtPoint({ 100, 100 }));
    // At 0.02 seconds the tap is still held back; the next 0.01 completes the 0.03 after which it
    // is reported.
    loop.runFor(0.02);
    EXPECT_TRUE(delegate->selected.empty());
    loop.runFor(0.01);
    EXPECT_EQ(delegate->selected, (std::vector<std::string> { "Show 0" }));
    auto reported = clicks();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].value("event_type", ""), "click");
    EXPECT_EQ(reported[0].value("page_name", ""), "crv:home");
    EXPECT_EQ(reported[0].value("site_section_level2", ""), "crv:home");
    // The whole object is compared, so an extra field would fail as well as a wrong one.
    EXPECT_EQ(reported[0]["click"], (json { { "element_type", "cell" }, { "title", "Show 0" } }));

    // A page without an item, and one whose content has no name: no title.
    container()->currentView()->updateHeroInfoWithFeedItem(nullptr);
    // Called directly, the report is made at once. The 0.03 second wait belongs to the tap, which
    // is why the loop is not run here.
    container()->currentView()->selectedDelegate();
    container()->currentView()->updateHeroInfoWithFeedItem(
        std::make_shared<QMFeedItem>(json { { "id", "x" }, { "type", "Show" }, { "content", { { "id", "nameless" } } } }));
    container()->currentView()->selectedDelegate();
    reported = clicks();
    ASSERT_EQ(reported.size(), 3u);
    for (size_t i = 1; i < 3; ++i)
        EXPECT_EQ(reported[i]["click"], (json { { "element_type", "cell" } }));

    // A delegate that does not answer gets nothing, and no click is recorded.
    delegate->answersSelection = false;
    container()->currentView()->selectedDelegate();
    EXPECT_EQ(clicks().size(), 3u);
    // The three are the tap, the page without an item and the nameless one: a missing title does
    // not keep the delegate from being told.
    EXPECT_EQ(delegate->selected.size(), 3u);
}

TEST_F(HomeHeroCarouselTest, AuthenticationAndApplicationStateReachThePages)
{
    // The feed's own shows carry no access level, so a locked one is put on the current page by
    // hand.
    makeHero(3);
    // A locked show on the current page.
    container()->currentView()->updateHeroInfoWithFeedItem(std::make_shared<QMFeedItem>(
        json { { "id", "x" }, { "type", "Show" }, { "content", { { "id", "locked" }, { "name", "Locked" }, { "accesslevel", "1" } } } }));
    const auto& badge = container()->currentView()->infoView()->lockView();
    controller->setIsUserAuthenticated(false);
    // The badge's change is queued and then fades, so its alpha is read only after the loop has
    // run.
    loop.runFor(0.3);
    EXPECT_DOUBLE_EQ(badge->alpha(), 1);
    controller->setIsUserAuthenticated(true);
    loop.runFor(0.3);
    EXPECT_DOUBLE_EQ(badge->alpha(), 0);

    // Without a clip the application's state changes nothing; with the controller gone nobody hears.
    auto& center = fnd::NotificationCenter::defaultCenter();
    center.postNotificationName(kAppDelegateWillResignActiveNotification);
    center.postNotificationName(kAppDelegateDidBecomeActiveNotification);
    EXPECT_EQ(container()->currentView()->previewPlayerView()->status(), CRVNVideoPlayerViewStatusIdle);
    std::weak_ptr<CRVNHomeHeroController> gone = controller;
    controller.reset();
    list->setDelegate({});
    // The test and the list have both let go, so an expired pointer shows that the notification
    // center does not keep the controller alive. The last post then must not reach it. From here
    // on container() cannot be used, since it goes through the controller.
    EXPECT_TRUE(gone.expired());
    center.postNotificationName(kAppDelegateDidBecomeActiveNotification);
}
