// A toolbar: a bar of items, laid out left to right, along the bottom of a screen or above the
// keyboard (as a text input's accessory view). Titled items show as system buttons tinted with the
// bar's tint colour (an item in the done style in bold), an item with a custom view shows that view,
// fixed spaces keep their width and flexible spaces share the width the other items leave. The bar
// style gives the background: the default light bar, or a dark one (black, black translucent).
// sizeToFit keeps the bar's width (the screen's while it has none) and takes the bar's height.
#pragma once

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/View.h"

#include <memory>
#include <vector>

namespace ui {

class Button;

// The platform's bar styles, with their values.
enum class BarStyle { Default = 0, Black = 1, BlackTranslucent = 2 };

class Toolbar : public View {
public:
    static constexpr double kHeight = 44;
    // Between the bar's edges and the outer items, and between two items.
    static constexpr double kItemSpacing = 8;

    explicit Toolbar(const gfx::Rect& frame = {});
    static std::shared_ptr<Toolbar> create(const gfx::Rect& frame = {}) { return std::make_shared<Toolbar>(frame); }

    std::string className() const override { return "Toolbar"; }

    BarStyle barStyle() const { return m_barStyle; }
    void setBarStyle(BarStyle style);
    const std::vector<std::shared_ptr<BarButtonItem>>& items() const { return m_items; }
    // Replaces the items and the views that show them.
    void setItems(std::vector<std::shared_ptr<BarButtonItem>> items);
    // The view that shows an item (its button or custom view); nothing for a flexible space or an
    // item of another bar.
    std::shared_ptr<View> viewForItem(const BarButtonItem& item) const;

    gfx::Size sizeThatFits(gfx::Size size) const override;
    void layoutSubviews() override;

private:
    void updateButtonColors();

    std::vector<std::shared_ptr<BarButtonItem>> m_items;
    std::vector<std::shared_ptr<View>> m_itemViews; // one per item; empty for a flexible space
    BarStyle m_barStyle = BarStyle::Default;
};

} // namespace ui
