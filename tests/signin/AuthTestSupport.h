// The sign-in service's test fixture: the manual clock, a service of its own on the recording
// provider-authentication stand-in (answers set per test), the notifications the service posts,
// and what it sent to the stand-in, telemetry and the other trackers.
#pragma once

#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/XmlDictionaryParser.h"
#include "platform/sdk/ProviderAuthenticationClient.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "signin/CRVNAuth.h"
#include "signin/CRVNAuthResourceProtocol.h"
#include "signin/CRVNDistributorsModel.h"
#include "signin/CRVNDistributorsParser.h"
#include "tracking/QMTEvent.h"
#include "tracking/QMTelemetryTracker.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace authtest {

// A playable resource as a player screen hands it over.
class TestResource : public CRVNAuthResourceProtocol {
public:
    TestResource(std::optional<std::string> id, std::optional<std::string> title, std::optional<std::string> rating)
        : m_itemId(std::move(id)), m_title(std::move(title)), m_rating(std::move(rating))
    {
    }
    std::optional<std::string> item_id() const override { return m_itemId; }
    void setItem_id(std::optional<std::string> value) override { m_itemId = std::move(value); }
    std::optional<std::string> title() const override { return m_title; }
    void setTitle(std::optional<std::string> value) override { m_title = std::move(value); }
    std::optional<std::string> type() const override { return m_type; }
    void setType(std::optional<std::string> value) override { m_type = std::move(value); }
    std::optional<std::string> urn() const override { return m_urn; }
    void setUrn(std::optional<std::string> value) override { m_urn = std::move(value); }
    std::optional<std::string> rating() const override { return m_rating; }
    void setRating(std::optional<std::string> value) override { m_rating = std::move(value); }
    std::optional<std::string> assetURL() const override { return m_assetURL; }
    void setAssetURL(std::optional<std::string> value) override { m_assetURL = std::move(value); }

private:
    std::optional<std::string> m_itemId, m_title, m_type = "lf", m_urn = "v-chip", m_rating, m_assetURL;
};

// Two providers: Riverline (second tier, with both logos) before Brightwave_SSO (top tier, no logo).
inline std::shared_ptr<CRVNDistributorsModel> providerList()
{
    auto reply = net::XmlDictionaryParser::parse(
        "<distributors>"
        "<distributor id=\"Riverline\" fwid=\"11\" tier=\"1\"><name>Riverline Cable</name><thumbnails>"
        "<thumbnail type=\"selector\">https://images.example/river-selector.png</thumbnail>"
        "<thumbnail type=\"main\">https://images.example/river-main.png</thumbnail></thumbnails></distributor>"
        "<distributor id=\"Brightwave_SSO\" fwid=\"12\" tier=\"0\"><name>Brightwave</name></distributor>"
        "</distributors>");
    EXPECT_TRUE(reply.ok());
    CRVNDistributorsParser parser;
    return reply.ok() ? parser.parseDistributors(reply.value()) : nullptr;
}

inline sdk::ProviderAuthenticationStandInAnswers signedIn(bool authenticated)
{
    sdk::ProviderAuthenticationStandInAnswers answers;
    answers.authenticated = authenticated;
    return answers;
}

inline sdk::ProviderAuthenticationStandInAnswers silent()
{
    sdk::ProviderAuthenticationStandInAnswers answers;
    answers.neverAnswers = true;
    return answers;
}

class AuthTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sdk::SdkCallRecorder::shared().clear();
        sdk::ProviderAuthenticationClient::setStandInAnswers({});
        posted.clear();
        firstTelemetryEvent = QMTelemetryTracker::sharedManager().appEventsQueue().size();
        auth = CRVNAuth::create(sdk::ProviderAuthenticationClient::createStandIn);
        observation = fnd::NotificationCenter::defaultCenter().addObserverForName("", auth.get(),
            [this](const fnd::Notification& note) { posted.push_back(note.name); });
    }
    void TearDown() override { sdk::ProviderAuthenticationClient::setStandInAnswers({}); }

    static void answer(const sdk::ProviderAuthenticationStandInAnswers& answers)
    {
        sdk::ProviderAuthenticationClient::setStandInAnswers(answers);
    }

    // The calls made to the provider-authentication stand-in, by name.
    static std::vector<std::string> clientCalls()
    {
        std::vector<std::string> names;
        for (const auto& call : sdk::SdkCallRecorder::shared().callsTo(sdk::ProviderAuthenticationClient::kService))
            names.push_back(call.call);
        return names;
    }
    static std::vector<sdk::SdkCall> callsTo(std::string_view service) { return sdk::SdkCallRecorder::shared().callsTo(service); }

    // The telemetry events queued since the test began: their inner dictionaries.
    std::vector<nlohmann::json> telemetryEvents() const
    {
        std::vector<nlohmann::json> events;
        const auto& queue = QMTelemetryTracker::sharedManager().appEventsQueue();
        for (size_t i = firstTelemetryEvent; i < queue.size(); ++i)
            events.push_back(queue[i]->toMutableDictionary().begin().value());
        return events;
    }
    std::vector<std::string> telemetryTypes() const
    {
        std::vector<std::string> types;
        for (const auto& event : telemetryEvents())
            types.push_back(event.value("event_type", ""));
        return types;
    }

    fnd::testing::ManualRunLoop loop;
    size_t firstTelemetryEvent = 0;
    std::shared_ptr<CRVNAuth> auth;
    std::vector<std::string> posted;
    fnd::NotificationToken observation;
};

} // namespace authtest
