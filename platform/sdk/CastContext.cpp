#include "platform/sdk/CastContext.h"

#include "platform/sdk/SdkCallRecorder.h"

#include <vector>

namespace sdk {

namespace {

// Main thread only, like the service's own callbacks.
class RecordingCastContext final : public CastContext {
public:
    void setSharedInstanceWithReceiverApplicationID(std::string_view receiverApplicationID) override
    {
        m_receiverApplicationID = receiverApplicationID;
        record("setSharedInstance", { { "receiverApplicationID", receiverApplicationID } });
    }
    const std::string& receiverApplicationID() const override { return m_receiverApplicationID; }
    void addSessionListener(std::weak_ptr<CastSessionListener> listener) override
    {
        m_listeners.push_back(std::move(listener));
        record("addSessionListener", nlohmann::json::object());
    }
    void applyControlStyle(const nlohmann::json& style) override { record("applyControlStyle", { { "style", style } }); }
    bool hasCurrentSession() const override { return m_session; }
    void startSession() override
    {
        m_session = true;
        for (auto& listener : liveListeners())
            listener->castSessionDidStart();
    }
    void endSession() override
    {
        m_session = false;
        for (auto& listener : liveListeners())
            listener->castSessionDidEnd();
    }

private:
    static void record(std::string_view call, nlohmann::json arguments)
    {
        SdkCallRecorder::shared().record(kService, call, std::move(arguments));
    }
    std::vector<std::shared_ptr<CastSessionListener>> liveListeners()
    {
        std::vector<std::shared_ptr<CastSessionListener>> live;
        std::erase_if(m_listeners, [](const auto& weak) { return weak.expired(); });
        for (const auto& weak : m_listeners) {
            if (auto listener = weak.lock())
                live.push_back(std::move(listener));
        }
        return live;
    }

    std::string m_receiverApplicationID;
    std::vector<std::weak_ptr<CastSessionListener>> m_listeners;
    bool m_session = false;
};

} // namespace

CastContext& CastContext::shared()
{
    static RecordingCastContext context;
    return context;
}

} // namespace sdk
