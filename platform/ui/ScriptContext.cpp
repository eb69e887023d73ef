/*
 * Runs script in a Duktape heap, with values crossing the boundary as JSON text. The public calls
 * package their inputs in small step structs and hand them to duk_safe_call, so an engine error
 * comes back as a status and not as a jump through C++ frames. Evaluating, calling, looking up and
 * exporting go through guarded, which sets one time budget for the outermost call and shares it
 * with calls nested inside native functions. Exported functions are reached through one
 * trampoline, which finds the C++ function by a pointer stored on the script function object.
 */
#include "platform/ui/ScriptContext.h"

#include <duktape.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// Duktape reports errors by a long jump. The functions below that run inside the engine's
// protected calls (the *Step functions and the native trampoline) keep no C++ object with a
// destructor alive across an engine call that may throw.

struct ui::ScriptContext::Engine {
    duk_context* context = nullptr;
    // Set when the outermost guarded call starts; nested calls run against the same moment.
    std::chrono::steady_clock::time_point deadline;
    // Guarded calls in progress. At 0 the budget check answers no, whatever the deadline holds.
    int depth = 0;
    // Latched, so script that catches the engine's error is stopped again at the next check.
    bool timedOut = false;
};

// Asked by the engine every few thousand instructions (platform/ui/duktape): once the budget is
// spent it keeps answering yes until the outermost call has unwound.
extern "C" int qm_script_budget_exhausted(void* udata)
{
    auto* engine = static_cast<ui::ScriptContext::Engine*>(udata);
    if (!engine || engine->depth == 0)
        return 0;
    if (!engine->timedOut && std::chrono::steady_clock::now() > engine->deadline)
        engine->timedOut = true;
    return engine->timedOut ? 1 : 0;
}

namespace ui {

namespace {

// A hidden symbol: script cannot name this key with an ordinary string, so it cannot replace the
// pointer the trampoline will follow.
constexpr const char* kFunctionKey = DUK_HIDDEN_SYMBOL("qmNativeFunction");

// Duktape requires that a fatal error handler does not return, hence the abort.
void fatal(void*, const char* message)
{
    std::fprintf(stderr, "script engine: fatal error: %s\n", message ? message : "");
    std::abort();
}

// Invalid UTF-8 in a string becomes the replacement character, where the default handler would
// throw.
std::string jsonText(const nlohmann::json& value)
{
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A borrowed view with no destructor, so a long jump may pass over it. The data need not end in a
// zero: the size must go with it into every engine call.
struct Text {
    const char* data;
    size_t size;
};

// Encoding throws on a cyclic value and may run a script's toJSON, so popJson runs it as a
// protected call.
duk_ret_t encodeStep(duk_context* context, void*)
{
    duk_json_encode(context, -1);
    return 1;
}

// Pops the value on top of the stack and answers it as JSON (null where JSON has nothing).
nlohmann::json popJson(duk_context* context)
{
    if (duk_is_undefined(context, -1) || duk_is_function(context, -1)) {
        duk_pop(context);
        return nullptr;
    }
    // One value goes in and one comes out, the text or the error, so a single pop balances the
    // stack on either path.
    if (duk_safe_call(context, encodeStep, nullptr, 1, 1) != DUK_EXEC_SUCCESS || !duk_is_string(context, -1)) {
        duk_pop(context);
        return nullptr;
    }
    size_t size = 0;
    // The text belongs to the engine's string and must be parsed before that string is popped.
    const char* text = duk_get_lstring(context, -1, &size);
    auto value = nlohmann::json::parse(text, text + size, nullptr, /*allow_exceptions=*/false);
    duk_pop(context);
    return value.is_discarded() ? nlohmann::json() : value;
}

// Walks a dotted path from the global object: leaves [holder, value] on the stack, or answers
// false (with nothing pushed) when a step is not an object. `create` makes missing objects.
bool walkPath(duk_context* context, Text path, bool create)
{
    // For "app.log" the stack goes from [global] to [global, app], then [app], then [app, log].
    // The holder is kept because a call needs it as `this` and an export needs it to store into.
    duk_push_global_object(context);
    size_t start = 0;
    for (;;) {
        size_t end = start;
        while (end < path.size && path.data[end] != '.')
            ++end;
        bool last = end >= path.size;
        duk_get_prop_lstring(context, -1, path.data + start, end - start); // [holder, value]
        if (last)
            return true;
        if (!duk_is_object(context, -1)) {
            if (!create) {
                duk_pop_2(context);
                return false;
            }
            // Whatever stood here, missing or a plain value such as a number, gives way to a new
            // object. The duplicate is consumed by the store into the holder at -3, which leaves
            // [holder, object] as if it had been found.
            duk_pop(context);
            duk_push_object(context);
            duk_dup_top(context);
            duk_put_prop_lstring(context, -3, path.data + start, end - start);
        }
        duk_remove(context, -2);
        start = end + 1;
    }
}

struct EvalStep {
    Text source;
    Text fileName;
    // Set between compiling and running, so that evaluate can tell a syntax error from an
    // exception thrown by the running script.
    bool compiled = false;
};

duk_ret_t evaluateStep(duk_context* context, void* udata)
{
    auto* step = static_cast<EvalStep*>(udata);
    duk_push_lstring(context, step->fileName.data, step->fileName.size);
    duk_compile_lstring_filename(context, DUK_COMPILE_EVAL, step->source.data, step->source.size);
    step->compiled = true;
    duk_call(context, 0);
    return 1;
}

struct CallStep {
    Text path;
    Text arguments; // JSON
    bool spread = true;
    bool found = false;
    bool callIt = true;
};

duk_ret_t callStep(duk_context* context, void* udata)
{
    auto* step = static_cast<CallStep*>(udata);
    if (!walkPath(context, step->path, false) || !duk_is_function(context, -1)) {
        duk_set_top(context, 0);
        duk_push_undefined(context);
        return 1;
    }
    step->found = true;
    if (!step->callIt) {
        duk_set_top(context, 0);
        duk_push_undefined(context);
        return 1;
    }
    // duk_call_method expects the function, then `this`, then the arguments.
    duk_swap(context, -1, -2); // [function, holder]
    duk_push_lstring(context, step->arguments.data, step->arguments.size);
    duk_json_decode(context, -1);
    duk_idx_t count = 1;
    // Arguments [1, 2] become two values on the stack, and removing the array beneath them leaves
    // [function, holder, 1, 2] with a count of 2. Arguments that are not an array, such as {"a":
    // 1}, are passed as one value.
    if (step->spread) {
        duk_idx_t array = duk_get_top_index(context);
        count = static_cast<duk_idx_t>(duk_get_length(context, array));
        for (duk_idx_t i = 0; i < count; ++i)
            duk_get_prop_index(context, array, static_cast<duk_uarridx_t>(i));
        duk_remove(context, array);
    }
    duk_call_method(context, count);
    return 1;
}

struct ExportStep {
    Text path;
    ScriptContext::NativeFunction* function;
};

// Runs the native function; pushes its result as JSON text, or the failure's text. Answers
// whether it succeeded.
bool runNative(duk_context* context, ScriptContext::NativeFunction* function, Text arguments)
{
    std::string reply;
    bool ok = true;
    // A std::exception is turned into text here, so it does not unwind through the engine's C
    // frames.
    try {
        auto parsed = nlohmann::json::parse(arguments.data, arguments.data + arguments.size, nullptr, false);
        if (parsed.is_discarded())
            parsed = nlohmann::json::array();
        reply = jsonText((*function)(parsed));
    } catch (const std::exception& failure) {
        reply = failure.what();
        ok = false;
    }
    duk_push_lstring(context, reply.data(), reply.size());
    return ok;
}

duk_ret_t nativeTrampoline(duk_context* context)
{
    duk_idx_t count = duk_get_top(context);
    duk_push_array(context);
    for (duk_idx_t i = 0; i < count; ++i) {
        duk_dup(context, i);
        duk_put_prop_index(context, -2, static_cast<duk_uarridx_t>(i));
    }
    // The arguments travel as a JSON array, where undefined and functions become null: f(1,
    // undefined) reaches the native function as [1, null].
    duk_json_encode(context, -1);
    Text arguments {};
    // The pointer stays good because the encoded string remains on the stack; the pop below takes
    // off just the function and the pointer value.
    arguments.data = duk_get_lstring(context, -1, &arguments.size);
    duk_push_current_function(context);
    duk_get_prop_string(context, -1, kFunctionKey);
    auto* function = static_cast<ScriptContext::NativeFunction*>(duk_get_pointer(context, -1));
    duk_pop_2(context);
    if (!function)
        return DUK_RET_TYPE_ERROR;
    // The error is raised here and not in runNative, whose C++ objects are gone by now. Its
    // message is read from the string runNative left on the stack.
    if (!runNative(context, function, arguments))
        return duk_error(context, DUK_ERR_ERROR, "%s", duk_get_string(context, -1));
    duk_json_decode(context, -1);
    return 1;
}

duk_ret_t exportStep(duk_context* context, void* udata)
{
    auto* step = static_cast<ExportStep*>(udata);
    walkPath(context, step->path, true); // [holder, old]
    duk_pop(context);
    duk_push_c_function(context, nativeTrampoline, DUK_VARARGS);
    duk_push_pointer(context, step->function);
    duk_put_prop_string(context, -2, kFunctionKey);
    // The key is what follows the last dot: for "app.log", dot stops at 4 and the key is "log".
    // Without a dot it stops at 0 and the whole path is the key, on the global object.
    size_t dot = step->path.size;
    while (dot > 0 && step->path.data[dot - 1] != '.')
        --dot;
    duk_put_prop_lstring(context, -2, step->path.data + dot, step->path.size - dot);
    duk_set_top(context, 0);
    return 0;
}

duk_ret_t removeStep(duk_context* context, void* udata)
{
    auto* name = static_cast<Text*>(udata);
    duk_push_global_object(context);
    duk_del_prop_lstring(context, -1, name->data, name->size);
    duk_set_top(context, 0);
    return 0;
}

// The thrown value's text ("TypeError: ..."), popped.
std::string popErrorText(duk_context* context)
{
    // The safe conversion does not throw even if the value's own toString does. The text is copied
    // before the pop can release it.
    std::string text = duk_safe_to_string(context, -1);
    duk_pop(context);
    return text;
}

} // namespace

ScriptContext::ScriptContext()
    : m_engine(std::make_unique<Engine>())
{
    // The engine struct is the heap's user data, the pointer qm_script_budget_exhausted casts
    // back, so it must keep its address for the heap's life.
    m_engine->context = duk_create_heap(nullptr, nullptr, nullptr, m_engine.get(), fatal);
    if (!m_engine->context)
        throw std::runtime_error("script engine: could not create a heap");
}

ScriptContext::~ScriptContext()
{
    // Finalizers may run script here. Members are destroyed after this body, so the engine struct
    // and exported functions still exist.
    duk_destroy_heap(m_engine->context);
}

// If script calls a native function that evaluates more script, depth goes from 1 to 2 and the
// deadline stays as it was. A timeout inside keeps the flag set at depth 1, so the outer script
// stops too, and it clears at 0.
template<typename Body>
fnd::Result<nlohmann::json> ScriptContext::guarded(Body&& body)
{
    if (m_engine->depth == 0) {
        m_engine->deadline = std::chrono::steady_clock::now() + m_budget;
        m_engine->timedOut = false;
    }
    ++m_engine->depth;
    fnd::Result<nlohmann::json> result = body();
    --m_engine->depth;
    bool timedOut = m_engine->timedOut;
    if (m_engine->depth == 0)
        m_engine->timedOut = false;
    // Any failure after the budget ran out is reported as a timeout, whatever text the engine
    // gave. A result that still succeeded is kept.
    if (timedOut && !result.ok())
        return fnd::Error::withDescription(kScriptErrorDomain, kScriptErrorTimeout, "the script ran past its time budget");
    return result;
}

fnd::Result<nlohmann::json> ScriptContext::evaluate(std::string_view source, std::string_view fileName)
{
    return guarded([&]() -> fnd::Result<nlohmann::json> {
        duk_context* context = m_engine->context;
        EvalStep step { { source.data(), source.size() }, { fileName.data(), fileName.size() } };
        if (duk_safe_call(context, evaluateStep, &step, 0, 1) != DUK_EXEC_SUCCESS) {
            std::string text = popErrorText(context);
            return fnd::Error::withDescription(kScriptErrorDomain, step.compiled ? kScriptErrorException : kScriptErrorSyntax, text);
        }
        return popJson(context);
    });
}

fnd::Result<nlohmann::json> ScriptContext::callFunction(std::string_view path, const nlohmann::json& arguments)
{
    return guarded([&]() -> fnd::Result<nlohmann::json> {
        duk_context* context = m_engine->context;
        std::string argumentText = jsonText(arguments);
        // The step borrows path and argumentText, so both must outlive the protected call.
        CallStep step { { path.data(), path.size() }, { argumentText.data(), argumentText.size() }, arguments.is_array() };
        if (duk_safe_call(context, callStep, &step, 0, 1) != DUK_EXEC_SUCCESS)
            return fnd::Error::withDescription(kScriptErrorDomain, kScriptErrorException, popErrorText(context));
        if (!step.found) {
            duk_pop(context);
            return fnd::Error::withDescription(kScriptErrorDomain, kScriptErrorUndefinedFunction, std::string(path) + " is not a function");
        }
        return popJson(context);
    });
}

bool ScriptContext::hasFunction(std::string_view path)
{
    // The arguments are a placeholder: with callIt false the step returns before decoding them.
    CallStep step { { path.data(), path.size() }, { "[]", 2 } };
    step.callIt = false;
    // A getter on the way runs under the budget too.
    auto result = guarded([&]() -> fnd::Result<nlohmann::json> {
        if (duk_safe_call(m_engine->context, callStep, &step, 0, 1) != DUK_EXEC_SUCCESS)
            return fnd::Error::withDescription(kScriptErrorDomain, kScriptErrorException, popErrorText(m_engine->context));
        duk_pop(m_engine->context);
        return nlohmann::json();
    });
    // A getter that throws or runs out of time on the way counts as no function.
    return result.ok() && step.found;
}

void ScriptContext::exportFunction(std::string_view path, NativeFunction function)
{
    // Held by unique_ptr so that the address stored in the script function survives growth of the
    // vector. removeGlobal leaves the entry here, as script may still hold the function.
    m_functions.push_back(std::make_unique<NativeFunction>(std::move(function)));
    ExportStep step { { path.data(), path.size() }, m_functions.back().get() };
    (void)guarded([&]() -> fnd::Result<nlohmann::json> {
        if (duk_safe_call(m_engine->context, exportStep, &step, 0, 1) != DUK_EXEC_SUCCESS)
            return fnd::Error::withDescription(kScriptErrorDomain, kScriptErrorException, popErrorText(m_engine->context));
        duk_pop(m_engine->context);
        return nlohmann::json();
    });
}

void ScriptContext::removeGlobal(std::string_view name)
{
    // The name is one key, not a path: dots in it are not split.
    Text text { name.data(), name.size() };
    duk_safe_call(m_engine->context, removeStep, &text, 0, 1);
    duk_pop(m_engine->context);
}

} // namespace ui
