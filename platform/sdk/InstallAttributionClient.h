// The client of the install-attribution service: it measures events, either by name alone or
// built from a name, event items, a revenue and a currency code. An item carries a name and either
// five free attributes (what was viewed) or a unit price, quantity and revenue (what was bought).
//
// The implementation in this build records every call in SdkCallRecorder under the service
// "installAttribution"; an event's absent parts are left out of the record.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sdk {

struct AttributionEventItem {
    std::string item;
    std::optional<std::string> attribute1;
    std::optional<std::string> attribute2;
    std::optional<std::string> attribute3;
    std::optional<std::string> attribute4;
    std::optional<std::string> attribute5;
    std::optional<double> unitPrice;
    std::optional<int64_t> quantity;
    std::optional<double> revenue;

    // {"item": ..., and each part that is present under its own name}
    nlohmann::json toJSON() const;
};

struct AttributionEvent {
    std::string name;
    std::vector<AttributionEventItem> eventItems;
    std::optional<double> revenue;
    std::optional<std::string> currencyCode;

    // {"name": ..., "eventItems": [...], "revenue"?, "currencyCode"?}
    nlohmann::json toJSON() const;
};

class InstallAttributionClient {
public:
    static constexpr std::string_view kService = "installAttribution";

    static InstallAttributionClient& shared();

    virtual ~InstallAttributionClient() = default;

    virtual void measureEvent(const AttributionEvent& event) = 0;
    virtual void measureEventName(std::string_view name) = 0;
};

} // namespace sdk
