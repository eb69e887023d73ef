// The client of the performance-monitoring service: started once with the application token, it
// takes custom events (an event type and flat attributes), session attributes and tells the
// current session's id.
//
// The implementation in this build records every call in SdkCallRecorder under the service
// "performanceMonitoring" (the application token, a secret, only as given (not empty) or not). Its
// session id is made at the first start and stays for the process.
#pragma once

#include <nlohmann/json.hpp>

#include <mutex>
#include <string>
#include <string_view>

namespace sdk {

class PerformanceMonitor {
public:
    static constexpr std::string_view kService = "performanceMonitoring";

    static PerformanceMonitor& shared();

    virtual ~PerformanceMonitor() = default;

    virtual void startWithApplicationToken(std::string_view token) = 0;
    // `attributes` is a JSON object of strings and numbers.
    virtual void recordCustomEvent(std::string_view eventType, const nlohmann::json& attributes) = 0;
    virtual void setAttribute(std::string_view name, const nlohmann::json& value) = 0;
    virtual std::string currentSessionId() const = 0;
};

} // namespace sdk
