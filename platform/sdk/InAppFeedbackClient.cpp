/*
 * Records the feedback calls and builds a configuration only when both the key and the signature
 * hold text. configurationWithKey leaves the app id unset, so the caller has to fill it in before
 * registerWithConfiguration for it to appear in the record.
 */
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
    void registerWithConfiguration(const InAppFeedbackConfiguration& configuration) override
    {
        // Starts as an object so that a configuration without an app id records {} and not null.
        nlohmann::json arguments = nlohmann::json::object();
        if (configuration.appID)
            arguments["appID"] = *configuration.appID;
        SdkCallRecorder::shared().record(kService, "register", std::move(arguments));
    }
    void engage(std::string_view event) override { SdkCallRecorder::shared().record(kService, "engage", { { "event", event } }); }
};

} // namespace

std::optional<InAppFeedbackConfiguration> InAppFeedbackConfiguration::configurationWithKey(
    const std::optional<std::string>& key, const std::optional<std::string>& signature)
{
    // Empty texts are refused like absent ones, and the tests for presence come first because they
    // guard the dereferences.
    if (!key || key->empty() || !signature || signature->empty())
        return std::nullopt;
    return InAppFeedbackConfiguration { *key, *signature, std::nullopt };
}

InAppFeedbackClient& InAppFeedbackClient::shared()
{
    static RecordingInAppFeedbackClient client;
    return client;
}

} // namespace sdk
