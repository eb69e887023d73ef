/*
 * Keeps one process-wide sink behind a mutex, with an atomic flag that lets emitters return
 * without locking when none is installed.
 */
#include "platform/foundation/TraceEvents.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace fnd {

namespace {

struct SinkHolder {
    std::mutex mutex;
    std::shared_ptr<const TraceEventSink> sink;
    std::atomic<bool> installed { false };
};

SinkHolder& holder()
{
    static auto* instance = new SinkHolder; // emitted into from any thread until the process ends
    return *instance;
}

} // namespace

bool isTracing()
{
    return holder().installed.load(std::memory_order_acquire);
}

void emitTraceEvent(std::string_view event, const nlohmann::json& payload)
{
    auto& h = holder();
    if (!h.installed.load(std::memory_order_acquire))
        return;
    std::shared_ptr<const TraceEventSink> sink;
    {
        std::lock_guard lock(h.mutex);
        // The copied shared pointer keeps the sink alive while it runs unlocked, even if another
        // thread replaces it meanwhile, and lets the sink call back into these functions without
        // deadlock.
        sink = h.sink;
    }
    if (sink)
        (*sink)(event, payload);
}

void setTraceEventSink(TraceEventSink sink)
{
    auto& h = holder();
    std::lock_guard lock(h.mutex);
    h.sink = sink ? std::make_shared<const TraceEventSink>(std::move(sink)) : nullptr;
    h.installed.store(h.sink != nullptr, std::memory_order_release);
}

} // namespace fnd
