/*
 * Tests promises whose callbacks run from the main queue, which each test drives by hand through a
 * ManualRunLoop. Settling a promise only schedules its callbacks, so expectations before and after
 * running the loop show what was delivered and when. The cases cover chains of handlers with
 * different return types, the path of an error, settling from other threads, and combining several
 * promises with all(). Callbacks capture locals by reference, so the loop has to run while those
 * locals are alive.
 */
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/Promise.h"
#include "platform/foundation/WorkQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The code 7 returns as a value in the recover test.
const fnd::Error kFailure { "ExampleErrorDomain", 7 };

TEST(PromiseTest, ChainPassesValuesThroughValuesResultsAndPromises)
{
    fnd::testing::ManualRunLoop loop;
    std::vector<std::string> steps;
    auto [pendingInner, innerResolver] = fnd::Promise<std::string>::pending();
    // clang 14 lets no lambda capture a structured binding.
    auto inner = pendingInner;
    std::optional<std::string> final;

    // The value goes from 20 to 21, which selects the pending inner promise; once that gives
    // "four", its length 4 becomes the text "4". The rejected branch is there for any other value
    // and would cut the chain short.
    fnd::Promise<int>([](fnd::Resolver<int> resolver) { resolver.resolve(20); })
        .then([&](int value) { steps.push_back("value"); return value + 1; })
        .then([&](int value) { steps.push_back("promise"); return value == 21 ? inner : fnd::Promise<std::string>::rejected(kFailure); })
        .then([&](const std::string& text) -> fnd::Result<size_t> { steps.push_back("result"); return text.size(); })
        .then([&](size_t size) { steps.push_back("void"); final = std::to_string(size); })
        .then([&] { steps.push_back("after-void"); });

    loop.runUntilIdle();
    EXPECT_EQ(steps, (std::vector<std::string> { "value", "promise" })); // waits for the inner promise
    innerResolver.resolve("four");
    loop.runUntilIdle();
    EXPECT_EQ(steps, (std::vector<std::string> { "value", "promise", "result", "void", "after-void" }));
    EXPECT_EQ(final, "4");
}

TEST(PromiseTest, RejectionSkipsEveryThenAndReachesCatch)
{
    fnd::testing::ManualRunLoop loop;
    // Holds a function rather than a finished promise, so each promise is created only when its
    // own row runs.
    struct Case {
        const char* name;
        std::function<fnd::Promise<int>()> make;
    };
    const Case cases[] = {
        { "rejected by the resolver", [] { return fnd::Promise<int>([](fnd::Resolver<int> r) { r.reject(kFailure); }); } },
        { "rejected factory", [] { return fnd::Promise<int>::rejected(kFailure); } },
        { "Result error from a handler", [] { return fnd::Promise<int>::resolved(1).then([](int) -> fnd::Result<int> { return kFailure; }); } },
        { "rejected inner promise", [] { return fnd::Promise<int>::resolved(1).then([](int) { return fnd::Promise<int>::rejected(kFailure); }); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int thens = 0;
        std::optional<fnd::Error> caught;
        bool done = false;
        // The error passes both then handlers untouched. Once catchError has handled it, the chain
        // counts as fulfilled again, so the last handler runs.
        c.make()
            .then([&](int v) { ++thens; return v; })
            .then([&](int) { ++thens; })
            .catchError([&](const fnd::Error& error) { caught = error; })
            .then([&] { done = true; });
        loop.runUntilIdle();
        EXPECT_EQ(thens, 0);
        EXPECT_EQ(caught, kFailure);
        EXPECT_TRUE(done);
    }
}

TEST(PromiseTest, CallbacksRunOnTheMainQueueNeverInsideResolve)
{
    fnd::testing::ManualRunLoop loop;
    auto [promise, resolver] = fnd::Promise<int>::pending();
    int seen = 0;
    promise.then([&](int v) { seen = v; });
    resolver.resolve(5);
    // Still zero although the promise is settled, because the loop has not run yet.
    EXPECT_EQ(seen, 0);
    resolver.resolve(6); // the first outcome wins
    resolver.reject(kFailure);
    loop.runUntilIdle();
    EXPECT_EQ(seen, 5);

    // Added after settling: still posted, not called at once.
    promise.then([&](int v) { seen = v * 2; });
    EXPECT_EQ(seen, 5);
    loop.runUntilIdle();
    EXPECT_EQ(seen, 10);
    EXPECT_TRUE(promise.isFulfilled());
}

TEST(PromiseTest, ResolutionFromAWorkerThreadRunsCallbacksOnTheMainThread)
{
    fnd::testing::ManualRunLoop loop;
    fnd::WorkQueue worker("promise-test");
    std::optional<std::thread::id> callbackThread;
    std::optional<std::thread::id> workerThread;
    int value = 0;
    fnd::Promise<int>([&](fnd::Resolver<int> resolver) {
        // The resolver is captured by value because this task may run after the enclosing function
        // has returned and its parameter is gone.
        worker.async([resolver, &workerThread] {
            workerThread = std::this_thread::get_id();
            resolver.resolve(42);
        });
    }).then([&](int v) {
        value = v;
        callbackThread = std::this_thread::get_id();
    });

    // Callback and condition both run on this thread, so callbackThread is set by the time the
    // condition holds. The worker stored its own id before resolving.
    EXPECT_TRUE(loop.runUntil([&] { return value != 0; }));
    EXPECT_EQ(value, 42);
    EXPECT_EQ(callbackThread, std::this_thread::get_id());
    EXPECT_NE(workerThread, std::this_thread::get_id());
}

TEST(PromiseTest, ManyThreadsRacingToSettleDeliverExactlyOneOutcome)
{
    fnd::testing::ManualRunLoop loop;
    auto [promise, resolver] = fnd::Promise<int>::pending();
    int calls = 0;
    promise.then([&](int) { ++calls; }).catchError([&](const fnd::Error&) { ++calls; });
    std::vector<std::thread> threads;
    // Even numbers reject and odd ones resolve, four threads each. Every thread gets its own copy
    // of the resolver.
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([resolver = resolver, i] {
            if (i % 2)
                resolver.resolve(i);
            else
                resolver.reject(kFailure);
        });
    // All eight attempts are over before the loop runs, so a second outcome could not slip in
    // after the count is checked.
    for (auto& thread : threads)
        thread.join();
    loop.runUntilIdle();
    // Which handler ran depends on the race, so both add to the same counter.
    EXPECT_EQ(calls, 1);
}

TEST(PromiseTest, AllGivesValuesInOrderWhateverOrderTheySettleIn)
{
    fnd::testing::ManualRunLoop loop;
    auto [a, resolveA] = fnd::Promise<std::string>::pending();
    auto [b, resolveB] = fnd::Promise<std::string>::pending();
    auto c = fnd::Promise<std::string>::resolved("c");
    std::optional<std::vector<std::string>> values;
    // The third promise is already fulfilled and the second settles before the first, yet the
    // values must follow the positions in the vector.
    fnd::all(std::vector { a, b, c }).then([&](const std::vector<std::string>& v) { values = v; });

    resolveB.resolve("b");
    loop.runUntilIdle();
    EXPECT_FALSE(values);
    resolveA.resolve("a");
    loop.runUntilIdle();
    EXPECT_EQ(values, (std::vector<std::string> { "a", "b", "c" }));

    bool emptyDone = false;
    // With nothing to wait for, an empty list is fulfilled with an empty vector instead of staying
    // pending.
    fnd::all(std::vector<fnd::Promise<int>> {}).then([&](const std::vector<int>& v) { emptyDone = v.empty(); });
    bool voidDone = false;
    // Promises without a value combine into one whose handler takes no argument.
    fnd::all(std::vector { fnd::Promise<void>::resolved(), fnd::Promise<void>::resolved() }).then([&] { voidDone = true; });
    loop.runUntilIdle();
    EXPECT_TRUE(emptyDone);
    EXPECT_TRUE(voidDone);
}

TEST(PromiseTest, AllRejectsOnTheFirstRejectionWithoutWaitingForTheRest)
{
    fnd::testing::ManualRunLoop loop;
    auto [slow, resolveSlow] = fnd::Promise<int>::pending();
    auto [failing, resolveFailing] = fnd::Promise<int>::pending();
    std::optional<fnd::Error> caught;
    bool fulfilled = false;
    fnd::all(std::vector { slow, failing })
        .then([&](const std::vector<int>&) { fulfilled = true; })
        .catchError([&](const fnd::Error& error) { caught = error; });

    resolveFailing.reject(kFailure);
    loop.runUntilIdle();
    EXPECT_EQ(caught, kFailure);
    // The combined promise is already rejected, so this late value must change nothing.
    resolveSlow.resolve(1);
    loop.runUntilIdle();
    EXPECT_FALSE(fulfilled);
}

TEST(PromiseTest, RecoverTurnsAnErrorIntoAValueAndFinallyRunsEitherWay)
{
    fnd::testing::ManualRunLoop loop;
    std::vector<std::string> steps;
    std::optional<int> value;
    // finally passes the outcome through: recover still sees the error after the first one, and
    // the 7 it makes from the error code goes through the second.
    fnd::Promise<int>::rejected(kFailure)
        .finally([&] { steps.push_back("finally-1"); })
        .recover([&](const fnd::Error& error) { return static_cast<int>(error.code); })
        .finally([&] { steps.push_back("finally-2"); })
        .then([&](int v) { value = v; });
    loop.runUntilIdle();
    EXPECT_EQ(steps, (std::vector<std::string> { "finally-1", "finally-2" }));
    EXPECT_EQ(value, 7);

    std::optional<int> passed;
    // A fulfilled promise skips the recover handler; if it ran, the result would be -1.
    fnd::Promise<int>::resolved(3).recover([](const fnd::Error&) { return -1; }).then([&](int v) { passed = v; });
    loop.runUntilIdle();
    EXPECT_EQ(passed, 3);
}

} // namespace
