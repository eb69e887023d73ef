// The client of the engagement and push service: started at launch with the API key and the launch
// options, it takes the push token and the push notifications the application receives, logs custom
// events (with or without a property dictionary) and keeps custom attributes of the current user:
// booleans, strings and arrays of strings to which values are added.
//
// The implementation in this build records every call in SdkCallRecorder under the service
// "engagement" (the API key, a secret, only as given or not). It finishes each handed-over
// notification at once: the completion handlers are called with "no data".
#pragma once

#include "platform/ui/Application.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace sdk {

class EngagementClient {
public:
    using FetchCompletionHandler = std::function<void(ui::BackgroundFetchResult)>;
    using CompletionHandler = std::function<void()>;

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

    // Launch: an absent key is handed over as such.
    virtual void startWithApiKey(const std::optional<std::string>& apiKey, const nlohmann::json& launchOptions) = 0;
    virtual void registerDeviceToken(std::string_view token) = 0;
    // A push notification received by the application, and the viewer's answer to one shown by
    // the system's notification center.
    virtual void registerApplicationDidReceiveRemoteNotification(const nlohmann::json& userInfo, FetchCompletionHandler completionHandler) = 0;
    virtual void userNotificationCenterDidReceiveNotificationResponse(const nlohmann::json& response, CompletionHandler completionHandler) = 0;
};

} // namespace sdk
