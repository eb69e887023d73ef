// Named events for a trace of the run: any code (platform or application) emits an event with a
// JSON payload, and whoever traces the run (the runner's --trace) installs the one sink that
// receives them. Without a sink, emitting costs one atomic read; callers that build a costly payload
// ask isTracing() first.
//
// Thread-safe; the sink is called outside the sink's lock, on the emitting thread.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <string_view>

namespace fnd {

using TraceEventSink = std::function<void(std::string_view event, const nlohmann::json& payload)>;

void emitTraceEvent(std::string_view event, const nlohmann::json& payload = nlohmann::json::object());
bool isTracing();

// Installs the sink; an empty function removes it.
void setTraceEventSink(TraceEventSink sink);

} // namespace fnd
