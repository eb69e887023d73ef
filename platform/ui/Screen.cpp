/*
 * Derives the bounds from the device's natural size and one turned flag.
 */
#include "platform/ui/Screen.h"

namespace ui {

Screen& Screen::mainScreen()
{
    static Screen* screen = new Screen; // lives for the process
    return *screen;
}

gfx::Rect Screen::bounds() const
{
    gfx::Rect natural = fnd::Device::currentDevice().screenBounds();
    if (!m_turned)
        return natural;
    return { 0, 0, natural.height(), natural.width() };
}

void Screen::setBounds(const gfx::Rect& bounds)
{
    gfx::Rect natural = fnd::Device::currentDevice().screenBounds();
    // Only the orientation is kept, not the size: with natural bounds of 375 x 667, passing 667 x
    // 375 sets the flag and 375 x 667 clears it.
    m_turned = (bounds.width() > bounds.height()) != (natural.width() > natural.height());
}

void Screen::setUserInterfaceIdiom(UserInterfaceIdiom idiom)
{
    fnd::Device::currentDevice().setUserInterfaceIdiom(idiom);
    m_turned = false;
}

} // namespace ui
