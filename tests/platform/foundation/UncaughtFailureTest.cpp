#include "platform/foundation/UncaughtFailure.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <stdexcept>
#include <thread>

namespace quillmere_test {

struct ScheduleCorrupted : std::runtime_error {
    ScheduleCorrupted() : std::runtime_error("the schedule lost its rows") {}
};

// Writes what the handler received to stderr, where the death test reads it.
void installReportingHandler()
{
    fnd::setUncaughtExceptionHandler([](const std::string& name, const std::string& reason, std::vector<std::string> stack) {
        std::fprintf(stderr, "handled name=[%s] reason=[%s] frames=%s\n", name.c_str(), reason.c_str(),
            stack.empty() ? "none" : "some");
        for (const auto& frame : stack)
            std::fprintf(stderr, "  %s\n", frame.c_str());
    });
}

[[noreturn]] void failDeepInside() { throw ScheduleCorrupted(); }

// GoogleTest catches what a death-test statement throws, so the failures happen on a thread of
// their own, where nothing catches them.
template<typename Body>
void onAnotherThread(Body body)
{
    std::thread(body).join();
}

} // namespace quillmere_test

class UncaughtFailureTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(UncaughtFailureTest, AnUncaughtExceptionReachesTheHandlerWithItsTypeReasonAndCallStackBeforeTheProcessEnds)
{
    EXPECT_DEATH(
        {
            quillmere_test::installReportingHandler();
            quillmere_test::onAnotherThread([] { quillmere_test::failDeepInside(); });
        },
        R"(handled name=\[quillmere_test::ScheduleCorrupted\] reason=\[the schedule lost its rows\] frames=some.*quillmere_test::failDeepInside\(\))");
}

TEST_F(UncaughtFailureTest, AnExceptionOfAnyTypeIsReportedByItsTypeName)
{
    EXPECT_DEATH(
        {
            quillmere_test::installReportingHandler();
            quillmere_test::onAnotherThread([] { throw 42; });
        },
        R"(handled name=\[int\] reason=\[\] frames=some)");
}

TEST_F(UncaughtFailureTest, TerminateWithoutAnExceptionIsReportedToo)
{
    EXPECT_DEATH(
        {
            quillmere_test::installReportingHandler();
            std::terminate();
        },
        R"(handled name=\[std::terminate\] reason=\[terminate called without an active exception\] frames=some)");
}

TEST_F(UncaughtFailureTest, AHandlerThatThrowsStillEndsTheProcess)
{
    EXPECT_DEATH(
        {
            fnd::setUncaughtExceptionHandler([](const std::string&, const std::string&, std::vector<std::string>) {
                std::fprintf(stderr, "handler ran\n");
                throw std::logic_error("handler failed");
            });
            quillmere_test::onAnotherThread([] { throw std::runtime_error("first"); });
        },
        "handler ran");
}

TEST_F(UncaughtFailureTest, CallStackSymbolsNameTheCallersFrames)
{
    auto stack = fnd::callStackSymbols();
    ASSERT_FALSE(stack.empty());
    bool gtestFrame = false;
    for (const auto& frame : stack)
        gtestFrame = gtestFrame || frame.find("testing::") != std::string::npos;
    EXPECT_TRUE(gtestFrame) << stack.front(); // GoogleTest's frames, demangled
}

// The frames leave the process in error reports: they name modules by file name and give offsets
// into them, never the folders of the installation or the addresses the process was loaded at.
TEST_F(UncaughtFailureTest, CallStackSymbolsCarryFileNamesAndModuleOffsetsOnly)
{
    const auto executable = std::filesystem::read_symlink("/proc/self/exe");
    Dl_info self {};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&quillmere_test::installReportingHandler), &self), 0);
    char loadAddress[32];
    std::snprintf(loadAddress, sizeof loadAddress, "%p", self.dli_fbase);

    const std::regex form(R"(^\?$|^[^/ ()]+(\(.*\+0x[0-9a-f]+\))? \[\+0x[0-9a-f]+\]$)"); // "?": no module known
    bool ownFrame = false;
    for (const auto& frame : fnd::callStackSymbols()) {
        SCOPED_TRACE(frame);
        EXPECT_TRUE(std::regex_match(frame, form));
        EXPECT_EQ(frame.find(executable.parent_path().string()), std::string::npos);
        EXPECT_EQ(frame.find(loadAddress), std::string::npos);
        ownFrame = ownFrame || frame.starts_with(executable.filename().string() + "(");
    }
    EXPECT_TRUE(ownFrame); // the test program's own frames, by its file name
}
