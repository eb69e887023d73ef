/*
 * Checks how the watch service turns replies about videos, the live channel, assets, providers and
 * the video list into results, errors and telemetry events. The fixture's request helpers set up
 * or rely on a canned reply of a local server, start one request, wait for its callback and hand
 * back an Outcome, or a model and error pair for the promise-based provider list. Tests then
 * compare that result with the request the server saw and the events queued in telemetry. Queued
 * events and speed samples add up within a test, so counts cover all requests made so far.
 */
#include "WatchServiceTestSupport.h"

#include "platform/foundation/FieldBounds.h"
#include "signin/CRVNDistributorsDistributorItem.h"
#include "signin/CRVNDistributorsModel.h"

#include <gtest/gtest.h>

using nlohmann::json;

namespace {

// Parses the fixture anew on every call, so a test can edit its copy without touching another's.
json videoReply() { return json::parse(contentFixtureText("video-info.json")); }

// What the callbacks of one request left behind. `calls` counts success and failure alike;
// failedWithNothing is needed because a failure without an error leaves `error` as empty as no
// failure at all.
struct Outcome {
    int calls = 0;
    std::optional<json> value;
    std::optional<fnd::Error> error;
    bool failedWithNothing = false;
};

} // namespace

class CRVNWatchServiceInformationTest : public WatchServiceTest {
protected:
    // Takes the id already percent-encoded, so a test states the exact encoding it expects.
    std::string videoPath(const std::string& encodedId) const
    {
        return "/vp2/ws/s/contents/2015/videos/json/002/" + configuration().device() + "/lf,sf,es,mp/-1/-1/" + encodedId + "/-1/-1";
    }

    Outcome requestVideo(const std::optional<std::string>& videoId, const json& reply)
    {
        // The fallback answers whatever path is asked for, so an id that alters the path still
        // gets its reply and the path can be checked afterwards. Without an id no reply is set up,
        // as no request should go out.
        if (videoId)
            server.setFallback([reply](const qmtest::TestHttpRequest&) { return qmtest::TestHttpReply::json(reply); });
        Outcome outcome;
        service().requestVideoInfoForVideoId(videoId,
            [&](const json& info) { ++outcome.calls, outcome.value = info; },
            [&](const fnd::Error& error) { ++outcome.calls, outcome.error = error; });
        // The callbacks write to the local `outcome` by reference, so the wait has to happen here,
        // before it goes out of scope.
        return finish(outcome);
    }

    Outcome requestChannel()
    {
        Outcome outcome;
        service().requestChannelOnSuccess([&](const json& info) { ++outcome.calls, outcome.value = info; },
            [&](const fnd::Error& error) { ++outcome.calls, outcome.error = error; });
        return finish(outcome);
    }

    Outcome requestAsset(const std::string& assetId, const std::string& sessionId)
    {
        Outcome outcome;
        service().requestAssetInfoForAssetId(assetId, sessionId, [&](const json& info) { ++outcome.calls, outcome.value = info; },
            [&](const std::optional<fnd::Error>& error) {
                ++outcome.calls;
                outcome.error = error;
                outcome.failedWithNothing = !error;
            });
        return finish(outcome);
    }

    // The provider list's outcome: the model (or nothing), or the rejection.
    std::pair<std::optional<std::shared_ptr<CRVNDistributorsModel>>, std::optional<fnd::Error>> requestDistributors()
    {
        // Two levels of "nothing": an empty optional means the promise was not fulfilled, while an
        // optional holding a null pointer means it was fulfilled without a model.
        std::optional<std::shared_ptr<CRVNDistributorsModel>> model;
        std::optional<fnd::Error> error;
        service()
            .requestDistributorsInformation()
            .then([&](const std::shared_ptr<CRVNDistributorsModel>& received) { model = received; })
            .catchError([&](const fnd::Error& received) { error = received; });
        EXPECT_TRUE(loop.runUntil([&] { return model.has_value() || error.has_value(); }));
        return { model, error };
    }

    std::string distributorsPath() const
    {
        // Appended in place: GCC 12 sees a false out-of-bounds copy in string + literal here.
        std::string path(kPartnersV1Path);
        path += "/distributors/crvn/ipad3";
        return path;
    }
};

TEST_F(CRVNWatchServiceInformationTest, AVideoReplyIsFlattenedIntoTheVideoInformation)
{
    auto outcome = requestVideo("VDKA123", videoReply());
    ASSERT_TRUE(outcome.value);
    // Compared as a whole, so a key too many fails the test just like a missing one. One show
    // title is expected in three forms: "Night Shift", "night shift" and "NightShift".
    const json expected {
        { "videoId", "VDKA123" }, { "videoTitle", "The Long Night" }, { "videoShowEpisodeName", "The Long Night" },
        { "videoURL", "https://uplynk.example/v.m3u8" }, { "videoType", "lf" }, { "videoRating", "TV-14" },
        { "freewheelId", "fw-cid" }, { "cshowFreeWheelId", "fw-show" }, { "videoDuration", 90.0 },
        { "cshow", "night shift" }, { "videoDayPart", "primetime" }, { "showTrackCodeGenre", "drama" },
        { "comscoreCShow", "NightShift" }, { "comscorecgenre", "NightShift" }, { "videoShowTitle", "Night Shift" },
        { "videoShowId", "SH9" }, { "videoShowSeasonType", "season" }, { "showPrefix", "ns" }, { "showLang", "en" },
        { "cvideo", "cv-1" }, { "videoTrackCodeCVideo", "cv-1" }, { "videoAirDate", "Tue, 9 May 2017 21:00:00 -0400" },
        { "videoAvailDate", "Tue, 9 May 2017 21:00:00 -0400" }, { "videoExpirationDate", "Tue, 9 Jun 2017 21:00:00 -0400" },
        { "videoShowSeason", 3 }, { "videoShowEpisode", 7 }, { "videoAccessLevel", "1" }, { "crossId", "EP0123" },
        { "ccurl", "https://cc.example/v.xml" },
    };
    EXPECT_EQ(*outcome.value, expected);
    EXPECT_EQ(server.requests().back().path, videoPath("VDKA123"));

    // A successful request leaves exactly one event and one speed sample, and no error event.
    auto queued = events();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].second.at("service_type"), "contents");
    EXPECT_EQ(QMDataMediator::sharedMediator().downloadSpeedCalculations().size(), 1u);
}

TEST_F(CRVNWatchServiceInformationTest, VideoValuesAreReadInTheFormsTheServiceGivesThem)
{
    struct Case {
        const char* name;
        // update() replaces top-level keys whole and does not merge below them: a changed "assets"
        // drops the fixture's entire asset list.
        json change; // merged into the video object
        json present; // keys expected with these values
        std::vector<std::string> absent;
    };
    // The duration is divided by 1000, so 90000 becomes 90.0, and a duration without a value gives
    // 0.0 instead of dropping the key. A season or episode of 0 is left out, whether text or
    // number. A numeric title becomes the text "42" in videoTitle but stays the number 42 in
    // videoShowEpisodeName. In a list an akamai asset is passed over, yet a single asset object is
    // used whatever its storage type.
    const Case cases[] = {
        { "duration as a number", { { "duration", { { "$", 90000 } } } }, { { "videoDuration", 90.0 } }, {} },
        { "duration without a value", { { "duration", json::object() } }, { { "videoDuration", 0.0 } }, {} },
        { "season and number 0", { { "season", { { "@num", "0" } } }, { "number", 0 } }, json::object(), { "videoShowSeason", "videoShowEpisode" } },
        { "season and number as text", { { "season", { { "@num", "3" } } }, { "number", "7" } }, { { "videoShowSeason", 3 }, { "videoShowEpisode", 7 } }, {} },
        { "a numeric title", { { "title", 42 } }, { { "videoTitle", "42" }, { "videoShowEpisodeName", 42 } }, {} },
        { "no uplynk asset", { { "assets", { { "asset", json::array({ { { "@storagetype", "akamai" }, { "$", "a" } } }) } } } }, json::object(), { "videoURL" } },
        { "a single asset", { { "assets", { { "asset", { { "@storagetype", "akamai" }, { "$", "https://one.example" } } } } } }, { { "videoURL", "https://one.example" } }, {} },
        { "a text rating", { { "tvrating", "TV-PG" } }, json::object(), { "videoRating" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reply = videoReply();
        reply["videos"]["video"].update(c.change);
        auto outcome = requestVideo("VDKA123", reply);
        ASSERT_TRUE(outcome.value);
        // value() with a null default turns a missing key into a failed comparison that names the
        // key, where at() would throw and end the test.
        for (auto& [key, value] : c.present.items())
            EXPECT_EQ(outcome.value->value(key, json()), value) << key;
        for (const auto& key : c.absent)
            EXPECT_FALSE(outcome.value->contains(key)) << key;
    }
}

TEST_F(CRVNWatchServiceInformationTest, AReplyWithoutVideosFailsWithCodeMinus2AndReports603)
{
    auto countZero = videoReply();
    countZero["videos"]["@count"] = 0; // a video object does not help
    // Covers a count of 0 and a reply with no "videos" at all; both must give the same error and
    // the same report.
    for (const auto& reply : { countZero, json { { "other", 1 } } }) {
        auto outcome = requestVideo("VDKA9", reply);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->domain, "WatchAPIVideoErrorDomain");
        EXPECT_EQ(outcome.error->code, -2);
        EXPECT_EQ(outcome.error->localizedDescription(), "No video for video id: VDKA9");
        EXPECT_EQ(outcome.error->userInfo.at("NSLocalizedRecoverySuggestion"), "Check if the video asset is valid on the video service");
        // The second pass finds the first pass's report still queued, hence back().
        auto reports = errorEvents();
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back().at("error_code"), "000-0316-603");
        EXPECT_EQ(reports.back().at("message"), "No video for video id: VDKA9");
        EXPECT_EQ(reports.back().at("event_type"), "video_error");
    }
}

TEST_F(CRVNWatchServiceInformationTest, AMissingIdOrAnUnreadableVideoFails)
{
    auto noId = requestVideo(std::nullopt, json());
    ASSERT_TRUE(noId.error);
    EXPECT_EQ(noId.error->code, CRVNWatchService::kWatchServiceMissingArgument);
    // A missing id is refused before anything is sent. The count has to be read here, as the next
    // request raises it.
    EXPECT_EQ(server.requestCount(), 0u);

    // A video wrapped in a one-element list is not unwrapped: the reply counts as unreadable,
    // though the object inside is the one that is read without trouble elsewhere.
    auto listed = videoReply();
    listed["videos"]["video"] = json::array({ listed["videos"]["video"] });
    auto unreadable = requestVideo("VDKA123", listed);
    ASSERT_TRUE(unreadable.error);
    EXPECT_EQ(unreadable.error->domain, CRVNWatchService::kWatchServiceErrorDomain);
    EXPECT_EQ(unreadable.error->code, CRVNWatchService::kWatchServiceUnreadableReply);
    EXPECT_EQ(errorEvents().back().at("error_code"), "000-0316-603");
}

// An id of megabytes is none: the video (or its show, or the live channel) is refused as malformed
// before the id reaches a request or a report; one of the largest size an id may have is read.
TEST_F(CRVNWatchServiceInformationTest, AVideoOrChannelWithAnIdOfMegabytesIsRefusedAsMalformed)
{
    // 7 << 20 is 7 * 1048576 = 7340032, the size quoted in the expected message. The message
    // spells out both this size and the limit of 1024, so a change to either has to be repeated
    // there.
    const std::string huge(7 << 20, '9'); // the reply within the 8 MiB a document may have
    const std::string malformed = "is malformed: its \"@id\" has 7340032 bytes, more than the 1024 an identifier may have";
    auto ownId = videoReply();
    ownId["videos"]["video"]["@id"] = huge;
    auto showId = videoReply();
    showId["videos"]["video"]["show"]["@id"] = huge;
    // An oversized show id is reported in the same words as the video's own, as a malformed video.
    for (const auto& reply : { ownId, showId }) {
        auto outcome = requestVideo("VDKA7", reply);
        ASSERT_TRUE(outcome.error);
        EXPECT_FALSE(outcome.value);
        EXPECT_EQ(outcome.error->code, CRVNWatchService::kWatchServiceUnreadableReply);
        EXPECT_NE(outcome.error->localizedDescription().find("The video information reply's video " + malformed), std::string::npos)
            << outcome.error->localizedDescription();
        EXPECT_EQ(errorEvents().back().at("error_code"), "000-0316-603");
    }
    // The limit is inclusive: an id of exactly kMaximumIdentifierLength characters is accepted.
    auto largest = videoReply();
    largest["videos"]["video"]["@id"] = std::string(fnd::kMaximumIdentifierLength, '9');
    auto read = requestVideo("VDKA7", largest);
    ASSERT_TRUE(read.value);
    // The id in the result comes from the reply's "@id" and not from the "VDKA7" that was asked
    // for.
    EXPECT_EQ(read.value->at(std::string(CRVNWatchService::kVideoIdKey)), std::string(fnd::kMaximumIdentifierLength, '9'));

    json channel { { "@accesslevel", "0" }, { "@id", huge }, { "assets", { { "asset", { { "$", "https://live.example/l.m3u8" } } } } },
        { "tvrating", { { "rating", "TV-14" } } } };
    // requestChannel sets no reply itself, and the fallback left by requestVideo would answer with
    // a video, so the channel path gets its own.
    server.reply("GET", "/vp2/ws/s/contents/2016/channels/json/002/" + configuration().device() + "/json",
        qmtest::TestHttpReply::json({ { "channels", { { "channel", channel } } } }));
    auto live = requestChannel();
    ASSERT_TRUE(live.error);
    EXPECT_FALSE(live.value);
    EXPECT_NE(live.error->localizedDescription().find("The live channel reply's channel " + malformed), std::string::npos)
        << live.error->localizedDescription();
}

TEST_F(CRVNWatchServiceInformationTest, IdsArePercentEncodedIntoThePath)
{
    // Characters that would end or split a path segment are escaped: "/" becomes %2F, "?" %3F and
    // "#" %23. Dots inside a longer id stay as they are, but an id that is just ".." has both
    // escaped, since it would otherwise read as a step up the path.
    const std::pair<std::string, std::string> cases[] = {
        { "a/../b?x=1#f", "a%2F..%2Fb%3Fx%3D1%23f" },
        { "..", "%2E%2E" },
        { "VD 1", "VD%201" },
    };
    for (const auto& [id, encoded] : cases) {
        SCOPED_TRACE(id);
        requestVideo(id, videoReply());
        // The target is the path together with the query, so a "?" left unescaped would show up
        // here.
        auto target = server.requests().back().target;
        EXPECT_EQ(target, videoPath(encoded));
    }

    // Replaces the video reply that requestVideo left as the fallback.
    server.setFallback([](const qmtest::TestHttpRequest&) { return qmtest::TestHttpReply::json({ { "error", 0 } }); });
    requestAsset("as/1", "s&cdn=x");
    // The "&" and "=" in the session are escaped, so "s&cdn=x" stays one value of pbs and cannot
    // add a second cdn parameter ahead of the service's own.
    EXPECT_EQ(server.requests().back().target, "/player/assetinfo/as%2F1.json?pbs=s%26cdn%3Dx&cdn=ec");
}

TEST_F(CRVNWatchServiceInformationTest, AFailedVideoRequestPassesTheErrorAsReceived)
{
    server.setFallback([](const qmtest::TestHttpRequest&) { return qmtest::TestHttpReply::text("gone", "text/plain", 404); });
    Outcome outcome;
    // Calls the service directly because requestVideo would overwrite the 404 fallback with a JSON
    // reply.
    service().requestVideoInfoForVideoId("VDKA1", [&](const json&) { ++outcome.calls; },
        [&](const fnd::Error& error) { ++outcome.calls, outcome.error = error; });
    finish(outcome);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->domain, fnd::kURLErrorDomain);
    EXPECT_FALSE(outcome.error->userInfo.contains("NewRelicErrorCustomMessage"));
    auto queued = events();
    // A failed request queues two events in this order: the error event, then the one describing
    // the API call, which carries the status as text.
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].second.at("error_code"), "000-0316-404");
    EXPECT_EQ(queued[0].second.at("event_type"), "video_error");
    EXPECT_EQ(queued[1].second.at("response_status"), "404");
}

TEST_F(CRVNWatchServiceInformationTest, TheLiveChannelAnswersItsFourValuesOrFails)
{
    // The reply is registered again for this path before each of the three requests, going from
    // complete to incomplete to failed.
    auto channelPath = "/vp2/ws/s/contents/2016/channels/json/002/" + configuration().device() + "/json";
    json channel { { "@accesslevel", "0" }, { "@id", "live-1" }, { "assets", { { "asset", { { "$", "https://live.example/l.m3u8" } } } } },
        { "tvrating", { { "rating", "TV-14" } } } };
    server.reply("GET", channelPath, qmtest::TestHttpReply::json({ { "channels", { { "channel", channel } } } }));
    auto outcome = requestChannel();
    ASSERT_TRUE(outcome.value);
    EXPECT_EQ(*outcome.value, (json { { "accessLevel", "0" }, { "assetId", "live-1" }, { "assetUrl", "https://live.example/l.m3u8" }, { "assetRating", "TV-14" } }));

    // Without assets there is no URL for assetUrl, and the service fails the request instead of
    // answering with three of the four values.
    channel.erase("assets");
    server.reply("GET", channelPath, qmtest::TestHttpReply::json({ { "channels", { { "channel", channel } } } }));
    auto incomplete = requestChannel();
    ASSERT_TRUE(incomplete.error);
    EXPECT_EQ(incomplete.error->code, CRVNWatchService::kWatchServiceUnreadableReply);

    server.reply("GET", channelPath, qmtest::TestHttpReply::text("", "text/plain", 500));
    auto failed = requestChannel();
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->domain, fnd::kURLErrorDomain);
    auto reports = errorEvents();
    // The single report belongs to the 500. The incomplete channel before it queued none, unlike
    // an unreadable video, which is reported with 603.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].at("error_code"), "000-1301-500");
    EXPECT_EQ(reports[0].at("event_type"), "api_error");
}

TEST_F(CRVNWatchServiceInformationTest, AssetInformationTellsAnAdOrFailsWithNothing)
{
    // "error": 0 marks a usable answer; is_ad, asset and desc come back renamed as isAd, assetId
    // and assetDescription.
    server.reply("GET", "/player/assetinfo/A1.json", qmtest::TestHttpReply::json({ { "error", 0 }, { "is_ad", true }, { "asset", "A1" }, { "desc", "Break" } }));
    auto ad = requestAsset("A1", "sess");
    ASSERT_TRUE(ad.value);
    EXPECT_EQ(*ad.value, (json { { "isAd", true }, { "assetId", "A1" }, { "assetDescription", "Break" } }));
    EXPECT_EQ(server.lastRequest("/player/assetinfo/A1.json").query, "pbs=sess&cdn=ec");

    // The HTTP request succeeds here, so the non-zero "error" in the body is what makes it fail.
    // The failure callback then receives no error object; the reason is found in telemetry alone.
    server.reply("GET", "/player/assetinfo/A2.json", qmtest::TestHttpReply::json({ { "error", 1 }, { "is_ad", false } }));
    auto refused = requestAsset("A2", "sess");
    EXPECT_TRUE(refused.failedWithNothing);
    auto reports = errorEvents();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].at("error_code"), "000-0316-603");
    EXPECT_EQ(reports[0].at("message"), "invalid format");
    // The session key never reaches telemetry.
    auto apiEvents = events();
    // The front event stems from the first request, for A1, whose query did carry pbs=sess.
    EXPECT_EQ(apiEvents.front().second.at("request_url").get<std::string>().find("sess"), std::string::npos);
}

TEST_F(CRVNWatchServiceInformationTest, TheProviderListCarriesTheIspWhenTheGeolocationNamedOne)
{
    server.reply("GET", distributorsPath(), qmtest::TestHttpReply::text(contentFixtureText("distributors-many.xml"), "application/xml"));
    const auto key = configuration().corvanePartnerAPIKey();
    struct Case {
        const char* name;
        std::optional<json> geolocation;
        std::string query;
    };
    // The order counts: the last row follows one that set a text isp, so it also shows that the
    // earlier isp is dropped and not carried over. In the second row spaces become %20 and "&"
    // becomes %26, which keeps the name one parameter.
    const Case cases[] = {
        { "no geolocation", std::nullopt, "ak=" + key },
        { "an isp", json { { "user", { { "isp", "Example Net & Co" } } } }, "ak=" + key + "&isp=Example%20Net%20%26%20Co" },
        { "an isp that is not text", json { { "user", { { "isp", 7 } } } }, "ak=" + key },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service().setGeolocationInfo(c.geolocation);
        auto [model, error] = requestDistributors();
        // Both levels are tested: the promise was fulfilled, and with a model that is not null.
        ASSERT_TRUE(model && *model);
        EXPECT_EQ((*model)->distributor().size(), 4u);
        EXPECT_EQ(server.lastRequest(distributorsPath()).query, c.query);
    }
    // One speed sample for each of the three rows.
    EXPECT_EQ(QMDataMediator::sharedMediator().downloadSpeedCalculations().size(), 3u);
    auto api = events().back();
    EXPECT_EQ(api.second.at("service_type"), "distributor");
    // The partner key is part of the query that was sent but must be absent from the URL reported
    // to telemetry.
    EXPECT_EQ(api.second.at("request_url").get<std::string>().find(key), std::string::npos);
}

TEST_F(CRVNWatchServiceInformationTest, TheProviderListAnswersOneProviderNothingOrTheRequestsError)
{
    // A lone provider must still come out as a list of one.
    server.reply("GET", distributorsPath(), qmtest::TestHttpReply::text(contentFixtureText("distributors-one.xml"), "application/xml"));
    auto [one, noError] = requestDistributors();
    ASSERT_TRUE(one && *one);
    ASSERT_EQ((*one)->distributor().size(), 1u);
    EXPECT_EQ((*one)->distributor()[0]->_id(), "Solo");

    // An empty provider list is no failure: the promise is fulfilled with a null model, so the
    // outer optional is set and the inner pointer is null.
    server.reply("GET", distributorsPath(), qmtest::TestHttpReply::text("<providers/>", "application/xml"));
    auto [none, stillNoError] = requestDistributors();
    ASSERT_TRUE(none);
    EXPECT_EQ(*none, nullptr);

    server.reply("GET", distributorsPath(), qmtest::TestHttpReply::text("busy", "text/plain", 503));
    auto [rejectedModel, error] = requestDistributors();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, fnd::kURLErrorDomain);
    auto reports = errorEvents();
    // One report for three requests: neither the lone provider nor the empty list counts as an
    // error.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].at("error_code"), "000-0500-503");
    EXPECT_EQ(reports[0].at("event_type"), "api_error");
}

TEST_F(CRVNWatchServiceInformationTest, TheVideoListIsHandedOverAsItComesWithoutASpeedSample)
{
    const auto path = std::string(kPartnersV2Path) + "/videos/crvn/crvn/";
    const json list { { "videos", { { "@count", 2 } } } };
    server.reply("GET", path, qmtest::TestHttpReply::json(list));
    // Sends a new request on each call, so the same lambda serves the successful reply and, once
    // the server's answer is changed, the failing one.
    auto request = [&] {
        Outcome outcome;
        service().requestVideosInfoOnSuccess([&](const json& reply) { ++outcome.calls, outcome.value = reply; },
            [&](const fnd::Error& error) { ++outcome.calls, outcome.error = error; });
        return finish(outcome);
    };
    // An empty optional is unequal to any value, so a failed request fails this check as well.
    EXPECT_EQ(request().value, list);
    auto sent = server.lastRequest(path);
    EXPECT_EQ(sent.header("Accept"), "application/json");
    EXPECT_EQ(sent.query, "ak=" + configuration().corvanePartnerAPIKey());
    // Unlike the video and provider requests, this one adds no speed sample even when it succeeds.
    EXPECT_TRUE(QMDataMediator::sharedMediator().downloadSpeedCalculations().empty());

    server.reply("GET", path, qmtest::TestHttpReply::text("", "text/plain", 500));
    EXPECT_TRUE(request().error);
    auto reports = errorEvents();
    ASSERT_EQ(reports.size(), 1u);
    // Shares the 000-0316 prefix with the single video request, but its event type is api_error
    // where that one reports video_error.
    EXPECT_EQ(reports[0].at("error_code"), "000-0316-500");
    EXPECT_EQ(reports[0].at("event_type"), "api_error");
}
