// The client of the install-attribution service: initialised at launch with the advertiser id and
// conversion key, told whether the viewer is an existing user, given the opened URLs and the
// sessions to measure, and handing the application the deep links it attributes through a
// listener. It measures events, either by name alone or built from a name, event items, a revenue
// and a currency code. An item carries a name and either five free attributes (what was viewed) or
// a unit price, quantity and revenue (what was bought).
//
// The implementation in this build records every call in SdkCallRecorder under the service
// "installAttribution"; an event's absent parts are left out of the record, and the conversion key,
// a secret, is recorded only as given or not. It attributes no deep link by itself.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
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

// Receives the deep links the service attributes to the install (a link text, or nothing).
class InstallAttributionDeeplinkListener {
public:
    virtual ~InstallAttributionDeeplinkListener() = default;
    virtual void didReceiveDeeplink(const std::optional<std::string>& deeplink) = 0;
};

class InstallAttributionClient {
public:
    static constexpr std::string_view kService = "installAttribution";

    static InstallAttributionClient& shared();

    virtual ~InstallAttributionClient() = default;

    virtual void measureEvent(const AttributionEvent& event) = 0;
    virtual void measureEventName(std::string_view name) = 0;

    // Launch: absent values are handed over as such.
    virtual void initialize(const std::optional<std::string>& advertiserId, const std::optional<std::string>& conversionKey) = 0;
    virtual void setExistingUser(bool existingUser) = 0;
    // Held weakly.
    virtual void registerDeeplinkListener(std::weak_ptr<InstallAttributionDeeplinkListener> listener) = 0;
    virtual std::shared_ptr<InstallAttributionDeeplinkListener> deeplinkListener() const = 0;
    // A URL the system opened into the application, with the application that opened it.
    virtual void applicationDidOpenURL(std::string_view url, const std::optional<std::string>& sourceApplication) = 0;
    virtual void measureSession() = 0;
};

} // namespace sdk
