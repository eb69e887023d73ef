// The quillmere runner's run: sets up the device, the data directory and the clock from the
// options, starts the trace (--trace), launches the application through the application object
// (its delegate: the program installs CRVNAppDelegate; tests may install their own, or none, in
// which case a run with a script shows the runner's test screen), plays the script (--script) and
// ends with an "exit" event. Without a script, a run with a delegate goes on until the loop quits.
//
// With --window the screen shows in a desktop window (ui::ScreenDisplay) that takes the mouse and
// keyboard; time is real, and a script plays at its own pace while the window shows it. Closing
// the window ends the run as the script's "lifecycle terminate" does (exit status 0). When no window
// can be opened, one line on `errors` says why and the run goes on headless.
//
// Exit status: 0 when the run ended normally; 2 when the script or the trace file cannot be read or
// written; 3 for a script line that is not understood or whose target is not on screen; 4 for a
// wait-for that timed out. The reason goes to `errors`, naming the script's line.
#pragma once

#include "app/RunnerOptions.h"

#include <ostream>

namespace quillmere {

int runQuillmere(const RunnerOptions& options, std::ostream& errors);

} // namespace quillmere
