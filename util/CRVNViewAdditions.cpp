/*
 * Shared decorations for views and layers. The clip functions differ only in the rectangle they
 * work out, which setMaskPath writes into the shape-layer mask the view already has.
 * setImageWithText instead flattens the view's rendering and the text into one new image.
 */
#include "util/CRVNViewAdditions.h"

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/BezierPath.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/ViewRenderer.h"

#include <cmath>

namespace {

void setMaskPath(ui::View& view, const gfx::Rect& rect)
{
    if (auto mask = std::dynamic_pointer_cast<ui::ShapeLayer>(view.layer().mask()))
        mask->setPath(ui::BezierPath::bezierPathWithRect(rect));
}

} // namespace

void setupDropShadow(ui::Layer& layer)
{
    layer.setShouldRasterize(true);
    // Rasterizing draws the layer from a bitmap, which would look blurred on a dense screen if
    // made at a lower scale.
    layer.setRasterizationScale(ui::Screen::mainScreen().scale());
    layer.setShadowColor(gfx::Color::black());
    layer.setShadowRadius(1.0);
    layer.setShadowOpacity(0.5f);
    layer.setShadowOffset({ 0.5, 0 });
}

void clipContentInsideRect(ui::View& view, const gfx::Rect& rect)
{
    setMaskPath(view, rect);
}

void clipContentRelativeToCenterWithSize(ui::View& view, gfx::Size size)
{
    gfx::Size frame = view.frame().size;
    // A 200 by 100 frame and a size of 80 by 40 give (60, 30, 80, 40); a size larger than the
    // frame gives a negative origin.
    setMaskPath(view, { frame.width / 2 - size.width / 2, frame.height / 2 - size.height / 2, size.width, size.height });
}

void unclipContent(ui::View& view)
{
    gfx::Size frame = view.frame().size;
    // The mask stays in place, widened to the frame as it is now, so a view resized later needs
    // another call.
    setMaskPath(view, { 0, 0, frame.width, frame.height });
}

void setImageWithText(ui::ImageView& imageView, std::string_view text, const gfx::Font& font, std::shared_ptr<gfx::Image> image)
{
    // Set first because the rendering drawn below is taken from the view itself.
    imageView.setImage(std::move(image));
    gfx::Size size = imageView.frame().size;
    if (size.isEmpty())
        return; // nothing to draw into: the view keeps the plain image
    gfx::ImageContext picture(size);
    gfx::Context& context = picture.context();
    context.drawImage(*ui::ViewRenderer::imageOfView(imageView), { 0, 0, size.width, size.height });
    context.setFillColor(gfx::Color::whiteColor());
    gfx::TextAttributes attributes = gfx::TextAttributes::withFont(font, gfx::Color::whiteColor());
    gfx::TextLayoutOptions options;
    options.alignment = gfx::TextAlignment::Center;
    // The height is kept, so in a picture 50 points tall the text's rectangle runs from -4 to 46.
    gfx::Rect textRect = gfx::Rect(0, -4, size.width, size.height).integral();
    context.drawAttributedString(gfx::AttributedString(std::string(text), attributes), textRect, options);
    imageView.setImage(picture.image());
}

void makeEveryViewTouchExclusive()
{
    ui::View::setEveryViewExclusiveTouch(true);
}
