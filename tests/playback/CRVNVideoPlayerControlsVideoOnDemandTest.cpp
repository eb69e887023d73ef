/*
 * Checks the on-demand controls view by putting it in a window, driving it through taps, pans and
 * direct calls, and comparing the result with a log of delegate calls, the queued telemetry and
 * the view's own state. Fades and timers advance when a test runs the manual loop, so a value read
 * right after a call is taken before any fade has moved on. The application, the animation engine,
 * the device, the telemetry queue, the cast session and the sign-in model are shared by the whole
 * process, so the fixture resets them, or remembers where they stood, around the tests.
 */
#include "playback/CRVNVideoPlayerControlsVideoOnDemand.h"

#include "config/CRVNEnvironment.h"
#include "content/QMCollection.h"
#include "content/QMEpisode.h"
#include "content/QMMovie.h"
#include "content/QMSeason.h"
#include "content/QMShow.h"
#include "content/QMVideo.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/net/XmlDictionaryParser.h"
#include "platform/sdk/CastContext.h"
#include "platform/sdk/ProviderAuthenticationClient.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/Application.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"
#include "player_screens/ChromecastManager.h"
#include "playback/CRVNVideoPlayerAssetItem.h"
#include "signin/CRVNAuth.h"
#include "signin/CRVNDistributorsModel.h"
#include "signin/CRVNDistributorsParser.h"
#include "tracking/QMTelemetryTracker.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using json = nlohmann::json;
using Operation = CRVNVideoPlayerControlsDelegate::Operation;

// Records every operation it hears, in order; answers all of them unless some are taken out.
class RecordingVodDelegate final : public CRVNVideoPlayerControlsDelegate {
public:
    // One log holds the calls and their arguments as text, so a single vector comparison checks
    // which calls came, in what order, and that nothing else came between them.
    std::vector<std::string> heard;
    // An empty set means that the delegate answers everything. A test inserts an operation to play
    // a delegate that lacks that method, and clears the set to go back.
    std::set<Operation> unanswered;

    bool answers(Operation operation) const override { return !unanswered.contains(operation); }
    void pauseVideo() override { heard.push_back("pauseVideo"); }
    void playVideo() override { heard.push_back("playVideo"); }
    void beginScrub() override { heard.push_back("beginScrub"); }
    // std::to_string prints six decimals, so 0.5 is logged as "scrubWithProgress 0.500000".
    // Expected strings have to be written the same way, or compared by their beginning.
    void scrubWithProgress(double progress) override { heard.push_back("scrubWithProgress " + std::to_string(progress)); }
    void endScrub() override { heard.push_back("endScrub"); }
    void didClickExploreButton() override { heard.push_back("didClickExploreButton"); }
    void didClickShareButton(ui::Button&) override { heard.push_back("didClickShareButton"); }
    void didClickSignInButton() override { heard.push_back("didClickSignInButton"); }
    // The flag is left out of the log, so a test can tell from it that the captions were toggled
    // but not which way.
    void setClosedCaption(bool) override { heard.push_back("setClosedCaption"); }
};

// The item a seek is reported for: the tap test expects its id, "QM1001", to come back as the
// event's video_id.
std::shared_ptr<CRVNVideoPlayerAssetItem> keepersLedgerItem()
{
    auto item = std::make_shared<CRVNVideoPlayerAssetItem>();
    item->setItem_id("QM1001");
    item->setSeasonNumber("1");
    item->setEpisodeNumber("1");
    item->setTitle("The Keeper's Ledger");
    item->setShowTitle("Lantern Bay");
    item->setAccessLevel("1");
    return item;
}

class CRVNVideoPlayerControlsVideoOnDemandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These objects outlive a single test, so they are put back before the window is built; a
        // window or animation left over from an earlier test could otherwise take the taps or
        // shift the timing.
        ui::Application::sharedApplication().reset();
        ui::AnimationEngine::shared().reset();
        fnd::Device::currentDevice().reset();
        // The telemetry queue is not emptied between tests. Its length at this point marks where
        // the test's own events begin, and events() reads from there.
        m_firstEvent = QMTelemetryTracker::sharedManager().appEventsQueue().size();
        window = ui::Window::create(kScreen);
        window->makeKeyAndVisible();
        controls = CRVNVideoPlayerControlsVideoOnDemand::create();
        controls->setFrame(kScreen);
        controls->setDelegate(delegate);
        window->addSubview(controls);
        // Gives the subviews their frames now, since the first test reads the bar's position
        // before anything has been shown.
        window->layoutIfNeeded();
    }
    void TearDown() override
    {
        // The scrubbing test leaves casting on and its session open, so both are undone here. The
        // session is ended when there is one, because most tests start none.
        ChromecastManager::sharedManager().setCasting(false);
        if (sdk::CastContext::shared().hasCurrentSession())
            sdk::CastContext::shared().endSession();
        sdk::ProviderAuthenticationClient::setStandInAnswers({});
        ui::AnimationEngine::shared().reset();
    }

    // The telemetry events queued since the test began: their inner dictionaries.
    std::vector<json> events() const
    {
        std::vector<json> result;
        const auto& queue = QMTelemetryTracker::sharedManager().appEventsQueue();
        // An event's dictionary is keyed by one outer name, so begin().value() is the inner
        // dictionary. This relies on that outer dictionary not being empty.
        for (size_t i = m_firstEvent; i < queue.size(); ++i)
            result.push_back(queue[i]->toMutableDictionary().begin().value());
        return result;
    }

    void showControls()
    {
        controls->showControls();
        // Half a second on the manual clock carries the fade to its end. The layout pass that
        // follows moves the bar's frame to where its constraint now puts it, which the tests need
        // before they compute a point to tap.
        loop.runFor(0.5);
        window->layoutIfNeeded();
    }

    const gfx::Rect kScreen { 0, 0, 667, 375 };
    fnd::testing::ManualRunLoop loop;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<CRVNVideoPlayerControlsVideoOnDemand> controls;
    std::shared_ptr<RecordingVodDelegate> delegate = std::make_shared<RecordingVodDelegate>();
    ui::TestDriver driver;
    size_t m_firstEvent = 0;
};

TEST_F(CRVNVideoPlayerControlsVideoOnDemandTest, StartWithThePauseImageTheStripHiddenAndTheBarBelowTheEdge)
{
    EXPECT_EQ(controls->pausePlayButton()->imageForState(ui::ControlStateNormal), controls->pauseImage());
    EXPECT_EQ(controls->pauseImage()->name(), "pause-big");
    EXPECT_EQ(controls->playImage()->name(), "play-big");
    EXPECT_DOUBLE_EQ(controls->signInInfoContainer()->alpha(), 0);
    EXPECT_DOUBLE_EQ(controls->scrubTimestamp()->alpha(), 0);
    EXPECT_EQ(controls->signInMessage()->text(), "");
    // Whether the explore button shows depends on the environment's end slate feature, so the test
    // compares the two and passes with either setting.
    EXPECT_EQ(controls->exploreButton()->isHidden(), !CRVNEnvironment::sharedEnvironment().featureManagement().isEndslateUnlocked());
    // The constraint's constant pushes the bar down by its own height. Its top then lies at y =
    // 375, the bottom edge of the screen, and nothing of it is visible.
    EXPECT_DOUBLE_EQ(controls->scrubBottomConstraint()->constant(), CRVNVideoPlayerControlsVideoOnDemand::kScrubHeight);
    EXPECT_DOUBLE_EQ(controls->scrubView()->frame().origin.y, kScreen.size.height);

    showControls();
    EXPECT_DOUBLE_EQ(controls->scrubBottomConstraint()->constant(), 0);
    // With the constant at 0 the bar sits on the bottom edge with its top at 375 - 12 = 363.
    // Hiding the controls brings the constant back.
    EXPECT_DOUBLE_EQ(controls->scrubView()->frame().origin.y, kScreen.size.height - 12);
    controls->hideControls();
    loop.runFor(0.5);
    EXPECT_DOUBLE_EQ(controls->scrubBottomConstraint()->constant(), CRVNVideoPlayerControlsVideoOnDemand::kScrubHeight);
}

TEST_F(CRVNVideoPlayerControlsVideoOnDemandTest, TheTimeLabelReadsTimeOverDurationAndTheBarFollows)
{
    struct Case {
        double time, duration;
        std::string text;
        float progress;
    };
    // 3725 s is 1 h, 2 min and 5 s, so the hour appears without a leading zero, while shorter
    // times keep two-digit minutes. The label cuts fractions off, 65.9 s reading 01:05, but the
    // bar keeps them: 65.9 / 300 is about 0.22. With a duration of 0 the progress must be 0, not
    // the result of dividing 12 by 0.
    for (const auto& c : { Case { 3725, 5400, "1:02:05 / 1:30:00", 3725.0f / 5400 }, Case { 65.9, 300, "01:05 / 05:00", 65.9f / 300 },
             // No duration yet: no fraction to show.
             Case { 12, 0, "00:12 / 00:00", 0 }, Case { 0, 0, "00:00 / 00:00", 0 } }) {
        SCOPED_TRACE(c.text);
        // The duration goes in before the time, so that the time is measured against this case's
        // duration and not the one left by the case before.
        controls->setDuration(c.duration);
        controls->setCurrentTime(c.time);
        EXPECT_EQ(controls->timestamp()->text(), c.text);
        EXPECT_FLOAT_EQ(controls->scrubView()->progress(), c.progress);
        EXPECT_FLOAT_EQ(controls->scrubView()->duration(), static_cast<float>(c.duration));
    }
}

TEST_F(CRVNVideoPlayerControlsVideoOnDemandTest, ATapOnTheBarSeeksWithoutTheScrubLook)
{
    controls->updateAssetItem(keepersLedgerItem());
    controls->setDuration(600);
    showControls();
    const auto bar = controls->scrubView()->frame();
    // The tap lands at 40% of the bar's width and half its height. With a duration of 600 s that
    // is 0.4 * 600 = 240 s, the position the telemetry event has to carry.
    ASSERT_TRUE(driver.tapAtPoint({ bar.origin.x + bar.size.width * 0.4, bar.origin.y + bar.size.height / 2 })) << driver.lastError();
    // Two calls and no beginScrub: a tap goes straight to the progress and the end of the scrub.
    ASSERT_EQ(delegate->heard.size(), 2u);
    // rfind with position 0 tests for a prefix. The digits after 0.4 are left open because they
    // depend on how the touch point is rounded.
    EXPECT_EQ(delegate->heard[0].rfind("scrubWithProgress 0.4", 0), 0u) << delegate->heard[0];
    EXPECT_EQ(delegate->heard[1], "endScrub");
    const auto reported = events();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].value("video_id", ""), "QM1001");
    // The fallback of -1 makes a missing key fail the comparison; the same holds for "live", whose
    // expected value is 0.
    EXPECT_EQ(reported[0].value("video_position", -1), 240);
    EXPECT_EQ(reported[0].value("live", -1), 0);
    EXPECT_DOUBLE_EQ(controls->scrubTimestamp()->alpha(), 0);
    EXPECT_TRUE(controls->timer() && controls->timer()->isValid());
}

TEST_F(CRVNVideoPlayerControlsVideoOnDemandTest, ScrubbingFadesTheButtonsForTheLargeTimeAndStopsTheTimer)
{
    controls->setDuration(600);
    showControls();
    controls->scrubBegin(0.25);
    controls->scrubChanged(0.5);
    // Half of 600 s is 300 s, shown as 05:00. The text is there at once, while the fades checked
    // below need the loop to run.
    EXPECT_EQ(controls->scrubTimestamp()->text(), "05:00");
    EXPECT_FALSE(controls->timer() && controls->timer()->isValid());
    loop.runFor(1.1);
    EXPECT_DOUBLE_EQ(controls->scrubTimestamp()->alpha(), 1);
    EXPECT_DOUBLE_EQ(controls->controlsContainer()->alpha(), 0);
    // The mask keeps its shown value while the buttons on it fade out, so the picture stays dimmed
    // behind the large time.
    EXPECT_NEAR(controls->controlsMask()->alpha(), CRVNVideoPlayerControls::kMaskShownAlpha, 1e-6);

    // Without a delegate that answers endScrub no seek goes out, but the controls come back.
    delegate->unanswered.insert(Operation::endScrub);
    controls->scrubEnded(0.5);
    loop.runFor(1.1);
    // The log ends with the progress of scrubChanged: the 0.25 given to scrubBegin is not sent as
    // progress, and endScrub is missing because the delegate no longer answers it. No telemetry is
    // queued either.
    EXPECT_EQ(delegate->heard, (std::vector<std::string> { "beginScrub", "scrubWithProgress 0.500000" }));
    EXPECT_TRUE(events().empty());
    EXPECT_DOUBLE_EQ(controls->scrubTimestamp()->alpha(), 0);
    EXPECT_DOUBLE_EQ(controls->controlsContainer()->alpha(), 1);
    EXPECT_TRUE(controls->timer() && controls->timer()->isValid());

    // While casting the controls stay up: no timer after a scrub.
    sdk::CastContext::shared().startSession();
    ChromecastManager::sharedManager().setCasting(true);
    delegate->unanswered.clear();
    // The scrub before this one started a timer. It is stopped first, so a valid timer found at
    // the end could only come from the scrub made while casting.
    controls->invalidateTimer();
    controls->scrubBegin(0.1);
    controls->scrubEnded(0.1);
    EXPECT_FALSE(controls->timer() && controls->timer()->isValid());
}

TEST_F(CRVNVideoPlayerControlsVideoOnDemandTest, PlayPauseAndSharePauseFirstWhilePlaying)
{
    showControls();
    ASSERT_TRUE(driver.tapView(*controls->pausePlayButton())) << driver.lastError();
    EXPECT_EQ(controls->pausePlayButton()->imageForState(ui::ControlStateNormal), controls->playImage());
    EXPECT_TRUE(controls->videoIsPaused());
    ASSERT_TRUE(driver.tapView(*controls->pausePlayButton())) << driver.lastError();
    EXPECT_FALSE(controls->videoIsPaused());
    // The two taps send opposite calls because the first one left the controls paused; the
    // button's image and videoIsPaused() change along with them.
    EXPECT_EQ(delegate->heard, (std::vector<std::string> { "pauseVideo", "playVideo" }));

    // Playing: pause first, then the share, then its click.
    delegate->heard.clear();
    ASSERT_TRUE(driver.tapView(*controls->shareButton())) << driver.lastError();
    EXPECT_EQ(delegate->heard, (std::vector<std::string> { "pauseVideo", "didClickShareButton" }));
    const auto reported = events();
    // The play and pause taps queued nothing, so the share click is the one event since the test
    // began.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0]["click"].value("title", ""), "share");
    // Paused: the share alone.
    delegate->heard.clear();
    // The pause sent by the first share still stands, so this second tap takes the paused path and
    // no pauseVideo comes before the share.
    showControls();
    ASSERT_TRUE(driver.tapView(*controls->shareButton())) << driver.lastError();
    EXPECT_EQ(delegate->heard, (std::vector<std::string> { "didClickShareButton" }));
}

TEST_F(CRVNVideoPlayerControlsVideoOnDemandTest, LockedControlsIgnoreTheirButtonsAndTheBarButNotTheCaptions)
{
    controls->setDuration(600);
    // Signing the user out brings up the strip with the sign-in button, which is one of the
    // buttons tapped below.
    controls->setUserIsNotAuthenticated();
    controls->setLockUI(true);
    EXPECT_TRUE(controls->scrubView()->lockUI());
    showControls();
    // The results of these taps are ignored on purpose: a locked button may turn a tap down or
    // take it and do nothing, and the empty log covers both.
    for (const auto& button : { controls->pausePlayButton(), controls->shareButton(), controls->signInButton() })
        driver.tapView(*button);
    controls->onExploreButtonClicked();
    // The scrub handlers are called directly and then the bar is panned, so the lock is checked
    // both in the handlers and on the way a real touch takes. The pan runs 6 points below the
    // bar's top, the middle of its 12.
    controls->scrubBegin(0.3);
    controls->scrubChanged(0.3);
    controls->scrubEnded(0.3);
    const auto bar = controls->scrubView()->frame();
    driver.pan({ { 10, bar.origin.y + 6 }, { 300, bar.origin.y + 6 } }, 0.3);
    EXPECT_TRUE(delegate->heard.empty());
    ASSERT_TRUE(driver.tapView(*controls->closeCaptionButton())) << driver.lastError();
    EXPECT_EQ(delegate->heard, (std::vector<std::string> { "setClosedCaption" }));
}

TEST_F(CRVNVideoPlayerControlsVideoOnDemandTest, ExploreHidesTheControlsAndSignInAsksTheDelegate)
{
    controls->setUserIsNotAuthenticated();
    showControls();
    ASSERT_TRUE(driver.tapView(*controls->signInButton())) << driver.lastError();
    // The handler is called instead of tapping the button, which stays hidden when the environment
    // keeps the end slate off.
    controls->onExploreButtonClicked();
    EXPECT_EQ(delegate->heard, (std::vector<std::string> { "didClickSignInButton", "didClickExploreButton" }));
    loop.runFor(0.5);
    EXPECT_DOUBLE_EQ(controls->controlsContainer()->alpha(), 0);
}

std::shared_ptr<QMShow> showWithLockedEpisodes(int locked)
{
    auto show = std::make_shared<QMShow>();
    show->setName("Lantern Bay");
    std::vector<std::shared_ptr<QMVideo>> episodes;
    // Two open episodes follow the locked ones, so the locked count always differs from the total.
    // For locked = 3 there are five episodes: the first three have access level "1", the last two
    // "0".
    for (int i = 0; i < locked + 2; ++i) {
        auto episode = std::make_shared<QMVideo>();
        episode->setAccessLevel(i < locked ? "1" : "0");
        episodes.push_back(episode);
    }
    auto season = std::make_shared<QMSeason>();
    season->setEpisodes(episodes);
    show->setSeasons({ season });
    return show;
}

TEST_F(CRVNVideoPlayerControlsVideoOnDemandTest, TheUnlockMessageFollowsTheItem)
{
    auto moviesCollection = std::make_shared<QMCollection>();
    moviesCollection->setIs_movies_collection(true);
    struct Case {
        std::shared_ptr<const QMContent> content;
        std::string message;
    };
    // One locked episode gives the singular and three the plural; with none locked the message
    // turns to other shows. The two collections differ in the movies flag alone. An episode, or no
    // content at all, falls back to the general wording.
    for (const auto& c : { Case { showWithLockedEpisodes(1), "Unlock 1 more episode of Lantern Bay" },
             Case { showWithLockedEpisodes(3), "Unlock 3 more episodes of Lantern Bay" },
             Case { showWithLockedEpisodes(0), "Unlock more shows from Quillmere" },
             Case { std::make_shared<QMMovie>(), "Unlock more movies from Quillmere" },
             Case { moviesCollection, "Unlock more movies from Quillmere" },
             Case { std::make_shared<QMCollection>(), "Unlock more content from Quillmere" },
             Case { std::make_shared<QMEpisode>(), "Unlock more content from Quillmere" },
             Case { nullptr, "Unlock more content from Quillmere" } }) {
        SCOPED_TRACE(c.message);
        controls->setCurrentContent(c.content);
        EXPECT_EQ(controls->content(), c.content);
        EXPECT_EQ(controls->signInMessage()->text(), c.message);
    }
}

TEST_F(CRVNVideoPlayerControlsVideoOnDemandTest, SignedInTheProviderLogoShowsAndSignedOutTheStripFadesIn)
{
    controls->setUserIsNotAuthenticated();
    loop.runFor(0.25);
    // The presentation value is the alpha as drawn in the middle of the animation. After 0.25 s it
    // has to lie strictly between 0 and 1, which shows that the strip fades in and does not jump;
    // 0.55 s in all is enough to finish.
    const double halfway = ui::ViewAnimation::presentationValue(*controls->signInInfoContainer(), ui::ViewAnimation::Property::Alpha).toDouble();
    EXPECT_GT(halfway, 0.0);
    EXPECT_LT(halfway, 1.0);
    loop.runFor(0.3);
    EXPECT_DOUBLE_EQ(controls->signInInfoContainer()->alpha(), 1);
    EXPECT_FALSE(controls->providerWatermark()->currentProviderView());

    auto reply = net::XmlDictionaryParser::parse("<distributors><distributor id=\"Riverline\"><name>Riverline Cable</name>"
                                                 "</distributor></distributors>");
    ASSERT_TRUE(reply.ok());
    CRVNDistributorsParser parser;
    auto model = parser.parseDistributors(reply.value());
    ASSERT_TRUE(model && !model->distributor().empty());
    CRVNAuth::sharedAuth().setDistributorsModel(model);
    CRVNAuth::sharedAuth().setCableProviderDistributor(model->distributor()[0]);
    sdk::ProviderAuthenticationStandInAnswers answers;
    answers.authenticated = true;
    // The provider's id is the same as that of the distributor parsed above, "Riverline", and it
    // is the id the watermark must end up with.
    answers.selectedProvider = sdk::ProviderRecord { "Riverline", "Riverline Cable" };
    sdk::ProviderAuthenticationClient::setStandInAnswers(answers);
    controls->setUserIsAuthenticated();
    // The logo arrives through callbacks on the loop, so the loop runs until nothing is pending
    // before the watermark is examined.
    ASSERT_TRUE(loop.runUntilIdle());
    EXPECT_DOUBLE_EQ(controls->signInInfoContainer()->alpha(), 0);
    EXPECT_EQ(controls->providerWatermark()->providerId(), "Riverline");
    ASSERT_TRUE(controls->providerWatermark()->providerButton());
    EXPECT_EQ(controls->providerWatermark()->currentProviderView(), controls->providerWatermark()->providerButton());
    // The sign-in object is shared and TearDown does not touch it, so the provider and the model
    // are removed here.
    CRVNAuth::sharedAuth().setCableProviderDistributor(nullptr);
    CRVNAuth::sharedAuth().setDistributorsModel(nullptr);
}

} // namespace
