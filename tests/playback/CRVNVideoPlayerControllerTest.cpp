/*
 * Exercises the video player controller through its public calls and through simulated platform
 * events: reachability changes, audio interruptions, cast sessions and the video-loaded
 * notification. A recording delegate takes the place of the player screen, and the fixture owns a
 * manual run loop that tests drive before they check queued work. Reachability, cast, alert, auth
 * and now-playing state is shared by the whole process, so the fixture's destructor or the test
 * itself resets it. Order matters in the reachability tests: a loss counts only after the loaded
 * notification, and the return alert only after a counted loss.
 */
#include "playback/CRVNVideoPlayerController.h"

#include "platform/av/AudioSession.h"
#include "platform/av/NowPlayingInfoCenter.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Log.h"
#include "platform/net/ReachabilityMonitor.h"
#include "platform/sdk/CastContext.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/AnimationEngine.h"
#include "playback/CRVNVideoPlayerControls.h"
#include "playback/CRVNVideoPlayerView.h"
#include "signin/CRVNAuth.h"
#include "util/CRVNReachabilityManager.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using ControllerOperation = CRVNVideoPlayerControllerDelegate::Operation;
using ReachStatus = CRVNReachabilityStatus;

// A player screen that records what it is sent, answering only the operations it is given (all by
// default).
class FakePlayerScreen : public CRVNVideoPlayerControllerDelegate {
public:
    // Passing nothing leaves the set absent, which answers everything; passing an empty set
    // answers nothing.
    explicit FakePlayerScreen(std::optional<std::set<ControllerOperation>> answered = std::nullopt)
        : m_answered(std::move(answered))
    {
    }
    // The recording methods below do not consult this set, so a log entry for an unanswered
    // operation shows that the controller called without asking first.
    bool answers(ControllerOperation operation) const override { return !m_answered || m_answered->contains(operation); }
    void didBackButtonClicked() override { log.push_back("didBackButtonClicked"); }
    void didClickFullScreenButton() override { log.push_back("didClickFullScreenButton"); }
    void didClickExploreButton() override { log.push_back("didClickExploreButton"); }
    void videoWillEnd() override { log.push_back("videoWillEnd"); }
    void displayProviders(const std::vector<nlohmann::json>& providers) override
    {
        // Only the count is kept, so two empty objects are logged as "displayProviders 2".
        log.push_back("displayProviders " + std::to_string(providers.size()));
    }
    void navigateToURL(const std::string& url) override { log.push_back("navigateToURL " + url); }

    // Entries stay in call order, and tests compare the whole vector, so an extra or reordered
    // call fails as well as a missing one.
    std::vector<std::string> log;

private:
    std::optional<std::set<ControllerOperation>> m_answered;
};

class CRVNVideoPlayerControllerTest : public ::testing::Test {
protected:
    // Runs after each test body, even one left early by a failed ASSERT. The loop and screen
    // members are still alive here, because members are destroyed only after the destructor body.
    ~CRVNVideoPlayerControllerTest() override
    {
        // The cast test renames the shared receiver, and a later test would otherwise see that
        // name.
        sdk::CastContext::shared().receiver().setDeviceName(std::string(sdk::SimulatedCastReceiver::kDefaultDeviceName));
        net::ReachabilityMonitor::setStatusOverride(std::nullopt);
        // Dismissing one alert can leave another visible, so this repeats and runs the loop after
        // each dismissal. The limit of ten keeps an alert that never goes away from hanging the
        // run.
        for (int i = 0; i < 10 && ui::AlertView::visibleAlertView(); ++i) {
            ui::AlertView::visibleAlertView()->dismissWithClickedButtonIndex(0, false);
            loop.runFor(1.0);
        }
        av::NowPlayingInfoCenter::defaultCenter().setNowPlayingInfo(nullptr);
        ui::AnimationEngine::shared().reset();
    }

    // Builds a controller with a delegate attached. Live takes the initializer without a resume
    // time; other types start at 0. Each call replaces the fixture's screen, so after a second
    // call the first controller's log can no longer be read through it.
    std::shared_ptr<CRVNVideoPlayerController> make(long type, std::shared_ptr<FakePlayerScreen> delegate = nullptr)
    {
        auto controller = type == CRVNVideoPlayerTypeLive ? CRVNVideoPlayerController::initWithType(type)
                                                          : CRVNVideoPlayerController::initWithTypeResumeTime(type, 0);
        screen = delegate ? std::move(delegate) : std::make_shared<FakePlayerScreen>();
        controller->setDelegate(screen);
        return controller;
    }
    static void postLoaded(const CRVNVideoPlayerController& controller)
    {
        // Simulates a finished load without playing anything. The sender is this controller's own
        // player, and delivery is immediate: tests read isVideoLoaded() right afterwards without
        // running the loop.
        fnd::NotificationCenter::defaultCenter().postNotificationName(CRVNVideoPlayerView::kVideoLoadedNotification,
            controller.videoView()->videoPlayer().get());
    }
    // Looks the alert up afresh on each call and gives null when none is visible, which the
    // EXPECT_FALSE(alert()) checks rely on.
    static std::shared_ptr<ui::AlertView> alert() { return ui::AlertView::visibleAlertView(); }

    fnd::testing::ManualRunLoop loop;
    std::shared_ptr<FakePlayerScreen> screen;
};

TEST_F(CRVNVideoPlayerControllerTest, ConstructionSetsTheTypeStartTypesKeysAndView)
{
    auto onDemand = CRVNVideoPlayerController::initWithTypeResumeTime(CRVNVideoPlayerTypeVideoOnDemand, 42);
    EXPECT_EQ(onDemand->playerType(), CRVNVideoPlayerTypeVideoOnDemand);
    EXPECT_EQ(onDemand->resumeTime(), 42);
    EXPECT_EQ(onDemand->amplitudeStartType(), "user-initiated");
    EXPECT_EQ(onDemand->telemetryStartType(), "general click");
    EXPECT_TRUE(onDemand->userInitiated());
    EXPECT_TRUE(onDemand->isPlayerControllerActive());
    EXPECT_EQ(onDemand->currentAdInstanceIndex(), -1);
    EXPECT_EQ(onDemand->videoView()->playerType(), CRVNVideoPlayerTypeVideoOnDemand);
    EXPECT_TRUE(onDemand->videoView()->isFullscreen());
    EXPECT_NE(onDemand->auth(), nullptr);
    EXPECT_EQ(onDemand->videoPlayerReachabilityPlayerUniqueIdentifier().size(), 36u);
    // The first identifier is the key under which the listener is registered, as the lookup below
    // shows, so identifiers that coincide could not be told apart there.
    EXPECT_NE(onDemand->videoPlayerReachabilityPlayerUniqueIdentifier(), onDemand->videoPlayerReachabilityPlayerOnAppActiveUniqueIdentifier());
    // Only the on-demand controller listens from construction.
    const auto& blocks = CRVNReachabilityManager::sharedManager().onStatusChangeBlocks();
    EXPECT_TRUE(blocks.contains(onDemand->videoPlayerReachabilityPlayerUniqueIdentifier()));

    auto live = CRVNVideoPlayerController::initWithType(CRVNVideoPlayerTypeLive);
    EXPECT_EQ(live->videoView()->playerType(), CRVNVideoPlayerTypeLive);
    EXPECT_TRUE(live->amplitudeStartType().empty());
    // The blocks reference follows the manager's current registrations: this key is absent now and
    // present after postLoaded() below, with no second fetch.
    EXPECT_FALSE(blocks.contains(live->videoPlayerReachabilityPlayerUniqueIdentifier()));
    EXPECT_NE(live->videoPlayerReachabilityPlayerUniqueIdentifier(), onDemand->videoPlayerReachabilityPlayerUniqueIdentifier());
    // The controller's own type decides the tracking context.
    EXPECT_EQ(live->videoTrackContextForVideoPlayerType(0), 1);
    // Both calls pass the opposite of the expected value, so an implementation that merely
    // returned its argument would fail each check.
    EXPECT_EQ(onDemand->videoTrackContextForVideoPlayerType(1), 0);
    // The live listener is armed by the load.
    postLoaded(*live);
    EXPECT_TRUE(live->isVideoLoaded());
    EXPECT_TRUE(blocks.contains(live->videoPlayerReachabilityPlayerUniqueIdentifier()));

    // The on-demand ad state is ready for the first request; live has none to prepare.
    onDemand->middleSlots().push_back(12);
    // The 12 pushed into the first controller's slots must not show up here, which catches ad
    // state shared between instances.
    auto again = CRVNVideoPlayerController::initWithType(CRVNVideoPlayerTypeVideoOnDemand);
    EXPECT_EQ(again->currentAdBreakIndex(), 1);
    EXPECT_TRUE(again->middleSlots().empty());
    EXPECT_TRUE(again->names().empty());
    EXPECT_EQ(live->currentAdBreakIndex(), 0);
}

// Walks one loss and return in order. The loss sets withoutConnection, locks the controls and
// pauses; the return clears the flag and the lock and then shows the alert.
TEST_F(CRVNVideoPlayerControllerTest, OnDemandLossPausesAndLocksAndTheReturnUnlocksWithTheAlert)
{
    auto controller = make(CRVNVideoPlayerTypeVideoOnDemand);
    const auto& controls = controller->videoView()->playerControls();
    // Before the load nothing happens.
    controller->reachabilityStatusDidChange(ReachStatus::NotReachable);
    EXPECT_FALSE(controller->withoutConnection());
    EXPECT_FALSE(controls->lockUI());

    postLoaded(*controller);
    // Calling the handler directly bypasses the reachability manager, so the lock and pause can be
    // checked without running the loop.
    controller->reachabilityStatusDidChange(ReachStatus::NotReachable);
    EXPECT_TRUE(controller->withoutConnection());
    EXPECT_TRUE(controls->lockUI());
    EXPECT_TRUE(controls->videoIsPaused());
    EXPECT_FALSE(alert());

    controller->reachabilityStatusDidChange(ReachStatus::ReachableViaWiFi);
    loop.runUntilIdle();
    EXPECT_FALSE(controller->withoutConnection());
    EXPECT_FALSE(controls->lockUI());
    // ASSERT rather than EXPECT, because the lines below dereference the alert and a null one
    // would crash the run.
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), "Internet connection available");
    EXPECT_EQ(alert()->message(), "Hit play button to continue watching");
    ASSERT_EQ(alert()->numberOfButtons(), 1);
    EXPECT_EQ(alert()->buttonTitleAtIndex(0), "OK");
    // The controller handles loss and return by itself; the player screen is sent nothing.
    EXPECT_TRUE(screen->log.empty());
}

// The alert depends on a recorded loss, not on the connected status alone. Unknown must not lock
// the controls either, so it is not treated as a loss.
TEST_F(CRVNVideoPlayerControllerTest, ConnectedStatusesWithoutAnEarlierLossShowNoAlert)
{
    auto controller = make(CRVNVideoPlayerTypeVideoOnDemand);
    postLoaded(*controller);
    for (auto status : { ReachStatus::ReachableViaWiFi, ReachStatus::ReachableViaWWAN, ReachStatus::Unknown })
        controller->reachabilityStatusDidChange(status);
    loop.runUntilIdle();
    EXPECT_FALSE(alert());
    EXPECT_FALSE(controller->videoView()->playerControls()->lockUI());
}

TEST_F(CRVNVideoPlayerControllerTest, NothingHappensInTheBackground)
{
    auto controller = make(CRVNVideoPlayerTypeVideoOnDemand);
    postLoaded(*controller);
    // Set after the load, so the background flag is the only thing left that can hold back the
    // reaction to the loss.
    controller->setIsOnBackground(true);
    controller->reachabilityStatusDidChange(ReachStatus::NotReachable);
    EXPECT_FALSE(controller->withoutConnection());
    EXPECT_FALSE(controller->videoView()->playerControls()->lockUI());
}

// Unlike the on-demand tests, this one takes the whole path: the monitor's overridden status
// reaches the controller through the block it registered, so the loop must run after each change.
TEST_F(CRVNVideoPlayerControllerTest, LiveLossThroughTheReachabilityManagerPausesOnlyAfterTheLoad)
{
    // Plants a rate of 1 as a marker; a pause that wrote to the now-playing information would
    // disturb it.
    av::NowPlayingInfoCenter::defaultCenter().setNowPlayingInfo({ { std::string(av::MPNowPlayingInfoPropertyPlaybackRate), 1 } });
    net::ReachabilityMonitor::setStatusOverride(ReachStatus::ReachableViaWiFi);
    loop.runUntilIdle();
    auto controller = make(CRVNVideoPlayerTypeLive);

    net::ReachabilityMonitor::setStatusOverride(ReachStatus::NotReachable);
    loop.runUntilIdle();
    EXPECT_FALSE(controller->withoutConnection());
    EXPECT_EQ(av::NowPlayingInfoCenter::defaultCenter().nowPlayingInfo()[std::string(av::MPNowPlayingInfoPropertyPlaybackRate)], 1);

    // The connection comes back before the load is posted, so the next NotReachable is a fresh
    // change and not a repeat of the current status.
    net::ReachabilityMonitor::setStatusOverride(ReachStatus::ReachableViaWiFi);
    loop.runUntilIdle();
    postLoaded(*controller);
    net::ReachabilityMonitor::setStatusOverride(ReachStatus::NotReachable);
    loop.runUntilIdle();
    EXPECT_TRUE(controller->withoutConnection());
    EXPECT_FALSE(controller->videoView()->isPlaying());
    // A live stream shows no now-playing information: the pause leaves it as it was.
    EXPECT_EQ(av::NowPlayingInfoCenter::defaultCenter().nowPlayingInfo()[std::string(av::MPNowPlayingInfoPropertyPlaybackRate)], 1);

    // The return plays live again without an alert.
    net::ReachabilityMonitor::setStatusOverride(ReachStatus::ReachableViaWiFi);
    loop.runUntilIdle();
    EXPECT_FALSE(controller->withoutConnection());
    EXPECT_FALSE(alert());
}

TEST_F(CRVNVideoPlayerControllerTest, AnInterruptionWithoutAnAdBreakReportsNothing)
{
    // Replaces the tracking step with a counter. start() runs initialize() once make_shared has
    // finished, when virtual calls reach these overrides and a shared_ptr already owns the object;
    // neither holds inside the base constructor.
    struct Recording : CRVNVideoPlayerController {
        Recording() : CRVNVideoPlayerController(CRVNVideoPlayerTypeVideoOnDemand) {}
        void start() { initialize(); }
        void trackAdPause() override { ++pauses; }
        int pauses = 0;
    };
    auto controller = std::make_shared<Recording>();
    controller->start();
    controller->setDelegate(screen = std::make_shared<FakePlayerScreen>());
    av::AudioSession::sharedInstance().simulateInterruption(av::AudioSessionInterruptionType::Began);
    loop.runUntilIdle();
    EXPECT_EQ(controller->pauses, 0);
    EXPECT_TRUE(screen->log.empty());
}

TEST_F(CRVNVideoPlayerControllerTest, OnlyOperationsTheDelegateAnswersAreSent)
{
    auto controller = make(CRVNVideoPlayerTypeVideoOnDemand, std::make_shared<FakePlayerScreen>(std::set { ControllerOperation::didBackButtonClicked }));
    controller->didClickFullScreenButton();
    controller->didClickExploreButton();
    controller->videoWillEnd();
    controller->didBackButtonClicked();
    // Three unanswered operations come first, so a single entry shows that they were dropped and
    // that dropping them did not block the answered one.
    EXPECT_EQ(screen->log, std::vector<std::string> { "didBackButtonClicked" });
    // Going back does more than tell the delegate: it also stops the controller and removes its
    // reachability listener.
    EXPECT_TRUE(controller->isStopped());
    EXPECT_TRUE(controller->backButtonClicked());
    EXPECT_FALSE(CRVNReachabilityManager::sharedManager().onStatusChangeBlocks().contains(
        controller->videoPlayerReachabilityPlayerUniqueIdentifier()));

    // Without a delegate the controller goes on as usual.
    auto alone = CRVNVideoPlayerController::initWithTypeResumeTime(CRVNVideoPlayerTypeVideoOnDemand, 0);
    alone->didClickFullScreenButton();
    alone->didBackButtonClicked();
    EXPECT_TRUE(alone->isStopped());
}

// The weak pointer expires only if nothing else owns the controller, so this catches a registered
// block that keeps it alive.
TEST_F(CRVNVideoPlayerControllerTest, AReleasedControllerLeavesTheReachabilityManager)
{
    auto controller = make(CRVNVideoPlayerTypeVideoOnDemand);
    // The key is copied out first, since the controller cannot be asked for it after the release.
    const std::string key = controller->videoPlayerReachabilityPlayerUniqueIdentifier();
    std::weak_ptr<CRVNVideoPlayerController> weak = controller;
    controller.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(CRVNReachabilityManager::sharedManager().onStatusChangeBlocks().contains(key));
    // There is nothing to compare here: the step passes if a status change after the release runs
    // through without touching the destroyed controller.
    net::ReachabilityMonitor::setStatusOverride(ReachStatus::NotReachable);
    loop.runUntilIdle();
}

TEST_F(CRVNVideoPlayerControllerTest, CastSessionEventsLeadToTheHandOverStepsWhileTheControllerLives)
{
    struct Recording : CRVNVideoPlayerController {
        Recording() : CRVNVideoPlayerController(CRVNVideoPlayerTypeVideoOnDemand) {}
        void start() { initialize(); }
        void beganConnectionWithCast() override { steps.push_back("began"); }
        void switchToRemotePlayback() override { steps.push_back("remote"); }
        void resumedCastSession() override { steps.push_back("resumed"); }
        void switchToLocalPlaybackWithSession(sdk::CastSession& session) override { steps.push_back("local " + session.deviceFriendlyName()); }
        void failedConnectionWithCast() override { steps.push_back("failed"); }
        std::vector<std::string> steps;
    };
    std::vector<std::string> lines;
    // The prefix is matched without a trailing space because the resumed line has none. The sink
    // holds a reference to lines, so it must be replaced before that vector goes out of scope.
    fnd::setLogSink([&lines](std::string_view line) {
        if (line.starts_with("[CAST]"))
            lines.emplace_back(line);
    });
    auto& receiver = sdk::CastContext::shared().receiver();
    // The name comes back in the "local Den" steps, which shows that the ended session itself is
    // handed to the controller.
    receiver.setDeviceName("Den");
    auto controller = std::make_shared<Recording>();
    controller->start();
    receiver.connect();
    receiver.disconnect();
    receiver.resume();
    receiver.disconnect();
    receiver.failToConnect();
    // Connecting gives began and remote, each disconnect gives local, resuming gives resumed
    // without began, and a failed attempt gives began and failed.
    EXPECT_EQ(controller->steps, (std::vector<std::string> { "began", "remote", "local Den", "resumed", "local Den", "began", "failed" }));
    // Five receiver calls give five lines against seven steps, because began adds no line of its
    // own. The texts are compared exactly, spelling included.
    EXPECT_EQ(lines, (std::vector<std::string> { "[CAST] Cast sesstion started", "[CAST] Cast sesstion ended", "[CAST]Cast sesstion resumed",
                         "[CAST] Cast sesstion ended", "[CAST] Cast sesstion failed" }));

    // A released controller hears nothing more.
    controller.reset();
    lines.clear();
    receiver.connect();
    receiver.disconnect();
    // Removes the capturing sink before the check, so later log output cannot reach the local
    // vector.
    fnd::setLogSink({});
    EXPECT_TRUE(lines.empty());
}

TEST_F(CRVNVideoPlayerControllerTest, SignInStepsGoToTheServiceAndOnlyToADelegateThatAnswers)
{
    auto controller = make(CRVNVideoPlayerTypeVideoOnDemand, std::make_shared<FakePlayerScreen>(std::set { ControllerOperation::navigateToURL }));
    controller->displayProviders({ nlohmann::json::object(), nlohmann::json::object() });
    controller->navigateToURL("http://127.0.0.1/signin");
    EXPECT_EQ(screen->log, std::vector<std::string> { "navigateToURL http://127.0.0.1/signin" });
    screen->log.clear();
    // This call swaps in a screen that answers everything, so the log read below belongs to the
    // second controller.
    auto answering = make(CRVNVideoPlayerTypeLive);
    answering->displayProviders({ nlohmann::json::object(), nlohmann::json::object() });
    EXPECT_EQ(screen->log, std::vector<std::string> { "displayProviders 2" });

    auto& auth = CRVNAuth::sharedAuth();
    // The auth object is shared and the fixture does not reset it, so the status is saved here and
    // put back at the end.
    const auto statusBefore = auth.userAuthStatus();
    controller->setCableProvider("Comcast_SSO");
    EXPECT_EQ(auth.cableProviderId(), "Comcast_SSO");
    controller->setAuthenticationFailed();
    EXPECT_EQ(auth.userAuthStatus(), CRVNAuthStatus::AuthenticationFailed);
    // A failed sign-in also drops the provider chosen just above, in addition to changing the
    // status.
    EXPECT_FALSE(auth.cableProviderId());
    auth.setUserAuthStatus(statusBefore);
}

} // namespace
