// Colours as red, green, blue and alpha components from 0 to 1 (device RGB), with the constructors
// the screens use: white levels, 0-255 components and "#RRGGBB" hex text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gfx {

struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    bool operator==(const Color&) const = default;

    static Color rgba(double r, double g, double b, double a = 1) { return { r, g, b, a }; }
    static Color rgb255(int r, int g, int b, double a = 1) { return { r / 255.0, g / 255.0, b / 255.0, a }; }
    static Color white(double level, double a = 1) { return { level, level, level, a }; }
    // "#RRGGBB", "RRGGBB" or "#RRGGBBAA"; nothing for anything else.
    static std::optional<Color> fromHex(std::string_view hex);

    static Color clear() { return { 0, 0, 0, 0 }; }
    static Color black() { return { 0, 0, 0, 1 }; }
    static Color whiteColor() { return { 1, 1, 1, 1 }; }
    static Color red_() { return { 1, 0, 0, 1 }; }
    static Color gray() { return { 0.5, 0.5, 0.5, 1 }; }
    static Color lightGray() { return { 2.0 / 3, 2.0 / 3, 2.0 / 3, 1 }; }
    static Color darkGray() { return { 1.0 / 3, 1.0 / 3, 1.0 / 3, 1 }; }

    Color withAlpha(double a) const { return { red, green, blue, a }; }
    // "#RRGGBB" (and "AA" when not opaque), for traces and snapshots.
    std::string hexString() const;
};

} // namespace gfx
