/*
 * Drives the push-prompt manager through first run, refusal, acceptance and finished videos, and
 * checks after each step whether the prompt is due. The fixture clears the stored answers before
 * each test, so a new manager starts as on a fresh install, and the manual clock decides how old a
 * refusal is. A refusal clears the due state, and a finished video brings it back once seven whole
 * calendar days have passed. An acceptance ends that cycle and asks the application delegate to
 * register. Answers are also checked on disk, in the SDK call list and through the alert's
 * buttons.
 */
#include "app/QMPushNotificationsRequestManager.h"

#include "config/CRVNConfiguration.h"
#include "platform/sdk/EngagementClient.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "PushNotificationsTestSupport.h"

#include <fstream>

using namespace pushtest;

namespace {

// Exactly 24 hours of elapsed time, which is not a calendar day where the clocks change; the New
// York cases rely on that difference.
constexpr double kDay = 86400;
constexpr double kRefusal = 1772359200; // Sunday 1 March 2026, 10:00 UTC

using PushPromptTest = PushNotificationsTest;

// The answers the engagement service was told, in order.
std::vector<nlohmann::json> engagementAttributeCalls()
{
    std::vector<nlohmann::json> calls;
    for (const auto& call : sdk::SdkCallRecorder::shared().callsTo(sdk::EngagementClient::kService))
        calls.push_back(call.arguments);
    return calls;
}

} // namespace

TEST_F(PushPromptTest, FirstRunMakesThePromptDueBeforeAnyVideo)
{
    QMPushNotificationsRequestManager manager;
    EXPECT_EQ(manager.userDefaults()->suiteName(), "qmpushnotificationsdata");
    EXPECT_TRUE(manager.shouldShowPushNotificationsRequest());
    EXPECT_FALSE(manager.hasShownPromptBefore());
    EXPECT_FALSE(manager.shouldRequestNotificationsPermissions());

    // The first-run defaults are applied once per device: a refusal outlives the next launch.
    manager.userRejectedNotificationAlert();
    // Dropping the loaded defaults stands for a new process, so the next manager has to find the
    // refusal on disk. Were the first-run defaults applied again there, the prompt would be due at
    // once.
    fnd::UserDefaults::resetForTesting();
    QMPushNotificationsRequestManager nextLaunch;
    EXPECT_FALSE(nextLaunch.shouldShowPushNotificationsRequest());
    EXPECT_TRUE(nextLaunch.hasShownPromptBefore());
}

TEST_F(PushPromptTest, AfterARefusalAFinishedVideoMakesItDueOnlySevenWholeDaysLater)
{
    struct Case {
        const char* zone;
        double finishedAt;
        bool due;
    };
    const Case cases[] = {
        { "GMT", kRefusal + 6 * kDay + 23 * 3600 + 59 * 60, false }, // 09:59 on 8 March
        { "GMT", kRefusal + 7 * kDay, true }, // 10:00 on 8 March
        { "GMT", kRefusal + 40 * kDay, true },
        { "GMT", kRefusal + 60, false },
        // New York moves its clocks forward early on 8 March: 10:00 there is 23 hours after 10:00
        // a week before, yet seven whole calendar days.
        { "America/New_York", kRefusal + 6 * kDay + 23 * 3600, true },
        { "America/New_York", kRefusal + 6 * kDay + 22 * 3600 + 59 * 60, false },
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " +" + std::to_string(c.finishedAt - kRefusal));
        auto zone = fnd::TimeZone::timeZoneWithName(c.zone);
        ASSERT_TRUE(zone);
        fnd::TimeZone::setDefaultTimeZone(*zone);
        // Each case on a device of its own.
        CRVNConfiguration::sharedConfiguration().setQmPushNotificationsData("push-case-" + std::to_string(++number));
        // The refusal at 10:00 local time on 1 March.
        setNow(kRefusal - zone->secondsFromGMTForDate(fnd::Date::dateWithTimeIntervalSince1970(kRefusal)));
        // In New York the offset on 1 March is -18000 s, so the clock stands at 15:00 UTC, which
        // is 10:00 there. Adding 6 days 23 hours gives 14:00 UTC on 8 March, again 10:00 local
        // time because the offset is then -14400 s: due. One minute less reads 09:59 and is not.
        const double refusedAt = fnd::Date::now().timeIntervalSince1970();
        QMPushNotificationsRequestManager manager;
        manager.userRejectedNotificationAlert();
        EXPECT_FALSE(manager.shouldShowPushNotificationsRequest());

        setNow(refusedAt + (c.finishedAt - kRefusal));
        manager.finishedWatchingAnEpisodeOrMovie();
        EXPECT_EQ(manager.shouldShowPushNotificationsRequest(), c.due);
    }
}

TEST_F(PushPromptTest, ARefusalDatedInTheFutureWaitsUntilThatDateHasPassed)
{
    setNow(kRefusal);
    QMPushNotificationsRequestManager manager;
    manager.userRejectedNotificationAlert();
    // The device's clock put back a month, then going forward again: nothing is due until the stored
    // date lies seven whole days behind, however far ahead of the clock it was.
    for (double offset : { -30 * kDay, -8 * kDay, -kDay, 0.0, 6 * kDay + 23 * 3600 }) {
        // The refusal must keep its own date. If a finished video stamped it anew at -30 days, the
        // round at -8 days would find it 22 days old and make the prompt due.
        setNow(kRefusal + offset);
        manager.finishedWatchingAnEpisodeOrMovie();
        EXPECT_FALSE(manager.shouldShowPushNotificationsRequest()) << offset / kDay << " days";
    }
    setNow(kRefusal + 7 * kDay);
    manager.finishedWatchingAnEpisodeOrMovie();
    EXPECT_TRUE(manager.shouldShowPushNotificationsRequest());
}

TEST_F(PushPromptTest, AcceptanceIsFinalRegistersAndIsKeptOnDisk)
{
    QMPushNotificationsRequestManager manager;
    manager.userRequestedNotificationAlert();
    EXPECT_EQ(delegate->registrations, 1);
    EXPECT_FALSE(manager.shouldShowPushNotificationsRequest());
    EXPECT_TRUE(manager.shouldRequestNotificationsPermissions());
    EXPECT_TRUE(manager.hasShownPromptBefore());

    // Written before the call returned, without waiting for the run loop: a process that ends now
    // keeps the answer.
    std::ifstream file(manager.userDefaults()->filePath());
    const auto stored = nlohmann::json::parse(file, nullptr, /*allow_exceptions=*/false);
    EXPECT_EQ(stored["values"][std::string(QMPushNotificationsRequestManager::kHasAllowedNotificationsKey)], true);

    fnd::UserDefaults::resetForTesting();
    QMPushNotificationsRequestManager afterRestart;
    setNow(kRefusal + 100 * kDay);
    // A hundred days is far past the seven that end a refusal's wait, so it is the stored
    // acceptance that keeps the prompt away. The registration count stays at one: neither the
    // restart nor the finished video registers again.
    afterRestart.finishedWatchingAnEpisodeOrMovie();
    EXPECT_FALSE(afterRestart.shouldShowPushNotificationsRequest());
    EXPECT_TRUE(afterRestart.shouldRequestNotificationsPermissions());
    EXPECT_EQ(delegate->registrations, 1);
}

TEST_F(PushPromptTest, TheAnswerReachesTheEngagementServiceAndARefusalNeverUnsetsSeen)
{
    QMPushNotificationsRequestManager manager;
    manager.userRejectedNotificationAlert();
    EXPECT_TRUE(manager.hasShownPromptBefore());
    EXPECT_FALSE(manager.shouldRequestNotificationsPermissions());
    manager.userRequestedNotificationAlert();
    const auto calls = engagementAttributeCalls();
    // Two calls for two answers: building the manager reports nothing, and the seen flag is not
    // sent alongside. The assertion also guards the indexing below.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0]["value"], false);
    EXPECT_EQ(calls[1]["value"], true);
    // Both answers go under one key, and it is not the key of the seen flag: a refusal's false
    // sent there would say that the viewer had not seen the prompt.
    EXPECT_EQ(calls[0]["key"], calls[1]["key"]);
    EXPECT_NE(calls[0]["key"], "hasSeenPushPrompt");
}

TEST_F(PushPromptTest, AlertAsksAndItsButtonsAnswerThroughTheSharedManager)
{
    auto window = ui::Window::create({ 0, 0, 375, 667 });
    auto root = std::make_shared<ui::ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto& shared = QMPushNotificationsRequestManager::sharedManager();

    auto alert = shared.pushNotificationsRequestController();
    EXPECT_EQ(alert->alertTitle(), "Want notifications about your favorite Quillmere shows?");
    EXPECT_EQ(alert->message(), "We'll let you know about new shows and other big news.");
    ASSERT_EQ(alert->actions().size(), 2u);
    EXPECT_EQ(alert->actions()[0]->title(), "Not now");
    EXPECT_EQ(alert->actions()[0]->style(), ui::AlertActionStyle::Cancel);
    EXPECT_EQ(alert->actions()[1]->title(), "Yes");
    EXPECT_EQ(alert->actions()[1]->style(), ui::AlertActionStyle::Default);

    ui::TestDriver driver;
    root->presentViewController(alert, true);
    runLoop.runFor(1.0);
    ASSERT_TRUE(driver.chooseAlertButton("Not now")) << driver.lastError();
    runLoop.runFor(1.0);
    EXPECT_TRUE(shared.hasShownPromptBefore());
    EXPECT_FALSE(shared.shouldShowPushNotificationsRequest());
    EXPECT_EQ(delegate->registrations, 0);

    // A refusal does not block a later acceptance: a newly built alert is shown, and its Yes
    // raises the registration count from 0 to 1.
    root->presentViewController(shared.pushNotificationsRequestController(), true);
    runLoop.runFor(1.0);
    ASSERT_TRUE(driver.chooseAlertButton("Yes")) << driver.lastError();
    runLoop.runFor(1.0);
    EXPECT_TRUE(shared.shouldRequestNotificationsPermissions());
    EXPECT_EQ(delegate->registrations, 1);
}

TEST_F(PushPromptTest, ADelegateThatCannotRegisterIsLogged)
{
    // Replaces the fixture's delegate with a plain one that does not implement
    // QMPushNotificationsRegistering. The acceptance must still be kept, and the registration that
    // could not be made leaves exactly one log line.
    ui::Application::sharedApplication().setDelegate(std::make_shared<ui::ApplicationDelegate>());
    QMPushNotificationsRequestManager manager;
    manager.userRequestedNotificationAlert();
    EXPECT_TRUE(manager.shouldRequestNotificationsPermissions());
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_NE(logLines[0].find("does not register"), std::string::npos);
}
