// Sends the viewing, ad and sign-in milestones that marketing follows to the install-attribution,
// engagement, social app-events and app-analytics services at once, keeps a few user attributes
// at the engagement service, and shares the interactive overlay's test group with the in-app
// feedback service and product analytics. Class operations only, no state; it does not listen to
// the tracking bus. Main thread only.
#pragma once

#include "content/QMForward.h"
#include "tracking/CRVNVideoTrackData.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string_view>

class QMAnalyticsTracker {
public:
    // The one show whose fresh video starts also count as an unlocked achievement.
    static constexpr std::string_view kFeaturedShowId = "SH019430890000";
    // What one watched ad is worth, in single precision as the services are told it.
    static constexpr float kAdValue = 0.02F;
    static constexpr std::string_view kCurrency = "USD";

    QMAnalyticsTracker() = delete;

    // "Landing page view" with the item's name as "Title" (no parameters without a name).
    static void trackLandingPageEvent(const std::shared_ptr<const QMContent>& content);
    static void trackVideoStartEvent(const CRVNVideoTrackData& record);
    static void trackVideoCompleteEvent(const CRVNVideoTrackData& record);
    static void trackAdStartEvent();
    static void trackAdCompleteEvent();
    // Nothing for no ads (or a negative count).
    static void trackAdSlotCompleteWithNumberOfAdsWatched(int32_t numberOfAds);
    static void trackCableAuthEvent();

    static void setUserIsAuthenticated(bool authenticated);
    static void setAuthenticationFailed(bool failed);
    static void setUserHasSeenNotificationPrompt(bool seen);
    // The viewer's answer to the application's own push prompt. Kept apart from the has-seen flag,
    // which a refusal must not turn false.
    static void setUserAcceptedSeeingPrompt(bool accepted);
    static void setUserWatchWithTestGroup(std::string_view group);

    // "Episode", "Season", "Series Title", "Video Title".
    static nlohmann::json videoPropertiesWithTrackData(const CRVNVideoTrackData& record);
    // "episode", "season", "show_title", "title".
    static nlohmann::json appAnalyticsParametersWithTrackData(const CRVNVideoTrackData& record);
};
