#include "platform/ui/NavigationBar.h"

#include "platform/ui/Appearance.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

#include <algorithm>

namespace ui {

namespace {
constexpr double kBarItemSpacing = 8;
} // namespace

void NavigationBar::didMoveToWindow()
{
    if (window())
        Appearance::applyTo(*this);
}

void NavigationBar::layoutSubviews()
{
    gfx::Rect b = bounds();
    // The bar's own buttons take its height; an item's custom view keeps the height it was given,
    // centred on the bar (one of no height takes the bar's).
    const auto itemFrame = [&](const View& view, double x, double width) -> gfx::Rect {
        const bool made = std::any_of(m_buttons.begin(), m_buttons.end(), [&](const auto& button) { return button.get() == &view; });
        const double height = made || view.bounds().height() <= 0 ? b.height() : view.bounds().height();
        return { x, (b.height() - height) / 2, width, height };
    };
    double x = kBarItemSpacing;
    for (auto& view : m_leftViews) {
        gfx::Size size = view->intrinsicContentSize();
        double width = size.width > 0 ? size.width : view->bounds().width();
        view->setFrame(itemFrame(*view, x, width));
        x += width + kBarItemSpacing;
    }
    double right = b.width() - kBarItemSpacing;
    for (auto& view : m_rightViews) {
        gfx::Size size = view->intrinsicContentSize();
        double width = size.width > 0 ? size.width : view->bounds().width();
        right -= width;
        view->setFrame(itemFrame(*view, right, width));
        right -= kBarItemSpacing;
    }
    // The title is centred on the bar, within the room the items leave.
    double side = std::max(x, b.width() - right);
    const double adjustment = m_titleVerticalPositionAdjustment;
    gfx::Rect titleRect { side, adjustment, std::max(0.0, b.width() - 2 * side), b.height() };
    if (m_titleView) {
        gfx::Size size = m_titleView->bounds().size;
        m_titleView->setCenter({ b.width() / 2, b.height() / 2 + adjustment });
        m_titleView->setBounds({ 0, 0, std::min(size.width, titleRect.width()), size.height });
    }
    if (m_titleLabel) {
        m_titleLabel->setFrame(titleRect);
        // Only a change: a new font asks for another layout pass.
        if (m_titleTextAttributes.font && !(m_titleLabel->font() == *m_titleTextAttributes.font))
            m_titleLabel->setFont(*m_titleTextAttributes.font);
        if (m_titleTextAttributes.foregroundColor)
            m_titleLabel->setTextColor(*m_titleTextAttributes.foregroundColor);
    }
    if (m_barTintColor)
        setBackgroundColor(m_barTintColor);
    // The hairline lies just below the bar, outside its bounds, and takes no touches.
    if (!m_hairline) {
        m_hairline = View::create();
        m_hairline->setBackgroundColor(gfx::Color { 0, 0, 0, kHairlineAlpha });
        m_hairline->setUserInteractionEnabled(false);
        addSubview(m_hairline);
    }
    m_hairline->setFrame({ 0, b.height(), b.width(), 1 / Screen::mainScreen().scale() });
}

} // namespace ui
