// An item of a navigation bar or toolbar: a title or an image (or a custom view), a style, enabled,
// and the action it runs when tapped.
#pragma once

#include "platform/graphics/Color.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {

class View;

enum class BarButtonItemStyle { Plain = 0, Bordered = 1, Done = 2 };

class BarButtonItem : public std::enable_shared_from_this<BarButtonItem> {
public:
    using Action = std::function<void(BarButtonItem&)>;

    BarButtonItem() = default;
    BarButtonItem(std::string title, BarButtonItemStyle style, Action action)
        : m_title(std::move(title)), m_style(style), m_action(std::move(action))
    {
    }
    explicit BarButtonItem(std::shared_ptr<View> customView) : m_customView(std::move(customView)) {}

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
    int m_tag = 0;
    bool m_enabled = true;
};

} // namespace ui
