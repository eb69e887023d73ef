/*
 * Hosts the provider grid's controller and relays its three callbacks to the screen's own
 * delegate; once that delegate is gone, a callback is dropped.
 */
#include "signin/CRVNLoginProviderSelectorViewController.h"

std::shared_ptr<CRVNLoginProviderSelectorViewController> CRVNLoginProviderSelectorViewController::create()
{
    return std::make_shared<CRVNLoginProviderSelectorViewController>();
}

void CRVNLoginProviderSelectorViewController::viewDidLoad()
{
    CRVNAnimatableViewController::viewDidLoad();
    m_providerSelectorController = std::make_shared<CRVNLoginProviderSelectorController>();
    m_providerSelectorController->setContentView(view());
    // shared_from_this needs an owning shared_ptr, which create supplies, so this wiring is done
    // here and not in a constructor.
    m_providerSelectorController->setDelegate(std::static_pointer_cast<CRVNLoginProviderSelectorViewController>(shared_from_this()));
    setController(m_providerSelectorController);
    // Comes last, when the content view and the delegate are set.
    m_providerSelectorController->loadContent();
}

void CRVNLoginProviderSelectorViewController::didCloseButtonClicked()
{
    if (auto delegate = m_delegate.lock())
        delegate->didCloseButtonClicked();
}

void CRVNLoginProviderSelectorViewController::didProviderClicked(const std::string& providerId)
{
    if (auto delegate = m_delegate.lock())
        delegate->didProviderClicked(providerId);
}

void CRVNLoginProviderSelectorViewController::didMoreProvidersClicked()
{
    if (auto delegate = m_delegate.lock())
        delegate->didMoreProvidersClicked();
}
