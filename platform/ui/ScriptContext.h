// A script context: one global environment of an ECMAScript engine (Duktape), as a web page has
// one. Native code evaluates scripts in it, exports native functions into it under dotted names
// ("WwInterface.getCurrentTime" makes the global object WwInterface when there is none) and calls
// the functions that its scripts declared. Values cross the boundary as JSON: arguments and results
// are what JSON.stringify makes of them (undefined and functions become null).
//
// There is no document and no timers: a context runs plain scripts only.
//
// Every evaluation or call from native code runs under a time budget (setTimeBudget, half a second
// unless set): a script that runs past it is stopped with a RangeError "execution timeout" and the
// call fails with kScriptErrorTimeout, so that a page's script never holds up the run loop. Calls
// nested inside a native function share the budget of the outermost one.
//
// Main thread only (the context belongs to its creator's thread).
#pragma once

#include "platform/foundation/Error.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

inline constexpr std::string_view kScriptErrorDomain = "WebScriptErrorDomain";
enum ScriptErrorCode : long {
    kScriptErrorUndefinedFunction = 1,
    kScriptErrorSyntax = 2,
    kScriptErrorException = 3, // the script threw; the description is the thrown value's text
    kScriptErrorTimeout = 4,
};

class ScriptContext {
public:
    // The arguments are a JSON array; the result goes back to the script.
    using NativeFunction = std::function<nlohmann::json(const nlohmann::json& arguments)>;

    ScriptContext();
    ~ScriptContext();
    ScriptContext(const ScriptContext&) = delete;
    ScriptContext& operator=(const ScriptContext&) = delete;

    // Runs a program; its completion value is the result (null for undefined).
    fnd::Result<nlohmann::json> evaluate(std::string_view source, std::string_view fileName = "script");
    // Calls the function at a dotted path with the elements of `arguments` (an array; any other
    // value is passed as the one argument); `this` is the object holding it. A path that does not
    // lead to a function fails with kScriptErrorUndefinedFunction.
    fnd::Result<nlohmann::json> callFunction(std::string_view path, const nlohmann::json& arguments = nlohmann::json::array());
    bool hasFunction(std::string_view path);

    // Sets a native function at a dotted path; the objects on the way are made when missing.
    void exportFunction(std::string_view path, NativeFunction function);
    // Deletes a global property (for example the object an interface was exported under).
    void removeGlobal(std::string_view name);

    std::chrono::milliseconds timeBudget() const { return m_budget; }
    void setTimeBudget(std::chrono::milliseconds budget) { m_budget = budget; }

    struct Engine;

private:
    template<typename Body>
    fnd::Result<nlohmann::json> guarded(Body&& body);

    std::unique_ptr<Engine> m_engine;
    // Functions given to the engine live as long as the context: a script may keep a reference.
    std::vector<std::unique_ptr<NativeFunction>> m_functions;
    std::chrono::milliseconds m_budget { 500 };
};

} // namespace ui
