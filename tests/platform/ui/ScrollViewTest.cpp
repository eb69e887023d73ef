/*
 * Drives a scroll view with synthetic touches and a run loop that the tests step themselves, so
 * drags, coasting and animations can be inspected part way. The fixture shows a 300 by 400 view
 * over 2000 points of content, and a recording delegate logs the callbacks in order. A typical
 * test drags, runs the loop until the view rests, then compares the offset and the log. Other
 * tests move the offset from code or send single touches to see the state while the finger is
 * still down.
 */
#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/ListTestDriver.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace ui;

namespace {

// Records the delegate's callbacks (scrolls are counted, not listed, to keep sequences readable).
class RecordingScrollDelegate : public ScrollViewDelegate {
public:
    void scrollViewDidScroll(ScrollView&) override
    {
        ++scrolls;
        // Only neighbouring scrolls collapse into one entry. A flick still logs DidScroll twice,
        // because the release events fall between the dragging and the coasting.
        if (events.empty() || events.back() != "DidScroll")
            events.push_back("DidScroll");
    }
    void scrollViewWillBeginDragging(ScrollView&) override { events.push_back("WillBeginDragging"); }
    void scrollViewWillEndDragging(ScrollView&, gfx::Point velocity, gfx::Point& target) override
    {
        events.push_back("WillEndDragging");
        releaseVelocity = velocity;
        // The target is passed by reference, so writing to it changes where the view will come to
        // rest. plannedTarget is taken afterwards and holds the final choice, whether overridden
        // or not.
        if (overrideTarget)
            target = *overrideTarget;
        plannedTarget = target;
    }
    void scrollViewDidEndDragging(ScrollView&, bool decelerate) override
    {
        events.push_back(decelerate ? "DidEndDragging(decelerate)" : "DidEndDragging");
    }
    void scrollViewWillBeginDecelerating(ScrollView&) override { events.push_back("WillBeginDecelerating"); }
    void scrollViewDidEndDecelerating(ScrollView&) override { events.push_back("DidEndDecelerating"); }
    void scrollViewDidEndScrollingAnimation(ScrollView&) override { events.push_back("DidEndScrollingAnimation"); }
    std::shared_ptr<View> viewForZoomingInScrollView(ScrollView&) override { return zoomView; }

    std::vector<std::string> events;
    int scrolls = 0;
    gfx::Point releaseVelocity;
    gfx::Point plannedTarget;
    std::optional<gfx::Point> overrideTarget;
    std::shared_ptr<View> zoomView;
};

using Events = std::vector<std::string>;

class ScrollViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application object is shared by the whole process, so it is reset before the window
        // is made as well as after the test, keeping one test's state out of the next.
        Application::sharedApplication().reset();
        window = Window::create({ 0, 0, 375, 667 });
        window->makeKeyAndVisible();
        scrollView = ScrollView::create({ 0, 0, 300, 400 });
        // The content is as wide as the view, which leaves only vertical travel, from 0 to 2000 -
        // 400 = 1600.
        scrollView->setContentSize({ 300, 2000 });
        scrollView->setDelegate(delegate);
        window->addSubview(scrollView);
    }
    void TearDown() override { Application::sharedApplication().reset(); }

    // Waits for both kinds of movement, coasting after a drag and animation started from code. The
    // ten-second limit keeps a view that never settles from hanging the test; the limit is not
    // checked here, so such a view shows up in the assertions that follow.
    void runUntilAtRest()
    {
        loop.runUntil([&] { return !scrollView->isDecelerating() && !scrollView->isScrollAnimating(); }, std::chrono::seconds(10));
    }

    // Declared first, so it is built before the window, view and delegate and destroyed after
    // them.
    fnd::testing::ManualRunLoop loop;
    std::shared_ptr<Window> window;
    std::shared_ptr<ScrollView> scrollView;
    std::shared_ptr<RecordingScrollDelegate> delegate = std::make_shared<RecordingScrollDelegate>();
};

TEST_F(ScrollViewTest, ADragMovesTheContentWithTheFingerAfterTheStartThreshold)
{
    // The hold before release lets the finger's speed die away, so the drag ends without coasting
    // and the offset is exactly what the finger moved.
    listdriver::drag(*window, { 150, 300 }, { 150, 150 }, 0.5, /*hold=*/0.2);
    // The first 10 points only begin the pan.
    EXPECT_DOUBLE_EQ(scrollView->contentOffset().y, 140);
    EXPECT_EQ(delegate->events, (Events { "WillBeginDragging", "DidScroll", "WillEndDragging", "DidEndDragging" }));
    EXPECT_FALSE(scrollView->isDragging());
    EXPECT_FALSE(scrollView->isDecelerating());
}

TEST_F(ScrollViewTest, AFlickDeceleratesOnTheClockToTheProjectedTargetWithCallbacksInOrder)
{
    // With no hold the finger leaves at about 150 / 0.1 = 1500 points per second. It moves up
    // while the offset grows, so the reported velocity is positive.
    listdriver::drag(*window, { 150, 350 }, { 150, 200 }, 0.1);
    ASSERT_TRUE(scrollView->isDecelerating());
    EXPECT_GT(delegate->releaseVelocity.y, 1000); // content moving down the page, in points per second
    double releasedAt = scrollView->contentOffset().y;
    gfx::Point target = delegate->plannedTarget;
    EXPECT_GT(target.y, releasedAt + 300);

    loop.runFor(0.25);
    double partWay = scrollView->contentOffset().y;
    EXPECT_GT(partWay, releasedAt);
    EXPECT_LT(partWay, target.y);
    EXPECT_TRUE(scrollView->isDecelerating());

    runUntilAtRest();
    // The resting point must equal the target announced at release exactly, not merely come near
    // it.
    EXPECT_EQ(scrollView->contentOffset(), target);
    EXPECT_EQ(delegate->events, (Events { "WillBeginDragging", "DidScroll", "WillEndDragging", "DidEndDragging(decelerate)",
                                    "WillBeginDecelerating", "DidScroll", "DidEndDecelerating" }));
}

TEST_F(ScrollViewTest, DecelerationStopsAtTheEndOfTheContentAndTheDelegateMayMoveTheTarget)
{
    scrollView->setContentOffset({ 0, 1500 });
    // The finger alone asks for 1500 + 190 = 1690, beyond the 1600 limit, so the view has to
    // settle back to the end.
    listdriver::drag(*window, { 150, 350 }, { 150, 150 }, 0.1);
    runUntilAtRest();
    EXPECT_EQ(scrollView->contentOffset(), (gfx::Point { 0, 1600 })); // 2000 - 400

    delegate->overrideTarget = gfx::Point { 0, 1000 };
    listdriver::drag(*window, { 150, 150 }, { 150, 350 }, 0.1);
    runUntilAtRest();
    EXPECT_EQ(scrollView->contentOffset(), (gfx::Point { 0, 1000 }));

    // Content that shrinks while the view coasts (a loading row replaced by a shorter last page):
    // the view comes back to the new end before it rests, and says so once.
    delegate->overrideTarget.reset();
    // The override is dropped and the log emptied first, so that this coast picks its own target
    // and the count below covers it alone.
    delegate->events.clear();
    listdriver::drag(*window, { 150, 350 }, { 150, 150 }, 0.1);
    ASSERT_TRUE(scrollView->isDecelerating());
    // The drag has taken the offset from 1000 to about 1190, so the new limit of 900 already lies
    // behind the view while it is still moving.
    scrollView->setContentSize({ 300, 1300 });
    loop.runFor(0.6);
    EXPECT_LE(scrollView->contentOffset().y, 905); // at the new end, not coasting on past it
    runUntilAtRest();
    EXPECT_EQ(scrollView->contentOffset(), (gfx::Point { 0, 900 })); // 1300 - 400
    // Turning back to the new end must not report the abandoned coast as a separate finish.
    EXPECT_EQ(std::count(delegate->events.begin(), delegate->events.end(), "DidEndDecelerating"), 1);
}

TEST_F(ScrollViewTest, PagingSnapsToTheNearestPageOrOnePageInTheFlingsDirection)
{
    // Three pages of 300 points each, so the offset runs from 0 to 600.
    scrollView->setContentSize({ 900, 400 });
    scrollView->setPagingEnabled(true);
    struct Case {
        const char* name;
        double startPage;
        double fingerFrom, fingerTo, duration, hold;
        double expectedOffset;
    };
    // Travel counts after the 10-point threshold. From 250 to 80 is 170 - 10 = 160, over half of
    // 300, so the page turns; from 250 to 150 leaves 90 and it falls back. The quick flicks cover
    // just 60 points and turn the page by speed alone, and the 270-point fling still turns only
    // one.
    const Case cases[] = {
        { "slow drag past half way", 0, 250, 80, 0.5, 0.2, 300 },
        { "slow drag short of half way", 0, 250, 150, 0.5, 0.2, 0 },
        { "quick short flick forward", 0, 200, 130, 0.05, 0, 300 },
        { "quick short flick back", 1, 100, 170, 0.05, 0, 0 },
        { "long fling moves one page only", 0, 290, 10, 0.1, 0, 300 },
        { "no page past the last", 2, 250, 20, 0.1, 0, 600 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Setting the offset can itself log a scroll, so the log is cleared after it.
        scrollView->setContentOffset({ c.startPage * 300, 0 });
        delegate->events.clear();
        listdriver::drag(*window, { c.fingerFrom, 200 }, { c.fingerTo, 200 }, c.duration, c.hold);
        runUntilAtRest();
        EXPECT_DOUBLE_EQ(scrollView->contentOffset().x, c.expectedOffset);
        EXPECT_DOUBLE_EQ(scrollView->contentOffset().y, 0);
        ASSERT_FALSE(delegate->events.empty());
        // Even the slow, held drags must finish with DidEndDecelerating, because settling on a
        // page goes through the same callbacks as coasting.
        if (c.expectedOffset != scrollView->contentOffset().x || delegate->events.back() != "DidEndDecelerating")
            ADD_FAILURE() << "last event " << delegate->events.back();
    }
}

TEST_F(ScrollViewTest, PullingPastTheTopRubberBandsAndBouncesBack)
{
    listdriver::drag(*window, { 150, 100 }, { 150, 300 }, 0.5, /*hold=*/0.2);
    // Well short of the 190 points the finger travelled after the threshold.
    EXPECT_FALSE(delegate->events.empty());
    // The finger was held still before release, yet a deceleration begins: the offset lies outside
    // the range and has to return.
    EXPECT_EQ(delegate->events.back(), "WillBeginDecelerating");
    // This is the release target rather than the distance pulled, and it must be the top edge.
    double overshoot = delegate->plannedTarget.y;
    EXPECT_EQ(overshoot, 0);
    runUntilAtRest();
    EXPECT_EQ(scrollView->contentOffset(), (gfx::Point { 0, 0 }));
    EXPECT_EQ(delegate->events.back(), "DidEndDecelerating");
}

TEST_F(ScrollViewTest, PullingPastTheTopWithoutBouncesStopsAtTheEdge)
{
    scrollView->setBounces(false);
    // The touches are sent one by one so that the offset can be checked after each move, while the
    // finger is down.
    int touch = window->beginTouch({ 150, 100 });
    for (int y = 110; y <= 300; y += 10) {
        loop.runFor(1.0 / 60);
        window->moveTouch(touch, { 150, static_cast<double>(y) });
        EXPECT_EQ(scrollView->contentOffset().y, 0);
    }
    window->endTouch(touch, { 150, 300 });

    scrollView->setBounces(true);
    touch = window->beginTouch({ 150, 100 });
    for (int y = 110; y <= 300; y += 10) {
        loop.runFor(1.0 / 60);
        window->moveTouch(touch, { 150, static_cast<double>(y) });
    }
    double offset = scrollView->contentOffset().y;
    // Following the finger fully would give 200 - 10 = 190 points past the top. The bounds show
    // that the content gives way, but by less than the finger travels.
    EXPECT_LT(offset, -20);
    EXPECT_GT(offset, -190);
    window->endTouch(touch, { 150, 300 });
}

TEST_F(ScrollViewTest, ScrollingDisabledIgnoresDragsButCodeStillMovesTheContent)
{
    scrollView->setScrollEnabled(false);
    listdriver::drag(*window, { 150, 300 }, { 150, 100 }, 0.2);
    EXPECT_EQ(scrollView->contentOffset().y, 0);
    // A disabled view must not even announce the start of a drag.
    EXPECT_TRUE(delegate->events.empty());
    scrollView->setContentOffset({ 0, 50 });
    EXPECT_EQ(delegate->events, (Events { "DidScroll" }));
}

TEST_F(ScrollViewTest, AnimatedSetContentOffsetEasesOverItsDurationAndReportsTheEndOfTheAnimation)
{
    scrollView->setContentOffset({ 0, 600 }, /*animated=*/true);
    EXPECT_TRUE(scrollView->isScrollAnimating());
    // The call itself moves nothing; the offset changes only as the loop runs.
    EXPECT_EQ(scrollView->contentOffset().y, 0);
    // The wide bounds leave room for the easing curve and frame timing. The next step brings the
    // total to 0.35 seconds, by which the animation must be over.
    loop.runFor(0.15);
    EXPECT_GT(scrollView->contentOffset().y, 100);
    EXPECT_LT(scrollView->contentOffset().y, 500);
    loop.runFor(0.2);
    EXPECT_EQ(scrollView->contentOffset().y, 600);
    EXPECT_FALSE(scrollView->isScrollAnimating());
    EXPECT_EQ(delegate->events, (Events { "DidScroll", "DidEndScrollingAnimation" }));
    // The log merges repeated scrolls, so the counter is what proves that the content moved in
    // many small steps instead of one jump.
    EXPECT_GT(delegate->scrolls, 10);

    // A drag stops a running animation where it is.
    scrollView->setContentOffset({ 0, 0 }, /*animated=*/true);
    loop.runFor(0.1);
    int touch = window->beginTouch({ 150, 200 });
    // Fifty points is past the start threshold, so this becomes a drag and takes over from the
    // animation. Cancelling the touch then must neither resume the animation nor start a coast.
    window->moveTouch(touch, { 150, 150 });
    window->cancelTouch(touch);
    double stoppedAt = scrollView->contentOffset().y;
    loop.runFor(1);
    EXPECT_EQ(scrollView->contentOffset().y, stoppedAt);
}

TEST_F(ScrollViewTest, ContentInsetsWidenTheScrollableRange)
{
    scrollView->setContentInset({ 50, 0, 100, 0 });
    EXPECT_EQ(scrollView->minimumContentOffset(), (gfx::Point { 0, -50 }));
    // The top inset lowers the minimum to -50, and the bottom inset raises the maximum to 2000 -
    // 400 + 100 = 1700.
    EXPECT_EQ(scrollView->maximumContentOffset(), (gfx::Point { 0, 1700 }));
    scrollView->setContentOffset({ 0, 1650 });
    listdriver::drag(*window, { 150, 350 }, { 150, 100 }, 0.1);
    runUntilAtRest();
    EXPECT_EQ(scrollView->contentOffset().y, 1700);
}

TEST_F(ScrollViewTest, ZoomScalesTheZoomingViewWithinTheLimits)
{
    auto image = View::create({ 0, 0, 300, 200 });
    scrollView->addSubview(image);
    scrollView->setContentSize({ 300, 200 });
    // Set before any zoom, because the view to be scaled comes from the delegate.
    delegate->zoomView = image;
    scrollView->setMinimumZoomScale(1);
    scrollView->setMaximumZoomScale(3);
    scrollView->setZoomScale(2);
    EXPECT_EQ(scrollView->zoomScale(), 2);
    EXPECT_EQ(scrollView->contentSize(), (gfx::Size { 600, 400 }));
    EXPECT_EQ(image->frame(), (gfx::Rect { 0, 0, 600, 400 }));
    // Out-of-range scales are clamped, 10 to 3 and 0.2 to 1. The content size returning to 300 by
    // 200 shows that it is worked out from the unzoomed size and does not drift over successive
    // zooms.
    scrollView->setZoomScale(10);
    EXPECT_EQ(scrollView->zoomScale(), 3);
    scrollView->setZoomScale(0.2);
    EXPECT_EQ(scrollView->zoomScale(), 1);
    EXPECT_EQ(scrollView->contentSize(), (gfx::Size { 300, 200 }));
}

TEST_F(ScrollViewTest, AHorizontalListLeavesVerticalDragsToTheListAroundIt)
{
    auto outer = scrollView;
    // The inner list spans y 100 to 200 and has only horizontal travel, 1200 - 300 = 900 points.
    // Both drags start inside it, so their direction decides which view scrolls.
    auto inner = ScrollView::create({ 0, 100, 300, 100 });
    inner->setContentSize({ 1200, 100 });
    outer->addSubview(inner);

    listdriver::drag(*window, { 150, 150 }, { 150, 50 }, 0.3, /*hold=*/0.2);
    EXPECT_EQ(inner->contentOffset(), (gfx::Point { 0, 0 }));
    EXPECT_GT(outer->contentOffset().y, 50);

    // Without this the outer view would still be scrolled by about 90 points, and the inner list
    // would no longer lie under the next touch at y 150.
    outer->setContentOffset({ 0, 0 });
    listdriver::drag(*window, { 250, 150 }, { 50, 150 }, 0.3, /*hold=*/0.2);
    EXPECT_GT(inner->contentOffset().x, 150);
    EXPECT_EQ(outer->contentOffset().y, 0);
}

} // namespace
