#include "player_screens/CRVNPlayerViewController.h"

#include "app/CRVNAppRefreshHandler.h"
#include "platform/ui/Application.h"
#include "util/CRVNDeviceUtil.h"

const std::shared_ptr<CRVNVideoPlayerController>& CRVNPlayerViewController::videoController()
{
    if (!m_videoController)
        setVideoController(CRVNVideoPlayerController::init());
    return m_videoController;
}

void CRVNPlayerViewController::setVideoController(std::shared_ptr<CRVNVideoPlayerController> controller)
{
    m_videoController = std::move(controller);
    if (!m_videoController)
        return;
    // Weak: the screen owns its controller.
    if (auto self = std::static_pointer_cast<CRVNPlayerViewController>(weak_from_this().lock()))
        m_videoController->setDelegate(std::static_pointer_cast<CRVNVideoPlayerControllerDelegate>(self));
}

void CRVNPlayerViewController::stopPlaybackForUnwinding()
{
    auto& controller = videoController();
    controller->setShouldAutoDismiss(true);
    controller->didBackButtonClicked();
}

void CRVNPlayerViewController::didBackButtonClicked()
{
    auto& refresh = CRVNAppRefreshHandler::sharedHandler();
    if (refresh.shouldReset()) {
        refresh.resetIfNeeded();
        return;
    }
    dismissViewControllerAnimated(true);
}

void CRVNPlayerViewController::dismissViewControllerToRootHomeViewControllerRecursivelyOnCompletion(CRVNHomeCompletion completion)
{
    if (!isIPadDevice()) {
        auto& application = ui::Application::sharedApplication();
        application.setDeviceOrientation(ui::DeviceOrientation::Portrait);
        application.attemptRotationToDeviceOrientation();
    }
    dismissViewControllerToRootHomeViewControllerStep(shared_from_this(), std::move(completion));
}
