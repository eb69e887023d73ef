// The example scripts that README.md and the documents under docs/ show (docs/examples/*.script) are
// run here as the text beside each says, and what the text says is checked: an example that goes
// stale fails a test. A document that names an example without a check here fails too.
#include "LocalRunTestSupport.h"
#include "app/RunnerOptions.h"
#include "platform/graphics/Image.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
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
    { "docs/running.md",
        { "home", "show", "player", "episode", "cellular", "captions", "throttle", "postroll", "outside", "resume", "schedule", "signin",
            "signin-tablet", "wifi", "cast", "slate" } },
};

// Whether the telemetry service heard, in this order, an event holding each set of texts.
bool heardInOrder(const LocalRun& run, const std::vector<std::vector<std::string>>& wanted)
{
    size_t next = 0;
    for (const auto& event : run.services->telemetryEvents()) {
        const std::string text = event.dump();
        if (next < wanted.size()
            && std::all_of(wanted[next].begin(), wanted[next].end(), [&](const std::string& part) { return text.find(part) != std::string::npos; }))
            ++next;
    }
    return next == wanted.size();
}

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

// README.md: `scripts/run --help` lists the environment variables that shape the run. Each variable
// the script reads is named, with its value's form, in the help text it prints.
TEST(ReadmeExamplesTest, TheRunnersHelpNamesEveryEnvironmentVariableItReads)
{
    const std::string script = fileText(kSource / "scripts" / "run");
    static constexpr std::string_view kHelpStart = "cat <<'EOF'\n";
    const size_t helpStart = script.find(kHelpStart);
    ASSERT_NE(helpStart, std::string::npos);
    const size_t helpEnd = script.find("\nEOF\n", helpStart);
    ASSERT_NE(helpEnd, std::string::npos);
    const std::string help = script.substr(helpStart + kHelpStart.size(), helpEnd - helpStart - kHelpStart.size());
    std::set<std::string> read;
    for (size_t at = script.find("QUILLMERE_", helpEnd); at != std::string::npos; at = script.find("QUILLMERE_", at + 1)) {
        size_t end = at;
        while (end < script.size() && (std::isupper(static_cast<unsigned char>(script[end])) || script[end] == '_'))
            ++end;
        read.insert(script.substr(at, end - at));
    }
    EXPECT_GE(read.size(), 8u);
    for (const auto& name : read)
        EXPECT_NE(help.find("  " + name + "="), std::string::npos) << name << " is read by scripts/run but its help does not name it";
}

// README.md and docs/running.md open with the runner's synopsis: every option that `quillmere --help`
// (and so `scripts/run --help`) describes is in it, and it names no option the runner does not take.
TEST(ReadmeExamplesTest, TheRunnersSynopsisNamesEveryOptionItsHelpDescribes)
{
    auto optionsIn = [](const std::string& text) {
        std::set<std::string> names;
        for (size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 1)) {
            size_t end = at + 2;
            while (end < text.size() && (std::islower(static_cast<unsigned char>(text[end])) || text[end] == '-'))
                ++end;
            if (end > at + 2)
                names.insert(text.substr(at, end - at));
            at = end - 1;
        }
        return names;
    };
    // The options the help describes: each of its lines that starts with one.
    std::set<std::string> described;
    for (const auto& line : linesOf(quillmere::runnerUsage()))
        if (line.rfind("  --", 0) == 0)
            described.insert(line.substr(2, line.find(' ', 2) - 2));
    described.erase("--help");
    EXPECT_GE(described.size(), 12u);
    for (const auto& option : described)
        EXPECT_TRUE(quillmere::parseRunnerOptions({ option }).ok() || quillmere::parseRunnerOptions({ option, "1" }).ok() || option == "--device")
            << option << " is described by the help but not taken";
    for (const std::string document : { "README.md", "docs/running.md" }) {
        std::string synopsis;
        for (const auto& line : linesOf(fileText(kSource / document)))
            if (line.rfind("    scripts/run [", 0) == 0)
                synopsis = line;
        ASSERT_FALSE(synopsis.empty()) << document;
        EXPECT_EQ(optionsIn(synopsis), described) << document << "'s synopsis: " << synopsis;
    }
}

// The documents' examples run with every frame checked: each frame drawn from the damage (on SDL's
// dummy display, at the device's fitted scale or at 2) shows what the screen drawn whole shows, or the run
// ends with status 5 and the example fails.
const std::vector<std::string> kCheckingEveryFrame { "--check-frames" };
// The same at the screen's own scale 2, where snapshots keep the device's size.
const std::vector<std::string> kCheckingEveryFrameAtScale2 { "--check-frames", "--window-scale", "2" };

// The examples' runs, each a whole run of the application on the local services.
class ReadmeExampleRunTest : public testing::Test {
protected:
    void SetUp() override
    {
#ifdef QM_SANITIZED_BUILD
        GTEST_SKIP() << "the documents' examples run in the normal build; the other whole-application runs cover the sanitizers";
#endif
    }

    static LocalRun runExample(const std::string& example, const std::string& device, qmlocal::LocalServicesOptions options = {},
        std::vector<std::string> moreArguments = {})
    {
        // scripts/run's services tell the virtual clock's first day.
        options.day = "2026-01-15";
        // and the device allows ad tracking with scripts/run's advertising identifier.
        setenv("QUILLMERE_ADVERTISING_ID", "6D92078A-8246-4BA4-AE5B-76104861E7DC", 0);
        moreArguments.insert(moreArguments.begin(), { "--device", device });
        LocalRun run;
        runOnLocalServices(folderOf(example, device), fileText(kSource / "docs" / "examples" / (example + ".script")), run, std::move(options),
            std::move(moreArguments));
        // Every step of the script succeeded.
        EXPECT_EQ(run.trace.empty() ? -1 : run.trace.back().fields.value("status", -1), 0) << example;
        return run;
    }

    static std::string folderOf(const std::string& example, const std::string& device) { return "example-" + example + "-" + device; }
};

const TraceLine* snapshotNamed(const LocalRun& run, const std::string& name)
{
    for (const auto& line : run.trace)
        if (line.event == "snapshot" && line.fields.value("name", "") == name)
            return &line;
    return nullptr;
}

// The sdk calls of a service, in order, as "call" or "call customId" for the ad slots.
std::vector<std::string> adCalls(const LocalRun& run, const std::set<std::string>& calls)
{
    std::vector<std::string> seen;
    for (const auto& line : run.trace) {
        if (line.event != "sdk" || line.fields.value("service", "") != "adDecisioning" || !calls.contains(line.fields.value("call", "")))
            continue;
        const auto arguments = line.fields.value("arguments", json::object());
        std::string entry = line.fields.value("call", "");
        if (arguments.contains("customId"))
            entry += " " + arguments.value("customId", "");
        if (arguments.contains("state"))
            entry += " " + arguments["state"].dump();
        seen.push_back(entry);
    }
    return seen;
}

// The types of the telemetry service's video events of a video, in order.
std::vector<std::string> videoEvents(const LocalRun& run, const std::string& video)
{
    std::vector<std::string> types;
    for (const auto& event : run.services->telemetryEvents()) {
        const auto fields = event.value("video_event", json::object());
        if (fields.value("video_id", "") == video)
            types.push_back(fields.value("event_type", ""));
    }
    return types;
}

// The texts a viewer sees in a snapshot's view tree: of views neither hidden nor (with the views
// around them) transparent.
std::vector<std::string> shownTexts(const json& view, double alpha = 1)
{
    std::vector<std::string> texts;
    if (!view.is_object() || view.value("hidden", false))
        return texts;
    alpha *= view.value("alpha", 1.0);
    if (alpha < 0.05)
        return texts;
    if (view.contains("text") && view["text"].is_string())
        texts.push_back(view["text"]);
    if (view.contains("subviews"))
        for (const auto& sub : view["subviews"])
            for (auto& text : shownTexts(sub, alpha))
                texts.push_back(std::move(text));
    return texts;
}

bool holds(const std::vector<std::string>& all, const std::string& one) { return std::find(all.begin(), all.end(), one) != all.end(); }

// docs/running.md, the player's ads: once the video has loaded, the ad request's context, sent once.
void expectTheAdRequestOfTheVideo(const LocalRun& run)
{
    const auto& trace = run.trace;
    const long asset = find(trace, "sdk", R"("call":"setVideoAsset")");
    ASSERT_GE(asset, 0);
    EXPECT_EQ(trace[asset].fields["arguments"]["id"], "QZVT1001");
    // The video's context starts at the last newContext before its asset.
    long context = asset;
    while (context >= 0 && !(trace[context].event == "sdk" && trace[context].fields.value("call", "") == "newContext"))
        --context;
    ASSERT_GE(context, 0);
    std::vector<std::string> parameters, keys;
    for (size_t i = static_cast<size_t>(context); i < trace.size(); ++i) {
        const auto& line = trace[i];
        if (line.event != "sdk" || line.fields.value("service", "") != "adDecisioning")
            continue;
        const std::string call = line.fields.value("call", "");
        if (call == "setParameter" && static_cast<long>(i) < asset)
            parameters.push_back(line.fields["arguments"].value("name", ""));
        if (call == "addKeyValue") {
            const auto& value = line.fields["arguments"]["value"];
            keys.push_back(line.fields["arguments"].value("key", "") + "=" + (value.is_string() ? value.get<std::string>() : value.dump()));
        }
    }
    ASSERT_FALSE(parameters.empty());
    EXPECT_EQ(parameters.front(), "desiredBitrate");
    EXPECT_EQ(parameters.size(), 5u);
    ASSERT_GE(keys.size(), 5u);
    EXPECT_EQ(keys[0], "auth=0");
    EXPECT_EQ(keys[1], "appID=crvn");
    EXPECT_EQ(keys[keys.size() - 3], "accesslevel=0");
    EXPECT_EQ(keys[keys.size() - 2].substr(0, 6), "t_grp=");
    EXPECT_EQ(keys.back().substr(0, 8), "reduced=");
    const long submitted = find(trace, "sdk", R"("call":"submitRequest")", asset);
    ASSERT_GT(submitted, asset);
    EXPECT_EQ(trace[submitted].fields["arguments"]["timeout"], 10.0);
    const long visitor = find(trace, "sdk", R"("call":"setVisitor")", asset);
    EXPECT_GT(visitor, asset);
    EXPECT_LT(visitor, submitted);
    EXPECT_GT(find(trace, "sdk", R"({"customId":"preroll-1"},"call":"preloadSlot")", submitted), submitted);
    EXPECT_EQ(find(trace, "sdk", R"("call":"submitRequest")", submitted + 1), -1) << "asked once";
    size_t adsEvents = 0;
    for (const auto& event : run.services->telemetryEvents())
        adsEvents += event.dump().find(R"("service_type":"ads")") != std::string::npos;
    EXPECT_EQ(adsEvents, 1u);
}

TEST_F(ReadmeExampleRunTest, TheHomeScriptReachesTheHomeScreenAndDrawsItOnPhoneAndTablet)
{
    for (const auto& [device, width, height] : { std::tuple { "phone", 750, 1334 }, std::tuple { "tablet", 2048, 1536 } }) {
        SCOPED_TRACE(device);
        const auto run = runExample("home", device, {}, kCheckingEveryFrameAtScale2);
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
    }
}

TEST_F(ReadmeExampleRunTest, TheEpisodeScriptPlaysThePrerollThenTheEpisodeFromItsFirstVariant)
{
    const auto run = runExample("episode", "phone", {}, kCheckingEveryFrame);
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
    expectTheAdRequestOfTheVideo(run);
    // The measurement service: play and the episode's metadata, the pre-roll break's once, and the
    // episode's again once the pre-roll has ended, with the episode's positions after it.
    std::vector<std::string> metadata;
    long contentAgain = -1, positions = 0;
    for (size_t i = 0; i < trace.size(); ++i) {
        if (trace[i].event != "sdk" || trace[i].fields.value("service", "") != "videoMeasurement")
            continue;
        const std::string call = trace[i].fields.value("call", "");
        if (call == "loadMetadata") {
            const auto told = json::parse(trace[i].fields["arguments"].value("metadata", ""), nullptr, false);
            metadata.push_back(told.value("type", ""));
            if (static_cast<long>(i) > ended && told.value("type", "") == "content")
                contentAgain = static_cast<long>(i);
        }
        positions += call == "playheadPosition" && contentAgain >= 0;
    }
    EXPECT_EQ(metadata, (std::vector<std::string> { "content", "preroll", "content" }));
    EXPECT_GT(contentAgain, ended);
    EXPECT_GE(positions, 12);
    // 12 s into the episode the picture is drawn, then the controls over it.
    const auto* playing = snapshotNamed(run, "playing");
    const auto* controls = snapshotNamed(run, "controls");
    ASSERT_NE(playing, nullptr);
    ASSERT_NE(controls, nullptr);
    EXPECT_EQ(playing->t - trace[play].t, 12000);
    // The picture is the episode's test pattern (its colour bars, where an ad is one flat colour),
    // at 12 s: the bar that crosses the picture every four seconds is back at its left edge. The
    // phone is turned, so the picture fills the snapshot.
    auto image = gfx::Image::imageWithContentsOfFile(qmtest::dataDirectory() / folderOf("episode", "phone") / "shots" / "playing.png");
    ASSERT_TRUE(image.ok());
    const auto& picture = *image.value();
    const auto at = [&](double x, double y) { return picture.pixelAt(static_cast<int>(x * picture.pixelWidth()), static_cast<int>(y * picture.pixelHeight())); };
    const auto yellow = at(1.5 / 7, 0.3), blue = at(6.5 / 7, 0.3);
    EXPECT_TRUE(yellow.red > 0.6 && yellow.green > 0.6 && yellow.blue < 0.2) << yellow.red << " " << yellow.green << " " << yellow.blue;
    EXPECT_TRUE(blue.blue > 0.6 && blue.red < 0.2 && blue.green < 0.2) << blue.red << " " << blue.green << " " << blue.blue;
    for (const auto& [x, bar] : { std::pair { 0.01, true }, std::pair { 0.5, false }, std::pair { 0.99, false } }) {
        SCOPED_TRACE(x);
        EXPECT_EQ(at(x, 0.71).red > 0.3, bar) << at(x, 0.71).red;
    }
}

TEST_F(ReadmeExampleRunTest, TheSignInScriptSignsInThroughTheProviderPageAndPlaysTheLiveStream)
{
    const auto run = runExample("signin", "phone", {}, kCheckingEveryFrame);
    ASSERT_FALSE(HasFatalFailure());
    const auto& trace = run.trace;
    // docs/running.md, the live stream opened by a link: the channel, the location, then the sign-in
    // flow with the four providers, top-tier first.
    const long channel = find(trace, "http", "/channels/json/");
    ASSERT_GE(channel, 0);
    const long located = find(trace, "http", "/geo/video/geolocation", channel);
    EXPECT_GT(located, channel);
    const long started = find(trace, "sdk", R"("call":"startAuthentication")", located);
    ASSERT_GT(started, located);
    EXPECT_EQ(trace[started].fields["arguments"]["providerIds"], json({ "Harbourline", "Brightwave_SSO", "NorthernSky", "Ridgeline" }));
    EXPECT_GT(find(trace, "notification", "kAuthDisplayProvidersNeeded", started), started);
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
    // The panel under the title learnt of the sign-in: the rating alone, no lock badge's "SIGN IN".
    std::ifstream in(qmtest::dataDirectory() / folderOf("signin", "phone") / "shots" / "live.json");
    const auto texts = shownTexts(json::parse(in, nullptr, false));
    EXPECT_TRUE(holds(texts, "TV-14"));
    EXPECT_FALSE(holds(texts, "SIGN IN"));
    EXPECT_FALSE(holds(texts, "UNLOCKED"));
    // docs/running.md: the sign-in's telemetry.
    EXPECT_TRUE(heardInOrder(run,
        { { "page_view", "crv:mvpdpicker" }, { "more providers" }, { "login_attempt" }, { "page_exit" }, { "login_success" }, { "authN_success" },
            { "authZ_success", R"("video_id":"QMLIVE01")" } }));
}

// docs/running.md: segments 8 to 13 sent at 1.2 Mbit/s of real time.
TEST_F(ReadmeExampleRunTest, TheThrottledEpisodeStepsUpThenDownThroughTheSlowStretchThenUpAgain)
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

// docs/running.md: over a cellular network the episode stays within the cellular peak.
TEST_F(ReadmeExampleRunTest, TheCellularScriptPlaysTheEpisodeWithinTheCellularPeak)
{
    const auto run = runExample("cellular", "phone");
    ASSERT_FALSE(HasFatalFailure());
    const long ended = find(run.trace, "sdk", R"({"customId":"preroll-1"},"call":"slotEnded")");
    ASSERT_GE(ended, 0);
    const long play = find(run.trace, "player", R"("what":"play")", ended);
    ASSERT_GT(play, ended);
    EXPECT_EQ(run.trace[play].fields["variant"], 800000);
    EXPECT_EQ(find(run.trace, "player", R"("what":"variant")", play), -1);
    EXPECT_EQ(snapshotNamed(run, "playing")->t - run.trace[play].t, 12000);
}

// docs/running.md: the pre-roll break's two ads with the ads bar, then the content, whose captions the
// caption button turns on.
TEST_F(ReadmeExampleRunTest, TheCaptionsScriptShowsTheAdsBarThenTheContentsCaptions)
{
    const auto run = runExample("captions", "phone", {}, kCheckingEveryFrame);
    ASSERT_FALSE(HasFatalFailure());
    const auto shots = qmtest::dataDirectory() / folderOf("captions", "phone") / "shots";
    auto joined = [&](const std::string& shot) {
        std::string all;
        for (const auto& text : visibleTexts(shots / (shot + ".json")))
            all += text + "|";
        return all;
    };
    EXPECT_NE(joined("preroll").find("1|of|2"), std::string::npos) << joined("preroll");
    EXPECT_NE(joined("second-ad").find("2|of|2"), std::string::npos) << joined("second-ad");
    const long played = find(run.trace, "sdk", R"({"customId":"preroll-1"},"call":"playSlot")");
    const long ended = find(run.trace, "sdk", R"({"customId":"preroll-1"},"call":"slotEnded")");
    ASSERT_GE(played, 0);
    ASSERT_GT(ended, played);
    EXPECT_EQ(run.trace[ended].t - run.trace[played].t, 25000);
    // The caption itself is drawn into the picture (LocalRunTest looks for its box); the button
    // shows the captions on.
    std::function<std::string(const json&)> buttonImage = [&](const json& view) -> std::string {
        if (view.value("accessibilityIdentifier", "") == "player-closed-caption")
            return view.value("image", "");
        for (const auto& sub : view.value("subviews", json::array()))
            if (const auto image = buttonImage(sub); !image.empty())
                return image;
        return "";
    };
    EXPECT_EQ(buttonImage(json::parse(std::ifstream(shots / "captions-on.json"), nullptr, false)), "closed-caption-on");
    std::vector<std::string> reports;
    for (const auto& event : run.services->telemetryEvents()) {
        const std::string type = event.value("ad_event", json::object()).value("event_type", "");
        if (type == "ad_beacon" || type == "ad_pod_start" || type == "ad_start" || type == "ad_end" || type == "ad_pod_end")
            reports.push_back(type);
    }
    EXPECT_EQ(reports, (std::vector<std::string> { "ad_beacon", "ad_pod_start", "ad_start", "ad_end", "ad_start", "ad_end", "ad_pod_end" }));
}

// docs/running.md: a short video's post-roll after the content's end.
TEST_F(ReadmeExampleRunTest, ThePostrollScriptPlaysThePostRollForTenSecondsAfterTheContentsEnd)
{
    const auto run = runExample("postroll", "phone", {}, kCheckingEveryFrame);
    ASSERT_FALSE(HasFatalFailure());
    const auto calls = adCalls(run, { "setVideoState", "playSlot", "slotEnded" });
    const auto end = std::find(calls.begin(), calls.end(), "setVideoState 4");
    ASSERT_NE(end, calls.end());
    EXPECT_EQ(std::vector<std::string>(end, calls.end()), (std::vector<std::string> { "setVideoState 4", "playSlot postroll-1", "slotEnded postroll-1" }));
    const long played = find(run.trace, "sdk", R"({"customId":"postroll-1"},"call":"playSlot")");
    const long ended = find(run.trace, "sdk", R"({"customId":"postroll-1"},"call":"slotEnded")");
    ASSERT_GE(played, 0);
    ASSERT_GT(ended, played);
    EXPECT_EQ(run.trace[ended].t - run.trace[played].t, 10000);
}

// The node of a snapshot's view tree whose text starts with `start`; null if none.
const json* viewWithText(const json& view, std::string_view start)
{
    if (!view.is_object())
        return nullptr;
    if (view.contains("text") && view["text"].is_string() && view["text"].get<std::string>().starts_with(start))
        return &view;
    if (view.contains("subviews"))
        for (const auto& sub : view["subviews"])
            if (const auto* found = viewWithText(sub, start))
                return found;
    return nullptr;
}

// The lines of light text on a dark ground inside `frame` (points, in the window) of a snapshot
// `scale` pixels a point: for each band of rows holding light pixels, its leftmost and rightmost
// light column, in points.
std::vector<std::pair<double, double>> lightTextLines(const gfx::Image& picture, double scale, const json& frame)
{
    const int x0 = static_cast<int>(frame[0].get<double>() * scale), y0 = static_cast<int>(frame[1].get<double>() * scale);
    const int x1 = std::min(picture.pixelWidth(), static_cast<int>((frame[0].get<double>() + frame[2].get<double>()) * scale));
    const int y1 = std::min(picture.pixelHeight(), static_cast<int>((frame[1].get<double>() + frame[3].get<double>()) * scale));
    std::vector<std::pair<double, double>> lines;
    bool inLine = false;
    for (int y = y0; y < y1; ++y) {
        int left = -1, right = -1;
        for (int x = x0; x < x1; ++x) {
            const auto pixel = picture.pixelAt(x, y);
            if (pixel.red > 0.6 && pixel.green > 0.6 && pixel.blue > 0.6) {
                left = left < 0 ? x : left;
                right = x;
            }
        }
        if (left < 0) {
            inLine = false;
            continue;
        }
        if (!inLine)
            lines.push_back({ left / scale, (right + 1) / scale });
        lines.back() = { std::min(lines.back().first, left / scale), std::max(lines.back().second, (right + 1) / scale) };
        inLine = true;
    }
    return lines;
}

// docs/running.md: outside the permitted area the player's error overlay tells why, its text
// centred line by line under the title.
TEST_F(ReadmeExampleRunTest, TheOutsideScriptShowsTheOutOfCountryError)
{
    for (const std::string device : { "phone", "tablet" }) {
        SCOPED_TRACE(device);
        qmlocal::LocalServicesOptions options;
        options.viewerOutside = true;
        const auto run = runExample("outside", device, options);
        ASSERT_FALSE(HasFatalFailure());
        const long information = find(run.trace, "http", "/QZVT1001/-1/-1");
        const long location = find(run.trace, "http", "/geo/video/geolocation", information);
        ASSERT_GE(information, 0);
        EXPECT_GT(location, information);
        const auto shots = qmtest::dataDirectory() / folderOf("outside", device) / "shots";
        std::string texts;
        for (const auto& text : visibleTexts(shots / "outside.json"))
            texts += text + "|";
        EXPECT_NE(texts.find("Oops! An error has occurred :(|"), std::string::npos) << texts;
        EXPECT_NE(texts.find("You appear to be outside the United States or its territories."), std::string::npos) << texts;

        std::ifstream in(shots / "outside.json");
        const auto tree = json::parse(in, nullptr, false);
        const auto* description = viewWithText(tree, "You appear to be outside");
        ASSERT_NE(description, nullptr);
        auto image = gfx::Image::imageWithContentsOfFile(shots / "outside.png");
        ASSERT_TRUE(image.ok());
        const auto& frame = (*description)["frame"];
        const auto lines = lightTextLines(*image.value(), image.value()->pixelWidth() / tree["frame"][2].get<double>(), frame);
        ASSERT_GE(lines.size(), 2u) << "the out-of-country text takes more than one line";
        const double middle = frame[0].get<double>() + frame[2].get<double>() / 2;
        for (const auto& [left, right] : lines)
            EXPECT_NEAR((left + right) / 2, middle, 4) << "a line from " << left << " to " << right << " is not centred";
    }
}

// docs/running.md: the end slate 5 s before the episode's end, then the countdown's next episode.
TEST_F(ReadmeExampleRunTest, TheSlateScriptShowsTheEndSlateThenPlaysTheNextEpisodeWhenItsCountdownRunsOut)
{
    const auto run = runExample("slate", "phone", {}, kCheckingEveryFrame);
    ASSERT_FALSE(HasFatalFailure());
    const auto& trace = run.trace;
    const long slate = find(trace, "sdk", R"("End slate")");
    ASSERT_GE(slate, 0);
    EXPECT_EQ(trace[slate].fields.value("service", ""), "productAnalytics");
    EXPECT_EQ(trace[slate].fields.value("call", ""), "logEvent");
    std::string texts;
    for (const auto& text : visibleTexts(qmtest::dataDirectory() / folderOf("slate", "phone") / "shots" / "slate.json"))
        texts += text + "|";
    for (const char* text : { "JUST WATCHED|", "THE SALT ROAD|", "S2 E1 Brine at the Harbour|", "UP NEXT|IN 5S|", "FEATURED|" })
        EXPECT_NE(texts.find(text), std::string::npos) << text << " in " << texts;
    const auto firstEvents = videoEvents(run, "QZVT3011");
    for (const char* type : { "player_loaded", "full_screen_on", "end_card_displayed", "cont_playback_timed_out" })
        EXPECT_TRUE(holds(firstEvents, type)) << type;

    const long next = find(trace, "http", "/QZVT3012/-1/-1", slate);
    ASSERT_GT(next, slate);
    const long start = find(trace, "sdk", "End Slate Video Start", slate);
    ASSERT_GT(start, slate);
    const auto properties = trace[start].fields["arguments"]["properties"];
    EXPECT_EQ(properties.value("Type", ""), "continuous");
    EXPECT_EQ(properties.value("From Episode Number", ""), "201");
    EXPECT_EQ(properties.value("To Episode Number", ""), "202");
    std::vector<std::string> order;
    for (const auto& event : run.services->telemetryEvents()) {
        const auto video = event.value("video_event", json::object());
        const auto page = event.value("page_event", json::object());
        if (video.value("video_id", "") == "QZVT3011" && video.value("event_type", "") == "cont_playback_timed_out")
            order.push_back("cont_playback_timed_out");
        else if (page.value("event_type", "") == "page_exit" && page.value("site_section_level3", "").ends_with(":end card"))
            order.push_back("exit");
        else if (video.value("video_id", "") == "QZVT3012" && video.value("event_type", "") == "intiate")
            order.push_back(video.value("initiation_type", ""));
    }
    EXPECT_EQ(order, (std::vector<std::string> { "cont_playback_timed_out", "exit", "continuous" }));
}

// docs/running.md: an episode watched for a minute shows in the menu's Resume Watching, whose REMOVE
// empties the list.
TEST_F(ReadmeExampleRunTest, TheResumeScriptListsTheWatchedEpisodeAndRemovesIt)
{
    const auto run = runExample("resume", "phone");
    ASSERT_FALSE(HasFatalFailure());
    const auto& trace = run.trace;
    std::string texts;
    for (const auto& text : visibleTexts(qmtest::dataDirectory() / folderOf("resume", "phone") / "shots" / "resume.json"))
        texts += text + "|";
    EXPECT_NE(texts.find("S1 E1 Marsh and Mill|"), std::string::npos) << texts;
    EXPECT_NE(texts.find("MINS LEFT"), std::string::npos) << texts;
    const long removed = find(trace, "dismiss", R"("controller":"ResumeWatchingViewController")");
    ASSERT_GE(removed, 0);
    EXPECT_GT(find(trace, "notification", "reloadMenu", removed), removed);
}

// docs/running.md: a cast session with the simulated receiver.
TEST_F(ReadmeExampleRunTest, TheCastScriptStartsAndEndsACastSession)
{
    const auto run = runExample("cast", "phone", {}, kCheckingEveryFrame);
    ASSERT_FALSE(HasFatalFailure());
    const auto& trace = run.trace;
    // docs/running.md: the launch's sign-in status check finds nobody signed in.
    const long initial = find(trace, "notification", "kAuthInitialState");
    const long identified = find(trace, "notification", "kAuthIsIdentified");
    ASSERT_GE(initial, 0);
    EXPECT_GT(identified, initial);
    EXPECT_GT(find(trace, "notification", "kAuthLoggedOut"), identified);
    const long started = findCall(trace, "cast", "sessionStarted");
    const long ended = findCall(trace, "cast", "sessionEnded");
    ASSERT_GE(started, 0);
    ASSERT_GT(ended, started);
    size_t casting = 0;
    for (size_t i = 0; i < trace.size(); ++i) {
        if (trace[i].event != "cast")
            continue;
        const bool inside = static_cast<long>(i) > started && static_cast<long>(i) < ended;
        EXPECT_EQ(trace[i].fields.value("casting", false), inside) << trace[i].fields.dump();
        casting += inside;
    }
    EXPECT_GT(casting, 0u);
    EXPECT_GE(find(trace, "log", "[CAST] Cast sesstion started"), 0);
    EXPECT_GT(find(trace, "log", "[CAST] Cast sesstion ended"), find(trace, "log", "[CAST] Cast sesstion started"));
    EXPECT_GE(find(trace, "log", "[CAST] CC MANAGER FUNCTION: "), 0);
    EXPECT_GE(findCall(trace, "webAnalytics", "trackAction"), 0);
}


// docs/running.md: the live screen's schedule at 08:45 in the viewer's zone, the show page over it and
// back, then the on-demand screen.
TEST_F(ReadmeExampleRunTest, TheScheduleScriptTellsTodaysProgrammeAndOpensTheShowAndTheEpisodeOverTheLiveScreen)
{
    const char* zone = std::getenv("TZ");
    const std::string savedZone = zone ? zone : "";
    setenv("TZ", "America/New_York", 1);
    qmlocal::LocalServicesOptions options;
    options.tvProviderSignedIn = "Harbourline";
    options.timeOfDay = 8 * 60 + 45;
    const auto run = runExample("schedule", "phone", options);
    if (zone)
        setenv("TZ", savedZone.c_str(), 1);
    else
        unsetenv("TZ");
    ASSERT_FALSE(HasFatalFailure());
    const auto& trace = run.trace;
    // docs/running.md: the launch's sign-in status check, for a viewer signed in at the provider.
    const long initial = find(trace, "notification", "kAuthInitialState");
    const long signedIn = find(trace, "notification", "kAuthIsAuthenticatedNotification");
    ASSERT_GE(initial, 0);
    EXPECT_GT(signedIn, find(trace, "http", "/tvprovider/authn", initial));
    std::string texts;
    for (const auto& text : visibleTexts(qmtest::dataDirectory() / folderOf("schedule", "phone") / "shots" / "live.json"))
        texts += text + "|";
    for (const char* text : { "WATCHING NOW|Copper & Thistle The Wedding Order|UP NEXT AT 9:00AM|" })
        EXPECT_NE(texts.find(text), std::string::npos) << text << " in " << texts;
    const size_t upNext = texts.find("UP NEXT");
    EXPECT_EQ(upNext, texts.find("UP NEXT AT 9:00AM|")) << texts;
    const long shown = find(trace, "present", R"("controller":"CRVNShowViewController")");
    const long closed = find(trace, "dismiss", R"("controller":"CRVNShowViewController")");
    ASSERT_GE(shown, 0);
    ASSERT_GT(closed, shown);
    EXPECT_EQ(trace[shown].fields["presenter"], "CRVNLivePlayerViewController");
    EXPECT_GT(find(trace, "http", "/channels/json/", closed), closed);
    const long onDemand = find(trace, "present", R"("controller":"CRVNVideoOnDemandPlayerViewController")", closed);
    ASSERT_GT(onDemand, closed);
    EXPECT_EQ(trace[onDemand].fields["presenter"], "CRVNLivePlayerViewController");
}

// docs/running.md: over a cellular network with Wi-Fi only streaming kept, the player asks first; its
// "Yes" opens the preferences, and back from them the video starts without a second question.
TEST_F(ReadmeExampleRunTest, TheWifiScriptAsksBeforeStreamingOverCellularAndPlaysOnceAllowed)
{
    const auto preferences = qmtest::dataDirectory() / folderOf("wifi", "phone") / "data" / "Preferences";
    std::filesystem::remove_all(preferences.parent_path());
    std::filesystem::create_directories(preferences);
    std::ofstream(preferences / "standard.json") << R"({"format": "QuillmereUserDefaults", "version": 1, "values": {"PREFERENCE_QUALITY_STREAM_CELLULAR": 4}})";
    const auto run = runExample("wifi", "phone");
    ASSERT_FALSE(HasFatalFailure());
    const auto& trace = run.trace;
    size_t alerts = 0;
    for (const auto& line : trace)
        alerts += line.event == "alert";
    EXPECT_EQ(alerts, 1u);
    const long answered = find(trace, "alert-dismissed", "Yes");
    ASSERT_GE(answered, 0);
    const long closed = find(trace, "dismiss", R"("controller":"NavigationController")", answered);
    ASSERT_GT(closed, answered);
    const long information = find(trace, "http", "/QZVT3001/-1/-1", closed);
    EXPECT_GT(information, closed);
    EXPECT_GT(find(trace, "http", "/geo/video/geolocation", closed), information);
    EXPECT_TRUE(holds(videoEvents(run, "QZVT3001"), "intiate"));
}


// docs/running.md: the show page loads, sets its ad show value, asks for its sponsor strip's ad and its hero's poster.
TEST_F(ReadmeExampleRunTest, TheShowScriptLoadsThePageSetsItsAdShowValueAndAsksForTheSponsorAndThePhonePoster)
{
    const auto run = runExample("show", "phone");
    ASSERT_FALSE(HasFatalFailure());
    const auto& trace = run.trace;
    // 0.7 s after the link opened the page, its content; then its tabs and its page view.
    const long content = find(trace, "http", "/api/shows/lantern-bay\"");
    ASSERT_GE(content, 0);
    EXPECT_EQ(trace[content].t, 700);
    EXPECT_LT(find(trace, "present", R"("controller":"CRVNShowViewController")"), content);
    std::string texts;
    for (const auto& text : visibleTexts(qmtest::dataDirectory() / folderOf("show", "phone") / "shots" / "show.json"))
        texts += text + "|";
    EXPECT_NE(texts.find("LATEST|EPISODES|EXTRAS|"), std::string::npos) << texts;
    EXPECT_TRUE(heardInOrder(run, { { "page_view", R"("page_name":"crv:show:lantern-bay")" } }));
    const long information = find(trace, "http", "/QZVT1001/-1/-1", content);
    ASSERT_GT(information, content);
    const long reset = find(trace, "notification", "kFreeWheelCShowUnavailable", content);
    EXPECT_GT(reset, content);
    EXPECT_GT(find(trace, "notification", "kFreeWheelCShowAvailable", information), reset);
    const long section = find(trace, "sdk", R"("id":"watchapp_iphone_QMS100")", content);
    ASSERT_GT(section, content);
    EXPECT_EQ(trace[section].fields["call"], "setSiteSection");
    EXPECT_GT(find(trace, "sdk", R"("call":"submitRequest")", section), section);
    EXPECT_NE(snapshotNamed(run, "show-sponsor"), nullptr);
    const long poster = find(trace, "http", "shows/lantern-bay/poster-phone");
    ASSERT_GE(poster, 0);
    EXPECT_NE(trace[poster].fields.value("url", "").find("resize=750px"), std::string::npos);
}

// docs/running.md: a video opened by a link shows its player screen, after asking for the video's
// information; turned, the interface follows the device.
TEST_F(ReadmeExampleRunTest, ThePlayerScriptShowsThePlayerScreenAndTurnsWithTheDevice)
{
    const auto run = runExample("player", "phone", {}, kCheckingEveryFrame);
    ASSERT_FALSE(HasFatalFailure());
    const auto& trace = run.trace;
    const long information = find(trace, "http", "/QZVT1001/-1/-1");
    const long shown = find(trace, "present", R"("controller":"CRVNVideoOnDemandPlayerViewController")");
    ASSERT_GE(information, 0);
    EXPECT_GT(shown, information);
    EXPECT_GT(find(trace, "notification", "kFreeWheelCShowAvailable", information), information);
    const long turned = find(trace, "orientation", R"("device":"landscape-left")", shown);
    ASSERT_GT(turned, shown);
    EXPECT_EQ(trace[turned].fields["interface"], "landscape-right");
    EXPECT_GT(find(trace, "snapshot", R"("name":"turned")", turned), turned);
}

// docs/running.md: on a tablet the picker grid's own cell picks the provider.
TEST_F(ReadmeExampleRunTest, TheTabletSignInScriptPicksTheProviderFromTheGrid)
{
    const auto run = runExample("signin-tablet", "tablet");
    ASSERT_FALSE(HasFatalFailure());
    const long signedIn = find(run.trace, "notification", "kAuthIsAuthenticatedNotification");
    ASSERT_GE(signedIn, 0);
    EXPECT_GT(find(run.trace, "dismiss", R"("controller":"CRVNLoginViewController")", signedIn), signedIn);
    EXPECT_TRUE(heardInOrder(run,
        { { "page_view", "crv:mvpdpicker" }, { R"("click":{"element_type":"button","title":"Harbourline"})" }, { "login_attempt" }, { "login_success" } }));
}

} // namespace
