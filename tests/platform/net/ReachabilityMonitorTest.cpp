/*
 * Feeds hand-written Linux routing tables to the static status reader, then drives live monitors
 * through a static override and a run loop that the test pumps by hand. The table test writes its
 * files into a folder per case and passes that folder in, so it needs no loop. The fixture tests
 * set the override before start(), pump with runUntilIdle() and compare what the callback gathered
 * in reports; an expectation on reports therefore has to follow a pump.
 */
#include "platform/net/ReachabilityMonitor.h"

#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/RunLoop.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>

using net::ReachabilityMonitor;
using net::ReachabilityStatus;

namespace {

// The IPv4 table opens with this line of column names, as the kernel's own does. The IPv6 table
// has none, so its case strings begin with a route.
const char* kRouteHeader = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

TEST(ReachabilityMonitor, ReadsTheStatusFromTheRoutingTables)
{
    // In the Flags column, bit 1 means the route is up and bit 2 that it uses a gateway. So 0003
    // is a working default route, while 0002 names a gateway but is down and must not count.
    const struct {
        const char* name;
        // nullopt leaves the file unwritten, which differs from a table without a usable route:
        // the former gives Unknown when both files are missing, the latter NotReachable.
        std::optional<std::string> ipv4;
        std::optional<std::string> ipv6;
        ReachabilityStatus expected;
    } cases[] = {
        { "a default route on eth0", std::string(kRouteHeader) + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
                                         "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n",
            "", ReachabilityStatus::ReachableViaWiFi },
        { "only a subnet route", std::string(kRouteHeader) + "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n", "",
            ReachabilityStatus::NotReachable },
        { "a default route that is down", std::string(kRouteHeader) + "wlan0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n", "",
            ReachabilityStatus::NotReachable },
        { "a default route on loopback", std::string(kRouteHeader) + "lo\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n", "",
            ReachabilityStatus::NotReachable },
        { "an IPv6-only default route", std::string(kRouteHeader),
            "00000000000000000000000000000000 00 00000000000000000000000000000000 00 fd000000000000000000000000000001 00000400 00000002 00000000 00000003     eth0\n",
            ReachabilityStatus::ReachableViaWiFi },
        { "the IPv6 reject route on loopback", std::string(kRouteHeader),
            "00000000000000000000000000000000 00 00000000000000000000000000000000 00 00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n",
            ReachabilityStatus::NotReachable },
        { "no routing table to read", std::nullopt, std::nullopt, ReachabilityStatus::Unknown },
    };
    // Numbers the folders proc0 to proc6, so no case reads a table written for an earlier one. The
    // last case depends on this, as it must find neither file.
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto folder = qmtest::dataDirectory() / ("proc" + std::to_string(index++));
        std::filesystem::create_directories(folder);
        // The stream is a temporary, destroyed at the end of the statement, so the text is flushed
        // and the file closed before systemStatus() opens it.
        if (c.ipv4)
            std::ofstream(folder / "route") << *c.ipv4;
        if (c.ipv6)
            std::ofstream(folder / "ipv6_route") << *c.ipv6;
        EXPECT_EQ(ReachabilityMonitor::systemStatus(folder), c.expected);
    }
}

class ReachabilityMonitorTest : public ::testing::Test {
protected:
    // The override is static and outlives the test's monitor; left set, it would decide the status
    // seen by later tests.
    void TearDown() override { ReachabilityMonitor::setStatusOverride(std::nullopt); }

    fnd::testing::ManualRunLoop loop;
    std::vector<ReachabilityStatus> reports;
};

TEST_F(ReachabilityMonitorTest, ReportsTheStatusAfterStartThenEveryChangeOfTheOverrideOnTheMainQueue)
{
    ReachabilityMonitor::setStatusOverride(ReachabilityStatus::ReachableViaWiFi);
    ReachabilityMonitor monitor;
    monitor.setStatusCallback([&](ReachabilityStatus status) {
        EXPECT_TRUE(fnd::isMainThread());
        reports.push_back(status);
    });
    // The override is already in force, yet the monitor knows no status until it has been started.
    EXPECT_EQ(monitor.status(), ReachabilityStatus::Unknown);
    monitor.start();
    loop.runUntilIdle();
    EXPECT_EQ(reports, std::vector { ReachabilityStatus::ReachableViaWiFi });
    EXPECT_TRUE(monitor.isReachable());
    EXPECT_TRUE(monitor.isReachableViaWiFi());
    EXPECT_FALSE(monitor.isReachableViaWWAN());

    // Setting the same value twice must give one report, since the expected list below holds
    // ReachableViaWWAN once.
    ReachabilityMonitor::setStatusOverride(ReachabilityStatus::ReachableViaWWAN);
    ReachabilityMonitor::setStatusOverride(ReachabilityStatus::ReachableViaWWAN);
    loop.runUntilIdle();
    ReachabilityMonitor::setStatusOverride(ReachabilityStatus::NotReachable);
    loop.runUntilIdle();
    EXPECT_EQ(reports,
        (std::vector { ReachabilityStatus::ReachableViaWiFi, ReachabilityStatus::ReachableViaWWAN, ReachabilityStatus::NotReachable }));
    EXPECT_FALSE(monitor.isReachable());
}

TEST_F(ReachabilityMonitorTest, ARestartReportsTheCurrentStatusAgainAndAStoppedMonitorReportsNothing)
{
    ReachabilityMonitor::setStatusOverride(ReachabilityStatus::ReachableViaWiFi);
    ReachabilityMonitor monitor;
    monitor.setStatusCallback([&](ReachabilityStatus status) { reports.push_back(status); });
    monitor.start();
    monitor.start(); // already running: no second report
    loop.runUntilIdle();
    monitor.stop();
    monitor.start();
    loop.runUntilIdle();
    // Three start() calls give two reports: the second call finds the monitor running, while the
    // one after stop() reports again although the status has not changed.
    EXPECT_EQ(reports, (std::vector { ReachabilityStatus::ReachableViaWiFi, ReachabilityStatus::ReachableViaWiFi }));

    monitor.stop();
    ReachabilityMonitor::setStatusOverride(ReachabilityStatus::NotReachable);
    loop.runUntilIdle();
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_FALSE(monitor.isMonitoring());
}

TEST_F(ReachabilityMonitorTest, ClearingTheOverrideReturnsToTheSystemsStatus)
{
    ReachabilityMonitor::setStatusOverride(ReachabilityStatus::ReachableViaWWAN);
    ReachabilityMonitor monitor;
    monitor.setStatusCallback([&](ReachabilityStatus status) { reports.push_back(status); });
    monitor.start();
    loop.runUntilIdle();
    ReachabilityMonitor::setStatusOverride(std::nullopt);
    loop.runUntilIdle();
    ASSERT_EQ(reports.size(), 2u);
    // The host's real status is not known in advance, so the second report is compared with a
    // fresh reading. The size check before it keeps the index in range.
    EXPECT_EQ(reports[1], ReachabilityMonitor::systemStatus());
}

} // namespace
