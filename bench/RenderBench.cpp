// Drawing a full tablet window of 300 views into its image at the device's scale (2): a header,
// then 30 cards in a grid, each a rounded, shadowed card holding a picture with a gradient veil,
// a title, a subtitle, a progress bar, a badge, a play mark and three small dots (303 views).
//
// Goals: a frame within the 60 fps budget, under 16 ms, and within 2x of the same scene drawn
// directly with cairo and pango (BM_ReferenceSceneDrawnDirectlyWithCairo). The snapshot path adds
// making a new image each time, and writing a snapshot adds its PNG encoding (fast settings: one
// filter, the lowest zlib level; the default settings cost about five times as much).
#include "platform/foundation/ManualRunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Builds one tablet scene from ui views and times three uses of it: drawing into a buffer kept
// between iterations, rendering to a fresh image, and encoding such an image as PNG. A fourth
// benchmark draws the scene by hand with cairo and repeats its coordinates and colours as
// literals, so a change to the tree has to be made there too or the two times stop being
// comparable. Setup stays ahead of each timing loop. The count here walks the tree recursively,
// root included: window, header and title plus ten views for each of 30 cards make 303.
size_t countViews(const ui::View& view)
{
    size_t count = 1;
    for (const auto& subview : view.subviews())
        count += countViews(*subview);
    return count;
}

// Both the view benchmarks and the PNG one start from this tree, so their figures describe the
// same content. The gradient veil is a layer, not a view, and adds nothing to the view count.
std::shared_ptr<ui::Window> tabletWindow()
{
    auto window = ui::Window::create({ 0, 0, 1024, 768 });
    window->setBackgroundColor(gfx::Color::rgb255(16, 18, 28));
    auto header = ui::View::create({ 0, 0, 1024, 64 });
    header->setBackgroundColor(gfx::Color::rgb255(20, 30, 60));
    auto title = ui::Label::create({ 20, 16, 400, 32 });
    title->setText("QUILLMERE");
    title->setFont(gfx::Font::boldSystemFontOfSize(24));
    title->setTextColor(gfx::Color::whiteColor());
    header->addSubview(title);
    window->addSubview(header);

    // One image is shared by all 30 cards, so the scene measures drawing and not the handling of
    // many separate pictures.
    auto picture = gfx::Image::imageWithColor(gfx::Color::rgb255(120, 90, 60), { 160, 90 }, 2);
    for (int card = 0; card < 30; ++card) {
        // Six columns and five rows, with integer division picking the row. Card 29 is column 5,
        // row 4: x = 16 + 830 = 846 and y = 76 + 552 = 628, so it ends at 1002 by 758 and still
        // fits the 1024 by 768 window.
        double x = 16 + (card % 6) * 166, y = 76 + (card / 6) * 138;
        auto box = ui::View::create({ x, y, 156, 130 });
        box->setBackgroundColor(gfx::Color::rgb255(40, 44, 60));
        box->layer().setCornerRadius(8);
        box->layer().setShadowOpacity(0.4f);
        box->layer().setShadowRadius(3);
        box->layer().setShadowOffset({ 0, 2 });
        auto image = ui::ImageView::create({ 0, 0, 156, 88 });
        image->setImage(picture);
        // Filling takes the larger of 156/160 = 0.975 and 88/90 = 0.978, so the picture comes out
        // about 156.4 wide and overhangs by some 0.2 on each side; the clipping below cuts that
        // off.
        image->setContentMode(ui::ContentMode::ScaleAspectFill);
        image->setClipsToBounds(true);
        auto veil = ui::GradientLayer::layer();
        // Covers the lower half of the 88 high picture, 44 to 88, which is the span of the
        // reference's linear gradient.
        veil->setFrame({ 0, 44, 156, 44 });
        veil->setColors({ gfx::Color::clear(), gfx::Color::black().withAlpha(0.6) });
        image->layer().addSublayer(veil);
        box->addSubview(image);
        auto name = ui::Label::create({ 8, 90, 140, 18 });
        name->setText("Show number " + std::to_string(card));
        name->setFont(gfx::Font::boldSystemFontOfSize(13));
        name->setTextColor(gfx::Color::whiteColor());
        box->addSubview(name);
        auto detail = ui::Label::create({ 8, 108, 100, 14 });
        detail->setText("Season 2 \u00b7 Episode " + std::to_string(card % 12 + 1));
        detail->setFont(gfx::Font::systemFontOfSize(10));
        detail->setTextColor(gfx::Color::lightGray());
        box->addSubview(detail);
        auto progress = std::make_shared<ui::ProgressView>(gfx::Rect { 0, 86, 156, 2 });
        // The cast keeps the division from truncating to 0: card 7 gives 0.7, and cards 0, 10 and
        // 20 show an empty bar.
        progress->setProgress(static_cast<float>(card % 10) / 10);
        box->addSubview(progress);
        auto badge = ui::View::create({ 120, 8, 28, 14 });
        badge->setBackgroundColor(gfx::Color::rgb255(230, 80, 40));
        badge->layer().setCornerRadius(3);
        box->addSubview(badge);
        auto play = ui::View::create({ 8, 8, 20, 20 });
        play->setBackgroundColor(gfx::Color::black().withAlpha(0.5));
        // Half the 20 point side, which turns the square into a circle.
        play->layer().setCornerRadius(10);
        play->layer().setBorderWidth(1.5);
        play->layer().setBorderColor(gfx::Color::whiteColor());
        box->addSubview(play);
        for (int dot = 0; dot < 3; ++dot) {
            auto d = ui::View::create({ 112.0 + dot * 10, 112, 6, 6 });
            d->setBackgroundColor(gfx::Color::white(0.8));
            d->layer().setCornerRadius(3);
            box->addSubview(d);
        }
        window->addSubview(box);
    }
    return window;
}

// A frame: the window drawn into the screen's buffer, which lives on from frame to frame. Goal:
// under 16 ms, and within 2x of BM_ReferenceSceneDrawnDirectlyWithCairo.
void BM_DrawTabletWindowOf300ViewsIntoAFrame(benchmark::State& state)
{
    // Declared ahead of the window, so it is destroyed after it.
    fnd::testing::ManualRunLoop loop;
    auto window = tabletWindow();
    gfx::ImageContext frame(window->bounds().size, /*opaque=*/true, 2);
    for (auto _ : state) {
        // The buffer still holds the previous iteration's pixels, so each frame starts by wiping
        // them; that cost is part of the measured time.
        frame.context().clearRect(window->bounds());
        ui::ViewRenderer::drawView(*window, frame.context());
        // Makes the compiler treat the pixels as read, so the drawing can't be dropped as unused.
        benchmark::ClobberMemory();
    }
    state.counters["views"] = static_cast<double>(countViews(*window));
}
BENCHMARK(BM_DrawTabletWindowOf300ViewsIntoAFrame)->Unit(benchmark::kMillisecond);

// The snapshot path: a new image of the window each time.
void BM_RenderTabletWindowOf300Views(benchmark::State& state)
{
    fnd::testing::ManualRunLoop loop;
    auto window = tabletWindow();
    for (auto _ : state) {
        auto image = ui::ViewRenderer::imageOfView(*window, 2);
        benchmark::DoNotOptimize(image);
    }
    state.counters["views"] = static_cast<double>(countViews(*window));
}
BENCHMARK(BM_RenderTabletWindowOf300Views)->Unit(benchmark::kMillisecond);

// Writing a tablet snapshot: the window's image encoded as PNG, with the snapshot settings and with
// the small-file settings.
void BM_EncodeTabletSnapshotAsPNG(benchmark::State& state)
{
    fnd::testing::ManualRunLoop loop;
    auto window = tabletWindow();
    // Rendered once ahead of the loop, so the timing below holds the encoding alone.
    auto image = ui::ViewRenderer::imageOfView(*window, 2);
    auto compression = state.range(0) == 0 ? gfx::PNGCompression::Fast : gfx::PNGCompression::Small;
    size_t bytes = 0;
    for (auto _ : state) {
        auto png = image->pngData(compression);
        // Each pass encodes the same image, so the size kept from the last pass serves for the
        // counter, which lets the two settings be compared by size as well as by time.
        bytes = png.value().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetLabel(compression == gfx::PNGCompression::Fast ? "fast" : "small");
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeTabletSnapshotAsPNG)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Adds a closed outline to the current path and leaves filling or clipping to the caller. Cairo
// joins the end of each arc to the start of the next with a straight line, so the four corners
// alone give the sides. The radius must not exceed half the shorter side, or the corners would
// overlap.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    // Without this, cairo would draw a line from the current point to the first arc; the text
    // drawn before the badge leaves such a point behind.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -std::numbers::pi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, std::numbers::pi / 2);
    cairo_arc(cr, x + r, y + h - r, r, std::numbers::pi / 2, std::numbers::pi);
    cairo_arc(cr, x + r, y + r, r, std::numbers::pi, 3 * std::numbers::pi / 2);
    cairo_close_path(cr);
}

// The caller owns the returned layout and releases it with g_object_unref. Pango copies the font
// description, so it can be freed at once.
PangoLayout* textLayout(cairo_t* cr, const std::string& text, const char* font)
{
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* description = pango_font_description_from_string(font);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    pango_layout_set_text(layout, text.c_str(), -1);
    return layout;
}

// The reference for the frame: the same scene drawn straight with cairo and pango by hand, with
// what never changes made once (the text layouts, and each card with its shadow as one sprite).
void BM_ReferenceSceneDrawnDirectlyWithCairo(benchmark::State& state)
{
    constexpr double kScale = 2;
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1024 * 2, 768 * 2);
    cairo_t* cr = cairo_create(target);
    // Set before the layouts are made, because a Pango layout takes its font metrics from the
    // context's transformation at creation. After this, coordinates are in points on a 2048 by
    // 1536 pixel target.
    cairo_scale(cr, kScale, kScale);

    // Room around the card for its shadow: an offset of 2 and a blur of 6 stay within 12. The
    // sprite is thus 180 by 154 points and needs transparency, as the margin lies over the
    // window's background.
    constexpr double kMargin = 12;
    gfx::ImageContext sprite({ 156 + 2 * kMargin, 130 + 2 * kMargin }, /*opaque=*/false, kScale);
    // Has to precede the fill, since the shadow is drawn along with the shape being filled.
    sprite.context().setShadow(gfx::Shadow { { 0, 2 }, 6, gfx::Color::black().withAlpha(0.4) });
    sprite.context().setFillColor(gfx::Color::rgb255(40, 44, 60));
    sprite.context().fillPath(gfx::Path::roundedRect({ kMargin, kMargin, 156, 130 }, 8));
    auto card = sprite.image();
    auto picture = gfx::Image::imageWithColor(gfx::Color::rgb255(120, 90, 60), { 160, 90 }, 2);
    PangoLayout* title = textLayout(cr, "QUILLMERE", "DejaVu Sans Bold 24");
    std::vector<PangoLayout*> names, details;
    for (int c = 0; c < 30; ++c) {
        names.push_back(textLayout(cr, "Show number " + std::to_string(c), "DejaVu Sans Bold 13"));
        details.push_back(textLayout(cr, "Season 2 \u00b7 Episode " + std::to_string(c % 12 + 1), "DejaVu Sans 10"));
    }
    // The stops are in card coordinates. Cairo fixes a pattern to the transformation in force when
    // it is set as source, so this one pattern serves every card after its translation.
    cairo_pattern_t* veil = cairo_pattern_create_linear(0, 44, 0, 88);
    cairo_pattern_add_color_stop_rgba(veil, 0, 0, 0, 0, 0);
    cairo_pattern_add_color_stop_rgba(veil, 1, 0, 0, 0, 0.6);

    for (auto _ : state) {
        cairo_set_source_rgb(cr, 16 / 255.0, 18 / 255.0, 28 / 255.0);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 20 / 255.0, 30 / 255.0, 60 / 255.0);
        cairo_rectangle(cr, 0, 0, 1024, 64);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_move_to(cr, 20, 16);
        pango_cairo_show_layout(cr, title);
        for (int c = 0; c < 30; ++c) {
            double x = 16 + (c % 6) * 166, y = 76 + (c / 6) * 138;
            // Paired with the last restore of the card, so each translation starts again from the
            // window's origin.
            cairo_save(cr);
            cairo_translate(cr, x, y);
            cairo_save(cr);
            // Cancels the context's scale of 2, so the sprite's pixels land one to one without
            // resampling. The offset of -24 pixels then puts the card's corner, not the margin's,
            // at x, y.
            cairo_scale(cr, 1 / kScale, 1 / kScale);
            cairo_set_source_surface(cr, card->cairoSurface(), -kMargin * kScale, -kMargin * kScale);
            cairo_paint(cr);
            cairo_restore(cr);
            // The picture, clipped to the card's rounded top, with its veil.
            cairo_save(cr);
            roundedRect(cr, 0, 0, 156, 130, 8);
            cairo_clip(cr);
            // Clips intersect, so the top corners stay round while the bottom edge at 88 is
            // straight, well above the card's lower curves, which begin at 122.
            cairo_rectangle(cr, 0, 0, 156, 88);
            cairo_clip(cr);
            cairo_save(cr);
            double s = 88.0 / 90;
            cairo_translate(cr, (156 - 160 * s) / 2, 0);
            // Halved because the picture holds two pixels per point, while s is worked out in
            // points.
            cairo_scale(cr, s / 2, s / 2);
            cairo_set_source_surface(cr, picture->cairoSurface(), 0, 0);
            // The filter belongs to the source pattern, so it has to be set again after each new
            // source.
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
            cairo_paint(cr);
            cairo_restore(cr);
            cairo_set_source(cr, veil);
            cairo_rectangle(cr, 0, 44, 156, 44);
            cairo_fill(cr);
            cairo_restore(cr);
            // Progress, texts, badge, play mark and dots.
            cairo_set_source_rgb(cr, 0.7, 0.7, 0.7);
            cairo_rectangle(cr, 0, 86, 156, 2);
            cairo_fill(cr);
            cairo_set_source_rgb(cr, 0, 0.48, 1);
            cairo_rectangle(cr, 0, 86, 156 * (c % 10) / 10.0, 2);
            cairo_fill(cr);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_move_to(cr, 8, 90);
            pango_cairo_show_layout(cr, names[static_cast<size_t>(c)]);
            cairo_set_source_rgb(cr, 0.67, 0.67, 0.67);
            cairo_move_to(cr, 8, 108);
            pango_cairo_show_layout(cr, details[static_cast<size_t>(c)]);
            cairo_set_source_rgb(cr, 230 / 255.0, 80 / 255.0, 40 / 255.0);
            roundedRect(cr, 120, 8, 28, 14, 3);
            cairo_fill(cr);
            cairo_new_path(cr);
            cairo_arc(cr, 18, 18, 10, 0, 2 * std::numbers::pi);
            cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
            cairo_fill_preserve(cr);
            cairo_new_path(cr);
            // A stroke is centred on its path, so radius 9.25 with width 1.5 covers 8.5 to 10 and
            // keeps the ring inside the filled circle.
            cairo_arc(cr, 18, 18, 9.25, 0, 2 * std::numbers::pi);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_set_line_width(cr, 1.5);
            cairo_stroke(cr);
            for (int d = 0; d < 3; ++d) {
                cairo_new_path(cr);
                cairo_arc(cr, 115 + d * 10, 115, 3, 0, 2 * std::numbers::pi);
                cairo_set_source_rgba(cr, 0.8, 0.8, 0.8, 1);
                cairo_fill(cr);
            }
            cairo_restore(cr);
        }
        // Finishes any pending drawing so that it counts within this iteration.
        cairo_surface_flush(target);
        benchmark::ClobberMemory();
    }

    cairo_pattern_destroy(veil);
    g_object_unref(title);
    for (auto* layout : names)
        g_object_unref(layout);
    for (auto* layout : details)
        g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(target);
}
BENCHMARK(BM_ReferenceSceneDrawnDirectlyWithCairo)->Unit(benchmark::kMillisecond);

} // namespace
