// The client of the in-app feedback service: registered at launch with a configuration made of the
// application's key and signature (and its app id), it keeps custom data about the person using the
// application, strings under keys, and is told of the events it may answer with a prompt
// (`engage`, by the event's name).
//
// The implementation in this build records every call in SdkCallRecorder under the service
// "inAppFeedback" (the key and signature, secrets, are not recorded).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sdk {

struct InAppFeedbackConfiguration {
    std::string key;
    std::string signature;
    std::optional<std::string> appID;

    // A configuration of the key and the signature; nothing when either is absent or empty.
    static std::optional<InAppFeedbackConfiguration> configurationWithKey(const std::optional<std::string>& key,
        const std::optional<std::string>& signature);
};

class InAppFeedbackClient {
public:
    static constexpr std::string_view kService = "inAppFeedback";

    static InAppFeedbackClient& shared();

    virtual ~InAppFeedbackClient() = default;

    virtual void addCustomPersonData(std::string_view value, std::string_view key) = 0;
    virtual void registerWithConfiguration(const InAppFeedbackConfiguration& configuration) = 0;
    virtual void engage(std::string_view event) = 0;
};

} // namespace sdk
