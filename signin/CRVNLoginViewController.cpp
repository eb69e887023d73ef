/*
 * Runs one sign-in attempt as a stack of screens. viewDidLoad puts the grid or the full list at
 * the root, a choice there pushes an empty browser, and the chosen id goes to the presenting
 * screen, whose answer comes back through setUrl. The browser then asks shouldRedirectURL about
 * its requests until the redirect address ends the attempt. Success and failure both end in
 * close(), which sets m_closeReported so that viewDidDisappear does not tell the login delegate a
 * second time. The object must be owned by a shared_ptr, since it hands itself out as the delegate
 * of its child screens.
 */
#include "signin/CRVNLoginViewController.h"

#include "platform/foundation/RunLoop.h"
#include "platform/sdk/ProviderAuthenticationClient.h"
#include "signin/CRVNAuth.h"
#include "signin/CRVNAuthControllerDelegate.h"
#include "tracking/CRVNAmplitudeTracker.h"
#include "tracking/CRVNAppNavigationTrackData.h"
#include "tracking/CRVNTrackableEventDispatcher.h"
#include "tracking/QMOmnitureTracker.h"
#include "tracking/QMTPageEvent.h"
#include "tracking/QMTelemetryTracker.h"
#include "util/CRVNDeviceUtil.h"

namespace {

// The provider records as the list screen takes them (it keeps them without reading them).
std::vector<sdk::ProviderRecord> loginProviderRecords(const std::vector<nlohmann::json>& providers)
{
    std::vector<sdk::ProviderRecord> records;
    for (const auto& provider : providers) {
        // Entries that are not JSON objects are skipped, because value() throws on them. Within an
        // object a missing identifier becomes an empty string, and displayName is copied only when
        // it is a string, so a null name leaves the field as the record was made.
        if (!provider.is_object())
            continue;
        sdk::ProviderRecord record;
        record.identifier = provider.value("identifier", "");
        if (auto name = provider.find("displayName"); name != provider.end() && name->is_string())
            record.displayName = name->get<std::string>();
        records.push_back(std::move(record));
    }
    return records;
}

nlohmann::json loginPageDictionary()
{
    return {
        { "page_name", QMTelemetryTracker::pageNameForGenericPage(std::string(CRVNLoginViewController::kPageName)) },
        { "layout_type", CRVNLoginViewController::kPageName },
    };
}

} // namespace

std::shared_ptr<CRVNLoginViewController> CRVNLoginViewController::init()
{
    return std::make_shared<CRVNLoginViewController>();
}

std::shared_ptr<CRVNLoginViewController> CRVNLoginViewController::initWithMVPDs(std::vector<nlohmann::json> providers)
{
    auto login = std::make_shared<CRVNLoginViewController>();
    // Stored before the view can load: viewDidLoad builds a list root from m_mvpds, and
    // didMoreProvidersClicked reads it again later.
    login->m_mvpds = std::move(providers);
    return login;
}

std::shared_ptr<CRVNAuthControllerDelegate> CRVNLoginViewController::authDelegate() const
{
    // Null when nothing presents this controller or when the presenter does not adopt the
    // interface, so callers test the result before using it.
    return std::dynamic_pointer_cast<CRVNAuthControllerDelegate>(presentingViewController());
}

void CRVNLoginViewController::viewDidLoad()
{
    ui::NavigationController::viewDidLoad();
    // shared_from_this() yields a base-class pointer. It is cast to this class first because the
    // delegate interfaces are separate bases of it, reachable only from here.
    auto self = std::static_pointer_cast<CRVNLoginViewController>(shared_from_this());
    setDelegate(std::static_pointer_cast<ui::NavigationControllerDelegate>(self));

    auto& auth = CRVNAuth::sharedAuth();
    std::shared_ptr<ui::ViewController> root;
    if (auth.usingAppleSSO()) {
        m_listViewController = CRVNLoginProviderSelectorListViewController::create(loginProviderRecords(m_mvpds));
        m_listViewController->setDelegate(std::static_pointer_cast<CRVNLoginProviderSelectorListViewControllerDelegate>(self));
        root = m_listViewController;
        // Cleared once the root is chosen, so a later attempt starts at the grid unless the flag
        // is set again.
        auth.setUsingAppleSSO(false);
    } else {
        m_providerSelectorViewController = CRVNLoginProviderSelectorViewController::create();
        m_providerSelectorViewController->setDelegate(std::static_pointer_cast<CRVNLoginProviderSelectorViewControllerDelegate>(self));
        root = m_providerSelectorViewController;
    }
    // Off screen the navigation delegate is not asked: the root's bar is set here.
    updateNavigationBarFor(*root, false);
    setViewControllers({ root }, false);
}

void CRVNLoginViewController::updateNavigationBarFor(const ui::ViewController& controller, bool animated)
{
    // Hiding ignores the animated argument: going back from the list to the grid drops the bar at
    // once, while leaving the grid brings it in with the animation asked for.
    if (dynamic_cast<const CRVNLoginProviderSelectorViewController*>(&controller))
        setNavigationBarHidden(true, false);
    else
        setNavigationBarHidden(false, animated);
}

void CRVNLoginViewController::navigationControllerWillShowViewController(ui::NavigationController&, ui::ViewController& controller, bool)
{
    updateNavigationBarFor(controller, true);
}

void CRVNLoginViewController::viewDidAppear(bool animated)
{
    ui::NavigationController::viewDidAppear(animated);
    CRVNTrackableEventDispatcher::sharedDispatcher().dispatchAppNavigationPresentedNewScreenWithTrackData(
        std::make_shared<CRVNAppNavigationTrackData>(CRVNAppScreen::Authentication));
    QMOmnitureTracker::trackPageAppeared(kPageName);
    QMTelemetryTracker::sharedManager().trackPageEventWithCode(QMTPageEventCodePageView, loginPageDictionary());
    CRVNAmplitudeTracker::sharedManager().trackPageViewWithInfo(
        { { "Page Name", CRVNAmplitudeTracker::stringForAppScreen(CRVNAppScreen::Authentication) } });
}

void CRVNLoginViewController::viewDidDisappear(bool animated)
{
    ui::NavigationController::viewDidDisappear(animated);
    // presentingViewController() is still set while another screen merely covers this one, and
    // null once it has been dismissed.
    if (presentingViewController() || m_closeReported)
        return; // covered, not dismissed; or the closing steps told the delegate already
    // The block takes its own weak copy of the delegate instead of this, so it stays valid if the
    // controller is gone by the time the main loop runs it.
    std::weak_ptr<CRVNLoginViewControllerDelegate> delegate = m_loginDelegate;
    fnd::RunLoop::main().post([delegate] {
        if (auto d = delegate.lock())
            d->loginDidClose();
    });
}

bool CRVNLoginViewController::shouldAutorotate() const
{
    return isIPadDevice();
}

void CRVNLoginViewController::trackClick(const std::string& title)
{
    auto click = loginPageDictionary();
    click["click_element_type"] = "button";
    click["click_title"] = title;
    QMTelemetryTracker::sharedManager().trackPageEventWithCode(QMTPageEventCodeClick, click);
}

void CRVNLoginViewController::pushAuthViewController()
{
    m_authViewController = CRVNWebViewController::create();
    m_authViewController->setDelegate(std::static_pointer_cast<CRVNWebViewControllerDelegate>(
        std::static_pointer_cast<CRVNLoginViewController>(shared_from_this())));
    pushViewController(m_authViewController, true);
}

void CRVNLoginViewController::didProviderClicked(const std::string& providerId)
{
    m_listViewController.reset();
    // The browser is pushed before the presenter hears the id. If the presenter calls setUrl
    // straight away, m_authViewController exists already and the page loads in it.
    pushAuthViewController();
    trackClick(providerId);
    if (auto presenter = authDelegate())
        presenter->setCableProvider(providerId);
}

void CRVNLoginViewController::didListItemSelected(const std::string& providerId)
{
    pushAuthViewController();
    if (auto presenter = authDelegate())
        presenter->setCableProvider(providerId);
}

void CRVNLoginViewController::didMoreProvidersClicked()
{
    trackClick(kMoreProvidersTitle);
    QMOmnitureTracker::trackGeneralClickWithCTA(kMoreProvidersTitle, kPageName);
    m_listViewController = CRVNLoginProviderSelectorListViewController::create(loginProviderRecords(m_mvpds));
    m_listViewController->setDelegate(std::static_pointer_cast<CRVNLoginProviderSelectorListViewControllerDelegate>(
        std::static_pointer_cast<CRVNLoginViewController>(shared_from_this())));
    pushViewController(m_listViewController, true);
}

void CRVNLoginViewController::didCloseButtonClicked()
{
    trackClick(kCloseTitle);
    failAndClose();
}

void CRVNLoginViewController::didBackButtonClicked()
{
    // As the root, the list has nothing beneath it, so back counts as close, click event included.
    // With the grid below (two screens) it only pops.
    if (viewControllers().size() < 2) {
        didCloseButtonClicked();
        return;
    }
    popViewControllerAnimated(true);
}

void CRVNLoginViewController::setUrl(std::string url)
{
    m_url = std::move(url);
    // Loading the view runs viewDidLoad, which replaces the whole stack with the root. Were that
    // to happen after the push below, the browser would be thrown off the stack.
    loadViewIfNeeded();
    if (!m_authViewController) {
        m_authViewController = CRVNWebViewController::create();
        m_authViewController->setDelegate(std::static_pointer_cast<CRVNWebViewControllerDelegate>(
            std::static_pointer_cast<CRVNLoginViewController>(shared_from_this())));
        pushViewController(m_authViewController, false);
        // The sign-in page becomes the only screen.
        auto stack = viewControllers();
        // With a lone root the stack goes from [root] to [root, browser] and, after the erase, to
        // [browser].
        if (stack.size() > 1) {
            stack.erase(stack.begin());
            setViewControllers(std::move(stack), false);
        }
    }
    m_authViewController->loadURL(m_url);
}

bool CRVNLoginViewController::shouldRedirectURL(const net::HttpRequest& request)
{
    // The comparison is exact, so the same address with a query or a trailing slash is treated as
    // an ordinary page.
    if (request.url != sdk::ProviderAuthenticationClient::kRedirectURL)
        return true;
    auto presenter = authDelegate(); // gone from the controller once it is dismissed
    // On success the login delegate hears loginDidClose before the presenter hears
    // setUserIsAuthenticated; failAndClose tells the presenter first and closes afterwards.
    close();
    if (presenter)
        presenter->setUserIsAuthenticated();
    return false;
}

void CRVNLoginViewController::webViewControllerDidFailLoadWithError(CRVNWebViewController&, const fnd::Error&)
{
    auto alert = ui::AlertView::create(kErrorTitle, kErrorMessage,
        std::static_pointer_cast<ui::AlertViewDelegate>(std::static_pointer_cast<CRVNLoginViewController>(shared_from_this())),
        std::string(kErrorCancelTitle), { kErrorRetryTitle });
    // The member is weak, so the local pointer is what keeps the alert alive up to show().
    m_errorAlert = alert;
    alert->show();
}

void CRVNLoginViewController::alertViewClickedButtonAtIndex(ui::AlertView&, long buttonIndex)
{
    // A lone sign-in page has nothing beneath it to go back to: it stays.
    if (buttonIndex == kRetryButtonIndex && viewControllers().size() > 1)
        popViewControllerAnimated(true);
}

void CRVNLoginViewController::didWebViewCloseButtonClicked()
{
    // A browser with a screen beneath it returns there and the attempt goes on; only a lone
    // browser ends it as a failure.
    if (viewControllers().size() < 2) {
        failAndClose();
        return;
    }
    popViewControllerAnimated(true);
}

void CRVNLoginViewController::failAndClose()
{
    if (auto presenter = authDelegate())
        presenter->setAuthenticationFailed();
    close();
}

void CRVNLoginViewController::close()
{
    QMTelemetryTracker::sharedManager().trackPageEventWithCode(QMTPageEventCodePageExit, loginPageDictionary());
    // Set before the dismissal, because viewDidDisappear reads it and would otherwise post a
    // second loginDidClose.
    m_closeReported = true;
    // The presenting screen may have begun to take the sign-in screens away already.
    if (!isBeingDismissed())
        dismissViewControllerAnimated(true);
    if (auto delegate = m_loginDelegate.lock())
        delegate->loginDidClose();
}
