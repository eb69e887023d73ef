// CRVNAuth: what the service does with each answer of the TV-provider authentication client.
#include "signin/CRVNAuth.h"

#include "platform/foundation/Log.h"

void CRVNAuth::requestorComplete(int status)
{
    setUserAuthStatus(status == 1 ? CRVNAuthStatus::Identified : CRVNAuthStatus::Initial);
}

void CRVNAuth::authenticationStatus(int status, const std::optional<std::string>&)
{
    if (status == 1) {
        authorizePendingAssets();
        // An authorization check while signed in announces nothing.
        if (m_userAuthStatus != CRVNAuthStatus::Authenticated)
            setUserAuthStatus(CRVNAuthStatus::Authenticated);
        return;
    }
    setUserAuthStatus(CRVNAuthStatus::LoggedOut);
}

void CRVNAuth::providerDialog(const std::vector<sdk::ProviderRecord>& providers)
{
    m_providersList = providers;
    setUserAuthStatus(CRVNAuthStatus::DisplayProvidersNeeded);
}

void CRVNAuth::navigateToURL(const std::string& url)
{
    m_navigateToUrl = fnd::URL::parse(url);
    m_lastUrlNavigatedTo = url;
    // During a sign-out the page is the service's sign-out page, not one for the viewer.
    if (m_userAuthStatus != CRVNAuthStatus::LoggingOut)
        setUserAuthStatus(CRVNAuthStatus::NavigateToURLNeeded);
}

void CRVNAuth::selectedProvider(const std::optional<sdk::ProviderRecord>& provider)
{
    m_cableProviderId = provider ? std::optional(provider->identifier) : std::nullopt;
    selectCableProviderInfoForCableProviderId(m_cableProviderId);
    handleSelectedProviderBlocksWithProviderId(m_cableProviderId, m_cableProviderDistributor ? m_cableProviderDistributor->name() : std::nullopt);
}

// Metadata answers are not used yet.
void CRVNAuth::metadata(const nlohmann::json&, bool, int, const nlohmann::json&) {}

void CRVNAuth::preauthorizedResources(const std::vector<std::string>&) {}

void CRVNAuth::trackingData(const nlohmann::json&, int)
{
    fnd::logMessage("sendTrackingData");
}

// The operating system's TV-provider dialog is not offered on this platform.
void CRVNAuth::presentTVProviderDialog(const std::shared_ptr<ui::ViewController>&) {}
void CRVNAuth::dismissTVProviderDialog(const std::shared_ptr<ui::ViewController>&) {}
