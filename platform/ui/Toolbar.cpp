/*
 * Shows a row of items by keeping two parallel lists: an item and the view that shows it share an
 * index, and a null view stands for a flexible space. setItems rebuilds both lists and asks for
 * layout; layoutSubviews then recolours the buttons, measures the fixed widths and places
 * everything from left to right. Code that changes one list must change the other in step.
 */
#include "platform/ui/Toolbar.h"

#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"

#include <algorithm>

namespace ui {

namespace {

gfx::Color backgroundForStyle(BarStyle style)
{
    switch (style) {
    case BarStyle::Black:
        return gfx::Color::white(0.08);
    case BarStyle::BlackTranslucent:
        return gfx::Color::white(0.08, 0.75);
    // Default leaves the switch for the final return, which also serves a value outside the enum.
    case BarStyle::Default:
        break;
    }
    return gfx::Color::white(0.97, 0.92);
}

} // namespace

Toolbar::Toolbar(const gfx::Rect& frame) : View(frame)
{
    setBackgroundColor(backgroundForStyle(m_barStyle));
}

void Toolbar::setBarStyle(BarStyle style)
{
    m_barStyle = style;
    setBackgroundColor(backgroundForStyle(style));
}

void Toolbar::setItems(std::vector<std::shared_ptr<BarButtonItem>> items)
{
    // The old views leave the tree while m_itemViews still lists them; once it is cleared, the bar
    // could no longer tell which subviews to remove.
    for (const auto& view : m_itemViews) {
        if (view)
            view->removeFromSuperview();
    }
    m_itemViews.clear();
    m_items = std::move(items);
    for (const auto& item : m_items) {
        std::shared_ptr<View> view;
        if (item->systemItem() != BarButtonSystemItem::FlexibleSpace)
            view = item->customView() ? item->customView() : BarButtonItem::buttonForItem(item);
        if (view)
            addSubview(view);
        // Pushed even when null, so that the indexes of the two lists stay aligned.
        m_itemViews.push_back(std::move(view));
    }
    setNeedsLayout();
}

void Toolbar::updateButtonColors()
{
    // The bar's buttons are titled in its tint (an item's own title colour stays).
    for (size_t i = 0; i < m_items.size(); ++i) {
        // A custom view is left alone even if it is itself a Button.
        auto button = m_items[i]->customView() ? nullptr : std::dynamic_pointer_cast<Button>(m_itemViews[i]);
        if (!button)
            continue;
        const auto attributes = m_items[i]->titleTextAttributes(ControlStateNormal);
        if (attributes && attributes->foregroundColor)
            continue;
        const gfx::Color tint = m_items[i]->tintColor().value_or(tintColor());
        if (button->titleColorForState(ControlStateNormal) == tint)
            continue;
        button->setTitleColor(tint, ControlStateNormal);
        button->setTitleColor(gfx::Color::white(0.5, 0.5), ControlStateDisabled);
    }
}

std::shared_ptr<View> Toolbar::viewForItem(const BarButtonItem& item) const
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        // Items match by address, not by content.
        if (m_items[i].get() == &item)
            return m_itemViews[i];
    }
    return nullptr;
}

gfx::Size Toolbar::sizeThatFits(gfx::Size size) const
{
    double width = size.width > 0 ? size.width : Screen::mainScreen().bounds().width();
    return { width, kHeight };
}

void Toolbar::layoutSubviews()
{
    updateButtonColors();
    const gfx::Rect b = bounds();
    std::vector<double> widths(m_items.size(), 0);
    double used = 0;
    size_t flexible = 0;
    for (size_t i = 0; i < m_items.size(); ++i) {
        const auto& view = m_itemViews[i];
        if (!view) {
            ++flexible;
            continue;
        }
        double width = m_items[i]->width();
        // Without a positive width of its own the item takes its view's intrinsic width, or the
        // current bounds width when that is kNoIntrinsicMetric (-1) or zero.
        if (width <= 0) {
            gfx::Size size = view->intrinsicContentSize();
            width = size.width > 0 ? size.width : view->bounds().width();
        }
        widths[i] = width;
        used += width;
    }
    const double gaps = m_items.empty() ? 0 : kItemSpacing * static_cast<double>(m_items.size() + 1);
    // With a bar 320 wide holding a 60 button, a flexible space and a 40 button, the gaps take 4 *
    // 8 = 32 and the space gets 320 - 100 - 32 = 188. The buttons then start at 8 and 272, and the
    // last ends at 312. When the items overflow, the share is 0.
    const double share = flexible ? std::max(0.0, b.width() - used - gaps) / static_cast<double>(flexible) : 0;
    double x = kItemSpacing;
    for (size_t i = 0; i < m_items.size(); ++i) {
        const auto& view = m_itemViews[i];
        if (!view) {
            x += share + kItemSpacing;
            continue;
        }
        // Buttons take the bar's height; a custom view keeps its own (one of none takes the bar's).
        const double height = view->bounds().height() > 0 && m_items[i]->customView() ? view->bounds().height() : b.height();
        // Centred vertically: a custom view 30 high in a bar of 44 gets y = 7.
        view->setFrame({ x, (b.height() - height) / 2, widths[i], height });
        x += widths[i] + kItemSpacing;
    }
}

} // namespace ui
