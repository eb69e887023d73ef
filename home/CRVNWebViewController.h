// The in-app browser: a screen with a web view and a "CLOSE" bar button. loadURL resets the retry
// count and loads the address (once the view has loaded, if it has not yet). Every load, the first
// and every later navigation, is first offered to the delegate's shouldRedirectURL when it answers
// that, and goes ahead only on yes. A lost connection (-1005) loads the address again, at most twice,
// and is never reported; cancelled loads (-999) and WebKit's interrupted frame loads (102) are
// ignored; every other failure goes to the delegate's didFailLoadWithError when it answers that.
// "CLOSE" stops loading, on phones turns the interface to portrait (portrait only, then forced),
// and tells the delegate.
//
// Main thread only. Made with create(); the delegate is held weakly.
#pragma once

#include "platform/foundation/Error.h"
#include "platform/net/HttpRequest.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ViewController.h"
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

class CRVNWebViewController : public ui::ViewController, public ui::WebViewDelegate {
public:
    // Reloads after a lost connection, per loadURL.
    static constexpr int kMaximumConnectionLostRetries = 2;

    static std::shared_ptr<CRVNWebViewController> create();

    std::string className() const override { return "CRVNWebViewController"; }

    std::shared_ptr<CRVNWebViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CRVNWebViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }

    void loadURL(const std::string& url);

    const std::shared_ptr<ui::WebView>& webView() const { return m_webView; }
    const std::shared_ptr<ui::BarButtonItem>& closeBarButton() const { return m_closeBarButton; }
    int retryCount() const { return m_retryCount; }

    // The "CLOSE" button's action.
    void closeButtonClicked();

    void viewDidLoad() override;

    bool webViewShouldStartLoadWithRequest(ui::WebView&, const net::HttpRequest& request, ui::WebViewNavigationType) override;
    void webViewDidFailLoadWithError(ui::WebView&, const fnd::Error& error) override;

    CRVNWebViewController() = default;

private:
    std::weak_ptr<CRVNWebViewControllerDelegate> m_delegate;
    std::shared_ptr<ui::WebView> m_webView;
    std::shared_ptr<ui::BarButtonItem> m_closeBarButton;
    std::optional<std::string> m_url; // waiting for the view, or the one loaded
    int m_retryCount = 0;
};
