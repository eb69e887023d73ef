// A view that blurs what lies under it and tints it, as the platform's blur effects do: the renderer
// blurs the picture under the view's bounds and lays the style's tint over it. The light styles
// lighten, the dark style darkens. Subviews draw over the effect, unblurred.
#pragma once

#include "platform/graphics/Color.h"
#include "platform/ui/View.h"

#include <memory>

namespace ui {

enum class BlurEffectStyle {
    ExtraLight = 0,
    Light = 1,
    Dark = 2,
};

class VisualEffectView : public View {
public:
    // The blur's standard deviation in points.
    static constexpr double kBlurRadius = 10;

    explicit VisualEffectView(BlurEffectStyle style) : m_style(style) {}
    static std::shared_ptr<VisualEffectView> create(BlurEffectStyle style) { return std::make_shared<VisualEffectView>(style); }

    std::string className() const override { return "VisualEffectView"; }

    BlurEffectStyle style() const { return m_style; }
    // The colour laid over the blurred picture.
    gfx::Color effectTintColor() const;

private:
    BlurEffectStyle m_style;
};

} // namespace ui
