// The fixture of the video platform client's tests: a local server standing in for every service
// host (the configuration's base URLs point at it, each with the path the real service has), the
// manual run loop, a clean client (no geolocation reply, no identity cookie, no stored cookies) and
// the telemetry events that the shared tracker queued during the test.
#pragma once

#include "config/CRVNConfiguration.h"
#include "content/CRVNWatchService.h"
#include "content/QMDataMediator.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/net/CookieStore.h"
#include "tests/support/TestHttpServer.h"
#include "tracking/QMTelemetryTracker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// The text of a file of tests/data/content.
inline std::string contentFixtureText(const char* name)
{
    std::ifstream file(std::filesystem::path(QM_TEST_DATA_DIR) / "content" / name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class WatchServiceTest : public ::testing::Test {
protected:
    static constexpr const char* kUtilsPath = "/vp2/ws/utils/2021";
    static constexpr const char* kGeolocationPath = "/vp2/ws/utils/2021/geo/video/geolocation";
    static constexpr const char* kEntitlementPath = "/vp2/ws-secure/entitlement/2020";
    static constexpr const char* kPartnersV1Path = "/watch/apis/partners/v1";
    static constexpr const char* kPartnersV2Path = "/watch/apis/partners/v2";

    void SetUp() override
    {
        auto& configuration = CRVNConfiguration::sharedConfiguration();
        configuration.setMasheryCorvaneUtilsBaseURL(server.url(kUtilsPath));
        configuration.setMasheryCorvaneEntitlementBaseURL(server.url(kEntitlementPath));
        configuration.setMasheryCorvanePartnerBaseURLV1(server.url(kPartnersV1Path));
        configuration.setMasheryCorvanePartnerBaseURLV2(server.url(kPartnersV2Path));
        configuration.setChannelBaseURL(server.baseURL());
        configuration.setVideoInfoBaseURL(server.baseURL());
        configuration.setAssetInfoUplynkBaseURL(server.baseURL());
        auto& client = service();
        client.setupRequestManagers();
        client.setGeolocationInfo(std::nullopt);
        client.setGeoLocationCookie(std::nullopt);
        net::CookieStore::shared().removeAllCookies();
        QMDataMediator::sharedMediator().removeAllDownloadSpeedCalculations();
        m_firstEvent = QMTelemetryTracker::sharedManager().appEventsQueue().size();
    }

    static CRVNWatchService& service() { return CRVNWatchService::sharedService(); }
    static const CRVNConfiguration& configuration() { return CRVNConfiguration::sharedConfiguration(); }

    // The events queued since the test began, as (wrapper key, inner dictionary): "api_event" or
    // "error_event" for the request reports.
    std::vector<std::pair<std::string, nlohmann::json>> events() const
    {
        std::vector<std::pair<std::string, nlohmann::json>> result;
        const auto& queue = QMTelemetryTracker::sharedManager().appEventsQueue();
        for (size_t i = m_firstEvent; i < queue.size(); ++i) {
            auto wrapped = queue[i]->toMutableDictionary();
            result.emplace_back(wrapped.begin().key(), wrapped.begin().value());
        }
        return result;
    }
    std::vector<nlohmann::json> errorEvents() const
    {
        std::vector<nlohmann::json> result;
        for (auto& [key, event] : events()) {
            if (key == "error_event")
                result.push_back(event);
        }
        return result;
    }

    // Runs the main loop until the request's callback ran (outcome.calls counts the calls), then on
    // until nothing is left to do, and checks that exactly one callback ran.
    template<typename Outcome>
    Outcome& finish(Outcome& outcome)
    {
        EXPECT_TRUE(loop.runUntil([&] { return outcome.calls > 0; })) << "no callback was called";
        loop.runUntilIdle();
        EXPECT_EQ(outcome.calls, 1);
        return outcome;
    }

    fnd::testing::ManualRunLoop loop;
    qmtest::TestHttpServer server;

private:
    size_t m_firstEvent = 0;
};
