// The application's adapter to the product-analytics service. It turns playback records, page
// views, button clicks, sign-in steps, errors, search choices and campaign parameters into events
// named "Area - Action" with title-case properties, and keeps a handful of user properties at the
// service. For the current visit (the process's life) it counts the videos initiated and the
// distinct shows started, and reports both with the playback events and as user properties.
//
// Event and property names and values are the service's reports' own and are sent exactly as they
// stand here. Main thread only.
#pragma once

#include "content/QMForward.h"
#include "platform/foundation/Date.h"
#include "tracking/CRVNAppScreen.h"
#include "tracking/CRVNVideoTrackData.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CRVNAmplitudeTracker {
public:
    // The instance the application uses, made on first use and kept for the process.
    static CRVNAmplitudeTracker& sharedManager();

    // A fresh visit: no shows, no videos, no ads; sets the three visit counts at the service to 0.
    CRVNAmplitudeTracker();
    CRVNAmplitudeTracker(const CRVNAmplitudeTracker&) = delete;
    CRVNAmplitudeTracker& operator=(const CRVNAmplitudeTracker&) = delete;

    // Initialises the client with the environment's product-analytics key and sets the minimum time
    // between sessions to one hour. Once, at launch.
    void initAmplitudeTracking();

    // "Video viewing - Video Init" / "- Video Start" of an on-demand video. Init counts one more
    // video; both add the show to the visit's shows.
    void trackVideoInitWithInfo(const CRVNVideoTrackData& record);
    void trackVideoStartWithInfo(const CRVNVideoTrackData& record);
    // The same for the live stream, which counts a video but no show.
    void trackLiveInitWithInfo(const CRVNVideoTrackData& record);
    void trackLiveStartWithInfo(const CRVNVideoTrackData& record);
    // "Video viewing - Video End" / "- Video Complete" / "- Video 50% Complete", each after the
    // visit counts have been set as user properties.
    void trackVideoEndWithInfo(const CRVNVideoTrackData& record);
    void trackVideoCompleteWithInfo(const CRVNVideoTrackData& record);
    void trackVideo50PercentViewedWithInfo(const CRVNVideoTrackData& record);

    // Events whose properties the caller builds; anything but a JSON object logs the event without
    // properties.
    void trackEndSlateVideoStartWithInfo(const nlohmann::json& info);
    void trackPageViewWithInfo(const nlohmann::json& info);
    void trackBugOrErrorWithInfo(const nlohmann::json& info);
    void trackAuthenticationPromptWithInfo(const nlohmann::json& info);
    void trackAuthenticationAttemptWithInfo(const nlohmann::json& info);
    void trackAuthenticationSuccessWithInfo(const nlohmann::json& info);
    void trackAuthenticationFailedWithInfo(const nlohmann::json& info);

    // "Page navigation - Button click" with "Page Name" and "Button Name", each only when given.
    void trackButtonClickWithInfoPageName(const std::optional<std::string>& pageName,
        const std::optional<std::string>& buttonName);
    // "Search Select": the caller's properties plus "Page Name" "Search" and the chosen show's name
    // ("Show") or, for a movie, "Show" "movie" and "Movie Name".
    void trackSearchSelectedContent(const std::shared_ptr<const QMContent>& content, const nlohmann::json& info);
    // The five campaign parameters of an opened link ("utm_source" ... "utm_content"), cleaned, as
    // user properties: each set, and set once as "initial_" + name. One batch, sent even when the
    // link carries none of them; nothing at all without a JSON object.
    void trackOpenDynamicLinkWithParameter(const nlohmann::json& parameters);

    // User properties.
    void setUserIsAuthenticated(bool authenticated);
    void setUserMVPD(std::string_view provider);
    void setAuthenticationDate(const fnd::Date& date);
    void setVideoCount(int64_t count);
    void setShowCount(int64_t count);
    void setAdCount(int64_t count);
    void setUserWatchwithTestGroup(std::string_view group);
    // "zolt": the video platform's identity cookie user id; nothing set when there is none.
    void setZOLT();
    void setAmplitudeId();
    // "newrelic_id": the performance-monitoring session id.
    void setNewRelicId();
    // The client's current session id as decimal text.
    std::string getAmplitudeId() const;

    // The page name of a screen: "Home", "ShowLanding", ... "Search"; empty for the loading screen
    // and for codes outside 1 to 19.
    static std::string stringForAppScreen(CRVNAppScreen screen);
    // "ShowLanding", "ShowEpisodes", "ShowExtras", "ShowMovies" for the show page's tabs (any case);
    // empty for anything else.
    static std::string stringForShowLandingTab(std::string_view tab);
    // Campaign text as the reports show it: percent escapes decoded (kept as written when they do
    // not decode), then every "+" and every "-" a blank.
    static std::string cleanStringParameter(std::string_view text);

    const std::vector<std::string>& showsWatched() const { return m_showsWatched; }
    int32_t videosWatched() const { return m_videosWatched; }
    int32_t adsWatched() const { return m_adsWatched; }

private:
    nlohmann::json onDemandVideoProperties(const CRVNVideoTrackData& record);
    nlohmann::json liveVideoProperties(const CRVNVideoTrackData& record) const;
    // The visit's show and video counts as user properties, shows first.
    void setVisitCounts();
    void addShowWatched(const std::string& showTitle);

    std::vector<std::string> m_showsWatched;
    int32_t m_videosWatched = 0;
    int32_t m_adsWatched = 0;
};
