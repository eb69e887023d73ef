/*
 * Turns script text into commands and plays them against the running user interface. parse splits
 * the text into lines and words and checks names, argument counts and values; run then hands the
 * commands one by one to execute, letting the main run loop settle between them. execute unwraps
 * numbers and indexes without testing them again, so it needs commands that went through parse. A
 * step reports a problem as an optional text, no value meaning success, and run stops at the first
 * problem. Positions in the trace link a wait-for to the command before it.
 */
#include "app/ScriptRunner.h"

#include "platform/av/AudioSession.h"
#include "platform/av/Player.h"
#include "playback/Watchwith.h"
#include "playback/WwUIWebView.h"
#include "platform/sdk/CastContext.h"
#include "player_screens/ChromecastManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/PixelMemory.h"
#include "platform/net/ReachabilityMonitor.h"
#include "platform/ui/Application.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ListTestDriver.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/WebPage.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <malloc.h>
#include <map>
#include <sstream>

namespace quillmere {

namespace {

constexpr size_t kRest = std::numeric_limits<size_t>::max(); // the rest of the line

// How many arguments each command takes.
struct Arity {
    // Both bounds are inclusive and count the words after the command name: { 1, 2 } admits "audio
    // route-lost" and "audio interruption began" but not "audio" alone.
    size_t minimum;
    size_t maximum;
};

// Doubles as the list of known commands, since parse refuses a name that has no entry. A new
// command needs an entry here and a branch in execute, which treats a name it has not matched by
// its end as a scroll.
const std::map<std::string, Arity, std::less<>>& commandArities()
{
    static const std::map<std::string, Arity, std::less<>> arities {
        { "wait", { 1, 1 } },
        { "wait-for", { 1, kRest } },
        { "tap", { 1, 1 } },
        { "tap-link", { 1, 1 } },
        { "swipe", { 2, 2 } },
        { "pan", { 4, 4 } },
        { "type", { 2, kRest } },
        { "scroll", { 2, 2 } },
        { "alert", { 1, kRest } },
        { "open-url", { 1, 1 } },
        { "activity", { 1, 1 } },
        { "lifecycle", { 1, 1 } },
        { "network", { 1, 1 } },
        { "av", { 1, 1 } },
        { "audio", { 1, 2 } },
        { "page-call", { 1, 2 } },
        { "cast", { 1, kRest } },
        { "orientation", { 1, 1 } },
        { "snapshot", { 1, 1 } },
        { "dump", { 1, 1 } },
        { "memory", { 1, 1 } },
        { "quit", { 0, 0 } },
    };
    return arities;
}

// The web views shown in the view tree under `view`, front-most last.
void collectShownWebViews(const std::shared_ptr<ui::View>& view, std::vector<std::shared_ptr<ui::WebView>>& found)
{
    // A hidden or fully transparent view ends the walk for its whole subtree, as its subviews do
    // not show either. The null test covers an application without a key window.
    if (!view || view->isHidden() || view->alpha() <= 0)
        return;
    if (auto web = std::dynamic_pointer_cast<ui::WebView>(view))
        found.push_back(web);
    // A web view was added before its subviews, and siblings follow in list order, which gives the
    // order tapShownWebLink relies on when it reads the result backwards.
    for (const auto& subview : view->subviews())
        collectShownWebViews(subview, found);
}

// A person's tap on the link whose text or href is `text`, in the front-most shown web view that
// has one; the tap goes through the page's should-start like any other.
std::optional<std::string> tapShownWebLink(const std::string& text)
{
    std::vector<std::shared_ptr<ui::WebView>> webViews;
    collectShownWebViews(ui::Application::sharedApplication().keyWindow(), webViews);
    // Backwards, because the front-most web view was collected last.
    for (auto it = webViews.rbegin(); it != webViews.rend(); ++it) {
        const auto& web = *it;
        std::optional<std::string> href;
        // Elements carry both text and href, so a match on either is turned into the href that
        // tapLink takes: for a link "Help" to "/help", both words give "/help".
        if (web->page()) {
            for (const auto& element : web->page()->elements()) {
                if (element.kind == ui::WebPageElement::Kind::Link && (element.text == text || element.href == text)) {
                    href = element.href;
                    break;
                }
            }
        }
        // Without a page, or when no element matched, the word is compared with the web view's own
        // list of links, and then has to equal an entry in full.
        if (!href && std::find(web->links().begin(), web->links().end(), text) != web->links().end())
            href = text;
        // When tapLink refuses, the search goes on with the web view behind.
        if (href && web->tapLink(*href))
            return std::nullopt;
    }
    return "no shown web page has a link \"" + text + "\"";
}

// Reads a whole word as a finite number: "1.5", "-3" and "1e2" pass. An empty word, a leading "+",
// trailing characters as in "2s", and "inf" or "nan" give no value. from_chars ignores the locale,
// so the decimal sign is always a point.
std::optional<double> number(std::string_view text)
{
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// "7" is row 7 of section 0 and "2:5" is row 5 of section 2. Each part must be a whole number of 0
// or more that fits an int, so "-1", ":5", "2:" and "1:2:3" give no value.
std::optional<ui::IndexPath> indexPath(std::string_view text)
{
    auto whole = [](std::string_view part) -> std::optional<int> {
        int value = 0;
        auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (error != std::errc() || end != part.data() + part.size() || value < 0 || part.empty())
            return std::nullopt;
        return value;
    };
    auto colon = text.find(':');
    if (colon == std::string_view::npos) {
        auto row = whole(text);
        return row ? std::optional(ui::IndexPath::indexPathForRow(*row, 0)) : std::nullopt;
    }
    auto section = whole(text.substr(0, colon));
    auto row = whole(text.substr(colon + 1));
    if (!section || !row)
        return std::nullopt;
    return ui::IndexPath::indexPathForRow(*row, *section);
}

// Snapshot and dump names become file names in the snapshots folder: nothing that leaves it.
bool isPlainName(std::string_view name)
{
    // Refusing a leading dot rules out "." and "..", and the allowed characters include no path
    // separator, so the name stays a single path component.
    if (name.empty() || name.front() == '.')
        return false;
    for (char c : name) {
        bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        if (!allowed)
            return false;
    }
    return true;
}

// Puts one space between words however many the script had: type name a   b gives "a b". Blanks
// inside a quoted word are kept. With `from` at or past the end the result is empty.
std::string joined(const std::vector<ScriptWord>& words, size_t from)
{
    std::string text;
    for (size_t i = from; i < words.size(); ++i)
        text += (i > from ? " " : "") + words[i].text;
    return text;
}

// These lists are what argumentProblem accepts. execute and castStep often leave the last choice
// to an else, so a word added here without a branch there would act as terminate, none, ended or
// disconnect.
const char* const kSwipeDirections[] = { "left", "right", "up", "down" };
const char* const kLifecycleSteps[] = { "resign", "background", "foreground", "active", "terminate" };
const char* const kNetworks[] = { "wifi", "cellular", "none" };
const char* const kAvSteps[] = { "reset" };
const char* const kAudioSteps[] = { "route-lost", "interruption" };
const char* const kInterruptionTypes[] = { "began", "ended" };
const char* const kCastSteps[] = { "connect", "fail", "resume", "disconnect" };
const char* const kDeviceOrientations[] = { "portrait", "landscape-left", "landscape-right" };

// Any word but the two landscape names gives portrait; argumentProblem has already limited the
// word to kDeviceOrientations.
ui::DeviceOrientation deviceOrientationNamed(std::string_view name)
{
    if (name == "landscape-left")
        return ui::DeviceOrientation::LandscapeLeft;
    if (name == "landscape-right")
        return ui::DeviceOrientation::LandscapeRight;
    return ui::DeviceOrientation::Portrait;
}

// The interface's orientation as the trace names it (the platform's names: a device turned to its
// left shows the interface in landscape right).
const char* interfaceOrientationName(ui::InterfaceOrientation orientation)
{
    switch (orientation) {
    case ui::InterfaceOrientation::Portrait:
        return "portrait";
    case ui::InterfaceOrientation::PortraitUpsideDown:
        return "portrait-upside-down";
    case ui::InterfaceOrientation::LandscapeLeft:
        return "landscape-left";
    case ui::InterfaceOrientation::LandscapeRight:
        return "landscape-right";
    // Leaves the switch for the shared return below, which also serves a value outside the
    // enumeration. With no default label, the compiler can warn when an enumerator is added.
    case ui::InterfaceOrientation::Unknown:
        break;
    }
    return "unknown";
}

// The array is taken by reference so that its length is part of the type; as a plain pointer it
// could not be walked by the range loop.
template<size_t N>
bool isOneOf(const std::string& word, const char* const (&choices)[N])
{
    for (const char* choice : choices) {
        if (word == choice)
            return true;
    }
    return false;
}

// What is wrong with a command's arguments, if anything.
std::optional<std::string> argumentProblem(const ScriptCommand& c)
{
    // parse calls this after checking the argument count, so the words up to a command's minimum
    // can be indexed freely, while optional ones need a size test. Each condition tests the name
    // first, which keeps a[0] from being read for quit, the one command without arguments.
    const auto& a = c.arguments;
    if (c.name == "wait" && !(number(a[0].text) && *number(a[0].text) >= 0))
        return "wait takes a number of seconds, not \"" + a[0].text + "\"";
    if (c.name == "wait-for" && a.size() > 1 && number(a[1].text) && *number(a[1].text) < 0)
        return "wait-for takes a time-out of 0 seconds or more";
    if (c.name == "swipe" && !isOneOf(a[1].text, kSwipeDirections))
        return "swipe goes left, right, up or down, not \"" + a[1].text + "\"";
    if (c.name == "pan") {
        // a[0] is the target, so the numbers are words 1 to 3. DX and DY may be negative, the
        // duration may not: pan list 0 -120 0.3 passes.
        for (size_t i = 1; i < 4; ++i) {
            if (!number(a[i].text))
                return "pan takes DX DY SECONDS as numbers, not \"" + a[i].text + "\"";
        }
        if (*number(a[3].text) < 0)
            return "pan takes a duration of 0 seconds or more";
    }
    if (c.name == "scroll" && !indexPath(a[1].text))
        return "scroll takes a row or SECTION:ROW, not \"" + a[1].text + "\"";
    if (c.name == "lifecycle" && !isOneOf(a[0].text, kLifecycleSteps))
        return "lifecycle takes resign, background, foreground, active or terminate, not \"" + a[0].text + "\"";
    if (c.name == "network" && !isOneOf(a[0].text, kNetworks))
        return "network takes wifi, cellular or none, not \"" + a[0].text + "\"";
    if (c.name == "av" && !isOneOf(a[0].text, kAvSteps))
        return "av takes reset, not \"" + a[0].text + "\"";
    if (c.name == "audio" && !isOneOf(a[0].text, kAudioSteps))
        return "audio takes route-lost or interruption, not \"" + a[0].text + "\"";
    // The table allows one or two words for audio as a whole. This test and the next settle the
    // count for each step: route-lost stands alone, and interruption needs the type that execute
    // reads as a[1].
    if (c.name == "audio" && a[0].text == "route-lost" && a.size() > 1)
        return "audio route-lost takes nothing more";
    if (c.name == "audio" && a[0].text == "interruption" && (a.size() < 2 || !isOneOf(a[1].text, kInterruptionTypes)))
        return "audio interruption takes began or ended";
    if (c.name == "cast" && !isOneOf(a[0].text, kCastSteps))
        return "cast takes connect, fail, resume or disconnect, not \"" + a[0].text + "\"";
    // Only connect takes further words; castStep joins them into the device name.
    if (c.name == "cast" && a[0].text != "connect" && a.size() > 1)
        return "cast " + a[0].text + " takes nothing more";
    // With exceptions off, bad JSON gives a discarded value, so it is refused before the script
    // runs and pageCall can parse the word again without a test. An unquoted word ends at a blank:
    // [1,2] is one argument, whereas [1, 2] is two and already fails the count.
    if (c.name == "page-call" && a.size() > 1 && !a[1].quoted && nlohmann::json::parse(a[1].text, nullptr, false).is_discarded())
        return "page-call takes a JSON value (or a quoted text), not \"" + a[1].text + "\"";
    if (c.name == "orientation" && !isOneOf(a[0].text, kDeviceOrientations))
        return "orientation takes portrait, landscape-left or landscape-right, not \"" + a[0].text + "\"";
    // memory writes no file, but its name is held to the same rule as the other two.
    if ((c.name == "snapshot" || c.name == "dump" || c.name == "memory") && !isPlainName(a[0].text))
        return c.name + " takes a plain name (letters, digits, \"-\", \"_\", \".\"), not \"" + a[0].text + "\"";
    return std::nullopt;
}

// Follows the same split as findTarget, so the message tells which kind of search came up empty.
std::string describeTarget(const ScriptWord& target)
{
    return target.quoted ? "no visible view shows \"" + target.text + "\""
                         : "no visible view with accessibility identifier \"" + target.text + "\"";
}

// "searchField", "search-field" and "search_field" read alike.
std::string identifierKey(std::string_view identifier)
{
    std::string key;
    // Taken as unsigned char because std::tolower is undefined for negative values, which a plain
    // char can hold for bytes above 127.
    for (unsigned char c : identifier) {
        if (c != '-' && c != '_')
            key += static_cast<char>(std::tolower(c));
    }
    return key;
}

// A quoted word names a view by its text; any other word by its accessibility identifier, taken
// exactly when a view has it, else without regard to case, dashes and underscores, so that a
// script may name a view as the code does ("searchField" for "search-field").
std::shared_ptr<ui::View> findTarget(const ScriptWord& target)
{
    if (target.quoted)
        return ui::TestDriver::findViewWithText(target.text);
    // The exact search comes first so that identifiers differing only in case or dashes stay
    // apart: with "user-name" and "username" both shown, tap username reaches the second.
    if (auto exact = ui::TestDriver::findViewWithAccessibilityIdentifier(target.text))
        return exact;
    const std::string key = identifierKey(target.text);
    // A word of nothing but dashes and underscores folds to an empty key, which would equal the
    // key of a view that has no identifier.
    if (key.empty())
        return nullptr;
    return ui::TestDriver::findViewMatching([&](const ui::View& view) { return identifierKey(view.accessibilityIdentifier()) == key; });
}

// Walks up from a found view to the nearest view of a kind (a label inside a cell finds its table).
template<typename Kind>
std::shared_ptr<Kind> enclosing(std::shared_ptr<ui::View> view)
{
    // The view itself is tried first, so a table named directly is found without climbing. A null
    // view, or running out of superviews, ends the loop and gives null.
    for (; view; view = view->superview()) {
        if (auto kind = std::dynamic_pointer_cast<Kind>(view))
            return kind;
    }
    return nullptr;
}

} // namespace

// Gives no value only when a quote is not closed; a blank line gives an empty list. Carriage
// returns separate words like blanks, so CRLF line ends leave nothing behind. A quote counts only
// at the start of a word: "ab"cd gives the quoted word ab and then the plain word cd, whereas a"b
// is one plain word. A pair of quotes with nothing between them gives an empty quoted word.
std::optional<std::vector<ScriptWord>> ScriptRunner::splitWords(std::string_view line)
{
    std::vector<ScriptWord> words;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
            continue;
        }
        ScriptWord word;
        if (line[i] == '"') {
            word.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                // A backslash escapes only a double quote or another backslash; before any other
                // character it stays in the text, so "a\"b" reads a"b and "a\nb" keeps its
                // backslash and its n.
                if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\'))
                    c = line[i++];
                word.text += c;
            }
            if (!closed)
                return std::nullopt;
        } else {
            // Blanks were skipped above, so this loop takes at least one character and a plain
            // word is never empty; parse counts on that when it looks at the first character.
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                word.text += line[i++];
        }
        words.push_back(std::move(word));
    }
    return words;
}

// Checks the whole script before any of it can run: the first problem is returned as an error that
// starts with the script's name and line, and the commands read up to then are dropped.
fnd::Result<std::vector<ScriptCommand>> ScriptRunner::parse(std::string_view text, std::string_view scriptName)
{
    std::vector<ScriptCommand> commands;
    int number = 0;
    // The line counter is captured by reference, so the message names the line being read when the
    // lambda is called.
    auto failure = [&](const std::string& message) {
        return fnd::Error::withDescription("QuillmereScript", kScriptFailureStatus, std::string(scriptName) + ":" + std::to_string(number) + ": " + message);
    };
    size_t start = 0;
    // The "or equal" lets the text after the last newline count as a line, even when it is empty.
    // For "quit\n", of size 5, the first pass sets start to 5; the second reads an empty line,
    // finds no newline and sets start to 6, which ends the loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        start = end == std::string_view::npos ? text.size() + 1 : end + 1;
        // Counted before the line is looked at, so blank and comment lines count too and a
        // command's number matches the script, starting at 1.
        ++number;
        auto words = splitWords(line);
        if (!words)
            return failure("a double quote is not closed");
        // The quoted test has to come before front(), because a quoted word may be empty. A quoted
        // word starting with "#" is no comment and goes on to be refused as a command.
        if (words->empty() || (!words->front().quoted && words->front().text.front() == '#'))
            continue;
        ScriptCommand command { number, words->front().text, { words->begin() + 1, words->end() } };
        auto arity = commandArities().find(command.name);
        // A quoted name is refused even when the table has it, since quotes mark text and not
        // commands.
        if (words->front().quoted || arity == commandArities().end())
            return failure("unknown command \"" + command.name + "\"");
        size_t count = command.arguments.size();
        if (count < arity->second.minimum || count > arity->second.maximum)
            return failure(command.name + (count < arity->second.minimum ? " needs more arguments" : " takes fewer arguments"));
        if (auto problem = argumentProblem(command))
            return failure(*problem);
        commands.push_back(std::move(command));
    }
    return commands;
}

ScriptRunner::ScriptRunner(RunTrace& trace, std::filesystem::path snapshotsDirectory, std::string scriptName)
    : m_trace(trace), m_snapshots(std::move(snapshotsDirectory)), m_scriptName(std::move(scriptName))
{
}

ScriptOutcome ScriptRunner::run(const std::vector<ScriptCommand>& commands)
{
    for (const auto& command : commands) {
        // run does not clear m_quit, so once it is set a further call returns without running
        // anything.
        if (m_quit)
            break;
        // The trace size is the position of the first entry this command can add. It is stored
        // only after execute, because a wait-for must still see where the command before it
        // started: if a tap starts at 10 and adds three entries, the wait-for starts at 13 but
        // searches from 10.
        size_t started = m_trace.size();
        auto problem = execute(command);
        m_previousCommandStart = started;
        if (problem) {
            // The status is picked from the wording of the problem, so the text waitFor returns
            // has to keep starting with "timed out".
            int status = command.name == "wait-for" && problem->rfind("timed out", 0) == 0 ? kScriptTimeoutStatus : kScriptFailureStatus;
            return { status, m_scriptName + ":" + std::to_string(command.line) + ": " + *problem };
        }
        // After quit or terminate the loop is left before settle, so the script starts no more of
        // the run loop's work.
        if (m_quit)
            break;
        settle();
    }
    return {};
}

// run calls this after each command that neither fails nor quits. The cast and orientation steps
// also call it themselves, because what they record must be the state after the loop has done its
// work.
void ScriptRunner::settle()
{
    // What the command changed by itself, outside the loop's tasks, counts as the loop's work, so
    // that a display showing the screen draws it.
    fnd::RunLoop::main().post([] {});
    // Under virtual time the replies of requests under way arrive before the next line runs, so
    // that the trace does not depend on how fast the network is.
    auto& loop = fnd::RunLoop::main();
    if (loop.manualClock())
        loop.runUntilIdle(std::chrono::seconds(5));
    else
        loop.runReady();
}

void ScriptRunner::runFor(double seconds)
{
    auto& loop = fnd::RunLoop::main();
    auto* manual = loop.manualClock();
    if (!manual) {
        auto end = loop.now() + fnd::fromSeconds(seconds);
        // The last argument is the budget in real time, as in waitFor. The added second keeps it
        // behind the time waited for, so that the condition on the clock normally ends the wait: 2
        // seconds get a budget of 3.
        loop.runUntil([&] { return m_quit || loop.now() >= end; }, fnd::fromSeconds(seconds), fnd::fromSeconds(seconds + 1));
        return;
    }
    // Jump from one due time to the next, waiting for outside work before each jump.
    auto target = loop.now() + fnd::fromSeconds(seconds);
    loop.runUntil([&] { return loop.now() >= target; }, target - loop.now());
    // Brings the clock to the full time even if the last work was due earlier: a wait of 2 s with
    // its last task at 0.5 s still ends at 2 s. What falls due at that moment runs in the next
    // step.
    manual->advanceTo(target);
    loop.runUntilIdle(std::chrono::seconds(5));
}

// Waits until the trace has an unused entry with the given event name whose line contains the
// wanted text. Entries already in the trace when the wait begins can satisfy it too.
std::optional<std::string> ScriptRunner::waitFor(const ScriptCommand& command)
{
    const auto& a = command.arguments;
    double timeout = kDefaultWaitForTimeout;
    size_t textFrom = 1;
    // In wait-for shown 3 list the time-out is 3 s and the text is "list". Quoting the number
    // makes it text: wait-for shown "3" looks for 3 within the default time-out.
    if (a.size() > 1 && !a[1].quoted && number(a[1].text)) {
        timeout = *number(a[1].text);
        textFrom = 2;
    }
    // With no words left the text is empty, and since an empty text is found in any line, the
    // event name alone decides.
    std::string wanted = joined(a, textFrom);
    const std::string& event = a[0].text;
    // From the start of the previous command on, less what a former wait-for matched (an event that
    // came before the one a former wait-for waited for still counts); each check reads only the
    // entries that came since the last one.
    size_t from = m_previousCommandStart;
    auto matched = [&] {
        auto entries = m_trace.entries(from);
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].event == event && entries[i].line.find(wanted) != std::string::npos && !m_matched.contains(from + i)) {
                // Remembering the position makes an entry serve one wait only, so two waits for
                // the same event need two entries.
                m_matched.insert(from + i);
                return true;
            }
        }
        // Moves past the entries just checked, so that `from` plus an index stays a position in
        // the whole trace. A match returns earlier, as no further check follows it.
        from += entries.size();
        return false;
    };
    auto& loop = fnd::RunLoop::main();
    auto deadline = loop.now() + fnd::fromSeconds(timeout);
    // The real-time budget is at least 20 s and otherwise 5 s more than the time-out: a time-out
    // of 3 gets 20 and one of 30 gets 35.
    auto realBudget = std::max<fnd::Duration>(std::chrono::seconds(20), fnd::fromSeconds(timeout) + std::chrono::seconds(5));
    // A quit during the wait counts as no problem, because run stops on m_quit right after.
    if (loop.runUntil([&] { return m_quit || matched(); }, fnd::fromSeconds(timeout), realBudget))
        return std::nullopt;
    // Moves a manual clock to the deadline, so that a wait that failed has used up its whole
    // time-out in virtual time too.
    if (auto* manual = loop.manualClock())
        manual->advanceTo(deadline);
    // The stream writes 3 as "3" and 2.5 as "2.5", where std::to_string would add zeros up to six
    // decimals.
    std::ostringstream seconds;
    seconds << timeout;
    return "timed out after " + seconds.str() + " s waiting for a \"" + event + "\" event" + (wanted.empty() ? "" : " with \"" + wanted + "\"");
}

// Shared by snapshot and dump. On null the reason is in `problem`, which is otherwise left alone.
// Layout is brought up to date first, so that what is written does not show stale frames.
std::shared_ptr<ui::Window> ScriptRunner::windowToWrite(const std::string& what, std::string& problem) const
{
    auto window = ui::Application::sharedApplication().keyWindow();
    if (!window) {
        problem = "there is no key window to " + what;
        return nullptr;
    }
    window->layoutIfNeeded();
    std::error_code ignored; // a folder that cannot be made shows as the file that cannot be written
    std::filesystem::create_directories(m_snapshots, ignored);
    return window;
}

std::optional<std::string> ScriptRunner::writeSnapshot(const std::string& name)
{
    std::string problem;
    auto window = windowToWrite("snapshot", problem);
    if (!window)
        return problem;
    std::string file = name + ".png";
    // An unset m_snapshotScale and a negative result both become a scale of 0. The drawing below
    // takes its scale from the finished image, so all the pictures put together share one scale.
    auto image = ui::ViewRenderer::imageOfView(*window, m_snapshotScale ? std::max(0.0, m_snapshotScale()) : 0.0);
    // What the screen shows: the shown windows above the key window (an alert view's own window)
    // drawn over it.
    std::vector<std::shared_ptr<ui::Window>> above;
    // Only windows strictly above the key window's level are taken; one at the same level is left
    // out.
    for (const auto& shown : ui::Application::sharedApplication().windows())
        if (shown != window && !shown->isHidden() && shown->windowLevel() > window->windowLevel())
            above.push_back(shown);
    if (!above.empty()) {
        // Lower levels are drawn first so that higher ones cover them, and the stable sort keeps
        // windows of one level in the application's order.
        std::stable_sort(above.begin(), above.end(), [](const auto& a, const auto& b) { return a->windowLevel() < b->windowLevel(); });
        gfx::ImageContext canvas(window->bounds().size, /*opaque=*/false, image->scale());
        canvas.context().drawImage(*image, { 0, 0, window->bounds().width(), window->bounds().height() });
        for (const auto& shown : above) {
            shown->layoutIfNeeded();
            auto picture = ui::ViewRenderer::imageOfView(*shown, image->scale());
            const gfx::Rect frame = shown->frame();
            const gfx::Rect under = window->frame();
            // The canvas begins at the key window's corner, so its origin is taken off: a window
            // at x 30 above a key window at x 10 is drawn at x 20.
            canvas.context().drawImage(*picture, { frame.x() - under.x(), frame.y() - under.y(), frame.width(), frame.height() });
        }
        image = canvas.takeImage();
    }
    // Drawing the snapshot moved what shows a moment's content (a playing video's picture) on to
    // the picture due now, which then counts as shown: the window's next frame is drawn whole, so
    // that the display shows it too.
    window->setNeedsDisplay();
    for (const auto& shown : above)
        shown->setNeedsDisplay();
    auto written = image->writePNGToFile(m_snapshots / file);
    if (!written.ok())
        return "cannot write " + (m_snapshots / file).string() + ": " + written.error().localizedDescription();
    // Recorded after the write has succeeded, so an entry stands for a file that was written. The
    // sizes are in pixels and not in view units.
    m_trace.record("snapshot", { { "name", name }, { "file", file }, { "width", image->pixelWidth() }, { "height", image->pixelHeight() } });
    return std::nullopt;
}

std::optional<std::string> ScriptRunner::writeDump(const std::string& name)
{
    std::string problem;
    auto window = windowToWrite("dump", problem);
    if (!window)
        return problem;
    std::string file = name + ".json";
    std::ofstream out(m_snapshots / file, std::ios::out | std::ios::trunc);
    out << ui::TestDriver::dumpView(*window).dump(2) << '\n';
    // Closed before the check because buffered output may fail only when it is flushed. A file
    // that could not be opened shows in the same test, since the stream stays in its failed state.
    out.close();
    if (!out)
        return "cannot write " + (m_snapshots / file).string();
    m_trace.record("dump", { { "name", name }, { "file", file } });
    return std::nullopt;
}

void ScriptRunner::recordMemory(const std::string& name)
{
    // VmRSS and VmHWM of /proc/self/status, in KiB (nothing where the system has no such file).
    auto statusKib = [](std::string_view key) -> std::optional<long long> {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
            // The colon straight after the key makes the match exact, and the size test keeps that
            // index inside the line. atoll skips the padding and stops at the unit, so "VmRSS:
            // 1234 kB" gives 1234.
            if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 && line[key.size()] == ':')
                return std::atoll(line.c_str() + key.size() + 1);
        }
        return std::nullopt;
    };
    // A figure that could not be read is recorded as null, which keeps it apart from a real 0.
    auto orNull = [](std::optional<long long> value) { return value ? nlohmann::json(*value) : nlohmann::json(); };
    // glibc counts blocks mapped on their own in hblkhd, apart from arena and uordblks, so it is
    // added to both sums: heap_used is what the program has allocated, heap_held what the
    // allocator has taken from the system. These are in bytes, unlike the KiB figures. mallinfo2
    // has size_t fields, where the int fields of mallinfo would wrap on a large heap.
    struct mallinfo2 heap = mallinfo2();
    auto pixels = gfx::pixelMemoryUse();
    m_trace.record("memory", { { "name", name }, { "rss_kib", orNull(statusKib("VmRSS")) }, { "peak_rss_kib", orNull(statusKib("VmHWM")) },
                                 { "heap_used", heap.uordblks + heap.hblkhd }, { "heap_held", heap.arena + heap.hblkhd },
                                 { "pixels_used", pixels.usedBytes }, { "pixels_reserved", pixels.reservedBytes },
                                 { "scaled_copies", gfx::Image::scaledCopiesBytes() } });
}

std::optional<std::string> ScriptRunner::execute(const ScriptCommand& command)
{
    // The order of the branches matters: commands that name no view come first, and whatever is
    // left has its first word looked up as a target. quit must be among the first group, as it has
    // no first word.
    const std::string& name = command.name;
    const auto& a = command.arguments;
    auto& application = ui::Application::sharedApplication();
    ui::TestDriver driver;

    if (name == "wait") {
        runFor(*number(a[0].text));
        return std::nullopt;
    }
    if (name == "wait-for")
        return waitFor(command);
    if (name == "alert") {
        // The words are joined, so a title of several words works with or without quotes: alert
        // Not now and alert "Not now" choose the same button.
        if (!driver.chooseAlertButton(joined(a, 0)))
            return driver.lastError();
        return std::nullopt;
    }
    if (name == "open-url") {
        application.openURLFromSystem(a[0].text);
        return std::nullopt;
    }
    if (name == "activity") {
        application.continueUserActivity({ std::string(ui::NSUserActivityTypeBrowsingWeb), a[0].text });
        return std::nullopt;
    }
    if (name == "lifecycle") {
        const std::string& step = a[0].text;
        if (step == "resign")
            application.resignActive();
        else if (step == "background")
            application.enterBackground();
        else if (step == "foreground")
            application.enterForeground();
        else if (step == "active")
            application.becomeActive();
        else {
            application.terminate();
            // Terminating ends the script as quit does; commands after it do not run.
            m_quit = true;
        }
        return std::nullopt;
    }
    if (name == "network") {
        const std::string& kind = a[0].text;
        net::ReachabilityMonitor::setStatusOverride(kind == "wifi" ? net::ReachabilityStatus::ReachableViaWiFi
                : kind == "cellular"                               ? net::ReachabilityStatus::ReachableViaWWAN
                                                                   : net::ReachabilityStatus::NotReachable);
        return std::nullopt;
    }
    if (name == "av") {
        av::Player::resetMediaServices(); // the one step there is
        return std::nullopt;
    }
    if (name == "audio") {
        // What the audio session would report: the output device gone away, or an interruption.
        auto& session = av::AudioSession::sharedInstance();
        if (a[0].text == "route-lost")
            session.simulateRouteChange(av::AudioSessionRouteChangeReason::OldDeviceUnavailable);
        else
            session.simulateInterruption(a[1].text == "began" ? av::AudioSessionInterruptionType::Began : av::AudioSessionInterruptionType::Ended);
        settle();
        return std::nullopt;
    }
    if (name == "page-call")
        return pageCall(command);
    if (name == "cast")
        return castStep(command);
    if (name == "orientation") {
        // The viewer turns the device; the interface follows when the screens on top allow it.
        application.setDeviceOrientation(deviceOrientationNamed(a[0].text));
        settle();
        // The interface's orientation is read after settling, so the entry shows where it ended
        // up, which is not the device's orientation when the screens did not follow.
        m_trace.record("orientation", { { "device", a[0].text }, { "interface", interfaceOrientationName(application.statusBarOrientation()) } });
        return std::nullopt;
    }
    if (name == "snapshot")
        return writeSnapshot(a[0].text);
    if (name == "dump")
        return writeDump(a[0].text);
    if (name == "memory") {
        recordMemory(a[0].text);
        return std::nullopt;
    }
    if (name == "quit") {
        m_quit = true;
        return std::nullopt;
    }

    // Has to come before findTarget, because its word names a link inside a page and not a view.
    if (name == "tap-link")
        return tapShownWebLink(a[0].text);

    // The commands on a target.
    auto view = findTarget(a[0]);
    if (!view)
        return describeTarget(a[0]);
    if (name == "tap")
        return driver.tapView(*view) ? std::nullopt : std::optional(driver.lastError());
    if (name == "swipe" || name == "pan") {
        gfx::Rect frame = view->frameInWindow();
        gfx::Point middle = frame.center();
        const std::string& direction = name == "swipe" ? a[1].text : std::string();
        // A swipe starts and ends 40 % of the view's size from its middle: in a view 200 wide at x
        // 0, a swipe to the left runs from x 180 to x 20, staying off the outer tenth on either
        // side.
        double reachX = frame.width() * 0.4, reachY = frame.height() * 0.4;
        gfx::Point from = middle, to = middle;
        double duration = 0.15;
        if (direction == "left")
            from.x += reachX, to.x -= reachX;
        else if (direction == "right")
            from.x -= reachX, to.x += reachX;
        else if (direction == "up")
            from.y += reachY, to.y -= reachY;
        else if (direction == "down")
            from.y -= reachY, to.y += reachY;
        else {
            // Only pan gets here, its direction being empty, as argumentProblem holds a swipe to
            // the four words above. The drag starts at the middle of the view and may end outside
            // it.
            to = { middle.x + *number(a[1].text), middle.y + *number(a[2].text) };
            duration = *number(a[3].text);
        }
        return driver.pan({ from, to }, duration) ? std::nullopt : std::optional(driver.lastError());
    }
    std::string error;
    if (name == "type") {
        // Words after the target are joined with single spaces; a text with other spacing has to
        // be quoted.
        std::string text = joined(a, 1);
        if (auto field = enclosing<ui::TextField>(view))
            return ui::listdriver::typeText(*field, text, &error) ? std::nullopt : std::optional(error);
        if (auto textView = enclosing<ui::TextView>(view))
            return ui::listdriver::typeText(*textView, text, &error) ? std::nullopt : std::optional(error);
        return "the target " + view->className() + " takes no text";
    }
    // scroll
    auto path = *indexPath(a[1].text);
    // Only scroll is left by now, and argumentProblem has made sure its second word is an index.
    // The target may be the list itself or a view inside it.
    if (auto table = enclosing<ui::TableView>(view))
        return ui::listdriver::scrollTableToRow(*table, path, &error) ? std::nullopt : std::optional(error);
    if (auto collection = enclosing<ui::CollectionView>(view))
        return ui::listdriver::scrollCollectionToItem(*collection, path, &error) ? std::nullopt : std::optional(error);
    return "the target " + view->className() + " is not a table or collection";
}

std::optional<std::string> ScriptRunner::castStep(const ScriptCommand& command)
{
    const auto& a = command.arguments;
    const std::string& step = a[0].text;
    auto& context = sdk::CastContext::shared();
    auto& receiver = context.receiver();
    // Read before the step acts: disconnect needs a session and the other steps need there to be
    // none, so a script that has lost track of the connection fails here and changes nothing.
    const bool connected = context.hasCurrentSession();
    if (step == "disconnect" && !connected)
        return std::string("cast disconnect: no receiver is connected");
    if (step != "disconnect" && connected)
        return "cast " + step + ": a receiver is already connected";
    if (step == "connect") {
        // The name is set before connecting, so that it is in place when the session starts.
        // Without further words the receiver's name is left as it is.
        if (a.size() > 1)
            receiver.setDeviceName(joined(a, 1));
        receiver.connect();
    } else if (step == "fail") {
        receiver.failToConnect();
    } else if (step == "resume") {
        receiver.resume();
    } else {
        receiver.disconnect();
    }
    settle();
    // Asked for again after settling, because the step may have started or ended a session. When
    // there is none, the device is recorded as null.
    const auto session = context.sessionManager().currentSession();
    m_trace.record("cast", { { "step", step }, { "device", session ? nlohmann::json(session->deviceFriendlyName()) : nlohmann::json() },
                               { "casting", ChromecastManager::sharedManager().appIsCasting() } });
    return std::nullopt;
}

std::optional<std::string> ScriptRunner::pageCall(const ScriptCommand& command)
{
    const auto& a = command.arguments;
    auto& overlay = Watchwith::sharedInstance();
    // Checked before the web view is used, so a call made too early in a script gives a readable
    // problem.
    if (!overlay.jsInterface())
        return std::string("page-call: no overlay page is running");
    // A name without a dot is taken as a member of the page's interface and gets
    // kWatchwithInterfaceName and a dot in front; a name with a dot is used as written.
    std::string function = a[0].text.find('.') == std::string::npos ? std::string(kWatchwithInterfaceName) + "." + a[0].text : a[0].text;
    // The one argument: a quoted word is a text, any other word a JSON value.
    nlohmann::json arguments = nlohmann::json::array();
    // A quoted "5" is passed as text and a plain 5 as a number; with no second word the function
    // is called with an empty argument list.
    if (a.size() > 1)
        arguments.push_back(a[1].quoted ? nlohmann::json(a[1].text) : nlohmann::json::parse(a[1].text, nullptr, false));
    auto result = overlay.webView()->callExportedFunction(function, arguments);
    if (!result.ok())
        return "page-call " + function + ": " + result.error().localizedDescription();
    m_trace.record("page-call", { { "function", function }, { "result", result.value() } });
    return std::nullopt;
}

} // namespace quillmere
