/*
 * Keeps at most one subscription registration behind a mutex and records the calls that change it.
 * Each change is made first and recorded once the lock is released, so the recorder never runs
 * under m_mutex.
 */
#include "platform/sdk/SubscriptionManager.h"

#include "platform/sdk/SdkCallRecorder.h"

#include <mutex>

namespace sdk {

namespace {

class RecordingSubscriptionManager final : public SubscriptionManager {
public:
    void registerSubscriptionWithInfo(const std::string& info, const fnd::Date& expirationDate) override
    {
        {
            std::lock_guard lock(m_mutex);
            // Replaces any earlier registration; two calls in a row leave just the second.
            m_registration = Registration { info, expirationDate };
        }
        SdkCallRecorder::shared().record(kService, "registerSubscription",
            { { "info", info }, { "expirationDate", expirationDate.timeIntervalSince1970() } });
    }

    void unregisterAllSubscriptions() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_registration.reset();
        }
        SdkCallRecorder::shared().record(kService, "unregisterAllSubscriptions");
    }

    std::optional<Registration> currentRegistration() const override
    {
        std::lock_guard lock(m_mutex);
        // Returns a copy made under the lock, so later changes do not reach the caller's value.
        return m_registration;
    }

private:
    mutable std::mutex m_mutex;
    std::optional<Registration> m_registration;
};

} // namespace

SubscriptionManager& SubscriptionManager::sharedManager()
{
    static RecordingSubscriptionManager manager;
    return manager;
}

} // namespace sdk
