// A rectangle of the overlay page where the page takes touches, in the web view's points (origin at
// the top left). It includes a point strictly right of and below its left and top edges, and up to
// and including its right and bottom edges.
#pragma once

#include <nlohmann/json.hpp>

class ActiveArea {
public:
    ActiveArea() = default;
    ActiveArea(double x, double y, double width, double height) : m_x(x), m_y(y), m_width(width), m_height(height) {}
    // initWithDictionary: "x", "y", "width" and "height", each a number or a numeric text (0 otherwise).
    explicit ActiveArea(const nlohmann::json& dictionary) { setValues(dictionary); }
    void setValues(const nlohmann::json& dictionary);

    bool isIncluded(double px, double py) const { return m_x < px && px <= m_x + m_width && m_y < py && py <= m_y + m_height; }

    double x() const { return m_x; }
    double y() const { return m_y; }
    double width() const { return m_width; }
    double height() const { return m_height; }

private:
    double m_x = 0;
    double m_y = 0;
    double m_width = 0;
    double m_height = 0;
};
