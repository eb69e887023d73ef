// The last word of a failing process. setUncaughtExceptionHandler installs a std::terminate hook:
// when an exception leaves the program uncaught (or std::terminate is called), the installed handler
// receives the failure's name (the exception's type, demangled), its reason (what()) and the call
// stack at that point, one frame an entry: "module(function+0x1f) [+0x4005d4]", the module by its
// file name alone, the function demangled where the binary exports it, and the address as an offset
// into the module (no folder and no load address leave the process with a report); then the
// process aborts. The handler runs at most once and should only record: the process
// is already failing, so it must not throw and should not wait on other threads.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace fnd {

using UncaughtExceptionHandler =
    std::function<void(const std::string& name, const std::string& reason, std::vector<std::string> callStack)>;

// An empty handler leaves failures to the default path (a plain abort). Call from the main thread at
// start-up, before other threads exist.
void setUncaughtExceptionHandler(UncaughtExceptionHandler handler);

// The current call stack, innermost frame first, skipping this function and `skip` more frames.
std::vector<std::string> callStackSymbols(int skip = 0);

} // namespace fnd
