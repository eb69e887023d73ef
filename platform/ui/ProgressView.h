// A progress bar: progress from 0 to 1 (clamped), with progress and track tints. It takes its
// appearance rules when it comes into a window.
#pragma once

#include "platform/ui/View.h"

#include <optional>

namespace ui {

class ProgressView : public View {
public:
    using View::View;
    std::string className() const override { return "ProgressView"; }

    float progress() const { return m_progress; }
    void setProgress(float progress, bool animated = false);
    const std::optional<gfx::Color>& progressTintColor() const { return m_progressTint; }
    void setProgressTintColor(std::optional<gfx::Color> color) { changeContent(m_progressTint, color); }
    const std::optional<gfx::Color>& trackTintColor() const { return m_trackTint; }
    void setTrackTintColor(std::optional<gfx::Color> color) { changeContent(m_trackTint, color); }

    gfx::Size intrinsicContentSize() const override { return { kNoIntrinsicMetric, 2 }; }
    void didMoveToWindow() override;

private:
    float m_progress = 0;
    std::optional<gfx::Color> m_progressTint;
    std::optional<gfx::Color> m_trackTint;
};

} // namespace ui
