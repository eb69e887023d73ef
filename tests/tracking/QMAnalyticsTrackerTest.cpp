/*
 * Calls the static tracking functions of QMAnalyticsTracker directly and checks which marketing
 * services they reach, in what order and with which arguments. The client calls land in the shared
 * SdkCallRecorder, from which marketingCalls makes one short line per call and
 * engagementAttributes gathers the final attribute values. The recorder adds up within a test, so
 * a test that compares a second scenario as a full list clears it first.
 */
#include "tracking/QMAnalyticsTracker.h"

#include "content/QMShow.h"
#include "platform/sdk/AppAnalyticsClient.h"
#include "platform/sdk/EngagementClient.h"
#include "platform/sdk/InAppFeedbackClient.h"
#include "platform/sdk/InstallAttributionClient.h"
#include "platform/sdk/ProductAnalyticsClient.h"
#include "platform/sdk/SocialAppEventsClient.h"
#include "tracking/CRVNAmplitudeTracker.h"
#include "TrackingBusTestSupport.h"

#include <gtest/gtest.h>

using namespace trackingtest;

namespace {

constexpr std::string_view kAttribution = sdk::InstallAttributionClient::kService;
constexpr std::string_view kEngagement = sdk::EngagementClient::kService;
constexpr std::string_view kSocial = sdk::SocialAppEventsClient::kService;
constexpr std::string_view kAppAnalytics = sdk::AppAnalyticsClient::kService;
constexpr std::string_view kFeedback = sdk::InAppFeedbackClient::kService;
constexpr std::string_view kProduct = sdk::ProductAnalyticsClient::kService;

// What one ad is worth once widened from single precision.
constexpr double kWidenedAdValue = 0.019999999552965164;

// "service call name" for each call made to the marketing services, in order.
std::vector<std::string> marketingCalls()
{
    std::vector<std::string> calls;
    for (const auto& call : sdk::SdkCallRecorder::shared().calls()) {
        // Product analytics calls are left out of the list, so an extra one cannot break the
        // expected sequences; the test that needs them asks callsTo(kProduct).
        if (call.service == kProduct)
            continue;
        // An event has a name and an attribute change has a key, so the name is tried first. With
        // neither, the line ends after the call's own name, as it would for the social purchase.
        std::string name = call.arguments.value("name", call.arguments.value("key", std::string()));
        calls.push_back(call.service + " " + call.call + (name.empty() ? "" : " " + name));
    }
    return calls;
}

// The last value given to each engagement attribute.
nlohmann::json engagementAttributes()
{
    nlohmann::json attributes = nlohmann::json::object();
    for (const auto& call : callsTo(kEngagement)) {
        if (call.call == "setCustomUserAttribute")
            attributes[call.arguments["key"].get<std::string>()] = call.arguments["value"];
    }
    return attributes;
}

using MarketingTest = TrackingTest;

// Season and episode go out as text, and the key order here is irrelevant because JSON objects
// compare by key.
const nlohmann::json kVideoProperties = { { "Episode", "5" }, { "Season", "2" }, { "Series Title", "Night Shift" }, { "Video Title", "Pilot" } };

} // namespace

TEST_F(MarketingTest, ResumedStartReachesOnlyAttributionAndEngagement)
{
    auto record = episode();
    record->setVideoTrackStartType(static_cast<int64_t>(CRVNVideoTrackStartType::FromResumePoint));
    // The featured show is set on purpose: a resumed start must not unlock the achievement even
    // for it.
    record->setShowId(std::string(QMAnalyticsTracker::kFeaturedShowId));
    QMAnalyticsTracker::trackVideoStartEvent(*record);

    EXPECT_EQ(marketingCalls(), (std::vector<std::string> { "installAttribution measureEvent content_view", "engagement logCustomEvent Video start" }));
    EXPECT_EQ(callsTo(kAttribution)[0].arguments["eventItems"],
        (nlohmann::json { { { "item", "Night Shift" }, { "attribute1", "Pilot" }, { "attribute2", "2" }, { "attribute3", "5" },
            { "attribute4", "v-100" }, { "attribute5", "" } } }));
    EXPECT_EQ(callsTo(kEngagement)[0].arguments["properties"], kVideoProperties);
}

TEST_F(MarketingTest, FreshStartReachesEveryServiceAndTheFeaturedShowUnlocksAnAchievement)
{
    auto record = episode();
    QMAnalyticsTracker::trackVideoStartEvent(*record);
    const std::vector<std::string> fresh { "installAttribution measureEvent content_view", "engagement logCustomEvent Video start",
        "socialAppEvents logEvent Video start", "socialAppEvents logEvent fb_mobile_content_view", "appAnalytics logEvent video_start" };
    EXPECT_EQ(marketingCalls(), fresh);
    EXPECT_EQ(callsTo(kAppAnalytics)[0].arguments["parameters"],
        (nlohmann::json { { "episode", "5" }, { "season", "2" }, { "show_title", "Night Shift" }, { "title", "Pilot" } }));
    EXPECT_EQ(callsTo(kSocial)[1].arguments["parameters"], kVideoProperties);

    sdk::SdkCallRecorder::shared().clear();
    // Same record, now of the featured show: the five calls of a fresh start stay and two follow,
    // 5 + 2 = 7.
    record->setShowId(std::string(QMAnalyticsTracker::kFeaturedShowId));
    QMAnalyticsTracker::trackVideoStartEvent(*record);
    auto featured = fresh;
    featured.push_back("installAttribution measureEvent achievement_unlocked");
    featured.push_back("socialAppEvents logEvent fb_mobile_achievement_unlocked");
    EXPECT_EQ(marketingCalls(), featured); // seven events in all
    const auto attributions = callsTo(kAttribution);
    // Index 0 is the content view and index 1 the achievement; both describe the same video.
    EXPECT_EQ(attributions[1].arguments["eventItems"], attributions[0].arguments["eventItems"]);
}

TEST_F(MarketingTest, AdBreakReportsItsAdsAsACartOfQuantityAndRevenue)
{
    QMAnalyticsTracker::trackAdSlotCompleteWithNumberOfAdsWatched(0);
    // A negative count shows that the rule is about positive counts, not just about zero.
    QMAnalyticsTracker::trackAdSlotCompleteWithNumberOfAdsWatched(-2);
    EXPECT_TRUE(marketingCalls().empty());

    QMAnalyticsTracker::trackAdSlotCompleteWithNumberOfAdsWatched(3);
    const auto calls = callsTo(kAttribution);
    ASSERT_EQ(calls.size(), 1u);
    // 0.02F is really about 0.01999999955, so the product widens to about 0.0599999987. The
    // expression has to stay in float; the same product in double would give about 0.06 and miss
    // the sent value.
    const double revenue = static_cast<double>(3.0F * 0.02F);
    EXPECT_EQ(calls[0].arguments,
        (nlohmann::json { { "name", "add_to_cart" },
            { "eventItems", { { { "item", "AD" }, { "unitPrice", kWidenedAdValue }, { "quantity", 3 }, { "revenue", revenue } } } },
            { "revenue", revenue }, { "currencyCode", "USD" } }));
    EXPECT_NE(revenue, 0.06); // computed in single precision, not in double
}

TEST_F(MarketingTest, SingleAdsGoToTheSocialNetwork)
{
    QMAnalyticsTracker::trackAdStartEvent();
    QMAnalyticsTracker::trackAdCompleteEvent();
    const auto calls = callsTo(kSocial);
    ASSERT_EQ(calls.size(), 2u);
    // A single ad carries its value of 0.02F widened to double, hence the constant instead of
    // 0.02.
    EXPECT_EQ(calls[0].arguments, (nlohmann::json { { "name", "fb_mobile_add_to_cart" }, { "valueToSum", kWidenedAdValue } }));
    EXPECT_EQ(calls[1].arguments, (nlohmann::json { { "name", "fb_mobile_initiated_checkout" } }));
}

TEST_F(MarketingTest, CompletedVideoAddsItsShowToTheWatchedShowsWhenItHasOne)
{
    QMAnalyticsTracker::trackVideoCompleteEvent(*episode());
    EXPECT_EQ(marketingCalls(), (std::vector<std::string> { "socialAppEvents logEvent Video complete",
                                    "engagement logCustomEvent Video complete", "engagement addToCustomAttributeArray showsWatched" }));
    EXPECT_EQ(callsTo(kEngagement)[1].arguments["value"], "Night Shift");

    sdk::SdkCallRecorder::shared().clear();
    auto untitled = episode();
    // An empty title drops only the addition to the watched shows; both completion events still go
    // out.
    untitled->setShowTitle("");
    QMAnalyticsTracker::trackVideoCompleteEvent(*untitled);
    EXPECT_EQ(marketingCalls(), (std::vector<std::string> { "socialAppEvents logEvent Video complete", "engagement logCustomEvent Video complete" }));
}

TEST_F(MarketingTest, SignInIsAFreePurchaseAndLeavesTheViewerAuthenticated)
{
    // Starts from a failed sign-in, so that the false checked at the end must have been written by
    // trackCableAuthEvent.
    QMAnalyticsTracker::setAuthenticationFailed(true);
    QMAnalyticsTracker::trackCableAuthEvent();
    EXPECT_EQ(callsTo(kSocial)[0].arguments, (nlohmann::json { { "amount", 0.0 }, { "currency", "USD" } }));
    EXPECT_EQ(callsTo(kAttribution)[0].call, "measureEventName");
    EXPECT_EQ(callsTo(kAttribution)[0].arguments["name"], "purchase");
    // The list covers the whole test, including what setAuthenticationFailed sent, so this index
    // depends on the steps above.
    EXPECT_EQ(callsTo(kEngagement)[1].arguments, (nlohmann::json { { "name", "User authenticated" } }));
    EXPECT_EQ(engagementAttributes(), (nlohmann::json { { "hasAuthenticated", true }, { "Authentication failed", false } }));
}

TEST_F(MarketingTest, LandingPageNamesTheItemWhenItHasAName)
{
    QMAnalyticsTracker::trackLandingPageEvent(std::make_shared<QMShow>(nlohmann::json { { "name", "Night Shift" } }));
    // A show without a name and no show at all give the same event: the parameters key is left
    // out, not sent empty.
    QMAnalyticsTracker::trackLandingPageEvent(std::make_shared<QMShow>());
    QMAnalyticsTracker::trackLandingPageEvent(nullptr);
    const auto calls = callsTo(kSocial);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].arguments, (nlohmann::json { { "name", "Landing page view" }, { "parameters", { { "Title", "Night Shift" } } } }));
    EXPECT_EQ(calls[1].arguments, (nlohmann::json { { "name", "Landing page view" } }));
    EXPECT_EQ(calls[2].arguments, calls[1].arguments);
}

TEST_F(MarketingTest, RefusingThePushPromptKeepsItSeen)
{
    // As the home screen reports a prompt shown before and refused.
    QMAnalyticsTracker::setUserHasSeenNotificationPrompt(true);
    QMAnalyticsTracker::setUserAcceptedSeeingPrompt(false);
    const auto attributes = engagementAttributes();
    EXPECT_EQ(attributes["hasSeenPushPrompt"], true);
    EXPECT_EQ(attributes.size(), 2u);
    // Two attributes were set, so the loop checks the one that is not hasSeenPushPrompt: it must
    // be false, whatever its key.
    for (const auto& [key, value] : attributes.items()) {
        if (key != "hasSeenPushPrompt") {
            EXPECT_EQ(value, false);
        }
    }
}

TEST_F(MarketingTest, TestGroupGoesToEngagementFeedbackAndProductAnalytics)
{
    QMAnalyticsTracker::setUserWatchWithTestGroup("B");
    EXPECT_EQ(callsTo(kEngagement)[0].arguments, (nlohmann::json { { "key", "watchwith_test_group" }, { "value", "B" } }));
    EXPECT_EQ(callsTo(kFeedback)[0].arguments, (nlohmann::json { { "key", "watchwith_test_group" }, { "value", "B" } }));
    const auto product = callsTo(kProduct);
    // back() on an empty vector is undefined, so the test stops here first. The last call is taken
    // because other product calls may come before it.
    ASSERT_FALSE(product.empty());
    EXPECT_EQ(product.back().arguments["operations"],
        (nlohmann::json { { { "operation", "set" }, { "property", "watchwith_test_group" }, { "value", "B" } } }));
}
