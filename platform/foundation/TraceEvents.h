// Named events for a trace of the run: any code (platform or application) emits an event with a
// JSON payload, and whoever traces the run (the runner's --trace) installs the one sink that
// receives them. Without a sink, emitting costs one atomic read; callers that build a costly payload
// ask isTracing() first.
//
// The platform emits: "present" and "dismiss" when a modal presentation or dismissal has finished
// (ViewController), "alert" and "alert-dismissed" for alert controllers instead, "open-url" when the
// application opens a URL in the system (Application), "user-activity" when a published activity
// becomes current or is invalidated (PublishedUserActivity), "http" when an exchange ends, on the main
// queue before its completion (HttpSession). Their payloads hold raw texts: whoever writes them
// out removes secrets.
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
