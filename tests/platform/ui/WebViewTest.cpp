#include "support/TestHttpServer.h"

#include "platform/foundation/ManualRunLoop.h"
#include "platform/net/URLError.h"
#include "platform/ui/ListTestDriver.h"
#include "platform/ui/WebView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ui;

namespace {

class RecordingWebDelegate : public WebViewDelegate {
public:
    bool webViewShouldStartLoadWithRequest(WebView&, const net::HttpRequest& request, WebViewNavigationType type) override
    {
        events.push_back("shouldStart " + request.url + " " + std::to_string(static_cast<int>(type)));
        return request.url.find(refused) == std::string::npos || refused.empty();
    }
    void webViewDidStartLoad(WebView&) override { events.push_back("didStart"); }
    void webViewDidFinishLoad(WebView& webView) override { events.push_back("didFinish " + webView.pageTitle()); }
    void webViewDidFailLoadWithError(WebView&, const fnd::Error& error) override
    {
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
        server.reply("GET", "/home", qmtest::TestHttpReply::text(
            "<html><head><title> Quillmere  &amp; Friends </title></head><body>"
            "<a href=\"/about\">About</a> <a href='next?page=2'>Next</a> <a href=\"quillmere://show/12\">Show</a>"
            "<script>var WNG = { playerBuiltInControl: function(visible) {} };</script></body></html>", "text/html"));
        server.reply("GET", "/about", qmtest::TestHttpReply::text("<title>About</title>", "text/html"));
        server.reply("GET", "/next", qmtest::TestHttpReply::text("<title>Page two</title>", "text/html"));
        webView->setDelegate(delegate);
    }

    void load(const std::string& path)
    {
        webView->loadURL(server.url(path));
        ASSERT_TRUE(loop.runUntil([&] { return !webView->isLoading(); }));
    }

    fnd::testing::ManualRunLoop loop;
    qmtest::TestHttpServer server;
    std::shared_ptr<WebView> webView = WebView::create({ 0, 0, 375, 600 });
    std::shared_ptr<RecordingWebDelegate> delegate = std::make_shared<RecordingWebDelegate>();
};

using Events = std::vector<std::string>;

TEST_F(WebViewTest, LoadsAPageThroughTheHttpClientAndReadsItsTitleAndLinks)
{
    webView->loadURL(server.url("/home"));
    EXPECT_TRUE(webView->isLoading());
    ASSERT_TRUE(loop.runUntil([&] { return !webView->isLoading(); }));
    EXPECT_EQ(delegate->events, (Events { "shouldStart " + server.url("/home") + " 5", "didStart", "didFinish Quillmere & Friends" }));
    EXPECT_EQ(webView->currentURL(), server.url("/home"));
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
    EXPECT_EQ(server.lastRequest("/next").query, "page=2");

    EXPECT_FALSE(listdriver::tapLink(*webView, "/nowhere", &error));
    EXPECT_NE(error.find("no link"), std::string::npos);
}

// The view follows redirects itself: every hop is offered to should-start (navigation Other), and
// a refused hop ends the load without a finish or a failure.
TEST_F(WebViewTest, RedirectHopsEachAskShouldStartAndARefusedHopEndsTheLoadQuietly)
{
    server.reply("GET", "/first", qmtest::TestHttpReply::redirect("/second"));
    server.reply("GET", "/second", qmtest::TestHttpReply::redirect(server.url("/about")));
    server.reply("GET", "/away", qmtest::TestHttpReply::redirect("quillmere-tvprovider://signed-in"));
    webView->loadURL(server.url("/first"));
    ASSERT_TRUE(loop.runUntil([&] { return !webView->isLoading(); }));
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
    EXPECT_EQ(server.requestCount(), 4u);
}

TEST_F(WebViewTest, ANotFoundPageFailsTheLoadWithTheStatusAndKeepsThePageShown)
{
    load("/home");
    delegate->events.clear();
    load("/missing");
    EXPECT_EQ(delegate->events, (Events { "shouldStart " + server.url("/missing") + " 5", "didStart", "didFail -1011" }));
    ASSERT_EQ(delegate->errors.size(), 1u);
    EXPECT_EQ(delegate->errors[0].domain, fnd::kURLErrorDomain);
    EXPECT_EQ(webView->response()->statusCode, 404);
    EXPECT_EQ(webView->pageTitle(), "Quillmere & Friends");
    EXPECT_EQ(webView->currentURL(), server.url("/home"));

    // A caller that reads the status itself can have such pages finish instead.
    webView->setReportsHTTPErrorsAsFailures(false);
    load("/missing");
    EXPECT_EQ(delegate->events.back(), "didFinish ");
    EXPECT_EQ(webView->response()->statusCode, 404);
}

TEST_F(WebViewTest, AnUnreachableServerAndAnUnknownSchemeFailTheLoad)
{
    server.stop();
    load("/home");
    ASSERT_EQ(delegate->errors.size(), 1u);
    EXPECT_EQ(delegate->errors[0].code, net::kURLErrorCannotConnectToHost);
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
    EXPECT_NE(delegate->events.end(), std::find(delegate->events.begin(), delegate->events.end(), "shouldStart " + server.url("/home") + " 2"));
    webView->goForward();
    ASSERT_TRUE(loop.runUntil([&] { return !webView->isLoading(); }));
    EXPECT_EQ(webView->pageTitle(), "About");

    size_t before = server.requestCount();
    webView->reload();
    ASSERT_TRUE(loop.runUntil([&] { return !webView->isLoading(); }));
    EXPECT_EQ(server.requestCount(), before + 1);
    EXPECT_EQ(delegate->events[delegate->events.size() - 3], "shouldStart " + server.url("/about") + " 3");

    // A page that never answers can be stopped: the load ends as cancelled.
    qmtest::TestHttpReply never;
    never.neverAnswers = true;
    server.reply("GET", "/slow", never);
    webView->loadURL(server.url("/slow"));
    EXPECT_TRUE(webView->isLoading());
    webView->stopLoading();
    EXPECT_FALSE(webView->isLoading());
    EXPECT_EQ(delegate->errors.back().code, net::kURLErrorCancelled);
    EXPECT_EQ(webView->pageTitle(), "About");
    server.stop();
}

TEST_F(WebViewTest, HtmlStringsLoadWithTheirBaseURL)
{
    webView->loadHTMLString("<title>Help</title><a href=\"faq\">FAQ</a>", server.url("/help/"));
    EXPECT_TRUE(webView->isLoading());
    loop.runUntilIdle();
    EXPECT_EQ(delegate->events, (Events { "shouldStart " + server.url("/help/") + " 5", "didStart", "didFinish Help" }));
    ASSERT_TRUE(webView->tapLink("faq"));
    EXPECT_EQ(delegate->events.back(), "didStart");
    EXPECT_EQ(delegate->events[delegate->events.size() - 2], "shouldStart " + server.url("/help/faq") + " 0");
}

TEST_F(WebViewTest, TheScriptBridgeCallsBothWaysAndRecordsEveryCall)
{
    // Before any page: calling into the page has no effect.
    EXPECT_EQ(webView->evaluateScript("WNG.playerBuiltInControl(true);"), "");
    load("/home");

    double currentTime = 12.5;
    webView->exportScriptFunction("WwInterface.getCurrentTime", [&](const nlohmann::json&) { return nlohmann::json(currentTime); });
    auto time = webView->callExportedFunction("WwInterface.getCurrentTime");
    ASSERT_TRUE(time.ok());
    EXPECT_EQ(time.value(), 12.5);
    auto missing = webView->callExportedFunction("WwInterface.nothing", { 1 });
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, kWebScriptErrorUndefinedFunction);

    // The page declares playerBuiltInControl: the call goes through and answers nothing.
    EXPECT_EQ(webView->evaluateScript("WNG.playerBuiltInControl(false);"), "");
    std::vector<nlohmann::json> received;
    webView->setPageFunction("WNG.playerBuiltInControl", [&](const nlohmann::json& arguments) {
        received.push_back(arguments);
        return nlohmann::json("ok");
    });
    EXPECT_EQ(webView->evaluateScript("WNG.playerBuiltInControl(true);"), "ok");
    EXPECT_EQ(received, (std::vector<nlohmann::json> { nlohmann::json::array({ true }) }));
    EXPECT_EQ(webView->evaluateScript("document.title"), "Quillmere & Friends");
    EXPECT_FALSE(webView->callPageFunction("WNG.undeclared").ok());

    const auto& calls = webView->scriptCalls();
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[0].direction, WebScriptCall::Direction::NativeToPage);
    EXPECT_FALSE(calls[0].result); // no page yet: nothing declared it
    EXPECT_EQ(calls[1].direction, WebScriptCall::Direction::PageToNative);
    EXPECT_EQ(calls[1].function, "WwInterface.getCurrentTime");
    EXPECT_EQ(calls[1].result, nlohmann::json(12.5));
    EXPECT_FALSE(calls[2].result);
    EXPECT_EQ(calls[3].result, nlohmann::json(nullptr));
    EXPECT_EQ(calls[4].arguments, nlohmann::json::array({ true }));
    EXPECT_EQ(calls[5].function, "WNG.undeclared");
}

} // namespace
