// The client of the app-analytics and dynamic-link service, as far as analytics go: configured once
// at launch with options read from a property list (the application's URL scheme set on them), it
// logs named events with a parameter dictionary.
//
// The implementation in this build records every call in SdkCallRecorder under the service
// "appAnalytics" (of the options only the URL scheme and the names of the keys, never their
// values) and keeps the options it was configured with.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sdk {

struct AppAnalyticsOptions {
    // The property list's dictionary.
    nlohmann::json values = nlohmann::json::object();
    std::optional<std::string> deepLinkURLScheme;

    // The options in a property-list file; nothing when it is missing, unreadable or no dictionary.
    static std::optional<AppAnalyticsOptions> fromContentsOfFile(const std::filesystem::path& path);
};

class AppAnalyticsClient {
public:
    static constexpr std::string_view kService = "appAnalytics";

    static AppAnalyticsClient& shared();

    virtual ~AppAnalyticsClient() = default;

    // `parameters` is a JSON object.
    virtual void logEvent(std::string_view name, const nlohmann::json& parameters) = 0;

    virtual void configureWithOptions(const AppAnalyticsOptions& options) = 0;
    // The options of the last configuration; nothing before it.
    virtual std::optional<AppAnalyticsOptions> configuredOptions() const = 0;
};

} // namespace sdk
