/*
 * Translates playback, ad and sign-in milestones into the event names and parameter shapes that
 * each marketing service expects, and sends them straight to the services' shared clients. A
 * viewing record is first turned into a property object or an attribution item, and the same
 * object is then reused for the services that take that shape. User attributes go to the
 * engagement service, and a successful sign-in updates them as part of its own report. Nothing is
 * stored here between calls, so repeating a call repeats its reports.
 */
#include "tracking/QMAnalyticsTracker.h"

#include "content/QMContent.h"
#include "platform/sdk/AppAnalyticsClient.h"
#include "platform/sdk/EngagementClient.h"
#include "platform/sdk/InAppFeedbackClient.h"
#include "platform/sdk/InstallAttributionClient.h"
#include "platform/sdk/SocialAppEventsClient.h"
#include "tracking/CRVNAmplitudeTracker.h"

namespace {

constexpr std::string_view kHasSeenPushPromptAttribute = "hasSeenPushPrompt";
constexpr std::string_view kHasAcceptedPushPromptAttribute = "hasAcceptedPushPrompt";
constexpr std::string_view kTestGroupKey = "watchwith_test_group";

// The shared client is looked up at each call rather than kept, so nothing here depends on when
// the services are created.
sdk::InstallAttributionClient& attribution()
{
    return sdk::InstallAttributionClient::shared();
}

sdk::EngagementClient& engagement()
{
    return sdk::EngagementClient::shared();
}

sdk::SocialAppEventsClient& social()
{
    return sdk::SocialAppEventsClient::shared();
}

// What was viewed, as the attribution service's event item describes it.
sdk::AttributionEventItem attributionItem(const CRVNVideoTrackData& record)
{
    sdk::AttributionEventItem item;
    item.item = record.showTitle();
    item.attribute1 = record.title();
    item.attribute2 = record.seasonNumber();
    item.attribute3 = record.episodeNumber();
    item.attribute4 = record.contentID();
    item.attribute5 = "";
    return item;
}

// Wraps the item in a fresh event that carries just this one item and sets no revenue or currency;
// the ad-slot report builds its own event because it needs both.
void measureWithItem(std::string_view name, const sdk::AttributionEventItem& item)
{
    sdk::AttributionEvent event;
    event.name = name;
    event.eventItems.push_back(item);
    attribution().measureEvent(event);
}

} // namespace

// Each inner pair starts with a string, so the JSON library builds an object from this list, not
// an array. Missing texts in the record appear as empty strings; no key is dropped.
nlohmann::json QMAnalyticsTracker::videoPropertiesWithTrackData(const CRVNVideoTrackData& record)
{
    return {
        { "Episode", record.episodeNumber() },
        { "Season", record.seasonNumber() },
        { "Series Title", record.showTitle() },
        { "Video Title", record.title() },
    };
}

nlohmann::json QMAnalyticsTracker::appAnalyticsParametersWithTrackData(const CRVNVideoTrackData& record)
{
    return {
        { "episode", record.episodeNumber() },
        { "season", record.seasonNumber() },
        { "show_title", record.showTitle() },
        { "title", record.title() },
    };
}

void QMAnalyticsTracker::trackLandingPageEvent(const std::shared_ptr<const QMContent>& content)
{
    if (content && !content->name().empty())
        social().logEventWithParameters("Landing page view", { { "Title", content->name() } });
    else
        social().logEvent("Landing page view");
}

// A resumed playback reaches only the attribution and engagement services, because the return
// comes after those two calls. Keep new reports on the right side of it: what follows counts fresh
// starts, and the achievement needs both a fresh start and the featured show.
void QMAnalyticsTracker::trackVideoStartEvent(const CRVNVideoTrackData& record)
{
    const auto properties = videoPropertiesWithTrackData(record);
    const auto item = attributionItem(record);
    measureWithItem("content_view", item);
    engagement().logCustomEventWithProperties("Video start", properties);
    if (record.videoTrackStartType() != static_cast<int64_t>(CRVNVideoTrackStartType::FromBeginning))
        return;
    social().logEventWithParameters("Video start", properties);
    social().logEventWithParameters("fb_mobile_content_view", properties);
    sdk::AppAnalyticsClient::shared().logEvent("video_start", appAnalyticsParametersWithTrackData(record));
    if (record.showId() == kFeaturedShowId) {
        measureWithItem("achievement_unlocked", item);
        social().logEventWithParameters("fb_mobile_achievement_unlocked", properties);
    }
}

// Not limited by start type, so a resumed playback that ends is also reported. A record without a
// show title still sends both events but adds nothing to the "showsWatched" array.
void QMAnalyticsTracker::trackVideoCompleteEvent(const CRVNVideoTrackData& record)
{
    const auto properties = videoPropertiesWithTrackData(record);
    social().logEventWithParameters("Video complete", properties);
    engagement().logCustomEventWithProperties("Video complete", properties);
    if (!record.showTitle().empty())
        engagement().addToCustomAttributeArray("showsWatched", record.showTitle());
}

void QMAnalyticsTracker::trackAdStartEvent()
{
    social().logEventWithValueToSum("fb_mobile_add_to_cart", kAdValue);
}

void QMAnalyticsTracker::trackAdCompleteEvent()
{
    social().logEvent("fb_mobile_initiated_checkout");
}

void QMAnalyticsTracker::trackAdSlotCompleteWithNumberOfAdsWatched(int32_t numberOfAds)
{
    if (numberOfAds <= 0)
        return;
    // Multiplied in single precision, as the value itself is kept.
    const float revenue = static_cast<float>(numberOfAds) * kAdValue;
    // For 3 ads the item carries unit price 0.02, quantity 3 and revenue 0.06, and the event
    // repeats that revenue with its currency. Fill the item before the push_back below, since it
    // is moved into the event there.
    sdk::AttributionEventItem item;
    item.item = "AD";
    item.unitPrice = kAdValue;
    item.quantity = numberOfAds;
    item.revenue = revenue;
    sdk::AttributionEvent event;
    event.name = "add_to_cart";
    event.eventItems.push_back(std::move(item));
    event.revenue = revenue;
    event.currencyCode = std::string(kCurrency);
    attribution().measureEvent(event);
}

// The purchase is logged with an amount of zero, so it marks the sign-in without adding revenue.
// Clearing the failure attribute matters as much as setting the success one: otherwise a viewer
// who failed earlier would keep both as true.
void QMAnalyticsTracker::trackCableAuthEvent()
{
    social().logPurchase(0, kCurrency);
    attribution().measureEventName("purchase");
    engagement().logCustomEvent("User authenticated");
    setUserIsAuthenticated(true);
    setAuthenticationFailed(false);
}

void QMAnalyticsTracker::setUserIsAuthenticated(bool authenticated)
{
    engagement().setBoolCustomUserAttribute("hasAuthenticated", authenticated);
}

void QMAnalyticsTracker::setAuthenticationFailed(bool failed)
{
    engagement().setBoolCustomUserAttribute("Authentication failed", failed);
}

void QMAnalyticsTracker::setUserHasSeenNotificationPrompt(bool seen)
{
    engagement().setBoolCustomUserAttribute(kHasSeenPushPromptAttribute, seen);
}

void QMAnalyticsTracker::setUserAcceptedSeeingPrompt(bool accepted)
{
    engagement().setBoolCustomUserAttribute(kHasAcceptedPushPromptAttribute, accepted);
}

// The group goes to three services, and the first two receive it under the same key. Note the
// argument order: the engagement client takes the key first, the feedback client takes the value
// first.
void QMAnalyticsTracker::setUserWatchWithTestGroup(std::string_view group)
{
    engagement().setStringCustomUserAttribute(kTestGroupKey, group);
    sdk::InAppFeedbackClient::shared().addCustomPersonData(group, kTestGroupKey);
    CRVNAmplitudeTracker::sharedManager().setUserWatchwithTestGroup(group);
}
