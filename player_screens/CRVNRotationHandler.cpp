/*
 * Keeps one process-wide mask of allowed orientations and, separately, pushes the device to a
 * given orientation. The allow methods only store the mask and turn nothing, so a caller that
 * wants both calls an allow method and then a force method.
 */
#include "player_screens/CRVNRotationHandler.h"
#include "player_screens/CRVNRotationHandlerTesting.h"

#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "util/CRVNDeviceUtil.h"

namespace {

void forceRotation(ui::DeviceOrientation orientation)
{
    ui::ViewController::attemptRotationToDeviceOrientation();
    ui::Application::sharedApplication().setDeviceOrientation(orientation);
}

} // namespace

CRVNRotationHandler& CRVNRotationHandler::sharedHandler()
{
    static CRVNRotationHandler handler;
    return handler;
}

// Only phones get a starting mask; on a tablet the field keeps its initial 0.
CRVNRotationHandler::CRVNRotationHandler()
{
    if (!isIPadDevice())
        allowOnlyPortraitOrientation();
}

void resetSharedRotationHandlerForTesting()
{
    // Assigns over the existing object, so references already taken from sharedHandler() stay
    // valid and see the new mask.
    CRVNRotationHandler::sharedHandler() = CRVNRotationHandler();
}

void CRVNRotationHandler::allowOnlyPortraitOrientation()
{
    m_allowedInterfaceOrientation = ui::InterfaceOrientationMaskPortrait;
}

void CRVNRotationHandler::allowOnlyLandscapeOrientation()
{
    m_allowedInterfaceOrientation = ui::InterfaceOrientationMaskLandscape;
}

void CRVNRotationHandler::allowAnyOrientation()
{
    m_allowedInterfaceOrientation = ui::InterfaceOrientationMaskAllButUpsideDown;
}

void CRVNRotationHandler::forceRotationToPortrait()
{
    forceRotation(ui::DeviceOrientation::Portrait);
}

void CRVNRotationHandler::forceRotationToLeft()
{
    forceRotation(ui::DeviceOrientation::LandscapeLeft);
}

void CRVNRotationHandler::forceRotationToRight()
{
    forceRotation(ui::DeviceOrientation::LandscapeRight);
}
