// The application in a window on a real X server (scripts/test starts Xvfb and sets DISPLAY): the
// quillmere program runs on the local services with --window; a script brings up an alert (a window
// of its own over the screen) and takes a snapshot of the key window. The test finds the alert on a
// screenshot of the window (xwd) as the part that differs from the snapshot, clicks its button with
// xdotool, and the trace shows the alert dismissed by that button; the window, redrawn without the
// alert, then matches the runner's next snapshot. A second run clicks the phone's home menu button
// after a player and its show page, as a person at the desktop does.
// Without a display (or xdotool and xwd) the test is skipped, unless QM_REQUIRE_WINDOW_TEST is set.
#include "platform/graphics/Image.h"
#include "tools/local_services/LocalServices.h"
#include "tools/local_services/RunSettings.h"

#include "ProgramTestSupport.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <system_error>
#include <thread>

namespace {

using nlohmann::json;

// The standard output of a shell command, and whether it succeeded.
std::optional<std::string> commandOutput(const std::string& command)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return std::nullopt;
    std::string output;
    char buffer[256];
    while (size_t got = fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, got);
    return pclose(pipe) == 0 ? std::optional(output) : std::nullopt;
}

// A screenshot in X's window dump format: 24-bit true colour, as Xvfb gives it.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb; // 0xRRGGBB
};

std::optional<Screenshot> readXwd(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto field = [&](size_t index) -> uint32_t {
        const auto* p = reinterpret_cast<const unsigned char*>(data.data()) + index * 4;
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    };
    if (data.size() < 100)
        return std::nullopt;
    const uint32_t headerSize = field(0), width = field(4), height = field(5), byteOrder = field(7);
    const uint32_t bitsPerPixel = field(11), bytesPerLine = field(12), colours = field(19);
    const uint32_t masks[3] = { field(14), field(15), field(16) };
    const size_t pixelsAt = headerSize + size_t(colours) * 12;
    // Xvfb's depth-24 pixels take 4 bytes each, whatever bits_per_pixel says.
    const uint32_t bytesPerPixel = width ? bytesPerLine / width : 0;
    if ((bitsPerPixel != 24 && bitsPerPixel != 32) || (bytesPerPixel != 3 && bytesPerPixel != 4)
        || data.size() < pixelsAt + size_t(bytesPerLine) * height)
        return std::nullopt;
    Screenshot shot { int(width), int(height), {} };
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const auto* p = reinterpret_cast<const unsigned char*>(data.data()) + pixelsAt + size_t(y) * bytesPerLine + x * bytesPerPixel;
            uint32_t v = 0;
            for (uint32_t i = 0; i < bytesPerPixel; ++i)
                v |= uint32_t(p[i]) << (8 * (byteOrder ? bytesPerPixel - 1 - i : i));
            uint32_t rgb = 0;
            for (uint32_t mask : masks) {
                uint32_t shift = mask ? __builtin_ctz(mask) : 0;
                rgb = (rgb << 8) | (((v & mask) >> shift) & 0xFF);
            }
            shot.rgb.push_back(rgb);
        }
    }
    return shot;
}

// Where the screenshot and the snapshot (over black, as the window shows what no view covers)
// differ by more than a little in some channel: the share of such pixels and their bounding box.
struct Difference {
    double share = 1;
    int minX = INT32_MAX, minY = INT32_MAX, maxX = -1, maxY = -1;
};

// With `brighterOnly`, only pixels the window shows brighter than the snapshot count: an alert's light
// box stands out that way from the dimmed screen behind it.
Difference compare(const Screenshot& shot, const gfx::Image& snapshot, bool brighterOnly = false)
{
    Difference difference;
    if (shot.width != snapshot.pixelWidth() || shot.height != snapshot.pixelHeight())
        return difference;
    size_t differing = 0;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            gfx::Color c = snapshot.pixelAt(x, y);
            uint32_t s = shot.rgb[size_t(y) * shot.width + x];
            const double expected[3] = { c.red * c.alpha * 255, c.green * c.alpha * 255, c.blue * c.alpha * 255 };
            const double seen[3] = { double((s >> 16) & 0xFF), double((s >> 8) & 0xFF), double(s & 0xFF) };
            if (brighterOnly && seen[0] + seen[1] + seen[2] <= expected[0] + expected[1] + expected[2] + 24)
                continue;
            for (int channel = 0; channel < 3; ++channel) {
                if (brighterOnly || std::abs(expected[channel] - seen[channel]) > 8) {
                    ++differing;
                    difference.minX = std::min(difference.minX, x);
                    difference.maxX = std::max(difference.maxX, x);
                    difference.minY = std::min(difference.minY, y);
                    difference.maxY = std::max(difference.maxY, y);
                    break;
                }
            }
        }
    }
    difference.share = double(differing) / (double(shot.width) * shot.height);
    return difference;
}

// The trace read from a named pipe as the program writes it.
class TraceReader {
public:
    explicit TraceReader(std::filesystem::path fifo)
        : m_fifo(fifo), m_thread([this, fifo] {
            std::ifstream in(fifo);
            for (std::string line; std::getline(in, line);) {
                std::lock_guard lock(m_mutex);
                m_lines.push_back(line);
                m_changed.notify_all();
            }
            std::lock_guard lock(m_mutex);
            m_ended = true;
            m_changed.notify_all();
        })
    {
    }
    // Once the program has ended: a reader still waiting for it to open the pipe is let go.
    ~TraceReader()
    {
        int descriptor = open(m_fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (descriptor >= 0)
            close(descriptor);
        m_thread.join();
    }

    // Waits (real time, at most `limit`) for a line holding `part`; answers whether it came.
    bool waitFor(const std::string& part, std::chrono::seconds limit)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] {
            for (const auto& line : m_lines) {
                if (line.find(part) != std::string::npos)
                    return true;
            }
            return m_ended;
        }) && !m_ended;
    }
    std::vector<std::string> lines()
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    // The last lines so far, for a failure's message: where the run had got to.
    std::string lastLines(size_t count = 12)
    {
        std::lock_guard lock(m_mutex);
        std::string text = m_ended ? "(the program ended)\n" : "";
        for (size_t i = m_lines.size() > count ? m_lines.size() - count : 0; i < m_lines.size(); ++i)
            text += m_lines[i] + "\n";
        return text;
    }

private:
    std::filesystem::path m_fifo;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;
    bool m_ended = false;
    std::thread m_thread;
};

// The quillmere program in a window on the local services, playing a script, its trace read as it is
// written. However a test ends, the program ends with it (and its error output is shown after a
// failure).
class WindowRun {
public:
    // Whether there is a display to open the window on, and xdotool and xwd to reach it.
    static bool available()
    {
        return std::getenv("DISPLAY") && commandOutput("command -v xdotool && command -v xwd");
    }

    // Starts the program as `device` in a folder `name` of the test data with `script`; `fault` says
    // what went wrong, if anything did.
    WindowRun(const std::string& name, const std::string& device, const std::string& script)
        : folder(qmtest::dataDirectory() / name)
    {
        // A first launch each time, also when the test is repeated (--gtest_repeat).
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        auto started = qmlocal::LocalServices::start({});
        if (!started.ok()) {
            fault = started.error().localizedDescription();
            return;
        }
        m_services = std::move(started).value();
        if (!qmlocal::writeRunSettings(*m_services, folder).ok()) {
            fault = "the run settings were not written";
            return;
        }
        std::ofstream(folder / "run.script") << script;
        const auto fifo = folder / "trace.fifo";
        if (mkfifo(fifo.c_str(), 0600) != 0) {
            fault = "no trace pipe";
            return;
        }
        auto child = programtest::spawnProgram(QM_QUILLMERE_PROGRAM,
            { "--window", "--device", device, "--env", (folder / "environment.plist").string(), "--deployment",
                (folder / "deployment.plist").string(), "--data-dir", (folder / "data").string(), "--script",
                (folder / "run.script").string(), "--trace", fifo.string(), "--snapshots", (folder / "shots").string() });
        m_pid = child.pid;
        if (m_pid <= 0) {
            fault = "the program did not start";
            return;
        }
        m_errors = std::thread([this, descriptor = child.standardError] { m_told = programtest::readLines(descriptor, SIZE_MAX); });
        trace = std::make_unique<TraceReader>(fifo);
    }
    WindowRun(const WindowRun&) = delete;
    WindowRun& operator=(const WindowRun&) = delete;
    ~WindowRun()
    {
        if (m_pid > 0)
            kill(m_pid, SIGTERM);
        wait();
        // What the program said is known once it has ended: after a failure, it goes with it.
        if (::testing::Test::HasFailure())
            std::cerr << "the program's error output:\n" << m_told.substr(m_told.size() > 4000 ? m_told.size() - 4000 : 0) << std::endl;
        trace.reset();
    }

    // Waits for the program to end; its exit status.
    int wait()
    {
        if (m_pid > 0)
            m_status = programtest::exitStatus(std::exchange(m_pid, -1));
        if (m_errors.joinable())
            m_errors.join();
        return m_status;
    }
    const std::string& told() const { return m_told; }

    // The program's window on the display; empty if it has none.
    std::string window() const
    {
        auto found = commandOutput("xdotool search --sync --onlyvisible --pid " + std::to_string(m_pid) + " 2>/dev/null | head -n 1");
        return found ? found->substr(0, found->find('\n')) : std::string();
    }

    std::filesystem::path folder;
    std::string fault;
    std::unique_ptr<TraceReader> trace;

private:
    std::unique_ptr<qmlocal::LocalServices> m_services;
    pid_t m_pid = -1;
    int m_status = -1;
    std::thread m_errors;
    std::string m_told;
};

// Skipped without a display, xdotool or xwd, unless the window test is required.
class WindowRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (WindowRun::available())
            return;
        if (std::getenv("QM_REQUIRE_WINDOW_TEST"))
            FAIL() << "no X display, xdotool or xwd for the window test";
        GTEST_SKIP() << "no X display, xdotool or xwd";
    }
};

TEST_F(WindowRunTest, AClickOnTheAlertDismissesItAndTheWindowShowsWhatTheSnapshotShows)
{
    // Over a show page, which stands still once loaded (the home screen plays its clips).
    // A first launch asks for push permission a second after the home screen appears.
    WindowRun run("window", "tablet",
        "wait-for present 30 CRVNHomeViewController\n"
        "wait 3\n"
        "alert Not now\n"
        "wait 1\n"
        "open-url rivozodorovud://show/QMS100\n"
        "wait-for present 30 CRVNShowViewController\n"
        "wait 3\n"
        "snapshot under\n"
        "open-url rivozodorovud://movie/nothing-here\n"
        "wait-for alert 10 \"Unable to deep link\"\n"
        "wait 1\n"
        "snapshot alert\n"
        "wait-for alert-dismissed 60 OK\n"
        "wait 1\n"
        "snapshot after\n"
        // The window stays while the test takes its screenshots
        // (seconds each on a busy machine), then the run ends.
        "wait 30\n");
    ASSERT_TRUE(run.fault.empty()) << run.fault;
    const auto& folder = run.folder;
    auto& trace = *run.trace;

    ASSERT_TRUE(trace.waitFor(R"("name":"alert")", std::chrono::seconds(90))) << "the trace ends:\n" << trace.lastLines();
    const std::string id = run.window();
    ASSERT_FALSE(id.empty()) << "no window of the program on " << std::getenv("DISPLAY");
    auto screenshot = [&]() -> std::optional<Screenshot> {
        if (!commandOutput("xwd -silent -id " + id + " -out " + (folder / "screen.xwd").string()))
            return std::nullopt;
        return readXwd(folder / "screen.xwd");
    };

    // The alert, with the dimming behind it, is what the page before it does not show; the
    // runner's snapshot shows it as the window does (the alert's own window drawn over the key one).
    auto underAlert = gfx::Image::imageWithContentsOfFile(folder / "shots" / "under.png");
    ASSERT_TRUE(underAlert.ok());
    auto withAlert = gfx::Image::imageWithContentsOfFile(folder / "shots" / "alert.png");
    ASSERT_TRUE(withAlert.ok());
    // The runner takes its snapshots at the window's scale, whatever the display lets it be.
    {
        auto first = screenshot();
        ASSERT_TRUE(first) << "no screenshot of the window (xwd)";
        ASSERT_TRUE(first->width == withAlert.value()->pixelWidth() && first->height == withAlert.value()->pixelHeight())
            << "the window is " << first->width << " x " << first->height << " pixels and the runner's snapshot "
            << withAlert.value()->pixelWidth() << " x " << withAlert.value()->pixelHeight() << ": they are compared pixel for pixel";
    }
    // On a busy machine the window may still be a frame or two behind the runner's snapshot.
    std::optional<Screenshot> shot;
    double alertShown = 1;
    for (int attempt = 0; attempt < 20 && alertShown > 0.002; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        shot = screenshot();
        ASSERT_TRUE(shot);
        alertShown = compare(*shot, *withAlert.value()).share;
    }
    ASSERT_LT(alertShown, 0.002) << "the window does not show the alert the runner's snapshot shows: " << alertShown * 100
                                 << "% of its pixels differ";
    auto alert = compare(*shot, *underAlert.value(), true);
    ASSERT_GT(alert.share, 0.005);
    ASSERT_LT(alert.share, 0.25);
    // Its one button lies along its bottom edge.
    const int x = (alert.minX + alert.maxX) / 2;
    const int y = alert.maxY - (alert.maxY - alert.minY) / 10;
    EXPECT_TRUE(commandOutput("xdotool mousemove --window " + id + " " + std::to_string(x) + " " + std::to_string(y) + " click 1"));

    // Without the alert the window shows what the runner's snapshot shows, within a frame or two.
    ASSERT_TRUE(trace.waitFor(R"("name":"after")", std::chrono::seconds(60))) << "clicked at " << x << ", " << y << " in the alert's "
                                                                              << alert.minX << "-" << alert.maxX << " x " << alert.minY
                                                                              << "-" << alert.maxY << "; the trace ends:\n"
                                                                              << trace.lastLines();
    auto after = gfx::Image::imageWithContentsOfFile(folder / "shots" / "after.png");
    ASSERT_TRUE(after.ok());
    double share = 1;
    for (int attempt = 0; attempt < 10 && share > 0.002; ++attempt) {
        shot = screenshot();
        ASSERT_TRUE(shot);
        share = compare(*shot, *after.value()).share;
    }
    EXPECT_LT(share, 0.002);

    EXPECT_EQ(run.wait(), 0) << run.told();
    auto lines = trace.lines();
    ASSERT_FALSE(lines.empty());
    long snapshotAt = -1, dismissedAt = -1;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find(R"("name":"alert")") != std::string::npos)
            snapshotAt = long(i);
        if (lines[i].find(R"("event":"alert-dismissed")") != std::string::npos && lines[i].find(R"("button":"OK")") != std::string::npos)
            dismissedAt = long(i);
    }
    EXPECT_GT(dismissedAt, snapshotAt);
    EXPECT_NE(lines.back().find(R"("event":"exit","status":0)"), std::string::npos) << lines.back();
}

} // namespace

namespace {

// The middle of the view named `identifier` in a dump, in the window's points (its frame and those of
// the views around it added up); nothing when it is not in the dump.
std::optional<std::pair<double, double>> dumpedMiddle(const json& view, const std::string& identifier, double x = 0, double y = 0)
{
    const auto frame = view.find("frame");
    if (frame == view.end() || !frame->is_array() || frame->size() != 4)
        return std::nullopt;
    x += (*frame)[0].get<double>();
    y += (*frame)[1].get<double>();
    if (view.value("accessibilityIdentifier", "") == identifier)
        return std::pair { x + (*frame)[2].get<double>() / 2, y + (*frame)[3].get<double>() / 2 };
    if (const auto subviews = view.find("subviews"); subviews != view.end() && subviews->is_array()) {
        for (const auto& child : *subviews) {
            if (auto found = dumpedMiddle(child, identifier, x, y))
                return found;
        }
    }
    return std::nullopt;
}

} // namespace

// On a phone in a window, an episode played from its show page (the player turns the window to
// landscape, and its close back to portrait), then the page left: a click of the mouse on the home
// screen's menu button a second after the back opens the menu, and no row under the button takes it.
TEST_F(WindowRunTest, AClickOnTheMenuButtonAfterAPlayerAndItsShowPageOpensTheMenu)
{
    WindowRun run("window-menu", "phone",
        "wait-for present 30 CRVNHomeViewController\n"
        "wait 3\n"
        "alert Not now\n"
        "wait 1\n"
        "tap \"COPPER & THISTLE\"\n"
        "wait-for present 30 CRVNShowViewController\n"
        "wait 3\n"
        "tap \"GRAND REOPENING\"\n"
        "wait-for present 30 CRVNVideoOnDemandPlayerViewController\n"
        "wait 6\n"
        "tap player-close\n"
        "wait-for dismiss 30 CRVNVideoOnDemandPlayerViewController\n"
        "wait 1\n"
        "tap show-close\n"
        "wait-for dismiss 30 CRVNShowViewController\n"
        "dump home\n"
        // The test clicks as this line's trace event arrives, a second after the back.
        "wait 0.5\n"
        "snapshot click\n"
        "wait 5\n");
    ASSERT_TRUE(run.fault.empty()) << run.fault;
    auto& trace = *run.trace;

    ASSERT_TRUE(trace.waitFor(R"("name":"click")", std::chrono::seconds(120))) << "the trace ends:\n" << trace.lastLines();
    const std::string id = run.window();
    ASSERT_FALSE(id.empty()) << "no window of the program on " << std::getenv("DISPLAY");
    const auto dump = json::parse(std::ifstream(run.folder / "shots" / "home.json"), nullptr, false);
    const auto button = dumpedMiddle(dump, "home-menu");
    ASSERT_TRUE(button) << "no menu button in the home screen's dump";
    // The window's pixels per point: the portrait phone is 375 points wide.
    const auto geometry = commandOutput("xdotool getwindowgeometry --shell " + id);
    ASSERT_TRUE(geometry);
    const auto widthAt = geometry->find("WIDTH=");
    ASSERT_NE(widthAt, std::string::npos) << *geometry;
    const double scale = std::stod(geometry->substr(widthAt + 6)) / 375;
    const int x = static_cast<int>(std::lround(button->first * scale));
    const int y = static_cast<int>(std::lround(button->second * scale));
    EXPECT_TRUE(commandOutput("xdotool mousemove --window " + id + " " + std::to_string(x) + " " + std::to_string(y) + " click 1"));

    EXPECT_TRUE(trace.waitFor(R"("Page Name":"Menu")", std::chrono::seconds(30)))
        << "clicked at " << x << ", " << y << " (" << button->first << ", " << button->second << " points); the trace ends:\n"
        << trace.lastLines();
    EXPECT_EQ(run.wait(), 0) << run.told();
    const auto lines = trace.lines();
    const auto clicked = std::find_if(lines.begin(), lines.end(), [](const std::string& line) { return line.find(R"("name":"click")") != std::string::npos; });
    EXPECT_TRUE(std::none_of(clicked, lines.end(), [](const std::string& line) {
        return line.find(R"("event":"present")") != std::string::npos && line.find(R"("controller":"CRVNShowViewController")") != std::string::npos;
    })) << "a show page opened after the click";
}
