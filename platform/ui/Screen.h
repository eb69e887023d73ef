// The device's screen, as the device settings describe it (fnd::Device: a portrait phone of 375 x 667
// points or a landscape tablet of 1024 x 768, scale 2 unless set): bounds for the current interface
// orientation, scale, and the device idiom that every screen's layout asks about. Rotation turns the
// bounds' width and height around; choosing the device (setUserInterfaceIdiom) starts over upright.
#pragma once

#include "platform/foundation/Device.h"
#include "platform/graphics/Geometry.h"

namespace ui {

using UserInterfaceIdiom = fnd::UserInterfaceIdiom;

class Screen {
public:
    static Screen& mainScreen();

    // Bounds for the current interface orientation, origin at zero.
    gfx::Rect bounds() const;
    // Used by rotation: the bounds as the interface now has them.
    void setBounds(const gfx::Rect& bounds);
    double scale() const { return fnd::Device::currentDevice().screenScale(); }
    void setScale(double scale) { fnd::Device::currentDevice().setScreenScale(scale); }

    UserInterfaceIdiom userInterfaceIdiom() const { return fnd::Device::currentDevice().userInterfaceIdiom(); }
    // Switches the device kind; the bounds become that device's default ones.
    void setUserInterfaceIdiom(UserInterfaceIdiom idiom);
    bool isPad() const { return userInterfaceIdiom() == UserInterfaceIdiom::Pad; }

    // Back to the device's own bounds.
    void reset() { m_turned = false; }

private:
    Screen() = default;
    bool m_turned = false; // width and height swapped from the device's natural bounds
};

} // namespace ui
