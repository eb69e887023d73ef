// scripts/run as a person uses it: two runs started side by side in one checkout (the phone and the
// tablet) build one after the other, never at once in the same build folder. The build and the
// application are stand-ins here, so that what is checked is the script's own order of steps.
#include "ProgramTestSupport.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using programtest::Child;
using programtest::exitStatus;
using programtest::readLines;

const std::filesystem::path kSource = QM_SOURCE_DIR;

void writeProgram(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

std::string fileText(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(RunScriptTest, ASecondRunWaitsForTheFirstRunsBuildAndThenStarts)
{
    // A checkout holding the real scripts/run, a bootstrap with nothing to install, and a built
    // application that only answers --help.
    const auto checkout = qmtest::dataDirectory() / "checkout";
    std::filesystem::create_directories(checkout / "scripts");
    std::filesystem::copy_file(kSource / "scripts" / "run", checkout / "scripts" / "run");
    writeProgram(checkout / "scripts" / "bootstrap", "#!/bin/sh\nexit 0\n");
    writeProgram(checkout / "build" / "quillmere", "#!/bin/sh\nexit 0\n");
    // A cmake whose first build holds until the test opens its gate; every build writes its start
    // and end in a log.
    const auto tools = qmtest::dataDirectory() / "tools";
    const auto log = qmtest::dataDirectory() / "builds.log";
    const auto gate = qmtest::dataDirectory() / "gate";
    ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
    writeProgram(tools / "cmake",
        "#!/bin/sh\n"
        "[ \"$1\" = --build ] || exit 0\n"
        "echo start >> '" + log.string() + "'\n"
        "echo building\n"
        "if mkdir '" + (tools / "held").string() + "' 2>/dev/null; then cat '" + gate.string() + "' >/dev/null; fi\n"
        "echo end >> '" + log.string() + "'\n");
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    setenv("PATH", (tools.string() + ":" + path).c_str(), 1);

    Child first = programtest::spawnProgram((checkout / "scripts" / "run").string(), { "--help" });
    ASSERT_GT(first.pid, 0);
    // The first run is building (and holds the build).
    EXPECT_EQ(readLines(first.standardError, 1), "building\n");
    Child second = programtest::spawnProgram((checkout / "scripts" / "run").string(), { "--help" });
    ASSERT_GT(second.pid, 0);
    // The second says it waits, before it builds anything.
    const std::string told = readLines(second.standardError, 1);
    EXPECT_NE(told.find("scripts/run: waiting for another run's build"), std::string::npos) << told;

    // The first build ends; the second then builds, and both runs start.
    std::ofstream(gate) << "go\n";
    EXPECT_EQ(readLines(second.standardError, 1), "building\n");
    EXPECT_EQ(exitStatus(first.pid), 0);
    EXPECT_EQ(exitStatus(second.pid), 0);
    close(first.standardError);
    close(second.standardError);
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(fileText(log), "start\nend\nstart\nend\n");
}

} // namespace
