/*
 * Checks how the player controller stands between a session controller and the screen: it limits
 * reloads after errors, passes the session's reports on, and shuts the session down when the cast
 * is lost. RecordingScreen and RecordingSession log calls in order, so whole sequences are
 * compared. Optional operations go out only if the screen's answers() agrees, while required ones
 * go out regardless. A start passes through the screen's connection check, so it needs a delegate
 * to be set first.
 */
#include "player_screens/CRVNPlayerController.h"

#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/Button.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Writes down what reaches the screen; optional operations only when `answersOptional` is set.
class RecordingScreen : public CRVNPlayerControllerDelegate {
public:
    // One answer serves whichever operation is asked about. When it is false the required calls
    // must still arrive, which shows that they don't depend on it.
    bool answers(Operation) const override { return answersOptional; }
    void displayProviders(const std::vector<nlohmann::json>&) override { heard.emplace_back("displayProviders"); }
    void navigateToURL(const std::string& url) override { heard.emplace_back("navigateToURL " + url); }
    void didBackButtonClicked() override { heard.emplace_back("didBackButtonClicked"); }
    void checkAllowedConnectionAvailableWithSuccess(std::function<void()> success) override
    {
        heard.emplace_back("checkAllowedConnectionAvailableWithSuccess");
        // Success is reported at once, within the call, so the tests see a start without running
        // the loop.
        success();
    }
    void setAsCurrentViewController() override { heard.emplace_back("setAsCurrentViewController"); }
    void didClickShareButton(ui::Button&) override { heard.emplace_back("didClickShareButton"); }
    void errorDidOccur() override { heard.emplace_back("errorDidOccur"); }
    void authorizationError() override { heard.emplace_back("authorizationError"); }
    bool answersOptional = true;
    std::vector<std::string> heard;
};

// A session controller that writes down the clean-up steps it is asked for.
class RecordingSession : public CRVNVideoPlayerController {
public:
    static std::shared_ptr<RecordingSession> make()
    {
        // The constructor is private, which std::make_shared can't reach, hence the plain `new`.
        // Going through make() also means that no session is used before initialize() has run.
        auto session = std::shared_ptr<RecordingSession>(new RecordingSession());
        session->initialize();
        return session;
    }
    void stopVideo() override
    {
        // Logged before the base runs, so any clean-up step the base takes through the virtual
        // methods lands after this entry.
        steps.emplace_back("stopVideo");
        CRVNVideoPlayerController::stopVideo();
    }
    void cleanVideoPlayerController() override
    {
        steps.emplace_back("cleanVideoPlayerController");
        CRVNVideoPlayerController::cleanVideoPlayerController();
    }
    void removeCastListeners() override
    {
        steps.emplace_back("removeCastListeners");
        CRVNVideoPlayerController::removeCastListeners();
    }
    std::vector<std::string> steps;

private:
    RecordingSession() : CRVNVideoPlayerController(CRVNVideoPlayerTypeVideoOnDemand) {}
};

} // namespace

TEST(PlayerControllerTest, TheReloadCounterAllowsTenReloadsAndStartsAgainAfterAReset)
{
    CRVNPlayerController controller;
    for (int attempt = 0; attempt < 10; ++attempt) {
        // Asked before counting: the answer is yes with 0 to 9 attempts made and turns to no at
        // 10.
        EXPECT_TRUE(controller.shouldReloadVideo()) << "attempt " << attempt;
        controller.incrementOnErrorVideoAttempts();
    }
    EXPECT_EQ(controller.onErrorVideoReloadAttempts(), 10);
    EXPECT_FALSE(controller.shouldReloadVideo());
    controller.resetOnErrorVideoAttempts();
    EXPECT_EQ(controller.onErrorVideoReloadAttempts(), 0);
    EXPECT_TRUE(controller.shouldReloadVideo());
}

TEST(PlayerControllerTest, TheSessionControllersReportsReachTheScreenAsItAnswersThem)
{
    fnd::testing::ManualRunLoop runLoop;
    auto controller = std::make_shared<CRVNPlayerController>();
    auto session = RecordingSession::make();
    int starts = 0;
    controller->loadContentWithVideoController(session, [&] { ++starts; }); // no screen yet: no check, no start
    EXPECT_EQ(starts, 0);
    // The controller is the session's delegate even though the start was held back, and this link
    // carries the reports sent below.
    EXPECT_EQ(session->delegate(), std::static_pointer_cast<CRVNVideoPlayerControllerDelegate>(controller));

    // Some reports enter through the session and others go straight to the controller; both kinds
    // have to end at the screen. The expected lists follow the order of these calls.
    auto send = [&] {
        ui::Button button;
        session->displayProviders({ nlohmann::json::object() });
        session->navigateToURL("https://provider.example/");
        controller->setAsCurrentCastPlayer();
        controller->errorDidOccur();
        controller->authorizationError();
        session->didClickShareButton(button);
        session->setBackButtonClicked(false); // each round's back is the session's first (a second one does nothing)
        session->didBackButtonClicked();
    };
    send(); // nobody to tell
    struct Case {
        bool answersOptional;
        std::vector<std::string> heard;
    };
    const std::vector<std::string> required { "displayProviders", "navigateToURL https://provider.example/", "setAsCurrentViewController",
        "didBackButtonClicked" };
    const std::vector<Case> cases {
        { false, required },
        { true, { "displayProviders", "navigateToURL https://provider.example/", "setAsCurrentViewController", "errorDidOccur",
                    "authorizationError", "didClickShareButton", "didBackButtonClicked" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answersOptional ? "answers the optional ones" : "answers the required ones only");
        // A new screen each round starts with an empty log, while the controller and session stay
        // the same, so replacing the delegate is covered too.
        auto screen = std::make_shared<RecordingScreen>();
        screen->answersOptional = c.answersOptional;
        controller->setDelegate(screen);
        send();
        EXPECT_EQ(screen->heard, c.heard);
    }

    // The start waits for the screen's Wi-Fi-only check.
    auto screen = std::make_shared<RecordingScreen>();
    controller->setDelegate(screen);
    // The same call as at the start of the test, but now with a screen: `starts` goes from 0 to 1,
    // and the check is the only thing the screen hears.
    controller->loadContentWithVideoController(RecordingSession::make(), [&] { ++starts; });
    EXPECT_EQ(screen->heard, std::vector<std::string> { "checkAllowedConnectionAvailableWithSuccess" });
    EXPECT_EQ(starts, 1);
}

TEST(PlayerControllerTest, LosingTheCastStopsCleansAndDetachesTheSessionInThatOrder)
{
    fnd::testing::ManualRunLoop runLoop;
    auto controller = std::make_shared<CRVNPlayerController>();
    controller->cleanCastLogic(); // no session yet: nothing
    auto session = RecordingSession::make();
    // Set directly and not through loadContentWithVideoController, so no connection check or start
    // takes part in the recorded steps.
    controller->setVideoController(session);
    controller->cleanCastLogic();
    // stopVideo cleans up too, then the controller asks once more.
    const std::vector<std::string> expected { "stopVideo", "cleanVideoPlayerController", "cleanVideoPlayerController",
        "removeCastListeners" };
    EXPECT_EQ(session->steps, expected);
    // Beyond the calls made, the session must be left marked as stopped and as being in the
    // background.
    EXPECT_TRUE(session->shouldStopVideo());
    EXPECT_TRUE(session->isOnBackground());
}
