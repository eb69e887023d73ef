// The quillmere runner's command line:
//   --device phone|tablet   the device to be (default phone)
//   --data-dir DIR          where state lives (default: a fresh folder for a scripted run, else the
//                           data directory's own default)
//   --env FILE              the environment property list (default: the bundled environment.plist)
//   --deployment FILE       the deployment settings (default: $QUILLMERE_DEPLOYMENT, else the bundled
//                           deployment.plist)
//   --virtual-time          the main loop runs on a manual clock and jumps to the next timer when idle
//   --window                show the screen in a desktop window and take the mouse and keyboard
//                           (real time; without a display, a message and a headless run)
//   --window-scale N        the window's pixels per point (0.25 to 4), chosen by hand instead of
//                           the device's scale, or less where the window would not fit the display;
//                           a window too large for the display at N keeps N, with a warning
//   --headless              no window (the default)
//   --check-frames          every frame drawn from the damage is compared with the screen drawn
//                           whole; a frame that differs is traced and fails the run (headless, the
//                           frames are drawn on SDL's dummy driver, and may run on virtual time)
//   --script FILE           a script of viewer actions to play
//   --trace FILE            where to write the run's trace
//   --snapshots DIR         where the script's snapshots and view-tree dumps go (default: the
//                           folder "snapshots" of the working directory)
//   --help                  the usage text
// Values follow their option as the next argument or after "=" (--device=tablet); a later option
// overrides an earlier one (--window and --headless too); a window runs on real time, so --window
// with --virtual-time is refused. Anything else is an error with a message for the user.
#pragma once

#include "platform/foundation/Device.h"
#include "platform/foundation/Error.h"
#include "platform/graphics/Geometry.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

inline constexpr std::string_view kRunnerOptionsErrorDomain = "QuillmereRunnerOptions";

struct RunnerOptions {
    fnd::UserInterfaceIdiom device = fnd::UserInterfaceIdiom::Phone;
    std::optional<std::filesystem::path> dataDirectory;
    std::optional<std::filesystem::path> environmentFile;
    std::optional<std::filesystem::path> deploymentFile;
    bool virtualTime = false;
    bool window = false;
    std::optional<double> windowScale;
    bool checkFrames = false;
    std::optional<std::filesystem::path> scriptFile;
    std::optional<std::filesystem::path> traceFile;
    std::optional<std::filesystem::path> snapshotsDirectory;
    bool help = false;

    // The environment property list to read: --env, else the main bundle's environment.plist.
    std::filesystem::path environmentPath() const;
    // Whether the run keeps its state in a fresh folder of its own: a scripted run does, so that
    // it starts as a first launch every time, unless --data-dir or QUILLMERE_DATA_DIR (its value
    // given as `dataDirectoryVariable`) names a folder; a run by hand keeps the viewer's data, as
    // an installed application does.
    bool usesFreshDataDirectory(const char* dataDirectoryVariable) const;

    bool operator==(const RunnerOptions&) const = default;
};

// `arguments` excludes the program name. The error's description says what was wrong.
fnd::Result<RunnerOptions> parseRunnerOptions(const std::vector<std::string>& arguments);
std::string runnerUsage();

// What to tell the user when the window at a --window-scale chosen by hand (`windowPixels`, its
// size in pixels) does not fit the display (`displayPixels`, the part of the desktop a window fits
// in); nothing when it fits or the display's size is unknown. The run goes on at that scale.
std::optional<std::string> windowScaleWarning(double scale, gfx::Size windowPixels, std::optional<gfx::Size> displayPixels);

// The options the runner started with, for the code that needs them later (the environment, the
// script player, the trace). Defaults until the runner sets them.
const RunnerOptions& currentRunnerOptions();
void setCurrentRunnerOptions(RunnerOptions options);

} // namespace quillmere
