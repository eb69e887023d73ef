#include "platform/graphics/ImageContext.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextLayout.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <malloc.h>
#include <optional>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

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

// Text under a shrinking transform (a screen growing from a cell as it opens) is its picture at
// rest, scaled: it lands where the transform puts it, a clip (a frame drawn from its damage) changes
// none of the pixels it lets through, and the scales an animation passes through leave no glyphs
// behind (drawn at each scale, every size of the font kept its own glyphs: megabytes a transition).
TEST(ContextTest, TextUnderAShrinkingTransformIsItsPictureAtRestScaled)
{
    auto font = gfx::Font::systemFontOfSize(15);
    const gfx::TextLayout layout(gfx::AttributedString("Harbour lights over the quay, episode 12: \"Nine knots\" (WXYZ)",
        gfx::TextAttributes::withFont(font, kRed)));
    auto draw = [&](double scale, std::optional<gfx::Rect> clip) {
        gfx::ImageContext canvas({ 480, 40 }, false, 2);
        auto& context = canvas.context();
        context.translateCTM(4, 4);
        context.scaleCTM(scale, scale);
        if (clip)
            context.clipToRect(*clip);
        context.drawTextLayout(layout, { 0, 0 });
        return canvas.image();
    };

    auto half = draw(0.5, std::nullopt);
    const gfx::Rect ink = layout.lines()[0].glyphBounds;
    const double baseline = layout.lines()[0].baseline;
    // The left stem of the H, half-way up the capital, at half the size.
    expectColor(half->colorAtPoint({ 4 + (ink.minX() + 1) * 0.5, 4 + (baseline - font.capHeight() / 2) * 0.5 }), kRed, 0.25);
    expectColor(half->colorAtPoint({ 4 + ink.maxX() * 0.5 + 3, 10 }), gfx::Color::clear());

    const gfx::Rect clip { 100, 0, 160, 30 };
    auto clipped = draw(0.8, clip);
    auto whole = draw(0.8, std::nullopt);
    int differing = 0;
    for (int y = 0; y < 80; ++y) {
        for (int x = static_cast<int>(2 * (4 + 0.8 * clip.minX())) + 1; x < static_cast<int>(2 * (4 + 0.8 * clip.maxX())) - 1; ++x)
            differing += clipped->pixelAt(x, y) != whole->pixelAt(x, y);
    }
    EXPECT_EQ(differing, 0);

    draw(1, std::nullopt);
    const auto before = mallinfo2().uordblks;
    for (int step = 0; step < 40; ++step)
        draw(0.5 + step / 80.0, std::nullopt);
    EXPECT_LT(mallinfo2().uordblks, before + (128 << 10));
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

namespace {

// A picture whose every pixel differs from its neighbours: a colour ramp across, another down, and
// one-pixel stripes, so that a picture drawn a fraction of a pixel off, or filtered otherwise, shows.
std::shared_ptr<gfx::Image> ramps(int width, int height)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t pixel = 0xFF000000u | static_cast<uint32_t>(x * 255 / width) << 16 | static_cast<uint32_t>(y * 255 / height) << 8
                | ((x + y) % 2 ? 0xC0u : 0x20u);
            std::memcpy(data + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4, &pixel, 4);
        }
    }
    cairo_surface_mark_dirty(surface);
    return gfx::Image::imageWithSurface(surface, 1);
}

// A target of whole pixels with a context at a window's scale, the pixels compared whole.
struct Target {
    explicit Target(double scale, int width = 320, int height = 240)
        : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height))
        , cr(cairo_create(surface))
    {
        cairo_scale(cr, scale, scale);
        context = std::make_unique<gfx::Context>(cr, scale);
    }
    ~Target()
    {
        context.reset();
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    std::vector<uint32_t> pixels() const
    {
        cairo_surface_flush(surface);
        const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
        std::vector<uint32_t> all(static_cast<size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            std::memcpy(&all[static_cast<size_t>(y) * width], cairo_image_surface_get_data(surface) + static_cast<size_t>(y) * cairo_image_surface_get_stride(surface),
                static_cast<size_t>(width) * 4);
        return all;
    }
    cairo_surface_t* surface;
    cairo_t* cr;
    std::unique_ptr<gfx::Context> context;
};

// Two pictures of the same size whose pixels differ at most by the rounding of a filter's weights
// (two levels of a channel): a picture a tenth of a pixel off differs by far more.
void expectSamePicture(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    ASSERT_EQ(a.size(), b.size());
    int largest = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        for (int shift : { 0, 8, 16, 24 })
            largest = std::max(largest, std::abs(static_cast<int>((a[i] >> shift) & 0xFF) - static_cast<int>((b[i] >> shift) & 0xFF)));
    }
    EXPECT_LE(largest, 2);
}

// The picture scaled straight onto a box of whole pixels by cairo, with the alpha.
std::vector<uint32_t> drawnByCairo(const gfx::Image& picture, int left, int top, int width, int height, double alpha,
    cairo_filter_t filter = CAIRO_FILTER_GOOD)
{
    Target target(1);
    cairo_translate(target.cr, left, top);
    cairo_scale(target.cr, static_cast<double>(width) / picture.pixelWidth(), static_cast<double>(height) / picture.pixelHeight());
    cairo_set_source_surface(target.cr, picture.cairoSurface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(target.cr), filter);
    cairo_pattern_set_extend(cairo_get_source(target.cr), CAIRO_EXTEND_PAD);
    cairo_rectangle(target.cr, 0, 0, picture.pixelWidth(), picture.pixelHeight());
    cairo_clip(target.cr);
    cairo_paint_with_alpha(target.cr, alpha);
    return target.pixels();
}

} // namespace

// At a window's scale (1.79 pixels a point) a picture lands on whole pixels, scaled once for the
// size it is drawn at: every pixel is what cairo makes of the picture scaled onto that box (none
// half covered at its edges), the copy of a shrunk picture is kept with it and serves the next
// frame as it is, a picture drawn at its own size is copied without a copy of its own, and an
// enlarged one is scaled onto its whole pixels as it is drawn, keeping no copy larger than itself.
// Drawn at high quality, a picture is scaled once through the best filter whatever its size, and
// that copy kept. A picture shown for a moment (NotKept) near its size or enlarged keeps nothing
// and is drawn where it is, unless it lands at its own size: then it is copied onto whole pixels
// as a kept one is (a video's picture converted to the size it is drawn at).
TEST(ContextTest, PicturesLandOnWholePixelsScaledOnceForTheSizeTheyAreDrawnAt)
{
    constexpr double kScale = 1.79;
    struct Case {
        const char* name;
        double factor; // drawn size over the picture's own
        double alpha;
        bool high = false; // drawn at high quality
    };
    const Case cases[] = {
        { "shrunk to a half", 0.5, 1 },
        { "shrunk a little", 0.85, 1 },
        { "at its own size", 1.0, 1 },
        { "enlarged", 1.3, 1 },
        { "enlarged, half transparent", 1.3, 0.5 },
        { "shrunk at high quality", 0.6, 1, true },
        { "enlarged at high quality", 1.3, 1, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double x = 3.3, y = 2.7; // 5.907 and 4.833 pixels
        const int width = static_cast<int>(std::lround(160 * c.factor)), height = static_cast<int>(std::lround(100 * c.factor));
        const gfx::Rect rect { x, y, 160 * c.factor / kScale, 100 * c.factor / kScale };
        const auto expected = drawnByCairo(*ramps(160, 100), 6, 5, width, height, c.alpha, c.high ? CAIRO_FILTER_BEST : CAIRO_FILTER_GOOD);
        const bool noCopy = c.factor >= 1.0 && !c.high; // its own size, or enlarged

        auto picture = ramps(160, 100);
        std::vector<uint32_t> firstFrame;
        for (int frame = 0; frame < 2; ++frame) {
            Target target(kScale);
            target.context->setAlpha(c.alpha);
            if (c.high)
                target.context->setInterpolationQuality(gfx::InterpolationQuality::High);
            target.context->drawImage(*picture, rect);
            expectSamePicture(target.pixels(), expected);
            const std::vector<std::pair<int, int>> keptSizes = noCopy ? std::vector<std::pair<int, int>> {} : std::vector { std::pair { width, height } };
            EXPECT_EQ(picture->scaledSizes(), keptSizes);
            if (noCopy)
                continue;
            // The kept copy is the one the next frame draws: not made again.
            cairo_surface_t* kept = picture->surfaceAtSize(width, height, c.high);
            if (frame == 0) {
                Target next(kScale);
                next.context->setAlpha(c.alpha);
                if (c.high)
                    next.context->setInterpolationQuality(gfx::InterpolationQuality::High);
                next.context->drawImage(*picture, rect);
                cairo_surface_t* after = picture->surfaceAtSize(width, height, c.high);
                EXPECT_EQ(after, kept);
                cairo_surface_destroy(after);
            }
            cairo_surface_destroy(kept);
        }

        if (c.factor < 0.75 || c.high)
            continue;
        auto once = ramps(160, 100);
        Target target(kScale);
        target.context->setAlpha(c.alpha);
        target.context->drawImage(*once, rect, gfx::ScaledCopy::NotKept);
        EXPECT_TRUE(once->scaledSizes().empty());
        if (c.factor == 1.0) {
            expectSamePicture(target.pixels(), expected);
            continue;
        }
        // Shown for a moment, a picture near its size or enlarged is scaled where it is drawn.
        Target direct(kScale);
        cairo_translate(direct.cr, rect.x(), rect.y());
        cairo_scale(direct.cr, rect.width() / 160, rect.height() / 100);
        cairo_set_source_surface(direct.cr, once->cairoSurface(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(direct.cr), CAIRO_FILTER_GOOD);
        cairo_pattern_set_extend(cairo_get_source(direct.cr), CAIRO_EXTEND_PAD);
        cairo_rectangle(direct.cr, 0, 0, 160, 100);
        cairo_clip(direct.cr);
        cairo_paint_with_alpha(direct.cr, c.alpha);
        expectSamePicture(target.pixels(), direct.pixels());
    }
}

// All pictures' copies together stay within the budget: the least recently drawn picture loses
// its copy first, and a picture whose copy would not fit at all is drawn scaled as it goes.
TEST(ContextTest, ScaledCopiesStayWithinTheirBudget)
{
    constexpr size_t kCopy = 80 * 4 * 50; // a picture of 160 x 100 drawn at half its size
    struct Budget {
        size_t before = gfx::Image::setScaledCopiesBudget(kCopy * 5 / 2);
        ~Budget() { gfx::Image::setScaledCopiesBudget(before); }
    } budget;
    std::vector<std::shared_ptr<gfx::Image>> pictures;
    for (int i = 0; i < 4; ++i)
        pictures.push_back(ramps(160, 100));
    auto draw = [](const gfx::Image& picture, double factor) {
        Target target(1);
        target.context->drawImage(picture, { 0, 0, 160 * factor, 100 * factor });
        return target.pixels();
    };
    for (const auto& picture : pictures)
        draw(*picture, 0.5);
    EXPECT_LE(gfx::Image::scaledCopiesBytes(), kCopy * 5 / 2);
    const std::vector<size_t> kept { pictures[0]->scaledSizes().size(), pictures[1]->scaledSizes().size(), pictures[2]->scaledSizes().size(),
        pictures[3]->scaledSizes().size() };
    EXPECT_EQ(kept, (std::vector<size_t> { 0, 0, 1, 1 }));
    draw(*pictures[0], 0.5); // drawn again: the least recently drawn of the others makes room
    EXPECT_EQ(pictures[0]->scaledSizes().size(), 1u);
    EXPECT_TRUE(pictures[2]->scaledSizes().empty());
    EXPECT_EQ(pictures[3]->scaledSizes().size(), 1u);

    const auto large = draw(*pictures[1], 1.3); // 208 x 130 pixels: more than the whole budget
    EXPECT_TRUE(pictures[1]->scaledSizes().empty());
    expectSamePicture(large, drawnByCairo(*pictures[1], 0, 0, 208, 130, 1));
    EXPECT_LE(gfx::Image::scaledCopiesBytes(), kCopy * 5 / 2);

    pictures.clear(); // copies go with their pictures
    EXPECT_EQ(gfx::Image::scaledCopiesBytes(), 0u);
}

// Square clips and fills on pixels cover whole pixels: at 1.79 pixels a point a rectangle's edges
// move to the nearest pixel edges, so that nothing is half covered; a turned one is drawn as it is.
TEST(ContextTest, ClipsAndFillsOnPixelsCoverWholePixels)
{
    const gfx::Rect rect { 3.3, 2.7, 10.2, 5.1 }; // x 5.907 to 24.165, y 4.833 to 13.962 pixels
    const gfx::Rect box { 6, 5, 18, 9 };
    auto check = [&](const Target& target, bool turned) {
        const auto pixels = target.pixels();
        int partial = 0;
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 320; ++x) {
                const uint32_t alpha = pixels[static_cast<size_t>(y) * 320 + x] >> 24;
                partial += alpha != 0 && alpha != 255;
                if (!turned)
                    EXPECT_EQ(alpha, box.contains({ x + 0.5, y + 0.5 }) ? 255u : 0u) << x << "," << y;
            }
        }
        if (turned)
            EXPECT_GT(partial, 0);
    };
    for (bool turned : { false, true }) {
        SCOPED_TRACE(turned ? "turned" : "upright");
        Target filled(1.79);
        if (turned)
            filled.context->rotateCTM(0.1);
        filled.context->setFillColor(kRed);
        filled.context->fillRectOnPixels(rect);
        check(filled, turned);

        Target clipped(1.79);
        if (turned)
            clipped.context->rotateCTM(0.1);
        clipped.context->clipToRectOnPixels(rect);
        clipped.context->setFillColor(kRed);
        clipped.context->fillRect({ 0, 0, 100, 100 });
        check(clipped, turned);
    }
}
