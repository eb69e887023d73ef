/*
 * Runs one overlay page at a time in a web view and connects it to the player. startApplication
 * drops the previous interface, keeps the player, media id and completion, then loads the URL; a
 * finished load with a status below 400 leads to startCommunication, which exports the interface's
 * functions to the page. A failed load or a stop drops the interface again. The key-values for ad
 * requests do not depend on the page: they come from the stored reduced-ads record.
 */
#include "playback/Watchwith.h"

#include "playback/CommercialBreakPattern.h"
#include "playback/JSInterface.h"
#include "playback/WwUIWebView.h"
#include "platform/graphics/Color.h"
#include "platform/ui/ScrollView.h"

#include <chrono>

namespace {

constexpr auto kPageTimeout = std::chrono::seconds(60);

} // namespace

Watchwith& Watchwith::sharedInstance()
{
    static std::shared_ptr<Watchwith> instance = create(); // lives for the process
    return *instance;
}

std::shared_ptr<Watchwith> Watchwith::create()
{
    std::shared_ptr<Watchwith> client(new Watchwith);
    // Has to run once the shared pointer owns the object: inside the constructor weak_from_this is
    // empty, and the web view would get no delegate.
    client->initializeWebView();
    return client;
}

void Watchwith::initializeWebView()
{
    m_webView = std::make_shared<WwUIWebView>(gfx::Rect {});
    m_webView->setOpaque(false);
    m_webView->setBackgroundColor(gfx::Color::clear());
    m_webView->scrollView()->setBounces(false);
    // The page's status decides (below 400 runs the page), so an error status finishes the load.
    m_webView->setReportsHTTPErrorsAsFailures(false);
    m_webView->setDelegate(weak_from_this());
}

void Watchwith::startApplication(std::string_view url, std::weak_ptr<av::Player> player, std::string mediaId, Completion completion)
{
    if (!m_webView)
        initializeWebView();
    // startCommunication keeps an existing interface, so without this the new page would be given
    // the former player and media id.
    dropInterface();
    m_player = std::move(player);
    m_mediaId = std::move(mediaId);
    m_onCompletion = std::move(completion);
    loadUrl(url);
}

void Watchwith::loadUrl(std::string_view url)
{
    net::HttpRequest request;
    request.url = std::string(url);
    request.timeout = kPageTimeout;
    m_webView->loadRequest(std::move(request));
}

void Watchwith::stopApplication()
{
    if (m_webView) {
        m_webView->loadURL("about:blank");
        dropInterface();
    }
    // Once cleared, a finish of "about:blank" that arrives later is not reported to the caller.
    m_onCompletion = nullptr;
    updateReducedAdsState();
}

void Watchwith::updateControlVisibility(bool visible)
{
    if (m_webView)
        (void)m_webView->evaluateScript(createJavascriptString("playerBuiltInControl", visible));
}

std::string Watchwith::createJavascriptString(std::string_view functionName, bool parameter)
{
    return "WNG." + std::string(functionName) + "(" + (parameter ? "true" : "false") + ");";
}

std::map<std::string, std::string> Watchwith::getFreewheelContext(const std::optional<std::string>& pattern, bool exclusion) const
{
    // One record serves the group, the ad state and the pattern, so the three values agree with
    // each other.
    auto state = getReducedAdsState();
    std::map<std::string, std::string> context;
    if (state->group())
        context["t_grp"] = *state->group();
    if (auto reduced = state->adStateString())
        context["reduced"] = *reduced;
    if (auto cbp = CommercialBreakPattern::determineCbp(pattern, exclusion, *state); !cbp.empty())
        context["cbp"] = cbp;
    return context;
}

void Watchwith::webViewDidFinishLoad(ui::WebView& webView)
{
    // A page shown by the web view itself (about:blank, a page given as text) has no response.
    long status = 0;
    const auto& response = webView.response();
    const std::string url = webView.currentURL();
    if (response && (url.starts_with("http://") || url.starts_with("https://")))
        status = response->statusCode;
    // A status of 0, left when no HTTP response applies, counts as success.
    if (status < 400) {
        startCommunication();
        if (m_onCompletion)
            m_onCompletion(std::nullopt);
        return;
    }
    // The response is present here, because a status of 400 or more can only have been taken from
    // it.
    nlohmann::json responseInfo = { { "statusCode", status }, { "URL", response->url } };
    webViewDidFailLoadWithError(webView, fnd::Error(kWatchwithHTTPErrorDomain, status, { { "response", responseInfo } }));
}

void Watchwith::webViewDidFailLoadWithError(ui::WebView&, const fnd::Error& error)
{
    dropInterface();
    if (m_onCompletion)
        m_onCompletion(error);
}

void Watchwith::startCommunication()
{
    if (m_jsInterface)
        return;
    m_jsInterface = std::make_shared<JSInterface>(m_player, m_mediaId);
    for (std::string_view name : JSInterface::exportedFunctionNames()) {
        // The exported name is dotted, such as "WwInterface.pause". Each function shares ownership
        // of the interface; the name is captured as a view, so its text must outlive the export.
        m_webView->exportScriptFunction(std::string(kWatchwithInterfaceName) + "." + std::string(name),
            [interface = m_jsInterface, name](const nlohmann::json& arguments) { return interface->call(name, arguments); });
    }
    m_webView->setActiveAreaChecker(m_jsInterface);
}

void Watchwith::dropInterface()
{
    // The page no longer reaches the player through it; the next page gets a fresh one.
    if (m_jsInterface)
        m_webView->removeAllScriptFunctions();
    m_jsInterface.reset();
}

