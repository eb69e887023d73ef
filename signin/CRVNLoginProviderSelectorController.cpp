/*
 * Places the provider panel in a modal overlay on the content view and repeats the panel's reports
 * to a weakly held delegate. The content view has to be set before loadContent(), which otherwise
 * returns without building anything.
 */
#include "signin/CRVNLoginProviderSelectorController.h"

void CRVNLoginProviderSelectorController::loadContent()
{
    if (!m_contentView)
        return;
    // The overlay's background does the dimming.
    m_contentView->setBackgroundColor(gfx::Color::clear());
    auto self = std::static_pointer_cast<CRVNLoginProviderSelectorController>(shared_from_this());
    m_providerSelectorView = CRVNLoginProviderSelector::create();
    // Connected before the panel is presented, so early reports have a receiver. The link is weak
    // because this controller owns the panel.
    m_providerSelectorView->setLoginDelegate(std::weak_ptr<CRVNLoginProviderSelectorDelegate>(self));
    m_contentView->addSubview(m_providerSelectorView);
    m_modalController = CRVNModalController::create(m_contentView);
    m_modalController->presentModalWithScreenPosition({ 0, 0 }, m_providerSelectorView, kTitle, std::weak_ptr<void>(self), false);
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
