#include "platform/foundation/UncaughtFailure.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <atomic>
#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

namespace fnd {

namespace {

UncaughtExceptionHandler g_handler;
std::terminate_handler g_previous = nullptr; // put back when the handler is removed
bool g_installed = false;
std::atomic<bool> g_handling { false };

std::string demangle(const char* mangled)
{
    int status = 0;
    std::unique_ptr<char, decltype(&free)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &free);
    return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

// backtrace_symbols gives "module(mangled+0x1f) [0x4005d4]"; the mangled part is made readable.
std::string readableFrame(const std::string& frame)
{
    auto open = frame.find('(');
    auto plus = frame.find('+', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || plus == std::string::npos || plus == open + 1)
        return frame;
    std::string mangled = frame.substr(open + 1, plus - open - 1);
    return frame.substr(0, open + 1) + demangle(mangled.c_str()) + frame.substr(plus);
}

void onTerminate()
{
    if (g_handling.exchange(true) || !g_handler)
        std::abort();

    std::string name = "std::terminate";
    std::string reason = "terminate called without an active exception";
    if (auto current = std::current_exception()) {
        const std::type_info* type = abi::__cxa_current_exception_type();
        name = type ? demangle(type->name()) : "unknown exception";
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            reason = e.what();
        } catch (...) {
            reason.clear();
        }
    }
    auto stack = callStackSymbols(1);
    try {
        g_handler(name, reason, std::move(stack));
    } catch (...) { // a failing handler must not hide the failure being reported
    }
    std::abort();
}

} // namespace

void setUncaughtExceptionHandler(UncaughtExceptionHandler handler)
{
    g_handler = std::move(handler);
    if (g_handler && !g_installed) {
        g_previous = std::set_terminate(onTerminate);
        g_installed = true;
    } else if (!g_handler && g_installed) {
        std::set_terminate(g_previous);
        g_installed = false;
    }
}

std::vector<std::string> callStackSymbols(int skip)
{
    void* frames[128];
    int count = backtrace(frames, 128);
    std::unique_ptr<char*, decltype(&free)> symbols(backtrace_symbols(frames, count), &free);
    std::vector<std::string> stack;
    for (int i = 1 + skip; i < count; ++i)
        stack.push_back(symbols ? readableFrame(symbols.get()[i]) : std::string("?"));
    return stack;
}

} // namespace fnd
