// Laying out web pages as the web view does on the main thread: a provider's sign-in page (the
// common case, well under a frame), a long legal page of 200 paragraphs, and a page at the markup
// bound (1 MB), which is the longest a page can hold the main loop; and drawing the first screen
// of the long page.
#include "platform/graphics/ImageContext.h"
#include "platform/ui/WebPage.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

const char* const kSignIn = R"html(<!DOCTYPE html><html><head><title>Sign in</title><style>
body { font-family: Helvetica, sans-serif; margin: 0; background: #f4f4f4 } .box { margin: 16px; padding: 16px;
border: 1px solid #ccc; border-radius: 8px; background: #fff } label { display: block; margin-top: 8px }
input { width: 90% } button { margin-top: 16px; width: 100%; background: #1a5dab; color: #fff }</style></head>
<body><div class="box"><h1>Sign in</h1><p>Use the account of your TV provider.</p><form method="post" action="/login">
<label for="u">User name</label><input id="u" name="user"><label for="p">Password</label>
<input id="p" type="password" name="password"><button>Sign in</button></form>
<p><a href="/help">Help</a> · <a href="/privacy">Privacy Policy</a> · <a href="/terms">Terms of Use</a></p></div></body></html>)html";

std::string legalPage(size_t paragraphs)
{
    std::string html = "<html><body><h1>Privacy Policy</h1>";
    for (size_t i = 0; i < paragraphs; ++i) {
        html += "<h2>Section " + std::to_string(i) + "</h2><p>We collect the information you give us when you sign in, "
                "and the information about how you use the <b>application</b>, as the <a href=\"/terms\">Terms of Use</a> "
                "describe. You may ask us to delete it at any time.</p>\n";
    }
    return html + "</body></html>";
}

void layOut(benchmark::State& state, const std::string& html)
{
    for (auto _ : state) {
        auto page = ui::WebPage::create(html, "https://provider.example.com/", { 375, 667 });
        benchmark::DoNotOptimize(page->size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * html.size()));
}

void BM_LayOutSignInPage(benchmark::State& state) { layOut(state, kSignIn); }
BENCHMARK(BM_LayOutSignInPage)->Unit(benchmark::kMillisecond);

void BM_LayOutLegalPage(benchmark::State& state) { layOut(state, legalPage(200)); }
BENCHMARK(BM_LayOutLegalPage)->Unit(benchmark::kMillisecond);

void BM_LayOutPageAtTheMarkupBound(benchmark::State& state) { layOut(state, legalPage(ui::WebPage::kMaxMarkupBytes / 300)); }
BENCHMARK(BM_LayOutPageAtTheMarkupBound)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_DrawFirstScreenOfLegalPage(benchmark::State& state)
{
    auto page = ui::WebPage::create(legalPage(200), "https://provider.example.com/", { 375, 667 });
    gfx::ImageContext canvas({ 375, 667 }, true, 2);
    for (auto _ : state)
        page->draw(canvas.context(), { 0, 0, 375, 667 });
}
BENCHMARK(BM_DrawFirstScreenOfLegalPage)->Unit(benchmark::kMillisecond);

} // namespace
