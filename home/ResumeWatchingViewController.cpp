#include "home/ResumeWatchingViewController.h"

#include "platform/ui/Button.h"
#include "platform/ui/View.h"
#include "util/CRVNDeviceUtil.h"

std::shared_ptr<ResumeWatchingViewController> ResumeWatchingViewController::initWithArray(std::vector<ResumeData> records)
{
    auto screen = std::make_shared<ResumeWatchingViewController>();
    screen->m_resumeDataArray = std::move(records);
    return screen;
}

void ResumeWatchingViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    view()->setBackgroundColor(gfx::Color::rgb255(23, 23, 23));
    view()->setClipsToBounds(true);
    m_closeButton = std::make_shared<ui::Button>(ui::ButtonType::Custom, gfx::Rect { 10, 10, 44, 44 });
    m_closeButton->setAccessibilityIdentifier(std::string(kCloseButtonIdentifier));
    m_closeButton->setAccessibilityLabel("Close");
    m_closeButton->setTitle(std::string("\u2715"), ui::ControlStateNormal);
    std::weak_ptr<ResumeWatchingViewController> weak = std::static_pointer_cast<ResumeWatchingViewController>(shared_from_this());
    m_closeButton->addTarget([weak](ui::Control&) {
        if (auto self = weak.lock())
            self->tapCloseButton();
    }, ui::ControlEventTouchUpInside);
    view()->addSubview(m_closeButton);
}

bool ResumeWatchingViewController::shouldAutorotate() const { return isIPadDevice(); }

void ResumeWatchingViewController::tapCloseButton() { dismissViewControllerAnimated(true); }
