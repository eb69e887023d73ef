// A spinning activity indicator: animating or not, hidden while stopped unless told otherwise.
#pragma once

#include "platform/ui/View.h"

namespace ui {

// WhiteLarge is the one style with the larger 37-point size, and Gray the one whose default colour
// is not white.
enum class ActivityIndicatorViewStyle { WhiteLarge = 0, White = 1, Gray = 2 };

// Style, colour and the two flags are separate state, but changing the style also resets the
// colour, and the flags together decide whether the view is hidden.
class ActivityIndicatorView : public View {
public:
    explicit ActivityIndicatorView(ActivityIndicatorViewStyle style = ActivityIndicatorViewStyle::White);
    std::string className() const override { return "ActivityIndicatorView"; }

    ActivityIndicatorViewStyle activityIndicatorViewStyle() const { return m_style; }
    void setActivityIndicatorViewStyle(ActivityIndicatorViewStyle style);
    const gfx::Color& color() const { return m_color; }
    // Lasts until the next setActivityIndicatorViewStyle, which puts the style's own colour back.
    void setColor(gfx::Color color) { changeContent(m_color, color); }
    bool hidesWhenStopped() const { return m_hidesWhenStopped; }
    void setHidesWhenStopped(bool hides);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_animating; }

    gfx::Size intrinsicContentSize() const override;
    // Ignores the offered size: the indicator neither shrinks nor grows to fit.
    gfx::Size sizeThatFits(gfx::Size) const override { return intrinsicContentSize(); }

private:
    ActivityIndicatorViewStyle m_style;
    gfx::Color m_color;
    bool m_hidesWhenStopped = true;
    bool m_animating = false;
};

} // namespace ui
