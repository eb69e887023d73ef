// The local services program as scripts/run starts it: it writes its ports and the application's
// settings for them, serves on those ports, and ends cleanly on SIGTERM; bad options or a missing
// catalogue end it at once with the reason.
#include "tools/local_services/LocalServices.h"

#include "ProgramTestSupport.h"
#include "config/CRVNDeploymentSettings.h"
#include "config/CRVNEnvironment.h"
#include "platform/foundation/PropertyList.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <csignal>
#include <fstream>
#include <map>

namespace {

using programtest::Child;
using programtest::exitStatus;
using programtest::readLines;

// Starts the local services executable as a child process and judges it from outside, by its
// standard error, the files it writes and its exit status. The first test reads one announced line
// per service to know the child is up, checks those lines against the ports file, follows the
// ports into both property lists and a real HTTP request, and then sends SIGTERM. The second runs
// a table of argument lists that make the child end by itself. In both, standard error is read
// before the exit status is collected, so a wrong status can be shown with what the child told.
Child spawnProgram(const std::vector<std::string>& arguments)
{
    return programtest::spawnProgram(QM_LOCAL_SERVICES_PROGRAM, arguments);
}

TEST(LocalServicesProgramTest, WritesItsPortsAndSettingsServesAndStopsOnTerm)
{
    const auto folder = qmtest::dataDirectory() / "run";
    Child child = spawnProgram({ "--ports-file", (folder / "ports").string(), "--settings-dir", folder.string() });
    ASSERT_GT(child.pid, 0);
    // One line per service, once the ports file and the settings are written.
    const std::string told = readLines(child.standardError, qmlocal::kAllServices.size());

    std::map<std::string, int> ports;
    std::ifstream portsFile(folder / "ports");
    for (std::string line; std::getline(portsFile, line);) {
        const size_t equals = line.find('=');
        ASSERT_NE(equals, std::string::npos) << line;
        // For a line such as content=8081 the sign is at index 7, so the key is "content" and the
        // number starts at index 8.
        ports[line.substr(0, equals)] = std::stoi(line.substr(equals + 1));
    }
    // A name written twice would fold into one entry, so this asks for as many different names as
    // there are services. It also guards ports[name] below, which would quietly add a 0 for a name
    // the file lacks.
    ASSERT_EQ(ports.size(), qmlocal::kAllServices.size()) << told;
    for (qmlocal::Service service : qmlocal::kAllServices) {
        const std::string name(qmlocal::serviceName(service));
        EXPECT_NE(told.find(name + " on http://127.0.0.1:" + std::to_string(ports[name])), std::string::npos) << told;
    }

    auto environment = fnd::PropertyList::readFile(folder / "environment.plist");
    auto deployment = fnd::PropertyList::readFile(folder / "deployment.plist");
    ASSERT_TRUE(environment.ok() && deployment.ok());
    EXPECT_EQ(CRVNEnvironment(environment.value()).cmsInfo().herokuApiURL(), "http://127.0.0.1:" + std::to_string(ports["content"]) + "/");
    // The lookup handed in finds nothing for whatever name it is asked, so the address checked
    // next has to come from the property list.
    CRVNDeploymentSettings settings(deployment.value(), [](std::string_view) { return std::optional<std::string>(); });
    EXPECT_EQ(settings.videoPlatformUtilitiesURL(), "http://127.0.0.1:" + std::to_string(ports["video_platform"]));

    httplib::Client content("127.0.0.1", ports["content"]);
    auto reply = content.Get("/api/search-index.json");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);

    // Left unhandled, SIGTERM would end the process by signal; the 0 expected below asks for an
    // ordinary return after it.
    kill(child.pid, SIGTERM);
    EXPECT_EQ(exitStatus(child.pid), 0);
    close(child.standardError);
}

TEST(LocalServicesProgramTest, BadOptionsAndAMissingCatalogueEndItWithTheReason)
{
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string told;
    };
    // Status 2 stands for an argument that was refused and 1 for a start that failed although the
    // arguments were well formed.
    const std::vector<Case> cases {
        { { "--port", "weather=8080" }, 2, "--port takes SERVICE=PORT" },
        { { "--port", "content=99999" }, 2, "--port takes SERVICE=PORT" },
        { { "--ports-file" }, 2, "--ports-file needs a value" },
        { { "--colour" }, 2, "unknown argument --colour" },
        { { "--time-of-day", "8:45" }, 2, "--time-of-day takes a time HH:MM" },
        { { "--time-of-day", "24:00" }, 2, "--time-of-day takes a time HH:MM" },
        { { "--date", "2026-02-30" }, 2, "--date takes a day YYYY-MM-DD" },
        { { "--date", "15.01.2026" }, 2, "--date takes a day YYYY-MM-DD" },
        { { "--catalogue", (qmtest::dataDirectory() / "nothing").string() }, 1, "no catalogue.json in" },
    };
    for (const auto& test : cases) {
        Child child = spawnProgram(test.arguments);
        ASSERT_GT(child.pid, 0);
        const std::string told = readLines(child.standardError, 1000);
        EXPECT_EQ(exitStatus(child.pid), test.status) << told;
        EXPECT_NE(told.find(test.told), std::string::npos) << told;
        close(child.standardError);
    }
}

} // namespace
