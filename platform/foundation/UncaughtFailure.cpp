#include "platform/foundation/UncaughtFailure.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

std::string hex(uintptr_t value)
{
    char text[2 + 2 * sizeof value + 1];
    std::snprintf(text, sizeof text, "0x%" PRIxPTR, value);
    return text;
}

// "module(function+0x1f) [+0x4005d4]": the module's file name without its folder, the function
// where the binary exports it, and the address as an offset into the module, which is what a
// symbolizer needs and tells nothing about where the process was loaded.
std::string describeFrame(void* address)
{
    Dl_info info {};
    if (!dladdr(address, &info) || !info.dli_fname)
        return "?";
    const auto where = reinterpret_cast<uintptr_t>(address);
    std::string module = std::filesystem::path(info.dli_fname).filename().string();
    if (module.empty())
        module = "?";
    std::string frame = module;
    if (info.dli_sname && info.dli_saddr)
        frame += "(" + demangle(info.dli_sname) + "+" + hex(where - reinterpret_cast<uintptr_t>(info.dli_saddr)) + ")";
    return frame + " [+" + hex(where - reinterpret_cast<uintptr_t>(info.dli_fbase)) + "]";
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
    std::vector<std::string> stack;
    for (int i = 1 + skip; i < count; ++i)
        stack.push_back(describeFrame(frames[i]));
    return stack;
}

} // namespace fnd
