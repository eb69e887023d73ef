/*
 * Gathers events from several process-wide hooks into one list of JSON lines, mirrored to a file
 * when one was opened. start() sets the time origin and installs the sinks, each of which ends in
 * record(); that formats and redacts the line, then stores it under the mutex. The sinks hold a
 * plain pointer to the trace, so they must be removed before it goes away, which the destructor
 * does through stop().
 */
#include "app/RunTrace.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TraceEvents.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "tracking/QMTRequestReport.h"

#include <cerrno>
#include <cstring>

namespace quillmere {

namespace {

// Rebuilds the value recursively so that strings at any depth pass through the redaction; member
// names are copied unchanged. The source iterates in name order and ordered_json keeps insertion
// order, so the result stays sorted. Null and binary values come out as null.
nlohmann::ordered_json redacted(const nlohmann::json& value)
{
    if (value.is_string())
        return QMTRequestReport::redactSecrets(value.get_ref<const std::string&>());
    if (value.is_object()) {
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        for (const auto& [key, member] : value.items()) // in name order
            object[key] = redacted(member);
        return object;
    }
    if (value.is_array()) {
        nlohmann::ordered_json array = nlohmann::ordered_json::array();
        for (const auto& member : value)
            array.push_back(redacted(member));
        return array;
    }
    switch (value.type()) {
    case nlohmann::json::value_t::boolean:
        return value.get<bool>();
    case nlohmann::json::value_t::number_integer:
        return value.get<int64_t>();
    case nlohmann::json::value_t::number_unsigned:
        return value.get<uint64_t>();
    case nlohmann::json::value_t::number_float:
        return value.get<double>();
    default:
        return nullptr;
    }
}

} // namespace

RunTrace::RunTrace() = default;

RunTrace::~RunTrace()
{
    stop();
}

fnd::Result<std::unique_ptr<RunTrace>> RunTrace::toFile(const std::filesystem::path& path)
{
    auto trace = std::make_unique<RunTrace>();
    trace->m_file.emplace(path, std::ios::out | std::ios::trunc);
    if (!*trace->m_file)
        return fnd::Error::withDescription("QuillmereRunTrace", 1, "cannot write the trace to " + path.string() + ": " + std::strerror(errno));
    return trace;
}

void RunTrace::start()
{
    {
        // The lock ends before the sinks are installed, because a sink leads to record(), which
        // takes this same non-recursive mutex. A second start without a stop returns here and
        // keeps the first time origin.
        std::lock_guard lock(m_mutex);
        if (m_started)
            return;
        m_started = true;
        m_start = fnd::RunLoop::main().now();
    }
    fnd::setTraceEventSink([this](std::string_view event, const nlohmann::json& payload) { record(event, payload); });
    fnd::setLogSink([this](std::string_view text) { record("log", { { "text", std::string(text) } }); });
    sdk::SdkCallRecorder::shared().setSink([this](const sdk::SdkCall& call) {
        record("sdk", { { "service", call.service }, { "call", call.call }, { "arguments", call.arguments } });
    });
    m_notifications = fnd::NotificationCenter::defaultCenter().addObserverForName("", [this](const fnd::Notification& notification) {
        record("notification", { { "name", notification.name } });
    });
}

void RunTrace::stop()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_started)
            return;
        // Cleared under the lock so that a repeated stop, such as the destructor's, does nothing.
        // The recorded entries stay readable.
        m_started = false;
    }
    fnd::setTraceEventSink({});
    fnd::setLogSink({});
    sdk::SdkCallRecorder::shared().setSink({});
    m_notifications.reset();
}

std::string RunTrace::formatLine(int64_t milliseconds, std::string_view event, const nlohmann::json& payload)
{
    nlohmann::ordered_json line = { { "t", milliseconds }, { "event", std::string(event) } };
    if (payload.is_object()) {
        auto fields = redacted(payload); // alive for the whole loop
        for (const auto& [key, value] : fields.items())
            line[key] = value;
    } else if (!payload.is_null()) {
        // A payload that is not an object goes under one field: 7 becomes
        // {"t":5,"event":"x","value":7}. A null payload adds no field.
        line["value"] = redacted(payload);
    }
    // Invalid UTF-8 is replaced, where the default handler would throw; log text can hold any
    // bytes. The indent of -1 keeps the event on one line.
    return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void RunTrace::record(std::string_view event, const nlohmann::json& payload)
{
    auto elapsed = fnd::RunLoop::main().now() - m_start;
    auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    // Formatted before the lock is taken, so other threads wait only for the write and the append.
    std::string line = formatLine(milliseconds, event, payload);
    std::lock_guard lock(m_mutex);
    if (m_file) {
        *m_file << line << '\n';
        m_file->flush();
    }
    m_entries.push_back({ std::string(event), std::move(line) });
}

size_t RunTrace::size() const
{
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

std::vector<TraceEntry> RunTrace::entries(size_t from) const
{
    std::lock_guard lock(m_mutex);
    // A reader that has caught up passes the current size and gets an empty list. With 5 entries,
    // from = 3 returns copies of the last two.
    if (from >= m_entries.size())
        return {};
    return { m_entries.begin() + static_cast<std::ptrdiff_t>(from), m_entries.end() };
}

} // namespace quillmere
