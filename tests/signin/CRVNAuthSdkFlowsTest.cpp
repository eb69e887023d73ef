// The sign-in service's side of the provider-authentication flows: the signed requestor, the
// authentication check and its metadata, the system's TV-provider dialog and the hidden sign-out page.
#include "AuthTestSupport.h"
#include "support/TestHttpServer.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Security.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/sdk/SubscriptionManager.h"
#include "platform/sdk/WebAnalyticsClient.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace authtest;
using nlohmann::json;
using Status = CRVNAuthStatus;

namespace {

class LogLines {
public:
    LogLines() { fnd::setLogSink([this](std::string_view line) { lines.emplace_back(line); }); }
    ~LogLines() { fnd::setLogSink({}); }
    bool has(std::string_view text) const { return std::find(lines.begin(), lines.end(), text) != lines.end(); }
    std::vector<std::string> lines;
};

// One identity for the whole program: making an RSA key takes a while.
const fnd::ThrowAwayIdentity& testIdentity()
{
    static const fnd::ThrowAwayIdentity identity = *fnd::makeSelfSignedPKCS12("sign-in test", "open sesame");
    return identity;
}

std::vector<json> metadataRequests()
{
    std::vector<json> requests;
    for (const auto& call : sdk::SdkCallRecorder::shared().callsTo(sdk::ProviderAuthenticationClient::kService)) {
        if (call.call == "getMetadata")
            requests.push_back(call.arguments["request"]);
    }
    return requests;
}

std::vector<json> productAnalyticsSuccesses()
{
    std::vector<json> events;
    for (const auto& call : sdk::SdkCallRecorder::shared().callsTo("productAnalytics")) {
        if (call.call == "logEvent" && call.arguments.value("eventType", "") == "Authentication - Authentication Success")
            events.push_back(call.arguments.value("properties", json()));
    }
    return events;
}

size_t callCount(std::string_view service, std::string_view name)
{
    size_t count = 0;
    for (const auto& call : sdk::SdkCallRecorder::shared().callsTo(service))
        count += call.call == name;
    return count;
}

} // namespace

TEST_F(AuthTest, TheRequestorIdIsSignedWithTheKeystoresKeyAndFailuresGiveNoneWithTheirLogText)
{
    const auto& identity = testIdentity();
    auto signature = CRVNAuth::signRequestorId("quillmere", { identity.pkcs12, "open sesame" });
    ASSERT_TRUE(signature);
    EXPECT_EQ(signature->find('\n'), std::string::npos);
    auto bytes = fnd::base64Decode(*signature);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), 256u);
    EXPECT_TRUE(fnd::verifyRawPKCS1(identity.certificatePEM, "quillmere", *bytes));
    EXPECT_FALSE(fnd::verifyRawPKCS1(identity.certificatePEM, "quillmerE", *bytes));

    const std::string damaged = identity.pkcs12.substr(0, identity.pkcs12.size() / 2);
    const struct {
        const char* name;
        CRVNAuth::RequestorKeystore keystore;
    } failures[] = {
        { "no file", { std::nullopt, "" } },
        { "damaged file", { damaged, "open sesame" } },
        { "wrong pass phrase", { identity.pkcs12, "" } },
    };
    for (const auto& failure : failures) {
        LogLines log;
        EXPECT_FALSE(CRVNAuth::signRequestorId("quillmere", failure.keystore)) << failure.name;
        EXPECT_TRUE(log.has("Cannot sign the device id info: failed importing keystore.")) << failure.name;
        // The service then sets the requestor without a signature.
        auth->setRequestorKeystoreLoader([&] { return failure.keystore; });
        sdk::SdkCallRecorder::shared().clear();
        auth->getAuthenticationStatus({});
        loop.runUntilIdle();
        const auto calls = callsTo(sdk::ProviderAuthenticationClient::kService);
        ASSERT_FALSE(calls.empty()) << failure.name;
        EXPECT_EQ(calls.front().call, "setRequestor");
        EXPECT_EQ(calls.front().arguments["signedRequestorIdGiven"], false) << failure.name;
    }

    // A good keystore: the signature is given, and the record does not hold it.
    auth->setRequestorKeystoreLoader([&] { return CRVNAuth::RequestorKeystore { identity.pkcs12, "open sesame" }; });
    sdk::SdkCallRecorder::shared().clear();
    auth->getAuthenticationStatus({});
    loop.runUntilIdle();
    const auto setUp = callsTo(sdk::ProviderAuthenticationClient::kService).front();
    EXPECT_EQ(setUp.arguments["signedRequestorIdGiven"], true);
    const auto expected = CRVNAuth::signRequestorId(setUp.arguments.value("requestorId", ""), { identity.pkcs12, "open sesame" });
    ASSERT_TRUE(expected);
    EXPECT_EQ(setUp.arguments.dump().find(*expected), std::string::npos);
}

TEST_F(AuthTest, AnAuthenticatedAnswerWhileSignedInAsksForMetadataAndAuthorizesButAnnouncesNothing)
{
    answer(signedIn(true));
    auth->getAuthenticationStatus({});
    loop.runUntilIdle();
    ASSERT_EQ(auth->userAuthStatus(), Status::Authenticated);
    answer(silent());
    auto resource = std::make_shared<TestResource>("QM5001", "Harbour", "TV-14");
    auth->authorizeResource(resource, [](const std::string&, const std::string&) {}, [](const std::string&, const std::string&) {});
    sdk::SdkCallRecorder::shared().clear();
    posted.clear();

    auth->authenticationStatus(1, std::nullopt);
    EXPECT_EQ(metadataRequests(), (std::vector<json> {
                                      { { "opCode", 3 }, { "user_metadata_name", "tokenSource" } },
                                      { { "opCode", 0 } },
                                      { { "opCode", 3 }, { "user_metadata_name", "userID" } },
                                      { { "opCode", 3 }, { "user_metadata_name", "hba_status" } },
                                  }));
    EXPECT_EQ(callCount(sdk::ProviderAuthenticationClient::kService, "getAuthorization"), 1u);
    EXPECT_EQ(callCount(sdk::SubscriptionManager::kService, "registerSubscription"), 1u);
    auto registration = sdk::SubscriptionManager::sharedManager().currentRegistration();
    ASSERT_TRUE(registration);
    EXPECT_EQ(registration->info, R"({ "availabilityType": "Subscription", "tiers": ["locked", "unlocked"] })");
    EXPECT_NEAR(registration->expirationDate.timeIntervalSince1970() - fnd::Date::now().timeIntervalSince1970(), 365.5 * 86400, 0.6 * 86400);
    EXPECT_TRUE(posted.empty());
    EXPECT_TRUE(callsTo("productAnalytics").empty());
    EXPECT_TRUE(callsTo("engagement").empty());

    // From another status the same answer signs the viewer in, and asks for the user id again.
    auth->setUserAuthStatus(Status::Initial);
    sdk::SdkCallRecorder::shared().clear();
    auth->authenticationStatus(1, std::nullopt);
    EXPECT_EQ(auth->userAuthStatus(), Status::Authenticated);
    EXPECT_EQ(metadataRequests().size(), 5u);
    EXPECT_EQ(metadataRequests().back(), (json { { "opCode", 3 }, { "user_metadata_name", "userID" } }));
}

TEST_F(AuthTest, ANotAuthenticatedAnswerClearsTheSignInStateEvenWhenNeverSignedIn)
{
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    defaults.setString("https://images.example/logo.png", kHBADistributorThumbnailKey);
    defaults.setString("Riverline Cable", kHBADistributorNameKey);
    defaults.setString("https://images.example/main.png", kDistributorSimpleThumbnailKey);
    defaults.setBool(true, kUserWasAuthedWithHBAKey);
    sdk::SubscriptionManager::sharedManager().registerSubscriptionWithInfo("{}", fnd::Date::now());
    sdk::SdkCallRecorder::shared().clear();

    auth->authenticationStatus(0, std::nullopt);
    EXPECT_EQ(posted, (std::vector<std::string> { std::string(kAuthLoggedOut) }));
    for (auto key : { kHBADistributorThumbnailKey, kHBADistributorNameKey, kDistributorSimpleThumbnailKey })
        EXPECT_FALSE(defaults.objectForKey(key)) << key;
    for (auto key : { kUserWasAuthed, kUserWasAuthedWithSSOKey, kUserWasAuthedWithHBAKey })
        EXPECT_FALSE(defaults.boolForKey(key)) << key;
    EXPECT_EQ(callCount(sdk::SubscriptionManager::kService, "unregisterAllSubscriptions"), 1u);
    EXPECT_FALSE(sdk::SubscriptionManager::sharedManager().currentRegistration());
    // No failure reports without the generic error.
    EXPECT_TRUE(telemetryTypes().empty());

    auth->authenticationStatus(0, "Generic Authentication Error");
    const auto events = telemetryEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["error_code"], "000-1200-403");
    EXPECT_EQ(events[0]["message"], "Generic Authentication Error");
}

TEST_F(AuthTest, MetadataAnswersStoreTheUserIdOnlyAfterTheSignInWasReportedAndReadTheTimeToLive)
{
    answer(silent());
    auth->setDistributorsModel(providerList());
    auth->selectedProvider(sdk::ProviderRecord { "Riverline", "Riverline Cable" });
    const json userID = { { "opCode", 3 }, { "user_metadata_name", "userID" } };
    auth->metadata("early-user", false, 3, userID);
    EXPECT_FALSE(auth->mvpdUserId());

    auth->authenticationStatus(1, std::nullopt);
    loop.runUntilIdle();
    auth->metadata("2027/01/13 00:00:00 GMT +0000", false, 0, { { "opCode", 0 } });
    ASSERT_TRUE(auth->tokenExpirationDate());
    EXPECT_EQ(auth->tokenExpirationDate()->timeIntervalSince1970(), 1799798400.0);
    EXPECT_TRUE(auth->telemetryAuthNSuccessCalled());
    auth->metadata("user-42", false, 3, userID);
    EXPECT_EQ(auth->mvpdUserId(), "user-42");
    EXPECT_FALSE(auth->isNewSession());

    for (const json& bad : { json("next Tuesday"), json(17), json() }) {
        auth->metadata(bad, false, 0, { { "opCode", 0 } });
        EXPECT_FALSE(auth->tokenExpirationDate()) << bad.dump();
    }
}

TEST_F(AuthTest, TheFirstUserMetadataAnswerOfASignInReportsSuccessWithItsOwnMode)
{
    const struct {
        const char* name;
        json value;
        const char* mode;
    } cases[] = {
        { "tokenSource", "Apple", "SSO" },
        { "hba_status", true, "HBA" },
        { "hba_status", "false", "Manual" },
        { "userID", "user-1", "Manual" },
    };
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    for (const auto& one : cases) {
        defaults.setBool(false, kUserWasAuthed);
        auto service = CRVNAuth::create(sdk::ProviderAuthenticationClient::createStandIn);
        sdk::SdkCallRecorder::shared().clear();
        const json request = { { "opCode", 3 }, { "user_metadata_name", one.name } };
        service->metadata(one.value, false, 3, request);
        service->metadata(one.value, false, 3, request);
        const auto successes = productAnalyticsSuccesses();
        ASSERT_EQ(successes.size(), 1u) << one.name;
        EXPECT_EQ(successes[0]["Authentication Mode"], one.mode) << one.name;
        EXPECT_TRUE(defaults.boolForKey(kUserWasAuthed));
    }
    // After a restart with the flag set, the surviving sign-in is not reported again.
    auto restarted = CRVNAuth::create(sdk::ProviderAuthenticationClient::createStandIn);
    sdk::SdkCallRecorder::shared().clear();
    restarted->metadata("Apple", false, 3, { { "opCode", 3 }, { "user_metadata_name", "tokenSource" } });
    EXPECT_TRUE(productAnalyticsSuccesses().empty());
}

// The single-sign-on and home-based successes go to web analytics (and the single sign-on to
// telemetry) once: the sign-in checks that follow through the session answer the same metadata
// again. A sign-in that stopped being home-based (or single sign-on) reports when it is again.
TEST_F(AuthTest, SingleSignOnAndHomeBasedSuccessesAreReportedOnceASession)
{
    const auto webReports = [](const char* name) {
        size_t count = 0;
        for (const auto& call : sdk::SdkCallRecorder::shared().callsTo(sdk::WebAnalyticsClient::kService))
            if (call.arguments.value("name", "") == std::string("crv:") + name)
                ++count;
        return count;
    };
    const struct {
        const char* metadata;
        json yes;
        json no;
        const char* report;
    } cases[] = {
        { "tokenSource", "Apple", "Riverline", "sso success" },
        { "hba_status", true, false, "hba success" },
    };
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.metadata);
        defaults.setBool(false, kUserWasAuthedWithSSOKey);
        defaults.setBool(false, kUserWasAuthedWithHBAKey);
        auto service = CRVNAuth::create(sdk::ProviderAuthenticationClient::createStandIn);
        sdk::SdkCallRecorder::shared().clear();
        const json request = { { "opCode", 3 }, { "user_metadata_name", c.metadata } };
        for (int check = 0; check < 4; ++check)
            service->metadata(c.yes, false, 3, request);
        EXPECT_EQ(webReports(c.report), 1u);
        service->metadata(c.no, false, 3, request);
        service->metadata(c.yes, false, 3, request);
        service->metadata(c.yes, false, 3, request);
        EXPECT_EQ(webReports(c.report), 2u);
    }
    defaults.setBool(false, kUserWasAuthedWithSSOKey);
    defaults.setBool(false, kUserWasAuthedWithHBAKey);
}

class AuthDialogTest : public AuthTest {
protected:
    void SetUp() override
    {
        AuthTest::SetUp();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        answer(silent());
    }
    void present()
    {
        auth->presentTVProviderDialog(dialog);
        ASSERT_TRUE(loop.runUntil([&] { return auth->presentingTVProvider(); }));
        EXPECT_TRUE(auth->usingAppleSSO());
        EXPECT_TRUE(dialog->presentingViewController());
    }
    void dismiss()
    {
        auth->dismissTVProviderDialog(dialog);
        ASSERT_TRUE(loop.runUntil([&] { return !auth->presentingTVProvider(); }));
        loop.runUntilIdle(); // the window's transition ends after its completion
    }

    std::shared_ptr<ui::Window> window = ui::Window::create();
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    std::shared_ptr<ui::ViewController> dialog = std::make_shared<ui::ViewController>();
};

TEST_F(AuthDialogTest, APickerOrPageAskedForWhileTheSystemDialogIsUpWaitsForItsDismissal)
{
    std::vector<Status> told;
    auth->authenticateUsingBlock([&](Status status, const std::optional<json>&) { told.push_back(status); });
    ASSERT_NO_FATAL_FAILURE(present());
    posted.clear();
    auth->providerDialog({ { "Riverline", "Riverline Cable" } });
    auth->navigateToURL("https://tvprovider.example/login");
    EXPECT_TRUE(posted.empty());
    EXPECT_TRUE(told.empty());
    EXPECT_TRUE(auth->needsToPresentProviderDialog());
    ASSERT_NO_FATAL_FAILURE(dismiss());
    // The picker comes first; the page waits for the next dismissal.
    EXPECT_EQ(posted, (std::vector<std::string> { std::string(kAuthDisplayProvidersNeeded) }));
    EXPECT_EQ(told, (std::vector<Status> { Status::DisplayProvidersNeeded }));

    ASSERT_NO_FATAL_FAILURE(present());
    ASSERT_NO_FATAL_FAILURE(dismiss());
    EXPECT_EQ(auth->userAuthStatus(), Status::NavigateToURLNeeded);
    EXPECT_EQ(told.back(), Status::NavigateToURLNeeded);
}

TEST_F(AuthDialogTest, DismissingTheSystemDialogWithNothingDeferredFailsTheSignInUnlessItIsUnderWay)
{
    const struct {
        Status before;
        Status after;
    } cases[] = {
        { Status::Initial, Status::AuthenticationFailed },
        { Status::Identified, Status::AuthenticationFailed },
        { Status::AuthenticationFailed, Status::AuthenticationFailed },
        { Status::LoggingOut, Status::AuthenticationFailed },
        { Status::LoggedOut, Status::AuthenticationFailed },
        { Status::DisplayProvidersNeeded, Status::DisplayProvidersNeeded },
        { Status::NavigateToURLNeeded, Status::NavigateToURLNeeded },
        { Status::Authenticated, Status::Authenticated },
    };
    for (const auto& one : cases) {
        auth->authenticateUsingBlock([](Status, const std::optional<json>&) {});
        auth->setUserAuthStatus(one.before);
        ASSERT_EQ(auth->userAuthStatus(), one.before);
        ASSERT_NO_FATAL_FAILURE(present());
        posted.clear();
        ASSERT_NO_FATAL_FAILURE(dismiss());
        EXPECT_EQ(auth->userAuthStatus(), one.after) << static_cast<int>(one.before);
        if (one.before == one.after && one.after != Status::AuthenticationFailed) {
            EXPECT_TRUE(posted.empty()) << static_cast<int>(one.before);
        }
    }
}

// The sign-out page on a server: it sends the hidden page on to the redirect address.
class AuthSignOutTest : public AuthTest {
protected:
    void signOutThrough(const std::string& location)
    {
        server.reply("GET", "/logout", qmtest::TestHttpReply::redirect(location));
        auto answers = signedIn(true);
        answers.signOutPageURL = server.url("/logout?device_id=D1");
        answer(answers);
        auth->getAuthenticationStatus({});
        loop.runUntilIdle();
        ASSERT_EQ(auth->userAuthStatus(), Status::Authenticated);
        posted.clear();
        auth->setLogout();
        EXPECT_EQ(auth->userAuthStatus(), Status::LoggingOut);
        EXPECT_TRUE(posted.empty());
        ASSERT_TRUE(loop.runUntil([&] { return server.requestCount() > 0 && !(auth->webView() && auth->webView()->isLoading()); }));
        loop.runUntilIdle();
    }

    qmtest::TestHttpServer server;
};

TEST_F(AuthSignOutTest, TheHiddenSignOutPageEndsTheSignOutAtTheExactRedirectAddress)
{
    ASSERT_NO_FATAL_FAILURE(signOutThrough(std::string(sdk::ProviderAuthenticationClient::kRedirectURL)));
    EXPECT_EQ(server.lastRequest("/logout").query, "device_id=D1");
    EXPECT_EQ(auth->userAuthStatus(), Status::LoggedOut);
    EXPECT_EQ(posted, (std::vector<std::string> { std::string(kAuthLoggedOut) }));
    EXPECT_FALSE(auth->webView());
}

TEST_F(AuthSignOutTest, AnotherAddressLoadsOnAndTheSignOutStaysUnderWay)
{
    ASSERT_NO_FATAL_FAILURE(signOutThrough(std::string(sdk::ProviderAuthenticationClient::kRedirectURL) + "?x"));
    EXPECT_EQ(auth->userAuthStatus(), Status::LoggingOut);
    EXPECT_TRUE(posted.empty());
}
