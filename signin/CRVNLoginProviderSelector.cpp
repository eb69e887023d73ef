/*
 * Builds a modal panel from a label and a provider grid, and turns grid taps and the overlay's
 * dismissal into calls on one weakly held login delegate. create() has the container attached
 * before loadContent() fills it. setupConstraints() then ties the label and the grid to that
 * container, so it needs both views to exist already.
 */
#include "signin/CRVNLoginProviderSelector.h"

#include "platform/ui/LayoutConstraint.h"
#include "util/CRVNAppFonts.h"
#include "util/CRVNDeviceUtil.h"

std::string CRVNLoginProviderSelector::descriptionText()
{
    const std::string first = "Select your TV provider to sign in and";
    const std::string second = "watch full content at no additional cost.";
    // Tablets get one sentence joined by a space; other devices get a line break, which the label
    // can show because its line count is not limited.
    return first + (isIPadDevice() ? " " : "\n") + second;
}

std::shared_ptr<CRVNLoginProviderSelector> CRVNLoginProviderSelector::create()
{
    auto panel = std::make_shared<CRVNLoginProviderSelector>();
    panel->attachContainer();
    // Kept out of the constructor because loadContent() calls shared_from_this(), which works only
    // once a shared pointer owns the panel.
    panel->loadContent();
    return panel;
}

void CRVNLoginProviderSelector::loadContent()
{
    modalContainerView()->setBackgroundColor(gfx::Color::whiteColor());
    modalContainerView()->setAccessibilityIdentifier("providerSelectorPanel");

    m_loginDescription = ui::Label::create();
    // If the font can't be had, the label keeps its default one and the panel still works.
    if (auto font = CRVNAppFonts::fontWithName(CRVNAppFonts::kFlamaSemicondensedBasic, 16, 21))
        m_loginDescription->setFont(*font);
    m_loginDescription->setText(descriptionText());
    m_loginDescription->setNumberOfLines(0);
    m_loginDescription->setTextAlignment(gfx::TextAlignment::Center);

    m_gridView = CRVNLoginProviderSelectorGrid::create();
    // The grid stores this as a weak pointer. The panel owns the grid, so a strong link back would
    // keep both alive for good.
    m_gridView->setDelegate(std::static_pointer_cast<CRVNLoginProviderSelector>(shared_from_this()));

    modalContainerView()->addSubview(m_loginDescription);
    modalContainerView()->addSubview(m_gridView);
}

void CRVNLoginProviderSelector::setupConstraints()
{
    using Attribute = ui::LayoutAttribute;
    const auto& container = modalContainerView();
    auto pin = [](const std::shared_ptr<ui::View>& view, Attribute attribute, ui::LayoutRelation relation, const std::shared_ptr<ui::View>& other,
                   Attribute otherAttribute, double constant) {
        return ui::LayoutConstraint::constraintWithItem(view, attribute, relation, other, otherAttribute, 1, constant);
    };
    constexpr auto kEqual = ui::LayoutRelation::Equal;
    // Both views are placed by constraints alone; constraints made from their autoresizing masks
    // would conflict with the ones added below.
    m_loginDescription->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_gridView->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The description takes its natural size (within the container), centred; the grid below it.
    container->addConstraints({ pin(m_loginDescription, Attribute::Top, kEqual, container, Attribute::Top, kDescriptionTop),
        pin(m_loginDescription, Attribute::CenterX, kEqual, container, Attribute::CenterX, 0),
        pin(m_loginDescription, Attribute::Width, ui::LayoutRelation::LessThanOrEqual, container, Attribute::Width, 0),
        pin(m_gridView, Attribute::Top, kEqual, m_loginDescription, Attribute::Bottom, kGridTop),
        pin(m_gridView, Attribute::CenterX, kEqual, container, Attribute::CenterX, 0),
        pin(m_gridView, Attribute::Left, kEqual, container, Attribute::Left, 0), pin(m_gridView, Attribute::Right, kEqual, container, Attribute::Right, 0),
        ui::LayoutConstraint::constraintWithItem(m_gridView, Attribute::Height, kEqual, nullptr, Attribute::NotAnAttribute, 1, CRVNLoginProviderSelectorGrid::gridHeight()) });
    // This margin closes the vertical chain from the container's top to its bottom. Without the
    // label's own height it adds up to 31 + 28 + 239 + 56 = 354 pt on tablets and 31 + 28 + 440 +
    // 16.3 = 515.3 pt on phones.
    const double bottom = isIPadDevice() ? kTabletBottom : kPhoneBottom;
    container->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("V:[content]-bottom-|", 0, { { "bottom", bottom } }, { { "content", m_gridView } }));
}

void CRVNLoginProviderSelector::dismissalCompletedForPresentingObject(const std::shared_ptr<void>&)
{
    // The presenting object plays no part: a finished dismissal is reported as a close. With the
    // delegate gone, the report is dropped, as in the two methods below.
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
