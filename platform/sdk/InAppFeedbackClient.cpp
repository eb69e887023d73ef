#include "platform/sdk/InAppFeedbackClient.h"

#include "platform/sdk/SdkCallRecorder.h"

namespace sdk {

namespace {

class RecordingInAppFeedbackClient final : public InAppFeedbackClient {
public:
    void addCustomPersonData(std::string_view value, std::string_view key) override
    {
        SdkCallRecorder::shared().record(kService, "addCustomPersonData", { { "key", key }, { "value", value } });
    }
};

} // namespace

InAppFeedbackClient& InAppFeedbackClient::shared()
{
    static RecordingInAppFeedbackClient client;
    return client;
}

} // namespace sdk
