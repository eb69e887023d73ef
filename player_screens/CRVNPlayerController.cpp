/*
 * Sits between the player screen and the playback session and passes calls both ways. Calls going
 * up lock the weak delegate and are dropped if the screen is gone; calls going down do nothing
 * until a session controller is set. A playback starts in loadContentWithVideoController, which
 * connects the session, shows its view and leaves the go-ahead to the screen.
 */
#include "player_screens/CRVNPlayerController.h"

#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/View.h"

void CRVNPlayerController::setVideoController(std::shared_ptr<CRVNVideoPlayerController> controller)
{
    // Null is accepted and simply drops the current session controller.
    m_videoController = std::move(controller);
    if (!m_videoController)
        return;
    // Weak: this controller owns the session controller.
    auto self = std::dynamic_pointer_cast<CRVNPlayerController>(weak_from_this().lock());
    // The lock gives null unless a shared_ptr already owns this object, as during construction;
    // the session then gets no delegate from here.
    if (self)
        m_videoController->setDelegate(std::static_pointer_cast<CRVNVideoPlayerControllerDelegate>(self));
}

void CRVNPlayerController::loadContentWithVideoController(std::shared_ptr<CRVNVideoPlayerController> controller, std::function<void()> start)
{
    setVideoController(std::move(controller));
    if (!m_videoController)
        return;
    // A content view that is gone skips the layout only; the connection check below still takes
    // place.
    if (auto root = contentView()) {
        const auto& playerView = m_videoController->videoView();
        // The view must be in the hierarchy before the constraints that tie it to its parent are
        // added. The frame gives it the full size at once, and the constraints pin all four edges
        // for later size changes.
        root->addSubview(playerView);
        playerView->setFrame(root->bounds());
        ui::LayoutConstraint::ViewMap views { { "videoView", playerView } };
        root->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("H:|[videoView]|", 0, {}, views));
        root->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("V:|[videoView]|", 0, {}, views));
    }
    // `start` is handed over rather than run here, so without a screen it is dropped and playback
    // doesn't begin.
    if (auto screen = delegate())
        screen->checkAllowedConnectionAvailableWithSuccess(std::move(start));
}

void CRVNPlayerController::displayProviders(const std::vector<nlohmann::json>& providers)
{
    if (auto screen = delegate())
        screen->displayProviders(providers);
}

void CRVNPlayerController::navigateToURL(const std::string& url)
{
    if (auto screen = delegate())
        screen->navigateToURL(url);
}

void CRVNPlayerController::didBackButtonClicked()
{
    if (auto screen = delegate())
        screen->didBackButtonClicked();
}

void CRVNPlayerController::setAsCurrentCastPlayer()
{
    // Every screen answers the cast ownership.
    if (auto screen = delegate())
        screen->setAsCurrentViewController();
}

void CRVNPlayerController::errorDidOccur()
{
    // This operation, like the authorization error and share calls below, is optional for a
    // screen, so answers() is asked first. The relays above need just a living delegate.
    if (auto screen = delegate(); screen && screen->answers(CRVNPlayerControllerDelegate::Operation::errorDidOccur))
        screen->errorDidOccur();
}

void CRVNPlayerController::authorizationError()
{
    if (auto screen = delegate(); screen && screen->answers(CRVNPlayerControllerDelegate::Operation::authorizationError))
        screen->authorizationError();
}

void CRVNPlayerController::didClickShareButton(ui::Button& button)
{
    if (auto screen = delegate(); screen && screen->answers(CRVNPlayerControllerDelegate::Operation::didClickShareButton))
        screen->didClickShareButton(button);
}

void CRVNPlayerController::setUserIsAuthenticated()
{
    if (m_videoController)
        m_videoController->setUserIsAuthenticated();
}

void CRVNPlayerController::setAuthenticationFailed()
{
    if (m_videoController)
        m_videoController->setAuthenticationFailed();
}

void CRVNPlayerController::setCableProvider(const std::string& providerId)
{
    if (m_videoController)
        m_videoController->setCableProvider(providerId);
}

void CRVNPlayerController::cleanVideoPlayerController()
{
    if (m_videoController)
        m_videoController->cleanVideoPlayerController();
}

void CRVNPlayerController::cleanCastLogic()
{
    if (!m_videoController)
        return;
    // Stopping comes first, while the session hasn't yet been cleaned up; the cast listeners are
    // removed at the end.
    m_videoController->stopVideo();
    m_videoController->cleanVideoPlayerController();
    m_videoController->removeCastListeners();
}

void CRVNPlayerController::willRotateToPortrait()
{
    fnd::logMessage(kWillRotateToPortraitLogText);
}

void CRVNPlayerController::didRotateToPortrait()
{
    fnd::logMessage(kDidRotateToPortraitLogText);
}

void CRVNPlayerController::willRotateToLandscape()
{
    fnd::logMessage(kWillRotateToLandscapeLogText);
}

void CRVNPlayerController::didRotateToLandscape()
{
    fnd::logMessage(kDidRotateToLandscapeLogText);
    // The device is asked which side it lies on, since the hook itself doesn't say. Any other
    // reading, such as lying flat, keeps the earlier value: after landscape left (3), a flat
    // device still leaves 3.
    switch (ui::Application::sharedApplication().deviceOrientation()) {
    case ui::DeviceOrientation::LandscapeRight:
        fnd::logMessage(kRightLogText);
        m_lastLandScapeOrientation = static_cast<long>(ui::DeviceOrientation::LandscapeRight);
        break;
    case ui::DeviceOrientation::LandscapeLeft:
        fnd::logMessage(kLeftLogText);
        m_lastLandScapeOrientation = static_cast<long>(ui::DeviceOrientation::LandscapeLeft);
        break;
    default:
        break;
    }
}
