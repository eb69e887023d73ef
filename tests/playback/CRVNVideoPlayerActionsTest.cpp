// The session controller's side of what the viewer and the playback do, driven through its composite
// view on the manual clock: plays and pauses with their telemetry, bus and web-analytics reports, the
// visit-advertiser tap, the player's sign-in button, the end approaching and the error display.
#include "playback/CRVNVideoPlayerController.h"

#include "ScriptedAds.h"
#include "app/QMPushNotificationsRequestManager.h"
#include "content/CRVNVideoOnDemandResumeData.h"
#include "content/CRVNVideoOnDemandResumeDataManager.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/sdk/CastContext.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/av/NowPlayingInfoCenter.h"
#include "platform/ui/Window.h"
#include "player_screens/ChromecastManager.h"
#include "player_screens/CRVNRotationHandler.h"
#include "player_screens/CRVNVideoOnDemandPlayerControllerVariants.h"
#include "playback/CRVNVideoPlayerControlsVideoOnDemand.h"
#include "playback/CRVNVideoPlayerMessageOverlay.h"
#include "tracking/CRVNErrorTrackData.h"
#include "tracking/CRVNGeoTrackData.h"
#include "tracking/CRVNTrackableEventDispatcher.h"
#include "tracking/CRVNVideoTrackData.h"
#include "tracking/QMTEvent.h"
#include "tracking/QMTelemetryTracker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using nlohmann::json;
using adtest::ScriptedAd;
using adtest::ScriptedContext;
using adtest::ScriptedSlot;

// A controller whose sign-in flow reports what the test lists.
class ActionsController : public CRVNVideoPlayerController {
public:
    // Construction and initialize() are separate steps. By the second one a shared_ptr owns the
    // controller and the object is complete, so virtual calls made from initialize() reach the
    // overrides below.
    static std::shared_ptr<ActionsController> make(long type)
    {
        std::shared_ptr<ActionsController> controller(new ActionsController(type));
        controller->initialize();
        return controller;
    }
    // The answers to replay, in order. One sign-in can report several steps, such as a provider
    // list followed by a page to open; left empty, the flow never answers.
    std::vector<std::pair<CRVNAuthStatus, std::optional<json>>> flow;

protected:
    using CRVNVideoPlayerController::CRVNVideoPlayerController;
    // Answers within the call itself, so the outcome has been handed to the controller by the time
    // the button's handler returns.
    void startSignInFlow(CRVNAuth::AuthCallback callback) override
    {
        for (const auto& [status, info] : flow)
            callback(status, info);
    }
    // A slot's end would start the content: here the test plays the view itself.
    void playVideoIfNeeded() override {}
};

// Writes the delegate calls into one list, so tests can check their order as well as their number.
// For the provider list it keeps the count, not the contents.
class ActionsScreen : public CRVNVideoPlayerControllerDelegate {
public:
    void userLoggedIn() override { log.push_back("userLoggedIn"); }
    void videoWillResume() override { log.push_back("videoWillResume"); }
    void userDidRequestPause() override { log.push_back("userDidRequestPause"); }
    void videoWillEnd() override { log.push_back("videoWillEnd"); }
    void displayProviders(const std::vector<json>& providers) override { log.push_back("providers " + std::to_string(providers.size())); }
    void navigateToURL(const std::string& url) override { log.push_back("url " + url); }
    std::vector<std::string> log;
};

// The constructor takes its arguments by position, and the many nullopts hold the places of values
// these tests leave out. A new field has to go in at its exact place, or the later values shift;
// the start type comes last.
std::shared_ptr<CRVNVideoTrackData> videoRecord(std::string id, std::string type, int64_t startType, std::string showTitle = "Lantern Bay")
{
    return std::make_shared<CRVNVideoTrackData>("The Keeper's Ledger", std::move(showTitle), "QMS100", "https://cdn/v.m3u8", std::move(id),
        std::move(type), std::nullopt, 1200, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0.0,
        std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "0", startType);
}

class CRVNVideoPlayerActionsTest : public ::testing::Test {
protected:
    // Clears what earlier tests left in the shared application, device and recorder. The window is
    // made key and visible with an empty root controller, so the code under test finds a screen to
    // work with.
    CRVNVideoPlayerActionsTest()
    {
        ui::Application::sharedApplication().reset();
        fnd::Device::currentDevice().reset();
        window = ui::Window::create({ 0, 0, 375, 667 });
        window->setRootViewController(std::make_shared<ui::ViewController>());
        window->makeKeyAndVisible();
        sdk::SdkCallRecorder::shared().clear();
        // The tracker's queue is shared and is not emptied here, so the tests remember where it
        // ended and read from that point on.
        firstEvent = QMTelemetryTracker::sharedManager().appEventsQueue().size();
        auto& center = fnd::NotificationCenter::defaultCenter();
        // Listens on three buses and merges them into one list, so the order between them can be
        // checked. An entry is the bus name and the event number, such as "video 2" or "live 7".
        for (const auto& [name, kind] : { std::pair { kVIDEO_TRACKABLE_EVENT_NOTIFICATION, "video" }, std::pair { kERROR_TRACKABLE_EVENT_NOTIFICATION, "error" },
                 std::pair { kLIVE_TRACKABLE_EVENT_NOTIFICATION, "live" } }) {
            // The name is copied into the lambda because the observer outlives this loop. Passing
            // no object means that posts from any sender are heard.
            observations.push_back(center.addObserverForName(name, nullptr, [this, kind = std::string(kind)](const fnd::Notification& note) {
                // A post without an event type is logged as -1 and so fails the comparison instead
                // of throwing. The record pushed on the next line has the same index as this
                // entry.
                bus.push_back(kind + " " + std::to_string(note.userInfo.value(std::string(kEVENT_TYPE_KEY), -1)));
                records.push_back(CRVNTrackableEventDispatcher::trackDataFromUserInfo(note.userInfo));
            }));
        }
    }
    ~CRVNVideoPlayerActionsTest() override
    {
        ui::AnimationEngine::shared().reset();
        fnd::Device::currentDevice().reset();
    }

    // Builds a controller ready for playback, with its record, ad context, ad notifications and
    // delegate in place. For live video the other two arguments are ignored: the record has a
    // fixed id, the type "lv", a start type of 0 and an empty show title.
    std::shared_ptr<ActionsController> make(long type = CRVNVideoPlayerTypeVideoOnDemand, int64_t startType = 0, std::string videoType = "lf")
    {
        auto controller = ActionsController::make(type);
        controller->setVideoTrackData(type == CRVNVideoPlayerTypeLive ? videoRecord("QMLIVE01", "lv", 0, "")
                                                                     : videoRecord("QM1001", std::move(videoType), startType));
        controller->setAdContext(context);
        // The tests post slot notifications with the fixture's context as the sender, which is the
        // one given to the controller just above.
        controller->addAdNotifications();
        controller->setDelegate(screen);
        return controller;
    }
    // Adds a slot with one scripted ad to the context alone. The controller does not know of it
    // yet, so a test that wants it played or current has to pass it on through temporalSlots() or
    // setCurrentSlot().
    std::shared_ptr<ScriptedSlot> addSlot(std::string id, sdk::AdTimePositionClass kind)
    {
        auto slot = std::make_shared<ScriptedSlot>(std::move(id), kind,
            std::vector<std::shared_ptr<sdk::AdInstance>> { std::make_shared<ScriptedAd>(4, 15,
                sdk::AdRendition { 40, "https://ads/4.m3u8", 1000, "video/mp4" }) });
        context->slots.push_back(slot);
        return slot;
    }
    // The telemetry events sent since the test began, each as its wrapped fields.
    std::vector<json> telemetry(std::string_view type = {}) const
    {
        // An empty type returns all events; otherwise just those of that type, in the order they
        // were queued.
        std::vector<json> events;
        const auto& queue = QMTelemetryTracker::sharedManager().appEventsQueue();
        for (size_t i = firstEvent; i < queue.size(); ++i) {
            // The copy needs a name of its own, because items() refers to the dictionary it was
            // called on and a temporary would be gone before the loop below had read it.
            const auto dictionary = queue[i]->toMutableDictionary();
            // A queued dictionary holds its fields one level down, under a wrapper key. Entries
            // that are not objects or have no event type are passed over, so plain values beside
            // the fields do no harm.
            for (const auto& [wrapper, fields] : dictionary.items())
                if (fields.is_object() && fields.contains("event_type") && (type.empty() || fields["event_type"] == type))
                    events.push_back(fields);
        }
        return events;
    }
    std::vector<std::string> telemetryTypes() const
    {
        std::vector<std::string> types;
        // A type that is not a string is written out as JSON, so it turns up in a failed
        // comparison; reading it as a string would throw.
        for (const auto& event : telemetry())
            types.push_back(event["event_type"].is_string() ? event["event_type"].get<std::string>() : event["event_type"].dump());
        return types;
    }
    // The web-analytics actions and states reported since the test began, by name.
    static std::vector<std::string> webAnalytics()
    {
        std::vector<std::string> names;
        // Gives entries such as "trackAction crv:video:pause", with the call first, so an action
        // and a state of the same name stay apart. Calls without a name are left out.
        for (const auto& entry : sdk::SdkCallRecorder::shared().callsTo("webAnalytics"))
            if (entry.arguments.is_object() && entry.arguments.contains("name"))
                names.push_back(entry.call + " " + entry.arguments["name"].get<std::string>());
        return names;
    }
    // Starts all the report lists afresh together, so a test can do its setup and then check what
    // one step adds. The context's list of states is not among them and keeps growing through the
    // test.
    void clearReports()
    {
        bus.clear();
        records.clear();
        sdk::SdkCallRecorder::shared().clear();
        // The queue itself stays as it is; moving the mark forward is what makes the earlier
        // events disappear from telemetry().
        firstEvent = QMTelemetryTracker::sharedManager().appEventsQueue().size();
        screen->log.clear();
    }

    fnd::testing::ManualRunLoop loop;
    std::shared_ptr<ui::Window> window;
    // One context serves all controllers made in a test, so its slots and states carry over from
    // one case of a loop to the next.
    std::shared_ptr<ScriptedContext> context = std::make_shared<ScriptedContext>();
    std::shared_ptr<ActionsScreen> screen = std::make_shared<ActionsScreen>();
    std::vector<std::string> bus;
    std::vector<CRVNTrackableEventDispatcher::Record> records;
    // Declared after the two lists the observers write to, so the tokens are destroyed before
    // those lists are.
    std::vector<fnd::NotificationToken> observations;
    size_t firstEvent = 0;
};

} // namespace

TEST_F(CRVNVideoPlayerActionsTest, APauseMakesTheNextPlayReportOneResume)
{
    auto controller = make();
    auto view = controller->videoView();
    // The first play sends the start on each channel. It also uses up the first play, so the plays
    // after it can count as resumes.
    view->play();
    EXPECT_EQ(telemetryTypes(), (std::vector<std::string> { "playback_started" }));
    EXPECT_EQ(bus, (std::vector<std::string> { "video 1" })); // the start
    EXPECT_EQ(context->states, (std::vector<sdk::AdVideoState> { sdk::AdVideoState::Playing }));
    EXPECT_EQ(screen->log, (std::vector<std::string> { "videoWillResume" }));
    EXPECT_TRUE(controller->videoDidStartPlaying());
    EXPECT_TRUE(controller->isFirstPlay());

    clearReports();
    view->pause();
    view->play();
    // Here the channels differ: telemetry sends a resume only when a pause is waiting for one,
    // while the bus and the web analytics report this second play as well.
    view->play(); // no pause before it: no second resume
    EXPECT_EQ(telemetryTypes(), (std::vector<std::string> { "playback_pause", "playback_resume" }));
    const auto pause = telemetry("playback_pause")[0];
    EXPECT_EQ(pause["video_id"], "QM1001");
    EXPECT_EQ(pause["live"], 0);
    EXPECT_TRUE(pause.contains("duration_watched"));
    EXPECT_FALSE(telemetry("playback_resume")[0].contains("duration_watched"));
    EXPECT_EQ(bus, (std::vector<std::string> { "video 2", "video 4", "video 4" })); // pause, resume, resume
    EXPECT_EQ(webAnalytics(), (std::vector<std::string> { "trackAction crv:video:pause", "trackAction crv:video:video resume", "trackAction crv:video:video resume" }));
    EXPECT_EQ(context->states.back(), sdk::AdVideoState::Playing);
    // clearReports() leaves the states alone, so the list now reads Playing, Paused, Playing,
    // Playing. With 4 entries, 4 - 3 = 1 is the index of the pause.
    EXPECT_EQ(context->states[context->states.size() - 3], sdk::AdVideoState::Paused);
    EXPECT_FALSE(controller->isFirstPlay());

    // The now-playing rate follows: shown while casting, where it is not the local player's own
    // (a receiver with nothing loaded reports no pause of its own).
    sdk::CastContext::shared().receiver().connect();
    // The connection needs time on the loop, so casting is switched on after it, and the ASSERT
    // makes sure that it took hold before the rates are read.
    loop.runFor(1.0);
    ChromecastManager::sharedManager().setCasting(true);
    ASSERT_TRUE(ChromecastManager::sharedManager().appIsCasting());
    // A lambda, so that each check reads the now-playing dictionary afresh after the play or pause
    // before it.
    const auto rate = [] { return av::NowPlayingInfoCenter::defaultCenter().nowPlayingInfo()[std::string(av::MPNowPlayingInfoPropertyPlaybackRate)]; };
    view->play();
    EXPECT_EQ(rate(), 1.0);
    view->pause();
    EXPECT_EQ(rate(), 0.0);
    sdk::CastContext::shared().receiver().disconnect();
    ChromecastManager::sharedManager().setCasting(false);
    loop.runFor(1.0);
    // Uses up the resume left waiting by the pause made while casting. Without this play, the flag
    // checked at the end could come from that pause instead of the one inside the slot.
    view->play();

    // A pause and a play inside an ad slot send neither; the slot's end drops the pending resume.
    auto slot = addSlot("mid-a", sdk::AdTimePositionClass::MidRoll);
    // Makes the slot current directly, without playing an ad, since being in a slot is the
    // condition that matters here.
    controller->setCurrentSlot(slot);
    clearReports();
    view->pause();
    view->play();
    EXPECT_TRUE(telemetry("playback_pause").empty());
    EXPECT_TRUE(telemetry("playback_resume").empty());
    // The pause inside the slot set the flag and the play did not clear it, so the resume is held
    // back for now and not sent.
    EXPECT_TRUE(controller->needsToSendPlaybackResumeEvent());
}

TEST_F(CRVNVideoPlayerActionsTest, AFirstPlayDuringAPreRollSendsPlaybackStartedWhenTheSlotEnds)
{
    auto controller = make();
    auto slot = addSlot("pre-1", sdk::AdTimePositionClass::PreRoll);
    // The slot has to be in the controller's list before playMovie() looks for a pre-roll; adding
    // it to the context is not enough.
    controller->temporalSlots().push_back(slot);
    controller->playMovie(); // the pre-roll plays
    ASSERT_EQ(controller->currentSlot(), slot);
    EXPECT_FALSE(controller->canShowStatusBar());
    // Drops whatever starting the pre-roll posted, so the one entry expected below belongs to the
    // view's play.
    bus.clear();
    controller->videoView()->play();
    EXPECT_TRUE(telemetry("playback_started").empty());
    EXPECT_EQ(bus, (std::vector<std::string> { "video 1" })); // the bus hears the start at once

    // Ends the slot by hand, with the sender and the custom id that tie the notification to this
    // slot. The test's controller does not start the content at this point, so the telemetry sent
    // here comes from the play held back earlier.
    fnd::NotificationCenter::defaultCenter().postNotificationName(sdk::kAdSlotEndedNotification, context.get(), { { "customId", "pre-1" } });
    const auto started = telemetry("playback_started");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0]["video_id"], "QM1001");
    EXPECT_TRUE(controller->canShowStatusBar());
}

TEST_F(CRVNVideoPlayerActionsTest, TheFirstPlayReportsTheStartOrTheResumeByHowThePlaybackBegan)
{
    const struct {
        int64_t startType;
        std::string action;
    } cases[] = {
        { 0, "trackAction crv:video:video start" },
        { 1, "trackAction crv:video:video resume" }, // from a resume point
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.startType);
        // Comes before the controller is made, because the screen, the recorder and the event mark
        // are shared by both cases; the second would otherwise see the first one's reports.
        clearReports();
        auto controller = make(CRVNVideoPlayerTypeVideoOnDemand, c.startType);
        controller->videoView()->play();
        EXPECT_EQ(webAnalytics(), (std::vector<std::string> { c.action }));
        EXPECT_EQ(telemetry("playback_started").size(), 1u);
        // Telemetry sends the same event in both cases. Where the playback began changes the
        // web-analytics action alone.
        EXPECT_EQ(telemetryTypes(), (std::vector<std::string> { "playback_started" }));
    }
}

TEST_F(CRVNVideoPlayerActionsTest, EveryLivePlayReportsTheLiveStartAndOnlyTheFirstPlaybackStarted)
{
    auto controller = make(CRVNVideoPlayerTypeLive);
    auto view = controller->videoView();
    view->play();
    view->pause();
    view->play();
    // The second play follows a pause, yet it counts as another live start and not as a resume,
    // unlike on-demand playback.
    EXPECT_EQ(webAnalytics(), (std::vector<std::string> { "trackAction crv:live:live start", "trackAction crv:video:pause", "trackAction crv:live:live start" }));
    // Counted and not compared as a whole, because the bus list also holds the video entries of
    // the same plays and pauses.
    EXPECT_EQ(std::count(bus.begin(), bus.end(), "live 7"), 2); // the live play, every time
    const auto started = telemetry("playback_started");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0]["access_level"], 1); // the event keeps it as a number
    EXPECT_EQ(started[0]["video_position"], 0);
    EXPECT_EQ(started[0]["live"], 1);
    EXPECT_TRUE(telemetry("playback_resume").empty());
}

TEST_F(CRVNVideoPlayerActionsTest, VisitAdvertiserReportsTheClickAndOpensTheAdsPageOnlyInASlot)
{
    auto controller = make();
    auto slot = addSlot("mid-a", sdk::AdTimePositionClass::MidRoll);
    // The ad is already playing, but the controller has not been told that the slot is current, so
    // the first click below has to do nothing.
    slot->play();
    // The cast is valid because addSlot() puts a ScriptedAd into the slot; it gives access to the
    // click counter.
    auto& ad = static_cast<ScriptedAd&>(*slot->adInstances()[0]);

    controller->didVideoViewClicked();
    EXPECT_TRUE(telemetry().empty());
    EXPECT_EQ(ad.clicks, 0);

    controller->setCurrentSlot(slot);
    controller->didVideoViewClicked();
    const auto clicks = telemetry("ad_click");
    ASSERT_EQ(clicks.size(), 1u);
    // These fields have to be present whatever their values are, and a missing one is named in the
    // failure. Three values are then checked exactly; the asset is the address of the rendition
    // made in addSlot().
    for (const char* key : { "mvtg_ad_transaction_id", "creative_id", "rendition_id", "ad_type", "ad_format", "video_id", "show_id",
             "video_position", "ad_pod", "ad_position", "ad_progress_position", "asset" })
        EXPECT_TRUE(clicks[0].contains(key)) << key;
    EXPECT_EQ(clicks[0]["mvtg_ad_transaction_id"], "t-9");
    EXPECT_EQ(clicks[0]["creative_id"], "1004");
    EXPECT_EQ(clicks[0]["asset"], "https://ads/4.m3u8");
    EXPECT_EQ(ad.clicks, 1);
}

TEST_F(CRVNVideoPlayerActionsTest, TheSignInButtonsOutcomeDecidesHowPlaybackGoesOn)
{
    // The cases vary the device, the kind of delegate and the answer of the flow. The phone-screen
    // case lists no screen entries because the controller reports to another delegate there.
    const struct {
        std::string name;
        bool tablet;
        bool phoneScreen; // the delegate is the phone on-demand screen
        CRVNAuthStatus status;
        std::vector<std::string> screenLog; // its first entries
        bool signedIn;
        uint32_t orientations; // allowed afterwards
    } cases[] = {
        { "signed in", false, false, CRVNAuthStatus::Authenticated, { "userDidRequestPause", "videoWillResume" }, true, 2 },
        { "backed out", false, false, CRVNAuthStatus::AuthenticationFailed, { "userDidRequestPause", "videoWillResume" }, false, 2 },
        { "backed out, phone screen", false, true, CRVNAuthStatus::NotLoggedIn, {}, false, 24 },
        { "backed out, tablet", true, false, CRVNAuthStatus::AuthenticationFailed, { "userDidRequestPause", "videoWillResume" }, false, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fnd::Device::currentDevice().setUserInterfaceIdiom(c.tablet ? fnd::UserInterfaceIdiom::Pad : fnd::UserInterfaceIdiom::Phone);
        // The handler is shared, so each case starts from 0. The phone cases expect a value set
        // since then, while the tablet case expects the 0 to be still there.
        CRVNRotationHandler::sharedHandler().setAllowedInterfaceOrientation(0);
        auto controller = make();
        // Declared outside the if, so the screen lives until the end of the case whether or not
        // the controller keeps its delegate alive.
        std::shared_ptr<CRVNVideoOnDemandPlayerControllerPhone> phoneScreen;
        if (c.phoneScreen) {
            phoneScreen = std::make_shared<CRVNVideoOnDemandPlayerControllerPhone>("QM1001");
            controller->setDelegate(phoneScreen);
        }
        controller->flow = { { c.status, std::nullopt } };
        // Playback has to be under way first. The sign-in then pauses it, and the play afterwards
        // is reported as a resume and not as a start.
        controller->videoView()->play();
        auto controls = std::dynamic_pointer_cast<CRVNVideoPlayerControlsVideoOnDemand>(controller->videoView()->playerControls());
        ASSERT_TRUE(controls);
        // Set to a value the code would not leave behind by itself, so the 1.0 expected after a
        // failed sign-in shows that the strip was really brought back.
        controls->signInInfoContainer()->setAlpha(0.5);
        // Leaves out the start reported by the play above, so the lists hold what the button sets
        // off.
        clearReports();
        controls->signInButtonClicked();
        loop.runFor(1.0);

        // Makes sure there are enough entries before the prefix is cut out below; otherwise the
        // range would run past the end of the log.
        ASSERT_GE(screen->log.size(), c.screenLog.size());
        EXPECT_EQ(std::vector<std::string>(screen->log.begin(), screen->log.begin() + c.screenLog.size()), c.screenLog);
        // Expected once after a successful sign-in and not at all after the viewer backs out,
        // wherever it stands among the other entries.
        EXPECT_EQ(std::count(screen->log.begin(), screen->log.end(), "userLoggedIn"), c.signedIn && !c.phoneScreen ? 1 : 0);
        EXPECT_EQ(controller->videoTrackData()->userIsAuthenticated(), c.signedIn);
        if (!c.signedIn) { // the sign-in strip shows again
            EXPECT_EQ(controls->signInInfoContainer()->alpha(), 1.0);
        }
        EXPECT_EQ(CRVNRotationHandler::sharedHandler().allowedInterfaceOrientation(), c.orientations);
        EXPECT_EQ(controller->auth()->authenticationAttemptSource(), "on-demand");
        EXPECT_EQ(controller->auth()->authenticationTriggerShowDetail(), "Lantern Bay");
        // The view paused for the sign-in (the viewer's pause, then the pause), then played on.
        ASSERT_GE(bus.size(), 3u);
        EXPECT_EQ(std::vector<std::string>(bus.begin(), bus.begin() + 3), (std::vector<std::string> { "video 3", "video 2", "video 4" }));
        EXPECT_EQ(telemetryTypes(), (std::vector<std::string> { "playback_pause", "playback_resume" }));
    }
}

TEST_F(CRVNVideoPlayerActionsTest, TheSignInFlowsPickerAndPageGoToTheScreen)
{
    auto controller = make(CRVNVideoPlayerTypeLive);
    // The flow answers twice within one sign-in: first with two empty providers, which the screen
    // logs as "providers 2", then with the page to open.
    controller->flow = { { CRVNAuthStatus::DisplayProvidersNeeded, json { { "providers", json::array({ json::object(), json::object() }) } } },
        { CRVNAuthStatus::NavigateToURLNeeded, json { { "url", "https://tv.example/sign-in" } } } };
    controller->didClickSignInButton();
    EXPECT_EQ(screen->log, (std::vector<std::string> { "providers 2", "url https://tv.example/sign-in" }));
    EXPECT_EQ(controller->auth()->authenticationAttemptSource(), "live");
    EXPECT_TRUE(bus.empty()); // nothing plays yet
}

TEST_F(CRVNVideoPlayerActionsTest, AnEpisodesEndCountsTowardsThePushPromptAndAShortVideosDoesNot)
{
    auto& prompt = QMPushNotificationsRequestManager::sharedManager();
    // The prompt's stored values outlive a test, so an earlier request date is removed before the
    // cases run.
    prompt.userDefaults()->removeObjectForKey(QMPushNotificationsRequestManager::kLastRequestDateKey);
    const struct {
        std::string type;
        bool counts;
    } cases[] = { { "sf", false }, { "lf", true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Cleared for each case, so that the flag read at the end was set by this video and not by
        // an earlier one.
        prompt.userDefaults()->removeObjectForKey(QMPushNotificationsRequestManager::kHasFinishedVideoKey);
        auto& store = CRVNVideoOnDemandResumeDataManager::sharedManager();
        // Both cases use the same video id. Without this, the second would find the resume data
        // the first had marked as finished.
        store.removeVideoResumeforVideoId("QM1001");
        auto controller = make(CRVNVideoPlayerTypeVideoOnDemand, 0, c.type);
        EXPECT_EQ(controller->videoIsShortForm(), !c.counts);
        clearReports();
        controller->videoWillEnd();
        EXPECT_EQ(screen->log, (std::vector<std::string> { "videoWillEnd" }));
        // The end marks the video as watched whatever its length; the flag for the prompt is what
        // depends on the type, set for "lf" and left unset for "sf".
        EXPECT_TRUE(store.resumeDataForVideoOnDemandResumeDataWithVideoId("QM1001")->finishedWatching());
        EXPECT_EQ(prompt.userDefaults()->boolForKey(QMPushNotificationsRequestManager::kHasFinishedVideoKey), c.counts);
    }
}

TEST_F(CRVNVideoPlayerActionsTest, AnErrorShowsItsMessageAndGoesToTheBusAsVideoThenPlayerError)
{
    auto controller = make();
    controller->setGeoTrackData(std::make_shared<CRVNGeoTrackData>("US", "ME", "Eastport", "04631"));
    // One call produces the overlay, two bus posts and a web-analytics state. The text and the
    // code are passed separately, and both have to reach the record.
    controller->presentErrorMessage("m", fnd::Error("NSURLErrorDomain", -1009));
    EXPECT_TRUE(controller->errorIsBeingDisplayed());
    EXPECT_EQ(controller->videoView()->messageOverlay()->desc()->text(), "m");
    EXPECT_FALSE(controller->videoView()->messageOverlay()->isHidden());
    // An ASSERT, because the checks below index the records, which are filled in step with this
    // list.
    ASSERT_EQ(bus, (std::vector<std::string> { "video 15", "error 0" }));
    const auto record = std::dynamic_pointer_cast<const CRVNErrorTrackData>(records[0]);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->errorDescription(), "m");
    EXPECT_EQ(record->errorCode(), -1009);
    EXPECT_EQ(record->videoTrackData()->contentID(), "QM1001");
    EXPECT_EQ(record->geoTrackData()->city(), "Eastport");
    // Compares the pointers: both posts carry the very same record, not two equal ones.
    EXPECT_EQ(records[1], records[0]);
    EXPECT_EQ(webAnalytics(), (std::vector<std::string> { "trackState crv:error" }));
}
