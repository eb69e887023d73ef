/*
 * Keeps a layer's geometry and its tree of sublayers, and works out where a gradient's colours
 * sit. Bounds, position, anchor point and transform are stored; the frame is derived from them on
 * reading and turned back into size and position on setting. Changed values are marked before they
 * are overwritten, while the old place can still be read. Parents own their sublayers, which point
 * back with a plain pointer.
 */
#include "platform/ui/Layer.h"

#include "platform/ui/GradientLayer.h"

#include <algorithm>
#include <utility>
#include <stdexcept>

namespace ui {

Layer::~Layer()
{
    // Sublayers may outlive this layer through other owners; a pointer left behind would dangle in
    // their removeFromSuperlayer.
    for (auto& sublayer : m_sublayers)
        sublayer->m_superlayer = nullptr;
}

void Layer::setBounds(const gfx::Rect& bounds)
{
    // The origin alone moving moves what the layer holds within it (a scroll view's offset): the
    // display may move the pixels already drawn.
    if (damage_detail::tracking && bounds.size == m_bounds.size && !(bounds.origin == m_bounds.origin)) {
        // Has to come before the assignment, while the layer still holds the old origin.
        Damage::layerWillScroll(*this);
        m_bounds = bounds;
        return;
    }
    changeTo(m_bounds, bounds);
}

void Layer::setPosition(gfx::Point position)
{
    changeTo(m_position, position);
}

void Layer::setAnchorPoint(gfx::Point anchorPoint)
{
    changeTo(m_anchorPoint, anchorPoint);
}

void Layer::setAffineTransform(const gfx::AffineTransform& transform)
{
    changeTo(m_transform, transform);
}

// The anchor is the fixed point of the transform and lands on the position. With bounds {0, 10,
// 100, 50}, anchor {0.5, 0.5}, position {200, 100} and no transform, the anchor is {50, 35}, so
// {0, 10} maps to {150, 75}.
gfx::Point Layer::convertPointToSuperlayer(gfx::Point p) const
{
    gfx::Point anchor { m_bounds.x() + m_bounds.width() * m_anchorPoint.x, m_bounds.y() + m_bounds.height() * m_anchorPoint.y };
    gfx::Point moved = m_transform.apply({ p.x - anchor.x, p.y - anchor.y });
    return { m_position.x + moved.x, m_position.y + moved.y };
}

gfx::Point Layer::convertPointFromSuperlayer(gfx::Point p) const
{
    gfx::Point anchor { m_bounds.x() + m_bounds.width() * m_anchorPoint.x, m_bounds.y() + m_bounds.height() * m_anchorPoint.y };
    gfx::Point local = m_transform.inverted().apply({ p.x - m_position.x, p.y - m_position.y });
    return { local.x + anchor.x, local.y + anchor.y };
}

gfx::Rect Layer::frame() const
{
    if (m_transform.isIdentity()) {
        return { m_position.x - m_bounds.width() * m_anchorPoint.x, m_position.y - m_bounds.height() * m_anchorPoint.y,
            m_bounds.width(), m_bounds.height() };
    }
    // The bounding box of the transformed bounds.
    gfx::Point corners[] = {
        convertPointToSuperlayer({ m_bounds.minX(), m_bounds.minY() }),
        convertPointToSuperlayer({ m_bounds.maxX(), m_bounds.minY() }),
        convertPointToSuperlayer({ m_bounds.minX(), m_bounds.maxY() }),
        convertPointToSuperlayer({ m_bounds.maxX(), m_bounds.maxY() }),
    };
    double x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const auto& c : corners) {
        x0 = std::min(x0, c.x), x1 = std::max(x1, c.x), y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
    }
    return { x0, y0, x1 - x0, y1 - y0 };
}

void Layer::setFrame(const gfx::Rect& frame)
{
    // With a transform in place only the position follows, as the frame is then only a bounding box.
    if (m_transform.isIdentity())
        setBounds({ m_bounds.origin, frame.size });
    setPosition(positionForFrame(frame));
}

gfx::Point Layer::positionForFrame(const gfx::Rect& frame) const
{
    return { frame.x() + frame.width() * m_anchorPoint.x, frame.y() + frame.height() * m_anchorPoint.y };
}

bool Layer::settingFrameChanges(const gfx::Rect& frame) const
{
    // Compared as stored: the frame read back from the position may differ from the one set in its
    // last bit.
    return (m_transform.isIdentity() && frame.size != m_bounds.size) || positionForFrame(frame) != m_position;
}

void Layer::setOpacity(float opacity)
{
    // Clamped before the comparison, so 1.5 on a fully opaque layer marks nothing.
    changeTo(m_opacity, std::clamp(opacity, 0.0f, 1.0f));
}

void Layer::setShadowOpacity(float opacity)
{
    changeTo(m_shadowOpacity, std::clamp(opacity, 0.0f, 1.0f));
}

void Layer::addSublayer(std::shared_ptr<Layer> layer)
{
    insertSublayerAtIndex(std::move(layer), m_sublayers.size());
}

void Layer::insertSublayerAtIndex(std::shared_ptr<Layer> layer, size_t index)
{
    if (!layer || layer.get() == this)
        throw std::logic_error("a layer cannot be its own sublayer");
    // Leaving the old parent comes before the clamp, as that parent may be this layer: adding the
    // first of three sublayers again passes index 3, but only two remain, so it goes in at 2.
    layer->removeFromSuperlayer();
    index = std::min(index, m_sublayers.size());
    layer->m_superlayer = this;
    m_sublayers.insert(m_sublayers.begin() + static_cast<std::ptrdiff_t>(index), layer);
    layer->setNeedsDisplay();
}

void Layer::removeFromSuperlayer()
{
    if (!m_superlayer)
        return;
    // Marked while still attached, as the place it showed depends on the superlayer.
    setNeedsDisplay();
    Layer* parent = std::exchange(m_superlayer, nullptr);
    auto keep = shared_from_this(); // the erase below may drop the last owner
    std::erase_if(parent->m_sublayers, [this](const auto& l) { return l.get() == this; });
}

std::vector<double> GradientLayer::effectiveLocations() const
{
    if (!m_locations.empty() && m_locations.size() == m_colors.size())
        return m_locations;
    std::vector<double> even;
    // Four colours give 0, 1/3, 2/3 and 1; a single one gets 0, as the division would be 0/0.
    for (size_t i = 0; i < m_colors.size(); ++i)
        even.push_back(m_colors.size() == 1 ? 0.0 : static_cast<double>(i) / static_cast<double>(m_colors.size() - 1));
    return even;
}

} // namespace ui
