/*
 * Keeps two sets of colours, the ones being edited and the ones last applied. applyStyle copies
 * the first over the second and records them, so edits made afterwards stay out of the applied set
 * until the next call.
 */
#include "platform/sdk/CastUIStyle.h"

#include "platform/sdk/CastContext.h"
#include "platform/sdk/SdkCallRecorder.h"

namespace sdk {

namespace {

nlohmann::json styleColours(const CastUIStyleAttributes& attributes)
{
    nlohmann::json colours = nlohmann::json::object();
    // An unset colour leaves its key out, so a style with nothing set gives an empty object.
    const auto put = [&](const char* name, const std::optional<gfx::Color>& colour) {
        if (colour)
            colours[name] = colour->hexString();
    };
    put("backgroundColor", attributes.backgroundColor);
    put("bodyTextColor", attributes.bodyTextColor);
    put("headingTextColor", attributes.headingTextColor);
    put("captionTextColor", attributes.captionTextColor);
    put("iconTintColor", attributes.iconTintColor);
    return colours;
}

} // namespace

CastUIStyle& CastUIStyle::sharedInstance()
{
    static CastUIStyle style;
    return style;
}

void CastUIStyle::applyStyle()
{
    m_appliedMiniController = m_miniController;
    SdkCallRecorder::shared().record(CastContext::kService, "applyStyle", { { "miniController", styleColours(m_miniController) } });
}

} // namespace sdk
