/*
 * Keeps the indicator's visibility, colour and natural size in step with its style and animation
 * flag. Starting always shows the view; stopping hides it only while m_hidesWhenStopped is set.
 */
#include "platform/ui/ActivityIndicatorView.h"

namespace ui {

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorViewStyle style)
    : View(gfx::Rect {}), m_style(style), m_color(style == ActivityIndicatorViewStyle::Gray ? gfx::Color::gray() : gfx::Color::whiteColor())
{
    // The base view starts with an empty frame because the size depends on m_style, which is set
    // only after the base is built.
    gfx::Size size = intrinsicContentSize();
    setFrame({ 0, 0, size.width, size.height });
    setUserInteractionEnabled(false);
    // Matches the initial flags: not animating, and hidden when stopped.
    setHidden(true);
}

void ActivityIndicatorView::setActivityIndicatorViewStyle(ActivityIndicatorViewStyle style)
{
    setNeedsDisplay();
    m_style = style;
    // Overwrites any colour given through setColor, so a custom colour must be set after the
    // style.
    m_color = style == ActivityIndicatorViewStyle::Gray ? gfx::Color::gray() : gfx::Color::whiteColor();
    invalidateIntrinsicContentSize();
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides)
{
    setNeedsDisplay();
    m_hidesWhenStopped = hides;
    // Applies the new rule at once: passing true while animating gives true && !true, so the view
    // stays visible, and passing false shows a stopped one.
    setHidden(hides && !m_animating);
}

void ActivityIndicatorView::startAnimating()
{
    setNeedsDisplay();
    m_animating = true;
    setHidden(false);
}

void ActivityIndicatorView::stopAnimating()
{
    setNeedsDisplay();
    m_animating = false;
    if (m_hidesWhenStopped)
        setHidden(true);
}

gfx::Size ActivityIndicatorView::intrinsicContentSize() const
{
    return m_style == ActivityIndicatorViewStyle::WhiteLarge ? gfx::Size { 37, 37 } : gfx::Size { 20, 20 };
}

} // namespace ui
