#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/WorkQueue.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

TEST(RunLoopTest, PostedTasksRunInPostingOrderBeforeDueTimers)
{
    fnd::testing::ManualRunLoop loop;
    std::vector<std::string> order;
    loop.loop().postAfter(0s, [&] { order.push_back("delayed"); });
    loop.loop().post([&] { order.push_back("a"); });
    loop.loop().post([&] { order.push_back("b"); });
    loop.runUntilIdle();
    EXPECT_EQ(order, (std::vector<std::string> { "a", "b", "delayed" }));
}

TEST(RunLoopTest, TimersDueAtTheSameInstantFireInSchedulingOrder)
{
    fnd::testing::ManualRunLoop loop;
    std::vector<int> order;
    for (int i = 0; i < 5; ++i)
        fnd::Timer::scheduledTimerWithTimeInterval(2s, /*repeats=*/false, [&order, i](fnd::Timer&) { order.push_back(i); });
    loop.runFor(1999ms);
    EXPECT_TRUE(order.empty());
    loop.runFor(1ms);
    EXPECT_EQ(order, (std::vector<int> { 0, 1, 2, 3, 4 }));
}

TEST(RunLoopTest, RepeatingTimerKeepsItsRhythmUntilInvalidated)
{
    fnd::testing::ManualRunLoop loop;
    std::vector<double> firedAt;
    auto start = loop.now();
    auto timer = fnd::Timer::scheduledTimerWithTimeInterval(10s, /*repeats=*/true, [&](fnd::Timer& t) {
        firedAt.push_back(fnd::toSeconds(loop.now() - start));
        if (firedAt.size() == 3)
            t.invalidate();
    });
    loop.runFor(100s);
    EXPECT_EQ(firedAt, (std::vector<double> { 10, 20, 30 }));
    EXPECT_FALSE(timer->isValid());
}

TEST(RunLoopTest, OneShotTimerIsInvalidBeforeItsBlockRunsSoTheBlockMayScheduleAnother)
{
    fnd::testing::ManualRunLoop loop;
    int fired = 0;
    std::shared_ptr<fnd::Timer> second;
    auto first = fnd::Timer::scheduledTimerWithTimeInterval(1s, /*repeats=*/false, [&](fnd::Timer& t) {
        EXPECT_FALSE(t.isValid());
        ++fired;
        second = fnd::Timer::scheduledTimerWithTimeInterval(1s, false, [&](fnd::Timer&) { ++fired; });
    });
    loop.runFor(1s);
    EXPECT_EQ(fired, 1);
    loop.runFor(1s);
    EXPECT_EQ(fired, 2);
}

TEST(RunLoopTest, CancelledDelayedCallAndInvalidatedTimerNeverRun)
{
    fnd::testing::ManualRunLoop loop;
    int ran = 0;
    auto call = loop.loop().postAfter(5s, [&] { ++ran; });
    auto timer = fnd::Timer::scheduledTimerWithTimeInterval(5s, true, [&](fnd::Timer&) { ++ran; });
    call->cancel();
    timer->invalidate();
    loop.runFor(60s);
    EXPECT_EQ(ran, 0);
}

TEST(RunLoopTest, WorkerResultIsWaitedForWithoutMovingTheClock)
{
    fnd::testing::ManualRunLoop loop;
    auto before = loop.now();
    int result = 0;
    fnd::WorkQueue::background().asyncThenMain([] { return 42; }, [&](int value) {
        EXPECT_TRUE(fnd::isMainThread());
        result = value;
    });
    EXPECT_TRUE(loop.runUntilIdle());
    EXPECT_EQ(result, 42);
    EXPECT_EQ(loop.now(), before);
}

TEST(RunLoopTest, RunUntilJumpsToTheNextTimerWhenNothingElseCanHappen)
{
    fnd::testing::ManualRunLoop loop;
    bool done = false;
    loop.loop().postAfter(3600s, [&] { done = true; });
    EXPECT_TRUE(loop.runUntil([&] { return done; }, 2h));
}

// Outside work that is slow at each step of the clock does not run the loop out of its real budget:
// the budget bounds one wait, counted again after each move of the clock.
TEST(RunLoopTest, TheRealBudgetBoundsEachWaitForOutsideWorkNotTheWholeRun)
{
    fnd::testing::ManualRunLoop loop;
    int answered = 0;
    std::function<void()> step = [&] {
        fnd::WorkQueue::background().asyncThenMain([] {
            std::this_thread::sleep_for(250ms); // a slow decoder or server
            return 1;
        }, [&](int value) {
            answered += value;
            if (answered < 8)
                loop.loop().postAfter(1s, step);
        });
    };
    loop.loop().postAfter(1s, step);
    // Together the answers take longer than one budget; each comes well within it, even on a busy
    // machine.
    EXPECT_TRUE(loop.loop().runUntil([&] { return answered == 8; }, 1h, 1500ms));

    // Work that never answers still ends the run once one budget has gone by.
    std::promise<void> release;
    auto released = release.get_future().share();
    fnd::WorkQueue::background().asyncThenMain([released] { released.wait(); return 0; }, [](int) {});
    EXPECT_FALSE(loop.loop().runUntil([] { return false; }, 1h, 50ms));
    release.set_value();
    loop.runUntilIdle();
}

// Outside work posts its result and then ends: a result posted after the loop last ran its tasks,
// by work that has ended when the loop looks, is run before the loop takes itself for idle (and,
// on a manual clock, before it gives up or moves the clock).
TEST(RunLoopTest, AResultPostedAsItsWorkEndsIsRunBeforeTheLoopIsIdle)
{
    fnd::testing::ManualRunLoop loop;
    bool ran = false, posted = false;
    const auto before = loop.now();
    EXPECT_TRUE(loop.loop().runUntil([&] {
        if (!posted) {
            posted = true;
            // Between the loop's turn and its look at the work under way.
            std::thread([&, pending = loop.loop().beginPendingWork()]() mutable {
                loop.loop().post([&] { ran = true; });
                pending.end();
            }).join();
        }
        return ran;
    }));
    EXPECT_EQ(loop.now(), before);
}

// Timed work slower than its interval (frames that take longer to draw than the display's rate)
// keeps becoming due; the caller still gets to see what it waits for between passes.
TEST(RunLoopTest, TimedWorkSlowerThanItsIntervalStillLetsTheCallerSeeItsCondition)
{
    fnd::RunLoop loop;
    int frames = 0;
    // Each frame is due a millisecond after the one before, as a display's rhythm has it, and takes
    // three to draw: the next one is always late.
    auto due = loop.now();
    std::function<void()> frame = [&] {
        std::this_thread::sleep_for(3ms);
        due += 1ms;
        if (++frames < 500)
            loop.postAfter(due - loop.now(), frame);
    };
    loop.postAfter(0ms, frame);
    bool waitedFor = false;
    loop.postAfter(20ms, [&] { waitedFor = true; });
    int framesWhenSeen = -1;
    EXPECT_TRUE(loop.runUntil([&] {
        if (waitedFor && framesWhenSeen < 0)
            framesWhenSeen = frames;
        return waitedFor;
    }, 60s, 30s));
    EXPECT_LT(framesWhenSeen, 400);
}

// A request's completion waiting in the queue holds the request's pending work: a reset drops it,
// the pending work ends, and neither the reset nor the end waits on the other.
TEST(RunLoopTest, AResetDropsWaitingWorkThatHoldsPendingWork)
{
    fnd::RunLoop loop;
    for (bool delayed : { false, true }) {
        SCOPED_TRACE(delayed);
        bool ran = false;
        auto task = [pending = std::make_shared<fnd::PendingWork>(loop.beginPendingWork()), &ran] { ran = true; };
        if (delayed)
            loop.postAfter(1s, std::move(task));
        else
            loop.post(std::move(task));
        ASSERT_EQ(loop.pendingWorkCount(), 1);
        loop.reset();
        EXPECT_EQ(loop.pendingWorkCount(), 0);
        EXPECT_TRUE(loop.runUntilIdle());
        EXPECT_FALSE(ran);
    }
}
