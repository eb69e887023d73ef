/*
 * Drives the phone and tablet live player controllers with doubles around them: a video session
 * that writes down its steps, a controller form that only counts live starts, and a screen that
 * notes what it is told. The fixture's loader wires these together and loads the controller into a
 * plain content view; the tests then press buttons, report failures, turn the device or run
 * transitions. Results are read from the recorded steps, the telemetry events, and the frames and
 * constraints after a layout pass. Springs, alerts and fades advance only when a test runs the
 * loop.
 */
#include "player_screens/CRVNLivePlayerControllerPhone.h"
#include "player_screens/CRVNLivePlayerControllerTablet.h"

#include "app/CRVNStatusBarHandler.h"
#include "content/CRVNScheduleShowItem.h"
#include "content/CRVNScheduleVideoItem.h"
#include "content/CRVNScheduleVideoItemViewModel.h"
#include "content/QMShow.h"
#include "playback/CRVNVideoPlayer.h"
#include "home/CRVNLiveToShowAnimator.h"
#include "home/CRVNShowToLiveAnimator.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/SpringAnimation.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "player_screens/CRVNRotationHandler.h"
#include "player_screens/CRVNScheduleDescriptionHeader.h"
#include "tests/content/WatchServiceTestSupport.h"
#include "tracking/QMTVideoEvent.h"
#include "util/CRVNErrorHandling.h"

#include <gtest/gtest.h>

using nlohmann::json;

namespace {

// A live session controller that writes down what the live controller asks of it.
class RecordingLiveSession : public CRVNVideoPlayerController {
public:
    // The constructor is private, so `make_shared` cannot reach it. Initialization is a second
    // step, run once a shared pointer already owns the session.
    static std::shared_ptr<RecordingLiveSession> make()
    {
        auto session = std::shared_ptr<RecordingLiveSession>(new RecordingLiveSession());
        session->initialize();
        return session;
    }
    // Records the step and still runs the real stop, because the tests also check that the session
    // is no longer active.
    void stopVideo() override
    {
        steps.emplace_back("stopVideo");
        CRVNVideoPlayerController::stopVideo();
    }
    // Replaces the real presentation: the message ends up in `steps`, in order with the stops and
    // restarts, and no alert comes from here.
    void presentErrorMessage(const std::string& message, const fnd::Error&) override { steps.push_back("error " + message); }
    std::vector<std::string> steps;

private:
    RecordingLiveSession() : CRVNVideoPlayerController(CRVNVideoPlayerTypeLive) {}
};

// The live controller forms with the recording session; the live entry is only counted.
template<typename Base>
class Testable : public Base {
public:
    // Does not call the base class, so no sign-in or stream starts. The step goes into the
    // session's list as well, which keeps restarts in order with the stops.
    void authenticateAndPlay() override
    {
        ++plays;
        if (session)
            session->steps.emplace_back("authenticateAndPlayLive");
    }
    // The session the controller works with, kept under its recording type so that tests can read
    // its steps. It is null until the base class asks for its video controller.
    std::shared_ptr<RecordingLiveSession> session;
    int plays = 0;

protected:
    std::shared_ptr<CRVNVideoPlayerController> makeVideoController() override
    {
        session = RecordingLiveSession::make();
        return session;
    }
};

// What the controller asks of the live screen, recorded; `answered` limits the operations it handles.
class RecordingLiveScreen : public CRVNPlayerControllerDelegate, public CRVNLivePlayerControllerDelegate {
public:
    void displayProviders(const std::vector<json>&) override {}
    void navigateToURL(const std::string&) override {}
    void didBackButtonClicked() override { heard.emplace_back("back"); }
    // Keeps the callback instead of calling it, so the test decides when the connection check
    // passes.
    void checkAllowedConnectionAvailableWithSuccess(std::function<void()> success) override { connectionSuccess = std::move(success); }
    void setAsCurrentViewController() override {}
    using CRVNPlayerControllerDelegate::answers;
    // An empty list answers every operation; a list with entries answers those alone. The using
    // declaration above keeps the other delegate's overload visible, which this override would
    // otherwise hide.
    bool answers(CRVNLivePlayerControllerDelegate::Operation operation) const override
    {
        return answered.empty() || std::find(answered.begin(), answered.end(), operation) != answered.end();
    }
    void didSelectWatchNowWithVideoId(const std::string& videoId) override { heard.push_back("watch " + videoId); }
    // Worded differently from the call without a show id, so the tests can tell which of the two
    // was used; "none" stands for a missing id.
    void didSelectWatchNowWithVideoIdAndShowId(const std::string& videoId, const std::optional<std::string>& showId) override
    {
        heard.push_back("watch " + videoId + " show " + showId.value_or("none"));
    }
    void didSelectShowWithContent(const std::shared_ptr<QMContent>& content) override
    {
        heard.push_back("show " + (content ? content->name() : std::string("none")));
    }
    void didClickOnPlay() override {}
    void didStartPlaying() override { heard.emplace_back("didStartPlaying"); }

    std::vector<CRVNLivePlayerControllerDelegate::Operation> answered;
    std::vector<std::string> heard;
    std::function<void()> connectionSuccess;
};

// A schedule row: episode QM1001 "The Wedding Order" of the show `showId` (none: a row without show).
std::shared_ptr<CRVNScheduleVideoItemViewModel> row(const std::optional<std::string>& showId, const std::shared_ptr<QMContent>& content)
{
    auto video = std::make_shared<CRVNScheduleVideoItem>();
    video->set_id("QM1001");
    video->setTitle("The Wedding Order");
    // Without an id the video gets no show object at all, rather than a show with an empty id.
    if (showId) {
        auto show = std::make_shared<CRVNScheduleShowItem>();
        show->set_id(*showId);
        show->setName("Copper & Thistle");
        video->setShow(show);
    }
    return std::make_shared<CRVNScheduleVideoItemViewModel>(video, content);
}

class LiveControllerTest : public WatchServiceTest {
protected:
    void TearDown() override
    {
        // The idiom belongs to the whole process, and the tablet cases change it. Tests that load
        // the phone form rely on finding it set to Phone.
        fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
        // Alerts a test left up (they show one at a time) are dismissed, their transitions ended.
        loop.runUntilIdle();
        while (auto alert = ui::AlertView::visibleAlertView()) {
            alert->dismissWithClickedButtonIndex(0, false);
            // Gives the dismissal time to finish and a waiting alert time to come up, so that the
            // loop condition sees it.
            loop.runFor(0.5);
        }
    }

    // Builds a controller in the given form and loads it. The start types and both delegates must
    // be set before the content is loaded, because loading sends the initiate event and asks the
    // screen about the connection. One screen object serves as both delegates; the casts pick the
    // base each setter expects. The default size is a phone held upright.
    template<typename Form = CRVNLivePlayerControllerPhone>
    std::shared_ptr<Testable<Form>> load(std::optional<std::string> amplitude = std::nullopt,
        std::optional<std::string> telemetry = std::nullopt, gfx::Size size = { 375, 667 })
    {
        content = std::make_shared<ui::View>(gfx::Rect { 0, 0, size.width, size.height });
        auto controller = std::make_shared<Testable<Form>>();
        controller->setContentView(content);
        controller->setDelegate(std::static_pointer_cast<CRVNPlayerControllerDelegate>(screen));
        controller->setLivePlayerDelegate(std::static_pointer_cast<CRVNLivePlayerControllerDelegate>(screen));
        controller->setAmplitudeStartType(std::move(amplitude));
        controller->setTelemetryStartType(std::move(telemetry));
        controller->loadContent();
        return controller;
    }

    // Picks the video events out of everything sent so far. The list grows during a test, so
    // callers compare counts or look at the last entry.
    std::vector<json> videoEvents() const
    {
        std::vector<json> result;
        for (auto& [key, event] : events())
            if (key == "video_event")
                result.push_back(event);
        return result;
    }

    // The event type of the last telemetry video event is that of `code`.
    bool lastVideoEventIs(int64_t code) const
    {
        const auto all = videoEvents();
        const auto type = QMTVideoEvent::eventTypeForCode(code);
        return !all.empty() && type && all.back().dump().find("\"event_type\":\"" + *type + "\"") != std::string::npos;
    }

    std::shared_ptr<RecordingLiveScreen> screen = std::make_shared<RecordingLiveScreen>();
    std::shared_ptr<ui::View> content;
};

} // namespace

TEST_F(LiveControllerTest, TheInitiateEventNamesTheStartTypeOnlyWithAnAmplitudeOne)
{
    struct Case {
        std::optional<std::string> amplitude, telemetry;
        std::string initiation;
    };
    // Only the first case, with both start types, names the deep link. An amplitude type alone has
    // no telemetry type to report, and a telemetry type alone is not used, so both fall back to
    // the general click.
    for (const auto& c : { Case { "deeplink", "deeplink", "deeplink" }, Case { std::nullopt, "deeplink", "general click" },
             Case { "deeplink", std::nullopt, "general click" }, Case { std::nullopt, std::nullopt, "general click" } }) {
        SCOPED_TRACE(c.amplitude.value_or("-") + "/" + c.telemetry.value_or("-"));
        // Events of the earlier cases are still in the list, so the test looks at the growth by
        // one.
        const auto before = videoEvents().size();
        auto controller = load(c.amplitude, c.telemetry);
        const auto after = videoEvents();
        ASSERT_EQ(after.size(), before + 1);
        const auto& event = after.back();
        EXPECT_TRUE(lastVideoEventIs(QMTVideoEventCodeIntiate));
        EXPECT_NE(event.dump().find("\"initiation_type\":\"" + c.initiation + "\""), std::string::npos) << event.dump();
        // Handed over once; a telemetry start type without an amplitude one is kept back.
        EXPECT_FALSE(controller->amplitudeStartType());
        // Still present in just one case, the second: a telemetry type that came without an
        // amplitude one.
        EXPECT_EQ(controller->telemetryStartType().has_value(), !c.amplitude && c.telemetry);
        EXPECT_EQ(controller->session->telemetryStartType(), c.initiation == "deeplink" ? "deeplink" : "");
        // Live playback starts once the screen's Wi-Fi-only check passes.
        ASSERT_TRUE(screen->connectionSuccess);
        // The test plays the part of the screen here and lets the connection check pass.
        screen->connectionSuccess();
        EXPECT_EQ(controller->plays, 1);
    }
}

TEST_F(LiveControllerTest, WatchNowAndViewShowStopLivePlaybackAndTellTheScreen)
{
    using Op = CRVNLivePlayerControllerDelegate::Operation;
    auto show = std::make_shared<QMShow>();
    // The name the screen records comes from this content object, not from the show in the
    // schedule row, which has the same name.
    show->setName("Copper & Thistle");
    struct Case {
        const char* name;
        std::vector<Op> answered;
        bool viewShow;
        std::optional<std::string> showId;
        std::vector<std::string> heard; // empty: nothing reaches the screen and playback goes on
    };
    // When the screen answers both watch operations, the one with the show id is preferred; the
    // one with the video id alone is the fallback. The unanswered cases list an unrelated
    // operation, because an empty list would make the screen answer everything.
    const std::vector<Case> cases {
        { "watch with show", { Op::didSelectWatchNowWithVideoIdAndShowId, Op::didSelectWatchNowWithVideoId }, false, "QMS100",
            { "watch QM1001 show QMS100" } },
        { "watch without show id", { Op::didSelectWatchNowWithVideoIdAndShowId }, false, std::nullopt, { "watch QM1001 show none" } },
        { "watch, video id only", { Op::didSelectWatchNowWithVideoId }, false, "QMS100", { "watch QM1001" } },
        { "watch, not answered", { Op::didStartPlaying }, false, "QMS100", {} },
        { "view show", { Op::didSelectShowWithContent }, true, "QMS100", { "show Copper & Thistle" } },
        { "view show, not answered", { Op::didStartPlaying }, true, "QMS100", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        screen->heard.clear();
        screen->answered = c.answered;
        auto controller = load();
        const auto item = row(c.showId, show);
        if (c.viewShow)
            controller->pageButtonClickedForScheduleVideoItemViewModel(item);
        else
            controller->watchButtonClickedForScheduleVideoItemViewModel(item);
        EXPECT_EQ(screen->heard, c.heard);
        // The expectation follows from `heard`: playback must stop exactly once if the screen was
        // told, and must go on if nobody took the request.
        const bool stopped = !c.heard.empty();
        EXPECT_EQ(controller->session->isPlayerControllerActive(), !stopped);
        EXPECT_EQ(std::count(controller->session->steps.begin(), controller->session->steps.end(), "stopVideo"), stopped ? 1 : 0);
    }
}

TEST_F(LiveControllerTest, WithoutALiveScreenWatchNowDoesNothing)
{
    auto controller = load();
    // Removes only the live delegate; the general player delegate stays in place.
    controller->setLivePlayerDelegate({});
    controller->watchButtonClickedForScheduleVideoItemViewModel(row("QMS100", nullptr));
    EXPECT_TRUE(controller->session->isPlayerControllerActive());
    // Loading alone records no step, so an empty list shows that the button caused neither a stop
    // nor a restart.
    EXPECT_TRUE(controller->session->steps.empty());
}

TEST_F(LiveControllerTest, ElevenFailuresMakeTenRestartsThenMessageSixteen)
{
    auto controller = load();
    const fnd::Error error("test", 1);
    // The first ten failures each stop the video and start it again. The eleventh does neither and
    // presents the message, so both counts stay at 10 and the error is the last step.
    for (int failure = 0; failure < 11; ++failure)
        controller->reloadVideoErrorDidOccurWithError(error);
    EXPECT_EQ(controller->plays, 10);
    // Looked up from the same table the controller's message is expected to come from, so the test
    // does not depend on the wording.
    const auto message = CRVNErrorHandling::shared().getErrorMessageForError(CRVNErrorMessageTypePlaybackStopped).value_or("?");
    const auto& steps = controller->session->steps;
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), "error " + message);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "stopVideo"), 10);
    // The counter never starts again: a twelfth failure shows the message too.
    controller->reloadVideoErrorDidOccurWithError(error);
    EXPECT_EQ(controller->plays, 10);
}

TEST_F(LiveControllerTest, TheReadyStreamSaysWatchingNow)
{
    auto controller = load();
    controller->videoIsReady();
    EXPECT_EQ(controller->scheduleListController()->descriptionHeader()->infoLabel()->text(), "WATCHING NOW");
    EXPECT_EQ(screen->heard, std::vector<std::string> { "didStartPlaying" });
}

// Checks the pure arithmetic of the scroll layout, without any views. `y` is the schedule's
// offset, `h` the body height, and the fixed overlap with the header is 13 points.
TEST(LivePhoneScrollTest, ThePanelFollowsTheScheduleOffset)
{
    struct Case {
        double y, h, bodyFrame;
        double alpha, shadow, container;
    };
    // For a body of 120 the fade runs over 120 - 13 = 107 points: at 50 the alpha is 1 - 50/107,
    // at 107 it is 0. The container shrinks by the offset, 120 - 50 = 70, and stays between 0 and
    // the body height. The shadow waits at 107 until the offset passes it and then follows, 200 at
    // 200; pulled down by 20 it moves up to 87.
    const std::vector<Case> cases {
        { -20, 120, 120, 1, 87, 120 },
        { 50, 120, 120, 1 - 50.0 / 107, 107, 70 },
        { 107, 120, 120, 0, 107, 13 },
        { 200, 120, 120, 0, 200, 0 },
        // A body no taller than the overlap: shown above the top, hidden below, never a division by zero.
        { 0, 13, 13, 1, 0, 13 },
        { 5, 13, 13, 0, 5, 8 },
        { -5, 10, 10, 1, -8, 10 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "y " << c.y << " h " << c.h);
        const auto layout = CRVNLivePlayerControllerPhone::scrollLayout(c.y, c.h, c.bodyFrame);
        EXPECT_NEAR(layout.contentAlpha, c.alpha, 1e-9);
        EXPECT_DOUBLE_EQ(layout.shadowTop, c.shadow);
        EXPECT_DOUBLE_EQ(layout.containerHeight, c.container);
    }
}

// The phone form's own load: the description body's container overlaps the header by 13 points, the
// table starts with a clear header as tall as the body less that overlap, and the shadow runs from
// the content view's left edge to 10 points past its right one, faded in once the schedule loaded;
// scrolling the schedule moves the shadow and shrinks the container as the scroll layout says.
TEST_F(LiveControllerTest, ThePhoneFormOverlapsTheBodyAndFollowsTheScheduleScroll)
{
    auto controller = load();
    const auto& list = controller->scheduleListController();
    ASSERT_TRUE(list);
    // Frames are only meaningful after a layout pass, so one comes before they are read.
    content->layoutIfNeeded();
    const auto& container = controller->descriptionBodyContainer();
    const auto header = list->descriptionHeader()->frame();
    EXPECT_DOUBLE_EQ(container->frame().origin.y, header.maxY() - 13);
    EXPECT_DOUBLE_EQ(list->tableView()->frame().origin.y, header.maxY());

    const auto& shadow = controller->dropShadowView();
    ASSERT_TRUE(shadow);
    // The shadow is a child of the table and moves with its content, which is why its edges are
    // converted to the content view's coordinates further down.
    EXPECT_EQ(shadow->superview(), list->tableView());
    EXPECT_EQ(shadow->alpha(), 0);
    controller->scheduleListDidLoad();
    // Lets the fade that the load notification starts run to its end.
    loop.runFor(1);
    content->layoutIfNeeded();
    EXPECT_EQ(shadow->alpha(), 1);
    const auto shadowInContent = shadow->convertRectToView(shadow->bounds(), content.get());
    EXPECT_DOUBLE_EQ(shadowInContent.origin.x, 0);
    EXPECT_DOUBLE_EQ(shadowInContent.maxX(), content->bounds().width() + 10);

    const auto body = list->descriptionBody()->frame();
    const auto& clear = list->tableView()->tableHeaderView();
    ASSERT_TRUE(clear);
    EXPECT_EQ(clear->backgroundColor(), gfx::Color::clear());
    EXPECT_DOUBLE_EQ(clear->frame().width(), body.width());
    // The table begins below the header, while the body starts 13 points higher, so a clear header
    // of the full body height would leave a gap of 13 points above the first row.
    EXPECT_DOUBLE_EQ(clear->frame().height(), body.height() - 13);

    // At rest, partly scrolled, and far past the body.
    for (const double y : { 0.0, 50.0, 400.0 }) {
        SCOPED_TRACE(y);
        list->tableView()->setContentOffset({ 0, y });
        // Called by hand to apply the offset that was just set.
        controller->scheduleListDidUpdate();
        // The numbers of this function have their own test, so only its connection to the two
        // constraints is checked here.
        const auto expected = CRVNLivePlayerControllerPhone::scrollLayout(y, controller->bodyHeight(), list->descriptionBody()->frame().height());
        EXPECT_DOUBLE_EQ(controller->dropShadowTopConstraint()->constant(), expected.shadowTop);
        EXPECT_DOUBLE_EQ(controller->bodyDescriptionContainerHeightConstraint()->constant(), expected.containerHeight);
    }
}

TEST_F(LiveControllerTest, PhoneFullScreenTurnsToTheLastLandscapeSide)
{
    auto& application = ui::Application::sharedApplication();
    application.setDeviceOrientation(ui::DeviceOrientation::Portrait);
    auto controller = load();
    // Each switch reports the live stream's values with its type.
    const auto reportsLiveValues = [this] {
        const auto all = videoEvents();
        ASSERT_FALSE(all.empty());
        const auto& last = all.back();
        EXPECT_EQ(last.value("access_level", -1), 1) << last.dump();
        EXPECT_EQ(last.value("video_position", -1), 0) << last.dump();
        EXPECT_EQ(last.value("live", -1), 1) << last.dump();
    };
    controller->didClickFullScreenButton();
    // No landscape turn has been reported to this controller yet, so it takes the left side.
    EXPECT_EQ(application.deviceOrientation(), ui::DeviceOrientation::LandscapeLeft);
    EXPECT_TRUE(lastVideoEventIs(QMTVideoEventCodeFullScreenOn));
    reportsLiveValues();
    controller->didClickReduceScreenButton();
    EXPECT_EQ(application.deviceOrientation(), ui::DeviceOrientation::Portrait);
    EXPECT_TRUE(lastVideoEventIs(QMTVideoEventCodeFullScreenOff));
    reportsLiveValues();

    // The device is turned first and the controller told afterwards. From then on the full screen
    // button keeps to the right side instead of going back to the left one.
    application.setDeviceOrientation(ui::DeviceOrientation::LandscapeRight);
    controller->didRotateToLandscape();
    controller->didClickFullScreenButton();
    EXPECT_EQ(application.deviceOrientation(), ui::DeviceOrientation::LandscapeRight);
    // Landscape puts the player's bottom on the screen's; portrait a 16:9 height again.
    controller->willRotateToLandscape();
    // The same accessor answers a different constraint after each turn: one that ties the player's
    // bottom in landscape, one that sets its height in portrait, where 0.5625 is 9/16.
    EXPECT_EQ(controller->videoLandscapeBottomAndHeightConstraint()->firstAttribute(), ui::LayoutAttribute::Bottom);
    controller->willRotateToPortrait();
    EXPECT_EQ(controller->videoLandscapeBottomAndHeightConstraint()->firstAttribute(), ui::LayoutAttribute::Height);
    EXPECT_DOUBLE_EQ(controller->videoLandscapeBottomAndHeightConstraint()->multiplier(), 0.5625);
    // The application object is shared, so the orientation is put back for the tests that follow.
    application.setDeviceOrientation(ui::DeviceOrientation::Portrait);
}

// Another player screen over the live screen takes the shared overlay view into its own player; the
// device turns to landscape and back under it, and the live screen follows each turn.
TEST_F(LiveControllerTest, PhoneLayoutFollowsTheTurnsWhileAnotherPlayerCoversIt)
{
    std::vector<std::string> log;
    // Constraint conflicts do not fail a layout, they are only logged. The sink collects the lines
    // so that the end of the test can search them.
    fnd::setLogSink([&log](std::string_view line) { log.emplace_back(line); });
    auto controller = load();
    auto window = ui::View::create({ 0, 0, 375, 667 });
    window->addSubview(content);
    window->layoutIfNeeded();
    auto cover = ui::View::create(window->bounds());
    // A second player in a view laid over the live screen; both stay in the same window through
    // the turns.
    auto other = CRVNVideoPlayer::create();
    other->setFrame(window->bounds());
    cover->addSubview(other);
    window->addSubview(cover);
    window->layoutIfNeeded();

    // In landscape the player fills the screen. In portrait it is as wide as the screen with a
    // 16:9 height, 375 * 9 / 16 = 210.9, laid out as 211.
    const struct {
        gfx::Size size;
        gfx::Rect player;
    } turns[] = { { { 667, 375 }, { 0, 0, 667, 375 } }, { { 375, 667 }, { 0, 0, 375, 211 } } };
    const auto& list = controller->scheduleListController();
    for (const auto& turn : turns) {
        SCOPED_TRACE(turn.size.width);
        // The controller switches its constraints before the views get their new sizes, and a
        // single layout pass afterwards settles both together.
        if (turn.size.width > turn.size.height)
            controller->willRotateToLandscape();
        else
            controller->willRotateToPortrait();
        for (const auto& view : { window, content, cover, std::shared_ptr<ui::View>(other) })
            view->setFrame({ 0, 0, turn.size.width, turn.size.height });
        window->layoutIfNeeded();
        EXPECT_EQ(controller->videoController()->videoView()->frame(), turn.player);
        EXPECT_EQ(list->descriptionHeader()->frame().width(), turn.size.width);
        EXPECT_EQ(list->tableView()->frame().width(), turn.size.width);
    }
    // The sink holds a reference to the local `log`, so it is removed before the test ends.
    fnd::setLogSink({});
    for (const auto& line : log)
        EXPECT_EQ(line.find("Unable to simultaneously satisfy constraints"), std::string::npos) << line;
}

TEST_F(LiveControllerTest, TabletFullScreenCoversTheScheduleAndReducedScreenBringsTheCloseButtonBack)
{
    // Set before loading, so the controller is already built on a tablet. The fixture's teardown
    // goes back to Phone.
    fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Pad);
    auto controller = load<CRVNLivePlayerControllerTablet>(std::nullopt, std::nullopt, { 1024, 768 });
    ASSERT_TRUE(controller->closeButton());
    EXPECT_DOUBLE_EQ(controller->playerHeightConstraint()->multiplier(), 0.47526);
    controller->didClickFullScreenButton();
    EXPECT_TRUE(controller->closeButton()->isHidden());
    EXPECT_DOUBLE_EQ(controller->playerHeightConstraint()->multiplier(), 1);
    // Tying the right edge to the content view is what takes the player over the schedule's
    // column; the width of 1024 after layout confirms it.
    EXPECT_EQ(controller->playerRightConstraint()->secondItem(), content);
    content->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(controller->container()->frame().width(), 1024);

    auto& statusBar = CRVNStatusBarHandler::sharedHandler();
    // Turned on first, so that finding it off afterwards is the work of the reduce button.
    statusBar.showStatusBar();
    controller->didClickReduceScreenButton();
    EXPECT_FALSE(controller->closeButton()->isHidden());
    EXPECT_FALSE(statusBar.isStatusBarOn());
    EXPECT_DOUBLE_EQ(controller->playerHeightConstraint()->multiplier(), 0.47526);
    content->layoutIfNeeded();
    // The schedule takes 0.366 of the width, which leaves 1024 * 0.634 = 649.2 points for the
    // player; one point of tolerance allows for rounding.
    EXPECT_NEAR(controller->container()->frame().width(), 1024 * (1 - 0.366), 1);
    EXPECT_TRUE(lastVideoEventIs(QMTVideoEventCodeFullScreenOff));
}

namespace {

// A transition between two screens that are not animatable: only the completion is written down.
class EndOnlyContext : public ui::ViewControllerContextTransitioning {
public:
    std::shared_ptr<ui::View> containerView() const override { return container; }
    // The same plain controller stands on both sides of the transition.
    std::shared_ptr<ui::ViewController> viewControllerForKey(ui::TransitionContextKey) const override { return plain; }
    std::shared_ptr<ui::View> viewForKey(ui::TransitionContextKey) const override { return nullptr; }
    gfx::Rect initialFrameForViewController(const ui::ViewController&) const override { return {}; }
    gfx::Rect finalFrameForViewController(const ui::ViewController&) const override { return {}; }
    bool isAnimated() const override { return true; }
    bool transitionWasCancelled() const override { return false; }
    // Counts the calls and ignores whether the transition was completed or cancelled, so a second
    // completion would be noticed.
    void completeTransition(bool) override { ++completions; }

    std::shared_ptr<ui::View> container = ui::View::create();
    std::shared_ptr<ui::ViewController> plain = std::make_shared<ui::ViewController>();
    int completions = 0;
};

} // namespace

// The show page opening moves the live screen back; closing brings it forward 0.1 s later, and the
// end of that spring ends the transition. Tablets and other animators leave the screen alone.
TEST_F(LiveControllerTest, TheShowPageTransitionsMoveTheLiveScreenBackAndForwardOnSprings)
{
    auto controller = load();
    auto& engine = ui::AnimationEngine::shared();
    struct Spring {
        const char* key;
        double to;
        double speed;
    };
    // Looks the spring up by its key on the content view, and must run while the spring is still
    // attached, since finished ones leave the engine. Both components of a scale share a target,
    // so the first one is enough; the bounciness is 5 for all four springs.
    const auto check = [&](const Spring& expected) {
        SCOPED_TRACE(expected.key);
        auto spring = std::dynamic_pointer_cast<ui::SpringAnimation>(engine.animationForKey(content.get(), expected.key));
        ASSERT_TRUE(spring);
        EXPECT_DOUBLE_EQ(spring->toValue()[0], expected.to);
        EXPECT_DOUBLE_EQ(spring->springBounciness(), 5);
        EXPECT_DOUBLE_EQ(spring->springSpeed(), expected.speed);
    };

    auto opening = std::make_shared<CRVNLiveToShowAnimator>();
    controller->animatorAnimateTransitionType(*opening, CRVNTransitionType::Left);
    for (const auto& spring : { Spring { "scaleDownAnimation", 0.8, 20 }, Spring { "fadeOutAnimation", 0.4, 17 } })
        check(spring);
    // Runs until both springs have left the engine, for five seconds at most. The alpha of 0.4 and
    // the scale of 0.8 they leave behind are where the way back starts.
    loop.runUntil([&] { return engine.animationKeys(content.get()).empty(); }, std::chrono::seconds(5));
    EXPECT_NEAR(content->alpha(), 0.4, 1e-6);
    EXPECT_NEAR(content->transform().a, 0.8, 1e-9);
    EXPECT_NEAR(content->transform().d, 0.8, 1e-9);

    auto context = std::make_shared<EndOnlyContext>();
    auto closing = std::make_shared<CRVNShowToLiveAnimator>();
    // The animator must have its context before the controller adds its springs, because the end
    // of the controller's spring is what completes the transition through that animator.
    closing->animateTransition(context);
    // Read just before the springs are added. The tight tolerance on the begin time holds because
    // the media clock does not move between the two calls.
    const double now = ui::AnimationEngine::currentMediaTime();
    controller->animatorAnimateTransitionType(*closing, CRVNTransitionType::Entered);
    for (const auto& spring : { Spring { "scaleUpAnimation", 1, 20 }, Spring { "fadeInAnimation", 1, 17 } }) {
        check(spring);
        EXPECT_NEAR(engine.animationForKey(content.get(), spring.key)->beginTime(), now + 0.1, 1e-9);
    }
    // Just short of the 0.1 second delay, so the screen must still be faded and the transition
    // open.
    loop.runFor(0.09);
    EXPECT_NEAR(content->alpha(), 0.4, 1e-6);
    EXPECT_EQ(context->completions, 0);
    loop.runUntil([&] { return context->completions > 0; }, std::chrono::seconds(5));
    // Two springs run, but the transition ends once.
    EXPECT_EQ(context->completions, 1);
    // Read at the moment of completion, with a wider tolerance than the one used after the opening
    // springs had left the engine.
    EXPECT_NEAR(content->alpha(), 1, 1e-3);
    EXPECT_NEAR(content->transform().a, 1, 1e-3);

    // Clears the remaining springs first, so that an empty engine after the tablet call means that
    // none were added.
    loop.runUntil([&] { return engine.animationKeys(content.get()).empty(); }, std::chrono::seconds(5));

    // Tablets never run them.
    fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Pad);
    controller->animatorAnimateTransitionType(*std::make_shared<CRVNLiveToShowAnimator>(), CRVNTransitionType::Left);
    EXPECT_TRUE(engine.animationKeys(content.get()).empty());
}

TEST_F(LiveControllerTest, AnErrorMessageShowsAsAPlayerErrorAlert)
{
    auto controller = load();
    // The code is passed along with the message, but the alert is expected to show the text alone.
    controller->errorDidOccurWithErrorMessage("The stream could not be played.", 7);
    loop.runUntilIdle();
    // Alerts show one at a time: the schedule's failure to load may be up first.
    auto alert = ui::AlertView::visibleAlertView();
    // Dismisses alerts that stand in front until the player error is up. The limit of five keeps
    // the test from looping if it never appears, and the checks below then fail.
    for (int shown = 0; alert && alert->title() != "Player Error" && shown < 5; ++shown) {
        alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), false);
        loop.runFor(0.5);
        alert = ui::AlertView::visibleAlertView();
    }
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Player Error");
    EXPECT_EQ(alert->message(), "The stream could not be played.");
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "OK");
    EXPECT_EQ(alert->numberOfButtons(), 1);
    // Taken down here so that it does not wait for the teardown.
    alert->dismissWithClickedButtonIndex(0, false);
}
