// The application's adapter to the web-analytics service. Screens and services call its class
// operations directly; each builds a context-data dictionary and hands it, with a name, to the
// web-analytics client as a page state or as an action. Every name is sent with the site word "crv"
// and a colon before it; every report carries the context data of the device, the application, the
// sign-in, the viewer's identity, the connection and whether playback is cast to a receiver, built
// afresh; a report without "site_section_level3" or "site_section_level4" is logged and dropped.
//
// The shared instance keeps whether this is the first launch (stored in the standard user defaults
// under "kIsFirstLaunchKey") and the last page name reported.
//
// Main thread only.
#pragma once

#include "content/QMForward.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QMOmnitureTracker {
public:
    static constexpr std::string_view kIsFirstLaunchKey = "kIsFirstLaunchKey";
    static constexpr std::string_view kSiteWord = "crv";

    // Created on first use, reading the first-launch flag; lives for the process.
    static QMOmnitureTracker& sharedTracker();
    // Makes the shared instance as a new process would find it: no page reported yet and the
    // first-launch flag read afresh from the standard user defaults. The instance itself stays, so
    // references to it remain valid. For tests.
    static void resetSharedTrackerForTesting();

    bool isFirstLaunch() const { return m_isFirstLaunch; }
    // Keeps the flag and stores it in the standard user defaults.
    void saveIsFirstLaunch(bool isFirstLaunch);
    // The last page name given to trackPageAppeared (empty before the first).
    const std::string& currentScreen() const { return m_currentScreen; }

    // MARK: - Core

    // Sends a state or an action named "crv:<name>" with the context data and `params` (whose
    // entries win); nothing but a log line when the result lacks a section level 3 or 4. The section
    // changes nothing.
    static void trackState(std::string_view name, std::string_view section, const nlohmann::json& params = nullptr);
    static void trackAction(std::string_view name, std::string_view section, const nlohmann::json& params = nullptr);
    // The context data every report carries.
    static nlohmann::json generateDetailsFromSection(std::string_view section);
    // "wifi", "2g", "3g", "4g" or "".
    static std::string getConnectionType();

    // The parameters that describe a content item: a video (a movie included) in full, a show, a
    // collection, or anything else by its language and show name alone. The start type and the
    // source are sent, for videos, when not empty.
    static nlohmann::json getParamsFromContent(const std::shared_ptr<const QMContent>& content,
        const std::optional<std::string>& startType, const std::optional<std::string>& source);
    // "ep101" for a movie, "ep<season>0<episode>" for any other video, "" otherwise.
    static std::string getTrackCodeForVideo(const std::shared_ptr<const QMContent>& content);
    // Lower case, trimmed, only ASCII letters, digits and blanks kept, each run of blanks one "-";
    // "none" for no value.
    static std::string stringForContent(const std::optional<std::string>& value);
    // "episodes", "extras" or "movies" for those tab codes in any letter case, else "".
    static std::string stringForShowLandingTab(std::string_view tab);
    // The string split at "/", empty pieces dropped.
    static std::vector<std::string> pathComponentsForString(std::string_view text);

    // MARK: - Pages, launch and clicks

    static void trackPageAppeared(const std::string& pageName);
    static void trackShowPageAppearedWithShowName(const std::optional<std::string>& showName);
    // The launch; without parameters the event marks the first launch once.
    static void trackAppLaunchWithParams(const std::optional<nlohmann::json>& params);
    // A launch that carried a URL: the launch report with the parameters of the link's target.
    static void trackAppLaunchDeeplink(std::string_view url);
    static void trackSelectedItem(const std::shared_ptr<const QMContent>& item, const std::optional<std::string>& collection,
        int64_t position);
    static void trackSearchSelectedContent(const std::shared_ptr<const QMContent>& content, const std::optional<std::string>& keyword);
    static void trackSelectedMenuOption(const std::string& option, int64_t position);
    static void trackLiveButtonClicked(const std::string& text);
    static void trackClickedShow(const std::shared_ptr<const QMContent>& show, const std::string& source, const nlohmann::json& position);
    static void trackShowSelectedContent(const std::shared_ptr<const QMContent>& content, const nlohmann::json& position,
        const nlohmann::json& modulePosition);
    static void trackGeneralClickWithCTA(const std::string& text, const std::string& pageName);
    // An empty screen name stands for the current screen.
    static void trackRequestToConnectoToCastingDevice(const std::string& device, const std::optional<std::string>& screen);
    // A row of collections that came into focus: the action "collection:<name>" (the normalised
    // name, "none" without one) with its position.
    static void trackFocusedCollection(const std::optional<std::string>& collection, int64_t position);
    // The live player's page: the state "live" with the live markers; it becomes the current screen.
    static void trackLivePlayerAppeared();
    // An option chosen in settings: the action "settings:<option>", as menu options are reported.
    static void trackSelectedSettingsOption(const std::string& option, int64_t position);
    // The sign-out page: the state "signout"; it becomes the current screen.
    static void trackSignOutPageAppeared();
    // An option chosen on the sign-out page: the action "signout:<option>".
    static void trackClickedSignOutOption(const std::string& option, int64_t position);

    // MARK: - Playback, ads, end card, errors and sign-in

    // The start source of a playback report: "crv:<page>", then ":movies" or ":none" (by the item)
    // when the playlist is the empty string, then ":<source type>". The playlist's text is never used.
    static std::string getSourceForContent(const std::shared_ptr<const QMContent>& content, const std::optional<std::string>& pageName,
        const std::optional<std::string>& playlist, const std::string& sourceType);
    static void trackClickedVODButton(const std::string& button, const std::shared_ptr<const QMContent>& content,
        const std::optional<std::string>& playlist, const std::string& source, const std::string& startType);
    static void trackVODStartForContent(const std::shared_ptr<const QMContent>& content, const std::string& source, const std::string& startType,
        const std::optional<std::string>& playlist, float duration, float position, int64_t bingeCount);
    static void trackVODResumeForContent(const std::shared_ptr<const QMContent>& content, const std::string& source,
        const std::optional<std::string>& playlist, const std::string& startType, float duration, float position, int64_t bingeCount);
    // Quartile 1, 2 and 3 are 25, 50 and 75 per cent; any other value is the whole video.
    static void trackVODQuartileForContent(const std::shared_ptr<const QMContent>& content, const std::optional<std::string>& playlist,
        const std::string& source, const std::string& startType, float duration, float position, int64_t bingeCount, int64_t quartile);
    static void trackLiveStreamStartedWithType(const std::string& startType);
    static void trackAdPodStartForVideo(const std::shared_ptr<const QMContent>& content, int64_t adBreakNumber,
        const std::optional<std::string>& playlist, const std::string& source, const std::string& startType);
    static void trackAdPodEndForVideo(const std::shared_ptr<const QMContent>& content, int64_t adBreakNumber,
        const std::optional<std::string>& playlist, const std::string& source, const std::string& startType);
    static void trackAdStartForVideo(const std::shared_ptr<const QMContent>& content, int64_t adBreakNumber, int64_t adInstance,
        int64_t adId, const std::optional<std::string>& playlist, const std::string& source, const std::string& startType);
    static void trackAdEndForVideo(const std::shared_ptr<const QMContent>& content, int64_t adBreakNumber, int64_t adInstance,
        int64_t adId, const std::optional<std::string>& playlist, const std::string& source, const std::string& startType);

    // "f[show]:f[track code]:f[id]:t[show]:t[track code]:t[id]" from the current to the next video
    // (an episode record stands for its video); "" when any argument is absent.
    static std::string getContinuousPlayStringToShow(const std::optional<std::string>& nextShowName,
        const std::optional<std::string>& currentShowName, const std::shared_ptr<const QMContent>& nextVideo,
        const std::shared_ptr<const QMContent>& currentVideo);
    static void trackEndslateAppearedForContent(const std::shared_ptr<const QMContent>& content, float duration, float position,
        int64_t bingeCount);
    // The duration, position and binge count are not sent.
    static void trackEndslateClickedForContent(const std::shared_ptr<const QMContent>& content, const std::string& source,
        const std::string& continuousPlay, float duration, float position, int64_t bingeCount);
    static void trackEndslateClickedForAction(const std::string& text, const std::string& source, const std::string& continuousPlay,
        float duration, float position, int64_t bingeCount);
    static void trackEndslateCountdownFinishedForContent(const std::shared_ptr<const QMContent>& content, const std::string& source,
        const std::string& continuousPlay, float duration, float position, int64_t bingeCount);

    static void trackVideoErrorForContent(const std::shared_ptr<const QMContent>& content, const std::string& startType, float duration,
        float position, int64_t bingeCount);
    static void trackAdErrorForContent(const std::shared_ptr<const QMContent>& content, int64_t adBreakNumber, int64_t adInstance,
        int64_t adId, const std::string& startType, float duration, float position, int64_t bingeCount);
    static void trackOtherError();

    static void trackAuthenticationAppearedActionWithParams(const std::optional<nlohmann::json>& params);
    static void trackAuthenticationAppearedForLockedContent(const std::shared_ptr<const QMContent>& content);
    static void trackMVPDClicked(const std::string& providerId, int64_t position, const std::shared_ptr<const QMContent>& lockedContent);
    // The provider id is not sent.
    static void trackUserAuthorizedWithMVPDWithParams(const std::string& providerId, const std::optional<nlohmann::json>& params);
    static void trackUserAuthorizedWithMVPDForLockedContent(const std::string& providerId, const std::shared_ptr<const QMContent>& content);
    static void trackUserAuthorizedViaSSOWithMVPDWithParams(const std::string& providerId, const std::optional<nlohmann::json>& params);
    static void trackUserAuthorizedViaSSOWithMVPDForLockedContent(const std::string& providerId, const std::shared_ptr<const QMContent>& content);
    static void trackUserAuthorizedViaHBAWithMVPD(const std::string& providerId, const std::optional<nlohmann::json>& params);
    static void trackAuthenticationPageAppeared();

private:
    QMOmnitureTracker();
    static void send(bool isState, std::string_view name, std::string_view section, const nlohmann::json& params);

    bool m_isFirstLaunch = true;
    std::string m_currentScreen;
};
