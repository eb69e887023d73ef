/*
 * Gives full-screen screens their policy for rotation and the status bar, held in static functions
 * so that a view controller with another base can share it; the virtual overrides only forward to
 * them.
 */
#include "home/CRVNAnimatableViewController.h"

#include "app/CRVNStatusBarHandler.h"
#include "platform/ui/ViewAnimation.h"
#include "player_screens/CRVNRotationHandler.h"
#include "util/CRVNDeviceUtil.h"

CRVNAnimatableViewController::CRVNAnimatableViewController()
{
    // Capturing `this` is safe: the token is a member and unregisters before `this` is gone.
    m_statusBarChanged = fnd::NotificationCenter::defaultCenter().addObserverForName(kStatusBarStateChanged,
        [this](const fnd::Notification&) { statusBarDidChange(); });
}

uint32_t CRVNAnimatableViewController::supportedInterfaceOrientationsOfScreens()
{
    // The tablet answer comes first, so the rotation holder is not asked on a tablet.
    if (isIPadDevice())
        return ui::InterfaceOrientationMaskLandscape;
    return CRVNRotationHandler::sharedHandler().allowedInterfaceOrientation();
}

uint32_t CRVNAnimatableViewController::supportedInterfaceOrientations() const { return supportedInterfaceOrientationsOfScreens(); }

bool CRVNAnimatableViewController::screensPreferStatusBarHidden() { return !CRVNStatusBarHandler::sharedHandler().isStatusBarOn(); }

bool CRVNAnimatableViewController::prefersStatusBarHidden() const { return screensPreferStatusBarHidden(); }

void CRVNAnimatableViewController::statusBarDidChange()
{
    // The update makes the platform ask prefersStatusBarHidden() again, which reads the handler's
    // state at that moment.
    ui::ViewAnimation::animateWithDuration(kStatusBarAnimationDuration, [this] { setNeedsStatusBarAppearanceUpdate(); });
}
