#include "settings/CRVNSettingsFeedbackViewController.h"

#include "platform/graphics/Color.h"
#include "platform/ui/NavigationController.h"
#include "settings/CRVNSettingsNavigationBar.h"

void CRVNSettingsFeedbackViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    view()->setBackgroundColor(gfx::Color::whiteColor());
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    crvn_settings::setupNavigationBar(*this, std::string(kTitle), crvn_settings::kBackImageName, crvn_settings::kBackButtonIdentifier,
        [weak](ui::Control&) {
            if (auto self = std::static_pointer_cast<CRVNSettingsFeedbackViewController>(weak.lock()))
                self->backButtonClicked();
        });
}

void CRVNSettingsFeedbackViewController::backButtonClicked()
{
    if (auto navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}
