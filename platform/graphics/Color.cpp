/*
 * Converts colours from and to hex text, going through whole bytes from 0 to 255, so components
 * are rounded on the way out.
 */
#include "platform/graphics/Color.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace gfx {

namespace {
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Negative, so fromHex can tell a bad character from the digit 0.
    return -1;
}
}

std::optional<Color> Color::fromHex(std::string_view hex)
{
    if (!hex.empty() && hex.front() == '#')
        hex.remove_prefix(1);
    if (hex.size() != 6 && hex.size() != 8)
        return std::nullopt;
    // Alpha starts at 255, so six digits give an opaque colour.
    int bytes[4] = { 0, 0, 0, 255 };
    for (size_t i = 0; i < hex.size() / 2; ++i) {
        int hi = hexDigit(hex[2 * i]), lo = hexDigit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        bytes[i] = hi * 16 + lo;
    }
    return rgb255(bytes[0], bytes[1], bytes[2], bytes[3] / 255.0);
}

std::string Color::hexString() const
{
    // Components may lie outside 0 to 1, hence the clamp; 0.5 becomes 128, written 80.
    auto byte = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    char text[10];
    // Compared after rounding: alpha 0.999 counts as opaque.
    if (byte(alpha) == 255)
        std::snprintf(text, sizeof text, "#%02X%02X%02X", byte(red), byte(green), byte(blue));
    else
        std::snprintf(text, sizeof text, "#%02X%02X%02X%02X", byte(red), byte(green), byte(blue), byte(alpha));
    return text;
}

} // namespace gfx
