/*
 * Turns each call of the engagement client into one record and keeps no state, so an attribute or
 * token given here can be found only in the records. The two notification calls also run their
 * completion handler, after the record is made and before they return.
 */
#include "platform/sdk/EngagementClient.h"

#include "platform/sdk/SdkCallRecorder.h"

namespace sdk {

namespace {

class RecordingEngagementClient final : public EngagementClient {
public:
    void logCustomEvent(std::string_view name) override { record("logCustomEvent", { { "name", name } }); }
    void logCustomEventWithProperties(std::string_view name, const nlohmann::json& properties) override
    {
        // Recorded under the same call name as an event without properties; the presence of
        // "properties" is what tells the two apart.
        record("logCustomEvent", { { "name", name }, { "properties", properties } });
    }
    void setBoolCustomUserAttribute(std::string_view key, bool value) override
    {
        // The call name is shared with the string setter, so the JSON type of "value" separates
        // them: true here, "true" there.
        record("setCustomUserAttribute", { { "key", key }, { "value", value } });
    }
    void setStringCustomUserAttribute(std::string_view key, std::string_view value) override
    {
        record("setCustomUserAttribute", { { "key", key }, { "value", value } });
    }
    void addToCustomAttributeArray(std::string_view key, std::string_view value) override
    {
        record("addToCustomAttributeArray", { { "key", key }, { "value", value } });
    }
    void startWithApiKey(const std::optional<std::string>& apiKey, const nlohmann::json& launchOptions) override
    {
        // has_value looks only at presence, so an empty key still counts as given.
        record("start", { { "apiKeyGiven", apiKey.has_value() }, { "launchOptions", launchOptions } });
    }
    void registerDeviceToken(std::string_view token) override { record("registerDeviceToken", { { "deviceToken", token } }); }
    void registerApplicationDidReceiveRemoteNotification(const nlohmann::json& userInfo, FetchCompletionHandler completionHandler) override
    {
        record("registerApplicationDidReceiveRemoteNotification", { { "userInfo", userInfo } });
        // Calling an empty std::function throws, so a caller that passes no handler is let through
        // here. The handler runs on the caller's own stack.
        if (completionHandler)
            completionHandler(ui::BackgroundFetchResult::NoData);
    }
    void userNotificationCenterDidReceiveNotificationResponse(const nlohmann::json& response, CompletionHandler completionHandler) override
    {
        record("userNotificationCenterDidReceiveNotificationResponse", { { "response", response } });
        if (completionHandler)
            completionHandler();
    }

private:
    static void record(std::string_view call, nlohmann::json arguments)
    {
        SdkCallRecorder::shared().record(kService, call, std::move(arguments));
    }
};

} // namespace

EngagementClient& EngagementClient::shared()
{
    static RecordingEngagementClient client;
    return client;
}

} // namespace sdk
