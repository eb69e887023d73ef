/*
 * Creates the preferences view and sizes it to the content view; loadContent comes first, since
 * setupConstraints does nothing until both views exist.
 */
#include "settings/CRVNSettingsPreferencesController.h"

void CRVNSettingsPreferencesController::loadContent()
{
    m_preferencesView = CRVNSettingsPreferencesView::create();
    m_preferencesView->loadContent();
    if (m_contentView)
        m_contentView->addSubview(m_preferencesView);
}

void CRVNSettingsPreferencesController::setupConstraints()
{
    if (!m_preferencesView || !m_contentView)
        return;
    m_preferencesView->setFrame(m_contentView->bounds());
    m_preferencesView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
}
