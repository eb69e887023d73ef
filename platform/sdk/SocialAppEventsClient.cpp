#include "platform/sdk/SocialAppEventsClient.h"

#include "platform/sdk/SdkCallRecorder.h"

namespace sdk {

namespace {

class RecordingSocialAppEventsClient final : public SocialAppEventsClient {
public:
    void logEvent(std::string_view name) override { record("logEvent", { { "name", name } }); }
    void logEventWithParameters(std::string_view name, const nlohmann::json& parameters) override
    {
        record("logEvent", { { "name", name }, { "parameters", parameters } });
    }
    void logEventWithValueToSum(std::string_view name, double valueToSum) override
    {
        record("logEvent", { { "name", name }, { "valueToSum", valueToSum } });
    }
    void logPurchase(double amount, std::string_view currency) override
    {
        record("logPurchase", { { "amount", amount }, { "currency", currency } });
    }

private:
    static void record(std::string_view call, nlohmann::json arguments)
    {
        SdkCallRecorder::shared().record(kService, call, std::move(arguments));
    }
};

} // namespace

SocialAppEventsClient& SocialAppEventsClient::shared()
{
    static RecordingSocialAppEventsClient client;
    return client;
}

} // namespace sdk
