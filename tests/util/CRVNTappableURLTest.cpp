/*
 * Covers the path from plain text to a tapped link. The detector tests check which byte ranges
 * count as links. The text view tests then show a text through addURLWithTappableText, inspect its
 * attributes and its gesture recognizer, and tap single characters with a test driver. A link's
 * characters carry an attribute named by an id, and the recognizer maps that id to the link's
 * text. Opened addresses are collected by the callback, so a test can compare them with the links
 * it tapped.
 */
#include "util/CRVNLinkDetector.h"
#include "util/CRVNTappableURL.h"

#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/UUID.h"
#include "platform/ui/Application.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Turns the detected ranges into strings. Location and length are used as byte positions in the
// text, and the pieces are copied, so the result does not depend on the text staying alive.
std::vector<std::string> links(std::string_view text)
{
    std::vector<std::string> found;
    for (const auto& range : detectLinks(text))
        found.emplace_back(text.substr(range.location, range.length));
    return found;
}

TEST(CRVNLinkDetectorTest, FindsAddressesWithASchemeOrWwwWithoutTheSentencesPunctuation)
{
    struct Case {
        const char* text;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        { "Visit https://help.example.com/faq?q=1#top for help.", { "https://help.example.com/faq?q=1#top" } },
        { "See www.example.com, or HTTP://EXAMPLE.ORG/a.", { "www.example.com", "HTTP://EXAMPLE.ORG/a" } },
        { "(details at https://example.com/a_(b))", { "https://example.com/a_(b)" } },
        { "Is it http://example.com/?", { "http://example.com/" } },
        { "\"https://example.com/q\" and <https://example.com/r>", { "https://example.com/q", "https://example.com/r" } },
        { "No links: example, www., http://, mailto:someone", {} },
        { "notawww.example.com and mailto:someone@example.com", {} },
        { "", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(links(c.text), c.expected);
    }
}

class CRVNTappableURLTest : public ::testing::Test {
protected:
    // Resets the application shared by the tests, then puts the text view into a visible key
    // window, giving the driver's taps a view to land on.
    void SetUp() override
    {
        ui::Application::sharedApplication().reset();
        window = ui::Window::create({ 0, 0, 375, 667 });
        window->makeKeyAndVisible();
        textView = ui::TextView::create({ 10, 100, 355, 300 });
        textView->setEditable(false);
        window->addSubview(textView);
    }

    void setText(std::string_view text)
    {
        addURLWithTappableText(*textView, text, style, font, gfx::Color::whiteColor(), [this](const fnd::URL& url) { tapped.push_back(url.absoluteString()); });
        // Laid out here because tapCharacter asks for character boxes right after this.
        textView->layoutIfNeeded();
    }
    // Taps the middle of the character at a byte index of the shown text.
    bool tapCharacter(size_t index)
    {
        gfx::Rect box = textView->rectForCharacterAtIndex(index);
        return driver.tapAtPoint(textView->convertPointToView(box.center(), nullptr));
    }

    fnd::testing::ManualRunLoop loop;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::TextView> textView;
    ui::TestDriver driver;
    gfx::ParagraphStyle style { gfx::TextAlignment::Center, 2, 0, gfx::LineBreakMode::WordWrapping };
    gfx::Font font = *gfx::Font::fontWithName("AvenirLTPro-Book", 16);
    // Filled by the callback that setText installs, in order of the taps.
    std::vector<std::string> tapped;
};

TEST_F(CRVNTappableURLTest, LinksAreUnderlinedMarkedAndTappableAndTheRestOfTheTextIsPlain)
{
    const std::string text = "Something went wrong. Visit https://help.example.com/faq or call us.";
    setText(text);

    gfx::AttributedString shown = textView->attributedText();
    EXPECT_EQ(shown.string(), text); // the ids are all gone again
    const size_t linkStart = text.find("https://");
    // Three characters into the link, so an attribute range that is off by one at the start is not
    // what decides this check.
    const auto& link = shown.attributesAtIndex(linkStart + 3);
    EXPECT_EQ(link.underlineStyle, gfx::UnderlineStyle::Single);
    EXPECT_EQ(link.font, font);
    EXPECT_EQ(link.foregroundColor, gfx::Color::whiteColor());
    const auto& plain = shown.attributesAtIndex(2);
    EXPECT_FALSE(plain.underlineStyle);
    EXPECT_EQ(plain.font, font);
    // The paragraph style has to cover the first character, the link and the last character, not
    // just the link or the plain parts.
    for (size_t index : { size_t(0), linkStart, text.size() - 1 })
        EXPECT_EQ(shown.attributesAtIndex(index).paragraphStyle, style);

    auto recognizer = tappableURLGestureRecognizer(*textView);
    ASSERT_TRUE(recognizer);
    // Stops the test here unless there is exactly one entry, because the next step dereferences
    // the map's first element.
    ASSERT_EQ(recognizer->urlsStringPerID().size(), 1u);
    const auto& [id, linkText] = *recognizer->urlsStringPerID().begin();
    EXPECT_EQ(linkText, "https://help.example.com/faq");
    EXPECT_TRUE(fnd::UUID::fromString(id));
    // The same id names the attribute on the link's characters and keys the recognizer's map; that
    // pairing leads from a tapped character to its address. Plain characters must not carry it.
    EXPECT_TRUE(link.customAttribute(id));
    EXPECT_FALSE(plain.customAttribute(id));

    // The tap itself must arrive, otherwise the empty list below would prove nothing.
    ASSERT_TRUE(tapCharacter(2)); // "Something"
    EXPECT_TRUE(tapped.empty());
    ASSERT_TRUE(tapCharacter(linkStart + 10));
    EXPECT_EQ(tapped, std::vector<std::string> { "https://help.example.com/faq" });
}

TEST_F(CRVNTappableURLTest, TheSameLinkTwiceIsTappableInBothPlaces)
{
    const std::string text = "www.example.com/help then again www.example.com/help";
    setText(text);
    auto recognizer = tappableURLGestureRecognizer(*textView);
    ASSERT_TRUE(recognizer);
    // Two entries for equal texts: each occurrence has its own id. Keying by the link text would
    // merge them into one.
    EXPECT_EQ(recognizer->urlsStringPerID().size(), 2u);

    gfx::AttributedString shown = textView->attributedText();
    EXPECT_EQ(shown.string(), text);
    // Searches from the end to reach the second occurrence, as find would return the first one
    // again.
    const size_t second = text.rfind("www.");
    EXPECT_EQ(shown.attributesAtIndex(3).underlineStyle, gfx::UnderlineStyle::Single);
    EXPECT_EQ(shown.attributesAtIndex(second + 3).underlineStyle, gfx::UnderlineStyle::Single);
    EXPECT_FALSE(shown.attributesAtIndex(text.find("then")).underlineStyle);

    ASSERT_TRUE(tapCharacter(5));
    ASSERT_TRUE(tapCharacter(second + 5));
    // A "www." address opens as a web page.
    EXPECT_EQ(tapped, (std::vector<std::string> { "http://www.example.com/help", "http://www.example.com/help" }));
}

TEST_F(CRVNTappableURLTest, OnlyWebLinksAreUnderlinedAndTappable)
{
    // Texts from services and providers: a link of any other scheme stays plain text.
    const struct {
        const char* link;
        bool web;
    } cases[] = {
        { "https://help.example.com/a", true },
        { "HTTP://HELP.EXAMPLE.COM/B", true },
        { "tel://18005550100", false },
        { "file:///etc/passwd", false },
        { "javascript://example.com/%0Aalert(1)", false },
        { "rivozodorovud://show/QMS100", false },
        { "ftp://files.example.com/x", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        tapped.clear();
        loop.runFor(1); // apart from the former tap
        const std::string text = std::string("Go to ") + c.link + " now";
        setText(text);
        const size_t at = text.find(c.link) + 3;
        EXPECT_EQ(textView->attributedText().string(), text);
        EXPECT_EQ(textView->attributedText().attributesAtIndex(at).underlineStyle.has_value(), c.web);
        // The recognizer is there even when the text has no web link; its map is then empty. The
        // dereference relies on that.
        EXPECT_EQ(tappableURLGestureRecognizer(*textView)->urlsStringPerID().size(), c.web ? 1u : 0u);
        ASSERT_TRUE(tapCharacter(at));
        // Nothing is reported for a tap on a link of another scheme, although the tap was
        // delivered.
        EXPECT_EQ(tapped, c.web ? std::vector<std::string> { c.link } : std::vector<std::string> {});
    }
}

TEST_F(CRVNTappableURLTest, ASecondTextReusesTheRecognizerAndReplacesLinksAndCallback)
{
    setText("Old: https://old.example.com");
    auto first = tappableURLGestureRecognizer(*textView);

    std::vector<std::string> newTaps;
    // Calls the function directly, not through setText, in order to install a different callback
    // and colour on the same view.
    addURLWithTappableText(*textView, "https://new.example.com is new", style, font, gfx::Color::black(),
        [&](const fnd::URL& url) { newTaps.push_back(url.absoluteString()); });
    textView->layoutIfNeeded();
    EXPECT_EQ(tappableURLGestureRecognizer(*textView), first);
    const auto& recognizers = textView->gestureRecognizers(); // the scroll view's own pan among them
    // Recognizers are counted by type, since the view has others of its own. A second one of this
    // type could answer a tap twice or with old links.
    EXPECT_EQ(std::count_if(recognizers.begin(), recognizers.end(),
                  [](const auto& r) { return std::dynamic_pointer_cast<CRVNTappableURLGestureRecognizer>(r) != nullptr; }),
        1);
    ASSERT_EQ(first->urlsStringPerID().size(), 1u);
    EXPECT_EQ(first->urlsStringPerID().begin()->second, "https://new.example.com");

    // Index 4 lies inside the new link, which starts the text. The tap must reach the new callback
    // alone, so the list of the old one stays empty.
    ASSERT_TRUE(tapCharacter(4));
    EXPECT_TRUE(tapped.empty());
    EXPECT_EQ(newTaps, std::vector<std::string> { "https://new.example.com" });

    // A text without links still shows, and taps do nothing.
    setText("Nothing to open here.");
    EXPECT_EQ(textView->attributedText().string(), "Nothing to open here.");
    // The map is cleared along with the text; a leftover entry would keep the former link's id
    // known to the recognizer.
    EXPECT_TRUE(first->urlsStringPerID().empty());
    ASSERT_TRUE(tapCharacter(3));
    // setText has put the first callback back by now, so this list would show a wrongly opened
    // link.
    EXPECT_TRUE(tapped.empty());
}

} // namespace
