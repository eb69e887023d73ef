/*
 * Builds the overview's list, answers its taps by opening screens, and reports the page to the
 * trackers. A tap arrives from the overview controller as one of the clicked methods and takes one
 * of two ways: pushDetailsViewController for the list's own screens, or presentWebPage and
 * presentDetailsViewController for the web pages. Both end in pushOntoSettingsStack unless a
 * tablet's delegate takes the page. The app-information screen comes back through the same two
 * details methods.
 */
#include "settings/CRVNSettingsOverviewViewController.h"

#include "config/CRVNConfiguration.h"
#include "platform/graphics/Color.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "settings/CRVNSettingsFeedbackViewController.h"
#include "settings/CRVNSettingsHelpAndFaqViewController.h"
#include "settings/CRVNSettingsNavigationBar.h"
#include "settings/CRVNSettingsPreferencesViewController.h"
#include "settings/CRVNSettingsWebviewViewController.h"
#include "settings/TvProviderInfoViewController.h"
#include "tracking/CRVNAmplitudeTracker.h"
#include "tracking/CRVNAppNavigationTrackData.h"
#include "tracking/CRVNNielsenTracker.h"
#include "tracking/CRVNTrackableEventDispatcher.h"
#include "tracking/QMOmnitureTracker.h"
#include "tracking/QMTPageEvent.h"
#include "tracking/QMTelemetryTracker.h"
#include "util/CRVNDeviceUtil.h"

using OverviewOperation = CRVNSettingsOverviewViewControllerDelegate::Operation;

void CRVNSettingsOverviewViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    view()->setBackgroundColor(gfx::Color::whiteColor());
    applyBarLook();
    m_overviewController = std::make_shared<CRVNSettingsOverviewController>();
    // The content view and the delegate are set before loadContent, which adds the list only to a
    // content view it already has.
    m_overviewController->setContentView(view());
    // The controller stores the delegate weakly, so the screen can own the controller without the
    // two keeping each other alive.
    m_overviewController->setDelegate(std::dynamic_pointer_cast<CRVNSettingsOverviewControllerDelegate>(shared_from_this()));
    m_overviewController->loadContent();
    m_overviewController->setupConstraints();
}

void CRVNSettingsOverviewViewController::viewWillAppear(bool animated)
{
    ui::ViewController::viewWillAppear(animated);
    // The view may have loaded before the screen joined the settings stack.
    applyBarLook();
}

void CRVNSettingsOverviewViewController::viewDidLayoutSubviews()
{
    ui::ViewController::viewDidLayoutSubviews();
    // Repeated on each layout pass, so the list follows the bar when the covered height changes;
    // an unchanged height is cheap to pass again.
    if (m_overviewController && m_overviewController->settingsListView())
        m_overviewController->settingsListView()->setTopContentInset(topBelowNavigationBar());
}

void CRVNSettingsOverviewViewController::applyBarLook()
{
    // The button ends up in this screen's own navigation item, so a strong capture would make the
    // screen keep itself alive.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    crvn_settings::setupNavigationBar(*this, std::string(kTitle), crvn_settings::kCloseImageName, kCloseButtonIdentifier, [weak](ui::Control&) {
        if (auto self = std::static_pointer_cast<CRVNSettingsOverviewViewController>(weak.lock()))
            self->backButtonClicked();
    });
    // The bar belongs to the stack: the screens pushed after the overview keep the adjustment.
    if (auto navigation = navigationController())
        navigation->navigationBar()->setTitleVerticalPositionAdjustment(kTitleVerticalAdjustment);
}

void CRVNSettingsOverviewViewController::viewDidAppear(bool animated)
{
    ui::ViewController::viewDidAppear(animated);
    // Appearing includes coming back from a pushed screen, so the page is reported again on each
    // return.
    CRVNTrackableEventDispatcher::sharedDispatcher().dispatchAppNavigationPresentedNewScreenWithTrackData(
        std::make_shared<CRVNAppNavigationTrackData>(CRVNAppScreen::Settings));
    QMOmnitureTracker::trackPageAppeared(std::string(kPageName));
    QMTelemetryTracker::sharedManager().trackPageEventWithCode(QMTPageEventCodePageView,
        { { "page_name", QMTelemetryTracker::pageNameForGenericPage(std::string(kPageName)) }, { "layout_type", "settings" } });
    CRVNAmplitudeTracker::sharedManager().trackPageViewWithInfo(
        { { "Page Name", CRVNAmplitudeTracker::stringForAppScreen(CRVNAppScreen::Settings) } });
}

void CRVNSettingsOverviewViewController::backButtonClicked()
{
    auto delegate = m_delegate.lock();
    // Leaves before the tracking call, so a page exit is reported only when there is a delegate to
    // hand the close to.
    if (!delegate || !delegate->answers(OverviewOperation::didBackButtonClicked))
        return;
    QMTelemetryTracker::sharedManager().trackPageEventWithCode(QMTPageEventCodePageExit,
        { { "page_name", QMTelemetryTracker::pageNameForGenericPage(std::string(kPageName)) }, { "layout_type", "settings" } });
    delegate->didBackButtonClicked();
}

void CRVNSettingsOverviewViewController::pushDetailsViewController(const std::shared_ptr<ui::ViewController>& screen)
{
    // On a tablet a legal page may still be showing beside the list; it is dismissed first so that
    // it does not stay next to the screen pushed now.
    if (isIPadDevice())
        didRequestDetailsViewControllerDismissal();
    pushOntoSettingsStack(screen);
}

void CRVNSettingsOverviewViewController::pushOntoSettingsStack(const std::shared_ptr<ui::ViewController>& screen)
{
    auto navigation = navigationController();
    // Without a stack or a screen the request is dropped silently; callers are not told.
    if (!navigation || !screen)
        return;
    // A screen sets up its bar items as its view loads: loaded first, the bar shows them at once.
    screen->loadViewIfNeeded();
    navigation->pushViewController(screen, true);
}

// The result tells who shows the page: true when the tablet's delegate took it, false when it went
// to the settings stack. False also covers the case where there was no stack to push onto.
bool CRVNSettingsOverviewViewController::presentDetailsViewController(const std::shared_ptr<ui::ViewController>& screen)
{
    auto delegate = m_delegate.lock();
    if (isIPadDevice() && delegate && delegate->answers(OverviewOperation::didRequestDetailsViewController)) {
        delegate->didRequestDetailsViewController(screen);
        return true;
    }
    // A phone, or a tablet whose settings have no owner to show the page beside them (presented
    // on their own): the page goes onto the settings stack as the list's other screens do.
    pushOntoSettingsStack(screen);
    return false;
}

void CRVNSettingsOverviewViewController::preferencesButtonClicked()
{
    pushDetailsViewController(std::make_shared<CRVNSettingsPreferencesViewController>());
}

void CRVNSettingsOverviewViewController::helpAndFaqsButtonClicked()
{
    pushDetailsViewController(std::make_shared<CRVNSettingsHelpAndFaqViewController>());
}

void CRVNSettingsOverviewViewController::feedbackButtonClicked()
{
    pushDetailsViewController(std::make_shared<CRVNSettingsFeedbackViewController>());
}

void CRVNSettingsOverviewViewController::appInfoButtonClicked()
{
    auto appInfo = std::make_shared<CRVNSettingsAppInfoViewController>();
    // The app-information screen sends its own page requests back here, so they follow the same
    // tablet or phone choice as the legal pages.
    appInfo->setDelegate(std::dynamic_pointer_cast<CRVNSettingsAppInfoViewControllerDelegate>(shared_from_this()));
    pushDetailsViewController(appInfo);
}

void CRVNSettingsOverviewViewController::tvProviderClicked()
{
    pushDetailsViewController(std::make_shared<TvProviderInfoViewController>());
}

// Common way for the four web pages; they differ in address, bar title and the measurement flag,
// which only nielsenOptOutButtonClicked sets.
void CRVNSettingsOverviewViewController::presentWebPage(const std::string& url, std::string_view title, bool isNielsen)
{
    auto page = std::make_shared<CRVNSettingsWebviewViewController>(url, std::string(title));
    // Set before the page is shown, because pushing loads the page's view at once and the flag
    // must be in place by then.
    page->setIsNielsen(isNielsen);
    // The measurement page is reported wherever it shows: beside the list it hears of no
    // appearance of its own.
    if (presentDetailsViewController(page) && isNielsen)
        page->reportPageAppeared();
}

void CRVNSettingsOverviewViewController::privacyPolicyButtonClicked()
{
    presentWebPage(CRVNConfiguration::sharedConfiguration().privacyPolicyURL(), kPrivacyPolicyTitle);
}

void CRVNSettingsOverviewViewController::termsOfUseButtonClicked()
{
    presentWebPage(CRVNConfiguration::sharedConfiguration().termsOfUseURL(), kTermsOfUseTitle);
}

void CRVNSettingsOverviewViewController::adChoicesClicked()
{
    presentWebPage(CRVNConfiguration::sharedConfiguration().adChoicesURL(), kAdChoicesTitle);
}

void CRVNSettingsOverviewViewController::nielsenOptOutButtonClicked()
{
    // This address comes from the Nielsen tracker, not from the configuration as the other three
    // do.
    presentWebPage(CRVNNielsenTracker::sharedDispatcher().optOutURLString(), kNielsenTitle, true);
}

void CRVNSettingsOverviewViewController::didRequestDetailsViewController(const std::shared_ptr<ui::ViewController>& screen)
{
    // The answer is dropped: only presentWebPage needs to know where the page went.
    presentDetailsViewController(screen);
}

// Makes no device check of its own. pushDetailsViewController calls it on tablets only, while a
// call from the app-information screen is passed on for whichever device it comes from.
void CRVNSettingsOverviewViewController::didRequestDetailsViewControllerDismissal()
{
    auto delegate = m_delegate.lock();
    if (delegate && delegate->answers(OverviewOperation::didRequestDetailsViewControllerDismissal))
        delegate->didRequestDetailsViewControllerDismissal();
}
