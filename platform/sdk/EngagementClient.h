// The client of the engagement and push service: it logs custom events (with or without a
// property dictionary) and keeps custom attributes of the current user: booleans, strings and
// arrays of strings to which values are added.
//
// The implementation in this build records every call in SdkCallRecorder under the service
// "engagement".
#pragma once

#include <nlohmann/json.hpp>

#include <string_view>

namespace sdk {

class EngagementClient {
public:
    static constexpr std::string_view kService = "engagement";

    static EngagementClient& shared();

    virtual ~EngagementClient() = default;

    virtual void logCustomEvent(std::string_view name) = 0;
    // `properties` is a JSON object.
    virtual void logCustomEventWithProperties(std::string_view name, const nlohmann::json& properties) = 0;
    // Distinct names for the two kinds, so that a string literal never lands on the boolean.
    virtual void setBoolCustomUserAttribute(std::string_view key, bool value) = 0;
    virtual void setStringCustomUserAttribute(std::string_view key, std::string_view value) = 0;
    virtual void addToCustomAttributeArray(std::string_view key, std::string_view value) = 0;
};

} // namespace sdk
