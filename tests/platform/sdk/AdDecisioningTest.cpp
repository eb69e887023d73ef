// The ad decisioning client against the local ad server (and a test server of its own where a reply
// must be broken), on the manual clock: the slots decided for a catalogue video, the time-out, replies
// that cannot be used, and slots played by the AV engine with their renderer events and
// notifications.
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/sdk/AdDecisioning.h"
#include "platform/sdk/AdReply.h"
#include "platform/ui/Application.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/TestHttpServer.h"
#include "tools/local_services/LocalServices.h"

#include <gtest/gtest.h>

namespace {

using sdk::AdTimePositionClass;

// One notification of a context, with the clock time it arrived at.
struct Seen {
    std::string name; // the renderer event's name for renderer events
    // Seconds on the manual clock, comparable with seconds() in the fixture, so the difference of
    // two entries is exact playing time, not the time the test took.
    double at = 0;
    nlohmann::json info;
};

// Gives each test its own local services and a manager pointed at their ad server. Contexts made
// by videoContext() are observed from the start, and what they post collects in seen, which the
// tests both wait on and compare.
class AdDecisioningTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto started = qmlocal::LocalServices::start({});
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // server.
        ASSERT_TRUE(started.ok()) << started.error().localizedDescription();
        services = std::move(started).value();
        manager = sdk::AdManager::create();
        manager->setNetworkId(123456);
        // As the configuration gives it: host and port, without a scheme.
        const std::string origin = services->origin(qmlocal::Service::Ads);
        // In an http origin the separator is found at index 4, so substr(7) leaves the host and
        // port.
        manager->setServerURL(origin.substr(origin.find("://") + 3));
    }

    double seconds() const { return fnd::toSeconds(loop.now().time_since_epoch()); }

    // Records every notification of the context, in order.
    void observe(const std::shared_ptr<sdk::AdContext>& context)
    {
        // The context's address is the sender filter, so notifications of other contexts are not
        // recorded under this observation. Any context a test makes without videoContext() has to
        // be passed here before its request is submitted.
        for (auto name : { sdk::kAdRequestCompleteNotification, sdk::kAdSlotEndedNotification, sdk::kAdContentPauseRequestNotification,
                 sdk::kAdContentResumeRequestNotification, sdk::kAdRendererEventNotification }) {
            tokens.push_back(fnd::NotificationCenter::defaultCenter().addObserverForName(name, context.get(), [this](const fnd::Notification& n) {
                // Renderer events share one notification name and carry their own in userInfo.
                // Unpacking it here lets tests look for "defaultImpression" or "adEnd" just as
                // they look for a notification name; an event without a name shows up as "?".
                std::string label = n.name == sdk::kAdRendererEventNotification ? n.userInfo.value("event", "?") : n.name;
                seen.push_back({ label, seconds(), n.userInfo });
            }));
        }
    }
    // Searches everything recorded so far, so a test that waits for a second occurrence must clear
    // seen first. Otherwise the wait ends at once on the old entry.
    bool saw(std::string_view name) const
    {
        return std::any_of(seen.begin(), seen.end(), [&](const Seen& s) { return s.name == name; });
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> list;
        for (const auto& s : seen)
            list.push_back(s.name);
        return list;
    }

    // Prepares a context up to, but not including, the request. It is observed before it is
    // returned, so the completion cannot arrive unrecorded. The duration is in seconds and bounds
    // where mid-rolls can fall.
    std::shared_ptr<sdk::AdContext> videoContext(const std::string& assetId, double duration)
    {
        auto context = manager->newContext();
        context->setProfile("123456:test_profile", std::nullopt, std::nullopt, std::nullopt);
        context->setVideoAsset(assetId, 0, duration, 0, std::nullopt, true, 0, 0, "0");
        context->setVideoDisplayBase(base);
        observe(context);
        return context;
    }
    // Submits the request and runs until it has completed.
    void submit(const std::shared_ptr<sdk::AdContext>& context, double timeout = 10)
    {
        // The timeout is in seconds of the manual clock, which moves as the loop runs; a wait of
        // 10 s need not take that long in real time.
        context->submitRequest(timeout);
        ASSERT_TRUE(loop.runUntil([&] { return saw(sdk::kAdRequestCompleteNotification); }));
    }

    // Declared first, so it is built before the services, manager and view and destroyed after
    // them.
    fnd::testing::ManualRunLoop loop;
    std::unique_ptr<qmlocal::LocalServices> services;
    std::shared_ptr<sdk::AdManager> manager;
    // The view that ads are shown over; tests count its subviews to see whether an ad is on
    // screen.
    std::shared_ptr<ui::View> base = std::make_shared<ui::View>(gfx::Rect { 0, 0, 667, 375 });
    std::vector<fnd::NotificationToken> tokens;
    std::vector<Seen> seen;
};

// Reduces slots to their start times in the order given, so that one comparison checks both the
// number of slots and their order.
std::vector<double> positions(const std::vector<std::shared_ptr<sdk::AdSlot>>& slots)
{
    std::vector<double> list;
    for (const auto& slot : slots)
        list.push_back(slot->timePosition());
    return list;
}

TEST_F(AdDecisioningTest, CatalogueVideoGetsAPreRollOfTwoAdsMidRollsEvery600SecondsAndAPostRoll)
{
    auto context = videoContext("QZVT1001", 2580);
    context->addKeyValue("auth", "1");
    submit(context);

    // The fallback is the opposite of what is expected, so a notification lacking "success" fails
    // the check instead of passing it. The failure tests use true as the fallback for the same
    // reason.
    ASSERT_EQ(seen.front().info.value("success", false), true) << seen.front().info.dump();
    auto preRolls = context->slotsByTimePositionClass(AdTimePositionClass::PreRoll);
    ASSERT_EQ(preRolls.size(), 1u);
    const auto& ads = preRolls[0]->adInstances();
    ASSERT_EQ(ads.size(), 2u);
    EXPECT_EQ(ads[0]->duration(), 15);
    EXPECT_EQ(ads[1]->duration(), 10);
    // The slot's total is the sum of its ads: 15 + 10 = 25.
    EXPECT_EQ(preRolls[0]->totalDuration(), 25);
    EXPECT_NE(ads[0]->uniqueId(), ads[1]->uniqueId());
    ASSERT_TRUE(ads[0]->primaryCreativeRendition());
    EXPECT_EQ(ads[0]->primaryCreativeRendition()->mimeType, "application/x-mpegURL");
    EXPECT_TRUE(ads[0]->primaryCreativeRendition()->description().starts_with(
        "id= " + std::to_string(ads[0]->primaryCreativeRendition()->id) + "; "));
    EXPECT_EQ(ads[0]->clickThroughURLs().size(), 1u);

    // The video lasts 2580 s, so multiples of 600 fit up to 2400; the next, 3000, would lie past
    // its end.
    EXPECT_EQ(positions(context->slotsByTimePositionClass(AdTimePositionClass::MidRoll)), (std::vector<double> { 600, 1200, 1800, 2400 }));
    for (const auto& midRoll : context->slotsByTimePositionClass(AdTimePositionClass::MidRoll)) {
        ASSERT_EQ(midRoll->adInstances().size(), 1u);
        EXPECT_EQ(midRoll->adInstances()[0]->duration(), 15);
        // Comparing shared pointers compares identity, so the lookup must return the very slot
        // from the list, not an equal copy.
        EXPECT_EQ(context->slotByCustomId(midRoll->customId()), midRoll);
    }
    auto postRolls = context->slotsByTimePositionClass(AdTimePositionClass::PostRoll);
    ASSERT_EQ(postRolls.size(), 1u);
    EXPECT_EQ(postRolls[0]->totalDuration(), 10);
    ASSERT_TRUE(context->transactionId());
    EXPECT_TRUE(context->transactionId()->starts_with("qmad-"));
    EXPECT_GT(context->replySize(), 0u);
    EXPECT_EQ(seen.size(), 1u); // nothing but the completion
}

TEST_F(AdDecisioningTest, VideoWithoutAPreRollAndSiteSectionRequestGetTheirOwnSlots)
{
    auto shortForm = videoContext("QZVT1901", 184);
    submit(shortForm);
    EXPECT_TRUE(shortForm->slotsByTimePositionClass(AdTimePositionClass::PreRoll).empty());
    EXPECT_TRUE(shortForm->slotsByTimePositionClass(AdTimePositionClass::MidRoll).empty()); // shorter than 600 s
    EXPECT_EQ(shortForm->slotsByTimePositionClass(AdTimePositionClass::PostRoll).size(), 1u);

    // The short video's completion is still recorded; unless it is removed, submit() below would
    // return before the sponsor's request has completed.
    seen.clear();
    auto sponsor = manager->newContext();
    observe(sponsor);
    sponsor->setSiteSection("watchapp_iphone_QMS100", 0, 0, 123456, "0");
    // The slot is declared by the client under its own id, before the request. The 124 by 28 given
    // here comes back as the size of the slot's base view.
    sponsor->addSiteSectionNonTemporalSlot("kNonTemporalSlotId", std::nullopt, 124, 28, std::nullopt, false, 0, std::nullopt, std::nullopt, {});
    submit(sponsor, 5);
    auto slot = sponsor->slotByCustomId("kNonTemporalSlotId");
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->timePositionClass(), AdTimePositionClass::Display);
    ASSERT_TRUE(slot->slotBase());
    EXPECT_EQ(slot->slotBase()->bounds().size, (gfx::Size { 124, 28 }));
    // This context was given no display base, so the image has to appear inside the slot's own
    // base view.
    slot->play();
    ASSERT_TRUE(loop.runUntil([&] { return saw(sdk::kAdEventDefaultImpression); }));
    EXPECT_EQ(slot->slotBase()->subviews().size(), 1u); // the sponsor's image
}

TEST_F(AdDecisioningTest, ServerThatNeverAnswersCompletesWithNoSlotsAtTheTimeOut)
{
    qmtest::TestHttpServer silent;
    qmtest::TestHttpReply never;
    never.neverAnswers = true;
    // The route exists and accepts the request but sends nothing back, so the time-out is what
    // must end it.
    silent.reply("POST", "/ad/request", never);
    manager->setServerURL(silent.baseURL());
    auto context = videoContext("QZVT1001", 2580);
    const double start = seconds();
    context->submitRequest(10);
    // Stops just short of the 10 s limit to show that nothing completes early; the next 0.1 s
    // reaches the limit.
    loop.runFor(9.9);
    EXPECT_TRUE(seen.empty());
    loop.runFor(0.1);
    // A limit of zero seconds grants no further clock time: the completion must be due at this
    // very moment, which the check of exactly 10 s then confirms.
    ASSERT_TRUE(loop.runUntil([&] { return !seen.empty(); }, std::chrono::seconds(0)));
    EXPECT_DOUBLE_EQ(seen[0].at - start, 10);
    EXPECT_EQ(seen[0].info.value("success", true), false);
    EXPECT_TRUE(seen[0].info.contains("error"));
    EXPECT_TRUE(context->slotsByTimePositionClass(AdTimePositionClass::PreRoll).empty());
    // Well past the limit, neither the time-out nor the abandoned request may complete the context
    // again.
    loop.runFor(30);
    EXPECT_EQ(seen.size(), 1u); // completed once
}

TEST_F(AdDecisioningTest, ReplyThatIsNotWhatItShouldBeCompletesWithAnError)
{
    qmtest::TestHttpServer broken;
    broken.reply("POST", "/ad/request", qmtest::TestHttpReply::text("not json", "application/json"));
    // This body is valid JSON, so the refusal comes from the 503 status or the missing reply
    // fields. It also shows that a path in the server URL is kept, since /ad/request is appended
    // to /fails.
    broken.reply("POST", "/fails/ad/request", qmtest::TestHttpReply::json({ { "error", "down" } }, 503));
    for (const std::string& server : { broken.baseURL(), broken.url("/fails") }) {
        SCOPED_TRACE(server);
        // Without this the second round would find the first round's completion and check that at
        // seen[0].
        seen.clear();
        manager->setServerURL(server);
        auto context = videoContext("QZVT1001", 2580);
        submit(context);
        EXPECT_EQ(seen[0].info.value("success", true), false);
        EXPECT_FALSE(seen[0].info.value("error", "").empty());
        EXPECT_TRUE(context->slotsByTimePositionClass(AdTimePositionClass::PreRoll).empty());
        EXPECT_FALSE(context->transactionId());
    }
    // The second round posted to /fails/ad/request, so the last request on this path is the first
    // round's.
    EXPECT_EQ(broken.lastRequest("/ad/request").header("Content-Type"), "application/json");
    auto posted = nlohmann::json::parse(broken.lastRequest("/ad/request").body);
    EXPECT_EQ(posted["video_asset"]["id"], "QZVT1001");
    EXPECT_EQ(posted["network_id"], 123456);
}

TEST_F(AdDecisioningTest, PreRollPlaysItsAdsOneAfterAnotherOverTheDisplayBase)
{
    auto context = videoContext("QZVT1001", 2580);
    submit(context);
    auto slot = context->slotsByTimePositionClass(AdTimePositionClass::PreRoll).at(0);
    // Drops the request's completion, so the indices into seen further down count from the start
    // of playback.
    seen.clear();
    const double start = seconds();
    EXPECT_FALSE(slot->currentAdInstance());
    slot->play();
    ASSERT_TRUE(loop.runUntil([&] { return saw(sdk::kAdEventDefaultImpression); }));
    EXPECT_EQ(slot->currentAdInstance(), slot->adInstances()[0]);
    ASSERT_EQ(base->subviews().size(), 1u);
    EXPECT_EQ(base->subviews()[0]->className(), "AdPictureView");
    loop.runFor(5);
    // The impression marks the start of the first ad, so 5 s later the playhead stands near 5. The
    // small tolerance covers the engine's time steps.
    EXPECT_NEAR(slot->playheadTime(), 5, 0.01);

    ASSERT_TRUE(loop.runUntil([&] { return saw(sdk::kAdSlotEndedNotification); }));
    // Buffering is reported once, ahead of the first ad; the second follows without it. The
    // entries sit at indices 0 to 6, which makes 4 the second impression and 5 the second adEnd.
    EXPECT_EQ(names(), (std::vector<std::string> { "bufferingStart", "bufferingEnd", "defaultImpression", "adEnd", "defaultImpression", "adEnd",
                           std::string(sdk::kAdSlotEndedNotification) }));
    // The start was taken before play(), so buffering must cost no clock time: 15 s and 10 s of
    // ads end the slot at exactly 25.
    EXPECT_DOUBLE_EQ(seen.back().at - start, 25);
    EXPECT_EQ(seen.back().info["customId"], slot->customId());
    EXPECT_DOUBLE_EQ(seen[5].at - start, 25); // the second ad's end
    EXPECT_DOUBLE_EQ(seen[4].at - start, 15); // the second ad's start
    EXPECT_FALSE(slot->currentAdInstance());
    // A finished ad keeps its last playhead, here its full 10 s, even though the slot no longer
    // has a current ad.
    EXPECT_EQ(slot->adInstances()[1]->playheadTime(), 10);
    // Runs whatever is still queued at the slot's end before checking that the ad's view has left
    // the base.
    loop.runUntilIdle();
    EXPECT_TRUE(base->subviews().empty());
}

// A click on a playing ad opens the advertiser's page over the screen given to the manager; the ad
// stands still (as the player asks when the page opens) until the viewer closes the page, then goes
// on. With no screen on which the page could show, no page opens and the ad plays on.
TEST_F(AdDecisioningTest, AnAdsClickOpensTheAdvertisersPageAndTheAdGoesOnOnceItCloses)
{
    // The application object is shared by the whole process, so it is reset before the window is
    // made and again at the end, to keep this test's screen from reaching others.
    ui::Application::sharedApplication().reset();
    auto window = ui::Window::create({ 0, 0, 667, 375 });
    auto screen = std::make_shared<ui::ViewController>();
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    loop.runFor(0.1);
    std::vector<std::shared_ptr<sdk::AdContext>> contexts; // held, so that no context takes an earlier one's address
    for (const bool withScreen : { false, true }) {
        SCOPED_TRACE(withScreen ? "a screen to show the page on" : "no screen");
        // An empty weak pointer stands for no screen. In the other round the pointer stays valid
        // because the test itself holds the view controller.
        manager->setCurrentViewController(withScreen ? std::weak_ptr<ui::ViewController>(screen) : std::weak_ptr<ui::ViewController>());
        seen.clear();
        auto context = contexts.emplace_back(videoContext("QZVT1001", 2580));
        std::vector<std::string> pages;
        for (auto name : { sdk::kAdInAppViewOpenNotification, sdk::kAdInAppViewCloseNotification }) {
            // The name is captured by value, because the loop variable is gone by the time the
            // observer runs; the context and the page list are still alive during the round.
            tokens.push_back(fnd::NotificationCenter::defaultCenter().addObserverForName(name, context.get(), [&, name](const fnd::Notification&) {
                pages.emplace_back(name);
                // Takes the player's part: opening the page does not stop the ad by itself, the
                // pause asked for here does, and closing needs the matching resume.
                if (name == sdk::kAdInAppViewOpenNotification)
                    context->requestTimelinePause();
                else
                    context->requestTimelineResume();
            }));
        }
        submit(context);
        auto slot = context->slotsByTimePositionClass(AdTimePositionClass::PreRoll).at(0);
        slot->play();
        ASSERT_TRUE(loop.runUntil([&] { return saw(sdk::kAdEventDefaultImpression); }));
        loop.runFor(2);
        // About 2 s into a first ad of 15 s. The 5 s run that follows stays inside that ad, so
        // playhead changes come from playing or pausing, not from moving to the next ad.
        const double clicked = slot->playheadTime();
        slot->currentAdInstance()->defaultClick();
        loop.runFor(5);
        if (!withScreen) {
            EXPECT_TRUE(pages.empty());
            // Of the 5 s that ran, at least 4 must show on the playhead; a paused ad would stay
            // near the click.
            EXPECT_GE(slot->playheadTime(), clicked + 4) << "the ad played on";
            continue;
        }
        EXPECT_EQ(pages, std::vector<std::string> { std::string(sdk::kAdInAppViewOpenNotification) });
        ASSERT_TRUE(screen->presentedViewController());
        EXPECT_TRUE(ui::TestDriver::findViewWithAccessibilityIdentifier(sdk::kAdInAppViewPageIdentifier));
        // Allows half a second for the pause to take hold, far less than the 5 s that have passed.
        EXPECT_LT(slot->playheadTime(), clicked + 0.5) << "the ad stands still while its page is open";

        ui::TestDriver driver;
        ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier(sdk::kAdInAppViewCloseIdentifier)) << driver.lastError();
        loop.runFor(3);
        EXPECT_FALSE(screen->presentedViewController());
        EXPECT_EQ(pages, (std::vector<std::string> { std::string(sdk::kAdInAppViewOpenNotification), std::string(sdk::kAdInAppViewCloseNotification) }));
        // The loop ran 3 s after the tap, which leaves up to a second for the page to close and
        // the ad to resume.
        EXPECT_GT(slot->playheadTime(), clicked + 2) << "the ad went on";
    }
    ui::Application::sharedApplication().reset();
}

TEST_F(AdDecisioningTest, MidRollAsksForTheContentPauseAndResumeAndPlaysOnPastAFailedRendition)
{
    const std::string ads = services->origin(qmlocal::Service::Ads);
    // Builds one ad of the reply. The id serves for both the ad and its rendition, and the clip
    // name becomes a playlist on the local ad server.
    auto ad = [&](int id, const std::string& clip) {
        return nlohmann::json { { "unique_id", id }, { "creative_id", 7 }, { "duration", 10 },
            { "rendition", { { "id", id }, { "url", ads + "/ads/" + clip + ".m3u8" }, { "bytes", 1000 }, { "mime_type", "video/mp2t" } } } };
    };
    qmtest::TestHttpServer server;
    // A hand-written reply makes the failure certain: a single mid-roll at 300 s whose first ad
    // names a missing clip and whose second is a real ad of 10 s.
    server.reply("POST", "/ad/request",
        qmtest::TestHttpReply::json({ { "transaction_id", "t-1" },
            { "slots", { { { "custom_id", "mid" }, { "time_position_class", "midroll" }, { "time_position", 300 },
                           { "ads", { ad(1, "no-such-creative"), ad(2, "tidewater-bank-10") } } } } } }));
    manager->setServerURL(server.baseURL());
    auto context = videoContext("QZVT1001", 2580);
    submit(context);
    auto slot = context->slotByCustomId("mid");
    ASSERT_TRUE(slot);
    seen.clear();
    slot->play();
    ASSERT_TRUE(loop.runUntil([&] { return saw(sdk::kAdSlotEndedNotification); }));

    std::vector<std::string> order;
    for (const auto& s : seen) {
        // Buffering events are left out, so the comparison holds however often the engine reports
        // them.
        if (s.name != sdk::kAdEventBufferingStart && s.name != sdk::kAdEventBufferingEnd)
            order.push_back(s.name);
    }
    // The failed ad gives an error with neither an impression nor an adEnd. The pause request
    // comes before any ad is tried, and the resume request after the last one but before the slot
    // reports its end.
    EXPECT_EQ(order, (std::vector<std::string> { std::string(sdk::kAdContentPauseRequestNotification), "error", "defaultImpression", "adEnd",
                         std::string(sdk::kAdContentResumeRequestNotification), std::string(sdk::kAdSlotEndedNotification) }));
    auto error = std::find_if(seen.begin(), seen.end(), [](const Seen& s) { return s.name == "error"; });
    EXPECT_FALSE(error->info.value("errorInfo", "").empty());
}

// An ad whose stream is cut off before its end (read as a live window that never moves), names an
// absurd duration or never stops sending its playlist is given up within bounded time: an error,
// and the break goes on to the next ad and ends.
TEST_F(AdDecisioningTest, AHostileAdIsGivenUpInBoundedTimeAndTheBreakGoesOn)
{
    const std::string ads = services->origin(qmlocal::Service::Ads);
    qmtest::TestHttpServer server;
    auto endless = qmtest::TestHttpReply::text("", "application/vnd.apple.mpegurl");
    endless.endless = true;
    // The first playlist has no end marker, so a player takes it for a live stream and keeps
    // asking for more. The second is complete but gives its segment a length of 1e300 s, and the
    // third never finishes arriving.
    const std::vector<std::pair<const char*, qmtest::TestHttpReply>> renditions {
        { "cut off",
            qmtest::TestHttpReply::text("#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXTINF:6,\n" + ads + "/ads/tidewater-bank-10/0.ts\n",
                "application/vnd.apple.mpegurl") },
        { "absurd", qmtest::TestHttpReply::text("#EXTM3U\n#EXTINF:1e300,\n" + ads + "/ads/tidewater-bank-10/0.ts\n#EXT-X-ENDLIST\n",
                        "application/vnd.apple.mpegurl") },
        { "endless", endless },
    };
    std::vector<std::shared_ptr<sdk::AdContext>> contexts; // alive to the end: the observers know them by address
    for (const auto& [name, reply] : renditions) {
        SCOPED_TRACE(name);
        server.reply("GET", std::string("/hostile/") + name + ".m3u8", reply);
        auto ad = [&](int id, const std::string& url) {
            return nlohmann::json { { "unique_id", id }, { "creative_id", 7 }, { "duration", 10 },
                { "rendition", { { "id", id }, { "url", url }, { "bytes", 1000 }, { "mime_type", "video/mp2t" } } } };
        };
        // Set anew each round so that the first ad points at this round's playlist. The second ad
        // is always the good one, which proves that the break carries on.
        server.reply("POST", "/ad/request",
            qmtest::TestHttpReply::json({ { "transaction_id", "t-1" },
                { "slots", { { { "custom_id", "pre" }, { "time_position_class", "preroll" }, { "time_position", 0 },
                               { "ads", { ad(1, server.url(std::string("/hostile/") + name + ".m3u8")), ad(2, ads + "/ads/tidewater-bank-10.m3u8") } } } } } }));
        manager->setServerURL(server.baseURL());
        // The previous round's slot end would otherwise satisfy the wait below immediately.
        seen.clear();
        auto context = contexts.emplace_back(videoContext("QM1001", 2580));
        submit(context);
        auto slot = context->slotByCustomId("pre");
        ASSERT_TRUE(slot);
        const double start = seconds();
        slot->play();
        // The wait may last 120 s, twice the bound checked next, so an ad given up too late still
        // fails on its time. The cut-off case adds up to 6 + 24 + 10 = 40 s.
        ASSERT_TRUE(loop.runUntil([&] { return saw(sdk::kAdSlotEndedNotification); }, std::chrono::seconds(120)));
        // The cut-off ad plays its 6 s and waits four target durations (24 s); the second plays its 10 s.
        EXPECT_LT(seconds() - start, 60);
        std::vector<std::string> order;
        for (const auto& s : seen) {
            if (s.name == "error" || s.name == "adEnd")
                order.push_back(s.name);
        }
        // One entry per ad: the bad one must end in an error without an adEnd, the good one in an
        // adEnd without an error.
        EXPECT_EQ(order, (std::vector<std::string> { "error", "adEnd" }));
    }
}

TEST(AdReplyTest, RefusesAReplyThatDiffersFromItsFormAnywhere)
{
    const nlohmann::json good = { { "transaction_id", "t" },
        { "slots",
            { { { "custom_id", "a" }, { "time_position_class", "preroll" }, { "time_position", 0 },
                { "ads",
                    { { { "unique_id", 1 }, { "creative_id", 2 }, { "duration", 15 }, { "click_through", "https://example.com/x" },
                        { "rendition", { { "id", 3 }, { "url", "http://127.0.0.1/a.m3u8" }, { "bytes", 10 }, { "mime_type", "video/mp4" } } } } } } } } } };
    // The unspoiled reply has to be read first; if it were refused, the refusals below would prove
    // nothing about the single change each case makes.
    auto read = sdk::parseAdReply(good.dump());
    ASSERT_TRUE(read.ok()) << read.error().localizedDescription();
    EXPECT_EQ(read.value().slots.at(0).ads.at(0).rendition->description(), "id= 3; url= http://127.0.0.1/a.m3u8; bytes= 10; mimeType= video/mp4");

    struct Case {
        const char* what;
        // Edits the reply in place, changing one thing and leaving the rest valid.
        std::function<void(nlohmann::json&)> spoil;
    };
    const Case cases[] {
        { "no transaction id", [](nlohmann::json& r) { r.erase("transaction_id"); } },
        { "slots not a list", [](nlohmann::json& r) { r["slots"] = "x"; } },
        { "unknown class", [](nlohmann::json& r) { r["slots"][0]["time_position_class"] = "overlay"; } },
        { "negative position", [](nlohmann::json& r) { r["slots"][0]["time_position"] = -1; } },
        { "repeated custom id", [](nlohmann::json& r) { r["slots"].push_back(r["slots"][0]); } },
        { "fractional unique id", [](nlohmann::json& r) { r["slots"][0]["ads"][0]["unique_id"] = 1.5; } },
        { "duration as text", [](nlohmann::json& r) { r["slots"][0]["ads"][0]["duration"] = "15"; } },
        { "rendition of another scheme", [](nlohmann::json& r) { r["slots"][0]["ads"][0]["rendition"]["url"] = "file:///etc/passwd"; } },
        { "click-through of another scheme", [](nlohmann::json& r) { r["slots"][0]["ads"][0]["click_through"] = "javascript:x"; } },
        { "negative bytes", [](nlohmann::json& r) { r["slots"][0]["ads"][0]["rendition"]["bytes"] = -4; } },
    };
    for (const auto& test : cases) {
        // A fresh copy for each case, so that earlier damage does not cause a later refusal.
        auto spoiled = good;
        test.spoil(spoiled);
        auto result = sdk::parseAdReply(spoiled.dump());
        EXPECT_FALSE(result.ok()) << test.what;
    }
    // An identifier of megabytes is none: the slot is refused as malformed, saying why; one of the
    // largest size an identifier may have is read.
    auto oversized = good;
    // 7 << 20 is 7 × 1048576 = 7340032, the byte count the message is expected to name.
    oversized["slots"][0]["custom_id"] = std::string(7 << 20, 'c');
    auto refused = sdk::parseAdReply(oversized.dump());
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().localizedDescription().find("is malformed: its \"custom_id\" has 7340032 bytes, more than the 1024"),
        std::string::npos)
        << refused.error().localizedDescription();
    auto largest = good;
    // The limit is inclusive: exactly 1024 bytes are still read.
    largest["slots"][0]["custom_id"] = std::string(1024, 'c');
    EXPECT_TRUE(sdk::parseAdReply(largest.dump()).ok());
    // Beyond text that is not JSON, these include valid JSON of the wrong shape: a list in place
    // of the object, and a slot that is a number.
    for (std::string_view body : { "", "not json", "[]", "{\"transaction_id\":\"t\",\"slots\":[1]}" })
        EXPECT_FALSE(sdk::parseAdReply(body).ok()) << body;
}

} // namespace
