/*
 * Checks the behaviour of the player's overlay controls: fading and self-hiding, the rating badge,
 * titles, layout, the status bar, casting, and what a caption tap reports. A test calls
 * makeControls first, then acts through the controls' methods or through taps, and moves time
 * forward with the manual run loop. Results are read from the views, from a delegate that records
 * what it hears, and from the shared telemetry queue. The device, application, animation and cast
 * objects are shared by the whole process, so the fixture resets them around each test.
 */
#include "playback/CRVNVideoPlayerControlsLive.h"
#include "playback/CRVNVideoPlayerControlsVideoOnDemand.h"

#include "app/CRVNStatusBarHandler.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/sdk/CastContext.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/Application.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "player_screens/ChromecastManager.h"
#include "playback/CRVNVideoPlayerAssetItem.h"
#include "tracking/QMTelemetryTracker.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using json = nlohmann::json;
using Operation = CRVNVideoPlayerControlsDelegate::Operation;

// Records every operation it hears; answers all of them unless some are taken out.
class RecordingDelegate final : public CRVNVideoPlayerControlsDelegate {
public:
    // Names in the order of the calls, so a test can compare the whole sequence and not just the
    // totals.
    std::vector<std::string> heard;
    // Operations listed here are refused by answers(), which lets a test play a delegate that
    // implements only some of them.
    std::set<Operation> unanswered;
    std::vector<bool> captionStates;

    // The methods below record a call even when its operation is refused, so a caller that skips
    // this question shows up in heard.
    bool answers(Operation operation) const override { return !unanswered.contains(operation); }
    void didBackButtonClicked() override { heard.push_back("didBackButtonClicked"); }
    void didClickFullScreenButton() override { heard.push_back("didClickFullScreenButton"); }
    void didClickReduceScreenButton() override { heard.push_back("didClickReduceScreenButton"); }
    void setClosedCaption(bool enabled) override
    {
        heard.push_back("setClosedCaption");
        // The value is kept apart from the name, so tests can check the direction of each switch
        // as well as that it happened.
        captionStates.push_back(enabled);
    }
    void didHideControls() override { heard.push_back("didHideControls"); }

    long count(const std::string& operation) const { return std::count(heard.begin(), heard.end(), operation); }
};

// Fixture that owns the window, the controls and the delegate, and drives them with a manual run
// loop, so that a wait of ten seconds is only simulated.
class CRVNVideoPlayerControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::Application::sharedApplication().reset();
        ui::AnimationEngine::shared().reset();
        fnd::Device::currentDevice().reset();
        // The telemetry queue is never emptied here; its length at the start marks where this
        // test's events begin.
        m_firstEvent = QMTelemetryTracker::sharedManager().appEventsQueue().size();
    }
    void TearDown() override
    {
        ChromecastManager::sharedManager().setCasting(false);
        // A session is ended only if there is one, as most tests never cast and one test calls
        // this method by hand.
        if (sdk::CastContext::shared().hasCurrentSession())
            sdk::CastContext::shared().endSession();
        ui::AnimationEngine::shared().reset();
    }

    // Live controls filling a window of the device's screen in landscape, with a delegate.
    void makeControls(bool tablet = false)
    {
        // The idiom is set before the controls exist, because the images, the back button and the
        // status bar rule all differ between phone and tablet.
        fnd::Device::currentDevice().setUserInterfaceIdiom(tablet ? fnd::UserInterfaceIdiom::Pad : fnd::UserInterfaceIdiom::Phone);
        const gfx::Rect screen = tablet ? gfx::Rect { 0, 0, 1024, 768 } : gfx::Rect { 0, 0, 667, 375 };
        window = ui::Window::create(screen);
        window->makeKeyAndVisible();
        controls = CRVNVideoPlayerControlsLive::create();
        controls->setFrame(screen);
        // The delegate is made once per test, so a test that calls makeControls several times
        // keeps adding to the same heard list.
        controls->setDelegate(delegate);
        window->addSubview(controls);
        // Layout is forced here so that frames can be read and taps can find their targets
        // straight away.
        window->layoutIfNeeded();
    }

    // The telemetry events queued since the test began: (wrapper key, inner dictionary).
    std::vector<std::pair<std::string, json>> events() const
    {
        std::vector<std::pair<std::string, json>> result;
        const auto& queue = QMTelemetryTracker::sharedManager().appEventsQueue();
        for (size_t i = m_firstEvent; i < queue.size(); ++i) {
            auto wrapped = queue[i]->toMutableDictionary();
            // Each event is wrapped in a dictionary under one key; the first entry supplies both
            // the key and the contents, so the wrapper must not be empty.
            result.emplace_back(wrapped.begin().key(), wrapped.begin().value());
        }
        return result;
    }

    // Casting takes two steps, the SDK's session and the manager's own flag. TearDown undoes both.
    static void startCasting()
    {
        sdk::CastContext::shared().startSession();
        ChromecastManager::sharedManager().setCasting(true);
    }

    // Declared first and so destroyed last, after the window and the controls whose timers and
    // fades run on it.
    fnd::testing::ManualRunLoop loop;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<CRVNVideoPlayerControlsLive> controls;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    size_t m_firstEvent = 0;
};

TEST_F(CRVNVideoPlayerControlsTest, StartHiddenAndFadeInAndOutWithTheMaskAtThirtyPercent)
{
    makeControls();
    EXPECT_EQ(controls->controlsContainer()->alpha(), 0);
    EXPECT_EQ(controls->controlsMask()->alpha(), 0);
    EXPECT_EQ(controls->videoRating()->alpha(), 0);
    EXPECT_FALSE(controls->isFullScreen() || controls->isClosedCaptioning() || controls->videoIsPaused());
    // The timer is not created until the controls are first shown.
    EXPECT_FALSE(controls->timer());

    controls->showControls();
    loop.runFor(CRVNVideoPlayerControls::kFadeDuration);
    EXPECT_DOUBLE_EQ(controls->controlsContainer()->alpha(), 1.0);
    // The mask stops at 0.3 so that the video stays visible behind the controls; the tolerance
    // absorbs rounding in the fade.
    EXPECT_NEAR(controls->controlsMask()->alpha(), 0.3, 1e-6);
    EXPECT_EQ(controls->videoRating()->alpha(), 0); // the badge is not part of the controls' fade

    controls->hideControls();
    loop.runFor(CRVNVideoPlayerControls::kFadeDuration);
    EXPECT_EQ(controls->controlsContainer()->alpha(), 0);
    EXPECT_EQ(controls->controlsMask()->alpha(), 0);
    // The delegate hears of the hide once, when the fade has ended.
    EXPECT_EQ(delegate->count("didHideControls"), 1);
}

TEST_F(CRVNVideoPlayerControlsTest, ShowingDuringAHideFadeReplacesItSoThatHideNeverReportsItsEnd)
{
    makeControls();
    controls->showControls();
    loop.runFor(0.1);
    controls->hideControls();
    // 0.03 seconds is inside the hide fade, so the next show interrupts it halfway.
    loop.runFor(0.03);
    controls->showControls();
    // Long enough for the end of the replaced fade to have been reported if it had survived, and
    // short of the three seconds after which the controls hide by themselves.
    loop.runFor(0.5);
    EXPECT_EQ(delegate->count("didHideControls"), 0);
    EXPECT_DOUBLE_EQ(controls->controlsContainer()->alpha(), 1.0);
}

TEST_F(CRVNVideoPlayerControlsTest, HideThemselvesThreeSecondsAfterShowingAndATapOnTheContainerHidesThem)
{
    makeControls();
    controls->showControls();
    loop.runFor(2.9);
    EXPECT_DOUBLE_EQ(controls->controlsContainer()->alpha(), 1.0);
    // This reaches 3.1 seconds: the timer fires at 3 and the rest covers the fade.
    loop.runFor(0.2);
    EXPECT_EQ(controls->controlsContainer()->alpha(), 0);
    EXPECT_EQ(delegate->count("didHideControls"), 1);
    // Either a dropped timer or an invalid one will do; what matters is that none is still waiting
    // to fire.
    EXPECT_FALSE(controls->timer() && controls->timer()->isValid());

    controls->showControls();
    // Only one second of the new three has passed, so the hide that follows must come from the tap
    // and not from the timer.
    loop.runFor(1);
    ui::TestDriver driver;
    // The point lies in the middle of the 667 by 375 screen, away from the buttons at its edges.
    ASSERT_TRUE(driver.tapAtPoint({ 300, 200 })) << driver.lastError();
    loop.runFor(0.1);
    EXPECT_EQ(controls->controlsContainer()->alpha(), 0);
    EXPECT_EQ(delegate->count("didHideControls"), 2);
}

TEST_F(CRVNVideoPlayerControlsTest, WhileCastingTheControlsStayUpAndATapOnTheContainerDoesNothing)
{
    makeControls();
    startCasting();
    controls->showControls();
    // No timer is started at all while casting, so there is nothing left to fire later.
    EXPECT_FALSE(controls->timer());
    loop.runFor(10);
    EXPECT_DOUBLE_EQ(controls->controlsContainer()->alpha(), 1.0);

    ui::TestDriver driver;
    ASSERT_TRUE(driver.tapAtPoint({ 300, 200 })) << driver.lastError();
    loop.runFor(1);
    EXPECT_DOUBLE_EQ(controls->controlsContainer()->alpha(), 1.0);
    EXPECT_EQ(delegate->count("didHideControls"), 0);
}

// Controls shown just before a cast session starts stay up once it has: the hiding timer started
// before it does not hide them, whether they are shown again as the session starts or not.
TEST_F(CRVNVideoPlayerControlsTest, ControlsShownBeforeCastingStartsStayUpOnceItHas)
{
    // Both orders are tried because showing again could replace the old timer, while without it
    // the old timer still comes due and must do nothing.
    for (const bool shownAgain : { true, false }) {
        SCOPED_TRACE(shownAgain ? "shown again as the session starts" : "not shown again");
        makeControls();
        controls->showControls();
        loop.runFor(1);
        startCasting();
        if (shownAgain)
            controls->showControls();
        loop.runFor(10);
        EXPECT_DOUBLE_EQ(controls->controlsContainer()->alpha(), 1.0);
        // The delegate is shared by both turns, so this count covers all of them so far.
        EXPECT_EQ(delegate->count("didHideControls"), 0);
        // Called by hand to end the cast session, so that the next turn again shows its controls
        // before casting starts. The framework calls it once more after the test.
        TearDown();
    }
}

TEST_F(CRVNVideoPlayerControlsTest, TheStatusBarFollowsTheControlsOnPhonesAndOnTabletsOnlyInFullScreen)
{
    struct Case {
        bool tablet;
        bool fullScreen;
        bool follows;
    };
    // The four cases cover both devices in both modes; only the tablet in reduced mode leaves the
    // status bar alone.
    for (const Case c : { Case { false, false, true }, Case { false, true, true }, Case { true, false, false }, Case { true, true, true } }) {
        SCOPED_TRACE(std::string(c.tablet ? "tablet" : "phone") + (c.fullScreen ? ", full screen" : ", reduced"));
        makeControls(c.tablet);
        if (c.fullScreen)
            controls->setControlsToFullScreenMode();
        EXPECT_EQ(controls->ifStatusBarIsEnabled(), c.follows);
        int requests = 0;
        // The observer refers to requests directly. The token is declared after the counter and so
        // is destroyed before it at the end of the turn.
        auto token = fnd::NotificationCenter::defaultCenter().addObserverForName(kStatusBarStateChanged,
            [&](const fnd::Notification&) { ++requests; });
        CRVNStatusBarHandler::sharedHandler().hideStatusBar();
        // Hiding the bar to get a known start may itself post a notification, so counting begins
        // again from here.
        requests = 0;
        controls->showControls();
        EXPECT_EQ(CRVNStatusBarHandler::sharedHandler().isStatusBarOn(), c.follows);
        controls->hideControls();
        // Checked without running the loop: the bar goes when the hide begins, not when the fade
        // ends.
        EXPECT_FALSE(CRVNStatusBarHandler::sharedHandler().isStatusBarOn());
        // Two requests are one for the show and one for the hide.
        EXPECT_EQ(requests, c.follows ? 2 : 0);
    }
}

TEST_F(CRVNVideoPlayerControlsTest, ANewRatingGetsItsFullThreeSecondsAndANilRatingShowsAnEmptyBadge)
{
    makeControls();
    controls->showRating("TV-14");
    loop.runFor(2);
    controls->showRating(std::nullopt);
    loop.runFor(1.5); // the first rating's 3 s are over
    EXPECT_DOUBLE_EQ(controls->videoRating()->alpha(), 1.0);
    EXPECT_EQ(controls->videoRating()->text(), "");
    // The second rating was shown at 2 seconds and is due to go at 5. The waits so far add up to
    // 3.5, and this one reaches 5.1, past its fade.
    loop.runFor(1.6);
    EXPECT_EQ(controls->videoRating()->alpha(), 0);
    EXPECT_FALSE(controls->ratingTimer() && controls->ratingTimer()->isValid());

    // Showing and hiding the controls leaves the badge alone.
    controls->showRating("TV-PG");
    controls->hideControls();
    // Enough time for the controls' own fade to end, so a badge caught up in it would be seen to
    // vanish.
    loop.runFor(0.5);
    EXPECT_DOUBLE_EQ(controls->videoRating()->alpha(), 1.0);
    controls->hideRating();
    loop.runFor(0.1);
    EXPECT_EQ(controls->videoRating()->alpha(), 0);
}

TEST_F(CRVNVideoPlayerControlsTest, TitlesShowOnlyInFullScreenAndOneKindOfTitleRemovesTheOther)
{
    makeControls();
    controls->updateContentWithTitle("Lantern Bay", "The Keeper's Ledger");
    // The labels are held here so that they can still be examined after the controls have let go
    // of them.
    auto series = controls->controlSeriesLabel();
    auto episodes = controls->controlEpisodesLabel();
    ASSERT_TRUE(series && episodes);
    EXPECT_TRUE(series->isHidden() && episodes->isHidden());
    controls->setControlsToFullScreenMode();
    EXPECT_FALSE(series->isHidden() || episodes->isHidden());
    controls->setControlsToReduceScreenMode();
    EXPECT_TRUE(series->isHidden() && episodes->isHidden());

    controls->updateContentWithTitle("Late Movie");
    EXPECT_FALSE(controls->controlSeriesLabel() || controls->controlEpisodesLabel());
    EXPECT_FALSE(series->superview() || episodes->superview());
    // The constraints go with their labels; one left behind would refer to a view that is no
    // longer in the tree.
    EXPECT_FALSE(controls->seriesLeftConstraint() || controls->episodesLeftConstraint());
    auto title = controls->controlsTitleLabel();
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "Late Movie");
    // The controls are back in reduced mode, so a label made now has to start hidden.
    EXPECT_TRUE(title->isHidden());

    // The episode number comes before the season number in the arguments, but the text puts the
    // season first: 5, 2 becomes S2 E5. The series name is put in capitals.
    controls->updateContentWithSeries("lantern bay", "The Keeper's Ledger", 5, 2);
    EXPECT_FALSE(controls->controlsTitleLabel());
    EXPECT_FALSE(title->superview());
    ASSERT_TRUE(controls->controlSeriesLabel() && controls->controlEpisodesLabel());
    EXPECT_EQ(controls->controlSeriesLabel()->text(), "LANTERN BAY");
    EXPECT_EQ(controls->controlEpisodesLabel()->text(), "S2 E5 The Keeper's Ledger");
    EXPECT_TRUE(controls->controlEpisodesLabel()->hasAttributedText()); // two runs in their own fonts
}

TEST_F(CRVNVideoPlayerControlsTest, TitlesStandAtTheirInsetsAndTheSecondLineUnderTheFirstLinesBaseline)
{
    makeControls();
    controls->updateContentWithTitle("Lantern Bay", "Tonight");
    window->layoutIfNeeded();
    EXPECT_EQ(controls->controlSeriesLabel()->frame().origin.x, 44);
    EXPECT_EQ(controls->controlSeriesLabel()->frame().origin.y, 30);
    const auto series = controls->controlSeriesLabel();
    // The baseline is the bottom of the box less the label's own offset. With a bottom at 60 and
    // an offset of 6 it would be 54, and the second line would start at 59.
    const double seriesBaseline = series->frame().maxY() - series->lastBaselineOffsetFromBottom();
    // If the offset were zero, the next check could not tell the baseline from the bottom of the
    // box.
    EXPECT_LT(seriesBaseline, series->frame().maxY()) << "the baseline is the text's, not the box's bottom";
    EXPECT_NEAR(controls->controlEpisodesLabel()->frame().origin.y, seriesBaseline + 5, 0.5);

    // The live controls move their titles to 23 pt in full screen, and back to 44.
    controls->setControlsToFullScreenMode();
    window->layoutIfNeeded();
    EXPECT_EQ(controls->controlSeriesLabel()->frame().origin.x, 23);
    EXPECT_EQ(controls->controlEpisodesLabel()->frame().origin.x, 23);
    // A label made while in full screen starts at 23 pt.
    controls->updateContentWithTitle("Late Movie");
    window->layoutIfNeeded();
    EXPECT_EQ(controls->controlsTitleLabel()->frame().origin.x, 23);
    EXPECT_EQ(controls->controlsTitleLabel()->frame().origin.y, 35); // phones
    controls->setControlsToReduceScreenMode();
    window->layoutIfNeeded();
    EXPECT_EQ(controls->controlsTitleLabel()->frame().origin.x, 44);

    // The on-demand controls keep 44 pt in full screen, for a label made there too.
    auto onDemand = CRVNVideoPlayerControlsVideoOnDemand::create();
    onDemand->setFrame(window->bounds());
    window->addSubview(onDemand);
    onDemand->updateContentWithTitle("Lantern Bay", "Tonight");
    onDemand->setControlsToFullScreenMode();
    window->layoutIfNeeded();
    EXPECT_EQ(onDemand->controlSeriesLabel()->frame().origin.x, 44);
    EXPECT_EQ(onDemand->controlEpisodesLabel()->frame().origin.x, 44);
    onDemand->updateContentWithTitle("Late Movie");
    window->layoutIfNeeded();
    EXPECT_EQ(onDemand->controlsTitleLabel()->frame().origin.x, 44);
}

TEST_F(CRVNVideoPlayerControlsTest, LiveControlsPlaceTheirButtonsBadgeAndWatermark)
{
    for (bool tablet : { false, true }) {
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        makeControls(tablet);
        const gfx::Size size = controls->bounds().size;
        const gfx::Rect fullScreen = controls->fullScreenButton()->frame();
        const gfx::Rect caption = controls->closeCaptionButton()->frame();
        EXPECT_EQ(fullScreen.maxX(), size.width);
        EXPECT_EQ(fullScreen.maxY(), size.height);
        // The caption button stands directly to the left of the full screen button, with no gap.
        EXPECT_EQ(caption.maxX(), fullScreen.origin.x);
        EXPECT_EQ(caption.maxY(), size.height);
        const gfx::Rect live = controls->liveLabel()->frame();
        EXPECT_EQ(live.origin.x, 23);
        EXPECT_EQ(live.maxY(), size.height - 25);
        EXPECT_EQ(controls->liveLabel()->text(), "LIVE");
        EXPECT_DOUBLE_EQ(controls->liveLabel()->alpha(), 0.5);
        const gfx::Rect cast = controls->castButton()->frame();
        EXPECT_EQ(cast.maxX(), size.width - 23);
        EXPECT_EQ(cast.origin.y, 25);
        const gfx::Rect badge = controls->videoRating()->frame();
        // Frames land on whole pixels (half points).
        EXPECT_NEAR(badge.maxX(), size.width - 10, 0.5);
        EXPECT_NEAR(badge.origin.y, 50, 0.5);
        // On the phone the height is 0.15 x 375 + 1 = 57.25 and the width 1.5 x 57.25 + 1 =
        // 86.875. On the tablet they are 116.2 and 175.3.
        EXPECT_NEAR(badge.size.height, 0.15 * size.height + 1, 0.5);
        EXPECT_NEAR(badge.size.width, 1.5 * (0.15 * size.height + 1) + 1, 0.5);
        // This is the badge's text before any rating has been given to it.
        EXPECT_EQ(controls->videoRating()->text(), "TV-PG");

        // The name is read anew at each call, since the picture changes with the mode; a button
        // without one gives an empty string.
        const auto fullScreenImage = [&] { return controls->fullScreenButton()->displayedImageName().value_or(""); };
        const std::string suffix = tablet ? "-tablet" : "";
        EXPECT_EQ(fullScreenImage(), "fullscreen" + suffix);
        controls->setControlsToFullScreenMode();
        EXPECT_EQ(fullScreenImage(), "ui-icon-reducescreen" + suffix);
        // Only phones have a back button, and it is hidden in full screen, where the other button
        // leads back.
        if (tablet) {
            EXPECT_FALSE(controls->backButton());
        } else {
            ASSERT_TRUE(controls->backButton());
            EXPECT_EQ(controls->backButton()->frame().origin, (gfx::Point { 0, 0 }));
            EXPECT_TRUE(controls->backButton()->isHidden());
        }
        controls->setControlsToReduceScreenMode();
        EXPECT_EQ(fullScreenImage(), "fullscreen" + suffix);
        if (!tablet) {
            EXPECT_FALSE(controls->backButton()->isHidden());
        }
    }
}

TEST_F(CRVNVideoPlayerControlsTest, ButtonsAskTheDelegateAndLeaveTheModeToIt)
{
    makeControls();
    controls->showControls();
    loop.runFor(0.1);
    ui::TestDriver driver;
    ASSERT_TRUE(driver.tapView(*controls->fullScreenButton())) << driver.lastError();
    // The tap only asks. The test changes the mode in the delegate's place, and the same button
    // then asks for the opposite operation.
    controls->setControlsToFullScreenMode();
    ASSERT_TRUE(driver.tapView(*controls->fullScreenButton())) << driver.lastError();
    controls->setControlsToReduceScreenMode();
    // The back button can be tapped only now, because full screen hides it.
    ASSERT_TRUE(driver.tapView(*controls->backButton())) << driver.lastError();
    EXPECT_EQ(delegate->heard, (std::vector<std::string> { "didClickFullScreenButton", "didClickReduceScreenButton", "didBackButtonClicked" }));
    EXPECT_FALSE(controls->isFullScreen());

    delegate->heard.clear();
    // The controls are in reduced mode here, so these are the two operations that the next two
    // taps would ask for.
    delegate->unanswered = { Operation::didClickFullScreenButton, Operation::didBackButtonClicked };
    ASSERT_TRUE(driver.tapView(*controls->fullScreenButton())) << driver.lastError();
    ASSERT_TRUE(driver.tapView(*controls->backButton())) << driver.lastError();
    EXPECT_TRUE(delegate->heard.empty());
}

// An unlocked episode whose fields are strings, the access level and the numbers included; the
// caption and click tests compare their reports with it.
std::shared_ptr<CRVNVideoPlayerAssetItem> keepersLedger()
{
    auto item = std::make_shared<CRVNVideoPlayerAssetItem>();
    item->setItem_id("QM1001");
    item->setSeasonNumber("1");
    item->setEpisodeNumber("1");
    item->setTitle("The Keeper's Ledger");
    item->setShowTitle("Lantern Bay");
    item->setAccessLevel("0");
    return item;
}

TEST_F(CRVNVideoPlayerControlsTest, ACaptionTapReportsTheClickAndTheCaptionEventThenFlipsTheCaptions)
{
    makeControls();
    controls->updateAssetItem(keepersLedger());
    // The fraction is chosen to show truncation: rounding would report 126 instead of 125.
    controls->setCurrentTime(125.9);
    controls->showControls();
    loop.runFor(0.1);
    ui::TestDriver driver;
    ASSERT_TRUE(driver.tapView(*controls->closeCaptionButton())) << driver.lastError();

    auto reported = events();
    ASSERT_EQ(reported.size(), 2u);
    // As they go out: the click under "click", its page and site sections; the caption event.
    const json& click = reported[0].second;
    // Reading with a default turns a missing key into a failed comparison instead of an exception.
    EXPECT_EQ(click.value("event_type", ""), "click");
    // The page name joins show, id, season and episode, and title. Names are put in lower case,
    // spaces become hyphens and the apostrophe is dropped, so The Keeper's Ledger ends as
    // the-keepers-ledger.
    EXPECT_EQ(click.value("page_name", ""), "crv:video:lantern-bay:qm1001:1:1-the-keepers-ledger");
    EXPECT_EQ(click.value("site_section_level3", ""), "crv:video:lantern-bay");
    // The title names what the tap does, not the state before it: captions were off, so it reads
    // cc enable. Access level 0 becomes is_locked 0.
    EXPECT_EQ(click["click"], (json { { "content_id", "QM1001" }, { "content_type", "video" }, { "element_type", "button" },
                                  { "is_locked", 0 }, { "title", "cc enable" } }));
    const json& caption = reported[1].second;
    EXPECT_EQ(caption.value("event_type", ""), "cc_on");
    EXPECT_EQ(caption.value("video_id", ""), "QM1001");
    EXPECT_EQ(caption.value("access_level", -1), 0);
    EXPECT_EQ(caption.value("live", -1), 0);
    EXPECT_EQ(caption.value("video_position", -1), 125); // where the viewer is, truncated
    EXPECT_TRUE(controls->isClosedCaptioning());
    EXPECT_EQ(delegate->captionStates, (std::vector<bool> { true }));
    EXPECT_EQ(controls->closeCaptionButton()->displayedImageName(), "closed-caption-on");

    loop.runFor(0.5);
    ASSERT_TRUE(driver.tapView(*controls->closeCaptionButton())) << driver.lastError();
    // The list is built again from the start of the test, so the first tap's two events come
    // before the new ones.
    reported = events();
    ASSERT_EQ(reported.size(), 4u);
    EXPECT_EQ(reported[2].second["click"].value("title", ""), "cc disable");
    EXPECT_EQ(reported[3].second.value("event_type", ""), "cc_off");
    EXPECT_EQ(delegate->captionStates, (std::vector<bool> { true, false }));
    EXPECT_EQ(controls->closeCaptionButton()->displayedImageName(), "closed-caption-off");
}

TEST_F(CRVNVideoPlayerControlsTest, ALiveCaptionTapReportsTheLivePageAndALockedLiveStream)
{
    makeControls(/*tablet=*/true);
    // Called directly, without a tap, and with no asset item set. The missing item is what makes
    // the report a live one.
    controls->didClosedCaptionClicked();
    auto reported = events();
    ASSERT_EQ(reported.size(), 2u);
    const json& click = reported[0].second;
    EXPECT_EQ(click.value("page_name", ""), "crv:live");
    // Without an item there is no content id to send, and the stream counts as locked.
    EXPECT_EQ(click["click"], (json { { "content_type", "video" }, { "element_type", "button" }, { "is_locked", 1 }, { "title", "cc enable" } }));
    const json& caption = reported[1].second;
    EXPECT_EQ(caption.value("event_type", ""), "cc_on");
    EXPECT_EQ(caption.value("live", -1), 1);
    EXPECT_EQ(caption.value("access_level", -1), 1);
    EXPECT_EQ(caption.value("video_position", -1), 0);
    EXPECT_FALSE(caption.contains("video_id"));
    // The dictionary handed to the tracker.
    EXPECT_EQ(controls->clickDictionaryWithTitle("cc enable"),
        (json { { "page_name", "crv:live" }, { "layout_type", "live" }, { "click_element_type", "button" }, { "click_title", "cc enable" },
            { "click_content_type", "video" }, { "click_content_locked", 1 } }));
    EXPECT_EQ(controls->closeCaptionButton()->displayedImageName(), "closed-caption-on-tablet");
}

TEST_F(CRVNVideoPlayerControlsTest, WithoutADelegateThatAnswersACaptionTapDoesNothing)
{
    makeControls();
    // Two ways of having nobody to ask: first a delegate that refuses the operation, then no
    // delegate at all.
    delegate->unanswered = { Operation::setClosedCaption };
    controls->didClosedCaptionClicked();
    controls->setDelegate({});
    controls->didClosedCaptionClicked();
    // Even the telemetry stays silent, so the delegate is consulted before anything is reported or
    // switched.
    EXPECT_TRUE(events().empty());
    EXPECT_FALSE(controls->isClosedCaptioning());
    EXPECT_TRUE(delegate->heard.empty());
    EXPECT_EQ(controls->closeCaptionButton()->displayedImageName(), "closed-caption-off");
}

TEST_F(CRVNVideoPlayerControlsTest, ALockedItemOrOneWithoutAShowTitleFillsTheClickDictionaryAsItCan)
{
    makeControls();
    auto item = keepersLedger();
    item->setAccessLevel("1");
    item->setShowTitle(std::nullopt);
    controls->updateAssetItem(item);
    const json click = controls->clickDictionaryWithTitle("share");
    // The missing show title leaves its place empty, hence the two colons in a row, and the parts
    // after it keep their positions.
    EXPECT_EQ(click.value("page_name", ""), "crv:video::qm1001:1:1-the-keepers-ledger");
    // The default is a question mark so that an absent key cannot pass for the empty string
    // expected here.
    EXPECT_EQ(click.value("module_type", "?"), "");
    EXPECT_EQ(click.value("click_content_locked", -1), 1);
}

} // namespace
