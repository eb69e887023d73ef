/*
 * Draws through a scaled Context onto one cairo image surface and turns its pixels into an Image.
 * image() copies them and can be called repeatedly, while takeImage() gives the surface itself
 * away and puts an empty one in its place. Both flush the surface first, so that pending drawing
 * reaches the pixels.
 */
#include "platform/graphics/ImageContext.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace gfx {

ImageContext::ImageContext(Size size, bool opaque, double scale)
    : m_size(size)
    , m_scale(scale > 0 ? scale : Image::mainScreenScale())
    , m_opaque(opaque)
{
    // Taking off 1e-9 keeps rounding noise from adding a pixel: 20.0000000001 gives 20, but 20.5
    // gives 21. Negative sizes become 0.
    int width = std::max(0, static_cast<int>(std::ceil(size.width * m_scale - 1e-9)));
    int height = std::max(0, static_cast<int>(std::ceil(size.height * m_scale - 1e-9)));
    m_surface = cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(m_surface);
    cairo_scale(cr, m_scale, m_scale);
    m_context = std::make_unique<Context>(cr, m_scale);
    cairo_destroy(cr); // the Context holds its own reference
}

std::shared_ptr<Image> ImageContext::takeImage()
{
    m_context.reset(); // its cairo context holds the surface
    cairo_surface_flush(m_surface);
    auto image = Image::imageWithSurface(m_surface, m_scale);
    // An empty surface and a new Context take over, so context(), image() and the destructor still
    // find valid objects.
    m_surface = cairo_image_surface_create(m_opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, 0, 0);
    cairo_t* cr = cairo_create(m_surface);
    m_context = std::make_unique<Context>(cr, m_scale);
    cairo_destroy(cr);
    return image;
}

ImageContext::~ImageContext()
{
    m_context.reset();
    cairo_surface_destroy(m_surface);
}

std::shared_ptr<Image> ImageContext::image() const
{
    cairo_surface_flush(m_surface);
    int width = cairo_image_surface_get_width(m_surface), height = cairo_image_surface_get_height(m_surface);
    cairo_surface_t* copy = cairo_image_surface_create(m_opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(copy);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, m_surface, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    return Image::imageWithSurface(copy, m_scale);
}

} // namespace gfx
