#include "AuthTestSupport.h"

#include "platform/net/XmlDictionaryParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace authtest;
using nlohmann::json;

namespace {

std::string blanks(size_t count) { return std::string(count, ' '); }

// What reached the caller's callbacks: "authorized <token>" or "refused <code>: <text>".
struct Outcome {
    std::vector<std::string> calls;
    CRVNAuth::AuthorizedCallback authorized()
    {
        return [this](const std::string&, const std::string& token) { calls.push_back("authorized " + token); };
    }
    CRVNAuth::UnauthorizedCallback refused()
    {
        return [this](const std::string& code, const std::string& text) { calls.push_back("refused " + code + ": " + text); };
    }
};

std::vector<std::string> authorizationRequests()
{
    std::vector<std::string> resources;
    for (const auto& call : sdk::SdkCallRecorder::shared().callsTo(sdk::ProviderAuthenticationClient::kService)) {
        if (call.call == "getAuthorization")
            resources.push_back(call.arguments.value("resource", ""));
    }
    return resources;
}

} // namespace

TEST(CRVNAuthTitleTest, EveryUTF8ByteOutsideTheUnreservedSetIsPercentEncodedAndBlanksArePlusSigns)
{
    struct Case {
        std::string_view title, encoded;
    };
    constexpr Case cases[] = {
        { "", "" },
        { "Pilot", "Pilot" },
        { "Tom & Jerry's", "Tom+%26+Jerry%27s" },
        { "\xC3\xA9", "%C3%A9" }, // é: each byte
        { "a-b.c_d~e", "a-b.c_d~e" },
        { "<b>  \"1+1\"", "%3Cb%3E++%221%2B1%22" }, // two blanks, two plus signs; a plus sign is encoded
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(CRVNAuth::correctlyEncodedTitle(c.title), c.encoded);
    }
}

// The id and the rating are escaped, so that the document stays well-formed and says what they hold.
TEST(CRVNAuthResourceTest, TheResourceIsOneLineOfMediaRSSThatStaysWellFormedWhateverItsValuesHold)
{
    TestResource resource("a<b&c", "Tom & Jerry's", "TV-14 \"L\"");
    const std::string expected = "<rss version=\"2.0\" xmlns:media=\"http://search.yahoo.com/mrss/\">" + blanks(33) + "<channel>" + blanks(37)
        + "<title>Corvane</title>" + blanks(37) + "<item>" + blanks(41) + "<title>Tom+%26+Jerry%27s</title>" + blanks(41)
        + "<guid>a&lt;b&amp;c</guid>" + blanks(41) + "<media:rating scheme=\"urn:v-chip\">TV-14 &quot;L&quot;</media:rating>" + blanks(37)
        + "</item>" + blanks(33) + "</channel>" + blanks(29) + "</rss>";
    const auto text = CRVNAuth::resourceStringForResource(resource);
    EXPECT_EQ(text, expected);

    auto document = net::XmlDictionaryParser::parse(text);
    ASSERT_TRUE(document.ok()) << text;
    const auto& item = document.value().at("channel").at("item");
    EXPECT_EQ(item.at("guid"), "a<b&c");
    EXPECT_EQ(item.at("media:rating").at("__text"), "TV-14 \"L\"");

    // Absent values leave their elements empty; the same values give the same text.
    TestResource empty(std::nullopt, std::nullopt, std::nullopt);
    EXPECT_NE(CRVNAuth::resourceStringForResource(empty).find("<title></title>" + blanks(41) + "<guid></guid>"), std::string::npos);
    EXPECT_EQ(CRVNAuth::resourceStringForResource(TestResource("a<b&c", "Tom & Jerry's", "TV-14 \"L\"")), text);
}

TEST_F(AuthTest, ARequestWhileSignedInIsAuthorizedAfterTheCheckWithoutAStatusChange)
{
    answer(signedIn(true));
    auth->getAuthenticationStatus({});
    loop.runUntilIdle();
    posted.clear();
    sdk::SdkCallRecorder::shared().clear();

    auto resource = std::make_shared<TestResource>("QM1002", "Harbour Lights", "TV-PG");
    Outcome outcome;
    auth->authorizeResource(resource, outcome.authorized(), outcome.refused());
    EXPECT_TRUE(outcome.calls.empty());
    loop.runUntilIdle();
    EXPECT_EQ(outcome.calls, (std::vector<std::string> { "authorized stand-in-token" }));
    // The check's answer asks for the sign-in metadata, then for the authorization.
    EXPECT_EQ(clientCalls(), (std::vector<std::string> { "checkAuthentication", "getMetadata", "getMetadata", "getMetadata", "getMetadata", "getAuthorization" }));
    EXPECT_EQ(authorizationRequests(), (std::vector<std::string> { CRVNAuth::resourceStringForResource(*resource) }));
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(auth->userAuthStatus(), CRVNAuthStatus::Authenticated);
}

TEST_F(AuthTest, ARequestWhileSignedOutWaitsAndIsAuthorizedWhenALaterSignInEnds)
{
    answer(signedIn(false));
    auto resource = std::make_shared<TestResource>("QM1002", "Harbour Lights", "TV-PG");
    Outcome outcome;
    auth->authorizeResource(resource, outcome.authorized(), outcome.refused());
    loop.runUntilIdle();
    EXPECT_EQ(auth->userAuthStatus(), CRVNAuthStatus::LoggedOut);
    EXPECT_TRUE(outcome.calls.empty());
    EXPECT_TRUE(authorizationRequests().empty());

    // The sign-in the player started ends: the waiting request goes out without being made again.
    auto answers = signedIn(true);
    answers.token = "token-after-sign-in";
    answer(answers);
    auth->setIsAuthenticated();
    loop.runUntilIdle();
    EXPECT_EQ(outcome.calls, (std::vector<std::string> { "authorized token-after-sign-in" }));
    EXPECT_EQ(authorizationRequests().size(), 1u);
    // A second answer finds the request gone.
    auth->token("late", CRVNAuth::resourceStringForResource(*resource));
    EXPECT_EQ(outcome.calls.size(), 1u);
}

TEST_F(AuthTest, ALaterRequestForTheSameResourceTextReplacesTheEarlierCallbacks)
{
    answer(signedIn(true));
    Outcome first, second;
    auth->authorizeResource(std::make_shared<TestResource>("QM1002", "Harbour Lights", "TV-PG"), first.authorized(), first.refused());
    auth->authorizeResource(std::make_shared<TestResource>("QM1002", "Harbour Lights", "TV-PG"), second.authorized(), second.refused());
    loop.runUntilIdle();
    // Both resources were asked for; the first answer consumed the one entry they share.
    EXPECT_EQ(authorizationRequests().size(), 2u);
    EXPECT_TRUE(first.calls.empty());
    EXPECT_EQ(second.calls, (std::vector<std::string> { "authorized stand-in-token" }));

    // One object asked for twice is authorized once.
    sdk::SdkCallRecorder::shared().clear();
    auto resource = std::make_shared<TestResource>("QM2000", "Night Shift", "TV-14");
    Outcome third;
    auth->setUserAuthStatus(CRVNAuthStatus::LoggedOut);
    answer(silent());
    auth->authorizeResource(resource, third.authorized(), third.refused());
    auth->authorizeResource(resource, third.authorized(), third.refused());
    auth->authenticationStatus(1, std::nullopt);
    EXPECT_EQ(authorizationRequests().size(), 1u);
}

TEST_F(AuthTest, ARefusalReachesTheCallerWithTheProvidersCodeAndText)
{
    auto answers = signedIn(true);
    answers.authorizationFailure = sdk::ProviderAuthenticationStandInAnswers::Failure { "403", "Not in your package" };
    answer(answers);
    Outcome outcome;
    auth->authorizeResource(std::make_shared<TestResource>("QM1002", "Harbour Lights", "TV-PG"), outcome.authorized(), outcome.refused());
    loop.runUntilIdle();
    EXPECT_EQ(outcome.calls, (std::vector<std::string> { "refused 403: Not in your package" }));
    // Answers for a text nobody asked about do nothing.
    auth->tokenFailure("<rss/>", "500", "x");
    auth->token("t", "<rss/>");
    EXPECT_EQ(outcome.calls.size(), 1u);
}

TEST_F(AuthTest, AnAbsentResourceIsRefusedAtOnceAndReportedToTelemetry)
{
    Outcome outcome;
    auth->authorizeResource(nullptr, outcome.authorized(), outcome.refused());
    EXPECT_EQ(outcome.calls, (std::vector<std::string> { "refused : An error ocurred. Resource not found" }));
    loop.runUntilIdle();
    EXPECT_TRUE(clientCalls().empty());
    const auto events = telemetryEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].value("event_type", ""), "authZ_failure");
    EXPECT_EQ(events[0].value("error_message", ""), "An error ocurred. Resource not found");
    EXPECT_EQ(events[1].value("event_type", ""), "mvpd_error");
    EXPECT_EQ(events[1].value("error_code", ""), "000-1201-000");
    EXPECT_EQ(events[1].value("message", ""), "An error ocurred. Resource not found");
    EXPECT_FALSE(events[1].value("stacktrace", "").empty());
}
