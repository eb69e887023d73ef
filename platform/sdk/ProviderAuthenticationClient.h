// The TV-provider authentication service, as far as the sign-in status check goes: it checks
// whether the viewer is signed in with a TV provider.
//
// The implementation in this build records every call in SdkCallRecorder under the service
// "providerAuthentication". It knows no provider: by default the check answers "not signed in" on
// the main run loop, after the call returns, as the service's reply would; setStandInAnswers
// changes the answer, or holds every check without an answer (tests, the local run).
#pragma once

#include <functional>
#include <string_view>

namespace sdk {

struct ProviderAuthenticationStandInAnswers {
    bool authenticated = false;
    // When set, checks are recorded and never answered.
    bool neverAnswers = false;
};

class ProviderAuthenticationClient {
public:
    static constexpr std::string_view kService = "providerAuthentication";
    using CheckCompletion = std::function<void(bool authenticated)>;

    static ProviderAuthenticationClient& shared();

    virtual ~ProviderAuthenticationClient() = default;

    virtual void checkAuthentication(CheckCompletion completion) = 0;

    static void setStandInAnswers(ProviderAuthenticationStandInAnswers answers);
};

} // namespace sdk
