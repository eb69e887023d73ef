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
#include <sstream>

namespace {

struct Run {
    int status = -1;
    std::string errors;
    std::string trace;
};

Run runInWindow(const std::string& script)
{
    auto folder = qmtest::dataDirectory();
    std::ofstream(folder / "run.script") << script;
    quillmere::RunnerOptions options;
    options.window = true;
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

} // namespace
