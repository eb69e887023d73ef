/*
 * Builds the app-information view inside a container it is given and relays the view's link tap to
 * its own delegate. The content view must be set before loadContent, and setupConstraints comes
 * last because it ties together views already in one hierarchy.
 */
#include "settings/CRVNSettingsAppInfoController.h"

#include "settings/CRVNSettingsLayout.h"

void CRVNSettingsAppInfoController::loadContent()
{
    m_settingsAppInfoView = CRVNSettingsAppInfoView::create();
    m_settingsAppInfoView->setDelegate(std::static_pointer_cast<CRVNSettingsAppInfoViewDelegate>(shared_from_this()));
    if (m_contentView)
        m_contentView->addSubview(m_settingsAppInfoView);
    m_settingsAppInfoView->loadContent();
}

void CRVNSettingsAppInfoController::setupConstraints()
{
    if (!m_settingsAppInfoView)
        return;
    m_settingsAppInfoView->setupConstraints();
    crvn_settings::fillContainer(m_settingsAppInfoView, m_contentView);
}

void CRVNSettingsAppInfoController::urlButtonClicked()
{
    auto delegate = m_delegate.lock();
    if (delegate && delegate->answersUrlButtonClicked())
        delegate->urlButtonClicked();
}
