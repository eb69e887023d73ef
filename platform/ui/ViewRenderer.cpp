#include "platform/ui/ViewRenderer.h"

#include "platform/graphics/ImageContext.h"
#include "platform/graphics/ImageOnPixels.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/CircularProgressView.h"
#include "platform/ui/BezierPath.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "platform/ui/VisualEffectView.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/WebPageView.h"
#include "platform/ui/WebView.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <typeinfo>
#include <utility>

namespace ui {

namespace {

gfx::Path toPath(const BezierPath& bezier)
{
    gfx::Path path;
    for (const auto& element : bezier.elements()) {
        switch (element.type) {
        case BezierPath::ElementType::MoveTo:
            path.moveTo(element.points[0]);
            break;
        case BezierPath::ElementType::LineTo:
            path.lineTo(element.points[0]);
            break;
        case BezierPath::ElementType::CurveTo:
            path.addCurveTo(element.points[0], element.points[1], element.points[2]);
            break;
        case BezierPath::ElementType::Close:
            path.closePath();
            break;
        }
    }
    return path;
}

// What a layer shows now: its model values, or for a view in a view animation the animation's
// present values.
struct Shown {
    gfx::Point position;
    gfx::Rect bounds;
    gfx::AffineTransform transform;
    double opacity;
    std::optional<gfx::Color> background;
};

Shown shownValues(const Layer& layer)
{
    Shown shown { layer.position(), layer.bounds(), layer.affineTransform(), layer.opacity(), layer.backgroundColor() };
    const View* view = layer.delegateView();
    if (view && ViewAnimation::hasAnimations(*view)) {
        using Property = ViewAnimation::Property;
        shown.position = ViewAnimation::presentationValue(*view, Property::Center).toPoint();
        shown.bounds = ViewAnimation::presentationValue(*view, Property::Bounds).toRect();
        shown.transform = ViewAnimation::presentationValue(*view, Property::Transform).toTransform();
        shown.opacity = ViewAnimation::presentationValue(*view, Property::Alpha).toDouble();
        if (ViewAnimation::isAnimating(*view, Property::BackgroundColor))
            shown.background = ViewAnimation::presentationValue(*view, Property::BackgroundColor).toColor();
    }
    return shown;
}

gfx::Path boundsPath(const Layer& layer, const gfx::Rect& bounds)
{
    return layer.cornerRadius() > 0 ? gfx::Path::roundedRect(bounds, layer.cornerRadius()) : gfx::Path::rect(bounds);
}

gfx::Path boundsPath(const Layer& layer)
{
    return boundsPath(layer, layer.bounds());
}

// Moves the context from a superlayer's space into this layer's bounds space.
void enterLayerSpace(const Layer& layer, const Shown& shown, gfx::Context& context)
{
    const gfx::Rect& bounds = shown.bounds;
    context.translateCTM(shown.position.x, shown.position.y);
    if (!shown.transform.isIdentity())
        context.concatCTM(shown.transform);
    context.translateCTM(-(bounds.x() + bounds.width() * layer.anchorPoint().x), -(bounds.y() + bounds.height() * layer.anchorPoint().y));
}

bool isShown(const Layer& layer, const Shown& shown)
{
    return !layer.isHidden() && shown.opacity > 0;
}

// Drawings of the display's frames leave out what lies outside the clip (the damage).
bool g_skipOutsideClip = false;
// The rectangles the clip is made of, in the base space (none: its bounding box tells).
std::vector<gfx::Rect> g_clipRects;
// The target's whole area in the base space, when known.
std::optional<gfx::Rect> g_target;
// The blurs (of a backdrop, of a shadow) such a drawing could not make whole, the clip cutting off
// some of what they blur: what they read and draw, in the base space (the target's points).
std::vector<gfx::Rect> g_cutBlurs;

// The box of a rectangle through a transform.
gfx::Rect boxOf(const gfx::AffineTransform& transform, const gfx::Rect& rect)
{
    const gfx::Point corners[] = { transform.apply({ rect.minX(), rect.minY() }), transform.apply({ rect.maxX(), rect.minY() }),
        transform.apply({ rect.minX(), rect.maxY() }), transform.apply({ rect.maxX(), rect.maxY() }) };
    double x0 = corners[0].x, y0 = corners[0].y, x1 = x0, y1 = y0;
    for (const auto& c : corners)
        x0 = std::min(x0, c.x), y0 = std::min(y0, c.y), x1 = std::max(x1, c.x), y1 = std::max(y1, c.y);
    return { x0, y0, x1 - x0, y1 - y0 };
}

// The box of a rectangle of the context's user space in its base space.
gfx::Rect baseBox(const gfx::Context& context, const gfx::Rect& rect)
{
    return boxOf(context.currentTransform(), rect);
}

bool containsRect(const gfx::Rect& outer, const gfx::Rect& inner)
{
    return inner.minX() >= outer.minX() && inner.minY() >= outer.minY() && inner.maxX() <= outer.maxX() && inner.maxY() <= outer.maxY();
}

// Notes a blur that reads and draws within `reach` (in the context's user space) when the clip
// cuts through that: drawn whole, it needs all of it drawn again.
void noteBlurCutByClip(const gfx::Context& context, const gfx::Rect& reach)
{
    if (!g_skipOutsideClip)
        return;
    if (g_clipRects.empty()) {
        const gfx::Rect shown = context.clipBoundingBox().intersection(reach);
        if (!shown.isEmpty() && shown != reach)
            g_cutBlurs.push_back(baseBox(context, reach));
        return;
    }
    const gfx::Rect read = g_target ? baseBox(context, reach).intersection(*g_target) : baseBox(context, reach);
    const bool within = std::any_of(g_clipRects.begin(), g_clipRects.end(), [&](const gfx::Rect& clip) { return containsRect(clip, read); });
    const bool touched = std::any_of(g_clipRects.begin(), g_clipRects.end(), [&](const gfx::Rect& clip) { return clip.intersects(read); });
    if (touched && !within)
        g_cutBlurs.push_back(read);
}

// A point of a layer's bounds space in its superlayer's space, as the layer shows now (as
// enterLayerSpace places it: its anchor at its position, through its transform).
gfx::Point placePoint(const Layer& layer, const Shown& shown, gfx::Point p)
{
    const gfx::Point anchor { shown.bounds.x() + shown.bounds.width() * layer.anchorPoint().x,
        shown.bounds.y() + shown.bounds.height() * layer.anchorPoint().y };
    const gfx::Point turned = shown.transform.apply({ p.x - anchor.x, p.y - anchor.y });
    return { turned.x + shown.position.x, turned.y + shown.position.y };
}

// The box of a rectangle of a layer's bounds space in its superlayer's space, as it shows now.
gfx::Rect placeRect(const Layer& layer, const Shown& shown, const gfx::Rect& rect)
{
    const gfx::Point corners[] = {
        placePoint(layer, shown, { rect.minX(), rect.minY() }),
        placePoint(layer, shown, { rect.maxX(), rect.minY() }),
        placePoint(layer, shown, { rect.minX(), rect.maxY() }),
        placePoint(layer, shown, { rect.maxX(), rect.maxY() }),
    };
    double x0 = corners[0].x, y0 = corners[0].y, x1 = x0, y1 = y0;
    for (const auto& c : corners)
        x0 = std::min(x0, c.x), y0 = std::min(y0, c.y), x1 = std::max(x1, c.x), y1 = std::max(y1, c.y);
    return { x0, y0, x1 - x0, y1 - y0 };
}

// The box of a rectangle of a layer's bounds space in its superlayer's space.
gfx::Rect rectInSuperlayer(const Layer& layer, const gfx::Rect& rect)
{
    gfx::Point corners[] = {
        layer.convertPointToSuperlayer({ rect.minX(), rect.minY() }),
        layer.convertPointToSuperlayer({ rect.maxX(), rect.minY() }),
        layer.convertPointToSuperlayer({ rect.minX(), rect.maxY() }),
        layer.convertPointToSuperlayer({ rect.maxX(), rect.maxY() }),
    };
    double x0 = corners[0].x, y0 = corners[0].y, x1 = x0, y1 = y0;
    for (const auto& c : corners) {
        x0 = std::min(x0, c.x), y0 = std::min(y0, c.y), x1 = std::max(x1, c.x), y1 = std::max(y1, c.y);
    }
    return { x0, y0, x1 - x0, y1 - y0 };
}

// Calls `visit` with each layer a layer holds: its added sublayers, then its view's subviews'
// layers (in the order they are held, not drawn).
template <typename Visit>
void forEachHeldLayer(const Layer& layer, Visit&& visit)
{
    for (const auto& sublayer : layer.sublayers())
        visit(*sublayer);
    if (const View* view = layer.delegateView()) {
        for (const auto& subview : view->subviews())
            visit(subview->layer());
    }
}

// Where a layer and everything it holds can draw, in its bounds space (shadows of the things it
// holds included). Labels count by their bounds.
gfx::Rect drawnExtent(const Layer& layer)
{
    gfx::Rect extent = layer.bounds();
    if (layer.masksToBounds())
        return extent;
    auto addChild = [&](const Layer& child) {
        if (child.isHidden() || child.opacity() <= 0)
            return;
        gfx::Rect childExtent = drawnExtent(child);
        if (child.shadowOpacity() > 0) {
            double margin = 3 * child.shadowRadius() + 1;
            childExtent = childExtent.unionWith(childExtent.offsetBy(child.shadowOffset().width, child.shadowOffset().height).insetBy(-margin, -margin));
        }
        extent = extent.unionWith(rectInSuperlayer(child, childExtent));
    };
    forEachHeldLayer(layer, addChild);
    return extent;
}

std::optional<gfx::Rect> pictureCover(const View& view, const Shown& shown);

// Whether a view as it shows may paint opaque colour over what lies under it: shown, whole
// opacity, no mask, upright (moved or scaled, not turned).
bool mayCover(const Layer& layer, const Shown& shown)
{
    return isShown(layer, shown) && shown.opacity >= 1 && !layer.mask() && shown.transform.b == 0 && shown.transform.c == 0;
}

// What a view paints over with opaque colour itself, in its bounds space: its bounds when its
// background is opaque (square corners), else where its still opaque picture lands.
std::optional<gfx::Rect> ownOpaqueCover(const View& view, const Shown& shown)
{
    if (shown.background && shown.background->alpha >= 1 && view.layer().cornerRadius() <= 0)
        return shown.bounds;
    return pictureCover(view, shown);
}

// A rectangle of a layer's bounds space in its superlayer's space (upright layers).
gfx::Rect coverInSuperview(const Layer& layer, const Shown& shown, const gfx::Rect& cover)
{
    const gfx::Point a = placePoint(layer, shown, { cover.minX(), cover.minY() }), b = placePoint(layer, shown, { cover.maxX(), cover.maxY() });
    return { std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y) };
}

// The part of its superview's space that a view paints over all over with opaque colour as it shows
// now: its bounds when its background is opaque (square corners, whole opacity, no mask), where its
// still opaque picture lands (pictureCover), else the largest such part of one of its subviews
// (looked for `levels` deep), cut to its bounds when it clips them. Upright views only: moved or
// scaled, not turned.
std::optional<gfx::Rect> opaqueCover(const View& view, int levels)
{
    const Layer& layer = view.layer();
    const Shown shown = shownValues(layer);
    if (!mayCover(layer, shown))
        return std::nullopt;
    std::optional<gfx::Rect> cover = ownOpaqueCover(view, shown);
    if (!cover && levels > 0) {
        for (const auto& subview : view.subviews()) {
            auto inner = opaqueCover(*subview, levels - 1);
            if (inner && (!cover || inner->width() * inner->height() > cover->width() * cover->height()))
                cover = inner;
        }
        if (cover && layer.masksToBounds())
            cover = cover->intersection(shown.bounds);
    }
    if (!cover || cover->isEmpty())
        return std::nullopt;
    return coverInSuperview(layer, shown, *cover);
}

// How deep below a view an opaque cover is looked for.
constexpr int kCoverLevels = 3;

// Whether one of the view's subviews paints over all of `rect` (in the view's own space) with
// opaque colour.
bool subviewCovers(const View& view, const gfx::Rect& rect)
{
    return std::any_of(view.subviews().begin(), view.subviews().end(), [&](const auto& subview) {
        auto cover = opaqueCover(*subview, kCoverLevels - 1);
        return cover && containsRect(*cover, rect);
    });
}

// What is left of `rect` once each of the rectangles is taken out, as rectangles that do not
// overlap, leaving out parts thinner than a millionth of a point (the rounding of their edges' sums).
std::vector<gfx::Rect> rectLeftUncovered(const std::vector<gfx::Rect>& covers, const gfx::Rect& rect)
{
    constexpr double kThinnest = 1e-6;
    std::vector<gfx::Rect> left { rect }, next;
    for (const auto& cover : covers) {
        next.clear();
        auto keep = [&](double x, double y, double width, double height) {
            if (width > kThinnest && height > kThinnest)
                next.push_back({ x, y, width, height });
        };
        for (const auto& part : left) {
            if (!part.intersects(cover)) {
                next.push_back(part);
                continue;
            }
            const double top = std::max(part.minY(), cover.minY()), bottom = std::min(part.maxY(), cover.maxY());
            keep(part.minX(), part.minY(), part.width(), top - part.minY());
            keep(part.minX(), bottom, part.width(), part.maxY() - bottom);
            keep(part.minX(), top, cover.minX() - part.minX(), bottom - top);
            keep(cover.maxX(), top, part.maxX() - cover.maxX(), bottom - top);
        }
        std::swap(left, next);
        if (left.empty())
            break;
    }
    return left;
}

// Whether the rectangles together hold all of `rect`.
bool rectsCover(const std::vector<gfx::Rect>& covers, const gfx::Rect& rect)
{
    if (std::any_of(covers.begin(), covers.end(), [&](const gfx::Rect& cover) { return containsRect(cover, rect); }))
        return true;
    return rectLeftUncovered(covers, rect).empty();
}

// Whether a view draws nothing anyone sees: all it can draw (its subviews and shadow included)
// within `visible` (its superview's bounds when the superview clips to them, as a window does) lies
// under the covers of views drawn after it, one or several together (the hero's page at the back,
// under the page rising over the one that leaves). A view in a view animation is always drawn (what
// it holds may be on its way elsewhere).
bool isCovered(const View& view, const std::vector<gfx::Rect>& covers, const std::optional<gfx::Rect>& visible)
{
    if (covers.empty() || ViewAnimation::hasAnimations(view))
        return false;
    const Layer& layer = view.layer();
    gfx::Rect extent = rectInSuperlayer(layer, drawnExtent(layer));
    if (layer.shadowOpacity() > 0) {
        const double margin = 3 * layer.shadowRadius() + 1;
        extent = extent.unionWith(extent.offsetBy(layer.shadowOffset().width, layer.shadowOffset().height).insetBy(-margin, -margin));
    }
    if (visible) {
        // A page laid out taller than the window it is in (a portrait page under a landscape player)
        // shows only its part inside the window.
        const gfx::Rect shownPart = extent.intersection(*visible);
        if (shownPart.isEmpty())
            return true;
        extent = shownPart;
    }
    return rectsCover(covers, extent);
}

// Contents that scroll (the bounds' origin is not zero: a scroll view's offset) are drawn where
// the unscrolled ones would be, moved by whole pixels of the target: at any offset they fall on the
// same fractions of a pixel (kept to 1/1024 of a pixel, whatever the rounding of the products on
// the way), so that one offset's pixels are another's moved by whole rows and columns, and a frame
// can move the pixels already drawn (FrameCanvas) and show what drawing them anew would. Upright
// drawings only. Answers the transform to go back to once the contents are drawn.
std::optional<cairo_matrix_t> placeScrolledContentsOnPixels(const gfx::Rect& bounds, gfx::Context& context)
{
    if (bounds.x() == 0 && bounds.y() == 0)
        return std::nullopt;
    cairo_t* cr = context.cairoContext();
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    if (matrix.xy != 0 || matrix.yx != 0 || !(matrix.xx > 0) || !(matrix.yy > 0))
        return std::nullopt;
    const cairo_matrix_t before = matrix;
    auto onPixels = [](double origin, double scale, double scrolled) {
        const double unscrolled = scrolled + origin * scale;
        return std::round((unscrolled - std::round(origin * scale)) * 1024) / 1024;
    };
    matrix.x0 = onPixels(bounds.x(), matrix.xx, matrix.x0);
    matrix.y0 = onPixels(bounds.y(), matrix.yy, matrix.y0);
    cairo_set_matrix(cr, &matrix);
    return before;
}

// Where an image of `imageSize` goes in `bounds` for a content mode.
gfx::Rect placeImage(gfx::Size imageSize, const gfx::Rect& bounds, ContentMode mode)
{
    double w = imageSize.width, h = imageSize.height;
    switch (mode) {
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw:
        return bounds;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
        if (w <= 0 || h <= 0)
            return bounds;
        double sx = bounds.width() / w, sy = bounds.height() / h;
        double s = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
        return { bounds.midX() - w * s / 2, bounds.midY() - h * s / 2, w * s, h * s };
    }
    case ContentMode::Center:
        return { bounds.midX() - w / 2, bounds.midY() - h / 2, w, h };
    case ContentMode::Top:
        return { bounds.midX() - w / 2, bounds.minY(), w, h };
    case ContentMode::Bottom:
        return { bounds.midX() - w / 2, bounds.maxY() - h, w, h };
    case ContentMode::Left:
        return { bounds.minX(), bounds.midY() - h / 2, w, h };
    case ContentMode::Right:
        return { bounds.maxX() - w, bounds.midY() - h / 2, w, h };
    case ContentMode::TopLeft:
        return { bounds.minX(), bounds.minY(), w, h };
    case ContentMode::TopRight:
        return { bounds.maxX() - w, bounds.minY(), w, h };
    case ContentMode::BottomLeft:
        return { bounds.minX(), bounds.maxY() - h, w, h };
    case ContentMode::BottomRight:
        return { bounds.maxX() - w, bounds.maxY() - h, w, h };
    }
    return bounds;
}

// How an image view draws its picture: where, at which filter, with a copy kept or not.
struct PlacedPicture {
    std::shared_ptr<gfx::Image> image;
    gfx::Rect target;
    gfx::ScaledCopy copy;
};

std::optional<PlacedPicture> placedPicture(const ImageView& imageView)
{
    auto image = imageView.displayedImage();
    if (!image)
        return std::nullopt;
    return PlacedPicture { image, placeImage(image->size(), imageView.bounds(), imageView.contentMode()),
        imageView.isAnimating() ? gfx::ScaledCopy::NotKept : gfx::ScaledCopy::Kept };
}

// Where an image view paints its picture all over with opaque colour: a still picture without an
// alpha channel, upright (it lands on whole pixels, as a square background does), cut to the
// view's bounds when the view clips to them.
std::optional<gfx::Rect> pictureCover(const View& view, const Shown& shown)
{
    const auto* imageView = dynamic_cast<const ImageView*>(&view);
    if (!imageView || imageView->isAnimating() || !(shown.transform.a > 0) || !(shown.transform.d > 0))
        return std::nullopt;
    auto picture = placedPicture(*imageView);
    if (!picture || picture->image->hasAlpha())
        return std::nullopt;
    const Layer& layer = view.layer();
    if (!layer.masksToBounds())
        return picture->target;
    if (layer.cornerRadius() > 0)
        return std::nullopt;
    return picture->target.intersection(shown.bounds);
}

// Bilinear near the image's own size, a box filter when shrinking it: as sharp as the best filter
// for artwork drawn at its scale, at a tenth of its cost a pixel.
constexpr gfx::InterpolationQuality kPictureQuality = gfx::InterpolationQuality::Medium;

void drawImageView(const ImageView& imageView, gfx::Context& context)
{
    auto picture = placedPicture(imageView);
    if (!picture)
        return;
    context.saveGState();
    // A still picture is scaled once for the size it is drawn at; each frame of an animation shows
    // for a moment only.
    context.setInterpolationQuality(kPictureQuality);
    context.drawImage(*picture->image, picture->target, picture->copy);
    context.restoreGState();
}

// Whether the layer draws one thing and nothing else (no border, mask, shadow, nothing it holds
// shown): its image view's picture landing on whole pixels, or its square background, upright. It is
// clipped (if at all) by its square bounds on whole pixels. Such a layer's alpha goes to that one
// thing as it is painted: the pixels compositing a group of it would give, without the group's
// pixels (a dimming layer over the hero: 2 MiB). Not cut to a group's extent, an aspect-filled
// picture reaching beyond its view's bounds fades in all of it, as it then shows.
bool drawsOneThingOnPixels(const View* view, const Layer& layer, const Shown& shown, gfx::Context& context)
{
    if (typeid(layer) != typeid(Layer) || layer.mask() || (layer.borderWidth() > 0 && layer.borderColor().alpha > 0)
        || (layer.masksToBounds() && layer.cornerRadius() > 0))
        return false;
    auto holdsNothingShown = [](const auto& children, auto layerOf) {
        return std::ranges::none_of(children, [&](const auto& child) { return isShown(layerOf(*child), shownValues(layerOf(*child))); });
    };
    if (!holdsNothingShown(layer.sublayers(), [](const Layer& l) -> const Layer& { return l; })
        || (view && !holdsNothingShown(view->subviews(), [](const View& v) -> const Layer& { return v.layer(); })))
        return false;
    const bool background = shown.background && shown.background->alpha > 0;
    if (const auto* imageView = dynamic_cast<const ImageView*>(view)) {
        if (auto picture = placedPicture(*imageView))
            return !background && gfx::imageSizeOnPixels(context, kPictureQuality, *picture->image, picture->target, picture->copy).has_value();
    } else if (view && typeid(*view) != typeid(View)) {
        return false; // draws contents of its own
    }
    if (!background)
        return true;
    cairo_matrix_t matrix;
    cairo_get_matrix(context.cairoContext(), &matrix);
    return layer.cornerRadius() <= 0 && matrix.xy == 0 && matrix.yx == 0 && matrix.xx > 0 && matrix.yy > 0;
}

// A background alone, with its layer's opacity, on whole pixels. The colour is painted from a pixel
// of it, as the group's pixels would be (cairo would fold the alpha into a plain colour otherwise,
// rounding differently).
void fillOnPixelsWithAlpha(const gfx::Rect& rect, gfx::Color color, double alpha, gfx::Context& context)
{
    cairo_surface_t* pixel = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* pixelContext = cairo_create(pixel);
    cairo_set_source_rgba(pixelContext, color.red, color.green, color.blue, color.alpha);
    cairo_paint(pixelContext);
    cairo_destroy(pixelContext);
    context.saveGState();
    context.clipToRectOnPixels(rect);
    cairo_t* cr = context.cairoContext();
    cairo_set_source_surface(cr, pixel, 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
    cairo_paint_with_alpha(cr, alpha);
    context.restoreGState();
    cairo_surface_destroy(pixel);
}

// Whether a layer draws something of its own under what it holds (a kind of layer or view with a
// drawing of its own).
bool drawsOfItsOwn(const Layer& layer)
{
    if (typeid(layer) != typeid(Layer))
        return true;
    const View* view = layer.delegateView();
    return view
        && (dynamic_cast<const VisualEffectView*>(view) || dynamic_cast<const Label*>(view) || dynamic_cast<const ImageView*>(view)
            || dynamic_cast<const TextField*>(view) || dynamic_cast<const TextView*>(view) || dynamic_cast<const ActivityIndicatorView*>(view)
            || dynamic_cast<const ProgressView*>(view) || dynamic_cast<const CircularProgressView*>(view) || dynamic_cast<const Switch*>(view)
            || dynamic_cast<const PageControl*>(view) || dynamic_cast<const WebView*>(view) || dynamic_cast<const WebPageView*>(view));
}

// Whether a layer paints pixels of its own, under or over what it holds: a background, a border, its
// kind of layer's or view's drawing, a cell's separator.
bool paintsItself(const Layer& layer, const Shown& shown)
{
    const View* view = layer.delegateView();
    return (shown.background && shown.background->alpha > 0) || (layer.borderWidth() > 0 && layer.borderColor().alpha > 0)
        || drawsOfItsOwn(layer) || (view && dynamic_cast<const TableViewCell*>(view));
}

gfx::Rect placedExtent(const Layer& layer, const Shown& shown);

// Where a label that is nothing but its text draws, in its bounds space: where its text lands (its
// kind of label says). Nothing for any other layer, or a label with a background, a border, a shadow
// of its layer or layers of its own.
std::optional<gfx::Rect> textOnlyExtent(const Layer& layer, const Shown& shown)
{
    const auto* label = dynamic_cast<const Label*>(layer.delegateView());
    if (!label || typeid(layer) != typeid(Layer) || (shown.background && shown.background->alpha > 0)
        || (layer.borderWidth() > 0 && layer.borderColor().alpha > 0) || layer.shadowOpacity() > 0)
        return std::nullopt;
    bool holds = false;
    forEachHeldLayer(layer, [&](const Layer&) { holds = true; });
    if (holds)
        return std::nullopt;
    return label->drawnTextExtent(label->bounds());
}

// Where a layer's group gathers what it draws, in its bounds space. A layer that paints nothing of
// its own (no background, border or contents: a container of a title and a line under it) gathers
// only where the layers it holds show, as they show now: the hero's fading caption is a square the
// width of the screen with its words at the bottom, and a group of all of it cleared and composited
// every frame was a tenth of the phone's scrolling. A label that is only its text gathers where the
// text lands, alone (ending at its bounds, as a label's group does) or in such a container: a row's
// caption at 0.6 opacity spans the screen's width with a word or two at its left.
gfx::Rect groupExtent(const Layer& layer, const Shown& shown)
{
    if (auto text = textOnlyExtent(layer, shown))
        return text->intersection(drawnExtent(layer));
    if (paintsItself(layer, shown))
        return drawnExtent(layer);
    std::optional<gfx::Rect> extent;
    forEachHeldLayer(layer, [&](const Layer& child) {
        const Shown childShown = shownValues(child);
        if (isShown(child, childShown)) {
            const auto text = textOnlyExtent(child, childShown);
            const gfx::Rect placed = text ? placeRect(child, childShown, *text) : placedExtent(child, childShown);
            extent = extent ? extent->unionWith(placed) : placed;
        }
    });
    if (!extent)
        return {};
    return layer.masksToBounds() ? extent->intersection(shown.bounds) : *extent;
}

// Opacity and shadow of a layer apply to it with everything it holds: a transparency layer. Its
// picture is limited to where the layer draws, so that blurring a shadow or blending stays cheap.
// A layer that draws one thing on whole pixels takes its opacity as the alpha that thing is drawn with.
enum class Compositing {
    None,
    Alpha, // the alpha set, no group
    Group,
};

Compositing beginCompositing(const View* view, const Layer& layer, const Shown& shown, gfx::Context& context)
{
    bool shadow = layer.shadowOpacity() > 0 && layer.shadowColor().alpha > 0;
    if (shown.opacity >= 1 && !shadow)
        return Compositing::None;
    context.saveGState();
    context.setAlpha(std::clamp(shown.opacity, 0.0, 1.0));
    if (!shadow && drawsOneThingOnPixels(view, layer, shown, context)) {
        context.setShadow(std::nullopt);
        return Compositing::Alpha;
    }
    if (shadow) {
        gfx::Shadow value;
        value.offset = layer.shadowOffset();
        value.blur = 2 * layer.shadowRadius(); // the radius is the blur's standard deviation
        value.color = layer.shadowColor().withAlpha(layer.shadowColor().alpha * layer.shadowOpacity());
        context.setShadow(value);
    } else {
        context.setShadow(std::nullopt);
    }
    const gfx::Rect group = groupExtent(layer, shown).insetBy(-1, -1);
    if (shadow) {
        // The shadow is the group's picture blurred: all of it, where the clip cuts it.
        const double margin = 3 * layer.shadowRadius() + 1;
        noteBlurCutByClip(context, group.unionWith(group.offsetBy(layer.shadowOffset().width, layer.shadowOffset().height).insetBy(-margin, -margin)));
    }
    context.beginTransparencyLayerWithRect(group);
    return Compositing::Group;
}

void endCompositing(Compositing compositing, gfx::Context& context)
{
    if (compositing == Compositing::None)
        return;
    if (compositing == Compositing::Group)
        context.endTransparencyLayer();
    context.restoreGState();
}

// The mask lies in the masked layer's bounds space, placed by its own geometry.
gfx::AffineTransform maskPlacement(const Layer& mask)
{
    const gfx::Rect& bounds = mask.bounds();
    gfx::Point anchor { bounds.x() + bounds.width() * mask.anchorPoint().x, bounds.y() + bounds.height() * mask.anchorPoint().y };
    return gfx::AffineTransform::makeTranslation(-anchor.x, -anchor.y)
        .concat(mask.affineTransform())
        .concat(gfx::AffineTransform::makeTranslation(mask.position().x, mask.position().y));
}

// Outside its bounds a mask shows nothing; a shape mask shows its filled path. A gradient mask's
// alpha is applied when the masked layer's drawing ends (endGradientMask).
void clipToMask(const Layer& mask, gfx::Context& context)
{
    const gfx::AffineTransform placement = maskPlacement(mask);
    if (auto* shape = dynamic_cast<const ShapeLayer*>(&mask)) {
        if (shape->path() && shape->fillColor())
            context.clipToPath(toPath(*shape->path()).transformed(placement));
        else
            context.clipToRect({}); // a shape mask without a filled path shows nothing
        return;
    }
    context.clipToPath(boundsPath(mask).transformed(placement));
    if (dynamic_cast<const GradientLayer*>(&mask))
        context.beginTransparencyLayer();
}

// The gradient mask's alpha over everything the masked layer drew since clipToMask.
void endGradientMask(const Layer& mask, gfx::Context& context)
{
    const auto* gradient = dynamic_cast<const GradientLayer*>(&mask);
    if (!gradient)
        return;
    const gfx::Rect& b = gradient->bounds();
    auto unit = [&](gfx::Point p) { return gfx::Point { b.x() + p.x * b.width(), b.y() + p.y * b.height() }; };
    context.endTransparencyLayerMaskedByGradient(gfx::Gradient(gradient->colors(), gradient->effectiveLocations()),
        unit(gradient->startPoint()), unit(gradient->endPoint()), maskPlacement(*gradient));
}

// How far beyond its bounds a backdrop blur reads, in points (three of the blur's deviations).
constexpr double kBlurReach = 3 * VisualEffectView::kBlurRadius + 1;

// Where a layer's own drawing can reach beyond its bounds (in its bounds space): a shape layer's
// path, an image view's picture placed by its content mode, a label's text taller than the label
// and its glyphs' overhang, a switch's knob shadow.
gfx::Rect contentExtent(const Layer& layer, const gfx::Rect& bounds)
{
    gfx::Rect extent = bounds;
    if (auto* shape = dynamic_cast<const ShapeLayer*>(&layer); shape && shape->path()) {
        const double margin = shape->lineWidth() / 2 + 1;
        extent = extent.unionWith(toPath(*shape->path()).boundingBox().insetBy(-margin, -margin));
    }
    const View* view = layer.delegateView();
    if (!view)
        return extent;
    // A view draws its content in its own bounds, which a view animation's bounds of the moment
    // may differ from: the content reaches both.
    if (!(view->bounds() == bounds))
        extent = extent.unionWith(view->bounds());
    if (auto* label = dynamic_cast<const Label*>(view)) {
        const double size = label->font().pointSize();
        const gfx::Size shadow = label->shadowColor() ? label->shadowOffset() : gfx::Size {};
        extent = extent.insetBy(-(size / 2 + 2 + std::fabs(shadow.width)), -(1.5 * size + 2 + std::fabs(shadow.height)));
    } else if (auto* imageView = dynamic_cast<const ImageView*>(view)) {
        // The picture is placed in the view's own bounds (drawImageView), which a view animation's
        // bounds of the moment may differ from.
        if (auto image = imageView->displayedImage()) {
            extent = extent.unionWith(placeImage(image->size(), bounds, imageView->contentMode()));
            if (!(imageView->bounds() == bounds))
                extent = extent.unionWith(placeImage(image->size(), imageView->bounds(), imageView->contentMode()));
        }
    } else if (dynamic_cast<const Switch*>(view)) {
        extent = extent.insetBy(-6, -6);
    } else if (dynamic_cast<const VisualEffectView*>(view)) {
        // What lies this near it changes its blur.
        extent = extent.insetBy(-kBlurReach, -kBlurReach);
    }
    return extent;
}

// Where a layer and all it holds can show, in its bounds space, as they show now.
gfx::Rect shownExtent(const Layer& layer, const Shown& shown)
{
    if (layer.masksToBounds())
        return shown.bounds;
    gfx::Rect extent = contentExtent(layer, shown.bounds);
    auto addChild = [&](const Layer& child) {
        const Shown childShown = shownValues(child);
        if (isShown(child, childShown))
            extent = extent.unionWith(placedExtent(child, childShown));
    };
    forEachHeldLayer(layer, addChild);
    return extent;
}

// The same with the layer's shadow, in its superlayer's space.
gfx::Rect placedExtent(const Layer& layer, const Shown& shown)
{
    gfx::Rect extent = placeRect(layer, shown, shownExtent(layer, shown));
    if (layer.shadowOpacity() > 0) {
        const double margin = 3 * layer.shadowRadius() + 1;
        extent = extent.unionWith(extent.offsetBy(layer.shadowOffset().width, layer.shadowOffset().height).insetBy(-margin, -margin));
    }
    return extent;
}


// Whether a layer about to be drawn (the context in its superlayer's space) can show within the clip.
bool touchesClip(const Layer& layer, const Shown& shown, const gfx::Context& context)
{
    const gfx::Rect clip = context.clipBoundingBox();
    // Within the clip's box, and within one of its rectangles when known (a header and a strip far
    // below it leave what lies between them out).
    auto within = [&](const gfx::Rect& rect) {
        if (!rect.intersects(clip))
            return false;
        if (g_clipRects.size() < 2)
            return true;
        const gfx::Rect base = baseBox(context, rect);
        return std::any_of(g_clipRects.begin(), g_clipRects.end(), [&](const gfx::Rect& part) { return part.intersects(base); });
    };
    if (within(placeRect(layer, shown, shown.bounds)))
        return true;
    if (layer.masksToBounds() && layer.shadowOpacity() <= 0)
        return false;
    return within(placedExtent(layer, shown));
}

// The platform's stock colours of the controls.
const gfx::Color kSystemBlue = gfx::Color::rgb255(0, 122, 255);
const gfx::Color kSystemGreen = gfx::Color::rgb255(76, 217, 100);
const gfx::Color kTrackGray = gfx::Color::rgb255(182, 182, 182);
const gfx::Color kSeparatorGray = gfx::Color::rgb255(200, 199, 204);
const gfx::Color kChevronGray = gfx::Color::rgb255(199, 199, 204);
const gfx::Color kPlaceholderGray = gfx::Color::rgb255(199, 199, 205);

// One line of text in a rectangle, centred vertically, cut with an ellipsis at its end.
void drawSingleLine(const gfx::AttributedString& text, const gfx::TextAttributes& defaults, std::optional<gfx::TextAlignment> alignment,
    const gfx::Rect& rect, gfx::Context& context)
{
    if (text.empty())
        return;
    gfx::TextLayoutOptions options;
    options.width = std::max(0.0, rect.width());
    options.numberOfLines = 1;
    options.lineBreakMode = gfx::LineBreakMode::TruncatingTail;
    options.alignment = alignment;
    options.defaultAttributes = defaults;
    gfx::TextLayout layout(text, options);
    context.drawTextLayout(layout, { rect.minX(), rect.minY() + (rect.height() - layout.size().height) / 2 });
}

void drawTextField(const TextField& field, gfx::Context& context)
{
    gfx::Rect bounds = field.bounds();
    double inset = 2;
    switch (field.borderStyle()) {
    case TextBorderStyle::None:
        break;
    case TextBorderStyle::Line:
    case TextBorderStyle::Bezel:
        context.setStrokeColor(gfx::Color::black());
        context.setLineWidth(1);
        context.strokeRect(bounds.insetBy(0.5, 0.5));
        break;
    case TextBorderStyle::RoundedRect:
        context.setFillColor(gfx::Color::whiteColor());
        context.fillPath(gfx::Path::roundedRect(bounds, 5));
        context.setStrokeColor(gfx::Color::white(0.8));
        context.setLineWidth(0.5);
        context.strokePath(gfx::Path::roundedRect(bounds.insetBy(0.25, 0.25), 5));
        inset = 7;
        break;
    }
    gfx::Rect textRect = bounds.insetBy(inset, 0);
    if (auto clear = field.clearButtonRect())
        textRect = { textRect.minX(), textRect.minY(), std::max(0.0, clear->minX() - textRect.minX()), textRect.height() };
    if (field.leftView() && !field.leftView()->isHidden())
        textRect = { field.leftView()->frame().maxX(), textRect.minY(), std::max(0.0, textRect.maxX() - field.leftView()->frame().maxX()), textRect.height() };
    gfx::TextAttributes defaults;
    defaults.font = field.font();
    defaults.foregroundColor = field.textColor();
    if (field.text().empty()) {
        gfx::TextAttributes placeholder = defaults;
        placeholder.foregroundColor = kPlaceholderGray;
        drawSingleLine(field.attributedPlaceholder(), placeholder, field.textAlignment(), textRect, context);
        return;
    }
    std::string shown = field.text();
    if (field.isSecureTextEntry()) {
        size_t characters = 0;
        for (unsigned char c : shown)
            characters += (c & 0xC0) != 0x80;
        shown.clear();
        for (size_t i = 0; i < characters; ++i)
            shown += "\u2022";
    }
    drawSingleLine(gfx::AttributedString(shown), defaults, field.textAlignment(), textRect, context);
}

void drawTextView(const TextView& textView, gfx::Context& context)
{
    gfx::AttributedString text = textView.attributedText();
    if (text.empty())
        return;
    gfx::Rect bounds = textView.bounds();
    const gfx::EdgeInsets& inset = textView.textContainerInset();
    double padding = textView.lineFragmentPadding();
    // The same layout the view measures and hit-tests with, so that a tap finds the character drawn.
    gfx::TextLayout layout(text, textView.layoutOptions(bounds.width()));
    // The text scrolls with the view's content: the bounds' origin is the content offset.
    context.drawTextLayout(layout, { inset.left + padding, inset.top });
}

// Twelve spokes, brightest at twelve o'clock and fading clockwise, as the spinner's first frame.
void drawActivityIndicator(const ActivityIndicatorView& indicator, gfx::Context& context)
{
    if (!indicator.isAnimating() && indicator.hidesWhenStopped())
        return;
    gfx::Rect bounds = indicator.bounds();
    double radius = std::min(bounds.width(), bounds.height()) / 2;
    if (radius <= 0)
        return;
    gfx::Point centre = bounds.center();
    double inner = radius * 0.45, width = std::max(1.0, radius * 0.18);
    context.saveGState();
    context.setLineWidth(width);
    context.setLineCap(gfx::LineCap::Round);
    for (int spoke = 0; spoke < 12; ++spoke) {
        double angle = -std::numbers::pi / 2 + spoke * std::numbers::pi / 6;
        gfx::Path path;
        path.moveTo({ centre.x + inner * std::cos(angle), centre.y + inner * std::sin(angle) });
        path.lineTo({ centre.x + (radius - width / 2) * std::cos(angle), centre.y + (radius - width / 2) * std::sin(angle) });
        const gfx::Color& color = indicator.color();
        context.setStrokeColor(color.withAlpha(color.alpha * (1 - spoke / 13.0)));
        context.strokePath(path);
    }
    context.restoreGState();
}

void drawProgressView(const ProgressView& progress, gfx::Context& context)
{
    gfx::Rect bounds = progress.bounds();
    context.setFillColor(progress.trackTintColor().value_or(kTrackGray));
    context.fillRect(bounds);
    double done = std::clamp(static_cast<double>(progress.progress()), 0.0, 1.0);
    context.setFillColor(progress.progressTintColor().value_or(progress.tintColor()));
    context.fillRect({ bounds.minX(), bounds.minY(), bounds.width() * done, bounds.height() });
}

void drawSwitch(const Switch& toggle, gfx::Context& context)
{
    gfx::Rect track = toggle.bounds();
    double radius = track.height() / 2;
    if (toggle.isOn()) {
        context.setFillColor(toggle.onTintColor().value_or(kSystemGreen));
        context.fillPath(gfx::Path::roundedRect(track, radius));
    } else {
        context.setFillColor(gfx::Color::whiteColor());
        context.fillPath(gfx::Path::roundedRect(track, radius));
        context.setStrokeColor(gfx::Color::white(0.9));
        context.setLineWidth(1.5);
        context.strokePath(gfx::Path::roundedRect(track.insetBy(0.75, 0.75), radius - 0.75));
    }
    double thumb = track.height() - 4;
    double x = toggle.isOn() ? track.maxX() - 2 - thumb : track.minX() + 2;
    gfx::Rect knob { x, track.minY() + 2, thumb, thumb };
    context.saveGState();
    context.setShadow(gfx::Shadow { { 0, 2 }, 4, gfx::Color::black().withAlpha(0.25) });
    context.setFillColor(toggle.thumbTintColor().value_or(gfx::Color::whiteColor()));
    context.fillEllipseInRect(knob);
    context.restoreGState();
    if (!toggle.isEnabled()) {
        context.setFillColor(gfx::Color::whiteColor().withAlpha(0.5));
        context.fillPath(gfx::Path::roundedRect(track, radius));
    }
}

void drawPageControl(const PageControl& pages, gfx::Context& context)
{
    long count = pages.numberOfPages();
    if (count <= 0 || (count == 1 && pages.hidesForSinglePage()))
        return;
    gfx::Rect bounds = pages.bounds();
    constexpr double kDot = 7, kGap = 9;
    double width = count * kDot + (count - 1) * kGap;
    double x = bounds.midX() - width / 2, y = bounds.midY() - kDot / 2;
    for (long page = 0; page < count; ++page) {
        bool current = page == pages.currentPage();
        context.setFillColor(current ? pages.currentPageIndicatorTintColor().value_or(gfx::Color::whiteColor())
                                     : pages.pageIndicatorTintColor().value_or(gfx::Color::whiteColor().withAlpha(0.2)));
        context.fillEllipseInRect({ x + page * (kDot + kGap), y, kDot, kDot });
    }
}

// An opaque web view shows white under its page (the page's own background goes over it).
void drawWebView(const WebView& web, gfx::Context& context)
{
    if (!web.isOpaque())
        return;
    context.setFillColor(gfx::Color::whiteColor());
    context.fillRect(web.bounds());
}

// What a table draws over its rows: the separator under each row, and the stock accessory of a row
// that has no accessory view of its own.
void drawTableViewCellDecorations(const TableViewCell& cell, gfx::Context& context)
{
    gfx::Rect bounds = cell.bounds();
    auto table = std::dynamic_pointer_cast<TableView>(cell.superview());
    if (table && table->separatorStyle() == TableViewCellSeparatorStyle::SingleLine) {
        double left = table->separatorInset() ? table->separatorInset()->left : 15;
        double right = table->separatorInset() ? table->separatorInset()->right : 0;
        context.setFillColor(table->separatorColor().value_or(kSeparatorGray));
        context.fillRect({ bounds.minX() + left, bounds.maxY() - 0.5, std::max(0.0, bounds.width() - left - right), 0.5 });
    }
    if (cell.accessoryView())
        return;
    gfx::Point middle { bounds.maxX() - TableViewCell::kAccessoryWidth / 2, bounds.midY() };
    context.saveGState();
    context.setLineCap(gfx::LineCap::Round);
    context.setLineJoin(gfx::LineJoin::Round);
    switch (cell.accessoryType()) {
    case TableViewCellAccessoryType::None:
        break;
    case TableViewCellAccessoryType::DisclosureIndicator: {
        gfx::Path chevron;
        chevron.moveTo({ middle.x - 2, middle.y - 6.5 });
        chevron.lineTo({ middle.x + 4, middle.y });
        chevron.lineTo({ middle.x - 2, middle.y + 6.5 });
        context.setStrokeColor(kChevronGray);
        context.setLineWidth(2);
        context.strokePath(chevron);
        break;
    }
    case TableViewCellAccessoryType::Checkmark: {
        gfx::Path check;
        check.moveTo({ middle.x - 6, middle.y });
        check.lineTo({ middle.x - 2, middle.y + 4.5 });
        check.lineTo({ middle.x + 6, middle.y - 5 });
        context.setStrokeColor(cell.tintColor());
        context.setLineWidth(2);
        context.strokePath(check);
        break;
    }
    case TableViewCellAccessoryType::DetailButton:
    case TableViewCellAccessoryType::DetailDisclosureButton: {
        context.setStrokeColor(cell.tintColor());
        context.setLineWidth(1);
        context.strokePath(gfx::Path::ellipseInRect({ middle.x - 11, middle.y - 11, 22, 22 }));
        gfx::TextAttributes info;
        info.font = gfx::Font::boldSystemFontOfSize(14);
        info.foregroundColor = cell.tintColor();
        drawSingleLine(gfx::AttributedString("i"), info, gfx::TextAlignment::Center, { middle.x - 11, middle.y - 11, 22, 22 }, context);
        break;
    }
    }
    context.restoreGState();
}

} // namespace

void ViewRenderer::drawViewContent(const View& view, gfx::Context& context)
{
    if (auto* effect = dynamic_cast<const VisualEffectView*>(&view)) {
        // The blur reads its backdrop beyond the clip: there, the last frame's pixels.
        noteBlurCutByClip(context, effect->bounds().insetBy(-kBlurReach, -kBlurReach));
        context.blurBackdropInRect(effect->bounds(), VisualEffectView::kBlurRadius);
        context.setFillColor(effect->effectTintColor());
        context.fillRect(effect->bounds());
    } else if (auto* label = dynamic_cast<const Label*>(&view))
        label->drawTextInRect(context, label->bounds());
    else if (auto* imageView = dynamic_cast<const ImageView*>(&view))
        drawImageView(*imageView, context);
    else if (auto* field = dynamic_cast<const TextField*>(&view))
        drawTextField(*field, context);
    else if (auto* textView = dynamic_cast<const TextView*>(&view))
        drawTextView(*textView, context);
    else if (auto* indicator = dynamic_cast<const ActivityIndicatorView*>(&view))
        drawActivityIndicator(*indicator, context);
    else if (auto* progress = dynamic_cast<const ProgressView*>(&view))
        drawProgressView(*progress, context);
    else if (auto* ring = dynamic_cast<const CircularProgressView*>(&view))
        ring->draw(context);
    else if (auto* toggle = dynamic_cast<const Switch*>(&view))
        drawSwitch(*toggle, context);
    else if (auto* pages = dynamic_cast<const PageControl*>(&view))
        drawPageControl(*pages, context);
    else if (auto* web = dynamic_cast<const WebView*>(&view))
        drawWebView(*web, context);
    else if (auto* page = dynamic_cast<const WebPageView*>(&view))
        page->drawPage(context);
}

namespace {

// How deep below a view the parts it paints with opaque colour are looked for: a screen's pictures
// lie some levels below its window (the window, the screen's view, its container, a page, the
// picture).
constexpr int kOpaquePartLevels = 10;

// Adds the parts of its superview's space that a view paints all over with opaque colour as it shows
// now: its bounds for an opaque background, where its still opaque picture lands, else those of its
// subviews together (cut to its bounds when it clips them). Upright views only, as opaqueCover.
void addOpaqueParts(const View& view, int levels, std::vector<gfx::Rect>& parts)
{
    const Layer& layer = view.layer();
    const Shown shown = shownValues(layer);
    if (!mayCover(layer, shown))
        return;
    std::vector<gfx::Rect> own;
    if (auto cover = ownOpaqueCover(view, shown)) {
        own.push_back(*cover);
    } else if (levels > 0) {
        for (const auto& subview : view.subviews())
            addOpaqueParts(*subview, levels - 1, own);
        if (layer.masksToBounds()) {
            for (auto& part : own)
                part = part.intersection(shown.bounds);
        }
    }
    for (const auto& part : own) {
        if (!part.isEmpty())
            parts.push_back(coverInSuperview(layer, shown, part));
    }
}

} // namespace

std::vector<gfx::Rect> ViewRenderer::opaqueParts(const View& view)
{
    std::vector<gfx::Rect> parts;
    addOpaqueParts(view, kOpaquePartLevels, parts);
    return parts;
}

std::vector<gfx::Rect> ViewRenderer::partLeftUncovered(const std::vector<gfx::Rect>& parts, const gfx::Rect& rect)
{
    return rectLeftUncovered(parts, rect);
}

bool ViewRenderer::coversWithOpaqueColour(const View& view, const gfx::Rect& rect)
{
    return rectsCover(opaqueParts(view), rect);
}

bool ViewRenderer::coverWithOpaqueColour(const std::vector<const View*>& views, const gfx::Rect& rect)
{
    std::vector<gfx::Rect> covers;
    for (const View* view : views) {
        if (auto cover = opaqueCover(*view, kCoverLevels))
            covers.push_back(*cover);
    }
    return rectsCover(covers, rect);
}

void ViewRenderer::drawViewOverlay(const View& view, gfx::Context& context)
{
    if (auto* cell = dynamic_cast<const TableViewCell*>(&view))
        drawTableViewCellDecorations(*cell, context);
}

void ViewRenderer::drawLayerContents(const View* view, const Layer& layer, gfx::Context& context)
{
    Shown shown = shownValues(layer);
    const Compositing compositing = beginCompositing(view, layer, shown, context);
    context.saveGState();

    if (layer.mask())
        clipToMask(*layer.mask(), context);

    // A background wholly under an opaque subview is not filled (screens stacked in their
    // containers would fill the window several times over): whatever is drawn over it before that
    // subview lands within the bounds only where the subview then covers it.
    // Square bounds go onto whole pixels of the target (at a window scale such as 1.79 their edges
    // fall inside pixels, and everything drawn within them would be blended through a coverage mask).
    const bool square = layer.cornerRadius() <= 0;
    if (auto color = shown.background; color && color->alpha > 0 && !(view && subviewCovers(*view, shown.bounds))) {
        context.setFillColor(*color);
        if (compositing == Compositing::Alpha)
            fillOnPixelsWithAlpha(shown.bounds, *color, std::clamp(shown.opacity, 0.0, 1.0), context);
        else if (square)
            context.fillRectOnPixels(shown.bounds);
        else
            context.fillPath(boundsPath(layer, shown.bounds));
    }
    if (layer.masksToBounds()) {
        if (square)
            context.clipToRectOnPixels(shown.bounds);
        else
            context.clipToPath(boundsPath(layer, shown.bounds));
    }

    const auto unscrolled = placeScrolledContentsOnPixels(shown.bounds, context);
    layer.drawContents(context);
    if (auto* gradient = dynamic_cast<const GradientLayer*>(&layer)) {
        const gfx::Rect& b = gradient->bounds();
        auto unit = [&](gfx::Point p) { return gfx::Point { b.x() + p.x * b.width(), b.y() + p.y * b.height() }; };
        context.saveGState();
        context.clipToPath(boundsPath(layer));
        context.drawLinearGradient(gfx::Gradient(gradient->colors(), gradient->effectiveLocations()), unit(gradient->startPoint()), unit(gradient->endPoint()));
        context.restoreGState();
    } else if (auto* shape = dynamic_cast<const ShapeLayer*>(&layer)) {
        if (shape->path()) {
            gfx::Path path = toPath(*shape->path());
            if (shape->fillColor() && shape->fillColor()->alpha > 0) {
                context.setFillColor(*shape->fillColor());
                context.fillPath(path);
            }
            if (shape->strokeColor() && shape->strokeColor()->alpha > 0 && shape->lineWidth() > 0 && shape->strokeEnd() > shape->strokeStart()) {
                context.setStrokeColor(*shape->strokeColor());
                context.setLineWidth(shape->lineWidth());
                context.strokePath(path);
            }
        }
    }

    if (view)
        drawViewContent(*view, context);

    // Added layers, then subviews, each group in z order (stable).
    std::vector<const Layer*> sublayers;
    for (const auto& sublayer : layer.sublayers())
        sublayers.push_back(sublayer.get());
    std::stable_sort(sublayers.begin(), sublayers.end(), [](const Layer* a, const Layer* b) { return a->zPosition() < b->zPosition(); });
    for (const Layer* sublayer : sublayers)
        drawSublayer(*sublayer, context);
    if (view) {
        std::vector<const View*> subviews;
        for (const auto& subview : view->subviews())
            subviews.push_back(subview.get());
        std::stable_sort(subviews.begin(), subviews.end(), [](const View* a, const View* b) { return a->layer().zPosition() < b->layer().zPosition(); });
        // What a later sibling covers with opaque colour is not drawn (a screen under a full-screen one).
        std::vector<bool> covered(subviews.size(), false);
        if (subviews.size() > 1) {
            std::vector<gfx::Rect> covers;
            std::optional<gfx::Rect> visible;
            if (layer.masksToBounds() || dynamic_cast<const Window*>(view) != nullptr)
                visible = shown.bounds;
            for (size_t i = subviews.size(); i-- > 0;) {
                covered[i] = isCovered(*subviews[i], covers, visible);
                if (i > 0 && !covered[i]) {
                    if (auto cover = opaqueCover(*subviews[i], kCoverLevels))
                        covers.push_back(*cover);
                }
            }
        }
        for (size_t i = 0; i < subviews.size(); ++i) {
            if (!covered[i])
                drawView(*subviews[i], context);
        }
        drawViewOverlay(*view, context);
    }
    if (unscrolled)
        cairo_set_matrix(context.cairoContext(), &*unscrolled);

    if (layer.borderWidth() > 0 && layer.borderColor().alpha > 0) {
        // The border lies inside the bounds, over everything the layer holds.
        double inset = layer.borderWidth() / 2;
        gfx::Rect rect = shown.bounds.insetBy(inset, inset);
        double radius = std::max(0.0, layer.cornerRadius() - inset);
        context.setStrokeColor(layer.borderColor());
        context.setLineWidth(layer.borderWidth());
        context.strokePath(radius > 0 ? gfx::Path::roundedRect(rect, radius) : gfx::Path::rect(rect));
    }

    if (layer.mask())
        endGradientMask(*layer.mask(), context);
    context.restoreGState();
    endCompositing(compositing, context);
}

void ViewRenderer::drawSublayer(const Layer& layer, gfx::Context& context)
{
    Shown shown = shownValues(layer);
    if (!isShown(layer, shown) || (g_skipOutsideClip && !touchesClip(layer, shown, context)))
        return;
    context.saveGState();
    enterLayerSpace(layer, shown, context);
    drawLayerContents(layer.delegateView(), layer, context);
    context.restoreGState();
}

void ViewRenderer::drawView(const View& view, gfx::Context& context)
{
    const Layer& layer = view.layer();
    Shown shown = shownValues(layer);
    if (!isShown(layer, shown) || (g_skipOutsideClip && !touchesClip(layer, shown, context)))
        return;
    context.saveGState();
    enterLayerSpace(layer, shown, context);
    drawLayerContents(&view, layer, context);
    context.restoreGState();
}

namespace {
constexpr double kClipRoundingReach = 2;
} // namespace

std::optional<gfx::Rect> ViewRenderer::screenExtent(const Layer& layer)
{
    const Shown shown = shownValues(layer);
    if (!isShown(layer, shown))
        return std::nullopt;
    gfx::Rect rect = placedExtent(layer, shown);
    const Layer* current = &layer;
    std::shared_ptr<const View> holder; // keeps the superview reached through a view
    for (;;) {
        const Layer* parent = current->superlayer();
        if (!parent) {
            const View* view = current->delegateView();
            if (!view)
                return std::nullopt;
            auto superview = view->superview();
            if (!superview) {
                if (dynamic_cast<const Window*>(view))
                    return rect;
                return std::nullopt;
            }
            holder = std::move(superview);
            parent = &holder->layer();
        }
        const Shown parentShown = shownValues(*parent);
        if (!isShown(*parent, parentShown))
            return std::nullopt;
        // Scrolled contents land on whole pixels, up to half a pixel from their place.
        if (parentShown.bounds.x() != 0 || parentShown.bounds.y() != 0)
            rect = rect.insetBy(-0.5, -0.5);
        if (parent->masksToBounds()) {
            // The clip lands on whole pixels, its edges rounded to the nearest: what lies up to
            // half a pixel past the bounds shows (2 points are half a pixel at the smallest scale
            // a window takes, 0.25).
            rect = rect.intersection(parentShown.bounds.insetBy(-kClipRoundingReach, -kClipRoundingReach));
            if (rect.isEmpty())
                return gfx::Rect {};
        }
        rect = placeRect(*parent, parentShown, rect);
        current = parent;
    }
}

namespace {

// The layer a layer is drawn in: its superlayer, or its view's superview's (kept by `holder`).
const Layer* drawingParent(const Layer& layer, std::shared_ptr<const View>& holder)
{
    if (const Layer* parent = layer.superlayer())
        return parent;
    const View* view = layer.delegateView();
    if (!view)
        return nullptr;
    auto superview = view->superview();
    if (!superview)
        return nullptr;
    holder = std::move(superview);
    return &holder->layer();
}

// What a layer draws before and after one of the layers it holds, as drawLayerContents orders them
// (added layers, then subviews, each in z order).
void drawnAround(const Layer& parent, const Layer& child, std::vector<const Layer*>& under, std::vector<const Layer*>& over)
{
    std::vector<const Layer*> order;
    for (const auto& sublayer : parent.sublayers())
        order.push_back(sublayer.get());
    auto byZ = [](const Layer* a, const Layer* b) { return a->zPosition() < b->zPosition(); };
    std::stable_sort(order.begin(), order.end(), byZ);
    if (const View* view = parent.delegateView()) {
        const size_t added = order.size();
        for (const auto& subview : view->subviews())
            order.push_back(&subview->layer());
        std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(added), order.end(), byZ);
    }
    const auto at = std::find(order.begin(), order.end(), &child);
    under.assign(order.begin(), at);
    over.assign(at == order.end() ? at : at + 1, order.end());
}

// The parts of the screen within which what a layer holds draws over `area`: the layer's whole
// extent when it draws something of its own there, else its sublayers' and subviews' (a page-wide
// container that holds a button in a corner draws only there).
void collectOver(const Layer& layer, const gfx::Rect& area, std::vector<gfx::Rect>& over)
{
    const Shown shown = shownValues(layer);
    if (!isShown(layer, shown))
        return;
    const View* view = layer.delegateView();
    const bool paints = paintsItself(layer, shown) || layer.shadowOpacity() > 0 || layer.mask() || (view && ViewAnimation::hasAnimations(*view));
    // The extent of a layer that does not clip is measured through all it holds: one that paints
    // nothing itself is left to the layers it holds (a window over the whole screen holding a
    // small badge).
    if (paints || layer.masksToBounds()) {
        auto extent = ViewRenderer::screenExtent(layer);
        if (!extent || !extent->intersects(area))
            return;
        if (paints) {
            over.push_back(*extent);
            return;
        }
    }
    forEachHeldLayer(layer, [&](const Layer& held) { collectOver(held, area, over); });
}

// Whether a window shows within `area` of the screen: at once when its own bounds do, else
// measured through all it holds.
bool windowMeets(const Window& window, const gfx::Rect& area)
{
    const Layer& layer = window.layer();
    const Shown shown = shownValues(layer);
    if (!isShown(layer, shown))
        return false;
    if (placeRect(layer, shown, shown.bounds).intersects(area))
        return true;
    auto extent = ViewRenderer::screenExtent(layer);
    return extent && extent->intersects(area);
}

} // namespace

std::optional<gfx::Rect> ViewRenderer::scrollingArea(const Layer& layer, std::vector<gfx::Rect>* over, const std::vector<std::shared_ptr<Window>>* drawn)
{
    auto plain = [](const Layer& l, const Shown& shown) {
        const View* view = l.delegateView();
        const auto& t = shown.transform;
        return isShown(l, shown) && shown.opacity >= 1 && t.a == 1 && t.d == 1 && t.b == 0 && t.c == 0 && !l.mask()
            && !(l.borderWidth() > 0 && l.borderColor().alpha > 0) && !(l.masksToBounds() && l.cornerRadius() > 0)
            && !(view && (ViewAnimation::hasAnimations(*view) || dynamic_cast<const TableViewCell*>(view)));
    };
    const Shown shown = shownValues(layer);
    if (!plain(layer, shown) || !layer.masksToBounds() || layer.shadowOpacity() > 0)
        return std::nullopt;

    // Up to the window: the layers above, and the part of the screen the bounds show in.
    struct Level {
        const Layer* child;
        const Layer* parent;
        Shown parentShown;
    };
    std::vector<Level> levels;
    std::vector<std::shared_ptr<const View>> holders;
    gfx::Rect area = placeRect(layer, shown, shown.bounds);
    const Layer* current = &layer;
    for (;;) {
        std::shared_ptr<const View> holder;
        const Layer* parent = drawingParent(*current, holder);
        if (!parent)
            break;
        holders.push_back(std::move(holder));
        const Shown parentShown = shownValues(*parent);
        if (!plain(*parent, parentShown))
            return std::nullopt;
        if (parent->masksToBounds())
            area = area.intersection(parentShown.bounds);
        area = placeRect(*parent, parentShown, area);
        levels.push_back({ current, parent, parentShown });
        current = parent;
    }
    const auto* window = dynamic_cast<const Window*>(current->delegateView());
    if (!window || area.isEmpty())
        return std::nullopt;
    // Without the rounding of the products on the way (a place found at two offsets is the same).
    auto clean = [](double v) { return std::round(v * 1024) / 1024; };
    area = { clean(area.x()), clean(area.y()), clean(area.width()), clean(area.height()) };
    auto covers = [](const gfx::Rect& outer, const gfx::Rect& inner) { return containsRect(outer.insetBy(-1e-6, -1e-6), inner); };

    // A layer's bounds on the screen (all above it being moved only).
    // A rectangle of the space of a level's parent on the screen.
    auto onScreen = [&](size_t level, gfx::Rect rect) {
        for (size_t k = level; k < levels.size(); ++k)
            rect = placeRect(*levels[k].parent, levels[k].parentShown, rect);
        return rect;
    };
    // Whether a layer drawn under the contents at a level paints all of the area with one opaque
    // colour (a table's background view).
    auto paintsArea = [&](size_t level, const Layer& under) {
        const Shown underShown = shownValues(under);
        const View* view = under.delegateView();
        return plain(under, underShown) && underShown.background && underShown.background->alpha >= 1 && under.cornerRadius() <= 0
            && under.sublayers().empty() && (!view || view->subviews().empty()) && !drawsOfItsOwn(under)
            && covers(onScreen(level, placeRect(under, underShown, underShown.bounds)), area);
    };

    // What is drawn under the contents there: one colour, or they cannot move.
    bool backdrop = shown.background && shown.background->alpha >= 1;
    std::vector<const Layer*> under, above;
    for (size_t level = 0; level < levels.size(); ++level) {
        drawnAround(*levels[level].parent, *levels[level].child, under, above);
        if (over) {
            for (const Layer* later : above)
                collectOver(*later, area, *over);
        }
        if (backdrop)
            continue;
        for (size_t i = under.size(); i-- > 0 && !backdrop;) {
            auto extent = screenExtent(*under[i]);
            if (!extent || !extent->intersects(area))
                continue;
            if (!paintsArea(level, *under[i]))
                return std::nullopt;
            backdrop = true;
        }
        if (backdrop)
            continue;
        const Layer& parent = *levels[level].parent;
        const Shown& parentShown = levels[level].parentShown;
        if (drawsOfItsOwn(parent))
            return std::nullopt;
        backdrop = parentShown.background && parentShown.background->alpha >= 1 && parent.cornerRadius() <= 0
            && covers(onScreen(level, parentShown.bounds), area);
    }
    // The other windows: those drawn before it show under it where it draws nothing.
    const auto windows = drawn ? *drawn : Application::sharedApplication().windows();
    const auto at = std::find_if(windows.begin(), windows.end(), [&](const auto& w) { return w.get() == window; });
    if (at != windows.end()) {
        for (auto other = windows.begin(); other != windows.end(); ++other) {
            if (other == at || (*other)->isHidden())
                continue;
            if (!windowMeets(**other, area))
                continue;
            if (other > at) {
                if (over)
                    collectOver((*other)->layer(), area, *over);
            } else if (!backdrop) {
                return std::nullopt;
            }
        }
    }
    return area;
}

namespace {

// Where a layer in its bounds space is placed in its superlayer's space, as it shows now.
gfx::AffineTransform placement(const Layer& layer, const Shown& shown)
{
    const gfx::Point anchor { shown.bounds.x() + shown.bounds.width() * layer.anchorPoint().x,
        shown.bounds.y() + shown.bounds.height() * layer.anchorPoint().y };
    return gfx::AffineTransform::makeTranslation(-anchor.x, -anchor.y).concat(shown.transform).concat(gfx::AffineTransform::makeTranslation(shown.position.x, shown.position.y));
}

// The blurs of a layer and all it holds; `toScreen` places its superlayer's space on the screen,
// and `clip` is what the clipping layers above it within the contents let through.
void collectBlurs(const Layer& layer, const gfx::AffineTransform& toScreen, const std::optional<gfx::Rect>& clip, std::vector<gfx::Rect>& blurs)
{
    const Shown shown = shownValues(layer);
    if (!isShown(layer, shown))
        return;
    auto add = [&](gfx::Rect reach) {
        if (clip)
            reach = reach.intersection(*clip);
        if (!reach.isEmpty())
            blurs.push_back(reach);
    };
    if (layer.shadowOpacity() > 0 && layer.shadowColor().alpha > 0)
        add(boxOf(toScreen, placedExtent(layer, shown).insetBy(-1, -1)));
    const gfx::AffineTransform inner = placement(layer, shown).concat(toScreen);
    if (dynamic_cast<const VisualEffectView*>(layer.delegateView()))
        add(boxOf(inner, shown.bounds.insetBy(-kBlurReach, -kBlurReach)));
    std::optional<gfx::Rect> innerClip = clip;
    if (layer.masksToBounds()) {
        const gfx::Rect bounds = boxOf(inner, shown.bounds);
        innerClip = clip ? clip->intersection(bounds) : bounds;
        if (innerClip->isEmpty())
            return;
    }
    forEachHeldLayer(layer, [&](const Layer& held) { collectBlurs(held, inner, innerClip, blurs); });
}

} // namespace

std::vector<gfx::Rect> ViewRenderer::blursAmongContents(const Layer& layer)
{
    // The layer's bounds space on the screen, through all above it.
    gfx::AffineTransform toScreen = gfx::AffineTransform::identity();
    std::vector<std::shared_ptr<const View>> holders;
    const Layer* current = &layer;
    for (;;) {
        std::shared_ptr<const View> holder;
        const Layer* parent = drawingParent(*current, holder);
        toScreen = toScreen.concat(placement(*current, shownValues(*current)));
        if (!parent)
            break;
        holders.push_back(std::move(holder));
        current = parent;
    }
    std::vector<gfx::Rect> blurs;
    forEachHeldLayer(layer, [&](const Layer& held) { collectBlurs(held, toScreen, std::nullopt, blurs); });
    return blurs;
}

bool ViewRenderer::isInWindow(const Layer& layer)
{
    const Layer* current = &layer;
    while (current->superlayer())
        current = current->superlayer();
    const View* view = current->delegateView();
    return view && view->window() != nullptr;
}

ViewRenderer::OnlyWithinClip::OnlyWithinClip(std::vector<gfx::Rect> clipRects, std::optional<gfx::Rect> target)
    : m_was(std::exchange(g_skipOutsideClip, true))
{
    g_cutBlurs.clear();
    g_clipRects = std::move(clipRects);
    g_target = target;
}

std::vector<gfx::Rect> ViewRenderer::OnlyWithinClip::cutBlurs() const
{
    return g_cutBlurs;
}

ViewRenderer::OnlyWithinClip::~OnlyWithinClip()
{
    g_skipOutsideClip = m_was;
    g_clipRects.clear();
    g_target.reset();
}

std::shared_ptr<gfx::Image> ViewRenderer::imageOfView(const View& view, double scale)
{
    if (scale <= 0)
        scale = Screen::mainScreen().scale();
    gfx::Rect bounds = view.bounds();
    gfx::ImageContext canvas(bounds.size, /*opaque=*/false, scale);
    gfx::Context& context = canvas.context();
    const Layer& layer = view.layer();
    if (isShown(layer, shownValues(layer))) {
        context.translateCTM(-bounds.x(), -bounds.y());
        drawLayerContents(&view, layer, context);
    }
    return canvas.takeImage();
}

fnd::Result<std::string> ViewRenderer::renderPNG(const View& view, double scale)
{
    return imageOfView(view, scale)->pngData();
}

fnd::Result<std::size_t> ViewRenderer::writePNGToFile(const View& view, const std::filesystem::path& path, double scale)
{
    return imageOfView(view, scale)->writePNGToFile(path);
}

} // namespace ui
