// The gallery page: building a page of many photos in the modal overlay and laying it out (every
// photo already arrived, as from the image cache), and one paging step (the scroller moves one
// photo, the page follows with its index, count and caption, and lays out again). The goal is
// under 20 ms to build a page of 200 photos, and a paging step whose time does not grow with the
// number of photos (compare the two sizes).
#include "feed/CRVNFeedModalGalleryView.h"

#include "home/CRVNModalController.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/Window.h"

#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

namespace {

struct GalleryScreen {
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<CRVNModalController> overlay;
    std::shared_ptr<CRVNFeedModalGalleryView> page;
};

// A page of `count` photos, alternately 3 : 2 and 2 : 3, presented without animation on a phone.
GalleryScreen presentGallery(int count, const std::shared_ptr<gfx::Image>& wide, const std::shared_ptr<gfx::Image>& tall)
{
    GalleryScreen screen;
    screen.window = ui::Window::create({ 0, 0, 375, 667 });
    auto content = ui::View::create({ 0, 0, 375, 667 });
    screen.window->addSubview(content);
    screen.overlay = CRVNModalController::create(content);
    // No URLs: the photos are handed their images below, as the cache would.
    std::vector<std::optional<fnd::URL>> photos(static_cast<size_t>(count));
    std::vector<std::string> captions;
    for (int i = 0; i < count; ++i)
        captions.push_back("Photo " + std::to_string(i + 1) + " along the breakwater.");
    screen.page = CRVNFeedModalGalleryView::create(std::move(photos), std::move(captions), 176.4675f, 0);
    for (size_t i = 0; i < screen.page->galleryImages().size(); ++i) {
        const auto& photo = screen.page->galleryImages()[i];
        photo->photoImageView()->setImage(i % 2 ? tall : wide);
        photo->setShoudClipUnclipHorizontally(i % 2 == 0);
        photo->setupConstraints();
    }
    screen.overlay->presentModalWithScreenPosition({ 187, 300 }, screen.page, "Along the Breakwater", {}, false);
    screen.window->layoutIfNeeded();
    return screen;
}

void BM_GalleryPageBuildAndLayOut(benchmark::State& state)
{
    fnd::testing::ManualRunLoop loop;
    fnd::setLogSink([](std::string_view) {});
    fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
    const auto wide = gfx::Image::imageWithColor(gfx::Color::red_(), { 30, 20 });
    const auto tall = gfx::Image::imageWithColor(gfx::Color::red_(), { 20, 30 });
    for (auto _ : state) {
        auto screen = presentGallery(static_cast<int>(state.range(0)), wide, tall);
        benchmark::DoNotOptimize(screen.page->galleryScrollView()->contentSize());
    }
    ui::AnimationEngine::shared().reset();
    fnd::setLogSink({});
}
BENCHMARK(BM_GalleryPageBuildAndLayOut)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_GalleryPageOneStep(benchmark::State& state)
{
    fnd::testing::ManualRunLoop loop;
    fnd::setLogSink([](std::string_view) {});
    fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
    const auto wide = gfx::Image::imageWithColor(gfx::Color::red_(), { 30, 20 });
    const auto tall = gfx::Image::imageWithColor(gfx::Color::red_(), { 20, 30 });
    auto screen = presentGallery(static_cast<int>(state.range(0)), wide, tall);
    const auto& scroller = screen.page->galleryScrollView();
    const double step = scroller->frame().width();
    int index = 0;
    for (auto _ : state) {
        // Back and forth between the first two photos, so every step changes the current photo.
        index = 1 - index;
        scroller->setContentOffset({ step * index, 0 });
        screen.window->layoutIfNeeded();
        benchmark::DoNotOptimize(screen.page->galleryIndex());
    }
    state.counters["index"] = screen.page->galleryIndex();
    screen.overlay.reset();
    ui::AnimationEngine::shared().reset();
    fnd::setLogSink({});
}
BENCHMARK(BM_GalleryPageOneStep)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace
