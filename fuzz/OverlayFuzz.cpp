// The interactive overlay's outside input: arbitrary bytes as the targeting service's reply, as the
// text a page gives setActiveArea, and as a page's script (run in a script context with a short
// budget, then asked for its playerBuiltInControl as the player controls do). Any crash, sanitizer
// report or exception escaping is a fault; a script may fail, but must end.
#include "playback/JSInterface.h"
#include "playback/ReducedAds.h"
#include "platform/ui/ScriptContext.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    auto outcome = ReducedAds::outcomeOfReply(text);
    if (outcome.state) {
        (void)outcome.state->adStateString();
        (void)outcome.state->adStateIntegerValue();
    }

    JSInterface page({}, "EP1");
    page.setActiveArea(text);
    (void)page.isInActiveArea(10, 10);

    ui::ScriptContext context;
    context.setTimeBudget(std::chrono::milliseconds(50));
    context.exportFunction("WwInterface.setActiveArea", [&page](const nlohmann::json& arguments) {
        page.call("setActiveArea", arguments);
        return nlohmann::json();
    });
    (void)context.evaluate(text, "page");
    (void)context.callFunction("WNG.playerBuiltInControl", { true });
    return 0;
}
