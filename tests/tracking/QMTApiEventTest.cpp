/*
 * Checks the API event against an environment read from a property list. Each test writes its own
 * list through the fixture, which points the runner options at it and drops the cached
 * environment, then builds an event from one shared request report. The wire form, the archive
 * round trip and the handling of the environment name are compared from there.
 */
#include "TelemetryTestSupport.h"

#include "app/RunnerOptions.h"
#include "config/CRVNEnvironment.h"
#include "tests/support/TestEnvironment.h"
#include "tracking/QMTApiEvent.h"

#include <fstream>

namespace {

const nlohmann::json kRequestReport = {
    { "error_code", "000-0600-200" }, { "env", "caller's" }, { "service_type", "geo" },
    { "request_url", "https://utils.example.com/vp2/ws/utils/2021/geo/video/geolocation" },
    { "response_status", "200" }, { "response_duration", 182 }, { "response_size", 913 }, { "source", "app" },
};

class QMTApiEventTest : public TelemetryEventTest {
protected:
    // The shared environment is read once, on first use; each test leaves it to be read afresh
    // from the runner's default file.
    void TearDown() override
    {
        // The options go back to their defaults before the cached environment is dropped, so the
        // next read cannot pick up the list removed below. Removing a file that does not exist is
        // no error.
        quillmere::setCurrentRunnerOptions({});
        CRVNEnvironment::resetSharedEnvironmentForTesting();
        std::filesystem::remove(environmentPlist());
    }

    static std::filesystem::path environmentPlist() { return qmtest::dataDirectory() / "environment.plist"; }

    // Points the shared environment at a property list with this top-level content.
    static void useEnvironmentPlist(const std::string& entries)
    {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before anything reads it.
        std::ofstream(environmentPlist()) << R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>)" << entries << "</dict></plist>\n";
        quillmere::RunnerOptions options;
        options.environmentFile = environmentPlist();
        quillmere::setCurrentRunnerOptions(options);
        CRVNEnvironment::resetSharedEnvironmentForTesting();
    }
};

} // namespace

TEST_F(QMTApiEventTest, ApiEventCarriesTheRequestReportAndTheLowerCasedEnvironmentName)
{
    useEnvironmentPlist("<key>environment</key><string>Staging-QA</string>");
    QMTApiEvent event(source, kRequestReport);
    auto expected = baseKeys("api_event");
    expected.update(kRequestReport);
    expected["env"] = "staging-qa"; // never the caller's
    EXPECT_EQ(withoutId(event.toMutableDictionary().at("api_event")), expected);

    auto data = fnd::KeyedArchiver::archivedDataWithRootObject(event);
    auto restored = fnd::KeyedUnarchiver::unarchivedObjectOfClass<QMTApiEvent>(data);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->toMutableDictionary(), event.toMutableDictionary());
    fnd::KeyedArchiver coder;
    event.encodeWithCoder(coder);
    EXPECT_FALSE(coder.values().contains("eventCode")); // the API event has no code
}

TEST_F(QMTApiEventTest, AnEnvironmentWithoutANameSendsNoEnv)
{
    useEnvironmentPlist("");
    // The report still brings its own env, so a missing key shows that the caller's value is not
    // used as a fallback.
    auto inner = QMTApiEvent(source, kRequestReport).toMutableDictionary().at("api_event");
    EXPECT_FALSE(inner.contains("env"));
    EXPECT_EQ(inner.at("service_type"), "geo");
}
