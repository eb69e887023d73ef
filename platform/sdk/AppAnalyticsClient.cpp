/*
 * Provides the process-wide analytics client, which turns each call into an entry in
 * SdkCallRecorder and remembers its last options. Options are loaded from a property list by
 * fromContentsOfFile, completed by the caller and then passed to configureWithOptions.
 */
#include "platform/sdk/AppAnalyticsClient.h"

#include "platform/foundation/PropertyList.h"
#include "platform/sdk/SdkCallRecorder.h"

#include <mutex>

namespace sdk {

namespace {

class RecordingAppAnalyticsClient final : public AppAnalyticsClient {
public:
    void logEvent(std::string_view name, const nlohmann::json& parameters) override
    {
        SdkCallRecorder::shared().record(kService, "logEvent", { { "name", name }, { "parameters", parameters } });
    }
    void configureWithOptions(const AppAnalyticsOptions& options) override
    {
        // Only key names are gathered, so option values stay out of the record.
        nlohmann::json keys = nlohmann::json::array();
        for (const auto& [key, value] : options.values.items())
            keys.push_back(key);
        {
            // The lock covers just the assignment and is released before the recorder is called. A
            // missing URL scheme is then recorded as JSON null.
            std::lock_guard lock(m_mutex);
            m_options = options;
        }
        SdkCallRecorder::shared().record(kService, "configure",
            { { "deepLinkURLScheme", options.deepLinkURLScheme ? nlohmann::json(*options.deepLinkURLScheme) : nlohmann::json() },
                { "optionKeys", std::move(keys) } });
    }
    std::optional<AppAnalyticsOptions> configuredOptions() const override
    {
        // Returns a copy made under the lock, so a later configuration cannot change it.
        std::lock_guard lock(m_mutex);
        return m_options;
    }

private:
    mutable std::mutex m_mutex;
    std::optional<AppAnalyticsOptions> m_options;
};

} // namespace

std::optional<AppAnalyticsOptions> AppAnalyticsOptions::fromContentsOfFile(const std::filesystem::path& path)
{
    auto read = fnd::PropertyList::readFile(path);
    // A readable list whose root is an array, say, is refused too.
    if (!read.ok() || !read.value().is_object())
        return std::nullopt;
    AppAnalyticsOptions options;
    options.values = read.value();
    return options;
}

AppAnalyticsClient& AppAnalyticsClient::shared()
{
    static RecordingAppAnalyticsClient client;
    return client;
}

} // namespace sdk
