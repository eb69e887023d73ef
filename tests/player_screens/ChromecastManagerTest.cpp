/*
 * Drives the shared ChromecastManager against the simulated cast service and checks what it
 * records, logs and reports. Tests act through the cast context, its receiver or the manager
 * itself, then read the call recorder, the log lines, the telemetry queue or the manager's state.
 * The set-up replaces the shared manager and keeps the names of its set-up calls; the tear-down
 * removes the captions channel, the owning screen and the session, because these hang on objects
 * shared by the process. A test that counts calls has to allow for those its own preparations
 * recorded.
 */
#include "config/CRVNEnvironment.h"
#include "content/CRVNWatchService.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/sdk/CastContext.h"
#include "platform/sdk/CastUIStyle.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "platform/sdk/WebAnalyticsClient.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Window.h"
#include "player_screens/CRVNPlayerViewController.h"
#include "player_screens/ChromecastManager.h"
#include "player_screens/ChromecastManagerTesting.h"
#include "tracking/QMTSessionEvent.h"
#include "tracking/QMTelemetryTracker.h"

#include <gtest/gtest.h>

namespace {

using sdk::CastMediaTrackType;

const gfx::Color kAccent = gfx::Color::rgba(0.0352, 0.717, 0.76);

sdk::CastContext& context() { return sdk::CastContext::shared(); }

// Picks the casting service's recorded calls of one name, in the recorder's order. The result is a
// copy, so clearing the recorder later does not change it.
std::vector<sdk::SdkCall> castCalls(std::string_view name)
{
    std::vector<sdk::SdkCall> calls;
    for (const auto& call : sdk::SdkCallRecorder::shared().callsTo(sdk::CastContext::kService)) {
        if (call.call == name)
            calls.push_back(call);
    }
    return calls;
}

// What reached the receiver for captions since the recorder was cleared, one text per step:
// "active [1]", the captions message as sent, or "nothing".
std::string captionsOutcome()
{
    std::vector<std::string> outcomes;
    // Both ways of switching captions go through the one recorder, so a single scan keeps them in
    // order. Two steps would read "active [1], active []"; messages in other namespaces are
    // ignored.
    for (const auto& call : sdk::SdkCallRecorder::shared().callsTo(sdk::CastContext::kService)) {
        if (call.call == "setActiveTrackIDs")
            outcomes.push_back("active " + call.arguments.at("trackIDs").dump());
        else if (call.call == "sendTextMessage" && call.arguments.at("namespace") == ChromecastManager::kCaptionsNamespace)
            outcomes.push_back(call.arguments.at("message").get<std::string>());
    }
    std::string joined;
    for (const auto& outcome : outcomes)
        joined += (joined.empty() ? "" : ", ") + outcome;
    return joined.empty() ? "nothing" : joined;
}

// A missing track list and an empty one are kept apart, because the captions test covers both. The
// duration of 1200 leaves room for the positions the relay test reaches, up to 305.
sdk::CastMediaInformation media(std::optional<std::vector<sdk::CastMediaTrack>> tracks)
{
    sdk::CastMediaInformation information;
    information.contentID = "https://video.test/a.m3u8";
    information.streamDuration = 1200;
    information.mediaTracks = std::move(tracks);
    return information;
}

// The text track has id 1 and the audio track id 2, so "active [1]" shows that captions pick the
// text track and leave out the audio one.
const std::vector<sdk::CastMediaTrack> kTextAndAudio { { 1, CastMediaTrackType::Text, "en", "English" },
    { 2, CastMediaTrackType::Audio, "en", "Stereo" } };

// The lines logged while it lives, each with whether the manager was casting when it was written.
class LogCapture {
public:
    LogCapture()
    {
        // The sink keeps this object's address, so the object must not move and the destructor has
        // to clear the sink. There is one sink for the process: two captures alive at once would
        // take it from each other.
        fnd::setLogSink([this](std::string_view line) {
            lines.emplace_back(line);
            // Read at the moment of the line, which lets a test tell whether the flag changed
            // before or after logging. Both vectors grow together, so an index from find fits
            // either.
            castingAtLine.push_back(ChromecastManager::sharedManager().isCasting());
        });
    }
    ~LogCapture() { fnd::setLogSink({}); }
    // The index of the first line that is `text`, or -1.
    int find(std::string_view text) const
    {
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i] == text)
                return static_cast<int>(i);
        }
        return -1;
    }
    std::vector<std::string> lines;
    std::vector<bool> castingAtLine;
};

// The "updated" session events queued since `since`, each as the sender's user id it carries
// (null when it carries none).
std::vector<nlohmann::json> updatedSessionEventSenders(size_t since)
{
    std::vector<nlohmann::json> senders;
    // The tracker is shared, so the scan starts at the queue length taken before a step and leaves
    // out what was queued earlier.
    const auto& queue = QMTelemetryTracker::sharedManager().appEventsQueue();
    for (size_t i = since; i < queue.size(); ++i) {
        if (auto session = std::dynamic_pointer_cast<QMTSessionEvent>(queue[i]); session && session->eventCode() == QMTSessionEventCodeUpdated)
            senders.push_back(session->user_id_sender());
    }
    return senders;
}

class ChromecastManagerTest : public ::testing::Test {
protected:
    // The fixture's set-up is the manager's first, whatever ran before in this process.
    void SetUp() override
    {
        resetSharedChromecastManagerForTesting();
        // Drops what the reset or an earlier test recorded, so setUpCalls holds the set-up's calls
        // alone. The second clear gives the test an empty record to start with.
        sdk::SdkCallRecorder::shared().clear();
        manager().setupChromecastManager();
        for (const auto& call : sdk::SdkCallRecorder::shared().callsTo(sdk::CastContext::kService))
            setUpCalls.push_back(call.call);
        sdk::SdkCallRecorder::shared().clear();
    }
    // One test also calls this by hand between its cases, so it has to work with no channel, owner
    // or session left. The channel goes before the session ends, while the session is still there
    // to remove it from.
    void TearDown() override
    {
        context().receiver().setSendFailure(ChromecastManager::kCaptionsNamespace, std::nullopt);
        manager().setCurrentCaptionsChannel(nullptr);
        manager().dismissCurrentPlayerController();
        context().endSession();
    }
    static ChromecastManager& manager() { return ChromecastManager::sharedManager(); }

    // A captions channel handed over for new media, connected to the session when asked.
    std::shared_ptr<sdk::CastGenericChannel> handOverCaptionsChannel(bool connect)
    {
        auto channel = std::make_shared<sdk::CastGenericChannel>(std::string(ChromecastManager::kCaptionsNamespace));
        // The manager gets the channel first, so it has already removed the old one from the
        // session when the new one is added under the same namespace. Without a session the
        // channel stays unconnected even if connect is true.
        manager().setCurrentCaptionsChannel(channel);
        if (connect && manager().currentSession()) {
            manager().currentSession()->addChannel(channel);
            loop.runFor(0.0);
        }
        return channel;
    }

    fnd::testing::ManualRunLoop loop;
    std::vector<std::string> setUpCalls;
};

} // namespace

TEST_F(ChromecastManagerTest, SetsUpOnceInOrderWithTheReceiverTheLogTheSessionsTheControlsAndTheAppearance)
{
    EXPECT_EQ(setUpCalls, (std::vector<std::string> { "setSharedInstance", "setLoggerDelegate", "addSessionListener",
                              "setUseDefaultExpandedMediaControls", "applyStyle" }));
    EXPECT_TRUE(manager().isSetUp());
    EXPECT_EQ(context().receiverApplicationID(), CRVNEnvironment::sharedEnvironment().chromecastInfo().appReceiverId());
    EXPECT_TRUE(context().useDefaultExpandedMediaControls());
    EXPECT_NE(sdk::CastLogger::sharedInstance().delegate(), nullptr);
    const auto& mini = sdk::CastUIStyle::sharedInstance().appliedMiniController();
    EXPECT_EQ(mini.backgroundColor, gfx::Color::black());
    for (const auto& white : { mini.bodyTextColor, mini.headingTextColor, mini.captionTextColor, mini.iconTintColor })
        EXPECT_EQ(white, gfx::Color::whiteColor());

    // The recorder was emptied at the end of SetUp, so a call seen now would come from this second
    // set-up.
    manager().setupChromecastManager();
    EXPECT_TRUE(sdk::SdkCallRecorder::shared().callsTo(sdk::CastContext::kService).empty()); // once only

    // The appearance rules colour the application's own views that have not chosen for themselves.
    auto window = ui::Window::create({ 0, 0, 375, 667 });
    auto progress = std::make_shared<ui::ProgressView>();
    auto chosen = std::make_shared<ui::ProgressView>();
    chosen->setProgressTintColor(gfx::Color::red_());
    auto bar = std::make_shared<ui::NavigationBar>();
    for (const auto& view : std::vector<std::shared_ptr<ui::View>> { progress, chosen, bar })
        window->addSubview(view);
    EXPECT_EQ(progress->progressTintColor(), kAccent);
    EXPECT_EQ(chosen->progressTintColor(), gfx::Color::red_());
    EXPECT_EQ(bar->barTintColor(), gfx::Color::whiteColor());
    EXPECT_EQ(bar->tintColor(), kAccent);
    ASSERT_TRUE(bar->titleTextAttributes().font);
    EXPECT_EQ(bar->titleTextAttributes().font->pointSize(), 25);
    EXPECT_EQ(*bar->titleTextAttributes().font, *gfx::Font::fontWithName("UniversLT-UltraCondensed", 25));
    // A button shows the title colour from the moment it is in a window, unless it chose its own.
    auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom);
    button->setTitle("RESUME", ui::ControlStateNormal);
    auto ownColour = std::make_shared<ui::Button>(ui::ButtonType::Custom);
    ownColour->setTitleColor(gfx::Color::red_(), ui::ControlStateNormal);
    window->addSubview(button);
    window->addSubview(ownColour);
    EXPECT_EQ(button->currentTitleColor(), kAccent);
    EXPECT_EQ(button->titleLabel()->textColor(), kAccent);
    EXPECT_EQ(ownColour->currentTitleColor(), gfx::Color::red_());
    // Inside the casting service's mini controls, too.
    struct MiniControls final : ui::View {
        // This plain view shares nothing with the mini controls but the class name it reports.
        std::string className() const override { return std::string(sdk::kCastMiniMediaControlsClassName); }
    };
    auto controls = std::make_shared<MiniControls>();
    auto inside = std::make_shared<ui::ProgressView>();
    controls->addSubview(inside);
    EXPECT_EQ(ui::Appearance::applyTo(*inside), 2);
    EXPECT_EQ(inside->progressTintColor(), kAccent);
}

// The session listener: the casting flag, the telemetry session event (code 1, "updated") on a
// start and an end only, the web-analytics connection request, and the log lines in their place.
TEST_F(ChromecastManagerTest, TheSessionListenerKeepsTheFlagReportsStartAndEndAndLogsInOrder)
{
    struct Step {
        const char* name;
        std::function<void()> act;
        bool casting;
        std::vector<nlohmann::json> sessionEventSenders;
        const char* log;
        // Differs from casting where the line is written before the flag changes: "end" logs while
        // it is still true and finishes false, "resume" logs while it is still false and finishes
        // true.
        bool castingWhenLogged;
    };
    // The start's event is sent while casting, so it names the sender; the end's is sent after.
    net::Cookie identity;
    identity.name = "ZOLT";
    identity.value = "u-777";
    identity.domain = "utils.example.com";
    CRVNWatchService::sharedService().setGeoLocationCookie(identity);
    // A default json value is null, the sender expected from an event sent when casting is already
    // over.
    const nlohmann::json none;
    // The steps build on each other: the first end needs the start, and the second end needs the
    // resume. A resume sets the flag and a failure leaves it false, both without queuing a session
    // event.
    const Step steps[] = {
        { "start", [] { context().receiver().connect(); }, true, { "u-777" }, "[CAST] Cast sesstion started", true },
        { "end", [] { context().receiver().disconnect(); }, false, { none }, "[CAST] Cast sesstion ended", true },
        { "resume", [] { context().receiver().resume(); }, true, {}, "[CAST] Cast sesstion resumed", false },
        { "end again", [] { context().receiver().disconnect("Receiver went away"); }, false, { none }, "[CAST] Cast sesstion ended", true },
        { "fail", [] { context().receiver().failToConnect(); }, false, {}, "[CAST] Cast sesstion failed", false },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        const size_t before = QMTelemetryTracker::sharedManager().appEventsQueue().size();
        LogCapture log;
        step.act();
        EXPECT_EQ(manager().isCasting(), step.casting);
        EXPECT_EQ(manager().appIsCasting(), step.casting);
        EXPECT_EQ(updatedSessionEventSenders(before), step.sessionEventSenders);
        const int line = log.find(step.log);
        // Stops here if the line is missing, because -1 must not be used as an index.
        ASSERT_GE(line, 0);
        EXPECT_EQ(log.castingAtLine[static_cast<size_t>(line)], step.castingWhenLogged);
    }

    // A connection attempt is reported to web analytics; the service's own log comes through.
    sdk::SdkCallRecorder::shared().clear();
    LogCapture log;
    // The receiver is shared, so its name is put back to the default after the connection; the log
    // line below quotes the name used while connecting.
    context().receiver().setDeviceName("Kitchen TV");
    context().receiver().connect();
    context().receiver().setDeviceName(std::string(sdk::SimulatedCastReceiver::kDefaultDeviceName));
    const auto analytics = sdk::SdkCallRecorder::shared().callsTo(sdk::WebAnalyticsClient::kService);
    ASSERT_EQ(analytics.size(), 1u);
    EXPECT_EQ(analytics[0].arguments.at("contextData").at("event"), "event28");
    EXPECT_GE(log.find("[CAST] CC MANAGER FUNCTION: SessionManager::startSession MESSAGE: Session started with Kitchen TV"), 0);
    // Removes the shared identity, so later tests do not inherit a sender.
    CRVNWatchService::sharedService().setGeoLocationCookie(std::nullopt);
}

TEST_F(ChromecastManagerTest, CaptionsGoToTheMediasTextTracksOrElseToTheConnectedChannel)
{
    struct Case {
        const char* name;
        bool session;
        std::optional<std::vector<sdk::CastMediaTrack>> tracks;
        bool connected;
        const char* on;
        const char* off;
    };
    // Text tracks win over a connected channel: captions then go on as [1] and off as an empty
    // list. A missing, empty or audio-only list falls back to the JSON message, and without a
    // connected channel nothing is sent. In the last row connected is true, but there is no
    // session to connect to.
    const Case cases[] = {
        { "text 1 + audio 2, connected", true, kTextAndAudio, true, "active [1]", "active []" },
        { "no track list, connected", true, std::nullopt, true, R"({ "enableCaptions":true })", R"({ "enableCaptions":false })" },
        { "empty list, connected", true, std::vector<sdk::CastMediaTrack> {}, true, R"({ "enableCaptions":true })", R"({ "enableCaptions":false })" },
        { "audio only, connected", true, std::vector<sdk::CastMediaTrack> { { 2, CastMediaTrackType::Audio, "en", "Stereo" } }, true,
            R"({ "enableCaptions":true })", R"({ "enableCaptions":false })" },
        { "no track list, not connected", true, std::nullopt, false, "nothing", "nothing" },
        { "no session", false, std::nullopt, true, "nothing", "nothing" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.session) {
            context().startSession();
            manager().currentSession()->remoteMediaClient()->loadMedia(media(c.tracks), true, 0);
        }
        handOverCaptionsChannel(c.connected);
        sdk::SdkCallRecorder::shared().clear();
        manager().activateCastCaptions();
        EXPECT_EQ(captionsOutcome(), c.on);
        sdk::SdkCallRecorder::shared().clear();
        manager().deactivateCastCaptions();
        EXPECT_EQ(captionsOutcome(), c.off);
        // Ends the case's session and drops its channel, so the rows do not affect each other and
        // the no-session row really has none.
        TearDown();
    }
}

TEST_F(ChromecastManagerTest, CaptionsOnTracksHoldForTheCurrentMediaAndAFailedSendIsLogged)
{
    context().startSession();
    const auto client = manager().currentSession()->remoteMediaClient();
    client->loadMedia(media(kTextAndAudio), true, 0);
    handOverCaptionsChannel(true);
    manager().activateCastCaptions();
    EXPECT_TRUE(manager().captionsTrackAvailable());
    EXPECT_EQ(client->mediaStatus()->activeTrackIDs, (std::vector<int64_t> { 1 }));

    // New media without tracks comes with its own channel: off goes to that channel.
    client->loadMedia(media(std::nullopt), true, 0);
    const auto second = handOverCaptionsChannel(true);
    // The earlier text track must not count for this media; otherwise off would be sent as an
    // empty track list and the new channel would get nothing.
    EXPECT_FALSE(manager().captionsTrackAvailable());
    sdk::SdkCallRecorder::shared().clear();
    manager().deactivateCastCaptions();
    EXPECT_EQ(captionsOutcome(), R"({ "enableCaptions":false })");

    // The end of the session forgets the tracks too.
    client->loadMedia(media(kTextAndAudio), true, 0);
    manager().activateCastCaptions();
    EXPECT_TRUE(manager().captionsTrackAvailable());
    context().endSession();
    EXPECT_FALSE(manager().captionsTrackAvailable());

    // A send that fails is logged, not taken for sent.
    context().startSession();
    manager().currentSession()->remoteMediaClient()->loadMedia(media(std::nullopt), true, 0);
    handOverCaptionsChannel(true);
    context().receiver().setSendFailure(ChromecastManager::kCaptionsNamespace, "Broken pipe");
    LogCapture log;
    manager().activateCastCaptions();
    EXPECT_GE(log.find("[CAST] Captions message not sent: Broken pipe"), 0);
    const auto sent = castCalls("sendTextMessage");
    ASSERT_FALSE(sent.empty());
    // The recorder keeps a failed send too, with its error, and still holds the earlier off
    // message, so the last entry is the one to check.
    EXPECT_EQ(sent.back().arguments.at("error"), "Broken pipe");
}

TEST_F(ChromecastManagerTest, ANewCaptionsChannelTakesThePlaceOfTheOldOneInTheSession)
{
    struct Watcher final : sdk::CastGenericChannelDelegate {
        void castChannelDidDisconnect(sdk::CastGenericChannel&) override { ++disconnected; }
        int disconnected = 0;
    };
    context().startSession();
    const auto watcher = std::make_shared<Watcher>();
    const auto first = handOverCaptionsChannel(true);
    first->setDelegate(watcher);
    ASSERT_TRUE(first->isConnected());
    LogCapture log;
    const auto second = handOverCaptionsChannel(true);
    EXPECT_EQ(watcher->disconnected, 1);
    EXPECT_FALSE(first->isConnected());
    EXPECT_EQ(manager().currentCaptionsChannel(), second);
    EXPECT_GE(log.find("[CAST] Setting current captions channel"), 0);
    // The first hand-over had no channel to replace, so one removal is the total for both.
    EXPECT_EQ(castCalls("removeChannel").size(), 1u);

    // A null hand-over removes the channel and keeps none.
    manager().setCurrentCaptionsChannel(nullptr);
    EXPECT_FALSE(second->isConnected());
    EXPECT_EQ(manager().currentCaptionsChannel(), nullptr);
}

namespace {

class CastOwnerScreen : public CRVNPlayerViewController {
public:
    // Calls back into the manager from within the manager's own call. The dismissal drops the
    // registered owner while this method is still running, so the manager has to cope with its
    // owner changing halfway through a clean-up.
    void cleanCastLogic() override
    {
        ++cleaned;
        // The clean-up of a real screen tells the manager about the playback it stops.
        ChromecastManager::sharedManager().dismissCurrentPlayerController();
    }
    int cleaned = 0;
};

} // namespace

TEST_F(ChromecastManagerTest, OneScreenOwnsTheCastAndTheOwnerIsCleanedOnlyWhenAnotherTakesOver)
{
    auto a = std::make_shared<CastOwnerScreen>();
    auto b = std::make_shared<CastOwnerScreen>();
    manager().setCurrentCastPlayerController(a);
    manager().setCurrentCastPlayerController(a); // again: nothing
    EXPECT_EQ(a->cleaned, 0);
    manager().setCurrentCastPlayerController(b);
    EXPECT_EQ(a->cleaned, 1);
    // Although the clean-up of a called dismissCurrentPlayerController, b has to be the owner
    // afterwards, so that dismissal must not wipe out the newcomer.
    EXPECT_EQ(manager().currentPlayerController(), b);

    // Playback came back to the device: forgotten without cleaning.
    manager().dismissCurrentPlayerController();
    EXPECT_EQ(b->cleaned, 0);
    EXPECT_EQ(manager().currentPlayerController(), nullptr);
    manager().cleanCurrentPlayerController(); // no owner: nothing
    EXPECT_EQ(a->cleaned + b->cleaned, 1);

    // A dismissed owner lives on while registered, and is let go once cleaned.
    std::weak_ptr<CastOwnerScreen> weak = a;
    // Moving the pointer leaves the manager's reference as the last one, so expiry shows exactly
    // when the manager lets go.
    manager().setCurrentCastPlayerController(std::move(a));
    EXPECT_FALSE(weak.expired());
    manager().cleanCurrentPlayerController();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(manager().currentPlayerController(), nullptr);
}

TEST_F(ChromecastManagerTest, TheCustomCastButtonShowsTheConnectionWithTheApplicationsIconsInItsTint)
{
    const auto button = ChromecastManager::customCastButton();
    EXPECT_EQ(button->displayedImageName(), "cast_icon_disconnected");
    context().startSession();
    EXPECT_EQ(button->castState(), sdk::CastState::Connected);
    EXPECT_EQ(button->displayedImageName(), "cast_icon_connected");
    context().endSession();
    EXPECT_EQ(button->displayedImageName(), "cast_icon_disconnected");

    button->setCastState(sdk::CastState::Connecting);
    const auto imageView = button->imageView();
    EXPECT_TRUE(imageView->isAnimating());
    std::vector<std::string> frames;
    for (const auto& frame : imageView->animationImages())
        frames.push_back(frame ? frame->name().value_or("") : "missing");
    EXPECT_EQ(frames, (std::vector<std::string> { "cast_icon_connecting1", "cast_icon_connecting2", "cast_icon_connecting3" }));

    // The icons are drawn in the button's tint, their shape kept.
    button->setTintColor(gfx::Color::red_());
    button->setCastState(sdk::CastState::NotConnected);
    const auto icon = button->imageForState(ui::ControlStateNormal);
    ASSERT_TRUE(icon);
    int opaque = 0;
    for (int y = 0; y < icon->pixelHeight(); ++y) {
        for (int x = 0; x < icon->pixelWidth(); ++x) {
            const auto pixel = icon->pixelAt(x, y);
            // Half-transparent edge pixels are passed over; red near 1 and green near 0 are asked
            // of the nearly solid ones.
            if (pixel.alpha > 0.9) {
                ++opaque;
                EXPECT_NEAR(pixel.red, 1, 0.01);
                EXPECT_NEAR(pixel.green, 0, 0.01);
            }
        }
    }
    // Without this, an icon with no solid pixels would pass the loop unchecked.
    EXPECT_GT(opaque, 0);

    sdk::SdkCallRecorder::shared().clear();
    button->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_EQ(castCalls("castButtonTapped").size(), 1u);
}

TEST_F(ChromecastManagerTest, RelaysPlaybackToTheReceiverOfTheCurrentSessionOnly)
{
    // Without a session: position 0 and every relay does nothing.
    EXPECT_EQ(manager().getCurrentPositionInCast(), 0);
    EXPECT_FALSE(manager().appIsCastingVideo());
    manager().playVideoWhileCasting();
    manager().pauseVideoWhileCasting();
    manager().moveCastedVideoToPosition(30);
    manager().requestMediaStatus();
    EXPECT_TRUE(sdk::SdkCallRecorder::shared().callsTo(sdk::CastContext::kService).empty());

    context().startSession();
    // A session is enough for this to be true; no media has been loaded yet.
    EXPECT_TRUE(manager().appIsCastingVideo());
    const auto session = manager().currentSession();
    session->remoteMediaClient()->loadMedia(media(std::nullopt), true, 100);
    loop.runFor(11.0);
    // Loaded at 100, the position reads 110 after 11 seconds, so one of those seconds does not
    // count as playback.
    EXPECT_DOUBLE_EQ(manager().getCurrentPositionInCast(), 110);
    manager().pauseVideoWhileCasting();
    // Moving while paused changes the position but does not restart playback: it is still 300
    // after 5 seconds, and 305 once play has run for another 5.
    manager().moveCastedVideoToPosition(300);
    loop.runFor(5.0);
    EXPECT_DOUBLE_EQ(manager().getCurrentPositionInCast(), 300);
    manager().playVideoWhileCasting();
    loop.runFor(5.0);
    EXPECT_DOUBLE_EQ(manager().getCurrentPositionInCast(), 305);

    context().endSession();
    EXPECT_FALSE(manager().appIsCastingVideo());
    // With the session gone the position falls back to 0 instead of keeping 305.
    EXPECT_EQ(manager().getCurrentPositionInCast(), 0);
}
