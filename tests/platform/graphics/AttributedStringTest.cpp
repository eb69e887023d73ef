/*
 * Checks how gfx::AttributedString keeps its attributes in runs while text and attributes change.
 * A range is a start and a length, and attributesAtIndex returns the attributes at an index and
 * can also report the run around it. The tests follow runs as they split, merge, shift with
 * replaced text and get cut at the end of the string.
 */
#include "platform/graphics/AttributedString.h"

#include <gtest/gtest.h>

namespace {

// Only the colour is set, so adding the result to a range leaves the other attributes there alone.
gfx::TextAttributes colored(gfx::Color color)
{
    gfx::TextAttributes attributes;
    attributes.foregroundColor = color;
    return attributes;
}

} // namespace

TEST(AttributedStringTest, AddedAttributesSplitRunsAndLayOverWhatIsThere)
{
    gfx::TextAttributes base;
    base.font = gfx::Font::systemFontOfSize(12);
    gfx::AttributedString text("hello world", base);
    // "world" covers indices 6 to 10, so the single run of 11 becomes { 0, 6 } and { 6, 5 }.
    text.addAttributes(colored(gfx::Color::red_()), { 6, 5 });

    gfx::TextRange range;
    const auto& first = text.attributesAtIndex(2, &range);
    EXPECT_EQ(range, (gfx::TextRange { 0, 6 }));
    EXPECT_FALSE(first.foregroundColor.has_value());

    const auto& second = text.attributesAtIndex(8, &range);
    EXPECT_EQ(range, (gfx::TextRange { 6, 5 }));
    EXPECT_EQ(second.foregroundColor, gfx::Color::red_());
    EXPECT_EQ(second.font, gfx::Font::systemFontOfSize(12)) << "the font under the colour stays";

    // Setting the same attributes back joins the runs again.
    text.setAttributes(base, { 6, 5 });
    ASSERT_EQ(text.runs().size(), 1u);
    EXPECT_EQ(text.runs()[0].range, (gfx::TextRange { 0, 11 }));
}

TEST(AttributedStringTest, CustomAttributesMarkLinksAndCanBeRemoved)
{
    gfx::AttributedString text("see a.com and b.com");
    text.addAttribute("link-1", true, { 4, 5 });
    text.addAttribute("link-2", true, { 14, 5 });
    EXPECT_NE(text.attributesAtIndex(6).customAttribute("link-1"), nullptr);
    EXPECT_EQ(text.attributesAtIndex(6).customAttribute("link-2"), nullptr);
    EXPECT_EQ(*text.attributesAtIndex(16).customAttribute("link-2"), true);
    EXPECT_EQ(text.attributesAtIndex(11).customAttribute("link-1"), nullptr);

    // The range is longer than the 19 characters and is cut to them. With link-1 gone, everything
    // before index 14 is one plain run, leaving two in all.
    text.removeAttribute("link-1", { 0, 100 });
    EXPECT_EQ(text.attributesAtIndex(6).customAttribute("link-1"), nullptr);
    EXPECT_EQ(text.runs().size(), 2u);
}

TEST(AttributedStringTest, ReplacingTextShiftsTheRunsAfterIt)
{
    gfx::AttributedString text("ID1 and ID2");
    text.addAttributes(colored(gfx::Color::red_()), { 8, 3 });
    gfx::TextAttributes underlined;
    underlined.underlineStyle = gfx::UnderlineStyle::Single;
    // 12 characters replace 3, so what follows moves by 9 and the red run goes from { 8, 3 } to {
    // 17, 3 }. Index 13 lies in the plain text between, which must not pick up the underline.
    text.replaceCharactersInRange({ 0, 3 }, gfx::AttributedString("http://x.org", underlined));
    EXPECT_EQ(text.string(), "http://x.org and ID2");
    EXPECT_EQ(text.attributesAtIndex(3).underlineStyle, gfx::UnderlineStyle::Single);
    EXPECT_FALSE(text.attributesAtIndex(13).underlineStyle.has_value());
    gfx::TextRange range;
    EXPECT_EQ(text.attributesAtIndex(18, &range).foregroundColor, gfx::Color::red_());
    EXPECT_EQ(range, (gfx::TextRange { 17, 3 }));

    // Plain text takes the attributes of what it replaces.
    text.replaceCharactersInRange({ 17, 3 }, "THE END");
    EXPECT_EQ(text.string(), "http://x.org and THE END");
    // Seven characters now start at 17, so 23 is the last of them: the colour covers the whole new
    // text, not just the three positions replaced.
    EXPECT_EQ(text.attributesAtIndex(23).foregroundColor, gfx::Color::red_());
}

TEST(AttributedStringTest, AppendingAndSubstringsKeepAttributes)
{
    gfx::AttributedString text("one", colored(gfx::Color::black()));
    text.append(" two", colored(gfx::Color::red_()));
    EXPECT_EQ(text.string(), "one two");
    // Takes one character of the black run and two of the red one; the runs of the result count
    // from its own start, so the first is { 0, 1 }.
    auto tail = text.attributedSubstringFromRange({ 2, 3 });
    EXPECT_EQ(tail.string(), "e t");
    ASSERT_EQ(tail.runs().size(), 2u);
    EXPECT_EQ(tail.runs()[0].range, (gfx::TextRange { 0, 1 }));
    EXPECT_EQ(tail.runs()[1].attributes.foregroundColor, gfx::Color::red_());
}

TEST(AttributedStringTest, RangesPastTheEndAreCutAndIndicesPastItHaveNoAttributes)
{
    gfx::AttributedString text("abc");
    text.addAttributes(colored(gfx::Color::red_()), { 1, 50 });
    EXPECT_EQ(text.runs().back().range, (gfx::TextRange { 1, 2 }));
    // Filled with other numbers first, to show that a lookup past the end still writes the range:
    // empty, at the end of the text.
    gfx::TextRange range { 9, 9 };
    EXPECT_TRUE(text.attributesAtIndex(3, &range).empty());
    EXPECT_EQ(range, (gfx::TextRange { 3, 0 }));
    text.addAttributes(colored(gfx::Color::black()), { 10, 2 }); // nothing to do, nothing broken
    EXPECT_EQ(text.runs().size(), 2u);
}
