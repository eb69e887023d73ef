// Watches whether the network can be reached and how: -1 undetermined, 0 not reachable,
// 1 reachable over a cellular network, 2 reachable over Wi-Fi. After start() the status callback
// gets the current status promptly (on the main queue), then every change until stop().
//
// On Linux the status comes from the routing table: a default route that is up on an interface
// other than loopback (IPv4 /proc/net/route or IPv6 /proc/net/ipv6_route) counts as Wi-Fi; none
// counts as not reachable; an unreadable table leaves the status undetermined. Changes are noticed
// through a routing netlink socket, with a re-read every few seconds where that is not available.
// A process-wide override (tests and the runner) forces a status on every monitor and reports
// each change of it; clearing it returns to the system's state.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace net {

enum class ReachabilityStatus : int {
    Unknown = -1,
    NotReachable = 0,
    ReachableViaWWAN = 1,
    ReachableViaWiFi = 2,
};

class ReachabilityMonitor {
public:
    using StatusCallback = std::function<void(ReachabilityStatus)>;

    static ReachabilityMonitor& shared();

    ReachabilityMonitor();
    ~ReachabilityMonitor();
    ReachabilityMonitor(const ReachabilityMonitor&) = delete;
    ReachabilityMonitor& operator=(const ReachabilityMonitor&) = delete;

    void setStatusCallback(StatusCallback callback);
    // Idempotent. Each start reports the current status once, then changes.
    void start();
    // Idempotent. Nothing is reported after stop(), also not a report already on its way.
    void stop();
    bool isMonitoring() const;

    // The last status reported (Unknown before the first report).
    ReachabilityStatus status() const;
    bool isReachable() const;
    bool isReachableViaWiFi() const;
    bool isReachableViaWWAN() const;

    static void setStatusOverride(std::optional<ReachabilityStatus> status);
    static std::optional<ReachabilityStatus> statusOverride();

    // The status the routing tables of the folder (normally /proc/net) describe.
    static ReachabilityStatus systemStatus(const std::filesystem::path& procNet = "/proc/net");
    // The override when set, else the system's status.
    static ReachabilityStatus currentStatus();

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace net
