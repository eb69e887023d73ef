// The sign-in service on the service-backed provider-authentication client, against the local
// TV-provider service: the signed requestor, a whole sign-in through the provider's page in a web
// view, the metadata, the authorization of a resource, a refusal and the sign-out.
#include "tools/local_services/LocalServices.h"

#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/sdk/ProviderAuthenticationClient.h"
#include "platform/ui/WebView.h"
#include "signin/CRVNAuth.h"
#include "signin/CRVNAuthResourceProtocol.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Status = CRVNAuthStatus;

// The video given to authorizeResource. Only the id varies between tests; the other getters return
// constants or nothing, and the setters discard their argument, so the resource stays as it was
// built whatever is written to it.
class Resource : public CRVNAuthResourceProtocol {
public:
    explicit Resource(std::string id) : m_id(std::move(id)) {}
    std::optional<std::string> item_id() const override { return m_id; }
    void setItem_id(std::optional<std::string>) override {}
    std::optional<std::string> title() const override { return "Harbour of Small Hours"; }
    void setTitle(std::optional<std::string>) override {}
    std::optional<std::string> type() const override { return "movie"; }
    void setType(std::optional<std::string>) override {}
    std::optional<std::string> urn() const override { return "v-chip"; }
    void setUrn(std::optional<std::string>) override {}
    std::optional<std::string> rating() const override { return "TV-14"; }
    void setRating(std::optional<std::string>) override {}
    std::optional<std::string> assetURL() const override { return std::nullopt; }
    void setAssetURL(std::optional<std::string>) override {}

private:
    std::string m_id;
};

// Stands in for the sign-in screen: its page reports the redirect address as the screens do.
class SignInPage : public ui::WebViewDelegate {
public:
    explicit SignInPage(CRVNAuth& auth) : m_auth(auth) {}
    // Lets every page load except the redirect address, which is compared as a whole string.
    // Reaching that address means the provider's page has finished: the method tells CRVNAuth so
    // and returns false, so that the web view does not try to open the address as a page.
    bool webViewShouldStartLoadWithRequest(ui::WebView&, const net::HttpRequest& request, ui::WebViewNavigationType) override
    {
        if (request.url != sdk::ProviderAuthenticationClient::kRedirectURL)
            return true;
        m_auth.setIsAuthenticated();
        return false;
    }

private:
    // Not owned: the CRVNAuth must outlive this page.
    CRVNAuth& m_auth;
};

class TVProviderServiceTest : public ::testing::Test {
protected:
    // Builds a fresh service and a CRVNAuth bound to it; a test may call it again for a second
    // pair. With everyDevice set the viewer is already signed in to that provider, otherwise the
    // test starts signed out. With signs false the requestor gets text that is no keystore. Call
    // it inside ASSERT_NO_FATAL_FAILURE, because an ASSERT in here leaves only this function and
    // the test would go on without a service.
    void start(std::optional<std::string> everyDevice = std::nullopt, bool signs = true)
    {
        posted.clear();
        qmlocal::LocalServicesOptions options;
        options.tvProviderSignedIn = std::move(everyDevice);
        auto started = qmlocal::LocalServices::start(options);
        ASSERT_TRUE(started.ok()) << started.error().localizedDescription();
        services = std::move(started).value();
        const std::string origin = services->origin(qmlocal::Service::TVProvider);
        // The origin is captured by value, so the factory does not depend on this function's
        // locals. DEVICE-1 is the id the tests later look for in the login address and in the
        // service's list of signed-in devices.
        auth = CRVNAuth::create([origin](std::weak_ptr<sdk::ProviderAuthenticationDelegate> delegate) {
            return sdk::ProviderAuthenticationClient::createServiceBacked(std::move(delegate), { origin, "DEVICE-1" });
        });
        const std::string keystore = signs ? services->requestorKeystore() : std::string("not a keystore");
        auth->setRequestorKeystoreLoader([keystore] { return CRVNAuth::RequestorKeystore { keystore, "" }; });
        // The observer is registered for this auth object and appends each name in order of
        // arrival, so tests can compare the whole sequence. Assigning the token replaces the one
        // from an earlier start.
        observation = fnd::NotificationCenter::defaultCenter().addObserverForName("", auth.get(),
            [this](const fnd::Notification& note) { posted.push_back(note.name); });
    }

    // Asks for the status and runs the loop until the callback has answered. If no answer comes
    // the expectation fails and the result is nullopt, which equals no Status, so the caller's
    // comparison fails too.
    std::optional<Status> checkStatus()
    {
        std::optional<Status> answered;
        auth->getAuthenticationStatus([&](Status status) { answered = status; });
        EXPECT_TRUE(loop.runUntil([&] { return answered.has_value(); }));
        return answered;
    }

    // The order of these members matters, since they are destroyed in reverse: the observation
    // goes before the list its callback writes to, and auth goes before the service and the loop.
    fnd::testing::ManualRunLoop loop;
    std::unique_ptr<qmlocal::LocalServices> services;
    std::shared_ptr<CRVNAuth> auth;
    std::vector<std::string> posted;
    fnd::NotificationToken observation;
};

} // namespace

TEST_F(TVProviderServiceTest, AViewerSignsInThroughTheProvidersPageIsAuthorizedAndSignsOut)
{
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_EQ(checkStatus(), Status::LoggedOut);

    // One block receives every step of the sign-in, so the size of this list tells how far it has
    // come: 1 when a provider must be chosen, 2 when the page must be opened, 3 when the viewer is
    // signed in. A step without info is stored as JSON null.
    std::vector<std::pair<Status, nlohmann::json>> told;
    auth->authenticateUsingBlock([&](Status status, const std::optional<nlohmann::json>& info) { told.emplace_back(status, info.value_or(nullptr)); });
    ASSERT_TRUE(loop.runUntil([&] { return !told.empty(); }));
    ASSERT_EQ(told[0].first, Status::DisplayProvidersNeeded);
    EXPECT_EQ(told[0].second["providers"][0], (nlohmann::json { { "identifier", "Harbourline" }, { "displayName", "Harbourline Cable" } }));

    // Choosing a provider continues the request already under way; the answer comes to the same
    // block as its second call.
    auth->setCableProviderId("Harbourline");
    ASSERT_TRUE(loop.runUntil([&] { return told.size() == 2; }));
    ASSERT_EQ(told[1].first, Status::NavigateToURLNeeded);
    const std::string page = told[1].second["url"];
    // rfind with position 0 can match only at the start, so this is a prefix test; the value of
    // redirect_uri is left open.
    EXPECT_EQ(page.rfind(services->origin(qmlocal::Service::TVProvider) + "/tvprovider/login?device_id=DEVICE-1&provider_id=Harbourline&redirect_uri=", 0), 0u) << page;

    auto webView = ui::WebView::create();
    auto screen = std::make_shared<SignInPage>(*auth);
    webView->setDelegate(screen);
    webView->loadURL(page);
    ASSERT_TRUE(loop.runUntil([&] { return !webView->isLoading(); }));
    EXPECT_EQ(webView->pageTitle(), "Sign in with Harbourline Cable");
    const auto& links = webView->links();
    ASSERT_EQ(links.size(), 2u);
    // Following the link ends at the redirect address, where SignInPage calls setIsAuthenticated;
    // that brings the block's third call. The size was asserted first because links[0] needs an
    // entry.
    ASSERT_TRUE(webView->tapLink(links[0]));
    ASSERT_TRUE(loop.runUntil([&] { return told.size() == 3; }));
    EXPECT_EQ(told[2].first, Status::Authenticated);
    EXPECT_EQ(services->tvProviderSignedInDevices(), (std::map<std::string, std::string> { { "DEVICE-1", "Harbourline" } }));

    // The metadata: the provider is the viewer's internet provider, so the sign-in is home-based.
    ASSERT_TRUE(loop.runUntil([&] { return auth->signedInWithHBA() && auth->tokenExpirationDate().has_value(); }));
    EXPECT_GT(auth->tokenExpirationDate()->timeIntervalSince1970(), fnd::Date::now().timeIntervalSince1970());
    EXPECT_FALSE(auth->signedInWithSSO());

    // An optional keeps "not answered yet" apart from "answered with an empty token", which is
    // checked separately below.
    std::optional<std::string> token;
    auth->authorizeResource(std::make_shared<Resource>("QZVT5001"), [&](const std::string&, const std::string& given) { token = given; },
        [](const std::string& code, const std::string&) { ADD_FAILURE() << code; });
    ASSERT_TRUE(loop.runUntil([&] { return token.has_value(); }));
    EXPECT_FALSE(token->empty());

    // Drops the names posted during the sign-in, so that the comparison below shows the sign-out
    // posting exactly one notification.
    posted.clear();
    auth->setLogout();
    ASSERT_TRUE(loop.runUntil([&] { return auth->userAuthStatus() == Status::LoggedOut; }));
    EXPECT_EQ(posted, (std::vector<std::string> { std::string(kAuthLoggedOut) }));
    EXPECT_TRUE(services->tvProviderSignedInDevices().empty());
}

TEST_F(TVProviderServiceTest, AProviderRefusesVideosOutsideItsPackageAndAnUnsignedRequestorLearnsNothing)
{
    ASSERT_NO_FATAL_FAILURE(start("NorthernSky"));
    EXPECT_EQ(checkStatus(), Status::Authenticated);
    std::optional<std::pair<std::string, std::string>> refusal;
    auth->authorizeResource(std::make_shared<Resource>("QZVT5001"), [](const std::string&, const std::string&) { ADD_FAILURE() << "authorized"; },
        [&](const std::string& code, const std::string& description) { refusal.emplace(code, description); });
    ASSERT_TRUE(loop.runUntil([&] { return refusal.has_value(); }));
    EXPECT_EQ(refusal->first, "not_in_package");
    EXPECT_EQ(refusal->second, "Northern Sky TV does not carry this video");

    // A requestor that cannot sign stays unidentified: the service tells it nothing.
    services.reset();
    // The first auth was built with the old service's origin copied into it, so it goes together
    // with that service before start makes a new pair.
    auth.reset();
    ASSERT_NO_FATAL_FAILURE(start("Harbourline", /*signs=*/false));
    auth->getAuthenticationStatus({});
    // No answer is expected here, so there is no condition to wait for; the loop runs until
    // nothing is left to do, and then the state is checked.
    loop.runUntilIdle();
    EXPECT_EQ(auth->userAuthStatus(), Status::Initial);
    EXPECT_EQ(posted, (std::vector<std::string> { std::string(kAuthInitialState), std::string(kAuthInitialState) }));
}

TEST_F(TVProviderServiceTest, RequestsWithoutADeviceOrARequestorAreRefused)
{
    ASSERT_NO_FATAL_FAILURE(start("Harbourline"));
    httplib::Client client("127.0.0.1", services->port(qmlocal::Service::TVProvider));
    // The first row lacks a device id and the last lacks a redirect address: both are malformed,
    // hence 400. The two middle rows name a device for which no requestor has been identified,
    // hence 401.
    const struct {
        const char* path;
        int status;
    } cases[] = {
        { "/tvprovider/authn", 400 },
        { "/tvprovider/authn?device_id=NEW", 401 },
        { "/tvprovider/metadata?device_id=NEW&op=3&name=userID", 401 },
        { "/tvprovider/logout?device_id=NEW", 400 },
    };
    for (const auto& one : cases) {
        auto reply = client.Get(one.path);
        // The result is false when no response arrived at all, and it must not be dereferenced
        // then.
        ASSERT_TRUE(reply) << one.path;
        EXPECT_EQ(reply->status, one.status) << one.path;
    }
    auto unsigned_ = client.Post("/tvprovider/requestor", "device_id=NEW&requestor_id=quillmere", "application/x-www-form-urlencoded");
    ASSERT_TRUE(unsigned_);
    // The refusal is read from the body, where status is 0.
    EXPECT_EQ(nlohmann::json::parse(unsigned_->body)["status"], 0);
    auto logout = client.Get("/tvprovider/logout?device_id=NEW&redirect_uri=quillmere-tvprovider%3A%2F%2Fsigned-in");
    ASSERT_TRUE(logout);
    // The same logout that got 400 above succeeds once redirect_uri is present. The client does
    // not follow redirects by default, so the 302 itself is visible, and Location holds the
    // decoded address: %3A%2F%2F has become "://".
    EXPECT_EQ(logout->status, 302);
    EXPECT_EQ(logout->get_header_value("Location"), "quillmere-tvprovider://signed-in");
}

TEST_F(TVProviderServiceTest, TheVideoPlatformEntitlesALockedVideoOnlyWithATokenIssuedForIt)
{
    ASSERT_NO_FATAL_FAILURE(start("Harbourline"));
    EXPECT_EQ(checkStatus(), Status::Authenticated);
    // Gets a token for one video through the signed-in CRVNAuth. A refusal or a missing answer is
    // recorded as a failure and yields an empty string.
    auto tokenFor = [&](const std::string& videoId) {
        std::optional<std::string> token;
        auth->authorizeResource(std::make_shared<Resource>(videoId), [&](const std::string&, const std::string& given) { token = given; },
            [](const std::string& code, const std::string&) { ADD_FAILURE() << code; });
        EXPECT_TRUE(loop.runUntil([&] { return token.has_value(); }));
        return token.value_or("");
    };
    const std::string episodeToken = tokenFor("QZVT5001");
    const std::string liveToken = tokenFor("QMLIVE01");

    httplib::Client client("127.0.0.1", services->port(qmlocal::Service::VideoPlatform));
    // Posts the form and returns the parsed body. An empty videoId leaves the field out
    // altogether. Refusals also arrive with HTTP 200, so the caller must look in the body to tell
    // them from grants.
    auto entitle = [&](const std::string& path, const std::string& token, const std::string& videoId) {
        std::string form = "brand=002&device=003_1&video_type=lf&token_type=ap&prefBitrate=5&ak=k&zipcode=04631&user_id=u&token=" + token;
        if (!videoId.empty())
            form += "&video_id=" + videoId;
        auto reply = client.Post(path, form, "application/x-www-form-urlencoded");
        EXPECT_TRUE(reply && reply->status == 200) << path;
        return reply ? nlohmann::json::parse(reply->body, nullptr, false) : nlohmann::json();
    };
    const std::string authorize = "/vp2/ws-secure/entitlement/2020/authorize";
    const std::string playmanifest = "/vp2/ws-secure/entitlement/2020/playmanifest";
    // A token counts only for its own video: the one issued for QZVT5001 is granted there and
    // refused for QZVT1002. The playmanifest rows send no video id; there the token for QMLIVE01
    // is granted and the episode's is refused.
    const struct {
        std::string path, token, videoId;
        bool granted;
    } cases[] = {
        { authorize, episodeToken, "QZVT5001", true },
        { authorize, episodeToken, "QZVT1002", false }, // issued for another video
        { authorize, "local-token-000000000000000000000000", "QZVT5001", false },
        { authorize, "", "QZVT5001", false },
        { playmanifest, liveToken, "", true },
        { playmanifest, episodeToken, "", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " " + c.videoId + " " + c.token);
        const nlohmann::json reply = entitle(c.path, c.token, c.videoId);
        // The two paths nest their errors differently. For authorize a missing list counts as
        // empty, which means granted. For playmanifest the keys are indexed directly on a const
        // value, so entitlement and its outer errors must be present even in a granted reply.
        const nlohmann::json errors = c.path == authorize ? reply.value("errors", nlohmann::json::object()).value("errors", nlohmann::json::array())
                                                          : reply["entitlement"]["errors"]["errors"];
        EXPECT_EQ(errors.empty(), c.granted) << reply.dump();
        if (!c.granted) {
            // Every refused row must give this same single error, whether the token is absent,
            // unknown or issued for another video.
            EXPECT_EQ(errors, (nlohmann::json { { { "code", "1203" }, { "message", "Sign in with your TV provider to watch this video." } } }));
        }
    }
}
