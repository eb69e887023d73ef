// The device's screen: bounds in points (portrait phone 375 x 667, landscape tablet 1024 x 768),
// scale, and the device idiom that every screen's layout asks about. Tests and the runner pick the
// device with setters; the interface orientation swaps the bounds' width and height.
#pragma once

#include "platform/graphics/Geometry.h"

namespace ui {

enum class UserInterfaceIdiom { Phone = 0, Pad = 1 };

class Screen {
public:
    static Screen& mainScreen();

    // Bounds for the current interface orientation, origin at zero.
    gfx::Rect bounds() const { return m_bounds; }
    void setBounds(const gfx::Rect& bounds) { m_bounds = bounds; }
    double scale() const { return m_scale; }
    void setScale(double scale) { m_scale = scale; }

    UserInterfaceIdiom userInterfaceIdiom() const { return m_idiom; }
    // Switches the device kind; the bounds become that device's default ones.
    void setUserInterfaceIdiom(UserInterfaceIdiom idiom);
    bool isPad() const { return m_idiom == UserInterfaceIdiom::Pad; }

    // Back to a portrait phone at scale 2.
    void reset();

private:
    Screen() = default;
    gfx::Rect m_bounds { 0, 0, 375, 667 };
    double m_scale = 2;
    UserInterfaceIdiom m_idiom = UserInterfaceIdiom::Phone;
};

} // namespace ui
