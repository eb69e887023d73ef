// What the sign-in screens tell the screen that presented them: the provider the viewer picked,
// the provider's web sign-in reaching its end, and a sign-in that failed or was closed. The
// presenting screen relays each to the sign-in service (through its own controllers).
#pragma once

#include <string>

class CRVNAuthControllerDelegate {
public:
    virtual ~CRVNAuthControllerDelegate() = default;
    virtual void setCableProvider(const std::string& providerId) = 0;
    virtual void setUserIsAuthenticated() = 0;
    virtual void setAuthenticationFailed() = 0;
};
