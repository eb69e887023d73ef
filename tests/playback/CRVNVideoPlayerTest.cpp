// The composite player view without a stream: construction by player type, the end rule, the
// transport's reports to its delegate, the sign-in pause and the cue notifications (the playhead
// of a view that loaded nothing stands at 0).
#include "playback/CRVNVideoPlayer.h"

#include "playback/CRVNVideoPlayerControlsLive.h"
#include "playback/CRVNVideoPlayerControlsVideoOnDemand.h"
#include "config/CRVNDeploymentSettings.h"
#include "playback/Watchwith.h"
#include "playback/WwUIWebView.h"
#include "platform/foundation/Bundle.h"
#include "platform/sdk/CastContext.h"
#include "player_screens/ChromecastManager.h"
#include "support/TestEnvironment.h"
#include "support/TestHttpServer.h"
#include "tracking/CRVNTrackableEventDispatcher.h"

#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

using Operation = CRVNVideoPlayerDelegate::Operation;

// Writes its calls into a log it does not own. Several delegates and the fixture's bus observer
// can share that log, so one comparison checks the order across all of them.
class RecordingDelegate : public CRVNVideoPlayerDelegate {
public:
    explicit RecordingDelegate(std::vector<std::string>& log, std::set<Operation> unanswered = {})
        : m_log(log)
        , m_unanswered(std::move(unanswered))
    {
    }
    // Operations put in the set are the ones this delegate claims not to implement. The default
    // empty set answers everything.
    bool answers(Operation operation) const override { return !m_unanswered.contains(operation); }
    void videoDidPause() override { m_log.push_back("videoDidPause"); }
    // The flag becomes part of the text, so comparing the log checks both the order of calls and
    // the first-play value.
    void videoDidStartPlaying(bool first) override { m_log.push_back(first ? "videoDidStartPlaying YES" : "videoDidStartPlaying NO"); }
    void didClickSignInButton() override { m_log.push_back("didClickSignInButton"); }
    void videoPeriodicUpdate() override { m_log.push_back("videoPeriodicUpdate"); }

private:
    // A reference to the fixture's vector, which has to outlive the delegate. The fixture declares
    // log before delegate, so its own pointer is released first.
    std::vector<std::string>& m_log;
    std::set<Operation> m_unanswered;
};

// Collects delegate calls, tracking events and cue notifications for one test, and puts the
// process-wide singletons back afterwards.
class CRVNVideoPlayerTest : public ::testing::Test {
protected:
    CRVNVideoPlayerTest()
    {
        // Trackable events land in the same log as "bus", so a test can tell whether an event was
        // posted before or after a delegate call.
        m_busToken = fnd::NotificationCenter::defaultCenter().addObserverForName(kVIDEO_TRACKABLE_EVENT_NOTIFICATION,
            [this](const fnd::Notification&) { log.push_back("bus"); });
        m_cueToken = fnd::NotificationCenter::defaultCenter().addObserverForName(CRVNVideoPlayer::kCuePointReachedNotification,
            [this](const fnd::Notification& note) {
                cues.push_back(note.userInfo.at(std::string(CRVNVideoPlayer::kCuePointIndexKey)).get<int>());
                cueSenders.push_back(note.object);
            });
    }
    // The animation engine, casting flag and cast session are shared by the whole process. Left
    // set, they would carry over into the next test, where casting holds back cue notifications.
    ~CRVNVideoPlayerTest() override
    {
        ui::AnimationEngine::shared().reset();
        ChromecastManager::sharedManager().setCasting(false);
        sdk::CastContext::shared().endSession();
    }

    // The fixture keeps the delegate in its member, and a second call replaces it. Both delegates
    // write to the same log, so tests clear the log between views.
    std::shared_ptr<CRVNVideoPlayer> playerWithDelegate(std::set<Operation> unanswered = {})
    {
        auto view = CRVNVideoPlayer::create();
        delegate = std::make_shared<RecordingDelegate>(log, std::move(unanswered));
        view->setDelegate(delegate);
        return view;
    }

    // Time moves only when a test runs this loop, so fades and timers can be checked at chosen
    // moments without real waiting.
    fnd::testing::ManualRunLoop loop;
    std::vector<std::string> log;
    std::vector<int> cues;
    std::vector<const void*> cueSenders;
    std::shared_ptr<RecordingDelegate> delegate;

private:
    // Both handlers capture the fixture. The tokens are declared after the vectors the handlers
    // fill, so they are destroyed before them.
    fnd::NotificationToken m_busToken;
    fnd::NotificationToken m_cueToken;
};

TEST_F(CRVNVideoPlayerTest, ControlsFollowThePlayerTypeAndStackOverTheEngineView)
{
    auto onDemand = CRVNVideoPlayer::create();
    // create() without an argument gives the on-demand controls, type 1 the live ones, and type 2
    // further down none at all.
    EXPECT_TRUE(std::dynamic_pointer_cast<CRVNVideoPlayerControlsVideoOnDemand>(onDemand->playerControls()));
    EXPECT_TRUE(std::dynamic_pointer_cast<CRVNVideoPlayerControlsLive>(CRVNVideoPlayer::create(1)->playerControls()));
    const auto& subviews = onDemand->subviews();
    // Fatal on failure, because the indexing below would read past the end of a shorter list. More
    // than five subviews are allowed.
    ASSERT_GE(subviews.size(), 5u);
    EXPECT_EQ(subviews[0], onDemand->videoPlayer());
    EXPECT_EQ(subviews[1], onDemand->playerControls());
    EXPECT_EQ(subviews[2], onDemand->adsFooter());
    EXPECT_EQ(subviews[3], onDemand->messageOverlay());
    EXPECT_EQ(subviews[4], onDemand->backButton());
    EXPECT_TRUE(onDemand->playerControls()->isHidden());
    EXPECT_TRUE(onDemand->adsFooter()->isHidden());
    EXPECT_TRUE(onDemand->firstPlay());
    EXPECT_TRUE(onDemand->videoIsMaximized());
    EXPECT_FALSE(onDemand->adIsPlaying());
    EXPECT_TRUE(onDemand->middlePoints().empty());

    // Another type has no controls; what would go to them does nothing.
    auto other = CRVNVideoPlayer::create(2);
    EXPECT_FALSE(other->playerControls());
    // There is nothing to assert here: the two calls only have to return without touching the
    // absent controls.
    other->setScrubMiddlePoints(std::make_shared<const std::vector<double>>(std::vector<double> { 300 }), nullptr);
    other->videoPeriodicUpdate();
}

TEST_F(CRVNVideoPlayerTest, EndingWindowIsFiveSecondsUpToTenMinutesAndThirtyBeyond)
{
    // At 600 s the window is the last 5 s: 595.1 leaves 4.9 s and is ending, 594.9 leaves 5.1 s
    // and is not. At 601 s it is the last 30 s: 571.5 leaves 29.5 s, 570.9 leaves 30.1 s. A zero
    // duration never counts as ending, though nothing remains. The table does not pin down a
    // position exactly on the edge.
    const struct {
        double duration;
        double currentTime;
        bool ending;
    } cases[] = {
        { 600, 595.1, true },
        { 600, 594.9, false },
        { 601, 571.5, true },
        { 601, 570.9, false },
        { 0, 0, false },
        { 30, 31, true }, // past the end
    };
    for (const auto& c : cases)
        EXPECT_EQ(CRVNVideoPlayer::isInEndingWindow(c.duration, c.currentTime), c.ending) << c.duration << " " << c.currentTime;
    EXPECT_FALSE(CRVNVideoPlayer::create()->isVideoEnding()); // nothing loaded: no duration
}

TEST_F(CRVNVideoPlayerTest, OnlyTheFirstPlayIsReportedAsFirst)
{
    auto view = playerWithDelegate();
    view->play();
    view->pause();
    view->play();
    // The pause in between does not bring the first-play state back, so the second play reports
    // NO.
    EXPECT_EQ(log, (std::vector<std::string> { "videoDidStartPlaying YES", "videoDidPause", "videoDidStartPlaying NO" }));
    EXPECT_FALSE(view->firstPlay());
}

TEST_F(CRVNVideoPlayerTest, SignInFromTheControlsPausesFirstAndOnlyForADelegateThatAnswers)
{
    auto view = playerWithDelegate();
    view->didClickSignInButton();
    // The tracking event goes out first, then the pause, and only then the delegate's sign-in
    // call, so playback has already stopped when the delegate reacts. The pause also counts as the
    // user's own.
    EXPECT_EQ(log, (std::vector<std::string> { "bus", "videoDidPause", "didClickSignInButton" }));
    EXPECT_TRUE(view->didUserPause());

    log.clear();
    // When the delegate does not answer the sign-in operation, the whole action is dropped: no
    // tracking event, no pause and no user-pause mark.
    auto silent = playerWithDelegate({ Operation::didClickSignInButton });
    silent->didClickSignInButton();
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(silent->didUserPause());
}

TEST_F(CRVNVideoPlayerTest, PauseThroughTheControlsComesBackAsAUserPauseOnlyOnDemand)
{
    auto view = playerWithDelegate();
    view->setControlsToPause();
    // The view was never played, yet the request passes through the on-demand controls and returns
    // as a tracked user pause.
    EXPECT_EQ(log, (std::vector<std::string> { "bus", "videoDidPause" }));
    EXPECT_TRUE(view->didUserPause());

    log.clear();
    auto live = CRVNVideoPlayer::create(CRVNVideoPlayerTypeLive);
    // This delegate answers every operation, so an empty log means the live view reported nothing,
    // not that the delegate declined.
    live->setDelegate(delegate);
    live->setControlsToPause();
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(live->isLivePlayer());
    EXPECT_FALSE(view->isLivePlayer());

    view->setCurrentAdIsClickable(true);
    EXPECT_TRUE(view->adsFooter()->isClickable());
}

TEST_F(CRVNVideoPlayerTest, PeriodicUpdatePostsEachDueCueOnceAndNoneWhileCasting)
{
    auto view = playerWithDelegate();
    // The reported index is the position in the list as given, not in time order: 0.3 is second,
    // so the cue is 1. The point at 1200 is far from the playhead and stays silent.
    view->setScrubMiddlePoints(std::make_shared<const std::vector<double>>(std::vector<double> { 1200, 0.3 }), nullptr); // the playhead at 0 is within 0.5 s of 0.3
    view->videoPeriodicUpdate();
    view->videoPeriodicUpdate();
    EXPECT_EQ(cues, (std::vector<int> { 1 }));
    // One entry after two updates shows the cue is not repeated, and the sender lets an observer
    // tell which player it came from.
    EXPECT_EQ(cueSenders, (std::vector<const void*> { view.get() }));
    EXPECT_EQ(log.front(), "videoPeriodicUpdate");

    // A new list makes its cues due again even at a time that has already fired.
    view->setScrubMiddlePoints(std::make_shared<const std::vector<double>>(std::vector<double> { 0.3 }), nullptr);
    sdk::CastContext::shared().startSession();
    ChromecastManager::sharedManager().setCasting(true);
    view->videoPeriodicUpdate();
    EXPECT_EQ(cues.size(), 1u);
    ChromecastManager::sharedManager().setCasting(false);
    // The update during casting did not use the cue up, so it is posted on the first update after
    // casting ends.
    view->videoPeriodicUpdate();
    EXPECT_EQ(cues, (std::vector<int> { 1, 0 }));
}

TEST_F(CRVNVideoPlayerTest, SlotLookupAnswersNoneWithoutPoints)
{
    auto view = CRVNVideoPlayer::create();
    EXPECT_EQ(view->indexForSlotAtPosition(600), -1);
    view->setScrubMiddlePoints(std::make_shared<const std::vector<double>>(std::vector<double> { 900, 600, 300 }), nullptr);
    // Setting the list again replaces the old one: the count stays at 3 instead of growing to 6.
    view->setScrubMiddlePoints(std::make_shared<const std::vector<double>>(std::vector<double> { 900, 600, 300 }), nullptr);
    EXPECT_EQ(view->middlePoints().size(), 3u);
    EXPECT_EQ(view->indexForSlotAtPosition(600), 1);
    view->invalidateSlotAtIndex(1);
    // With slot 1 invalidated, position 600 falls back to the earlier point at 300. Its index is
    // still 2, so invalidating does not renumber the remaining slots.
    EXPECT_EQ(view->indexForSlotAtPosition(600), 2);
}

TEST_F(CRVNVideoPlayerTest, VisitAdvertiserFadesInOnATapOfAClickableAdAndOutAfterThreeSeconds)
{
    ui::AnimationEngine::shared().reset();
    auto window = ui::Window::create({ 0, 0, 667, 375 });
    window->makeKeyAndVisible();
    auto view = playerWithDelegate();
    view->setFrame({ 0, 0, 667, 375 });
    window->addSubview(view);
    window->layoutIfNeeded();
    const auto& button = view->visitAdvertiserButton();
    // The button sits 20 points from the right and top edges: x is 667 - 20 - 119 = 528.
    EXPECT_EQ(button->frame(), (gfx::Rect { 667 - 20 - 119, 20, 119, 23 }));

    view->handleSingleTap(); // content mode: the button stays hidden
    EXPECT_TRUE(button->isHidden());

    view->showAdInfo();
    // Two properties control what is seen: hidden follows ad mode, while alpha follows the tap.
    // Here the button is unhidden but still fully transparent.
    EXPECT_FALSE(button->isHidden());
    EXPECT_FALSE(view->adsFooter()->isHidden());
    EXPECT_TRUE(view->playerControls()->isHidden());
    EXPECT_EQ(view->backButton()->contentEdgeInsets().top, CRVNVideoPlayer::kBackButtonAdTopInset);
    view->handleSingleTap(); // the ad is not clickable
    // Gives a wrongly started fade time to move the alpha before it is checked.
    loop.runFor(0.2);
    EXPECT_EQ(button->alpha(), 0);

    view->adsFooter()->setIsClickable(true);
    view->handleSingleTap();
    loop.runFor(CRVNVideoPlayer::kVisitAdvertiserFadeDuration);
    EXPECT_DOUBLE_EQ(button->alpha(), 1.0);
    // 2.8 s after the fade-in the button is still fully opaque. The next 0.3 s brings that to 3.1
    // s, enough for the timer to fire and the fade-out to finish.
    loop.runFor(2.8);
    EXPECT_DOUBLE_EQ(button->alpha(), 1.0);
    loop.runFor(0.3); // the 3 s timer and the fade
    EXPECT_EQ(button->alpha(), 0);
    EXPECT_FALSE(view->visitAdvertiserTimer());

    view->handleSingleTap();
    loop.runFor(0.2);
    // A second tap dismisses the button at once: one fade duration later it is transparent and the
    // timer is gone, with no 3 s wait.
    view->handleSingleTap(); // a tap while it shows
    loop.runFor(CRVNVideoPlayer::kVisitAdvertiserFadeDuration);
    EXPECT_EQ(button->alpha(), 0);
    EXPECT_FALSE(view->visitAdvertiserTimer());

    // Leaving ad mode swaps the footer for the controls and restores the back button's normal top
    // inset, so the larger ad inset does not stay behind.
    view->hideAdInfo();
    EXPECT_TRUE(button->isHidden());
    EXPECT_TRUE(view->adsFooter()->isHidden());
    EXPECT_TRUE(view->backButton()->isHidden());
    EXPECT_FALSE(view->playerControls()->isHidden());
    EXPECT_EQ(view->backButton()->contentEdgeInsets().top, CRVNVideoPlayer::kBackButtonTopInset);
}

// The overlay page named by the information property list's two keys, served by a test server.
class CRVNVideoPlayerOverlayTest : public CRVNVideoPlayerTest {
protected:
    void SetUp() override
    {
        // The deployment's own page would win over the property list.
        if (!CRVNDeploymentSettings::sharedSettings().overlayPageURL().empty())
            GTEST_SKIP() << "the deployment names an overlay page";
        // Only this path is given a reply, which is what lets the failure test ask for a page that
        // does not load.
        server.reply("GET", "/overlay/index.html", qmtest::TestHttpReply::text("<html><body></body></html>", "text/html"));
        m_resources = fnd::Bundle::mainBundle().resourcePath();
    }
    void TearDown() override
    {
        // The overlay application and the main bundle's resource path are global, so both are put
        // back for later tests.
        Watchwith::sharedInstance().stopApplication();
        fnd::Bundle::setMainBundleResourcePath(m_resources);
    }

    // Points the main bundle at an information property list whose keys name the page.
    void useInfoDictionaryPage(const std::string& path)
    {
        // The list is generated because the server's port is known only at run time.
        const auto folder = qmtest::dataDirectory() / "overlay-resources";
        std::filesystem::create_directories(folder);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the bundle is pointed at the folder. Truncating drops the page set by
        // an earlier test.
        std::ofstream(folder / "Info.plist", std::ios::trunc)
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
            << "<key>WatchwithApplicationProtocol</key><string>http</string>"
            << "<key>WatchwithApplicationURL</key><string>127.0.0.1:" << server.port() << path << "</string>"
            << "</dict></plist>\n";
        fnd::Bundle::setMainBundleResourcePath(folder);
    }
    size_t pageRequests() const
    {
        size_t count = 0;
        // The comparison adds 1 for a matching path and 0 otherwise.
        for (const auto& request : server.requests())
            count += request.path == "/overlay/index.html";
        return count;
    }

    qmtest::TestHttpServer server;

private:
    std::filesystem::path m_resources;
};

TEST_F(CRVNVideoPlayerOverlayTest, TheFirstPlayStartsTheOverlayOnThePageOfTheInformationKeysLaterPlaysDoNot)
{
    auto view = playerWithDelegate();
    view->loadAsset(server.url("/streams/EP7.m3u8"), "EP7", 3);
    // Set after the view was created and the asset loaded, yet the first play still finds this
    // page, so the address is not fixed at either of those steps.
    useInfoDictionaryPage("/overlay/index.html");
    EXPECT_EQ(CRVNVideoPlayer::overlayURL(), server.url("/overlay/index.html"));

    view->play();
    EXPECT_EQ(log, std::vector<std::string> { "videoDidStartPlaying YES" });
    EXPECT_EQ(Watchwith::sharedInstance().mediaId(), "EP7");
    const auto& webView = Watchwith::sharedInstance().webView();
    // The page loads asynchronously, so the loop has to run before the requests are counted.
    ASSERT_TRUE(loop.runUntil([&] { return webView->currentURL() == server.url("/overlay/index.html"); }));
    EXPECT_EQ(pageRequests(), 1u);
    EXPECT_EQ(view->wwView()->superview().get(), view.get());

    view->pause();
    view->play();
    // Lets a second page request reach the server if the later play had wrongly made one. Without
    // this the count could stay at 1 merely for lack of time.
    loop.runUntilIdle();
    EXPECT_EQ(pageRequests(), 1u);
    EXPECT_EQ(log.back(), "videoDidStartPlaying NO");

    // Stopping the video stops the overlay's application.
    view->stop();
    // The application counts as stopped once the web view has moved to the blank page, which also
    // takes turns of the loop.
    EXPECT_TRUE(loop.runUntil([&] { return webView->currentURL() == "about:blank"; }));
}

TEST_F(CRVNVideoPlayerOverlayTest, APageThatFailsTakesTheOverlayOffThePlayer)
{
    auto view = playerWithDelegate();
    useInfoDictionaryPage("/overlay/missing.html");
    ASSERT_TRUE(view->wwView());
    // The overlay view is attached before the first play, so its removal below is the result of
    // the failed load.
    EXPECT_EQ(view->wwView()->superview().get(), view.get());
    view->play();
    EXPECT_TRUE(loop.runUntil([&] { return view->wwView()->superview() == nullptr; }));
    // The single entry shows that the failed overlay caused no pause report.
    EXPECT_EQ(log, std::vector<std::string> { "videoDidStartPlaying YES" }); // playback goes on
}

} // namespace
