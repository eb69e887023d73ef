#include "platform/sdk/SdkCallRecorder.h"

#include "platform/foundation/FieldBounds.h"

namespace sdk {

SdkCallRecorder& SdkCallRecorder::shared()
{
    static SdkCallRecorder recorder;
    return recorder;
}

void SdkCallRecorder::record(std::string_view service, std::string_view call, nlohmann::json arguments)
{
    // What one argument carries is bounded as a telemetry field is: an identifier of megabytes from a
    // malformed reply, or a long text, goes no further than its bound.
    SdkCall entry { std::string(service), std::string(call), fnd::boundedFieldValue({}, arguments) };
    Sink sink;
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(entry);
        sink = m_sink;
    }
    if (sink)
        sink(entry);
}

std::vector<SdkCall> SdkCallRecorder::calls() const
{
    std::lock_guard lock(m_mutex);
    return m_calls;
}

std::vector<SdkCall> SdkCallRecorder::callsTo(std::string_view service) const
{
    std::lock_guard lock(m_mutex);
    std::vector<SdkCall> result;
    for (const auto& entry : m_calls) {
        if (entry.service == service)
            result.push_back(entry);
    }
    return result;
}

void SdkCallRecorder::clear()
{
    std::lock_guard lock(m_mutex);
    m_calls.clear();
}

void SdkCallRecorder::setSink(Sink sink)
{
    std::lock_guard lock(m_mutex);
    m_sink = std::move(sink);
}

} // namespace sdk
