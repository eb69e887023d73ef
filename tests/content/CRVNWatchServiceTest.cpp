/*
 * Runs the watch service's geolocation request against a scripted local server and checks what the
 * callbacks receive, what the service keeps and which telemetry events are queued. The tests tell
 * the stages of a reply apart: the raw JSON is kept even when it is unusable, a dictionary is
 * built from its user object, the identity cookie is taken once that dictionary exists, and then
 * the viewer is allowed or refused. The cookie tests send no request. They work on the
 * process-wide service and cookie store, so both are cleared before and after each of them.
 */
#include "WatchServiceTestSupport.h"

#include "platform/net/CookieStore.h"
#include "tracking/QMTRequestReport.h"

#include <gtest/gtest.h>

namespace {

// Sets just the name, value and domain and leaves the cookie's other fields at their defaults. The
// value goes in unescaped, so a test can put "=" or nothing at all in it.
net::Cookie identityCookie(std::string value)
{
    net::Cookie cookie;
    cookie.name = "ZOLT";
    cookie.value = std::move(value);
    cookie.domain = "utils.example.com";
    return cookie;
}

// A geolocation reply with all twelve values.
nlohmann::json geolocationReply(nlohmann::json allowed)
{
    // The user object has eleven keys; the twelfth value, georesponseheader, comes from the HTTP
    // headers and not from this body. xff is an object holding an ip. allowed takes whatever JSON
    // type the test passes, so text, numbers, booleans and null can each be tried.
    return { { "user",
        {
            { "id", "u-1234" },
            { "zipcode", "10001" },
            { "allowed", std::move(allowed) },
            { "city", "New York" },
            { "country", "US" },
            { "ip", "203.0.113.7" },
            { "proxy", 0 },
            { "state", "NY" },
            { "useragent", "Quillmere/1.0" },
            { "xff", { { "ip", "198.51.100.2" } } },
            { "time", "Thu Jan 15 07:00:00 2026 EST" },
        } } };
}

// Appends the header instead of replacing one, so two calls would give a reply with two Set-Cookie
// headers. Taking the reply by value lets a test wrap a temporary inside a server.reply call.
qmtest::TestHttpReply withCookie(qmtest::TestHttpReply reply, std::string setCookie)
{
    reply.headers.emplace_back("Set-Cookie", std::move(setCookie));
    return reply;
}

// Both callbacks raise the same counter, so calls == 1 proves that exactly one of them ran, and
// ran once. The two optionals then tell which one it was.
struct GeolocationOutcome {
    int calls = 0;
    std::optional<nlohmann::json> dictionary;
    std::optional<fnd::Error> error;
};

} // namespace

class CRVNWatchServiceTest : public WatchServiceTest {
protected:
    GeolocationOutcome checkGeolocation()
    {
        // The callbacks write to this local by reference, so they must have run before the method
        // returns; a later one would write to a dead object.
        GeolocationOutcome outcome;
        service().requestGeoLocationAuthorizationOnSuccess(
            [&](const nlohmann::json& dictionary) { ++outcome.calls, outcome.dictionary = dictionary; },
            [&](const fnd::Error& error) { ++outcome.calls, outcome.error = error; });
        return finish(outcome);
    }

    std::optional<nlohmann::json> checkGeolocationOnStartup()
    {
        // Has the same calls member as GeolocationOutcome and goes through the same finish. An
        // empty reply alone can't tell a callback that handed over nothing from one that has not
        // run; the counter can.
        struct {
            int calls = 0;
            std::optional<nlohmann::json> reply;
        } outcome;
        service().requestGeoLocationAuthorizationOnCompletion([&](const std::optional<nlohmann::json>& reply) {
            ++outcome.calls;
            outcome.reply = reply;
        });
        return finish(outcome).reply;
    }
};

// The shared client's identity cookie and geolocation reply, and the shared cookie store, as at
// launch; what a test leaves there is cleared after it too.
class CRVNWatchServiceCookieTest : public ::testing::Test {
protected:
    void SetUp() override { forgetIdentity(); }
    void TearDown() override { forgetIdentity(); }

    // Clears both places where the cookie can live. Dropping only the service's copy would not be
    // enough, because loadGeoLocationCookie could bring it back from the shared store.
    static void forgetIdentity()
    {
        auto& service = CRVNWatchService::sharedService();
        service.setGeoLocationCookie(std::nullopt);
        service.setGeolocationInfo(std::nullopt);
        net::CookieStore::shared().removeAllCookies();
    }
};

TEST_F(CRVNWatchServiceCookieTest, UserIdIsTheIdentityCookiesWholeValue)
{
    auto& service = CRVNWatchService::sharedService();
    EXPECT_EQ(service.ZOLTForGeoLocationCookie(), std::nullopt);
    struct Case { std::string value; std::string userId; };
    // The values with "=" would come out cut short if the id were found by splitting "ZOLT=a=b" at
    // each "=". The empty value must give an empty id, which is different from the nullopt of
    // having no cookie.
    const Case cases[] = { { "u-12345", "u-12345" }, { "a=b", "a=b" }, { "x==", "x==" }, { "", "" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        service.setGeoLocationCookie(identityCookie(c.value));
        EXPECT_EQ(service.ZOLTForGeoLocationCookie(), c.userId);
    }
}

TEST_F(CRVNWatchServiceCookieTest, SavedIdentityCookieIsFoundAgainInTheSharedStore)
{
    auto& service = CRVNWatchService::sharedService(); // an empty store: nothing to load
    EXPECT_FALSE(service.geoLocationCookie());
    service.setGeoLocationCookie(identityCookie("u-77"));
    service.saveGeoLocationCookie();

    // Drops the copy in memory, so that the cookie found after the load can only have come from
    // the store.
    service.setGeoLocationCookie(std::nullopt);
    service.loadGeoLocationCookie();
    ASSERT_TRUE(service.geoLocationCookie());
    EXPECT_EQ(service.geoLocationCookie()->value, "u-77");
    EXPECT_EQ(service.ZOLTForGeoLocationCookie(), "u-77");
}

TEST_F(CRVNWatchServiceCookieTest, GeolocationUserValuesComeFromTheLastReplysUserObject)
{
    auto& service = CRVNWatchService::sharedService();
    EXPECT_FALSE(service.geolocationUserValue("ip"));
    // Three kinds of value in one reply: text, a number that must stay a number, and a JSON null
    // that counts as missing.
    service.setGeolocationInfo(nlohmann::json { { "user", { { "ip", "203.0.113.7" }, { "zipcode", 10001 }, { "isp", nullptr } } } });
    EXPECT_EQ(service.geolocationUserValue("ip"), "203.0.113.7");
    EXPECT_EQ(service.geolocationUserValue("zipcode"), 10001); // as the reply holds it
    EXPECT_FALSE(service.geolocationUserValue("isp"));
    // The user key is present but holds text. The lookup has to answer with nothing here, where
    // indexing into the text as an object would throw.
    service.setGeolocationInfo(nlohmann::json { { "user", "not an object" } });
    EXPECT_FALSE(service.geolocationUserValue("ip"));
}

TEST_F(CRVNWatchServiceTest, TheIdentityCookieIsSentBackAfterARestart)
{
    // The cookie value itself contains "=", so just the first "=" of the header separates the name
    // from the value. Max-Age gives the cookie a lifetime beyond the session, which is what lets
    // it reach the store's file.
    server.reply("POST", kGeolocationPath,
        withCookie(qmtest::TestHttpReply::json(geolocationReply(1)), "ZOLT=v-42=x; Path=/; Max-Age=86400"));
    ASSERT_TRUE(checkGeolocation().dictionary);

    auto first = server.lastRequest(kGeolocationPath);
    EXPECT_FALSE(first.header("Cookie"));
    EXPECT_EQ(first.header("Accept"), "application/json");
    auto form = first.formFields();
    const std::multimap<std::string, std::string> expectedForm {
        { "ak", configuration().corvanePartnerAPIKey() },
        { "brand", configuration().brand() },
        { "device", configuration().device() },
        { "type", "gt" },
    };
    // Comparing whole multimaps makes the test fail on an extra or repeated field as well as on a
    // missing one.
    EXPECT_EQ(form, expectedForm);
    EXPECT_EQ(service().ZOLTForGeoLocationCookie(), "v-42=x");

    // A new launch: the cookie comes back from the store's file.
    auto file = net::CookieStore::shared().file();
    ASSERT_TRUE(file);
    net::CookieStore reopened(*file);
    ASSERT_EQ(reopened.cookies().size(), 1u);
    EXPECT_EQ(reopened.cookies()[0].value, "v-42=x");
    // The shared store is still the same object here, so this clear and load proves the service's
    // half of a restart; the second store opened on the file proved the half on disk.
    service().setGeoLocationCookie(std::nullopt);
    service().loadGeoLocationCookie();

    server.reply("POST", kGeolocationPath, qmtest::TestHttpReply::json(geolocationReply(1)));
    ASSERT_TRUE(checkGeolocation().dictionary);
    EXPECT_EQ(server.lastRequest(kGeolocationPath).header("Cookie"), "ZOLT=v-42=x");
    EXPECT_EQ(service().ZOLTForGeoLocationCookie(), "v-42=x"); // a reply without a cookie keeps the saved one
}

TEST_F(CRVNWatchServiceTest, AnAllowedViewerGetsTheTwelveValues)
{
    // allowed is the text "1" here and the number 1 in other tests. Both let the viewer in, and
    // the dictionary hands the value on in the type the reply used.
    auto reply = qmtest::TestHttpReply::json(geolocationReply("1"));
    reply.headers.emplace_back("X-Edge-Region", "east");
    server.reply("POST", kGeolocationPath, reply);

    auto outcome = checkGeolocation();
    EXPECT_EQ(outcome.calls, 1);
    ASSERT_TRUE(outcome.dictionary);
    const auto& geo = *outcome.dictionary;
    EXPECT_EQ(geo.size(), 12u);
    const nlohmann::json expected {
        { "geouserid", "u-1234" }, { "geozipcode", "10001" }, { "geouserallowed", "1" },
        { "geousercity", "New York" }, { "geousercountry", "US" }, { "geouseripaddress", "203.0.113.7" },
        { "geouserproxy", 0 }, { "geouserstate", "NY" }, { "geouseragent", "Quillmere/1.0" },
        { "geouserxff", "198.51.100.2" }, { "geousertime", "Thu Jan 15 07:00:00 2026 EST" },
    };
    for (auto& [key, value] : expected.items())
        EXPECT_EQ(geo.at(key), value) << key;
    EXPECT_EQ(geo.at("georesponseheader").at("X-Edge-Region"), "east");
    // The service keeps the raw reply under its own key names, not the renamed dictionary that the
    // callback gets.
    EXPECT_EQ(service().geolocationInfo(), geolocationReply("1"));

    auto queued = events();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].first, "api_event");
    EXPECT_EQ(queued[0].second.at("service_type"), "geo");
    EXPECT_EQ(queued[0].second.at("response_status"), "200");
    EXPECT_EQ(queued[0].second.at("request_url"), server.url(kGeolocationPath));
    // One request adds one speed sample to the shared mediator, so this count holds only if the
    // list was empty when the test began.
    EXPECT_EQ(QMDataMediator::sharedMediator().downloadSpeedCalculations().size(), 1u);
}

TEST_F(CRVNWatchServiceTest, ARefusedViewerGetsTheOutOfCountryMessageAndTheServicesCode)
{
    struct Case {
        const char* name;
        nlohmann::json allowed;
        std::optional<nlohmann::json> error;
        long code;
    };
    // The code is read from user.error.code: 1028 stays 1028 and the text "17" becomes 17, while a
    // missing error object or a missing code gives 0. allowed refuses the viewer when it reads as
    // 0, which covers 0, "0", false and text without a number such as "no".
    const Case cases[] = {
        { "number 0 with a code", 0, nlohmann::json { { "code", 1028 } }, 1028 },
        { "text 0 with a text code", "0", nlohmann::json { { "code", "17" } }, 17 },
        { "no error object", 0, std::nullopt, 0 },
        { "an error without a code", false, nlohmann::json::object(), 0 },
        { "text that reads as 0", "no", std::nullopt, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto body = geolocationReply(c.allowed);
        if (c.error)
            body["user"]["error"] = *c.error;
        server.reply("POST", kGeolocationPath, qmtest::TestHttpReply::json(body));
        auto outcome = checkGeolocation();
        EXPECT_EQ(outcome.calls, 1);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->domain, "GeoLocationErrorDomain");
        EXPECT_EQ(outcome.error->code, c.code);
        EXPECT_EQ(outcome.error->userInfo.size(), 2u);
        EXPECT_EQ(outcome.error->userInfo.at("message"),
            "You appear to be outside the United States or its territories. Due to international rights agreements, we only "
            "offer this video to viewers located within the United States and its territories.");
        const auto& geo = outcome.error->userInfo.at("geoInfoOnErrorKey");
        // The refusal carries the same twelve values as a success. The error object in the reply
        // does not become a thirteenth.
        EXPECT_EQ(geo.size(), 12u);
        EXPECT_EQ(geo.at("geouserallowed"), c.allowed);
    }
    // A refusal is a valid answer from the service, so none of the five cases queues an error
    // event.
    EXPECT_TRUE(errorEvents().empty());
}

TEST_F(CRVNWatchServiceTest, AnUnreadableReplyFailsWithTheParseErrorAndNoErrorEvent)
{
    // The cases fail at two different stages. Without proxy, with xff as text or with a list at
    // the top, no dictionary can be built. A null allowed or a null code lets the dictionary be
    // built and fails afterwards, when the viewer's permission or the refusal's code is read.
    auto withoutProxy = geolocationReply(0);
    withoutProxy["user"].erase("proxy");
    auto nullAllowed = geolocationReply(nullptr);
    auto nullCode = geolocationReply(0);
    nullCode["user"]["error"] = { { "code", nullptr } };
    auto xffText = geolocationReply(1);
    xffText["user"]["xff"] = "198.51.100.2";
    const std::pair<const char*, nlohmann::json> cases[] = {
        { "no proxy", withoutProxy },
        { "null allowed", nullAllowed },
        { "null error code", nullCode },
        { "xff without an object", xffText },
        { "a list", nlohmann::json::array({ geolocationReply(1) }) },
    };
    for (const auto& [name, body] : cases) {
        SCOPED_TRACE(name);
        // The expectation is chosen by the case's name, so renaming one of these two cases in the
        // table without changing this line turns its cookie check around.
        const bool dictionaryBuilt = std::string_view(name) == "null allowed" || std::string_view(name) == "null error code";
        // Each pass has to start without a cookie, or the one taken in an earlier pass would make
        // has_value() true for a reply that gave none.
        service().setGeoLocationCookie(std::nullopt);
        server.reply("POST", kGeolocationPath, withCookie(qmtest::TestHttpReply::json(body), "ZOLT=new"));
        auto outcome = checkGeolocation();
        EXPECT_EQ(outcome.calls, 1);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->domain, "GeoLocationUnableToParseError");
        EXPECT_EQ(outcome.error->code, 1);
        EXPECT_EQ(service().geolocationInfo(), body);
        // The cookie is taken only from a reply whose dictionary could be built.
        EXPECT_EQ(service().geoLocationCookie().has_value(), dictionaryBuilt);
    }
    EXPECT_TRUE(errorEvents().empty());
}

TEST_F(CRVNWatchServiceTest, AFailedRequestReportsSection0600AndPassesTheErrorWithTheCustomMessage)
{
    // Stored beforehand so that the test can show a failed request leaving the last good reply
    // alone.
    service().setGeolocationInfo(nlohmann::json { { "user", { { "isp", "Example Net" } } } });
    server.reply("POST", kGeolocationPath, qmtest::TestHttpReply::text("service down", "text/plain", 500));
    auto outcome = checkGeolocation();
    EXPECT_EQ(outcome.calls, 1);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->domain, fnd::kURLErrorDomain);
    auto custom = outcome.error->userInfo.at("NewRelicErrorCustomMessage").get<std::string>();
    EXPECT_EQ(custom, "Error on operation: " + server.url(kGeolocationPath) + " with response:service down");
    EXPECT_EQ(service().geolocationInfo()->at("user").at("isp"), "Example Net"); // left as it was

    auto queued = events();
    // The order matters: the error event is queued before the API event of the same request. The
    // last part of the error code is the HTTP status, so 500 gives "000-0600-500".
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].first, "error_event");
    EXPECT_EQ(queued[0].second.at("error_code"), "000-0600-500");
    EXPECT_EQ(queued[0].second.at("event_type"), "api_error");
    EXPECT_EQ(queued[0].second.at("api_response"), "service down");
    // The form went out with the partner key; the report carries it redacted.
    const auto& request = queued[0].second.at("api_request").get_ref<const std::string&>();
    EXPECT_NE(request.find("ak=REDACTED"), std::string::npos);
    EXPECT_EQ(request.find(configuration().corvanePartnerAPIKey()), std::string::npos);
    EXPECT_EQ(queued[1].first, "api_event");
    EXPECT_EQ(queued[1].second.at("service_type"), "geo");
    EXPECT_EQ(queued[1].second.at("response_status"), "500");
}

TEST_F(CRVNWatchServiceTest, WithoutAnyResponseTheFailureIsReportedWithCause403)
{
    auto url = server.url(kUtilsPath);
    // With the server stopped there is no HTTP status to put in the error code. The last part is
    // then 403, and the report has no api_response key at all, not an empty one.
    server.stop();
    auto outcome = checkGeolocation();
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->domain, fnd::kURLErrorDomain);
    EXPECT_TRUE(outcome.error->userInfo.contains("NewRelicErrorCustomMessage"));
    auto reports = errorEvents();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].at("error_code"), "000-0600-403");
    EXPECT_FALSE(reports[0].contains("api_response"));
}

TEST_F(CRVNWatchServiceTest, TheStartUpFormHandsOverTheRawReplyRefusalsIncluded)
{
    auto refused = geolocationReply(0);
    refused["user"]["error"] = { { "code", 1028 } };
    refused["user"].erase("proxy"); // not examined: no dictionary is built
    server.reply("POST", kGeolocationPath, withCookie(qmtest::TestHttpReply::json(refused), "ZOLT=started"));
    auto& mediator = QMDataMediator::sharedMediator();
    // A known starting time, to which the successful request may add its duration. The check below
    // is "at least 1.5" because a local request can take next to no time, while the check after
    // the failure is for exact equality.
    mediator.setHomeDataLoadTime(1.5);
    EXPECT_EQ(checkGeolocationOnStartup(), refused);
    // The request's duration is added to the start-up load's time; a failure adds nothing.
    const double loadTime = mediator.homeDataLoadTime();
    EXPECT_GE(loadTime, 1.5);
    EXPECT_EQ(service().geolocationInfo(), refused);
    EXPECT_EQ(service().ZOLTForGeoLocationCookie(), "started");
    EXPECT_EQ(QMDataMediator::sharedMediator().downloadSpeedCalculations().size(), 1u);

    // A failure reaches the start-up callback as an empty reply with no error object, so the
    // telemetry event is where the cause can be seen. The reply kept from the first check stays in
    // place.
    server.reply("POST", kGeolocationPath, qmtest::TestHttpReply::text("", "text/plain", 503));
    EXPECT_EQ(checkGeolocationOnStartup(), std::nullopt);
    EXPECT_EQ(mediator.homeDataLoadTime(), loadTime);
    EXPECT_EQ(service().geolocationInfo(), refused);
    auto reports = errorEvents();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].at("error_code"), "000-0600-503");
}
