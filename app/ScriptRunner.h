// Plays a script of viewer actions against the running application, one command a line:
//   wait SECONDS                        run the main loop that long (instant under virtual time)
//   wait-for EVENT [TIMEOUT] [TEXT]     run until a trace event of that kind whose line contains
//                                       TEXT arrives (TIMEOUT seconds, 10 unless given)
//   tap TARGET                          a tap in the middle of the target
//   tap-link TEXT                       taps the link of the shown web page whose text or href is
//                                       TEXT, as a person would
//   swipe TARGET left|right|up|down     a quick swipe across the target
//   pan TARGET DX DY SECONDS            a drag from the target's middle by (DX, DY) points
//   type TARGET TEXT                    taps a text field or view and types the text
//   scroll TARGET INDEX                 drags a table or collection until row INDEX (or
//                                       SECTION:ROW) is in sight
//   alert BUTTON-TITLE                  taps the button of the alert on screen
//   open-url URL                        the system hands the application a URL
//   activity URL                        the system continues a universal link
//   lifecycle resign|background|foreground|active|terminate
//   network wifi|cellular|none          the reachability every monitor reports
//   av reset                            the media services go away: every player's item fails
//   page-call FUNCTION [ARGUMENT]       calls a function the application exported to the running
//                                       overlay page ("WwInterface.seekToTime", or just
//                                       "seekToTime"), as the page's script would: ARGUMENT is a
//                                       JSON value, or a text when double-quoted; trace event
//                                       "page-call" with the function and its result
//   orientation portrait|landscape-left|landscape-right
//                                       the viewer turns the device; once the interface has
//                                       settled, an "orientation" event tells where it stands
//   snapshot NAME                       the key window as NAME.png in the snapshots folder (in a window,
//                                       at the window's scale, as it shows it)
//   dump NAME                           the key window's view tree as NAME.json there
//   memory NAME                         trace event "memory" with NAME and what the process holds
//                                       now: resident and peak resident KiB (the system's
//                                       figures), the heap's bytes in use and held, the
//                                       picture pool's bytes used and reserved
//   quit                                ends the run
// TARGET is an accessibility identifier, or a view's visible text in double quotes. Words are
// separated by blanks; a double-quoted word may hold blanks, \" and \\. Blank lines and lines
// starting with "#" are skipped.
//
// The whole script is read before anything runs: a line that is not a command, or whose arguments
// are wrong, stops the run before it starts. A target that is not on screen when its line runs stops
// the run there. Both end with exit status 3 and a message naming the line; a wait-for that times
// out ends with 4. `lifecycle terminate` ends the run once the application has been told.
//
// wait-for looks at the events since the previous command started (those a former wait-for matched
// excepted), so that an event the previous command caused at once is not missed.
#pragma once

#include "app/RunTrace.h"

#include "platform/foundation/Error.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace ui {
class Window;
}

namespace quillmere {

inline constexpr int kScriptFailureStatus = 3;
inline constexpr int kScriptTimeoutStatus = 4;

struct ScriptWord {
    std::string text;
    bool quoted = false;

    bool operator==(const ScriptWord&) const = default;
};

struct ScriptCommand {
    int line = 0;
    std::string name;
    std::vector<ScriptWord> arguments;
};

struct ScriptOutcome {
    int status = 0;
    std::string message; // empty on success
};

class ScriptRunner {
public:
    static constexpr double kDefaultWaitForTimeout = 10;

    // The script's name only appears in messages ("run.script:4: ...").
    static fnd::Result<std::vector<ScriptCommand>> parse(std::string_view text, std::string_view scriptName);
    // The words of one line; nothing for an unterminated quote.
    static std::optional<std::vector<ScriptWord>> splitWords(std::string_view line);

    ScriptRunner(RunTrace& trace, std::filesystem::path snapshotsDirectory, std::string scriptName);

    ScriptOutcome run(const std::vector<ScriptCommand>& commands);

    // Whether the run is to end (quit, lifecycle terminate, or stop()).
    bool quitRequested() const { return m_quit; }
    // Ends the run from outside the script (the window was closed): a wait under way returns, and
    // no further line runs. The outcome is a normal end.
    void stop() { m_quit = true; }
    // Snapshots are drawn at the scale this answers (pixels per point, when > 0), else at the
    // screen's: a run in a window takes them at the window's scale, as the window shows them.
    void setSnapshotScale(std::function<double()> scale) { m_snapshotScale = std::move(scale); }

private:
    // An error message, or nothing when the command did its work.
    std::optional<std::string> execute(const ScriptCommand& command);
    std::optional<std::string> waitFor(const ScriptCommand& command);
    std::optional<std::string> castStep(const ScriptCommand& command);
    std::optional<std::string> pageCall(const ScriptCommand& command);
    // The key window, laid out, once the snapshots folder exists; nothing (and why) without one.
    std::shared_ptr<ui::Window> windowToWrite(const std::string& what, std::string& problem) const;
    std::optional<std::string> writeSnapshot(const std::string& name);
    std::optional<std::string> writeDump(const std::string& name);
    void recordMemory(const std::string& name);
    void runFor(double seconds);
    void settle();

    RunTrace& m_trace;
    std::filesystem::path m_snapshots;
    std::string m_scriptName;
    size_t m_previousCommandStart = 0;
    std::unordered_set<size_t> m_matched; // the trace entries wait-for commands matched
    bool m_quit = false;
    std::function<double()> m_snapshotScale;
};

} // namespace quillmere
