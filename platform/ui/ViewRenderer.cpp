#include "platform/ui/ViewRenderer.h"

#include "platform/graphics/ImageContext.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/BezierPath.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewAnimation.h"

#include <algorithm>
#include <cmath>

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

gfx::Rect unionRect(const gfx::Rect& a, const gfx::Rect& b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    double x0 = std::min(a.minX(), b.minX()), y0 = std::min(a.minY(), b.minY());
    return { x0, y0, std::max(a.maxX(), b.maxX()) - x0, std::max(a.maxY(), b.maxY()) - y0 };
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
            childExtent = unionRect(childExtent, childExtent.offsetBy(child.shadowOffset().width, child.shadowOffset().height).insetBy(-margin, -margin));
        }
        extent = unionRect(extent, rectInSuperlayer(child, childExtent));
    };
    for (const auto& sublayer : layer.sublayers())
        addChild(*sublayer);
    if (const View* view = layer.delegateView()) {
        for (const auto& subview : view->subviews())
            addChild(subview->layer());
    }
    return extent;
}

// Opacity and shadow of a layer apply to it with everything it holds: a transparency layer. Its
// picture is limited to where the layer draws, so that blurring a shadow or blending stays cheap.
bool beginCompositing(const Layer& layer, const Shown& shown, gfx::Context& context)
{
    bool shadow = layer.shadowOpacity() > 0 && layer.shadowColor().alpha > 0;
    if (shown.opacity >= 1 && !shadow)
        return false;
    context.saveGState();
    context.setAlpha(std::clamp(shown.opacity, 0.0, 1.0));
    if (shadow) {
        gfx::Shadow value;
        value.offset = layer.shadowOffset();
        value.blur = 2 * layer.shadowRadius(); // the radius is the blur's standard deviation
        value.color = layer.shadowColor().withAlpha(layer.shadowColor().alpha * layer.shadowOpacity());
        context.setShadow(value);
    } else {
        context.setShadow(std::nullopt);
    }
    context.beginTransparencyLayerWithRect(drawnExtent(layer).insetBy(-1, -1));
    return true;
}

void endCompositing(gfx::Context& context)
{
    context.endTransparencyLayer();
    context.restoreGState();
}

// The mask lies in the masked layer's bounds space, placed by its own geometry; its shape clips.
void clipToMask(const Layer& mask, gfx::Context& context)
{
    const gfx::Rect& bounds = mask.bounds();
    gfx::Point anchor { bounds.x() + bounds.width() * mask.anchorPoint().x, bounds.y() + bounds.height() * mask.anchorPoint().y };
    gfx::AffineTransform placement = gfx::AffineTransform::makeTranslation(-anchor.x, -anchor.y)
                                         .concat(mask.affineTransform())
                                         .concat(gfx::AffineTransform::makeTranslation(mask.position().x, mask.position().y));
    if (auto* shape = dynamic_cast<const ShapeLayer*>(&mask)) {
        if (shape->path() && shape->fillColor())
            context.clipToPath(toPath(*shape->path()).transformed(placement));
        else
            context.clipToRect({}); // a shape mask without a filled path shows nothing
        return;
    }
    context.clipToPath(boundsPath(mask).transformed(placement));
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

void drawLabel(const Label& label, gfx::Context& context)
{
    gfx::AttributedString text = label.attributedText();
    if (text.empty())
        return;
    gfx::Rect bounds = label.bounds();
    gfx::TextLayoutOptions options;
    options.width = bounds.width();
    options.numberOfLines = label.numberOfLines();
    options.lineBreakMode = label.lineBreakMode();
    options.defaultAttributes = label.defaultAttributes();
    gfx::TextLayout layout(text, options);
    // Lines that do not fit the height are left out, as the label does, keeping at least one.
    if (layout.size().height > bounds.height() + 0.5 && layout.lines().size() > 1) {
        int fitting = 0;
        for (const auto& line : layout.lines()) {
            if (line.rect.maxY() > bounds.height() + 0.5)
                break;
            ++fitting;
        }
        options.numberOfLines = std::max(1, fitting);
        layout = gfx::TextLayout(text, options);
    }
    // The text block is centred vertically.
    double y = bounds.minY() + (bounds.height() - layout.size().height) / 2;
    context.saveGState();
    if (label.shadowColor())
        context.setShadow(gfx::Shadow { label.shadowOffset(), 0, *label.shadowColor() });
    if (!label.isEnabled())
        context.setAlpha(context.alpha() * 0.5);
    context.drawTextLayout(layout, { bounds.minX(), y });
    context.restoreGState();
}

void drawImageView(const ImageView& imageView, gfx::Context& context)
{
    auto image = imageView.displayedImage();
    if (!image)
        return;
    gfx::Rect target = placeImage(image->size(), imageView.bounds(), imageView.contentMode());
    context.saveGState();
    context.setInterpolationQuality(gfx::InterpolationQuality::High);
    context.drawImage(*image, target);
    context.restoreGState();
}

} // namespace

void ViewRenderer::drawViewContent(const View& view, gfx::Context& context)
{
    if (auto* label = dynamic_cast<const Label*>(&view))
        drawLabel(*label, context);
    else if (auto* imageView = dynamic_cast<const ImageView*>(&view))
        drawImageView(*imageView, context);
}

void ViewRenderer::drawLayerContents(const View* view, const Layer& layer, gfx::Context& context)
{
    Shown shown = shownValues(layer);
    bool composited = beginCompositing(layer, shown, context);
    context.saveGState();

    if (layer.mask())
        clipToMask(*layer.mask(), context);

    if (auto color = shown.background; color && color->alpha > 0) {
        context.setFillColor(*color);
        context.fillPath(boundsPath(layer, shown.bounds));
    }
    if (layer.masksToBounds())
        context.clipToPath(boundsPath(layer, shown.bounds));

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
        for (const View* subview : subviews)
            drawView(*subview, context);
    }

    if (layer.borderWidth() > 0 && layer.borderColor().alpha > 0) {
        // The border lies inside the bounds, over everything the layer holds.
        double inset = layer.borderWidth() / 2;
        gfx::Rect rect = shown.bounds.insetBy(inset, inset);
        double radius = std::max(0.0, layer.cornerRadius() - inset);
        context.setStrokeColor(layer.borderColor());
        context.setLineWidth(layer.borderWidth());
        context.strokePath(radius > 0 ? gfx::Path::roundedRect(rect, radius) : gfx::Path::rect(rect));
    }

    context.restoreGState();
    if (composited)
        endCompositing(context);
}

void ViewRenderer::drawSublayer(const Layer& layer, gfx::Context& context)
{
    Shown shown = shownValues(layer);
    if (!isShown(layer, shown))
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
    if (!isShown(layer, shown))
        return;
    context.saveGState();
    enterLayerSpace(layer, shown, context);
    drawLayerContents(&view, layer, context);
    context.restoreGState();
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
    return canvas.image();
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
