#include "platform/graphics/ImageContext.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextLayout.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <numbers>

namespace {

void expectColor(gfx::Color actual, gfx::Color expected, double tolerance = 2.0 / 255)
{
    EXPECT_NEAR(actual.red, expected.red, tolerance);
    EXPECT_NEAR(actual.green, expected.green, tolerance);
    EXPECT_NEAR(actual.blue, expected.blue, tolerance);
    EXPECT_NEAR(actual.alpha, expected.alpha, tolerance);
}

const gfx::Color kRed = gfx::Color::rgb255(255, 0, 0);
const gfx::Color kBlue = gfx::Color::rgb255(0, 0, 255);

} // namespace

TEST(ContextTest, FillsRectanglesAndPathsAtTheContextsScale)
{
    gfx::ImageContext canvas({ 20, 20 }, /*opaque=*/false, /*scale=*/2);
    auto& context = canvas.context();
    context.setFillColor(kRed);
    context.fillRect({ 0, 0, 10, 20 });
    context.setFillColor(kBlue);
    context.fillPath(gfx::Path::roundedRect({ 10, 0, 10, 10 }, 5));
    auto image = canvas.image();
    EXPECT_EQ(image->pixelWidth(), 40);
    expectColor(image->colorAtPoint({ 9.7, 19.7 }), kRed);
    expectColor(image->colorAtPoint({ 10.2, 19.7 }), gfx::Color::clear());
    expectColor(image->colorAtPoint({ 15, 5 }), kBlue);
    expectColor(image->colorAtPoint({ 10.3, 0.3 }), gfx::Color::clear()); // the rounded corner is cut
}

TEST(ContextTest, StrokesClipsAndTransformsFollowTheStateStack)
{
    gfx::ImageContext canvas({ 40, 40 }, false, 1);
    auto& context = canvas.context();
    context.saveGState();
    context.clipToRect({ 0, 0, 20, 40 });
    context.translateCTM(10, 10);
    context.setFillColor(kRed);
    context.fillRect({ 0, 0, 20, 20 }); // lands on 10..30, clipped at 20
    context.restoreGState();
    context.setStrokeColor(kBlue);
    context.setLineWidth(2);
    context.strokePath(gfx::Path::rect({ 1, 1, 38, 38 })); // neither clipped nor moved any more

    auto image = canvas.image();
    expectColor(image->pixelAt(15, 15), kRed);
    expectColor(image->pixelAt(25, 15), gfx::Color::clear());
    expectColor(image->pixelAt(5, 5), gfx::Color::clear());
    expectColor(image->pixelAt(0, 20), kBlue);
    expectColor(image->pixelAt(39, 20), kBlue);
    expectColor(image->pixelAt(3, 20), gfx::Color::clear());
}

TEST(ContextTest, ArcsTurnClockwiseOnTheScreenTowardsGrowingAngles)
{
    gfx::ImageContext canvas({ 40, 40 }, false, 1);
    auto& context = canvas.context();
    gfx::Path quarter;
    quarter.moveTo({ 20, 20 });
    quarter.addArc({ 20, 20 }, 18, 0, std::numbers::pi / 2, /*clockwise=*/true); // right, then down
    quarter.closePath();
    context.setFillColor(kRed);
    context.fillPath(quarter);
    auto image = canvas.image();
    expectColor(image->pixelAt(28, 28), kRed);
    expectColor(image->pixelAt(12, 12), gfx::Color::clear());
    expectColor(image->pixelAt(28, 12), gfx::Color::clear());
    EXPECT_TRUE(quarter.contains({ 28, 28 }));
    gfx::Rect box = quarter.boundingBox();
    EXPECT_NEAR(box.maxX(), 38, 0.01);
    EXPECT_NEAR(box.maxY(), 38, 0.01);
}

TEST(ContextTest, AlphaAppliesToEachOperationAsAWhole)
{
    gfx::ImageContext canvas({ 20, 20 }, false, 1);
    auto& context = canvas.context();
    context.setAlpha(0.5);
    context.setStrokeColor(kRed);
    context.setLineWidth(10);
    gfx::Path crossing; // a path that crosses itself: the overlap is not drawn twice
    crossing.moveTo({ 0, 10 });
    crossing.lineTo({ 20, 10 });
    crossing.moveTo({ 10, 0 });
    crossing.lineTo({ 10, 20 });
    context.strokePath(crossing);
    auto image = canvas.image();
    expectColor(image->pixelAt(10, 10), kRed.withAlpha(0.5));
    expectColor(image->pixelAt(2, 10), kRed.withAlpha(0.5));
}

TEST(ContextTest, TransparencyLayersCompositeOnceWithTheirAlpha)
{
    gfx::ImageContext canvas({ 10, 10 }, false, 1);
    auto& context = canvas.context();
    context.setAlpha(0.5);
    context.beginTransparencyLayer();
    context.setFillColor(kRed);
    context.fillRect({ 0, 0, 10, 10 });
    context.setFillColor(kBlue);
    context.fillRect({ 0, 0, 5, 10 }); // covers the red inside the layer
    context.endTransparencyLayer();
    auto image = canvas.image();
    expectColor(image->pixelAt(2, 5), kBlue.withAlpha(0.5));
    expectColor(image->pixelAt(7, 5), kRed.withAlpha(0.5));
}

TEST(ContextTest, ShadowsFallOffsetAndBlurredBehindTheShape)
{
    gfx::ImageContext canvas({ 60, 60 }, false, 2);
    auto& context = canvas.context();
    context.setShadow(gfx::Shadow { { 10, 10 }, 4, gfx::Color::black() });
    context.setFillColor(kRed);
    context.fillRect({ 10, 10, 20, 20 });
    auto image = canvas.image();
    expectColor(image->colorAtPoint({ 20, 20 }), kRed);
    expectColor(image->colorAtPoint({ 35, 35 }), gfx::Color::black(), 0.05); // well inside the shadow
    gfx::Color edge = image->colorAtPoint({ 40, 35 }); // the shadow's edge is soft
    EXPECT_GT(edge.alpha, 0.2);
    EXPECT_LT(edge.alpha, 0.8);
    expectColor(image->colorAtPoint({ 5, 5 }), gfx::Color::clear());
}

TEST(ContextTest, LinearGradientsRunBetweenTheirPoints)
{
    gfx::ImageContext canvas({ 100, 10 }, false, 1);
    auto& context = canvas.context();
    context.drawLinearGradient(gfx::Gradient({ kRed, kBlue }), { 0, 0 }, { 100, 0 });
    auto image = canvas.image();
    expectColor(image->pixelAt(0, 5), kRed, 3.0 / 255);
    expectColor(image->pixelAt(99, 5), kBlue, 3.0 / 255);
    gfx::Color middle = image->pixelAt(50, 5);
    EXPECT_NEAR(middle.red, 0.5, 0.02);
    EXPECT_NEAR(middle.blue, 0.5, 0.02);
}

TEST(ContextTest, DrawsImagesScaledIntoARectangle)
{
    auto source = gfx::Image::imageWithColor(kBlue, { 2, 2 }, 1);
    gfx::ImageContext canvas({ 20, 20 }, false, 1);
    canvas.context().drawImage(*source, { 5, 5, 10, 10 });
    auto image = canvas.image();
    expectColor(image->pixelAt(5, 5), kBlue);
    expectColor(image->pixelAt(14, 14), kBlue);
    expectColor(image->pixelAt(15, 15), gfx::Color::clear());
    expectColor(image->pixelAt(4, 10), gfx::Color::clear());
}

TEST(ContextTest, DrawsTextInItsColourWhereTheLayoutPutsIt)
{
    gfx::ImageContext canvas({ 100, 40 }, false, 1);
    auto font = gfx::Font::boldSystemFontOfSize(30);
    canvas.context().drawString("H", { 10, 0 }, font, kRed);
    auto image = canvas.image();
    gfx::TextLayout layout(gfx::AttributedString("H", gfx::TextAttributes::withFont(font)));
    double baseline = layout.lines()[0].baseline;
    // The left stem of the H, half-way up the capital.
    gfx::Rect ink = layout.lines()[0].glyphBounds.offsetBy(10, 0);
    expectColor(image->colorAtPoint({ ink.minX() + 2, baseline - font.capHeight() / 2 }), kRed, 0.1);
    expectColor(image->colorAtPoint({ ink.maxX() + 3, baseline - 5 }), gfx::Color::clear());
    expectColor(image->colorAtPoint({ ink.midX(), baseline + 3 }), gfx::Color::clear());
}

TEST(ContextTest, ABoundedTransparencyLayerClipsItsDrawingButNotItsShadow)
{
    gfx::ImageContext canvas({ 40, 40 }, false, 1);
    auto& context = canvas.context();
    context.setShadow(gfx::Shadow { { 10, 0 }, 0, kBlue });
    context.beginTransparencyLayerWithRect({ 0, 0, 20, 40 });
    context.setFillColor(kRed);
    context.fillRect({ 0, 0, 30, 10 }); // reaches past the layer's rectangle
    context.endTransparencyLayer();
    auto image = canvas.image();
    expectColor(image->pixelAt(5, 5), kRed);
    expectColor(image->pixelAt(25, 5), kBlue); // the shadow of the kept part, 10 points to the right
    expectColor(image->pixelAt(35, 5), gfx::Color::clear()); // the cut part casts none
    context.fillRect({ 30, 30, 5, 5 }); // and the context draws everywhere again
    expectColor(canvas.image()->pixelAt(32, 32), gfx::Color::black());
}

// Drawn text shows an attachment's image in its box, next to the glyphs.
TEST(ContextTest, DrawnTextShowsItsAttachmentsImages)
{
    gfx::TextAttachment attachment;
    attachment.image = gfx::Image::imageWithColor(kBlue, { 3, 1 });
    attachment.width = 30;
    attachment.height = 10;
    attachment.y = -2;
    gfx::AttributedString text = gfx::AttributedString::attributedStringWithAttachment(attachment);
    text.append("   x", gfx::TextAttributes::withFont(gfx::Font::systemFontOfSize(12), kRed));
    gfx::TextLayout layout(text);
    ASSERT_EQ(layout.attachments().size(), 1u);
    const gfx::Rect box = layout.attachments()[0].rect.offsetBy(5, 5);

    gfx::ImageContext canvas({ 80, 40 }, false, 1);
    canvas.context().drawTextLayout(layout, { 5, 5 });
    auto image = canvas.image();
    expectColor(image->pixelAt(static_cast<int>(box.midX()), static_cast<int>(box.midY())), kBlue);
    expectColor(image->pixelAt(static_cast<int>(box.minX()) + 1, static_cast<int>(box.maxY()) - 1), kBlue);
    expectColor(image->pixelAt(static_cast<int>(box.maxX()) + 2, static_cast<int>(box.midY())), gfx::Color::clear());
}

namespace {

// Vertical stripes one pixel wide, alternating red and blue: a shrink that skips pixels instead of
// averaging them shows stripes, a good one a flat purple.
std::shared_ptr<gfx::Image> stripes(int width, int height)
{
    gfx::ImageContext canvas({ static_cast<double>(width), static_cast<double>(height) }, /*opaque=*/true, 1);
    for (int x = 0; x < width; ++x) {
        canvas.context().setFillColor(x % 2 ? kBlue : kRed);
        canvas.context().fillRect({ static_cast<double>(x), 0, 1, static_cast<double>(height) });
    }
    return canvas.image();
}

} // namespace

// A large picture drawn smaller frame after frame is shrunk once for each size it lands at, with
// the pixels averaged; the same size drawn again reuses that copy, and only the last few sizes stay.
TEST(ContextTest, ShrunkImagesAreAveragedOnceForEachSizeTheyLandAt)
{
    auto picture = stripes(400, 200);
    gfx::ImageContext canvas({ 100, 50 }, /*opaque=*/true, 2); // 100 x 50 points: 200 x 100 pixels
    for (int frame = 0; frame < 3; ++frame)
        canvas.context().drawImage(*picture, { 0, 0, 50, 25 }); // lands on 100 x 50 pixels
    EXPECT_EQ(picture->scaledSizes(), (std::vector<std::pair<int, int>> { { 100, 50 } }));
    const gfx::Color purple { 0.5, 0, 0.5, 1 };
    auto drawn = canvas.image();
    for (int x : { 3, 4, 50, 97 })
        expectColor(drawn->pixelAt(x, 20), purple, 3.0 / 255);

    // Sizes the picture is not shrunk for need no copy: drawn at its size, or turned.
    canvas.context().drawImage(*picture, { 0, 0, 200, 100 });
    canvas.context().saveGState();
    canvas.context().rotateCTM(0.3);
    canvas.context().drawImage(*picture, { 0, 0, 20, 10 });
    canvas.context().restoreGState();
    EXPECT_EQ(picture->scaledSizes().size(), 1u);

    for (double width : { 40, 30, 20, 50 })
        canvas.context().drawImage(*picture, { 0, 0, width, width / 2 });
    EXPECT_EQ(picture->scaledSizes(), (std::vector<std::pair<int, int>> { { 100, 50 }, { 40, 20 }, { 60, 30 } }));
    expectColor(canvas.image()->pixelAt(51, 20), purple, 3.0 / 255);
    // A size at least as large as the picture is the picture itself.
    cairo_surface_t* whole = picture->scaledSurface(400, 300);
    EXPECT_EQ(whole, picture->cairoSurface());
    cairo_surface_destroy(whole);
}

// A backdrop blur spreads a sharp edge as a Gaussian of the blur's size in pixels (three box passes
// come within a few percent of it), centred where the edge was, also where it runs on a shrunk copy
// (a wide blur) and where the backdrop has transparent parts.
TEST(ContextTest, ABackdropBlurSpreadsAnEdgeAsAGaussianCentredOnIt)
{
    const struct {
        double scale;
        double blur;
        bool opaque;
    } cases[] = { { 1, 3, true }, { 1, 10, true }, { 2, 10, true }, { 2, 10, false }, { 2, 6, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << ", blur " << c.blur << (c.opaque ? ", opaque" : ", transparent"));
        gfx::ImageContext canvas({ 240, 120 }, c.opaque, c.scale);
        auto& context = canvas.context();
        context.setFillColor(c.opaque ? gfx::Color::black() : gfx::Color::clear());
        context.fillRect({ 0, 0, 120, 120 });
        context.setFillColor(gfx::Color::whiteColor());
        context.fillRect({ 120, 0, 120, 120 });
        context.blurBackdropInRect({ 40, 20, 160, 80 }, c.blur);
        auto image = canvas.image();
        const double sigma = c.blur * c.scale; // in pixels
        const int row = static_cast<int>(60 * c.scale), edge = static_cast<int>(120 * c.scale);
        for (double at : { -2.0, -1.0, -0.5, 0.0, 0.5, 1.0, 2.0 }) {
            const int x = edge + static_cast<int>(std::lround(at * sigma));
            const double expected = 0.5 * std::erfc(-(x + 0.5 - edge) / (sigma * std::numbers::sqrt2));
            const gfx::Color pixel = image->pixelAt(x, row);
            EXPECT_NEAR(c.opaque ? pixel.green : pixel.alpha, expected, 0.05) << "at " << at << " sigma (x " << x << ")";
        }
        // Outside the rectangle the edge stays sharp.
        EXPECT_NEAR(image->pixelAt(edge - 1, static_cast<int>(10 * c.scale)).alpha, c.opaque ? 1.0 : 0.0, 1e-9);
    }
}

// Taking the image hands over what was drawn as it is (an opaque context's without alpha); the
// context is finished: drawing on changes nothing taken, and its image is empty.
TEST(ContextTest, TakingTheImageHandsOverThePixelsAndEndsTheContext)
{
    for (bool opaque : { false, true }) {
        SCOPED_TRACE(opaque ? "opaque" : "transparent");
        gfx::ImageContext canvas({ 10, 10 }, opaque, 2);
        canvas.context().setFillColor(kRed);
        canvas.context().fillRect({ 0, 0, 5, 10 });
        auto copy = canvas.image();
        auto taken = canvas.takeImage();
        ASSERT_TRUE(taken);
        EXPECT_EQ(taken->pixelWidth(), 20);
        EXPECT_EQ(taken->scale(), 2);
        EXPECT_EQ(taken->hasAlpha(), !opaque);
        for (gfx::Point p : { gfx::Point { 2, 5 }, gfx::Point { 8, 5 } })
            expectColor(taken->colorAtPoint(p), copy->colorAtPoint(p));
        canvas.context().setFillColor(kBlue);
        canvas.context().fillRect({ 0, 0, 10, 10 });
        expectColor(taken->colorAtPoint({ 2, 5 }), kRed);
        EXPECT_EQ(canvas.image()->pixelWidth(), 0);
    }
}
