/*
 * Checks the texts laid over a hero page: the title with its underlines, the line above it and the
 * lock badge. Most tests build a title view, take the label out of it and compare its text, size
 * and underline rectangles with a plain layout of the same words; the last ones render the label
 * and read the pixels back. The overlay tests lay out or fade the whole stack instead. Font sizes
 * follow the device idiom, which is shared state and is therefore set back to Phone around each
 * test.
 */
#include "home/CRVNHomeHeroInfoTitleLabel.h"
#include "home/CRVNHomeHeroInfoTitleView.h"
#include "home/CRVNHomeHeroInfoView.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/ViewRenderer.h"
#include "util/CRVNAppFonts.h"

#include <gtest/gtest.h>

namespace {

// One test switches to Pad, so the idiom is restored afterwards too, even when a check in that
// test has failed.
class HomeHeroInfoTest : public ::testing::Test {
protected:
    void SetUp() override { fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone); }
    void TearDown() override { fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone); }

    // The ink width of a text set alone on one line in the title font.
    static double inkWidthOf(const std::string& text)
    {
        const gfx::TextLayout layout(gfx::AttributedString(text, gfx::TextAttributes::withFont(*CRVNAppFonts::homeHeroViewTitle())));
        // A non-fatal check, because the fatal kind cannot be used in a function that returns a
        // value.
        EXPECT_EQ(layout.lines().size(), 1u);
        // Measures the painted glyphs, not their advance widths, since the underline is as wide as
        // the ink.
        return layout.lines().front().glyphBounds.width();
    }
};

} // namespace

TEST_F(HomeHeroInfoTest, TitleIsUpperCasedCentredOnAtMostTwoLinesAndNothingClearsIt)
{
    // The accented letter shows that upper-casing reaches beyond ASCII.
    auto view = CRVNHomeHeroInfoTitleView::create("Fête des Loups", nullptr);
    const auto& label = *view->titleLabel();
    EXPECT_EQ(label.text(), "FÊTE DES LOUPS");
    EXPECT_EQ(label.numberOfLines(), 2);
    const auto text = label.attributedText();
    const auto& attributes = text.attributesAtIndex(0);
    // Fatal, because the lines below follow the pointer.
    ASSERT_TRUE(attributes.font);
    EXPECT_EQ(attributes.font->fontName(), "AvenirLTPro-Black");
    EXPECT_EQ(attributes.font->pointSize(), 28);
    ASSERT_TRUE(attributes.paragraphStyle);
    EXPECT_EQ(attributes.paragraphStyle->lineSpacing, 10);
    EXPECT_EQ(attributes.paragraphStyle->alignment, gfx::TextAlignment::Center);

    view->updateViewDataWithTitleText(std::nullopt);
    EXPECT_EQ(label.text(), "");
    // Without a title no attributed text is left at all, rather than an empty one that still
    // carries the style.
    EXPECT_FALSE(label.hasAttributedText());

    fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Pad);
    // The font is chosen again on each update, so the same view goes from 28 to 45 points once the
    // idiom has changed.
    view->updateViewDataWithTitleText("Late Show");
    const auto tablet = label.attributedText();
    EXPECT_EQ(tablet.attributesAtIndex(0).font->pointSize(), 45);
}

TEST_F(HomeHeroInfoTest, LabelIsNinePointsTallerThanItsTextAndHangsBelowTheView)
{
    auto view = CRVNHomeHeroInfoTitleView::create("Night Watch", nullptr);
    auto plain = ui::Label::create();
    // A plain label with the same text and line limit gives the bare height, so the difference is
    // exactly what the title label adds.
    plain->setAttributedText(view->titleLabel()->attributedText());
    plain->setNumberOfLines(2);
    EXPECT_DOUBLE_EQ(view->titleLabel()->intrinsicContentSize().height, plain->intrinsicContentSize().height + 9);

    auto holder = ui::View::create({ 0, 0, 320, 400 });
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    holder->addSubview(view);
    holder->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("H:|[v]|", 0, {}, { { "v", view } }));
    // Only the top is pinned. The view's height has to come from its own constraints on the label,
    // which is what the last check reads.
    holder->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("V:|-100-[v]", 0, {}, { { "v", view } }));
    holder->layoutIfNeeded();
    const auto labelFrame = view->titleLabel()->frame();
    EXPECT_DOUBLE_EQ(labelFrame.minY(), 0);
    EXPECT_DOUBLE_EQ(labelFrame.width(), 320);
    // The layout rounds frames to half points.
    EXPECT_NEAR(view->frame().height(), 0.92 * labelFrame.maxY(), 0.5);
}

TEST_F(HomeHeroInfoTest, TwoLineTitleGetsOneCentredUnderlineALineAsWideAsItsInk)
{
    auto view = CRVNHomeHeroInfoTitleView::create("Wolves Returning", nullptr);
    const auto& label = *view->titleLabel();
    // Narrow enough to break the title after its first word; at 400 points, further down, both
    // words fit on one line.
    const double width = 220;
    const auto image = gfx::Image::imageWithColor(gfx::Color::whiteColor(), { 40, 6 });
    // The container starts at y 5, not 0, so a result that ignored its origin would fail.
    const auto rects = label.underlineRectsWithContainerRect({ 0, 5, width, 200 }, image.get());
    ASSERT_EQ(rects.size(), 2u);

    const double lineHeight = label.singleLineHeightWithContainerSize({ width, 200 });
    EXPECT_GT(lineHeight, 20);
    const double first = inkWidthOf("WOLVES");
    const double second = inkWidthOf("RETURNING");
    EXPECT_NEAR(rects[0].width(), first, 0.5);
    EXPECT_NEAR(rects[1].width(), second, 0.5);
    for (const auto& rect : rects) {
        // Centred means equal margins: a rectangle 120 wide in 220 starts at 50, and twice 50 plus
        // 120 is 220 again.
        EXPECT_NEAR(rect.minX() * 2 + rect.width(), width, 1e-9); // centred
        // The height is the image's own 6 points. Its width of 40 plays no part, since each
        // rectangle is stretched or shrunk to its line.
        EXPECT_EQ(rect.height(), 6);
    }
    // The first underline starts 2 points above the bottom of its line. With a line height of 34
    // that is 5 + 34 - 2 = 37.
    EXPECT_DOUBLE_EQ(rects[0].minY(), 5 + lineHeight - 2);
    // From one underline to the next it is one line height plus the title's line spacing of 10.
    EXPECT_DOUBLE_EQ(rects[1].minY() - rects[0].minY(), lineHeight + 10);

    // Worked out once and kept for the next draws: asked again elsewhere, at another width, for
    // another text or another image, the rectangles follow.
    EXPECT_DOUBLE_EQ(label.underlineRectsWithContainerRect({ 0, 25, width, 200 }, image.get())[0].minY(), 25 + lineHeight - 2);
    const auto wide = label.underlineRectsWithContainerRect({ 0, 5, 400, 200 }, image.get());
    ASSERT_EQ(wide.size(), 1u); // one line at that width
    EXPECT_NEAR(wide[0].minX() * 2 + wide[0].width(), 400, 1e-9);
    const auto taller = gfx::Image::imageWithColor(gfx::Color::whiteColor(), { 40, 8 });
    EXPECT_EQ(label.underlineRectsWithContainerRect({ 0, 5, width, 200 }, taller.get())[0].height(), 8);
    // Text from another title view brings the same font and paragraph style, so only the words
    // differ.
    view->titleLabel()->setAttributedText(CRVNHomeHeroInfoTitleView::create("Wolves", nullptr)->titleLabel()->attributedText());
    // The rectangle and the image are those of the call before, so only the new text can turn two
    // kept rectangles into one.
    const auto one = label.underlineRectsWithContainerRect({ 0, 5, width, 200 }, taller.get());
    ASSERT_EQ(one.size(), 1u);
    EXPECT_NEAR(one[0].width(), first, 0.5);
}

TEST_F(HomeHeroInfoTest, EmptyTitleHasNoLineHeightAndNoUnderline)
{
    auto label = CRVNHomeHeroInfoTitleLabel::create();
    // A label that never had text answers 0 instead of failing on a missing first line.
    EXPECT_EQ(label->singleLineHeightWithContainerSize({ 320, 200 }), 0);
    EXPECT_TRUE(label->underlineRectsWithContainerRect({ 0, 0, 320, 200 }, nullptr).empty());
}

namespace {

// Builds an overlay in a fixed order: content, constraints, the values, and updateViewData once
// all of them are set. The frame is left to the caller.
std::shared_ptr<CRVNHomeHeroInfoView> makeInfoView(const std::string& title, const std::string& violator, bool locked)
{
    auto info = CRVNHomeHeroInfoView::create();
    info->loadContent();
    info->setupConstraints();
    info->setTitle(title);
    info->setViolator(violator);
    info->setLocked(locked);
    // Hidden is the opposite of locked. An open item's badge is hidden, while a locked one is
    // present but at alpha 0 until the overlay is told whether the user is signed in.
    info->setLockViewHidden(!locked);
    info->updateViewData();
    return info;
}

} // namespace

TEST_F(HomeHeroInfoTest, OverlayStacksBadgeTitleAndViolatorUpwardsInItsLowerPart)
{
    auto info = makeInfoView("Wolves", "New episodes", true);
    info->setFrame({ 0, 0, 375, 600 });
    info->layoutIfNeeded();
    EXPECT_EQ(info->violatorLabel()->text(), "NEW EPISODES");
    EXPECT_EQ(info->titleView()->titleLabel()->text(), "WOLVES");
    const auto badge = info->lockView()->frame();
    const auto title = info->titleView()->frame();
    const auto violator = info->violatorLabel()->frame();
    // Each part hangs on the one below it. The badge ends at 567 of 600 points; the title ends at
    // 0.965 of the badge's top, so a top of 540 would put it at 521.1; the violator ends at 0.982
    // of the title's top.
    EXPECT_NEAR(badge.maxY(), 0.945 * 600, 0.5);
    EXPECT_NEAR(badge.midX(), 187.5, 0.5);
    EXPECT_NEAR(title.maxY(), 0.965 * badge.minY(), 0.5);
    EXPECT_NEAR(violator.maxY(), 0.982 * title.minY(), 0.5);
    EXPECT_NEAR(violator.midX(), 187.5, 0.5);
    EXPECT_LT(violator.minY(), title.minY());
}

TEST_F(HomeHeroInfoTest, BadgeShowsOnlyForALockedItemWhileSignedOutFadingInAFifthOfASecond)
{
    fnd::testing::ManualRunLoop runLoop;
    auto locked = makeInfoView("Wolves", "", true);
    auto open = makeInfoView("Wolves", "", false);
    EXPECT_EQ(locked->lockView()->alpha(), 0);
    EXPECT_TRUE(locked->lockView()->locked());
    EXPECT_FALSE(locked->lockView()->isHidden());
    EXPECT_TRUE(open->lockView()->isHidden());

    locked->updateLockViewForUserAuthenticated(false);
    EXPECT_EQ(locked->lockView()->alpha(), 0); // queued
    // Runs the queued change without moving the clock. The alpha property jumps to its final 1 at
    // once, while the value on screen still has the fade ahead of it.
    runLoop.runFor(0.0);
    EXPECT_EQ(locked->lockView()->alpha(), 1);
    runLoop.runFor(0.1);
    // Halfway through the 0.2 seconds. The wide tolerance leaves the shape of the fade's curve
    // open and only asks that it is under way.
    EXPECT_NEAR(ui::ViewAnimation::presentationAlpha(*locked->lockView()), 0.5, 0.3);
    // Brings the total to 0.3 seconds, past the end of the fade.
    runLoop.runFor(0.2);
    EXPECT_NEAR(ui::ViewAnimation::presentationAlpha(*locked->lockView()), 1, 1e-9);

    locked->updateLockViewForUserAuthenticated(true);
    runLoop.runFor(0.3);
    EXPECT_EQ(locked->lockView()->alpha(), 0);

    // An overlay gone before the queued fade runs is left alone.
    std::weak_ptr<CRVNHomeHeroInfoView> gone = open;
    open->updateLockViewForUserAuthenticated(false);
    // Released while its fade is still waiting in the loop. The queued work must cope with the
    // missing overlay, and must not go on holding it afterwards.
    open.reset();
    runLoop.runFor(0.3);
    EXPECT_TRUE(gone.expired());
}

TEST_F(HomeHeroInfoTest, LabelDrawsTheUnderlineImageMirroredUnderEachLine)
{
    auto view = CRVNHomeHeroInfoTitleView::create("Wolves Returning", nullptr);
    auto label = view->titleLabel();
    // Over black, the red channel tells directly whether a point is painted.
    label->setBackgroundColor(gfx::Color::rgba(0, 0, 0));
    // The text's own height leaves no space under the last line, so room for the underline is
    // added or the lower stroke would be cut off.
    label->setFrame({ 0, 0, 220, label->sizeThatFits({ 220, 1000 }).height + CRVNHomeHeroInfoTitleLabel::kUnderlineRoom });
    const auto underline = gfx::Image::imageNamed(CRVNHomeHeroInfoTitleLabel::kUnderlineImageName);
    ASSERT_TRUE(underline);
    const auto rects = label->underlineRectsWithContainerRect(label->bounds(), underline.get());
    ASSERT_EQ(rects.size(), 2u);
    // At scale 1 a point is one pixel, so the label's rectangles can be used as image positions
    // unchanged.
    const auto image = ui::ViewRenderer::imageOfView(*label, 1);
    for (const auto& rect : rects) {
        // The stroke is full at the image's left end and a thin tip at its right: mirrored, the full
        // end is on the right, so the bottom row is painted there and not at the left.
        const double bottom = rect.minY() + rect.height() * 0.75;
        EXPECT_GT(image->colorAtPoint({ rect.maxX() - 3, bottom }).red, 0.5);
        EXPECT_LT(image->colorAtPoint({ rect.minX() + 0.5, bottom }).red, 0.2);
        // The middle is painted whichever way the image is turned, so this checks that the stroke
        // is there at all.
        EXPECT_GT(image->colorAtPoint({ rect.midX(), rect.midY() }).red, 0.5);
    }
}

// Faded, alone or in the caption that holds it, the title shows all of its text and its underlines at
// the alpha: over black, each faded pixel is half the opaque one.
TEST_F(HomeHeroInfoTest, AFadedTitleShowsItsTextAndUnderlinesAtItsAlpha)
{
    for (const bool held : { false, true }) {
        SCOPED_TRACE(held ? "in a faded caption" : "alone");
        // Builds a new scene on each call, so the alpha is the only difference between two
        // pictures. The title view serves only to style the label, which is placed in the caption
        // with a frame of its own.
        auto draw = [&](double alpha) {
            auto scene = ui::View::create({ 0, 0, 240, 120 });
            scene->setBackgroundColor(gfx::Color::black());
            auto caption = ui::View::create({ 0, 0, 240, 120 });
            scene->addSubview(caption);
            auto title = CRVNHomeHeroInfoTitleView::create("Wolves Returning", nullptr);
            auto label = title->titleLabel();
            label->setFrame({ 10, 10, 220, label->sizeThatFits({ 220, 1000 }).height + CRVNHomeHeroInfoTitleLabel::kUnderlineRoom });
            caption->addSubview(label);
            (held ? static_cast<ui::View&>(*caption) : *label).setAlpha(alpha);
            return ui::ViewRenderer::imageOfView(*scene, 2);
        };
        // The alpha has to act on the finished drawing. If overlapping strokes were each faded to
        // 0.5, white on white over black would reach 0.75 where half of the opaque picture is 0.5.
        const auto faded = draw(0.5), opaque = draw(1);
        int largest = 0, lit = 0;
        for (int y = 0; y < opaque->pixelHeight(); ++y) {
            for (int x = 0; x < opaque->pixelWidth(); ++x) {
                const gfx::Color o = opaque->pixelAt(x, y), f = faded->pixelAt(x, y);
                // Checked per channel in steps of 255: an opaque 0.8 should fade to 0.4, and 0.41
                // would be 2.55 steps off, rounded to 3 and over the limit.
                for (const auto& [of, ff] : { std::pair { o.red, f.red }, std::pair { o.green, f.green }, std::pair { o.blue, f.blue } })
                    largest = std::max(largest, static_cast<int>(std::lround(std::fabs(ff - of / 2) * 255)));
                lit += o.red > 0.5;
            }
        }
        EXPECT_LE(largest, 2);
        // Two black pictures would differ by nothing and pass the check above, so enough bright
        // pixels must be found in the opaque one.
        EXPECT_GT(lit, 500); // the words and their underlines
    }
}
