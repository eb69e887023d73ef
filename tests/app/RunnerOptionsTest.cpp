/*
 * Tables of command lines go through parseRunnerOptions and are compared with whole RunnerOptions
 * values or with exact error texts, so the wording of a message is pinned along with the parsing.
 * Expected values are built from default options plus a change, which lets a case state just what
 * its arguments alter. The later tests take up what follows from the options: the environment
 * file's path, the choice of a fresh data folder, and the warning about a window larger than the
 * display.
 */
#include "app/RunnerOptions.h"

#include "platform/foundation/Bundle.h"

#include <gtest/gtest.h>

namespace {

using quillmere::RunnerOptions;

// Starts from default options and applies the change by reference, so a case stays right when
// RunnerOptions gains a field with a default. Each call returns its own value; cases share
// nothing.
RunnerOptions with(std::function<void(RunnerOptions&)> change)
{
    RunnerOptions options;
    change(options);
    return options;
}

// Labels a case in failure output. The separator depends on the text so far: "--env" and "e" give
// "--env e", and no arguments give an empty label.
std::string joined(const std::vector<std::string>& arguments)
{
    std::string text;
    for (const auto& a : arguments)
        text += (text.empty() ? "" : " ") + a;
    return text;
}

} // namespace

TEST(RunnerOptionsTest, ReadsEveryOption)
{
    struct Case {
        std::vector<std::string> arguments;
        // Compared as a whole, so an option that also disturbs another field fails its case.
        RunnerOptions expected;
    };
    // Both spellings, "--name value" and "--name=value", are covered. The value starts after the
    // first "=", so "--env=a=b.plist" names the file "a=b.plist". Of "--window" and "--headless"
    // the later one holds, and headless equals the defaults.
    const Case cases[] = {
        { {}, RunnerOptions {} },
        { { "--device", "tablet" }, with([](auto& o) { o.device = fnd::UserInterfaceIdiom::Pad; }) },
        { { "--device=phone" }, RunnerOptions {} },
        { { "--device", "tablet", "--device", "phone" }, RunnerOptions {} }, // the last one holds
        { { "--data-dir", "/tmp/q" }, with([](auto& o) { o.dataDirectory = "/tmp/q"; }) },
        { { "--env", "staging.plist" }, with([](auto& o) { o.environmentFile = "staging.plist"; }) },
        { { "--env=a=b.plist" }, with([](auto& o) { o.environmentFile = "a=b.plist"; }) },
        { { "--deployment", "local.plist" }, with([](auto& o) { o.deploymentFile = "local.plist"; }) },
        { { "--virtual-time" }, with([](auto& o) { o.virtualTime = true; }) },
        { { "--script", "s.txt", "--trace", "t.log", "--snapshots", "shots" }, with([](auto& o) {
             o.scriptFile = "s.txt";
             o.traceFile = "t.log";
             o.snapshotsDirectory = "shots";
         }) },
        { { "--help" }, with([](auto& o) { o.help = true; }) },
        { { "--window" }, with([](auto& o) { o.window = true; }) },
        { { "--check-frames", "--virtual-time" }, with([](auto& o) { o.checkFrames = true, o.virtualTime = true; }) },
        { { "--window", "--window-scale", "1.5" }, with([](auto& o) { o.window = true, o.windowScale = 1.5; }) },
        { { "--window-scale=0.25" }, with([](auto& o) { o.windowScale = 0.25; }) },
        { { "--window", "--headless" }, RunnerOptions {} },
        { { "--headless", "--window" }, with([](auto& o) { o.window = true; }) },
        // A window runs on real time; headless, a virtual clock may be asked for.
        { { "--window", "--virtual-time", "--headless" }, with([](auto& o) { o.virtualTime = true; }) },
        { { "--virtual-time", "--device", "tablet", "--data-dir", "d", "--env", "e", "--script", "s", "--trace", "t" },
            with([](auto& o) {
                o.virtualTime = true;
                o.device = fnd::UserInterfaceIdiom::Pad;
                o.dataDirectory = "d";
                o.environmentFile = "e";
                o.scriptFile = "s";
                o.traceFile = "t";
            }) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(joined(c.arguments));
        auto parsed = quillmere::parseRunnerOptions(c.arguments);
        // An assertion and not an expectation, because the next line reads the value, which exists
        // only after a successful parse. A failure here ends the test, and the cases after it do
        // not run.
        ASSERT_TRUE(parsed.ok()) << parsed.error().localizedDescription();
        EXPECT_TRUE(parsed.value() == c.expected);
    }
}

TEST(RunnerOptionsTest, RejectsWhatItDoesNotKnowWithAMessageThatSaysWhy)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    // A word that is itself an option is not taken as a value: "--device --virtual-time" lacks
    // one. A scale must be a number to its last character, which rules out "2x", and lie in the
    // range, which rules out "0.1". The clash of "--window" with "--virtual-time" is judged on the
    // final state, since the test above accepts the pair when "--headless" follows.
    const Case cases[] = {
        { { "--frobnicate" }, "unknown option --frobnicate" },
        { { "-d" }, "unknown option -d" },
        { { "stray" }, "unexpected argument \"stray\"" },
        { { "--device" }, "--device needs a value" },
        { { "--device", "--virtual-time" }, "--device needs a value" },
        { { "--device", "watch" }, "--device takes phone or tablet, not \"watch\"" },
        { { "--device=" }, "--device needs a value" },
        { { "--data-dir" }, "--data-dir needs a value" },
        { { "--env" }, "--env needs a value" },
        { { "--script" }, "--script needs a value" },
        { { "--trace", "" }, "--trace needs a value" },
        { { "--snapshots" }, "--snapshots needs a value" },
        { { "--virtual-time=yes" }, "--virtual-time takes no value" },
        { { "--help=me" }, "--help takes no value" },
        { { "--window=yes" }, "--window takes no value" },
        { { "--check-frames=3" }, "--check-frames takes no value" },
        { { "--window-scale", "big" }, "--window-scale takes a number of pixels per point from 0.25 to 4, not \"big\"" },
        { { "--window-scale", "0.1" }, "--window-scale takes a number of pixels per point from 0.25 to 4, not \"0.1\"" },
        { { "--window-scale", "2x" }, "--window-scale takes a number of pixels per point from 0.25 to 4, not \"2x\"" },
        { { "--window-scale", "nan" }, "--window-scale takes a number of pixels per point from 0.25 to 4, not \"nan\"" },
        { { "--virtual-time", "--window" }, "--window runs on real time: leave out --virtual-time, or add --headless" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(joined(c.arguments));
        auto parsed = quillmere::parseRunnerOptions(c.arguments);
        // The error may be read only once the parse is known to have failed.
        ASSERT_FALSE(parsed.ok());
        EXPECT_EQ(parsed.error().domain, quillmere::kRunnerOptionsErrorDomain);
        EXPECT_EQ(parsed.error().localizedDescription(), c.message);
    }
}

TEST(RunnerOptionsTest, TheEnvironmentDefaultsToTheBundledPropertyList)
{
    // With no file named, the path lies in the main bundle's resource folder; a named file takes
    // its place.
    EXPECT_EQ(RunnerOptions {}.environmentPath(), fnd::Bundle::mainBundle().resourcePath() / "environment.plist");
    EXPECT_EQ(with([](auto& o) { o.environmentFile = "/x/e.plist"; }).environmentPath(), "/x/e.plist");
}

// A scripted run starts from a fresh data folder unless a folder is named; a run by hand keeps the
// viewer's data.
TEST(RunnerOptionsTest, OnlyAScriptedRunWithoutANamedDataFolderGetsAFreshOne)
{
    struct Case {
        std::vector<std::string> arguments;
        // Null stands for a variable that is not set.
        const char* variable;
        bool fresh;
    };
    // A fresh folder needs a script, no "--data-dir" and no folder in the variable, all at once.
    // The variable "/var/q" rules it out just as "--data-dir d" does, and without a script the
    // answer is no.
    const Case cases[] = {
        { { "--script", "s" }, nullptr, true },
        { { "--script", "s" }, "", true },
        { { "--script", "s", "--data-dir", "d" }, nullptr, false },
        { { "--script", "s" }, "/var/q", false },
        { {}, nullptr, false },
        { { "--window" }, nullptr, false },
    };
    for (const auto& c : cases) {
        // The null check matters: appending a null pointer to a string is undefined.
        SCOPED_TRACE(joined(c.arguments) + " with " + (c.variable ? c.variable : "no variable"));
        auto parsed = quillmere::parseRunnerOptions(c.arguments);
        ASSERT_TRUE(parsed.ok());
        EXPECT_EQ(parsed.value().usesFreshDataDirectory(c.variable), c.fresh);
    }
}

// A window scale chosen by hand is kept even where its window does not fit the display; the user is
// told, with the scale, the window's size and the display's, only when it does not fit.
TEST(RunnerOptionsTest, AWindowScaleWhoseWindowDoesNotFitTheDisplayIsWarnedOf)
{
    struct Case {
        double scale;
        gfx::Size window;
        std::optional<gfx::Size> display;
        // Null where no warning is expected.
        const char* warning;
    };
    // One side too long is enough: 750 x 1334 is narrower than 1920 x 1080 but taller, and 1536 x
    // 1152 is lower than 1440 x 1200 but wider. The window sizes are already in pixels, as 375 x
    // 667 points at scale 2 make 750 x 1334.
    const Case cases[] = {
        { 1, { 375, 667 }, gfx::Size { 1920, 1080 }, nullptr },
        { 2, { 750, 1334 }, gfx::Size { 750, 1334 }, nullptr }, // exactly the display's size
        { 2, { 750, 1334 }, gfx::Size { 1920, 1080 },
            "--window-scale 2 makes a window of 750 x 1334 pixels, larger than the display's 1920 x 1080: the window runs at that scale and "
            "does not fit (without --window-scale it is made to fit)" },
        { 1.5, { 1536, 1152 }, gfx::Size { 1440, 1200 },
            "--window-scale 1.5 makes a window of 1536 x 1152 pixels, larger than the display's 1440 x 1200: the window runs at that scale and "
            "does not fit (without --window-scale it is made to fit)" },
        { 4, { 1500, 2668 }, std::nullopt, nullptr }, // a display that does not tell its size
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        const auto warning = quillmere::windowScaleWarning(c.scale, c.window, c.display);
        // The null is turned into an empty optional first, since a string cannot be built from a
        // null pointer.
        EXPECT_EQ(warning, c.warning ? std::optional<std::string>(c.warning) : std::nullopt);
    }
}
