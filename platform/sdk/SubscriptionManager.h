// The system's register of the viewer's TV subscription: the sign-in service registers the
// subscription of a signed-in viewer (with when it lapses) and removes every registration when the
// viewer is found not signed in.
//
// The implementation in this build records every call in SdkCallRecorder under the service
// "subscriptions" and keeps the current registration, so that tests can read it.
#pragma once

#include "platform/foundation/Date.h"

#include <optional>
#include <string>
#include <string_view>

namespace sdk {

class SubscriptionManager {
public:
    static constexpr std::string_view kService = "subscriptions";

    struct Registration {
        std::string info;
        fnd::Date expirationDate;
    };

    static SubscriptionManager& sharedManager();

    virtual ~SubscriptionManager() = default;

    virtual void registerSubscriptionWithInfo(const std::string& info, const fnd::Date& expirationDate) = 0;
    virtual void unregisterAllSubscriptions() = 0;
    // The registration in force; nothing after unregisterAllSubscriptions().
    virtual std::optional<Registration> currentRegistration() const = 0;
};

} // namespace sdk
