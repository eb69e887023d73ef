// The one "Connection failure" alert with Cancel and Retry. Whoever asks for it while it is up gets
// no second alert: the caller's actions join the queues of the alert on screen, and one tap runs
// the queued actions of every requester (Cancel the cancel actions, Retry the retry actions, each in
// the order asked), then empties both queues. Main thread only.
#pragma once

#include "platform/ui/AlertView.h"

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

inline constexpr std::string_view kConnectionFailureAlertTitle = "Connection failure";
inline constexpr std::string_view kConnectionFailureAlertMessage = "Please check your connection and try again.";

class CRVNAlertViewManager : public ui::AlertViewDelegate, public std::enable_shared_from_this<CRVNAlertViewManager> {
public:
    using Action = std::function<void()>;

    static CRVNAlertViewManager& sharedManager();

    CRVNAlertViewManager(const CRVNAlertViewManager&) = delete;
    CRVNAlertViewManager& operator=(const CRVNAlertViewManager&) = delete;

    // Shows the connection alert unless actions are queued already, then queues the given actions
    // (an empty action is left out). A request with neither action shows an alert but queues
    // nothing, so the next request shows a further one.
    void displayErrorOnCancel(Action onCancel, Action onRetry);
    // Empties both queues.
    void cleanCancelAndRetryBlocks();

    const std::vector<Action>& onCancelBlocks() const { return m_onCancelBlocks; }
    const std::vector<Action>& onRetryBlocks() const { return m_onRetryBlocks; }

    // Button 0 (Cancel) runs the queued cancel actions, button 1 (Retry) the queued retry actions;
    // both queues are empty afterwards, and a request made by one of the actions shows a new alert.
    void alertViewClickedButtonAtIndex(ui::AlertView& alertView, long buttonIndex) override;

private:
    CRVNAlertViewManager() = default; // initPrivate: only sharedManager() makes one

    std::vector<Action> m_onCancelBlocks;
    std::vector<Action> m_onRetryBlocks;
};
