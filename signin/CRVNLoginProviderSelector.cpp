#include "signin/CRVNLoginProviderSelector.h"

#include "util/CRVNAppFonts.h"
#include "util/CRVNDeviceUtil.h"

#include <algorithm>

std::string CRVNLoginProviderSelector::descriptionText()
{
    const std::string first = "Select your TV provider to sign in and";
    const std::string second = "watch full content at no additional cost.";
    return first + (isIPadDevice() ? " " : "\n") + second;
}

std::shared_ptr<CRVNLoginProviderSelector> CRVNLoginProviderSelector::create()
{
    auto panel = std::make_shared<CRVNLoginProviderSelector>();
    panel->attachContainer();
    panel->loadContent();
    return panel;
}

void CRVNLoginProviderSelector::loadContent()
{
    modalContainerView()->setBackgroundColor(gfx::Color::whiteColor());
    modalContainerView()->setAccessibilityIdentifier("providerSelectorPanel");

    m_loginDescription = ui::Label::create();
    if (auto font = CRVNAppFonts::fontWithName(CRVNAppFonts::kFlamaSemicondensedBasic, 16, 21))
        m_loginDescription->setFont(*font);
    m_loginDescription->setText(descriptionText());
    m_loginDescription->setNumberOfLines(0);
    m_loginDescription->setTextAlignment(gfx::TextAlignment::Center);

    m_gridView = CRVNLoginProviderSelectorGrid::create();
    m_gridView->setDelegate(std::static_pointer_cast<CRVNLoginProviderSelector>(shared_from_this()));

    modalContainerView()->addSubview(m_loginDescription);
    modalContainerView()->addSubview(m_gridView);
}

void CRVNLoginProviderSelector::setupConstraints()
{
    const auto& container = modalContainerView();
    const double width = container->bounds().width();
    // The description takes its natural size (wrapping within the container), centred.
    const auto fitted = m_loginDescription->sizeThatFits({ width, 1e6 });
    const double descriptionWidth = std::min(width, fitted.width);
    m_loginDescription->setFrame({ (width - descriptionWidth) / 2, kDescriptionTop, descriptionWidth, fitted.height });
    const double gridTop = m_loginDescription->frame().maxY() + kGridTop;
    m_gridView->setFrame({ 0, gridTop, width, CRVNLoginProviderSelectorGrid::gridHeight() });
    m_gridView->layoutIfNeeded();
    const double bottom = m_gridView->frame().maxY() + (isIPadDevice() ? kTabletBottom : kPhoneBottom);
    auto frame = container->frame();
    frame.size.height = bottom;
    container->setFrame(frame);
}

void CRVNLoginProviderSelector::dismissalCompletedForPresentingObject(const std::shared_ptr<void>&)
{
    if (auto delegate = m_loginDelegate.lock())
        delegate->didCloseButtonClicked();
}

void CRVNLoginProviderSelector::didProviderClicked(const std::string& providerId)
{
    if (auto delegate = m_loginDelegate.lock())
        delegate->didProviderClicked(providerId);
}

void CRVNLoginProviderSelector::didMoreProvidersClicked()
{
    if (auto delegate = m_loginDelegate.lock())
        delegate->didMoreProvidersClicked();
}
