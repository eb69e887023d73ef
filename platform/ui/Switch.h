// An on/off switch: a tap flips it and sends value-changed; setting it from code sends nothing.
#pragma once

#include "platform/ui/Control.h"

#include <optional>

namespace ui {

class Switch : public Control {
public:
    Switch();
    explicit Switch(const gfx::Rect& frame);
    std::string className() const override { return "Switch"; }

    bool isOn() const { return m_on; }
    void setOn(bool on, bool animated = false);
    const std::optional<gfx::Color>& onTintColor() const { return m_onTint; }
    void setOnTintColor(std::optional<gfx::Color> color) { changeContent(m_onTint, color); }
    const std::optional<gfx::Color>& thumbTintColor() const { return m_thumbTint; }
    void setThumbTintColor(std::optional<gfx::Color> color) { changeContent(m_thumbTint, color); }

    // A switch has the platform's fixed size.
    gfx::Size intrinsicContentSize() const override { return { 51, 31 }; }
    gfx::Size sizeThatFits(gfx::Size) const override { return intrinsicContentSize(); }

protected:
    void didTapInside(const Touch& touch) override;

private:
    std::optional<gfx::Color> m_onTint;
    std::optional<gfx::Color> m_thumbTint;
    bool m_on = false;
};

} // namespace ui
