#include "platform/sdk/MicrobloggingKit.h"

#include "platform/sdk/SdkCallRecorder.h"

#include <atomic>

namespace sdk {

namespace {

class RecordingMicrobloggingKit final : public MicrobloggingKit {
public:
    void start() override
    {
        m_started = true;
        SdkCallRecorder::shared().record(kService, "start");
    }
    bool isStarted() const override { return m_started; }

private:
    std::atomic<bool> m_started = false;
};

} // namespace

MicrobloggingKit& MicrobloggingKit::shared()
{
    static RecordingMicrobloggingKit kit;
    return kit;
}

} // namespace sdk
