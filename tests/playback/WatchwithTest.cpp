/*
 * Runs the ad-state store, the page's script interface and the web overlay against a local HTTP
 * server, with a run loop that the tests turn by hand. The ad tests put a record in the user
 * defaults, or let a refresh fetch one, and then read it back through the overlay's key-values and
 * the page's analytics data. The overlay tests load a small page whose script calls back into the
 * native interface, so control passes from native code to the page and back. User defaults, device
 * settings and the targeting service are shared by the whole process, so the fixtures set them
 * again before a test.
 */
#include "playback/ActiveArea.h"
#include "playback/CommercialBreakPattern.h"
#include "playback/JSInterface.h"
#include "playback/ReducedAds.h"
#include "playback/Watchwith.h"
#include "playback/WwUIWebView.h"

#include "support/TestHttpServer.h"
#include "platform/av/Player.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* kAdvertisingId = "6D92078A-8246-4BA4-AE5B-76104861E7DC";
using Context = std::map<std::string, std::string>;

// Arrays inside each other, `depth` deep.
std::string nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Writes a record with no dates; the last two arguments are the expiration and the time of the
// last update, in that order. Storing replaces the record before it, so a test can call this in a
// loop without clearing anything.
void store(std::optional<std::string> group, nlohmann::json adState)
{
    ReducedAds::storeReducedAdsState(ReducedAds(std::move(group), std::move(adState), std::nullopt, std::nullopt));
}

class ReducedAdsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(kReducedAdsKey); // what earlier tests stored
        fnd::UserDefaults::resetForTesting();
        // The identifier is also the last part of the path a refresh asks for, so the replies
        // below are registered under it.
        fnd::Device::currentDevice().setAdvertisingIdentifier(kAdvertisingId, /*trackingEnabled=*/true);
        // The key contains a space, so comparing the parameters in the refresh test also shows
        // that it survives the query string unchanged.
        ReducedAds::setTargetingService(server.url("/targeting/"), "s3cret key");
    }
    // The device object is shared, so the identifier and the tracking flag must not reach the next
    // test.
    void TearDown() override { fnd::Device::currentDevice().reset(); }

    // Refreshes and answers what the callback got.
    std::optional<fnd::Error> refresh()
    {
        // Two layers: the outer optional says whether the callback has run, the inner one holds
        // its error or nothing on success. A callback that never comes would otherwise look like a
        // success in the returned value, so the expectation on the loop is what tells the two
        // apart.
        std::optional<std::optional<fnd::Error>> got;
        ReducedAds::updateReducedAds([&](std::optional<fnd::Error> error) { got = std::move(error); });
        EXPECT_TRUE(loop.runUntil([&] { return got.has_value(); }));
        return got.value_or(std::nullopt);
    }

    fnd::testing::ManualRunLoop loop;
    qmtest::TestHttpServer server;
};

TEST_F(ReducedAdsTest, TheKeyValuesFollowThePatternDecision)
{
    auto& overlay = Watchwith::sharedInstance();
    // Nothing stored: the default record.
    EXPECT_EQ(overlay.getFreewheelContext("AB", false), (Context { { "reduced", "0" } }));

    // A missing `cbp` means that the context must not contain the key at all. The rows show that
    // group "3" lets the pattern through even with state 0, group "1" needs a state other than 0,
    // group "0" is refused with state 1, and a record without a group passes with state 1.
    // Exclusion wins over a group that would pass.
    struct Case {
        std::optional<std::string> pattern;
        bool excluded;
        std::optional<std::string> group;
        nlohmann::json adState;
        std::optional<std::string> cbp;
    };
    const Case cases[] = {
        { "AB", false, "3", 0, "AB" },
        { "AB", false, "1", 1, "AB" },
        { "AB", false, "1", 0, std::nullopt },
        { "AB", false, "0", 1, std::nullopt },
        { "AB", true, "3", 1, std::nullopt },
        { std::nullopt, false, "3", 1, std::nullopt },
        { "", false, "3", 1, std::nullopt }, // passes, but an empty pattern is left out
        { "AB", false, std::nullopt, 1, "AB" },
        { "AB", false, std::nullopt, true, "AB" },
        { "AB", false, "03", 0, std::nullopt }, // groups compare as exact strings
    };
    for (const auto& c : cases) {
        store(c.group, c.adState);
        // A number is reported as its JSON text, while the boolean true is reported as "1". The
        // only boolean in the table is true, so this shortcut covers no false state.
        Context expected { { "reduced", c.adState.is_boolean() ? "1" : c.adState.dump() } };
        if (c.group)
            expected["t_grp"] = *c.group;
        if (c.cbp)
            expected["cbp"] = *c.cbp;
        EXPECT_EQ(overlay.getFreewheelContext(c.pattern, c.excluded), expected) << c.pattern.value_or("nil") << " " << c.group.value_or("nil") << " " << c.adState;
        // The decision function answers an empty string where the context leaves the key out, so a
        // refused pattern and an empty one look the same here.
        EXPECT_EQ(CommercialBreakPattern::determineCbp(c.pattern, c.excluded, *ReducedAds::getLocalData()), c.cbp.value_or(""));
    }
}

TEST_F(ReducedAdsTest, TheStoredRecordKeepsItsFieldsAndReadsTheAdvertisingIdAfresh)
{
    // The state 1.5 separates the two readings: the text keeps "1.5" and the integer value drops
    // the fraction to 1. The two dates differ so that swapped fields would show.
    ReducedAds::storeReducedAdsState(ReducedAds("3", 1.5, fnd::Date::dateWithTimeIntervalSince1970(2000), fnd::Date::dateWithTimeIntervalSince1970(1000)));
    // Changed after the record was stored, so the restored record can only answer the new value by
    // asking the device.
    fnd::Device::currentDevice().setAdvertisingIdentifier("11111111-2222-3333-4444-555555555555", true);
    auto restored = ReducedAds::getLocalData();
    EXPECT_EQ(restored->group(), "3");
    EXPECT_EQ(restored->adStateString(), "1.5");
    EXPECT_EQ(restored->adStateIntegerValue(), 1);
    EXPECT_EQ(restored->expiration(), fnd::Date::dateWithTimeIntervalSince1970(2000));
    EXPECT_EQ(restored->lastUpdated(), fnd::Date::dateWithTimeIntervalSince1970(1000));
    EXPECT_EQ(restored->advertisingId(), "11111111-2222-3333-4444-555555555555");
    // The archive holds the five fields and never the advertising identifier.
    auto data = fnd::UserDefaults::standardUserDefaults().dataForKey(kReducedAdsKey);
    ASSERT_TRUE(data);
    const std::string text(data->begin(), data->end());
    EXPECT_EQ(text.find("-5555"), std::string::npos);
    for (const char* key : { "\"group\"", "\"reducedAds\"", "\"expiration\"", "\"lastUpdated\"", "\"created\"" })
        EXPECT_NE(text.find(key), std::string::npos) << key;
}

TEST_F(ReducedAdsTest, ARefreshStoresWhatTheServiceSays)
{
    // The service counts in milliseconds and may send a number or a numeric string: 1500 becomes
    // 1.5 seconds and "86401500" becomes 86401.5, exactly one day later.
    server.reply("GET", std::string("/targeting/") + kAdvertisingId,
        qmtest::TestHttpReply::json({ { "status", 200 }, { "group", "3" }, { "reducedAds", true }, { "currentTimestamp", 1500 }, { "expireTimestamp", "86401500" } }));
    EXPECT_EQ(refresh(), std::nullopt);
    auto request = server.lastRequest(std::string("/targeting/") + kAdvertisingId);
    // The whole parameter map is compared, so an additional query parameter fails the test as
    // well.
    EXPECT_EQ(request.params, (std::multimap<std::string, std::string> { { "key", "s3cret key" } }));
    auto state = ReducedAds::getLocalData();
    EXPECT_EQ(state->group(), "3");
    EXPECT_EQ(state->adState(), nlohmann::json(true));
    EXPECT_EQ(state->lastUpdated(), fnd::Date::dateWithTimeIntervalSince1970(1.5));
    EXPECT_EQ(state->expiration(), fnd::Date::dateWithTimeIntervalSince1970(86401.5));
    EXPECT_EQ(Watchwith::sharedInstance().getFreewheelContext("1", false), (Context { { "t_grp", "3" }, { "reduced", "1" }, { "cbp", "1" } }));
}

TEST_F(ReducedAdsTest, FailedAndEmptyRepliesKeepTheState)
{
    // No `domain` means that the refresh must report no error, and then `code` is not looked at. A
    // null `description` leaves the text unchecked. `stored` tells whether the reply's group "1"
    // must replace the seeded group "0".
    struct Case {
        const char* name;
        qmtest::TestHttpReply reply;
        std::optional<std::string> domain;
        long code;
        const char* description;
        bool stored;
    };
    // An `error` entry fails the refresh even when the status says 200, and a status without an
    // error text gives "(null)" in the description. An empty body is neither an error nor an
    // update, while an object with neither `status` nor `error` is stored. The accepted deep state
    // has 255 arrays inside the reply's own object, 256 levels in all; the refused ones are
    // 8,000,000 brackets long.
    const Case cases[] = {
        { "service error", qmtest::TestHttpReply::json({ { "status", 500 }, { "error", "x" } }, 500), std::string(fnd::kURLErrorDomain), 500, "500 x", false },
        { "error with 200", qmtest::TestHttpReply::json({ { "status", 200 }, { "error", "gone" } }), std::string(fnd::kURLErrorDomain), 200, "200 gone", false },
        { "status only", qmtest::TestHttpReply::json({ { "status", 403 } }), std::string(fnd::kURLErrorDomain), 403, "403 (null)", false },
        { "not an object", qmtest::TestHttpReply::text("not json", "text/plain"), std::string(kReducedAdsErrorDomain), kReducedAdsErrorBadReply, nullptr, false },
        { "a JSON array", qmtest::TestHttpReply::json(nlohmann::json::array({ 1 })), std::string(kReducedAdsErrorDomain), kReducedAdsErrorBadReply, nullptr, false },
        { "empty", qmtest::TestHttpReply::text("", "application/json"), std::nullopt, 0, nullptr, false },
        { "neither key", qmtest::TestHttpReply::json({ { "group", "1" } }), std::nullopt, 0, nullptr, true },
        // A state nested as deep as a document may be is kept; one nested without bound within the
        // reply's size is refused (copying it overflowed the stack), in the state or in the error.
        { "state nested to the bound", qmtest::TestHttpReply::text(R"({"group":"1","reducedAds":)" + nested(255) + "}", "application/json"),
            std::nullopt, 0, nullptr, true },
        { "state nested without bound", qmtest::TestHttpReply::text(R"({"group":"1","reducedAds":)" + nested(4000000) + "}", "application/json"),
            std::string(kReducedAdsErrorDomain), kReducedAdsErrorBadReply, nullptr, false },
        { "error nested without bound", qmtest::TestHttpReply::text(R"({"status":500,"error":)" + nested(4000000) + "}", "application/json"),
            std::string(kReducedAdsErrorDomain), kReducedAdsErrorBadReply, nullptr, false },
    };
    for (const auto& c : cases) {
        // Seeded again for each row, because the rows that store leave group "1" behind and would
        // hide a wrong write in the next row.
        store("0", 0);
        server.reply("GET", std::string("/targeting/") + kAdvertisingId, c.reply);
        auto error = refresh();
        EXPECT_EQ(error ? std::optional<std::string>(error->domain) : std::nullopt, c.domain) << c.name;
        // A mismatch in the presence of an error has already been reported by the domain
        // comparison, so this only guards the access to it.
        if (error && c.domain) {
            EXPECT_EQ(error->code, c.code) << c.name;
            if (c.description) {
                EXPECT_EQ(error->localizedDescription(), c.description) << c.name;
            }
        }
        EXPECT_EQ(ReducedAds::getLocalData()->group(), c.stored ? "1" : "0") << c.name;
    }
    // No connection: the connection's error, the state kept.
    store("0", 0);
    // Comes last because the server answers nothing after this.
    server.stop();
    auto error = refresh();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, fnd::kURLErrorDomain);
    EXPECT_EQ(ReducedAds::getLocalData()->group(), "0");
}

TEST_F(ReducedAdsTest, LimitedAdTrackingSendsNothing)
{
    fnd::Device::currentDevice().setAdvertisingIdentifier(kAdvertisingId, /*trackingEnabled=*/false);
    auto error = refresh();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, kReducedAdsErrorDomain);
    EXPECT_EQ(error->code, kReducedAdsErrorTrackingLimited);
    EXPECT_EQ(server.requestCount(), 0u);

    // With tracking limited the page still gets the group and the state, but an empty identifier.
    // The same page object answers the full identifier once tracking is on again, so the value is
    // read at each call and not when the page is made.
    store("3", true);
    JSInterface page({}, "EP1");
    EXPECT_EQ(page.getAnalyticsData(), R"({"advertisingId":"","group":"3","reducedAds":true})");
    fnd::Device::currentDevice().setAdvertisingIdentifier(kAdvertisingId, /*trackingEnabled=*/true);
    EXPECT_EQ(page.getAnalyticsData(), std::string(R"({"advertisingId":")") + kAdvertisingId + R"(","group":"3","reducedAds":true})");
}

// MARK: The overlay

TEST(ActiveAreaTest, IncludesPointsPastItsLeftAndTopEdgesUpToItsRightAndBottom)
{
    // One coordinate is a string, which must be read as a number. The right edge is 10 + 30.5 =
    // 40.5 and the bottom is 20 + 40 = 60: x = 40.5 is still inside and 40.51 is not, while x = 10
    // itself is outside.
    const ActiveArea area(nlohmann::json { { "x", 10 }, { "y", "20" }, { "width", 30.5 }, { "height", 40 } });
    EXPECT_EQ(area.y(), 20);
    const struct {
        double x, y;
        bool inside;
    } points[] = { { 10, 30, false }, { 20, 20, false }, { 10.01, 20.01, true }, { 40.5, 60, true }, { 40.51, 60, false }, { 20, 60.01, false }, { 25, 40, true } };
    for (const auto& p : points)
        EXPECT_EQ(area.isIncluded(p.x, p.y), p.inside) << p.x << "," << p.y;
    // With the left edge excluded and the right one included, a width of 0 would need x > 0 and x
    // <= 0 at once, so a flat area contains no point, not even its own corner.
    for (const ActiveArea& flat : { ActiveArea(0, 0, 0, 50), ActiveArea(0, 0, 50, 0) }) {
        EXPECT_FALSE(flat.isIncluded(0, 0));
        EXPECT_FALSE(flat.isIncluded(0, 25));
        EXPECT_FALSE(flat.isIncluded(25, 0));
    }
}

TEST(JSInterfaceTest, AnswersThePageWithoutAPlayerAndReplacesItsAreas)
{
    JSInterface page({}, "EP1");
    EXPECT_EQ(page.call("getCurrentTime", nlohmann::json::array()), 0);
    EXPECT_EQ(page.call("getPlaybackRate", nlohmann::json::array()), 0);
    EXPECT_EQ(page.call("isPlaying", nlohmann::json::array()), false);
    EXPECT_EQ(page.call("getMediaId", nlohmann::json::array()), "EP1");
    EXPECT_EQ(page.call("getDeviceInfo", nlohmann::json::array()), "");
    EXPECT_EQ(page.call("debugTouchable", nlohmann::json::array()), false);
    EXPECT_EQ(page.call("seekToTime", { 3 }), nullptr); // nothing to seek

    EXPECT_FALSE(page.isInActiveArea(5, 5));
    // The second area ends at 100 + 50 = 150 in both directions, so the point 150,150 tests the
    // included corner and a width given as a string.
    page.setActiveArea(R"([{"x":0,"y":0,"width":10,"height":10},{"x":100,"y":100,"width":"50","height":50}])");
    EXPECT_TRUE(page.isInActiveArea(5, 5));
    EXPECT_TRUE(page.isInActiveArea(150, 150));
    EXPECT_FALSE(page.isInActiveArea(50, 50));
    page.setActiveArea(R"([{"x":40,"y":40,"width":20,"height":20}])");
    EXPECT_FALSE(page.isInActiveArea(5, 5));
    EXPECT_TRUE(page.isInActiveArea(50, 50));
    for (const char* text : { "not json", "[]", R"({"x":0,"y":0,"width":10,"height":10})" }) {
        // A valid area is set first, so the empty list afterwards can only come from the bad text.
        // Text that is no JSON, an empty array and a bare object all clear the areas instead of
        // keeping the old ones.
        page.setActiveArea(R"([{"x":0,"y":0,"width":10,"height":10}])");
        page.call("setActiveArea", { text });
        EXPECT_TRUE(page.activeAreaArray().empty()) << text;
    }
}

TEST(JSInterfaceTest, SeeksToTheWholeSecondsAndControlsThePlayer)
{
    // Fractions are cut toward zero: -1.5 gives -1, where rounding down would give -2. NaN and
    // infinity have no whole second and yield no time.
    const struct {
        double seconds;
        std::optional<int64_t> value;
    } cases[] = { { 12.9, 12 }, { 0.5, 0 }, { -1.5, -1 }, { std::nan(""), std::nullopt }, { INFINITY, std::nullopt } };
    for (const auto& c : cases) {
        auto time = JSInterface::seekTimeForSeconds(c.seconds);
        ASSERT_EQ(time.has_value(), c.value.has_value()) << c.seconds;
        if (time) {
            EXPECT_EQ(time->value, *c.value);
            EXPECT_EQ(time->timescale, 1);
        }
    }
    fnd::testing::ManualRunLoop loop;
    auto player = av::Player::player();
    JSInterface page(player, "EP1");
    page.call("resume", nlohmann::json::array());
    EXPECT_EQ(player->rate(), 1);
    EXPECT_EQ(page.call("isPlaying", nlohmann::json::array()), true);
    page.call("pause", nlohmann::json::array());
    EXPECT_EQ(player->rate(), 0);
    EXPECT_EQ(page.call("isPlaying", nlohmann::json::array()), false);
}

class WatchwithOverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No identifier is set in this fixture, so whether a refresh sends a request depends on
        // the device's default tracking setting.
        fnd::UserDefaults::resetForTesting();
        ReducedAds::setTargetingService(server.url("/targeting/"), "k");
        server.reply("GET", "/overlay/index.html", qmtest::TestHttpReply::text(kPage, "text/html"));
        server.reply("GET", "/missing.html", qmtest::TestHttpReply::text("<title>gone</title>", "text/html", 404));
        // Large enough to hold every point the tests touch, so a refused touch comes from the
        // page's areas and not from the view's bounds.
        overlay->webView()->setFrame({ 0, 0, 375, 211 });
    }

    // Loads a page and waits for the end of loading, then drains the loop so that work queued
    // behind it is done too. The outcomes gather in `completions` over several calls, so a test
    // that wants only the later ones has to clear it.
    std::vector<std::optional<fnd::Error>> start(const std::string& path)
    {
        std::vector<std::optional<fnd::Error>> outcomes;
        overlay->startApplication(server.url(path), player, "EP42", [this](std::optional<fnd::Error> error) { completions.push_back(std::move(error)); });
        loop.runUntil([&] { return !overlay->webView()->isLoading(); });
        loop.runUntilIdle();
        return completions;
    }

    // The page's half of the conversation: `playerBuiltInControl` notes the visibility it is told
    // and at once names its touch areas. Visible controls give an empty list, hidden ones a single
    // card that reaches from 10,10 to 110,50.
    static constexpr const char* kPage = "<title>Overlay</title><script>"
                                         "var WNG = { shown: [], playerBuiltInControl: function (visible) {"
                                         "  WNG.shown.push(visible);"
                                         "  WwInterface.setActiveArea(JSON.stringify(visible ? [] : [{x: 10, y: 10, width: 100, height: 40}]));"
                                         "} };"
                                         "function ask() { return WwInterface.getMediaId() + '@' + WwInterface.getCurrentTime(); }"
                                         "</script>";

    // Members are destroyed in reverse order, so the loop and the server outlive the overlay and
    // the player that use them.
    fnd::testing::ManualRunLoop loop;
    qmtest::TestHttpServer server;
    std::shared_ptr<Watchwith> overlay = Watchwith::create();
    std::shared_ptr<av::Player> player = av::Player::player();
    std::vector<std::optional<fnd::Error>> completions;
};

TEST_F(WatchwithOverlayTest, ThePageControlsThePlayerAndNamesWhereItTakesTouches)
{
    // Before any page the script runs without effect.
    overlay->updateControlVisibility(true);
    EXPECT_FALSE(overlay->webView()->pointInside({ 20, 20 }));

    EXPECT_EQ(start("/overlay/index.html"), (std::vector<std::optional<fnd::Error>> { std::nullopt }));
    ASSERT_TRUE(overlay->jsInterface());
    EXPECT_EQ(overlay->webView()->activeAreaChecker(), overlay->jsInterface());
    EXPECT_EQ(overlay->webView()->evaluateScript("ask()"), "EP42@0");
    for (const auto& name : JSInterface::exportedFunctionNames())
        EXPECT_EQ(overlay->webView()->evaluateScript("typeof WwInterface." + std::string(name)), "function") << name;

    // The controls hide: the page takes touches in its card only.
    overlay->updateControlVisibility(false);
    // Only one entry: the call made before the page was loaded was not queued for it.
    EXPECT_EQ(overlay->webView()->evaluateScript("JSON.stringify(WNG.shown)"), "[false]");
    EXPECT_TRUE(overlay->webView()->pointInside({ 20, 20 }));
    // Inside the view's 375 by 211 frame but outside the card.
    EXPECT_FALSE(overlay->webView()->pointInside({ 200, 100 }));
    EXPECT_EQ(overlay->webView()->hitTest({ 200, 100 }), nullptr);
    overlay->updateControlVisibility(true);
    EXPECT_FALSE(overlay->webView()->pointInside({ 20, 20 }));

    overlay->webView()->evaluateScript("WwInterface.resume()");
    EXPECT_EQ(player->rate(), 1);
    EXPECT_EQ(overlay->webView()->evaluateScript("WwInterface.isPlaying()"), "true");
    overlay->webView()->evaluateScript("WwInterface.pause()");
    EXPECT_EQ(player->rate(), 0);
}

TEST_F(WatchwithOverlayTest, AnErrorStatusFailsTheStartAndAStopThenStartExportsANewInterface)
{
    auto outcomes = start("/missing.html");
    ASSERT_EQ(outcomes.size(), 1u);
    ASSERT_TRUE(outcomes[0]);
    EXPECT_EQ(outcomes[0]->domain, kWatchwithHTTPErrorDomain);
    EXPECT_EQ(outcomes[0]->code, 404);
    EXPECT_EQ(outcomes[0]->userInfo["response"]["statusCode"], 404);
    EXPECT_FALSE(overlay->jsInterface());
    EXPECT_EQ(overlay->webView()->evaluateScript("typeof WwInterface"), "undefined");

    // Drops the failure, so the count checked after the stop covers only the successful start.
    completions.clear();
    start("/overlay/index.html");
    auto first = overlay->jsInterface();
    ASSERT_TRUE(first);
    // The interface goes away at once, before the loop turns; the blank page and its own interface
    // appear only when the loop has run.
    overlay->stopApplication();
    EXPECT_FALSE(overlay->jsInterface());
    loop.runUntilIdle();
    // The blank page gets a fresh interface of its own; the stop told nobody and refreshed the state.
    EXPECT_EQ(overlay->webView()->currentURL(), "about:blank");
    ASSERT_TRUE(overlay->jsInterface());
    EXPECT_NE(overlay->jsInterface(), first);
    EXPECT_EQ(completions.size(), 1u);
    // Two page loads, the missing one and the overlay, and one refresh after the stop if the
    // device allows tracking. The blank page costs the server no request.
    EXPECT_EQ(server.requestCount(), 2u + (fnd::Device::currentDevice().isAdvertisingTrackingEnabled() ? 1u : 0u));

    auto blank = overlay->jsInterface();
    start("/overlay/index.html");
    ASSERT_TRUE(overlay->jsInterface());
    EXPECT_NE(overlay->jsInterface(), blank);
    EXPECT_EQ(overlay->webView()->evaluateScript("ask()"), "EP42@0");
}

} // namespace
