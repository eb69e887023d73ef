#include "settings/CRVNSettingsAppInfoController.h"

#include "platform/ui/LayoutConstraint.h"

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
    if (!m_contentView)
        return;
    m_settingsAppInfoView->setTranslatesAutoresizingMaskIntoConstraints(false);
    std::vector<std::shared_ptr<ui::LayoutConstraint>> constraints;
    for (auto attribute : { ui::LayoutAttribute::Top, ui::LayoutAttribute::Bottom, ui::LayoutAttribute::Left, ui::LayoutAttribute::Right })
        constraints.push_back(ui::LayoutConstraint::constraintWithItem(m_settingsAppInfoView, attribute, ui::LayoutRelation::Equal,
            m_contentView, attribute, 1.0, 0.0));
    ui::LayoutConstraint::activateConstraints(constraints);
}

void CRVNSettingsAppInfoController::urlButtonClicked()
{
    auto delegate = m_delegate.lock();
    if (delegate && delegate->answersUrlButtonClicked())
        delegate->urlButtonClicked();
}
