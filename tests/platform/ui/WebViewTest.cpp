/*
 * Drives WebView against a local HTTP server and checks navigation, page scripts, drawing, forms
 * and relayout. WebViewTest holds the run loop, the server, a web view and a delegate that writes
 * each callback down as text, so a whole navigation can be compared as one list of events. Loading
 * is asynchronous: a test starts a load, turns the loop until the view is no longer loading, and
 * then reads the events, the page and the requests the server saw. Tests that draw or touch a page
 * put a web view in a window through ShownWebView or by hand, because the application and screen
 * objects are shared and must be reset first.
 */
#include "support/TestHttpServer.h"

#include "platform/foundation/ManualRunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/net/URLError.h"
#include "platform/ui/Application.h"
#include "platform/ui/ListTestDriver.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenDisplay.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/WebPageView.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace ui;

namespace {

// Keeps the callbacks in the order they came, so a test can check both which ones fired and which
// did not. Tests clear the list before the step they care about.
class RecordingWebDelegate : public WebViewDelegate {
public:
    bool webViewShouldStartLoadWithRequest(WebView&, const net::HttpRequest& request, WebViewNavigationType type) override
    {
        // The navigation type is written as its number. In these tests 0 is a link tap, 1 a form,
        // 2 going back, 3 a reload and 5 a load from code or a redirect hop.
        events.push_back("shouldStart " + request.url + " " + std::to_string(static_cast<int>(type)));
        // Refuses an address that contains the refused text anywhere. An empty text is found in
        // every string, so without the second condition the default would refuse every load.
        return request.url.find(refused) == std::string::npos || refused.empty();
    }
    void webViewDidStartLoad(WebView&) override { events.push_back("didStart"); }
    void webViewDidFinishLoad(WebView& webView) override { events.push_back("didFinish " + webView.pageTitle()); }
    void webViewDidFailLoadWithError(WebView&, const fnd::Error& error) override
    {
        // The list of events gets only the code; the full error is kept beside it for tests that
        // check its domain.
        events.push_back("didFail " + std::to_string(error.code));
        errors.push_back(error);
    }

    std::vector<std::string> events;
    std::vector<fnd::Error> errors;
    std::string refused;
};

class WebViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The title has outer spaces, a double space and an entity, and the links use both kinds
        // of quotes, so the tests can see how each is read. The script declares the function that
        // the bridge test calls.
        server.reply("GET", "/home", qmtest::TestHttpReply::text(
            "<html><head><title> Quillmere  &amp; Friends </title></head><body>"
            "<a href=\"/about\">About</a> <a href='next?page=2'>Next</a> <a href=\"quillmere://show/12\">Show</a>"
            "<script>var WNG = { playerBuiltInControl: function(visible) {} };</script></body></html>", "text/html"));
        server.reply("GET", "/about", qmtest::TestHttpReply::text("<title>About</title>", "text/html"));
        server.reply("GET", "/next", qmtest::TestHttpReply::text("<title>Page two</title>", "text/html"));
        webView->setDelegate(delegate);
    }

    // Returns when the load has ended, whether it finished, failed or was refused, so callers must
    // look at the events to learn which. The assertion ends only this helper and not the test that
    // called it.
    void load(const std::string& path)
    {
        webView->loadURL(server.url(path));
        ASSERT_TRUE(loop.runUntil([&] { return !webView->isLoading(); }));
    }

    // The order of these members matters: the loop is built first and destroyed last, so it is
    // there for as long as the server and the web view are.
    fnd::testing::ManualRunLoop loop;
    qmtest::TestHttpServer server;
    std::shared_ptr<WebView> webView = WebView::create({ 0, 0, 375, 600 });
    std::shared_ptr<RecordingWebDelegate> delegate = std::make_shared<RecordingWebDelegate>();
};

using Events = std::vector<std::string>;

TEST_F(WebViewTest, LoadsAPageThroughTheHttpClientAndReadsItsTitleAndLinks)
{
    webView->loadURL(server.url("/home"));
    // The load is still pending here because the loop has not turned yet; this is why the test
    // does not use the load helper.
    EXPECT_TRUE(webView->isLoading());
    ASSERT_TRUE(loop.runUntil([&] { return !webView->isLoading(); }));
    // The title arrives trimmed, with the double space made one and the entity decoded.
    EXPECT_EQ(delegate->events, (Events { "shouldStart " + server.url("/home") + " 5", "didStart", "didFinish Quillmere & Friends" }));
    EXPECT_EQ(webView->currentURL(), server.url("/home"));
    // Links are given as the page wrote them, and are resolved against the page's address only
    // when they are followed.
    EXPECT_EQ(webView->links(), (std::vector<std::string> { "/about", "next?page=2", "quillmere://show/12" }));
    EXPECT_EQ(webView->response()->statusCode, 200);
    EXPECT_EQ(server.lastRequest("/home").method, "GET");
}

TEST_F(WebViewTest, ALinkTapGoesThroughShouldStartWhichMayRefuseIt)
{
    load("/home");
    delegate->events.clear();
    delegate->refused = "quillmere://";
    std::string error;
    ASSERT_TRUE(listdriver::tapLink(*webView, "quillmere://show/12", &error)) << error;
    // Gives a load that was started by mistake the chance to show itself before the events are
    // compared.
    loop.runUntilIdle();
    // Refused: nothing starts, the page stays.
    EXPECT_EQ(delegate->events, (Events { "shouldStart quillmere://show/12 0" }));
    EXPECT_EQ(webView->pageTitle(), "Quillmere & Friends");
    EXPECT_FALSE(webView->isLoading());

    // Allowed: resolved against the page's address.
    delegate->events.clear();
    ASSERT_TRUE(listdriver::tapLink(*webView, "next?page=2", &error)) << error;
    ASSERT_TRUE(loop.runUntil([&] { return !webView->isLoading(); }));
    EXPECT_EQ(delegate->events, (Events { "shouldStart " + server.url("/next?page=2") + " 0", "didStart", "didFinish Page two" }));
    // The server finds its reply by the path alone and keeps the query apart, so /next answers
    // although the link carries "page=2".
    EXPECT_EQ(server.lastRequest("/next").query, "page=2");

    // The page is now the second one, which has no links at all, so the tap fails with an
    // explanation and no navigation.
    EXPECT_FALSE(listdriver::tapLink(*webView, "/nowhere", &error));
    EXPECT_NE(error.find("no link"), std::string::npos);
}

// The view follows redirects itself: every hop is offered to should-start (navigation Other), and
// a refused hop ends the load without a finish or a failure.
TEST_F(WebViewTest, RedirectHopsEachAskShouldStartAndARefusedHopEndsTheLoadQuietly)
{
    // The first hop gives a path and the second a full address, so both ways of naming a redirect
    // target are followed.
    server.reply("GET", "/first", qmtest::TestHttpReply::redirect("/second"));
    server.reply("GET", "/second", qmtest::TestHttpReply::redirect(server.url("/about")));
    server.reply("GET", "/away", qmtest::TestHttpReply::redirect("quillmere-tvprovider://signed-in"));
    webView->loadURL(server.url("/first"));
    ASSERT_TRUE(loop.runUntil([&] { return !webView->isLoading(); }));
    // The load starts and finishes once although it took three requests; only the question to the
    // delegate is repeated for each hop.
    EXPECT_EQ(delegate->events, (Events { "shouldStart " + server.url("/first") + " 5", "didStart", "shouldStart " + server.url("/second") + " 5",
                                    "shouldStart " + server.url("/about") + " 5", "didFinish About" }));
    EXPECT_EQ(webView->currentURL(), server.url("/about"));

    delegate->events.clear();
    delegate->refused = "quillmere-tvprovider://";
    webView->loadURL(server.url("/away"));
    ASSERT_TRUE(loop.runUntil([&] { return !webView->isLoading(); }));
    loop.runUntilIdle();
    EXPECT_EQ(delegate->events, (Events { "shouldStart " + server.url("/away") + " 5", "didStart", "shouldStart quillmere-tvprovider://signed-in 5" }));
    EXPECT_EQ(webView->pageTitle(), "About");
    // The requests are /first, /second, /about and /away. The refused hop goes to another scheme
    // and sends nothing.
    EXPECT_EQ(server.requestCount(), 4u);
}

TEST_F(WebViewTest, ANotFoundPageFailsTheLoadWithTheStatusAndKeepsThePageShown)
{
    load("/home");
    delegate->events.clear();
    // No reply was set up for this path, so the server answers 404, which the view reports as
    // error -1011.
    load("/missing");
    EXPECT_EQ(delegate->events, (Events { "shouldStart " + server.url("/missing") + " 5", "didStart", "didFail -1011" }));
    ASSERT_EQ(delegate->errors.size(), 1u);
    EXPECT_EQ(delegate->errors[0].domain, fnd::kURLErrorDomain);
    // The response is that of the failed load, while the title and the current address below still
    // belong to the page that stays on show.
    EXPECT_EQ(webView->response()->statusCode, 404);
    EXPECT_EQ(webView->pageTitle(), "Quillmere & Friends");
    EXPECT_EQ(webView->currentURL(), server.url("/home"));

    // A caller that reads the status itself can have such pages finish instead.
    webView->setReportsHTTPErrorsAsFailures(false);
    load("/missing");
    // The text after the event name is the title, and it is empty because the error page has none.
    EXPECT_EQ(delegate->events.back(), "didFinish ");
    EXPECT_EQ(webView->response()->statusCode, 404);
}

TEST_F(WebViewTest, AnUnreachableServerAndAnUnknownSchemeFailTheLoad)
{
    // The address is still well formed after the server stops, so the failure comes from
    // connecting and not from reading the address.
    server.stop();
    load("/home");
    ASSERT_EQ(delegate->errors.size(), 1u);
    EXPECT_EQ(delegate->errors[0].code, net::kURLErrorCannotConnectToHost);
    // An unknown scheme fails without any server, so turning the loop until it is idle is enough
    // to see the error.
    webView->loadURL("gopher://example/");
    loop.runUntilIdle();
    ASSERT_EQ(delegate->errors.size(), 2u);
    EXPECT_EQ(delegate->errors[1].code, net::kURLErrorUnsupportedURL);
}

TEST_F(WebViewTest, BackForwardReloadAndStop)
{
    load("/home");
    load("/about");
    EXPECT_TRUE(webView->canGoBack());
    EXPECT_FALSE(webView->canGoForward());
    webView->goBack();
    ASSERT_TRUE(loop.runUntil([&] { return !webView->isLoading(); }));
    EXPECT_EQ(webView->pageTitle(), "Quillmere & Friends");
    EXPECT_TRUE(webView->canGoForward());
    // Searched for anywhere in the list, because the events of the two earlier loads come before
    // it. Type 2 sets this load of /home apart from the first one.
    EXPECT_NE(delegate->events.end(), std::find(delegate->events.begin(), delegate->events.end(), "shouldStart " + server.url("/home") + " 2"));
    webView->goForward();
    ASSERT_TRUE(loop.runUntil([&] { return !webView->isLoading(); }));
    EXPECT_EQ(webView->pageTitle(), "About");

    size_t before = server.requestCount();
    webView->reload();
    ASSERT_TRUE(loop.runUntil([&] { return !webView->isLoading(); }));
    // Exactly one more request shows that a reload goes to the server again instead of reusing the
    // page it has.
    EXPECT_EQ(server.requestCount(), before + 1);
    // A successful load ends the list with three events, the question, the start and the finish,
    // so the third from the end is the question for this reload.
    EXPECT_EQ(delegate->events[delegate->events.size() - 3], "shouldStart " + server.url("/about") + " 3");

    // A page that never answers can be stopped: the load ends as cancelled.
    qmtest::TestHttpReply never;
    never.neverAnswers = true;
    server.reply("GET", "/slow", never);
    webView->loadURL(server.url("/slow"));
    EXPECT_TRUE(webView->isLoading());
    // Takes effect before it returns: the next lines see the view idle and the cancelled error
    // recorded without a turn of the loop. The page shown before stays.
    webView->stopLoading();
    EXPECT_FALSE(webView->isLoading());
    EXPECT_EQ(delegate->errors.back().code, net::kURLErrorCancelled);
    EXPECT_EQ(webView->pageTitle(), "About");
    server.stop();
}

TEST_F(WebViewTest, HtmlStringsLoadWithTheirBaseURL)
{
    // A string goes the same way as a fetched page, with the base address offered to the delegate,
    // and it finishes only once the loop turns.
    webView->loadHTMLString("<title>Help</title><a href=\"faq\">FAQ</a>", server.url("/help/"));
    EXPECT_TRUE(webView->isLoading());
    loop.runUntilIdle();
    EXPECT_EQ(delegate->events, (Events { "shouldStart " + server.url("/help/") + " 5", "didStart", "didFinish Help" }));
    ASSERT_TRUE(webView->tapLink("faq"));
    // Checked straight after the tap: the delegate is asked and the start reported before tapLink
    // returns, so these are the last two events.
    EXPECT_EQ(delegate->events.back(), "didStart");
    EXPECT_EQ(delegate->events[delegate->events.size() - 2], "shouldStart " + server.url("/help/faq") + " 0");
}

TEST_F(WebViewTest, TheScriptBridgeCallsBothWaysAndRecordsEveryCall)
{
    // Before any page: calling into the page has no effect.
    EXPECT_EQ(webView->evaluateScript("WNG.playerBuiltInControl(true);"), "");
    load("/home");

    double currentTime = 12.5;
    // Captures the variable by reference, so the function answers with the value it has at the
    // time of the call.
    webView->exportScriptFunction("WwInterface.getCurrentTime", [&](const nlohmann::json&) { return nlohmann::json(currentTime); });
    // Stands in for a script on the page calling the exported function, so it is recorded as going
    // from the page to native code.
    auto time = webView->callExportedFunction("WwInterface.getCurrentTime");
    ASSERT_TRUE(time.ok());
    EXPECT_EQ(time.value(), 12.5);
    auto missing = webView->callExportedFunction("WwInterface.nothing", { 1 });
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, kWebScriptErrorUndefinedFunction);

    // The page declares playerBuiltInControl: the call goes through and answers nothing.
    EXPECT_EQ(webView->evaluateScript("WNG.playerBuiltInControl(false);"), "");
    std::vector<nlohmann::json> received;
    // Takes the place of the function that the page declared. From here the same script call
    // reaches this code and returns "ok", where the page's own function returned nothing.
    webView->setPageFunction("WNG.playerBuiltInControl", [&](const nlohmann::json& arguments) {
        received.push_back(arguments);
        return nlohmann::json("ok");
    });
    EXPECT_EQ(webView->evaluateScript("WNG.playerBuiltInControl(true);"), "ok");
    EXPECT_EQ(received, (std::vector<nlohmann::json> { nlohmann::json::array({ true }) }));
    EXPECT_EQ(webView->evaluateScript("document.title"), "Quillmere & Friends");
    EXPECT_FALSE(webView->callPageFunction("WNG.undeclared").ok());

    const auto& calls = webView->scriptCalls();
    // The six are the call before any page, the two exported calls, the two calls of
    // playerBuiltInControl and the undeclared one. Reading document.title is not a function call
    // and is not listed.
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[0].direction, WebScriptCall::Direction::NativeToPage);
    EXPECT_FALSE(calls[0].result); // no page yet: nothing declared it
    EXPECT_EQ(calls[1].direction, WebScriptCall::Direction::PageToNative);
    EXPECT_EQ(calls[1].function, "WwInterface.getCurrentTime");
    EXPECT_EQ(calls[1].result, nlohmann::json(12.5));
    EXPECT_FALSE(calls[2].result);
    // A function that ran and returned nothing is recorded with a JSON null, which differs from
    // the calls above that have no result because no function was found.
    EXPECT_EQ(calls[3].result, nlohmann::json(nullptr));
    EXPECT_EQ(calls[4].arguments, nlohmann::json::array({ true }));
    EXPECT_EQ(calls[5].function, "WNG.undeclared");
}

// MARK: Pages drawn and touched

// A window on screen holding a web view of its size, for drawing and for the test driver.
struct ShownWebView {
    // Resets the shared application before making the window, so no window from an earlier test is
    // left to receive touches. The web view goes into the root controller's view, which needs the
    // controller to be set first.
    explicit ShownWebView(gfx::Size size, std::shared_ptr<WebViewDelegate> delegate)
    {
        Application::sharedApplication().reset();
        window = Window::create({ 0, 0, size.width, size.height });
        window->setRootViewController(std::make_shared<ViewController>());
        window->makeKeyAndVisible();
        web = WebView::create({ 0, 0, size.width, size.height });
        web->setDelegate(delegate);
        window->rootViewController()->view()->addSubview(web);
    }
    // Resets the application again so that this window does not stay on show for the tests that
    // follow.
    ~ShownWebView() { Application::sharedApplication().reset(); }

    std::shared_ptr<Window> window;
    std::shared_ptr<WebView> web;
};

// Counts the pixels in a rectangle that pass the test, leaving out its right and bottom edges. It
// uses points as pixel positions, which holds only for images drawn at scale 1, and the rectangle
// should lie inside the image.
template<typename Predicate>
int countPixels(const gfx::Image& image, const gfx::Rect& rect, Predicate predicate)
{
    int count = 0;
    for (int y = static_cast<int>(rect.minY()); y < static_cast<int>(rect.maxY()); ++y) {
        for (int x = static_cast<int>(rect.minX()); x < static_cast<int>(rect.maxX()); ++x)
            count += predicate(image.pixelAt(x, y));
    }
    return count;
}

// Pure blue adds up to 1.0 and would pass the brightness limit of 1.2, so red and blue must also
// be close together. This keeps the blue link from counting as dark text.
bool isDark(gfx::Color c) { return c.red + c.green + c.blue < 1.2 && std::abs(c.red - c.blue) < 0.2 && c.alpha > 0.9; }
bool isBlue(gfx::Color c) { return c.blue > 0.6 && c.red < 0.4 && c.green < 0.4; }
bool isRed(gfx::Color c) { return c.red > 0.9 && c.green < 0.1 && c.blue < 0.1; }
bool isWhite(gfx::Color c) { return c.red > 0.98 && c.green > 0.98 && c.blue > 0.98; }

TEST_F(WebViewTest, APageIsDrawnWhereItsLayoutPutsItAtThePhoneAndTabletWidths)
{
    // A plain red picture is encoded here, so the test needs no image file and its colour is known
    // exactly.
    auto red = gfx::Image::imageWithColor(gfx::Color::rgb255(255, 0, 0), { 100, 50 })->pngData();
    ASSERT_TRUE(red.ok());
    server.reply("GET", "/red.png", qmtest::TestHttpReply::text(red.value(), "image/png"));
    server.reply("GET", "/broken.png", qmtest::TestHttpReply::text("not an image", "image/png"));
    // The fixed heights put every band at a known place: the heading at 0 to 40, the paragraph to
    // 60, the link to 90, the images to 150 and the green block to 2150. The checks below rely on
    // these numbers.
    server.reply("GET", "/page", qmtest::TestHttpReply::text(R"html(<html><head><title>Legal</title>
<style>body { margin: 0; font-family: sans-serif } h1 { margin: 0; height: 40px; font-size: 32px; line-height: 40px }
a.policy { color: #0000ff; font-size: 20px }</style></head><body>
<h1>Quillmere Legal</h1>
<p style="margin: 0; height: 20px; line-height: 20px">A paragraph of text for the viewer.</p>
<div style="height: 30px"><a class="policy" href="/privacy">Privacy Policy</a></div>
<div style="text-align: right; height: 60px"><img src="red.png" width="100" height="50"><img src="/broken.png" width="20" height="20"></div>
<div style="height: 2000px; background-color: #00ff00"></div>
</body></html>)html", "text/html"));

    for (double width : { 375.0, 1024.0 }) {
        SCOPED_TRACE(width);
        ShownWebView shown({ width, 600 }, delegate);
        // The delegate is shared by both widths, so the events of the first pass are dropped
        // before the second.
        delegate->events.clear();
        shown.web->loadURL(server.url("/page"));
        ASSERT_TRUE(loop.runUntil([&] { return !shown.web->isLoading(); }));
        // did-finish comes once the images have arrived (or failed).
        EXPECT_EQ(delegate->events.back(), "didFinish Legal");
        EXPECT_EQ(server.lastRequest("/red.png").method, "GET");
        ASSERT_TRUE(shown.web->page());
        EXPECT_EQ(shown.web->page()->size().width, width);
        // The scroll view must cover the whole page, which is far taller than the 600 points of
        // the view.
        EXPECT_EQ(shown.web->scrollView()->contentSize().height, shown.web->page()->size().height);
        EXPECT_GT(shown.web->page()->size().height, 2000);

        auto image = ui::ViewRenderer::imageOfView(*shown.window, 1);
        EXPECT_GT(countPixels(*image, { 0, 0, 300, 40 }, isDark), 300) << "the heading";
        // Together with the check for dark pixels in the link's band, this shows that the link's
        // colour stays on the link and does not reach the text above it.
        EXPECT_EQ(countPixels(*image, { 0, 40, width, 20 }, isBlue), 0);
        EXPECT_GT(countPixels(*image, { 0, 40, 300, 20 }, isDark), 100) << "the paragraph";
        EXPECT_GT(countPixels(*image, { 0, 64, 150, 26 }, isBlue), 100) << "the styled link";
        EXPECT_EQ(countPixels(*image, { 0, 64, 150, 26 }, isDark), 0);
        // The image at the right edge of the page's width, the failed one as nothing.
        EXPECT_TRUE(isRed(image->colorAtPoint({ width - 70, 115 })));
        // The images stand side by side at the right edge and take 120 points: the red one from
        // width - 120 to width - 20, the broken one in the last 20. This point lies in the broken
        // one's place, and the next lies left of both.
        EXPECT_TRUE(isWhite(image->colorAtPoint({ width - 10, 115 })));
        EXPECT_TRUE(isWhite(image->colorAtPoint({ width - 130, 115 })));
        EXPECT_TRUE(image->colorAtPoint({ 10, 400 }).green > 0.9);

        // Scrolling moves the page in the view.
        shown.web->scrollView()->setContentOffset({ 0, 150 });
        // With the page moved up by 150, the green block starts at the top of the view, at a point
        // where the heading was before.
        image = ui::ViewRenderer::imageOfView(*shown.window, 1);
        EXPECT_TRUE(image->colorAtPoint({ 10, 10 }).green > 0.9);
    }
}

TEST_F(WebViewTest, AFormFilledByTypingIsPostedByItsSubmitButtonAsAFormSubmission)
{
    // Holds one control for each rule of submission: a hidden value, a label tied by id, a label
    // around its field, a ticked and an unticked box, and two submit buttons with the same name.
    server.reply("GET", "/signin", qmtest::TestHttpReply::text(R"html(<html><body>
<form method="post" action="/session?provider=demo">
  <input type="hidden" name="token" value="t-1">
  <label for="user">User name</label> <input id="user" name="username" type="text">
  <label>Password <input name="password" type="password"></label>
  <input type="checkbox" name="remember" value="yes" checked>
  <input type="checkbox" name="news">
  <input type="submit" name="action" value="Sign in">
  <input type="submit" name="action" value="Cancel">
</form></body></html>)html", "text/html"));
    server.reply("POST", "/session", qmtest::TestHttpReply::text("<title>Welcome</title>", "text/html"));
    ShownWebView shown({ 375, 667 }, delegate);
    shown.web->loadURL(server.url("/signin"));
    ASSERT_TRUE(loop.runUntil([&] { return !shown.web->isLoading(); }));

    // The fields are found by their labels; typing goes through the keyboard as a person's.
    auto user = std::dynamic_pointer_cast<TextField>(TestDriver::findViewWithText("User name"));
    // Found through the label that wraps the field, while the user name above is tied to its label
    // by id. A null result would mean that the control is not a TextField.
    auto password = std::dynamic_pointer_cast<TextField>(TestDriver::findViewWithText("Password"));
    ASSERT_TRUE(user && password);
    EXPECT_TRUE(password->isSecureTextEntry());
    std::string error;
    ASSERT_TRUE(listdriver::typeText(*user, "ada lovelace", &error)) << error;
    // The typed text contains the characters that separate names and values in a form body, so the
    // body is only right if they are escaped.
    ASSERT_TRUE(listdriver::typeText(*password, "s3cret&=+", &error)) << error;
    EXPECT_TRUE(password->isFirstResponder());

    delegate->events.clear();
    TestDriver driver;
    ASSERT_TRUE(driver.tapViewWithText("Sign in")) << driver.lastError();
    ASSERT_TRUE(loop.runUntil([&] { return !shown.web->isLoading(); }));
    EXPECT_EQ(delegate->events, (Events { "shouldStart " + server.url("/session?provider=demo") + " 1", "didStart", "didFinish Welcome" }));
    // The field was being edited when the form was sent, and it must give up the keyboard once its
    // page is replaced.
    EXPECT_FALSE(password->isFirstResponder());
    auto posted = server.lastRequest("/session");
    EXPECT_EQ(posted.method, "POST");
    EXPECT_EQ(posted.query, "provider=demo");
    EXPECT_EQ(posted.header("Content-Type"), "application/x-www-form-urlencoded");
    // Fields come in document order. Spaces become "+", and the typed "&=+" becomes %26%3D%2B. The
    // unticked box is left out, and of the two submit buttons only the tapped one is sent.
    EXPECT_EQ(posted.body, "token=t-1&username=ada+lovelace&password=s3cret%26%3D%2B&remember=yes&action=Sign+in");
}

TEST_F(WebViewTest, ReturnInAFieldSendsAGetFormAsTheQueryOfItsAction)
{
    // The action carries an old query and a fragment, the chosen option has no value of its own,
    // and there is no submit button, so each of these has to be dealt with when Return sends the
    // form.
    server.reply("GET", "/search", qmtest::TestHttpReply::text(R"html(<form action="results?old=1#top">
<input name="q" placeholder="Search shows"><select name="kind"><option value="all">All</option><option selected>Movies</option></select>
<textarea name="note">two words</textarea></form>)html", "text/html"));
    ShownWebView shown({ 375, 667 }, delegate);
    shown.web->loadURL(server.url("/search"));
    ASSERT_TRUE(loop.runUntil([&] { return !shown.web->isLoading(); }));
    auto query = std::dynamic_pointer_cast<TextField>(TestDriver::findViewWithText("Search shows"));
    ASSERT_TRUE(query);
    std::string error;
    ASSERT_TRUE(listdriver::typeText(*query, "the night", &error)) << error;
    delegate->events.clear();
    ASSERT_TRUE(listdriver::pressReturn(*query, &error)) << error;
    ASSERT_TRUE(loop.runUntil([&] { return !shown.web->isLoading(); }));
    ASSERT_FALSE(delegate->events.empty());
    // The form's fields replace the old query and the fragment is dropped. The chosen option sends
    // its text, Movies, and the text area sends its content. Only the first event is checked, as
    // no page is set up for the results.
    EXPECT_EQ(delegate->events.front(), "shouldStart " + server.url("/results?q=the+night&kind=Movies&note=two+words") + " 1");
    EXPECT_EQ(server.lastRequest("/results").method, "GET");
}

TEST_F(WebViewTest, ATapOnALinkByItsTextNavigatesAsLinkClickedAndATapBesideItDoesNot)
{
    // The base element moves relative links to /docs/, so "privacy" must not resolve beside
    // /links. The link text is split by a bold tag to show that it is still found as a whole.
    server.reply("GET", "/links", qmtest::TestHttpReply::text(R"html(<base href="/docs/"><p style="margin:0">
Read our <a href="privacy">Privacy <b>Policy</b></a> and the <a href="javascript:void(0)">script link</a>.</p>)html", "text/html"));
    ShownWebView shown({ 375, 667 }, delegate);
    shown.web->loadURL(server.url("/links"));
    ASSERT_TRUE(loop.runUntil([&] { return !shown.web->isLoading(); }));
    TestDriver driver;
    delegate->events.clear();
    ASSERT_TRUE(driver.tapAtPoint({ 360, 400 })); // nothing there
    ASSERT_TRUE(driver.tapViewWithText("script link")) << driver.lastError(); // no script engine
    // Covers both taps above: neither the empty spot nor the script link may even ask the
    // delegate.
    EXPECT_TRUE(delegate->events.empty());
    ASSERT_TRUE(driver.tapViewWithText("Privacy Policy")) << driver.lastError();
    ASSERT_FALSE(delegate->events.empty());
    EXPECT_EQ(delegate->events.front(), "shouldStart " + server.url("/docs/privacy") + " 0");
}

TEST_F(WebViewTest, ANewWidthLaysThePageOutAgainKeepingWhatWasTyped)
{
    ShownWebView shown({ 375, 667 }, delegate);
    shown.web->loadHTMLString(R"html(<p>Some words that wrap at a narrow width but not at a wide one.</p><input name="a">)html", server.url("/"));
    loop.runUntilIdle();
    // Kept as the height at the full width of 375, to compare with the height after the text has
    // wrapped into more lines.
    double narrow = shown.web->page()->size().height;
    auto field = std::dynamic_pointer_cast<TextField>(shown.web->elementViews().at(0));
    ASSERT_TRUE(field);
    field->setText("kept");
    shown.web->setFrame({ 0, 0, 100, 667 });
    // Makes the view notice its new width at once; the new page layout then arrives through the
    // loop, so the next line has to wait for it.
    shown.window->layoutIfNeeded();
    loop.runUntilIdle(); // laid out off the main thread
    EXPECT_LT(shown.web->page()->size().width, 375); // at least the field's width
    EXPECT_GT(shown.web->page()->size().height, narrow);
    // The very same field is kept and moved, not a new one filled with the old text, so anyone
    // holding the field can go on using it.
    EXPECT_EQ(shown.web->elementViews().at(0), field);
    EXPECT_EQ(field->text(), "kept");
}

// In a window, each page shows as it loads: the first one, one a link opens, one of the same height
// as that (so that no change of size marks the view for it), and the one going back returns to; each
// frame shows what the screen drawn whole shows.
TEST_F(WebViewTest, InAWindowEachPageLoadedIsDrawn)
{
    server.reply("GET", "/first", qmtest::TestHttpReply::text(
        "<title>First</title><h1>The first page</h1><p>Its words, in a paragraph long enough to wrap.</p><a href=\"/second\">Second</a>", "text/html"));
    server.reply("GET", "/second", qmtest::TestHttpReply::text("<title>Second</title><h2>Another page</h2><p>Other words.</p>", "text/html"));
    // Has the same structure as the second page and about as much text, so that both come out
    // equally high.
    server.reply("GET", "/third", qmtest::TestHttpReply::text("<title>Third</title><h2>A third page</h2><p>Words again.</p>", "text/html"));
    // Must come before the display is opened, as SDL reads it then; the dummy driver lets the test
    // run without a real screen.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    Application::sharedApplication().reset();
    Screen::mainScreen().setUserInterfaceIdiom(UserInterfaceIdiom::Phone);
    // Matches the scale that the display is opened with below.
    Screen::mainScreen().setScale(2);
    auto window = Window::create();
    auto root = std::make_shared<ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    root->view()->setBackgroundColor(gfx::Color::whiteColor());
    auto opened = ScreenDisplay::open("Test", 2.0);
    ASSERT_TRUE(opened.ok()) << opened.error().localizedDescription();
    auto display = std::move(opened).value();
    std::vector<std::string> mismatches;
    // Each frame that differs from a full drawing adds a line with its number. The callback fills
    // a local list, so the list is declared after the display only because nothing is drawn
    // between the end of the test and their destruction.
    display->checkFrames(FrameCheck::kDefaultTolerance,
        [&](uint64_t frame, const FrameCheck::Mismatch& mismatch) { mismatches.push_back(std::to_string(frame) + ": " + mismatch.description()); });
    loop.runFor(0.1);
    // Opened over the screen, as the in-app browser is, then loaded.
    loop.loop().post([&] { root->view()->addSubview(webView); });
    // The web view was added from a task on the loop, so this lets the display show it while it is
    // still empty, before any page is loaded.
    loop.runFor(0.1);
    load("/first");
    // The end of a load does not mean that it has been drawn, so the loop runs on to let frames be
    // made and compared.
    loop.runFor(0.2);
    // The text after the check is built only when the check fails, so front is not called on an
    // empty list.
    EXPECT_TRUE(mismatches.empty()) << "first page: " << mismatches.front();
    mismatches.clear();
    load("/second");
    loop.runFor(0.2);
    EXPECT_TRUE(mismatches.empty()) << "second page: " << mismatches.front();
    mismatches.clear();
    const double height = webView->page()->size().height;
    load("/third");
    loop.runFor(0.2);
    // Without equal heights the third load would change the size, and the case that this step is
    // for would not be tested, so the test stops here.
    ASSERT_EQ(webView->page()->size().height, height) << "the pages differ in height";
    EXPECT_TRUE(mismatches.empty()) << "third page: " << mismatches.front();
    mismatches.clear();
    webView->goBack();
    ASSERT_TRUE(loop.runUntil([&] { return !webView->isLoading(); }));
    loop.runFor(0.2);
    EXPECT_TRUE(mismatches.empty()) << "back: " << mismatches.front();
    // An empty list of mismatches proves nothing if no frames were compared, so this makes sure
    // that several were.
    EXPECT_GT(display->framesChecked(), 3u);
}

} // namespace

// The markup's title, links and scripts read in any case and spacing, and from pages with a title,
// a link and a script of a megabyte each (read in one pass: no recursion a character deep).
TEST_F(WebViewTest, TitleLinksAndScriptsAreReadFromOddAndHugeMarkup)
{
    std::vector<nlohmann::json> logged;
    // Keeps the first argument of each call, which shows which scripts ran and in what order.
    webView->exportScriptFunction("Native.log", [&](const nlohmann::json& arguments) {
        logged.push_back(arguments[0]);
        return nlohmann::json();
    });
    webView->loadHTMLString("<TITLE lang=en>One &lt;two&gt;</title ><title>second</title>"
                            "<a\nclass=x HREF = 'a>b'>A</a><a href=\"nope\" <a href=x>no quotes</a><ab href=\"not-a-link\">"
                            "<a title=\"t\" href=\"last?x=1&amp;y=2\">L</a>"
                            "<SCRIPT type=\"text/javascript\">Native.log('own');</Script  >"
                            "<script datasrc=\"x\">Native.log('data');</script><script Src = 'r.js'>Native.log('remote');</script>"
                            "<script>Native.log('unclosed');<a href=\"unclosed",
        server.url("/odd/"));
    loop.runUntilIdle();
    EXPECT_EQ(webView->pageTitle(), "One <two>");
    // A ">" inside quotes does not end the tag, and the entity in the last link is decoded. The
    // <ab> element is not a link, and the tag cut off at the end gives nothing.
    EXPECT_EQ(webView->links(), (std::vector<std::string> { "a>b", "nope", "last?x=1&y=2" }));
    // Only a real src attribute, in any case of letters, marks a script as remote and keeps its
    // inline text from running; datasrc does not count. The script without an end tag is not run.
    EXPECT_EQ(logged, (std::vector<nlohmann::json> { "own", "data" }));
    EXPECT_EQ(webView->evaluateScript("  document.title ;  "), "One <two>");

    // 1 << 20 is 1048576 characters, all the same letter, so the results can be compared whole.
    const std::string megabyte(1 << 20, 'w');
    logged.clear();
    // A megabyte of script is read within a page's half second, but not always on a loaded machine
    // under the sanitizers: the budget is not what is tested here.
    webView->setScriptTimeBudget(std::chrono::seconds(30));
    // The title and script after the first ones are never closed, so the search for their ends
    // runs through the rest of the markup; they must not change the results.
    webView->loadHTMLString("<title>" + megabyte + "</title><a href=\"" + megabyte + "\">x</a><script>Native.log('" + megabyte
            + "');</script><title>" + megabyte + "<script>" + megabyte,
        server.url("/huge/"));
    loop.runUntilIdle();
    EXPECT_EQ(webView->pageTitle(), megabyte);
    EXPECT_EQ(webView->links(), (std::vector<std::string> { megabyte }));
    EXPECT_EQ(logged, (std::vector<nlohmann::json> { megabyte }));
    // A call with a megabyte of arguments goes to the page function.
    std::vector<nlohmann::json> received;
    webView->setPageFunction("WNG.show", [&](const nlohmann::json& arguments) {
        received.push_back(arguments);
        return nlohmann::json("shown");
    });
    EXPECT_EQ(webView->evaluateScript(" WNG.show ( \"" + megabyte + "\", 2 ) ; "), "shown");
    // Both arguments arrive in one array, the long string whole and the 2 as a number. The spaces
    // around the call and its brackets do not matter.
    EXPECT_EQ(received, (std::vector<nlohmann::json> { nlohmann::json::array({ megabyte, 2 }) }));
}

TEST_F(WebViewTest, APagesScriptsRunInItsOwnContextWithTheExports)
{
    std::vector<nlohmann::json> logged;
    webView->exportScriptFunction("Native.log", [&](const nlohmann::json& arguments) {
        logged.push_back(arguments[0]);
        return nlohmann::json();
    });
    // The scripts share one set of globals: the first sets count to 1 and the last raises it to 2,
    // which shows that the stopped loop between them did not cost the page its state.
    webView->loadHTMLString("<title>A</title><script>var count = 1; Native.log('first');</script>"
                            "<script src=\"remote.js\">Native.log('never');</script>"
                            "<script>for (;;) {}</script>" // stopped by the budget; the page goes on
                            "<script>count += 1; function ask() { return count; } Native.log('last');</script>",
        server.url("/a/"));
    loop.runUntilIdle();
    EXPECT_EQ(delegate->events.back(), "didFinish A");
    EXPECT_EQ(logged, (std::vector<nlohmann::json> { "first", "last" }));
    // The function that the page declared can still be called after the load, and its number comes
    // back as text.
    EXPECT_EQ(webView->evaluateScript("ask()"), "2");
    EXPECT_EQ(webView->evaluateScript("typeof Native.log + ' ' + count"), "function 2");

    // The next page starts afresh; the exports come along.
    webView->loadURL("about:blank");
    // The blank page needs no server, so the loop becomes idle as soon as it has loaded.
    loop.runUntilIdle();
    EXPECT_EQ(webView->evaluateScript("typeof count"), "undefined");
    EXPECT_EQ(webView->evaluateScript("typeof Native.log"), "function");
    webView->removeAllScriptFunctions();
    // Native existed only to hold the exported function, so the whole object is gone from the page
    // already loaded, not just from later ones.
    EXPECT_EQ(webView->evaluateScript("typeof Native"), "undefined");
}
