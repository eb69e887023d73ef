#include "home/SearchViewController.h"

#include "platform/ui/Button.h"
#include "platform/ui/View.h"

void SearchViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    view()->setBackgroundColor(gfx::Color::rgb255(23, 23, 23));
    m_backButton = std::make_shared<ui::Button>(ui::ButtonType::Custom, gfx::Rect { 10, 20, 44, 44 });
    m_backButton->setAccessibilityIdentifier(std::string(kBackButtonIdentifier));
    m_backButton->setAccessibilityLabel("Back");
    m_backButton->setTitle(std::string("\u2039"), ui::ControlStateNormal);
    std::weak_ptr<SearchViewController> weak = std::static_pointer_cast<SearchViewController>(shared_from_this());
    m_backButton->addTarget([weak](ui::Control&) {
        if (auto self = weak.lock())
            self->backButtonClicked();
    }, ui::ControlEventTouchUpInside);
    view()->addSubview(m_backButton);
}

void SearchViewController::backButtonClicked() { dismissViewControllerAnimated(true); }
