/*
 * Turns playback records and caller-built JSON into named events for one shared analytics client,
 * and writes user properties to it through identify calls. On-demand videos draw on two property
 * sets, one for Init and Start and one for End, Complete and half-way, while live videos have
 * mostly fixed values. The visit's video count and list of shows are kept in the tracker. They
 * have to be updated before an event reports them, so Init counts its video first and the
 * on-demand builder adds its show first.
 */
#include "tracking/CRVNAmplitudeTracker.h"

#include "config/CRVNEnvironment.h"
#include "content/CRVNWatchService.h"
#include "content/QMContent.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/TextValues.h"
#include "platform/foundation/URL.h"
#include "platform/sdk/ProductAnalyticsClient.h"
#include "tracking/CRVNNewRelicTracker.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <utility>

namespace {

constexpr int64_t kMinTimeBetweenSessionsMillis = 3600000; // one hour

// Each name serves twice, as the key looked up in an opened link's parameters and as the user
// property written from it, so changing one here changes both.
constexpr std::array<std::string_view, 5> kCampaignKeys { "utm_source", "utm_medium", "utm_campaign", "utm_term", "utm_content" };

sdk::ProductAnalyticsClient& client()
{
    return sdk::ProductAnalyticsClient::shared();
}

void logEvent(std::string_view name, const nlohmann::json& properties)
{
    // Null, an array or a bare string still logs the event, by name alone. An empty object is an
    // object and takes the first branch.
    if (properties.is_object())
        client().logEventWithProperties(name, properties);
    else
        client().logEvent(name);
}

// Each call sends its own batch with a single property. Where several properties must go together,
// the caller builds one batch itself, as trackOpenDynamicLinkWithParameter does.
void setUserProperty(std::string_view property, nlohmann::json value)
{
    sdk::ProductAnalyticsIdentify identify;
    identify.set(property, std::move(value));
    client().identify(identify);
}

// Seconds as whole minutes: truncated toward zero, or rounded down. A value that is not a number
// counts as 0 (a float-to-integer cast of it would be undefined).
int64_t minutesTruncated(double seconds)
{
    // The two helpers differ only below zero: 90 seconds gives 1 in both, while -90 gives -1 here
    // and -2 in minutesRoundedDown. An infinite value also gives 0.
    return std::isfinite(seconds) ? static_cast<int64_t>(std::trunc(seconds / 60)) : 0;
}

int64_t minutesRoundedDown(double seconds)
{
    return std::isfinite(seconds) ? static_cast<int64_t>(std::floor(seconds / 60)) : 0;
}

bool isMovie(const CRVNVideoTrackData& record)
{
    // The match is exact, so "Movies" with a capital is not a movie here.
    return record.showTrackCodeGenre() == "movies";
}

// Season then episode, the episode padded to two characters: "3" + "7" -> "307".
std::string episodeNumber(const CRVNVideoTrackData& record)
{
    const auto& episode = record.episodeNumber();
    // The season is not padded: "10" and "12" give "1012". An empty episode is also shorter than
    // two characters, so season "3" alone gives "30".
    return record.seasonNumber() + (episode.size() < 2 ? "0" + episode : episode);
}

std::optional<std::string> videoType(const CRVNVideoTrackData& record)
{
    // The genre is tested before the type, so a movie whose type is "lf" is still reported as
    // "on-demand movie".
    if (isMovie(record))
        return "on-demand movie";
    if (record.type() == "lf")
        return "on-demand longform";
    if (record.type() == "sf")
        return "on-demand shortform";
    // A type without a report name yields no value, and the callers then leave "Video Type" out of
    // the event.
    return std::nullopt;
}

const char* playbackMode(const CRVNVideoTrackData& record)
{
    return record.videoTrackStartType() != 0 ? "resume" : "start";
}

// Only live events replace an empty start type by "user-initiated"; on-demand events send the
// start type as it stands, even when empty.
std::string liveVideoPlayType(const CRVNVideoTrackData& record)
{
    return record.startType().empty() ? "user-initiated" : record.startType();
}

// What an on-demand video's End, Complete and half-way events share.
nlohmann::json playbackProperties(const CRVNVideoTrackData& record)
{
    // Unlike the Init and Start set, this one keeps the show title under "Show" for a movie and
    // sends "Video Genre" even when it is empty. "Duration" is the interval less the begin
    // position in whole minutes: 1500 less 300 seconds gives 20.
    nlohmann::json properties = {
        { "Show", record.showTitle() },
        { "Episode Name", record.title() },
        { "Episode Number", episodeNumber(record) },
        { "Gated Flag", fnd::boolValue(record.accessLevel()) },
        { "Video Genre", record.showTrackCodeGenre() },
        { "Playback mode", playbackMode(record) },
        { "User initiated flag", record.userInitiated() },
        { "Duration", minutesTruncated(record.interval() - record.beginPosition()) },
    };
    if (auto type = videoType(record))
        properties["Video Type"] = *type;
    return properties;
}

// Extends the shared set for End and Complete. The half-way event uses playbackProperties directly
// and so carries none of the three values added here.
nlohmann::json completionProperties(const CRVNVideoTrackData& record)
{
    auto properties = playbackProperties(record);
    properties["Minutes in playback"] = minutesRoundedDown(record.secondsInPlayback());
    properties["Ads viewed"] = record.adsViewed();
    properties["Video Play Type"] = record.startType();
    return properties;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    // Lengths must agree too, so "LATE" does not match "LATEST". The unsigned char parameters
    // matter because std::tolower is undefined for negative values other than EOF, which a plain
    // char above 127 can become.
    return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

} // namespace

CRVNAmplitudeTracker& CRVNAmplitudeTracker::sharedManager()
{
    // Construction happens on the first call and already sends three user properties through the
    // client, so the first use of the tracker has an effect of its own.
    static CRVNAmplitudeTracker tracker;
    return tracker;
}

CRVNAmplitudeTracker::CRVNAmplitudeTracker()
{
    // User properties stay at the service between runs, so the counts of an earlier visit are
    // overwritten here.
    setVideoCount(0);
    setAdCount(0);
    setShowCount(0);
}

void CRVNAmplitudeTracker::initAmplitudeTracking()
{
    client().initializeApiKey(CRVNEnvironment::sharedEnvironment().amplitudeInfo().apiKey());
    client().setMinTimeBetweenSessionsMillis(kMinTimeBetweenSessionsMillis);
}

// Titles are compared exactly, so "News" and "news" count as two shows. The list keeps the order
// of first viewing, and its size is the visit's show count.
void CRVNAmplitudeTracker::addShowWatched(const std::string& showTitle)
{
    // A record without a show title has no show to count.
    if (showTitle.empty() || std::ranges::find(m_showsWatched, showTitle) != m_showsWatched.end())
        return;
    m_showsWatched.push_back(showTitle);
}

nlohmann::json CRVNAmplitudeTracker::onDemandVideoProperties(const CRVNVideoTrackData& record)
{
    // This has to precede the properties, because "Visit show count" reads the list: the first
    // show of a visit reports 1, not 0. A movie's show title is added as well, although the event
    // itself says "movie". Start repeats the call after Init without effect, since the title is
    // already listed.
    addShowWatched(record.showTitle());
    nlohmann::json properties = {
        { "Show", isMovie(record) ? std::string("movie") : record.showTitle() },
        { "Episode Name", record.title() },
        { "Episode Number", episodeNumber(record) },
        { "Gated Flag", fnd::boolValue(record.accessLevel()) },
        { "Playback mode", playbackMode(record) },
        { "User initiated flag", record.userInitiated() },
        { "Visit video count", m_videosWatched },
        { "Visit show count", m_showsWatched.size() },
        { "Video Play Type", record.startType() },
    };
    if (auto type = videoType(record))
        properties["Video Type"] = *type;
    if (!record.showTrackCodeGenre().empty())
        properties["Video Genre"] = record.showTrackCodeGenre();
    return properties;
}

// Adds no show, so "Visit show count" is whatever the on-demand videos have brought it to. Only
// the play type comes from the record.
nlohmann::json CRVNAmplitudeTracker::liveVideoProperties(const CRVNVideoTrackData& record) const
{
    return {
        { "Video Type", "live" },
        { "Gated Flag", true },
        { "User initiated flag", true },
        { "Playback mode", "start" },
        { "Show", "Live" },
        { "Video Play Type", liveVideoPlayType(record) },
        { "Visit video count", m_videosWatched },
        { "Visit show count", m_showsWatched.size() },
    };
}

void CRVNAmplitudeTracker::trackVideoInitWithInfo(const CRVNVideoTrackData& record)
{
    // Counted before the properties are built, so the event includes its own video: the first Init
    // of a visit reports 1. Start does not count, so a Start right after its Init reports the same
    // number.
    ++m_videosWatched;
    logEvent("Video viewing - Video Init", onDemandVideoProperties(record));
}

void CRVNAmplitudeTracker::trackVideoStartWithInfo(const CRVNVideoTrackData& record)
{
    logEvent("Video viewing - Video Start", onDemandVideoProperties(record));
}

void CRVNAmplitudeTracker::trackLiveInitWithInfo(const CRVNVideoTrackData& record)
{
    ++m_videosWatched;
    logEvent("Video viewing - Video Init", liveVideoProperties(record));
}

void CRVNAmplitudeTracker::trackLiveStartWithInfo(const CRVNVideoTrackData& record)
{
    logEvent("Video viewing - Video Start", liveVideoProperties(record));
}

void CRVNAmplitudeTracker::trackVideoEndWithInfo(const CRVNVideoTrackData& record)
{
    nlohmann::json properties;
    if (record.isLive()) {
        properties = {
            { "Video Type", "live" },
            { "Gated Flag", true },
            { "User initiated flag", true },
            { "Playback mode", "start" },
            { "Video Play Type", liveVideoPlayType(record) },
            { "Minutes in playback", minutesRoundedDown(record.secondsInPlayback()) },
            { "Episode Name", record.title() },
        };
    } else {
        properties = completionProperties(record);
    }
    // Neither property set above contains the visit counts. They travel as user properties
    // instead, and are handed to the client before the event so that it receives them in that
    // order.
    setVisitCounts();
    logEvent("Video viewing - Video End", properties);
}

void CRVNAmplitudeTracker::trackVideoCompleteWithInfo(const CRVNVideoTrackData& record)
{
    auto properties = completionProperties(record);
    setVisitCounts();
    logEvent("Video viewing - Video Complete", properties);
}

void CRVNAmplitudeTracker::trackVideo50PercentViewedWithInfo(const CRVNVideoTrackData& record)
{
    auto properties = playbackProperties(record);
    setVisitCounts();
    logEvent("Video viewing - Video 50% Complete", properties);
}

void CRVNAmplitudeTracker::setVisitCounts()
{
    setShowCount(static_cast<int64_t>(m_showsWatched.size()));
    setVideoCount(m_videosWatched);
}

void CRVNAmplitudeTracker::trackEndSlateVideoStartWithInfo(const nlohmann::json& info)
{
    logEvent("Video viewing - End Slate Video Start", info);
}

void CRVNAmplitudeTracker::trackPageViewWithInfo(const nlohmann::json& info)
{
    logEvent("Page navigation - Page view", info);
}

void CRVNAmplitudeTracker::trackBugOrErrorWithInfo(const nlohmann::json& info)
{
    logEvent("Bug/errors", info);
}

void CRVNAmplitudeTracker::trackAuthenticationPromptWithInfo(const nlohmann::json& info)
{
    logEvent("Authentication - Prompt Shown", info);
}

void CRVNAmplitudeTracker::trackAuthenticationAttemptWithInfo(const nlohmann::json& info)
{
    logEvent("Authentication - Authentication Attempt", info);
}

void CRVNAmplitudeTracker::trackAuthenticationSuccessWithInfo(const nlohmann::json& info)
{
    logEvent("Authentication - Authentication Success", info);
}

void CRVNAmplitudeTracker::trackAuthenticationFailedWithInfo(const nlohmann::json& info)
{
    logEvent("Authentication - Authentication Fail", info);
}

void CRVNAmplitudeTracker::trackButtonClickWithInfoPageName(const std::optional<std::string>& pageName,
    const std::optional<std::string>& buttonName)
{
    // Starting from an empty object rather than null keeps logEvent on its with-properties branch
    // even when neither name is given.
    nlohmann::json properties = nlohmann::json::object();
    if (pageName)
        properties["Page Name"] = *pageName;
    if (buttonName)
        properties["Button Name"] = *buttonName;
    logEvent("Page navigation - Button click", properties);
}

void CRVNAmplitudeTracker::trackSearchSelectedContent(const std::shared_ptr<const QMContent>& content, const nlohmann::json& info)
{
    // Anything but an object is replaced by an empty one, because setting a value by name on a
    // JSON array or string would throw. The page name below then overwrites one the caller
    // supplied.
    nlohmann::json properties = info.is_object() ? info : nlohmann::json::object();
    properties["Page Name"] = stringForAppScreen(CRVNAppScreen::Search);
    // Null content, or content that is neither a show nor a movie, adds nothing beyond the page
    // name.
    if (content && content->contentType() == QMContentType::Show) {
        properties["Show"] = content->name();
    } else if (content && content->contentType() == QMContentType::Movie) {
        properties["Show"] = "movie";
        properties["Movie Name"] = content->name();
    }
    logEvent("Search Select", properties);
}

void CRVNAmplitudeTracker::trackOpenDynamicLinkWithParameter(const nlohmann::json& parameters)
{
    // Without this return a non-object would still send an empty batch, since looking up a key in
    // it simply finds nothing.
    if (!parameters.is_object())
        return;
    sdk::ProductAnalyticsIdentify identify;
    for (auto key : kCampaignKeys) {
        auto found = parameters.find(key);
        // A missing or non-text parameter is skipped by itself; the remaining keys are still read.
        if (found == parameters.end() || !found->is_string())
            continue;
        const auto value = cleanStringParameter(found->get<std::string>());
        // The "initial_" property keeps the first value it was given, while the plain one follows
        // the latest link: after "mail" and then "web", initial_utm_source is still "mail" and
        // utm_source is "web".
        identify.setOnce("initial_" + std::string(key), value);
        identify.set(key, value);
    }
    client().identify(identify);
}

void CRVNAmplitudeTracker::setUserIsAuthenticated(bool authenticated)
{
    // The state goes out as text, not as a JSON boolean. "Has Authenticated?" is written only on
    // sign-in and is not touched on sign-out, so it tells whether the user ever signed in, not
    // whether they are now.
    setUserProperty("Authentication State", authenticated ? "true" : "false");
    if (authenticated) {
        sdk::ProductAnalyticsIdentify identify;
        identify.setOnce("Has Authenticated?", "true");
        client().identify(identify);
    }
}

void CRVNAmplitudeTracker::setUserMVPD(std::string_view provider)
{
    setUserProperty("Authenticated MVPD", provider);
}

void CRVNAmplitudeTracker::setAuthenticationDate(const fnd::Date& date)
{
    setUserProperty("Last Authenticated On", fnd::PropertyList::makeDate(date));
}

void CRVNAmplitudeTracker::setVideoCount(int64_t count)
{
    setUserProperty("Video Count - Visit", count);
}

void CRVNAmplitudeTracker::setShowCount(int64_t count)
{
    setUserProperty("Show Count - Visit", count);
}

void CRVNAmplitudeTracker::setAdCount(int64_t count)
{
    setUserProperty("Ad Count - Visit", count);
}

void CRVNAmplitudeTracker::setUserWatchwithTestGroup(std::string_view group)
{
    setUserProperty("watchwith_test_group", group);
}

void CRVNAmplitudeTracker::setZOLT()
{
    if (auto zolt = CRVNWatchService::sharedService().ZOLTForGeoLocationCookie())
        setUserProperty("zolt", *zolt);
}

void CRVNAmplitudeTracker::setAmplitudeId()
{
    // The value is the session id at the time of this call; the property follows a new session
    // only when this is called again.
    setUserProperty("amplitude_id", getAmplitudeId());
}

void CRVNAmplitudeTracker::setNewRelicId()
{
    setUserProperty("newrelic_id", CRVNNewRelicTracker::getNewRelicId());
}

std::string CRVNAmplitudeTracker::getAmplitudeId() const
{
    return std::to_string(client().sessionId());
}

std::string CRVNAmplitudeTracker::stringForAppScreen(CRVNAppScreen screen)
{
    switch (screen) {
    case CRVNAppScreen::Home:
        return "Home";
    case CRVNAppScreen::ShowLanding:
        return "ShowLanding";
    case CRVNAppScreen::OnDemandPlayer:
        return "VODPlayer";
    case CRVNAppScreen::LivePlayer:
        return "live";
    case CRVNAppScreen::Authentication:
        return "Authentication";
    case CRVNAppScreen::Schedule:
        return "Schedule";
    case CRVNAppScreen::Menu:
        return "Menu";
    case CRVNAppScreen::Settings:
        return "Settings";
    case CRVNAppScreen::Preferences:
        return "Preferences";
    case CRVNAppScreen::Help:
        return "Help";
    case CRVNAppScreen::Feedback:
        return "Feedback";
    case CRVNAppScreen::AppInfo:
        return "AppInfo";
    case CRVNAppScreen::PrivacyPolicy:
        return "PrivacyPolicy";
    case CRVNAppScreen::TermsOfUse:
        return "TermsOfUse";
    case CRVNAppScreen::AdChoices:
        return "AdChoices";
    case CRVNAppScreen::AboutNielsen:
        return "AboutNielsen";
    case CRVNAppScreen::EndSlate:
        return "End slate";
    case CRVNAppScreen::Search:
        return "Search";
    // These are listed by name instead of under a default, so a compiler that checks enum switches
    // can point out a new screen without a case. A value outside the enumeration also ends at the
    // empty return below.
    case CRVNAppScreen::None:
    case CRVNAppScreen::Loading:
        break;
    }
    return {};
}

std::string CRVNAmplitudeTracker::stringForShowLandingTab(std::string_view tab)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kTabs { {
        { "LATEST", "ShowLanding" },
        { "EPISODES", "ShowEpisodes" },
        { "EXTRAS", "ShowExtras" },
        { "MOVIES", "ShowMovies" },
    } };
    for (const auto& [name, pageName] : kTabs) {
        // "latest" and "Latest" both give "ShowLanding", the same page name stringForAppScreen
        // gives the show screen.
        if (equalsIgnoringCase(tab, name))
            return std::string(pageName);
    }
    return {};
}

std::string CRVNAmplitudeTracker::cleanStringParameter(std::string_view text)
{
    // Decoding comes first so that escaped signs are replaced too: "fall%2Dpromo+1" becomes
    // "fall-promo+1" and then "fall promo 1".
    std::string cleaned = fnd::percentDecode(text).value_or(std::string(text));
    std::ranges::replace(cleaned, '+', ' ');
    std::ranges::replace(cleaned, '-', ' ');
    return cleaned;
}
