#include "platform/ui/WebView.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URL.h"
#include "platform/net/HttpSession.h"
#include "platform/net/RawResponseDecoder.h"
#include "platform/net/URLError.h"
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cctype>
#include <regex>

namespace ui {

namespace {

std::string decodeEntities(std::string text)
{
    static const std::pair<std::string_view, std::string_view> entities[] = {
        { "&lt;", "<" }, { "&gt;", ">" }, { "&quot;", "\"" }, { "&#39;", "'" }, { "&apos;", "'" }, { "&nbsp;", " " }, { "&amp;", "&" },
    };
    for (const auto& [entity, character] : entities) {
        for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + character.size()))
            text.replace(at, entity.size(), character);
    }
    return text;
}

std::string trimmed(std::string text)
{
    // Runs of white space become one space, as a page title shows.
    std::string out;
    bool space = false;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
            space = !out.empty();
            continue;
        }
        if (space)
            out += ' ';
        space = false;
        out += c;
    }
    return out;
}

std::string titleOf(const std::string& html)
{
    static const std::regex title(R"(<title[^>]*>([\s\S]*?)</title\s*>)", std::regex::icase);
    std::smatch match;
    if (!std::regex_search(html, match, title))
        return {};
    return decodeEntities(trimmed(match[1].str()));
}

std::vector<std::string> linksOf(const std::string& html)
{
    static const std::regex link(R"re(<a\s[^>]*?href\s*=\s*(?:"([^"]*)"|'([^']*)'))re", std::regex::icase);
    std::vector<std::string> links;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), link); it != std::sregex_iterator(); ++it)
        links.push_back(decodeEntities((*it)[1].matched ? (*it)[1].str() : (*it)[2].str()));
    return links;
}

std::string schemeOf(const std::string& url)
{
    auto parsed = fnd::URL::parse(url);
    if (!parsed || !parsed->scheme())
        return {};
    std::string scheme = *parsed->scheme();
    for (auto& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme;
}

constexpr int kMaximumRedirects = 16;

// Where a redirect reply sends the view (its "Location", resolved against the request); nothing
// for any other reply.
std::optional<std::string> redirectTarget(const net::HttpReply& reply)
{
    if (!reply.response || reply.response->statusCode < 300 || reply.response->statusCode > 399 || reply.response->statusCode == 304)
        return std::nullopt;
    auto location = reply.response->headers.value("Location");
    if (!location || location->empty())
        return std::nullopt;
    if (auto base = fnd::URL::parse(reply.request.url)) {
        if (auto resolved = fnd::URL::resolve(*location, *base))
            return resolved->absoluteString();
    }
    return location;
}

std::string resultText(const nlohmann::json& value)
{
    if (value.is_null())
        return {};
    if (value.is_string())
        return value.get<std::string>();
    return value.dump();
}

} // namespace

WebView::WebView() : WebView(gfx::Rect {}) {}

WebView::WebView(const gfx::Rect& frame) : View(frame), m_session(std::make_unique<net::HttpSession>())
{
    m_session->setResponseDecoder(std::make_shared<net::RawResponseDecoder>());
    m_scrollView = ScrollView::create(bounds());
    m_scrollView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
}

WebView::~WebView()
{
    *m_alive = false;
    m_task.cancel();
}

std::optional<net::HttpRequest> WebView::request() const
{
    if (m_index < 0)
        return {};
    return m_history[static_cast<size_t>(m_index)].request;
}

std::string WebView::currentURL() const
{
    auto current = request();
    return current ? current->url : std::string();
}

void WebView::loadRequest(net::HttpRequest request)
{
    navigate({ std::move(request), std::nullopt }, WebViewNavigationType::Other, HistoryMove::Push);
}

void WebView::loadURL(std::string_view url)
{
    net::HttpRequest request;
    request.url = std::string(url);
    loadRequest(std::move(request));
}

void WebView::loadHTMLString(std::string html, std::string baseURL)
{
    net::HttpRequest request;
    request.url = baseURL.empty() ? "about:blank" : std::move(baseURL);
    navigate({ std::move(request), std::move(html) }, WebViewNavigationType::Other, HistoryMove::Push);
}

void WebView::reload()
{
    if (m_index < 0)
        return;
    navigate(m_history[static_cast<size_t>(m_index)], WebViewNavigationType::Reload, HistoryMove::Stay);
}

void WebView::goBack()
{
    if (canGoBack())
        navigate(m_history[static_cast<size_t>(m_index - 1)], WebViewNavigationType::BackForward, HistoryMove::To, m_index - 1);
}

void WebView::goForward()
{
    if (canGoForward())
        navigate(m_history[static_cast<size_t>(m_index + 1)], WebViewNavigationType::BackForward, HistoryMove::To, m_index + 1);
}

bool WebView::tapLink(std::string_view href)
{
    if (std::find(m_links.begin(), m_links.end(), href) == m_links.end())
        return false;
    std::string base = currentURL();
    std::string target(href);
    if (auto baseURL = fnd::URL::parse(base)) {
        if (auto resolved = fnd::URL::resolve(href, *baseURL))
            target = resolved->absoluteString();
    }
    net::HttpRequest request;
    request.url = std::move(target);
    navigate({ std::move(request), std::nullopt }, WebViewNavigationType::LinkClicked, HistoryMove::Push);
    return true;
}

void WebView::cancelRunningLoad()
{
    if (!m_loading)
        return;
    ++m_generation;
    m_task.cancel();
    m_task = {};
    m_loading = false;
    auto url = std::exchange(m_loadingURL, std::nullopt).value_or(std::string());
    if (auto delegate = m_delegate.lock())
        delegate->webViewDidFailLoadWithError(*this, net::makeURLError(net::kURLErrorCancelled, url));
}

void WebView::stopLoading()
{
    cancelRunningLoad();
}

void WebView::navigate(Entry entry, WebViewNavigationType type, HistoryMove move, int targetIndex)
{
    if (auto delegate = m_delegate.lock(); delegate && !delegate->webViewShouldStartLoadWithRequest(*this, entry.request, type))
        return;
    cancelRunningLoad();
    uint64_t generation = ++m_generation;
    m_loading = true;
    m_loadingURL = entry.request.url;
    if (auto delegate = m_delegate.lock())
        delegate->webViewDidStartLoad(*this);
    if (generation != m_generation)
        return; // the delegate started another load or stopped this one

    std::weak_ptr<bool> alive = m_alive;
    if (entry.html) {
        std::string html = *entry.html;
        fnd::RunLoop::main().post([this, alive, generation, entry, move, targetIndex, html = std::move(html)]() mutable {
            if (alive.lock())
                finishLoad(generation, entry, move, targetIndex, std::move(html));
        });
        return;
    }
    std::string scheme = schemeOf(entry.request.url);
    if (entry.request.url == "about:blank") {
        fnd::RunLoop::main().post([this, alive, generation, entry, move, targetIndex] {
            if (alive.lock())
                finishLoad(generation, entry, move, targetIndex, {});
        });
        return;
    }
    if (scheme != "http" && scheme != "https") {
        auto error = net::makeURLError(scheme.empty() ? net::kURLErrorBadURL : net::kURLErrorUnsupportedURL, entry.request.url);
        fnd::RunLoop::main().post([this, alive, generation, error] {
            if (alive.lock())
                failLoad(generation, error);
        });
        return;
    }
    send(generation, std::move(entry), move, targetIndex, 0);
}

void WebView::send(uint64_t generation, Entry entry, HistoryMove move, int targetIndex, int hops)
{
    // The view follows redirects itself, so that its delegate decides on every hop.
    entry.request.followsRedirects = false;
    std::weak_ptr<bool> alive = m_alive;
    m_task = m_session->send(entry.request, [this, alive, generation, entry, move, targetIndex, hops](net::HttpReply reply) mutable {
        if (!alive.lock() || generation != m_generation)
            return; // stopped, replaced, or the view is gone
        m_task = {};
        if (reply.response)
            m_response = reply.response;
        if (auto hop = redirectTarget(reply)) {
            if (hops >= kMaximumRedirects)
                return failLoad(generation, net::makeURLError(net::kURLErrorHTTPTooManyRedirects, entry.request.url));
            const long status = reply.response->statusCode;
            entry.request.url = *hop;
            if (status != 307 && status != 308) {
                entry.request.method = "GET";
                entry.request.body.clear();
                entry.request.headers.remove("Content-Type");
            }
            auto delegate = m_delegate.lock();
            if (delegate && !delegate->webViewShouldStartLoadWithRequest(*this, entry.request, WebViewNavigationType::Other)) {
                // A refused hop ends the load quietly, as a refused navigation does.
                if (alive.lock() && generation == m_generation) {
                    m_loading = false;
                    m_loadingURL.reset();
                }
                return;
            }
            if (!alive.lock() || generation != m_generation)
                return; // the delegate started another load, stopped this one, or let the view go
            m_loadingURL = entry.request.url;
            if (schemeOf(entry.request.url) != "http" && schemeOf(entry.request.url) != "https")
                return failLoad(generation, net::makeURLError(net::kURLErrorUnsupportedURL, entry.request.url));
            return send(generation, std::move(entry), move, targetIndex, hops + 1);
        }
        bool httpError = reply.response && !reply.response->isSuccessStatus();
        if (reply.error && !(httpError && !m_reportsHTTPErrors)) {
            failLoad(generation, *reply.error);
            return;
        }
        finishLoad(generation, entry, move, targetIndex, reply.response ? reply.response->text() : std::string());
    });
}

void WebView::finishLoad(uint64_t generation, const Entry& entry, HistoryMove move, int targetIndex, std::string html)
{
    if (generation != m_generation || !m_loading)
        return;
    switch (move) {
    case HistoryMove::Push:
        if (m_index + 1 < static_cast<int>(m_history.size()))
            m_history.erase(m_history.begin() + m_index + 1, m_history.end());
        m_history.push_back(entry);
        m_index = static_cast<int>(m_history.size()) - 1;
        break;
    case HistoryMove::Stay:
        break;
    case HistoryMove::To:
        if (targetIndex >= 0 && targetIndex < static_cast<int>(m_history.size()))
            m_index = targetIndex;
        break;
    }
    m_html = std::move(html);
    m_title = titleOf(m_html);
    m_links = linksOf(m_html);
    m_loading = false;
    m_loadingURL.reset();
    if (auto delegate = m_delegate.lock())
        delegate->webViewDidFinishLoad(*this);
}

void WebView::failLoad(uint64_t generation, fnd::Error error)
{
    if (generation != m_generation || !m_loading)
        return;
    m_loading = false;
    m_loadingURL.reset();
    if (auto delegate = m_delegate.lock())
        delegate->webViewDidFailLoadWithError(*this, error);
}

// MARK: The script bridge

void WebView::exportScriptFunction(std::string name, ScriptFunction function)
{
    m_exported[std::move(name)] = std::move(function);
}

fnd::Result<nlohmann::json> WebView::callExportedFunction(const std::string& name, const nlohmann::json& arguments)
{
    m_scriptCalls.push_back({ WebScriptCall::Direction::PageToNative, name, arguments, std::nullopt });
    auto it = m_exported.find(name);
    if (it == m_exported.end())
        return fnd::Error::withDescription(kWebScriptErrorDomain, kWebScriptErrorUndefinedFunction, name + " is not a function");
    size_t record = m_scriptCalls.size() - 1;
    auto function = it->second; // the function may remove itself
    nlohmann::json result = function(arguments);
    m_scriptCalls[record].result = result;
    return result;
}

bool WebView::pageDeclaresFunction(const std::string& name) const
{
    std::string last;
    for (char c : name.substr(name.rfind('.') == std::string::npos ? 0 : name.rfind('.') + 1)) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            last += '\\'; // the name goes into a pattern
        last += c;
    }
    if (last.empty())
        return false;
    static const std::regex scripts(R"(<script[^>]*>([\s\S]*?)</script\s*>)", std::regex::icase);
    std::regex declaration("(?:function\\s+" + last + "\\s*\\(|\\b" + last + "\\s*[:=]\\s*function\\b|\\b" + last + "\\s*\\([^)]*\\)\\s*\\{)");
    for (auto it = std::sregex_iterator(m_html.begin(), m_html.end(), scripts); it != std::sregex_iterator(); ++it) {
        std::string body = (*it)[1].str();
        if (std::regex_search(body, declaration))
            return true;
    }
    return false;
}

fnd::Result<nlohmann::json> WebView::callPageFunction(const std::string& name, const nlohmann::json& arguments)
{
    m_scriptCalls.push_back({ WebScriptCall::Direction::NativeToPage, name, arguments, std::nullopt });
    size_t record = m_scriptCalls.size() - 1;
    if (auto it = m_pageFunctions.find(name); it != m_pageFunctions.end()) {
        auto function = it->second;
        nlohmann::json result = function(arguments);
        m_scriptCalls[record].result = result;
        return result;
    }
    if (pageDeclaresFunction(name)) {
        m_scriptCalls[record].result = nullptr;
        return nlohmann::json();
    }
    return fnd::Error::withDescription(kWebScriptErrorDomain, kWebScriptErrorUndefinedFunction, name + " is not a function");
}

std::string WebView::evaluateScript(std::string_view script)
{
    static const std::regex title(R"(^\s*document\.title\s*;?\s*$)");
    static const std::regex call(R"(^\s*([A-Za-z_$][\w$]*(?:\.[A-Za-z_$][\w$]*)*)\s*\(([\s\S]*)\)\s*;?\s*$)");
    std::string text(script);
    if (std::regex_match(text, title))
        return m_title;
    std::smatch match;
    if (!std::regex_match(text, match, call)) {
        m_scriptCalls.push_back({ WebScriptCall::Direction::NativeToPage, text, nlohmann::json::array(), std::nullopt });
        return {};
    }
    auto arguments = nlohmann::json::parse("[" + match[2].str() + "]", nullptr, /*allow_exceptions=*/false);
    if (arguments.is_discarded()) {
        m_scriptCalls.push_back({ WebScriptCall::Direction::NativeToPage, match[1].str(), match[2].str(), std::nullopt });
        return {};
    }
    auto result = callPageFunction(match[1].str(), arguments);
    return result.ok() ? resultText(result.value()) : std::string();
}

} // namespace ui
