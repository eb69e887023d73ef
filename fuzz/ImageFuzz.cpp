// Feeds arbitrary bytes to the image decoders, as an image download would hand them: the check that
// a download decodes must answer what decoding it answers, and a decoded picture must have the size
// its header gives. Any crash, sanitizer report or escaping exception is a fault.
#include "platform/graphics/Image.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto error = gfx::Image::decodingErrorOfData(bytes);
    const auto image = gfx::Image::imageWithData(bytes);
    if (image.ok() == error.has_value())
        __builtin_trap();
    if (!image.ok())
        return 0;
    auto pending = gfx::Image::imageWithDataDecodedWhenWanted(std::string(bytes));
    if (!pending.ok() || pending.value()->pixelWidth() != image.value()->pixelWidth() || pending.value()->pixelHeight() != image.value()->pixelHeight())
        __builtin_trap();
    return 0;
}
