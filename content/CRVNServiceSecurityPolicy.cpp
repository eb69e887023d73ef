#include "content/CRVNServiceSecurityPolicy.h"

#include "config/CRVNEnvironment.h"
#include "platform/foundation/Bundle.h"

net::SecurityPolicy CRVNServiceSecurityPolicy::policy()
{
    return policyFor(CRVNEnvironment::sharedEnvironment().featureManagement(), fnd::Bundle::mainBundle().resourcePath());
}

net::SecurityPolicy CRVNServiceSecurityPolicy::policyFor(const CRVNEnvironmentFeatureManagement& features, const std::filesystem::path& resourcePath)
{
    if (!features.sslPinning())
        return net::SecurityPolicy::defaultPolicy();
    // With pinning on and no certificate carried, no server is trusted: pinning never falls back to
    // the system's trust.
    return net::SecurityPolicy::pinningCertificates(net::SecurityPolicy::certificatesInDirectory(resourcePath / kCertificatesDirectory));
}
