// The screen in a desktop window, on SDL's dummy video driver (a window without a screen) and the
// manual clock: what is drawn, and when.
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Damage.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/VisualEffectView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ScreenDisplay.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"

#include <SDL.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ui;

namespace {

const gfx::Color kRed = gfx::Color::rgba(1, 0, 0);

class Video : public FrameSource {
public:
    bool isAnimating() const override { return playing; }
    std::optional<fnd::TimePoint> nextChange() const override
    {
        if (!pace || frames.empty())
            return std::nullopt;
        return frames.back() + *pace;
    }
    void prepareFrame(fnd::TimePoint when) override
    {
        frames.push_back(when);
        // Its picture, where it shows, is another one at each frame.
        if (playing)
            Damage::addRect({ 300, 600, 40, 40 });
    }
    bool playing = true;
    std::optional<fnd::Duration> pace; // the time from one of its pictures to the next, when it tells
    std::vector<fnd::TimePoint> frames;
};

// Pictures due at 60 a second from `start` on, each at its own time; records which each frame shows.
class SixtyFramePictures : public FrameSource {
public:
    explicit SixtyFramePictures(fnd::TimePoint start) : m_start(start) { }
    bool isAnimating() const override { return true; }
    std::optional<fnd::TimePoint> nextChange() const override { return timeOf(shown.empty() ? 0 : shown.back() + 1); }
    void prepareFrame(fnd::TimePoint when) override
    {
        // (A picture's time is a whole number of the clock's ticks, a rounding before its exact time.)
        const auto due = static_cast<int64_t>(std::floor(fnd::toSeconds(when - m_start) * kRate + 1e-3));
        if (due >= 0 && (shown.empty() || due != shown.back())) {
            shown.push_back(due);
            Damage::addRect({ 300, 600, 40, 40 });
        }
    }
    fnd::TimePoint timeOf(int64_t picture) const { return m_start + fnd::fromSeconds(static_cast<double>(picture) / kRate); }
    static constexpr double kRate = 60;
    std::vector<int64_t> shown;

private:
    fnd::TimePoint m_start;
};

class ScreenDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        Application::sharedApplication().reset();
        AnimationEngine::shared().reset();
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
        // At the screen's own scale by hand: the dummy display (1024 x 768) would fit the phone smaller.
        auto opened = ScreenDisplay::open("Test", 2.0);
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
    // Only the panel's rows changed, and only they went to the window.
    EXPECT_EQ(display->lastPresentedRows(), (std::pair { 80, 280 }));

    // Work that changes nothing on screen draws nothing; a change that leaves the pixels as they
    // were is drawn once and not presented.
    drawn = display->framesDrawn();
    loop.loop().post([this] { panel->setBackgroundColor(kRed); });
    loop.runFor(0.1);
    EXPECT_EQ(display->framesDrawn(), drawn);
    loop.loop().post([this] {
        panel->setHidden(true);
        panel->setHidden(false);
    });
    loop.runFor(0.1);
    EXPECT_EQ(display->framesDrawn(), drawn + 1);
    EXPECT_EQ(display->framesPresented(), presented + 1);
}

// A layer that counts how often it is drawn.
class CountedLayer : public Layer {
public:
    void drawContents(gfx::Context&) const override { ++draws; }
    mutable int draws = 0;
};

// Work at 60 Hz that changes nothing on screen (a player's clock under a page that covers it, a
// view out of sight changing) draws no frame at all.
TEST_F(ScreenDisplayTest, AStillScreenDrawsNoFrameWhateverWorkGoesOnUnderIt)
{
    auto hidden = View::create({ 0, 300, 375, 100 });
    hidden->setHidden(true);
    auto label = std::make_shared<Label>(gfx::Rect { 0, 0, 375, 100 });
    hidden->addSubview(label);
    auto underneath = View::create({ 0, 400, 100, 100 });
    auto counted = std::make_shared<CountedLayer>();
    counted->setFrame({ 0, 0, 100, 100 });
    underneath->layer().addSublayer(counted);
    root->view()->addSubview(underneath);
    auto cover = View::create({ 0, 380, 375, 200 });
    cover->setBackgroundColor(gfx::Color::black());
    root->view()->addSubview(cover);
    root->view()->addSubview(hidden);
    loop.runFor(0.1);

    const auto drawn = display->framesDrawn();
    int ticks = 0;
    auto timer = fnd::Timer::scheduledTimerWithTimeInterval(1.0 / 60, true, [&](fnd::Timer&) {
        ++ticks;
        label->setText("tick " + std::to_string(ticks));
    });
    loop.runFor(3);
    timer->invalidate();
    EXPECT_GE(ticks, 170);
    EXPECT_EQ(display->framesDrawn(), drawn);
    EXPECT_EQ(counted->draws, 0);
}

// A change of one view draws that view's part of the screen again and sends only that part: what
// lies elsewhere is not drawn, and the window shows what drawing the whole screen would.
TEST_F(ScreenDisplayTest, AChangeInOneViewDrawsAndSendsOnlyItsPartOfTheScreen)
{
    auto elsewhere = View::create({ 200, 400, 100, 100 });
    auto counted = std::make_shared<CountedLayer>();
    counted->setFrame({ 0, 0, 100, 100 });
    elsewhere->layer().addSublayer(counted);
    root->view()->addSubview(elsewhere);
    loop.runFor(0.1);
    const int draws = counted->draws;
    EXPECT_GE(draws, 1);

    const auto presented = display->framesPresented();
    loop.loop().post([this] { panel->setBackgroundColor(gfx::Color::rgba(0, 0, 1)); });
    loop.runFor(0.1);
    EXPECT_EQ(display->framesPresented(), presented + 1);
    EXPECT_EQ(counted->draws, draws);
    EXPECT_EQ(display->lastPresentedRows(), (std::pair { 80, 280 }));
    EXPECT_EQ(display->presentedImage()->pixelAt(60, 100), gfx::Color::rgba(0, 0, 1));

    // Two changes far apart: two parts, nothing drawn between them.
    loop.loop().post([&] {
        panel->setAlpha(0.5);
        counted->setBackgroundColor(kRed);
    });
    loop.runFor(0.1);
    EXPECT_EQ(counted->draws, draws + 1);
    EXPECT_EQ(display->lastPresentedRows(), (std::pair { 80, 1000 }));
}

// Where what the window shows differs from the whole screen drawn anew at the window's scale:
// nothing when it does not.
std::optional<std::string> differenceFromWholeScreen(const ScreenDisplay& display, const Window& window)
{
    auto shown = display.presentedImage();
    auto whole = ViewRenderer::imageOfView(window, display.windowScale());
    if (!shown || !whole)
        return "no picture";
    if (shown->pixelWidth() != whole->pixelWidth() || shown->pixelHeight() != whole->pixelHeight())
        return "another size";
    // A last column or row that the screen covers in part shows the window over black there, and
    // over nothing in the snapshot: the pixels wholly on the screen are compared.
    const int width = static_cast<int>(std::floor(window.bounds().width() * display.windowScale() + 1e-9));
    const int height = static_cast<int>(std::floor(window.bounds().height() * display.windowScale() + 1e-9));
    int differing = 0, minX = INT32_MAX, minY = INT32_MAX, maxX = -1, maxY = -1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (shown->pixelAt(x, y) != whole->pixelAt(x, y)) {
                ++differing;
                minX = std::min(minX, x), minY = std::min(minY, y), maxX = std::max(maxX, x), maxY = std::max(maxY, y);
            }
        }
    }
    if (differing == 0)
        return std::nullopt;
    return std::to_string(differing) + " pixels (" + std::to_string(minX) + ", " + std::to_string(minY) + ") to (" + std::to_string(maxX) + ", "
        + std::to_string(maxY) + ")";
}

// Whatever changed, what the window shows after it is the whole screen drawn anew: each kind of
// change marks the parts of the screen where its view showed and shows.
TEST_F(ScreenDisplayTest, AfterEachKindOfChangeTheWindowShowsTheWholeScreenDrawnAnew)
{
    auto label = std::make_shared<Label>(gfx::Rect { 20, 200, 200, 30 });
    label->setText("Before");
    label->setTextColor(gfx::Color::black());
    auto picture = [](gfx::Color colour, double side = 20) { return gfx::Image::imageWithColor(colour, { side, side }); };
    auto imageView = std::make_shared<ImageView>(gfx::Rect { 200, 200, 40, 40 });
    imageView->setContentMode(ContentMode::Center);
    imageView->setImage(picture(kRed));
    auto gradient = std::make_shared<GradientLayer>();
    gradient->setFrame({ 0, 0, 100, 50 });
    gradient->setColors({ kRed, gfx::Color::black() });
    auto box = View::create({ 150, 300, 100, 50 });
    box->layer().addSublayer(gradient);
    auto blur = VisualEffectView::create(BlurEffectStyle::Light);
    blur->setFrame({ 0, 560, 375, 80 });
    auto underBlur = View::create({ 100, 580, 40, 40 });
    underBlur->setBackgroundColor(gfx::Color::rgba(0, 1, 0));
    for (const auto& view : std::vector<std::shared_ptr<View>> { label, imageView, box, underBlur, blur })
        root->view()->addSubview(view);
    loop.runFor(0.1);

    const std::vector<std::pair<std::string, std::function<void()>>> changes = {
        { "moved", [&] { panel->setFrame({ 150, 80, 100, 100 }); } },
        { "resized", [&] { panel->setBounds({ 0, 0, 60, 140 }); } },
        { "turned", [&] { panel->setTransform(gfx::AffineTransform::makeRotation(0.3)); } },
        { "faded", [&] { panel->setAlpha(0.4); } },
        { "hidden", [&] { panel->setHidden(true); } },
        { "shown", [&] { panel->setHidden(false); } },
        { "recoloured", [&] { panel->setBackgroundColor(gfx::Color::rgba(0, 0, 1)); } },
        { "rounded", [&] { panel->layer().setCornerRadius(20); } },
        { "bordered", [&] { panel->layer().setBorderWidth(4); } },
        { "shadowed", [&] { panel->layer().setShadowOpacity(1); } },
        { "behind", [&] { root->view()->sendSubviewToBack(*panel); } },
        { "in front", [&] { root->view()->bringSubviewToFront(*panel); } },
        { "removed", [&] { panel->removeFromSuperview(); } },
        { "added elsewhere", [&] { box->addSubview(panel); } },
        { "label text", [&] { label->setText("After, and longer"); } },
        { "label colour", [&] { label->setTextColor(kRed); } },
        { "label font", [&] { label->setFont(gfx::Font::boldSystemFontOfSize(30)); } },
        { "picture", [&] { imageView->setImage(picture(gfx::Color::black())); } },
        { "picture beyond its view", [&] { imageView->setImage(picture(kRed, 80)); } },
        { "gradient", [&] { gradient->setColors({ gfx::Color::whiteColor(), kRed }); } },
        { "sublayer moved", [&] { gradient->setPosition({ 20, 10 }); } },
        { "under a blur", [&] { underBlur->setFrame({ 300, 550, 40, 40 }); } },
        { "screen shaded", [&] { root->view()->setBackgroundColor(gfx::Color::white(0.8)); } },
        { "animated", [&] { ViewAnimation::animateWithDuration(0.3, [&] { label->setCenter({ 200, 600 }); }); } },
        // Its picture is placed in its bounds to come while its bounds of the moment grow.
        { "picture's view growing", [&] { ViewAnimation::animateWithDuration(0.3, [&] { imageView->setFrame({ 20, 420, 300, 40 }); }); } },
    };
    for (const auto& [name, change] : changes) {
        loop.loop().post(change);
        // Halfway through the animation, and after it.
        loop.runFor(0.15);
        for (int pass = 0; pass < 2; ++pass) {
            EXPECT_EQ(differenceFromWholeScreen(*display, *window), std::nullopt) << name << (pass ? " (settled)" : "");
            loop.runFor(0.3);
        }
    }
}

// Where no view paints opaque colour the window shows black under what is drawn there, and only
// there: the views that paint the rest may lie deep below the window and share the screen between
// them (a page's picture over the top, a view's background below it). A translucent view moved
// over both and back shows as it first did, over the bare part too, and so does the column of
// pixels the screen's edge cuts at a scale that puts points on fractions of pixels.
TEST_F(ScreenDisplayTest, WhatNoViewPaintsWithOpaqueColourShowsOverBlackWhereverItIsDrawnAgain)
{
    cairo_surface_t* green = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 10, 10);
    cairo_t* cr = cairo_create(green);
    cairo_set_source_rgb(cr, 0, 1, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    const auto opaquePicture = gfx::Image::imageWithSurface(green, 2);
    for (double scale : { 2.0, 1.79 }) {
        display.reset();
        auto opened = ScreenDisplay::open("Test", scale);
        ASSERT_TRUE(opened.ok());
        display = std::move(opened).value();
        root->view()->setBackgroundColor(std::nullopt);
        panel->removeFromSuperview();
        auto container = View::create({ 0, 0, 375, 667 });
        auto page = View::create({ 0, 0, 375, 667 });
        auto inner = View::create({ 0, 0, 375, 667 });
        auto top = std::make_shared<ImageView>(gfx::Rect { 0, 0, 375, 300 });
        top->setContentMode(ContentMode::ScaleToFill);
        top->setImage(opaquePicture);
        auto middle = View::create({ 0, 300, 375, 200 });
        middle->setBackgroundColor(gfx::Color::rgba(0, 0, 1));
        inner->addSubview(top);
        page->addSubview(inner);
        page->addSubview(middle);
        container->addSubview(page);
        auto glass = View::create({ 320, 250, 55, 300 });
        glass->setBackgroundColor(kRed.withAlpha(0.5));
        root->view()->addSubview(container);
        root->view()->addSubview(glass);
        loop.runFor(0.1);
        const auto first = display->presentedImage();
        ASSERT_TRUE(first);
        // Red at half over black on the bare part under the glass.
        const gfx::Color bare = first->colorAtPoint({ 340, 520 });
        EXPECT_NEAR(bare.red, 0.5, 3.0 / 255);
        EXPECT_EQ(bare.green + bare.blue, 0);

        for (const gfx::Rect frame : { gfx::Rect { 300, 260, 60, 280 }, gfx::Rect { 320, 250, 55, 300 } }) {
            loop.loop().post([&] { glass->setFrame(frame); });
            loop.runFor(0.1);
        }
        const auto shown = display->presentedImage();
        ASSERT_TRUE(shown);
        int differing = 0;
        for (int y = 0; y < shown->pixelHeight(); ++y) {
            for (int x = 0; x < shown->pixelWidth(); ++x)
                differing += shown->pixelAt(x, y) != first->pixelAt(x, y);
        }
        EXPECT_EQ(differing, 0) << "at scale " << scale;
        for (const auto& view : { container, glass })
            view->removeFromSuperview();
    }
}

namespace {

// A scroll view over the screen's white: rows of colour and text, one holding a clip that plays
// its frames and a layer that counts its drawings, a header fixed over its top and a translucent
// bar over its bottom.
struct ScrollingScene {
    explicit ScrollingScene(View& root)
    {
        scroller = ScrollView::create({ 10, 300, 340, 240 });
        scroller->setBackgroundColor(gfx::Color::rgba(0.9, 0.9, 0.8));
        scroller->setContentSize({ 500, 1200 });
        for (int i = 0; i < 12; ++i) {
            auto row = View::create({ 5, 100.0 * i + 3.3, 480, 90 });
            row->setBackgroundColor(gfx::Color::rgba(0.1 * (i % 10), 0.5, 1 - 0.08 * i));
            auto text = std::make_shared<Label>(gfx::Rect { 12.6, 20.2, 300, 40 });
            text->setText("Row " + std::to_string(i) + ": tail of the scroll");
            text->setTextColor(gfx::Color::black());
            row->addSubview(text);
            row->layer().setCornerRadius(i % 3 == 0 ? 8 : 0);
            scroller->addSubview(row);
            rows.push_back(row);
        }
        clip = std::make_shared<ImageView>(gfx::Rect { 330, 10, 60, 60 });
        clip->setAnimationImages({ gfx::Image::imageWithColor(kRed, { 60, 60 }), gfx::Image::imageWithColor(gfx::Color::black(), { 60, 60 }),
            gfx::Image::imageWithColor(gfx::Color::rgba(0, 1, 0), { 60, 60 }) });
        clip->setAnimationDuration(0.1);
        clip->setAnimationRepeatCount(1);
        rows[1]->addSubview(clip);
        counted = std::make_shared<CountedLayer>();
        counted->setFrame({ 200, 30, 40, 40 });
        counted->setBackgroundColor(gfx::Color::rgba(0.5, 0, 0.5));
        rows[1]->layer().addSublayer(counted);
        header = std::make_shared<Label>(gfx::Rect { 10, 300, 340, 30.4 });
        header->setText("Header");
        header->setBackgroundColor(gfx::Color::whiteColor());
        bar = View::create({ 10, 500.5, 340, 30 });
        bar->setBackgroundColor(gfx::Color::black().withAlpha(0.4));
        for (const auto& view : std::vector<std::shared_ptr<View>> { scroller, header, bar })
            root.addSubview(view);
    }
    ~ScrollingScene()
    {
        for (const auto& view : std::vector<std::shared_ptr<View>> { scroller, header, bar })
            view->removeFromSuperview();
    }

    std::shared_ptr<ScrollView> scroller;
    std::vector<std::shared_ptr<View>> rows;
    std::shared_ptr<ImageView> clip;
    std::shared_ptr<CountedLayer> counted;
    std::shared_ptr<Label> header;
    std::shared_ptr<View> bar;
};

} // namespace

// A scroll moves the pixels already drawn where nothing but the scrolled contents shows over one
// colour; whatever else changes with it, the window shows the whole screen drawn anew, at the
// device's scale and at one that puts points on fractions of pixels.
TEST_F(ScreenDisplayTest, AfterEachKindOfScrollTheWindowShowsTheWholeScreenDrawnAnew)
{
    for (double scale : { 2.0, 1.79 }) {
        display.reset();
        auto opened = ScreenDisplay::open("Test", scale);
        ASSERT_TRUE(opened.ok());
        display = std::move(opened).value();
        ScrollingScene scene(*root->view());
        auto& scroller = *scene.scroller;
        auto picture = std::make_shared<ImageView>(gfx::Rect { 0, 320, 375, 100 });
        picture->setContentMode(ContentMode::ScaleToFill);
        picture->setImage(gfx::Image::imageWithColor(gfx::Color::rgba(0.2, 0.7, 0.3), { 10, 10 }));
        loop.runFor(0.1);

        const std::vector<std::pair<std::string, std::function<void()>>> changes = {
            { "scrolled", [&] { scroller.setContentOffset({ 0, 40 }); } },
            { "scrolled by a fraction of a pixel", [&] { scroller.setContentOffset({ 0, 40.2 }); } },
            { "scrolled back by a fraction", [&] { scroller.setContentOffset({ 0, 17.35 }); } },
            { "scrolled sideways", [&] { scroller.setContentOffset({ 13.7, 17.35 }); } },
            { "scrolled twice", [&] {
                 scroller.setContentOffset({ 13.7, 30 });
                 scroller.setContentOffset({ 0, 61.1 });
             } },
            { "a row changed, then scrolled", [&] {
                 scene.rows[2]->setBackgroundColor(kRed);
                 scroller.setContentOffset({ 0, 90.6 });
             } },
            { "scrolled, then a row changed", [&] {
                 scroller.setContentOffset({ 0, 120 });
                 scene.rows[3]->setFrame({ 25, 303.3, 400, 80 });
             } },
            { "a row's text changed, scrolled, and another row moved", [&] {
                 static_cast<Label&>(*scene.rows[2]->subviews()[0]).setText("Changed while scrolling");
                 scroller.setContentOffset({ 0, 131.9 });
                 scene.rows[4]->setFrame({ 5, 350, 480, 90 });
             } },
            { "the header moved as it scrolled", [&] {
                 scene.header->setFrame({ 10, 310, 340, 30.4 });
                 scroller.setContentOffset({ 0, 100 });
             } },
            { "the bar faded as it scrolled", [&] {
                 scroller.setContentOffset({ 0, 150 });
                 scene.bar->setAlpha(0.7);
             } },
            { "the clip played as it scrolled", [&] {
                 scene.clip->startAnimating();
                 scroller.setContentOffset({ 0, 20.5 });
             } },
            { "scrolled animated", [&] { scroller.setContentOffset({ 0, 333.3 }, true); } },
            { "scrolled further than it shows", [&] { scroller.setContentOffset({ 0, 800 }); } },
            { "scrolled as it moved", [&] {
                 scroller.setFrame({ 10, 305, 340, 240 });
                 scroller.setContentOffset({ 0, 770 });
             } },
            { "scrolled back to the top", [&] { scroller.setContentOffset({ 0, 0 }); } },
            { "scrolled over a picture that shows through", [&] {
                 root->view()->insertSubviewAtIndex(picture, 0);
                 scroller.setBackgroundColor(std::nullopt);
                 scroller.setContentOffset({ 0, 44.4 });
             } },
            { "scrolled again over the picture", [&] { scroller.setContentOffset({ 0, 70 }); } },
        };
        for (const auto& [name, change] : changes) {
            loop.loop().post(change);
            // Frames until it settles: the first, one halfway through an animated scroll, and the
            // last, each when the frame shows the latest (an animated scroll steps on between frames).
            int compared = 0;
            for (int step = 0; step < 60; ++step) {
                loop.runFor(1.0 / 120);
                const bool due = compared == 0 || (compared == 1 && step >= 20) || step == 59;
                if (due && Damage::isClean()) {
                    ++compared;
                    EXPECT_EQ(differenceFromWholeScreen(*display, *window), std::nullopt) << name << " at " << step << " at scale " << scale;
                }
            }
            EXPECT_GE(compared, 1) << name;
        }
        scene.clip->stopAnimating();
        picture->removeFromSuperview();
    }
}

// Pictures scrolled out of sight are let go beyond the budget as frames are drawn, the least
// recently shown first, and those still in sight stay; scrolled back, they are decoded again and
// the window shows what a whole redraw shows.
TEST_F(ScreenDisplayTest, PicturesScrolledOutOfSightAreLetGoAndShowAgainWhenScrolledBack)
{
    auto scroller = ScrollView::create({ 0, 100, 375, 400 });
    scroller->setContentSize({ 375, 4000 });
    root->view()->addSubview(scroller);
    std::vector<std::shared_ptr<ImageView>> rows;
    for (int i = 0; i < 8; ++i) {
        const auto colour = gfx::Color::rgba(0.1 * i, 0.6, 1 - 0.1 * i);
        const auto png = gfx::Image::imageWithColor(colour, { 375, 100 }, 2)->pngData().value();
        auto row = std::make_shared<ImageView>(gfx::Rect { 0, 500.0 * i, 375, 100 });
        row->setImage(gfx::Image::imageWithDataDecodedWhenWanted(png, 2).value());
        scroller->addSubview(row);
        rows.push_back(row);
    }
    const std::size_t pictureBytes = 750 * 200 * 4;
    const std::size_t budget = ImageView::setHiddenPicturesBudget(pictureBytes * 3 / 2);
    const auto decoded = [&] {
        std::vector<bool> flags;
        for (const auto& row : rows)
            flags.push_back(row->image()->isDecoded());
        return flags;
    };
    loop.runFor(0.1);
    EXPECT_TRUE(rows[0]->image()->isDecoded());

    // Down the rows one at a time: each shows in turn, and of those that left, the last one stays.
    const std::weak_ptr<gfx::Image> first = rows[0]->image();
    for (int i = 1; i < 8; ++i) {
        loop.loop().post([&, i] { scroller->setContentOffset({ 0, 500.0 * i }); });
        loop.runFor(0.1);
    }
    EXPECT_EQ(decoded(), std::vector<bool>({ false, false, false, false, false, false, true, true }));
    EXPECT_TRUE(first.expired()); // and its pixels with it
    EXPECT_EQ(rows[0]->image()->size(), (gfx::Size { 375, 100 }));
    EXPECT_EQ(differenceFromWholeScreen(*display, *window), std::nullopt);

    loop.loop().post([&] { scroller->setContentOffset({ 0, 0 }); });
    loop.runFor(0.1);
    EXPECT_TRUE(rows[0]->image()->isDecoded());
    EXPECT_EQ(differenceFromWholeScreen(*display, *window), std::nullopt);
    const auto shown = display->presentedImage();
    ASSERT_TRUE(shown);
    const auto pixel = shown->pixelAt(300, 300); // the first row, 50 points down the scroll view
    EXPECT_NEAR(pixel.green, 0.6, 0.01);
    EXPECT_NEAR(pixel.blue, 1, 0.01);
    ImageView::setHiddenPicturesBudget(budget);
}

// A scroll moves the pixels already drawn: what stays in sight is not drawn again, only the strip
// that comes into sight and what lies over the scroll view; it is all drawn again when the
// scrolled contents do not show over one colour.
TEST_F(ScreenDisplayTest, AScrollMovesThePixelsAlreadyDrawnAndDrawsWhatComesIntoSight)
{
    ScrollingScene scene(*root->view());
    loop.runFor(0.1);
    const int draws = scene.counted->draws;
    ASSERT_GE(draws, 1);
    const auto presented = display->framesPresented();
    loop.loop().post([&] { scene.scroller->setContentOffset({ 0, 10 }); });
    loop.runFor(0.1);
    EXPECT_EQ(display->framesPresented(), presented + 1);
    EXPECT_EQ(scene.counted->draws, draws);
    EXPECT_EQ(differenceFromWholeScreen(*display, *window), std::nullopt);

    // Over a picture that shows through, the scrolled contents are drawn again.
    auto picture = std::make_shared<ImageView>(gfx::Rect { 0, 320, 375, 100 });
    picture->setImage(gfx::Image::imageWithColor(kRed, { 10, 10 }));
    loop.loop().post([&] {
        root->view()->insertSubviewAtIndex(picture, 0);
        scene.scroller->setBackgroundColor(std::nullopt);
    });
    loop.runFor(0.1);
    const int drawsOverPicture = scene.counted->draws;
    loop.loop().post([&] { scene.scroller->setContentOffset({ 0, 20 }); });
    loop.runFor(0.1);
    EXPECT_EQ(scene.counted->draws, drawsOverPicture + 1);
    EXPECT_EQ(differenceFromWholeScreen(*display, *window), std::nullopt);
}

// A blur whose reach the scroll's strips cut is drawn again whole, and only it: a translucent bar
// at the screen's top edge (it reads nothing beyond the screen) and a shadow across the strip that
// comes into sight leave the rest of the scrolled contents as moved, with the scroll view's edges
// on fractions of pixels (slivers along them are drawn again too).
TEST_F(ScreenDisplayTest, ABlurCutByAScrollsStripsIsDrawnAgainAloneAndWhole)
{
    auto scroller = ScrollView::create({ 0.3, 0.3, 374.4, 600.35 });
    scroller->setBackgroundColor(gfx::Color::rgba(0.9, 0.9, 0.8));
    scroller->setContentSize({ 375, 2000 });
    auto counted = std::make_shared<CountedLayer>();
    counted->setFrame({ 100, 300, 40, 40 });
    counted->setBackgroundColor(gfx::Color::rgba(0.5, 0, 0.5));
    scroller->layer().addSublayer(counted);
    auto shadowed = View::create({ 40, 590, 120, 30 }); // across the scroll view's bottom edge
    shadowed->setBackgroundColor(kRed);
    shadowed->layer().setShadowOpacity(0.8);
    shadowed->layer().setShadowRadius(3);
    scroller->addSubview(shadowed);
    auto bar = VisualEffectView::create(BlurEffectStyle::Light);
    bar->setFrame({ 0, 0, 375, 44 });
    for (const auto& view : std::vector<std::shared_ptr<View>> { scroller, bar })
        root->view()->addSubview(view);
    loop.runFor(0.1);
    ASSERT_GE(counted->draws, 1);

    for (double offset : { 7.5, 15.0, 22.5 }) { // on whole pixels: the layer keeps its place on them
        const int draws = counted->draws;
        loop.loop().post([&] { scroller->setContentOffset({ 0, offset }); });
        loop.runFor(1.0 / 60);
        // The scroll indicator comes and fades: the frame is compared once the screen is still.
        for (int step = 0; step < 600 && !Damage::isClean(); ++step)
            loop.runFor(1.0 / 60);
        EXPECT_EQ(counted->draws, draws) << "at " << offset;
        EXPECT_EQ(differenceFromWholeScreen(*display, *window), std::nullopt) << "at " << offset; // draws it once more
    }
    for (const auto& view : std::vector<std::shared_ptr<View>> { scroller, bar })
        view->removeFromSuperview();
}

// A shadow blurs what the clip lets through: contents moved down carry a shadowed view across the
// scroll view's bottom edge, whether that is the screen's edge or lies within the screen, and what
// was blurred whole shows cut there as the screen drawn anew shows it.
TEST_F(ScreenDisplayTest, AShadowMovedAcrossAScrollViewsFarEdgeShowsAsCutThere)
{
    const double screenBottom = window->bounds().maxY();
    for (double bottom : { screenBottom, screenBottom - 100 }) {
        auto scroller = ScrollView::create({ 0, 100, 375, bottom - 100 });
        scroller->setBackgroundColor(gfx::Color::rgba(0.9, 0.9, 0.8));
        scroller->setContentSize({ 375, 2000 });
        scroller->setContentOffset({ 0, 40 });
        auto shadowed = View::create({ 40, bottom - 100 + 40 - 20, 120, 16 }); // just above the bottom edge
        shadowed->setBackgroundColor(kRed);
        shadowed->layer().setShadowOpacity(0.8);
        shadowed->layer().setShadowRadius(3);
        scroller->addSubview(shadowed);
        root->view()->addSubview(scroller);
        loop.runFor(0.1);
        for (double offset : { 32.5, 25.0, 17.5, 10.0 }) { // on whole pixels, down by less than the strip it comes from
            loop.loop().post([&] { scroller->setContentOffset({ 0, offset }); });
            for (int step = 0; step < 600 && (step == 0 || !Damage::isClean()); ++step)
                loop.runFor(1.0 / 60);
            EXPECT_EQ(differenceFromWholeScreen(*display, *window), std::nullopt) << "bottom " << bottom << " at " << offset;
        }
        scroller->removeFromSuperview();
        loop.runFor(0.1);
    }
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

// A video that tells when its next picture is due paces the frames: work on the loop that ticks at
// 60 Hz (a player's time observer) makes no frames of its own, while an animation in flight keeps
// the display's rate.
TEST_F(ScreenDisplayTest, AVideoThatTellsWhenItsNextPictureIsDuePacesTheFrames)
{
    auto video = std::make_shared<Video>();
    video->pace = fnd::fromSeconds(0.04);
    display->addFrameSource(video);
    auto ticker = fnd::Timer::scheduledTimerWithTimeInterval(1.0 / 60, true, [](fnd::Timer&) {});
    auto framesIn = [&](double seconds) {
        const auto before = display->framesDrawn();
        loop.runFor(seconds);
        return static_cast<double>(display->framesDrawn() - before);
    };
    loop.runFor(0.1);
    EXPECT_NEAR(framesIn(1), 25, 1.5);
    for (size_t i = video->frames.size() - 20; i < video->frames.size(); ++i)
        EXPECT_GE(video->frames[i] - video->frames[i - 1], fnd::fromSeconds(0.04));

    loop.loop().post([&] { ViewAnimation::animateWithDuration(1.0, [&] { panel->setAlpha(0.2); }); });
    loop.runFor(0.1);
    EXPECT_NEAR(framesIn(0.5), 30, 1.5);
    loop.runFor(0.5); // the animation ends
    EXPECT_NEAR(framesIn(1), 25, 1.5);

    // A change of the views while paced shows with the next picture.
    loop.loop().post([&] {
        panel->setAlpha(1);
        panel->setBackgroundColor(gfx::Color::black());
    });
    loop.runFor(0.045);
    EXPECT_EQ(display->presentedImage()->pixelAt(60, 100), gfx::Color::black());

    // Pictures a second apart: the views' changes (at each tick here) do not wait for them.
    video->pace = fnd::fromSeconds(1);
    int ticks = 0;
    auto changer = fnd::Timer::scheduledTimerWithTimeInterval(1.0 / 60, true, [&](fnd::Timer&) { panel->setAlpha(++ticks % 2 ? 0.5 : 1); });
    loop.runFor(1.1);
    EXPECT_NEAR(framesIn(1), 60, 1.5);
    changer->invalidate();
    ticker->invalidate();
}

// Pictures of a 60-frames-a-second video, each due at its own time, while other work on the loop
// (3 ms of it every 7 ms) makes some frames late: each picture is still shown. Frames that kept the
// display's rate from a late one added the lateness up until a picture was left out.
TEST_F(ScreenDisplayTest, FramesDrawnLateStillShowEveryPictureOfASixtyFrameVideo)
{
    auto video = std::make_shared<SixtyFramePictures>(loop.now() + fnd::fromSeconds(0.1));
    auto busy = fnd::Timer::scheduledTimerWithTimeInterval(0.007, true, [&](fnd::Timer&) { loop.clock().advance(std::chrono::milliseconds(3)); });
    display->addFrameSource(video);
    loop.runFor(3);
    busy->invalidate();
    ASSERT_GE(video->shown.size(), 170u);
    for (size_t i = 1; i < video->shown.size(); ++i)
        ASSERT_EQ(video->shown[i], video->shown[i - 1] + 1) << "picture " << video->shown[i - 1] + 1 << " was left out";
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

// The wheel as the window receives it: each notch scrolls the view under the pointer where the
// event says the pointer was, slow or quick; with Shift held a wheel that turns only up and down
// scrolls across (a row of the player grid), and lets go of that when Shift comes up.
TEST_F(ScreenDisplayTest, WheelNotchesScrollWhereThePointerIsAndShiftTurnsThemSideways)
{
    auto list = ScrollView::create({ 0, 200, 375, 400 });
    list->setContentSize({ 375, 3000 });
    auto row = ScrollView::create({ 0, 0, 375, 120 });
    row->setContentSize({ 2000, 120 });
    list->addSubview(row);
    root->view()->addSubview(list);
    auto wheel = [&](double x, double y, int notches) {
        SDL_Event event {};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.y = notches;
        event.wheel.preciseY = static_cast<float>(notches);
        event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        event.wheel.mouseX = static_cast<int>(x * 2);
        event.wheel.mouseY = static_cast<int>(y * 2);
        SDL_PushEvent(&event);
    };
    auto shift = [&](bool down) {
        SDL_Event event {};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = SDLK_LSHIFT;
        event.key.keysym.scancode = SDL_SCANCODE_LSHIFT;
        SDL_PushEvent(&event);
    };

    // Four notches toward the user, 0.15 s apart, over the list below the row: four steps down.
    for (int notch = 1; notch <= 4; ++notch) {
        wheel(180, 500, -1);
        loop.runFor(0.15);
        EXPECT_EQ(list->contentOffset().y, notch * ScrollView::kWheelStep);
    }
    // Over the row (now higher up by the list's scroll), up and down still moves the list.
    list->setContentOffset({ 0, 0 });
    wheel(180, 250, -1);
    loop.runFor(0.1);
    EXPECT_EQ(list->contentOffset().y, ScrollView::kWheelStep);
    EXPECT_EQ(row->contentOffset().x, 0);
    list->setContentOffset({ 0, 0 });

    // Shift held: the same notches scroll the row to the right, and back.
    shift(true);
    wheel(180, 250, -1);
    wheel(180, 250, -1);
    loop.runFor(0.1);
    EXPECT_EQ(row->contentOffset().x, 2 * ScrollView::kWheelStep);
    wheel(180, 250, 1);
    loop.runFor(0.1);
    EXPECT_EQ(row->contentOffset().x, ScrollView::kWheelStep);
    EXPECT_EQ(list->contentOffset().y, 0);
    shift(false);
    wheel(180, 250, -1);
    loop.runFor(0.1);
    EXPECT_EQ(row->contentOffset().x, ScrollView::kWheelStep);
    EXPECT_EQ(list->contentOffset().y, ScrollView::kWheelStep);
    EXPECT_EQ(window->activeTouchCount(), 0u);
}

// A window too large for the display at the screen's scale is shown smaller, centred, its picture
// drawn at that scale and the pointer's pixels mapped back to points; turning the device fits it
// again. On the dummy display: 1024 x 768.
TEST_F(ScreenDisplayTest, AWindowTooLargeForTheDisplayIsShownSmallerAndCentred)
{
    display.reset();
    auto opened = ScreenDisplay::open("Test");
    ASSERT_TRUE(opened.ok());
    display = std::move(opened).value();
    loop.runFor(0.1);
    // 375 x 667 points: at most 768 / 667 = 1.15 pixels a point.
    EXPECT_DOUBLE_EQ(display->windowScale(), 1.15);
    EXPECT_EQ(display->windowFrame(), (gfx::Rect { 296, 0, 432, 768 }));
    ASSERT_TRUE(display->presentedImage());
    EXPECT_EQ(display->presentedImage()->pixelWidth(), 432);
    EXPECT_EQ(display->presentedImage()->pixelAt(69, 103), kRed); // the panel's middle, (60, 90) points
    EXPECT_EQ(display->presentedImage()->pixelAt(69, 30), gfx::Color::whiteColor());

    bool tapped = false;
    auto button = std::make_shared<Button>(ButtonType::System, gfx::Rect { 200, 300, 40, 40 });
    button->addTarget([&](Control&) { tapped = true; }, ControlEventTouchUpInside);
    root->view()->addSubview(button);
    display->input().buttonPressed({ 220 * 1.15, 320 * 1.15 });
    display->input().buttonReleased({ 220 * 1.15, 320 * 1.15 });
    loop.runFor(0.1);
    EXPECT_TRUE(tapped);

    // Turned to landscape, 667 x 375 points: 1.53 pixels a point, centred again.
    loop.loop().post([] { Screen::mainScreen().setBounds({ 0, 0, 667, 375 }); });
    loop.runFor(0.1);
    EXPECT_DOUBLE_EQ(display->windowScale(), 1.53);
    EXPECT_EQ(display->windowFrame(), (gfx::Rect { 1, 97, 1021, 574 }));
    EXPECT_EQ(display->presentedImage()->pixelWidth(), 1021);
    Screen::mainScreen().setBounds({ 0, 0, 375, 667 });
}

namespace {

// A virtual X server of its own, with one screen of a size, on a display number it picks itself.
class VirtualXServer {
public:
    VirtualXServer(int width, int height)
    {
        int numbers[2];
        if (pipe(numbers) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            close(numbers[0]);
            const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
            const std::string fd = std::to_string(numbers[1]);
            int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 2);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(numbers[1]);
        char text[32] = {};
        ssize_t got = m_pid > 0 ? read(numbers[0], text, sizeof text - 1) : -1;
        close(numbers[0]);
        if (got <= 0)
            return;
        m_display = ":" + std::string(text, strcspn(text, "\n"));
        // The number comes as the server starts listening; it answers a little later (seconds
        // later on a loaded machine).
        const std::string socketPath = "/tmp/.X11-unix/X" + m_display.substr(1);
        for (int attempt = 0; attempt < 600 && !answers(socketPath); ++attempt)
            poll(nullptr, 0, 50);
    }
    ~VirtualXServer()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    // Empty when the server did not start.
    const std::string& display() const { return m_display; }

private:
    // Whether the server takes a connection and says hello.
    static bool answers(const std::string& socketPath)
    {
        int connection = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
        bool connected = connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(connection);
        return connected;
    }

    pid_t m_pid = -1;
    std::string m_display;
};

} // namespace

// Checking the frames: each frame the display draws from the damage is compared with the screen
// drawn whole. A layer that changes what it draws without marking it is found, within the check's
// interval even when nothing else on screen changes; the same change marked is not.
class DialLayer : public Layer {
public:
    void drawContents(gfx::Context& context) const override
    {
        context.setFillColor(kRed);
        context.fillRect({ 0, 0, turns * 10.0, 20 });
    }
    int turns = 1;
};

TEST_F(ScreenDisplayTest, CheckingTheFramesFindsAChangeThatMarkedNothing)
{
    std::vector<std::pair<uint64_t, FrameCheck::Mismatch>> mismatches;
    display->checkFrames(FrameCheck::kDefaultTolerance, [&](uint64_t frame, const FrameCheck::Mismatch& mismatch) { mismatches.push_back({ frame, mismatch }); });
    auto dial = std::make_shared<DialLayer>();
    dial->setFrame({ 20, 300, 100, 20 });
    loop.loop().post([&] { root->view()->layer().addSublayer(dial); });
    loop.runFor(0.2);
    EXPECT_TRUE(mismatches.empty());
    const auto checked = display->framesChecked();
    EXPECT_GT(checked, 0u);

    // Unmarked: found at the next check, though no frame draws anything.
    const auto drawn = display->framesDrawn();
    loop.loop().post([&] { dial->turns = 5; });
    loop.runFor(ScreenDisplay::kCheckInterval * 2);
    ASSERT_FALSE(mismatches.empty());
    EXPECT_EQ(display->framesDrawn(), drawn);
    const auto& found = mismatches.front().second;
    // (30, 300) to (70, 320) in points, at twice the scale.
    EXPECT_EQ(found.description(), "3200 pixels (60, 600) to (139, 639), up to 255 levels");
    ASSERT_TRUE(found.drawn && found.whole);
    EXPECT_EQ(found.whole->pixelAt(100, 610), kRed);
    EXPECT_EQ(found.drawn->pixelAt(100, 610), gfx::Color::whiteColor());

    // Marked: drawn, and the frame agrees again.
    mismatches.clear();
    loop.loop().post([&] {
        dial->setNeedsDisplay();
        dial->turns = 3;
    });
    loop.runFor(0.2);
    EXPECT_TRUE(mismatches.empty());
    EXPECT_GT(display->framesDrawn(), drawn);
    EXPECT_GT(display->framesChecked(), checked);
}

// A layer of one grey, `level` of 255 in every channel.
class Shade : public Layer {
public:
    void drawContents(gfx::Context& context) const override
    {
        context.setFillColor(gfx::Color::white(level / 255.0));
        context.fillRect(bounds());
    }
    int level = 100;
};

// The check that runs use (the default tolerance) lets a difference of 8 levels be (rounding) and
// finds one of 9, as it finds the 101 levels of a fault that marked nothing, though nothing is red on
// white: each unmarked change of the grey by that much, and then the change marked.
TEST_F(ScreenDisplayTest, TheFrameCheckFindsADifferenceJustPastItsToleranceNotWithinIt)
{
    std::vector<FrameCheck::Mismatch> mismatches;
    display->checkFrames(FrameCheck::kDefaultTolerance, [&](uint64_t, const FrameCheck::Mismatch& mismatch) { mismatches.push_back(mismatch); });
    auto shade = std::make_shared<Shade>();
    shade->setFrame({ 20, 300, 100, 20 });
    loop.loop().post([&] { root->view()->layer().addSublayer(shade); });
    loop.runFor(0.2);
    ASSERT_TRUE(mismatches.empty());
    const struct {
        int change;
        bool found;
    } cases[] = { { 8, false }, { 9, true }, { 101, true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.change) + " levels");
        loop.loop().post([&] { shade->level += c.change; });
        loop.runFor(ScreenDisplay::kCheckInterval * 2);
        ASSERT_EQ(!mismatches.empty(), c.found);
        if (c.found) {
            EXPECT_EQ(mismatches.front().largest, c.change);
            EXPECT_EQ(mismatches.front().pixels, 200 * 40);
        }
        mismatches.clear();
        loop.loop().post([&] { shade->setNeedsDisplay(); });
        loop.runFor(0.2);
        EXPECT_TRUE(mismatches.empty());
    }
}

// At a scale that puts edges on fractions of pixels, a layer drawing just past an edge that cuts it
// off shows as drawn whole: past a clipping view's edge, whose clip lands on the nearest whole
// pixel, it shows in the row that edge cuts; past the screen's edge nothing shows (a bar slid below
// the screen). Its changes leave every frame as the screen drawn whole shows it.
class Band : public Layer {
public:
    void drawContents(gfx::Context& context) const override
    {
        context.setFillColor(colour);
        context.fillRect(bounds()); // not on whole pixels: its top edge covers part of a row
    }
    gfx::Color colour = kRed;
};

// Drawing takes time: the clock moves on by 5 ms each time this layer is drawn.
class SlowLayer : public Layer {
public:
    explicit SlowLayer(fnd::ManualClock& clock) : m_clock(clock) { }
    void drawContents(gfx::Context& context) const override
    {
        context.setFillColor(gfx::Color::rgba(0, 0, 1));
        context.fillRect(bounds());
        m_clock.advance(std::chrono::milliseconds(5));
    }

private:
    fnd::ManualClock& m_clock;
};

// A frame shows its animations at one moment, though the clock moves on while it is drawn: drawn
// where the damage found them, and checked as drawn.
TEST_F(ScreenDisplayTest, AFrameShowsItsAnimationsAtOneMomentThoughDrawingTakesTime)
{
    std::vector<std::string> mismatches;
    display->checkFrames(0, [&](uint64_t frame, const FrameCheck::Mismatch& mismatch) { mismatches.push_back(std::to_string(frame) + ": " + mismatch.description()); });
    auto slow = std::make_shared<SlowLayer>(loop.clock());
    slow->setFrame({ 20, 300, 200, 100 });
    auto moving = View::create({ 30, 310, 60, 60 });
    moving->setBackgroundColor(kRed);
    loop.loop().post([&] {
        root->view()->layer().addSublayer(slow);
        root->view()->addSubview(moving);
    });
    loop.runFor(0.1);
    loop.loop().post([&] {
        ViewAnimation::animateWithDuration(0.5, [&] {
            moving->setAlpha(0.2);
            moving->setCenter({ 180, 350 });
        });
    });
    loop.runFor(0.7);
    EXPECT_GT(display->framesChecked(), 10u);
    EXPECT_EQ(mismatches, std::vector<std::string> {});
    EXPECT_EQ(differenceFromWholeScreen(*display, *window), std::nullopt);
}

TEST_F(ScreenDisplayTest, ALayerJustPastAnEdgeOnAFractionOfAPixelShowsAsTheScreenDrawnWhole)
{
    display.reset();
    auto opened = ScreenDisplay::open("Test", 1.53);
    ASSERT_TRUE(opened.ok());
    display = std::move(opened).value();
    ASSERT_EQ(display->pixelHeight(), 1021); // 667 points are 1020.51 pixels
    std::vector<std::string> mismatches;
    display->checkFrames(FrameCheck::kDefaultTolerance,
        [&](uint64_t, const FrameCheck::Mismatch& mismatch) { mismatches.push_back(mismatch.description()); });
    // 100.4 points are 153.6 pixels: the clip ends at 154, and the row from 153 shows what lies
    // past the container's bounds.
    auto container = View::create({ 0, 0, 375, 100.4 });
    container->setClipsToBounds(true);
    auto inside = std::make_shared<Band>();
    inside->setFrame({ 0, 100.4, 375, 12 });
    auto below = std::make_shared<Band>();
    below->setFrame({ 0, 667, 375, 12 });
    loop.loop().post([&] {
        container->layer().addSublayer(inside);
        root->view()->addSubview(container);
        root->view()->layer().addSublayer(below);
    });
    for (const gfx::Color colour : { kRed, gfx::Color::rgba(0, 0, 1), gfx::Color::rgba(0, 1, 0) }) {
        loop.loop().post([&] {
            for (const auto& band : { inside, below }) {
                band->colour = colour;
                band->setNeedsDisplay();
            }
        });
        loop.runFor(ScreenDisplay::kCheckInterval * 2);
    }
    EXPECT_EQ(mismatches, std::vector<std::string> {});
    const auto shown = display->presentedImage();
    ASSERT_TRUE(shown);
    EXPECT_GT(shown->pixelAt(100, 153).green, 0.3); // green over 40 % of that row
    EXPECT_EQ(shown->pixelAt(100, 1020), gfx::Color::black());
    EXPECT_EQ(shown->pixelAt(100, 1019), gfx::Color::whiteColor());
}

// Text typed through the window's keyboard shows in the field at once, in a field and in a text
// view, and what the backspace takes goes at once; a text view that stops editing keeps showing it.
TEST_F(ScreenDisplayTest, TextTypedIntoAFieldOrATextViewShowsAsItIsTyped)
{
    std::vector<std::string> mismatches;
    display->checkFrames(FrameCheck::kDefaultTolerance,
        [&](uint64_t frame, const FrameCheck::Mismatch& mismatch) { mismatches.push_back(std::to_string(frame) + ": " + mismatch.description()); });
    auto field = TextField::create({ 20, 200, 300, 30 });
    field->setPlaceholder("Search");
    auto textView = std::make_shared<TextView>(gfx::Rect { 20, 300, 300, 120 });
    textView->setFont(gfx::Font::systemFontOfSize(17));
    loop.loop().post([&] {
        root->view()->addSubview(field);
        root->view()->addSubview(textView);
    });
    loop.runFor(0.2);
    for (const auto& editor : std::vector<std::shared_ptr<View>> { field, textView }) {
        const std::string name = editor == field ? "field" : "text view";
        loop.loop().post([&] { editor->becomeFirstResponder(); });
        loop.runFor(0.2);
        loop.loop().post([&] { display->input().textTyped("you@example.com"); });
        loop.runFor(0.05);
        EXPECT_EQ(differenceFromWholeScreen(*display, *window), std::nullopt) << name << " typed";
        loop.loop().post([&] { display->input().keyPressed(DisplayKey::Backspace); });
        loop.runFor(0.05);
        EXPECT_EQ(differenceFromWholeScreen(*display, *window), std::nullopt) << name << " backspace";
        loop.loop().post([&] { editor->resignFirstResponder(); });
        loop.runFor(0.2);
        EXPECT_EQ(differenceFromWholeScreen(*display, *window), std::nullopt) << name << " done";
    }
    EXPECT_EQ(field->text(), "you@example.co");
    EXPECT_EQ(textView->text(), "you@example.co");
    EXPECT_TRUE(mismatches.empty()) << mismatches.front();
}

// On a 1280 x 800 desktop both devices, upright and turned, show whole: the window lies within the
// screen, its picture the screen's shape at the window's scale, and it fits again when turned.
TEST(ScreenDisplayOnADesktopTest, BothDevicesInBothOrientationsAreWholeOnA1280x800Screen)
{
    // Servers started side by side may fight over a display number and lose it: a server that
    // gives no window within a while is replaced by a new one.
    std::unique_ptr<VirtualXServer> server;
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("WAYLAND_DISPLAY");
    auto startServer = [&] {
        server = std::make_unique<VirtualXServer>(1280, 800);
        if (!server->display().empty())
            setenv("DISPLAY", server->display().c_str(), 1);
        return !server->display().empty();
    };
    if (!startServer())
        GTEST_SKIP() << "no Xvfb to run a 1280 x 800 screen";
    fnd::testing::ManualRunLoop loop;
    for (auto idiom : { UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad }) {
        Application::sharedApplication().reset();
        Screen::mainScreen().setUserInterfaceIdiom(idiom);
        Screen::mainScreen().setScale(2);
        auto window = Window::create();
        auto root = std::make_shared<ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        // A new server on a loaded machine may take connections before it serves them: try for
        // a while, then on a new server, before giving up.
        auto opened = ScreenDisplay::open("Test");
        for (int attempt = 1; attempt < 90 && !opened.ok(); ++attempt) {
            if (attempt % 30 == 0)
                startServer();
            poll(nullptr, 0, 200);
            opened = ScreenDisplay::open("Test");
        }
        // A shared machine's X servers can be out of this process's reach altogether (a busy CI host
        // refused every connection to three servers in turn): then there is no desktop to test on.
        if (!opened.ok() && idiom == UserInterfaceIdiom::Phone)
            GTEST_SKIP() << "no display on the virtual X servers started (" << opened.error().localizedDescription() << " on "
                         << server->display() << ")";
        ASSERT_TRUE(opened.ok()) << opened.error().localizedDescription() << " on " << server->display();
        auto display = std::move(opened).value();
        for (bool turned : { false, true, false }) {
            const gfx::Size natural = idiom == UserInterfaceIdiom::Phone ? gfx::Size { 375, 667 } : gfx::Size { 1024, 768 };
            const gfx::Size points = turned ? gfx::Size { natural.height, natural.width } : natural;
            SCOPED_TRACE(std::to_string(points.width) + " x " + std::to_string(points.height));
            loop.loop().post([&] { Screen::mainScreen().setBounds({ 0, 0, points.width, points.height }); });
            // The X server moves and sizes the window in its own time (later on a loaded machine):
            // wait for the window to take the fitted size, and for the picture drawn at it.
            auto settled = [&] {
                const gfx::Rect frame = display->windowFrame();
                return std::abs(frame.width() - points.width * display->windowScale()) <= 1
                    && std::abs(frame.midX() - 640) <= 1 && std::abs(frame.midY() - 400) <= 1
                    && display->presentedImage() && display->presentedImage()->pixelWidth() == static_cast<int>(frame.width());
            };
            loop.runFor(0.1);
            for (int attempt = 0; attempt < 100 && !settled(); ++attempt) {
                poll(nullptr, 0, 50);
                loop.runFor(0.1);
            }
            const gfx::Rect frame = display->windowFrame();
            EXPECT_GE(frame.minX(), 0);
            EXPECT_GE(frame.minY(), 0);
            EXPECT_LE(frame.maxX(), 1280);
            EXPECT_LE(frame.maxY(), 800);
            // Centred, and as large as fits.
            EXPECT_NEAR(frame.midX(), 640, 1);
            EXPECT_NEAR(frame.midY(), 400, 1);
            EXPECT_TRUE(frame.width() >= 1270 || frame.height() >= 790) << frame.width() << " x " << frame.height();
            EXPECT_NEAR(frame.width(), points.width * display->windowScale(), 1);
            EXPECT_NEAR(frame.height(), points.height * display->windowScale(), 1);
            ASSERT_TRUE(display->presentedImage());
            EXPECT_EQ(display->presentedImage()->pixelWidth(), static_cast<int>(frame.width()));
        }
    }
    Screen::mainScreen().setUserInterfaceIdiom(UserInterfaceIdiom::Phone);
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
