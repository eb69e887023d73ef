// One button shown when a table row is swiped to the left: a title, a style (destructive actions are
// red) and the handler run with the row's index path when it is tapped.
#pragma once

#include "platform/graphics/Color.h"
#include "platform/ui/IndexPath.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {

enum class TableViewRowActionStyle { Default = 0, Destructive = Default, Normal = 1 };

class TableViewRowAction {
public:
    using Handler = std::function<void(TableViewRowAction&, const IndexPath&)>;

    TableViewRowAction(TableViewRowActionStyle style, std::string title, Handler handler)
        : m_style(style), m_title(std::move(title)), m_handler(std::move(handler))
    {
    }
    static std::shared_ptr<TableViewRowAction> rowActionWithStyle(TableViewRowActionStyle style, std::string title, Handler handler)
    {
        return std::make_shared<TableViewRowAction>(style, std::move(title), std::move(handler));
    }

    TableViewRowActionStyle style() const { return m_style; }
    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }
    // Red for destructive actions, grey for normal ones, unless set.
    gfx::Color backgroundColor() const;
    void setBackgroundColor(std::optional<gfx::Color> color) { m_backgroundColor = color; }

    void perform(const IndexPath& indexPath)
    {
        if (auto handler = m_handler) // the handler may replace itself
            handler(*this, indexPath);
    }

private:
    TableViewRowActionStyle m_style;
    std::string m_title;
    Handler m_handler;
    std::optional<gfx::Color> m_backgroundColor;
};

inline gfx::Color TableViewRowAction::backgroundColor() const
{
    if (m_backgroundColor)
        return *m_backgroundColor;
    return m_style == TableViewRowActionStyle::Destructive ? gfx::Color::rgb255(255, 59, 48) : gfx::Color::rgb255(199, 199, 204);
}

} // namespace ui
