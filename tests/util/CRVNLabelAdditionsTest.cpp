/*
 * Checks two label helpers: one measures a label's text on one line in the label's font, the other
 * joins several texts into one attributed text with a font for each. Both work on a real label, so
 * the tests need the named fonts to be available. Results are read back from the label or compared
 * with the text layout's own measure.
 */
#include "util/CRVNLabelAdditions.h"

#include "platform/graphics/TextLayout.h"

#include <gtest/gtest.h>

namespace {

// Returns a value, so it cannot use ASSERT, which returns void on failure. A missing font is
// recorded as a failure and the system font stands in, letting the test run on without
// dereferencing an empty optional.
gfx::Font font(const char* name, double size)
{
    auto found = gfx::Font::fontWithName(name, size);
    EXPECT_TRUE(found) << name;
    return found.value_or(gfx::Font::systemFontOfSize(size));
}

TEST(CRVNLabelAdditionsTest, TheContentSizeIsTheTextsOneLineSizeInTheLabelsFont)
{
    auto label = ui::Label::create({ 0, 0, 20, 10 }); // the frame does not limit the answer
    label->setFont(font("AvenirLTPro-Black", 25));
    label->setText("THE LATEST EPISODES");
    gfx::Size size = labelSizeContentBased(*label);
    EXPECT_EQ(size, gfx::TextLayout::sizeOfText("THE LATEST EPISODES", font("AvenirLTPro-Black", 25)));
    EXPECT_GT(size.width, 100);

    label->setFont(font("AvenirLTPro-Black", 50));
    EXPECT_GT(labelSizeContentBased(*label).width, size.width * 1.5);

    label->setText("");
    EXPECT_EQ(labelSizeContentBased(*label).width, 0);
}

TEST(CRVNLabelAdditionsTest, MultipleTextsJoinWithBlanksEachInItsFontSkippingPositionsWithoutBoth)
{
    auto label = ui::Label::create();
    const gfx::Font black = font("AvenirLTPro-Black", 19);
    const gfx::Font heavy = font("AvenirLTPro-Heavy", 19);

    // Three texts but two fonts: "The Storm" has no partner and is dropped.
    textWithMultipleTexts(*label, { "WATCHING", "S2 E4", "The Storm" }, { black, heavy });
    gfx::AttributedString text = label->attributedText();
    EXPECT_EQ(text.string(), "WATCHING S2 E4");
    // Must be an ASSERT, as the checks below index both runs.
    ASSERT_EQ(text.runs().size(), 2u);
    EXPECT_EQ(text.runs()[0].range, (gfx::TextRange { 0, 8 }));
    EXPECT_EQ(text.runs()[0].attributes.font, black);
    EXPECT_EQ(text.runs()[1].range, (gfx::TextRange { 8, 6 })); // the blank takes the next text's font
    EXPECT_EQ(text.runs()[1].attributes.font, heavy);

    // A position without a text or a font is left out; the texts after the first keep their blank.
    textWithMultipleTexts(*label, { std::nullopt, "S2 E4", "The Storm", "Extra" }, { black, heavy, std::nullopt, black });
    EXPECT_EQ(label->attributedText().string(), " S2 E4 Extra");

    // Without texts the label is emptied, so the joined text of the former call does not linger.
    textWithMultipleTexts(*label, {}, { black });
    EXPECT_EQ(label->attributedText().string(), "");
}

} // namespace
