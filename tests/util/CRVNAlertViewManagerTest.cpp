/*
 * Checks that connection failures reported by several requesters are gathered behind one alert
 * with Cancel and Retry. Each request may add a cancel and a retry action to the shared manager's
 * queues; a tapped button runs its own queue and both are emptied. The tests file requests, let
 * the manual run loop bring the alert up, tap through the driver and compare the order in which
 * recorded actions ran. Since the manager is a singleton, a test has to leave its queues empty for
 * the next one.
 */
#include "util/CRVNAlertViewManager.h"

#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class CRVNAlertViewManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Alerts are shown through the application and its key window, so each test begins with a
        // reset application and a fresh window of its own.
        ui::Application::sharedApplication().reset();
        window = ui::Window::create({ 0, 0, 375, 667 });
        window->setRootViewController(std::make_shared<ui::ViewController>());
        window->makeKeyAndVisible();
    }

    static CRVNAlertViewManager& manager() { return CRVNAlertViewManager::sharedManager(); }
    CRVNAlertViewManager::Action record(std::string name)
    {
        // The name is copied because the action runs long after record() has returned; the fixture
        // pointer stays valid for the length of the test.
        return [this, name] { ran.push_back(name); };
    }
    // Lets every shown alert come up and every answered one go.
    void settle() { loop.runFor(2.0); }

    fnd::testing::ManualRunLoop loop;
    std::shared_ptr<ui::Window> window;
    ui::TestDriver driver;
    std::vector<std::string> ran;
};

TEST_F(CRVNAlertViewManagerTest, ThreeRequestersShareOneAlertAndRetryRunsTheirRetriesInOrder)
{
    manager().displayErrorOnCancel(record("cancel launch"), record("retry launch"));
    manager().displayErrorOnCancel(record("cancel player"), record("retry player"));
    // A null action is not queued, which is why three requests leave two cancels and three retries
    // below.
    manager().displayErrorOnCancel(nullptr, record("retry schedule"));
    settle();

    auto alert = ui::AlertView::visibleAlertView();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Connection failure");
    EXPECT_EQ(alert->message(), "Please check your connection and try again.");
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "Cancel");
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "Retry");
    EXPECT_EQ(manager().onCancelBlocks().size(), 2u);
    EXPECT_EQ(manager().onRetryBlocks().size(), 3u);

    ASSERT_TRUE(driver.chooseAlertButton("Retry"));
    settle();
    EXPECT_EQ(ran, (std::vector<std::string> { "retry launch", "retry player", "retry schedule" }));
    // The cancels were dropped without being run; keeping them would let a later Cancel fire
    // actions of requests already retried.
    EXPECT_TRUE(manager().onCancelBlocks().empty());
    EXPECT_TRUE(manager().onRetryBlocks().empty());
    EXPECT_EQ(ui::AlertView::alertWindow(), nullptr); // no second alert was queued behind it
}

TEST_F(CRVNAlertViewManagerTest, AfterATapTheNextRequestShowsANewAlertAndCancelRunsOnlyCancels)
{
    manager().displayErrorOnCancel(record("cancel 1"), record("retry 1"));
    settle();
    ASSERT_TRUE(driver.chooseAlertButton("Cancel"));
    settle();
    EXPECT_EQ(ran, (std::vector<std::string> { "cancel 1" }));

    // Requests 2 and 3 come after the first alert is gone, so they must bring up a new one and
    // then share it. "retry 3" is discarded by the Cancel tap.
    manager().displayErrorOnCancel(record("cancel 2"), nullptr);
    manager().displayErrorOnCancel(record("cancel 3"), record("retry 3"));
    settle();
    auto alert = ui::AlertView::visibleAlertView();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Connection failure");
    ASSERT_TRUE(driver.chooseAlertButton("Cancel"));
    settle();
    EXPECT_EQ(ran, (std::vector<std::string> { "cancel 1", "cancel 2", "cancel 3" }));
    EXPECT_EQ(ui::AlertView::alertWindow(), nullptr);
}

TEST_F(CRVNAlertViewManagerTest, ARequestWithoutActionsLeavesTheManagerIdleSoTheNextRequestShowsAnotherAlert)
{
    // With both actions null nothing is queued, and the manager judges by its queues whether an
    // alert is pending. The next request therefore finds them empty and asks for a second alert.
    manager().displayErrorOnCancel(nullptr, nullptr);
    manager().displayErrorOnCancel(nullptr, record("retry"));
    settle();
    // Two alerts: the second waits behind the first.
    ASSERT_TRUE(driver.chooseAlertButton("Retry"));
    settle();
    EXPECT_EQ(ran, (std::vector<std::string> { "retry" })); // the manager's queues go with any of its alerts
    ASSERT_TRUE(ui::AlertView::visibleAlertView());
    // This second alert finds the queues already emptied by the first tap, so its Retry runs
    // nothing and the list keeps its single entry.
    ASSERT_TRUE(driver.chooseAlertButton("Retry"));
    settle();
    EXPECT_EQ(ran, (std::vector<std::string> { "retry" }));
    EXPECT_EQ(ui::AlertView::alertWindow(), nullptr);
}

TEST_F(CRVNAlertViewManagerTest, ARetryThatFailsAgainAsksForAFreshAlert)
{
    // A std::function can name itself through the reference capture, which a plain lambda could
    // not. The size check ends the chain: the first run makes the size 1 and asks again, the
    // second makes it 2 and stops.
    std::function<void()> retry = [&] {
        ran.push_back("retry");
        if (ran.size() < 2)
            manager().displayErrorOnCancel(nullptr, retry);
    };
    manager().displayErrorOnCancel(nullptr, retry);
    settle();
    ASSERT_TRUE(driver.chooseAlertButton("Retry"));
    settle();
    // The request made from inside the running retry has to survive the emptying of the queues. If
    // they were cleared after the actions had run, this count would be 0 and the new alert's Retry
    // would do nothing.
    EXPECT_EQ(manager().onRetryBlocks().size(), 1u);
    ASSERT_TRUE(ui::AlertView::visibleAlertView());
    ASSERT_TRUE(driver.chooseAlertButton("Retry"));
    settle();
    EXPECT_EQ(ran, (std::vector<std::string> { "retry", "retry" }));
    EXPECT_TRUE(manager().onRetryBlocks().empty());
    EXPECT_EQ(ui::AlertView::alertWindow(), nullptr);
}

TEST_F(CRVNAlertViewManagerTest, CleaningTheQueuesForgetsTheActions)
{
    manager().displayErrorOnCancel(record("cancel"), record("retry"));
    manager().cleanCancelAndRetryBlocks();
    EXPECT_TRUE(manager().onCancelBlocks().empty());
    EXPECT_TRUE(manager().onRetryBlocks().empty());
    settle();
    // Cleaning empties the queues but does not take down the alert already requested, so its
    // button can still be tapped and must then run nothing.
    ASSERT_TRUE(driver.chooseAlertButton("Retry"));
    settle();
    EXPECT_TRUE(ran.empty());
}

} // namespace
