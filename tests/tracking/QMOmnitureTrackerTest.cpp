/*
 * Calls the static reporting functions of QMOmnitureTracker and checks the name and context data
 * of the report that reaches the web analytics client. A report merges common details with its own
 * keys; lastContext reads the newest report and ownKeys strips the common part. The tracker's
 * current screen, the first-launch flag, the selected content, the loaded catalogue and the
 * sign-in state are shared by the whole process, so the fixture resets them and results depend on
 * the order of calls within a test. Several tests run from tables in which one row is one report.
 */
#include "content/QMCollection.h"
#include "content/QMDataMediator.h"
#include "content/QMEpisode.h"
#include "content/QMMovie.h"
#include "content/QMShow.h"
#include "content/QMVideo.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/sdk/CastContext.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "platform/sdk/WebAnalyticsClient.h"
#include "player_screens/ChromecastManager.h"
#include "tracking/QMOmnitureTracker.h"
#include "tracking/QMTelemetryTracker.h"

#include "TelemetryTestSupport.h"

using nlohmann::json;

namespace {

class QMOmnitureTrackerTest : public TelemetryEventTest {
protected:
    void SetUp() override
    {
        TelemetryEventTest::SetUp();
        // The shared tracker, the standard user defaults and the shared content outlive a test in
        // this process: each test starts as a first launch with no page reported, no content loaded
        // and nothing selected.
        auto& defaults = fnd::UserDefaults::standardUserDefaults();
        defaults.removeObjectForKey(QMOmnitureTracker::kIsFirstLaunchKey);
        // The removal has to reach the stored defaults before the tracker is reset; if it fails,
        // first-launch results would depend on an earlier test, so the set-up stops here.
        ASSERT_TRUE(defaults.synchronize());
        QMOmnitureTracker::resetSharedTrackerForTesting();
        QMDataMediator::sharedMediator().setMoviesAndShowsArray({});
        QMDataMediator::sharedMediator().setCurrentSelectedContent(nullptr);
        sdk::SdkCallRecorder::shared().clear();
        CRVNAuth::sharedAuth().setCableProviderId(std::nullopt);
        CRVNAuth::sharedAuth().setMvpdUserId(std::nullopt);
    }

    static std::vector<sdk::SdkCall> reports() { return sdk::SdkCallRecorder::shared().callsTo(sdk::WebAnalyticsClient::kService); }
    // Needs at least one report, as back() on an empty vector is undefined. A report without
    // contextData makes at() throw, which fails the test.
    static json lastContext() { return reports().back().arguments.at("contextData"); }

    // The keys of a report beyond the context data every report carries.
    static json ownKeys(json context)
    {
        // Keys are removed whatever their value, so a wrong value in a common key goes unnoticed
        // here; the show page test compares the whole context for that. With an empty section,
        // section keys such as ch do not count as common and stay in the result.
        auto common = QMOmnitureTracker::generateDetailsFromSection("");
        for (const auto& [key, value] : common.items())
            context.erase(key);
        return context;
    }
};

std::shared_ptr<QMVideo> episode(float duration, int season, int number)
{
    // Name, partner id, access level and air date are fixed, so length, season and number are what
    // sets two episodes apart in the results.
    return std::make_shared<QMVideo>(json { { "name", "The Long Night" }, { "partner_api_id", "QZVT7" }, { "duration", duration },
        { "season_num", season }, { "num", number }, { "accesslevel", "1" }, { "airdate", "2017-04-30" } });
}

} // namespace

TEST_F(QMOmnitureTrackerTest, NamesAreNormalisedToLowerCaseWordsJoinedByHyphens)
{
    struct Case {
        std::optional<std::string> name;
        const char* normalised;
    };
    // The ends are trimmed first, then inner spaces become hyphens and other marks go: the first
    // row loses its outer spaces, then the colon and the exclamation mark. A line break inside is
    // dropped, not made a hyphen. In the third row the literal is split before Caf because a hex
    // escape takes in the hex digits that follow it, and C, a and f are such digits.
    const Case cases[] = {
        { "  Behind the Scenes: Part 2! ", "behind-the-scenes-part-2" },
        { "Extras !", "extras-" }, // trimmed before the mark goes
        { "\t\xC2\xA0" "Caf\xC3\xA9" " Noir\xE2\x80\x83", "caf-noir" }, // tab and other space separators trimmed, accents dropped
        { "Line\nBreak", "linebreak" },
        { "", "" },
        { std::nullopt, "none" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.normalised);
        EXPECT_EQ(QMOmnitureTracker::stringForContent(c.name), c.normalised);
    }
    EXPECT_EQ(QMOmnitureTracker::stringForShowLandingTab("ExTrAs"), "extras");
    // Not every tab has a name for reports: latest gives an empty text.
    EXPECT_EQ(QMOmnitureTracker::stringForShowLandingTab("latest"), "");
    // The doubled and the trailing slash leave no empty components.
    EXPECT_EQ(QMOmnitureTracker::pathComponentsForString("/a//b/"), (std::vector<std::string> { "a", "b" }));
}

TEST_F(QMOmnitureTrackerTest, VideoParametersFollowTheLengthAndNumbers)
{
    struct Case {
        const char* name;
        float duration;
        int season;
        int number;
        const char* contentType;
        int seasonSent;
        int numberSent;
        const char* trackCode;
    };
    // 600 s still counts as sf and only more than 600 s as lf. The track code is ep, the season, a
    // literal 0 and the number, so season 3 number 12 gives ep3012 and not ep312. Season or number
    // 0 is sent as 1, but the track code keeps the raw zeros: ep, 0, 0, 0.
    const Case cases[] = {
        { "exactly 600 s", 600.0f, 2, 5, "sf", 2, 5, "ep205" },
        { "600.5 s", 600.5f, 3, 12, "lf", 3, 12, "ep3012" },
        { "numbers 0", 30.0f, 0, 0, "sf", 1, 1, "ep000" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto params = QMOmnitureTracker::getParamsFromContent(episode(c.duration, c.season, c.number), std::string("general click"), std::string());
        EXPECT_EQ(params.at("video_content_type"), c.contentType);
        EXPECT_EQ(params.at("video_season_number"), c.seasonSent);
        EXPECT_EQ(params.at("video_episode_number"), c.numberSent);
        EXPECT_EQ(params.at("video_track_code"), c.trackCode);
        // The asset id repeats the content type and the track code and ends with the normalised
        // name, so a change to any of these rules shows here too.
        EXPECT_EQ(params.at("video_asset_id"),
            std::string("crv:") + c.contentType + ":crv:" + fnd::Device::currentDevice().model() + ":" + c.trackCode + ":the-long-night");
        EXPECT_EQ(params.at("video_play_type"), "general click");
        EXPECT_FALSE(params.contains("video_start_source")); // empty: left out
    }

    // A movie, a show, a collection and anything else.
    auto movie = std::make_shared<QMMovie>(json { { "name", "Road" }, { "duration", 5400 } });
    auto movieParams = QMOmnitureTracker::getParamsFromContent(movie, std::nullopt, std::string("search"));
    // The movie was given no season or number, yet its code reads as season 1, number 1, with the
    // same 0 between them.
    EXPECT_EQ(movieParams.at("video_track_code"), "ep101");
    EXPECT_EQ(movieParams.at("video_show_name"), "movies");
    EXPECT_EQ(movieParams.at("video_start_source"), "search");
    EXPECT_EQ(movieParams.at("video_genre"), "none");
    // With no play type or start source given, their keys are absent. The name is normalised but
    // the genre goes out as it is, Drama with its capital.
    EXPECT_EQ(QMOmnitureTracker::getParamsFromContent(std::make_shared<QMShow>(json { { "name", "Night Shift" }, { "genre", "Drama" } }),
                  std::nullopt, std::nullopt),
        json({ { "content_language", "en" }, { "video_show_name", "night-shift" }, { "video_genre", "Drama" } }));
    // A collection without a name gives an empty show name, while no content at all gives none.
    EXPECT_EQ(QMOmnitureTracker::getParamsFromContent(std::make_shared<QMCollection>(), std::nullopt, std::nullopt),
        json({ { "content_language", "en" }, { "video_show_name", "" } }));
    EXPECT_EQ(QMOmnitureTracker::getParamsFromContent(nullptr, std::nullopt, std::nullopt),
        json({ { "content_language", "en" }, { "video_show_name", "none" } }));

    // An episode's show name is the current selection's, when that is a show.
    QMDataMediator::sharedMediator().setCurrentSelectedContent(std::make_shared<QMShow>(json { { "name", "Harbour Lights" } }));
    EXPECT_EQ(QMOmnitureTracker::getParamsFromContent(episode(60, 1, 1), std::nullopt, std::nullopt).at("video_show_name"), "harbour-lights");
}

TEST_F(QMOmnitureTrackerTest, TheFirstLaunchWithoutALinkIsMarkedOnceAndRemembered)
{
    QMOmnitureTracker::trackAppLaunchDeeplink("rivozodorovud://shows"); // a link launch leaves the flag alone
    EXPECT_EQ(lastContext().at("event"), "event22");
    EXPECT_TRUE(QMOmnitureTracker::sharedTracker().isFirstLaunch());

    // Two identical calls: the first adds event121 and uses up the flag, the second sends event21
    // alone.
    QMOmnitureTracker::trackAppLaunchWithParams(std::nullopt);
    QMOmnitureTracker::trackAppLaunchWithParams(std::nullopt);
    auto sent = reports();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1].call, "trackAction");
    EXPECT_EQ(sent[1].arguments.at("name"), "crv:launch");
    EXPECT_EQ(sent[1].arguments.at("contextData").at("event"), "event21,event121");
    EXPECT_EQ(sent[2].arguments.at("contextData").at("event"), "event21");
    // The flag is stored as false, not removed, since a missing key stands for a launch that has
    // not happened yet, which is how SetUp uses it.
    EXPECT_EQ(fnd::UserDefaults::standardUserDefaults().objectForKey(QMOmnitureTracker::kIsFirstLaunchKey), json(false));
}

TEST_F(QMOmnitureTrackerTest, LaunchLinksReportTheirTarget)
{
    auto launchKeys = json { { "ch", "crv:launch" }, { "site_section_level2", "crv:launch" }, { "site_section_level3", "crv:launch" },
        { "site_section_level4", "crv:launch" }, { "link_name_custom", "crv:launch" }, { "event", "event22" },
        { "video_play_type", "deeplink" } };
    // What is sent for an id the catalogue lacks: the keys stay, with empty text for dates, length
    // and title. A known movie sends its length as a number instead, 5400.0.
    auto unknownVideo = [](const std::string& id) {
        return json { { "video_id_code", id }, { "content_lock_flag", "false" }, { "video_track_code", "" }, { "is_live_flag", "false" },
            { "video_content_type", "lf" }, { "video_air_date", "" }, { "video_episode_release_date", "" },
            { "video_episode_length", "" }, { "video_episode_title", "" } };
    };
    auto showKeys = json { { "content_language", "en" }, { "video_genre", "none" }, { "video_show_name", "" } };
    // update overwrites keys already present, so a later part wins over launchKeys and over
    // earlier parts.
    auto merged = [&](std::initializer_list<json> parts) {
        json result = launchKeys;
        for (const auto& part : parts)
            result.update(part);
        return result;
    };
    auto& mediator = QMDataMediator::sharedMediator();
    // The catalogue holds the single movie M1. Its access level 1 goes with the content_lock_flag
    // true expected below, and M2 is missing on purpose.
    auto loaded = QMDataMediator::catalogueFromSearchIndex(
        { { "movies", json::array({ { { "partner_api_id", "M1" }, { "accesslevel", "1" }, { "duration", 5400 }, { "availdate", "2017-01-01" } } }) } });
    mediator.setMoviesAndShowsArray(loaded.moviesAndShows);

    struct Case {
        const char* url;
        json sent;
    };
    // What a link adds to the launch keys depends on its kind: a video or movie adds its video
    // keys plus the show keys, a show the show keys alone, live two keys of its own, and a
    // collection nothing. M2 is well formed as a link but unknown, so it falls back to the empty
    // video.
    const Case cases[] = {
        { "rivozodorovud://show/s1/video/v9", merged({ unknownVideo("v9"), showKeys }) },
        { "rivozodorovud://show/s1", merged({ showKeys }) },
        { "rivozodorovud://movie/M1",
            merged({ { { "video_id_code", "M1" }, { "content_lock_flag", "true" }, { "video_track_code", "ep101" }, { "is_live_flag", "false" },
                         { "video_content_type", "lf" }, { "video_air_date", "" }, { "video_episode_release_date", "2017-01-01" },
                         { "video_episode_length", 5400.0 }, { "video_episode_title", "" } },
                showKeys }) },
        { "rivozodorovud://movie/M2", merged({ unknownVideo("M2"), showKeys }) },
        { "rivozodorovud://live", merged({ { { "video_content_type", "live" }, { "is_live_flag", "true" } } }) },
        { "rivozodorovud://collection/c1", launchKeys },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        QMOmnitureTracker::trackAppLaunchDeeplink(c.url);
        EXPECT_EQ(ownKeys(lastContext()), c.sent);
    }
}

TEST_F(QMOmnitureTrackerTest, AShowPageReportCarriesTheWholeContext)
{
    fnd::Device::currentDevice().setCurrentRadioAccessTechnology(std::nullopt);
    CRVNAuth::sharedAuth().selectedProvider(sdk::ProviderRecord { "Comcast_SSO", std::nullopt }); // as the sign-in service hears it
    CRVNAuth::sharedAuth().setMvpdUserId(std::string("u-1"));
    QMOmnitureTracker::trackShowPageAppearedWithShowName(std::string("Night Shift"));

    auto sent = reports();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].call, "trackState");
    EXPECT_EQ(sent[0].arguments.at("name"), "crv:show:night-shift");
    auto& device = fnd::Device::currentDevice();
    // Values that depend on the machine, such as the model, system version and session id, are
    // asked from their sources, so the expectation is not tied to one device. connection_type
    // comes from the tracker itself and is therefore only checked for agreement.
    json expected {
        { "device_type", "phone" }, { "device", device.model() }, { "device_version", device.systemVersion() },
        { "platform", device.systemName() }, { "os_version", device.systemVersion() }, { "video_network", "crv" }, { "app_name", "crv" },
        { "app_version", fnd::Bundle::mainBundle().shortVersionString().value_or("") }, { "global_spec_version", "1.14" },
        { "campaign_id", "none" }, { "site_differentiator", "crv:apps" }, { "media_display_outlet", "native" },
        { "orientation", "landscape" }, // not determined yet
        { "mvpd", "Comcast_SSO" }, { "mvpd_user_id", "u-1" }, { "zolt", "none" },
        { "connection_type", QMOmnitureTracker::getConnectionType() }, { "authenticated_user_flag", "true" },
        { "session_id", QMTelemetryTracker::sharedManager().getCurrentSessionId() },
        { "ch", "crv:show" }, { "page_name_custom", "crv:show:night-shift" }, { "site_section_level2", "crv:show:night-shift" },
        { "site_section_level3", "crv:night-shift:show detail" }, { "site_section_level4", "crv:night-shift:show detail" },
    };
    // Equality on the whole object: a key added to the common details has to be added to the
    // expectation above as well.
    EXPECT_EQ(sent[0].arguments.at("contextData"), expected);

    // An empty provider id is no sign-in.
    CRVNAuth::sharedAuth().selectedProvider(sdk::ProviderRecord { "", std::nullopt });
    EXPECT_EQ(QMOmnitureTracker::generateDetailsFromSection("").at("authenticated_user_flag"), "false");
}

TEST_F(QMOmnitureTrackerTest, AReportWithoutBothSectionLevelsIsLoggedAndDropped)
{
    std::vector<std::string> lines;
    // The sink writes into a local vector by reference, so it has to be removed before that vector
    // goes out of scope.
    fnd::setLogSink([&](std::string_view line) { lines.emplace_back(line); });
    // Each of the two reports has just one of the two levels, so neither level may stand in for
    // the other.
    QMOmnitureTracker::trackAction("orphan", "x", { { "site_section_level3", "crv:x" } });
    QMOmnitureTracker::trackState("half", "x", { { "site_section_level4", "crv:x" } });
    fnd::setLogSink(nullptr);
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(lines, (std::vector<std::string> { "Analytics call: orphan must implement site section level 3 & 4",
                         "Analytics call: half must implement site section level 3 & 4" }));
}

TEST_F(QMOmnitureTrackerTest, ClicksNameTheirTargetAndSearchesMarkShowsAndMovies)
{
    // A cast request before any page: the current screen is empty.
    QMOmnitureTracker::trackRequestToConnectoToCastingDevice("chromecast", std::string());
    EXPECT_EQ(reports().back().arguments.at("name"), "crv:");
    EXPECT_EQ(lastContext().at("ch"), "crv:");
    EXPECT_EQ(lastContext().at("page_name_custom"), "crv::chromecast");
    // This sets the current screen to schedule, which the next request falls back on because it
    // passes nullopt for its page.
    QMOmnitureTracker::trackPageAppeared("schedule");
    QMOmnitureTracker::trackRequestToConnectoToCastingDevice("chromecast", std::nullopt);
    EXPECT_EQ(lastContext().at("page_name_custom"), "crv:schedule:chromecast");

    struct Case {
        const char* name;
        std::shared_ptr<QMContent> content;
        std::optional<std::string> event;
    };
    // Only shows and movies carry an event. For the video the missing event means that the key
    // must be absent, not empty.
    const Case cases[] = {
        { "show", std::make_shared<QMShow>(json { { "name", "Night Shift" } }), "event80" },
        { "movie", std::make_shared<QMMovie>(json { { "name", "Road" } }), "event81" },
        { "video", std::make_shared<QMVideo>(json { { "name", "Clip" } }), std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QMOmnitureTracker::trackSearchSelectedContent(c.content, std::string("night"));
        auto context = lastContext();
        EXPECT_EQ(context.contains("event"), c.event.has_value());
        if (c.event) {
            EXPECT_EQ(context.at("event"), *c.event);
        }
        EXPECT_EQ(context.at("search_keyword"), "night");
        EXPECT_EQ(context.at("link_name_custom"), "crv:search:" + QMOmnitureTracker::stringForContent(c.content->name()));
    }

    QMOmnitureTracker::trackGeneralClickWithCTA("more providers", "mvpdpicker");
    EXPECT_EQ(reports().back().arguments.at("name"), "crv:mvpdpicker:more providers");
    EXPECT_EQ(lastContext().at("link_name_custom"), "mvpdpicker:more providers"); // without the site word
    // No content still gives a report: the name falls back to none and position 0 is sent like any
    // other.
    QMOmnitureTracker::trackSelectedItem(nullptr, std::string("schedule"), 0);
    EXPECT_EQ(reports().back().arguments.at("name"), "crv:schedule:none");
    EXPECT_EQ(lastContext().at("position_number"), 0);
}

TEST_F(QMOmnitureTrackerTest, QuartilesBeyondThreeReportTheWholeVideo)
{
    struct Case {
        int64_t quartile;
        const char* label;
        const char* event;
    };
    // 1 to 3 have their own label; 0 and 4 stand for values on either side of that range and both
    // end in the full completion. The event texts have a space after event, unlike the other event
    // texts tested here, and are compared exactly.
    const Case cases[] = { { 1, "25 complete", "event 8" }, { 2, "50 complete", "event 9" }, { 3, "75 complete", "event 10" },
        { 0, "100 complete", "event 11" }, { 4, "100 complete", "event 11" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quartile);
        QMOmnitureTracker::trackVODQuartileForContent(episode(1200, 1, 2), std::nullopt, "manual", "general click", 1200, 300, 2, c.quartile);
        EXPECT_EQ(reports().back().arguments.at("name"), std::string("crv:video:") + c.label);
        auto context = lastContext();
        EXPECT_EQ(context.at("event"), c.event);
        EXPECT_EQ(context.at("link_name_custom"), std::string("crv:video:") + c.label);
        EXPECT_EQ(context.at("video_binge_play_count"), 2);
        EXPECT_EQ(context.at("cposition"), 300.0);
    }
}

TEST_F(QMOmnitureTrackerTest, StartSourcesNameThePageAndOnlyAnEmptyPlaylistNamesTheKind)
{
    auto movie = std::make_shared<QMMovie>(json { { "name", "Road" } });
    auto video = episode(60, 1, 1);
    auto source = [] { return lastContext().at("video_start_source"); };

    QMOmnitureTracker::trackEndslateAppearedForContent(movie, 60, 55, 1);
    EXPECT_EQ(source(), "crv:video:recommended");
    QMOmnitureTracker::trackVideoErrorForContent(movie, "general click", 60, 10, 1);
    EXPECT_EQ(source(), "crv:error:movies:manual");
    // Movies name their kind as movies; an episode with no show selected gives none.
    QMOmnitureTracker::trackVideoErrorForContent(video, "general click", 60, 10, 1);
    EXPECT_EQ(source(), "crv:error:none:manual");
    // The ad error leaves the kind out and says recommended, although it gets the same play type
    // as the errors before it.
    QMOmnitureTracker::trackAdErrorForContent(video, 1, 2, 77, "general click", 60, 10, 1);
    EXPECT_EQ(source(), "crv:error:recommended");
    EXPECT_FALSE(lastContext().contains("device_ad_id"));

    struct Case {
        const char* name;
        std::optional<std::string> playlist;
        std::shared_ptr<QMContent> content;
        const char* source;
    };
    // A missing playlist and a named one give the same source. Only an empty, but present, name
    // adds the kind of content, so nullopt and an empty string must not be swapped.
    const Case cases[] = {
        { "no playlist", std::nullopt, video, "crv:video:manual" },
        { "named playlist", std::string("Night Shift"), video, "crv:video:manual" },
        { "empty playlist", std::string(), video, "crv:video:none:manual" },
        { "empty playlist, movie", std::string(), movie, "crv:video:movies:manual" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QMOmnitureTracker::trackVODStartForContent(c.content, "manual", "general click", c.playlist, 60, 0, 1);
        EXPECT_EQ(source(), c.source);
        EXPECT_EQ(lastContext().at("event"), "event1,event14");
    }
}

TEST_F(QMOmnitureTrackerTest, AdReportsCarryTheAdAndTheAdvertisingId)
{
    auto& device = fnd::Device::currentDevice();
    // The second argument decides whether the identifier is sent: with false the report says none,
    // with true it carries the identifier.
    device.setAdvertisingIdentifier("6D92078A-8246-4BA4-AE5B-76104861E7DC", false);
    // The arguments 2, 1 and 4711 differ so that a mix-up shows: 1 comes back as the instance
    // number and 4711 as both the ad id and the rendition id.
    QMOmnitureTracker::trackAdStartForVideo(episode(60, 1, 1), 2, 1, 4711, std::nullopt, "manual", "general click");
    auto context = lastContext();
    EXPECT_EQ(reports().back().arguments.at("name"), "crv:ad start");
    EXPECT_EQ(context.at("ad_id"), 4711);
    EXPECT_EQ(context.at("ad_rendition_id"), 4711);
    EXPECT_EQ(context.at("ad_instance_number"), 1);
    EXPECT_EQ(context.at("device_ad_id"), "none");
    EXPECT_EQ(context.at("video_start_source"), "crv:ad:manual");

    device.setAdvertisingIdentifier("6D92078A-8246-4BA4-AE5B-76104861E7DC", true);
    QMOmnitureTracker::trackAdPodEndForVideo(episode(60, 1, 1), 2, std::nullopt, "manual", "general click");
    context = lastContext();
    EXPECT_EQ(context.at("event"), "event25");
    EXPECT_EQ(context.at("device_ad_id"), "6D92078A-8246-4BA4-AE5B-76104861E7DC");
    EXPECT_FALSE(context.contains("ad_id"));
}

TEST_F(QMOmnitureTrackerTest, EndCardReportsCarryTheContinuousPlayString)
{
    auto next = episode(60, 2, 3);
    auto record = std::make_shared<QMEpisode>();
    record->setVideo(episode(60, 1, 4));
    // The target show comes first in the arguments but second in the result. f marks the record's
    // video, season 1 number 4, and t the next one, season 2 number 3: ep104 and ep203. Both ids
    // are QZVT7 because the helper gives every episode the same one.
    auto continuous = QMOmnitureTracker::getContinuousPlayStringToShow(std::string("Harbour Lights"), std::string("Night Shift!"), next, record);
    EXPECT_EQ(continuous, "f[night-shift]:f[ep104]:f[QZVT7]:t[harbour-lights]:t[ep203]:t[QZVT7]");
    // Without the target show's name the result is empty as a whole, not a partly filled string.
    EXPECT_EQ(QMOmnitureTracker::getContinuousPlayStringToShow(std::nullopt, std::string("Night Shift"), next, record), "");

    QMOmnitureTracker::trackEndslateClickedForContent(next, "manual", continuous, 60, 58, 3);
    auto choice = lastContext();
    EXPECT_EQ(choice.at("continuous_play_from_to"), continuous);
    EXPECT_EQ(choice.at("video_start_source"), "crv:video:none:manual");
    EXPECT_FALSE(choice.contains("cposition")); // the choice sends no playback keys
    // Takes the same length and position as the click above, but here the position is sent, hence
    // cposition 58.
    QMOmnitureTracker::trackEndslateCountdownFinishedForContent(next, "recommended", continuous, 60, 58, 3);
    EXPECT_EQ(lastContext().at("cposition"), 58.0);
    EXPECT_EQ(lastContext().at("event"), "event29");
}

TEST_F(QMOmnitureTrackerTest, SignInReportsAddContentOnlyForLockedContent)
{
    QMOmnitureTracker::trackMVPDClicked("Comcast_SSO", 3, nullptr);
    auto plain = ownKeys(lastContext());
    EXPECT_EQ(plain, json({ { "ch", "crv:mvpdpicker" }, { "page_name_custom", "crv:mvpdpicker" }, { "site_section_level3", "crv:mvpdpicker" },
                         { "site_section_level4", "crv:mvpdpicker" }, { "linkType", "lnk_o" }, { "event", "event6" },
                         { "cta_text", "Comcast_SSO" }, { "position_number", 3 } }));
    QMOmnitureTracker::trackMVPDClicked("Comcast_SSO", 3, episode(60, 1, 1));
    // The source is the bare word video here, without the crv prefix that the playback reports put
    // in front.
    EXPECT_EQ(lastContext().at("video_start_source"), "video");

    QMOmnitureTracker::trackUserAuthorizedViaHBAWithMVPD("Comcast_SSO", std::nullopt);
    EXPECT_EQ(reports().back().arguments.at("name"), "crv:hba success");
    EXPECT_EQ(lastContext().at("event"), "event5,event70");
    QMOmnitureTracker::trackUserAuthorizedWithMVPDForLockedContent("Comcast_SSO", episode(60, 1, 1));
    EXPECT_EQ(reports().back().arguments.at("name"), "crv:authentication success");
    EXPECT_EQ(lastContext().at("video_play_type"), "general click");
    QMOmnitureTracker::trackOtherError();
    EXPECT_EQ(reports().back().call, "trackState");
    EXPECT_EQ(ownKeys(lastContext()), json({ { "ch", "crv:error" }, { "page_name_custom", "crv:error" }, { "site_section_level3", "crv:error" },
                                          { "site_section_level4", "crv:error" }, { "event", "event2" } }));
}

TEST_F(QMOmnitureTrackerTest, TheDisplayOutletIsTheReceiverOnlyWhileACastSessionCarriesThePlayback)
{
    auto& cast = ChromecastManager::sharedManager();
    cast.setupChromecastManager();
    struct Case {
        const char* name;
        bool casting;
        bool session;
        const char* outlet;
    };
    // The outlet is chromecast only when both flags are true; the middle row shows that a session
    // alone is not enough.
    const Case cases[] = {
        { "on the device", false, false, "native" },
        { "a session without playback handed over", false, true, "native" },
        { "playback on the receiver", true, true, "chromecast" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.session)
            sdk::CastContext::shared().startSession();
        cast.setCasting(c.casting);
        QMOmnitureTracker::trackPageAppeared("live");
        EXPECT_EQ(lastContext().at("media_display_outlet"), c.outlet);
        sdk::CastContext::shared().endSession(); // the session's end takes the casting with it
        // The manager is shared, so its flag is put back by hand and no row can pass it on to the
        // next.
        cast.setCasting(false);
    }
    cast.setCasting(true);
    sdk::CastContext::shared().startSession();
    // No setCasting(false) follows this time, so native has to come from the session's end alone.
    sdk::CastContext::shared().endSession();
    QMOmnitureTracker::trackPageAppeared("live");
    EXPECT_EQ(lastContext().at("media_display_outlet"), "native");
}

TEST_F(QMOmnitureTrackerTest, FocusLivePlayerSettingsAndSignOutReportsNameTheirPageOrOption)
{
    struct Case {
        const char* name;
        std::function<void()> report;
        const char* call;
        const char* sentName;
        json keys;
        const char* currentScreen; // nothing: left as it was
    };
    // The trackState rows move the current screen to their own page, while the trackAction rows
    // leave it at settings. In the collection rows cta_text is normalised and collection_name is
    // not, and module_position_number is the text 0 while position_number is a number.
    const Case cases[] = {
        { "focused collection", [] { QMOmnitureTracker::trackFocusedCollection(std::string("Fan Favorites!"), 2); }, "trackAction",
            "crv:collection:fan-favorites",
            { { "linkType", "lnk_o" }, { "ch", "crv:collection" }, { "cta_text", "fan-favorites" }, { "position_number", 2 },
                { "module_position_number", "0" }, { "link_name_custom", "crv:collection:fan-favorites" },
                { "site_section_level3", "crv:collection" }, { "site_section_level4", "crv:collection" }, { "section_page", "home" },
                { "collection_name", "Fan Favorites!" } },
            nullptr },
        { "focused collection without a name", [] { QMOmnitureTracker::trackFocusedCollection(std::nullopt, 0); }, "trackAction",
            "crv:collection:none",
            { { "linkType", "lnk_o" }, { "ch", "crv:collection" }, { "cta_text", "none" }, { "position_number", 0 },
                { "module_position_number", "0" }, { "link_name_custom", "crv:collection:none" },
                { "site_section_level3", "crv:collection" }, { "site_section_level4", "crv:collection" }, { "section_page", "home" },
                { "collection_name", "none" } },
            nullptr },
        { "live player", [] { QMOmnitureTracker::trackLivePlayerAppeared(); }, "trackState", "crv:live",
            { { "ch", "crv:live" }, { "page_name_custom", "crv:live" }, { "site_section_level2", "crv:live" },
                { "site_section_level3", "crv:live" }, { "site_section_level4", "crv:live" }, { "is_live_flag", "true" },
                { "video_content_type", "live" } },
            "live" },
        { "settings option", [] { QMOmnitureTracker::trackSelectedSettingsOption("help", 3); }, "trackAction", "crv:settings:help",
            { { "ch", "crv:settings" }, { "cta_text", "crv:help" }, { "position_number", 3 }, { "linkType", "lnk_o" },
                { "link_name_custom", "crv:settings:help" }, { "site_section_level3", "crv:settings" },
                { "site_section_level4", "crv:settings" } },
            nullptr },
        { "sign-out page", [] { QMOmnitureTracker::trackSignOutPageAppeared(); }, "trackState", "crv:signout",
            { { "ch", "crv:signout" }, { "page_name_custom", "crv:signout" }, { "site_section_level2", "crv:signout" },
                { "site_section_level3", "crv:signout" }, { "site_section_level4", "crv:signout" } },
            "signout" },
        { "sign-out option", [] { QMOmnitureTracker::trackClickedSignOutOption("cancel", 1); }, "trackAction", "crv:signout:cancel",
            { { "ch", "crv:signout" }, { "cta_text", "crv:cancel" }, { "position_number", 1 }, { "linkType", "lnk_o" },
                { "link_name_custom", "crv:signout:cancel" }, { "site_section_level3", "crv:signout" },
                { "site_section_level4", "crv:signout" } },
            nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row starts from settings, so a report that changes the screen can be told from one
        // that leaves it.
        QMOmnitureTracker::trackPageAppeared("settings");
        c.report();
        auto sent = reports();
        ASSERT_EQ(sent.back().call, c.call);
        EXPECT_EQ(sent.back().arguments.at("name"), c.sentName);
        EXPECT_EQ(ownKeys(lastContext()), c.keys);
        EXPECT_EQ(QMOmnitureTracker::sharedTracker().currentScreen(), c.currentScreen ? c.currentScreen : "settings");
    }
}
