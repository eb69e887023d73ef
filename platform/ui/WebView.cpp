/*
 * Loads web pages, shows them in a scroll view and carries calls between their scripts and the
 * native side. A load enters through navigate(), gets its markup from send() or from the entry
 * itself, and reaches finishLoad(), which updates the history and runs the page's scripts. After
 * that layOutPage() and fetchResources() take turns until nothing is missing or the rounds are
 * used up, and completeLoad() tells the delegate. Work that ends later carries the generation it
 * was started with and does nothing once m_generation has moved on; layouts are told apart in the
 * same way by m_layoutSequence.
 */
#include "platform/ui/WebView.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TextValues.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/WorkQueue.h"
#include "platform/net/HttpSession.h"
#include "platform/net/RawResponseDecoder.h"
#include "platform/net/URLError.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScriptContext.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/WebPageView.h"

#include <algorithm>
#include <cctype>

namespace ui {

namespace {

// Decodes in one pass and does not look again at what it has written, so "&amp;lt;" becomes "&lt;"
// and is not decoded twice. An entity outside the table, or a lone "&", is copied as it stands.
std::string decodeEntities(std::string_view text)
{
    static const std::pair<std::string_view, std::string_view> entities[] = {
        { "&lt;", "<" }, { "&gt;", ">" }, { "&quot;", "\"" }, { "&#39;", "'" }, { "&apos;", "'" }, { "&nbsp;", " " }, { "&amp;", "&" },
    };
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        // The table is searched only at a "&". No entry is the beginning of another, so their
        // order does not matter.
        const auto* entity = text[at] != '&' ? nullptr
                                             : std::find_if(std::begin(entities), std::end(entities),
                                                   [&](const auto& e) { return text.substr(at).starts_with(e.first); });
        if (entity && entity != std::end(entities)) {
            decoded += entity->second;
            at += entity->first.size();
        } else {
            decoded += text[at++];
        }
    }
    return decoded;
}

// Markup is read by hand, each character a bounded number of times: a page of any size (a title or
// a script of a megabyte) is read in time in proportion to it and without deep recursion.

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isWordCharacter(char c)
{
    // The cast matters: isalnum() is undefined for a negative value, which a byte of a UTF-8
    // sequence is where char is signed.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The first place of `word` in any case from `from` on; npos when there is none.
size_t findWord(std::string_view text, std::string_view word, size_t from)
{
    // `word` must not be empty, since its first character is read here.
    const char first = word[0];
    for (size_t at = from; at < text.size(); ++at) {
        // Setting bit 0x20 makes both cases of a letter equal ('T' 0x54 and 't' 0x74 both give
        // 0x74) and rules out places cheaply. It can also make two different characters equal, so
        // the full comparison decides.
        if ((text[at] | 0x20) == (first | 0x20) && fnd::holdsIgnoringCase(text, at, word))
            return at;
    }
    return std::string_view::npos;
}

size_t skipSpaces(std::string_view text, size_t at)
{
    while (at < text.size() && isSpace(text[at]))
        ++at;
    return at;
}

// An element's content and the place after it: from the end of the start tag "<name...>" at or
// after `from` to its end tag "</name>" (white space allowed before its ">"), the first that follows;
// attributes are the start tag's text after the name. Nothing when there is no such element.
struct Element {
    // Both are views into the markup that was searched: that string must outlive the Element and
    // stay unchanged while it is used.
    std::string_view attributes;
    std::string_view content;
    size_t end = 0;
};

// For a title element holding "Hi", with one space before the closing bracket of its end tag, the
// start tag ends at 6, the content begins at 7, the end tag is found at 9 and `end` is 18, where a
// search for the next element goes on.
std::optional<Element> elementAfter(std::string_view html, std::string_view name, size_t from)
{
    const std::string open = "<" + std::string(name);
    const std::string close = "</" + std::string(name);
    const size_t start = findWord(html, open, from);
    if (start == std::string_view::npos)
        return std::nullopt;
    const size_t tagEnd = html.find('>', start + open.size());
    if (tagEnd == std::string_view::npos)
        return std::nullopt;
    // A match that goes on with other characters, as the end tag of a longer name does, is passed
    // over and the search resumes one character on.
    for (size_t at = findWord(html, close, tagEnd + 1); at != std::string_view::npos; at = findWord(html, close, at + 1)) {
        const size_t after = skipSpaces(html, at + close.size());
        if (after < html.size() && html[after] == '>') {
            return Element { html.substr(start + open.size(), tagEnd - start - open.size()), html.substr(tagEnd + 1, at - tagEnd - 1),
                after + 1 };
        }
    }
    // Without an end tag after it, no later start tag has one either.
    return std::nullopt;
}

std::string trimmed(std::string text)
{
    // Runs of white space become one space, as a page title shows.
    std::string out;
    // Holds a space back until another character follows, so white space at the start and the end
    // is dropped: two spaces, A, a line break, B and a space give "A B".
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
    auto title = elementAfter(html, "title", 0);
    if (!title)
        return {};
    // Trimming comes before decoding, so spaces written as "&nbsp;" are kept, even side by side or
    // at the ends.
    return decodeEntities(trimmed(std::string(title->content)));
}

// The quoted "href" value of every link ("<a" and white space, then within its start tag "href",
// "=" and the value in double or single quotes, which may hold a ">").
std::vector<std::string> linksOf(const std::string& html)
{
    std::vector<std::string> links;
    bool quoteMissing[2] = { false, false }; // no such quote from then on: a value can no longer close
    for (size_t at = findWord(html, "<a", 0); at != std::string::npos; at = findWord(html, "<a", at)) {
        if (at + 2 >= html.size() || !isSpace(html[at + 2])) {
            ++at;
            continue;
        }
        // Without a ">" the start tag runs to the end of the markup.
        const size_t tagEnd = std::min(html.find('>', at + 3), html.size());
        std::optional<size_t> next;
        // The name must begin before tagEnd, but the value may run past it: with the quoted value
        // x>y, tagEnd is the ">" inside the quotes and the closing quote is found beyond it.
        for (size_t name = at + 3; name < tagEnd && !next; ++name) {
            if (!fnd::holdsIgnoringCase(html, name, "href"))
                continue;
            size_t value = skipSpaces(html, name + 4);
            if (value >= html.size() || html[value] != '=')
                continue;
            value = skipSpaces(html, value + 1);
            if (value >= html.size() || (html[value] != '"' && html[value] != '\''))
                continue;
            const int kind = html[value] == '"' ? 0 : 1;
            // Searches for a quote begin further and further on, so once one has failed, later
            // ones for the same kind would fail too. Skipping them keeps markup with many unclosed
            // values from being read to its end for each of them.
            const size_t close = quoteMissing[kind] ? std::string::npos : html.find(html[value], value + 1);
            if (close == std::string::npos) {
                quoteMissing[kind] = true;
                continue;
            }
            // Kept decoded but not resolved, which is the form tapLink() looks up.
            links.push_back(decodeEntities(std::string_view(html).substr(value + 1, close - value - 1)));
            next = close + 1;
        }
        // A start tag without a link: a later "<a" before its ">" looks at the same places.
        at = next ? *next : tagEnd;
    }
    return links;
}

// In lower case, so that callers can compare with "http" directly; empty when the text does not
// parse as a URL or has no scheme.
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

// send() counts the redirects already followed from 0, so 16 are followed and the seventeenth
// fails the load.
constexpr int kMaximumRedirects = 16;

// Where a redirect reply sends the view (its "Location", resolved against the request); nothing
// for any other reply.
std::optional<std::string> redirectTarget(const net::HttpReply& reply)
{
    // 304 lies in the range but means that a cached copy is still current; it sends the view
    // nowhere.
    if (!reply.response || reply.response->statusCode < 300 || reply.response->statusCode > 399 || reply.response->statusCode == 304)
        return std::nullopt;
    auto location = reply.response->headers.value("Location");
    if (!location || location->empty())
        return std::nullopt;
    if (auto base = fnd::URL::parse(reply.request.url)) {
        if (auto resolved = fnd::URL::resolve(*location, *base))
            return resolved->absoluteString();
    }
    // When the request's URL does not parse or the target cannot be resolved, the header is passed
    // on as received; send() still checks its scheme.
    return location;
}

// Null gives empty text, a string comes without its quotes, and any other value is written as
// JSON: the number 3 gives "3", a list of 1 and 2 gives "[1,2]".
std::string resultText(const nlohmann::json& value)
{
    if (value.is_null())
        return {};
    if (value.is_string())
        return value.get<std::string>();
    return value.dump();
}

// Stands for a link or button of the page: shows its text to the test driver and the tree dump,
// takes no touches (the page under it does).
class PageElementView : public View {
public:
    PageElementView(const gfx::Rect& frame, std::string text) : View(frame), m_text(std::move(text)) { setUserInteractionEnabled(false); }
    std::string className() const override { return "WebPageElement"; }
    std::optional<std::string> displayedText() const override { return m_text; }

private:
    std::string m_text;
};

// The most rounds of fetching a page's resources (style sheets may name further images).
constexpr int kMaxResourceRounds = 3;

} // namespace

// Brings the Return key of the page's fields to the web view. One object serves all the fields;
// returnPressed() finds out which one it was.
class WebView::FieldDelegate : public TextFieldDelegate {
public:
    explicit FieldDelegate(WebView& owner) : m_owner(owner) {}
    bool textFieldShouldReturn(TextField& field) override
    {
        m_owner.returnPressed(field);
        return true;
    }

private:
    WebView& m_owner; // the owner holds this delegate; fields hold it weakly
};

WebView::WebView() : WebView(gfx::Rect {}) {}

// The scroll view holds the page view, and the page view holds the fields and element views. The
// page view starts empty and takes its size from each finished layout.
WebView::WebView(const gfx::Rect& frame) : View(frame), m_session(std::make_unique<net::HttpSession>()), m_script(std::make_unique<ScriptContext>())
{
    m_session->setResponseDecoder(std::make_shared<net::RawResponseDecoder>());
    m_fieldDelegate = std::make_shared<FieldDelegate>(*this);
    m_scrollView = ScrollView::create(bounds());
    m_scrollView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    m_pageView = std::make_shared<WebPageView>(gfx::Rect {});
    // The tap's place is asked for in the page view's own space, which is the page's, so it can go
    // to elementAtPoint() without a correction for scrolling.
    m_pageView->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([this](GestureRecognizer& tap) {
        if (tap.state() == GestureRecognizerState::Recognized)
            pageTapped(tap.locationInView(m_pageView.get()));
    }));
    m_scrollView->addSubview(m_pageView);
    addSubview(m_scrollView);
}

// Callbacks still waiting hold m_alive weakly and find it gone once the view is destroyed. The
// requests are cancelled as well, since nothing is left to take their replies.
WebView::~WebView()
{
    *m_alive = false;
    m_task.cancel();
    for (auto& task : m_resourceTasks)
        task.cancel();
}

// m_index is negative while no page has been loaded. During a load this is still the request of
// the page shown, because the index moves in finishLoad().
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

// The markup is stored in the history entry, so reloading it or coming back to it needs no
// request. The base URL becomes the entry's URL, against which the page's links are resolved.
void WebView::loadHTMLString(std::string html, std::string baseURL)
{
    net::HttpRequest request;
    request.url = baseURL.empty() ? "about:blank" : std::move(baseURL);
    navigate({ std::move(request), std::move(html) }, WebViewNavigationType::Other, HistoryMove::Push);
}

// navigate() gets a copy of the current entry and loads it again; the history and the index stay
// as they are.
void WebView::reload()
{
    if (m_index < 0)
        return;
    navigate(m_history[static_cast<size_t>(m_index)], WebViewNavigationType::Reload, HistoryMove::Stay);
}

// The new index is passed along but not set yet, so a load that is refused or fails leaves the
// view at its present entry.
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

// `href` must equal a link's value as linksOf() read it; otherwise nothing happens and the result
// is false. True means that the link was found, even when the delegate then refuses the
// navigation.
bool WebView::tapLink(std::string_view href)
{
    if (std::find(m_links.begin(), m_links.end(), href) == m_links.end())
        return false;
    std::string target(href);
    if (m_page) {
        // The page resolves against its <base href>, when it has one.
        for (const auto& element : m_page->elements()) {
            if (element.kind == WebPageElement::Kind::Link && element.href == href) {
                target = element.url;
                break;
            }
        }
    }
    // Still as written: no page is laid out yet, the page does not list this link, or its target
    // is the same text. It is then resolved against the current URL, and stays as written if that
    // fails too.
    if (target == href) {
        if (auto baseURL = fnd::URL::parse(currentURL())) {
            if (auto resolved = fnd::URL::resolve(href, *baseURL))
                target = resolved->absoluteString();
        }
    }
    net::HttpRequest request;
    request.url = std::move(target);
    navigate({ std::move(request), std::nullopt }, WebViewNavigationType::LinkClicked, HistoryMove::Push);
    return true;
}

// Ends the running load with a cancelled error for the delegate. Without a running load it does
// nothing, so the delegate hears of a cancellation at most once per load.
void WebView::cancelRunningLoad()
{
    if (!m_loading)
        return;
    // Moved on before the tasks are cancelled, so that a reply or a posted step of this load that
    // still arrives is ignored.
    ++m_generation;
    m_task.cancel();
    m_task = {};
    for (auto& task : m_resourceTasks)
        task.cancel();
    m_resourceTasks.clear();
    m_loading = false;
    // The load's state is cleared before the delegate is called, because the delegate may start
    // the next load from that very call.
    auto url = std::exchange(m_loadingURL, std::nullopt).value_or(std::string());
    if (auto delegate = m_delegate.lock())
        delegate->webViewDidFailLoadWithError(*this, net::makeURLError(net::kURLErrorCancelled, url));
}

void WebView::stopLoading()
{
    cancelRunningLoad();
}

// The delegate is asked before the running load is touched, so a refusal leaves that load running.
// `targetIndex` counts only for HistoryMove::To, and finishLoad() is where it is used.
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
    // Markup at hand is delivered in a later turn of the main loop, so the call that started the
    // load returns before the page is finished, as it does with a network load.
    if (entry.html) {
        std::string html = *entry.html;
        fnd::RunLoop::main().post([this, alive, generation, entry, move, targetIndex, html = std::move(html)]() mutable {
            if (alive.lock())
                finishLoad(generation, entry, move, targetIndex, std::move(html));
        });
        return;
    }
    std::string scheme = schemeOf(entry.request.url);
    // Has to come before the scheme check below, which would turn this URL down. It ends in an
    // empty page.
    if (entry.request.url == "about:blank") {
        fnd::RunLoop::main().post([this, alive, generation, entry, move, targetIndex] {
            if (alive.lock())
                finishLoad(generation, entry, move, targetIndex, {});
        });
        return;
    }
    if (scheme != "http" && scheme != "https") {
        // A URL that has no scheme or does not parse is reported as bad, one with another scheme
        // as unsupported. The failure is posted, so it too arrives after the call has returned.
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
    // The callback owns a copy of the entry, so it can change the request for the next hop while
    // the history stays untouched until finishLoad().
    m_task = m_session->send(entry.request, [this, alive, generation, entry, move, targetIndex, hops](net::HttpReply reply) mutable {
        if (!alive.lock() || generation != m_generation)
            return; // stopped, replaced, or the view is gone
        m_task = {};
        // Stored for each reply that has a response, redirects and HTTP errors included; a failure
        // without a response leaves the previous one in place.
        if (reply.response)
            m_response = reply.response;
        if (auto hop = redirectTarget(reply)) {
            if (hops >= kMaximumRedirects)
                return failLoad(generation, net::makeURLError(net::kURLErrorHTTPTooManyRedirects, entry.request.url));
            const long status = reply.response->statusCode;
            entry.request.url = *hop;
            // A POST answered with 302 goes on as a GET without body or content type; after 307 or
            // 308 the method and the body are sent again unchanged.
            if (status != 307 && status != 308) {
                entry.request.method = "GET";
                entry.request.body.clear();
                entry.request.headers.remove("Content-Type");
            }
            auto delegate = m_delegate.lock();
            if (delegate && !delegate->webViewShouldStartLoadWithRequest(*this, entry.request, WebViewNavigationType::Other)) {
                // A refused hop ends the load quietly, as a refused navigation does.
                if (alive.lock() && generation == m_generation) {
                    // Cleared only while this is still the current load: the delegate may have
                    // started another one from within the call, and that state belongs to the new
                    // load.
                    m_loading = false;
                    m_loadingURL.reset();
                }
                return;
            }
            if (!alive.lock() || generation != m_generation)
                return; // the delegate started another load, stopped this one, or let the view go
            m_loadingURL = entry.request.url;
            // Checked after the delegate was asked, so the delegate sees a target of another
            // scheme and can refuse it quietly before it fails here.
            if (schemeOf(entry.request.url) != "http" && schemeOf(entry.request.url) != "https")
                return failLoad(generation, net::makeURLError(net::kURLErrorUnsupportedURL, entry.request.url));
            return send(generation, std::move(entry), move, targetIndex, hops + 1);
        }
        bool httpError = reply.response && !reply.response->isSuccessStatus();
        // An error status is a failure only when m_reportsHTTPErrors is set: with it off, a 404
        // goes on to finishLoad() and the server's own page is shown. An error without a response
        // fails in both cases.
        if (reply.error && !(httpError && !m_reportsHTTPErrors)) {
            failLoad(generation, *reply.error);
            return;
        }
        finishLoad(generation, entry, move, targetIndex, reply.response ? reply.response->text() : std::string());
    });
}

// Makes the new page the current one. The history comes first, because the layout takes its base
// URL from currentURL(). Up to here the old page, its title and its entry are untouched, so a load
// that ends early leaves them in place.
void WebView::finishLoad(uint64_t generation, const Entry& entry, HistoryMove move, int targetIndex, std::string html)
{
    if (generation != m_generation || !m_loading)
        return;
    switch (move) {
    case HistoryMove::Push:
        // Entries ahead of the current one are dropped: with A, B and C and the index at 0,
        // pushing D leaves A and D and the index at 1.
        if (m_index + 1 < static_cast<int>(m_history.size()))
            m_history.erase(m_history.begin() + m_index + 1, m_history.end());
        // After redirects the entry holds the last URL and method, so a later reload goes there
        // directly.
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
    startPageScripts();
    showPage(generation);
}

// The first layout has no resources yet, so the text can show before any image arrives. What that
// layout names is then what fetchResources() asks for.
void WebView::showPage(uint64_t generation)
{
    m_resources = std::make_shared<WebPageResources>();
    m_resourceRounds = 0;
    // A new page: new fields, scrolled to its top (below the scroll view's top inset: a bar it
    // scrolls under).
    for (auto& view : m_elementViews) {
        if (view->isFirstResponder())
            view->resignFirstResponder();
        view->removeFromSuperview();
    }
    // Emptied so that placeElementViews() makes new views even when the next page has the same
    // number and kinds of elements; text typed into the old page would otherwise carry over.
    m_elementViews.clear();
    m_scrollView->setContentOffset(m_scrollView->minimumContentOffset());
    layOutPage([this, generation] { fetchResources(generation); });
}

void WebView::layOutPage(std::function<void()> then)
{
    // Layout runs on a queue of its own, so that a long page never holds up the main loop; the
    // page shown stays until the new one is ready. Only the latest layout is shown.
    static fnd::WorkQueue* queue = new fnd::WorkQueue("web-page-layout");
    // A view without a size yet (it gets one from its screen's layout) lays out at the screen's.
    gfx::Size screen = Screen::mainScreen().bounds().size;
    gfx::Size viewport { bounds().width() >= 1 ? bounds().width() : screen.width, bounds().height() >= 1 ? bounds().height() : screen.height };
    // The view's real width, even when the screen's stands in for it, so that layoutSubviews()
    // sees a difference and lays out again once the view has a size.
    m_laidOutWidth = bounds().width();
    // A call without a next step leaves a waiting one in place. When the width changes during a
    // load, the older layout is dropped and the newer one runs the waiting step, so the load still
    // goes on.
    if (then)
        m_afterLayout = std::move(then);
    uint64_t sequence = ++m_layoutSequence;
    std::weak_ptr<bool> alive = m_alive;
    // The work gets copies of the markup and the resources, because m_resources goes on being
    // filled by replies while a layout reads its own.
    queue->asyncThenMain(
        [html = m_html, url = currentURL(), viewport, resources = std::make_shared<const WebPageResources>(*m_resources)] {
            return std::shared_ptr<WebPage>(WebPage::create(html, url, viewport, resources));
        },
        [this, alive, sequence](std::shared_ptr<WebPage> page) {
            if (!alive.lock() || sequence != m_layoutSequence)
                return;
            m_page = std::move(page);
            m_pageView->setPage(m_page);
            m_pageView->setFrame({ 0, 0, m_page->size().width, m_page->size().height });
            m_scrollView->setContentSize(m_page->size());
            placeElementViews();
            // Taken out before it runs, because the step can lead to another layout that stores a
            // step of its own.
            if (auto next = std::exchange(m_afterLayout, {}))
                next();
        });
}

// One round of fetching: asks for what the page names and does not have, and after the last answer
// lays out again, which calls this method once more. An image named by a style sheet of the first
// round is thus fetched in the second.
void WebView::fetchResources(uint64_t generation)
{
    if (generation != m_generation || !m_page)
        return;
    std::vector<std::pair<std::string, bool>> missing; // URL, style sheet
    for (const auto& url : m_page->styleSheetURLs()) {
        // Looks for the key, not the content: a resource that failed is stored empty, so it is not
        // asked for again.
        if (!m_resources->styleSheets.contains(url))
            missing.emplace_back(url, true);
    }
    for (const auto& url : m_page->imageURLs()) {
        if (!m_resources->images.contains(url))
            missing.emplace_back(url, false);
    }
    // After the third round the load completes with what has arrived, so a page that names new
    // resources after each layout still finishes.
    if (missing.empty() || m_resourceRounds >= kMaxResourceRounds) {
        completeLoad(generation);
        return;
    }
    ++m_resourceRounds;
    // Set to the full number before any request starts. Each answer takes one off, failed ones
    // too, or the load would wait forever: with three missing, the third answer starts the layout.
    m_pendingResources = missing.size();
    std::weak_ptr<bool> alive = m_alive;
    auto arrived = [this, alive, generation](const std::string& url, bool styleSheet, const net::HttpReply* reply) {
        if (!alive.lock() || generation != m_generation)
            return;
        bool ok = reply && reply->ok() && reply->response;
        if (styleSheet)
            m_resources->styleSheets[url] = ok ? reply->response->text() : std::string();
        else {
            // A failed request and data that does not decode both end as a null image, which
            // counts as fetched.
            auto image = ok ? gfx::Image::imageWithData(reply->response->body) : fnd::Result<std::shared_ptr<gfx::Image>>(std::shared_ptr<gfx::Image>());
            m_resources->images[url] = image.ok() ? image.value() : nullptr;
        }
        if (--m_pendingResources > 0)
            return;
        m_resourceTasks.clear();
        layOutPage([this, generation] { fetchResources(generation); });
    };
    for (const auto& entry : missing) {
        // Named copies: lambdas capture variables, not the names of a structured binding.
        const std::string url = entry.first;
        const bool styleSheet = entry.second;
        std::string scheme = schemeOf(url);
        if (scheme != "http" && scheme != "https") {
            // Answered in a later turn, so that the count cannot reach zero and clear
            // m_resourceTasks while this loop is still filling it.
            fnd::RunLoop::main().post([arrived, url, styleSheet] { arrived(url, styleSheet, nullptr); });
            continue;
        }
        net::HttpRequest request;
        request.url = url;
        m_resourceTasks.push_back(m_session->send(request, [arrived, url, styleSheet](net::HttpReply reply) { arrived(url, styleSheet, &reply); }));
    }
}

// m_loading is cleared before the delegate is called, so a load started from that call finds
// nothing to cancel and this one is not reported as failed after it has finished.
void WebView::completeLoad(uint64_t generation)
{
    if (generation != m_generation || !m_loading)
        return;
    m_loading = false;
    m_loadingURL.reset();
    if (auto delegate = m_delegate.lock())
        delegate->webViewDidFinishLoad(*this);
}

// Only a changed width lays the page out again; for a new height the scroll view's frame is
// enough. This layout brings no next step of its own, so after a finished load it uses the
// resources already fetched.
void WebView::layoutSubviews()
{
    m_scrollView->setFrame(bounds());
    if (m_page && bounds().width() >= 1 && bounds().width() != m_laidOutWidth)
        layOutPage({});
}

// Keeps m_elementViews[i] standing for elements()[i]. pageTapped(), fieldValues() and
// returnPressed() rely on this pairing, so each element must add exactly one view, in order.
void WebView::placeElementViews()
{
    const auto& elements = m_page->elements();
    // The same page laid out again keeps its views, and what was typed into its fields.
    bool same = elements.size() == m_elementViews.size();
    // The page counts as the same when it has as many elements as before and its text inputs stand
    // at the same places; then only the frames are updated.
    for (size_t i = 0; same && i < elements.size(); ++i)
        same = (elements[i].kind == WebPageElement::Kind::TextInput) == (std::dynamic_pointer_cast<TextField>(m_elementViews[i]) != nullptr);
    if (!same) {
        for (auto& view : m_elementViews) {
            if (view->isFirstResponder())
                view->resignFirstResponder();
            view->removeFromSuperview();
        }
        m_elementViews.clear();
    }
    for (size_t i = 0; i < elements.size(); ++i) {
        const auto& element = elements[i];
        gfx::Rect frame = element.rect;
        if (element.kind != WebPageElement::Kind::TextInput) {
            if (same) {
                m_elementViews[i]->setFrame(frame);
                continue;
            }
            auto view = std::make_shared<PageElementView>(frame, element.text);
            view->setAccessibilityIdentifier(element.identifier);
            m_elementViews.push_back(view);
            m_pageView->addSubview(view);
            continue;
        }
        // The page draws the field's box; the text field shows its text inside the border and padding.
        frame = frame.insetBy(std::min(4.0, frame.width() / 2), std::min(1.0, frame.height() / 2));
        if (same) {
            m_elementViews[i]->setFrame(frame);
            continue;
        }
        auto field = TextField::create(frame);
        field->setFont(gfx::Font::systemFontOfSize(element.fontSize));
        field->setTextColor(element.textColor);
        field->setText(element.value);
        field->setPlaceholder(element.placeholder);
        field->setSecureTextEntry(element.inputType == "password");
        if (element.inputType == "email")
            field->setKeyboardType(KeyboardType::EmailAddress);
        else if (element.inputType == "url")
            field->setKeyboardType(KeyboardType::URL);
        else if (element.inputType == "number" || element.inputType == "tel")
            field->setKeyboardType(element.inputType == "tel" ? KeyboardType::PhonePad : KeyboardType::NumbersAndPunctuation);
        field->setAccessibilityIdentifier(element.identifier);
        field->setAccessibilityLabel(element.text);
        field->setDelegate(m_fieldDelegate);
        m_elementViews.push_back(field);
        m_pageView->addSubview(field);
    }
}

// Keyed by element index, as submission() and implicitSubmission() expect; links and buttons have
// no key.
std::map<size_t, std::string> WebView::fieldValues() const
{
    std::map<size_t, std::string> values;
    for (size_t i = 0; i < m_elementViews.size(); ++i) {
        if (auto field = std::dynamic_pointer_cast<TextField>(m_elementViews[i]))
            values[i] = field->text();
    }
    return values;
}

// Does nothing while a load runs, so a second tap on a link or button neither restarts the load
// nor sends a form twice.
void WebView::pageTapped(gfx::Point point)
{
    if (!m_page || m_loading)
        return;
    auto index = m_page->elementAtPoint(point);
    if (!index) {
        // A tap beside all elements ends editing.
        for (auto& view : m_elementViews) {
            if (view->isFirstResponder())
                view->resignFirstResponder();
        }
        return;
    }
    const auto& element = m_page->elements()[*index];
    switch (element.kind) {
    case WebPageElement::Kind::Link: {
        if (schemeOf(element.url) == "javascript")
            return; // a link does not run scripts
        net::HttpRequest request;
        request.url = element.url;
        navigate({ std::move(request), std::nullopt }, WebViewNavigationType::LinkClicked, HistoryMove::Push);
        return;
    }
    case WebPageElement::Kind::Button:
        // The typed values are read here, before submit() ends editing. A button for which the
        // page gives no request does nothing.
        submit(m_page->submission(*index, fieldValues()));
        return;
    case WebPageElement::Kind::TextInput:
        if (*index < m_elementViews.size())
            m_elementViews[*index]->becomeFirstResponder();
        return;
    }
}

// Finds the element index by comparing addresses, as views and elements share their order. A field
// that is no longer among the views is not found, and nothing is sent.
void WebView::returnPressed(const TextField& field)
{
    if (!m_page || m_loading)
        return;
    for (size_t i = 0; i < m_elementViews.size(); ++i) {
        if (m_elementViews[i].get() == &field) {
            submit(m_page->implicitSubmission(i, fieldValues()));
            return;
        }
    }
}

// Editing ends before the delegate is asked, so the fields lose focus even when the navigation is
// refused.
void WebView::submit(std::optional<net::HttpRequest> request)
{
    if (!request)
        return;
    for (auto& view : m_elementViews) {
        if (view->isFirstResponder())
            view->resignFirstResponder();
    }
    navigate({ std::move(*request), std::nullopt }, WebViewNavigationType::FormSubmitted, HistoryMove::Push);
}

// Markup, title and history are left alone, so the view keeps its former page and can still reload
// it or go back.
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

ScriptContext::NativeFunction WebView::recordingExport(const std::string& name)
{
    // Looks the function up by name at each call, so exporting the name again takes effect at once
    // and a removed one throws. The call is recorded first, so calls to a removed function are
    // recorded too.
    return [this, name](const nlohmann::json& arguments) -> nlohmann::json {
        m_scriptCalls.push_back({ WebScriptCall::Direction::PageToNative, name, arguments, std::nullopt });
        // An index and not a reference, since the function may itself cause calls whose records
        // are appended and move this one in memory.
        size_t record = m_scriptCalls.size() - 1;
        auto it = m_exported.find(name);
        if (it == m_exported.end())
            throw std::runtime_error(name + " is not a function");
        auto function = it->second; // the function may remove itself
        nlohmann::json result = function(arguments);
        // Not reached when the function throws; the record then stays without a result.
        m_scriptCalls[record].result = result;
        return result;
    };
}

// Stored as well as applied, because startPageScripts() makes a new context for each page and has
// to set the budget again.
void WebView::setScriptTimeBudget(std::chrono::milliseconds budget)
{
    m_scriptBudget = budget;
    m_script->setTimeBudget(budget);
}

// A new context for each page keeps the globals of one page from the next. The exports are put in
// before any script runs, so that scripts can call them from their first line.
void WebView::startPageScripts()
{
    m_script = std::make_unique<ScriptContext>();
    if (m_scriptBudget)
        m_script->setTimeBudget(*m_scriptBudget);
    for (const auto& [name, function] : m_exported)
        m_script->exportFunction(name, recordingExport(name));
    // The page's own inline scripts, in document order; one that fails does not stop the next.
    // A script with a "src" attribute (the word "src", then "=") is not the page's own.
    auto external = [](std::string_view attributes) {
        // The character before must not be a letter, digit or underscore, so "mysrc=" does not
        // count, and neither does "src" without a "=" after it.
        for (size_t at = findWord(attributes, "src", 0); at != std::string_view::npos; at = findWord(attributes, "src", at + 1)) {
            const size_t equals = skipSpaces(attributes, at + 3);
            if ((at == 0 || !isWordCharacter(attributes[at - 1])) && equals < attributes.size() && attributes[equals] == '=')
                return true;
        }
        return false;
    };
    // The search goes on behind the end tag, so a start tag spelled out inside a script's text is
    // not taken for another script.
    for (auto script = elementAfter(m_html, "script", 0); script; script = elementAfter(m_html, "script", script->end)) {
        if (!external(script->attributes))
            (void)m_script->evaluate(std::string(script->content), "page");
    }
}

// Serves the page shown and later ones: the map supplies each new context, and the call below it
// the present one.
void WebView::exportScriptFunction(std::string name, ScriptFunction function)
{
    m_exported[name] = std::move(function);
    m_script->exportFunction(name, recordingExport(name));
}

void WebView::removeAllScriptFunctions()
{
    // A name may be a path: for "app.log" and "app.show" the global "app" is removed. This has to
    // come before the map is cleared, which holds the names.
    for (const auto& [name, function] : m_exported)
        m_script->removeGlobal(name.substr(0, name.find('.')));
    m_exported.clear();
}

fnd::Result<nlohmann::json> WebView::callExportedFunction(const std::string& name, const nlohmann::json& arguments)
{
    // As the page calls it: through the page's script context, where the export is recorded.
    if (m_exported.contains(name) && m_script->hasFunction(name)) {
        // The wrapper from recordingExport() makes the record on this path. Further down no
        // wrapper runs, so the failed call is recorded there by hand.
        auto result = m_script->callFunction(name, arguments);
        if (!result.ok())
            return result.error();
        return result.value();
    }
    m_scriptCalls.push_back({ WebScriptCall::Direction::PageToNative, name, arguments, std::nullopt });
    return fnd::Error::withDescription(kWebScriptErrorDomain, kWebScriptErrorUndefinedFunction, name + " is not a function");
}

// A function in m_pageFunctions goes before one of the same name in the page's scripts. It is
// copied before the call, so it may change that map while it runs. A failed script call keeps its
// record, without a result.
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
    auto result = m_script->callFunction(name, arguments);
    if (result.ok())
        m_scriptCalls[record].result = result.value();
    return result;
}

// Empty text stands for a failed script as well as for a null result; the caller cannot tell them
// apart.
std::string WebView::evaluateScript(std::string_view script)
{
    std::string text(script);
    // Without the white space around it and one ";" at its end.
    std::string_view statement(text);
    statement.remove_prefix(skipSpaces(statement, 0));
    auto dropTrailingSpaces = [](std::string_view& part) {
        while (!part.empty() && isSpace(part.back()))
            part.remove_suffix(1);
    };
    dropTrailingSpaces(statement);
    if (statement.ends_with(';')) {
        statement.remove_suffix(1);
        dropTrailingSpaces(statement);
    }
    if (statement == "document.title")
        return m_title; // the one piece of the document a script reads
    // One call with JSON arguments ("name.path(arguments)") is recorded as a call of that page function.
    auto identifierStart = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$'; };
    size_t at = 0;
    // Reads a dotted name. A dot is taken only when an identifier follows it, so for "app.show(1)"
    // `at` stops at 8, on the bracket.
    while (at < statement.size() && identifierStart(statement[at])) {
        ++at;
        while (at < statement.size() && (isWordCharacter(statement[at]) || statement[at] == '$'))
            ++at;
        if (at + 1 < statement.size() && statement[at] == '.' && identifierStart(statement[at + 1]))
            ++at;
        else
            break;
    }
    const std::string_view name = statement.substr(0, at);
    const size_t open = skipSpaces(statement, at);
    if (!name.empty() && open < statement.size() && statement[open] == '(' && statement.back() == ')' && statement.size() - 1 > open) {
        // For "app.show(1)" `open` is 8, and the one character between the brackets parses as the
        // list [1]. "f(1)+g(2)" also ends in a bracket but would give [1)+g(2], which is not JSON,
        // so it is run as a script below, as is "f(x)".
        auto arguments = nlohmann::json::parse("[" + std::string(statement.substr(open + 1, statement.size() - open - 2)) + "]", nullptr,
            /*allow_exceptions=*/false);
        if (!arguments.is_discarded()) {
            auto result = callPageFunction(std::string(name), arguments);
            return result.ok() ? resultText(result.value()) : std::string();
        }
    }
    // Recorded with the whole text as its name and no arguments. The text is run as given,
    // including the white space and semicolon left out above.
    m_scriptCalls.push_back({ WebScriptCall::Direction::NativeToPage, text, nlohmann::json::array(), std::nullopt });
    size_t record = m_scriptCalls.size() - 1;
    auto result = m_script->evaluate(text, "evaluateScript");
    if (!result.ok())
        return {};
    m_scriptCalls[record].result = result.value();
    return resultText(result.value());
}

} // namespace ui
