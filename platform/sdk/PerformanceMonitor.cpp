/*
 * Turns calls on one process-wide monitor into SdkCallRecorder entries; currentSessionId() alone
 * is not recorded. The mutex guards the session id, which the first start fills.
 */
#include "platform/sdk/PerformanceMonitor.h"

#include "platform/foundation/UUID.h"
#include "platform/sdk/SdkCallRecorder.h"

namespace sdk {

namespace {

class RecordingPerformanceMonitor final : public PerformanceMonitor {
public:
    void startWithApplicationToken(std::string_view token) override
    {
        {
            // The lock ends with this block, before the call is recorded, so a sink that asks for
            // currentSessionId() does not deadlock.
            std::lock_guard lock(m_mutex);
            // The token plays no part here: a start with an empty token also creates the id, and a
            // later start keeps it.
            if (m_sessionId.empty())
                m_sessionId = fnd::UUID::create().uuidString();
        }
        record("start", { { "tokenGiven", !token.empty() } });
    }
    void recordCustomEvent(std::string_view eventType, const nlohmann::json& attributes) override
    {
        record("recordCustomEvent", { { "eventType", eventType }, { "attributes", attributes } });
    }
    void setAttribute(std::string_view name, const nlohmann::json& value) override
    {
        record("setAttribute", { { "name", name }, { "value", value } });
    }
    std::string currentSessionId() const override
    {
        std::lock_guard lock(m_mutex);
        return m_sessionId;
    }

private:
    static void record(std::string_view call, nlohmann::json arguments)
    {
        SdkCallRecorder::shared().record(PerformanceMonitor::kService, call, std::move(arguments));
    }

    mutable std::mutex m_mutex;
    std::string m_sessionId;
};

} // namespace

PerformanceMonitor& PerformanceMonitor::shared()
{
    static RecordingPerformanceMonitor monitor;
    return monitor;
}

} // namespace sdk
