/*
 * One mutex guards both outputs and their settings, so messages from several threads come out
 * whole and in the same order everywhere.
 */
#include "platform/foundation/Log.h"

#include <cstdio>
#include <mutex>

namespace fnd {

namespace {
std::mutex& logMutex()
{
    // Never freed, so destructors of static objects can still log at exit.
    static auto* mutex = new std::mutex;
    return *mutex;
}
std::function<void(std::string_view)>& logSink()
{
    static auto* sink = new std::function<void(std::string_view)>;
    return *sink;
}
bool g_logToStderr = true;
}

void logMessage(std::string_view message)
{
    std::lock_guard lock(logMutex());
    if (g_logToStderr) {
        std::fwrite(message.data(), 1, message.size(), stderr);
        std::fputc('\n', stderr);
    }
    // Runs with the lock held: a sink that logs or replaces itself would lock the non-recursive
    // mutex twice.
    if (auto& sink = logSink())
        sink(message);
}

void setLogSink(std::function<void(std::string_view)> sink)
{
    std::lock_guard lock(logMutex());
    logSink() = std::move(sink);
}

void setLogToStderr(bool enabled)
{
    std::lock_guard lock(logMutex());
    g_logToStderr = enabled;
}

} // namespace fnd
