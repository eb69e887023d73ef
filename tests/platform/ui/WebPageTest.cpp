/*
 * Feeds markup to WebPage without a web view or a network and checks what comes out. The first
 * test looks at boundedMarkup, which cuts markup down to limits on depth, element count and bytes.
 * The second sends damaged and extreme pages through creation, drawing and form submission, where
 * finishing is most of what is asked. The third takes one ordinary page and checks its elements,
 * their boxes and the request its form makes; elements are known by their index in the list
 * throughout.
 */
#include "platform/graphics/ImageContext.h"
#include "platform/ui/WebPage.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace ui;

namespace {

// Reserves the full length first, since some inputs here run to megabytes and would otherwise be
// copied many times as they grow.
std::string repeated(std::string_view piece, size_t times)
{
    std::string out;
    out.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Counts matches that do not overlap, as each search resumes after the last match. The piece must
// not be empty, or the search would never move on.
size_t count(const std::string& text, std::string_view piece)
{
    size_t found = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
        ++found;
    return found;
}

TEST(WebPageTest, MarkupIsBoundedInDepthElementsAndSizeWithoutLosingText)
{
    // Converted once so that it can be compared with the size_t counts and used as a repeat count.
    const size_t depth = static_cast<size_t>(WebPage::kMaxNestingDepth);
    struct Case {
        const char* what;
        std::string html;
        std::function<void(const std::string&)> check;
    };
    // Each input goes just past one limit or sits on one parsing rule. In the end tag case the div
    // and span pairs fill the allowed depth, and each </div> must also close the span inside it;
    // if those end tags were ignored, the ten <b> tags would lie beyond the limit and be dropped.
    std::vector<Case> cases = {
        { "nesting beyond the limit loses its tags, not its text", repeated("<div>", depth + 50) + "deep" + repeated("</div>", depth + 50) + "<p>after</p>",
            [&](const std::string& out) {
                // 50 of the opening tags lie beyond the limit and are dropped, and the closing
                // tags lose the same number, so what remains is balanced.
                EXPECT_EQ(count(out, "<div>"), depth);
                EXPECT_EQ(count(out, "</div>"), depth);
                EXPECT_NE(out.find("deep"), std::string::npos);
                EXPECT_NE(out.find("<p>after</p>"), std::string::npos);
            } },
        { "elements that close themselves do not nest", repeated("<p>para", depth * 2) + repeated("<li>item", depth * 2) + "<br/><img src=a>",
            [&](const std::string& out) {
                // Twice the depth limit passes unchanged because a new <p> or <li> closes the one
                // before it, so the depth does not build up.
                EXPECT_EQ(count(out, "<p>"), depth * 2);
                EXPECT_EQ(count(out, "<li>"), depth * 2);
                EXPECT_NE(out.find("<br/><img src=a>"), std::string::npos);
            } },
        { "raw text is not read as tags", "<script>if (a<b) x = \"<div><div>\";</script><style>p>a{}</style><title>a < b</title>",
            [](const std::string& out) { EXPECT_EQ(out, "<script>if (a<b) x = \"<div><div>\";</script><style>p>a{}</style><title>a < b</title>"); } },
        { "an end tag closes what it names and what is open inside it", repeated("<div><span>", depth / 2) + repeated("</div>", depth / 2) + repeated("<b>", 10) + "x",
            [&](const std::string& out) { EXPECT_EQ(count(out, "<b>"), 10u); } },
        { "a tag cut off at the end is left out", "<p>text</p><a href=\"x>y\"", [](const std::string& out) { EXPECT_EQ(out, "<p>text</p>"); } },
        { "quoted > in attributes and stray < in text", "<a title=\"1 > 0\">a</a> 1 < 2 <!-- <div> -->",
            [](const std::string& out) { EXPECT_EQ(out, "<a title=\"1 > 0\">a</a> 1 < 2 <!-- <div> -->"); } },
        { "too many elements", repeated("<i>x</i>", WebPage::kMaxElements + 100),
            [](const std::string& out) { EXPECT_EQ(count(out, "<i>"), WebPage::kMaxElements); } },
        { "a page larger than the limit is cut, never inside a character", repeated("é", WebPage::kMaxMarkupBytes),
            [](const std::string& out) {
                EXPECT_LE(out.size(), WebPage::kMaxMarkupBytes);
                // The letter takes two bytes in UTF-8, so the input is twice the limit, and an odd
                // size would mean that the cut fell inside a letter.
                EXPECT_EQ(out.size() % 2, 0u);
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.check(WebPage::boundedMarkup(c.html));
    }
}

// Pages that a browser must survive: each lays out and draws what it can.
TEST(WebPageTest, BadPagesLayOutAndDrawWithoutFailing)
{
    // The second page gives its length explicitly because it begins with a zero byte, which would
    // otherwise end the string at once. The large page repeats a paragraph of 62 bytes 87381
    // times, some 5.4 million bytes.
    std::vector<std::pair<const char*, std::string>> pages = {
        { "empty", "" },
        { "not HTML", std::string("\x00\xff\xfe<<>>&#;&#xffffffff;\x80\x81", 16) },
        { "unclosed and misnested", "<table><tr><td><div><p><b><i>text</b></i></table></div><a href=\"x\"><a href=\"y\">y</a>" },
        { "deep nesting", repeated("<div><span><b>", 30000) + "text" },
        { "a 5 MB page", "<h1>Big</h1>" + repeated("<p>Some text in a paragraph with a <a href=\"/x\">link</a>.</p>\n", 5 * 1024 * 1024 / 60) },
        { "odd style sheets", "<style>@media (max-width: 1px) { p { display: none } } * { width: 99999999px; font-size: -5px; margin: -1e9px; "
                              "border-radius: 50%; background: url(nowhere.png) repeat } @import url(x.css);</style><p>text</p>"
                              "<img src=\"data:image/png;base64,AAAA\" width=\"100000\" height=\"100000\">" },
        { "forms without names or actions", "<form><input><button>Go</button><input type=submit><select></select><textarea></textarea></form>" },
    };
    for (const auto& [what, html] : pages) {
        SCOPED_TRACE(what);
        auto page = WebPage::create(html, "https://www.example.com/", { 375, 667 });
        ASSERT_TRUE(page);
        // The page is at least as wide as the view it was made for, even when it is empty; wide
        // content may make it wider.
        EXPECT_EQ(page->size().width >= 375, true);
        gfx::ImageContext canvas({ 375, 667 }, false, 1);
        page->draw(canvas.context(), { 0, 0, 375, 667 });
        // The answers are ignored: the call only has to return, also for elements that are not in
        // a form or have no name. Ten elements are enough, as the large page has tens of thousands
        // of links.
        for (size_t i = 0; i < page->elements().size() && i < 10; ++i)
            (void)page->submission(i, {});
    }
}

TEST(WebPageTest, LinksButtonsAndFieldsAreFoundWithTheirTextBoxesAndForms)
{
    auto page = WebPage::create(R"html(<body style="margin:0;font-size:16px;line-height:20px">
<a href="/one" id="first">One</a> <a href="two">Two <img src="i.png" width="10" height="10"></a> <a>no href</a>
<form action="/f"><input name="n" id="nid" placeholder="Name" value="v"><button type="button">Plain</button><button>Send</button></form>
<div style="display:none"><a href="/hidden">Hidden</a></div></body>)html",
        "https://www.example.com/dir/page", { 375, 667 });
    const auto& elements = page->elements();
    // Two links, one field and two buttons. The anchor without an href and the link inside the
    // undisplayed block are not elements, so they take no index.
    ASSERT_EQ(elements.size(), 5u);
    EXPECT_EQ(elements[0].kind, WebPageElement::Kind::Link);
    EXPECT_EQ(elements[0].text, "One");
    EXPECT_EQ(elements[0].url, "https://www.example.com/one");
    EXPECT_EQ(elements[0].identifier, "first");
    // A relative address replaces the last part of the page's path, so "two" lands in /dir/, while
    // "/one" above starts from the root of the host.
    EXPECT_EQ(elements[1].url, "https://www.example.com/dir/two");
    EXPECT_EQ(page->imageURLs(), (std::vector<std::string> { "https://www.example.com/dir/i.png" }));
    EXPECT_EQ(elements[2].kind, WebPageElement::Kind::TextInput);
    EXPECT_EQ(elements[2].placeholder, "Name");
    EXPECT_EQ(elements[2].value, "v");
    // The identifier comes from the id attribute, not from the name, which only matters when the
    // form is sent.
    EXPECT_EQ(elements[2].identifier, "nid");
    EXPECT_EQ(elements[3].text, "Plain");
    EXPECT_FALSE(elements[3].submits);
    // A button without a type submits its form, unlike the one before it that is marked as a plain
    // button.
    EXPECT_TRUE(elements[4].submits);

    // Boxes: on the first line, one after the other; a tap in a box reaches its element.
    EXPECT_LT(elements[0].rect.minY(), 4);
    EXPECT_GT(elements[0].rect.width(), 10);
    EXPECT_GT(elements[1].rect.minX(), elements[0].rect.maxX());
    // Goes from box to element and back: the centre of each box must answer that element's own
    // index, so no box may hide another's centre.
    for (size_t i = 0; i < elements.size(); ++i)
        EXPECT_EQ(page->elementAtPoint(elements[i].rect.center()), i) << i;
    EXPECT_EQ(page->elementAtPoint({ 370, 600 }), std::nullopt);

    EXPECT_FALSE(page->submission(3, {})); // a plain button sends nothing
    // Typed values are passed by element index, so 2 is the text field, and "typed" takes the
    // place of its original "v". The button has no name and adds nothing to the query.
    auto sent = page->submission(4, { { 2, "typed" } });
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->method, "GET");
    EXPECT_EQ(sent->url, "https://www.example.com/f?n=typed");
}

} // namespace
