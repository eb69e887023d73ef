/*
 * Exercises a script engine wrapper from the native side: sources are evaluated, functions are
 * found and called by dotted path, and native callbacks are offered to scripts under dotted names.
 * Data crosses the boundary as JSON in both directions, while failures come back as result objects
 * carrying a code and a description. Each test makes one context and relies on its globals
 * persisting from one call to the next.
 */
#include "platform/ui/ScriptContext.h"

#include <gtest/gtest.h>

using ui::ScriptContext;

TEST(ScriptContextTest, EvaluatesAndCallsTheFunctionsItsScriptsDeclare)
{
    ScriptContext context;
    ASSERT_TRUE(context.evaluate("var WNG = { calls: [] }; WNG.playerBuiltInControl = function (shown) { this.calls.push(shown); return this.calls.length; };").ok());
    EXPECT_TRUE(context.hasFunction("WNG.playerBuiltInControl"));
    EXPECT_FALSE(context.hasFunction("WNG.calls"));
    EXPECT_FALSE(context.hasFunction("Nothing.here.at.all"));

    // The function uses this.calls, so the call succeeds only if WNG is passed as its receiver.
    // The first push makes the array one long, hence the 1.
    auto first = context.callFunction("WNG.playerBuiltInControl", { true });
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(first.value(), 1);
    // A script's value is that of its last expression, here the array. It holds true from the
    // native call and false from the script's own, so both reached the same object.
    EXPECT_EQ(context.evaluate("WNG.playerBuiltInControl(false); WNG.calls").value(), nlohmann::json({ true, false }));
    // Values come back as JSON; undefined and functions as null.
    EXPECT_EQ(context.evaluate("({ a: [1, 'two', null], b: undefined })").value(), nlohmann::json({ { "a", { 1, "two", nullptr } } }));
    EXPECT_EQ(context.evaluate("undefined").value(), nullptr);
    EXPECT_EQ(context.evaluate("WNG.playerBuiltInControl").value(), nullptr);

    // A missing function gets a code of its own, so a caller can tell it from a function that ran
    // and returned undefined.
    auto missing = context.callFunction("WNG.undeclared");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, ui::kScriptErrorUndefinedFunction);
}

TEST(ScriptContextTest, ErrorsAreValues)
{
    ScriptContext context;
    // A negative code marks a source that must succeed with null; its text is null and must not
    // reach the find() below.
    struct Case {
        const char* source;
        long code;
        const char* text;
    };
    for (const auto& c : { Case { "function (", ui::kScriptErrorSyntax, "SyntaxError" },
             Case { "throw new TypeError('no')", ui::kScriptErrorException, "TypeError: no" },
             Case { "null.x", ui::kScriptErrorException, "TypeError" },
             Case { "var o = {}; o.o = o; o", -1, nullptr } }) {
        auto result = context.evaluate(c.source);
        if (c.code < 0) {
            ASSERT_TRUE(result.ok()) << c.source;
            EXPECT_EQ(result.value(), nullptr) << c.source; // a cycle has no JSON form
            continue;
        }
        ASSERT_FALSE(result.ok()) << c.source;
        EXPECT_EQ(result.error().code, c.code) << c.source;
        // Only part of the text is matched, because the wording after "TypeError" for null.x is up
        // to the engine.
        EXPECT_NE(result.error().localizedDescription().find(c.text), std::string::npos) << result.error().localizedDescription();
    }
    // The context stays usable.
    EXPECT_EQ(context.evaluate("1 + 1").value(), 2);
}

TEST(ScriptContextTest, ExportedFunctionsTakeAndGiveJsonValues)
{
    ScriptContext context;
    std::vector<nlohmann::json> received;
    context.exportFunction("WwInterface.seekToTime", [&](const nlohmann::json& arguments) {
        received.push_back(arguments);
        return nlohmann::json();
    });
    context.exportFunction("WwInterface.getMediaId", [](const nlohmann::json&) { return nlohmann::json("EP-1"); });
    // The body only throws, so without the written return type the lambda's result would be
    // deduced as void.
    context.exportFunction("WwInterface.fail", [](const nlohmann::json&) -> nlohmann::json { throw std::runtime_error("broken"); });

    // The trailing undefined keeps its place as null, so four arguments arrive as one array of
    // four. The default-made JSON value returned by the callback is null.
    EXPECT_EQ(context.evaluate("WwInterface.seekToTime(12.9, 'x', {a: [1]}, undefined)").value(), nullptr);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], nlohmann::json::parse(R"([12.9, "x", {"a": [1]}, null])"));
    EXPECT_EQ(context.evaluate("'id:' + WwInterface.getMediaId()").value(), "id:EP-1");
    EXPECT_EQ(context.callFunction("WwInterface.getMediaId").value(), "EP-1");
    // A native failure is a script exception the page can catch.
    EXPECT_EQ(context.evaluate("try { WwInterface.fail(); 'no' } catch (e) { e.message }").value(), "broken");

    // Removing the root object takes its functions with it. typeof is used next because it does
    // not throw for an undeclared name.
    context.removeGlobal("WwInterface");
    EXPECT_FALSE(context.hasFunction("WwInterface.getMediaId"));
    EXPECT_EQ(context.evaluate("typeof WwInterface").value(), "undefined");
}

TEST(ScriptContextTest, AScriptThatNeverEndsIsStoppedByItsBudget)
{
    ScriptContext context;
    ASSERT_TRUE(context.evaluate("function spin() { for (;;) {} }").ok());
    // A short budget for the scripts that spin; what must succeed keeps the default one, so that a
    // busy machine pausing the process cannot spend it.
    const auto defaultBudget = context.timeBudget();
    context.setTimeBudget(std::chrono::milliseconds(20));
    // The second source catches exceptions inside an endless loop, so the stop must not be
    // something a script can swallow. The third spins in a function declared by an earlier
    // evaluate.
    for (const char* source : { "for (;;) {}", "while (true) { try { for (;;) {} } catch (e) {} }", "spin()" }) {
        auto result = context.evaluate(source);
        ASSERT_FALSE(result.ok()) << source;
        EXPECT_EQ(result.error().code, ui::kScriptErrorTimeout) << source;
    }
    auto call = context.callFunction("spin");
    ASSERT_FALSE(call.ok());
    EXPECT_EQ(call.error().code, ui::kScriptErrorTimeout);
    // A native function calling back into the script shares the outer budget.
    context.exportFunction("Native.reenter", [&](const nlohmann::json&) { return context.evaluate("for (;;) {}").ok(); });
    // The outer script enters its own endless loop after the nested one ends, so stopping the
    // inner run alone would not be enough.
    auto nested = context.evaluate("Native.reenter(); for (;;) {}");
    ASSERT_FALSE(nested.ok());
    EXPECT_EQ(nested.error().code, ui::kScriptErrorTimeout);
    context.setTimeBudget(defaultBudget);
    EXPECT_EQ(context.evaluate("'alive'").value(), "alive");
}
