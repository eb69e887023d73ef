// An offscreen bitmap to draw into, and the image of what was drawn: the platform's image context.
// The bitmap is size x scale pixels (rounded up) and starts transparent; an opaque context starts
// black, as the platform's does, and its image has no alpha. The drawing context maps points to
// pixels by the scale.
#pragma once

#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"

#include <memory>

typedef struct _cairo_surface cairo_surface_t;

namespace gfx {

class ImageContext {
public:
    // A scale of 0 or less takes the main screen's (Image::mainScreenScale()).
    ImageContext(Size size, bool opaque = false, double scale = 0);
    ~ImageContext();
    ImageContext(const ImageContext&) = delete;
    ImageContext& operator=(const ImageContext&) = delete;

    Context& context() { return *m_context; }
    Size size() const { return m_size; }
    double scale() const { return m_scale; }

    // A copy of the pixels drawn so far; later drawing does not change it.
    std::shared_ptr<Image> image() const;
    // The pixels drawn, handed over without a copy (a large picture drawn once costs its size once).
    // The context is finished then: drawing on afterwards goes nowhere, and image() is empty.
    std::shared_ptr<Image> takeImage();

private:
    Size m_size;
    double m_scale = 1;
    bool m_opaque = false;
    cairo_surface_t* m_surface = nullptr;
    std::unique_ptr<Context> m_context;
};

} // namespace gfx
