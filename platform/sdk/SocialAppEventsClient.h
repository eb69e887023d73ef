// The app-events client of the social network: it logs named events, alone, with a parameter
// dictionary or with a value to sum, and purchases with an amount and a currency.
//
// The implementation in this build records every call in SdkCallRecorder under the service
// "socialAppEvents".
#pragma once

#include <nlohmann/json.hpp>

#include <string_view>

namespace sdk {

class SocialAppEventsClient {
public:
    static constexpr std::string_view kService = "socialAppEvents";

    static SocialAppEventsClient& shared();

    virtual ~SocialAppEventsClient() = default;

    virtual void logEvent(std::string_view name) = 0;
    // `parameters` is a JSON object.
    virtual void logEventWithParameters(std::string_view name, const nlohmann::json& parameters) = 0;
    virtual void logEventWithValueToSum(std::string_view name, double valueToSum) = 0;
    virtual void logPurchase(double amount, std::string_view currency) = 0;
};

} // namespace sdk
