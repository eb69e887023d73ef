/*
 * Stacks a table over a button and sends the button's tap to a weakly held delegate. The table is
 * created without a data source or delegate, so the owner has to supply them through tableView().
 */
#include "signin/CRVNLoginProviderSelectorList.h"

#include "platform/ui/Label.h"
#include "util/CRVNAppFonts.h"

#include <algorithm>

std::shared_ptr<CRVNLoginProviderSelectorList> CRVNLoginProviderSelectorList::create()
{
    auto list = std::make_shared<CRVNLoginProviderSelectorList>();
    // Run after construction because the button's handler needs shared_from_this().
    list->buildViews();
    return list;
}

void CRVNLoginProviderSelectorList::buildViews()
{
    m_tableView = ui::TableView::create();
    m_tableView->setAccessibilityIdentifier("providerList");
    addSubview(m_tableView);

    m_providerNotListedButton = ui::Button::buttonWithType(ui::ButtonType::Custom);
    m_providerNotListedButton->setBackgroundColor(gfx::Color::black());
    m_providerNotListedButton->setTitle(kButtonTitle, ui::ControlStateNormal);
    if (auto font = CRVNAppFonts::fontWithName(CRVNAppFonts::kFlamaSemicondensedBasic, 19, 19))
        m_providerNotListedButton->titleLabel()->setFont(*font);
    m_providerNotListedButton->setAccessibilityIdentifier("providerNotListedButton");
    // The view owns the button and the button keeps this handler, so a strong capture would stop
    // the view from being freed.
    std::weak_ptr<CRVNLoginProviderSelectorList> weak = std::static_pointer_cast<CRVNLoginProviderSelectorList>(shared_from_this());
    m_providerNotListedButton->addTarget([weak](ui::Control&) {
        auto self = weak.lock();
        if (!self)
            return;
        if (auto delegate = self->m_delegate.lock())
            delegate->didProviderNotListedClicked();
    }, ui::ControlEventTouchUpInside);
    addSubview(m_providerNotListedButton);
}

void CRVNLoginProviderSelectorList::layoutSubviews()
{
    const auto area = bounds();
    // The button has priority when space is short. A height of 600 gives the table 540 and the
    // button 60; a height of 40 gives the table 0 and the button all 40.
    const double tableHeight = std::max(0.0, area.height() - kButtonHeight);
    m_tableView->setFrame({ 0, 0, area.width(), tableHeight });
    m_providerNotListedButton->setFrame({ 0, tableHeight, area.width(), std::min(kButtonHeight, area.height()) });
}
