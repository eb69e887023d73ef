/*
 * Exercises the two entitlement requests of the watch service against a test server: the play
 * manifest, which answers a play URL for live video, and authorize, which answers a session key
 * for one video. Each test prepares a reply, sends a request through a fixture helper and checks
 * the single outcome that the callbacks recorded. Many tests also check what was sent and which
 * events were queued, including that secrets stay out of error reports. The helpers run the loop
 * until a callback has arrived, so the outcome is complete when they return.
 */
#include "WatchServiceTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

constexpr const char* kOutOfCountryMessage =
    "You appear to be outside the United States or its territories. Due to international rights agreements, we only "
    "offer this video to viewers located within the United States and its territories.";

// Puts the URL at channels.channel[0].assets.asset[0].value. The parameter is JSON rather than a
// string so that a test can supply a value of the wrong type, such as 42. The calls to array()
// keep the one-element lists as lists.
nlohmann::json playManifestReply(nlohmann::json url)
{
    nlohmann::json asset { { "value", std::move(url) } };
    nlohmann::json channel { { "assets", { { "asset", nlohmann::json::array({ asset }) } } } };
    return { { "channels", { { "channel", nlohmann::json::array({ channel }) } } } };
}

nlohmann::json authorizeReply(std::string sessionKey)
{
    return { { "uplynkData", { { "sessionKey", std::move(sessionKey) } } } };
}

// The list sits two levels deep, under errors.errors. Authorize has it at the top level of the
// reply, while the play manifest has it inside an "entitlement" object.
nlohmann::json errorList(nlohmann::json entries)
{
    return { { "errors", { { "errors", std::move(entries) } } } };
}

// Both callbacks raise the same counter, so calling success and failure for one request shows up
// as 2 calls. At most one of value and error is set in a correct outcome.
struct Outcome {
    int calls = 0;
    std::optional<std::string> value;
    std::optional<fnd::Error> error;
};

} // namespace

class CRVNWatchServiceEntitlementTest : public WatchServiceTest {
protected:
    std::string playManifestPath() const { return std::string(kEntitlementPath) + "/playmanifest"; }
    std::string authorizePath() const { return std::string(kEntitlementPath) + "/authorize"; }

    Outcome requestLive(const std::optional<std::string>& token, const std::optional<std::string>& zipcode = "10001")
    {
        Outcome outcome;
        // The callbacks write to the local outcome by reference, so finish must run the loop
        // before this function returns.
        service().requestEntitlementPlaymanifestAPIAuthorizationForLiveWithToken(token, zipcode, "u-1234", "5",
            [&](const std::string& url) { ++outcome.calls, outcome.value = url; },
            [&](const fnd::Error& error) { ++outcome.calls, outcome.error = error; });
        return finish(outcome);
    }

    Outcome authorize(const std::optional<std::string>& videoId, const std::optional<std::string>& videoType = "episode")
    {
        Outcome outcome;
        // The token is a recognisable text, which lets a test search an error report for it.
        service().requestEntitlementAuthorizeAPIAuthorizationForVideoId(videoId, videoType, "tok-secret", "10001", "u-1234", "10",
            [&](const std::string& key) { ++outcome.calls, outcome.value = key; },
            [&](const fnd::Error& error) { ++outcome.calls, outcome.error = error; });
        return finish(outcome);
    }

    Outcome& finish(Outcome& outcome)
    {
        // Waits for the first callback, then lets the loop run dry so that a second, late callback
        // would be counted as well. Only then is the count compared with 1.
        EXPECT_TRUE(loop.runUntil([&] { return outcome.calls > 0; })) << "no callback was called";
        loop.runUntilIdle();
        EXPECT_EQ(outcome.calls, 1);
        return outcome;
    }
};

TEST_F(CRVNWatchServiceEntitlementTest, ALiveRequestWithoutTokenSendsAnEmptyTokenAndNoVideoId)
{
    server.reply("POST", playManifestPath(), qmtest::TestHttpReply::json(playManifestReply("https://cdn.example/live.m3u8?pbs=abc")));
    auto outcome = requestLive(std::nullopt);
    EXPECT_EQ(outcome.value, "https://cdn.example/live.m3u8?pbs=abc");

    auto request = server.lastRequest(playManifestPath());
    EXPECT_EQ(request.header("Accept"), "application/json");
    // Comparing the whole multimap also catches repeated and extra fields. It thereby proves that
    // no video_id is sent and that a missing token goes out as an empty field instead of being
    // left out.
    const std::multimap<std::string, std::string> expected {
        { "adobe_requestor_id", configuration().adobeRequestorId() },
        { "ak", configuration().corvanePartnerAPIKey() },
        { "brand", "002" },
        { "device", configuration().device() },
        { "prefBitrate", "5" },
        { "token", "" },
        { "token_type", "ap" },
        { "user_id", "u-1234" },
        { "video_type", "live" },
        { "zipcode", "10001" },
    };
    EXPECT_EQ(request.formFields(), expected);

    auto queued = events();
    // One request leaves one event and one download speed calculation.
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].second.at("service_type"), "entitlement");
    EXPECT_EQ(QMDataMediator::sharedMediator().downloadSpeedCalculations().size(), 1u);
}

TEST_F(CRVNWatchServiceEntitlementTest, AuthorizeSendsTheVideoAndAnswersTheSessionKey)
{
    server.reply("POST", authorizePath(), qmtest::TestHttpReply::json(authorizeReply("key-77")));
    auto outcome = authorize("QZVT123");
    EXPECT_EQ(outcome.value, "key-77");
    const auto form = server.lastRequest(authorizePath()).formFields();
    for (const auto& [field, value] : std::map<std::string, std::string> {
             { "video_id", "QZVT123" }, { "video_type", "episode" }, { "token", "tok-secret" }, { "prefBitrate", "10" } }) {
        SCOPED_TRACE(field);
        // The form may repeat a field, so the count is checked first; it also guarantees that find
        // below returns a valid entry.
        ASSERT_EQ(form.count(field), 1u);
        EXPECT_EQ(form.find(field)->second, value);
    }
    EXPECT_TRUE(errorEvents().empty());
}

// An out-of-country code in any complete entry selects the fixed message, whether it is a number
// or text and wherever it stands: "1002" in second place is enough. Otherwise the entries' own
// messages are joined, as in "A | B". Entries lacking a code or message are dropped first, so 1028
// without a message does not count and the result is "C".
TEST_F(CRVNWatchServiceEntitlementTest, TheServicesErrorListBecomesTheViewersMessage)
{
    struct Case {
        const char* name;
        nlohmann::json entries;
        std::string message;
    };
    const Case cases[] = {
        { "out of country first", { { { "code", 1028 }, { "message", "A" } }, { { "code", 5 }, { "message", "B" } } }, kOutOfCountryMessage },
        { "out of country as text", { { { "code", "7" }, { "message", "A" } }, { { "code", "1002" }, { "message", "B" } } }, kOutOfCountryMessage },
        { "the service's own messages", { { { "code", 7 }, { "message", "A" } }, { { "code", 5 }, { "message", "B" } } }, "A | B" },
        { "incomplete entries skipped", { { { "code", 1028 } }, { { "code", 9 }, { "message", "C" } } }, "C" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A refusal may still carry a session key: a secret, kept out of the error report.
        auto refusal = errorList(c.entries);
        refusal["uplynkData"] = { { "sessionKey", "pbs=s3ss10nk3y" } };
        server.reply("POST", authorizePath(), qmtest::TestHttpReply::json(refusal));
        auto outcome = authorize("QZVT123");
        ASSERT_TRUE(outcome.error);
        // A refusal by the service has its own domain, with the text for the viewer under
        // "message". An unreadable reply uses the watch service's domain instead.
        EXPECT_EQ(outcome.error->domain, "EntitlementErrorDomain");
        EXPECT_EQ(outcome.error->code, 0);
        EXPECT_EQ(outcome.error->userInfo, (nlohmann::json { { "message", c.message } }));
        auto reports = errorEvents();
        ASSERT_FALSE(reports.empty());
        // The last report is the one for this case. The list of errors wins even though the reply
        // also holds a session key, and that key must not appear anywhere in the report.
        EXPECT_EQ(reports.back().at("error_code"), "000-0701-603");
        EXPECT_EQ(reports.back().at("message"), "invalid format");
        EXPECT_EQ(reports.back().at("event_type"), "video_error");
        EXPECT_EQ(reports.back().dump().find("s3ss10nk3y"), std::string::npos);
    }
}

TEST_F(CRVNWatchServiceEntitlementTest, PlayManifestErrorsAreReadUnderEntitlementOnly)
{
    auto refused = nlohmann::json { { "entitlement", errorList({ { { "code", 1002 }, { "message", "X" } } }) } };
    server.reply("POST", playManifestPath(), qmtest::TestHttpReply::json(refused));
    auto outcome = requestLive("tok");
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->userInfo.at("message"), kOutOfCountryMessage);
    EXPECT_EQ(errorEvents().back().at("error_code"), "000-0700-603");

    // A top-level error list is not the play manifest's: the play URL is read.
    auto reply = playManifestReply("https://cdn.example/live.m3u8");
    // Merges the top-level keys, so the reply holds both a play URL and an error list that the
    // play manifest request must ignore.
    reply.update(errorList({ { { "code", 5 }, { "message", "ignored" } } }));
    server.reply("POST", playManifestPath(), qmtest::TestHttpReply::json(reply));
    EXPECT_EQ(requestLive("tok").value, "https://cdn.example/live.m3u8");

    // Entries lacking a code or a message count as no error.
    auto incomplete = authorizeReply("key-1");
    // One entry has no code and the other no message. With no complete entry left, the session key
    // beside them is used.
    incomplete.update(errorList({ { { "message", "no code" } }, { { "code", 3 } } }));
    server.reply("POST", authorizePath(), qmtest::TestHttpReply::json(incomplete));
    EXPECT_EQ(authorize("V1").value, "key-1");
}

// Arguments are checked before anything is sent: the server sees no request and no event is
// queued, yet the caller still gets exactly one error callback. The description names the missing
// argument.
TEST_F(CRVNWatchServiceEntitlementTest, AMissingArgumentFailsWithoutSendingAnything)
{
    auto live = requestLive("tok", std::nullopt);
    auto untyped = authorize("QZVT123", std::nullopt);
    auto noVideo = authorize(std::nullopt);
    for (const auto* outcome : { &live, &untyped, &noVideo }) {
        ASSERT_TRUE(outcome->error);
        EXPECT_EQ(outcome->error->domain, CRVNWatchService::kWatchServiceErrorDomain);
        EXPECT_EQ(outcome->error->code, CRVNWatchService::kWatchServiceMissingArgument);
    }
    EXPECT_NE(live.error->localizedDescription().find("zip code"), std::string::npos);
    EXPECT_NE(untyped.error->localizedDescription().find("video type"), std::string::npos);
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_TRUE(events().empty());
}

// A reply that arrives but lacks a usable value fails as unreadable, whether the value is absent,
// null, of another type, or the reply is no object at all. For authorize the reported code is
// 000-1701-603, which differs from the 000-0701-603 of an error list.
TEST_F(CRVNWatchServiceEntitlementTest, ARepliesWithoutPlayUrlOrSessionKeyFail)
{
    struct Case {
        const char* name;
        bool live;
        nlohmann::json reply;
        const char* errorCode;
    };
    const Case cases[] = {
        { "no play URL", true, { { "channels", { { "channel", nlohmann::json::array() } } } }, "000-0700-603" },
        { "a play URL that is not text", true, playManifestReply(42), "000-0700-603" },
        { "a list for a reply", true, nlohmann::json::array({ 1 }), "000-0700-603" },
        { "no session key", false, { { "uplynkData", nlohmann::json::object() } }, "000-1701-603" },
        { "a null session key", false, { { "uplynkData", { { "sessionKey", nullptr } } } }, "000-1701-603" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The path and the request below both follow the live flag, so the reply is always
        // prepared for the request that is sent.
        server.reply("POST", c.live ? playManifestPath() : authorizePath(), qmtest::TestHttpReply::json(c.reply));
        auto outcome = c.live ? requestLive("tok") : authorize("QZVT123");
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->domain, CRVNWatchService::kWatchServiceErrorDomain);
        EXPECT_EQ(outcome.error->code, CRVNWatchService::kWatchServiceUnreadableReply);
        auto reports = errorEvents();
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back().at("error_code"), c.errorCode);
        EXPECT_EQ(reports.back().at("event_type"), "video_error");
    }
}

TEST_F(CRVNWatchServiceEntitlementTest, AFailedRequestPassesTheReceivedErrorAndReportsNoSecret)
{
    server.reply("POST", authorizePath(), qmtest::TestHttpReply::text("denied", "text/plain", 502));
    auto outcome = authorize("QZVT123");
    ASSERT_TRUE(outcome.error);
    // A failed transfer hands the caller an error in the URL domain, not in one of the service's
    // own domains.
    EXPECT_EQ(outcome.error->domain, fnd::kURLErrorDomain);
    EXPECT_FALSE(outcome.error->userInfo.contains("NewRelicErrorCustomMessage"));

    auto queued = events();
    // The error report is queued before the general event of the same request. The status 502 ends
    // the report's code and appears as text in the second event.
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].second.at("error_code"), "000-0701-502");
    EXPECT_EQ(queued[0].second.at("event_type"), "video_error");
    // The reported request keeps harmless fields such as the video id, which help to trace a
    // failure, but contains neither the token nor the partner key.
    const auto& request = queued[0].second.at("api_request").get_ref<const std::string&>();
    EXPECT_EQ(request.find("tok-secret"), std::string::npos);
    EXPECT_EQ(request.find(configuration().corvanePartnerAPIKey()), std::string::npos);
    EXPECT_NE(request.find("video_id=QZVT123"), std::string::npos);
    EXPECT_EQ(queued[1].first, "api_event");
    EXPECT_EQ(queued[1].second.at("response_status"), "502");
}
