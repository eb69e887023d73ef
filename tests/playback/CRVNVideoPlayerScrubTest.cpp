#include "playback/CRVNVideoPlayerScrub.h"

#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ScreenDisplay.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

class RecordingScrubDelegate final : public CRVNVideoPlayerScrubDelegate {
public:
    std::vector<std::pair<std::string, double>> heard;
    bool answersChanged = true;

    bool answers(Operation operation) const override { return operation != Operation::scrubChanged || answersChanged; }
    void scrubBegin(double fraction) override { heard.emplace_back("begin", fraction); }
    void scrubEnded(double fraction) override { heard.emplace_back("ended", fraction); }
    void scrubChanged(double fraction) override { heard.emplace_back("changed", fraction); }

    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        for (const auto& [name, fraction] : heard)
            result.push_back(name);
        return result;
    }
};

// A bar 200 pt wide from x = 100 in a 400 pt window, so that a finger can go past both ends.
class CRVNVideoPlayerScrubTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::Application::sharedApplication().reset();
        window = ui::Window::create({ 0, 0, 400, 300 });
        window->makeKeyAndVisible();
        scrub = CRVNVideoPlayerScrub::create();
        scrub->setFrame({ 100, 200, 200, 12 });
        scrub->setDelegate(delegate);
        window->addSubview(scrub);
        window->layoutIfNeeded();
    }

    bool pan(std::vector<gfx::Point> path, double duration = 0.2)
    {
        ui::TestDriver driver;
        bool reached = driver.pan(path, duration);
        EXPECT_TRUE(reached) << driver.lastError();
        return reached;
    }

    fnd::testing::ManualRunLoop loop;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<CRVNVideoPlayerScrub> scrub;
    std::shared_ptr<RecordingScrubDelegate> delegate = std::make_shared<RecordingScrubDelegate>();
};

TEST_F(CRVNVideoPlayerScrubTest, PansReportUnclampedFractionsAndMoveTheBar)
{
    struct Case {
        const char* name;
        double toX;
        double lastFraction;
    };
    for (const Case c : { Case { "past the right end", 350, 1.25 }, Case { "past the left end", 50, -0.25 } }) {
        SCOPED_TRACE(c.name);
        delegate->heard.clear();
        ASSERT_TRUE(pan({ { 200, 206 }, { c.toX, 206 } }));
        ASSERT_GE(delegate->heard.size(), 3u);
        EXPECT_EQ(delegate->heard.front().first, "begin");
        EXPECT_EQ(delegate->heard.back(), std::make_pair(std::string("ended"), c.lastFraction));
        const auto& lastChange = delegate->heard[delegate->heard.size() - 2];
        EXPECT_EQ(lastChange, std::make_pair(std::string("changed"), c.lastFraction));
        EXPECT_FLOAT_EQ(scrub->progress(), static_cast<float>(c.lastFraction));
    }
}

TEST_F(CRVNVideoPlayerScrubTest, APanThatStartsAndEndsWithoutMovingSendsBeginAndEndOnly)
{
    // It begins once the finger has moved past the pan's threshold, then lifts where it is.
    ASSERT_TRUE(pan({ { 200, 206 }, { 212, 206 } }, ui::TestDriver::kMoveInterval));
    EXPECT_EQ(delegate->names(), (std::vector<std::string> { "begin", "ended" }));
    EXPECT_DOUBLE_EQ(delegate->heard[0].second, 0.56);
    EXPECT_DOUBLE_EQ(delegate->heard[1].second, 0.56);
}

TEST_F(CRVNVideoPlayerScrubTest, ATapReportsChangedThenEndedAndHoldsTheBarForAQuarterSecond)
{
    ui::TestDriver driver;
    ASSERT_TRUE(driver.tapAtPoint({ 150, 206 })) << driver.lastError();
    EXPECT_EQ(delegate->heard, (std::vector<std::pair<std::string, double>> { { "changed", 0.25 }, { "ended", 0.25 } }));
    EXPECT_FLOAT_EQ(scrub->progress(), 0.25f);

    // The tap ended 0.05 s after it began; the window opened when it was recognized.
    scrub->setProgress(0.9f);
    loop.runFor(0.2);
    scrub->setProgress(0.8f);
    EXPECT_FLOAT_EQ(scrub->progress(), 0.25f);
    loop.runFor(0.06);
    scrub->setProgress(0.8f);
    EXPECT_FLOAT_EQ(scrub->progress(), 0.8f);
    EXPECT_FALSE(scrub->progressIgnore());
}

TEST_F(CRVNVideoPlayerScrubTest, TheFirstWindowTimerClosesTheWindowOfALaterTap)
{
    ui::TestDriver driver;
    ASSERT_TRUE(driver.tapAtPoint({ 150, 206 })) << driver.lastError();
    loop.runFor(0.15);
    ASSERT_TRUE(driver.tapAtPoint({ 250, 206 })) << driver.lastError();
    loop.runFor(0.06); // the first tap's 0.25 s are over, the second's are not
    scrub->setProgress(0.1f);
    EXPECT_FLOAT_EQ(scrub->progress(), 0.1f);
}

TEST_F(CRVNVideoPlayerScrubTest, ACancelledPanEndsNothingAndALockedBarIgnoresEveryGesture)
{
    auto& panRecognizer = *scrub->gestureRecognizers().front();
    panRecognizer.applyState(ui::GestureRecognizerState::Began);
    panRecognizer.applyState(ui::GestureRecognizerState::Cancelled);
    EXPECT_EQ(delegate->names(), (std::vector<std::string> { "begin" }));

    delegate->heard.clear();
    scrub->setProgress(0.5f);
    scrub->setLockUI(true);
    ASSERT_TRUE(pan({ { 200, 206 }, { 280, 206 } }));
    ui::TestDriver driver;
    ASSERT_TRUE(driver.tapAtPoint({ 150, 206 })) << driver.lastError();
    EXPECT_TRUE(delegate->heard.empty());
    EXPECT_FLOAT_EQ(scrub->progress(), 0.5f);
    EXPECT_FALSE(scrub->progressIgnore());
}

TEST_F(CRVNVideoPlayerScrubTest, WithoutADelegateThatAnswersTheBarStillMoves)
{
    delegate->answersChanged = false;
    ASSERT_TRUE(pan({ { 200, 206 }, { 260, 206 } }));
    EXPECT_EQ(delegate->names(), (std::vector<std::string> { "begin", "ended" }));
    EXPECT_FLOAT_EQ(scrub->progress(), 0.8f);

    scrub->setDelegate({});
    loop.runFor(1);
    ui::TestDriver driver;
    ASSERT_TRUE(driver.tapAtPoint({ 150, 206 })) << driver.lastError();
    EXPECT_FLOAT_EQ(scrub->progress(), 0.25f);
}

// Pixels of the bar at 1x: the track, the played part, and a white dot per mid-roll.
TEST_F(CRVNVideoPlayerScrubTest, DrawsThePlayedPartOverTheTrackAndAMarkerAtEachMidRoll)
{
    auto middlePoints = std::make_shared<const std::vector<double>>(std::vector<double> { 300, 900 });
    scrub->setFrame({ 0, 0, 400, 12 });
    window->layoutIfNeeded();
    scrub->setDuration(1200);
    scrub->setMiddlePoints(middlePoints);
    scrub->setProgress(0.5f);

    auto image = ui::ViewRenderer::imageOfView(*scrub, 1);
    ASSERT_TRUE(image);
    auto near = [](gfx::Color a, gfx::Color b) {
        return std::abs(a.red - b.red) < 0.02 && std::abs(a.green - b.green) < 0.02 && std::abs(a.blue - b.blue) < 0.02
            && std::abs(a.alpha - b.alpha) < 0.02;
    };
    const gfx::Color played = CRVNVideoPlayerScrub::kPlayedColor;
    const gfx::Color track = CRVNVideoPlayerScrub::kTrackColor;
    const gfx::Color white = gfx::Color::whiteColor();
    EXPECT_TRUE(near(image->pixelAt(50, 1), played));
    EXPECT_TRUE(near(image->pixelAt(199, 11), played));
    EXPECT_TRUE(near(image->pixelAt(201, 1), track));
    // A quarter of the way (300 s of 1200 s), in the played part; three quarters, on the track.
    EXPECT_TRUE(near(image->pixelAt(100, 6), white));
    EXPECT_TRUE(near(image->pixelAt(300, 6), white));
    EXPECT_TRUE(near(image->pixelAt(100, 1), played)); // the dot is 4 pt across, centred on the middle line
    EXPECT_TRUE(near(image->pixelAt(104, 6), played));

    // The owner lets its times go: the markers go with them.
    middlePoints.reset();
    image = ui::ViewRenderer::imageOfView(*scrub, 1);
    EXPECT_TRUE(near(image->pixelAt(100, 6), played));
    EXPECT_TRUE(near(image->pixelAt(300, 6), track));
}

// In a window, the bar is drawn again as the player's progress moves it, though nothing else on
// screen changes (a paused picture under it): each frame shows what the screen drawn whole shows.
TEST_F(CRVNVideoPlayerScrubTest, InAWindowEachNewProgressIsDrawnAtOnce)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    auto opened = ui::ScreenDisplay::open("Test", 1.0);
    ASSERT_TRUE(opened.ok()) << opened.error().localizedDescription();
    auto display = std::move(opened).value();
    std::vector<std::string> mismatches;
    display->checkFrames(ui::FrameCheck::kDefaultTolerance,
        [&](uint64_t frame, const ui::FrameCheck::Mismatch& mismatch) { mismatches.push_back(std::to_string(frame) + ": " + mismatch.description()); });
    loop.runFor(0.1);
    for (float progress : { 0.25f, 0.5f, 0.9f, 0.3f }) {
        loop.loop().post([&] { scrub->setProgress(progress); });
        loop.runFor(0.2);
        auto shown = display->presentedImage();
        ASSERT_TRUE(shown);
        // The played part ends at the progress's share of the bar's 200 pt from x = 100.
        const int end = 100 + static_cast<int>(200 * progress);
        EXPECT_NE(shown->pixelAt(end - 2, 206), shown->pixelAt(end + 2, 206)) << progress;
    }
    EXPECT_TRUE(mismatches.empty()) << mismatches.front();
}

} // namespace
