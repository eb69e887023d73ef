/*
 * Sorts each navigation of the opt-out page into a delayed close, a command consumed by the
 * measurement client, or an ordinary page load.
 */
#include "tracking/CRVNNielsenWebviewController.h"

#include "platform/foundation/RunLoop.h"
#include "tracking/CRVNNielsenTracker.h"

CRVNNielsenWebviewController::CRVNNielsenWebviewController(std::string urlString)
    : CRVNSettingsWebviewController(std::move(urlString))
{
}

void CRVNNielsenWebviewController::loadContent()
{
    CRVNSettingsWebviewController::loadContent();
    // weak_from_this yields a usable delegate only while a shared_ptr owns the page.
    webview()->setDelegate(weak_from_this());
    webview()->setScalesPageToFit(true);
}

bool CRVNNielsenWebviewController::webViewShouldStartLoadWithRequest(ui::WebView&, const net::HttpRequest& request,
    ui::WebViewNavigationType)
{
    const std::string& address = request.url;
    if (address == kCloseURL) {
        // The task holds a weak pointer, so a page released before the next run loop turn is
        // skipped.
        std::weak_ptr<CRVNSettingsWebviewController> page = weak_from_this();
        fnd::RunLoop::main().post([page] {
            if (auto alive = std::static_pointer_cast<CRVNNielsenWebviewController>(page.lock()))
                alive->closeWebView();
        });
        return false;
    }
    // The answer is inverted: a command that was taken must not also be loaded.
    return !CRVNNielsenTracker::sharedDispatcher().dispatchCommand(address);
}

void CRVNNielsenWebviewController::closeWebView()
{
    if (auto delegate = m_delegate.lock())
        delegate->closeNielsenWebview();
}
