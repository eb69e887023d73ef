/*
 * Shows one web page as a pushed screen and reports what kind of page it is. viewDidLoad picks the
 * content controller and hands it the screen's view; that controller loads the page and calls back
 * here when a load fails. The failure alert then leads either to another load or back through the
 * navigation stack. Callbacks that outlast a call hold the screen weakly, so none of them keeps it
 * alive after it is popped.
 */
#include "settings/CRVNSettingsWebviewViewController.h"

#include "config/CRVNConfiguration.h"
#include "platform/graphics/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ScrollView.h"
#include "settings/CRVNSettingsNavigationBar.h"
#include "tracking/CRVNAppNavigationTrackData.h"
#include "tracking/CRVNTrackableEventDispatcher.h"
#include "tracking/QMOmnitureTracker.h"
#include "tracking/QMTPageEvent.h"
#include "tracking/QMTelemetryTracker.h"
#include "util/CRVNAlertViewManager.h"
#include "util/CRVNCustomButtons.h"

CRVNSettingsWebviewViewController::Identification CRVNSettingsWebviewViewController::identifyPage(bool isNielsen, const std::string& url)
{
    if (isNielsen)
        return { "aboutNielsen", CRVNAppScreen::AboutNielsen };
    const auto& configuration = CRVNConfiguration::sharedConfiguration();
    const struct {
        const std::string& address;
        Identification page;
    } legalPages[] = {
        { configuration.privacyPolicyURL(), { "privacyPolicy", CRVNAppScreen::PrivacyPolicy } },
        { configuration.termsOfUseURL(), { "termsOfUse", CRVNAppScreen::TermsOfUse } },
        { configuration.adChoicesURL(), { "adChoices", CRVNAppScreen::AdChoices } },
    };
    for (const auto& legal : legalPages) {
        // An unset address is skipped, or a screen with an empty address would be taken for that
        // legal page. The comparison is exact: the terms address with a query added is no settings
        // page.
        if (!legal.address.empty() && legal.address == url)
            return legal.page;
    }
    return {};
}

CRVNSettingsWebviewViewController::CRVNSettingsWebviewViewController(std::string urlString, std::string title)
    : m_url(std::move(urlString))
    , m_navTitle(std::move(title))
{
    // The back button needs the screen's shared owner: viewDidLoad adds it.
    navigationItem().setTitle(m_navTitle);
    // Set here as well as in setupNavigationBar, so the item is complete before the view loads.
    navigationItem().setRightBarButtonItem(clearBarButtonItemWithImage(gfx::Image::imageNamed(kBackImageName)));
}

void CRVNSettingsWebviewViewController::setupNavigationBar()
{
    // The button keeps this handler and the screen's navigation item keeps the button, so a strong
    // pointer would tie them in a cycle.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    crvn_settings::setupNavigationBar(*this, m_navTitle, kBackImageName, crvn_settings::kBackButtonIdentifier, [weak](ui::Control&) {
        if (auto self = std::static_pointer_cast<CRVNSettingsWebviewViewController>(weak.lock()))
            self->backButtonClicked();
    });
    navigationItem().setRightBarButtonItem(clearBarButtonItemWithImage(gfx::Image::imageNamed(kBackImageName)));
    if (auto navigation = navigationController())
        navigation->navigationBarNeedsUpdate();
}

void CRVNSettingsWebviewViewController::viewDidLoad()
{
    view()->setBackgroundColor(gfx::Color::whiteColor());
    setupNavigationBar();
    // The flag is read once here to choose the page and again at each appearance to identify it,
    // so changing it after loading would change the tracking but not the page.
    if (m_isNielsen) {
        auto page = std::make_shared<CRVNNielsenWebviewController>(m_url);
        page->setDelegate(std::dynamic_pointer_cast<CRVNNielsenWebviewControllerDelegate>(shared_from_this()));
        m_settingsWebviewController = page;
    } else {
        m_settingsWebviewController = std::make_shared<CRVNSettingsWebviewController>(m_url);
    }
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Set before loadContent, so that even a failure reported at once reaches the alert.
    m_settingsWebviewController->setLoadFailureHandler([weak](const fnd::Error&) {
        if (auto self = std::static_pointer_cast<CRVNSettingsWebviewViewController>(weak.lock()))
            self->loadDidFail();
    });
    // The order matters: loadContent adds the web view only to a content view it already has, and
    // the constraints need both.
    m_settingsWebviewController->setContentView(view());
    m_settingsWebviewController->loadContent();
    m_settingsWebviewController->setupConstraints();
}

void CRVNSettingsWebviewViewController::viewDidLayoutSubviews()
{
    ui::ViewController::viewDidLayoutSubviews();
    // The inset is worked out again on each layout pass, so it follows the bar. The checks cover a
    // pass that comes before the page is made.
    if (m_settingsWebviewController && m_settingsWebviewController->webview())
        crvn_settings::setTopContentInset(*m_settingsWebviewController->webview()->scrollView(), topBelowNavigationBar());
}

void CRVNSettingsWebviewViewController::viewDidAppear(bool animated)
{
    ui::ViewController::viewDidAppear(animated);
    reportPageAppeared();
}

void CRVNSettingsWebviewViewController::reportPageAppeared()
{
    // For the terms address the bus gets the TermsOfUse code, then web analytics gets
    // "termsOfUse", and telemetry gets it as the module type and as the source of the page name.
    // Coming back to the screen reports it again.
    const Identification page = identifyPage(m_isNielsen, m_url);
    CRVNTrackableEventDispatcher::sharedDispatcher().dispatchAppNavigationPresentedNewScreenWithTrackData(
        std::make_shared<CRVNAppNavigationTrackData>(page.appScreen));
    if (!page.moduleName)
        return;
    const std::string module(*page.moduleName);
    QMOmnitureTracker::trackPageAppeared(module);
    QMTelemetryTracker::sharedManager().trackPageEventWithCode(QMTPageEventCodePageView,
        { { "page_name", QMTelemetryTracker::pageNameForGenericPage(module) }, { "layout_type", "settings" }, { "module_type", module } });
}

void CRVNSettingsWebviewViewController::loadDidFail()
{
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The first callback is Cancel, the second Retry. A retry that fails comes back here through
    // the same handler, so the alert returns until a load succeeds or the viewer cancels.
    CRVNAlertViewManager::sharedManager().displayErrorOnCancel(
        [weak] {
            if (auto self = std::static_pointer_cast<CRVNSettingsWebviewViewController>(weak.lock()))
                self->backButtonClicked();
        },
        [weak] {
            auto self = std::static_pointer_cast<CRVNSettingsWebviewViewController>(weak.lock());
            if (self && self->m_settingsWebviewController)
                self->m_settingsWebviewController->reloadContent();
        });
}

void CRVNSettingsWebviewViewController::backButtonClicked()
{
    if (auto navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

void CRVNSettingsWebviewViewController::closeNielsenWebview()
{
    backButtonClicked();
}
