// The runner with --window: without a display it says so in one line and runs headless; with one
// (SDL's dummy driver here: a window without a screen) closing the window ends the run as the
// system's terminate does; without an audio device it says so in one line and shows the window.
#include "app/Runner.h"

#include "platform/ui/Application.h"
#include "support/TestEnvironment.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

namespace {

struct Run {
    int status = -1;
    std::string errors;
    std::string trace;
};

Run runInWindow(const std::string& script, std::optional<double> windowScale = std::nullopt)
{
    auto folder = qmtest::dataDirectory();
    std::ofstream(folder / "run.script") << script;
    quillmere::RunnerOptions options;
    options.window = true;
    options.windowScale = windowScale;
    options.scriptFile = folder / "run.script";
    options.traceFile = folder / "trace.jsonl";
    options.snapshotsDirectory = folder / "shots";
    std::ostringstream errors;
    Run run;
    run.status = quillmere::runQuillmere(options, errors);
    run.errors = errors.str();
    std::ifstream in(folder / "trace.jsonl");
    std::ostringstream trace;
    trace << in.rdbuf();
    run.trace = trace.str();
    return run;
}

// Closes the window as soon as the application has launched, and hears the termination.
class ClosingDelegate : public ui::ApplicationDelegate {
public:
    bool applicationDidFinishLaunchingWithOptions(ui::Application&, const nlohmann::json&) override
    {
        SDL_Event close {};
        close.type = SDL_WINDOWEVENT;
        close.window.event = SDL_WINDOWEVENT_CLOSE;
        SDL_PushEvent(&close);
        return true;
    }
    void applicationWillTerminate(ui::Application&) override { ++terminations; }
    int terminations = 0;
};

TEST(RunnerWindowTest, WithoutADisplayTheRunSaysSoOnceAndGoesOnHeadless)
{
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    auto run = runInWindow("snapshot start\nquit\n");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors.rfind("quillmere: no display: ", 0), 0u) << run.errors;
    EXPECT_NE(run.errors.find("; running headless\n"), std::string::npos) << run.errors;
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    EXPECT_NE(run.trace.find(R"("event":"snapshot")"), std::string::npos);
    EXPECT_NE(run.trace.find(R"("event":"exit","status":0)"), std::string::npos) << run.trace;
}

TEST(RunnerWindowTest, ClosingTheWindowEndsTheScriptAsTheSystemsTerminate)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto delegate = std::make_shared<ClosingDelegate>();
    ui::Application::sharedApplication().setDelegate(delegate);
    auto run = runInWindow("wait 60\nsnapshot never\n");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(delegate->terminations, 1);
    EXPECT_EQ(run.trace.find(R"("event":"snapshot")"), std::string::npos);
    EXPECT_NE(run.trace.find(R"("event":"exit","status":0)"), std::string::npos) << run.trace;
}

TEST(RunnerWindowTest, WithoutSoundTheWindowSaysSoOnceAndPlaysSilent)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    auto run = runInWindow("snapshot start\nquit\n");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors.rfind("quillmere: no sound: ", 0), 0u) << run.errors;
    EXPECT_NE(run.errors.find("; playing without sound\n"), std::string::npos) << run.errors;
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    EXPECT_NE(run.trace.find(R"("event":"snapshot")"), std::string::npos);
}

// A window scale chosen by hand holds even where its window does not fit the display (SDL's dummy
// display: 1024 x 768); the run says so once, with the scale and both sizes, and goes on. A scale
// whose window fits is not mentioned.
TEST(RunnerWindowTest, AChosenScaleWhoseWindowDoesNotFitTheDisplayIsKeptAndSaidOnce)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto large = runInWindow("snapshot start\nquit\n", 2);
    EXPECT_EQ(large.status, 0) << large.errors;
    EXPECT_EQ(large.errors,
        "quillmere: --window-scale 2 makes a window of 750 x 1334 pixels, larger than the display's 1024 x 768: the window runs at that scale "
        "and does not fit (without --window-scale it is made to fit)\n");
    EXPECT_NE(large.trace.find(R"("event":"snapshot")"), std::string::npos);

    auto small = runInWindow("snapshot start\nquit\n", 0.5);
    EXPECT_EQ(small.status, 0) << small.errors;
    EXPECT_EQ(small.errors, "");
}

// In a window a snapshot is what the window shows, pixel for pixel, whatever scale the display
// allows it (here the phone at 1 and at 2 pixels per point).
TEST(RunnerWindowTest, SnapshotsAreTakenAtTheWindowsScale)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    for (auto [scale, size] : { std::pair { 1.0, R"("height":667,"name":"start","width":375)" },
             std::pair { 2.0, R"("height":1334,"name":"start","width":750)" } }) {
        auto run = runInWindow("snapshot start\nquit\n", scale);
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_NE(run.trace.find(size), std::string::npos) << scale << ": " << run.trace;
    }
}

} // namespace
