// Feeds arbitrary bytes to the ID3 tag reader, as a timed-metadata PES of a stream would hand them.
// Every frame it reads must hold valid UTF-8 where it says it holds text, and a tag made again from
// the frames must read back to the same frames. Any crash, sanitizer report or escaping exception is
// a fault.
#include "platform/av/ID3Tag.h"
#include "platform/net/HttpResponse.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)av::ID3Tag::tagSize(bytes);
    auto tag = av::ID3Tag::parse(bytes);
    if (!tag.ok())
        return 0;
    for (const av::ID3Frame& frame : tag.value().frames()) {
        if (frame.valueIsText && (!net::isValidUtf8(frame.value) || !net::isValidUtf8(frame.info)))
            __builtin_trap();
    }
    // Only the frames the writer makes in their own form (text, TXXX, PRIV) round-trip exactly.
    std::vector<av::ID3Frame> written;
    for (const av::ID3Frame& frame : tag.value().frames()) {
        // The owner is read as ISO-8859-1 and written as it is: only ASCII owners read back the same.
        const bool asciiOwner = std::all_of(frame.info.begin(), frame.info.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        const bool privateFrame = frame.id == "PRIV" && asciiOwner;
        const bool userText = frame.id == "TXXX" && frame.info.find('\0') == std::string::npos && frame.value.find('\0') == std::string::npos;
        if (privateFrame || userText)
            written.push_back(frame);
    }
    auto again = av::ID3Tag::parse(av::ID3Tag::encode(written));
    if (!again.ok() || again.value().frames() != written)
        __builtin_trap();
    return 0;
}
