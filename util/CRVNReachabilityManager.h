// The application's view of the network: one reachability monitor for the process, whose statuses
// are fanned out to handlers registered under string keys. A screen registers a handler under its
// key (a second registration under the key replaces the first) and removes it when done; a one-shot
// check is restartMonitoring() followed by a handler that removes itself on its first status.
//
// The shared manager starts the platform's shared monitor when it is made and installs the Wi-Fi
// test behind the image network's quality tag. Main thread only, like the monitor's reports.
#pragma once

#include "platform/net/ReachabilityMonitor.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>

// -1 undetermined, 0 not reachable, 1 cellular, 2 Wi-Fi; 1 and 2 count as connected.
using CRVNReachabilityStatus = net::ReachabilityStatus;

// The keys the screens and services register their handlers under.
inline constexpr std::string_view LoadingControllerReachabilityKey = "LoadingControllerReachabilityKey";
inline constexpr std::string_view MenuReachabilityUniqueIdentifier = "MenuReachabilityUniqueIdentifier";
inline constexpr std::string_view PlayerViewControllerReachabilityKey = "PlayerViewControllerReachabilityKey";
inline constexpr std::string_view VideoPlayerControllerVideoBitrateReachabilityKey = "VideoPlayerControllerVideoBitrateReachabilityKey";

class CRVNReachabilityManager {
public:
    using StatusChangeBlock = std::function<void(CRVNReachabilityStatus)>;

    // Made on first use; lives for the process (tests may retire it, see
    // CRVNReachabilityManagerTesting.h).
    static CRVNReachabilityManager& sharedManager();

    CRVNReachabilityManager(const CRVNReachabilityManager&) = delete;
    CRVNReachabilityManager& operator=(const CRVNReachabilityManager&) = delete;

    // Calls the handler with every later status until it is removed; replaces the handler held
    // under the key.
    void addReachabilityStatusChangeBlock(StatusChangeBlock block, std::string_view key);
    // An absent key is no error.
    void removeReachabilityStatusChangeBlockWithKey(std::string_view key);

    // Stops and starts the monitor so that the handlers get the current status afresh. Ignored
    // while an earlier restart waits for its first status: that status reaches every handler.
    void restartMonitoring();
    bool isRestartingMonitor() const { return m_isRestartingMonitor; }

    // The monitor's current answer.
    bool isReachable() const;
    bool isReachableViaWiFi() const;
    bool isReachableViaWWAN() const;

    // The handlers held now, by key.
    const std::map<std::string, StatusChangeBlock, std::less<>>& onStatusChangeBlocks() const { return m_onStatusChangeBlocks; }

private:
    CRVNReachabilityManager(); // initPrivate: only sharedManager() makes one
    void statusDidChange(CRVNReachabilityStatus status);

    net::ReachabilityMonitor& m_monitor;
    std::map<std::string, StatusChangeBlock, std::less<>> m_onStatusChangeBlocks;
    bool m_isRestartingMonitor = false;
};
