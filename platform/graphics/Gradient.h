// A colour gradient: colours with their locations from 0 to 1 along the gradient's axis. Without
// locations (or with a count that does not match the colours), the colours are spread evenly, as a
// gradient layer does. Drawn by Context::drawLinearGradient. A plain value.
#pragma once

#include "platform/graphics/Color.h"

#include <vector>

namespace gfx {

class Gradient {
public:
    struct Stop {
        double location;
        Color color;
        bool operator==(const Stop&) const = default;
    };

    Gradient() = default;
    explicit Gradient(std::vector<Color> colors, std::vector<double> locations = {})
        : m_colors(std::move(colors))
        , m_locations(std::move(locations))
    {
    }

    const std::vector<Color>& colors() const { return m_colors; }
    const std::vector<double>& locations() const { return m_locations; }
    bool isEmpty() const { return m_colors.empty(); }

    // The stops drawn: each colour at its location (clamped to 0..1) or spread evenly.
    std::vector<Stop> stops() const
    {
        std::vector<Stop> result;
        bool useLocations = m_locations.size() == m_colors.size();
        for (std::size_t i = 0; i < m_colors.size(); ++i) {
            double location = useLocations ? m_locations[i]
                : m_colors.size() == 1    ? 0.0
                                          : static_cast<double>(i) / static_cast<double>(m_colors.size() - 1);
            result.push_back({ location < 0 ? 0 : location > 1 ? 1 : location, m_colors[i] });
        }
        return result;
    }

    bool operator==(const Gradient&) const = default;

private:
    std::vector<Color> m_colors;
    std::vector<double> m_locations;
};

} // namespace gfx
