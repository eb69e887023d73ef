// Placeholder artwork for the local images server: a PNG for any image path, drawn on demand. The
// colour and the shapes come from the path, so one picture always looks the same and neighbours
// differ: a gradient, a glowing disc and waves in the artwork's colour, with its name (the folder
// above the file, "lantern-bay") small in a corner; a TV provider's logo ("providers/<id>/...") is a
// badge with the provider's name. The file name sets the
// shape: "poster..." 2:3, "thumbnail" 16:9 small, "selector"/"main"/"logo" 5:2, anything else 16:9;
// a name ending in "@2x" or "@3x" is twice or three times as large; a name ending in "-<width>x<height>"
// ("portrait-1080x1350") is that size in pixels (up to 4096 each).
#pragma once

#include "platform/graphics/Image.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

typedef struct _cairo cairo_t;

namespace qmlocal {

// What a path's picture is drawn from, and its own size in pixels; nothing when the path does not
// end in ".png".
struct PlaceholderPicture {
    std::string colourKey;
    std::string label;
    int width = 0;
    int height = 0;
};
std::optional<PlaceholderPicture> placeholderPictureFor(std::string_view path);

// Nothing when the path does not end in ".png" or the picture cannot be drawn.
gfx::ImagePtr placeholderImage(std::string_view path);
// A picture of the given size in pixels, drawn from the key, with the label in a corner (or, for a
// provider's logo, as its name on the badge).
gfx::ImagePtr placeholderImageOfSize(std::string_view colourKey, const std::string& label, int width, int height);

// A picture's artwork in motion, for the preview clips: the waves flow sideways over the still sky,
// lights and disc, through a loop whose end meets its start; the picture at 0 (and 1) is the one
// placeholderImageOfSize() draws. The sky is drawn once; each frame draws over a copy of it.
class MovingArtwork {
public:
    MovingArtwork(std::string_view colourKey, std::string label, int width, int height);
    ~MovingArtwork();
    MovingArtwork(const MovingArtwork&) = delete;
    MovingArtwork& operator=(const MovingArtwork&) = delete;

    // Draws the picture at `loop` (0 to 1) over the whole of `cr`, a context of the size given.
    void drawFrame(cairo_t* cr, double loop) const;
    // The first row of pixels that differs from one picture to another: everything above it is
    // the same in every picture.
    int firstMovingRow() const;

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

// The same pictures as PNG files (the quick compression: these are served on the loopback).
std::optional<std::string> placeholderPNG(std::string_view path);
std::optional<std::string> placeholderPNGOfSize(std::string_view colourKey, const std::string& label, int width, int height);
std::optional<std::string> pngOf(const gfx::ImagePtr& image);

} // namespace qmlocal
