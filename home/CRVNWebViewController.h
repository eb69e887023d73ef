// The in-app browser: one web page under a small bar of back, forward, a combined stop/reload button
// and "CLOSE", with a thin progress bar along the top of the page.
//
// loadURL resets the retry count, makes the address both `url` (the target of retries) and
// `currentURL`, and loads it; given before the view exists it is only stored, and loading the view
// loads it. Every load, the first and every later navigation, records its address as `currentURL` and
// is then offered to the delegate's shouldRedirectURL when it answers that; only a yes goes ahead.
//
// After every start, finish and failure of a load and after each button, updateButtons refreshes the
// bar: back and forward enabled as the page can go there; while loading the stop/reload button shows
// the stop image and the progress bar stands visible at 0.9; when idle it shows the reload image, the
// bar is full and a one-shot 1.0 s timer hides it (a later load invalidates a pending one).
//
// Failures: a lost connection (-1005) loads `url` again (not the address of a link followed since)
// at most twice; the next one goes to the delegate like any other failure. WebKit's interrupted frame
// load (102) is ignored; a cancelled load (-999) only refreshes the bar; every other failure goes to
// the delegate's didFailLoadWithError when it answers that, then the bar is refreshed.
// "CLOSE" stops loading, on phones allows portrait only and turns the interface to portrait, then tells
// the delegate; the browser never closes itself.
//
// Main thread only. Made with create(); the delegate is held weakly.
#pragma once

#include "home/CRVNAnimatableViewController.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/Image.h"
#include "platform/net/HttpRequest.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/WebView.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class CRVNWebViewController;

inline constexpr std::string_view kWebKitErrorDomain = "WebKitErrorDomain";
inline constexpr long kWebKitErrorFrameLoadInterrupted = 102;

// The operations a delegate may leave out; answers tells which it has.
enum class CRVNWebViewControllerDelegateOperation { ShouldRedirectURL, DidFailLoadWithError };

class CRVNWebViewControllerDelegate {
public:
    virtual ~CRVNWebViewControllerDelegate() = default;
    virtual void didWebViewCloseButtonClicked() = 0;
    virtual bool shouldRedirectURL(const net::HttpRequest& /*request*/) { return true; }
    virtual void webViewControllerDidFailLoadWithError(CRVNWebViewController& /*browser*/, const fnd::Error& /*error*/) {}
    virtual bool answers(CRVNWebViewControllerDelegateOperation) const { return false; }
};

class CRVNWebViewController : public CRVNAnimatableViewController, public ui::WebViewDelegate {
public:
    // Reloads of `url` after a lost connection, per loadURL.
    static constexpr int kMaximumConnectionLostRetries = 2;
    static constexpr float kLoadingProgress = 0.9f;
    static constexpr float kIdleProgress = 1.0f;
    // How long the full bar stays once a load is over.
    static constexpr double kProgressBarHideDelay = 1.0;
    static constexpr double kBarItemSpacing = 20;
    static constexpr double kCloseFontSize = 18;

    static constexpr std::string_view kBackImageName = "ui-icon-back-color";
    static constexpr std::string_view kBackDisabledImageName = "ui-icon-back-grey";
    static constexpr std::string_view kForwardImageName = "ui-icon-forward-color";
    static constexpr std::string_view kForwardDisabledImageName = "ui-icon-forward-grey";
    // The stop/reload button's looks: stop while loading, reload when idle.
    static constexpr std::string_view kStopImageName = "ui_icon_close-color";
    static constexpr std::string_view kReloadImageName = "ui_icon_webview_refresh-color";

    static std::shared_ptr<CRVNWebViewController> create();
    // create() followed by loadURL.
    static std::shared_ptr<CRVNWebViewController> initWithUrl(const std::string& url);

    std::string className() const override { return "CRVNWebViewController"; }

    std::shared_ptr<CRVNWebViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CRVNWebViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }

    void loadURL(const std::string& url);

    // The address given to loadURL, and the address of the latest load the page started.
    const std::optional<std::string>& url() const { return m_url; }
    const std::optional<std::string>& currentURL() const { return m_currentURL; }
    int retryCount() const { return m_retryCount; }

    const std::shared_ptr<ui::WebView>& webView() const { return m_webView; }
    const std::shared_ptr<ui::Button>& backButton() const { return m_backButton; }
    const std::shared_ptr<ui::Button>& forwardButton() const { return m_forwardButton; }
    const std::shared_ptr<ui::Button>& refreshButton() const { return m_refreshButton; }
    const std::shared_ptr<ui::Button>& closeButton() const { return m_closeButton; }
    const std::shared_ptr<ui::ProgressView>& webViewLoadingProgressBar() const { return m_progressBar; }
    float webViewLoadingProgress() const { return m_progress; }
    // The pending hide timer, if any.
    const std::shared_ptr<fnd::Timer>& webViewTimer() const { return m_hideTimer; }

    // The buttons' actions.
    void didBackButtonClicked();
    void didForwardButtonClicked();
    void didRefreshButtonClicked();
    void didCloseButtonClicked();

    void updateButtons();
    void hideWebViewLoadingProgressBar();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    bool webViewShouldStartLoadWithRequest(ui::WebView&, const net::HttpRequest& request, ui::WebViewNavigationType) override;
    void webViewDidStartLoad(ui::WebView&) override { updateButtons(); }
    void webViewDidFinishLoad(ui::WebView&) override { updateButtons(); }
    void webViewDidFailLoadWithError(ui::WebView&, const fnd::Error& error) override;

    CRVNWebViewController() = default;

private:
    void setupNavigationBar();

    std::weak_ptr<CRVNWebViewControllerDelegate> m_delegate;
    std::optional<std::string> m_url;
    std::optional<std::string> m_currentURL;
    int m_retryCount = 0;
    std::shared_ptr<ui::WebView> m_webView;
    std::shared_ptr<ui::Button> m_backButton;
    std::shared_ptr<ui::Button> m_forwardButton;
    std::shared_ptr<ui::Button> m_refreshButton;
    std::shared_ptr<ui::Button> m_closeButton;
    std::shared_ptr<gfx::Image> m_refreshButtonImage;
    std::shared_ptr<gfx::Image> m_refreshButtonDisabledImage;
    std::shared_ptr<ui::ProgressView> m_progressBar;
    float m_progress = 0;
    std::shared_ptr<fnd::Timer> m_hideTimer;
};
