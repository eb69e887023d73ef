/*
 * Collects user-property operations into a batch and turns client calls into SdkCallRecorder
 * entries. A batch is built by chained set and setOnce calls, then serialised when identify()
 * hands it over. The client's own state is a session id under a mutex; the rest of each call goes
 * straight to the recorder.
 */
#include "platform/sdk/ProductAnalyticsClient.h"

#include "platform/foundation/Date.h"
#include "platform/sdk/SdkCallRecorder.h"

#include <cmath>
#include <mutex>

namespace sdk {

ProductAnalyticsIdentify& ProductAnalyticsIdentify::set(std::string_view property, nlohmann::json value)
{
    // Entries are appended, never merged: setting one property twice leaves two operations, in
    // call order.
    m_entries.push_back({ Operation::Set, std::string(property), std::move(value) });
    return *this;
}

ProductAnalyticsIdentify& ProductAnalyticsIdentify::setOnce(std::string_view property, nlohmann::json value)
{
    m_entries.push_back({ Operation::SetOnce, std::string(property), std::move(value) });
    return *this;
}

nlohmann::json ProductAnalyticsIdentify::toJSON() const
{
    nlohmann::json operations = nlohmann::json::array();
    for (const auto& entry : m_entries) {
        operations.push_back({ { "operation", entry.operation == Operation::Set ? "set" : "setOnce" },
            { "property", entry.property }, { "value", entry.value } });
    }
    return operations;
}

namespace {

class RecordingProductAnalyticsClient final : public ProductAnalyticsClient {
public:
    void initializeApiKey(const std::optional<std::string>& apiKey) override
    {
        {
            std::lock_guard lock(m_mutex);
            // A key that is present but empty still starts the session. A repeated call keeps the
            // first id, since it is no longer negative.
            if (apiKey && m_sessionId < 0)
                m_sessionId = static_cast<int64_t>(std::floor(fnd::Date::now().timeIntervalSince1970() * 1000));
        }
        record("initializeApiKey", { { "apiKeyGiven", apiKey.has_value() } });
    }
    void setMinTimeBetweenSessionsMillis(int64_t milliseconds) override
    {
        record("setMinTimeBetweenSessionsMillis", { { "milliseconds", milliseconds } });
    }
    void logEvent(std::string_view eventType) override { record("logEvent", { { "eventType", eventType } }); }
    void logEventWithProperties(std::string_view eventType, const nlohmann::json& properties) override
    {
        // Shares the call name "logEvent" with the plain form; the "properties" argument tells the
        // two apart.
        record("logEvent", { { "eventType", eventType }, { "properties", properties } });
    }
    void identify(const ProductAnalyticsIdentify& identify) override
    {
        record("identify", { { "operations", identify.toJSON() } });
    }
    int64_t sessionId() const override
    {
        std::lock_guard lock(m_mutex);
        return m_sessionId;
    }

private:
    static void record(std::string_view call, nlohmann::json arguments)
    {
        SdkCallRecorder::shared().record(ProductAnalyticsClient::kService, call, std::move(arguments));
    }

    mutable std::mutex m_mutex;
    // The negative value marks "not initialised", which initializeApiKey tests before it assigns
    // an id.
    int64_t m_sessionId = -1;
};

} // namespace

ProductAnalyticsClient& ProductAnalyticsClient::shared()
{
    static RecordingProductAnalyticsClient client;
    return client;
}

} // namespace sdk
