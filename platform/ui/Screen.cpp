#include "platform/ui/Screen.h"

namespace ui {

Screen& Screen::mainScreen()
{
    static Screen* screen = new Screen; // lives for the process
    return *screen;
}

void Screen::setUserInterfaceIdiom(UserInterfaceIdiom idiom)
{
    m_idiom = idiom;
    m_bounds = idiom == UserInterfaceIdiom::Pad ? gfx::Rect { 0, 0, 1024, 768 } : gfx::Rect { 0, 0, 375, 667 };
}

void Screen::reset()
{
    m_idiom = UserInterfaceIdiom::Phone;
    m_bounds = { 0, 0, 375, 667 };
    m_scale = 2;
}

} // namespace ui
