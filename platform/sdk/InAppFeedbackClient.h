// The client of the in-app feedback service: it keeps custom data about the person using the
// application, strings under keys.
//
// The implementation in this build records every call in SdkCallRecorder under the service
// "inAppFeedback".
#pragma once

#include <string_view>

namespace sdk {

class InAppFeedbackClient {
public:
    static constexpr std::string_view kService = "inAppFeedback";

    static InAppFeedbackClient& shared();

    virtual ~InAppFeedbackClient() = default;

    virtual void addCustomPersonData(std::string_view value, std::string_view key) = 0;
};

} // namespace sdk
