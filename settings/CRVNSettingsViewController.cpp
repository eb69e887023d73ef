#include "settings/CRVNSettingsViewController.h"

#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationItem.h"

using SettingsOperation = CRVNSettingsViewControllerDelegate::Operation;

std::shared_ptr<ui::ViewController> CRVNSettingsViewController::overviewViewController() const
{
    return viewControllers().empty() ? nullptr : viewControllers().front();
}

void CRVNSettingsViewController::viewDidLoad()
{
    ui::NavigationController::viewDidLoad();
    if (!viewControllers().empty())
        return;
    auto overview = std::make_shared<ui::ViewController>();
    overview->view()->setBackgroundColor(gfx::Color::whiteColor());
    overview->navigationItem().setTitle(std::string(kTitle));

    m_closeButton = ui::Button::buttonWithType(ui::ButtonType::Custom);
    const auto image = gfx::Image::imageNamed(kCloseImageName);
    m_closeButton->setImage(image, ui::ControlStateNormal);
    const gfx::Size size = image ? image->size() : gfx::Size { 24, 24 };
    m_closeButton->setFrame({ 0, 0, size.width, size.height });
    m_closeButton->setAccessibilityIdentifier(std::string(kCloseButtonIdentifier));
    std::weak_ptr<CRVNSettingsViewController> weak = std::static_pointer_cast<CRVNSettingsViewController>(shared_from_this());
    m_closeButton->addTarget([weak](ui::Control&) {
        if (auto self = weak.lock())
            self->closeButtonClicked();
    }, ui::ControlEventTouchUpInside);
    overview->navigationItem().setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>(m_closeButton));
    pushViewController(overview, false);
}

void CRVNSettingsViewController::closeButtonClicked()
{
    auto owner = settingsDelegate();
    if (owner && owner->answers(SettingsOperation::didClickSettingsCloseButton)) {
        owner->didClickSettingsCloseButton();
        return;
    }
    dismissViewControllerAnimated(true);
}
