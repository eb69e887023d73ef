// The layer under every view, as Core Animation has it: the geometry (bounds, position, anchor point,
// transform) that the view's frame and centre are made of, opacity and hidden, and the drawing
// attributes that the screens set directly on layers: background colour, corner radius, border,
// shadow, rasterization and a mask layer. GradientLayer and ShapeLayer are the two kinds the screens
// add. Layers hold values only; drawing them is the renderer's job, and animating them the animation
// engine's: a setter here changes the model value at once.
//
// A view's layer lists only the layers added to it directly (gradients, shapes); the layers of its
// subviews are reached through the views.
//
// A setter that changes a value that shows marks the layer for drawing again (setNeedsDisplay, see
// Damage.h); setting the value a layer already has marks nothing.
#pragma once

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Damage.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace gfx {
class Context;
}

namespace ui {

class View;

class Layer : public std::enable_shared_from_this<Layer> {
public:
    Layer() = default;
    virtual ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    static std::shared_ptr<Layer> layer() { return std::make_shared<Layer>(); }
    // "Layer", "GradientLayer", "ShapeLayer": for traces and the view-tree dump.
    virtual std::string className() const { return "Layer"; }

    // Geometry. The frame is derived: position and bounds size through the anchor point and transform.
    const gfx::Rect& bounds() const { return m_bounds; }
    void setBounds(const gfx::Rect& bounds);
    gfx::Point position() const { return m_position; }
    void setPosition(gfx::Point position);
    gfx::Point anchorPoint() const { return m_anchorPoint; }
    void setAnchorPoint(gfx::Point anchorPoint);
    const gfx::AffineTransform& affineTransform() const { return m_transform; }
    void setAffineTransform(const gfx::AffineTransform& transform);
    double zPosition() const { return m_zPosition; }
    void setZPosition(double z) { changeTo(m_zPosition, z); }
    gfx::Rect frame() const;
    void setFrame(const gfx::Rect& frame);
    // Whether setFrame(frame) would move the layer or change its size.
    bool settingFrameChanges(const gfx::Rect& frame) const;

    // Maps a point of this layer's bounds space to its superlayer's space (the space `frame` is in),
    // and back.
    gfx::Point convertPointToSuperlayer(gfx::Point p) const;
    gfx::Point convertPointFromSuperlayer(gfx::Point p) const;

    float opacity() const { return m_opacity; }
    void setOpacity(float opacity);
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden) { changeTo(m_hidden, hidden); }
    const std::optional<gfx::Color>& backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(std::optional<gfx::Color> color) { changeTo(m_backgroundColor, color); }
    bool masksToBounds() const { return m_masksToBounds; }
    void setMasksToBounds(bool masks) { changeTo(m_masksToBounds, masks); }

    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius) { changeTo(m_cornerRadius, radius); }
    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double width) { changeTo(m_borderWidth, width); }
    const gfx::Color& borderColor() const { return m_borderColor; }
    void setBorderColor(const gfx::Color& color) { changeTo(m_borderColor, color); }

    const gfx::Color& shadowColor() const { return m_shadowColor; }
    void setShadowColor(const gfx::Color& color) { changeTo(m_shadowColor, color); }
    float shadowOpacity() const { return m_shadowOpacity; }
    void setShadowOpacity(float opacity);
    double shadowRadius() const { return m_shadowRadius; }
    void setShadowRadius(double radius) { changeTo(m_shadowRadius, radius); }
    gfx::Size shadowOffset() const { return m_shadowOffset; }
    void setShadowOffset(gfx::Size offset) { changeTo(m_shadowOffset, offset); }

    bool shouldRasterize() const { return m_shouldRasterize; }
    void setShouldRasterize(bool rasterize) { m_shouldRasterize = rasterize; }
    double rasterizationScale() const { return m_rasterizationScale; }
    void setRasterizationScale(double scale) { m_rasterizationScale = scale; }
    double contentsScale() const { return m_contentsScale; }
    void setContentsScale(double scale) { m_contentsScale = scale; }

    // The mask's opaque parts show this layer; it is laid out in this layer's bounds space.
    const std::shared_ptr<Layer>& mask() const { return m_mask; }
    void setMask(std::shared_ptr<Layer> mask)
    {
        if (mask != m_mask)
            setNeedsDisplay();
        m_mask = std::move(mask);
    }

    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }

    // Sublayers added directly (not the subviews' layers), back to front.
    const std::vector<std::shared_ptr<Layer>>& sublayers() const { return m_sublayers; }
    void addSublayer(std::shared_ptr<Layer> layer);
    void insertSublayerAtIndex(std::shared_ptr<Layer> layer, size_t index);
    void removeFromSuperlayer();
    Layer* superlayer() const { return m_superlayer; }

    // The view this layer backs, if any.
    View* delegateView() const { return m_view; }

    // Marks what the layer (with all it holds) shows as changed: drawn again where it showed and
    // where it shows after the change (nothing unless a display tracks the damage).
    void setNeedsDisplay() const
    {
        if (damage_detail::tracking)
            Damage::layerWillChange(*this);
    }

    // Called by the view's layout pass for layers of views (nothing by default).
    virtual void layoutSublayers() {}

    // Draws what a kind of layer shows of its own, in its bounds space, over its background and
    // under its sublayers; the renderer calls it only when it draws the layer (nothing by default).
    virtual void drawContents(gfx::Context&) const {}

    // Sets a value that shows, marking the layer when it changes (the views set their own through it).
    template <typename T, typename U>
    void changeTo(T& field, U&& value) const
    {
        if constexpr (requires { field == value; }) {
            if (field == value)
                return;
        }
        setNeedsDisplay();
        field = std::forward<U>(value);
    }

private:
    gfx::Point positionForFrame(const gfx::Rect& frame) const;
    friend class Damage;
    friend class View;

    gfx::Rect m_bounds;
    gfx::Point m_position;
    gfx::Point m_anchorPoint { 0.5, 0.5 };
    gfx::AffineTransform m_transform;
    double m_zPosition = 0;
    float m_opacity = 1;
    bool m_hidden = false;
    std::optional<gfx::Color> m_backgroundColor;
    bool m_masksToBounds = false;
    double m_cornerRadius = 0;
    double m_borderWidth = 0;
    gfx::Color m_borderColor = gfx::Color::black();
    gfx::Color m_shadowColor = gfx::Color::black();
    float m_shadowOpacity = 0;
    double m_shadowRadius = 3;
    gfx::Size m_shadowOffset { 0, -3 };
    bool m_shouldRasterize = false;
    double m_rasterizationScale = 1;
    double m_contentsScale = 1;
    std::shared_ptr<Layer> m_mask;
    std::string m_name;
    std::vector<std::shared_ptr<Layer>> m_sublayers;
    Layer* m_superlayer = nullptr;
    View* m_view = nullptr;
    mutable bool m_damageMarked = false; // its place before its changes is in the damage
};

} // namespace ui
