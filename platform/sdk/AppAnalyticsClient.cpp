#include "platform/sdk/AppAnalyticsClient.h"

#include "platform/sdk/SdkCallRecorder.h"

namespace sdk {

namespace {

class RecordingAppAnalyticsClient final : public AppAnalyticsClient {
public:
    void logEvent(std::string_view name, const nlohmann::json& parameters) override
    {
        SdkCallRecorder::shared().record(kService, "logEvent", { { "name", name }, { "parameters", parameters } });
    }
};

} // namespace

AppAnalyticsClient& AppAnalyticsClient::shared()
{
    static RecordingAppAnalyticsClient client;
    return client;
}

} // namespace sdk
