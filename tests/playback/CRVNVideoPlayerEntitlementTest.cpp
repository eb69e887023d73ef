// The second stretch of a playback: from the hand-over to the loaded stream (quality, entitlement,
// stream URL, failures), the engine view's two answers and the content start. The entitlement
// requests are answered by the test.
#include "playback/CRVNVideoPlayerController.h"

#include "config/CRVNPreferences.h"
#include "content/CRVNVideoOnDemandResumeData.h"
#include "content/CRVNWatchService.h"
#include "platform/av/PlayerItem.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/net/ReachabilityMonitor.h"
#include "platform/sdk/ProductAnalyticsClient.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/Application.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "playback/CRVNVideoPlayerAssetItem.h"
#include "playback/CRVNVideoPlayerControlsVideoOnDemand.h"
#include "playback/CRVNVideoPlayerView.h"
#include "tracking/CRVNVideoTrackData.h"
#include "tracking/QMTEvent.h"
#include "tracking/QMTVideoEvent.h"
#include "tracking/QMTelemetryTracker.h"
#include "util/CRVNErrorHandling.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Reach = CRVNReachabilityStatus;

// One entitlement request the controller sent, with its callbacks held for the test to answer.
struct SentRequest {
    // The fields are filled by position in the controller's overrides, so their order here must
    // match the order there. An empty optional records that the controller had no such value: a
    // live request carries no video id or type.
    bool live = false;
    std::optional<std::string> videoId, videoType, token, zipcode, userId;
    std::string bitRate;
    // The reply is kept and not called, so the test decides when the request ends and how, and can
    // look at the controller while it is still waiting.
    std::function<void(const std::string&)> onSuccess;
    std::function<void(const fnd::Error&)> onFailure;
};

// Takes the place of the two entitlement requests, which are stored in sent and go no further.
// Loading a stream and showing an error are recorded and then passed on to the base class, so the
// real behaviour follows. This lets a test check both the decision and its effect.
class EntitlementController : public CRVNVideoPlayerController {
public:
    static std::shared_ptr<EntitlementController> make(long type)
    {
        // initialize() is a second step after construction. make() keeps the two together, so a
        // test does not get a controller that is only half set up.
        std::shared_ptr<EntitlementController> controller(new EntitlementController(type));
        controller->initialize();
        return controller;
    }

    std::vector<SentRequest> sent;
    struct Loaded {
        std::string url, videoId;
        long quality = 0;
    };
    std::vector<Loaded> loaded;
    std::vector<std::pair<std::string, std::string>> shown; // message, error domain

protected:
    using CRVNVideoPlayerController::CRVNVideoPlayerController;

    void requestLivePlayManifest(const std::optional<std::string>& token, const std::optional<std::string>& zipcode,
        const std::optional<std::string>& userId, const std::string& bitRate, TextReply onSuccess, ErrorReply onFailure) override
    {
        // The empty video id and type stand where the on-demand override puts real ones. The
        // callbacks are moved into the record, which then owns whatever they have captured.
        sent.push_back({ true, std::nullopt, std::nullopt, token, zipcode, userId, bitRate, std::move(onSuccess), std::move(onFailure) });
    }
    void requestOnDemandEntitlement(const std::optional<std::string>& videoId, const std::optional<std::string>& videoType,
        const std::optional<std::string>& token, const std::optional<std::string>& zipcode, const std::optional<std::string>& userId,
        const std::string& bitRate, TextReply onSuccess, ErrorReply onFailure) override
    {
        sent.push_back({ false, videoId, videoType, token, zipcode, userId, bitRate, std::move(onSuccess), std::move(onFailure) });
    }
    void loadStream(const std::string& url, const std::string& videoId, long quality) override
    {
        // Recorded before the base class acts, so the entry is there even while the load is still
        // going on.
        loaded.push_back({ url, videoId, quality });
        CRVNVideoPlayerController::loadStream(url, videoId, quality);
    }
    void presentErrorMessage(const std::string& message, const fnd::Error& error) override
    {
        shown.emplace_back(message, error.domain);
        CRVNVideoPlayerController::presentErrorMessage(message, error);
    }
};

class Screen : public CRVNVideoPlayerControllerDelegate {
public:
    void videoIsReady() override { log.push_back("videoIsReady"); }
    void errorDidOccur() override { log.push_back("errorDidOccur"); }
    // The error's code goes into the log entry, so a reset of the media services can be told from
    // other errors: it reads "reload -11819".
    void reloadVideoErrorDidOccurWithError(const fnd::Error& error) override { log.push_back("reload " + std::to_string(error.code)); }
    std::vector<std::string> log;
};

// The zip code is a string, which keeps its leading zero. The quality test expects both values to
// reach the request as its zipcode and userId.
const nlohmann::json kGeo = { { "geozipcode", "04631" }, { "geouserid", "u-9" } };

// The arguments are matched by position. The tests depend on the id "QM-ENT-1", the type "lf", the
// access level "1" and the asset URL, which a caller can replace to try other queries.
std::shared_ptr<CRVNVideoPlayerAssetItem> episode(std::string assetURL = "https://h/v.m3u8")
{
    return std::make_shared<CRVNVideoPlayerAssetItem>("QM-ENT-1", "Pilot", "Harbour Lights", "QMS-ENT", std::move(assetURL), "lf",
        "v-chip", "TV-PG", "prime", 1200.0, "2026-01-01", "2026-01-02", "2027-01-01", "cs", "cv", "ccs", "ccg", "1", "x-1", "1", "2", "HL",
        "drama", "en", "vt", std::nullopt);
}

class CRVNVideoPlayerEntitlementTest : public ::testing::Test {
protected:
    CRVNVideoPlayerEntitlementTest()
    {
        ui::Application::sharedApplication().reset();
        window = ui::Window::create({ 0, 0, 375, 667 });
        window->setRootViewController(std::make_shared<ui::ViewController>());
        window->makeKeyAndVisible();
        // The tracker's queue keeps the events of earlier tests, so telemetry() starts reading
        // from this index.
        firstEvent = QMTelemetryTracker::sharedManager().appEventsQueue().size();
        // The override fixes the network as Wi-Fi, so the quality chosen does not depend on the
        // machine that runs the tests.
        net::ReachabilityMonitor::setStatusOverride(Reach::ReachableViaWiFi);
    }
    ~CRVNVideoPlayerEntitlementTest() override
    {
        // The callback waits in a shared manager until a status arrives. A test that stops before
        // then would leave it there to run during a later test, so it is removed by its key.
        CRVNReachabilityManager::sharedManager().removeReachabilityStatusChangeBlockWithKey(VideoPlayerControllerVideoBitrateReachabilityKey);
        net::ReachabilityMonitor::setStatusOverride(std::nullopt);
        // The stored choices are shared too. With 0 the network decides: the quality test expects
        // code "5" on Wi-Fi and "1" on cellular.
        CRVNPreferences::sharedPreferences().setQuality(0, PREFERENCE_QUALITY_STREAM_WIFI);
        CRVNPreferences::sharedPreferences().setQuality(0, PREFERENCE_QUALITY_STREAM_CELLULAR);
        // Closing one alert can bring up the next, so the loop goes on until none is visible, with
        // a second on the clock for each. The limit of ten keeps an alert that comes back again
        // and again from hanging the run.
        for (int i = 0; i < 10 && ui::AlertView::visibleAlertView(); ++i) {
            ui::AlertView::visibleAlertView()->dismissWithClickedButtonIndex(0, false);
            loop.runFor(1.0);
        }
        ui::AnimationEngine::shared().reset();
        // A request's failure callback holds its controller, which holds the request: the
        // controllers go with the test, their observers with them.
        for (const auto& made : controllers)
            if (auto controller = made.lock())
                controller->sent.clear();
    }
    // A controller with its asset and tracking record, as the start leaves it at the hand-over.
    std::shared_ptr<EntitlementController> make(long type = CRVNVideoPlayerTypeVideoOnDemand, std::string assetURL = "https://h/v.m3u8")
    {
        auto controller = EntitlementController::make(type);
        controllers.push_back(controller);
        controller->setDelegate(screen);
        auto asset = episode(std::move(assetURL));
        controller->setResource(asset);
        controller->setVideoTrackData(std::make_shared<CRVNVideoTrackData>(asset->title(), asset->showTitle(), asset->showId(),
            asset->assetURL(), asset->item_id(), asset->type(), asset->dayPart(), asset->duration(), asset->airDate(), asset->availdate(),
            asset->expirationDate(), asset->cshow(), asset->cvideo(), asset->comscoreCShow(), asset->comscoreCGenre(), 0.0, 0L,
            asset->crossId(), asset->seasonNumber(), asset->episodeNumber(), asset->showPrefix(), asset->showTrackCodeGenre(),
            asset->showLanguage(), asset->videoTrackCodeCVideo(), asset->accessLevel(), int64_t { 0 }));
        return controller;
    }
    // The hand-over, then the monitor's next status.
    void handOver(EntitlementController& controller, const std::optional<std::string>& token = "tok")
    {
        const size_t before = controller.sent.size();
        controller.onResourceIsAuthorized("<rss/>", token, kGeo);
        ASSERT_TRUE(loop.runUntil([&] { return controller.sent.size() > before; }));
    }
    // dump() writes JSON without spaces, so the fragments the tests look for must be written the
    // same way, as in "live":0 with nothing after the colon.
    std::vector<std::string> telemetry() const
    {
        std::vector<std::string> events;
        const auto& queue = QMTelemetryTracker::sharedManager().appEventsQueue();
        for (size_t i = firstEvent; i < queue.size(); ++i)
            events.push_back(queue[i]->toMutableDictionary().dump());
        return events;
    }

    fnd::testing::ManualRunLoop loop;
    std::shared_ptr<ui::Window> window;
    ui::TestDriver driver;
    std::shared_ptr<Screen> screen = std::make_shared<Screen>();
    size_t firstEvent = 0;
    std::vector<std::weak_ptr<EntitlementController>> controllers;
};

} // namespace

TEST_F(CRVNVideoPlayerEntitlementTest, TheQualityFollowsTheNetworkAndTheStoredChoice)
{
    struct Case {
        Reach status;
        int64_t wifi, cellular;
        std::string code;
        long quality;
    };
    // Each row reads: network, stored Wi-Fi choice, stored cellular choice, expected bit-rate
    // code, expected quality. In the second row Wi-Fi uses its own 3 and ignores the cellular 1,
    // giving code "10". When the network is missing or unknown, the stored 3s are ignored and the
    // lowest pair, "1" and 1, is used.
    const Case cases[] = {
        { Reach::ReachableViaWiFi, 0, 0, "5", 2 },
        { Reach::ReachableViaWiFi, 3, 1, "10", 3 },
        { Reach::ReachableViaWWAN, 0, 0, "1", 1 },
        // The cellular "Wi-Fi only" choice is passed on as it is, with the medium code.
        { Reach::ReachableViaWWAN, 3, 4, "5", 4 },
        { Reach::NotReachable, 3, 3, "1", 1 },
        { Reach::Unknown, 3, 3, "1", 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.status)) + " wifi " + std::to_string(c.wifi) + " cellular " + std::to_string(c.cellular));
        CRVNPreferences::sharedPreferences().setQuality(c.wifi, PREFERENCE_QUALITY_STREAM_WIFI);
        CRVNPreferences::sharedPreferences().setQuality(c.cellular, PREFERENCE_QUALITY_STREAM_CELLULAR);
        // The new status is allowed to settle before the controller exists, so the hand-over below
        // hears this row's status and not the change from the row before.
        net::ReachabilityMonitor::setStatusOverride(c.status);
        loop.runUntilIdle();
        auto controller = make();
        ASSERT_NO_FATAL_FAILURE(handOver(*controller));
        ASSERT_EQ(controller->sent.size(), 1u);
        const auto& request = controller->sent[0];
        EXPECT_FALSE(request.live);
        EXPECT_EQ(request.bitRate, c.code);
        EXPECT_EQ(request.videoId, "QM-ENT-1");
        EXPECT_EQ(request.videoType, "lf");
        EXPECT_EQ(request.token, "tok");
        EXPECT_EQ(request.zipcode, "04631");
        EXPECT_EQ(request.userId, "u-9");
        // Answering the request is what sets off the load, so the quality passed to loadStream can
        // be read straight after this call.
        request.onSuccess("pbs=K1");
        ASSERT_EQ(controller->loaded.size(), 1u);
        EXPECT_EQ(controller->loaded[0].quality, c.quality);
        // The callback ran once: a later status sends nothing more.
        EXPECT_FALSE(CRVNReachabilityManager::sharedManager().onStatusChangeBlocks().contains(VideoPlayerControllerVideoBitrateReachabilityKey));
    }

    // The conversion by itself turns both 0 and 4 into "5". In the table above, 0 on cellular
    // still gives "1", so the network's default has already replaced the 0 by the time the code is
    // looked up.
    const std::pair<long, std::string> codes[] = { { 1, "1" }, { 2, "5" }, { 3, "10" }, { 4, "5" }, { 0, "5" } };
    for (const auto& [quality, code] : codes)
        EXPECT_EQ(CRVNVideoPlayerController::videoBitRateForPreferenceQuality(quality), code) << quality;
}

TEST_F(CRVNVideoPlayerEntitlementTest, TheStreamURLAndTheSessionIdComeFromTheReply)
{
    // The session id is what follows the last question mark: in the second URL "x=1/b.m3u8" is
    // passed over and "y=2" remains. A URL without a question mark comes back whole.
    const std::pair<std::string, std::string> manifests[] = {
        { "https://h/a.m3u8?x=1", "x=1" },
        { "https://h/a.m3u8?x=1/b.m3u8?y=2", "y=2" },
        { "https://h/a.mp4", "https://h/a.mp4" },
    };
    for (const auto& [url, session] : manifests)
        EXPECT_EQ(CRVNVideoPlayerController::playbackSessionIdForManifestURL(url), session) << url;

    // On demand: the session key joins whatever query the asset URL holds.
    const std::pair<std::string, std::string> assets[] = {
        { "https://h/v.m3u8", "https://h/v.m3u8?K" },
        { "https://h/v.m3u8?a=1", "https://h/v.m3u8?a=1&K" },
    };
    // The key is added after "?" when the asset URL has no query and after "&" when it has one. On
    // demand the reply itself becomes the session id, here "K".
    for (const auto& [assetURL, streamURL] : assets) {
        auto controller = make(CRVNVideoPlayerTypeVideoOnDemand, assetURL);
        ASSERT_NO_FATAL_FAILURE(handOver(*controller));
        controller->sent.at(0).onSuccess("K");
        ASSERT_EQ(controller->loaded.size(), 1u);
        EXPECT_EQ(controller->loaded[0].url, streamURL);
        EXPECT_EQ(controller->loaded[0].videoId, "QM-ENT-1");
        EXPECT_EQ(controller->videoView()->mediaId(), "QM-ENT-1");
        EXPECT_EQ(controller->uplynkSessionId(), "K");
    }

    // Live: the play URL is loaded as it comes, without a token when there is none.
    auto live = make(CRVNVideoPlayerTypeLive);
    // nullopt replaces the helper's default token "tok", and the request must carry it on as no
    // token, not as an empty string.
    ASSERT_NO_FATAL_FAILURE(handOver(*live, std::nullopt));
    ASSERT_TRUE(live->sent.at(0).live);
    EXPECT_EQ(live->sent[0].token, std::nullopt);
    live->sent[0].onSuccess("https://h/live.m3u8?pbs=S7");
    ASSERT_EQ(live->loaded.size(), 1u);
    EXPECT_EQ(live->loaded[0].url, "https://h/live.m3u8?pbs=S7");
    // For live the reply is a full URL, so the session id is cut from it by the rule checked at
    // the top: what follows the question mark is "pbs=S7".
    EXPECT_EQ(live->uplynkSessionId(), "pbs=S7");
}

TEST_F(CRVNVideoPlayerEntitlementTest, ARefusalShowsItsMessageAndAFailedRequestOffersARetryThatAsksTheNetworkAgain)
{
    // The domain marks this as a decision about the viewer's package and not a broken request. Its
    // message is shown as it came, and no alert offering a retry appears.
    const fnd::Error refusal(CRVNWatchService::kEntitlementErrorDomain, 0, { { "message", "Not in your package." } });
    auto refused = make();
    ASSERT_NO_FATAL_FAILURE(handOver(*refused));
    refused->sent[0].onFailure(refusal);
    loop.runFor(2.0);
    EXPECT_EQ(refused->shown, (std::vector<std::pair<std::string, std::string>> { { "Not in your package.", "EntitlementErrorDomain" } }));
    EXPECT_FALSE(ui::AlertView::visibleAlertView());

    struct Case {
        long type;
        std::vector<std::string> blocked; // what the "blocked" event holds
    };
    // The asset holds its access level as the text "1", while the event carries the number 1,
    // hence no quotes around it. The on-demand event names the video; for live the list asks just
    // for the level, the position and the live flag.
    const Case cases[] = {
        { CRVNVideoPlayerTypeVideoOnDemand, { "\"video_id\":\"QM-ENT-1\"", "\"access_level\":1", "\"video_position\":0", "\"live\":0" } },
        { CRVNVideoPlayerTypeLive, { "\"access_level\":1", "\"video_position\":0", "\"live\":1" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Moved forward for each case, so that telemetry() returns this case's events and the
        // count of one below holds on the second pass as well.
        firstEvent = QMTelemetryTracker::sharedManager().appEventsQueue().size();
        auto controller = make(c.type);
        ASSERT_NO_FATAL_FAILURE(handOver(*controller));
        // A reply without a session key (or a request the client could not send) fails like this too.
        controller->sent[0].onFailure(fnd::Error(CRVNWatchService::kWatchServiceErrorDomain, CRVNWatchService::kWatchServiceUnreadableReply));
        const auto events = telemetry();
        ASSERT_EQ(events.size(), 1u);
        // If the code had no name, the "?" would produce a string that the event does not contain,
        // so the check would fail instead of passing on an empty type.
        EXPECT_NE(events[0].find("\"event_type\":\"" + QMTVideoEvent::eventTypeForCode(QMTVideoEventCodeBlocked).value_or("?") + "\""),
            std::string::npos) << events[0];
        for (const auto& fragment : c.blocked)
            EXPECT_NE(events[0].find(fragment), std::string::npos) << fragment << " in " << events[0];

        loop.runFor(2.0);
        ASSERT_TRUE(ui::AlertView::visibleAlertView());
        // The network changes while the alert is open. The first request went out on Wi-Fi, where
        // no stored choice gives code "5", so the "1" of the second request shows that Retry asked
        // for the status again and did not reuse the old one.
        net::ReachabilityMonitor::setStatusOverride(Reach::ReachableViaWWAN);
        ASSERT_TRUE(driver.chooseAlertButton("Retry"));
        // The retry asked for a fresh status: the cellular network's code.
        ASSERT_TRUE(loop.runUntil([&] { return controller->sent.size() == 2; }));
        EXPECT_EQ(controller->sent[1].bitRate, "1");
        // The token from the hand-over is kept for the retry, which goes through no new hand-over.
        EXPECT_EQ(controller->sent[1].token, "tok");

        // Cancel shows the connection text.
        controller->sent[1].onFailure(fnd::Error("NSURLErrorDomain", -1009));
        loop.runFor(2.0);
        ASSERT_TRUE(driver.chooseAlertButton("Cancel"));
        loop.runFor(2.0);
        // One message in all: the first failure led to Retry and showed none, and Cancel on the
        // second one shows the text.
        ASSERT_EQ(controller->shown.size(), 1u);
        EXPECT_EQ(controller->shown[0].first, CRVNErrorHandling::shared().getErrorMessageForError(CRVNErrorMessageTypeCannotGet));
        // Back to Wi-Fi, so the live case also begins on one network and changes to the other at
        // its retry.
        net::ReachabilityMonitor::setStatusOverride(Reach::ReachableViaWiFi);
    }
}

TEST_F(CRVNVideoPlayerEntitlementTest, EngineErrorsFromThisViewShowThePlaybackMessageOrAskForAReload)
{
    auto controller = make();
    // A second controller with its own player, to show that notifications are told apart by
    // sender. Its delegate is taken away so that nothing it does can end up in the log of the
    // shared screen.
    auto other = make();
    other->setDelegate({});
    // Posts what the engine view would post: the player as the sender and the error as a
    // dictionary with domain, code and userInfo. Without an error the info stays an empty object.
    auto post = [](const CRVNVideoPlayerController& from, std::optional<fnd::Error> error) {
        nlohmann::json info = nlohmann::json::object();
        if (error)
            info[std::string(CRVNVideoPlayerView::kVideoErrorUserInfoKey)] = { { "domain", error->domain }, { "code", error->code }, { "userInfo", error->userInfo } };
        fnd::NotificationCenter::defaultCenter().postNotificationName(CRVNVideoPlayerView::kVideoErrorNotification,
            from.videoView()->videoPlayer().get(), info);
    };
    sdk::SdkCallRecorder::shared().clear();
    post(*other, fnd::Error(av::AVFoundationErrorDomain, -11800));
    other.reset();
    EXPECT_TRUE(controller->shown.empty());
    EXPECT_TRUE(screen->log.empty());
    // The other controller may have reported its own error to analytics. Clearing the recorder
    // again leaves the calls made for this controller, which are counted at the end.
    sdk::SdkCallRecorder::shared().clear();

    // A reset of the media services can be mended by loading again, so the screen is asked to
    // reload, with the error, before it hears errorDidOccur, and no message is shown.
    post(*controller, fnd::Error(av::AVFoundationErrorDomain, av::AVErrorMediaServicesWereReset));
    EXPECT_TRUE(controller->shown.empty());
    EXPECT_EQ(screen->log, (std::vector<std::string> { "reload -11819", "errorDidOccur" }));

    // Any other engine error gives the general playback message, ending in 300-8. The description
    // placed in userInfo does not appear there but goes into the analytics report.
    post(*controller, fnd::Error(av::AVFoundationErrorDomain, -11800, { { "NSLocalizedDescription", "The operation could not be completed" } }));
    ASSERT_EQ(controller->shown.size(), 1u);
    EXPECT_EQ(controller->shown[0].first,
        "An error has occurred during playback. Please try again in a few minutes. Error code: 300-8");
    EXPECT_EQ(screen->log.back(), "errorDidOccur");

    const auto calls = sdk::SdkCallRecorder::shared().callsTo(sdk::ProductAnalyticsClient::kService);
    std::vector<nlohmann::json> bugs;
    for (const auto& call : calls) {
        if (call.arguments.value("eventType", "") == "Bug/errors")
            bugs.push_back(call.arguments["properties"]);
    }
    // Two reports for two errors: the reset is reported as well, although the viewer saw no
    // message for it. The second report carries the description of the second error.
    ASSERT_EQ(bugs.size(), 2u);
    EXPECT_EQ(bugs[1], (nlohmann::json { { "Bug Type", "video" }, { "Bug Detail", "The operation could not be completed" } }));
}

// A segment key that could not be fetched, or that was refused, shows its own catalogue message,
// whatever wraps the cause; every other engine error stops playback.
TEST_F(CRVNVideoPlayerEntitlementTest, KeyErrorsUnderTheEnginesErrorShowTheirOwnMessages)
{
    // Returns a copy of the outer error with the inner one stored under the underlying-error key,
    // as a dictionary of domain, code and userInfo. Because userInfo goes along, calls can be
    // nested: the first case is an engine error around a key error around a time-out.
    auto under = [](const fnd::Error& outer, const fnd::Error& inner) {
        fnd::Error error = outer;
        error.userInfo[std::string(fnd::kUnderlyingErrorKey)] = { { "domain", inner.domain }, { "code", inner.code }, { "userInfo", inner.userInfo } };
        return error;
    };
    const fnd::Error engine(av::AVFoundationErrorDomain, av::AVErrorUnknown);
    const fnd::Error timedOut(fnd::kURLErrorDomain, -1001);
    // The same time-out lies at the bottom of three cases, and what wraps it decides the code:
    // under an unavailable key it is 300-6, under a rendition or directly under the engine's error
    // it is 300-8. A refused key gives 300-2 wherever it stands in the chain, even with nothing
    // around it. No error at all gets the general 300-8.
    const struct {
        const char* name;
        std::optional<fnd::Error> error;
        std::string_view code;
    } cases[] = {
        { "key not fetched", under(engine, under(fnd::Error(av::kHlsErrorDomain, av::kHlsErrorKeyUnavailable), timedOut)), "300-6" },
        { "key refused", under(engine, fnd::Error(av::kHlsErrorDomain, av::kHlsErrorKeyRefused)), "300-2" },
        { "refused, the cause alone", fnd::Error(av::kHlsErrorDomain, av::kHlsErrorKeyRefused), "300-2" },
        { "a time-out of a segment", under(engine, timedOut), "300-8" },
        { "a time-out of an audio rendition's playlist", under(engine, under(fnd::Error(av::kHlsErrorDomain, av::kHlsErrorRendition), timedOut)), "300-8" },
        { "a playlist refused", under(engine, fnd::Error(av::kHlsErrorDomain, av::kHlsErrorUnsupported)), "300-8" },
        { "no error", std::nullopt, "300-8" },
    };
    for (const auto& c : cases) {
        const auto message = CRVNErrorHandling::shared().getErrorMessageForError(CRVNErrorMessageTypeForPlaybackError(c.error));
        ASSERT_TRUE(message) << c.name;
        // The texts differ from case to case, so just the code at the end is compared.
        EXPECT_TRUE(message->ends_with("Error code: " + std::string(c.code))) << c.name << ": " << *message;
    }

    // Through the view's notification, as the engine reports it.
    auto controller = make();
    // Uses the first case again, so "key not fetched" has to stay at index 0 for the message
    // expected below. The nested errors must survive the trip through the dictionary for the code
    // to come out as 300-6 and not 300-8.
    nlohmann::json info = { { std::string(CRVNVideoPlayerView::kVideoErrorUserInfoKey), { { "domain", cases[0].error->domain }, { "code", cases[0].error->code }, { "userInfo", cases[0].error->userInfo } } } };
    fnd::NotificationCenter::defaultCenter().postNotificationName(CRVNVideoPlayerView::kVideoErrorNotification, controller->videoView()->videoPlayer().get(), info);
    ASSERT_EQ(controller->shown.size(), 1u);
    EXPECT_EQ(controller->shown[0].first, "A connection error has occurred. Please try playing this video again. Error code: 300-6");
}

TEST_F(CRVNVideoPlayerEntitlementTest, ALoadedVideoStartsItsContentAndShowsTheRatingOnce)
{
    auto controller = make();
    auto postLoaded = [&controller] {
        fnd::NotificationCenter::defaultCenter().postNotificationName(CRVNVideoPlayerView::kVideoLoadedNotification,
            controller->videoView()->videoPlayer().get());
    };
    // middleSlots() gives access to the controller's own list, so the breaks are set before the
    // content starts and can be changed again further down.
    controller->middleSlots() = { 600.0, 300.0 };
    postLoaded();
    EXPECT_TRUE(controller->isVideoLoaded());
    EXPECT_EQ(screen->log, (std::vector<std::string> { "videoIsReady" }));
    // The ad request comes first; once it is answered the content starts, with the store's resume
    // record and the rating badge.
    controller->playVideoIfNeeded();
    ASSERT_TRUE(controller->resumeData());
    EXPECT_EQ(controller->resumeData()->videoId(), "QM-ENT-1");
    EXPECT_EQ(controller->videoView()->middlePoints().size(), 2u);
    EXPECT_TRUE(controller->showedRating());
    const auto controls = controller->videoView()->playerControls();
    ASSERT_TRUE(controls);
    EXPECT_TRUE(controls->ratingTimer());
    // The scrub bar marks the breaks from the session's own list, which it sees change.
    const auto scrub = std::static_pointer_cast<CRVNVideoPlayerControlsVideoOnDemand>(controls)->scrubView();
    ASSERT_TRUE(scrub->middlePoints());
    EXPECT_EQ(*scrub->middlePoints(), (std::vector<double> { 600.0, 300.0 }));
    // A third break is added after the bar received its list. The bar sees three without being
    // told, so it must be looking at the controller's list and not at a copy.
    controller->middleSlots().push_back(120.0);
    EXPECT_EQ(scrub->middlePoints()->size(), 3u);

    // Hiding the rating ends its timer. The second start must not bring it back, because
    // showedRating() remembers that this playback has already shown it.
    controls->hideRating();
    controller->playVideoIfNeeded();
    EXPECT_FALSE(controls->ratingTimer());

    // The viewer left: the screen is not told the video is ready.
    auto left = make();
    // The back button comes before the loaded notification, as when the viewer leaves while the
    // stream is still loading. The log is cleared afterwards because the first controller writes
    // to the same screen.
    left->didBackButtonClicked();
    screen->log.clear();
    fnd::NotificationCenter::defaultCenter().postNotificationName(CRVNVideoPlayerView::kVideoLoadedNotification,
        left->videoView()->videoPlayer().get());
    EXPECT_TRUE(screen->log.empty());
}
