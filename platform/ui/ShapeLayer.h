// A layer that draws a path: filled (black unless set, none when cleared) and stroked (none unless
// set). As a mask it shows its owner where the filled path is.
#pragma once

#include "platform/ui/BezierPath.h"
#include "platform/ui/Layer.h"

#include <optional>

namespace ui {

class ShapeLayer : public Layer {
public:
    static std::shared_ptr<ShapeLayer> layer() { return std::make_shared<ShapeLayer>(); }
    std::string className() const override { return "ShapeLayer"; }

    const std::optional<BezierPath>& path() const { return m_path; }
    void setPath(std::optional<BezierPath> path)
    {
        setNeedsDisplay();
        m_path = std::move(path);
    }
    const std::optional<gfx::Color>& fillColor() const { return m_fillColor; }
    void setFillColor(std::optional<gfx::Color> color) { changeTo(m_fillColor, color); }
    const std::optional<gfx::Color>& strokeColor() const { return m_strokeColor; }
    void setStrokeColor(std::optional<gfx::Color> color) { changeTo(m_strokeColor, color); }
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width) { changeTo(m_lineWidth, width); }
    double strokeStart() const { return m_strokeStart; }
    void setStrokeStart(double value) { changeTo(m_strokeStart, value); }
    double strokeEnd() const { return m_strokeEnd; }
    void setStrokeEnd(double value) { changeTo(m_strokeEnd, value); }

    // Whether the filled path covers `p` (in this layer's bounds space).
    bool containsPoint(gfx::Point p) const { return m_path && m_fillColor && m_path->containsPoint(p); }

private:
    std::optional<BezierPath> m_path;
    std::optional<gfx::Color> m_fillColor = gfx::Color::black();
    std::optional<gfx::Color> m_strokeColor;
    double m_lineWidth = 1;
    double m_strokeStart = 0;
    double m_strokeEnd = 1;
};

} // namespace ui
