// The phone show page's title bar and the tablet's brush bar: their contents, sizes and placement, and
// how they draw (the title bar blurs and darkens what lies under it; the band is teal).
#include "config/CRVNConfiguration.h"
#include "show/CRVNShowBrushView.h"
#include "show/CRVNShowNavigationBar.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ViewRenderer.h"
#include "support/SnapshotTesting.h"

#include <gtest/gtest.h>

namespace {

// Counts the pixels in rect whose red, green and blue all exceed 0.9, which the tests use as
// evidence that white text was drawn. The rect is read as image pixels, so a frame in points only
// fits an image rendered at scale 1. Fractional edges are cut to whole numbers and the far edges
// are left out: a rect from 0 to 375 scans x from 0 to 374.
int countWhitePixels(const gfx::Image& image, const gfx::Rect& rect)
{
    int white = 0;
    for (int y = static_cast<int>(rect.minY()); y < static_cast<int>(rect.maxY()); ++y) {
        for (int x = static_cast<int>(rect.minX()); x < static_cast<int>(rect.maxX()); ++x) {
            const auto pixel = image.pixelAt(x, y);
            // The comparison adds 1 or 0.
            white += pixel.red > 0.9 && pixel.green > 0.9 && pixel.blue > 0.9;
        }
    }
    return white;
}

class ShowBarsTest : public ::testing::Test {
protected:
    // The device is shared by the whole process, so a test that switches it to Pad would affect
    // those run after it. Resetting here also covers a test that a failed ASSERT ends early.
    void TearDown() override { fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone); }

    fnd::testing::ManualRunLoop loop;
};

TEST_F(ShowBarsTest, TitleBarIs65PointsWithTheTitleInCapitalsSetOnce)
{
    auto bar = CRVNShowNavigationBar::create("lantern bay");
    auto holder = ui::View::create({ 0, 0, 375, 667 });
    holder->addSubview(bar);
    // The page pins the bar's top and sides; its height comes from the bar itself.
    for (const char* format : { "H:|[bar]|", "V:|[bar]" })
        holder->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat(format, 0, {}, { { "bar", bar } }));
    // Turned off before the layout pass, so that constraints derived from the bar's own frame
    // don't compete with the ones above. No bottom edge is pinned, which leaves the height to the
    // bar.
    bar->setTranslatesAutoresizingMaskIntoConstraints(false);
    holder->layoutIfNeeded();

    EXPECT_EQ(bar->frame(), (gfx::Rect { 0, 0, 375, 65 }));
    // Compares pointers in order: the background comes first, so the title draws over it.
    EXPECT_EQ(bar->subviews(), (std::vector<std::shared_ptr<ui::View>> { bar->backgroundView(), bar->titleLabel() }));
    EXPECT_EQ(bar->backgroundView()->style(), ui::BlurEffectStyle::Dark);
    EXPECT_EQ(bar->backgroundView()->frame(), (gfx::Rect { 0, 0, 375, 65 }));
    const auto title = bar->titleLabel();
    EXPECT_EQ(title->text(), "LANTERN BAY");
    EXPECT_EQ(title->textColor(), gfx::Color::whiteColor());
    EXPECT_EQ(title->textAlignment(), gfx::TextAlignment::Center);
    EXPECT_EQ(title->font().fontName(), "AvenirLTPro-Black");
    EXPECT_DOUBLE_EQ(title->font().pointSize(), 24);
    EXPECT_NEAR(title->frame().midX(), 375.0 / 2, 0.5); // frames fall on whole pixels
    // 65 / 2 + 2 = 34.5, so the title sits 2 points below the bar's middle.
    EXPECT_DOUBLE_EQ(title->frame().midY(), 65.0 / 2 + 2);
    // 375 * 0.7 = 262.5, which can't fall on whole pixels, hence the half point of tolerance.
    EXPECT_NEAR(title->frame().width(), 375 * 0.7, 0.5);

    // The label takes its text when the bar is created; a later setTitle changes the stored title
    // but not what is shown.
    bar->setTitle("Harbour Nights");
    EXPECT_EQ(bar->title(), "Harbour Nights");
    EXPECT_EQ(title->text(), "LANTERN BAY");
}

TEST_F(ShowBarsTest, TitleBarDarkensAndBlursALightBackdrop)
{
    // A light page with a sharp black line across where the bar lies.
    auto page = ui::View::create({ 0, 0, 375, 240 });
    // At 0.92 the bare page would itself pass the 0.9 limit in countWhitePixels, so the count
    // below relies on the bar darkening what lies under it.
    page->setBackgroundColor(gfx::Color::white(0.92));
    auto line = ui::View::create({ 0, 30, 375, 2 });
    line->setBackgroundColor(gfx::Color::black());
    page->addSubview(line);
    auto bar = CRVNShowNavigationBar::create("lantern bay");
    bar->setFrame({ 0, 0, 375, 65 });
    page->addSubview(bar);
    page->layoutIfNeeded();

    // At scale 1 a pixel coordinate equals a point, so the samples below can use layout positions.
    auto image = ui::ViewRenderer::imageOfView(*page, 1);
    // The title starts near x = 56 (187.5 - 131.25), so samples at x = 20 miss its letters.
    const auto under = image->pixelAt(20, 10);
    EXPECT_LT(under.red, 0.5) << "dark over the light page";
    EXPECT_GT(image->pixelAt(20, 150).red, 0.9) << "the page outside the bar is untouched";
    // The black line is spread by the blur: a little darker near it, not black on it.
    const auto onLine = image->pixelAt(20, 31), nearLine = image->pixelAt(20, 24);
    // Row 31 lies inside the line, which covers rows 30 and 31. Drawn sharp it would be almost
    // black; blurred, it must keep over half the red of row 60, well away from the line.
    EXPECT_GT(onLine.red, image->pixelAt(20, 60).red * 0.5);
    // Row 24 is 6 rows above the line and row 10 is 20 above, so the spread darkness must show
    // more at row 24.
    EXPECT_LT(nearLine.red, under.red);
    // The frame is in the bar's coordinates, which match the page's because the bar sits at the
    // origin.
    EXPECT_GT(countWhitePixels(*image, bar->titleLabel()->frame()), 30);
    qmtest::expectMatchesReferenceSnapshot(*ui::ViewRenderer::imageOfView(*page, 2), "tests/show/snapshots/show-title-bar-375x240.png");
}

TEST_F(ShowBarsTest, BrushBarTypesAndTuneInText)
{
    fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Pad);
    // Type 1 builds the band alone, while type 0, used below, adds the tune-in label and the
    // sponsor row.
    auto bandOnly = CRVNShowBrushView::create(1, "thursdays 9/8c");
    EXPECT_EQ(bandOnly->subviews(), (std::vector<std::shared_ptr<ui::View>> { bandOnly->brushBackgroundView() }));
    EXPECT_EQ(bandOnly->tuneInLabel(), nullptr);
    EXPECT_EQ(bandOnly->sponsorView(), nullptr);
    // There is no label to receive the text; the call only has to return without failing.
    bandOnly->setTuneInLabelText("ignored");

    auto bar = CRVNShowBrushView::create(0, "thursdays 9/8c");
    // An ASSERT, since the lines below dereference both pointers.
    ASSERT_TRUE(bar->tuneInLabel() && bar->sponsorView());
    EXPECT_EQ(bar->subviews(), (std::vector<std::shared_ptr<ui::View>> { bar->brushBackgroundView(), bar->tuneInLabel(), bar->sponsorView() }));
    EXPECT_EQ(bar->backgroundColor(), gfx::Color::clear());
    EXPECT_EQ(bar->brushBackgroundView()->backgroundColor(), gfx::Color::rgb255(9, 183, 194));
    EXPECT_EQ(bar->tuneInLabel()->text(), "THURSDAYS 9/8C");
    EXPECT_EQ(bar->tuneInLabel()->font().fontName(), "UniversLT-LightUltraCondensed");
    EXPECT_DOUBLE_EQ(bar->tuneInLabel()->font().pointSize(), 35);
    // No ad has loaded: the sponsor row waits hidden.
    EXPECT_TRUE(bar->sponsorView()->isHidden());
    EXPECT_EQ(bar->sponsorView()->sponsorLabel()->text(), "SPONSORED BY");
    EXPECT_DOUBLE_EQ(bar->sponsorView()->gapBetweenLabelAndImage(), 4);
    // The show page's ad section, the configuration's sponsor size, Avenir Book 13 pt.
    const auto& configuration = CRVNConfiguration::sharedConfiguration();
    ASSERT_TRUE(bar->sponsorView()->sponsorView());
    EXPECT_EQ(bar->sponsorView()->sponsorView()->sectionId(), configuration.freeWheelSectionIdShow());
    EXPECT_EQ(bar->sponsorView()->sponsorSize(), configuration.freewheelSponsorSize());
    EXPECT_EQ(bar->sponsorView()->sponsorLabel()->font().fontName(), "AvenirLTPro-Book");
    EXPECT_DOUBLE_EQ(bar->sponsorView()->sponsorLabel()->font().pointSize(), 13);

    struct Case {
        std::optional<std::string> text;
        const char* shown;
    };
    // One bar serves all the cases, so the nullopt case starts with "SUNDAYS 8/7C" in the label
    // and has to remove it.
    for (const auto& c : { Case { "sundays 8/7c", "SUNDAYS 8/7C" }, Case { std::nullopt, "" }, Case { "", "" } }) {
        bar->setTuneInLabelText(c.text);
        EXPECT_EQ(bar->tuneInLabel()->text(), c.shown);
    }
}

TEST_F(ShowBarsTest, BrushBarBandFillsTheBarWithTheTuneInAtItsLeft)
{
    fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Pad);
    auto bar = CRVNShowBrushView::create(0, "thursdays 9/8c");
    bar->setFrame({ 0, 0, 649, 125 });
    // The frames read below are settled by this pass.
    bar->layoutIfNeeded();
    EXPECT_EQ(bar->brushBackgroundView()->frame(), (gfx::Rect { 0, 0, 649, 125 }));
    const auto label = bar->tuneInLabel()->frame();
    EXPECT_DOUBLE_EQ(label.minX(), 30);
    EXPECT_DOUBLE_EQ(label.midY(), 62.5);
    const auto sponsor = bar->sponsorView()->frame();
    // The row's right edge is at 619, mirroring the label's 30 point margin. Its frame is laid out
    // even while the row is hidden.
    EXPECT_DOUBLE_EQ(sponsor.maxX(), 649 - 30);
    EXPECT_DOUBLE_EQ(sponsor.midY(), 62.5);

    auto image = ui::ViewRenderer::imageOfView(*bar, 1);
    // The middle of the band, where neither the label nor the hidden sponsor row should draw, so
    // the colour is the plain teal.
    const auto centre = image->pixelAt(324, 62);
    // Channels run from 0 to 1, so they are scaled to 255; 1.5 steps of tolerance absorb rounding.
    EXPECT_NEAR(centre.red * 255, 9, 1.5);
    EXPECT_NEAR(centre.green * 255, 183, 1.5);
    EXPECT_NEAR(centre.blue * 255, 194, 1.5);
    // The band's red is about 0.04 (9 / 255), so it can't count as white and only the text can
    // reach this total.
    EXPECT_GT(countWhitePixels(*image, label), 50);
    qmtest::expectMatchesReferenceSnapshot(*ui::ViewRenderer::imageOfView(*bar, 2), "tests/show/snapshots/show-brush-bar-649x125.png");
}

} // namespace
