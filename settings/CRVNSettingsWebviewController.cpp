/*
 * Loads one address into a web view and reveals it when a load finishes. loadContent builds the
 * view and starts the load; the delegate callbacks then fix the zoom and run the fade, or pass the
 * failure on. setContentView must come before loadContent, and setupConstraints after it, since it
 * ties the two views together.
 */
#include "settings/CRVNSettingsWebviewController.h"

#include "platform/ui/AnimationEngine.h"
#include "platform/ui/AnimationProperties.h"
#include "settings/CRVNSettingsLayout.h"
#include "platform/net/URLError.h"
#include "platform/ui/ScrollView.h"

CRVNSettingsWebviewController::CRVNSettingsWebviewController(std::string urlString)
    : m_url(std::move(urlString))
{
}

void CRVNSettingsWebviewController::loadContent()
{
    m_webview = ui::WebView::create();
    m_webview->setDelegate(weak_from_this());
    m_webview->setScalesPageToFit(true);
    m_webview->setAlpha(0);
    // Made before the load starts, because webViewDidFinishLoad skips the fade when there is no
    // animation and the page would stay transparent.
    createAnimations();
    m_webview->loadURL(m_url);
    if (m_contentView)
        m_contentView->addSubview(m_webview);
}

void CRVNSettingsWebviewController::setupConstraints()
{
    crvn_settings::fillContainer(m_webview, m_contentView);
}

void CRVNSettingsWebviewController::createAnimations()
{
    m_webViewFadeAnimation = ui::BasicAnimation::animationWithProperty(ui::AnimationProperties::viewAlpha());
    m_webViewFadeAnimation->setFromValue(ui::AnimationValue(0.0));
    m_webViewFadeAnimation->setToValue(ui::AnimationValue(1.0));
    m_webViewFadeAnimation->setDuration(kFadeDuration);
    m_webViewFadeAnimation->setTimingFunction(ui::AnimationTimingFunction::easeOut());
}

void CRVNSettingsWebviewController::webViewDidFinishLoad(ui::WebView& webView)
{
    const auto& scrollView = webView.scrollView();
    const double contentWidth = scrollView->contentSize().width;
    // A page without a width yet keeps its zoom: a ratio over nothing would be infinite.
    if (contentWidth > 0) {
        // A view 375 points wide over content 750 wide gives 0.5. The limits are set first, so the
        // ratio lies within them when it becomes the zoom.
        const double ratio = webView.bounds().size.width / contentWidth;
        scrollView->setMinimumZoomScale(ratio);
        scrollView->setMaximumZoomScale(ratio);
        scrollView->setZoomScale(ratio);
    }
    if (m_webview && m_webViewFadeAnimation)
        ui::AnimationEngine::shared().addAnimation(m_webview, m_webViewFadeAnimation, std::string(kWebViewFadeAnimationKey));
}

void CRVNSettingsWebviewController::webViewDidFailLoadWithError(ui::WebView&, const fnd::Error& error)
{
    // A load cancelled by the next one (or by the page going away) is no failure to tell.
    if (error.domain == fnd::kURLErrorDomain && error.code == net::kURLErrorCancelled)
        return;
    if (m_loadFailureHandler) {
        auto handler = m_loadFailureHandler; // the handler may replace itself
        handler(error);
    }
}

void CRVNSettingsWebviewController::reloadContent()
{
    // Keeps the same view, delegate and constraints; before loadContent there is no view and
    // nothing happens.
    if (m_webview)
        m_webview->loadURL(m_url);
}
