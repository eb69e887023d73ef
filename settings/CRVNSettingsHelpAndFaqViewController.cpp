#include "settings/CRVNSettingsHelpAndFaqViewController.h"

#include "platform/graphics/Color.h"
#include "platform/ui/NavigationController.h"
#include "settings/CRVNSettingsNavigationBar.h"

void CRVNSettingsHelpAndFaqViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    view()->setBackgroundColor(gfx::Color::whiteColor());
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    crvn_settings::setupNavigationBar(*this, std::string(kTitle), crvn_settings::kBackImageName, crvn_settings::kBackButtonIdentifier,
        [weak](ui::Control&) {
            if (auto self = std::static_pointer_cast<CRVNSettingsHelpAndFaqViewController>(weak.lock()))
                self->backButtonClicked();
        });
    m_settingsListView = CRVNSettingsListView::create({});
    m_settingsListView->setShouldShowTVProviderPage(false);
    m_settingsListView->loadContent();
    m_settingsListView->setupConstraints();
    view()->addSubview(m_settingsListView);
}

void CRVNSettingsHelpAndFaqViewController::viewDidLayoutSubviews()
{
    ui::ViewController::viewDidLayoutSubviews();
    if (m_settingsListView) {
        m_settingsListView->setFrame(view()->bounds());
        m_settingsListView->setTopContentInset(topBelowNavigationBar());
    }
}

void CRVNSettingsHelpAndFaqViewController::backButtonClicked()
{
    if (auto navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}
