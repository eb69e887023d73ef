/*
 * Hosts the app-information controller in the screen's own view and decides where its link and the
 * back button lead. A link tap travels from the view through the controller to urlButtonClicked
 * here. Both navigation methods branch on the device: a tablet works through the delegate, a phone
 * through the navigation stack.
 */
#include "settings/CRVNSettingsAppInfoViewController.h"

#include "config/CRVNConfiguration.h"
#include "platform/graphics/Color.h"
#include "platform/ui/NavigationController.h"
#include "settings/CRVNSettingsNavigationBar.h"
#include "settings/CRVNSettingsWebviewViewController.h"
#include "tracking/CRVNAppNavigationTrackData.h"
#include "tracking/CRVNTrackableEventDispatcher.h"
#include "tracking/QMOmnitureTracker.h"
#include "tracking/QMTPageEvent.h"
#include "tracking/QMTelemetryTracker.h"
#include "util/CRVNDeviceUtil.h"

using AppInfoOperation = CRVNSettingsAppInfoViewControllerDelegate::Operation;

void CRVNSettingsAppInfoViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    view()->setBackgroundColor(gfx::Color::whiteColor());
    // The screen owns the bar's button, so the handler must not own the screen in return.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    crvn_settings::setupNavigationBar(*this, std::string(kTitle), crvn_settings::kBackImageName, crvn_settings::kBackButtonIdentifier,
        [weak](ui::Control&) {
            if (auto self = std::static_pointer_cast<CRVNSettingsAppInfoViewController>(weak.lock()))
                self->backButtonClicked();
        });
    m_infoController = std::make_shared<CRVNSettingsAppInfoController>();
    // The container goes in before loadContent, which adds its view there; the constraints then
    // need both views in place.
    m_infoController->setContentView(view());
    // The delegate interface is a second base class unrelated to ui::ViewController, so the cast
    // goes sideways and needs the dynamic form.
    m_infoController->setDelegate(std::dynamic_pointer_cast<CRVNSettingsAppInfoControllerDelegate>(shared_from_this()));
    m_infoController->loadContent();
    m_infoController->setupConstraints();
}

void CRVNSettingsAppInfoViewController::viewDidAppear(bool animated)
{
    // Runs on each appearance, so coming back from a pushed site page reports the screen again.
    ui::ViewController::viewDidAppear(animated);
    CRVNTrackableEventDispatcher::sharedDispatcher().dispatchAppNavigationPresentedNewScreenWithTrackData(
        std::make_shared<CRVNAppNavigationTrackData>(CRVNAppScreen::AppInfo));
    QMOmnitureTracker::trackPageAppeared(std::string(kPageName));
    QMTelemetryTracker::sharedManager().trackPageEventWithCode(QMTPageEventCodePageView,
        { { "page_name", QMTelemetryTracker::pageNameForGenericPage(std::string(kPageName)) }, { "layout_type", "settings" },
            { "module_type", std::string(kPageName) } });
}

void CRVNSettingsAppInfoViewController::backButtonClicked()
{
    // The tablet step comes in addition to the pop below, not instead of it.
    if (isIPadDevice()) {
        auto delegate = m_delegate.lock();
        if (delegate && delegate->answers(AppInfoOperation::didRequestDetailsViewControllerDismissal))
            delegate->didRequestDetailsViewControllerDismissal();
    }
    if (auto navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

void CRVNSettingsAppInfoViewController::urlButtonClicked()
{
    auto site = std::make_shared<CRVNSettingsWebviewViewController>(CRVNConfiguration::sharedConfiguration().channelSiteURL(), std::string(kSiteTitle));
    if (isIPadDevice()) {
        auto delegate = m_delegate.lock();
        if (delegate && delegate->answers(AppInfoOperation::didRequestDetailsViewController))
            delegate->didRequestDetailsViewController(site);
        // A tablet never pushes the page, even when no delegate takes it.
        return;
    }
    if (auto navigation = navigationController())
        navigation->pushViewController(site, true);
}
