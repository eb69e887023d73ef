// The client of the app-analytics and dynamic-link service, as far as analytics go: it logs named
// events with a parameter dictionary.
//
// The implementation in this build records every call in SdkCallRecorder under the service
// "appAnalytics".
#pragma once

#include <nlohmann/json.hpp>

#include <string_view>

namespace sdk {

class AppAnalyticsClient {
public:
    static constexpr std::string_view kService = "appAnalytics";

    static AppAnalyticsClient& shared();

    virtual ~AppAnalyticsClient() = default;

    // `parameters` is a JSON object.
    virtual void logEvent(std::string_view name, const nlohmann::json& parameters) = 0;
};

} // namespace sdk
