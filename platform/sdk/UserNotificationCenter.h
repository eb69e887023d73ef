// The system's notification center: the application asks it for permission to show alerts, play
// sounds and set the badge, and names the delegate that receives the viewer's answers to shown
// notifications.
//
// The implementation in this build records every call in SdkCallRecorder under the service
// "userNotificationCenter". The permission answer (granted unless setStandInGrant says otherwise)
// arrives on the main run loop, after the call returns, as the system's would. deliverResponse plays
// the viewer answering a notification (tests, the local run).
#pragma once

#include "platform/foundation/Error.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace sdk {

// Authorisation options, the system's values.
enum UserNotificationAuthorizationOptions : uint32_t {
    UserNotificationAuthorizationOptionBadge = 1 << 0,
    UserNotificationAuthorizationOptionSound = 1 << 1,
    UserNotificationAuthorizationOptionAlert = 1 << 2,
};

class UserNotificationCenter;

class UserNotificationCenterDelegate {
public:
    virtual ~UserNotificationCenterDelegate() = default;
    // The viewer answered a notification (`response` describes it); the completion must be called.
    virtual void userNotificationCenterDidReceiveNotificationResponse(UserNotificationCenter& center,
        const nlohmann::json& response, std::function<void()> completionHandler) = 0;
};

class UserNotificationCenter {
public:
    static constexpr std::string_view kService = "userNotificationCenter";
    using AuthorizationCompletion = std::function<void(bool granted, const std::optional<fnd::Error>& error)>;

    static UserNotificationCenter& currentNotificationCenter();

    virtual ~UserNotificationCenter() = default;

    // Held weakly.
    virtual void setDelegate(std::weak_ptr<UserNotificationCenterDelegate> delegate) = 0;
    virtual std::shared_ptr<UserNotificationCenterDelegate> delegate() const = 0;
    virtual void requestAuthorizationWithOptions(uint32_t options, AuthorizationCompletion completion) = 0;
    // Hands the delegate a response, as the system does when the viewer answers a notification.
    virtual void deliverResponse(const nlohmann::json& response, std::function<void()> completionHandler) = 0;

    static void setStandInGrant(bool granted);
};

} // namespace sdk
