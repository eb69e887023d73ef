/*
 * Plays the notification center: it holds the delegate weakly under a mutex, answers permission
 * requests from the process-wide g_grant flag, and passes responses to the delegate. Permission
 * replies go through the main run loop, whereas deliverResponse calls the delegate directly on the
 * caller's thread.
 */
#include "platform/sdk/UserNotificationCenter.h"

#include "platform/foundation/RunLoop.h"
#include "platform/sdk/SdkCallRecorder.h"

#include <atomic>
#include <mutex>

namespace sdk {

namespace {

std::atomic<bool> g_grant = true;

class RecordingUserNotificationCenter final : public UserNotificationCenter {
public:
    void setDelegate(std::weak_ptr<UserNotificationCenterDelegate> delegate) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_delegate = std::move(delegate);
        }
        SdkCallRecorder::shared().record(kService, "setDelegate");
    }
    std::shared_ptr<UserNotificationCenterDelegate> delegate() const override
    {
        std::lock_guard lock(m_mutex);
        // Yields null once the delegate has been destroyed, as well as when none was set.
        return m_delegate.lock();
    }
    void requestAuthorizationWithOptions(uint32_t options, AuthorizationCompletion completion) override
    {
        SdkCallRecorder::shared().record(kService, "requestAuthorization", { { "options", options } });
        if (!completion)
            return;
        // The grant is read now, not when the task runs: a setStandInGrant(false) after the
        // request still lets this completion receive true.
        fnd::RunLoop::main().post([completion = std::move(completion), granted = g_grant.load()] { completion(granted, std::nullopt); });
    }
    void deliverResponse(const nlohmann::json& response, std::function<void()> completionHandler) override
    {
        // The shared pointer keeps the delegate alive during the call. Without a delegate the
        // completion is run here, so a caller waiting for it is not left hanging.
        if (auto target = delegate())
            target->userNotificationCenterDidReceiveNotificationResponse(*this, response, std::move(completionHandler));
        else if (completionHandler)
            completionHandler();
    }

private:
    mutable std::mutex m_mutex;
    std::weak_ptr<UserNotificationCenterDelegate> m_delegate;
};

} // namespace

void UserNotificationCenter::setStandInGrant(bool granted)
{
    g_grant = granted;
}

UserNotificationCenter& UserNotificationCenter::currentNotificationCenter()
{
    static RecordingUserNotificationCenter center;
    return center;
}

} // namespace sdk
