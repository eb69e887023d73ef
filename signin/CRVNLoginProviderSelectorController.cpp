#include "signin/CRVNLoginProviderSelectorController.h"

void CRVNLoginProviderSelectorController::loadContent()
{
    if (!m_contentView)
        return;
    // The overlay's background does the dimming.
    m_contentView->setBackgroundColor(gfx::Color::clear());
    m_providerSelectorView = CRVNLoginProviderSelector::create();
    m_providerSelectorView->setLoginDelegate(weak_from_this());
    m_contentView->addSubview(m_providerSelectorView);
    m_modalController = CRVNModalController::create(m_contentView);
    m_modalController->presentModalWithScreenPosition({ 0, 0 }, m_providerSelectorView, kTitle, weak_from_this(), false);
}

void CRVNLoginProviderSelectorController::didCloseButtonClicked()
{
    if (auto delegate = m_delegate.lock())
        delegate->didCloseButtonClicked();
}

void CRVNLoginProviderSelectorController::didProviderClicked(const std::string& providerId)
{
    if (auto delegate = m_delegate.lock())
        delegate->didProviderClicked(providerId);
}

void CRVNLoginProviderSelectorController::didMoreProvidersClicked()
{
    if (auto delegate = m_delegate.lock())
        delegate->didMoreProvidersClicked();
}
