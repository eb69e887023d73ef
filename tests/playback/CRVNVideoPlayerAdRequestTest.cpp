// The ad request of an on-demand playback against a local ad server on the manual clock: the wait for
// the show value, the request's context, the reply's cue points and pre-roll queue, the repeats
// after replies without a pre-roll, and the reports of ad failures.
#include "playback/CRVNVideoPlayerController.h"

#include "content/CRVNWatchService.h"
#include "content/QMVideo.h"
#include "platform/net/Cookie.h"
#include "tracking/CRVNGeoTrackData.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/sdk/AdDecisioning.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "playback/CRVNFreeWheelAdManager.h"
#include "playback/ReducedAds.h"
#include "tracking/CRVNAdTrackData.h"
#include "tracking/CRVNTrackableEventDispatcher.h"
#include "tracking/QMTEvent.h"
#include "tracking/QMTelemetryTracker.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The real controller with two virtual methods replaced. freeWheelAdManager() hands out the
// fixture's wrapper, whose manager points at the local ad server, and playMovie() adds to a
// counter without calling the base, so reaching the content leaves a number to check and starts no
// stream.
class AdRequestController : public CRVNVideoPlayerController {
public:
    static std::shared_ptr<AdRequestController> make(CRVNFreeWheelAdManager& wrapper)
    {
        // The wrapper has to be set between construction and initialize(): freeWheelAdManager()
        // dereferences the pointer, which is null until then. Calling initialize() outside the
        // constructor also matters, because virtual calls made while the base is being constructed
        // would not reach the overrides below.
        std::shared_ptr<AdRequestController> controller(new AdRequestController(CRVNVideoPlayerTypeVideoOnDemand));
        controller->m_wrapper = &wrapper;
        controller->initialize();
        return controller;
    }
    int moviesPlayed = 0;

protected:
    using CRVNVideoPlayerController::CRVNVideoPlayerController;
    CRVNFreeWheelAdManager& freeWheelAdManager() const override { return *m_wrapper; }
    void playMovie() override { ++moviesPlayed; }

private:
    CRVNFreeWheelAdManager* m_wrapper = nullptr;
};

// A slot playing one ad, as the ad client reports it while the ad plays.
class PlayingAd : public sdk::AdInstance {
public:
    explicit PlayingAd(std::optional<sdk::AdRendition> rendition) : m_rendition(std::move(rendition)) {}
    uint64_t uniqueId() const override { return 77; }
    uint64_t creativeId() const override { return 7; }
    double duration() const override { return 15; }
    double playheadTime() const override { return 3; }
    const std::optional<sdk::AdRendition>& primaryCreativeRendition() const override { return m_rendition; }
    const std::vector<std::string>& clickThroughURLs() const override { return m_urls; }
    void defaultClick() override {}

private:
    std::optional<sdk::AdRendition> m_rendition;
    std::vector<std::string> m_urls;
};

class PlayingSlot : public sdk::AdSlot {
public:
    explicit PlayingSlot(std::shared_ptr<sdk::AdInstance> ad) : m_ads { std::move(ad) } {}
    const std::string& customId() const override { return m_id; }
    sdk::AdTimePositionClass timePositionClass() const override { return sdk::AdTimePositionClass::PreRoll; }
    double timePosition() const override { return 0; }
    // Twice the 15 seconds of the ad itself, so a report of 30 comes from the slot and not from
    // the ad.
    double totalDuration() const override { return 30; }
    double playheadTime() const override { return 3; }
    const std::vector<std::shared_ptr<sdk::AdInstance>>& adInstances() const override { return m_ads; }
    // front() needs at least one entry; the constructor puts exactly one in the list, even if that
    // pointer is null.
    std::shared_ptr<sdk::AdInstance> currentAdInstance() const override { return m_ads.front(); }
    void play() override {}
    void stop() override {}
    void preload() override {}
    void pause() override {}
    void resume() override {}
    std::shared_ptr<ui::View> slotBase() const override { return nullptr; }

private:
    std::string m_id = "pre";
    std::vector<std::shared_ptr<sdk::AdInstance>> m_ads;
};

using Slot = std::tuple<std::string, std::string, double>; // custom id, class, position

// Builds the ad server's reply body from (id, class, position) triples. The slots carry an empty
// ad list, because the tests here look at where breaks lie and not at what they play. No triples
// give a reply with an empty slot list, which stands for an answer without ads.
nlohmann::json replyWith(const std::vector<Slot>& slots)
{
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [id, kind, position] : slots)
        list.push_back({ { "custom_id", id }, { "time_position_class", kind }, { "time_position", position }, { "ads", nlohmann::json::array() } });
    return { { "transaction_id", "t-1" }, { "slots", list } };
}

// Sets up one window, one local ad server and one wrapper per test. A test calls make(), submits a
// request and then either reads the recorder at once or turns the loop until playMovie() or a
// telemetry event shows that the reply was handled. The call recorder and the telemetry queue
// outlive a test, so the constructor clears the one and notes the length of the other.
class CRVNVideoPlayerAdRequestTest : public ::testing::Test {
protected:
    CRVNVideoPlayerAdRequestTest()
    {
        ui::Application::sharedApplication().reset();
        window = ui::Window::create({ 0, 0, 375, 667 });
        window->setRootViewController(std::make_shared<ui::ViewController>());
        window->makeKeyAndVisible();
        sdk::SdkCallRecorder::shared().clear();
        // The tracker's queue is shared by the whole process, so events of earlier tests may
        // already be in it; telemetry() starts reading at this index.
        firstEvent = QMTelemetryTracker::sharedManager().appEventsQueue().size();
        wrapper.adManager()->setServerURL(server.baseURL());
        // Answers a request on a server thread. The front reply is sent and dropped while others
        // follow it, but the last one stays and is sent again. With m100, m200 and m300 queued,
        // requests one to three get them in that order and a fourth would get m300. With nothing
        // queued the reply has no slots.
        server.setFallback([this](const qmtest::TestHttpRequest&) {
            std::lock_guard lock(repliesMutex);
            auto reply = replies.empty() ? replyWith({}) : replies.front();
            if (replies.size() > 1)
                replies.pop_front();
            return qmtest::TestHttpReply::json(reply);
        });
    }
    ~CRVNVideoPlayerAdRequestTest() override { ui::AnimationEngine::shared().reset(); }

    std::shared_ptr<AdRequestController> make()
    {
        auto controller = AdRequestController::make(wrapper);
        controller->setAccessLevel("0");
        return controller;
    }
    static int submits()
    {
        int count = 0;
        for (const auto& call : sdk::SdkCallRecorder::shared().callsTo(sdk::kAdDecisioningService))
            count += call.call == "submitRequest";
        return count;
    }
    // Returns the events queued since the fixture was built, each as JSON text. It reads by index,
    // so it relies on the queue growing at its end and not being emptied during a test.
    std::vector<std::string> telemetry() const
    {
        std::vector<std::string> events;
        const auto& queue = QMTelemetryTracker::sharedManager().appEventsQueue();
        for (size_t i = firstEvent; i < queue.size(); ++i)
            events.push_back(queue[i]->toMutableDictionary().dump());
        return events;
    }
    // Counts events, not occurrences: an event that holds the text twice adds one. The text may
    // match a key, a value or a part of either, so "ads" is searched for together with its quotes.
    int telemetryHolding(const std::string& text) const
    {
        int count = 0;
        for (const auto& event : telemetry())
            count += event.find(text) != std::string::npos;
        return count;
    }

    void addReply(nlohmann::json reply)
    {
        std::lock_guard lock(repliesMutex);
        replies.push_back(std::move(reply));
    }

    fnd::testing::ManualRunLoop loop;
    std::shared_ptr<ui::Window> window;
    // The server's threads answer from the replies: they outlive it (a request still being answered
    // when a test ends reads them) and are shared under the lock.
    std::mutex repliesMutex;
    std::deque<nlohmann::json> replies;
    qmtest::TestHttpServer server;
    CRVNFreeWheelAdManager wrapper;
    size_t firstEvent = 0;
};

} // namespace

TEST(CRVNVideoPlayerAdRequestHeightTest, TheClickThroughBarHeightIsAShareOfTheScreenHeight)
{
    const std::pair<double, std::string> cases[] = { { 667, "6%" }, { 568, "7%" }, { 768, "5%" }, { 1024, "4%" } };
    for (const auto& [height, text] : cases)
        EXPECT_EQ(CRVNVideoPlayerController::navigationBarHeightForScreenHeight(height), text) << height;
}

TEST_F(CRVNVideoPlayerAdRequestTest, TheRequestWaitsForTheShowValueAndOnePostingMakesOneRequest)
{
    // A value already set: the request goes out at once.
    wrapper.setFreeWheelCShow("QMS100");
    // The loop is not run anywhere in this test. Each count is read right after the call that
    // should cause it, so the submission has to happen inside that call, either here or while the
    // wrapper posts its new value.
    make()->submitAdRequestWithVideoAssetId("QM1001", 1200, "0");
    EXPECT_EQ(submits(), 1);

    // Only the unavailable flag: the value becomes "-1" and exactly one request goes out.
    sdk::SdkCallRecorder::shared().clear();
    // Without the reset the wrapper would still hold "QMS100", and the next controller would
    // submit for that value instead of reacting to the flag.
    wrapper.resetFreeWheelSection();
    wrapper.setFreeWheelCShowUnavailable(true);
    auto flagged = make();
    flagged->submitAdRequestWithVideoAssetId("QM1001", 1200, "0");
    EXPECT_EQ(wrapper.freeWheelCShow(), std::optional<std::string>("-1"));
    EXPECT_EQ(submits(), 1);

    // Waiting: the first posting makes one request, a later one none.
    for (bool unavailable : { false, true }) {
        // The earlier flagged controller is still alive while these values are posted, so a count
        // of one also shows that its finished request is not sent again.
        sdk::SdkCallRecorder::shared().clear();
        wrapper.resetFreeWheelSection();
        auto waiting = make();
        waiting->submitAdRequestWithVideoAssetId("QM1001", 1200, "0");
        EXPECT_EQ(submits(), 0);
        if (unavailable)
            wrapper.setFreeWheelCShowUnavailable(true);
        else
            wrapper.setFreeWheelCShow("QMS100");
        EXPECT_EQ(submits(), 1) << unavailable;
        wrapper.setFreeWheelCShow("QMS200");
        EXPECT_EQ(submits(), 1) << unavailable;
    }
}

TEST_F(CRVNVideoPlayerAdRequestTest, TheContextCarriesItsParametersAssetAndReducedAdsKeyValues)
{
    ReducedAds::storeReducedAdsState(ReducedAds("3", nlohmann::json(0), std::nullopt, std::nullopt));
    wrapper.setFreeWheelCShow("QMS100");
    auto controller = make();
    auto video = std::make_shared<QMVideo>();
    video->setCbp("AB");
    controller->setVideo(video);
    controller->submitAdRequestWithVideoAssetId("QM1001", 1200, "0");
    ASSERT_TRUE(controller->adContext());
    const auto& context = *controller->adContext();

    const std::pair<std::string, std::string> parameters[] = {
        { "extension.inAppView.navigationBarBackgroundColor", "0xF8F8F8" },
        { "extension.inAppView.navigationBarHeight", "6%" },
        { "renderer.video.clickDetection", "NO" },
    };
    for (const auto& [name, value] : parameters)
        EXPECT_EQ(context.parameter(name), std::optional<std::string>(value)) << name;
    EXPECT_TRUE(context.parameter("desiredBitrate"));

    const auto description = context.requestDescription();
    std::vector<std::pair<std::string, std::string>> keyValues;
    for (const auto& entry : description["key_values"])
        keyValues.emplace_back(entry["key"], entry["value"]);
    // The range below starts three entries before the end, which would be undefined for a shorter
    // list, so the test stops here if there are fewer.
    ASSERT_GE(keyValues.size(), 3u);
    EXPECT_EQ(keyValues.front(), (std::pair<std::string, std::string>("auth", "0")));
    const std::vector<std::pair<std::string, std::string>> reduced(keyValues.end() - 3, keyValues.end());
    EXPECT_EQ(reduced, (std::vector<std::pair<std::string, std::string>> { { "t_grp", "3" }, { "reduced", "0" }, { "cbp", "AB" } }));
    EXPECT_EQ(description.dump().find("QM1001") != std::string::npos, true);

    // The test group goes to the engagement service's viewer attributes.
    const auto calls = sdk::SdkCallRecorder::shared().calls();
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [](const sdk::SdkCall& call) {
        return call.call == "setCustomUserAttribute" && call.arguments.value("key", "") == "watchwith_test_group"
            && call.arguments.value("value", "") == "3";
    }));

    // No identity cookie: no visitor.
    for (const auto& call : sdk::SdkCallRecorder::shared().callsTo(sdk::kAdDecisioningService))
        EXPECT_NE(call.call, "setVisitor");
}

TEST_F(CRVNVideoPlayerAdRequestTest, TheIdentityCookieBecomesTheVisitorWithTheGeolocationAddress)
{
    auto& service = CRVNWatchService::sharedService();
    net::Cookie cookie;
    cookie.name = "ZOLT";
    cookie.value = "zolt-7";
    cookie.domain = "video.example";
    // The cookie goes into a shared service, so it is taken out again at the end; a later test
    // that expects no visitor would otherwise get one.
    service.setGeoLocationCookie(cookie);
    wrapper.setFreeWheelCShow("QMS100");
    struct Case {
        std::optional<std::string> ip;
        std::string sent;
    };
    for (const auto& [ip, sent] : { Case { "10.1.2.3", "10.1.2.3" }, Case { std::nullopt, "" } }) {
        sdk::SdkCallRecorder::shared().clear();
        auto controller = make();
        auto geo = std::make_shared<CRVNGeoTrackData>("US", "ME", "Portland", "04101");
        geo->setIpAddress(ip);
        controller->setGeoTrackData(geo);
        controller->submitAdRequestWithVideoAssetId("QM1001", 1200, "0");
        std::vector<nlohmann::json> visitors;
        for (const auto& call : sdk::SdkCallRecorder::shared().callsTo(sdk::kAdDecisioningService))
            if (call.call == "setVisitor")
                visitors.push_back(call.arguments);
        ASSERT_EQ(visitors.size(), 1u);
        EXPECT_EQ(visitors[0].value("id", ""), "zolt-7");
        // The fallback "-" tells a missing entry from an empty one: without a known address the
        // visitor is still sent, with "ip" as empty text.
        EXPECT_EQ(visitors[0].value("ip", "-"), sent);
    }
    service.setGeoLocationCookie(std::nullopt);
}

TEST_F(CRVNVideoPlayerAdRequestTest, MidRollsBecomeCuePointsLatestFirstAndPreRollsAreQueued)
{
    addReply(replyWith({ { "pre", "preroll", 0 }, { "a", "midroll", 600 }, { "b", "midroll", 300 }, { "c", "midroll", 900 },
        { "d", "midroll", 300 } }));
    wrapper.setFreeWheelCShow("QMS100");
    auto controller = make();
    controller->submitAdRequestWithVideoAssetId("QM1001", 1200, "0");
    ASSERT_TRUE(loop.runUntil([&] { return controller->moviesPlayed > 0; }));

    // The reply lists 600, 300, 900 and 300. Sorted latest first that is c, a, b, d, where the two
    // breaks at 300 keep the order of the reply. Positions and names are parallel lists, so entry
    // i of one describes entry i of the other.
    EXPECT_EQ(controller->middleSlots(), (std::vector<double> { 900, 600, 300, 300 }));
    EXPECT_EQ(controller->names(), (std::vector<std::string> { "c", "a", "b", "d" }));
    ASSERT_EQ(controller->temporalSlots().size(), 1u);
    EXPECT_EQ(controller->temporalSlots().front()->customId(), "pre");
    EXPECT_EQ(controller->adContext()->parameter("renderer.video.timeout"), std::optional<std::string>("5"));
    EXPECT_EQ(telemetryHolding("\"ads\""), 1);
    EXPECT_EQ(submits(), 1);

    // Removing a cue point drops both lists' entries; an unknown slot changes nothing.
    controller->removeCuePointForSlot(*controller->adContext()->slotByCustomId("a"));
    controller->removeCuePointForSlot(*controller->temporalSlots().front());
    // Slot a was entry 1 in both lists, so 600 and its name go together and the lists stay
    // aligned. The pre-roll has no entry in them and takes nothing away.
    EXPECT_EQ(controller->middleSlots(), (std::vector<double> { 900, 300, 300 }));
    EXPECT_EQ(controller->names(), (std::vector<std::string> { "c", "b", "d" }));
}

TEST_F(CRVNVideoPlayerAdRequestTest, RepliesWithoutAPreRollAreRepeatedTwiceThenTheContentPlays)
{
    for (double position : { 100.0, 200.0, 300.0 })
        addReply(replyWith({ { "m" + std::to_string(static_cast<int>(position)), "midroll", position } }));
    wrapper.setFreeWheelCShow("QMS100");
    auto controller = make();
    controller->submitAdRequestWithVideoAssetId("QM1001", 1200, "0");
    ASSERT_TRUE(loop.runUntil([&] { return controller->moviesPlayed > 0; }));
    // One more second of simulated time gives a fourth request or a second start of the content
    // the chance to show up before the counts are read.
    loop.runFor(1);

    EXPECT_EQ(submits(), 3);
    EXPECT_EQ(controller->moviesPlayed, 1);
    // Each reply replaces the cue points of the one before: m100 and m200 are gone and the third
    // reply's m300 remains, rather than a list of 300, 200 and 100.
    EXPECT_EQ(controller->middleSlots(), (std::vector<double> { 300 }));
    EXPECT_EQ(controller->names(), (std::vector<std::string> { "m300" }));
    EXPECT_TRUE(controller->temporalSlots().empty());
    EXPECT_EQ(telemetryHolding("000-0900-603"), 0);
}

TEST_F(CRVNVideoPlayerAdRequestTest, AReplyAfterBackIsReportedOnceAndNothingPlays)
{
    addReply(replyWith({ { "pre", "preroll", 0 } }));
    wrapper.setFreeWheelCShow("QMS100");
    auto controller = make();
    controller->submitAdRequestWithVideoAssetId("QM1001", 1200, "0");
    // Dismissed while a cast goes on: the session is not cleaned up, so the reply still arrives.
    controller->setBackButtonClicked(true);
    ASSERT_TRUE(loop.runUntil([&] { return telemetryHolding("000-0900-603") > 0; }));
    loop.runFor(11);

    EXPECT_EQ(telemetryHolding("000-0900-603"), 1);
    EXPECT_EQ(controller->moviesPlayed, 0);
    EXPECT_EQ(submits(), 1);

    // A full back cleans the ads up: the reply is not heard at all.
    addReply(replyWith({ { "pre", "preroll", 0 } }));
    auto left = make();
    left->submitAdRequestWithVideoAssetId("QM1001", 1200, "0");
    left->setShouldAutoDismiss(true);
    left->didBackButtonClicked();
    loop.runFor(11);
    // The count covers the whole test, so this 1 is still the first controller's report and the
    // second controller added none.
    EXPECT_EQ(telemetryHolding("000-0900-603"), 1);
    EXPECT_EQ(left->moviesPlayed, 0);
}

TEST_F(CRVNVideoPlayerAdRequestTest, AnAdErrorWithoutACurrentSlotReportsNoAdDetails)
{
    auto controller = make();
    controller->setFreewheelAdId("QM1001");
    // Replaced at each ad event by the observer, which captures it by reference. The cast gives
    // null if an event carries another kind of record, and the assertion after the first error
    // then stops the test.
    std::shared_ptr<const CRVNAdTrackData> reported;
    auto token = fnd::NotificationCenter::defaultCenter().addObserverForName(kAD_TRACKABLE_EVENT_NOTIFICATION, nullptr,
        [&](const fnd::Notification& note) {
            reported = std::dynamic_pointer_cast<const CRVNAdTrackData>(CRVNTrackableEventDispatcher::trackDataFromUserInfo(note.userInfo));
        });
    // Called directly with a hand-made notification, so no request or reply is involved. The error
    // text travels in the user info, and without a current slot the report falls back to zero or
    // absent values.
    controller->onAdError({ std::string(sdk::kAdRendererEventNotification), nullptr,
        { { "event", sdk::kAdEventError }, { "errorInfo", "rendition failed" } } });

    ASSERT_TRUE(reported);
    EXPECT_EQ(reported->adDuration(), 0);
    EXPECT_FALSE(reported->adId());
    EXPECT_FALSE(reported->adURL());
    EXPECT_EQ(reported->size(), 0);
    EXPECT_EQ(reported->assetId(), "QM1001");
    EXPECT_EQ(reported->errorMessage(), std::optional<std::string>("rendition failed"));
    EXPECT_TRUE(controller->addErrorFired());
    EXPECT_EQ(telemetryHolding("000-0900-603"), 1);

    // With an ad playing: its id, media URL and size in megabytes, and the slot's duration.
    auto slot = std::make_shared<PlayingSlot>(std::make_shared<PlayingAd>(sdk::AdRendition { 1, "https://ads/a.ts", 5242880, "video/mp2t" }));
    controller->setCurrentSlot(slot);
    controller->onAdError({ std::string(sdk::kAdRendererEventNotification), nullptr, nlohmann::json::object() });
    ASSERT_TRUE(reported);
    EXPECT_EQ(reported->adDuration(), 30);
    EXPECT_EQ(reported->adId(), std::optional<std::string>("77"));
    EXPECT_EQ(reported->adURL(), std::optional<std::string>("https://ads/a.ts"));
    // 5242880 bytes divided by 1024 * 1024 is 5.
    EXPECT_EQ(reported->size(), 5.0);
    // The second notification has an empty user info, so its report has no message and must not
    // keep the one from the first error.
    EXPECT_FALSE(reported->errorMessage());
    EXPECT_EQ(telemetryHolding("000-0900-603"), 2);
}
