// The client of the web-analytics service: it takes page states and actions, each a name with a
// context-data dictionary. Its own configuration (reporting destination, report suite, lifecycle
// collection) and delivery are the service's business.
//
// The implementation in this build records every call in SdkCallRecorder under the service
// "webAnalytics", with the arguments {"name", "contextData"}.
#pragma once

#include <nlohmann/json.hpp>

#include <string_view>

namespace sdk {

class WebAnalyticsClient {
public:
    static constexpr std::string_view kService = "webAnalytics";

    static WebAnalyticsClient& shared();

    virtual ~WebAnalyticsClient() = default;

    // `contextData` is a JSON object of strings and numbers.
    virtual void trackState(std::string_view name, const nlohmann::json& contextData) = 0;
    virtual void trackAction(std::string_view name, const nlohmann::json& contextData) = 0;
};

} // namespace sdk
