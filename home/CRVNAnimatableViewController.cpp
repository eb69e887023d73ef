#include "home/CRVNAnimatableViewController.h"

#include "app/CRVNStatusBarHandler.h"
#include "platform/ui/ViewAnimation.h"
#include "util/CRVNDeviceUtil.h"

CRVNAnimatableViewController::CRVNAnimatableViewController()
{
    // Capturing `this` is safe: the token is a member and unregisters before `this` is gone.
    m_statusBarChanged = fnd::NotificationCenter::defaultCenter().addObserverForName(kStatusBarStateChanged,
        [this](const fnd::Notification&) { statusBarDidChange(); });
}

uint32_t CRVNAnimatableViewController::supportedInterfaceOrientations() const
{
    if (isIPadDevice())
        return ui::maskForOrientation(ui::InterfaceOrientation::LandscapeLeft) | ui::maskForOrientation(ui::InterfaceOrientation::LandscapeRight);
    return ui::ViewController::supportedInterfaceOrientations();
}

bool CRVNAnimatableViewController::prefersStatusBarHidden() const { return !CRVNStatusBarHandler::sharedHandler().isStatusBarOn(); }

void CRVNAnimatableViewController::statusBarDidChange()
{
    ui::ViewAnimation::animateWithDuration(kStatusBarAnimationDuration, [this] { setNeedsStatusBarAppearanceUpdate(); });
}
