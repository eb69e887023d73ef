// Playback moving to the cast stand-in's simulated receiver and back: the metadata, the receiver's
// entitlement request against a local server, the media load with its custom data and channels,
// the failures with their reports and retry, the casting state and the return to the device; then,
// while the receiver plays, its ad breaks on the ad channel, its media status and the cast tick.
#include "playback/CRVNVideoPlayerController.h"

#include "ScriptedAds.h"
#include "app/CRVNAppNotifications.h"
#include "config/CRVNConfiguration.h"
#include "content/CRVNWatchService.h"
#include "content/QMMovie.h"
#include "content/QMVideo.h"
#include "content/QMVisualAsset.h"
#include "platform/av/NowPlayingInfoCenter.h"
#include "platform/av/PlayerItem.h"
#include "platform/av/StreamServer.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/sdk/CastContext.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "player_screens/ChromecastManager.h"
#include "playback/CRVNVideoPlayerAdsFooter.h"
#include "playback/CRVNVideoPlayerAssetItem.h"
#include "playback/CRVNVideoPlayerControls.h"
#include "playback/CRVNVideoPlayerView.h"
#include "signin/CRVNAuth.h"
#include "support/TestHttpServer.h"
#include "tracking/CRVNAdTrackData.h"
#include "tracking/CRVNGeoTrackData.h"
#include "tracking/CRVNTrackableEventDispatcher.h"
#include "tracking/CRVNVideoTrackData.h"
#include "tracking/QMTEvent.h"
#include "tracking/QMTelemetryTracker.h"
#include "util/CRVNErrorHandling.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using json = nlohmann::json;

// The real controller with its calls written down. The periodic update, the resume save and the
// error message are recorded and then passed on to the base, so their normal effects still happen.
// Authorization is the exception: it is answered here and does not reach the sign-in service. The
// two using-declarations make the named base methods callable from the tests.
class CastController : public CRVNVideoPlayerController {
public:
    static std::shared_ptr<CastController> make(long type)
    {
        std::shared_ptr<CastController> controller(new CastController(type));
        controller->initialize();
        return controller;
    }

    // Counts the requests for a token. A free asset leaves it at 0, a locked one brings it to 1,
    // and a retried hand-over to 2.
    int authorizations = 0;
    // The sign-in service's refusal (code, description) instead of a token.
    std::optional<std::pair<std::string, std::string>> refusal;
    // The messages shown to the viewer with their errors, oldest first, so back() is the latest
    // one.
    std::vector<std::pair<std::string, fnd::Error>> shown;
    int periodicUpdates = 0;
    std::vector<bool> resumeSaves; // the ad flag of each save
    using CRVNVideoPlayerController::dismissPlayer;
    using CRVNVideoPlayerController::setupLocalPlayerBeforeCasting;

    void videoPeriodicUpdate() override
    {
        ++periodicUpdates;
        CRVNVideoPlayerController::videoPeriodicUpdate();
    }
    void updateResumeTimeWithIsAdPlaying(bool isAdPlaying) override
    {
        resumeSaves.push_back(isAdPlaying);
        CRVNVideoPlayerController::updateResumeTimeWithIsAdPlaying(isAdPlaying);
    }

protected:
    using CRVNVideoPlayerController::CRVNVideoPlayerController;

    // Answers before it returns, with no loop turn in between. A set refusal goes to the second
    // callback with its code and description. Otherwise the first callback gets a fixed token,
    // "tok-secret", which the tests expect in the entitlement form and look for, in vain, in the
    // failure report.
    void requestAuthorization(const std::shared_ptr<CRVNVideoPlayerAssetItem>&, CRVNAuth::AuthorizedCallback onAuthorized,
        CRVNAuth::UnauthorizedCallback onUnauthorized) override
    {
        ++authorizations;
        if (refusal)
            onUnauthorized(refusal->first, refusal->second);
        else
            onAuthorized("<rss/>", "tok-secret");
    }
    void presentErrorMessage(const std::string& message, const fnd::Error& error) override
    {
        shown.emplace_back(message, error);
        CRVNVideoPlayerController::presentErrorMessage(message, error);
    }
};

// Keeps the controller's calls to its delegate in order. The fixture has a single screen for the
// controllers of a test, so a test with several cases clears the log between them.
class CastScreen : public CRVNVideoPlayerControllerDelegate {
public:
    void setAsCurrentCastPlayer() override { log.push_back("setAsCurrentCastPlayer"); }
    void authorizationError() override { log.push_back("authorizationError"); }
    std::vector<std::string> log;
};

// One fixed episode of 2580 seconds in which the access level and the type vary. A nullopt level
// stands for a service that sent none, which is a different case from the text "0".
std::shared_ptr<CRVNVideoPlayerAssetItem> castEpisodeAsset(std::optional<std::string> accessLevel, std::optional<std::string> type = "lf")
{
    return std::make_shared<CRVNVideoPlayerAssetItem>("QZVT1001", "The Keeper's Ledger", "Lantern Bay", "QMS100", "https://cdn.example/QZVT1001.m3u8",
        std::move(type), "v-chip", "TV-14", "prime", 2580.0, "2026-09-03", "2026-09-04", "2027-09-04", "cs", "cv", "ccs", "ccg",
        std::move(accessLevel), "x-1", "2", "5", "LB", "drama", "en", "vt", std::nullopt);
}

// Repeats the asset's titles, address and id in a tracking record. The interval is the playhead in
// seconds: the receiver is expected to load there, so 120 gives a load position of 120.0. The
// context is 0 for the on-demand videos of these tests and 1 for the live stream.
std::shared_ptr<CRVNVideoTrackData> castTrackRecord(const CRVNVideoPlayerAssetItem& asset, long context, double interval,
    std::string type = "lf", std::string genre = "drama")
{
    return std::make_shared<CRVNVideoTrackData>(asset.title(), asset.showTitle(), asset.showId(), asset.assetURL(), asset.item_id(), type,
        std::nullopt, 2580.0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, interval,
        context, std::nullopt, std::nullopt, std::nullopt, std::nullopt, genre, std::nullopt, std::nullopt, asset.accessLevel(), int64_t { 0 });
}

// The entitlement reply. Its session key is already in the form of a query and is joined to the
// asset's address after a "?". The duration sits one level down, under "value", as text, and is
// passed to the receiver as text too.
const json kCastAuthorizeReply = { { "uplynkData", { { "sessionKey", "pbs=cast-session-1" } } }, { "video", { { "duration", { { "value", "2580" } } } } } };

// Connects a controller to the simulated receiver and a local entitlement server. Much of the
// state involved is shared by the process: the configuration, the cookie, the advertising
// identifier, the casting flag, the call recorder and the telemetry queue. The constructor brings
// it to a known start and the destructor puts back what later tests would trip over.
class CRVNVideoPlayerCastTest : public ::testing::Test {
protected:
    CRVNVideoPlayerCastTest()
    {
        ui::Application::sharedApplication().reset();
        window = ui::Window::create({ 0, 0, 375, 667 });
        window->setRootViewController(std::make_shared<ui::ViewController>());
        window->makeKeyAndVisible();
        auto& configuration = CRVNConfiguration::sharedConfiguration();
        // Read before the address is changed, since the destructor restores the configuration from
        // this copy.
        savedEntitlementBase = configuration.masheryCorvaneEntitlementBaseURL();
        configuration.setMasheryCorvaneEntitlementBaseURL(server.url("/ent"));
        CRVNWatchService::sharedService().setGeoLocationCookie(std::nullopt);
        fnd::Device::currentDevice().setAdvertisingIdentifier("6D92078A-8246-4BA4-AE5B-76104861E7DC", true);
        // Tells the manager that casting is on before a controller exists. The destructor turns it
        // off again once the receiver has disconnected.
        ChromecastManager::sharedManager().setCasting(true);
        sdk::SdkCallRecorder::shared().clear();
        firstEvent = QMTelemetryTracker::sharedManager().appEventsQueue().size();
    }
    ~CRVNVideoPlayerCastTest() override
    {
        // The order matters. The receiver leaves first, then requests still under way are answered
        // while the server member exists, then the alerts they caused are dismissed, and the
        // shared settings are put back last. A late alert would otherwise stand over the next
        // test's window.
        receiver().disconnect();
        ChromecastManager::sharedManager().setCasting(false);
        // A hand-over's request still on its way is answered while the server is up: its alert
        // comes now, to be dismissed below, not when the loop goes.
        loop.runUntilIdle();
        // Dismissing one alert can bring up the next, so this repeats until none is visible, with
        // a second for each to go. The limit of ten rounds keeps an alert that returns without end
        // from hanging the run.
        for (int i = 0; i < 10 && ui::AlertView::visibleAlertView(); ++i) {
            ui::AlertView::visibleAlertView()->dismissWithClickedButtonIndex(0, false);
            loop.runFor(1.0);
        }
        loop.runFor(1.0);
        av::NowPlayingInfoCenter::defaultCenter().setNowPlayingInfo(nullptr);
        fnd::Device::currentDevice().setAdvertisingIdentifier(std::string(fnd::kDeviceZeroUUIDString), false);
        CRVNConfiguration::sharedConfiguration().setMasheryCorvaneEntitlementBaseURL(savedEntitlementBase);
        ui::AnimationEngine::shared().reset();
    }

    static sdk::SimulatedCastReceiver& receiver() { return sdk::CastContext::shared().receiver(); }

    // Builds a controller in the state it has before a hand-over: asset, access level, ad id,
    // track record and delegate. With a nullopt level the asset has none and the controller gets
    // empty text. The geolocation record is added on request, since it is what puts the zip code
    // and the user id into the entitlement form.
    std::shared_ptr<CastController> onDemand(std::optional<std::string> accessLevel = "0", double interval = 120, bool withGeo = false)
    {
        auto controller = CastController::make(CRVNVideoPlayerTypeVideoOnDemand);
        auto asset = castEpisodeAsset(accessLevel);
        controller->setResource(asset);
        controller->setAccessLevel(accessLevel.value_or(""));
        controller->setFreewheelAdId("fw-77");
        controller->setVideoTrackData(castTrackRecord(*asset, 0, interval));
        if (withGeo) {
            auto geo = std::make_shared<CRVNGeoTrackData>("US", "NY", "New York", "10001");
            geo->setUserId("viewer-42");
            controller->setGeoTrackData(geo);
        }
        controller->setDelegate(screen);
        return controller;
    }
    // The live counterpart: the shorter asset constructor, a locked level, context 1 and a
    // playhead of 0. No ad id is set.
    std::shared_ptr<CastController> live()
    {
        auto controller = CastController::make(CRVNVideoPlayerTypeLive);
        auto asset = std::make_shared<CRVNVideoPlayerAssetItem>("QMLIVE01", "LiveTV", "https://cdn.example/live.m3u8", "lv", "v-chip", "TV-14", "1");
        controller->setResource(asset);
        controller->setAccessLevel("1");
        controller->setVideoTrackData(castTrackRecord(*asset, 1, 0, "lv"));
        controller->setDelegate(screen);
        return controller;
    }

    // Connects the receiver and runs until its load has happened (or the request failed) and the
    // receiver had `settle` seconds more.
    void connectAndLoad(double settle = 1.5)
    {
        // Taken before connecting, because the server keeps the requests of earlier cases and only
        // a higher count shows a new one. The receipt of the request is awaited first and its
        // answer handled next; only then does the receiver's time run on. A settle time of 0
        // therefore stops with the receiver still loading. A failed assertion leaves just this
        // helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
        const size_t asked = server.requests().size();
        receiver().connect();
        ASSERT_TRUE(loop.runUntil([&] { return server.requests().size() > asked; }));
        loop.runUntilIdle();
        loop.runFor(settle);
    }
    // Null when no session is up. A test that has just connected may use it without a check, one
    // that has disconnected may not.
    static std::shared_ptr<sdk::CastRemoteMediaClient> client()
    {
        const auto session = sdk::CastContext::shared().sessionManager().currentSession();
        return session ? session->remoteMediaClient() : nullptr;
    }
    // Follows session, client and status, and gives null as soon as one of them is missing. A test
    // can therefore wait for it to become non-null, or take null as proof that nothing was loaded.
    static std::shared_ptr<const sdk::CastMediaInformation> loadedMedia()
    {
        const auto media = client();
        return media && media->mediaStatus() ? media->mediaStatus()->mediaInformation : nullptr;
    }
    // Returns the arguments of the matching recorded calls, oldest first, since the recorder was
    // last cleared. Where cases run in a loop without clearing it, back() is the call of the
    // current case.
    static std::vector<json> castCalls(std::string_view call)
    {
        std::vector<json> found;
        for (const auto& entry : sdk::SdkCallRecorder::shared().callsTo(sdk::CastContext::kService))
            if (entry.call == call)
                found.push_back(entry.arguments);
        return found;
    }
    // The telemetry events queued since the test began as (wrapper key, fields).
    std::vector<std::pair<std::string, json>> telemetry() const
    {
        // An event's dictionary holds its fields under one wrapper key such as "error_event" or
        // "video_event". The first entry is split into that key and the fields, so an event must
        // not be empty.
        std::vector<std::pair<std::string, json>> events;
        const auto& queue = QMTelemetryTracker::sharedManager().appEventsQueue();
        for (size_t i = firstEvent; i < queue.size(); ++i) {
            auto wrapped = queue[i]->toMutableDictionary();
            events.emplace_back(wrapped.begin().key(), wrapped.begin().value());
        }
        return events;
    }
    // Narrows the telemetry to video events of one type. The list covers the whole test, so loops
    // note its size beforehand and check how much it grew.
    std::vector<json> videoEvents(std::string_view type) const
    {
        std::vector<json> found;
        for (const auto& [key, fields] : telemetry())
            if (key == "video_event" && fields.value("event_type", "") == type)
                found.push_back(fields);
        return found;
    }

    // Declared first, so it is destroyed after the server, the window and the screen. The
    // fixture's destructor still turns it while these members exist.
    fnd::testing::ManualRunLoop loop;
    qmtest::TestHttpServer server;
    ui::TestDriver driver;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<CastScreen> screen = std::make_shared<CastScreen>();
    std::string savedEntitlementBase;
    size_t firstEvent = 0;
};

} // namespace

TEST_F(CRVNVideoPlayerCastTest, TheMetadataFollowsTheKindOfAsset)
{
    auto episode = std::make_shared<QMVideo>();
    episode->setType_for_feed("Episode");
    episode->setSeason_num(2);
    episode->setNum(5);
    episode->setThumbnail(std::make_shared<QMVisualAsset>(json { { "v1x", "https://img.example/s.jpg" }, { "v2x", "https://img.example/m.jpg" } }));
    auto clip = std::make_shared<QMVideo>();
    clip->setType_for_feed("Clip");
    auto movie = std::make_shared<QMMovie>();

    // One row per kind of item. The title gets its "S2 E5" prefix from an episode with season and
    // number; a clip is still a TV show with a series but has a plain title. The class of the
    // content item decides between show and movie, and without an item the generic type is used.
    // The series of a live stream is the word "none", not an absent value.
    struct Case {
        const char* name;
        std::shared_ptr<QMVideo> item;
        bool live;
        sdk::CastMediaMetadataType type;
        std::string title;
        std::optional<std::string> series;
        std::optional<int64_t> season, number;
        size_t images;
    };
    const Case cases[] = {
        { "live", nullptr, true, sdk::CastMediaMetadataType::Generic, "Live on Quillmere", "none", {}, {}, 1 },
        { "episode", episode, false, sdk::CastMediaMetadataType::TVShow, "S2 E5 The Keeper's Ledger", "Lantern Bay", 2, 5, 1 },
        { "other show item", clip, false, sdk::CastMediaMetadataType::TVShow, "The Keeper's Ledger", "Lantern Bay", {}, {}, 0 },
        { "movie", movie, false, sdk::CastMediaMetadataType::Movie, "The Keeper's Ledger", {}, {}, {}, 0 },
        { "no content item", nullptr, false, sdk::CastMediaMetadataType::Generic, "The Keeper's Ledger", {}, {}, {}, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new controller for each row, so metadata left by the previous row cannot satisfy the
        // checks. No receiver is connected: the metadata is built by the direct call.
        auto controller = c.live ? live() : onDemand();
        controller->setVideo(c.item);
        controller->setupMetadataForCasting();
        const auto& metadata = controller->googleCastMetadata();
        ASSERT_TRUE(metadata);
        EXPECT_EQ(metadata->metadataType(), c.type);
        EXPECT_EQ(metadata->stringForKey(sdk::CastMediaMetadata::kTitle), c.title);
        EXPECT_EQ(metadata->stringForKey(sdk::CastMediaMetadata::kSeriesTitle), c.series);
        EXPECT_EQ(metadata->integerForKey(sdk::CastMediaMetadata::kSeasonNumber), c.season);
        EXPECT_EQ(metadata->integerForKey(sdk::CastMediaMetadata::kEpisodeNumber), c.number);
        // The episode's thumbnail has two scales and still gives one image, and the live stream
        // brings an image without a content item. The loop below would pass on an empty list, so
        // the number is checked first.
        ASSERT_EQ(metadata->images().size(), c.images);
        for (const auto& image : metadata->images()) {
            EXPECT_EQ(image.width, 200);
            EXPECT_EQ(image.height, 112);
            EXPECT_FALSE(image.url.empty());
        }
    }
}

TEST_F(CRVNVideoPlayerCastTest, TheReceiverGetsItsOwnSessionWithATokenOnlyForALockedAsset)
{
    server.reply("POST", "/ent/authorize", qmtest::TestHttpReply::json(kCastAuthorizeReply));
    struct Case {
        std::optional<std::string> accessLevel;
        bool withGeo;
        bool authorized;
    };
    // Level and authorization belong together: "0" and " 00 " ask for no token, "1" and a missing
    // level do. The geolocation flag changes independently in the rows, which shows that the zip
    // code and user id do not depend on the token.
    const Case cases[] = {
        { "0", false, false },
        { " 00 ", true, false }, // a free level however the service spells it
        { "1", true, true },
        { std::nullopt, false, true }, // a missing level is locked
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.accessLevel.value_or("(none)"));
        auto controller = onDemand(c.accessLevel, 120, c.withGeo);
        ASSERT_NO_FATAL_FAILURE(connectAndLoad());
        EXPECT_EQ(controller->authorizations, c.authorized ? 1 : 0);
        EXPECT_EQ(screen->log, std::vector<std::string> { "setAsCurrentCastPlayer" });

        const auto request = server.lastRequest("/ent/authorize");
        EXPECT_EQ(request.header("Accept"), "application/json");
        auto form = request.formFields();
        // Gives nullopt for a field that is not in the form. That keeps "not sent" apart from
        // "sent empty", so a free asset must leave the token out altogether.
        auto field = [&form](const char* key) { return form.count(key) ? std::optional(form.find(key)->second) : std::nullopt; };
        const auto& configuration = CRVNConfiguration::sharedConfiguration();
        EXPECT_EQ(field("device"), "013");
        EXPECT_EQ(field("prefBitrate"), "5");
        EXPECT_EQ(field("brand"), configuration.brand());
        EXPECT_EQ(field("token_type"), configuration.tokenType());
        EXPECT_EQ(field("adobe_requestor_id"), configuration.adobeRequestorId());
        EXPECT_EQ(field("ak"), configuration.corvanePartnerAPIKey());
        EXPECT_EQ(field("video_type"), "lf");
        EXPECT_EQ(field("video_id"), "QZVT1001");
        EXPECT_EQ(field("token"), c.authorized ? std::optional<std::string>("tok-secret") : std::nullopt);
        EXPECT_EQ(field("zipcode"), c.withGeo ? std::optional<std::string>("10001") : std::nullopt);
        EXPECT_EQ(field("user_id"), c.withGeo ? std::optional<std::string>("viewer-42") : std::nullopt);

        // The receiver's own session key joins the asset URL; the load starts at the playhead.
        const auto media = loadedMedia();
        ASSERT_TRUE(media);
        // The key from the reply follows the plain address after a "?". The stream's own address
        // has no query here, so nothing has to be merged.
        EXPECT_EQ(media->contentID, "https://cdn.example/QZVT1001.m3u8?pbs=cast-session-1");
        EXPECT_EQ(media->streamType, sdk::CastMediaStreamType::Buffered);
        EXPECT_EQ(media->contentType, "application/x-mpegURL");
        EXPECT_EQ(media->streamDuration, 2580.0);
        EXPECT_EQ(media->metadata, controller->googleCastMetadata());
        // The local player was not playing (nothing was loaded there): the receiver waits paused.
        const auto loads = castCalls("loadMedia");
        // The recorder is not cleared between the cases, so earlier loads are still in the list
        // and the last entry is the one to look at. The fallbacks true and -1 differ from the
        // expected values, so a missing argument fails the check instead of passing by accident.
        ASSERT_FALSE(loads.empty());
        EXPECT_EQ(loads.back().value("autoplay", true), false);
        EXPECT_EQ(loads.back().value("position", -1.0), 120.0);
        EXPECT_EQ(controller->googleCastChannel()->protocolNamespace(), "urn:x-cast:quillmere-ads");
        EXPECT_TRUE(controller->googleCastChannel()->isConnected());
        EXPECT_EQ(ChromecastManager::sharedManager().currentCaptionsChannel()->protocolNamespace(), "urn:x-cast:quillmere-captions");

        // The session has to end before the next case connects, and its end is handled by the
        // loop. The log is emptied afterwards, because the next case expects exactly one entry in
        // it.
        receiver().disconnect();
        loop.runFor(1.0);
        screen->log.clear();
    }
}

// Calls castCustomData() directly with a reply, so neither a receiver nor a request is needed. The
// first part takes a locked long video of a signed-in viewer, the second varies the duration in
// the reply, and the third a free short video with many values missing.
TEST_F(CRVNVideoPlayerCastTest, TheOnDemandCustomDataCarriesTheAdAndAnalyticsRecords)
{
    auto controller = onDemand("1");
    controller->videoTrackData()->setUserIsAuthenticated(true);
    controller->videoTrackData()->setUserInitiated(true);
    const auto data = controller->castCustomData(kCastAuthorizeReply);
    EXPECT_EQ(data["cid"], "fw-77");
    EXPECT_EQ(data["site_section"], "crv_ccast_fepplayer");
    // The viewer id comes from the identity cookie. The fixture removed it, so the key is left out
    // here and appears further down once a cookie is set.
    EXPECT_FALSE(data.contains("vcid"));
    EXPECT_EQ(data["totalDuration"], "2580");
    // This entry may be absent, and then nothing is checked. If it is there it has to be an object
    // with content, not an empty one.
    if (data.contains("watchwith")) {
        EXPECT_TRUE(data["watchwith"].is_object() && !data["watchwith"].empty());
    }

    const auto& omniture = data["analytics_omniture"];
    EXPECT_EQ(omniture["content_lock_flag"], true);
    EXPECT_EQ(omniture["authenticated_user_flag"], true);
    EXPECT_EQ(omniture["video_binge_play_count"], 1);
    EXPECT_EQ(omniture["device_ad_id"], "6D92078A-8246-4BA4-AE5B-76104861E7DC");
    // The track record says "drama", yet this record gives "none": here the genre is taken from
    // the content item, and the controller has none.
    EXPECT_EQ(omniture["video_genre"], "none"); // no content item
    EXPECT_EQ(omniture["video_id_code"], "QZVT1001");
    EXPECT_EQ(omniture["video_air_date"], "2026-09-03");
    EXPECT_EQ(omniture["video_season_number"], "2");
    EXPECT_EQ(omniture["video_start_source"], "manual");
    EXPECT_EQ(omniture["video_play_type"], "general click");
    EXPECT_EQ(omniture["playlist_name"], "none");
    const auto& amplitude = data["analytics_amplitude"];
    EXPECT_EQ(amplitude["show_name"], "Lantern Bay");
    EXPECT_EQ(amplitude["episode_number"], "5");
    EXPECT_EQ(amplitude["video_type"], "on-demand longform");
    EXPECT_EQ(amplitude["gated_flag"], true);
    EXPECT_EQ(amplitude["user_initiated_flag"], true);
    EXPECT_EQ(amplitude["video_play_type"], "user-initiated");

    // The reply's duration: its value, "" without one, nothing without a duration or a video.
    struct DurationCase {
        json reply;
        std::optional<json> expected;
    };
    // Three ways for the duration to be missing. An empty duration object still gives the key,
    // with empty text; a video without a duration, or a reply without a video, gives no key at
    // all. The receiver can thus get "totalDuration" as "2580", as "" or not at all.
    const DurationCase durations[] = {
        { { { "video", { { "duration", json::object() } } } }, json("") },
        { { { "video", json::object() } }, std::nullopt },
        { json::object(), std::nullopt },
    };
    for (const auto& c : durations) {
        SCOPED_TRACE(c.reply.dump());
        const auto custom = controller->castCustomData(c.reply);
        EXPECT_EQ(custom.contains("totalDuration") ? std::optional(custom["totalDuration"]) : std::nullopt, c.expected);
    }

    // A short free video of a viewer with the cookie and tracking limited; missing values say "none".
    net::Cookie cookie;
    cookie.name = "ZOLT";
    cookie.value = "viewer-42";
    cookie.domain = "example.com";
    CRVNWatchService::sharedService().setGeoLocationCookie(cookie);
    // The same identifier as before, now with tracking not allowed. The identifier must then be
    // withheld and "none" sent in its place.
    fnd::Device::currentDevice().setAdvertisingIdentifier("6D92078A-8246-4BA4-AE5B-76104861E7DC", false);
    auto clip = onDemand("0");
    auto asset = castEpisodeAsset("0", "sf");
    asset->setEpisodeNumber(std::nullopt);
    asset->setSeasonNumber(std::nullopt);
    asset->setShowTitle(std::nullopt);
    clip->setResource(asset);
    // The type "sf" selects the clip player's site section and the short form. The genre is empty
    // text rather than absent, and the analytics record still has to say "none", so an empty value
    // is treated like a missing one.
    clip->setVideoTrackData(castTrackRecord(*asset, 0, 0, "sf", ""));
    // The start type overrides the default: the earlier video, marked as started by the user, gave
    // "user-initiated", and this one passes "autoplay" through.
    clip->videoTrackData()->setStartType("autoplay");
    const auto short_ = clip->castCustomData(json::object());
    EXPECT_EQ(short_["site_section"], "crv_ccast_clipplayer");
    EXPECT_EQ(short_["vcid"], "viewer-42");
    EXPECT_EQ(short_["analytics_omniture"]["content_lock_flag"], false);
    EXPECT_EQ(short_["analytics_omniture"]["authenticated_user_flag"], false);
    EXPECT_EQ(short_["analytics_omniture"]["device_ad_id"], "none");
    for (const char* key : { "video_episode_number", "video_season_number" })
        EXPECT_EQ(short_["analytics_omniture"][key], "none") << key;
    for (const char* key : { "show_name", "episode_number", "video_genre" })
        EXPECT_EQ(short_["analytics_amplitude"][key], "none") << key;
    EXPECT_EQ(short_["analytics_amplitude"]["video_type"], "on-demand shortform");
    EXPECT_EQ(short_["analytics_amplitude"]["gated_flag"], false);
    EXPECT_EQ(short_["analytics_amplitude"]["user_initiated_flag"], false);
    EXPECT_EQ(short_["analytics_amplitude"]["video_play_type"], "autoplay");
    CRVNWatchService::sharedService().setGeoLocationCookie(std::nullopt);
}

TEST_F(CRVNVideoPlayerCastTest, TheLiveStreamLoadsPlainWithOnlyTheAnalyticsRecordsAndNoAdChannel)
{
    server.reply("POST", "/ent/authorize", qmtest::TestHttpReply::json(kCastAuthorizeReply));
    auto controller = live();
    ASSERT_NO_FATAL_FAILURE(connectAndLoad());
    const auto media = loadedMedia();
    ASSERT_TRUE(media);
    EXPECT_EQ(media->streamType, sdk::CastMediaStreamType::Live);
    // The track record has 2580 seconds, as the helper sets for both kinds of video. A live stream
    // must be loaded with 0 all the same.
    EXPECT_EQ(media->streamDuration, 0.0);
    EXPECT_EQ(media->contentID, "https://cdn.example/live.m3u8?pbs=cast-session-1");
    std::vector<std::string> keys;
    // The JSON object iterates in key order, so the expected names are in alphabetical order.
    // Comparing the complete list also shows that no ad data, such as "cid" or "site_section", is
    // sent for a live stream.
    for (const auto& [key, value] : media->customData.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string> { "analytics_amplitude", "analytics_omniture" }));
    const auto& omniture = media->customData["analytics_omniture"];
    EXPECT_EQ(omniture["content_lock_flag"], 1);
    // The lock flag is the integer 1 in this record but a boolean in the other one. A JSON boolean
    // does not equal a number, so the two must not be made alike without changing what the
    // receiver gets.
    EXPECT_TRUE(omniture["content_lock_flag"].is_number_integer());
    EXPECT_EQ(omniture["video_content_type"], "live");
    EXPECT_EQ(omniture["video_id_code"], "none");
    EXPECT_FALSE(omniture.contains("video_asset_id"));
    EXPECT_EQ(media->customData["analytics_amplitude"],
        (json { { "show_name", "Live" }, { "video_type", "live" }, { "gated_flag", true }, { "user_initiated_flag", true },
            { "video_play_type", "user-initiated" } }));
    // The plain load: no position; the captions channel only.
    const auto loads = castCalls("loadMedia");
    ASSERT_EQ(loads.size(), 1u);
    // The on-demand load carries a start position. Here the argument must be missing, which is
    // different from a position of 0.
    EXPECT_FALSE(loads[0].contains("position"));
    EXPECT_FALSE(controller->googleCastChannel());
    std::vector<std::string> channels;
    for (const auto& added : castCalls("addChannel"))
        channels.push_back(added.value("namespace", ""));
    EXPECT_EQ(channels, (std::vector<std::string> { "urn:x-cast:quillmere-captions" }));
    EXPECT_EQ(controller->authorizations, 1);
}

// The live stream's entitlement request has a section of its own in the report.
TEST_F(CRVNVideoPlayerCastTest, TheLiveStreamsFailedRequestIsReportedInItsOwnSection)
{
    // A 502 with a small JSON body. The expected code "000-1306-502" ends in the HTTP status, and
    // its middle part differs from the 1305 of the on-demand request.
    server.reply("POST", "/ent/authorize", qmtest::TestHttpReply::json({ { "error", "down" } }, 502));
    auto controller = live();
    ASSERT_NO_FATAL_FAILURE(connectAndLoad(0));
    EXPECT_FALSE(loadedMedia());
    json error, api;
    // Later events overwrite earlier ones, so the last error and the last API event remain. If one
    // of them was not sent its variable stays null.
    for (const auto& [key, fields] : telemetry()) {
        if (key == "error_event")
            error = fields;
        if (key == "api_event")
            api = fields;
    }
    EXPECT_EQ(error.value("error_code", ""), "000-1306-502");
    EXPECT_EQ(api.value("service_type", ""), "entitlement");
    EXPECT_EQ(api.value("response_status", ""), "502");
    // The failure's alert goes with the test.
    EXPECT_TRUE(driver.chooseAlertButton("Cancel"));
    loop.runFor(1.0);
}

TEST_F(CRVNVideoPlayerCastTest, AFailedRequestIsReportedWithoutSecretsAndItsRetryHandsOverAgain)
{
    auto& configuration = CRVNConfiguration::sharedConfiguration();
    const std::string savedKey = configuration.corvanePartnerAPIKey();
    // A recognizable key is put into the configuration, so that searching the report for it means
    // something. The old one is restored at the end of the test.
    configuration.setCorvanePartnerAPIKey("partner-key-9");
    // The refusal carries a session key: kept out of the report like the request's secrets.
    server.reply("POST", "/ent/authorize",
        qmtest::TestHttpReply::json({ { "error", "down" }, { "uplynkData", { { "sessionKey", "pbs=cast-s3ss10n" } } } }, 500));
    auto controller = onDemand("1", 120, true);
    ASSERT_NO_FATAL_FAILURE(connectAndLoad(0));
    EXPECT_FALSE(loadedMedia());

    // Finds the latest event of a kind. The retries further down add new events to the same queue,
    // and the checks after each of them must see the new one.
    auto lastOf = [this](std::string_view kind) {
        json last;
        for (const auto& [key, fields] : telemetry())
            if (key == kind)
                last = fields;
        return last;
    };
    const auto error = lastOf("error_event");
    EXPECT_EQ(error.value("error_code", ""), "000-1305-500");
    const std::string request = error.value("api_request", "");
    EXPECT_NE(request.find("device=013"), std::string::npos) << request;
    // Two sides of the same rule: the secret values must be gone, and the names of their fields
    // must still be there with REDACTED as the value. Checking just the first would also pass if
    // the request text were empty.
    for (const char* secret : { "tok-secret", "viewer-42", "partner-key-9" })
        EXPECT_EQ(request.find(secret), std::string::npos) << secret << " in " << request;
    for (const char* redacted : { "token=REDACTED", "ak=REDACTED", "user_id=REDACTED" })
        EXPECT_NE(request.find(redacted), std::string::npos) << redacted << " not in " << request;
    EXPECT_NE(error.value("api_response", "").find("down"), std::string::npos);
    // Searches the complete event and not just the response text, because the session key came
    // back in the server's reply and could have been copied into another field. The harmless part
    // of the reply, "down", has to survive.
    EXPECT_EQ(error.dump().find("cast-s3ss10n"), std::string::npos) << error.dump();
    const auto api = lastOf("api_event");
    EXPECT_EQ(api.value("service_type", ""), "entitlement");
    EXPECT_EQ(api.value("response_status", ""), "500");

    // Retry runs the whole hand-over again: metadata, authorization and the request.
    controller->setGoogleCastMetadata(nullptr);
    size_t asked = server.requestCount();
    ASSERT_TRUE(driver.chooseAlertButton("Retry"));
    ASSERT_TRUE(loop.runUntil([&] { return server.requestCount() > asked; }));
    loop.runUntilIdle();
    EXPECT_TRUE(controller->googleCastMetadata());
    EXPECT_EQ(controller->authorizations, 2);

    // Without a reply the status is 403 and no reply text is reported.
    {
        // This server lives for the inner block only. Its address is handed to the configuration
        // and then nobody listens there, so the next request fails without an HTTP reply.
        qmtest::TestHttpServer closed;
        configuration.setMasheryCorvaneEntitlementBaseURL(closed.url("/ent"));
    }
    loop.runFor(1.0);
    const size_t errors = telemetry().size();
    ASSERT_TRUE(driver.chooseAlertButton("Retry"));
    // Waits for both signs, the alert and a new event. The number of events was noted before the
    // retry, so the report of the first failure cannot end the wait.
    ASSERT_TRUE(loop.runUntil([&] { return ui::AlertView::visibleAlertView() && telemetry().size() > errors; }));
    loop.runFor(1.0);
    EXPECT_EQ(lastOf("error_event").value("error_code", ""), "000-1305-403");
    EXPECT_FALSE(lastOf("error_event").contains("api_response"));
    EXPECT_EQ(lastOf("api_event").value("response_status", ""), "403");

    // Cancel shows the missing-content message with the error.
    ASSERT_TRUE(driver.chooseAlertButton("Cancel"));
    loop.runFor(1.0);
    ASSERT_FALSE(controller->shown.empty());
    EXPECT_EQ(controller->shown.back().first,
        CRVNErrorHandling::shared().getErrorMessageForError(CRVNErrorMessageTypePlaybackMissingContent).value_or("?"));
    // The error of the failed request is passed along with the message. When the asset is missing
    // there is no such error, and the next test expects an empty domain.
    EXPECT_FALSE(controller->shown.back().second.domain.empty());
    configuration.setCorvanePartnerAPIKey(savedKey);
}

TEST_F(CRVNVideoPlayerCastTest, WithoutAnAssetTheAlertOffersTheHandOverAgainOrTheMissingContentMessage)
{
    server.reply("POST", "/ent/authorize", qmtest::TestHttpReply::json(kCastAuthorizeReply));
    auto controller = onDemand();
    controller->setResource(nullptr);
    receiver().connect();
    loop.runFor(1.0);
    // Without an asset the hand-over stops before it asks for anything and shows an alert. Putting
    // the asset back and choosing Retry must then be enough to load it, with no new connection.
    EXPECT_EQ(server.requestCount(), 0u);
    // Retry hands over again: with the asset back, the receiver loads it.
    controller->setResource(castEpisodeAsset("0"));
    ASSERT_TRUE(driver.chooseAlertButton("Retry"));
    ASSERT_TRUE(loop.runUntil([&] { return loadedMedia() != nullptr; }));

    auto gone = onDemand();
    gone->setResource(nullptr);
    // Called directly with neither an asset nor a token, which is where the hand-over arrives when
    // the asset is gone. The alert's Cancel then leads to one message with an empty error.
    gone->onResourceReAuthorized(nullptr, std::nullopt);
    loop.runFor(1.0);
    ASSERT_TRUE(driver.chooseAlertButton("Cancel"));
    ASSERT_EQ(gone->shown.size(), 1u);
    EXPECT_EQ(gone->shown[0].first, CRVNErrorHandling::shared().getErrorMessageForError(CRVNErrorMessageTypePlaybackMissingContent).value_or("?"));
    EXPECT_TRUE(gone->shown[0].second.domain.empty());
}

TEST_F(CRVNVideoPlayerCastTest, ARefusedAuthorizationShowsItsDescriptionAndTellsTheScreen)
{
    auto controller = onDemand("1");
    controller->refusal = std::pair<std::string, std::string>("403", "Not in your package");
    receiver().connect();
    loop.runFor(1.0);
    // The refusal's description is shown as it is. Its code goes into the error's domain after
    // "UnauthorizedResource: ", while the error's own number is 1.
    ASSERT_EQ(controller->shown.size(), 1u);
    EXPECT_EQ(controller->shown[0].first, "Not in your package");
    EXPECT_EQ(controller->shown[0].second.domain, "UnauthorizedResource: 403");
    EXPECT_EQ(controller->shown[0].second.code, 1);
    // The screen is told of the hand-over before the token is refused, so both entries appear in
    // this order. The refusal ends the hand-over, and the entitlement server is not asked.
    EXPECT_EQ(screen->log, (std::vector<std::string> { "setAsCurrentCastPlayer", "authorizationError" }));
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(CRVNVideoPlayerCastTest, TheLoadedReceiverShowsCastingAndOnlyAPlaybackStartedThereReportsCastingStarted)
{
    server.reply("POST", "/ent/authorize", qmtest::TestHttpReply::json(kCastAuthorizeReply));
    for (bool fromTheBeginning : { false, true }) {
        SCOPED_TRACE(fromTheBeginning);
        auto controller = onDemand();
        controller->setStartingCastFromTheBeginning(fromTheBeginning);
        // The telemetry is not cleared between the two rounds, so the number of events is compared
        // with the number before the connection: one more when playback was started on the
        // receiver, none when it moved there.
        const size_t started = videoEvents("casting_started").size();
        // With no settle time the load has been sent but the receiver is not ready. The local
        // picture is already hidden at this point, and the waiting flag falls during the next 1.5
        // seconds.
        ASSERT_NO_FATAL_FAILURE(connectAndLoad(0));
        EXPECT_TRUE(controller->waitingForCastToLoad());
        EXPECT_TRUE(controller->videoView()->videoPlayer()->playerLayerView()->isHidden());
        loop.runFor(1.5);
        EXPECT_FALSE(controller->waitingForCastToLoad());
        const auto& view = *controller->videoView();
        EXPECT_FALSE(view.castLabel()->isHidden());
        EXPECT_EQ(view.castLabel()->text(), "Casting to");
        EXPECT_EQ(view.castInfo()->text(), "Living Room TV");
        EXPECT_EQ(controller->videoTrackData()->mediaDisplayOutlet(), "chromecast");
        EXPECT_TRUE(controller->chromecastTimer() && controller->chromecastTimer()->isValid());
        // The flag holds for one start. If it stayed set, a later hand-over of the same controller
        // would be reported as a playback started on the receiver.
        EXPECT_FALSE(controller->startingCastFromTheBeginning());
        const auto events = videoEvents("casting_started");
        ASSERT_EQ(events.size(), started + (fromTheBeginning ? 1 : 0));
        if (fromTheBeginning) {
            EXPECT_EQ(events.back().value("initiation_type", ""), "chromecast");
        }
        receiver().disconnect();
        loop.runFor(1.0);
    }
}

// Removing the cast listeners ends every relation with the receiver: the tick and the ad channel go,
// and the session's end no longer brings playback back to this controller.
TEST_F(CRVNVideoPlayerCastTest, RemovingTheCastListenersLeavesTheReceiverAndItsAdChannel)
{
    server.reply("POST", "/ent/authorize", qmtest::TestHttpReply::json(kCastAuthorizeReply));
    auto controller = onDemand();
    ASSERT_NO_FATAL_FAILURE(connectAndLoad(0));
    loop.runFor(1.5);
    ASSERT_TRUE(controller->chromecastTimer() && controller->chromecastTimer()->isValid());
    ASSERT_TRUE(controller->googleCastChannel());
    // A reference of the test's own keeps the channel alive after the controller has let it go.
    // Its delegate can then be checked: it must be null, so late messages have nobody to reach.
    const auto channel = controller->googleCastChannel();

    controller->removeCastListeners();
    EXPECT_FALSE(controller->chromecastTimer() && controller->chromecastTimer()->isValid());
    EXPECT_FALSE(controller->googleCastChannel());
    EXPECT_FALSE(channel->delegate());
    // Counted before the disconnection, because the removed listeners must keep the session's end
    // from being reported.
    const size_t ended = videoEvents("casting_ended").size();
    receiver().disconnect();
    loop.runFor(1.0);
    EXPECT_EQ(videoEvents("casting_ended").size(), ended);
}

// Back in the foreground while casting, the controller asks the receiver for its ad state: the ad
// channel connects again and its connection sends the question, which the receiver answers.
TEST_F(CRVNVideoPlayerCastTest, BecomingActiveWhileCastingAsksTheReceiverForItsAdState)
{
    server.reply("POST", "/ent/authorize", qmtest::TestHttpReply::json(kCastAuthorizeReply));
    auto controller = onDemand();
    ASSERT_NO_FATAL_FAILURE(connectAndLoad(0));
    loop.runFor(1.5);
    ASSERT_TRUE(controller->googleCastChannel());
    ASSERT_TRUE(ChromecastManager::sharedManager().appIsCasting());

    // Cleared after the hand-over, which adds channels too. What is counted below was caused by
    // the return to the foreground alone: one removal, one addition and one answer.
    sdk::SdkCallRecorder::shared().clear();
    fnd::NotificationCenter::defaultCenter().postNotificationName(kAppDelegateDidBecomeActiveNotification);
    EXPECT_TRUE(controller->checkingAdStatus()); // until the channel connects again
    loop.runFor(0.5);
    EXPECT_FALSE(controller->checkingAdStatus());
    const auto removed = castCalls("removeChannel");
    const auto added = castCalls("addChannel");
    ASSERT_EQ(removed.size(), 1u);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].value("namespace", ""), controller->googleCastChannel()->protocolNamespace());
    EXPECT_TRUE(controller->googleCastChannel()->isConnected());
    const auto answers = castCalls("receiverMessage");
    ASSERT_EQ(answers.size(), 1u);
    // The recorded message is the receiver's JSON text inside the call's arguments, so it is
    // parsed a second time to reach its type.
    EXPECT_EQ(json::parse(answers[0].value("message", "{}")).value("type", ""), "ad_status");

    // Without an ad channel there is nothing to ask.
    receiver().disconnect();
    loop.runFor(1.0);
    sdk::SdkCallRecorder::shared().clear();
    fnd::NotificationCenter::defaultCenter().postNotificationName(kAppDelegateDidBecomeActiveNotification);
    loop.runFor(0.5);
    EXPECT_TRUE(castCalls("addChannel").empty());
    EXPECT_TRUE(castCalls("receiverMessage").empty());
}

TEST_F(CRVNVideoPlayerCastTest, AResumedSessionAfterAHandOverLoadsNothingAndOtherwiseHandsOver)
{
    server.reply("POST", "/ent/authorize", qmtest::TestHttpReply::json(kCastAuthorizeReply));
    auto controller = onDemand();
    // Metadata already present marks a hand-over that was done before. On the resumed session the
    // controller then takes up the casting state, with the picture hidden and the tick running,
    // and asks for nothing. Without it, as in the second half, the same resumption makes a request
    // and one load.
    controller->setupMetadataForCasting();
    receiver().resume();
    loop.runFor(2.0);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(castCalls("loadMedia").empty());
    EXPECT_TRUE(controller->videoView()->videoPlayer()->playerLayerView()->isHidden());
    EXPECT_TRUE(controller->chromecastTimer() && controller->chromecastTimer()->isValid());
    receiver().disconnect();
    loop.runFor(1.0);
    // The first controller has to be gone before the second session resumes, or it could react to
    // that one as well.
    controller.reset();

    auto other = onDemand();
    receiver().resume();
    ASSERT_TRUE(loop.runUntil([&] { return !server.requests().empty(); }));
    // The request has reached the server; its answer comes on the network's time, not the clock's.
    loop.runUntilIdle();
    loop.runFor(1.5);
    EXPECT_EQ(castCalls("loadMedia").size(), 1u);
    EXPECT_FALSE(other->waitingForCastToLoad());
}

TEST_F(CRVNVideoPlayerCastTest, AFailedStartAfterAPauseLeavesThePausedControls)
{
    auto controller = onDemand();
    // Puts the controls into the state of a paused video before the attempt. The failed connection
    // must leave them so, show the local picture and leave no metadata behind, which a later
    // resumption would take for a finished hand-over.
    controller->videoView()->setControlsToPlay();
    receiver().failToConnect();
    loop.runFor(1.0);
    EXPECT_TRUE(controller->videoView()->playerControls()->videoIsPaused());
    EXPECT_FALSE(controller->videoView()->videoPlayer()->playerLayerView()->isHidden());
    EXPECT_FALSE(controller->googleCastMetadata());
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(CRVNVideoPlayerCastTest, ALocalBreakIsClosedByTheHandOverAndAnnouncedASecondLater)
{
    server.reply("POST", "/ent/authorize", qmtest::TestHttpReply::json(kCastAuthorizeReply));
    auto controller = onDemand();
    controller->videoView()->setAdIsPlaying(true);
    const long breakIndex = controller->currentAdBreakIndex();
    int announced = 0;
    auto observation = fnd::NotificationCenter::defaultCenter().addObserverForName("kACastdSlotFinished", nullptr,
        [&announced](const fnd::Notification& note) {
            EXPECT_EQ(note.object, nullptr);
            ++announced;
        });
    // The checks below come before the loop turns, so the break must be closed within the
    // connection itself: the ad flag falls and the break index moves on by one.
    receiver().connect();
    EXPECT_TRUE(controller->stoppedAdsBecauseOfCast());
    EXPECT_FALSE(controller->videoView()->adIsPlaying());
    EXPECT_EQ(controller->currentAdBreakIndex(), breakIndex + 1);
    // 0.9 and then 0.2 seconds put the limits around the one second delay: nothing at 0.9, exactly
    // one announcement by 1.1.
    loop.runFor(0.9);
    EXPECT_EQ(announced, 0);
    loop.runFor(0.2);
    EXPECT_EQ(announced, 1);
    // The hand-over's authorization is answered here: left in flight, its failure once the server
    // is gone would put the connection alert over a later test.
    ASSERT_TRUE(loop.runUntil([&] { return !server.requests().empty(); }));
    loop.runUntilIdle();
}

// The return needs a real stream to seek in: the local services' own, on a server of the test.
TEST_F(CRVNVideoPlayerCastTest, TheSessionsEndBringsPlaybackBackPausedAtTheReceiversPosition)
{
    avtest::StreamServer streams;
    server.reply("POST", "/ent/authorize", qmtest::TestHttpReply::json(kCastAuthorizeReply));
    // Two rounds with the same start. In the foreground the player seeks to the receiver's
    // position, shows its picture and reports the end of casting. In the background the labels and
    // the metadata go, but the picture stays hidden and nothing is reported.
    for (bool background : { false, true }) {
        SCOPED_TRACE(background);
        auto controller = onDemand("0", 120);
        controller->videoView()->loadAsset(streams.url("/streams/QZVT1001.m3u8?pbs=local"), "QZVT1001", 2);
        ASSERT_TRUE(loop.runUntil([&] {
            const auto& item = controller->videoView()->videoPlayer()->playerItem();
            return item && item->status() == av::PlayerItemStatus::ReadyToPlay;
        }));
        // Muted on purpose: the return has to turn the sound on again, which the check on muted()
        // in the foreground round confirms.
        controller->videoView()->videoPlayer()->setMuted(true); // a start at a resume point
        // Paused here, so the receiver waits at 120.
        ASSERT_NO_FATAL_FAILURE(connectAndLoad(3));
        EXPECT_EQ(castCalls("loadMedia").back().value("autoplay", true), false);
        EXPECT_EQ(controller->videoTrackData()->interval(), 120.0);
        const size_t ended = videoEvents("casting_ended").size();
        controller->setIsOnBackground(background);
        receiver().disconnect();
        // The activity indicator is the sign that the return is finished. Loading and seeking in
        // the stream may take a while, so a limit of 30 seconds is given.
        ASSERT_TRUE(loop.runUntil([&] { return !controller->videoView()->indicatorView()->isAnimating(); }, std::chrono::seconds(30)));
        loop.runFor(0.5);

        const auto& engine = controller->videoView()->videoPlayer();
        EXPECT_EQ(controller->videoTrackData()->mediaDisplayOutlet(), "");
        EXPECT_TRUE(controller->videoView()->castLabel()->isHidden());
        EXPECT_FALSE(controller->googleCastMetadata());
        if (background) {
            // Only the session listener goes: no seek, no report.
            EXPECT_TRUE(engine->playerLayerView()->isHidden());
            EXPECT_EQ(videoEvents("casting_ended").size(), ended);
            continue;
        }
        EXPECT_DOUBLE_EQ(engine->currentTime(), 120.0);
        EXPECT_FALSE(engine->playerLayerView()->isHidden());
        EXPECT_FALSE(engine->muted());
        EXPECT_FALSE(engine->isPlaying());
        EXPECT_TRUE(controller->videoView()->playerControls()->videoIsPaused());
        const auto events = videoEvents("casting_ended");
        ASSERT_EQ(events.size(), ended + 1);
        EXPECT_EQ(events.back().value("initiation_type", ""), "chromecast");
        EXPECT_EQ(events.back().value("video_id", ""), "QZVT1001");
        EXPECT_EQ(events.back().value("live", -1), 0);
        // The heartbeat runs again, but the paused video tells the bus no position; played, it does.
        long progress = 0;
        const auto heard = fnd::NotificationCenter::defaultCenter().addObserverForName(
            kVIDEO_TRACKABLE_EVENT_NOTIFICATION, nullptr, [&](const fnd::Notification& note) {
                // Counts the progress events. A notification without an event type reads as -1 and
                // adds nothing.
                progress += note.userInfo.value(std::string(kEVENT_TYPE_KEY), -1) == static_cast<int>(CRVNVideoTrackEventType::Progress);
            });
        loop.runFor(5.0);
        EXPECT_TRUE(controller->nielsenTimer() && controller->nielsenTimer()->isValid());
        EXPECT_EQ(progress, 0);
        controller->videoView()->play();
        loop.runFor(3.0);
        // Played for three seconds after five paused ones without an event. At least two are asked
        // for, not an exact number, because the start of playback need not coincide with a beat.
        EXPECT_GE(progress, 2);
    }
}

// --- While the receiver plays: its ad breaks, its media status and the cast tick ---

namespace {

using CastAds = std::vector<std::shared_ptr<sdk::AdInstance>>;

// An on-demand video cast with an ad reply of a two-ad pre-roll (or none), mid-rolls at 1200, 600
// and 300 and a post-roll; the view's points and the slot names are latest first, as the ad request
// leaves them. The bus, the controller's cast log lines and "kACastdSlotFinished" are recorded.
class CRVNVideoPlayerCastAdsTest : public CRVNVideoPlayerCastTest {
protected:
    CRVNVideoPlayerCastAdsTest()
    {
        server.reply("POST", "/ent/authorize", qmtest::TestHttpReply::json(kCastAuthorizeReply));
        auto& center = fnd::NotificationCenter::defaultCenter();
        adBus = center.addObserverForName(kAD_TRACKABLE_EVENT_NOTIFICATION, nullptr, [this](const fnd::Notification& note) {
            // Gives the event numbers these tests follow a readable name; other numbers are
            // dropped. The ad events and the video events below go into one list, so their order
            // relative to each other can be checked. The list of ad records has no entries for the
            // video events, so its positions do not match those of the bus.
            static const std::map<int, std::string> names = { { 0, "break end" }, { 1, "ad start" }, { 2, "ad end" }, { 6, "break start" } };
            const auto found = names.find(eventType(note));
            if (found == names.end())
                return;
            bus.push_back(found->second);
            adRecords.push_back(std::dynamic_pointer_cast<const CRVNAdTrackData>(CRVNTrackableEventDispatcher::trackDataFromUserInfo(note.userInfo)));
        });
        videoBus = center.addObserverForName(kVIDEO_TRACKABLE_EVENT_NOTIFICATION, nullptr, [this](const fnd::Notification& note) {
            static const std::map<int, std::string> names = { { 6, "video end" }, { 7, "segment start" }, { 8, "segment end" } };
            const auto found = names.find(eventType(note));
            if (found != names.end())
                bus.push_back(found->second);
        });
        slotFinished = center.addObserverForName("kACastdSlotFinished", nullptr, [this](const fnd::Notification& note) {
            EXPECT_EQ(note.object, nullptr);
            EXPECT_TRUE(note.userInfo.empty());
            ++announced;
        });
        // The controller's cast lines come on the main thread only; other threads' lines are left out.
        fnd::setLogSink([this](std::string_view line) {
            // The filter also protects the log, which has no lock: lines from other threads are
            // turned away before the list is touched.
            if (line.starts_with("[CAST]"))
                log.emplace_back(line);
        });
    }
    ~CRVNVideoPlayerCastAdsTest() override
    {
        // Must come first. This destructor runs before the base's, and the base disconnects the
        // receiver, which can still write cast lines; by then the list that the sink fills is
        // gone. The send failure is lifted as well, because the receiver is shared by the tests.
        fnd::setLogSink({});
        receiver().setSendFailure(sdk::SimulatedCastReceiver::kAdsNamespace, std::nullopt);
    }

    static int eventType(const fnd::Notification& note)
    {
        return note.userInfo.is_object() ? note.userInfo.value(std::string(kEVENT_TYPE_KEY), -1) : -1;
    }

    // The controller with its ad reply, not handed over yet; the receiver will load at `interval`.
    std::shared_ptr<CastController> adsController(bool withPreRoll = true, double interval = 120)
    {
        // A new context per controller, made before addSlot(), which appends to it. With a
        // pre-roll it holds pre-1, mid-1, mid-2, mid-3 and post-1, in the order of their times.
        context = std::make_shared<adtest::ScriptedContext>();
        if (withPreRoll)
            addSlot("pre-1", sdk::AdTimePositionClass::PreRoll, 0);
        for (const auto& [id, at] : { std::pair("mid-1", 300.0), std::pair("mid-2", 600.0), std::pair("mid-3", 1200.0) })
            addSlot(id, sdk::AdTimePositionClass::MidRoll, at);
        addSlot("post-1", sdk::AdTimePositionClass::PostRoll, 2580);
        auto controller = onDemand("0", interval);
        controller->setAdContext(context);
        // Set by hand in place of an ad request. Positions and names are parallel and latest
        // first, so index 1 is 600 in the one and "mid-2" in the other, and the view's points get
        // the same order. Changing one list alone would pair a break with the wrong slot.
        controller->middleSlots() = { 1200, 600, 300 };
        controller->names() = { "mid-3", "mid-2", "mid-1" };
        controller->videoView()->setScrubMiddlePoints(std::make_shared<const std::vector<double>>(controller->middleSlots()), nullptr);
        return controller;
    }
    // The same, handed over: the receiver has loaded it (paused, as nothing played here).
    std::shared_ptr<CastController> castWithAds(bool withPreRoll = true, double interval = 120)
    {
        auto controller = adsController(withPreRoll, interval);
        // Assertions that stop a test return without a value, which does not compile in a function
        // with a result, so they are put into a lambda. After a failure in it this function goes
        // on.
        [&] { ASSERT_NO_FATAL_FAILURE(connectAndLoad()); }();
        EXPECT_FALSE(controller->waitingForCastToLoad());
        // The hand-over itself causes events and calls. They are dropped here, so that a test sees
        // those of the receiver's messages alone.
        bus.clear();
        adRecords.clear();
        sdk::SdkCallRecorder::shared().clear();
        return controller;
    }
    void addSlot(std::string id, sdk::AdTimePositionClass kind, double at)
    {
        const CastAds ads { std::make_shared<adtest::ScriptedAd>(1, 10), std::make_shared<adtest::ScriptedAd>(2, 10) };
        context->slots.push_back(std::make_shared<adtest::ScriptedSlot>(std::move(id), kind, ads, at));
    }
    // A message of the receiver application on the ad channel.
    static void receiverSays(const std::string& message) { receiver().injectMessage(sdk::SimulatedCastReceiver::kAdsNamespace, message); }

    // The flags of the view's points, latest first: { true, false, true } says that 1200 and 300
    // can still play and that 600 has been played out.
    static std::vector<bool> validity(const CastController& controller)
    {
        std::vector<bool> valid;
        for (const auto& point : controller.videoView()->middlePoints())
            valid.push_back(point.valid);
        return valid;
    }
    static std::string currentSlotId(const CastController& controller)
    {
        const auto slot = controller.currentSlot();
        return slot ? slot->customId() : std::string("(none)");
    }
    // The ads bar's texts: "1 of 2" and, after a bar, the remaining time.
    static std::string adsBar(const CastController& controller)
    {
        // Joins the labels into one text such as "1 of 2|". Nothing after the bar means that no
        // remaining time is shown, as the receiver does not tell one.
        const auto& footer = *controller.videoView()->adsFooter();
        return footer.currentAdNumber()->text() + " " + footer.adAmountSeparator()->text() + " " + footer.amountAdNumber()->text() + "|"
            + footer.currentAdTime()->text();
    }
    // The names of the calls recorded for a service since the last clear.
    static std::vector<std::string> recordedNames(std::string_view service, std::string_view call)
    {
        std::vector<std::string> names;
        for (const auto& entry : sdk::SdkCallRecorder::shared().callsTo(service))
            if (entry.call == call && entry.arguments.is_object())
                names.push_back(entry.arguments.value("name", ""));
        return names;
    }
    static size_t castCallCount(std::string_view service, std::string_view call)
    {
        size_t count = 0;
        for (const auto& entry : sdk::SdkCallRecorder::shared().callsTo(service))
            count += entry.call == call;
        return count;
    }
    bool logged(std::string_view line) const { return std::ranges::find(log, line) != log.end(); }

    std::shared_ptr<adtest::ScriptedContext> context;
    std::vector<std::string> bus;
    std::vector<std::shared_ptr<const CRVNAdTrackData>> adRecords;
    std::vector<std::string> log;
    int announced = 0;
    fnd::NotificationToken adBus;
    fnd::NotificationToken videoBus;
    fnd::NotificationToken slotFinished;
};

using StringList = std::vector<std::string>;
using Validity = std::vector<bool>;

} // namespace

// A break at 0 lies before every point: nothing is played out, and the ad reply's pre-roll (the
// post-roll without one) is the break.
TEST_F(CRVNVideoPlayerCastAdsTest, ABreakAtTheStartIsThePreRollOrElseThePostRollAndRetiresNoPoint)
{
    for (bool withPreRoll : { true, false }) {
        SCOPED_TRACE(withPreRoll);
        auto controller = castWithAds(withPreRoll);
        receiverSays(R"({"type":"slot_started","slot_time_position":0,"slot_ad_count":2})");
        EXPECT_EQ(currentSlotId(*controller), withPreRoll ? "pre-1" : "post-1");
        EXPECT_EQ(controller->currentAdContextType(), withPreRoll ? CRVNAdContextType::PreRoll : CRVNAdContextType::PostRoll);
        EXPECT_EQ(validity(*controller), (Validity { true, true, true }));
        EXPECT_TRUE(controller->videoView()->adIsPlaying());
        EXPECT_EQ(controller->adsInCastSlot(), 2);
        // The content's segment ends before the break starts. The receiver's report of the break
        // causes both events, although no local break is running.
        EXPECT_EQ(bus, (StringList { "segment end", "break start" }));
        // Ends the session and lets more than a second pass, so a delayed announcement of this
        // round cannot fall into the next one.
        receiver().disconnect();
        loop.runFor(1.5);
    }
}

// A mid-roll on the receiver: its point is played out and its slot becomes current; each ad shows
// in the ads bar and is reported; the break's end moves the break index on, reports the end, saves
// the resume point and announces itself a second later.
TEST_F(CRVNVideoPlayerCastAdsTest, AMidRollOnTheReceiverRunsLikeALocalBreakAndIsAnnouncedASecondAfterItsEnd)
{
    auto controller = castWithAds();
    const long breakIndex = controller->currentAdBreakIndex();
    receiverSays(R"({"type":"slot_started","slot_time_position":600.0,"slot_ad_count":2})");
    // 600 is entry 1 of 1200, 600 and 300. Only that point is retired, and the slot with the same
    // index in the list of names becomes the current one.
    EXPECT_EQ(validity(*controller), (Validity { true, false, true }));
    EXPECT_EQ(currentSlotId(*controller), "mid-2");
    EXPECT_EQ(controller->currentAdContextType(), CRVNAdContextType::MidRoll);
    EXPECT_EQ(bus, (StringList { "segment end", "break start" }));
    ASSERT_EQ(adRecords.size(), 1u);
    EXPECT_EQ(adRecords[0]->contextType(), 1);
    // The break is reported with the index it had at its start. At its end the controller's index
    // has moved on, but the record of the end must still carry the old number.
    EXPECT_EQ(adRecords[0]->adBreakIndex(), breakIndex);
    EXPECT_EQ(recordedNames("webAnalytics", "trackAction"), (StringList { "crv:ad pod start" }));

    receiverSays(R"({"type":"ad_started","ad_index":1})");
    EXPECT_EQ(adsBar(*controller), "1 of 2|"); // no remaining time: the receiver tells none
    EXPECT_EQ(controller->currentAdInstanceIndex(), 1);
    EXPECT_EQ(recordedNames("socialAppEvents", "logEvent"), (StringList { "fb_mobile_add_to_cart" }));
    receiverSays(R"({"type":"ad_ended","ad_index":1})");
    receiverSays(R"({"type":"ad_started","ad_index":2})");
    EXPECT_EQ(adsBar(*controller), "2 of 2|");
    receiverSays(R"({"type":"ad_ended","ad_index":2})");
    EXPECT_EQ(controller->currentAdInstanceIndex(), 2); // an ad's end leaves the index
    EXPECT_EQ(bus, (StringList { "segment end", "break start", "ad start", "ad end", "ad start", "ad end" }));
    EXPECT_EQ(recordedNames("webAnalytics", "trackAction"), (StringList { "crv:ad pod start", "crv:ad start", "crv:ad end", "crv:ad start", "crv:ad end" }));
    EXPECT_EQ(recordedNames("socialAppEvents", "logEvent"),
        (StringList { "fb_mobile_add_to_cart", "fb_mobile_initiated_checkout", "fb_mobile_add_to_cart", "fb_mobile_initiated_checkout" }));
    EXPECT_TRUE(controller->resumeSaves.empty());

    // Emptied so that the next comparison holds the events of the break's end alone, and a
    // repeated "ad end" would show.
    bus.clear();
    receiverSays(R"({"type":"slot_ended"})");
    EXPECT_EQ(controller->currentAdBreakIndex(), breakIndex + 1);
    EXPECT_FALSE(controller->currentSlot());
    EXPECT_FALSE(controller->videoView()->adIsPlaying());
    EXPECT_EQ(controller->adsInCastSlot(), 0);
    // The last ad was ended by the receiver already: the break ends without ending it again, and
    // with its own number.
    EXPECT_EQ(bus, (StringList { "segment start", "break end" }));
    ASSERT_FALSE(adRecords.empty());
    EXPECT_EQ(adRecords.back()->adBreakIndex(), breakIndex);
    EXPECT_EQ(recordedNames("webAnalytics", "trackAction").back(), "crv:ad pod end");
    // One save with the ad flag false: the resume point is stored after the break is over, and
    // nothing was saved while it ran.
    EXPECT_EQ(controller->resumeSaves, std::vector<bool> { false });
    EXPECT_TRUE(logged("[CAST] Posting ad slot finished notification"));
    loop.runFor(0.9);
    EXPECT_EQ(announced, 0);
    loop.runFor(0.2);
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(validity(*controller), (Validity { true, false, true }));
}

// The receiver is asked for its media status after an ad's start and a break's end, never after an
// ad's end; the question changes nothing on the sender.
TEST_F(CRVNVideoPlayerCastAdsTest, AnAdsStartAndABreaksEndAskTheReceiverForItsMediaStatus)
{
    auto controller = castWithAds();
    receiverSays(R"({"type":"slot_started","slot_time_position":600,"slot_ad_count":2})");
    // A message, the number of status requests it should cause, and the ads bar after it. A null
    // bar marks the end of the break, where the view must no longer show an ad.
    const struct {
        const char* message;
        size_t asked;
        const char* bar;
    } cases[] = {
        { R"({"type":"ad_started","ad_index":1})", 1, "1 of 2|" },
        { R"({"type":"ad_ended","ad_index":1})", 0, "1 of 2|" },
        { R"({"type":"ad_started","ad_index":2})", 1, "2 of 2|" },
        { R"({"type":"ad_ended","ad_index":2})", 0, "2 of 2|" },
        { R"({"type":"slot_ended"})", 1, nullptr },
    };
    for (const auto& step : cases) {
        SCOPED_TRACE(step.message);
        // Cleared before each message, so the count belongs to that message and does not add up
        // over the steps.
        sdk::SdkCallRecorder::shared().clear();
        receiverSays(step.message);
        EXPECT_EQ(castCallCount(sdk::CastContext::kService, "requestStatus"), step.asked);
        if (step.bar)
            EXPECT_EQ(adsBar(*controller), step.bar);
        else
            EXPECT_FALSE(controller->videoView()->adIsPlaying());
    }
}

// Back from the background the receiver's answer brings the view up to date: a break it missed
// starts as its first ad, a break that ended meanwhile ends; otherwise nothing changes.
TEST_F(CRVNVideoPlayerCastAdsTest, TheAdStatusAnswerStartsABreakTheViewMissedOrEndsOneItStillShows)
{
    const std::string playing = R"({"type":"ad_status","playing_ads":true,"slot_time_position":600,"slot_ad_count":2})";
    const std::string notPlaying = R"({"type":"ad_status","playing_ads":false})";
    struct Case {
        const char* name;
        bool shown;
        std::string message;
        bool shownAfter;
        long breaksEnded;
        long adIndex;
        Validity points;
    };
    // In the first row the answer starts the break at 600 as ad 1 and retires its point. In the
    // second the view already shows a break, so the index stays at -1 and the points stay valid: a
    // known break is not started twice. The third ends the shown break and moves the index on, and
    // the fourth does nothing.
    const Case cases[] = {
        { "a break the view missed", false, playing, true, 0, 1, { true, false, true } },
        { "a break the view shows", true, playing, true, 0, -1, { true, true, true } },
        { "a break that ended meanwhile", true, notPlaying, false, 1, -1, { true, true, true } },
        { "no break anywhere", false, notPlaying, false, 0, -1, { true, true, true } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto controller = castWithAds();
        announced = 0;
        // Sets the view's flag directly, without a message of the receiver. That is why no slot is
        // current and no point is retired in the rows that begin with a shown break.
        controller->videoView()->setAdIsPlaying(c.shown);
        const long breakIndex = controller->currentAdBreakIndex();
        receiverSays(c.message);
        EXPECT_EQ(controller->videoView()->adIsPlaying(), c.shownAfter);
        EXPECT_EQ(controller->currentAdBreakIndex(), breakIndex + c.breaksEnded);
        EXPECT_EQ(controller->currentAdInstanceIndex(), c.adIndex);
        EXPECT_EQ(validity(*controller), c.points);
        if (c.adIndex == 1) {
            EXPECT_EQ(currentSlotId(*controller), "mid-2");
            EXPECT_EQ(adsBar(*controller), "1 of 2|");
            EXPECT_EQ(bus, (StringList { "segment end", "break start", "ad start" }));
        }
        // Longer than the one second between a break's end and its announcement. The third row
        // expects one announcement, the others none.
        loop.runFor(1.5);
        EXPECT_EQ(announced, static_cast<int>(c.breaksEnded));
        receiver().disconnect();
        loop.runFor(1.5);
    }
}

TEST_F(CRVNVideoPlayerCastAdsTest, MessagesThatAreNotObjectsOfAKnownTypeOrHaveFieldsOfTheWrongKindAreIgnoredAndLogged)
{
    auto controller = castWithAds();
    // From text that is not JSON, over JSON that is not an object or has no known type, to known
    // types with a missing or wrong field. Numbers in quotes, fractions and a 1 in place of true
    // are refused, not converted. 4294967297 is 2^32 + 1; cut to 32 bits it would become 1 and
    // look like the first ad.
    const char* messages[] = {
        "not json",
        "[1]",
        R"("slot_ended")",
        "{}",
        R"({"type":"x"})",
        R"({"type":5})",
        R"({"type":"slot_started","slot_ad_count":"2","slot_time_position":600})",
        R"({"type":"slot_started","slot_time_position":"600","slot_ad_count":2})",
        R"({"type":"slot_started","slot_time_position":600})",
        R"({"type":"slot_started","slot_time_position":600,"slot_ad_count":2.5})",
        R"({"type":"ad_started","ad_index":"1"})",
        R"({"type":"ad_started","ad_index":1.5})",
        R"({"type":"ad_started","ad_index":4294967297})", // past an int: no ad's place
        R"({"type":"ad_ended","ad_index":null})",
        R"({"type":"ad_status","playing_ads":"true","slot_time_position":600,"slot_ad_count":2})",
        R"({"type":"ad_status","playing_ads":1,"slot_time_position":600,"slot_ad_count":2})",
        R"({"type":"ad_status","playing_ads":true,"slot_time_position":600,"slot_ad_count":"2"})",
        R"({"type":"ad_status","playing_ads":true})",
    };
    for (const std::string message : messages) {
        SCOPED_TRACE(message);
        log.clear();
        receiverSays(message);
        EXPECT_FALSE(controller->videoView()->adIsPlaying());
        EXPECT_EQ(validity(*controller), (Validity { true, true, true }));
        EXPECT_EQ(controller->adsInCastSlot(), 0);
        EXPECT_EQ(controller->currentAdInstanceIndex(), -1);
        // The complete log is compared: the message as it came, then the note that it was ignored.
        // The state checked above must be the one from before the message, so a message is checked
        // in full before it changes something.
        EXPECT_EQ(log, (StringList { "[CAST] AD MESSAGE: " + message, "[CAST] Ignored ad message: " + message }));
    }
    EXPECT_TRUE(bus.empty());
    loop.runFor(2.0);
    EXPECT_EQ(announced, 0);

    // The same message with its fields of their kind acts.
    receiverSays(R"({"type":"slot_started","slot_time_position":600,"slot_ad_count":2})");
    EXPECT_TRUE(controller->videoView()->adIsPlaying());
}

// The receiver's media status is logged; the end of the content there (idle, finished) is reported
// once to audience measurement and the bus, and lets the dismissal leave the receiver, which
// otherwise plays on.
TEST_F(CRVNVideoPlayerCastAdsTest, TheReceiversEndOfContentIsReportedAndLetsTheDismissalLeaveTheReceiver)
{
    for (bool toTheEnd : { true, false }) {
        SCOPED_TRACE(toTheEnd);
        log.clear();
        // The video lasts 2580 seconds. From 2570 the 12 seconds of playing below pass its end,
        // from 120 they do not.
        auto controller = castWithAds(true, toTheEnd ? 2570 : 120);
        EXPECT_TRUE(logged("[CAST] REMOTE MEDIA CLIENT UPDATE MEDIA STATUS: 5 with Idle Reason: 0")); // loading
        EXPECT_TRUE(logged("[CAST] REMOTE MEDIA CLIENT UPDATE MEDIA STATUS: 3 with Idle Reason: 0")); // paused
        EXPECT_TRUE(logged("[CAST] Did update media metadata: 0"));
        EXPECT_TRUE(std::ranges::any_of(log, [](const auto& line) { return line.starts_with("[CAST] Did start media session with ID: "); }));

        client()->play();
        loop.runFor(12.0);
        EXPECT_EQ(controller->castFinishedPlaying(), toTheEnd);
        // Compares two truth values: the idle, finished status must be logged in the round that
        // reaches the end and must be missing in the other.
        EXPECT_EQ(logged("[CAST] REMOTE MEDIA CLIENT UPDATE MEDIA STATUS: 1 with Idle Reason: 1"), toTheEnd);
        EXPECT_EQ(std::ranges::count(bus, std::string("video end")), toTheEnd ? 1 : 0);
        EXPECT_EQ(castCallCount("videoMeasurement", "end"), toTheEnd ? 1u : 0u);

        // The dismissal leaves the receiver when the content has finished: the channel is dropped
        // and the tick stops. In the middle of the video both stay, because the receiver plays on
        // without the screen.
        controller->dismissPlayer();
        EXPECT_EQ(controller->googleCastChannel() == nullptr, toTheEnd);
        EXPECT_EQ(controller->chromecastTimer() && controller->chromecastTimer()->isValid(), !toTheEnd);
        receiver().disconnect();
        loop.runFor(1.5);
    }
}

// The tick moves the controls to the receiver's position and runs the periodic update each second;
// at position 0, or without a session, it changes nothing.
TEST_F(CRVNVideoPlayerCastAdsTest, TheTickFollowsTheReceiversPositionOnlyAboveZeroAndWhileASessionIsUp)
{
    // 42 is an ordinary position. 0 must not move the controls or count as an update, although a
    // session is up and the tick is running.
    for (double at : { 42.0, 0.0 }) {
        SCOPED_TRACE(at);
        auto controller = onDemand("0", at);
        controller->updateProgressWhileCasting(); // no session yet
        EXPECT_EQ(controller->periodicUpdates, 0);
        ASSERT_NO_FATAL_FAILURE(connectAndLoad()); // the receiver waits paused at `at`
        ASSERT_TRUE(controller->chromecastTimer() && controller->chromecastTimer()->isValid());
        EXPECT_EQ(controller->chromecastTimer()->timeInterval(), fnd::fromSeconds(1.0));
        loop.runFor(3.0);
        EXPECT_EQ(controller->periodicUpdates, at > 0 ? 3 : 0);
        EXPECT_EQ(controller->videoView()->playerControls()->currentTime(), at);

        receiver().disconnect();
        loop.runFor(1.5);
        // The number is noted after the disconnection, and the tick is then called by hand:
        // without a session the call must return before the periodic update.
        const int updates = controller->periodicUpdates;
        controller->updateProgressWhileCasting();
        EXPECT_EQ(controller->periodicUpdates, updates);
    }
}

// The receiver played the break at 600: back on the device, the cue scan past 600 plays nothing,
// where it would play that break had the receiver not.
TEST_F(CRVNVideoPlayerCastAdsTest, AfterTheHandBackTheLocalCueScanSkipsTheBreakTheReceiverPlayed)
{
    avtest::StreamServer streams;
    for (bool receiverPlayedIt : { true, false }) {
        SCOPED_TRACE(receiverPlayedIt);
        // Loaded at 620, twenty seconds behind the break at 600, so that a cue scan after the
        // return has that break just behind it.
        auto controller = adsController(true, 620);
        controller->videoView()->loadAsset(streams.url("/streams/QZVT1001.m3u8?pbs=local"), "QZVT1001", 2);
        ASSERT_TRUE(loop.runUntil([&] {
            const auto& item = controller->videoView()->videoPlayer()->playerItem();
            return item && item->status() == av::PlayerItemStatus::ReadyToPlay;
        }));
        ASSERT_NO_FATAL_FAILURE(connectAndLoad());
        if (receiverPlayedIt) {
            receiverSays(R"({"type":"slot_started","slot_time_position":600,"slot_ad_count":1})");
            receiverSays(R"({"type":"slot_ended"})");
        }
        // Records the index of each cue point the local player reaches. The points are latest
        // first, so index 1 is the break at 600. The observer is added before the disconnection,
        // in order not to miss a cue during the return.
        std::vector<long> cues;
        auto cueObservation = fnd::NotificationCenter::defaultCenter().addObserverForName(CRVNVideoPlayer::kCuePointReachedNotification,
            controller->videoView().get(), [&cues](const fnd::Notification& note) { cues.push_back(note.userInfo.value(std::string(CRVNVideoPlayer::kCuePointIndexKey), -1L)); });
        receiver().disconnect();
        ASSERT_TRUE(loop.runUntil([&] { return !controller->videoView()->indicatorView()->isAnimating(); }, std::chrono::seconds(30)));
        loop.runFor(0.5);
        EXPECT_DOUBLE_EQ(controller->videoView()->videoPlayer()->currentTime(), 620.0);
        // One scan started by hand. When the receiver played the break its point is no longer
        // valid and no cue comes; otherwise the scan reports index 1.
        controller->videoView()->videoPeriodicUpdate();
        EXPECT_EQ(cues, receiverPlayedIt ? std::vector<long> {} : std::vector<long> { 1 });
    }
}

// Back in the foreground during a receiver's break the view no longer shows: the ad channel
// connects again, asks once, and the answer starts the break as its first ad. A failed question
// is let go.
TEST_F(CRVNVideoPlayerCastAdsTest, BackInTheForegroundTheAnswerStartsTheReceiversBreakAndTheQuestionIsAskedOnce)
{
    // Loaded at 0, so that playing on the receiver begins with its pre-roll and real messages open
    // the break, not injected ones.
    auto controller = castWithAds(true, 0);
    client()->play(); // the receiver's own pre-roll of two ads begins
    loop.runFor(5.0);
    ASSERT_TRUE(controller->videoView()->adIsPlaying());
    EXPECT_EQ(adsBar(*controller), "1 of 2|");
    controller->videoView()->setAdIsPlaying(false); // as if its messages went missing
    // Reset so that the value 1 further down can be told from the one the receiver's first
    // messages left here.
    controller->setCurrentAdInstanceIndex(-1);

    sdk::SdkCallRecorder::shared().clear();
    fnd::NotificationCenter::defaultCenter().postNotificationName(kAppDelegateDidBecomeActiveNotification);
    loop.runFor(0.5);
    const auto queries = castCalls("sendTextMessage");
    // One question in all, although the channel was removed and added again to send it. The answer
    // brings back the ad flag, the index and the slot.
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(queries[0].value("message", ""), R"({"get_info":"ad_status"})");
    EXPECT_TRUE(controller->videoView()->adIsPlaying());
    EXPECT_EQ(controller->currentAdInstanceIndex(), 1);
    EXPECT_EQ(currentSlotId(*controller), "pre-1");

    // A reconnection nobody asked for asks nothing.
    const auto session = sdk::CastContext::shared().sessionManager().currentSession();
    // The same removal and addition, done by the test and not by the return to the foreground. The
    // checking flag is not set, so the new connection sends nothing and the count stays at one.
    session->removeChannel(controller->googleCastChannel());
    session->addChannel(controller->googleCastChannel());
    loop.runFor(0.5);
    EXPECT_EQ(castCalls("sendTextMessage").size(), 1u);

    // A question that cannot be sent is not asked again at the next connection.
    receiver().setSendFailure(sdk::SimulatedCastReceiver::kAdsNamespace, "Broken pipe");
    fnd::NotificationCenter::defaultCenter().postNotificationName(kAppDelegateDidBecomeActiveNotification);
    loop.runFor(0.5);
    // The flag must fall even when the question could not be sent. If it stayed set, the next
    // connection of the channel would ask again.
    EXPECT_FALSE(controller->checkingAdStatus());
    const auto sends = castCalls("sendTextMessage");
    // A failed send is recorded too, with its error. The list holds the question that was answered
    // and the one that failed.
    ASSERT_EQ(sends.size(), 2u);
    EXPECT_EQ(sends[1].value("error", ""), "Broken pipe");
}
