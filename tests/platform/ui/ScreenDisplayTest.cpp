// The screen in a desktop window, on SDL's dummy video driver (a window without a screen) and the
// manual clock: what is drawn, and when.
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenDisplay.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace ui;

namespace {

const gfx::Color kRed = gfx::Color::rgba(1, 0, 0);

class Video : public FrameSource {
public:
    bool isAnimating() const override { return playing; }
    void prepareFrame(fnd::TimePoint when) override { frames.push_back(when); }
    bool playing = true;
    std::vector<fnd::TimePoint> frames;
};

class ScreenDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        Application::sharedApplication().reset();
        Screen::mainScreen().setUserInterfaceIdiom(UserInterfaceIdiom::Phone);
        Screen::mainScreen().setScale(2);
        window = Window::create();
        root = std::make_shared<ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        panel = View::create({ 20, 40, 100, 100 });
        panel->setBackgroundColor(kRed);
        root->view()->setBackgroundColor(gfx::Color::whiteColor());
        root->view()->addSubview(panel);
        auto opened = ScreenDisplay::open("Test");
        ASSERT_TRUE(opened.ok()) << opened.error().localizedDescription();
        display = std::move(opened).value();
        loop.runFor(0.1); // the first frame
    }

    fnd::testing::ManualRunLoop loop;
    std::shared_ptr<Window> window;
    std::shared_ptr<ViewController> root;
    std::shared_ptr<View> panel;
    std::unique_ptr<ScreenDisplay> display;
};

TEST_F(ScreenDisplayTest, ShowsTheScreenAtItsScaleAsTheRendererDrawsIt)
{
    EXPECT_EQ(display->driverName(), "dummy");
    EXPECT_EQ(display->pixelWidth(), 750);
    EXPECT_EQ(display->pixelHeight(), 1334);
    auto shown = display->presentedImage();
    ASSERT_TRUE(shown);
    EXPECT_EQ(display->framesPresented(), 1u);
    auto snapshot = ViewRenderer::imageOfView(*window);
    ASSERT_EQ(shown->pixelWidth(), snapshot->pixelWidth());
    for (auto [x, y] : { std::pair { 30, 90 }, { 300, 90 }, { 700, 1300 } })
        EXPECT_EQ(shown->pixelAt(x, y), snapshot->pixelAt(x, y)) << x << "," << y;
    EXPECT_EQ(shown->pixelAt(60, 100), kRed);

    // An alert-level window over the key window is shown over it.
    auto banner = Window::create({ 0, 0, 375, 20 });
    banner->setWindowLevel(Window::kLevelAlert);
    banner->setBackgroundColor(gfx::Color::black());
    // (Changes reach the screen from the loop's work, as the application's all do.)
    loop.loop().post([&] {
        banner->setHidden(false);
        Application::sharedApplication().showWindow(banner);
    });
    loop.runFor(0.1);
    EXPECT_EQ(display->presentedImage()->pixelAt(300, 10), gfx::Color::black());
}

TEST_F(ScreenDisplayTest, DrawsOnlyAfterAChangeAndAtMostSixtyTimesASecond)
{
    // Idle: nothing is drawn.
    auto drawn = display->framesDrawn();
    loop.runFor(5);
    EXPECT_EQ(display->framesDrawn(), drawn);

    // A change every millisecond for half a second (the panel moves half a point to the right):
    // one frame per 1/60 s, the last one showing the last change.
    int step = 0;
    auto timer = fnd::Timer::scheduledTimerWithTimeInterval(0.001, true, [&](fnd::Timer& t) {
        panel->setFrame({ 20 + ++step * 0.5, 40, 100, 100 });
        if (step == 500)
            t.invalidate();
    });
    loop.runFor(1);
    const auto presented = display->framesPresented() - 1;
    EXPECT_GE(presented, 29u);
    EXPECT_LE(presented, 31u);
    EXPECT_EQ(display->presentedImage()->pixelAt(2 * 275, 100), kRed);
    EXPECT_EQ(display->presentedImage()->pixelAt(2 * 265, 100), gfx::Color::whiteColor());

    // Work that changes nothing on screen is drawn once and not presented again.
    drawn = display->framesDrawn();
    loop.loop().post([this] { panel->setBackgroundColor(kRed); });
    loop.runFor(0.1);
    EXPECT_EQ(display->framesDrawn(), drawn + 1);
    EXPECT_EQ(display->framesPresented(), presented + 1);
}

TEST_F(ScreenDisplayTest, AnAnimatingFrameSourceKeepsFramesComingUntilItStops)
{
    auto video = std::make_shared<Video>();
    display->addFrameSource(video);
    loop.runFor(1);
    EXPECT_GE(video->frames.size(), 59u);
    EXPECT_LE(video->frames.size(), 62u);
    for (size_t i = 1; i < video->frames.size(); ++i)
        EXPECT_GE(video->frames[i] - video->frames[i - 1], fnd::fromSeconds(1 / ScreenDisplay::kMaximumFrameRate) - std::chrono::microseconds(1));

    video->playing = false;
    loop.runFor(0.1);
    auto seen = video->frames.size();
    loop.runFor(2);
    EXPECT_EQ(video->frames.size(), seen);

    // A source that is gone is dropped.
    video.reset();
    loop.loop().post([this] { panel->setAlpha(0.5); });
    loop.runFor(0.1);
}

TEST_F(ScreenDisplayTest, ASourceAnnouncedToEveryDisplayTakesPartAsWell)
{
    // Announced by work on the loop (a player layer getting its player), which asks for a frame.
    auto video = std::make_shared<Video>();
    loop.loop().post([&] { FrameSource::announce(video); });
    loop.runFor(0.5);
    EXPECT_GE(video->frames.size(), 29u);
    EXPECT_LE(video->frames.size(), 31u);
    video.reset();
    EXPECT_TRUE(FrameSource::announcedSources().empty());
}

TEST_F(ScreenDisplayTest, ClosingTheWindowCallsTheCloseHandlerOnce)
{
    int closes = 0;
    display->setCloseHandler([&] { ++closes; });
    SDL_Event quit {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    SDL_PushEvent(&quit);
    loop.runFor(0.1);
    EXPECT_EQ(closes, 1);
}

TEST(ScreenDisplayWithoutDisplayTest, SaysWhyWhenNoWindowCanBeOpened)
{
    // Nothing to show a window on (SDL would otherwise pick a window nobody sees), and an X server
    // that does not answer.
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    for (const char* display : { "", ":9999" }) {
        SCOPED_TRACE(display);
        if (*display)
            setenv("DISPLAY", display, 1);
        auto opened = ScreenDisplay::open("Test");
        ASSERT_FALSE(opened.ok());
        EXPECT_EQ(opened.error().domain, kScreenDisplayErrorDomain);
        EXPECT_EQ(opened.error().localizedDescription().rfind("no display: ", 0), 0u) << opened.error().localizedDescription();
    }
}

} // namespace
