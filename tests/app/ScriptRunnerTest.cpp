/*
 * Scripts are tested at three levels: splitting and parsing their lines, running parsed commands
 * on a ScriptRunner with a manual run loop, and whole runs through runQuillmere, judged by status,
 * error text and trace file. Whole runs use virtual time, so event times are exact and traces can
 * be compared line by line. The application, the reachability override, the cast receiver and the
 * overlay outlive a single run, so the fixture or the test itself puts them back. Status 0 means
 * the script was carried out, kScriptFailureStatus that a line could not be understood or done,
 * and kScriptTimeoutStatus that a wait-for ran out of time.
 */
#include "app/RunTrace.h"
#include "app/Runner.h"
#include "app/ScriptRunner.h"
#include "playback/JSInterface.h"
#include "playback/Watchwith.h"
#include "player_screens/ChromecastManager.h"

#include "platform/foundation/ManualRunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/net/ReachabilityMonitor.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "support/TestEnvironment.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using quillmere::ScriptRunner;

// What a whole run leaves behind. The trace holds the lines of the trace file in the order
// written, and the exit entry comes last, which the tests that look at back() rely on.
struct Run {
    int status = 0;
    std::string errors;
    std::vector<std::string> trace;
};

// Runs the quillmere runner on a script under virtual time, as `quillmere --script ... --trace ...
// --virtual-time --snapshots ...` would.
Run runScript(const std::string& script)
{
    auto folder = qmtest::dataDirectory();
    {
        // The inner scope closes the stream before the runner opens the file. Left open, the
        // script could still sit in the buffer and the runner would read it short or empty.
        std::ofstream out(folder / "run.script");
        out << script;
    }
    quillmere::RunnerOptions options;
    // Messages carry this file's name without its folder, as in "run.script:2: ...", so a new name
    // here changes the texts the tests expect.
    options.scriptFile = folder / "run.script";
    options.traceFile = folder / "trace.jsonl";
    options.snapshotsDirectory = folder / "shots";
    // Tests compare times to the millisecond: a "wait 2" followed by a time-out of 3 s must end at
    // t 5000 exactly.
    options.virtualTime = true;
    std::ostringstream errors;
    Run run;
    run.status = quillmere::runQuillmere(options, errors);
    run.errors = errors.str();
    // Read only after the runner has returned, when the exit line is in the file. If there is no
    // file the loop reads nothing and the trace stays empty, so tests check for that before they
    // use back().
    std::ifstream in(folder / "trace.jsonl");
    for (std::string line; std::getline(in, line);)
        run.trace.push_back(line);
    return run;
}

// Leaves out log entries, whose wording would otherwise tie the expected traces to every message
// logged; the order of the rest is kept. The search relies on JSON written without spaces. Text
// inside a message cannot match by accident, because its quotes are escaped there.
std::vector<std::string> withoutLogs(const std::vector<std::string>& lines)
{
    std::vector<std::string> kept;
    for (const auto& line : lines) {
        if (line.find(R"("event":"log")") == std::string::npos)
            kept.push_back(line);
    }
    return kept;
}

// Each run starts from a fresh application and an empty output folder, also when the tests share
// a process.
class ScriptRunnerTest : public ::testing::Test {
protected:
    // Runs once for a test, not once for a runScript call: a second run in the same test follows
    // directly on the state the first one left.
    void SetUp() override
    {
        ui::Application::sharedApplication().reset();
        // The "network" command sets this override and it stays after the run, so a test that went
        // cellular would otherwise pass that on to the next.
        net::ReachabilityMonitor::setStatusOverride(std::nullopt);
        // Pictures and dumps of an earlier test must not satisfy a check for files this test
        // should have written. Removing a folder that does not exist is no error.
        std::filesystem::remove_all(qmtest::dataDirectory() / "shots");
        std::filesystem::remove(qmtest::dataDirectory() / "trace.jsonl");
    }
};

// Writes the calls it hears into one list, so that the order of lifecycle changes, URLs and
// activities can be compared as a whole. The two methods with a result return true, meaning the
// request was handled.
class RecordingDelegate : public ui::ApplicationDelegate {
public:
    std::vector<std::string> calls;
    void applicationWillResignActive(ui::Application&) override { calls.push_back("resign"); }
    void applicationDidEnterBackground(ui::Application&) override { calls.push_back("background"); }
    void applicationWillEnterForeground(ui::Application&) override { calls.push_back("foreground"); }
    void applicationDidBecomeActive(ui::Application&) override { calls.push_back("active"); }
    void applicationWillTerminate(ui::Application&) override { calls.push_back("terminate"); }
    bool applicationOpenURL(ui::Application&, const std::string& url, const nlohmann::json&) override
    {
        calls.push_back("open " + url);
        return true;
    }
    bool applicationContinueUserActivity(ui::Application&, const ui::UserActivity& activity) override
    {
        calls.push_back(activity.activityType + " " + activity.webpageURL);
        return true;
    }
};

} // namespace

TEST_F(ScriptRunnerTest, SplitsLinesIntoWordsWithQuotedText)
{
    using W = quillmere::ScriptWord;
    // The flag says whether a word was quoted, and the parser makes use of it: a quoted "tap" is
    // not accepted as a command, and page-call takes a quoted text where a bare word has to be
    // JSON.
    EXPECT_EQ(ScriptRunner::splitWords("  tap   open "), (std::vector<W> { { "tap", false }, { "open", false } }));
    EXPECT_EQ(ScriptRunner::splitWords(R"(type name "Ada \"A\" L\\")"), (std::vector<W> { { "type", false }, { "name", false }, { R"(Ada "A" L\)", true } }));
    EXPECT_EQ(ScriptRunner::splitWords(R"(tap "")"), (std::vector<W> { { "tap", false }, { "", true } }));
    // An open quote gives no list at all instead of a partial one; parse reports it as "a double
    // quote is not closed".
    EXPECT_EQ(ScriptRunner::splitWords(R"(tap "open)"), std::nullopt);
}

TEST_F(ScriptRunnerTest, ALineThatIsNotUnderstoodIsReportedWithItsNumber)
{
    struct Case {
        const char* script;
        const char* message;
    };
    const Case cases[] = {
        { "tap open\n\nfrobnicate now\n", "s:3: unknown command \"frobnicate\"" },
        { "# a comment\n\"tap\" open", "s:2: unknown command \"tap\"" },
        { "wait", "s:1: wait needs more arguments" },
        { "wait soon", "s:1: wait takes a number of seconds, not \"soon\"" },
        { "wait -1", "s:1: wait takes a number of seconds, not \"-1\"" },
        { "quit now", "s:1: quit takes fewer arguments" },
        { "tap open\ntap \"Open", "s:2: a double quote is not closed" },
        { "swipe list sideways", "s:1: swipe goes left, right, up or down, not \"sideways\"" },
        { "pan list 10 x 1", "s:1: pan takes DX DY SECONDS as numbers, not \"x\"" },
        { "scroll list 1:x", "s:1: scroll takes a row or SECTION:ROW, not \"1:x\"" },
        { "lifecycle sleep", "s:1: lifecycle takes resign, background, foreground, active or terminate, not \"sleep\"" },
        { "network 5g", "s:1: network takes wifi, cellular or none, not \"5g\"" },
        { "av restart", "s:1: av takes reset, not \"restart\"" },
        { "audio unplugged", "s:1: audio takes route-lost or interruption, not \"unplugged\"" },
        { "audio route-lost now", "s:1: audio route-lost takes nothing more" },
        { "audio interruption", "s:1: audio interruption takes began or ended" },
        { "audio interruption paused", "s:1: audio interruption takes began or ended" },
        { "page-call seekToTime twelve", "s:1: page-call takes a JSON value (or a quoted text), not \"twelve\"" },
        { "page-call", "s:1: page-call needs more arguments" },
        { "orientation upside-down", "s:1: orientation takes portrait, landscape-left or landscape-right, not \"upside-down\"" },
        { "orientation", "s:1: orientation needs more arguments" },
        { "cast play", "s:1: cast takes connect, fail, resume or disconnect, not \"play\"" },
        { "cast disconnect now", "s:1: cast disconnect takes nothing more" },
        { "snapshot ../home", "s:1: snapshot takes a plain name (letters, digits, \"-\", \"_\", \".\"), not \"../home\"" },
        { "dump a/b", "s:1: dump takes a plain name (letters, digits, \"-\", \"_\", \".\"), not \"a/b\"" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // The second argument is the script's name, put in front of the line number in messages.
        auto parsed = ScriptRunner::parse(c.script, "s");
        ASSERT_FALSE(parsed.ok());
        EXPECT_EQ(parsed.error().localizedDescription(), c.message);
    }
    // The first line ends in a carriage return and a line feed. If the carriage return stayed with
    // the word, "1.5" would no longer read as a number.
    auto parsed = ScriptRunner::parse("wait 1.5\r\nwait-for http 3 /feeds\nscroll list 2:7\n", "s");
    ASSERT_TRUE(parsed.ok()) << parsed.error().localizedDescription();
    ASSERT_EQ(parsed.value().size(), 3u);
    EXPECT_EQ(parsed.value()[1].line, 2);
    // The command word is not among its arguments: "http", "3" and "/feeds" are left.
    EXPECT_EQ(parsed.value()[1].arguments.size(), 3u);
}

TEST_F(ScriptRunnerTest, AnUnknownCommandStopsTheRunBeforeItStartsWithStatus3)
{
    // The bad line comes second on purpose of the check: "tap open" is valid and would present a
    // screen, so a trace without it shows that the whole script is parsed before the first command
    // runs.
    auto run = runScript("tap open\nfly away\n");
    EXPECT_EQ(run.status, quillmere::kScriptFailureStatus);
    EXPECT_EQ(run.errors, "quillmere: run.script:2: unknown command \"fly\"\n");
    // Nothing ran: the trace holds the exit only.
    EXPECT_EQ(run.trace, (std::vector<std::string> { R"({"t":0,"event":"exit","message":"run.script:2: unknown command \"fly\"","status":3})" }));
}

TEST_F(ScriptRunnerTest, AnUnknownTargetStopsTheRunAtItsLineWithStatus3)
{
    auto run = runScript("tap open\nwait-for present\ntap missing\ntap close\n");
    EXPECT_EQ(run.status, quillmere::kScriptFailureStatus);
    EXPECT_EQ(run.errors, "quillmere: run.script:3: no visible view with accessibility identifier \"missing\"\n");
    // Calling back() on an empty trace would be undefined, so the test ends here in that case.
    ASSERT_FALSE(run.trace.empty());
    EXPECT_NE(run.trace.back().find(R"("event":"exit","message":"run.script:3: no visible view with accessibility identifier \"missing\"","status":3)"), std::string::npos)
        << run.trace.back();
    for (const auto& line : run.trace)
        EXPECT_EQ(line.find(R"("event":"dismiss")"), std::string::npos) << "line 4 ran";
}

// A script may name a view as the code does: an identifier is matched without regard to case,
// dashes and underscores when no view has it exactly.
TEST_F(ScriptRunnerTest, ATargetIsFoundByItsIdentifierWrittenInAnotherCase)
{
    // "O-pen" loses its dash and its capital and then equals "open".
    auto run = runScript("tap O-pen\nwait-for present RunnerDetailController\n");
    EXPECT_EQ(run.status, 0) << run.errors;
    // The looser match still compares whole identifiers: "op" is only the beginning of "open" and
    // finds nothing.
    run = runScript("tap op\n");
    EXPECT_EQ(run.status, quillmere::kScriptFailureStatus);
}

// Each wait-for holds the script until the transition before it has finished, so the next tap
// meets a settled screen. The times in the expected trace follow from these steps, and adding or
// moving one shifts all the times after it.
constexpr const char* kPresentDismissAndAlert = R"(# the test screen: present, dismiss, alert
tap open
wait-for present RunnerDetailController
tap "Close"
wait-for dismiss
tap alert
wait-for alert
alert OK
wait-for alert-dismissed
tap share
tap notice
quit
)";

TEST_F(ScriptRunnerTest, PresentingAndDismissingAScreenAndAnsweringAnAlertGiveTheExpectedTrace)
{
    // Transitions are recorded at their end, so the first present comes at 50 + 300 = 350 ms.
    // Closing the screen, raising the alert and answering it add 350 ms each, giving 700, 1050 and
    // 1400. The last two taps start no transition and add 50 ms each, to 1450 and 1500, and quit
    // takes no time of its own.
    auto run = runScript(kPresentDismissAndAlert);
    ASSERT_EQ(run.status, 0) << run.errors;
    // A tap lasts 0.05 s and an animated transition 0.3 s.
    EXPECT_EQ(withoutLogs(run.trace), (std::vector<std::string> {
                                          R"({"t":350,"event":"present","animated":true,"controller":"RunnerDetailController","presenter":"RunnerTestController"})",
                                          R"({"t":700,"event":"dismiss","animated":true,"controller":"RunnerDetailController","presenter":"RunnerTestController"})",
                                          R"({"t":1050,"event":"alert","buttons":["Cancel","OK"],"message":"A test alert.","title":"Hello"})",
                                          R"({"t":1400,"event":"alert-dismissed","button":"OK"})",
                                          R"({"t":1450,"event":"open-url","opened":true,"url":"https://www.example.com/share"})",
                                          R"({"t":1500,"event":"notification","name":"RunnerTestNotice"})",
                                          R"({"t":1500,"event":"exit","status":0})",
                                      }));
    // The same script gives the same trace, log lines included.
    auto again = runScript(kPresentDismissAndAlert);
    EXPECT_EQ(again.trace, run.trace);
}

// A wait-for looks from the start of the command before it: an event that came before the one the
// former wait-for waited for still counts (two events whose order varies from run to run), an event
// a wait-for matched does not count again.
TEST_F(ScriptRunnerTest, AWaitForFindsAnEarlierEventButNoneAFormerWaitForMatched)
{
    // Declared first, so it is there before the timed tasks are posted and is destroyed after the
    // trace and the runner.
    fnd::testing::ManualRunLoop loop;
    quillmere::RunTrace trace;
    trace.start();
    // The present event comes at 1 s and the notification at 2 s, against the order in which the
    // script asks for them. Both tasks hold the trace by reference, which is sound because they
    // fire before the run ends at 3 s.
    loop.loop().postAfter(fnd::fromSeconds(1), [&] { trace.record("present", { { "controller", "Detail" } }); });
    loop.loop().postAfter(fnd::fromSeconds(2), [&] { trace.record("notification", { { "name", "Notice" } }); });
    quillmere::ScriptRunner runner(trace, qmtest::dataDirectory() / "shots", "s");
    // The first wait-for is met at 2 s. The second is met at once by the present event of 1 s,
    // which had already passed. The third asks for the same event again, finds it used up, and
    // gives up after its own 1 s.
    auto commands = ScriptRunner::parse("wait-for notification 5 Notice\nwait-for present 5 Detail\nwait-for present 1 Detail\n", "s");
    ASSERT_TRUE(commands.ok());
    const auto outcome = runner.run(commands.value());
    EXPECT_EQ(outcome.status, quillmere::kScriptTimeoutStatus);
    EXPECT_EQ(outcome.message, "s:3: timed out after 1 s waiting for a \"present\" event with \"Detail\"");
    trace.stop();
}

TEST_F(ScriptRunnerTest, AWaitForThatTimesOutEndsWithStatus4AtItsTimeOut)
{
    // The time-out counts from the start of its own line: 2 s of waiting and 3 s of time-out put
    // the exit at 5000 ms.
    auto run = runScript("wait 2\nwait-for present 3\n");
    EXPECT_EQ(run.status, quillmere::kScriptTimeoutStatus);
    EXPECT_EQ(run.errors, "quillmere: run.script:2: timed out after 3 s waiting for a \"present\" event\n");
    ASSERT_FALSE(run.trace.empty());
    // Searching backwards from position 0 can match only at the very start, so this checks the
    // beginning of the line; the message after it is left to the check above.
    EXPECT_EQ(run.trace.back().rfind(R"({"t":5000,"event":"exit")", 0), 0u) << run.trace.back();
}

TEST_F(ScriptRunnerTest, SystemEventsGoThroughTheApplicationDelegate)
{
    // The test keeps its own pointer to the delegate so that it can read the calls once the run is
    // over. It is set before the run, which is why the launch's "active" heads the list.
    auto delegate = std::make_shared<RecordingDelegate>();
    ui::Application::sharedApplication().setDelegate(delegate);
    // "lifecycle terminate" ends the script. No view is called "never-reached", so had the last
    // line run, the status would be kScriptFailureStatus instead of 0.
    auto run = runScript(R"(open-url rivozodorovud://show/42
activity https://www.example.com/link?type=live-east
network cellular
lifecycle resign
lifecycle background
lifecycle foreground
lifecycle active
lifecycle terminate
tap never-reached
)");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(delegate->calls, (std::vector<std::string> {
                                   "active", // the launch
                                   "open rivozodorovud://show/42",
                                   "NSUserActivityTypeBrowsingWeb https://www.example.com/link?type=live-east",
                                   "resign",
                                   "background",
                                   "foreground",
                                   "active",
                                   "terminate",
                               }));
    // The override is still set after the run has ended, which is why SetUp clears it.
    EXPECT_EQ(net::ReachabilityMonitor::statusOverride(), net::ReachabilityStatus::ReachableViaWWAN);
}

// The test screen allows every orientation but upside down: the interface follows the device (its
// left is the interface's right), and the event comes once it has turned.
TEST_F(ScriptRunnerTest, TurningTheDeviceRecordsWhereTheInterfaceSettled)
{
    // The 1 in "wait-for orientation 1" is a time-out in seconds, not a count. Turning takes no
    // virtual time, so the three events stand at t 0 and only their order tells them apart.
    auto run = runScript("orientation landscape-left\nwait-for orientation 1\norientation landscape-right\norientation portrait\nsnapshot upright\n");
    ASSERT_EQ(run.status, 0) << run.errors;
    std::vector<std::string> turns;
    for (const auto& line : run.trace) {
        if (line.find(R"("event":"orientation")") != std::string::npos)
            turns.push_back(line);
    }
    EXPECT_EQ(turns, (std::vector<std::string> {
                         R"({"t":0,"event":"orientation","device":"landscape-left","interface":"landscape-right"})",
                         R"({"t":0,"event":"orientation","device":"landscape-right","interface":"landscape-left"})",
                         R"({"t":0,"event":"orientation","device":"portrait","interface":"portrait"})",
                     }));
    // An exit as the last line, together with status 0, shows that the snapshot after the turns
    // was carried out too.
    EXPECT_NE(run.trace.back().find(R"("event":"exit")"), std::string::npos);
    EXPECT_EQ(ui::Application::sharedApplication().statusBarOrientation(), ui::InterfaceOrientation::Portrait);
}

// The simulated receiver's sessions show in the trace as the cast service's events, and the cast
// manager reports casting only while a session is up.
TEST_F(ScriptRunnerTest, CastStepsConnectAndDisconnectTheSimulatedReceiver)
{
    ChromecastManager::sharedManager().setupChromecastManager();
    // A device name may be several unquoted words, as in "Kitchen TV". A step without a name uses
    // the receiver's current one: "fail" gets the default, while "resume" still finds the name
    // that "connect" set.
    auto run = runScript("cast fail\ncast connect Kitchen TV\ncast disconnect\ncast resume\ncast disconnect\n");
    ASSERT_EQ(run.status, 0) << run.errors;
    std::vector<std::string> cast;
    for (const auto& line : run.trace) {
        // The second text has no closing quote, so it matches sessionWillStart, sessionStarted and
        // the other calls that begin with "session".
        if (line.find(R"("event":"cast")") != std::string::npos || line.find(R"("call":"session)") != std::string::npos)
            cast.push_back(line);
    }
    EXPECT_EQ(cast, (std::vector<std::string> {
                        R"({"t":0,"event":"sdk","arguments":{"device":"Living Room TV"},"call":"sessionWillStart","service":"cast"})",
                        R"({"t":0,"event":"sdk","arguments":{"device":"Living Room TV","error":"Receiver not reachable"},"call":"sessionFailedToStart","service":"cast"})",
                        R"({"t":0,"event":"cast","casting":false,"device":null,"step":"fail"})",
                        R"({"t":0,"event":"sdk","arguments":{"device":"Kitchen TV"},"call":"sessionWillStart","service":"cast"})",
                        R"({"t":0,"event":"sdk","arguments":{"device":"Kitchen TV"},"call":"sessionStarted","service":"cast"})",
                        R"({"t":0,"event":"cast","casting":true,"device":"Kitchen TV","step":"connect"})",
                        R"({"t":0,"event":"sdk","arguments":{"device":"Kitchen TV","error":""},"call":"sessionEnded","service":"cast"})",
                        R"({"t":0,"event":"cast","casting":false,"device":null,"step":"disconnect"})",
                        R"({"t":0,"event":"sdk","arguments":{"device":"Kitchen TV"},"call":"sessionResumed","service":"cast"})",
                        R"({"t":0,"event":"cast","casting":true,"device":"Kitchen TV","step":"resume"})",
                        R"({"t":0,"event":"sdk","arguments":{"device":"Kitchen TV","error":""},"call":"sessionEnded","service":"cast"})",
                        R"({"t":0,"event":"cast","casting":false,"device":null,"step":"disconnect"})",
                    }));
    // The receiver is shared and keeps the name "Kitchen TV" after the run, so the default is put
    // back for tests that count on it.
    sdk::CastContext::shared().receiver().setDeviceName(std::string(sdk::SimulatedCastReceiver::kDefaultDeviceName));

    // The line parses well; it fails when carried out, because the last step above left no session
    // up.
    run = runScript("cast disconnect\n");
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.errors.find("cast disconnect: no receiver is connected"), std::string::npos) << run.errors;
}

TEST_F(ScriptRunnerTest, ViewerActionsReachTheirTargetsAndSnapshotsAndDumpsAreWritten)
{
    // The order matters: the dump is taken right after the scroll, while row 12 is in sight, and
    // the swipe moves the list only afterwards. The quotes keep "Ada Lovelace" and "Row 12"
    // together as one argument each.
    auto run = runScript(R"(type name "Ada Lovelace"
scroll list 12
tap "Row 12"
dump tree
swipe list up
snapshot screen
)");
    ASSERT_EQ(run.status, 0) << run.errors;
    auto shots = qmtest::dataDirectory() / "shots";
    auto image = gfx::Image::imageWithContentsOfFile(shots / "screen.png");
    ASSERT_TRUE(image.ok()) << image.error().localizedDescription();
    EXPECT_EQ(image.value()->pixelWidth(), 750); // a phone, at scale 2
    EXPECT_EQ(image.value()->pixelHeight(), 1334);

    std::ifstream in(shots / "tree.json");
    // With exceptions turned off, a missing or broken file gives a discarded value, and the next
    // line reports that as a plain failure instead of a throw.
    auto tree = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(tree.is_object());
    // Written out again without spaces, so the search texts below do not depend on how the file is
    // laid out.
    std::string text = tree.dump();
    EXPECT_NE(text.find(R"("accessibilityIdentifier":"name")"), std::string::npos);
    EXPECT_NE(text.find("Ada Lovelace"), std::string::npos);
    EXPECT_NE(text.find("\"Row 12\""), std::string::npos); // scrolled down until row 12 is in sight
    // The quotes in the search pin the whole text of a label. Row 0 must be absent: the dump shows
    // the rows around the scrolled position, not the whole list.
    EXPECT_EQ(text.find("\"Row 0\""), std::string::npos);

    std::vector<std::string> written;
    for (const auto& line : run.trace) {
        // Entries are cut from "event" on, which leaves their times out of the comparison and
        // keeps names, files and sizes.
        if (line.find(R"("event":"snapshot")") != std::string::npos || line.find(R"("event":"dump")") != std::string::npos)
            written.push_back(line.substr(line.find("\"event\"")));
    }
    EXPECT_EQ(written, (std::vector<std::string> {
                           R"("event":"dump","file":"tree.json","name":"tree"})",
                           R"("event":"snapshot","file":"screen.png","height":1334,"name":"screen","width":750})",
                       }));
}

namespace {

// Notes each navigation the web view asks about, as the address and the number of its type. In the
// tests below a load started by loadURL gives 5 and a tapped link gives 0, which tells the two
// apart.
class NavigationRecorder : public ui::WebViewDelegate {
public:
    bool webViewShouldStartLoadWithRequest(ui::WebView&, const net::HttpRequest& request, ui::WebViewNavigationType type) override
    {
        navigations.push_back(request.url + " " + std::to_string(static_cast<int>(type)));
        // Allowing the load is needed for the test: the page behind the link has to arrive before
        // its title can be checked.
        return true;
    }
    std::vector<std::string> navigations;
};

} // namespace

TEST_F(ScriptRunnerTest, TapsALinkOfAWebPageByItsVisibleTextOrHref)
{
    qmtest::TestHttpServer server;
    server.reply("GET", "/legal", qmtest::TestHttpReply::text(
        "<h1>Legal</h1><p>Read the <a href=\"/privacy\">Privacy Policy</a> before you sign in.</p>", "text/html"));
    server.reply("GET", "/privacy", qmtest::TestHttpReply::text("<title>Privacy</title>", "text/html"));
    struct Case {
        const char* line;
        int status;
    };
    // A plain tap on the link's view, and tap-link by the link's text or its href, are all a
    // person's tap; a link the page lacks stops the run.
    for (const auto& c : { Case { "tap \"Privacy Policy\"", 0 }, Case { "tap-link \"Privacy Policy\"", 0 }, Case { "tap-link /privacy", 0 },
             Case { "tap-link \"Terms of Use\"", quillmere::kScriptFailureStatus } }) {
        SCOPED_TRACE(c.line);
        // Loop, window, web view and recorder are made anew for each case, so the list of
        // navigations starts empty and one case's page is not there for the next.
        fnd::testing::ManualRunLoop loop;
        auto window = ui::Window::create({ 0, 0, 375, 667 });
        window->setRootViewController(std::make_shared<ui::ViewController>());
        window->makeKeyAndVisible();
        auto web = ui::WebView::create({ 0, 0, 375, 667 });
        auto recorder = std::make_shared<NavigationRecorder>();
        // Set before the load, so that the first page is recorded too and heads the expected
        // lists.
        web->setDelegate(recorder);
        window->rootViewController()->view()->addSubview(web);
        web->loadURL(server.url("/legal"));
        // The script looks for the link as soon as it runs, so the page has to be loaded by then.
        ASSERT_TRUE(loop.runUntil([&] { return !web->isLoading(); }));

        quillmere::RunTrace trace;
        ScriptRunner runner(trace, qmtest::dataDirectory() / "shots", "web.script");
        auto commands = ScriptRunner::parse(std::string(c.line) + "\n", "web.script");
        ASSERT_TRUE(commands.ok());
        auto outcome = runner.run(commands.value());
        EXPECT_EQ(outcome.status, c.status) << outcome.message;
        if (c.status != 0) {
            // The failed tap must not have led anywhere: only the test's own first load is
            // recorded. There is no second page to wait for, so the remaining checks are skipped.
            EXPECT_EQ(recorder->navigations, std::vector<std::string> { server.url("/legal") + " 5" });
            continue;
        }
        // The run ends with the tap, not with the arrival of the new page, so the loop has to go
        // on until that page is loaded.
        ASSERT_TRUE(loop.runUntil([&] { return !web->isLoading(); }));
        EXPECT_EQ(recorder->navigations, (std::vector<std::string> { server.url("/legal") + " 5", server.url("/privacy") + " 0" }));
        EXPECT_EQ(web->pageTitle(), "Privacy");
    }
}

TEST_F(ScriptRunnerTest, PageCallCallsTheRunningOverlaysExportsAsItsPageWould)
{
    qmtest::TestHttpServer server;
    server.reply("GET", "/overlay", qmtest::TestHttpReply::text("<script>var WNG = { playerBuiltInControl: function (v) {} };</script>", "text/html"));
    fnd::testing::ManualRunLoop loop;
    quillmere::RunTrace trace;
    ScriptRunner runner(trace, qmtest::dataDirectory() / "shots", "overlay.script");
    auto commands = ScriptRunner::parse("page-call getMediaId\n", "overlay.script");
    ASSERT_TRUE(commands.ok());
    // No overlay page yet (the overlay is one a process: another test may have left one running).
    Watchwith::sharedInstance().stopApplication();
    // The command is well formed and parses; whether an overlay page is running is asked only when
    // the line is carried out.
    auto outcome = runner.run(commands.value());
    EXPECT_EQ(outcome.status, quillmere::kScriptFailureStatus);
    EXPECT_EQ(outcome.message, "overlay.script:1: page-call: no overlay page is running");

    auto& overlay = Watchwith::sharedInstance();
    overlay.startApplication(server.url("/overlay"), {}, "EP7", {});
    // The interface is null until the overlay's page is up, and a page-call before that would end
    // like the one above.
    ASSERT_TRUE(loop.runUntil([&] { return overlay.jsInterface() != nullptr; }));
    trace.start();
    // The array is escaped twice, once for C++ and once for the script. The runner sees a quoted
    // word with \" inside, and splitting it yields the plain JSON array. Function names work with
    // or without "WwInterface." in front, and the trace gives them with it either way.
    commands = ScriptRunner::parse("page-call WwInterface.getMediaId\npage-call seekToTime 12.9\n"
                                   "page-call setActiveArea \"[{\\\"x\\\":0,\\\"y\\\":0,\\\"width\\\":10,\\\"height\\\":10}]\"\n"
                                   "page-call debugTouchable\n",
        "overlay.script");
    ASSERT_TRUE(commands.ok()) << commands.error().localizedDescription();
    outcome = ScriptRunner(trace, qmtest::dataDirectory() / "shots", "overlay.script").run(commands.value());
    EXPECT_EQ(outcome.status, 0) << outcome.message;
    std::vector<std::string> calls;
    for (const auto& entry : trace.entries()) {
        if (entry.event == "page-call")
            calls.push_back(entry.line.substr(entry.line.find(R"("event")")));
    }
    // "EP7" is the id passed to startApplication above, so the answer comes from the running
    // overlay. A call that gives nothing back is traced with a null result.
    EXPECT_EQ(calls, (std::vector<std::string> { R"("event":"page-call","function":"WwInterface.getMediaId","result":"EP7"})",
                         R"("event":"page-call","function":"WwInterface.seekToTime","result":null})",
                         R"("event":"page-call","function":"WwInterface.setActiveArea","result":null})",
                         R"("event":"page-call","function":"WwInterface.debugTouchable","result":false})" }));
    // The point lies within the 10 by 10 square that the third line set, which shows that the call
    // changed the overlay's state and was not merely traced.
    EXPECT_TRUE(overlay.jsInterface()->isInActiveArea(5, 5));
    trace.stop();
}
