#include "player_screens/CRVNPlayerViewController.h"

#include "app/CRVNAppRefreshHandler.h"
#include "platform/ui/Application.h"
#include "util/CRVNDeviceUtil.h"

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
