// The video audience-measurement opt-out page: a settings web page whose every navigation is
// first offered to the measurement client. "nielsen://close" is never loaded: on the next turn
// of the main run loop the page asks its delegate to close it. Any other address is handed to the
// shared adapter's dispatchCommand and loaded only when the client did not take it as a command.
// Main thread only.
#pragma once

#include "settings/CRVNSettingsWebviewController.h"

#include <memory>
#include <string>
#include <string_view>

class CRVNNielsenWebviewControllerDelegate {
public:
    virtual ~CRVNNielsenWebviewControllerDelegate() = default;
    // Optional: a delegate that does not override it is not told anything.
    virtual void closeNielsenWebview() {}
};

class CRVNNielsenWebviewController final : public CRVNSettingsWebviewController {
public:
    static constexpr std::string_view kCloseURL = "nielsen://close";

    explicit CRVNNielsenWebviewController(std::string urlString);

    // The base set-up, then this page stays the web view's delegate and scales pages to fit.
    void loadContent() override;
    bool webViewShouldStartLoadWithRequest(ui::WebView& webView, const net::HttpRequest& request,
        ui::WebViewNavigationType type) override;
    // Tells the delegate to close the page, when there is one.
    void closeWebView();

    std::shared_ptr<CRVNNielsenWebviewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CRVNNielsenWebviewControllerDelegate> delegate) { m_delegate = std::move(delegate); }

private:
    std::weak_ptr<CRVNNielsenWebviewControllerDelegate> m_delegate;
};
