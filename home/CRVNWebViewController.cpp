/*
 * Shows a web page with its own navigation bar buttons and a progress bar, and passes load
 * decisions and failures to a weakly held delegate. The bar's buttons are built at creation, the
 * web view and progress bar only in viewDidLoad, so methods that can run earlier check the web
 * view first. Button presses and load callbacks both end in updateButtons, which reads the state
 * back from the web view instead of tracking it. The stored address links the two stages: it waits
 * there until the view loads and is reused for retries.
 */
#include "home/CRVNWebViewController.h"

#include "platform/graphics/Font.h"
#include "platform/net/URLError.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "player_screens/CRVNRotationHandler.h"
#include "util/CRVNDeviceUtil.h"
#include "util/CRVNLabelAdditions.h"

#include <algorithm>

namespace {

const gfx::Color kBrowserCloseTitleColor = gfx::Color::rgb255(9, 183, 194);

// A custom button showing `normal`, and `disabled` while disabled, framed at the size of `sizedBy`.
std::shared_ptr<ui::Button> browserImageButton(std::shared_ptr<gfx::Image> normal, std::shared_ptr<gfx::Image> disabled,
    const std::shared_ptr<gfx::Image>& sizedBy, ui::Control::Action action)
{
    auto button = ui::Button::buttonWithType(ui::ButtonType::Custom);
    button->setBackgroundImage(std::move(normal), ui::ControlStateNormal);
    if (disabled)
        button->setBackgroundImage(std::move(disabled), ui::ControlStateDisabled);
    // The frame comes from one chosen image, so both looks are drawn at the same size. If that
    // image is missing the button is 0 by 0.
    const gfx::Size size = sizedBy ? sizedBy->size() : gfx::Size {};
    button->setFrame({ 0, 0, size.width, size.height });
    button->addTarget(std::move(action), ui::ControlEventTouchUpInside);
    return button;
}

// A bar item showing the view at its own size, centred on the bar's height (the bar stretches an
// item's view to its full height).
std::shared_ptr<ui::BarButtonItem> browserBarItem(const std::shared_ptr<ui::View>& content)
{
    // The size is read from the view's bounds, so the caller must have framed the view before
    // passing it in.
    const gfx::Size size = content->bounds().size;
    auto holder = ui::View::create({ 0, 0, size.width, ui::NavigationBar::kHeight });
    // In a bar 44 points high, a view 24 points high would sit at y = 10. The flexible margins set
    // next share out any change in the holder's height and keep it centred.
    content->setFrame({ 0, (ui::NavigationBar::kHeight - size.height) / 2, size.width, size.height });
    content->setAutoresizingMask(ui::AutoresizingFlexibleTopMargin | ui::AutoresizingFlexibleBottomMargin);
    holder->addSubview(content);
    return std::make_shared<ui::BarButtonItem>(holder);
}

} // namespace

std::shared_ptr<CRVNWebViewController> CRVNWebViewController::create()
{
    // The shared_ptr must exist before setupNavigationBar runs, because that calls
    // shared_from_this; this is why the setup is not done in a constructor.
    auto controller = std::make_shared<CRVNWebViewController>();
    // The bar's items are in place before a navigation controller shows them.
    controller->setupNavigationBar();
    return controller;
}

std::shared_ptr<CRVNWebViewController> CRVNWebViewController::initWithUrl(const std::string& url)
{
    auto controller = create();
    controller->loadURL(url);
    return controller;
}

void CRVNWebViewController::setupNavigationBar()
{
    // The controller owns the buttons and the buttons own their actions, so a strong pointer here
    // would form a cycle and the browser would never be freed.
    std::weak_ptr<CRVNWebViewController> weak = std::static_pointer_cast<CRVNWebViewController>(shared_from_this());
    // Turns a member function into a button action that does nothing once the controller is gone.
    auto action = [weak](void (CRVNWebViewController::*method)()) {
        return [weak, method](ui::Control&) {
            if (auto self = weak.lock())
                ((*self).*method)();
        };
    };

    auto backDisabled = gfx::Image::imageNamed(kBackDisabledImageName);
    m_backButton = browserImageButton(gfx::Image::imageNamed(kBackImageName), backDisabled, backDisabled, action(&CRVNWebViewController::didBackButtonClicked));
    m_backButton->setAccessibilityIdentifier("webViewControllerBack");
    auto forwardDisabled = gfx::Image::imageNamed(kForwardDisabledImageName);
    m_forwardButton = browserImageButton(gfx::Image::imageNamed(kForwardImageName), forwardDisabled, forwardDisabled, action(&CRVNWebViewController::didForwardButtonClicked));
    m_forwardButton->setAccessibilityIdentifier("webViewControllerForward");

    // Despite the member names, both images are used for the normal state: the first is the stop
    // look, the second the reload look. The button gets neither here, only its size from the stop
    // image; updateButtons sets the picture.
    m_refreshButtonImage = gfx::Image::imageNamed(kStopImageName);
    m_refreshButtonDisabledImage = gfx::Image::imageNamed(kReloadImageName);
    m_refreshButton = browserImageButton(nullptr, nullptr, m_refreshButtonImage, action(&CRVNWebViewController::didRefreshButtonClicked));
    m_refreshButton->setAccessibilityIdentifier("webViewControllerRefresh");

    m_closeButton = ui::Button::buttonWithType(ui::ButtonType::Custom);
    if (auto font = gfx::Font::fontWithName("FlamaSemicondensed-Medium", kCloseFontSize))
        m_closeButton->titleLabel()->setFont(*font);
    m_closeButton->setTitle("CLOSE", ui::ControlStateNormal);
    m_closeButton->setTitleColor(kBrowserCloseTitleColor, ui::ControlStateNormal);
    // Measured from the label, so the font and title have to be set before this line.
    const gfx::Size closeSize = labelSizeContentBased(*m_closeButton->titleLabel());
    m_closeButton->setFrame({ 0, 0, closeSize.width, closeSize.height });
    m_closeButton->addTarget(action(&CRVNWebViewController::didCloseButtonClicked), ui::ControlEventTouchUpInside);

    auto& item = navigationItem();
    item.setHidesBackButton(true);
    item.setLeftBarButtonItems({ browserBarItem(m_backButton), ui::BarButtonItem::fixedSpaceItemOfWidth(kBarItemSpacing),
        browserBarItem(m_forwardButton), ui::BarButtonItem::fixedSpaceItemOfWidth(kBarItemSpacing), browserBarItem(m_refreshButton) });
    item.setRightBarButtonItems({ browserBarItem(m_closeButton) });
}

void CRVNWebViewController::viewDidLoad()
{
    CRVNAnimatableViewController::viewDidLoad();
    auto self = std::static_pointer_cast<CRVNWebViewController>(shared_from_this());
    view()->setBackgroundColor(gfx::Color::whiteColor());
    m_webView = ui::WebView::create(view()->bounds());
    m_webView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_webView->setBackgroundColor(gfx::Color::whiteColor());
    m_webView->setAccessibilityIdentifier("webViewControllerWebView");
    m_webView->setDelegate(std::weak_ptr<ui::WebViewDelegate>(self));
    view()->addSubview(m_webView);

    // Along the top of the page, at its own height.
    m_progressBar = std::make_shared<ui::ProgressView>();
    const double barHeight = m_progressBar->intrinsicContentSize().height;
    m_progressBar->setFrame({ 0, 0, view()->bounds().width(), barHeight });
    m_progressBar->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleBottomMargin);
    m_progressBar->setAccessibilityIdentifier("webViewControllerProgress");
    // Added after the web view so that it is drawn on top of it.
    view()->addSubview(m_progressBar);

    // Gives the buttons their first state before any load has reported one.
    updateButtons();
    // The web view now exists, so this call really loads the stored address. The argument refers
    // to m_url itself, and loadURL's assignment then leaves it unchanged.
    if (m_url)
        loadURL(*m_url);
}

// viewDidLoad makes the web view and the progress bar together, so checking the first covers both.
void CRVNWebViewController::viewDidLayoutSubviews()
{
    // The page and the progress bar start below the opaque navigation bar, not under it.
    if (!m_webView)
        return;
    const auto area = view()->bounds();
    const double top = topBelowNavigationBar();
    // With an area 600 high and a top of 64 the page gets 536; an area shorter than the top gives
    // 0 instead of a negative height.
    m_webView->setFrame({ 0, top, area.width(), std::max(0.0, area.height() - top) });
    m_progressBar->setFrame({ 0, top, area.width(), m_progressBar->bounds().height() });
}

void CRVNWebViewController::viewWillAppear(bool animated)
{
    CRVNAnimatableViewController::viewWillAppear(animated);
    if (auto navigation = navigationController()) {
        auto bar = navigation->navigationBar();
        bar->setBarTintColor(gfx::Color::whiteColor());
        bar->setTranslucent(false);
    }
}

void CRVNWebViewController::loadURL(const std::string& url)
{
    // A new address starts with its full number of retries. The retry path calls the web view
    // directly and not this method, since resetting the count there would let it retry without
    // end.
    m_retryCount = 0;
    m_url = url;
    m_currentURL = url;
    if (m_webView)
        m_webView->loadURL(url);
    // Otherwise viewDidLoad loads it.
}

// Takes no arguments and depends only on the web view's current state, so it can be called after
// any event and as often as needed.
void CRVNWebViewController::updateButtons()
{
    if (!m_webView)
        return;
    m_forwardButton->setEnabled(m_webView->canGoForward());
    m_backButton->setEnabled(m_webView->canGoBack());
    if (m_webView->isLoading()) {
        m_refreshButton->setBackgroundImage(m_refreshButtonImage, ui::ControlStateNormal);
        // A fixed value, not a measured one: the bar stands here until the web view stops loading.
        m_progress = kLoadingProgress;
        // A timer left from the last idle state would otherwise hide the bar in the middle of this
        // load.
        if (m_hideTimer) {
            m_hideTimer->invalidate();
            m_hideTimer.reset();
        }
        m_progressBar->setHidden(false);
    } else {
        m_progress = kIdleProgress;
        // An earlier timer still pending fires as well: it only hides the bar again.
        std::weak_ptr<CRVNWebViewController> weak = std::static_pointer_cast<CRVNWebViewController>(shared_from_this());
        // The weak pointer keeps a pending timer from holding a closed browser in memory until it
        // fires.
        m_hideTimer = fnd::Timer::scheduledTimerWithTimeInterval(kProgressBarHideDelay, false, [weak](fnd::Timer&) {
            if (auto self = weak.lock())
                self->hideWebViewLoadingProgressBar();
        });
        m_refreshButton->setBackgroundImage(m_refreshButtonDisabledImage, ui::ControlStateNormal);
    }
    m_progressBar->setProgress(m_progress, true);
}

void CRVNWebViewController::hideWebViewLoadingProgressBar()
{
    if (!m_progressBar)
        return;
    // Back to zero while hidden, so the next load's bar climbs from 0 to 0.9 and does not drop
    // from full.
    m_progress = 0;
    m_progressBar->setProgress(m_progress, true);
    m_progressBar->setHidden(true);
}

// Asks the web view again instead of relying on the button being disabled: the method is public,
// and the history may have changed since the last updateButtons.
void CRVNWebViewController::didBackButtonClicked()
{
    if (m_webView && m_webView->canGoBack())
        m_webView->goBack();
    updateButtons();
}

void CRVNWebViewController::didForwardButtonClicked()
{
    if (m_webView && m_webView->canGoForward())
        m_webView->goForward();
    updateButtons();
}

void CRVNWebViewController::didRefreshButtonClicked()
{
    if (m_webView) {
        // The same test picks the button's picture in updateButtons.
        if (m_webView->isLoading())
            m_webView->stopLoading();
        else
            m_webView->reload();
    }
    updateButtons();
}

// The delegate comes last, after loading is stopped and the orientation is set, because it may
// take the browser off the screen in response.
void CRVNWebViewController::didCloseButtonClicked()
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

// The return value decides whether the load goes ahead. The address is recorded before the
// delegate is asked, so a refused one still becomes currentURL; an empty one leaves the previous
// value in place.
bool CRVNWebViewController::webViewShouldStartLoadWithRequest(ui::WebView&, const net::HttpRequest& request, ui::WebViewNavigationType)
{
    if (!request.url.empty())
        m_currentURL = request.url;
    auto delegate = m_delegate.lock();
    // With no delegate, or one that does not answer this operation, every load is allowed.
    if (!delegate || !delegate->answers(CRVNWebViewControllerDelegateOperation::ShouldRedirectURL))
        return true;
    return delegate->shouldRedirectURL(request);
}

void CRVNWebViewController::webViewDidFailLoadWithError(ui::WebView&, const fnd::Error& error)
{
    // The count goes from 0 to 1 and from 1 to 2 on the first two drops; at the third the test
    // fails and control falls through to the reporting below. The early return also means the
    // delegate hears nothing of a retried drop.
    if (error.code == net::kURLErrorNetworkConnectionLost && m_retryCount < kMaximumConnectionLostRetries && m_url && m_webView) {
        // The connection dropped: load the address given to loadURL again, quietly.
        ++m_retryCount;
        m_webView->loadURL(*m_url);
        return;
    }
    // Once the retries are spent a lost connection is reported like any other failure, so that an
    // owner waiting on the page (sign-in) can tell the viewer.
    if (error.domain == kWebKitErrorDomain && error.code == kWebKitErrorFrameLoadInterrupted)
        return;
    if (error.code != net::kURLErrorCancelled) {
        auto delegate = m_delegate.lock();
        // The local shared_ptr keeps the delegate alive for the whole call, even if its owner lets
        // go of it meanwhile.
        if (delegate && delegate->answers(CRVNWebViewControllerDelegateOperation::DidFailLoadWithError))
            delegate->webViewControllerDidFailLoadWithError(*this, error);
    }
    updateButtons();
}
