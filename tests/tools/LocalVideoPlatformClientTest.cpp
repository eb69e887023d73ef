// The application's own video platform client against the local video platform: every reply it
// reads ends in its success callback with the values a local run needs.
#include "tools/local_services/LocalServices.h"

#include "config/CRVNConfiguration.h"
#include "content/CRVNWatchService.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/net/CookieStore.h"
#include "signin/CRVNDistributorsDistributorItem.h"
#include "signin/CRVNDistributorsModel.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Fixture for tests that drive the process-wide client singleton. The client and the configuration
// outlive each test, so whatever a test depends on has to be set again in startServices.
class LocalVideoPlatformClientTest : public ::testing::Test {
protected:
    // Each test begins with default options. A test that needs others calls startServices again,
    // which replaces the running services.
    void SetUp() override { startServices({}); }
    void startServices(qmlocal::LocalServicesOptions options)
    {
        // Destroys the previous instance before the next one starts, so two never run side by
        // side. If the start fails, the pointer stays null.
        services.reset();
        auto started = qmlocal::LocalServices::start(std::move(options));
        // A failed ASSERT returns from this helper only, not from the test that called it, which
        // is why the tests check services again before using the client.
        ASSERT_TRUE(started.ok()) << started.error().localizedDescription();
        services = std::move(started).value();
        // The base URLs the configuration makes from the deployment settings' origins.
        const std::string origin = services->origin(qmlocal::Service::VideoPlatform);
        auto& configuration = CRVNConfiguration::sharedConfiguration();
        configuration.setMasheryCorvaneUtilsBaseURL(origin + "/vp2/ws/utils/2021");
        configuration.setMasheryCorvaneEntitlementBaseURL(origin + "/vp2/ws-secure/entitlement/2020");
        configuration.setMasheryCorvanePartnerBaseURLV1(origin + "/watch/apis/partners/v1");
        configuration.setMasheryCorvanePartnerBaseURLV2(origin + "/watch/apis/partners/v2");
        configuration.setChannelBaseURL(origin);
        configuration.setVideoInfoBaseURL(origin);
        configuration.setAssetInfoUplynkBaseURL(origin);
        // Runs after the base URLs have changed, because the client is the same object that served
        // the previous start.
        client().setupRequestManagers();
        // Drops the location state and cookies an earlier test or start may have left, so a user
        // id read later comes from this run's reply.
        client().setGeolocationInfo(std::nullopt);
        client().setGeoLocationCookie(std::nullopt);
        net::CookieStore::shared().removeAllCookies();
    }

    static CRVNWatchService& client() { return CRVNWatchService::sharedService(); }

    // Runs the main loop until the request has answered.
    void await(const bool& done) { ASSERT_TRUE(loop.runUntil([&] { return done; })) << "no callback was called"; }

    // Declared before services, so it is destroyed after them.
    fnd::testing::ManualRunLoop loop;
    std::unique_ptr<qmlocal::LocalServices> services;
};

TEST_F(LocalVideoPlatformClientTest, GeolocationEntitlementAndInformationRepliesReachTheirSuccessCallbacks)
{
    ASSERT_TRUE(services);
    bool done = false;
    nlohmann::json geolocation;
    std::optional<fnd::Error> failure;
    // Shared by the requests below. The error is stored before done is set, so it is there once
    // the wait ends.
    auto onFailure = [&](const fnd::Error& error) { failure = error, done = true; };
    client().requestGeoLocationAuthorizationOnSuccess([&](const nlohmann::json& info) { geolocation = info, done = true; }, onFailure);
    await(done);
    ASSERT_FALSE(failure) << failure->localizedDescription();
    EXPECT_EQ(geolocation.size(), 12u);
    const auto userId = client().ZOLTForGeoLocationCookie();
    ASSERT_TRUE(userId);
    // The id the client exposes must match the one in the reply, since the entitlement requests
    // below pass it on.
    EXPECT_EQ(geolocation[std::string(CRVNWatchService::kGeoUserIdKey)], *userId);

    done = false;
    std::string sessionKey;
    client().requestEntitlementAuthorizeAPIAuthorizationForVideoId("QZVT1001", "lf", std::nullopt, geolocation["geozipcode"].get<std::string>(),
        *userId, "5", [&](const std::string& key) { sessionKey = key, done = true; }, onFailure);
    await(done);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // "pbs=1" gives 0, "xpbs=1" gives npos.
    EXPECT_EQ(sessionKey.rfind("pbs=", 0), 0u) << sessionKey;
    ASSERT_FALSE(failure) << failure->localizedDescription();

    // Locked videos and the live stream need a token of the TV-provider service: the entitlement
    // service refuses them with its own message.
    const auto refused = [&](const std::function<void(CRVNWatchService::StringSuccess, CRVNWatchService::FailureCallback)>& request) {
        failure.reset();
        done = false;
        request([&](const std::string&) { done = true; }, onFailure);
        await(done);
        return failure && failure->domain == CRVNWatchService::kEntitlementErrorDomain
            && failure->userInfo.value("message", "").find("Sign in with your TV provider to watch this video.") != std::string::npos;
    };
    EXPECT_TRUE(refused([&](auto onSuccess, auto onFailureCallback) {
        client().requestEntitlementAuthorizeAPIAuthorizationForVideoId("QZVT1002", "lf", std::nullopt, "04631", *userId, "5", onSuccess, onFailureCallback);
    }));
    EXPECT_TRUE(refused([&](auto onSuccess, auto onFailureCallback) {
        client().requestEntitlementPlaymanifestAPIAuthorizationForLiveWithToken("forged", "04631", *userId, "5", onSuccess, onFailureCallback);
    }));
    // The last refusal left its error here, which would otherwise fail the check after the channel
    // request.
    failure.reset();

    done = false;
    nlohmann::json video;
    client().requestVideoInfoForVideoId("QZVT1003", [&](const nlohmann::json& info) { video = info, done = true; }, onFailure);
    await(done);
    EXPECT_EQ(video[std::string(CRVNWatchService::kVideoTitleKey)], "Fog Signal");
    EXPECT_EQ(video[std::string(CRVNWatchService::kVideoShowSeasonKey)], 2);
    EXPECT_EQ(video[std::string(CRVNWatchService::kVideoDurationKey)], 2640.0);
    EXPECT_TRUE(video.contains(std::string(CRVNWatchService::kVideoURLKey)));

    done = false;
    nlohmann::json channel;
    client().requestChannelOnSuccess([&](const nlohmann::json& info) { channel = info, done = true; }, onFailure);
    await(done);
    EXPECT_EQ(channel[std::string(CRVNWatchService::kChannelAssetIdKey)], "QMLIVE01");
    // Covers both the video and the channel request, as failure was last cleared before the two.
    EXPECT_EQ(failure, std::nullopt);

    done = false;
    std::shared_ptr<CRVNDistributorsModel> providers;
    client().requestDistributorsInformation().then([&](const std::shared_ptr<CRVNDistributorsModel>& model) { providers = model, done = true; });
    await(done);
    // No failure callback is passed for this request, so a missing model is caught here, before it
    // is dereferenced.
    ASSERT_TRUE(providers);
    EXPECT_EQ(providers->distributor().size(), 4u);
    EXPECT_EQ(providers->tier0Distributors().size(), 2u);
}

TEST_F(LocalVideoPlatformClientTest, AViewerOutsideThePermittedAreaIsRefusedWithTheOutOfCountryText)
{
    qmlocal::LocalServicesOptions options;
    options.viewerOutside = true;
    // Replaces the default services from SetUp and clears the client's location state again.
    startServices(std::move(options));
    ASSERT_TRUE(services);
    bool done = false;
    std::optional<fnd::Error> failure;
    // Success also ends the wait, so a viewer admitted by mistake fails at the check for an error
    // instead of waiting for the loop to give up.
    client().requestGeoLocationAuthorizationOnSuccess([&](const nlohmann::json&) { done = true; },
        [&](const fnd::Error& error) { failure = error, done = true; });
    await(done);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->domain, CRVNWatchService::kGeoLocationErrorDomain);
    // Only the presence of a text is checked, not its wording; a missing message reads as "" and
    // fails too.
    EXPECT_FALSE(failure->userInfo.value("message", "").empty()) << failure->userInfo.dump();
}

} // namespace
