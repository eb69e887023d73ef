/*
 * Runs fnd::UserDefaults against real files in the Preferences folder. Tests set values through
 * the standard defaults or a named suite, then call resetForTesting to drop the shared instances,
 * so that the next lookup has to read the JSON file again. Others hold a ManualRunLoop to decide
 * when deferred writes happen, or plant a broken file before a suite is first opened. Files
 * outlive a reset, so tests that look at a whole suite use a suite name of their own.
 */
#include "platform/foundation/Log.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/DataDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::filesystem::path preferences() { return fnd::applicationDataDirectory() / "Preferences"; }

// A file that cannot be opened reads as empty text rather than throwing, so a missing kept copy
// shows up as a mismatch of contents.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

void writeFile(const std::filesystem::path& path, std::string_view contents)
{
    // An ofstream does not create folders. The temporary stream below closes at the end of its
    // statement, so the text is on disk before a suite opens it.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << contents;
}

class UserDefaultsTest : public ::testing::Test {
protected:
    // Instances are shared across the process; without this a later test could be handed one that
    // still holds values in memory.
    void TearDown() override { fnd::UserDefaults::resetForTesting(); }
};

TEST_F(UserDefaultsTest, EveryKindOfValueSurvivesARestart)
{
    // 0xFF and 0x80 are not valid UTF-8 here, so these bytes cannot pass through JSON as a plain
    // string.
    const std::vector<uint8_t> bytes { 0, 1, 2, 0xFF, 0x80 };
    // A quarter second is exact in binary, which lets the date be compared with == after the round
    // trip.
    const auto date = fnd::Date::dateWithTimeIntervalSince1970(1700000000.25);
    {
        auto& defaults = fnd::UserDefaults::standardUserDefaults();
        defaults.setInteger(-42, "integer");
        // This is 2^53 + 1, which a double cannot hold: a detour through one would come back as
        // 9007199254740992.
        defaults.setInteger(9007199254740993LL, "large");
        defaults.setBool(true, "bool");
        defaults.setDouble(2.5, "double");
        defaults.setString("caf\xC3\xA9", "string");
        defaults.setData(bytes, "data");
        defaults.setDate(date, "date");
        defaults.setObject({ { "list", { 1, "two", nullptr } }, { "when", fnd::PropertyList::makeDate(date) } }, "dictionary");
        defaults.setObject(nlohmann::json::array({ 1, 2 }), "array");
        auto suite = fnd::UserDefaults::suiteNamed("exampleSuite");
        suite->setString("in the suite", "string");
    }
    // This test neither calls synchronize nor turns a loop, so the values must be on disk by the
    // time this call returns.
    fnd::UserDefaults::resetForTesting(); // a new process reading the same folder

    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    EXPECT_EQ(defaults.integerForKey("integer"), -42);
    EXPECT_EQ(defaults.integerForKey("large"), 9007199254740993LL);
    EXPECT_TRUE(defaults.boolForKey("bool"));
    EXPECT_EQ(defaults.doubleForKey("double"), 2.5);
    EXPECT_EQ(defaults.stringForKey("string"), "caf\xC3\xA9");
    EXPECT_EQ(defaults.dataForKey("data"), bytes);
    EXPECT_EQ(defaults.dateForKey("date"), date);
    auto dictionary = defaults.dictionaryForKey("dictionary");
    ASSERT_TRUE(dictionary);
    EXPECT_EQ((*dictionary)["list"], nlohmann::json::array({ 1, "two", nullptr }));
    EXPECT_EQ(fnd::PropertyList::dateValue((*dictionary)["when"]), date);
    EXPECT_EQ(defaults.arrayForKey("array"), nlohmann::json::array({ 1, 2 }));

    auto suite = fnd::UserDefaults::suiteNamed("exampleSuite");
    EXPECT_EQ(suite->stringForKey("string"), "in the suite");
    // Both stores hold a key named "string"; a count of one shows that the suite lists none of the
    // standard defaults' keys.
    EXPECT_EQ(suite->dictionaryRepresentation().size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(preferences() / "standard.json"));
    EXPECT_TRUE(std::filesystem::exists(preferences() / "exampleSuite.json"));
}

TEST_F(UserDefaultsTest, ChangesAreWrittenOnTheNextTurnOfTheMainLoopWithoutSynchronize)
{
    fnd::testing::ManualRunLoop loop;
    auto suite = fnd::UserDefaults::suiteNamed("coalesced");
    suite->setInteger(1, "a");
    suite->setInteger(2, "b");
    // Two changes are pending and the loop has not turned yet, so no file may exist; one run of
    // the loop then has to write both.
    EXPECT_FALSE(std::filesystem::exists(suite->filePath()));
    loop.runUntilIdle();
    auto document = nlohmann::json::parse(readFile(suite->filePath()));
    EXPECT_EQ(document["format"], "QuillmereUserDefaults");
    EXPECT_EQ(document["version"], 1);
    EXPECT_EQ(document["values"], (nlohmann::json { { "a", 1 }, { "b", 2 } }));
    EXPECT_FALSE(std::filesystem::exists(suite->filePath().string() + ".tmp"));

    suite->removeObjectForKey("a");
    // The loop is not run again: synchronize itself has to bring the removal to disk before it
    // returns.
    EXPECT_TRUE(suite->synchronize());
    EXPECT_EQ(nlohmann::json::parse(readFile(suite->filePath()))["values"], (nlohmann::json { { "b", 2 } }));
}

TEST_F(UserDefaultsTest, DamagedFileIsKeptBesideAndTheSuiteStartsEmpty)
{
    std::vector<std::string> logged;
    fnd::setLogSink([&](std::string_view line) { logged.emplace_back(line); });
    const auto path = preferences() / "damaged.json";
    const std::string cases[] = {
        "{\"format\": \"QuillmereUserDefaults\", \"version\": 1, \"values\": {\"a\": ", // cut short
        "[1, 2, 3]",
        "{\"format\": \"QuillmereUserDefaults\", \"version\": 99, \"values\": {}}",
        "{\"format\": \"QuillmereUserDefaults\", \"version\": 1, \"values\": 5}",
    };
    int attempt = 0;
    for (const auto& contents : cases) {
        SCOPED_TRACE(contents);
        ++attempt;
        writeFile(path, contents);
        auto suite = fnd::UserDefaults::suiteNamed("damaged");
        EXPECT_TRUE(suite->dictionaryRepresentation().empty());
        // The first copy is damaged.json.damaged and the second damaged.json.damaged-2, so an
        // earlier copy is not overwritten. The numbering counts on a folder that holds no such
        // copies when the test starts.
        auto kept = path.string() + (attempt == 1 ? ".damaged" : ".damaged-" + std::to_string(attempt));
        EXPECT_EQ(readFile(kept), contents);
        // One line for each damaged file: had reopening the repaired suite in the previous round
        // logged anything, the count would be ahead of the attempt.
        ASSERT_EQ(logged.size(), static_cast<size_t>(attempt));
        EXPECT_NE(logged.back().find(kept), std::string::npos) << logged.back();

        // The suite works normally from then on.
        suite->setString("fresh", "key");
        // The first reset makes the lookup read "fresh" from the file. The second drops that
        // instance, or the next round would get it back and not look at the newly planted
        // contents.
        fnd::UserDefaults::resetForTesting();
        EXPECT_EQ(fnd::UserDefaults::suiteNamed("damaged")->stringForKey("key"), "fresh");
        fnd::UserDefaults::resetForTesting();
    }
    fnd::setLogSink({});
}

TEST_F(UserDefaultsTest, TypedGettersConvertAsFoundationDoes)
{
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    struct Case {
        const char* name;
        nlohmann::json value;
        long long integer;
        bool boolean;
        double real;
        std::optional<std::string> string;
    };
    // Text is read as a number from its start, past leading spaces, up to the first character that
    // does not fit: "  -7 apples" gives -7 and "2.5x" gives 2 or 2.5. "YES" is true although its
    // number is 0. Reals are cut towards zero, so -3.75 gives -3, not -4. The huge text stops at
    // the largest long long while the double keeps 1e20. Arrays and dictionaries give 0, false and
    // no string.
    const Case cases[] = {
        { "integer text", "12", 12, true, 12, "12" },
        { "padded signed text", "  -7 apples", -7, true, -7, "  -7 apples" },
        { "YES", "YES", 0, true, 0, "YES" },
        { "no", "no", 0, false, 0, "no" },
        { "zeros then a digit", "007", 7, true, 7, "007" },
        { "zero text", "0", 0, false, 0, "0" },
        { "real text", "2.5x", 2, true, 2.5, "2.5x" },
        { "integer", 5, 5, true, 5, "5" },
        { "real", 3.75, 3, true, 3.75, "3.75" },
        { "negative real", -3.75, -3, true, -3.75, "-3.75" },
        { "true", true, 1, true, 1, "1" },
        { "false", false, 0, false, 0, "0" },
        { "huge text", "99999999999999999999", std::numeric_limits<long long>::max(), true, 1e20, "99999999999999999999" },
        { "array", nlohmann::json::array({ 1 }), 0, false, 0, std::nullopt },
        { "dictionary", { { "a", 1 } }, 0, false, 0, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        defaults.setObject(c.value, "key");
        EXPECT_EQ(defaults.integerForKey("key"), c.integer);
        EXPECT_EQ(defaults.boolForKey("key"), c.boolean);
        EXPECT_DOUBLE_EQ(defaults.doubleForKey("key"), c.real);
        EXPECT_EQ(defaults.stringForKey("key"), c.string);
        // Data and dates are not converted from other kinds: even text yields nothing here.
        EXPECT_FALSE(defaults.dataForKey("key"));
        EXPECT_FALSE(defaults.dateForKey("key"));
    }

    // A missing key reads as 0 or false through the number getters, but as an empty optional
    // through the string and object getters, which can tell absence from a stored zero.
    defaults.removeObjectForKey("key");
    EXPECT_EQ(defaults.integerForKey("key"), 0);
    EXPECT_FALSE(defaults.boolForKey("key"));
    EXPECT_EQ(defaults.doubleForKey("key"), 0);
    EXPECT_FALSE(defaults.stringForKey("key"));
    EXPECT_FALSE(defaults.objectForKey("key"));

    // Dates and data are not dictionaries.
    defaults.setDate(fnd::Date::dateWithTimeIntervalSince1970(1), "date");
    EXPECT_FALSE(defaults.dictionaryForKey("date"));
    EXPECT_EQ(defaults.objectForKey("date"), fnd::PropertyList::makeDate(fnd::Date::dateWithTimeIntervalSince1970(1)));
}

TEST_F(UserDefaultsTest, SettingNullRemovesAndDictionaryRepresentationListsEveryKey)
{
    auto suite = fnd::UserDefaults::suiteNamed("representation");
    suite->setInteger(1, "one");
    suite->setString("two", "two");
    // Null takes out the key set two lines above, so it is gone from the listing instead of
    // appearing there with a null value.
    suite->setObject(nullptr, "one");
    EXPECT_EQ(suite->dictionaryRepresentation(), (nlohmann::json { { "two", "two" } }));
}

TEST_F(UserDefaultsTest, OneSharedInstancePerSuiteWhoseFileStaysInThePreferencesFolder)
{
    EXPECT_EQ(fnd::UserDefaults::suiteNamed("same"), fnd::UserDefaults::suiteNamed("same"));
    EXPECT_EQ(fnd::UserDefaults::suiteNamed("").get(), &fnd::UserDefaults::standardUserDefaults());
    // The standard defaults are stored in standard.json, so this name has to lead to the same
    // instance; two instances would write over each other's file.
    EXPECT_EQ(fnd::UserDefaults::suiteNamed("standard").get(), &fnd::UserDefaults::standardUserDefaults());

    struct Case {
        const char* name;
        const char* file;
    };
    // A leading dot, slashes and spaces are percent-encoded, while later dots stay. "../escape/up"
    // becomes the single file name "%2E.%2Fescape%2Fup.json", which cannot climb out of the
    // folder.
    const Case cases[] = {
        { "com.example.app", "com.example.app.json" },
        { "../escape/up", "%2E.%2Fescape%2Fup.json" },
        { ".hidden", "%2Ehidden.json" },
        { "a b", "a%20b.json" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fnd::UserDefaults::suiteNamed(c.name)->filePath(), preferences() / c.file);
    }
}

TEST_F(UserDefaultsTest, WorkerThreadsWriteConcurrentlyWithoutLosingChanges)
{
    fnd::testing::ManualRunLoop loop;
    auto suite = fnd::UserDefaults::suiteNamed("threads");
    std::vector<std::thread> threads;
    // Each worker captures its own copy of the suite handle and writes keys no other worker uses,
    // "t0-0" to "t3-49", so a missing key means a lost change and not an overwritten one.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([suite, t] {
            for (int i = 0; i < 50; ++i) {
                suite->setInteger(i, "t" + std::to_string(t) + "-" + std::to_string(i));
                // True for i = 0, 10, 20, 30 and 40: five synchronous writes a worker, competing
                // with the other workers' changes and the loop's own writes.
                if (i % 10 == 0)
                    (void)suite->synchronize();
            }
        });
    loop.runUntilIdle(); // coalesced writes from the main loop run while the workers write
    for (auto& thread : threads)
        thread.join();
    fnd::UserDefaults::resetForTesting();
    // 4 workers times 50 keys, counted after the reset and so from what reached the file.
    EXPECT_EQ(fnd::UserDefaults::suiteNamed("threads")->dictionaryRepresentation().size(), 200u);
}

} // namespace
