// A layer filled with an axial gradient: colours at locations (0 to 1; spread evenly when none are
// given) from a start point to an end point in the unit square of the layer's bounds (top centre
// to bottom centre unless set).
#pragma once

#include "platform/ui/Layer.h"

#include <vector>

namespace ui {

class GradientLayer : public Layer {
public:
    static std::shared_ptr<GradientLayer> layer() { return std::make_shared<GradientLayer>(); }
    std::string className() const override { return "GradientLayer"; }

    const std::vector<gfx::Color>& colors() const { return m_colors; }
    void setColors(std::vector<gfx::Color> colors) { changeTo(m_colors, std::move(colors)); }
    const std::vector<double>& locations() const { return m_locations; }
    void setLocations(std::vector<double> locations) { changeTo(m_locations, std::move(locations)); }
    gfx::Point startPoint() const { return m_startPoint; }
    void setStartPoint(gfx::Point p) { changeTo(m_startPoint, p); }
    gfx::Point endPoint() const { return m_endPoint; }
    void setEndPoint(gfx::Point p) { changeTo(m_endPoint, p); }

    // The locations in effect: the ones set when they match the colours in number, else even spread.
    std::vector<double> effectiveLocations() const;

private:
    std::vector<gfx::Color> m_colors;
    std::vector<double> m_locations;
    gfx::Point m_startPoint { 0.5, 0 };
    gfx::Point m_endPoint { 0.5, 1 };
};

} // namespace ui
