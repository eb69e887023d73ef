// The casting service's style of its own controls (the mini controls the application embeds, the
// expanded full-screen controls, the dialogs): colours set on the style's parts take effect on the
// controls only when applyStyle is called. The class names of the mini and expanded controls are
// given so that appearance rules can name them as containers.
//
// In this build applyStyle is recorded in SdkCallRecorder under the service "cast" (call
// "applyStyle", the mini controller's colours as "#RRGGBB" texts). Main thread only.
#pragma once

#include "platform/graphics/Color.h"

#include <optional>
#include <string_view>

namespace sdk {

inline constexpr std::string_view kCastMiniMediaControlsClassName = "CastMiniMediaControlsViewController";
inline constexpr std::string_view kCastExpandedMediaControlsClassName = "CastExpandedMediaControlsViewController";

// The colours of one part of the controls; nothing keeps the service's default.
struct CastUIStyleAttributes {
    std::optional<gfx::Color> backgroundColor;
    std::optional<gfx::Color> bodyTextColor;
    std::optional<gfx::Color> headingTextColor;
    std::optional<gfx::Color> captionTextColor;
    std::optional<gfx::Color> iconTintColor;

    bool operator==(const CastUIStyleAttributes&) const = default;
};

class CastUIStyle {
public:
    static CastUIStyle& sharedInstance();

    // The mini controls' part of the style (castViews.mediaControl.miniController).
    CastUIStyleAttributes& miniController() { return m_miniController; }
    // Makes the style the controls' style.
    void applyStyle();
    // The mini controls' colours as last applied.
    const CastUIStyleAttributes& appliedMiniController() const { return m_appliedMiniController; }

private:
    CastUIStyleAttributes m_miniController;
    CastUIStyleAttributes m_appliedMiniController;
};

} // namespace sdk
