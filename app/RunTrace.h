// The runner's trace: what the application did during a run, as JSON lines, one event a line:
//   {"t":1250,"event":"present","animated":true,"controller":"...","presenter":"..."}
// "t" counts milliseconds since the trace started on the main run loop's clock (so a run under
// --virtual-time gives the same trace every time); the event's own fields follow in name order.
//
// While started, the trace takes every event emitted through fnd::emitTraceEvent (presentations,
// alerts, HTTP exchanges, system opens of URLs, telemetry posts), every log line, every
// notification of the default center and every call to an outside service's stand-in, and records
// what the runner itself adds (snapshots, the exit). Secrets never reach the file: every text in an
// event goes through the request report's redaction first ("ak", "token", "pbs", "key" and
// "sessionKey" values, and the query of a stream URL).
//
// Lines are written (and flushed) as they happen, and kept in memory for the script's wait-for.
// Thread-safe: logs may come from any thread.
#pragma once

#include "platform/foundation/Clock.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/NotificationCenter.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

struct TraceEntry {
    std::string event;
    std::string line; // as written, without the line break
};

class RunTrace {
public:
    // A trace kept in memory only.
    RunTrace();
    ~RunTrace();
    RunTrace(const RunTrace&) = delete;
    RunTrace& operator=(const RunTrace&) = delete;

    // A trace also written to a file (created or emptied); the error says why it cannot be.
    static fnd::Result<std::unique_ptr<RunTrace>> toFile(const std::filesystem::path& path);

    // Starts the clock at the run loop's now and installs the sinks; stop() removes them.
    void start();
    void stop();

    void record(std::string_view event, const nlohmann::json& payload = nlohmann::json::object());

    size_t size() const;
    std::vector<TraceEntry> entries(size_t from = 0) const;

    // The line an event is written as, `milliseconds` after the start; texts are redacted.
    static std::string formatLine(int64_t milliseconds, std::string_view event, const nlohmann::json& payload);

private:
    mutable std::mutex m_mutex;
    std::optional<std::ofstream> m_file;
    std::vector<TraceEntry> m_entries;
    fnd::TimePoint m_start {};
    fnd::NotificationToken m_notifications;
    bool m_started = false;
};

} // namespace quillmere
