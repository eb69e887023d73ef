/*
 * Lays out short strings and checks line ranges, sizes, baselines, hit testing and attachment
 * boxes against numbers derived from the font's own metrics. A test builds an attributed string
 * and, where it needs them, options holding a width, a line limit and a break mode; the layout is
 * computed from these and then read back through its accessors. Ranges are a start and a length
 * counted in bytes of the UTF-8 text, and y grows downwards from the top of the first line. The
 * last test has no derived numbers: it compares the layout of a huge text with that of a short one
 * that reads the same.
 */
#include "platform/graphics/TextLayout.h"
#include "platform/graphics/Image.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// DejaVu Sans (the system font here) at 20 points: advances and line height from the face's units
// (2048 a size): "0" 1303 (digits are not kerned), ascent 1901, descent 483.
constexpr double kSize = 20;
// 26060 / 2048, about 12.72 points. The digits share this advance, so a run of n digits is n times
// as wide.
constexpr double kAdvance0 = 20 * 1303 / 2048.0;
// 47680 / 2048, about 23.28 points, of which the ascent is about 18.57.
constexpr double kLineHeight = 20 * (1901 + 483) / 2048.0;

// Only the font is set, so a test that needs paragraph spacing adds its own paragraph style to the
// result.
gfx::TextAttributes plain(double size = kSize)
{
    gfx::TextAttributes attributes;
    attributes.font = gfx::Font::systemFontOfSize(size);
    return attributes;
}

// Zero lines means no limit: the attachment test relies on it to get its second line.
gfx::TextLayoutOptions widthOf(double width, int lines = 0)
{
    gfx::TextLayoutOptions options;
    options.width = width;
    options.numberOfLines = lines;
    return options;
}

} // namespace

TEST(TextLayoutTest, MeasuresOneLineByTheFontsAdvancesAndLineHeight)
{
    auto font = gfx::Font::systemFontOfSize(kSize);
    gfx::Size one = gfx::TextLayout::sizeOfText("0", font);
    EXPECT_NEAR(one.width, kAdvance0, 0.01);
    EXPECT_NEAR(one.height, kLineHeight, 0.01);
    EXPECT_NEAR(gfx::TextLayout::sizeOfText("0000", font).width, 4 * kAdvance0, 0.01);
    // The size scales the advance linearly: 40 points is twice kSize, so four digits measure as
    // eight, about 101.8.
    EXPECT_NEAR(gfx::TextLayout::sizeOfText("0000", font.fontWithSize(40)).width, 8 * kAdvance0, 0.02);
    // Empty text has no height either; it does not count as one blank line.
    EXPECT_EQ(gfx::TextLayout::sizeOfText("", font), (gfx::Size { 0, 0 }));
}

TEST(TextLayoutTest, BreaksAtWordsToFitTheWidthAndCountsLineSpacingBetweenLines)
{
    gfx::TextAttributes attributes = plain();
    gfx::ParagraphStyle paragraph;
    paragraph.lineSpacing = 10;
    attributes.paragraphStyle = paragraph;
    // "0000 " fits 5 * 12.72 = 63.6 points; two words do not fit 100.
    gfx::TextLayout layout(gfx::AttributedString("0000 0000 0000", attributes), widthOf(100));
    ASSERT_EQ(layout.lines().size(), 3u);
    const auto& lines = layout.lines();
    // The blank at a break belongs to the line it ends, so the ranges join without gaps: 5 + 5 + 4
    // makes the 14 bytes of the text.
    EXPECT_EQ(lines[0].range, (gfx::TextRange { 0, 5 }));
    EXPECT_EQ(lines[1].range, (gfx::TextRange { 5, 5 }));
    EXPECT_EQ(lines[2].range, (gfx::TextRange { 10, 4 }));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        // Tops fall at 0, 33.28 and 66.56: the spacing is added below a line, not shared between
        // its two sides.
        EXPECT_NEAR(lines[i].rect.y(), i * (kLineHeight + 10), 0.01);
        EXPECT_NEAR(lines[i].rect.height(), kLineHeight, 0.01);
        EXPECT_NEAR(lines[i].baseline - lines[i].rect.y(), 20 * 1901 / 2048.0, 0.01);
        EXPECT_NEAR(lines[i].glyphBounds.width(), 4 * kAdvance0, 3.0); // ink of four digits, no trailing blank
    }
    // Three lines have two gaps, so 69.84 + 20 = 89.84; spacing after the last line would give
    // 99.84.
    EXPECT_NEAR(layout.size().height, 3 * kLineHeight + 2 * 10, 0.01);
    EXPECT_FALSE(layout.isTruncated());
}

TEST(TextLayoutTest, CentredLinesAreCentredInTheWidth)
{
    gfx::TextLayoutOptions options = widthOf(200);
    options.alignment = gfx::TextAlignment::Center;
    gfx::TextLayout layout(gfx::AttributedString("00", plain()), options);
    ASSERT_EQ(layout.lines().size(), 1u);
    // The two digits are about 25.4 wide, so the line runs from about 87.3 to 112.7.
    EXPECT_NEAR(layout.lines()[0].rect.midX(), 100, 0.01);
    // The looser tolerance is for the ink, which need not sit exactly in the middle of its
    // advance.
    EXPECT_NEAR(layout.lines()[0].glyphBounds.midX(), 100, 1.0);
}

TEST(TextLayoutTest, LimitsTheNumberOfLinesByCuttingOrByAnEllipsis)
{
    // One word fits a line of 100, so this needs four lines and a limit of two leaves text over in
    // both modes.
    std::string text = "0000 0000 0000 0000";
    struct Case {
        gfx::LineBreakMode mode;
        bool ellipsis;
    };
    for (Case c : { Case { gfx::LineBreakMode::WordWrapping, false }, Case { gfx::LineBreakMode::TruncatingTail, true } }) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        gfx::TextLayoutOptions options = widthOf(100, 2);
        options.lineBreakMode = c.mode;
        gfx::TextLayout layout(gfx::AttributedString(text, plain()), options);
        ASSERT_EQ(layout.lines().size(), 2u);
        EXPECT_TRUE(layout.isTruncated());
        // The layout as a whole is truncated in both modes, but a line is marked so only when an
        // ellipsis replaces its end.
        EXPECT_EQ(layout.lines()[1].truncated, c.ellipsis);
        EXPECT_NEAR(layout.size().height, 2 * kLineHeight, 0.01);
        if (c.ellipsis)
            EXPECT_EQ(layout.lines()[1].range.end(), text.size()) << "the last line stands for the rest of the text";
        else
            EXPECT_EQ(layout.lines()[1].range, (gfx::TextRange { 5, 5 }));
    }
}

TEST(TextLayoutTest, ParagraphSpacingSeparatesParagraphsOnly)
{
    gfx::TextAttributes attributes = plain();
    gfx::ParagraphStyle paragraph;
    paragraph.paragraphSpacing = 6;
    attributes.paragraphStyle = paragraph;
    gfx::TextLayout layout(gfx::AttributedString("AAAA AAAA\nAAAA", attributes), widthOf(100));
    ASSERT_EQ(layout.lines().size(), 3u);
    // The first paragraph wraps at its blank, and that break gets no paragraph spacing.
    EXPECT_NEAR(layout.lines()[1].rect.y(), kLineHeight, 0.01);
    // The newline does get it: 46.56 + 6 = 52.56.
    EXPECT_NEAR(layout.lines()[2].rect.y(), 2 * kLineHeight + 6, 0.01);
}

TEST(TextLayoutTest, FindsTheCharacterUnderAPointAndTheBoxOfACharacter)
{
    gfx::TextLayout layout(gfx::AttributedString("0000 0000", plain()), widthOf(100));
    ASSERT_EQ(layout.lines().size(), 2u);
    EXPECT_EQ(layout.characterIndexAtPoint({ 1, 5 }), 0u);
    EXPECT_EQ(layout.characterIndexAtPoint({ kAdvance0 * 2.5, 5 }), 2u);
    // The second line starts at byte 5, and 1.5 advances lie inside its second digit, hence 5 + 1
    // = 6.
    EXPECT_EQ(layout.characterIndexAtPoint({ kAdvance0 * 1.5, kLineHeight + 5 }), 6u);

    // The inverse of the lookup above: byte 6 is one advance into the second line.
    gfx::Rect box = layout.boundingRectForCharacterAtIndex(6);
    EXPECT_NEAR(box.x(), kAdvance0, 0.01);
    EXPECT_NEAR(box.y(), kLineHeight, 0.01);
    EXPECT_NEAR(box.width(), kAdvance0, 0.01);
    EXPECT_NEAR(box.height(), kLineHeight, 0.01);
}

TEST(TextLayoutTest, RunsWithoutAFontTakeTheDefaultAndMixedSizesMakeTallerLines)
{
    gfx::AttributedString text("00", {});
    // The range is one byte from byte 1, so the first digit stays without a font and takes the
    // default of 20 points.
    text.addAttributes(plain(40), { 1, 1 });
    gfx::TextLayoutOptions options;
    options.defaultAttributes = plain();
    gfx::TextLayout layout(text, options);
    // 12.72 for the first digit and twice that for the second; the height below is that of the
    // taller run alone.
    EXPECT_NEAR(layout.size().width, 3 * kAdvance0, 0.02);
    EXPECT_NEAR(layout.size().height, 2 * kLineHeight, 0.02);
}

TEST(TextLayoutTest, InvalidUTF8IsLaidOutWithoutLosingByteIndices)
{
    // The literal is split because a hex escape takes in as many hex digits as follow: joined, C
    // and D would become part of the second escape. Neither 0xFF nor 0xFE can occur in valid
    // UTF-8.
    std::string text = "AB\xFF\xFE" "CD";
    gfx::TextLayout layout(gfx::AttributedString(text, plain()));
    ASSERT_EQ(layout.lines().size(), 1u);
    // Indices must count the caller's 6 bytes. Counting a three-byte replacement character for
    // either bad byte would give 10.
    EXPECT_EQ(layout.lines()[0].range, (gfx::TextRange { 0, text.size() }));
    EXPECT_EQ(layout.text().string(), text);
}

// An attachment takes its box in the line (its width as advance, its height from `y` above the
// baseline) and is placed for the renderer; a lowered one reaches below the baseline.
TEST(TextLayoutTest, AnAttachmentTakesItsBoundsInTheLineAndIsPlacedOnTheBaseline)
{
    gfx::TextAttachment attachment;
    // The image is 3 by 1 while the bounds are 39 by 13, which shows that the line takes its space
    // from the attachment and not from the image.
    attachment.image = gfx::Image::imageWithColor(gfx::Color::red_(), { 3, 1 });
    attachment.width = 39;
    attachment.height = 13;
    attachment.y = -1.5;
    gfx::AttributedString text = gfx::AttributedString::attributedStringWithAttachment(attachment);
    text.append("0", plain());

    gfx::TextLayout layout(text);
    ASSERT_EQ(layout.lines().size(), 1u);
    EXPECT_NEAR(layout.size().width, 39 + kAdvance0, 0.02);
    // The digit's index is the byte length of the attachment character, not 1, as indices are in
    // bytes.
    EXPECT_NEAR(layout.boundingRectForCharacterAtIndex(gfx::kAttachmentCharacter.size()).x(), 39, 0.02);
    ASSERT_EQ(layout.attachments().size(), 1u);
    const gfx::Rect placed = layout.attachments()[0].rect;
    EXPECT_NEAR(placed.x(), 0, 0.01);
    EXPECT_NEAR(placed.size.width, 39, 0.01);
    EXPECT_NEAR(placed.size.height, 13, 0.01);
    // The attachment's y points up and the layout's points down, so -1.5 puts the bottom edge 1.5
    // below the baseline.
    EXPECT_NEAR(placed.maxY(), layout.lines()[0].baseline + 1.5, 0.01);
    EXPECT_EQ(layout.attachments()[0].attachment.image, attachment.image);

    // Without the attachment attribute the character is only text: nothing is placed.
    gfx::TextLayout bare(gfx::AttributedString(std::string(gfx::kAttachmentCharacter) + "0", plain()));
    EXPECT_TRUE(bare.attachments().empty());

    // An attachment on a line cut away by the line limit is not placed either.
    gfx::AttributedString twoLines("0\n", plain());
    twoLines.append(gfx::AttributedString::attributedStringWithAttachment(attachment));
    EXPECT_EQ(gfx::TextLayout(twoLines, widthOf(400, 1)).attachments().size(), 0u);
    EXPECT_EQ(gfx::TextLayout(twoLines, widthOf(400, 0)).attachments().size(), 1u);
}

// A text of megabytes under a line limit is laid out only as far as its lines can show, and those
// lines come out as they do for a text short enough to be laid out whole that reads the same there
// (the same beginning; the same end where the head is cut).
TEST(TextLayoutTest, ALineLimitLaysOutOnlyWhatItsLinesCanShowAndTruncatesAsBefore)
{
    const std::string sentence = "The quick brown fox jumps over the lazy dog, and then it naps. ";
    const std::string lines = "First line of a title\nSecond line\nThird line\n";
    // Appends whole pieces until the size is reached, so it may overshoot: 2000 gives 32
    // sentences, 2016 bytes. Ending on a whole piece is what makes the short and the huge text end
    // alike, which the head and middle cases need.
    auto repeated = [](const std::string& piece, std::size_t size) {
        std::string text;
        while (text.size() < size)
            text += piece;
        return text;
    };
    struct Case {
        const char* name;
        double width;
        int lines;
        gfx::LineBreakMode mode;
        std::string piece;
    };
    const double unlimited = gfx::TextLayoutOptions::kUnlimited;
    const Case cases[] = {
        { "tail, two lines", 300, 2, gfx::LineBreakMode::TruncatingTail, sentence },
        { "tail, one line", 300, 1, gfx::LineBreakMode::TruncatingTail, sentence },
        { "word wrapping", 250, 3, gfx::LineBreakMode::WordWrapping, sentence },
        { "char wrapping", 250, 2, gfx::LineBreakMode::CharWrapping, sentence },
        { "clipping", 250, 2, gfx::LineBreakMode::Clipping, sentence },
        { "head", 300, 2, gfx::LineBreakMode::TruncatingHead, sentence },
        { "middle", 300, 1, gfx::LineBreakMode::TruncatingMiddle, sentence },
        { "wrapped paragraphs", 300, 2, gfx::LineBreakMode::TruncatingTail, lines },
        { "unwrapped paragraphs", unlimited, 2, gfx::LineBreakMode::TruncatingTail, lines },
        { "one unwrapped line", unlimited, 1, gfx::LineBreakMode::TruncatingTail, sentence },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gfx::TextLayoutOptions options = widthOf(c.width, c.lines);
        options.lineBreakMode = c.mode;
        const std::string ordinary = repeated(c.piece, 2000);
        const std::string huge = repeated(c.piece, 4 << 20);
        gfx::TextLayout whole(gfx::AttributedString(ordinary, plain()), options);
        gfx::TextLayout part(gfx::AttributedString(huge, plain()), options);
        EXPECT_EQ(whole.text().string(), ordinary);
        // The layout's text is the part it laid out, which can be shorter than what was passed in;
        // here under 4096 bytes of more than four million.
        EXPECT_LT(part.text().length(), 4096u) << "laid out far more than the lines show";
        EXPECT_EQ(part.isTruncated(), true);
        if (c.width == unlimited && c.piece == sentence) {
            // A line that does not wrap shows its beginning, still wider than any window.
            EXPECT_EQ(part.size().height, whole.size().height);
            EXPECT_GT(part.size().width, 2 * 1366);
            continue;
        }
        // Exact equality, without a tolerance: cutting the input must not change the result even
        // slightly.
        EXPECT_EQ(part.size(), whole.size());
        ASSERT_EQ(part.lines().size(), whole.lines().size());
        for (std::size_t i = 0; i < whole.lines().size(); ++i) {
            SCOPED_TRACE(i);
            const gfx::TextLine& expected = whole.lines()[i];
            const gfx::TextLine& line = part.lines()[i];
            EXPECT_EQ(line.rect, expected.rect);
            EXPECT_EQ(line.glyphBounds, expected.glyphBounds);
            EXPECT_EQ(line.baseline, expected.baseline);
            EXPECT_EQ(line.truncated, expected.truncated);
            // A truncated line's range can stand for text that is not shown, and the two texts
            // differ in length, so only untruncated lines have comparable ranges.
            if (!line.truncated)
                EXPECT_EQ(line.range, expected.range);
        }
    }
}
