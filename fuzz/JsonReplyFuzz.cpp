// Feeds arbitrary bytes as the body of a 200 JSON reply to the reply decoder every client uses, and
// then does with a decoded value what clients do: copy it, walk it and write it out again. Any
// crash (a stack overflow on a deeply nested reply among them), sanitizer report or exception
// escaping the decoder is a fault.
#include "platform/net/JsonResponseDecoder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

size_t depthOf(const nlohmann::json& value)
{
    size_t deepest = 0;
    if (value.is_structured()) {
        for (const auto& member : value)
            deepest = std::max(deepest, depthOf(member));
        return deepest + 1;
    }
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    net::HttpResponse response;
    response.url = "https://content.invalid/api/reply.json";
    response.statusCode = 200;
    response.headers.set("Content-Type", "application/json");
    response.body.assign(reinterpret_cast<const char*>(data), size);
    for (bool fragments : { false, true }) {
        auto decoded = net::JsonResponseDecoder(fragments).decode(response);
        if (!decoded.ok())
            continue;
        const nlohmann::json copy = decoded.value();
        if (depthOf(copy) > net::JsonResponseDecoder::kMaximumNestingDepth + 1)
            __builtin_trap(); // the decoder let a value deeper than its limit through
        (void)copy.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    return 0;
}
