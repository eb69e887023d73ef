// The client of the product-analytics service: initialised once with the API key, it takes named
// events (with or without a property dictionary), batches of user-property operations ("identify":
// each operation either sets a property or sets it only when it has no value yet), the minimum
// time between sessions, and tells the current session's id.
//
// The implementation in this build records every call in SdkCallRecorder under the service
// "productAnalytics" (the API key, a secret, only as given or not). Its session id is the calendar
// time, in milliseconds since 1970, at which it was initialised (as the service numbers its
// sessions), -1 before.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sdk {

// One batch of user-property operations, applied in order.
class ProductAnalyticsIdentify {
public:
    enum class Operation { Set, SetOnce };
    struct Entry {
        Operation operation;
        std::string property;
        nlohmann::json value;
        bool operator==(const Entry&) const = default;
    };

    ProductAnalyticsIdentify& set(std::string_view property, nlohmann::json value);
    ProductAnalyticsIdentify& setOnce(std::string_view property, nlohmann::json value);

    const std::vector<Entry>& entries() const { return m_entries; }
    bool empty() const { return m_entries.empty(); }
    // [{"operation": "set" | "setOnce", "property": ..., "value": ...}, ...]
    nlohmann::json toJSON() const;

private:
    std::vector<Entry> m_entries;
};

class ProductAnalyticsClient {
public:
    static constexpr std::string_view kService = "productAnalytics";

    static ProductAnalyticsClient& shared();

    virtual ~ProductAnalyticsClient() = default;

    // An absent key is handed over as such (the service then stays uninitialised).
    virtual void initializeApiKey(const std::optional<std::string>& apiKey) = 0;
    virtual void setMinTimeBetweenSessionsMillis(int64_t milliseconds) = 0;
    virtual void logEvent(std::string_view eventType) = 0;
    // `properties` is a JSON object.
    virtual void logEventWithProperties(std::string_view eventType, const nlohmann::json& properties) = 0;
    virtual void identify(const ProductAnalyticsIdentify& identify) = 0;
    virtual int64_t sessionId() const = 0;
};

} // namespace sdk
