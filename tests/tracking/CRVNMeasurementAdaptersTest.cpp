/*
 * Checks what the Nielsen, comScore and New Relic trackers hand to their service clients. A test
 * builds records with the support helpers, calls a tracker or one of its static builders, then
 * compares the returned value or the calls held by the shared SdkCallRecorder. That recorder keeps
 * calls from every tracker a test creates, and constructors record calls too, so tests clear it
 * after construction when they want to see only what a later step sends. Calls are compared in the
 * order they were made, which makes that order part of what the tests fix.
 */
#include "config/CRVNDeploymentSettings.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Log.h"
#include "platform/sdk/AudienceMeasurementClient.h"
#include "platform/sdk/PerformanceMonitor.h"
#include "platform/sdk/VideoMeasurementClient.h"
#include "tracking/CRVNComScoreTracker.h"
#include "tracking/CRVNGeoTrackData.h"
#include "tracking/CRVNNewRelicTracker.h"
#include "tracking/CRVNNielsenTracker.h"
#include "TrackingBusTestSupport.h"

#include <gtest/gtest.h>

using namespace trackingtest;

namespace {

// These names select one service's calls from the recorder, which holds those of all three side by
// side.
constexpr std::string_view kVideo = sdk::VideoMeasurementClient::kService;
constexpr std::string_view kAudience = sdk::AudienceMeasurementClient::kService;
constexpr std::string_view kPerformance = sdk::PerformanceMonitor::kService;

using AdaptersTest = TrackingTest;

TEST_F(AdaptersTest, ContentMetadataNamesMoviesShortFormAndEpisodesAsTheMeasurementServiceReadsThem)
{
    // The program and title columns hold the name of the record field expected there, not the
    // expected text; pick() below turns the name into the value.
    struct Case {
        const char* name;
        bool movie;
        const char* type;
        double duration;
        const char* program; // "title", "cshow"
        const char* title; // "title", "cvideo"
        const char* fullEpisode;
        const char* length;
    };
    // Lengths are cut to whole seconds, not rounded: 1799.9 gives "1799", where rounding would
    // give "1800". Only the long-form episode takes its title from cvideo, and only the movie uses
    // its own title as the program.
    const Case cases[] = {
        { "movie", true, "lf", 5400.0, "title", "title", "Y", "5400" },
        { "short form", false, "sf", 1799.9, "cshow", "title", "N", "1799" },
        { "long-form episode", false, "lf", 1320.5, "cshow", "cvideo", "Y", "1320" },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        auto record = episode(row.duration);
        record->setIsMovie(row.movie);
        record->setType(row.type);
        // A name other than "title" or "cshow" falls through to cvideo, so a misspelt name in the
        // table would quietly select that field.
        auto pick = [&](std::string_view field) { return field == "title" ? record->title() : field == "cshow" ? record->cshow() : record->cvideo(); };
        const auto metadata = nlohmann::json::parse(CRVNNielsenTracker::buildVideoLoadMetada(*record));
        // The whole object is compared, so an extra key fails as surely as a missing or wrong one.
        // Parsing first keeps key order and spacing out of the comparison.
        EXPECT_EQ(metadata, (nlohmann::json {
                                { "type", "content" },
                                { "assetid", record->contentID() },
                                { "program", pick(row.program) },
                                { "title", pick(row.title) },
                                { "crossId1", record->crossId() },
                                { "length", row.length },
                                { "isfullepisode", row.fullEpisode },
                                // 20:15 stays 20:15: a 24-hour clock, whatever the device's locale.
                                { "airdate", "2017-03-10 20:15:00" },
                                { "adloadtype", "2" },
                                { "segB", record->accessLevel() },
                                { "segC", record->showTrackCodeGenre() },
                            }));
    }
}

TEST_F(AdaptersTest, MeasurementTextsAreJsonEvenWhenAnAddressHoldsQuotesAndBackslashes)
{
    auto record = episode();
    // The raw string puts a real quote and a real backslash into the address. Pasted unescaped
    // between quotes, the first would end the JSON string early and "\c" would be an invalid
    // escape, so the parse below would throw.
    record->setAssetURL(R"(https://cdn.example.com/a"b\c.m3u8)");
    const auto channel = CRVNNielsenTracker::buildPlayJSONWithDataTrack(*record);
    EXPECT_EQ(nlohmann::json::parse(channel), (nlohmann::json { { "channelName", record->assetURL() } }));
    // Here the text itself is compared, without parsing, so the spaces around the colon and, in
    // the live metadata, the alphabetical key order are fixed as well.
    EXPECT_EQ(CRVNNielsenTracker::buildPlayJSONWithDataTrack(*episode()), R"({"channelName" : "https://cdn.example.com/v.m3u8"})");
    EXPECT_EQ(CRVNNielsenTracker::buildLiveLoadMetadata(*liveStream()), R"({"adModel":"1","assetid":"live-east","type":"content"})");

    // An air date that does not parse (the ISO 8601 form of the content server is not the services'
    // form) leaves only "airdate" out, with a line in the log; the service still hears of the content.
    for (const char* unreadable : { "Friday evening", "2026-09-03T12:00:00.000-0500" }) {
        SCOPED_TRACE(unreadable);
        record->setAirDate(unreadable);
        std::vector<std::string> lines;
        // The lambda keeps a reference to lines, which lives for one pass of the loop only. The
        // sink is therefore replaced before the assertions: a failing ASSERT leaves the function
        // at once and would otherwise leave a dangling reference behind.
        fnd::setLogSink([&](std::string_view line) { lines.emplace_back(line); });
        CRVNNielsenTracker tracker;
        // Constructing the tracker has already recorded "create"; clearing after it leaves
        // loadMetadata as the only expected call.
        sdk::SdkCallRecorder::shared().clear();
        tracker.dispatchVideoLoadMetaDataEvent(record);
        fnd::setLogSink({});
        // This must be an ASSERT, because the next statement indexes the first call.
        ASSERT_EQ(callNames(kVideo), (std::vector<std::string> { "loadMetadata" }));
        const auto metadata = nlohmann::json::parse(callsTo(kVideo)[0].arguments["metadata"].get<std::string>());
        EXPECT_FALSE(metadata.contains("airdate"));
        EXPECT_EQ(metadata["assetid"], record->contentID());
        // Full content metadata has eleven keys, as the first test lists them; ten means that
        // airdate is gone and nothing else went with it.
        EXPECT_EQ(metadata.size(), 10u);
        // The playhead stays enabled as well, so a bad air date does not stop measurement of the
        // content.
        EXPECT_TRUE(tracker.shouldSendPlayHead());
        EXPECT_EQ(lines, (std::vector<std::string> { "[Nielsen] Air date \"" + std::string(unreadable) + "\" of " + record->contentID()
                                + " does not parse: content metadata sent without it" }));
    }

    // The client is made with the application's information.
    CRVNNielsenTracker tracker;
    // The recorder still holds the loadMetadata call from the last loop pass, so the newest entry
    // is the one made by this constructor.
    const auto create = callsTo(kVideo).back();
    EXPECT_EQ(create.call, "create");
    EXPECT_EQ(nlohmann::json::parse(create.arguments["appInfo"].get<std::string>()),
        (nlohmann::json { { "appid", "P-APP" }, { "appversion", CRVNConfiguration::sharedConfiguration().nielsenAppVersion() },
            { "appname", "Quillmere" }, { "sfcode", "dcr" }, { "nol_devDebug", "true" } }));
}

TEST_F(AdaptersTest, ReturningFromTheBackgroundRestartsMeasurementOnlyDuringAnAd)
{
    CRVNNielsenTracker tracker;
    auto video = episode();
    auto ad = midRoll(video);
    tracker.dispatchPlayEvent(video);
    // Play followed by dismissal leaves the tracker with play off, the state from which both kinds
    // of return are tried below.
    tracker.dispatchVideoWillBeDismmised(video);
    EXPECT_FALSE(tracker.isPlayOn());
    sdk::SdkCallRecorder::shared().clear();

    // Coming back to the video itself sends nothing; only the return with an ad record restarts
    // measurement.
    tracker.dispatchVideoWillBeActive(video);
    EXPECT_TRUE(callsTo(kVideo).empty());

    tracker.dispatchAdWillBeActive(ad);
    // The order matters: play is sent before the metadata of the ad.
    EXPECT_EQ(callNames(kVideo), (std::vector<std::string> { "play", "loadMetadata" }));
    EXPECT_EQ(callsTo(kVideo)[1].arguments["metadata"], R"({"assetid":"ad-asset-9","type":"midroll"})");
    EXPECT_TRUE(tracker.shouldSendPlayHead());

    // The direct operations reach the client unchanged.
    sdk::SdkCallRecorder::shared().clear();
    tracker.sendID3("www.nielsen.com/X100zdCIGeIlgZnkYj6UvQ==/X100zdCIGeIlgZnkYj6UvQ==/AAAB2Jz2_k74GXSzx4npHuI_JwJd3QSUpW30rDkGTcbHEzIMWleCzM-uvNOP9fzJcQMWQLJqzXMCAxParOb5sGijSV9dNM3QbmbJWJQ-hW1-Z2tXJNYLyBn_tGYrDWDZeuZT2b68g3wYd4_ecKRpMiAMIAXKbzN5Bb4/00000/00000/00");
    tracker.dispatchEndEvent();
    // The return value tells the two addresses apart, yet both reach the client: the list below
    // holds userOptOut twice, once for the accepted address and once for the refused one.
    EXPECT_TRUE(tracker.dispatchCommand("nielsenappsdk://1"));
    EXPECT_FALSE(tracker.dispatchCommand("https://example.com/"));
    EXPECT_EQ(callNames(kVideo), (std::vector<std::string> { "sendID3", "end", "userOptOut", "userOptOut" }));
    EXPECT_EQ(tracker.optOutURLString(), sdk::VideoMeasurementClient::kOptOutURL);
}

TEST_F(AdaptersTest, AudienceLengthsAreMillisecondsRoundedHalfAwayFromZero)
{
    struct Case {
        double seconds;
        int32_t milliseconds;
    };
    // 0.0005 s is 0.5 ms and becomes 1, while -0.0005 s becomes -1. Truncation, or rounding halves
    // to even, would give 0 for both; 0.0004 s is 0.4 ms and gives 0 either way.
    const Case cases[] = { { 1320.5, 1320500 }, { 0.0005, 1 }, { 0.0004, 0 }, { 0, 0 }, { -0.0005, -1 } };
    for (const auto& row : cases)
        EXPECT_EQ(CRVNComScoreTracker::lengthInMilliseconds(row.seconds), row.milliseconds) << row.seconds;
}

TEST_F(AdaptersTest, TheServicesSecretsAreRecordedOnlyAsGivenOrNot)
{
    // Collects the arguments of every call with the given name in the order made, so comparing the
    // whole vector also checks how many such calls there were.
    auto argumentsOf = [](std::string_view service, std::string_view name) {
        std::vector<nlohmann::json> found;
        for (const auto& call : callsTo(service)) {
            if (call.call == name)
                found.push_back(call.arguments);
        }
        return found;
    };
    // The publisher secret from the configuration; without one, "" is handed over.
    CRVNComScoreTracker audience;
    // The secret is read when a tracker is constructed, so changing the shared configuration
    // between the two constructions yields one call with a secret and one without.
    CRVNConfiguration::sharedConfiguration().setComScorePublisherSecretKey(std::nullopt);
    CRVNComScoreTracker withoutSecret;
    EXPECT_EQ(argumentsOf(kAudience, "setPublisherSecret"),
        (std::vector<nlohmann::json> { { { "secretGiven", true } }, { { "secretGiven", false } } }));

    // The monitor's application token from the deployment settings.
    const auto& token = CRVNDeploymentSettings::sharedSettings().performanceMonitoringToken();
    // An empty token would ruin the search at the end of the test: find("") matches at position 0
    // in any text, so it could never return npos.
    ASSERT_FALSE(token.empty());
    // Construction alone starts the monitor with the configured token. The direct call after it,
    // with an empty token, supplies the tokenGiven false entry.
    CRVNNewRelicTracker monitor;
    sdk::PerformanceMonitor::shared().startWithApplicationToken("");
    EXPECT_EQ(argumentsOf(kPerformance, "start"), (std::vector<nlohmann::json> { { { "tokenGiven", true } }, { { "tokenGiven", false } } }));

    // Covers the calls of all services, not just the two that take a secret. Dumping the arguments
    // to text lets the search reach values at any depth.
    for (const auto& call : sdk::SdkCallRecorder::shared().calls()) {
        EXPECT_EQ(call.arguments.dump().find("cs-publisher-secret-4b1d"), std::string::npos) << call.call;
        EXPECT_EQ(call.arguments.dump().find(token), std::string::npos) << call.call;
    }
}

TEST_F(AdaptersTest, AudienceTagIsMadeAtEachAssetStartAndNothingIsReportedBeforeTheFirst)
{
    CRVNComScoreTracker audience;
    // The constructor makes these three calls in this order, and the index used for c2 on the next
    // line depends on it.
    EXPECT_EQ(callNames(kAudience), (std::vector<std::string> { "setAppContext", "setCustomerC2", "setPublisherSecret" }));
    EXPECT_EQ(callsTo(kAudience)[1].arguments["c2"], "c2-value");
    sdk::SdkCallRecorder::shared().clear();

    auto video = episode();
    // No asset has started yet, so there is no tag to report against, and both events are dropped
    // without a call.
    audience.dispatchStopEvent();
    audience.dispatchVideoPartWithData(video);
    EXPECT_TRUE(callsTo(kAudience).empty());

    // Two starts in a row show that a tag is not reused: each start records a call with a new tag,
    // and the part and stop events that follow carry the second one.
    audience.dispatchNewAsset();
    audience.dispatchNewAsset();
    audience.dispatchVideoPartWithData(video);
    audience.dispatchStopEvent();
    const auto calls = callsTo(kAudience);
    // Two asset starts, one video part and one stop make four calls; the indexes below follow that
    // order.
    ASSERT_EQ(calls.size(), 4u);
    const auto latest = calls[1].arguments["tag"];
    EXPECT_NE(calls[0].arguments["tag"], latest);
    EXPECT_EQ(calls[2].arguments["tag"], latest);
    EXPECT_EQ(calls[3].arguments["tag"], latest);
    // Label values are text: 1320.5 s appears as "1320500" milliseconds, and c3 is the literal
    // string "*null", not a JSON null.
    EXPECT_EQ(calls[2].arguments["labels"], (nlohmann::json {
                                                { "ns_st_cl", "1320500" },
                                                { "ns_st_ci", video->contentID() },
                                                { "c2", "c2-value" },
                                                { "c3", "*null" },
                                                { "c4", "rivozodorovud" },
                                                { "c6", video->comscoreCShow() },
                                                { "ns_st_ge", video->comscoreCGenre() },
                                                { "ns_st_ep", video->title() },
                                                { "ns_st_pr", video->showTitle() },
                                                { "ns_st_st", "st-value" },
                                                { "ns_st_pu", "pu-value" },
                                                { "ns_st_sn", video->seasonNumber() },
                                                { "ns_st_en", video->episodeNumber() },
                                                { "ns_ap_an", "rivozodorovud" },
                                            }));
}

TEST_F(AdaptersTest, PerformanceAttributesAreLeftOutWhenTheirConditionFails)
{
    // Screen code 0: no screen; a playhead of 0: no position; 12.9 s: 12.
    EXPECT_FALSE(CRVNNewRelicTracker::errorDictionaryWithErrorTrackData(CRVNErrorTrackData("x", 7, CRVNAppScreen::None)).contains("errorScreen"));
    auto video = episode();
    video->setInterval(0);
    EXPECT_FALSE(CRVNNewRelicTracker::videoErrorDictionaryWithErrorTrackData(CRVNErrorTrackData("x", video, nullptr)).contains("playheadPosition"));
    video->setInterval(12.9);
    auto geo = std::make_shared<CRVNGeoTrackData>("US", "NY", "New York", "10001");
    CRVNErrorTrackData playback("Stream failed", video, geo, fnd::Error("AVFoundationErrorDomain", -11800, nlohmann::json::object()));
    // The debugDescription entry is taken from the same function that is being tested, so this
    // comparison requires the key to be present but does not fix its wording. The other entries
    // are compared with literal values.
    EXPECT_EQ(CRVNNewRelicTracker::videoErrorDictionaryWithErrorTrackData(playback),
        (nlohmann::json { { "errorExplanation", "Stream failed" }, { "playheadPosition", 12 }, { "videoId", "v-100" },
            { "userCountry", "US" }, { "userState", "NY" }, { "userCity", "New York" }, { "userZipcode", "10001" },
            { "debugDescription", CRVNNewRelicTracker::videoErrorDictionaryWithErrorTrackData(playback)["debugDescription"] },
            { "debugErrorCode", -11800 }, { "errorDomain", "AVFoundationErrorDomain" } }));

    // Ads: break index 0 and size 0 are left out; the error message belongs to "Ad error" only.
    auto ad = midRoll(video);
    ad->setAdBreakIndex(0);
    ad->setSize(0);
    ad->setAdURL("https://ads.example.com/a.mp4");
    ad->setAdId("ad-1");
    ad->setErrorMessage("decode failed");
    CRVNNewRelicTracker::reportAdErroWithTrackData(ad);
    CRVNNewRelicTracker::reportAdTooBigWithTrackData(ad);
    // A null ad adds no call, which is why two calls, not three, are expected below.
    CRVNNewRelicTracker::reportAdBufferWithTrackData(nullptr);
    const auto calls = callsTo(kPerformance);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].arguments["eventType"], "Ad error");
    EXPECT_EQ(calls[0].arguments["attributes"],
        (nlohmann::json { { "Video Id", "v-100" }, { "Ad URL", "https://ads.example.com/a.mp4" }, { "Ad Id", "ad-1" }, { "Error message", "decode failed" } }));
    EXPECT_EQ(calls[1].arguments["eventType"], "Ad too big");
    // Both reports use the same ad record, with its error message set, so the message is missing
    // here because of the event type and not because the record lacks one.
    EXPECT_FALSE(calls[1].arguments["attributes"].contains("Error message"));

    // A report without a record records nothing.
    CRVNNewRelicTracker monitor;
    sdk::SdkCallRecorder::shared().clear();
    monitor.reportErrorWithErrorTrackData(nullptr);
    monitor.reportVODPlayerErrorWithErrorTrackData(nullptr);
    monitor.reportLivePlayerErrorWithErrorTrackData(nullptr);
    EXPECT_TRUE(callsTo(kPerformance).empty());
}

TEST_F(AdaptersTest, SessionAttributesCarryTheOverlayGroupAndTheOtherServicesIds)
{
    // Without a group only the ad state is recorded. With group "B" the group comes first and then
    // the state, and a state of 0 is still sent.
    CRVNNewRelicTracker::setWatchWithTestGroup(std::nullopt, 1);
    CRVNNewRelicTracker::setWatchWithTestGroup("B", 0);
    CRVNNewRelicTracker::setNewRelicId();
    const auto calls = callsTo(kPerformance);
    std::vector<std::string> names;
    // Attribute calls are listed by attribute name and other calls by their own name, so an
    // unexpected kind of call would show up in the list too.
    for (const auto& call : calls)
        names.push_back(call.call == "setAttribute" ? call.arguments["name"].get<std::string>() : call.call);
    EXPECT_EQ(names, (std::vector<std::string> { "Watchwith Reduced Ad State", "Watchwith Test Group", "Watchwith Reduced Ad State",
                         "newrelic_id" }));
    EXPECT_EQ(calls[1].arguments["value"], "B");
    EXPECT_EQ(calls.back().arguments["value"], CRVNNewRelicTracker::getNewRelicId());
}

} // namespace
