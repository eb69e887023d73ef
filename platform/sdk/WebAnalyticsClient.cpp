/*
 * Records page states and actions under separate call names but with the same argument shape, so a
 * reader of the record tells them apart by call name alone.
 */
#include "platform/sdk/WebAnalyticsClient.h"

#include "platform/sdk/SdkCallRecorder.h"

namespace sdk {

namespace {

class RecordingWebAnalyticsClient final : public WebAnalyticsClient {
public:
    void trackState(std::string_view name, const nlohmann::json& contextData) override
    {
        SdkCallRecorder::shared().record(kService, "trackState", { { "name", name }, { "contextData", contextData } });
    }
    void trackAction(std::string_view name, const nlohmann::json& contextData) override
    {
        SdkCallRecorder::shared().record(kService, "trackAction", { { "name", name }, { "contextData", contextData } });
    }
};

} // namespace

WebAnalyticsClient& WebAnalyticsClient::shared()
{
    // Built on the first call and then shared by all callers.
    static RecordingWebAnalyticsClient client;
    return client;
}

} // namespace sdk
