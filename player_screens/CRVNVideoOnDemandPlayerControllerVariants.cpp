/*
 * Adds the device-specific behaviour around the shared on-demand controller. Both forms run the
 * shared load first and then the connection check, whose success leads to authAndPlayVideo. On the
 * phone, the ready, failure and sign-in hooks all end in rotateScreen, which replaces the free
 * rotation allowed during loading. On the tablet, the preferences calls go to the menu controller
 * made at load and the screen-mode buttons go to the current session controller; each does nothing
 * while its target is absent.
 */
#include "player_screens/CRVNVideoOnDemandPlayerControllerVariants.h"

#include "home/CRVNMenuControllerTablet.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "player_screens/CRVNRotationHandler.h"
#include "settings/CRVNSettingsPreferencesViewController.h"

namespace {

// The Wi-Fi-only check of the screen, whose success signs in and plays.
template<typename Controller>
void checkConnectionThenPlay(Controller& controller)
{
    auto screen = controller.delegate();
    if (!screen)
        return;
    // The weak pointer lets a late answer find the controller gone and do nothing.
    // shared_from_this needs a controller already owned by a shared_ptr, so loading cannot run
    // from a constructor.
    std::weak_ptr<Controller> weak = std::dynamic_pointer_cast<Controller>(controller.shared_from_this());
    screen->checkAllowedConnectionAvailableWithSuccess([weak] {
        if (auto self = weak.lock())
            self->authAndPlayVideo();
    });
}

} // namespace

// MARK: - Phone

void CRVNVideoOnDemandPlayerControllerPhone::loadContent()
{
    CRVNVideoOnDemandPlayerController::loadContent();
    checkConnectionThenPlay(*this);
    // While the video loads the screen follows the device.
    CRVNRotationHandler::sharedHandler().allowAnyOrientation();
    ui::ViewController::attemptRotationToDeviceOrientation();
}

void CRVNVideoOnDemandPlayerControllerPhone::videoIsReady()
{
    CRVNVideoOnDemandPlayerController::videoIsReady();
    rotateScreen();
}

void CRVNVideoOnDemandPlayerControllerPhone::errorDidOccur()
{
    CRVNVideoOnDemandPlayerController::errorDidOccur();
    rotateScreen();
}

void CRVNVideoOnDemandPlayerControllerPhone::userLoggedIn()
{
    // Unlike the two hooks above, this one does not call the base version.
    rotateScreen();
}

void CRVNVideoOnDemandPlayerControllerPhone::rotateScreen()
{
    auto& rotation = CRVNRotationHandler::sharedHandler();
    rotation.allowOnlyLandscapeOrientation();
    // Any value other than LandscapeRight, LandscapeLeft for instance, takes the left turn.
    if (lastLandScapeOrientation() == static_cast<long>(ui::DeviceOrientation::LandscapeRight))
        rotation.forceRotationToRight();
    else
        rotation.forceRotationToLeft();
    if (auto root = contentView())
        root->layoutIfNeeded();
}

// MARK: - Tablet

CRVNVideoOnDemandPlayerControllerTablet::~CRVNVideoOnDemandPlayerControllerTablet() = default;

void CRVNVideoOnDemandPlayerControllerTablet::loadContent()
{
    CRVNVideoOnDemandPlayerController::loadContent();
    // Without a content view no menu controller is made, and both preferences methods then stay
    // inert.
    if (auto root = contentView()) {
        m_menuController = CRVNMenuControllerTablet::create(root, gfx::Image::imageNamed(kMenuButtonImageName));
        m_menuController->setupConstraints();
    }
    checkConnectionThenPlay(*this);
}

void CRVNVideoOnDemandPlayerControllerTablet::presentPreferencesViewController(const std::shared_ptr<ui::ViewController>& preferences)
{
    if (!m_menuController || !preferences)
        return;
    // A tap beside the panel closes it as its back item does, so the player goes on as after that.
    if (auto screen = std::dynamic_pointer_cast<CRVNSettingsPreferencesViewController>(preferences))
        m_menuController->setPanelCloseRequest(screen->closeRequest());
    m_menuController->toggleMenuWithLeftViewController(ui::NavigationController::create(preferences));
}

void CRVNVideoOnDemandPlayerControllerTablet::dismissPreferencesViewController()
{
    // This is a toggle, so it closes the panel only if it is open.
    if (m_menuController)
        m_menuController->toggleMenu();
}

void CRVNVideoOnDemandPlayerControllerTablet::didClickFullScreenButton()
{
    if (const auto& session = videoController())
        session->setToFullScreenMode();
}

void CRVNVideoOnDemandPlayerControllerTablet::didClickReduceScreenButton()
{
    if (const auto& session = videoController())
        session->setToReduceScreenMode();
}
