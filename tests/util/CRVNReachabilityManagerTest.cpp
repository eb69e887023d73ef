/*
 * Tests the shared reachability manager by overriding the network status and running a manual
 * loop, through which status reports reach the registered handlers. The fixture rebuilds the
 * manager for each test and consumes its first report, so a test's own handlers see just later
 * ones. The tests cover the status answers, handlers stored by key, changes to the handlers during
 * a report, and restarts of the monitor. The last one checks that image addresses take their
 * quality tag from the same status.
 */
#include "util/CRVNAkamai.h"
#include "util/CRVNReachabilityManager.h"
#include "util/CRVNReachabilityManagerTesting.h"

#include "platform/foundation/ManualRunLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using Status = CRVNReachabilityStatus;

namespace {

class CRVNReachabilityManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The shared manager is made in each test, as at launch, whichever test made it before.
        resetSharedReachabilityManagerForTesting();
        // The override has to be in place before the first manager() call creates the manager, or
        // the first report could carry the real network status of the machine.
        net::ReachabilityMonitor::setStatusOverride(Status::ReachableViaWiFi);
        manager().addReachabilityStatusChangeBlock([this](Status status) { firstStatuses.push_back(status); }, "first status");
        loop.runUntilIdle();
        // The first report has been delivered by now. Leaving this handler in would add one to the
        // handler counts that the tests check.
        manager().removeReachabilityStatusChangeBlockWithKey("first status");
    }
    void TearDown() override
    {
        // The shared manager outlives the test: its handlers must not reach the test's variables.
        std::vector<std::string> keys;
        // The keys are copied first, since removing entries while walking the same container could
        // invalidate the loop's iterator.
        for (const auto& entry : manager().onStatusChangeBlocks())
            keys.push_back(entry.first);
        for (const auto& key : keys)
            manager().removeReachabilityStatusChangeBlockWithKey(key);
        net::ReachabilityMonitor::setStatusOverride(std::nullopt);
    }

    static CRVNReachabilityManager& manager() { return CRVNReachabilityManager::sharedManager(); }
    // Setting the override alone reports nothing to the handlers yet; the loop has to run for the
    // report to arrive. Tests read their recorded calls after this returns.
    void changeStatus(Status status)
    {
        net::ReachabilityMonitor::setStatusOverride(status);
        loop.runUntilIdle();
    }

    fnd::testing::ManualRunLoop loop;
    std::vector<Status> firstStatuses;
};

TEST_F(CRVNReachabilityManagerTest, TheSharedManagerStartsTheMonitorAndAnswersFromIt)
{
    EXPECT_EQ(firstStatuses, std::vector { Status::ReachableViaWiFi });
    struct Case {
        Status status;
        bool reachable, viaWiFi, viaWWAN;
    };
    // Unknown is treated like no connection: all three answers are false. Of the two reachable
    // states, each sets its own flag and not the other.
    const Case cases[] = {
        { Status::ReachableViaWiFi, true, true, false },
        { Status::ReachableViaWWAN, true, false, true },
        { Status::NotReachable, false, false, false },
        { Status::Unknown, false, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.status));
        changeStatus(c.status);
        EXPECT_EQ(manager().isReachable(), c.reachable);
        EXPECT_EQ(manager().isReachableViaWiFi(), c.viaWiFi);
        EXPECT_EQ(manager().isReachableViaWWAN(), c.viaWWAN);
    }
}

TEST_F(CRVNReachabilityManagerTest, HandlersGetEveryChangeAndASecondHandlerUnderAKeyReplacesTheFirst)
{
    std::vector<std::string> calls;
    // Registered under a key that the next call uses again, so "replaced" must not turn up in the
    // calls, and two handlers remain, not three.
    manager().addReachabilityStatusChangeBlock([&](Status) { calls.push_back("replaced"); }, PlayerViewControllerReachabilityKey);
    manager().addReachabilityStatusChangeBlock([&](Status status) { calls.push_back("player " + std::to_string(static_cast<int>(status))); },
        PlayerViewControllerReachabilityKey);
    manager().addReachabilityStatusChangeBlock([&](Status status) { calls.push_back("loading " + std::to_string(static_cast<int>(status))); },
        LoadingControllerReachabilityKey);
    EXPECT_EQ(manager().onStatusChangeBlocks().size(), 2u);

    changeStatus(Status::ReachableViaWWAN);
    changeStatus(Status::NotReachable);
    changeStatus(Status::NotReachable); // no change, no report
    // Sorted because the order of handlers is not what is tested here. Two changes for two
    // handlers make four calls; the repeated NotReachable adds none.
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls, (std::vector<std::string> { "loading 0", "loading 1", "player 0", "player 1" }));

    calls.clear();
    manager().removeReachabilityStatusChangeBlockWithKey(LoadingControllerReachabilityKey);
    // Removing a key that was not registered has no effect: the player handler still gets the next
    // status.
    manager().removeReachabilityStatusChangeBlockWithKey("never registered");
    changeStatus(Status::ReachableViaWiFi);
    EXPECT_EQ(calls, (std::vector<std::string> { "player 2" }));
}

TEST_F(CRVNReachabilityManagerTest, HandlersChangingTheHandlersDuringAStatusAffectOnlyTheNextStatus)
{
    std::vector<std::string> calls;
    // The one-shot pattern: a handler that removes itself on its first status.
    manager().addReachabilityStatusChangeBlock(
        [&](Status) {
            calls.push_back("one-shot");
            // The handler removes its own entry while it is running, so the manager must neither
            // destroy the running function nor lose its place among the handlers.
            manager().removeReachabilityStatusChangeBlockWithKey(MenuReachabilityUniqueIdentifier);
        },
        MenuReachabilityUniqueIdentifier);
    // Keys sort "a..." before "z...": the remover runs first, yet its victim still gets this status.
    manager().addReachabilityStatusChangeBlock(
        [&](Status) {
            calls.push_back("remover");
            manager().removeReachabilityStatusChangeBlockWithKey("z victim");
            // Also runs during the second status, where it replaces the "newcomer" entry under the
            // same key. The one registered before still gets that status, so there is one newcomer
            // call, not none or two.
            manager().addReachabilityStatusChangeBlock([&](Status) { calls.push_back("newcomer"); }, "newcomer");
        },
        "a remover");
    manager().addReachabilityStatusChangeBlock([&](Status) { calls.push_back("victim"); }, "z victim");

    changeStatus(Status::ReachableViaWWAN);
    std::sort(calls.begin(), calls.end());
    // The handlers for a status are those registered when it began: the victim is called although
    // removed, and the newcomer is not called although added.
    EXPECT_EQ(calls, (std::vector<std::string> { "one-shot", "remover", "victim" }));

    calls.clear();
    changeStatus(Status::ReachableViaWiFi);
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls, (std::vector<std::string> { "newcomer", "remover" }));
}

TEST_F(CRVNReachabilityManagerTest, ARestartReportsTheCurrentStatusOnceAndASecondRestartWaitsForIt)
{
    std::vector<Status> statuses;
    manager().addReachabilityStatusChangeBlock([&](Status status) { statuses.push_back(status); }, VideoPlayerControllerVideoBitrateReachabilityKey);

    EXPECT_FALSE(manager().isRestartingMonitor());
    // Turns the restarting flag on at once; it goes off when the status report arrives through the
    // loop. The second call finds it on and does nothing, so one report comes from two calls.
    manager().restartMonitoring();
    EXPECT_TRUE(manager().isRestartingMonitor());
    manager().restartMonitoring(); // ignored: the first restart's status is on its way
    EXPECT_TRUE(manager().isRestartingMonitor());
    loop.runUntilIdle();
    EXPECT_EQ(statuses, std::vector { Status::ReachableViaWiFi }); // unchanged, yet reported afresh
    EXPECT_FALSE(manager().isRestartingMonitor());

    // With the flag off again a restart takes effect once more, which shows that the first one did
    // not leave the manager blocked. The report count goes from one to two.
    manager().restartMonitoring();
    loop.runUntilIdle();
    EXPECT_EQ(statuses, (std::vector { Status::ReachableViaWiFi, Status::ReachableViaWiFi }));
    EXPECT_FALSE(manager().isRestartingMonitor());

    changeStatus(Status::NotReachable); // the monitor goes on after a restart
    EXPECT_EQ(statuses.back(), Status::NotReachable);
}

TEST_F(CRVNReachabilityManagerTest, TheImageQualityTagFollowsTheManagersWiFiAnswer)
{
    auto url = *fnd::URL::parse("https://img.example.com/a.jpg");
    // Builds the address anew on each call, so the tag reflects the status at that moment.
    auto tagged = [&] { return URLWithAppendedAkamaiQualityTag(url)->absoluteString(); };
    EXPECT_EQ(tagged(), "https://img.example.com/a.jpg?output-quality=90");
    changeStatus(Status::ReachableViaWWAN);
    EXPECT_EQ(tagged(), "https://img.example.com/a.jpg?output-quality=70");
    changeStatus(Status::NotReachable);
    // Being offline is not Wi-Fi, so it gets the same 70 as a mobile connection.
    EXPECT_EQ(tagged(), "https://img.example.com/a.jpg?output-quality=70");
}

} // namespace
