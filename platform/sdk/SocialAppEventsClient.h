// The app-events client of the social network: it logs named events, alone, with a parameter
// dictionary or with a value to sum, and purchases with an amount and a currency; at launch it gets
// the launch options, it is offered every URL opened into the application (and answers whether it
// took it), and it looks up the deferred app link of an install that came from the network.
//
// The implementation in this build records every call in SdkCallRecorder under the service
// "socialAppEvents". What it answers is set through setStandInAnswers (tests, the local run): by
// default it takes no URL and finds no deferred app link. The look-up answers on the main run loop,
// after the call returns, as the network's reply would.
#pragma once

#include <nlohmann/json.hpp>

#include "platform/foundation/Error.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sdk {

struct SocialAppEventsStandInAnswers {
    // A URL starting with one of these is taken.
    std::vector<std::string> takenURLPrefixes;
    // The deferred app link's URL, or the error of the look-up.
    std::optional<std::string> deferredAppLink;
    std::optional<fnd::Error> deferredAppLinkError;
};

class SocialAppEventsClient {
public:
    static constexpr std::string_view kService = "socialAppEvents";

    static SocialAppEventsClient& shared();

    virtual ~SocialAppEventsClient() = default;

    virtual void logEvent(std::string_view name) = 0;
    // `parameters` is a JSON object.
    virtual void logEventWithParameters(std::string_view name, const nlohmann::json& parameters) = 0;
    virtual void logEventWithValueToSum(std::string_view name, double valueToSum) = 0;
    virtual void logPurchase(double amount, std::string_view currency) = 0;

    // `launchOptions` is the application's launch-options dictionary.
    virtual void applicationDidFinishLaunching(const nlohmann::json& launchOptions) = 0;
    // Answers whether the client took the URL.
    virtual bool applicationOpenURL(std::string_view url, const std::optional<std::string>& sourceApplication,
        const nlohmann::json& annotation) = 0;
    using DeferredAppLinkHandler = std::function<void(const std::optional<std::string>& url, const std::optional<fnd::Error>& error)>;
    virtual void fetchDeferredAppLink(DeferredAppLinkHandler handler) = 0;

    static void setStandInAnswers(SocialAppEventsStandInAnswers answers);
};

} // namespace sdk
