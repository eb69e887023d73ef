// The live stream's timed metadata at the session controller: the measurement service's frames to
// its tracker, and the asset ids of the stream looked up at a local asset-information service on
// 127.0.0.1 and turned into live ad and show events and newShowDidStart.
#include "playback/CRVNVideoPlayerController.h"

#include "config/CRVNConfiguration.h"
#include "content/CRVNWatchService.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "platform/sdk/VideoMeasurementClient.h"
#include "platform/sdk/WebAnalyticsClient.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "playback/CRVNVideoPlayerMessageOverlay.h"
#include "tests/support/TestHttpServer.h"
#include "tracking/CRVNErrorTrackData.h"
#include "tracking/CRVNTrackableEventDispatcher.h"
#include "util/CRVNErrorHandling.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

class LiveMetadataScreen : public CRVNVideoPlayerControllerDelegate {
public:
    explicit LiveMetadataScreen(std::vector<std::string>& events) : m_events(events) {}
    void newShowDidStart() override { m_events.push_back("newShowDidStart"); }

private:
    std::vector<std::string>& m_events;
};

av::MetadataItem assetFrame(std::string text)
{
    return { "TXXX", std::move(text), /*valueIsText=*/true, json { { "info", "" } }, {} };
}

class CRVNVideoPlayerLiveMetadataTest : public ::testing::Test {
protected:
    CRVNVideoPlayerLiveMetadataTest()
    {
        ui::Application::sharedApplication().reset();
        window = ui::Window::create({ 0, 0, 375, 667 });
        window->setRootViewController(std::make_shared<ui::ViewController>());
        window->makeKeyAndVisible();
        sdk::SdkCallRecorder::shared().clear();
        // The asset-information service: ids starting with "AD" are ads; "BROKEN" fails.
        server.setFallback([](const qmtest::TestHttpRequest& request) {
            static const std::string prefix = "/player/assetinfo/";
            if (request.path.rfind(prefix, 0) != 0 || !request.path.ends_with(".json"))
                return qmtest::TestHttpReply::text("not found", "text/plain", 404);
            const std::string id = request.path.substr(prefix.size(), request.path.size() - prefix.size() - 5);
            if (id == "BROKEN")
                return qmtest::TestHttpReply::text("{}", "application/json", 500);
            const bool ad = id.rfind("AD", 0) == 0;
            return qmtest::TestHttpReply::text(
                json { { "error", 0 }, { "is_ad", ad }, { "asset", id }, { "desc", ad ? "Advertisement" : "Programme" } }.dump(), "application/json");
        });
        CRVNConfiguration::sharedConfiguration().setAssetInfoUplynkBaseURL(server.baseURL());
        CRVNWatchService::sharedService().setupRequestManagers();
        observation = fnd::NotificationCenter::defaultCenter().addObserverForName(kLIVE_TRACKABLE_EVENT_NOTIFICATION, nullptr,
            [this](const fnd::Notification& note) {
                static const std::map<int, std::string> names = { { 0, "show start" }, { 1, "show end" }, { 2, "show resume" }, { 3, "ad start" },
                    { 4, "ad end" } };
                const auto found = names.find(note.userInfo.value(std::string(kEVENT_TYPE_KEY), -1));
                events.push_back(found == names.end() ? "other" : found->second);
                EXPECT_FALSE(CRVNTrackableEventDispatcher::trackDataFromUserInfo(note.userInfo)); // never with a record
            });
        errorObservation = fnd::NotificationCenter::defaultCenter().addObserverForName(kERROR_TRACKABLE_EVENT_NOTIFICATION, nullptr,
            [this](const fnd::Notification& note) {
                const auto record = std::dynamic_pointer_cast<const CRVNErrorTrackData>(CRVNTrackableEventDispatcher::trackDataFromUserInfo(note.userInfo));
                errors.push_back(record && record->errorDescription() ? *record->errorDescription() : "no record");
            });
    }
    ~CRVNVideoPlayerLiveMetadataTest() override { ui::AnimationEngine::shared().reset(); }

    std::shared_ptr<CRVNVideoPlayerController> make(long type = CRVNVideoPlayerTypeLive)
    {
        auto controller = CRVNVideoPlayerController::initWithType(type);
        controller->setUplynkSessionId("live-session-1");
        controller->setDelegate(screen);
        return controller;
    }
    // Hands the asset frame to the controller; when it names a new asset, waits for the look-up's
    // outcome (a live event or an error report).
    void frame(CRVNVideoPlayerController& controller, const std::string& text)
    {
        const bool asks = CRVNVideoPlayerController::extractAssetIdFromString(text) != controller.currentUplynkAssetId();
        const size_t before = events.size();
        const size_t errorsBefore = errors.size();
        const size_t requests = server.requestCount();
        controller.hlsStreamMetadataItem(assetFrame(text));
        if (asks)
            ASSERT_TRUE(loop.runUntil([&] { return events.size() > before || errors.size() > errorsBefore; })) << text;
        else
            loop.runFor(1.0);
        EXPECT_EQ(server.requestCount(), requests + (asks ? 1 : 0)) << text;
    }
    // The asset ids the service was asked about, in order.
    std::vector<std::string> askedIds() const
    {
        std::vector<std::string> ids;
        for (const auto& request : server.requests()) {
            EXPECT_EQ(request.params.find("pbs")->second, "live-session-1");
            ids.push_back(request.path.substr(18, request.path.size() - 18 - 5));
        }
        return ids;
    }
    static std::vector<std::string> sentID3()
    {
        std::vector<std::string> payloads;
        for (const auto& call : sdk::SdkCallRecorder::shared().callsTo(sdk::VideoMeasurementClient::kService))
            if (call.call == "sendID3")
                payloads.push_back(call.arguments["payload"]);
        return payloads;
    }

    fnd::testing::ManualRunLoop loop;
    qmtest::TestHttpServer server;
    std::shared_ptr<ui::Window> window;
    std::vector<std::string> events;
    // The descriptions of the error records posted on the tracking bus.
    std::vector<std::string> errors;
    std::shared_ptr<LiveMetadataScreen> screen = std::make_shared<LiveMetadataScreen>(events);
    fnd::NotificationToken observation;
    fnd::NotificationToken errorObservation;
};

} // namespace

TEST(CRVNVideoPlayerAssetIdTest, TheIdEndsAtTheFirstUnderscoreOfEachLine)
{
    const struct {
        std::string text, id;
    } cases[] = {
        { "abc_1_x", "abc" },
        { "abc", "abc" },
        { "QM3001_12", "QM3001" },
        { "_suffix", "" },
        { "", "" },
        { "a_b\nc_d", "a\nc" }, // the suffix goes up to the end of its line
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CRVNVideoPlayerController::extractAssetIdFromString(c.text), c.id);
    }
}

TEST_F(CRVNVideoPlayerLiveMetadataTest, AssetChangesBecomeLiveShowAndAdEvents)
{
    const struct {
        std::vector<std::string> frames;
        std::vector<std::string> events;
    } cases[] = {
        { { "P1_1", "P1_2" }, { "newShowDidStart", "show start" } },
        // A programme after an ad sends its own event only: no ad end of its own.
        { { "P1_1", "AD1_2", "P1_3" }, { "newShowDidStart", "show start", "ad start", "show resume" } },
        { { "P1_1", "AD1_2", "P2_3", "AD2_4", "P2_5" },
            { "newShowDidStart", "show start", "ad start", "newShowDidStart", "show end", "show start", "ad start", "show resume" } },
        { { "AD1_1", "AD2_2" }, { "ad start", "ad end", "ad start" } },
        // An ad on air first: the programme after it is the first one.
        { { "AD1_1", "P1_2" }, { "ad start", "show start", "newShowDidStart" } },
        // Ad, programme, ad: the second ad follows a programme, so no ad end goes before it either.
        { { "P1_1", "AD1_2", "P1_3", "AD2_4" }, { "newShowDidStart", "show start", "ad start", "show resume", "ad start" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames.front() + ".." + c.frames.back());
        events.clear();
        auto controller = make();
        for (const auto& text : c.frames)
            ASSERT_NO_FATAL_FAILURE(frame(*controller, text));
        EXPECT_EQ(events, c.events);
        EXPECT_FALSE(controller->errorIsBeingDisplayed());
        EXPECT_TRUE(errors.empty());
    }
    // Each new asset was asked about once, with the stream's session.
    EXPECT_EQ(askedIds(),
        (std::vector<std::string> { "P1", "P1", "AD1", "P1", "P1", "AD1", "P2", "AD2", "P2", "AD1", "AD2", "AD1", "P1", "P1", "AD1", "P1", "AD2" }));
}

// The look-up only names what is on air; the stream it describes plays on. A failure is reported
// as a player error, but nothing covers the playing stream, and a return from the background may
// still restart it.
TEST_F(CRVNVideoPlayerLiveMetadataTest, AFailedLookUpIsReportedWithoutCoveringTheStreamAndTheNextChangeAsksAgain)
{
    auto controller = make();
    const auto text = CRVNErrorHandling::shared().getErrorMessageForError(CRVNErrorMessageTypeCannotGet);
    ASSERT_TRUE(text);
    const auto webAnalyticsErrors = [] {
        int count = 0;
        for (const auto& call : sdk::SdkCallRecorder::shared().callsTo(sdk::WebAnalyticsClient::kService))
            count += call.call == "trackState" && call.arguments["name"] == "crv:error";
        return count;
    };
    const auto expectUncovered = [&] {
        EXPECT_TRUE(controller->videoView()->messageOverlay()->isHidden());
        EXPECT_FALSE(controller->errorIsBeingDisplayed());
    };

    ASSERT_NO_FATAL_FAILURE(frame(*controller, "BROKEN_1"));
    EXPECT_EQ(errors, (std::vector<std::string> { *text }));
    EXPECT_EQ(webAnalyticsErrors(), 1);
    expectUncovered();
    EXPECT_TRUE(events.empty());

    ASSERT_NO_FATAL_FAILURE(frame(*controller, "P1_2"));
    ASSERT_NO_FATAL_FAILURE(frame(*controller, "BROKEN_3"));
    EXPECT_EQ(errors, (std::vector<std::string> { *text, *text }));
    EXPECT_EQ(webAnalyticsErrors(), 2);
    expectUncovered();
    ASSERT_NO_FATAL_FAILURE(frame(*controller, "P1_4"));
    EXPECT_EQ(events, (std::vector<std::string> { "show start", "newShowDidStart", "show resume" }));

    // A stopped stream starts again with a first asset.
    controller->stopVideo();
    events.clear();
    ASSERT_NO_FATAL_FAILURE(frame(*controller, "P1_5"));
    EXPECT_EQ(events, (std::vector<std::string> { "newShowDidStart", "show start" }));
    EXPECT_EQ(errors.size(), 2u);
}

TEST_F(CRVNVideoPlayerLiveMetadataTest, OnlyTheMeasurementServicesOwnFramesWithBytesGoToItsTracker)
{
    const std::string owner = std::string(sdk::VideoMeasurementClient::kID3Owner);
    const struct {
        std::string name;
        long type;
        av::MetadataItem item;
        bool sent;
    } cases[] = {
        { "owned bytes", CRVNVideoPlayerTypeLive, { "PRIV", std::string("\x00\x01\xff", 3), false, json { { "info", owner + "/A1" } }, {} }, true },
        { "info as text", CRVNVideoPlayerTypeLive, { "PRIV", "bytes", false, json(owner), {} }, true },
        { "text value", CRVNVideoPlayerTypeLive, { "PRIV", "text", true, json { { "info", owner } }, {} }, false },
        { "other owner", CRVNVideoPlayerTypeLive, { "PRIV", "bytes", false, json { { "info", "www.other.invalid" } }, {} }, false },
        { "no info", CRVNVideoPlayerTypeLive, { "PRIV", "bytes", false, json::array(), {} }, false },
        { "not private", CRVNVideoPlayerTypeLive, { "GEOB", "bytes", false, json { { "info", owner } }, {} }, false },
        { "on demand", CRVNVideoPlayerTypeVideoOnDemand, { "PRIV", "bytes", false, json { { "info", owner } }, {} }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sdk::SdkCallRecorder::shared().clear();
        auto controller = make(c.type);
        controller->hlsStreamMetadataItem(c.item);
        EXPECT_EQ(sentID3(), c.sent ? std::vector<std::string> { c.item.extraAttributes.is_string() ? c.item.extraAttributes.get<std::string>()
                                                                                                     : c.item.extraAttributes["info"].get<std::string>() }
                                    : std::vector<std::string> {});
    }

    // An on-demand controller ignores asset frames as well.
    auto onDemand = make(CRVNVideoPlayerTypeVideoOnDemand);
    onDemand->hlsStreamMetadataItem(assetFrame("P1_1"));
    loop.runFor(1.0);
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_TRUE(onDemand->currentUplynkAssetId().empty());
}
