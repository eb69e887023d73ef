// The dynamic-link side of the app-analytics and dynamic-link service: it makes a dynamic link of a
// URL of the application's scheme that carries one, and resolves universal links (web addresses
// opened into the application) to the dynamic link behind them.
//
// The implementation in this build records every call in SdkCallRecorder under the service
// "dynamicLinks".
// - A custom-scheme URL carries a dynamic link when its scheme is the configured options' URL scheme
//   (AppAnalyticsClient) and its query has "deep_link_id": the link's URL is that value, decoded.
// - handleUniversalLink answers whether the URL is one the service resolves: by default every http
//   and https URL, resolved to itself; setStandInAnswers changes both (tests, the local run). The
//   resolution arrives on the main run loop, after the call returns, as the service's reply would.
#pragma once

#include "platform/foundation/Error.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace sdk {

struct DynamicLink {
    std::optional<std::string> url;
};

struct DynamicLinksStandInAnswers {
    // Whether handleUniversalLink takes http and https URLs.
    bool handlesUniversalLinks = true;
    // The resolved link's URL: the universal link itself unless set.
    std::optional<std::string> resolvedURL;
    // When set, the resolution fails with this error.
    std::optional<fnd::Error> resolutionError;
};

class DynamicLinksClient {
public:
    static constexpr std::string_view kService = "dynamicLinks";
    using UniversalLinkCompletion = std::function<void(const std::optional<DynamicLink>& link, const std::optional<fnd::Error>& error)>;

    static DynamicLinksClient& shared();

    virtual ~DynamicLinksClient() = default;

    virtual std::optional<DynamicLink> dynamicLinkFromCustomSchemeURL(std::string_view url) = 0;
    virtual bool handleUniversalLink(std::string_view url, UniversalLinkCompletion completion) = 0;

    static void setStandInAnswers(DynamicLinksStandInAnswers answers);
};

} // namespace sdk
