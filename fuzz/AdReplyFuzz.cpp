// The ad server's reply is outside input: arbitrary bytes as the reply to an ad request. Any crash,
// sanitizer report or exception escaping is a fault; a refused reply is fine, and an accepted one
// holds only what its form allows.
#include "platform/sdk/AdReply.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto reply = sdk::parseAdReply(text);
    if (!reply.ok())
        return 0;
    for (const auto& slot : reply.value().slots) {
        if (slot.customId.empty() || !(slot.timePosition >= 0) || !std::isfinite(slot.timePosition))
            std::abort();
        for (const auto& ad : slot.ads) {
            if (!(ad.duration >= 0) || !std::isfinite(ad.duration))
                std::abort();
            if (ad.rendition)
                (void)ad.rendition->description();
        }
    }
    return 0;
}
