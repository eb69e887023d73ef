// The system log: free-form messages, no levels. Lines go to stderr and to an installed sink (the
// runner's trace). Thread-safe.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace fnd {

void logMessage(std::string_view message);

// Installs a sink that receives every logged line (after stderr); an empty function removes it.
void setLogSink(std::function<void(std::string_view)> sink);
// Turns the stderr copy on or off (on by default; the tests keep it on).
void setLogToStderr(bool enabled);

} // namespace fnd
