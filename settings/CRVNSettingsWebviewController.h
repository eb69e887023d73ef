// The content controller of a settings web page: a web view that fills the screen's content view,
// scales the page to fit, stays transparent until the page has loaded and then fades in over
// 0.15 s (ease-out) under the animation key "kWebViewFadeAnimationKey". Every finished load fixes
// the zoom at fit-to-width (minimum, maximum and current zoom all the same).
//
// Made with std::make_shared (the web view holds its delegate weakly). A failed load leaves the
// page transparent and, unless the load was cancelled, tells the load-failure handler, which may
// load the page again with reloadContent(). Main thread only.
#pragma once

#include "platform/ui/BasicAnimation.h"
#include "platform/ui/View.h"
#include "platform/ui/WebView.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class CRVNSettingsWebviewController : public ui::WebViewDelegate,
                                      public std::enable_shared_from_this<CRVNSettingsWebviewController> {
public:
    static constexpr std::string_view kWebViewFadeAnimationKey = "kWebViewFadeAnimationKey";
    static constexpr double kFadeDuration = 0.15;

    // initWithUrlString: keeps the address.
    explicit CRVNSettingsWebviewController(std::string urlString);
    ~CRVNSettingsWebviewController() override = default;

    // Makes the web view (this controller its delegate, scaled to fit, alpha 0), prepares the fade,
    // loads the address and adds the web view to the content view.
    virtual void loadContent();
    // The web view fills the content view.
    void setupConstraints();
    void createAnimations();

    void webViewDidFinishLoad(ui::WebView& webView) override;
    void webViewDidFailLoadWithError(ui::WebView& webView, const fnd::Error& error) override;

    using LoadFailureHandler = std::function<void(const fnd::Error&)>;
    void setLoadFailureHandler(LoadFailureHandler handler) { m_loadFailureHandler = std::move(handler); }
    // Loads the address again.
    void reloadContent();

    const std::shared_ptr<ui::WebView>& webview() const { return m_webview; }
    const std::string& url() const { return m_url; }
    const std::shared_ptr<ui::BasicAnimation>& webViewFadeAnimation() const { return m_webViewFadeAnimation; }
    const std::shared_ptr<ui::View>& contentView() const { return m_contentView; }
    void setContentView(std::shared_ptr<ui::View> view) { m_contentView = std::move(view); }

private:
    std::shared_ptr<ui::WebView> m_webview;
    std::string m_url;
    std::shared_ptr<ui::BasicAnimation> m_webViewFadeAnimation;
    std::shared_ptr<ui::View> m_contentView;
    LoadFailureHandler m_loadFailureHandler;
};
