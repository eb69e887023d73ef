// An item of a navigation bar or toolbar: a title or an image (or a custom view), a style, enabled,
// title text attributes per state, and the action it runs when tapped; or a fixed space between
// items (an empty custom view of the space's width, which the bar lays out like any other view); or
// one of the system's items: Done and Cancel (titled buttons), a flexible space (a toolbar shares
// its free width among them).
#pragma once

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Color.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace ui {

class Button;
class View;

enum class BarButtonItemStyle { Plain = 0, Bordered = 1, Done = 2 };
// The system items the screens use, with the platform's values.
enum class BarButtonSystemItem { None = -1, Done = 0, Cancel = 1, FlexibleSpace = 5, FixedSpace = 6 };

class BarButtonItem : public std::enable_shared_from_this<BarButtonItem> {
public:
    using Action = std::function<void(BarButtonItem&)>;

    BarButtonItem() = default;
    BarButtonItem(std::string title, BarButtonItemStyle style, Action action)
        : m_title(std::move(title)), m_style(style), m_action(std::move(action))
    {
    }
    explicit BarButtonItem(std::shared_ptr<View> customView) : m_customView(std::move(customView)) {}

    // A gap of `width` points between the items beside it (an empty view of that width).
    static std::shared_ptr<BarButtonItem> fixedSpaceItemOfWidth(double width)
    {
        auto item = std::make_shared<BarButtonItem>(View::create({ 0, 0, width, 0 }));
        item->m_systemItem = BarButtonSystemItem::FixedSpace;
        item->m_width = width;
        item->m_customView->setUserInteractionEnabled(false);
        return item;
    }

    // A system item: Done (titled "Done", in the done style), Cancel (titled "Cancel"), a flexible
    // space (no view, no action) or a fixed space of no width.
    static std::shared_ptr<BarButtonItem> systemItem(BarButtonSystemItem kind, Action action = {})
    {
        std::shared_ptr<BarButtonItem> item;
        switch (kind) {
        case BarButtonSystemItem::Done:
            item = std::make_shared<BarButtonItem>("Done", BarButtonItemStyle::Done, std::move(action));
            break;
        case BarButtonSystemItem::Cancel:
            item = std::make_shared<BarButtonItem>("Cancel", BarButtonItemStyle::Plain, std::move(action));
            break;
        case BarButtonSystemItem::FixedSpace:
            return fixedSpaceItemOfWidth(0);
        case BarButtonSystemItem::FlexibleSpace:
        case BarButtonSystemItem::None:
            item = std::make_shared<BarButtonItem>();
            break;
        }
        item->m_systemItem = kind;
        return item;
    }

    // The system button a bar shows for a titled or image item: its title (bold in the done style),
    // title style, tint, image and enabled state; a tap runs the item's action.
    static std::shared_ptr<Button> buttonForItem(const std::shared_ptr<BarButtonItem>& item);

    BarButtonSystemItem systemItem() const { return m_systemItem; }
    // The item's width (a fixed space's gap); 0: its content decides.
    double width() const { return m_width; }
    void setWidth(double width)
    {
        m_width = width;
        if (m_systemItem == BarButtonSystemItem::FixedSpace && m_customView)
            m_customView->setBounds({ 0, 0, width, m_customView->bounds().height() });
    }
    // The title's font and colour per control state (a ControlState value), as set.
    void setTitleTextAttributes(gfx::TextAttributes attributes, uint32_t state) { m_titleTextAttributes[state] = std::move(attributes); }
    std::optional<gfx::TextAttributes> titleTextAttributes(uint32_t state) const
    {
        auto it = m_titleTextAttributes.find(state);
        if (it == m_titleTextAttributes.end())
            return {};
        return it->second;
    }

    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }
    // The name of the image resource shown instead of the title.
    const std::string& imageName() const { return m_imageName; }
    void setImageName(std::string name) { m_imageName = std::move(name); }
    BarButtonItemStyle style() const { return m_style; }
    void setStyle(BarButtonItemStyle style) { m_style = style; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    const std::optional<gfx::Color>& tintColor() const { return m_tintColor; }
    void setTintColor(std::optional<gfx::Color> color) { m_tintColor = color; }
    const std::shared_ptr<View>& customView() const { return m_customView; }
    void setCustomView(std::shared_ptr<View> view) { m_customView = std::move(view); }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    void setAction(Action action) { m_action = std::move(action); }
    // Runs the action when the item is enabled (the navigation bar's button calls this).
    void performAction()
    {
        if (m_enabled && m_action) {
            auto action = m_action; // the action may replace itself
            action(*this);
        }
    }

private:
    std::string m_title;
    std::string m_imageName;
    BarButtonItemStyle m_style = BarButtonItemStyle::Plain;
    Action m_action;
    std::shared_ptr<View> m_customView;
    std::optional<gfx::Color> m_tintColor;
    std::map<uint32_t, gfx::TextAttributes> m_titleTextAttributes;
    BarButtonSystemItem m_systemItem = BarButtonSystemItem::None;
    double m_width = 0;
    int m_tag = 0;
    bool m_enabled = true;
};

} // namespace ui
