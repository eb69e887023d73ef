#include "home/CRVNWebViewController.h"

#include "platform/net/URLError.h"
#include "platform/ui/NavigationItem.h"
#include "player_screens/CRVNRotationHandler.h"
#include "util/CRVNDeviceUtil.h"

std::shared_ptr<CRVNWebViewController> CRVNWebViewController::create()
{
    auto controller = std::make_shared<CRVNWebViewController>();
    // The bar's items are in place before a navigation controller shows them.
    std::weak_ptr<CRVNWebViewController> weak = controller;
    controller->m_closeBarButton = std::make_shared<ui::BarButtonItem>("CLOSE", ui::BarButtonItemStyle::Plain, [weak](ui::BarButtonItem&) {
        if (auto self = weak.lock())
            self->closeButtonClicked();
    });
    controller->navigationItem().setHidesBackButton(true);
    controller->navigationItem().setLeftBarButtonItem(controller->m_closeBarButton);
    return controller;
}

void CRVNWebViewController::viewDidLoad()
{
    auto self = std::static_pointer_cast<CRVNWebViewController>(shared_from_this());
    view()->setBackgroundColor(gfx::Color::whiteColor());
    m_webView = ui::WebView::create(view()->bounds());
    m_webView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_webView->setAccessibilityIdentifier("webViewControllerWebView");
    m_webView->setDelegate(std::weak_ptr<ui::WebViewDelegate>(self));
    view()->addSubview(m_webView);


    if (m_url)
        m_webView->loadURL(*m_url);
}

void CRVNWebViewController::loadURL(const std::string& url)
{
    m_retryCount = 0;
    m_url = url;
    if (m_webView)
        m_webView->loadURL(url);
    // Otherwise viewDidLoad starts it.
}

void CRVNWebViewController::closeButtonClicked()
{
    if (m_webView)
        m_webView->stopLoading();
    if (!isIPadDevice()) {
        auto& rotation = CRVNRotationHandler::sharedHandler();
        rotation.allowOnlyPortraitOrientation();
        rotation.forceRotationToPortrait();
    }
    if (auto delegate = m_delegate.lock())
        delegate->didWebViewCloseButtonClicked();
}

bool CRVNWebViewController::webViewShouldStartLoadWithRequest(ui::WebView&, const net::HttpRequest& request, ui::WebViewNavigationType)
{
    auto delegate = m_delegate.lock();
    if (!delegate || !delegate->answers(CRVNWebViewControllerDelegateOperation::ShouldRedirectURL))
        return true;
    return delegate->shouldRedirectURL(request);
}

void CRVNWebViewController::webViewDidFailLoadWithError(ui::WebView&, const fnd::Error& error)
{
    if (error.code == net::kURLErrorNetworkConnectionLost) {
        // The connection dropped: try the address again, a limited number of times, and say nothing.
        if (m_retryCount < kMaximumConnectionLostRetries && m_url && m_webView) {
            ++m_retryCount;
            m_webView->loadURL(*m_url);
        }
        return;
    }
    if (error.code == net::kURLErrorCancelled)
        return;
    if (error.domain == kWebKitErrorDomain && error.code == kWebKitErrorFrameLoadInterrupted)
        return;
    auto delegate = m_delegate.lock();
    if (delegate && delegate->answers(CRVNWebViewControllerDelegateOperation::DidFailLoadWithError))
        delegate->webViewControllerDidFailLoadWithError(*this, error);
}
