#include "player_screens/CRVNPlayerViewController.h"

#include "app/CRVNAppRefreshHandler.h"
#include "platform/ui/Application.h"
#include "platform/sdk/InAppFeedbackClient.h"
#include "platform/ui/LayoutConstraint.h"
#include "util/CRVNDeviceUtil.h"

const std::shared_ptr<CRVNVideoPlayerController>& CRVNPlayerViewController::videoController()
{
    if (!m_videoController)
        setVideoController(makeVideoController());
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

std::shared_ptr<CRVNVideoPlayerController> CRVNPlayerViewController::makeVideoController()
{
    return CRVNVideoPlayerController::init();
}

void CRVNPlayerViewController::configureVideoController(CRVNVideoPlayerController& controller)
{
    controller.setUserInitiated(m_userInitiated);
    controller.setVideoBingeCount(m_videoBingeCount);
}

void CRVNPlayerViewController::viewDidLoad()
{
    CRVNAnimatableViewController::viewDidLoad();
    auto controller = videoController();
    configureVideoController(*controller);
    const auto& playerView = controller->videoView();
    auto root = view();
    root->addSubview(playerView);
    playerView->setFrame(root->bounds());
    ui::LayoutConstraint::ViewMap views { { "videoView", playerView } };
    root->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("H:|[videoView]|", 0, {}, views));
    root->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("V:|[videoView]|", 0, {}, views));
    startPlayback();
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

void CRVNPlayerViewController::setCableProvider(const std::string& providerId)
{
    videoController()->setCableProvider(providerId);
}

void CRVNPlayerViewController::setUserIsAuthenticated()
{
    videoController()->setUserIsAuthenticated();
    sdk::InAppFeedbackClient::shared().engage(kAuthenticatedEvent);
}

void CRVNPlayerViewController::setAuthenticationFailed()
{
    videoController()->setAuthenticationFailed();
    sdk::InAppFeedbackClient::shared().engage(kAuthenticationFailedEvent);
}
