// A web view: loads a page through the HTTP client (or takes an HTML string with a base URL), keeps
// a back/forward history, and tells its delegate about each navigation: should-start (which may
// refuse it), did-start, did-finish, or did-fail with the error.
//
// Pages are drawn as a browser draws them (WebPage: HTML and CSS laid out at the view's width), in a
// document view inside the view's scroll view, which scrolls them. Layout runs off the main thread
// (a long page never holds up the main loop; the page shown stays until the new layout is ready).
// The images and style sheets a page names are fetched through the view's own session; did-finish
// comes once they have all arrived or failed and the page is laid out with them. A page is laid out
// anew when the view's width changes. An opaque web view shows white under a page without a
// background of its own.
//
// A person's taps: a link navigates through should-start with the link-clicked type; a form's
// submit button sends the form (form-submitted), GET as a query, POST as a form body; the page's
// text inputs are text fields over the page, so a tap makes one the first responder and the
// keyboard fills it; Return in one sends its form. The page's links and buttons are also views
// (without touches of their own, showing the element's text) so that a script or test finds and
// taps them by their visible text; a field is found by its label, placeholder or id. tapLink()
// taps a link by its href.
//
// Loads: an http(s) request goes out through the view's own net::HttpSession (raw replies). The view
// follows redirects itself: each hop is offered to should-start (navigation Other) first, and a
// refused hop ends the load quietly (no did-finish, no did-fail); a reply
// with an HTTP error status fails the load with the HTTP client's error (the page stays as it was),
// unless setReportsHTTPErrorsAsFailures(false), when it finishes and the status is read from
// response(). "about:blank" loads an empty page. Other schemes fail with kURLErrorUnsupportedURL.
// Starting a load while one runs, and stopLoading(), end the running one with kURLErrorCancelled.
// Every callback runs on the main run loop; did-finish of an HTML string comes on the next turn at
// the earliest.
//
// The script bridge: every page has a script context of its own (ScriptContext: an ECMAScript
// engine without a document or timers), made when its markup arrives; the page's inline <script>
// elements run in it in order, each under the context's time budget, before the page is laid out.
// Native code exports named functions into the page's context ("WwInterface.pause": they stay
// exported in every later page until removed), evaluates scripts in it (evaluateScript) and calls
// the functions its scripts declared (callPageFunction); callExportedFunction calls an export as
// the page's script would. A test may stand in for a page function with setPageFunction. Every
// call in either direction is in scriptCalls().
#pragma once

#include "platform/foundation/Error.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"
#include "platform/net/HttpTask.h"
#include "platform/ui/ScriptContext.h"
#include "platform/ui/View.h"
#include "platform/ui/WebPage.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace net {
class HttpSession;
}

namespace ui {

class ScrollView;
class TextField;
class WebPageView;
class WebView;

enum class WebViewNavigationType { LinkClicked = 0, FormSubmitted = 1, BackForward = 2, Reload = 3, FormResubmitted = 4, Other = 5 };

inline constexpr std::string_view kWebScriptErrorDomain = kScriptErrorDomain;
enum WebScriptErrorCode : long { kWebScriptErrorUndefinedFunction = kScriptErrorUndefinedFunction, kWebScriptErrorSyntax = kScriptErrorSyntax };

// Every operation is optional.
class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    virtual bool webViewShouldStartLoadWithRequest(WebView&, const net::HttpRequest&, WebViewNavigationType) { return true; }
    virtual void webViewDidStartLoad(WebView&) {}
    virtual void webViewDidFinishLoad(WebView&) {}
    virtual void webViewDidFailLoadWithError(WebView&, const fnd::Error&) {}
};

struct WebScriptCall {
    enum class Direction { PageToNative, NativeToPage };
    Direction direction;
    std::string function;
    nlohmann::json arguments;
    std::optional<nlohmann::json> result; // nothing when the call failed
};

class WebView : public View {
public:
    using ScriptFunction = std::function<nlohmann::json(const nlohmann::json& arguments)>;

    WebView();
    explicit WebView(const gfx::Rect& frame);
    ~WebView() override;
    static std::shared_ptr<WebView> create(const gfx::Rect& frame = {}) { return std::make_shared<WebView>(frame); }

    std::string className() const override { return "WebView"; }

    std::shared_ptr<WebViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<WebViewDelegate> delegate) { m_delegate = std::move(delegate); }

    void loadRequest(net::HttpRequest request);
    void loadURL(std::string_view url);
    void loadHTMLString(std::string html, std::string baseURL = {});
    void stopLoading();
    void reload();
    bool canGoBack() const { return m_index > 0; }
    bool canGoForward() const { return m_index >= 0 && m_index + 1 < static_cast<int>(m_history.size()); }
    void goBack();
    void goForward();
    bool isLoading() const { return m_loading; }

    // The page shown: its request, URL, title, text and links (hrefs as written in the page).
    std::optional<net::HttpRequest> request() const;
    std::string currentURL() const;
    const std::string& pageTitle() const { return m_title; }
    const std::string& html() const { return m_html; }
    const std::vector<std::string>& links() const { return m_links; }
    // The response of the last load that got one.
    const std::optional<net::HttpResponse>& response() const { return m_response; }

    // A person's tap on the link of the shown page written with this href; false when there is none.
    bool tapLink(std::string_view href);

    // The laid-out page (nothing before the first), the view that draws it, and the views standing
    // for its links, buttons (plain views) and text inputs (text fields), by element index.
    const std::shared_ptr<WebPage>& page() const { return m_page; }
    const std::shared_ptr<WebPageView>& pageView() const { return m_pageView; }
    const std::vector<std::shared_ptr<View>>& elementViews() const { return m_elementViews; }

    void layoutSubviews() override;

    bool reportsHTTPErrorsAsFailures() const { return m_reportsHTTPErrors; }
    void setReportsHTTPErrorsAsFailures(bool reports) { m_reportsHTTPErrors = reports; }
    bool scalesPageToFit() const { return m_scalesPageToFit; }
    void setScalesPageToFit(bool scales) { m_scalesPageToFit = scales; }
    net::HttpSession& session() { return *m_session; }
    const std::shared_ptr<ScrollView>& scrollView() const { return m_scrollView; }

    // The script bridge.
    void exportScriptFunction(std::string name, ScriptFunction function);
    // A removed function stays in the page as one that fails when called.
    void removeScriptFunction(const std::string& name) { m_exported.erase(name); }
    void removeAllScriptFunctions();
    bool isScriptFunctionExported(const std::string& name) const { return m_exported.contains(name); }
    // The page calls a native function.
    fnd::Result<nlohmann::json> callExportedFunction(const std::string& name, const nlohmann::json& arguments = nlohmann::json::array());
    // Stands in for a function of the page's script (tests).
    void setPageFunction(std::string name, ScriptFunction function) { m_pageFunctions[std::move(name)] = std::move(function); }
    fnd::Result<nlohmann::json> callPageFunction(const std::string& name, const nlohmann::json& arguments = nlohmann::json::array());
    // Evaluates a script in the page ("document.title" answers the page's title); answers the
    // result as text ("" for nothing or a failure), as the platform's string evaluation does.
    std::string evaluateScript(std::string_view script);
    const std::vector<WebScriptCall>& scriptCalls() const { return m_scriptCalls; }
    void clearScriptCalls() { m_scriptCalls.clear(); }
    // The time each script of this view's pages may run before it is stopped (ScriptContext's own
    // unless set), for this page and the next ones.
    void setScriptTimeBudget(std::chrono::milliseconds budget);

private:
    struct Entry {
        net::HttpRequest request;
        std::optional<std::string> html; // a page given as a string
    };
    enum class HistoryMove { Push, Stay, To };

    void navigate(Entry entry, WebViewNavigationType type, HistoryMove move, int targetIndex = -1);
    // Sends the entry's request; a redirect reply asks the delegate about its target and goes on there.
    void send(uint64_t generation, Entry entry, HistoryMove move, int targetIndex, int hops);
    void finishLoad(uint64_t generation, const Entry& entry, HistoryMove move, int targetIndex, std::string html);
    void failLoad(uint64_t generation, fnd::Error error);
    // A fresh script context for the page just arrived: the exports, then the page's scripts.
    void startPageScripts();
    ScriptContext::NativeFunction recordingExport(const std::string& name);
    void cancelRunningLoad();
    // After the page's markup arrived: lays it out and fetches what it names, then completes.
    void showPage(uint64_t generation);
    // Lays the page out again (off the main thread); `then` runs once the newest layout is shown.
    void layOutPage(std::function<void()> then);
    void fetchResources(uint64_t generation);
    void completeLoad(uint64_t generation);
    void placeElementViews();
    void pageTapped(gfx::Point point);
    void returnPressed(const TextField& field);
    std::map<size_t, std::string> fieldValues() const;
    void submit(std::optional<net::HttpRequest> request);

    class FieldDelegate;

    std::weak_ptr<WebViewDelegate> m_delegate;
    std::unique_ptr<net::HttpSession> m_session;
    std::shared_ptr<ScrollView> m_scrollView;
    std::vector<Entry> m_history;
    int m_index = -1;
    std::string m_html;
    std::string m_title;
    std::vector<std::string> m_links;
    std::optional<net::HttpResponse> m_response;
    std::optional<std::string> m_loadingURL;
    net::HttpTask m_task;
    std::shared_ptr<WebPage> m_page;
    std::shared_ptr<WebPageView> m_pageView;
    std::shared_ptr<WebPageResources> m_resources;
    std::vector<net::HttpTask> m_resourceTasks;
    size_t m_pendingResources = 0;
    int m_resourceRounds = 0;
    double m_laidOutWidth = -1;
    uint64_t m_layoutSequence = 0;
    std::function<void()> m_afterLayout;
    std::vector<std::shared_ptr<View>> m_elementViews;
    std::shared_ptr<FieldDelegate> m_fieldDelegate;
    std::map<std::string, ScriptFunction> m_exported;
    std::map<std::string, ScriptFunction> m_pageFunctions;
    std::vector<WebScriptCall> m_scriptCalls;
    std::unique_ptr<ScriptContext> m_script;
    std::optional<std::chrono::milliseconds> m_scriptBudget;
    uint64_t m_generation = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_loading = false;
    bool m_reportsHTTPErrors = true;
    bool m_scalesPageToFit = false;
};

} // namespace ui
