/*
 * Turns the command line into a RunnerOptions value and keeps one process-wide copy of the options
 * in force. Parsing walks the arguments once: plain flags are handled in the loop itself, and
 * options that carry a value go through a table of setters, each of which stores its value or
 * hands back an error message. The first problem ends parsing with an error, so a caller gets
 * either a complete set of options or none. Parsing leaves the shared copy alone; it changes only
 * through its setter, which the runner calls before it reads the rest of its setup.
 */
#include "app/RunnerOptions.h"

#include "platform/foundation/Bundle.h"

#include <exception>
#include <functional>
#include <map>
#include <sstream>

namespace quillmere {

namespace {

// Default-constructed until setCurrentRunnerOptions replaces it. There is no lock around it.
RunnerOptions g_currentOptions;

// Both bounds are allowed values. The --window-scale message and the usage text spell the same
// numbers out, so change them together.
constexpr double kMinimumWindowScale = 0.25;
constexpr double kMaximumWindowScale = 4;

// Every command-line error carries the same domain and code 1; only the message tells them apart.
fnd::Error usageError(const std::string& message)
{
    return fnd::Error::withDescription(kRunnerOptionsErrorDomain, 1, message);
}

using Setter = std::function<std::optional<std::string>(RunnerOptions&, const std::string&)>; // an error message or nothing

// Adding an option that takes a value means adding an entry here; the parser finds it by name. It
// has already refused empty values, so a setter always gets at least one character.
const std::map<std::string, Setter, std::less<>>& optionsWithValues()
{
    // Built on the first call and shared by later ones, which lets the parser compare an iterator
    // from one call with end() from another.
    static const std::map<std::string, Setter, std::less<>> options {
        { "--device", [](RunnerOptions& o, const std::string& v) -> std::optional<std::string> {
             if (v == "phone")
                 o.device = fnd::UserInterfaceIdiom::Phone;
             else if (v == "tablet")
                 o.device = fnd::UserInterfaceIdiom::Pad;
             else
                 return "--device takes phone or tablet, not \"" + v + "\"";
             return std::nullopt;
         } },
        { "--window-scale", [](RunnerOptions& o, const std::string& v) -> std::optional<std::string> {
             // Receives how many characters stod consumed, which is how trailing text is noticed.
             size_t used = 0;
             double scale = 0;
             try {
                 scale = std::stod(v, &used);
             } catch (const std::exception&) {
                 // stod throws on text with no number and on one out of double's range; zero
                 // characters used can't match a non-empty value, so both end in the message
                 // below.
                 used = 0;
             }
             // "2x" parses as 2 with one of two characters used and is refused. The range test is
             // written as a negated "inside" so that NaN, which fails every comparison, is refused
             // too.
             if (used != v.size() || !(scale >= kMinimumWindowScale && scale <= kMaximumWindowScale))
                 return "--window-scale takes a number of pixels per point from 0.25 to 4, not \"" + v + "\"";
             o.windowScale = scale;
             return std::nullopt;
         } },
        { "--data-dir", [](RunnerOptions& o, const std::string& v) -> std::optional<std::string> { o.dataDirectory = v; return std::nullopt; } },
        { "--env", [](RunnerOptions& o, const std::string& v) -> std::optional<std::string> { o.environmentFile = v; return std::nullopt; } },
        { "--deployment", [](RunnerOptions& o, const std::string& v) -> std::optional<std::string> { o.deploymentFile = v; return std::nullopt; } },
        { "--script", [](RunnerOptions& o, const std::string& v) -> std::optional<std::string> { o.scriptFile = v; return std::nullopt; } },
        { "--trace", [](RunnerOptions& o, const std::string& v) -> std::optional<std::string> { o.traceFile = v; return std::nullopt; } },
        { "--snapshots", [](RunnerOptions& o, const std::string& v) -> std::optional<std::string> { o.snapshotsDirectory = v; return std::nullopt; } },
    };
    return options;
}

} // namespace

std::filesystem::path RunnerOptions::environmentPath() const
{
    if (environmentFile)
        return *environmentFile;
    return fnd::Bundle::mainBundle().resourcePath() / "environment.plist";
}

fnd::Result<RunnerOptions> parseRunnerOptions(const std::vector<std::string>& arguments)
{
    RunnerOptions options;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        std::string name = argument;
        std::optional<std::string> inlineValue;
        // Only the first "=" splits, so "--env=a=b" gives the name "--env" and the value "a=b". An
        // argument that doesn't start with "--" is left whole, even with "=" in it.
        if (auto equals = argument.find('='); argument.rfind("--", 0) == 0 && equals != std::string::npos) {
            name = argument.substr(0, equals);
            inlineValue = argument.substr(equals + 1);
        }
        // Flags are settled here and never reach the table. --help is merely recorded, so a bad
        // argument after it is still an error.
        if (name == "--help" || name == "--virtual-time" || name == "--window" || name == "--headless" || name == "--check-frames") {
            if (inlineValue)
                return usageError(name + " takes no value");
            if (name == "--help")
                options.help = true;
            else if (name == "--virtual-time")
                options.virtualTime = true;
            else if (name == "--check-frames")
                options.checkFrames = true;
            else
                options.window = name == "--window";
            continue;
        }
        auto option = optionsWithValues().find(name);
        // A leading dash decides the wording: "-x" is an unknown option, "movie" an unexpected
        // argument.
        if (option == optionsWithValues().end())
            return usageError(name.rfind("-", 0) == 0 ? "unknown option " + name : "unexpected argument \"" + name + "\"");
        std::string value;
        if (inlineValue) {
            // A value after "=" may itself start with "--", which the separate form below doesn't
            // accept.
            value = *inlineValue;
        } else if (i + 1 < arguments.size() && arguments[i + 1].rfind("--", 0) != 0) {
            // Moves the index on so the loop doesn't read the value again as an option. The test
            // above keeps "--trace --window" from taking "--window" as the file name; a value with
            // a single dash is accepted.
            value = arguments[++i];
        } else {
            return usageError(name + " needs a value");
        }
        // Catches "--trace=" as well as an empty string passed as the next argument.
        if (value.empty())
            return usageError(name + " needs a value");
        if (auto problem = option->second(options, value))
            return usageError(*problem);
    }
    // Checked after the loop because only the final settings count: "--window --virtual-time
    // --headless" passes, since the last flag turned the window off again.
    if (options.window && options.virtualTime)
        return usageError("--window runs on real time: leave out --virtual-time, or add --headless");
    return options;
}

bool RunnerOptions::usesFreshDataDirectory(const char* dataDirectoryVariable) const
{
    // A variable that is set but empty counts as not set, the same as a null pointer.
    return scriptFile && !dataDirectory && !(dataDirectoryVariable && *dataDirectoryVariable);
}

std::string runnerUsage()
{
    return "usage: quillmere [options]\n"
           "  --device phone|tablet   the device to be (default: phone)\n"
           "  --data-dir DIR          where the application keeps its state\n"
           "                          (default: $QUILLMERE_DATA_DIR; else a fresh folder, removed\n"
           "                          afterwards, for a run with --script, and ~/.local/share/quillmere\n"
           "                          for a run without)\n"
           "  --env FILE              the environment property list (default: the bundled environment.plist)\n"
           "  --deployment FILE       the deployment settings (default: $QUILLMERE_DEPLOYMENT,\n"
           "                          else the bundled deployment.plist)\n"
           "  --virtual-time          run on a virtual clock that jumps to the next timer when idle\n"
           "  --window                show the screen in a window (mouse and keyboard as touches and\n"
           "                          typing; real time); without a display, runs headless\n"
           "  --window-scale N        the window's pixels per point (0.25 to 4; default: the device's\n"
           "                          scale, less when the window would not fit the display); a\n"
           "                          window too large for the display at N keeps N, with a warning\n"
           "  --headless              no window (the default)\n"
           "  --check-frames          compare every frame drawn from the damage with the screen drawn\n"
           "                          whole (up to 8 levels of 255 allowed); a frame that differs is\n"
           "                          traced (\"frame-mismatch\", its pictures in the snapshots folder)\n"
           "                          and the run ends with status 5; headless, the frames are drawn\n"
           "                          on SDL's dummy driver (fitted to 1024 x 768, or at\n"
           "                          --window-scale) and --virtual-time may go with it\n"
           "  --script FILE           play the viewer actions in FILE\n"
           "  --trace FILE            write the run's trace to FILE\n"
           "  --snapshots DIR         where the script's snapshots and dumps go (default: snapshots)\n"
           "  --help                  show this text\n";
}

std::optional<std::string> windowScaleWarning(double scale, gfx::Size windowPixels, std::optional<gfx::Size> displayPixels)
{
    // A window exactly as large as the display fits; exceeding it in one direction is enough for a
    // warning. For a display of 1920 x 1080, a window of 1600 x 1200 is reported because 1200 is
    // more than 1080.
    if (!displayPixels || (windowPixels.width <= displayPixels->width && windowPixels.height <= displayPixels->height))
        return std::nullopt;
    // Stream formatting drops needless zeros, so 1024.0 reads "1024" where std::to_string would
    // give "1024.000000".
    auto number = [](double value) {
        std::ostringstream text;
        text << value;
        return text.str();
    };
    return "--window-scale " + number(scale) + " makes a window of " + number(windowPixels.width) + " x " + number(windowPixels.height)
        + " pixels, larger than the display's " + number(displayPixels->width) + " x " + number(displayPixels->height)
        + ": the window runs at that scale and does not fit (without --window-scale it is made to fit)";
}

// Returns a reference to the shared object, not a snapshot: a later setCurrentRunnerOptions shows
// through a reference already held.
const RunnerOptions& currentRunnerOptions() { return g_currentOptions; }

void setCurrentRunnerOptions(RunnerOptions options) { g_currentOptions = std::move(options); }

} // namespace quillmere
