/*
 * Checks how CRVNEnvironment turns a property list into sections of settings, and what its getters
 * give when a key, a section or the whole file cannot be used. Tests that name a fixture read it
 * through readEnvironmentDictionary and build an object of their own, which leaves the shared
 * environment alone. Tests of sharedEnvironment name the file in the runner's options instead, and
 * must do so before the first call, because the file is read once and then kept. Tests that care
 * about reports put a LogCapture in place before reading, since reading is what writes the log
 * lines.
 */
#include "config/CRVNEnvironment.h"

#include "app/RunnerOptions.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Only joins the path and does not look at the disk, so a name without a file is fine here: the
// missing-file test passes one on purpose.
std::filesystem::path fixture(std::string_view name)
{
    return std::filesystem::path(QM_TEST_DATA_DIR) / "config" / name;
}

// Builds a new object from the named file on each call, past the runner's options and the shared
// environment, so one test can compare several files.
CRVNEnvironment environmentFrom(std::string_view name)
{
    return CRVNEnvironment(CRVNEnvironment::readEnvironmentDictionary(fixture(name)));
}

// Collects the log's lines while it lives.
class LogCapture {
public:
    LogCapture()
    {
        // The sink holds a pointer to this object, so the capture must stay where it was made. The
        // line is copied into a string because a string_view does not keep its text alive.
        fnd::setLogSink([this](std::string_view line) { m_lines.emplace_back(line); });
    }
    // The sink has to go before m_lines does; a line logged afterwards would otherwise be written
    // into a destroyed vector.
    ~LogCapture() { fnd::setLogSink({}); }
    size_t countContaining(std::string_view text) const
    {
        size_t count = 0;
        // Counts lines, not occurrences: the comparison adds 1 or 0, so a line that holds the text
        // twice still adds 1.
        for (const auto& line : m_lines)
            count += line.find(text) != std::string::npos;
        return count;
    }

private:
    std::vector<std::string> m_lines;
};

// States what an environment without usable input looks like. For the text settings EXPECT_FALSE
// asks whether a value is present, so an empty string in place of no value would fail. The checks
// are EXPECTs so that one run shows every getter that differs.
void expectNoValues(const CRVNEnvironment& environment)
{
    EXPECT_FALSE(environment.environment());
    EXPECT_FALSE(environment.cmsInfo().apiVersion());
    EXPECT_FALSE(environment.cmsInfo().baseAPIURL());
    EXPECT_FALSE(environment.cmsInfo().herokuApiURL());
    EXPECT_FALSE(environment.adobeInfo().serviceProvider());
    EXPECT_FALSE(environment.featureManagement().isEndslateUnlocked());
    EXPECT_FALSE(environment.featureManagement().sslPinning());
    EXPECT_FALSE(environment.featureManagement().resumeWatchingMenu());
    EXPECT_FALSE(environment.nielsenInfo().sfCode());
    EXPECT_FALSE(environment.nielsenInfo().appName());
    EXPECT_FALSE(environment.nielsenInfo().appId());
    EXPECT_FALSE(environment.comScoreInfo().puValue());
    EXPECT_FALSE(environment.comScoreInfo().stValue());
    EXPECT_FALSE(environment.comScoreInfo().publisherSecretKey());
    EXPECT_FALSE(environment.comScoreInfo().customerC2());
    EXPECT_FALSE(environment.apptentiveInfo().apiKey());
    EXPECT_FALSE(environment.apptentiveInfo().appSignature());
    EXPECT_FALSE(environment.apptentiveInfo().appKey());
    EXPECT_FALSE(environment.apptentiveInfo().appId());
    EXPECT_FALSE(environment.tuneInfo().advertiserId());
    EXPECT_FALSE(environment.tuneInfo().conversionKey());
    EXPECT_FALSE(environment.appboyInfo().apiKey());
    EXPECT_FALSE(environment.amplitudeInfo().apiKey());
    EXPECT_FALSE(environment.telemetry().endpoint());
    EXPECT_FALSE(environment.telemetry().datamodel_version());
    EXPECT_FALSE(environment.telemetry().app_environment());
    EXPECT_FALSE(environment.firebase().filename());
    // Unlike the text settings above, the receiver id falls back to an empty string, so callers
    // compare it with "" and do not test for presence.
    EXPECT_EQ(environment.chromecastInfo().appReceiverId(), "");
}

// The shared environment is read once, on first use. Each test here starts with none read yet and
// leaves none behind, with the runner's options back at their defaults, so that the next use reads
// the file the test names, or the bundled one.
class CRVNEnvironmentTest : public ::testing::Test {
protected:
    // An earlier test in the same process may already have caused the shared environment to be
    // read, so it is dropped before the test as well as after it.
    void SetUp() override { CRVNEnvironment::resetSharedEnvironmentForTesting(); }
    void TearDown() override
    {
        // The options go back first and the reset follows, so the next use of the shared
        // environment reads anew with default options and not with this test's file.
        quillmere::setCurrentRunnerOptions({});
        CRVNEnvironment::resetSharedEnvironmentForTesting();
    }
};

} // namespace

// The expected texts differ from one another, so a getter that reads a neighbour's key is caught:
// appKey must give "fb-key", and "fb-api" would show that it took the key of apiKey. A new setting
// needs a value of its own in the fixture for the same reason.
TEST_F(CRVNEnvironmentTest, EveryRecordReadsItsOwnKeysFromThePropertyList)
{
    const auto environment = environmentFrom("environment-full.plist");
    EXPECT_EQ(environment.environment(), "fixture");
    EXPECT_EQ(environment.cmsInfo().apiVersion(), "v9");
    EXPECT_EQ(environment.cmsInfo().baseAPIURL(), "http://cms.fixture.test/api/");
    EXPECT_EQ(environment.cmsInfo().herokuApiURL(), "http://lookups.fixture.test/"); // from "herokuApiUrl"
    EXPECT_EQ(environment.adobeInfo().serviceProvider(), "FixtureProvider");
    EXPECT_EQ(environment.nielsenInfo().sfCode(), "nielsen-sf");
    EXPECT_EQ(environment.nielsenInfo().appName(), "nielsen-name");
    EXPECT_EQ(environment.nielsenInfo().appId(), "nielsen-id");
    EXPECT_EQ(environment.comScoreInfo().puValue(), "cs-pu");
    EXPECT_EQ(environment.comScoreInfo().stValue(), "cs-st");
    EXPECT_EQ(environment.comScoreInfo().publisherSecretKey(), "cs-secret");
    EXPECT_EQ(environment.comScoreInfo().customerC2(), "cs-c2");
    EXPECT_EQ(environment.apptentiveInfo().apiKey(), "fb-api");
    EXPECT_EQ(environment.apptentiveInfo().appSignature(), "fb-signature");
    EXPECT_EQ(environment.apptentiveInfo().appKey(), "fb-key");
    EXPECT_EQ(environment.apptentiveInfo().appId(), "fb-id"); // from "appID"
    EXPECT_EQ(environment.tuneInfo().advertiserId(), "tune-advertiser");
    EXPECT_EQ(environment.tuneInfo().conversionKey(), "tune-conversion");
    EXPECT_EQ(environment.appboyInfo().apiKey(), "engagement-key");
    EXPECT_EQ(environment.amplitudeInfo().apiKey(), "amplitude-token"); // from "amplitudeApiToken"
    EXPECT_EQ(environment.telemetry().endpoint(), "http://telemetry.fixture.test/events");
    EXPECT_EQ(environment.telemetry().datamodel_version(), "7.1");
    EXPECT_EQ(environment.telemetry().app_environment(), "qa");
    EXPECT_EQ(environment.firebase().filename(), "AnalyticsOptions"); // from "configFileName"
    EXPECT_EQ(environment.chromecastInfo().appReceiverId(), "RCV12345");
    // The pinning test of CRVNDataAccessManager loads this same fixture and needs this flag on, so
    // turning it off in the file breaks that test too.
    EXPECT_TRUE(environment.featureManagement().sslPinning());
    EXPECT_TRUE(environment.featureManagement().resumeWatchingMenu());
}

TEST_F(CRVNEnvironmentTest, TheEndSlateFlagIsTheLockedKeyAsItStands)
{
    // "isEndslateLocked" true turns the end slate on; false or missing keeps it off.
    EXPECT_TRUE(environmentFrom("environment-full.plist").featureManagement().isEndslateUnlocked());
    EXPECT_FALSE(environmentFrom("environment-wrong-types.plist").featureManagement().isEndslateUnlocked());
    EXPECT_FALSE(environmentFrom("environment-empty.plist").featureManagement().isEndslateUnlocked());
}

TEST_F(CRVNEnvironmentTest, AnEmptyOrMissingPropertyListLeavesEveryValueToItsFallback)
{
    LogCapture log;
    for (const char* name : { "environment-empty.plist", "no-such-environment.plist" }) {
        // The checks sit in a shared helper, so without the trace a failure would not tell which
        // of the two files caused it.
        SCOPED_TRACE(name);
        expectNoValues(environmentFrom(name));
    }
    EXPECT_EQ(log.countContaining("Environment"), 0u); // a missing environment is no fault worth a line
}

// A wrong kind is tried at the top level, for a whole section and for one value inside a section.
// The fallback must stay at that level: sfCode is lost while appName beside it is still read.
TEST_F(CRVNEnvironmentTest, ValuesOfTheWrongKindTakeTheFallbacksOfTheirOwnKeysOnly)
{
    const auto environment = environmentFrom("environment-wrong-types.plist");
    EXPECT_FALSE(environment.environment()); // a number
    EXPECT_EQ(environment.chromecastInfo().appReceiverId(), ""); // a number gives the empty string
    EXPECT_FALSE(environment.cmsInfo().baseAPIURL()); // the section is a string
    EXPECT_FALSE(environment.nielsenInfo().sfCode()); // a number
    EXPECT_EQ(environment.nielsenInfo().appName(), "kept"); // its neighbour is still read
    EXPECT_TRUE(environment.featureManagement().sslPinning()); // "YES" reads as true
    EXPECT_FALSE(environment.featureManagement().resumeWatchingMenu()); // an array reads as false
}

TEST_F(CRVNEnvironmentTest, ADamagedPropertyListIsReportedOnceAndReadAsMissing)
{
    LogCapture log;
    quillmere::RunnerOptions options;
    // Must be set before sharedEnvironment is first called below; once the environment has been
    // read, a new file name in the options has no effect until a reset.
    options.environmentFile = fixture("environment-damaged.plist");
    quillmere::setCurrentRunnerOptions(options);

    const auto& environment = CRVNEnvironment::sharedEnvironment();
    // This second call also serves the count at the end: had it read the file again, the damaged
    // file would be reported twice and the count would be 2.
    EXPECT_EQ(&CRVNEnvironment::sharedEnvironment(), &environment);
    expectNoValues(environment);
    EXPECT_EQ(log.countContaining("environment-damaged.plist"), 1u);
}

// Such a file differs from the damaged one in that its content is an array. It is read directly
// here, so one read must give exactly one line with the file's name.
TEST_F(CRVNEnvironmentTest, APropertyListWhoseTopIsNotADictionaryIsReportedAndReadAsMissing)
{
    LogCapture log;
    expectNoValues(environmentFrom("environment-array.plist"));
    EXPECT_EQ(log.countContaining("environment-array.plist"), 1u);
}

TEST_F(CRVNEnvironmentTest, TheSharedEnvironmentReadsTheRunnersEnvironmentFile)
{
    quillmere::RunnerOptions options;
    options.environmentFile = fixture("environment-full.plist");
    quillmere::setCurrentRunnerOptions(options);
    EXPECT_EQ(CRVNEnvironment::sharedEnvironment().environment(), "fixture");
}

TEST_F(CRVNEnvironmentTest, TheBundledEnvironmentFillsAllTwelveSections)
{
    LogCapture log;
    // Name and extension are passed apart, so this looks for environment.plist among the main
    // bundle's resources.
    const auto path = fnd::Bundle::mainBundle().pathForResource("environment", "plist");
    // An ASSERT, because the path is dereferenced next and the remaining checks mean nothing
    // without the file.
    ASSERT_TRUE(path);
    const CRVNEnvironment environment(CRVNEnvironment::readEnvironmentDictionary(*path));
    EXPECT_EQ(log.countContaining("Environment"), 0u);
    EXPECT_TRUE(environment.environment());
    EXPECT_TRUE(environment.cmsInfo().baseAPIURL());
    EXPECT_TRUE(environment.cmsInfo().herokuApiURL());
    EXPECT_TRUE(environment.nielsenInfo().appId());
    EXPECT_TRUE(environment.comScoreInfo().customerC2());
    EXPECT_FALSE(environment.comScoreInfo().publisherSecretKey()); // a secret: the deployment settings give it
    EXPECT_TRUE(environment.adobeInfo().serviceProvider());
    EXPECT_TRUE(environment.apptentiveInfo().appKey());
    EXPECT_TRUE(environment.featureManagement().isEndslateUnlocked());
    EXPECT_TRUE(environment.tuneInfo().advertiserId());
    EXPECT_TRUE(environment.appboyInfo().apiKey());
    EXPECT_TRUE(environment.amplitudeInfo().apiKey());
    // Presence says nothing for this setting, whose fallback is an empty string, so it is compared
    // with "" to show that the file fills it.
    EXPECT_NE(environment.chromecastInfo().appReceiverId(), "");
    EXPECT_TRUE(environment.firebase().filename());
    // The local services of the development run.
    EXPECT_EQ(environment.cmsInfo().baseAPIURL()->rfind("http://127.0.0.1:8701/", 0), 0u);
    // With a start position of 0, rfind can match only at the very beginning, so 0 means that the
    // address starts with this text and any other address gives npos. The path after the port is
    // left open.
    EXPECT_EQ(environment.telemetry().endpoint()->rfind("http://127.0.0.1:8703/", 0), 0u);
}
