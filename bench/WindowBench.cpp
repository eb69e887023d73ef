// The desktop window (ui::ScreenDisplay): a redraw of the tablet home window at the device's
// scale (2: a 2048 x 1536 window), from a change to the pixels on the window (render, compare with
// what is shown, present); goal under 8 ms. And the process's CPU time over 10 idle seconds in
// window mode, real time (goal: near zero, nothing is drawn without a change). The display is the X
// server's when DISPLAY is set (scripts/test runs one), else SDL's dummy driver, whose events are
// polled at the frame rate.
#include "home/CRVNHomeViewController.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenDisplay.h"
#include "platform/ui/Window.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <memory>

namespace {

struct TabletHome {
    TabletHome()
    {
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
            setenv("SDL_VIDEODRIVER", "dummy", 1);
        ui::Application::sharedApplication().reset();
        ui::Screen::mainScreen().setUserInterfaceIdiom(ui::UserInterfaceIdiom::Pad);
        window = ui::Window::create();
        home = std::make_shared<CRVNHomeViewController>();
        window->setRootViewController(home);
        window->makeKeyAndVisible();
        auto opened = ui::ScreenDisplay::open("Quillmere", 2.0); // the device's own scale, whatever the display
        if (opened.ok())
            display = std::move(opened).value();
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<CRVNHomeViewController> home;
    std::unique_ptr<ui::ScreenDisplay> display;
};

double processSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void BM_RedrawTabletHomeWindow(benchmark::State& state)
{
    fnd::testing::ManualRunLoop loop;
    TabletHome tablet;
    if (!tablet.display) {
        state.SkipWithError("no window could be opened");
        return;
    }
    tablet.display->drawFrame(); // the window's pixel buffer is made on the first one
    bool light = false;
    for (auto _ : state) {
        light = !light;
        tablet.home->view()->setBackgroundColor(light ? gfx::Color::whiteColor() : gfx::Color::black());
        benchmark::DoNotOptimize(tablet.display->drawFrame());
    }
    state.counters["pixels"] = tablet.display->pixelWidth() * tablet.display->pixelHeight();
}
BENCHMARK(BM_RedrawTabletHomeWindow)->Unit(benchmark::kMillisecond);

void BM_IdleWindowCpuTime(benchmark::State& state)
{
    TabletHome tablet;
    if (!tablet.display) {
        state.SkipWithError("no window could be opened");
        return;
    }
    auto& loop = fnd::RunLoop::main();
    // The first frame, and the window coming up, before the idle time is measured.
    loop.runUntil([&] { return tablet.display->framesDrawn() > 0; }, std::chrono::seconds(10), std::chrono::seconds(10));
    loop.runFor(fnd::fromSeconds(1));
    for (auto _ : state) {
        const auto drawn = tablet.display->framesDrawn();
        const double before = processSeconds();
        loop.runFor(fnd::fromSeconds(10));
        state.counters["cpu_ms"] = (processSeconds() - before) * 1000;
        state.counters["frames"] = static_cast<double>(tablet.display->framesDrawn() - drawn);
    }
}
BENCHMARK(BM_IdleWindowCpuTime)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
