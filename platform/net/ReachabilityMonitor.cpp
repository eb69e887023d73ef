/*
 * Turns the kernel's routing tables into a reachability status and reports it to running monitors
 * through the main run loop. One detached thread compares the system status between wake-ups and
 * calls notifyAll(), which posts a report per running monitor; start() and setStatusOverride() end
 * in the same deliver(). A report decides when it runs, not when it is posted, whether it still
 * counts, by checking the monitor's State under its mutex. The registry mutex and a State's mutex
 * are never held together, so they need no locking order.
 */
#include "platform/net/ReachabilityMonitor.h"

#include "platform/foundation/RunLoop.h"

#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace net {

// Owned jointly by the monitor and its posted reports, so a report that runs after the monitor is
// destroyed still finds valid memory, with monitoring already false.
struct ReachabilityMonitor::State {
    std::mutex mutex;
    StatusCallback callback;
    ReachabilityStatus status = ReachabilityStatus::Unknown;
    bool monitoring = false;
    // Tells reports of an earlier start apart from those of the current one.
    uint64_t generation = 0;
};

namespace {

// Guards both g_monitors and g_override.
std::mutex g_registryMutex;
std::vector<std::weak_ptr<ReachabilityMonitor::State>> g_monitors;
std::optional<ReachabilityStatus> g_override;

// Delivers a status on the main queue: every report after a start, afterwards only changes.
void deliver(const std::shared_ptr<ReachabilityMonitor::State>& state, uint64_t generation, bool isStartReport)
{
    fnd::RunLoop::main().post([state, generation, isStartReport] {
        // Read when the report runs, so after several quick changes the first report carries the
        // latest status and the others find nothing new. It stays outside the State lock because
        // it takes the registry mutex and reads files.
        auto status = ReachabilityMonitor::currentStatus();
        ReachabilityMonitor::StatusCallback callback;
        {
            std::lock_guard lock(state->mutex);
            // The flag alone would let an old report through after a restart. Start makes the
            // generation 1, stop 2, the next start 3, so a report posted with 1 is dropped.
            if (!state->monitoring || state->generation != generation)
                return;
            if (!isStartReport && state->status == status)
                return;
            // Stored before the callback runs, so status() called from inside it returns the new
            // value.
            state->status = status;
            callback = state->callback;
        }
        // Called with the mutex released: the callback may use start(), stop() or status(), which
        // would deadlock on this non-recursive mutex otherwise.
        if (callback)
            callback(status);
    });
}

void notifyAll()
{
    // Strong references keep each State alive once the registry lock is released.
    std::vector<std::shared_ptr<ReachabilityMonitor::State>> running;
    {
        std::lock_guard lock(g_registryMutex);
        for (auto& weak : g_monitors) {
            if (auto state = weak.lock())
                running.push_back(std::move(state));
        }
    }
    for (auto& state : running) {
        uint64_t generation;
        {
            std::lock_guard lock(state->mutex);
            if (!state->monitoring)
                continue;
            generation = state->generation;
        }
        deliver(state, generation, /*isStartReport=*/false);
    }
}

// One thread for the process: wakes on routing changes (netlink) or every few seconds, and asks
// the monitors to re-check when the system's status changed.
void ensureWatcher()
{
    static std::once_flag once;
    std::call_once(once, [] {
        std::thread([] {
            int sock = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
            if (sock >= 0) {
                sockaddr_nl address {};
                address.nl_family = AF_NETLINK;
                address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
                if (::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                    ::close(sock);
                    sock = -1;
                }
            }
            // Taken after the bind, so a route change from here on leaves a message in the socket
            // and wakes the poll.
            auto last = ReachabilityMonitor::systemStatus();
            while (true) {
                if (sock >= 0) {
                    pollfd descriptor { sock, POLLIN, 0 };
                    // The five-second time-out makes the tables be read again even when no message
                    // arrives.
                    if (::poll(&descriptor, 1, 5000) > 0) {
                        char buffer[8192];
                        // Messages are discarded, as they only signal that something changed.
                        // MSG_DONTWAIT ends the loop once the queue is empty instead of blocking.
                        while (::recv(sock, buffer, sizeof buffer, MSG_DONTWAIT) > 0) { }
                    }
                } else {
                    std::this_thread::sleep_for(std::chrono::seconds(5));
                }
                auto now = ReachabilityMonitor::systemStatus();
                // Compares system status only. While an override is set, the reports still go out,
                // but deliver() reads the forced value and finds no change.
                if (now != last) {
                    last = now;
                    notifyAll();
                }
            }
        }).detach();
    });
}

// Sets readable once the file opens and otherwise leaves it untouched, so the caller can share one
// flag between both tables.
bool hasIPv4DefaultRoute(const std::filesystem::path& file, bool& readable)
{
    std::ifstream in(file);
    if (!in)
        return false;
    readable = true;
    std::string line;
    std::getline(in, line); // header
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string interface, destination, gateway, flags, refCount, use, metric, mask;
        if (!(fields >> interface >> destination >> gateway >> flags >> refCount >> use >> metric >> mask))
            continue;
        unsigned long flagBits = std::strtoul(flags.c_str(), nullptr, 16);
        if (interface != "lo" && destination == "00000000" && mask == "00000000" && (flagBits & 0x1))
            return true;
    }
    return false;
}

bool hasIPv6DefaultRoute(const std::filesystem::path& file, bool& readable)
{
    std::ifstream in(file);
    if (!in)
        return false;
    readable = true;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string destination, prefix, source, sourcePrefix, nextHop, metric, refCount, use, flags, interface;
        if (!(fields >> destination >> prefix >> source >> sourcePrefix >> nextHop >> metric >> refCount >> use >> flags >> interface))
            continue;
        unsigned long flagBits = std::strtoul(flags.c_str(), nullptr, 16);
        bool up = flagBits & 0x1;
        bool reject = flagBits & 0x200;
        // The address is printed as 32 hex digits without colons, so 32 zeros with prefix 00 mean
        // ::/0. Reject routes are excluded because they refuse traffic although they are up.
        if (interface != "lo" && destination == std::string(32, '0') && prefix == "00" && up && !reject)
            return true;
    }
    return false;
}

} // namespace

ReachabilityMonitor& ReachabilityMonitor::shared()
{
    // Never deleted, so no destructor runs for it at exit.
    static auto* monitor = new ReachabilityMonitor;
    return *monitor;
}

ReachabilityMonitor::ReachabilityMonitor()
    : m_state(std::make_shared<State>())
{
    std::lock_guard lock(g_registryMutex);
    std::erase_if(g_monitors, [](const auto& weak) { return weak.expired(); });
    g_monitors.push_back(m_state);
}

ReachabilityMonitor::~ReachabilityMonitor()
{
    stop();
    std::lock_guard lock(g_registryMutex);
    // Runs after stop() has released the State's mutex. Expired entries of other monitors are
    // swept out too.
    std::erase_if(g_monitors, [&](const auto& weak) { return weak.expired() || weak.lock() == m_state; });
}

void ReachabilityMonitor::setStatusCallback(StatusCallback callback)
{
    std::lock_guard lock(m_state->mutex);
    // Reports pick up the callback when they run, so one already posted goes to the new callback.
    m_state->callback = std::move(callback);
}

void ReachabilityMonitor::start()
{
    uint64_t generation;
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->monitoring)
            return;
        m_state->monitoring = true;
        generation = ++m_state->generation;
    }
    ensureWatcher();
    deliver(m_state, generation, /*isStartReport=*/true);
}

void ReachabilityMonitor::stop()
{
    std::lock_guard lock(m_state->mutex);
    m_state->monitoring = false;
    ++m_state->generation;
}

bool ReachabilityMonitor::isMonitoring() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->monitoring;
}

ReachabilityStatus ReachabilityMonitor::status() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->status;
}

bool ReachabilityMonitor::isReachable() const { return isReachableViaWiFi() || isReachableViaWWAN(); }
bool ReachabilityMonitor::isReachableViaWiFi() const { return status() == ReachabilityStatus::ReachableViaWiFi; }
bool ReachabilityMonitor::isReachableViaWWAN() const { return status() == ReachabilityStatus::ReachableViaWWAN; }

void ReachabilityMonitor::setStatusOverride(std::optional<ReachabilityStatus> status)
{
    {
        std::lock_guard lock(g_registryMutex);
        g_override = status;
    }
    // Called after the lock is released, because notifyAll() takes the same mutex.
    notifyAll();
}

std::optional<ReachabilityStatus> ReachabilityMonitor::statusOverride()
{
    std::lock_guard lock(g_registryMutex);
    return g_override;
}

ReachabilityStatus ReachabilityMonitor::systemStatus(const std::filesystem::path& procNet)
{
    bool readable = false;
    if (hasIPv4DefaultRoute(procNet / "route", readable) || hasIPv6DefaultRoute(procNet / "ipv6_route", readable))
        return ReachabilityStatus::ReachableViaWiFi;
    // One readable table is enough to conclude NotReachable; Unknown needs both to fail to open.
    return readable ? ReachabilityStatus::NotReachable : ReachabilityStatus::Unknown;
}

ReachabilityStatus ReachabilityMonitor::currentStatus()
{
    if (auto forced = statusOverride())
        return *forced;
    return systemStatus();
}

} // namespace net
