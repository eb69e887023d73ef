// A drawing context over a cairo surface, shaped after the platform's graphics contexts: a state
// stack (transform, clip, colours, line settings, alpha, shadow), fills, strokes and clips of paths,
// images, linear gradients, text, and transparency layers. User space is in points with the origin
// at the top left and y growing downwards; the context's base scale maps points to pixels.
//
// Alpha and shadow apply to each drawing operation as a whole (a stroked rounded rectangle at alpha
// 0.5 does not darken where the stroke overlaps itself), and to a transparency layer as a whole when
// it ends, as the platform does. Shadow offsets and blur are in base-space points: the current
// transform does not move or scale them.
#pragma once

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Path.h"
#include "platform/graphics/TextLayout.h"

#include <functional>
#include <optional>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_pattern cairo_pattern_t;

namespace gfx {

enum class LineCap {
    Butt,
    Round,
    Square,
};

enum class LineJoin {
    Miter,
    Round,
    Bevel,
};

enum class InterpolationQuality {
    Default,
    None,
    Low,
    Medium,
    High,
};

enum class BlendMode {
    Normal,
    Copy, // replaces what is below, alpha included
    Clear,
    Multiply,
    Screen,
    SourceAtop, // paints only where something is drawn already, keeping its coverage
};

// Whether drawing an image at another size keeps the copy it scales the image to (with the image,
// for the frames after), or scales the pixels as it draws them where they are drawn, for a picture
// shown for a moment (a video's frame, a frame of an animation); a picture drawn at under three
// quarters of its size is drawn from a kept copy either way, and an enlarged one never keeps one
// (it would be larger than the picture, and bilinear scaling costs little more than a copy).
enum class ScaledCopy {
    Kept,
    NotKept,
};

struct Shadow {
    Size offset; // in base-space points
    double blur = 0; // in base-space points
    Color color = Color::black().withAlpha(1.0 / 3);
    bool operator==(const Shadow&) const = default;
};

class Context {
public:
    // Draws through a cairo context whose transform already maps points to pixels by `baseScale`.
    // The context is referenced, not taken over.
    Context(cairo_t* cr, double baseScale);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    cairo_t* cairoContext() const { return m_cr; }
    double baseScale() const { return m_baseScale; }

    // State: transform, clip and every setting below are saved and restored together.
    void saveGState();
    void restoreGState();

    void translateCTM(double dx, double dy);
    void scaleCTM(double sx, double sy);
    void rotateCTM(double radians);
    void concatCTM(const AffineTransform& transform);
    // The transform from user space to base space (points).
    AffineTransform currentTransform() const;

    void setFillColor(Color color);
    void setStrokeColor(Color color);
    void setLineWidth(double width);
    void setLineCap(LineCap cap);
    void setLineJoin(LineJoin join);
    void setLineDash(double phase, std::vector<double> lengths);
    void setAlpha(double alpha);
    void setShadow(std::optional<Shadow> shadow);
    void setInterpolationQuality(InterpolationQuality quality);
    void setBlendMode(BlendMode mode);
    Color fillColor() const { return state().fill; }
    double alpha() const { return state().alpha; }

    void fillRect(const Rect& rect);
    void strokeRect(const Rect& rect);
    // Makes a rectangle fully transparent, whatever the alpha or blend mode.
    void clearRect(const Rect& rect);
    void fillPath(const Path& path, FillRule rule = FillRule::Winding);
    void strokePath(const Path& path);
    void fillEllipseInRect(const Rect& rect);

    // Narrows the clip (it never widens but through restoreGState).
    void clipToRect(const Rect& rect);
    // The same with the rectangle's edges moved to the nearest pixel edges of the target when the
    // transform keeps it upright (moved and scaled, not turned): what is drawn inside then covers
    // whole pixels at its edges, without partial coverage to blend.
    void clipToRectOnPixels(const Rect& rect);
    // Fills a rectangle moved to pixel edges the same way.
    void fillRectOnPixels(const Rect& rect);
    void clipToPath(const Path& path, FillRule rule = FillRule::Winding);
    // The clip's bounds in user space.
    Rect clipBoundingBox() const;

    // Draws an image scaled into a rectangle, upright. At the default interpolation quality an
    // upright rectangle lands on whole pixels of the target: its corner moved to the nearest pixel
    // and its size rounded to whole pixels, the image drawn from a copy at that size kept with the
    // image (see Image::surfaceAtSize); an image at its own size is copied as it is, without
    // filtering. A picture shown for a moment (NotKept) is drawn so only when much smaller.
    void drawImage(const Image& image, const Rect& rect, ScaledCopy copy = ScaledCopy::Kept);
    // Fills the clip with a linear gradient from `start` to `end`; beyond them the end colours
    // continue when `extend` is true, nothing is drawn otherwise.
    void drawLinearGradient(const Gradient& gradient, Point start, Point end, bool extend = true);

    // Draws laid-out text with its top left corner at a point. Under a shrinking transform (a screen
    // growing from a cell as it opens) the text is drawn at its size at rest and that picture scaled.
    void drawTextLayout(const TextLayout& layout, Point origin);
    // Lays out and draws an attributed text in a rectangle's width, from its top left corner.
    void drawAttributedString(const AttributedString& text, const Rect& rect, TextLayoutOptions options = {});
    // One line of plain text with its top left corner at a point.
    void drawString(std::string_view text, Point origin, const Font& font, Color color);

    // Replaces what lies under a rectangle (user space) by a blurred copy of it: a gaussian of
    // standard deviation `blur` points, approximated by three box passes. Inside a transparency
    // layer the picture under the layer counts too. Targets without pixels (not image surfaces) keep
    // what they hold.
    void blurBackdropInRect(const Rect& rect, double blur);

    // Everything drawn until the matching end is composited as one picture, with the alpha and
    // shadow in force at the beginning (they start afresh inside the layer).
    void beginTransparencyLayer();
    // The same, with the layer's drawing limited to a rectangle (user space); the shadow it casts
    // may still fall outside it. Cheaper for a small layer in a large context.
    void beginTransparencyLayerWithRect(const Rect& rect);
    void endTransparencyLayer();
    // Ends a transparency layer whose picture first shows only as much as the alpha of a linear
    // gradient from `start` to `end` lets through (the gradient's other components do not count;
    // beyond its ends the end values continue). The points are in user space after `placement`,
    // which maps them to the current user space: a mask laid out in its own space.
    void endTransparencyLayerMaskedByGradient(const Gradient& gradient, Point start, Point end,
        const AffineTransform& placement = AffineTransform());

private:
    struct State {
        Color fill = Color::black();
        Color stroke = Color::black();
        double alpha = 1;
        std::optional<Shadow> shadow;
        InterpolationQuality quality = InterpolationQuality::Default;
        BlendMode blend = BlendMode::Normal;
    };
    struct Layer {
        double alpha;
        std::optional<Shadow> shadow;
        BlendMode blend;
        std::size_t stateDepth;
        bool bounded;
    };

    State& state() { return m_states.back(); }
    const State& state() const { return m_states.back(); }
    // Runs a drawing operation, through a group when alpha, a shadow or a blend mode apply to it.
    void perform(const std::function<void()>& draw);
    void endLayer(const std::function<cairo_pattern_t*(cairo_pattern_t* group)>& finish);
    void composite(cairo_pattern_t* group, double alpha, const std::optional<Shadow>& shadow, BlendMode blend);
    void drawShadow(cairo_pattern_t* group, const Shadow& shadow, double alpha);
    void setSourceColor(Color color);
    // The rectangle (user space) on the target's pixels when the transform keeps it upright: its
    // edges each moved to the nearest pixel edge, in device space.
    std::optional<Rect> rectOnPixels(const Rect& rect) const;
    bool drawImageOnPixels(const Image& image, const Rect& rect, ScaledCopy copy);
    bool drawTextLayoutShrunk(const TextLayout& layout, Point origin);

    cairo_t* m_cr = nullptr;
    double m_baseScale = 1;
    std::vector<State> m_states;
    std::vector<Layer> m_layers;
};

} // namespace gfx
