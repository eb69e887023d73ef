#include "util/CRVNAlertViewManager.h"

#include <string>
#include <utility>

CRVNAlertViewManager& CRVNAlertViewManager::sharedManager()
{
    // Held by a shared pointer because the alert knows its delegate weakly; lives for the process.
    static auto* manager = new std::shared_ptr<CRVNAlertViewManager>(new CRVNAlertViewManager);
    return **manager;
}

void CRVNAlertViewManager::displayErrorOnCancel(Action onCancel, Action onRetry)
{
    if (m_onCancelBlocks.empty() && m_onRetryBlocks.empty()) {
        auto alert = ui::AlertView::create(std::string(kConnectionFailureAlertTitle), std::string(kConnectionFailureAlertMessage),
            weak_from_this(), "Cancel", { "Retry" });
        alert->show();
    }
    if (onCancel)
        m_onCancelBlocks.push_back(std::move(onCancel));
    if (onRetry)
        m_onRetryBlocks.push_back(std::move(onRetry));
}

void CRVNAlertViewManager::cleanCancelAndRetryBlocks()
{
    m_onCancelBlocks.clear();
    m_onRetryBlocks.clear();
}

void CRVNAlertViewManager::alertViewClickedButtonAtIndex(ui::AlertView&, long buttonIndex)
{
    // Both queues are emptied before any action runs, so an action that asks for the alert again
    // gets a new one instead of joining the answered alert.
    auto cancelBlocks = std::exchange(m_onCancelBlocks, {});
    auto retryBlocks = std::exchange(m_onRetryBlocks, {});
    if (buttonIndex == 0) {
        for (auto& block : cancelBlocks)
            block();
    } else if (buttonIndex == 1) {
        for (auto& block : retryBlocks)
            block();
    }
}
