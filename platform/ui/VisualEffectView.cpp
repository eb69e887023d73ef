/*
 * Picks the tint by style: near-white at 0.8 alpha, white at 0.3, and a dark grey at 0.73
 * otherwise.
 */
#include "platform/ui/VisualEffectView.h"

namespace ui {

gfx::Color VisualEffectView::effectTintColor() const
{
    switch (m_style) {
    case BlurEffectStyle::ExtraLight:
        return gfx::Color::white(0.97).withAlpha(0.8);
    case BlurEffectStyle::Light:
        return gfx::Color::white(1).withAlpha(0.3);
    case BlurEffectStyle::Dark:
        break;
    }
    return gfx::Color::white(0.11).withAlpha(0.73);
}

} // namespace ui
