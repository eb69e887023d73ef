// The bar across the top of a navigation controller: the top item's title (or title view), its left
// items (or a back button titled after the previous item), its right items. The navigation
// controller rebuilds it whenever the stack or the items change. It takes its appearance rules when
// it comes into a window. Under its bottom edge the bar draws its hairline, one device pixel of
// black at 0.3, so that content scrolled under the bar meets a visible edge.
#pragma once

#include "platform/graphics/AttributedString.h"
#include "platform/ui/View.h"

#include <memory>
#include <vector>

namespace ui {

class Button;
class Label;

class NavigationBar : public View {
public:
    static constexpr double kHeight = 44;
    static constexpr double kHairlineAlpha = 0.3;
    using View::View;
    std::string className() const override { return "NavigationBar"; }
    std::shared_ptr<Label> titleLabel() const { return m_titleLabel; }
    // The hairline under the bar's bottom edge (made at the first layout).
    std::shared_ptr<View> hairline() const { return m_hairline; }
    const std::vector<std::shared_ptr<Button>>& buttons() const { return m_buttons; }
    void layoutSubviews() override;
    void didMoveToWindow() override;

    // The bar's background tint (nothing: the default bar), translucency, and the title's font and
    // colour, which the title label takes at the next layout.
    const std::optional<gfx::Color>& barTintColor() const { return m_barTintColor; }
    void setBarTintColor(std::optional<gfx::Color> color) { m_barTintColor = color; setNeedsLayout(); }
    bool isTranslucent() const { return m_translucent; }
    void setTranslucent(bool translucent) { m_translucent = translucent; }
    const gfx::TextAttributes& titleTextAttributes() const { return m_titleTextAttributes; }
    void setTitleTextAttributes(gfx::TextAttributes attributes) { m_titleTextAttributes = std::move(attributes); setNeedsLayout(); }
    // How far the title (label or title view) sits below its place in the bar's middle, in points
    // (negative: above), for the default bar metrics.
    double titleVerticalPositionAdjustment() const { return m_titleVerticalPositionAdjustment; }
    void setTitleVerticalPositionAdjustment(double points) { m_titleVerticalPositionAdjustment = points; setNeedsLayout(); }

private:
    friend class NavigationController;
    std::shared_ptr<Label> m_titleLabel;
    std::shared_ptr<View> m_titleView;
    std::shared_ptr<View> m_hairline;
    std::vector<std::shared_ptr<Button>> m_buttons;
    std::vector<std::shared_ptr<View>> m_leftViews;
    std::vector<std::shared_ptr<View>> m_rightViews;
    std::optional<gfx::Color> m_barTintColor;
    gfx::TextAttributes m_titleTextAttributes;
    double m_titleVerticalPositionAdjustment = 0;
    bool m_translucent = true;
};

} // namespace ui
