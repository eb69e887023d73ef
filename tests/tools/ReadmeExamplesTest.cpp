// The example scripts that README.md and the documents under docs/ show (docs/examples/*.script) are
// run here as the text beside each says, and what the text says is checked: an example that goes
// stale fails a test. A document that names an example without a check here fails too.
#include "LocalRunTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using namespace localrun;

const std::filesystem::path kSource = QM_SOURCE_DIR;

std::string fileText(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The names of the example scripts a document names as docs/examples/NAME.script.
std::set<std::string> namedExamples(const std::string& document)
{
    static constexpr std::string_view kFolder = "docs/examples/";
    static constexpr std::string_view kEnding = ".script";
    std::set<std::string> names;
    for (size_t at = document.find(kFolder); at != std::string::npos; at = document.find(kFolder, at + 1)) {
        size_t end = at + kFolder.size();
        while (end < document.size() && (std::isalnum(static_cast<unsigned char>(document[end])) || document[end] == '-'))
            ++end;
        if (document.compare(end, kEnding.size(), kEnding) == 0)
            names.insert(document.substr(at + kFolder.size(), end - at - kFolder.size()));
    }
    return names;
}

// Whether the document shows every line of the script, in order and one after the other, as an
// indented block.
bool showsScript(const std::string& document, const std::string& script)
{
    const auto shown = linesOf(document);
    const auto lines = linesOf(script);
    if (lines.empty())
        return false;
    for (size_t start = 0; start + lines.size() <= shown.size(); ++start) {
        size_t i = 0;
        while (i < lines.size() && shown[start + i] == "    " + lines[i])
            ++i;
        if (i == lines.size())
            return true;
    }
    return false;
}

// The examples checked below, by the document that shows them.
const std::vector<std::pair<std::string, std::set<std::string>>> kCheckedExamples {
    { "README.md", { "home", "episode", "signin" } },
    { "docs/running.md", { "throttle" } },
};

TEST(ReadmeExamplesTest, EveryExampleADocumentNamesIsShownInItAndCheckedHere)
{
    std::set<std::string> documents { "README.md" };
    for (const auto& entry : std::filesystem::directory_iterator(kSource / "docs"))
        if (entry.path().extension() == ".md")
            documents.insert("docs/" + entry.path().filename().string());
    for (const auto& document : documents) {
        const std::string text = fileText(kSource / document);
        std::set<std::string> checked;
        for (const auto& [name, examples] : kCheckedExamples)
            if (name == document)
                checked = examples;
        EXPECT_EQ(namedExamples(text), checked) << document << " names example scripts that this test does not run, or no longer names one it runs";
        for (const auto& example : checked) {
            const auto script = kSource / "docs" / "examples" / (example + ".script");
            ASSERT_TRUE(std::filesystem::exists(script)) << script;
            EXPECT_TRUE(showsScript(text, fileText(script))) << document << " does not show " << script << " as it is";
        }
    }
}

LocalRun runExample(const std::string& example, const std::string& device, qmlocal::LocalServicesOptions options = {})
{
    // scripts/run's services tell the virtual clock's first day.
    options.day = "2026-01-15";
    LocalRun run;
    runOnLocalServices("example-" + example + "-" + device, fileText(kSource / "docs" / "examples" / (example + ".script")), run,
        std::move(options), { "--device", device });
    return run;
}

const TraceLine* snapshotNamed(const LocalRun& run, const std::string& name)
{
    for (const auto& line : run.trace)
        if (line.event == "snapshot" && line.fields.value("name", "") == name)
            return &line;
    return nullptr;
}

TEST(ReadmeExamplesTest, TheHomeScriptReachesTheHomeScreenAndDrawsItOnPhoneAndTablet)
{
    for (const auto& [device, width, height] : { std::tuple { "phone", 750, 1334 }, std::tuple { "tablet", 2048, 1536 } }) {
        SCOPED_TRACE(device);
        const auto run = runExample("home", device);
        ASSERT_FALSE(HasFatalFailure());
        const long feed = find(run.trace, "http", "/api/feeds/home-featured");
        const long home = find(run.trace, "present", R"("controller":"CRVNHomeViewController")");
        ASSERT_GE(feed, 0);
        ASSERT_GT(home, feed);
        EXPECT_EQ(run.trace[home].fields["presenter"], "CRVNLoadingViewController");
        const long prompt = find(run.trace, "alert", R"("buttons":["Not now","Yes"])", home);
        EXPECT_GT(prompt, home);
        const auto* shot = snapshotNamed(run, "home");
        ASSERT_NE(shot, nullptr);
        EXPECT_EQ(shot->fields["width"], width);
        EXPECT_EQ(shot->fields["height"], height);
        EXPECT_EQ(run.trace.back().fields.value("status", -1), 0);
    }
}

TEST(ReadmeExamplesTest, TheEpisodeScriptPlaysThePrerollThenTheEpisodeFromItsFirstVariant)
{
    const auto run = runExample("episode", "phone");
    ASSERT_FALSE(HasFatalFailure());
    const auto& trace = run.trace;
    const long slot = find(trace, "sdk", R"({"customId":"preroll-1"},"call":"playSlot")");
    ASSERT_GE(slot, 0);
    const long ended = find(trace, "sdk", R"({"customId":"preroll-1"},"call":"slotEnded")");
    ASSERT_GT(ended, slot);
    EXPECT_EQ(trace[ended].t - trace[slot].t, 25000);
    // The episode: played from its start on 800000, stepping up to 2500000 at 6 s.
    const long play = find(trace, "player", R"("what":"play")", ended);
    ASSERT_GT(play, ended);
    EXPECT_EQ(trace[play].fields["variant"], 800000);
    EXPECT_EQ(trace[play].fields["time"], 0.0);
    const long up = find(trace, "player", R"("what":"variant")", play);
    ASSERT_GT(up, play);
    EXPECT_EQ(trace[up].fields["variant"], 2500000);
    EXPECT_EQ(trace[up].fields["time"], 6.0);
    // The session key never shows: the playlist requests' queries read REDACTED.
    size_t playlists = 0;
    for (const auto& line : trace) {
        const std::string url = line.fields.value("url", "");
        if (line.event != "http" || url.find("/streams/QZVT1001") == std::string::npos || url.find(".m3u8") == std::string::npos)
            continue;
        ++playlists;
        EXPECT_EQ(url.substr(url.find('?') == std::string::npos ? url.size() : url.find('?')), "?REDACTED") << url;
    }
    EXPECT_GE(playlists, 2u);
    // 12 s into the episode the picture is drawn, then the controls over it.
    const auto* playing = snapshotNamed(run, "playing");
    const auto* controls = snapshotNamed(run, "controls");
    ASSERT_NE(playing, nullptr);
    ASSERT_NE(controls, nullptr);
    EXPECT_EQ(playing->t - trace[play].t, 12000);
    EXPECT_EQ(run.trace.back().fields.value("status", -1), 0);
}

TEST(ReadmeExamplesTest, TheSignInScriptSignsInThroughTheProviderPageAndPlaysTheLiveStream)
{
    const auto run = runExample("signin", "phone");
    ASSERT_FALSE(HasFatalFailure());
    const auto& trace = run.trace;
    const long signedIn = find(trace, "notification", "kAuthIsAuthenticatedNotification");
    ASSERT_GE(signedIn, 0);
    const long closed = find(trace, "dismiss", R"("controller":"CRVNLoginViewController")", signedIn);
    EXPECT_GT(closed, signedIn);
    const long manifest = find(trace, "http", "/entitlement/2020/playmanifest", signedIn);
    ASSERT_GT(manifest, signedIn);
    EXPECT_EQ(trace[manifest].fields["status"], 200);
    const long load = find(trace, "player", R"("what":"load")", manifest);
    const long ready = find(trace, "player", R"("what":"ready")", manifest);
    const long play = find(trace, "player", R"("what":"play")", manifest);
    ASSERT_GT(load, manifest);
    EXPECT_GT(ready, load);
    EXPECT_GT(play, ready);
    EXPECT_NE(snapshotNamed(run, "live"), nullptr);
    EXPECT_EQ(run.trace.back().fields.value("status", -1), 0);
}

// docs/running.md: segments 8 to 13 sent at 1.2 Mbit/s of real time.
TEST(ReadmeExamplesTest, TheThrottledEpisodeStepsUpThenDownThroughTheSlowStretchThenUpAgain)
{
    qmlocal::LocalServicesOptions options;
    options.streamThrottle = qmlocal::StreamThrottle { 1200000, 8, 13 };
    const auto run = runExample("throttle", "phone", options);
    ASSERT_FALSE(HasFatalFailure());
    std::vector<std::pair<double, int>> steps;
    for (const auto& line : run.trace)
        if (line.event == "player" && line.fields.value("what", "") == "variant")
            steps.emplace_back(line.fields.value("time", -1.0), line.fields.value("variant", 0));
    EXPECT_EQ(steps, (std::vector<std::pair<double, int>> { { 6.0, 2500000 }, { 36.0, 800000 }, { 114.0, 2500000 } }));
    std::vector<int> heartbeats;
    for (const auto& event : run.services->telemetryEvents()) {
        const auto video = event.value("video_event", json::object());
        if (video.value("event_type", "") == "playback_progress" && video.value("video_id", "") == "QZVT1001")
            heartbeats.push_back(video.value("bitrate", 0));
    }
    EXPECT_EQ(heartbeats, (std::vector<int> { 800, 2500, 800, 800 }));
}

} // namespace
