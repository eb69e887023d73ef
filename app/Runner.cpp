#include "app/Runner.h"

#include "app/RunTrace.h"
#include "app/RunnerTestScreen.h"
#include "app/ScriptRunner.h"

#include "platform/av/AudioMixer.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DataDirectory.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/UUID.h"
#include "platform/ui/Application.h"
#include "platform/ui/AudioOutputDevice.h"
#include "platform/ui/ScreenDisplay.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

namespace quillmere {

namespace {

constexpr int kStartFailureStatus = 2;
// A run whose frames drawn from the damage did not all show what the screen drawn whole shows.
constexpr int kFrameMismatchStatus = 5;
constexpr std::string_view kWindowTitle = "Quillmere";

std::optional<std::string> readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A fresh data folder for one run, removed when the run ends.
class FreshDataDirectory {
public:
    // Nothing when the folder cannot be made.
    static std::unique_ptr<FreshDataDirectory> create()
    {
        std::error_code error;
        const auto temporary = std::filesystem::temp_directory_path(error);
        if (error)
            return nullptr;
        std::string pattern = (temporary / "quillmere-run-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            return nullptr;
        return std::unique_ptr<FreshDataDirectory>(new FreshDataDirectory(pattern));
    }
    ~FreshDataDirectory()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::filesystem::path& path() const { return m_path; }

private:
    explicit FreshDataDirectory(std::filesystem::path path)
        : m_path(std::move(path))
    {
    }
    std::filesystem::path m_path;
};

// The frames a check found to differ from the screen drawn whole: each one traced, the first few
// places kept as pictures (the frame as drawn and the screen drawn whole) beside the snapshots.
class FrameMismatches {
public:
    FrameMismatches(RunTrace& trace, std::filesystem::path folder, std::ostream& errors)
        : m_trace(trace), m_folder(std::move(folder)), m_errors(errors)
    {
    }

    void add(uint64_t frame, const ui::FrameCheck::Mismatch& mismatch)
    {
        nlohmann::json entry = { { "frame", frame }, { "pixels", mismatch.pixels }, { "levels", mismatch.largest },
            { "box", { mismatch.box.x, mismatch.box.y, mismatch.box.width, mismatch.box.height } } };
        // A fault left on screen is found frame after frame: pictures of the first few places.
        const bool samePlace = m_lastBox && m_lastBox->x == mismatch.box.x && m_lastBox->y == mismatch.box.y && m_lastBox->width == mismatch.box.width
            && m_lastBox->height == mismatch.box.height;
        m_lastBox = mismatch.box;
        if (!samePlace && m_pictured < kPicturesKept) {
            ++m_pictured;
            std::error_code ignored;
            std::filesystem::create_directories(m_folder, ignored);
            const std::string name = "frame-mismatch-" + std::to_string(frame);
            if (mismatch.drawn && mismatch.drawn->writePNGToFile(m_folder / (name + "-drawn.png")).ok() && mismatch.whole
                && mismatch.whole->writePNGToFile(m_folder / (name + "-whole.png")).ok())
                entry["pictures"] = (m_folder / name).string() + "-{drawn,whole}.png";
        }
        m_trace.record("frame-mismatch", entry);
        if (m_count == 0)
            m_first = "frame " + std::to_string(frame) + ": " + mismatch.description();
        m_errors << "quillmere: frame " << frame << " drawn from the damage differs from the screen drawn whole: " << mismatch.description() << "\n";
        ++m_count;
    }
    // A screen laid out at a size other than the window's: drawn right, but wrong.
    void addMisfit(uint64_t frame, const std::string& fault)
    {
        m_trace.record("screen-misfit", { { "frame", frame }, { "fault", fault } });
        m_errors << "quillmere: frame " << frame << ": " << fault << "\n";
        if (m_misfits++ == 0)
            m_firstMisfit = "frame " + std::to_string(frame) + ": " + fault;
    }
    size_t count() const { return m_count + m_misfits; }
    std::string summary() const
    {
        std::string summary;
        if (m_count > 0)
            summary = std::to_string(m_count) + " frame" + (m_count == 1 ? "" : "s") + " drawn from the damage differ from the screen drawn whole (first: "
                + m_first + ")";
        if (m_misfits > 0)
            summary += (summary.empty() ? "" : "; ") + std::to_string(m_misfits) + " screen" + (m_misfits == 1 ? "" : "s")
                + " laid out at a size other than the window's (first: " + m_firstMisfit + ")";
        return summary;
    }

private:
    static constexpr size_t kPicturesKept = 4;
    size_t m_pictured = 0;
    std::optional<ui::FrameCanvas::PixelRect> m_lastBox;
    RunTrace& m_trace;
    std::filesystem::path m_folder;
    std::ostream& m_errors;
    size_t m_count = 0;
    std::string m_first;
    size_t m_misfits = 0;
    std::string m_firstMisfit;
};

} // namespace

int runQuillmere(const RunnerOptions& options, std::ostream& errors)
{
    setCurrentRunnerOptions(options);
    std::unique_ptr<FreshDataDirectory> freshData;
    if (options.usesFreshDataDirectory(std::getenv("QUILLMERE_DATA_DIR"))) {
        freshData = FreshDataDirectory::create();
        if (!freshData) {
            errors << "quillmere: cannot make a data folder for the run in the temporary folder\n";
            return kStartFailureStatus;
        }
        fnd::setApplicationDataDirectory(freshData->path());
    } else if (options.dataDirectory) {
        fnd::setApplicationDataDirectory(*options.dataDirectory);
    }
    fnd::Device::currentDevice().setUserInterfaceIdiom(options.device);
    // The device's advertising identifier, with ad tracking allowed; without one the viewer limits
    // ad tracking.
    if (const char* advertisingId = std::getenv("QUILLMERE_ADVERTISING_ID")) {
        if (auto uuid = fnd::UUID::fromString(advertisingId))
            fnd::Device::currentDevice().setAdvertisingIdentifier(uuid->uuidString(), /*trackingEnabled=*/true);
        else if (*advertisingId)
            errors << "QUILLMERE_ADVERTISING_ID is not a UUID; the device limits ad tracking\n";
    }
    auto& loop = fnd::RunLoop::main();
    if (options.virtualTime)
        loop.setClock(std::make_shared<fnd::ManualClock>());

    // Everything the run needs is read before the application starts.
    std::unique_ptr<RunTrace> trace;
    if (options.traceFile) {
        auto opened = RunTrace::toFile(*options.traceFile);
        if (!opened.ok()) {
            errors << "quillmere: " << opened.error().localizedDescription() << "\n";
            return kStartFailureStatus;
        }
        trace = std::move(opened).value();
    } else {
        trace = std::make_unique<RunTrace>();
    }
    auto finish = [&](const ScriptOutcome& outcome) {
        nlohmann::json exit = { { "status", outcome.status } };
        if (!outcome.message.empty()) {
            exit["message"] = outcome.message;
            errors << "quillmere: " << outcome.message << "\n";
        }
        trace->record("exit", exit);
        trace->stop();
        return outcome.status;
    };
    trace->start();

    std::vector<ScriptCommand> commands;
    std::string scriptName;
    if (options.scriptFile) {
        scriptName = options.scriptFile->filename().string();
        auto text = readFile(*options.scriptFile);
        if (!text)
            return finish({ kStartFailureStatus, "cannot read the script " + options.scriptFile->string() });
        auto parsed = ScriptRunner::parse(*text, scriptName);
        if (!parsed.ok())
            return finish({ kScriptFailureStatus, parsed.error().localizedDescription() });
        commands = std::move(parsed).value();
    }
    auto& application = ui::Application::sharedApplication();
    std::unique_ptr<ui::ScreenDisplay> display;
    if (options.window) {
        auto opened = ui::ScreenDisplay::open(kWindowTitle, options.windowScale);
        if (opened.ok()) {
            display = std::move(opened).value();
            const gfx::Size window { double(display->pixelWidth()), double(display->pixelHeight()) };
            if (auto warning = options.windowScale ? windowScaleWarning(*options.windowScale, window, display->usableSize()) : std::nullopt)
                errors << "quillmere: " << *warning << "\n";
        } else {
            errors << "quillmere: " << opened.error().localizedDescription() << "; running headless\n";
        }
    }
    // Frames checked without a window are drawn as a window's would be, on SDL's dummy driver
    // (a window nobody sees), with no sound.
    const bool shownInWindow = display != nullptr;
    if (options.checkFrames && !display) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        auto opened = ui::ScreenDisplay::open(kWindowTitle, options.windowScale);
        if (!opened.ok())
            return finish({ kStartFailureStatus, "cannot draw frames to check: " + opened.error().localizedDescription() });
        display = std::move(opened).value();
    }
    FrameMismatches mismatches(*trace, options.snapshotsDirectory.value_or("snapshots"), errors);
    if (options.checkFrames) {
        display->checkFrames(ui::FrameCheck::kDefaultTolerance,
            [&mismatches](uint64_t frame, const ui::FrameCheck::Mismatch& mismatch) { mismatches.add(frame, mismatch); });
        display->checkScreenSizes([&mismatches](uint64_t frame, const std::string& fault) { mismatches.addMisfit(frame, fault); });
    }
    // The players' sound goes to the speaker while the window shows; headless runs decode none.
    std::shared_ptr<ui::AudioOutput> speaker;
    if (shownInWindow) {
        auto opened = ui::AudioOutputDevice::open();
        if (opened.ok())
            speaker = std::move(opened).value();
        else
            errors << "quillmere: " << opened.error().localizedDescription() << "; playing without sound\n";
    }
    av::AudioMixer::shared().setOutput(speaker);
    struct SpeakerDetach {
        ~SpeakerDetach() { av::AudioMixer::shared().setOutput(nullptr); }
    } speakerDetach;
    std::shared_ptr<ui::Window> testWindow;
    if (!application.delegate() && options.scriptFile)
        testWindow = showRunnerTestScreen();
    application.launch();

    ScriptOutcome outcome;
    std::optional<ScriptRunner> runner;
    if (options.scriptFile)
        runner.emplace(*trace, options.snapshotsDirectory.value_or("snapshots"), scriptName);
    // In a window the snapshots are what the window shows, pixel for pixel.
    if (runner && display)
        runner->setSnapshotScale([&display] { return display->windowScale(); });
    // QUILLMERE_FRAME_LOG=FILE: once a second, a line of the frames the window drew and presented
    // so far ("SECONDS PRESENTED DRAWN", seconds on the steady clock), for measurements from outside.
    std::shared_ptr<fnd::Timer> frameLogTimer;
    std::ofstream frameLog;
    if (const char* path = std::getenv("QUILLMERE_FRAME_LOG"); display && path && *path) {
        frameLog.open(path, std::ios::app);
        frameLogTimer = fnd::Timer::scheduledTimerWithTimeInterval(1.0, true, [&](fnd::Timer&) {
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
            frameLog << std::fixed << seconds << ' ' << display->framesPresented() << ' ' << display->framesDrawn() << std::endl;
        });
    }
    if (display) {
        // Closing the window ends the run as the system's terminate would.
        display->setCloseHandler([&] {
            application.terminate();
            if (runner)
                runner->stop();
            loop.quit();
        });
    }
    if (runner) {
        outcome = runner->run(commands);
    } else if (application.delegate() || shownInWindow) {
        loop.run();
    } else {
        // Nothing to show without the application's delegate: one turn of the loop, and done.
        loop.post([&] { loop.quit(); });
        loop.run();
    }

    if (frameLogTimer)
        frameLogTimer->invalidate();
    if (outcome.status == 0 && mismatches.count() > 0)
        outcome = { kFrameMismatchStatus, mismatches.summary() };
    return finish(outcome);
}

} // namespace quillmere
