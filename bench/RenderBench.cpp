// Drawing a full tablet window of 300 views into its image at the device's scale (2): a header,
// then 30 cards in a grid, each a rounded, shadowed card holding a picture with a gradient veil,
// a title, a subtitle, a progress bar, a badge, a play mark and three small dots (303 views). The goal is a frame within the
// 60 fps budget, under 16 ms; the snapshot path adds making a new image each time.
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

#include <memory>
#include <string>

namespace {

size_t countViews(const ui::View& view)
{
    size_t count = 1;
    for (const auto& subview : view.subviews())
        count += countViews(*subview);
    return count;
}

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

    auto picture = gfx::Image::imageWithColor(gfx::Color::rgb255(120, 90, 60), { 160, 90 }, 2);
    for (int card = 0; card < 30; ++card) {
        double x = 16 + (card % 6) * 166, y = 76 + (card / 6) * 138;
        auto box = ui::View::create({ x, y, 156, 130 });
        box->setBackgroundColor(gfx::Color::rgb255(40, 44, 60));
        box->layer().setCornerRadius(8);
        box->layer().setShadowOpacity(0.4f);
        box->layer().setShadowRadius(3);
        box->layer().setShadowOffset({ 0, 2 });
        auto image = ui::ImageView::create({ 0, 0, 156, 88 });
        image->setImage(picture);
        image->setContentMode(ui::ContentMode::ScaleAspectFill);
        image->setClipsToBounds(true);
        auto veil = ui::GradientLayer::layer();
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
        progress->setProgress(static_cast<float>(card % 10) / 10);
        box->addSubview(progress);
        auto badge = ui::View::create({ 120, 8, 28, 14 });
        badge->setBackgroundColor(gfx::Color::rgb255(230, 80, 40));
        badge->layer().setCornerRadius(3);
        box->addSubview(badge);
        auto play = ui::View::create({ 8, 8, 20, 20 });
        play->setBackgroundColor(gfx::Color::black().withAlpha(0.5));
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

// A frame: the window drawn into the screen's buffer, which lives on from frame to frame.
void BM_DrawTabletWindowOf300ViewsIntoAFrame(benchmark::State& state)
{
    fnd::testing::ManualRunLoop loop;
    auto window = tabletWindow();
    gfx::ImageContext frame(window->bounds().size, /*opaque=*/true, 2);
    for (auto _ : state) {
        frame.context().clearRect(window->bounds());
        ui::ViewRenderer::drawView(*window, frame.context());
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

} // namespace
