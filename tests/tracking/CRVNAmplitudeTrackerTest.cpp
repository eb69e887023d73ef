/*
 * Checks which analytics events and user properties the tracker sends for playback, navigation,
 * search, sign-in and campaign links. The SDK calls land in a shared recorder, and the tests read
 * them back through callsTo, lastEvent and identifies. The fixture creates a tracker and empties
 * the recorder before each of its tests; a test then drives the tracker and compares the calls,
 * often as whole JSON objects, so that an extra or missing property fails too. The order of calls
 * matters, because an init raises the visit counts that later events report.
 */
#include "tracking/CRVNAmplitudeTracker.h"

#include "config/CRVNEnvironment.h"
#include "content/CRVNWatchService.h"
#include "content/QMMovie.h"
#include "content/QMShow.h"
#include "content/QMVideo.h"
#include "platform/net/CookieStore.h"
#include "platform/sdk/PerformanceMonitor.h"
#include "platform/sdk/ProductAnalyticsClient.h"
#include "TrackingBusTestSupport.h"

#include <gtest/gtest.h>

using namespace trackingtest;

namespace {

// Passed to callsTo so that the tests look at this one service's calls in the recorder.
constexpr std::string_view kProduct = sdk::ProductAnalyticsClient::kService;

class AmplitudeTrackerTest : public TrackingTest {
protected:
    void SetUp() override
    {
        TrackingTest::SetUp();
        // gtest builds a new fixture for each test, so each one starts with a tracker that has
        // counted nothing; the expected visit counts rely on that.
        tracker = std::make_unique<CRVNAmplitudeTracker>();
        // Left in place, these calls would come first in identifies() and break the tests that
        // compare the whole list.
        sdk::SdkCallRecorder::shared().clear(); // the visit counts set at creation
    }

    // The properties of the last event logged under `name`; null when there is none.
    static nlohmann::json lastEvent(std::string_view name)
    {
        // Stays null until a match is found, and each later match replaces the earlier one. An
        // event logged without properties yields an empty object instead, so the two cases can be
        // told apart.
        nlohmann::json found;
        for (const auto& call : callsTo(kProduct)) {
            // The call name is tested first because the arguments are const here: nlohmann's const
            // operator[] needs the key to exist, and other calls, such as identify, need not have
            // an eventType.
            if (call.call == "logEvent" && call.arguments["eventType"] == name)
                found = call.arguments.value("properties", nlohmann::json::object());
        }
        return found;
    }

    // Every identify operation, in order, as "set"/"setOnce" lists.
    static nlohmann::json identifies()
    {
        // Each identify call adds its operations as one nested list, so the comparison also shows
        // the batching: two operations sent in one call differ from the same two sent in two
        // calls.
        nlohmann::json operations = nlohmann::json::array();
        for (const auto& call : callsTo(kProduct)) {
            if (call.call == "identify")
                operations.push_back(call.arguments["operations"]);
        }
        return operations;
    }

    // Builds an operation in the form the recorder holds it, for comparison with identifies(). A
    // list of pairs that each begin with a string becomes a JSON object.
    static nlohmann::json setOperation(std::string_view property, nlohmann::json value)
    {
        return { { "operation", "set" }, { "property", property }, { "value", std::move(value) } };
    }
    static nlohmann::json setOnceOperation(std::string_view property, nlohmann::json value)
    {
        return { { "operation", "setOnce" }, { "property", property }, { "value", std::move(value) } };
    }

    std::unique_ptr<CRVNAmplitudeTracker> tracker;
};

// An on-demand episode that differs from the support helper's default only in its show title,
// which is what the distinct show count goes by.
std::shared_ptr<CRVNVideoTrackData> ofShow(std::string showTitle)
{
    auto record = episode();
    record->setShowTitle(std::move(showTitle));
    return record;
}

} // namespace

// The fixture has already dropped its own tracker's creation calls, so a second tracker is made
// here to see them. The three counts arrive as three separate identify calls, in this order.
TEST_F(AmplitudeTrackerTest, CreationStartsAFreshVisitAtTheService)
{
    sdk::SdkCallRecorder::shared().clear();
    CRVNAmplitudeTracker fresh;
    EXPECT_EQ(identifies(), (nlohmann::json { { setOperation("Video Count - Visit", 0) }, { setOperation("Ad Count - Visit", 0) },
                                { setOperation("Show Count - Visit", 0) } }));
    EXPECT_TRUE(fresh.showsWatched().empty());
    EXPECT_EQ(fresh.videosWatched(), 0);
}

TEST_F(AmplitudeTrackerTest, InitialisationUsesTheEnvironmentKeyAndAnHourBetweenSessions)
{
    EXPECT_EQ(tracker->getAmplitudeId(), "-1"); // no session before the client is initialised
    tracker->initAmplitudeTracking();
    const auto calls = callsTo(kProduct);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].call, "initializeApiKey");
    const auto& key = CRVNEnvironment::sharedEnvironment().amplitudeInfo().apiKey();
    // The key, a secret, only as given or not.
    EXPECT_EQ(calls[0].arguments, (nlohmann::json { { "apiKeyGiven", key.has_value() } }));
    EXPECT_EQ(calls[1].call, "setMinTimeBetweenSessionsMillis");
    // One hour: 60 x 60 x 1000 = 3,600,000 milliseconds.
    EXPECT_EQ(calls[1].arguments["milliseconds"], 3600000);
    // The environment may hold no key, so the session id is compared only when there is one. The
    // two calls above are expected either way.
    if (key) {
        // The session id is the service's, as decimal text.
        EXPECT_EQ(tracker->getAmplitudeId(), std::to_string(sdk::ProductAnalyticsClient::shared().sessionId()));
        EXPECT_NE(tracker->getAmplitudeId(), "-1");
    }
}

TEST_F(AmplitudeTrackerTest, OnDemandPropertiesFollowTheRecord)
{
    struct Case {
        std::string season, episode, type, genre, accessLevel;
        int64_t startType;
        std::string episodeNumber, show;
        std::optional<std::string> videoType;
        bool gated;
        std::string playbackMode;
    };
    // The episode number is the season followed by the episode, with a 0 in front of an episode
    // shorter than two digits: 3 and 7 give 307, 3 and 12 give 312, 3 and no episode give 30, no
    // season and 1 give 01. The genre "movies" overrides both the show title and the "lf" type.
    // Access levels "1" and "YES" count as gated, "0" does not, and a type such as "lv" gets no
    // video type at all.
    const Case cases[] = {
        { "3", "7", "lf", "DR", "1", 0, "307", "Night Shift", "on-demand longform", true, "start" },
        { "3", "12", "sf", "DR", "0", 1, "312", "Night Shift", "on-demand shortform", false, "resume" },
        { "3", "", "lf", "", "YES", 0, "30", "Night Shift", "on-demand longform", true, "start" },
        { "", "1", "lf", "movies", "1", 0, "01", "movie", "on-demand movie", true, "start" },
        { "1", "1", "lv", "DR", "1", 0, "101", "Night Shift", std::nullopt, true, "start" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.season + "/" + c.episode + "/" + c.type + "/" + c.genre);
        auto record = episode();
        record->setSeasonNumber(c.season);
        record->setEpisodeNumber(c.episode);
        record->setType(c.type);
        record->setShowTrackCodeGenre(c.genre);
        record->setAccessLevel(c.accessLevel);
        record->setVideoTrackStartType(c.startType);
        tracker->trackVideoInitWithInfo(*record);
        // The recorder is not cleared between cases; this works because lastEvent returns the
        // newest event of that name.
        const auto properties = lastEvent("Video viewing - Video Init");
        EXPECT_EQ(properties["Episode Number"], c.episodeNumber);
        EXPECT_EQ(properties["Show"], c.show);
        EXPECT_EQ(properties["Episode Name"], "Pilot");
        EXPECT_EQ(properties.contains("Video Type"), c.videoType.has_value());
        // The properties are const, so a key may be read only where it exists; the case without a
        // video type is covered by the contains check alone.
        if (c.videoType) {
            EXPECT_EQ(properties["Video Type"], *c.videoType);
        }
        EXPECT_EQ(properties["Gated Flag"], c.gated);
        EXPECT_EQ(properties["Playback mode"], c.playbackMode);
        // The genre only when the record has one; the play type is empty when it has none.
        EXPECT_EQ(properties.contains("Video Genre"), !c.genre.empty());
        EXPECT_EQ(properties["Video Play Type"], "");
    }
}

// Every init, live or on demand, raises the video count, while the show count rises only for a
// title not seen before. The five inits below therefore end at 5 videos and 2 shows.
TEST_F(AmplitudeTrackerTest, VisitCountsCountVideosAndDistinctShows)
{
    tracker->trackVideoInitWithInfo(*ofShow("Night Shift"));
    auto init = lastEvent("Video viewing - Video Init");
    tracker->trackVideoStartWithInfo(*ofShow("Night Shift"));
    auto start = lastEvent("Video viewing - Video Start");
    EXPECT_EQ(init["Visit video count"], 1);
    EXPECT_EQ(start["Visit video count"], 1); // the start reports the number its init raised
    EXPECT_EQ(start["Visit show count"], 1);

    tracker->trackVideoInitWithInfo(*ofShow("Night Shift")); // the same show again
    EXPECT_EQ(lastEvent("Video viewing - Video Init")["Visit show count"], 1);
    tracker->trackVideoInitWithInfo(*ofShow("Harbour Lights"));
    EXPECT_EQ(lastEvent("Video viewing - Video Init")["Visit show count"], 2);
    // An empty title still counts as a video, the fourth here, but adds nothing to the list of
    // shows.
    tracker->trackVideoInitWithInfo(*ofShow("")); // no show to count
    EXPECT_EQ(lastEvent("Video viewing - Video Init")["Visit show count"], 2);

    tracker->trackLiveInitWithInfo(*liveStream());
    const auto live = lastEvent("Video viewing - Video Init");
    EXPECT_EQ(live["Visit video count"], 5);
    EXPECT_EQ(live["Visit show count"], 2); // the live stream is no show
    // The shows are listed in the order they were first watched, without repeats.
    EXPECT_EQ(tracker->showsWatched(), (std::vector<std::string> { "Night Shift", "Harbour Lights" }));
    EXPECT_EQ(tracker->videosWatched(), 5);
}

TEST_F(AmplitudeTrackerTest, LiveEventsHaveFixedPropertiesAndAUserInitiatedDefault)
{
    auto live = liveStream();
    // No init came before this start, so both visit counts are still 0: a start reports the counts
    // but does not raise them.
    tracker->trackLiveStartWithInfo(*live);
    EXPECT_EQ(lastEvent("Video viewing - Video Start"),
        (nlohmann::json { { "Video Type", "live" }, { "Gated Flag", true }, { "User initiated flag", true },
            { "Playback mode", "start" }, { "Show", "Live" }, { "Video Play Type", "user-initiated" },
            { "Visit video count", 0 }, { "Visit show count", 0 } }));
    // A start type on the record replaces the "user-initiated" default.
    live->setStartType("autoplay");
    tracker->trackLiveInitWithInfo(*live);
    EXPECT_EQ(lastEvent("Video viewing - Video Init")["Video Play Type"], "autoplay");
}

TEST_F(AmplitudeTrackerTest, DurationTruncatesAndMinutesInPlaybackRoundDown)
{
    struct Case { double watched; int64_t duration; int64_t minutes; };
    // Both values are seconds divided by 60, but rounded differently, which shows only below zero.
    // For -30 the quotient is -0.5: Duration truncates to 0 and the minutes round down to -1. For
    // -90 it is -1.5, giving -1 and -2.
    const Case cases[] = { { 150, 2, 2 }, { -30, 0, -1 }, { 59.9, 0, 0 }, { -90, -1, -2 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.watched);
        auto record = episode();
        // A begin position other than 0 shows that Duration is the distance between the two
        // positions: 250 - 100 = 150 seconds, or 2 minutes. The interval alone would give 4.
        record->setBeginPosition(100);
        record->setInterval(100 + c.watched);
        record->setSecondsInPlayback(c.watched);
        tracker->trackVideoEndWithInfo(*record);
        const auto properties = lastEvent("Video viewing - Video End");
        EXPECT_EQ(properties["Duration"], c.duration);
        EXPECT_EQ(properties["Minutes in playback"], c.minutes);
    }
}

TEST_F(AmplitudeTrackerTest, EndOfAnOnDemandVideoSetsTheVisitCountsThenLogs)
{
    tracker->trackVideoInitWithInfo(*ofShow("Night Shift"));
    // Drops the init's calls so that the exact count of three below covers the end event alone.
    // The tracker keeps its own counts, which the init raised to 1.
    sdk::SdkCallRecorder::shared().clear();
    auto record = ofShow("Night Shift");
    record->setAdsViewed(3);
    record->setSecondsInPlayback(600);
    tracker->trackVideoEndWithInfo(*record);

    const auto calls = callsTo(kProduct);
    ASSERT_EQ(calls.size(), 3u);
    // The show count goes out first, then the video count, each in its own identify call, and both
    // before the event is logged.
    EXPECT_EQ(calls[0].arguments["operations"], nlohmann::json::array({ setOperation("Show Count - Visit", 1) }));
    EXPECT_EQ(calls[1].arguments["operations"], nlohmann::json::array({ setOperation("Video Count - Visit", 1) }));
    EXPECT_EQ(calls[2].arguments["eventType"], "Video viewing - Video End");
    // The 600 seconds in playback give 10 minutes while Duration is 1, so the two come from
    // different fields of the record. The visit counts are not among the event's properties; they
    // went out as user properties just before.
    EXPECT_EQ(calls[2].arguments["properties"],
        (nlohmann::json { { "Show", "Night Shift" }, { "Episode Name", "Pilot" }, { "Episode Number", "205" },
            { "Video Type", "on-demand longform" }, { "Gated Flag", true }, { "Video Genre", "DR" }, { "Playback mode", "start" },
            { "User initiated flag", false }, { "Duration", 1 }, { "Minutes in playback", 10 }, { "Ads viewed", 3 },
            { "Video Play Type", "" } }));
}

TEST_F(AmplitudeTrackerTest, EndOfTheLiveStreamReportsOnlyWhatALiveStreamHas)
{
    auto live = liveStream();
    live->setSecondsInPlayback(125);
    // Live and on-demand videos share this end call. For a live record it leaves out Show,
    // Duration and Ads viewed, yet keeps the episode name. The 125 seconds round down to 2
    // minutes.
    tracker->trackVideoEndWithInfo(*live);
    EXPECT_EQ(lastEvent("Video viewing - Video End"),
        (nlohmann::json { { "Video Type", "live" }, { "Gated Flag", true }, { "User initiated flag", true },
            { "Playback mode", "start" }, { "Video Play Type", "user-initiated" }, { "Minutes in playback", 2 },
            { "Episode Name", "Pilot" } }));
}

TEST_F(AmplitudeTrackerTest, AMovieIsCalledMovieOnlyOnInitAndStart)
{
    auto movie = episode();
    movie->setShowTitle("The Long Night");
    movie->setShowTrackCodeGenre("movies");
    tracker->trackVideoInitWithInfo(*movie);
    tracker->trackVideoStartWithInfo(*movie);
    tracker->trackVideo50PercentViewedWithInfo(*movie);
    tracker->trackVideoCompleteWithInfo(*movie);
    tracker->trackVideoEndWithInfo(*movie);
    EXPECT_EQ(lastEvent("Video viewing - Video Init")["Show"], "movie");
    EXPECT_EQ(lastEvent("Video viewing - Video Start")["Show"], "movie");
    // From the half-way point on, the events carry the movie's real title, though the video type
    // still says it is a movie.
    for (auto name : { "Video viewing - Video 50% Complete", "Video viewing - Video Complete", "Video viewing - Video End" }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(lastEvent(name)["Show"], "The Long Night");
        EXPECT_EQ(lastEvent(name)["Video Type"], "on-demand movie");
    }
    // The half-way event stops at the duration.
    const auto halfWay = lastEvent("Video viewing - Video 50% Complete");
    EXPECT_FALSE(halfWay.contains("Minutes in playback"));
    EXPECT_FALSE(halfWay.contains("Ads viewed"));
    EXPECT_TRUE(halfWay.contains("Duration"));
    // Both events are built from the same unchanged record, so their properties must match in
    // full.
    EXPECT_EQ(lastEvent("Video viewing - Video Complete"), lastEvent("Video viewing - Video End"));
}

TEST_F(AmplitudeTrackerTest, CallersDictionariesPassThroughAndAnythingElseLogsTheBareEvent)
{
    using Operation = void (CRVNAmplitudeTracker::*)(const nlohmann::json&);
    struct Case { Operation operation; std::string name; };
    // The operations share one signature, so a table of member pointers can put each through the
    // same two calls: one with a dictionary, one with an array.
    const Case cases[] = {
        { &CRVNAmplitudeTracker::trackEndSlateVideoStartWithInfo, "Video viewing - End Slate Video Start" },
        { &CRVNAmplitudeTracker::trackPageViewWithInfo, "Page navigation - Page view" },
        { &CRVNAmplitudeTracker::trackBugOrErrorWithInfo, "Bug/errors" },
        { &CRVNAmplitudeTracker::trackAuthenticationPromptWithInfo, "Authentication - Prompt Shown" },
        { &CRVNAmplitudeTracker::trackAuthenticationAttemptWithInfo, "Authentication - Authentication Attempt" },
        { &CRVNAmplitudeTracker::trackAuthenticationSuccessWithInfo, "Authentication - Authentication Success" },
        { &CRVNAmplitudeTracker::trackAuthenticationFailedWithInfo, "Authentication - Authentication Fail" },
    };
    const nlohmann::json info = { { "Page Name", "Home" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sdk::SdkCallRecorder::shared().clear();
        ((*tracker).*c.operation)(info);
        ((*tracker).*c.operation)(nlohmann::json::array({ "not", "a", "dictionary" }));
        const auto calls = callsTo(kProduct);
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].arguments, (nlohmann::json { { "eventType", c.name }, { "properties", info } }));
        // The properties key is absent here, not null or empty.
        EXPECT_EQ(calls[1].arguments, (nlohmann::json { { "eventType", c.name } }));
    }
}

TEST_F(AmplitudeTrackerTest, ButtonClickCarriesOnlyTheNamesGiven)
{
    tracker->trackButtonClickWithInfoPageName("Home", "search");
    EXPECT_EQ(lastEvent("Page navigation - Button click"), (nlohmann::json { { "Page Name", "Home" }, { "Button Name", "search" } }));
    // A missing page name leaves its key out; the whole-object comparison would also catch a null
    // or an empty string.
    tracker->trackButtonClickWithInfoPageName(std::nullopt, "Schedule");
    EXPECT_EQ(lastEvent("Page navigation - Button click"), (nlohmann::json { { "Button Name", "Schedule" } }));
}

TEST_F(AmplitudeTrackerTest, SearchChoiceNamesTheShowOrTheMovie)
{
    auto show = std::make_shared<QMShow>(nlohmann::json { { "name", "Night Shift" } });
    auto movie = std::make_shared<QMMovie>(nlohmann::json { { "name", "The Long Night" } });
    auto video = std::make_shared<QMVideo>(nlohmann::json { { "name", "A clip" } });
    const nlohmann::json query = { { "Query Param", "night" } };

    tracker->trackSearchSelectedContent(show, query);
    EXPECT_EQ(lastEvent("Search Select"), (nlohmann::json { { "Query Param", "night" }, { "Page Name", "Search" }, { "Show", "Night Shift" } }));
    tracker->trackSearchSelectedContent(movie, query);
    EXPECT_EQ(lastEvent("Search Select"),
        (nlohmann::json { { "Query Param", "night" }, { "Page Name", "Search" }, { "Show", "movie" }, { "Movie Name", "The Long Night" } }));
    // A plain video is neither show nor movie, and a null query adds nothing, so only the page
    // name the tracker itself supplies is left.
    tracker->trackSearchSelectedContent(video, nullptr);
    EXPECT_EQ(lastEvent("Search Select"), (nlohmann::json { { "Page Name", "Search" } }));
}

TEST_F(AmplitudeTrackerTest, CampaignParametersAreCleanedAndKeptAsFirstAndLatest)
{
    // Only text values under campaign names are kept: "type" is dropped for its name and the
    // utm_term of 5 for being a number.
    tracker->trackOpenDynamicLinkWithParameter({ { "utm_source", "spring%2Dsale+2019" }, { "utm_campaign", "launch" },
        { "type", "show" }, { "utm_term", 5 } });
    tracker->trackOpenDynamicLinkWithParameter({ { "utm_source", "news-letter" } });
    tracker->trackOpenDynamicLinkWithParameter({ { "id", "42" } });
    tracker->trackOpenDynamicLinkWithParameter(nullptr);
    tracker->trackOpenDynamicLinkWithParameter("utm_source=x");

    // Five links give three batches, since null and a bare string send nothing. Each parameter is
    // sent twice: setOnce keeps the first value under an "initial_" name and set keeps the latest.
    // The source comes before the campaign although nlohmann::json sorts its keys alphabetically,
    // so the order is the tracker's own.
    EXPECT_EQ(identifies(),
        (nlohmann::json {
            { setOnceOperation("initial_utm_source", "spring sale 2019"), setOperation("utm_source", "spring sale 2019"),
                setOnceOperation("initial_utm_campaign", "launch"), setOperation("utm_campaign", "launch") },
            { setOnceOperation("initial_utm_source", "news letter"), setOperation("utm_source", "news letter") },
            nlohmann::json::array(), // a link without campaign parameters still sends its (empty) batch
        }));
}

TEST_F(AmplitudeTrackerTest, CleaningCampaignText)
{
    struct Case { std::string text, cleaned; };
    // Escapes are decoded before dashes and plus signs become spaces: "%2D" turns into a dash and
    // then a space. The other way round, the dash would survive.
    const Case cases[] = {
        { "spring%2Dsale+2019", "spring sale 2019" },
        { "caf%C3%A9", "café" },
        { "100%+off", "100% off" }, // an escape that does not decode is kept as written
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CRVNAmplitudeTracker::cleanStringParameter(c.text), c.cleaned) << c.text;
}

TEST_F(AmplitudeTrackerTest, SignInStateAndTheFirstSignIn)
{
    tracker->setUserIsAuthenticated(false);
    tracker->setUserIsAuthenticated(true);
    // Signing in sends two separate identify calls, signing out one. The values are the texts
    // "true" and "false", not JSON booleans.
    EXPECT_EQ(identifies(),
        (nlohmann::json { { setOperation("Authentication State", "false") }, { setOperation("Authentication State", "true") },
            { setOnceOperation("Has Authenticated?", "true") } }));
}

TEST_F(AmplitudeTrackerTest, IdsOfTheOtherServices)
{
    auto& watchService = CRVNWatchService::sharedService();
    watchService.setGeoLocationCookie(std::nullopt); // a reply seen before may have left one
    tracker->setZOLT(); // no identity cookie yet: nothing
    EXPECT_TRUE(identifies().empty());

    net::Cookie cookie;
    cookie.name = "ZOLT";
    cookie.value = "u-12345";
    cookie.domain = "utils.example.com";
    watchService.setGeoLocationCookie(cookie);
    tracker->setZOLT();
    tracker->setNewRelicId();
    // The watch service is shared and outlives this test, so the cookie is taken out again to keep
    // it from later tests.
    watchService.setGeoLocationCookie(std::nullopt);
    EXPECT_EQ(identifies(),
        (nlohmann::json { { setOperation("zolt", "u-12345") },
            { setOperation("newrelic_id", sdk::PerformanceMonitor::shared().currentSessionId()) } }));
}

// The name lookups are static, so this test needs neither the fixture nor a tracker.
TEST(AmplitudeTrackerPageNames, ScreensAndShowTabs)
{
    // Code 7 lies within the range but has no name, and codes outside 1 to 19 give an empty string
    // as well.
    const std::pair<int64_t, std::string> screens[] = { { 1, "Home" }, { 2, "ShowLanding" }, { 3, "VODPlayer" }, { 4, "live" },
        { 5, "Authentication" }, { 6, "Schedule" }, { 7, "" }, { 8, "Menu" }, { 9, "Settings" }, { 10, "Preferences" },
        { 11, "Help" }, { 12, "Feedback" }, { 13, "AppInfo" }, { 14, "PrivacyPolicy" }, { 15, "TermsOfUse" },
        { 16, "AdChoices" }, { 17, "AboutNielsen" }, { 18, "End slate" }, { 19, "Search" }, { 0, "" }, { 20, "" }, { -1, "" } };
    for (const auto& [code, name] : screens)
        EXPECT_EQ(CRVNAmplitudeTracker::stringForAppScreen(static_cast<CRVNAppScreen>(code)), name) << code;

    // Tab names match in upper, lower or mixed case but are not trimmed, so "LATEST " with its
    // trailing space is as unknown as "CLIPS".
    const std::pair<std::string, std::string> tabs[] = { { "LATEST", "ShowLanding" }, { "episodes", "ShowEpisodes" },
        { "Extras", "ShowExtras" }, { "MOVIES", "ShowMovies" }, { "CLIPS", "" }, { "", "" }, { "LATEST ", "" } };
    for (const auto& [tab, name] : tabs)
        EXPECT_EQ(CRVNAmplitudeTracker::stringForShowLandingTab(tab), name) << tab;
}
