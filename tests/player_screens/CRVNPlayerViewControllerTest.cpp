/*
 * Exercises the base player screen on a hand-driven run loop: the connection check before
 * playback, the prompt and preferences it leads to, the sign-in screens, the ways out and the
 * rotation hooks. Small subclasses stand in for playback and log what they hear, so results are
 * read from counters and ordered lists. Presentations and dismissals finish as the loop runs,
 * which makes the lengths of the runs part of the checks. The application, device, rotation
 * handler, reachability and stored preferences are shared, so they are reset around the tests that
 * depend on them.
 */
#include "app/CRVNAppRefreshHandler.h"
#include "config/CRVNPreferences.h"
#include "home/CRVNHomeViewController.h"
#include "platform/av/AudioSession.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/sdk/InAppFeedbackClient.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "player_screens/CRVNPlayerViewController.h"
#include "player_screens/CRVNRotationHandler.h"
#include "player_screens/CRVNRotationHandlerTesting.h"
#include "player_screens/ChromecastManager.h"
#include "settings/CRVNSettingsPreferencesViewController.h"
#include "signin/CRVNLoginViewController.h"
#include "util/CRVNReachabilityManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class CountingPlayer : public CRVNPlayerViewController {
public:
    // Only counts and doesn't call the base, so the test sees that the stop was requested, and how
    // often.
    void stopPlaybackForUnwinding() override { ++stops; }
    int stops = 0;
};

} // namespace

TEST(PlayerScreenTest, UnwindingOnAPhoneTurnsBackToPortraitStopsTheVideoAndReachesHome)
{
    fnd::testing::ManualRunLoop runLoop;
    auto& application = ui::Application::sharedApplication();
    // Reset on entry as well as at the end, since an orientation left by another test would change
    // the starting point.
    application.reset();
    fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
    auto window = ui::Window::create({ 0, 0, 375, 667 });
    auto root = std::make_shared<ui::ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto home = std::make_shared<CRVNHomeViewController>();
    auto player = std::make_shared<CountingPlayer>();
    // Builds the chain root, home, player, so the unwinding has one screen to remove and a home
    // screen to stop at.
    root->presentViewController(home, false);
    home->presentViewController(player, false);
    runLoop.runFor(0.1);
    CRVNRotationHandler::sharedHandler().allowAnyOrientation(); // as a playing video does
    application.setDeviceOrientation(ui::DeviceOrientation::LandscapeLeft);
    runLoop.runFor(1);
    // Guards the portrait check further down: if the interface had never turned, that check would
    // pass without any turning back.
    ASSERT_NE(application.statusBarOrientation(), ui::InterfaceOrientation::Portrait);

    int reached = 0;
    // The comparison adds 1 only when the completion is handed this home screen, so a final count
    // of 1 rules out a missing call, a repeated call and a different screen.
    dismissViewControllerToRootHomeViewControllerRecursivelyOnCompletion(player, [&](const auto& h) { reached += h == home; });
    runLoop.runFor(1);
    EXPECT_EQ(application.statusBarOrientation(), ui::InterfaceOrientation::Portrait);
    EXPECT_EQ(player->stops, 1);
    EXPECT_FALSE(player->presentingViewController());
    EXPECT_EQ(reached, 1);
    application.reset();
}

TEST(PlayerScreenTest, LeavingPlaybackAsksTheScreenToGoBackUnlessTheCallerDismissesIt)
{
    fnd::testing::ManualRunLoop runLoop;
    auto& application = ui::Application::sharedApplication();
    application.reset();
    auto window = ui::Window::create({ 0, 0, 375, 667 });
    auto root = std::make_shared<ui::ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    for (bool autoDismiss : { false, true }) {
        SCOPED_TRACE(autoDismiss ? "the caller dismisses" : "the screen goes back");
        auto player = std::make_shared<CRVNPlayerViewController>();
        root->presentViewController(player, false);
        runLoop.runFor(0.5);
        ASSERT_EQ(root->presentedViewController(), player);
        EXPECT_EQ(player->controller(), player->playerController());
        // This flag decides who removes the screen. Set to true it leaves the player up after a
        // back, for the caller to dismiss; set to false the player goes by itself. The session
        // stops either way.
        player->videoController()->setShouldAutoDismiss(autoDismiss);
        player->videoController()->didBackButtonClicked();
        runLoop.runFor(1);
        EXPECT_TRUE(player->videoController()->isStopped());
        // Covers both rounds in one line: with `autoDismiss` false the root must present nothing,
        // with true it must still present something.
        EXPECT_EQ(root->presentedViewController() == nullptr, !autoDismiss);
        if (autoDismiss) {
            // The player is still up in this round, so the test does the caller's part and removes
            // it.
            root->dismissViewControllerAnimated(false);
            runLoop.runFor(0.5);
        }
    }
    application.reset();
}

// --- The screen base: Wi-Fi-only check, leaving, sign-in screens, rotation hooks ---

namespace {

// Writes down what the player tells it, in order.
class RecordingPresenter : public ui::ViewController, public CRVNPlayerViewControllerDelegate {
public:
    // The reports share one list, so their order can be checked: the sign-in check comes before
    // the back.
    void checkIfUserIsStillLoggedIn() override { heard.emplace_back("checkIfUserIsStillLoggedIn"); }
    void didSelectBackFromLivePlayer() override { heard.emplace_back("didSelectBackFromLivePlayer"); }
    void didSelectBackFromVODPlayer() override { heard.emplace_back("didSelectBackFromVODPlayer"); }
    std::vector<std::string> heard;
};

// Hears the rotation hooks.
class RecordingPlayerController : public CRVNPlayerController {
public:
    void willRotateToPortrait() override { hooks.emplace_back("willRotateToPortrait"); }
    void didRotateToPortrait() override { hooks.emplace_back("didRotateToPortrait"); }
    void willRotateToLandscape() override { hooks.emplace_back("willRotateToLandscape"); }
    void didRotateToLandscape() override
    {
        // The one hook that is passed on to the base, so what the base does after a turn to
        // landscape still happens. The other three are only recorded.
        hooks.emplace_back("didRotateToLandscape");
        CRVNPlayerController::didRotateToLandscape();
    }
    std::vector<std::string> hooks;
};

// A phone screen: counts its playback starts and presents the preferences as the concrete screens
// do on phones, in a navigation controller of their own.
class TestPlayer : public CRVNPlayerViewController {
public:
    void presentPreferencesViewController() override { presentPreferencesInNavigationController(); }
    // Counts without removing anything. The preferences test still finds the preferences gone, so
    // their removal doesn't depend on this method.
    void dismissPreferencesViewController() override { ++preferencesDismissals; }
    // As the session does for an attempt that failed: it stops and asks the screen to go back.
    void setAuthenticationFailed() override
    {
        // The base handles the failure first; the back request then follows within the same call,
        // while the sign-in screens may still be up.
        CRVNPlayerViewController::setAuthenticationFailed();
        if (leavesWhenSignInFails)
            didBackButtonClicked();
    }
    bool leavesWhenSignInFails = false;
    // Null if the screen's controller is of another kind, so a test asserts the result before
    // using it.
    std::shared_ptr<RecordingPlayerController> recorder() const { return std::dynamic_pointer_cast<RecordingPlayerController>(controller()); }
    int starts = 0;
    int preferencesDismissals = 0;

protected:
    // A base constructor can't reach this override in C++, so the screen has to ask for its
    // controller after construction. The rotation test asserts that it got this one.
    std::shared_ptr<CRVNPlayerController> makePlayerController() override { return std::make_shared<RecordingPlayerController>(); }
    void startPlayback() override { ++starts; }
};

// Runs the animation at once but only stores the completion, so a test can look at the state
// between the start and the end of a rotation and then finish it by hand.
class TestCoordinator : public ui::ViewControllerTransitionCoordinator {
public:
    double transitionDuration() const override { return 0.3; }
    void animateAlongsideTransition(std::function<void()> animation, std::function<void()> done) override
    {
        if (animation)
            animation();
        completion = std::move(done);
    }
    std::function<void()> completion;
};

using Network = net::ReachabilityStatus;

class PlayerScreenBaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::Application::sharedApplication().reset();
        fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
        // A screen shown before may have left any orientation allowed, which would turn the
        // interface as soon as a case sets the device's orientation.
        resetSharedRotationHandlerForTesting();
        CRVNAppRefreshHandler::sharedHandler().resetState();
        window = ui::Window::create({ 0, 0, 375, 667 });
        window->setRootViewController(presenter);
        window->makeKeyAndVisible();
        runLoop.runFor(0.1);
    }
    void TearDown() override
    {
        while (auto alert = ui::AlertView::visibleAlertView()) {
            alert->dismissWithClickedButtonIndex(0, false);
            runLoop.runFor(0.5);
        }
        CRVNReachabilityManager::sharedManager().removeReachabilityStatusChangeBlockWithKey(PlayerViewControllerReachabilityKey);
        net::ReachabilityMonitor::setStatusOverride(std::nullopt);
        // The stored choice outlives the fixture, and a leftover OFF would hold back playback for
        // a later player on a cellular network.
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(PREFERENCE_QUALITY_STREAM_CELLULAR);
        ui::Application::sharedApplication().reset();
    }

    // A player presented by the presenter on the network with the cellular choice (0: none stored).
    std::shared_ptr<TestPlayer> present(Network network, int64_t cellular)
    {
        // The network and the stored choice have to be in place before the presentation, because
        // the connection check runs as the screen comes up.
        net::ReachabilityMonitor::setStatusOverride(network);
        // Zero removes the key instead of storing 0, so the value from an earlier case can't be
        // taken for a choice.
        if (cellular)
            CRVNPreferences::sharedPreferences().setQuality(cellular, PREFERENCE_QUALITY_STREAM_CELLULAR);
        else
            fnd::UserDefaults::standardUserDefaults().removeObjectForKey(PREFERENCE_QUALITY_STREAM_CELLULAR);
        auto player = std::make_shared<TestPlayer>();
        player->setDelegate(presenter);
        presenter->presentViewController(player, false);
        runLoop.runFor(0.5);
        return player;
    }

    // Unwraps the navigation controller around the preferences. The result is null when nothing is
    // presented, when the presented screen isn't a navigation controller, or when another screen
    // is on top of it.
    std::shared_ptr<CRVNSettingsPreferencesViewController> shownPreferences(const TestPlayer& player)
    {
        auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(player.presentedViewController());
        return navigation ? std::dynamic_pointer_cast<CRVNSettingsPreferencesViewController>(navigation->topViewController()) : nullptr;
    }

    // What the presenter hears when a player not marked as live leaves, in the order it must hear
    // it.
    static const std::vector<std::string>& leftAsOnDemand()
    {
        static const std::vector<std::string> heard { "checkIfUserIsStillLoggedIn", "didSelectBackFromVODPlayer" };
        return heard;
    }

    // Declared first and so destroyed last: the window and the presenter go away while the loop
    // still exists.
    fnd::testing::ManualRunLoop runLoop;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<RecordingPresenter> presenter = std::make_shared<RecordingPresenter>();
};

} // namespace

TEST_F(PlayerScreenBaseTest, PlaybackStartsAtOnceUnlessCellularStreamingIsOffOnACellularNetwork)
{
    struct Case {
        Network network;
        int64_t cellular;
    };
    // In this test 4 is the choice OFF. Each row lacks one half of the blocking pair: OFF on
    // Wi-Fi, OFF with no network, cellular with nothing stored, and cellular with another choice.
    // Having no network at all doesn't hold back the start either.
    for (const Case c : { Case { Network::ReachableViaWiFi, 4 }, Case { Network::NotReachable, 4 }, Case { Network::ReachableViaWWAN, 0 },
             Case { Network::ReachableViaWWAN, 2 } }) {
        SCOPED_TRACE(testing::Message() << "network " << static_cast<int>(c.network) << ", cellular " << c.cellular);
        auto player = present(c.network, c.cellular);
        EXPECT_EQ(player->starts, 1);
        EXPECT_FALSE(ui::AlertView::visibleAlertView());
        // The check ran once: a later status starts nothing.
        EXPECT_FALSE(CRVNReachabilityManager::sharedManager().onStatusChangeBlocks().count(PlayerViewControllerReachabilityKey));
        // For the two cellular rows this is a real change of status, which would start playback a
        // second time if the block were still registered.
        net::ReachabilityMonitor::setStatusOverride(Network::ReachableViaWiFi);
        runLoop.runFor(0.5);
        EXPECT_EQ(player->starts, 1);
        presenter->dismissViewControllerAnimated(false);
        runLoop.runFor(0.5);
    }
    // Read after the last player has gone. While a player is up the category is Playback, as the
    // next test shows.
    EXPECT_EQ(av::AudioSession::sharedInstance().category(), av::AVAudioSessionCategoryAmbient);
}

TEST_F(PlayerScreenBaseTest, TheWifiOnlyPromptLeavesOnNoAndOffersThePreferencesOnYes)
{
    auto player = present(Network::ReachableViaWWAN, 4);
    EXPECT_EQ(av::AudioSession::sharedInstance().category(), av::AVAudioSessionCategoryPlayback);
    auto alert = ui::AlertView::visibleAlertView();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "");
    EXPECT_EQ(alert->message(), CRVNPlayerViewController::kWifiOnlyMessage);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "No");
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "Yes");
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    EXPECT_EQ(player->starts, 0);
    // The start is held and not dropped: nothing has played yet, but the block that would start it
    // is kept until the user has decided.
    EXPECT_TRUE(player->connectionSuccessBlock());

    // "No": the player leaves and its presenter hears it.
    player->alertViewClickedButtonAtIndex(*alert, 0);
    // The click is delivered first and the alert dismissed after it, so the player handles "No"
    // while the alert is still up.
    alert->dismissWithClickedButtonIndex(0, false);
    runLoop.runFor(1);
    EXPECT_FALSE(player->presentingViewController());
    EXPECT_EQ(player->starts, 0);
    EXPECT_EQ(presenter->heard, leftAsOnDemand());
    // The category returns to Ambient even though playback never began, so the reset belongs to
    // leaving and not to stopping a video.
    EXPECT_EQ(av::AudioSession::sharedInstance().category(), av::AVAudioSessionCategoryAmbient);
}

TEST_F(PlayerScreenBaseTest, ThePreferencesClosedAtOffLeaveAndClosedAtAnotherChoiceStartPlaybackOnce)
{
    // Both rounds begin with cellular streaming OFF on a cellular network and answer "Yes"; they
    // differ only in what is chosen before the preferences close.
    for (bool chooseMedium : { false, true }) {
        SCOPED_TRACE(chooseMedium ? "MEDIUM chosen" : "left at OFF");
        presenter->heard.clear();
        auto player = present(Network::ReachableViaWWAN, 4);
        auto alert = ui::AlertView::visibleAlertView();
        ASSERT_TRUE(alert);
        player->alertViewClickedButtonAtIndex(*alert, 1); // "Yes"
        alert->dismissWithClickedButtonIndex(1, false);
        runLoop.runFor(1);
        auto preferences = shownPreferences(*player);
        ASSERT_TRUE(preferences);
        EXPECT_EQ(preferences, player->preferencesViewController());
        EXPECT_EQ(preferences->delegate(), std::static_pointer_cast<CRVNSettingsPreferencesViewControllerDelegate>(player));
        if (chooseMedium) {
            // The choice is made through the controls and not written to the store: the switch is
            // turned on, then the second label, at index 1, is tapped for MEDIUM. Setting the
            // switch in code is followed by its change event, sent by hand.
            const auto& cellular = preferences->preferencesController()->preferencesView()->qualityStreamCellular();
            const auto& toggle = cellular->toggle()->toggleSwitch();
            toggle->setOn(true);
            toggle->sendActionsForControlEvents(ui::ControlEventValueChanged);
            cellular->radioSelector()->optionsLabels()[1]->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        }
        // Closing is the moment of decision: the player leaves if the choice is still OFF and
        // starts playback otherwise.
        preferences->backButtonClicked();
        runLoop.runFor(1);
        EXPECT_EQ(player->preferencesDismissals, 1);
        EXPECT_FALSE(player->presentedViewController());
        if (chooseMedium) {
            EXPECT_EQ(player->starts, 1);
            // Playback starts in the same player, which is still presented; it isn't closed and
            // opened again.
            EXPECT_EQ(player->presentingViewController(), presenter);
            player->settingsPreferencesDidClose(); // a second close starts nothing more
            EXPECT_EQ(player->starts, 1);
            presenter->dismissViewControllerAnimated(false);
            runLoop.runFor(0.5);
        } else {
            EXPECT_EQ(player->starts, 0);
            EXPECT_FALSE(player->presentingViewController());
            EXPECT_EQ(presenter->heard, leftAsOnDemand());
        }
    }
}

TEST_F(PlayerScreenBaseTest, LeavingTellsThePresenterOnlyWhenThePlayerItselfGoes)
{
    // No presenter to tell: the player still goes.
    auto lone = present(Network::ReachableViaWiFi, 0);
    lone->setDelegate({});
    lone->didBackButtonClicked();
    runLoop.runFor(1);
    EXPECT_FALSE(lone->presentingViewController());
    // The presenter was still the presenting screen here, only no longer the delegate, so its
    // silence shows that reports go to the delegate alone.
    EXPECT_TRUE(presenter->heard.empty());

    for (bool live : { false, true }) {
        SCOPED_TRACE(live ? "live" : "on demand");
        // Both rounds share one presenter, and the lists are compared whole, so entries from the
        // round before would break the comparison.
        presenter->heard.clear();
        auto player = present(Network::ReachableViaWiFi, 0);
        player->setIsLivePlayer(live);
        // No sign-in screen is up yet, so asking for a page creates one and presents it with this
        // address. The run that follows leaves time for it to appear.
        player->navigateToURL("https://provider.example/sign-in");
        runLoop.runFor(1);
        auto login = player->loginViewController();
        ASSERT_TRUE(login);
        ASSERT_EQ(player->presentedViewController(), login);
        EXPECT_EQ(login->url(), "https://provider.example/sign-in");

        // The first back closes the sign-in screens only, and the presenter hears nothing.
        player->didBackButtonClicked();
        // The back is remembered, because the player can't go while the sign-in screens are still
        // leaving.
        EXPECT_TRUE(player->needsGoBack());
        // Long enough for the sign-in screens to go, but short of the repeated back. A longer run
        // here could find the presenter already told and miss the step in between.
        runLoop.runFor(0.35);
        EXPECT_FALSE(login->presentingViewController());
        EXPECT_TRUE(presenter->heard.empty());
        // Their close repeats the back, which takes the player away.
        runLoop.runFor(1);
        EXPECT_FALSE(player->presentingViewController());
        const std::vector<std::string> expected { "checkIfUserIsStillLoggedIn",
            live ? "didSelectBackFromLivePlayer" : "didSelectBackFromVODPlayer" };
        EXPECT_EQ(presenter->heard, expected);
        // Whichever way the player was marked, portrait is the only orientation allowed once it
        // has gone.
        EXPECT_EQ(CRVNRotationHandler::sharedHandler().allowedInterfaceOrientation(), ui::InterfaceOrientationMaskPortrait);
    }
}

// The picker's own close: the session stops and asks to go back while the sign-in screens are still
// up, and they report their close while they are on their way out. The player goes once they have
// gone, with no dismissal refused on the way.
TEST_F(PlayerScreenBaseTest, ClosingTheProviderPickerTakesThePlayerAwayOnceTheSignInScreensHaveGone)
{
    std::vector<std::string> logged;
    // Each line is copied into a string, since the view is only sure to be valid during the call.
    // The collected lines cover both rounds and are searched once at the end.
    fnd::setLogSink([&](std::string_view line) { logged.emplace_back(line); });
    for (bool live : { false, true }) {
        SCOPED_TRACE(live ? "live" : "on demand");
        presenter->heard.clear();
        auto player = present(Network::ReachableViaWiFi, 0);
        player->setIsLivePlayer(live);
        // Makes the failed sign-in ask for a back by itself, so that request and the report of the
        // screens' close arrive close together.
        player->leavesWhenSignInFails = true;
        player->displayProviders({ { { "id", "Harbourline" } } });
        runLoop.runFor(2);
        ASSERT_EQ(player->presentedViewController(), player->loginViewController());

        ui::TestDriver driver;
        // Taps the picker's own close button, so the whole path from the control to the player's
        // departure is covered and not just the delegate call.
        ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("modal-close")) << driver.lastError();
        runLoop.runFor(3);
        EXPECT_FALSE(player->presentedViewController());
        EXPECT_FALSE(player->presentingViewController()) << "the player stayed up";
        const std::vector<std::string> expected { "checkIfUserIsStillLoggedIn",
            live ? "didSelectBackFromLivePlayer" : "didSelectBackFromVODPlayer" };
        EXPECT_EQ(presenter->heard, expected);
    }
    // The sink holds a reference to `logged`, so it has to be removed before that vector goes out
    // of scope.
    fnd::setLogSink({});
    EXPECT_TRUE(std::none_of(logged.begin(), logged.end(), [](const std::string& line) {
        return line.find("while a presentation or dismiss is in progress") != std::string::npos;
    }));
}

TEST_F(PlayerScreenBaseTest, TheProviderGridComesUpAfterPortraitWasForcedAndThePageAddressReachesAShownSignInAtOnce)
{
    auto player = present(Network::ReachableViaWiFi, 0);
    // Opened up first, so that the portrait mask found after displayProviders() can only have been
    // set by that call.
    CRVNRotationHandler::sharedHandler().allowAnyOrientation();
    player->displayProviders({}); // nothing to choose from
    runLoop.runFor(1);
    EXPECT_FALSE(player->presentedViewController());

    const std::vector<nlohmann::json> providers { { { "id", "Harbourline" } } };
    player->displayProviders(providers);
    // Checked before the loop runs: portrait is forced within the call, ahead of the grid itself.
    EXPECT_EQ(CRVNRotationHandler::sharedHandler().allowedInterfaceOrientation(), ui::InterfaceOrientationMaskPortrait);
    EXPECT_EQ(ui::Application::sharedApplication().deviceOrientation(), ui::DeviceOrientation::Portrait);
    // Brackets the delay between the call and the presentation: nothing is up after 0.39 seconds,
    // and the grid is there after 0.02 more, so it comes at about 0.4 seconds.
    runLoop.runFor(0.39);
    EXPECT_FALSE(player->presentedViewController());
    runLoop.runFor(0.02);
    auto login = player->loginViewController();
    ASSERT_TRUE(login);
    EXPECT_EQ(player->presentedViewController(), login);
    EXPECT_EQ(login->mvpds(), providers);
    EXPECT_EQ(login->modalPresentationStyle(), ui::ModalPresentationStyle::Custom);
    EXPECT_EQ(login->transitioningDelegate(), std::static_pointer_cast<ui::ViewControllerTransitioningDelegate>(player));
    EXPECT_EQ(login->loginDelegate(), std::static_pointer_cast<CRVNLoginViewControllerDelegate>(player));
    runLoop.runFor(1);

    player->navigateToURL("https://provider.example/page");
    // The loop isn't run between the call and this check, so the address has to be handed over
    // directly. The next line makes sure that the same sign-in screen is kept and no second one is
    // made.
    EXPECT_EQ(login->url(), "https://provider.example/page");
    EXPECT_EQ(player->loginViewController(), login);
}

TEST_F(PlayerScreenBaseTest, RotationHooksFollowTheTargetSizeAndKeepTheLastLandscapeSide)
{
    auto player = present(Network::ReachableViaWiFi, 0);
    auto recorder = player->recorder();
    ASSERT_TRUE(recorder);
    std::vector<std::string> logged;
    fnd::setLogSink([&](std::string_view line) { logged.emplace_back(line); });
    auto& application = ui::Application::sharedApplication();

    struct Case {
        gfx::Size size;
        ui::DeviceOrientation device;
        std::vector<std::string> hooks;
        long lastSide;
    };
    // A size as wide as it is high, like 400 x 400, counts as landscape. LandscapeRight gives side
    // 4 and LandscapeLeft gives 3; the Portrait and FaceUp rows name no landscape side, so the 4
    // from the first row stays.
    const std::vector<Case> cases {
        { { 400, 400 }, ui::DeviceOrientation::LandscapeRight, { "willRotateToLandscape", "didRotateToLandscape" }, 4 },
        { { 375, 667 }, ui::DeviceOrientation::Portrait, { "willRotateToPortrait", "didRotateToPortrait" }, 4 },
        { { 667, 375 }, ui::DeviceOrientation::FaceUp, { "willRotateToLandscape", "didRotateToLandscape" }, 4 },
        { { 667, 375 }, ui::DeviceOrientation::LandscapeLeft, { "willRotateToLandscape", "didRotateToLandscape" }, 3 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width << " x " << c.size.height << ", device " << static_cast<int>(c.device));
        recorder->hooks.clear();
        // Set before the size change, because the side comes from the device while the choice of
        // hooks comes from the size: the FaceUp row is landscape by its size alone.
        application.setDeviceOrientation(c.device);
        TestCoordinator coordinator;
        player->viewWillTransitionToSize(c.size, coordinator);
        // Only the "will" hook may have run by now. The assertion also protects the access to the
        // first entry on the next line.
        ASSERT_EQ(recorder->hooks.size(), 1u);
        EXPECT_EQ(recorder->hooks[0], c.hooks[0]);
        ASSERT_TRUE(coordinator.completion);
        // Ends the transition by hand, which must add the matching "did" hook and nothing else.
        coordinator.completion();
        EXPECT_EQ(recorder->hooks, c.hooks);
        EXPECT_EQ(recorder->lastLandScapeOrientation(), c.lastSide);
    }
    fnd::setLogSink({});
    // std::find compares whole lines, so the logged text has to be exactly "Right", or "Left"
    // below, and not merely contain it.
    EXPECT_NE(std::find(logged.begin(), logged.end(), "Right"), logged.end());
    EXPECT_NE(std::find(logged.begin(), logged.end(), "Left"), logged.end());
}

TEST_F(PlayerScreenBaseTest, ErrorsReachTheFeedbackServiceAndTheScreenBecomesTheCastOwner)
{
    auto player = present(Network::ReachableViaWiFi, 0);
    auto& recorder = sdk::SdkCallRecorder::shared();
    // Drops the calls recorded while the player was being presented, so the list below holds only
    // what the two errors cause.
    recorder.clear();
    auto controller = player->playerController();
    ASSERT_TRUE(controller);
    controller->errorDidOccur();
    controller->authorizationError();
    std::vector<std::string> events;
    // The service may be called for other things as well, so only its "engage" calls are read, in
    // the order they were made.
    for (const auto& call : recorder.callsTo(sdk::InAppFeedbackClient::kService))
        if (call.call == "engage")
            events.push_back(call.arguments["event"]);
    EXPECT_EQ(events, (std::vector<std::string> { "Playback Error", "Authorization Error" }));

    controller->setAsCurrentCastPlayer();
    // The request went to the controller, but the manager holds the screen: the call passes
    // through the controller's delegate, which is the player.
    EXPECT_EQ(ChromecastManager::sharedManager().currentPlayerController(), player);
    // The manager is shared, so the player is taken out of it and not left as the cast owner for
    // later tests.
    ChromecastManager::sharedManager().dismissCurrentPlayerController();
    recorder.clear();
}
