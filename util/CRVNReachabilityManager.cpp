#include "util/CRVNReachabilityManager.h"

#include "util/CRVNAkamai.h"
#include "util/CRVNReachabilityManagerTesting.h"

#include <vector>

namespace {

// The shared manager, made on first use. A test reset retires it and the next use makes a fresh one.
CRVNReachabilityManager*& sharedReachabilityManagerSlot()
{
    static CRVNReachabilityManager* slot = nullptr;
    return slot;
}

} // namespace

CRVNReachabilityManager& CRVNReachabilityManager::sharedManager()
{
    auto& slot = sharedReachabilityManagerSlot();
    if (!slot)
        slot = new CRVNReachabilityManager; // lives for the process, as the monitor does
    return *slot;
}

void resetSharedReachabilityManagerForTesting()
{
    auto& slot = sharedReachabilityManagerSlot();
    if (!slot)
        return;
    // The retired manager is never destroyed (whatever still points at it stays valid), but the
    // monitor stops reporting to it; the next manager starts the monitor again, as at launch.
    auto& monitor = net::ReachabilityMonitor::shared();
    monitor.stop();
    monitor.setStatusCallback(nullptr);
    static auto* retired = new std::vector<CRVNReachabilityManager*>;
    retired->push_back(slot);
    slot = nullptr;
}

CRVNReachabilityManager::CRVNReachabilityManager()
    : m_monitor(net::ReachabilityMonitor::shared())
{
    // The monitor and the manager both live for the process, so the callback may hold `this`.
    m_monitor.setStatusCallback([this](CRVNReachabilityStatus status) { statusDidChange(status); });
    m_monitor.start();
    setAkamaiReachableViaWiFiTest([] { return net::ReachabilityMonitor::shared().isReachableViaWiFi(); });
}

void CRVNReachabilityManager::addReachabilityStatusChangeBlock(StatusChangeBlock block, std::string_view key)
{
    m_onStatusChangeBlocks.insert_or_assign(std::string(key), std::move(block));
}

void CRVNReachabilityManager::removeReachabilityStatusChangeBlockWithKey(std::string_view key)
{
    if (auto it = m_onStatusChangeBlocks.find(key); it != m_onStatusChangeBlocks.end())
        m_onStatusChangeBlocks.erase(it);
}

void CRVNReachabilityManager::restartMonitoring()
{
    if (m_isRestartingMonitor)
        return;
    m_isRestartingMonitor = true;
    m_monitor.stop();
    m_monitor.start();
}

bool CRVNReachabilityManager::isReachable() const { return m_monitor.isReachable(); }
bool CRVNReachabilityManager::isReachableViaWiFi() const { return m_monitor.isReachableViaWiFi(); }
bool CRVNReachabilityManager::isReachableViaWWAN() const { return m_monitor.isReachableViaWWAN(); }

void CRVNReachabilityManager::statusDidChange(CRVNReachabilityStatus status)
{
    m_isRestartingMonitor = false;
    // Handlers may add or remove handlers, their own included: that counts from the next status.
    auto blocks = m_onStatusChangeBlocks;
    for (auto& [key, block] : blocks) {
        if (block)
            block(status);
    }
}
