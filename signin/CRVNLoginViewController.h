// The sign-in screens' navigation controller: one sign-in attempt, presented by the screen that needs
// a sign-in (which adopts CRVNAuthControllerDelegate and hears the outcome).
//
// Its root, made when its view loads, is the provider grid, or the full provider list when the
// system's TV-provider dialog was shown in this attempt (the sign-in service's usingAppleSSO, which
// the root consumes). The navigation bar is hidden over the grid (it draws its own header) and shown
// over every other screen. A provider chosen in the grid or the list pushes an empty browser screen
// and goes up as setCableProvider; the provider's page then arrives through setUrl, which loads it in
// that browser screen, or, when none exists yet, makes one as the only screen of the stack.
//
// Every request the page makes is compared with the provider SDK's redirect address, by exact string
// equality: the redirect closes the screens and goes up as setUserIsAuthenticated, unloaded. A page
// that cannot be loaded gives the "Sign-in Error" alert, whose "Retry" goes back one screen. Close on
// the grid, back on a root list and close on a lone sign-in page go up as setAuthenticationFailed
// and close the screens.
//
// Closing: the page_exit event, the dismissal, then the login delegate's loginDidClose. A dismissal
// made by anyone else tells the login delegate on the main queue once it is over. Every appearance
// reports the picker page to the tracking bus, web analytics, telemetry and product analytics.
// Main thread only.
#pragma once

#include "home/CRVNWebViewController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "signin/CRVNLoginProviderSelectorListViewController.h"
#include "signin/CRVNLoginProviderSelectorViewController.h"
#include "signin/CRVNLoginViewControllerDelegate.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

class CRVNAuthControllerDelegate;

class CRVNLoginViewController : public ui::NavigationController,
                                public ui::NavigationControllerDelegate,
                                public CRVNLoginProviderSelectorViewControllerDelegate,
                                public CRVNLoginProviderSelectorListViewControllerDelegate,
                                public CRVNWebViewControllerDelegate,
                                public ui::AlertViewDelegate {
public:
    static constexpr const char* kPageName = "mvpdpicker";
    static constexpr const char* kMoreProvidersTitle = "more providers";
    static constexpr const char* kCloseTitle = "close";
    static constexpr const char* kErrorTitle = "Sign-in Error";
    static constexpr const char* kErrorMessage = "Sign-in not successful. Please try again.";
    static constexpr const char* kErrorCancelTitle = "Cancel";
    static constexpr const char* kErrorRetryTitle = "Retry";
    static constexpr long kRetryButtonIndex = 1;

    static std::shared_ptr<CRVNLoginViewController> init();
    static std::shared_ptr<CRVNLoginViewController> initWithMVPDs(std::vector<nlohmann::json> providers);

    std::string className() const override { return "CRVNLoginViewController"; }

    const std::vector<nlohmann::json>& mvpds() const { return m_mvpds; }
    // The last sign-in page given to setUrl.
    const std::string& url() const { return m_url; }
    // Shows the provider's sign-in page (loads the view first when it is not loaded yet).
    void setUrl(std::string url);

    std::shared_ptr<CRVNLoginViewControllerDelegate> loginDelegate() const { return m_loginDelegate.lock(); }
    void setLoginDelegate(std::weak_ptr<CRVNLoginViewControllerDelegate> delegate) { m_loginDelegate = std::move(delegate); }

    const std::shared_ptr<CRVNLoginProviderSelectorViewController>& providerSelectorViewController() const { return m_providerSelectorViewController; }
    const std::shared_ptr<CRVNLoginProviderSelectorListViewController>& listViewController() const { return m_listViewController; }
    const std::shared_ptr<CRVNWebViewController>& authViewController() const { return m_authViewController; }
    // The "Sign-in Error" alert while it is up.
    std::shared_ptr<ui::AlertView> errorAlert() const { return m_errorAlert.lock(); }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool shouldAutorotate() const override;

    // ui::NavigationControllerDelegate
    void navigationControllerWillShowViewController(ui::NavigationController&, ui::ViewController& controller, bool animated) override;

    // The provider grid's choices.
    void didCloseButtonClicked() override;
    void didProviderClicked(const std::string& providerId) override;
    void didMoreProvidersClicked() override;

    // The provider list's choices.
    void didBackButtonClicked() override;
    void didListItemSelected(const std::string& providerId) override;

    // The browser's questions and reports.
    bool shouldRedirectURL(const net::HttpRequest& request) override;
    void webViewControllerDidFailLoadWithError(CRVNWebViewController& browser, const fnd::Error& error) override;
    void didWebViewCloseButtonClicked() override;
    bool answers(CRVNWebViewControllerDelegateOperation) const override { return true; }

    // ui::AlertViewDelegate
    void alertViewClickedButtonAtIndex(ui::AlertView&, long buttonIndex) override;

private:
    std::shared_ptr<CRVNAuthControllerDelegate> authDelegate() const;
    void updateNavigationBarFor(const ui::ViewController& controller, bool animated);
    void pushAuthViewController();
    void trackClick(const std::string& title);
    void failAndClose();
    void close();

    std::vector<nlohmann::json> m_mvpds;
    std::string m_url;
    std::weak_ptr<CRVNLoginViewControllerDelegate> m_loginDelegate;
    std::shared_ptr<CRVNLoginProviderSelectorViewController> m_providerSelectorViewController;
    std::shared_ptr<CRVNLoginProviderSelectorListViewController> m_listViewController;
    std::shared_ptr<CRVNWebViewController> m_authViewController;
    std::weak_ptr<ui::AlertView> m_errorAlert;
    // The closing steps told the login delegate already.
    bool m_closeReported = false;
};
