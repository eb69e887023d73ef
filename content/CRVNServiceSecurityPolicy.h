// How the application's own service clients (the content server, the placement and schedule
// requests, the video platform) trust HTTPS servers. With the environment's feature flag
// "sslPinning" on, a server is accepted only when its certificate is, byte for byte, one of the
// certificates the application carries in its resources folder "certificates" (the chain is not
// validated); with the flag off the platform's default policy applies.
#pragma once

#include "platform/net/SecurityPolicy.h"

#include <filesystem>
#include <string_view>

class CRVNEnvironmentFeatureManagement;

class CRVNServiceSecurityPolicy {
public:
    CRVNServiceSecurityPolicy() = delete;

    // The resources folder that holds the pinned certificates.
    static constexpr std::string_view kCertificatesDirectory = "certificates";

    // The policy of a client that pins when the flag is on, for the shared environment and the main
    // bundle's certificates.
    static net::SecurityPolicy policy();
    // The same for the given flags and resources folder.
    static net::SecurityPolicy policyFor(const CRVNEnvironmentFeatureManagement& features, const std::filesystem::path& resourcePath);
};
