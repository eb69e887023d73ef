#include "tools/local_services/PlaceholderImage.h"

#include <cairo.h>

#include <cstdint>
#include <memory>

namespace qmlocal {

namespace {

struct Shape {
    int width;
    int height;
};

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// "photo-1080x1350": the size a name gives itself, within what a photo can sensibly be.
std::optional<Shape> namedSize(std::string_view file)
{
    const size_t dash = file.rfind('-');
    const size_t times = file.rfind('x');
    if (dash == std::string_view::npos || times == std::string_view::npos || times < dash + 2 || times + 1 >= file.size())
        return std::nullopt;
    auto number = [](std::string_view digits) -> int {
        if (digits.empty() || digits.size() > 4)
            return 0;
        int value = 0;
        for (char c : digits) {
            if (c < '0' || c > '9')
                return 0;
            value = value * 10 + (c - '0');
        }
        return value;
    };
    const int width = number(file.substr(dash + 1, times - dash - 1));
    const int height = number(file.substr(times + 1));
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096)
        return std::nullopt;
    return Shape { width, height };
}

Shape shapeForFile(std::string_view file)
{
    if (const auto named = namedSize(file))
        return *named;
    int scale = 1;
    if (file.size() > 3 && file.substr(file.size() - 3) == "@2x")
        scale = 2, file.remove_suffix(3);
    else if (file.size() > 3 && file.substr(file.size() - 3) == "@3x")
        scale = 3, file.remove_suffix(3);
    Shape shape { 640, 360 };
    if (startsWith(file, "poster"))
        shape = { 240, 360 };
    else if (file == "thumbnail")
        shape = { 320, 180 };
    else if (file == "selector" || file == "main" || file == "logo")
        shape = { 200, 80 };
    return { shape.width * scale, shape.height * scale };
}

// FNV-1a: a stable number for a text.
uint32_t stableHash(std::string_view text)
{
    uint32_t hash = 2166136261u;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

std::optional<std::string> placeholderPNG(std::string_view path)
{
    constexpr std::string_view extension = ".png";
    if (path.size() <= extension.size() || path.substr(path.size() - extension.size()) != extension)
        return std::nullopt;
    const std::string_view withoutExtension = path.substr(0, path.size() - extension.size());
    const size_t slash = withoutExtension.rfind('/');
    const std::string_view file = slash == std::string_view::npos ? withoutExtension : withoutExtension.substr(slash + 1);
    const std::string_view folder = slash == std::string_view::npos ? std::string_view() : withoutExtension.substr(0, slash);
    const std::string label(folder.substr(folder.rfind('/') == std::string_view::npos ? 0 : folder.rfind('/') + 1));
    const Shape shape = shapeForFile(file);
    return placeholderPNGOfSize(folder, label, shape.width, shape.height);
}

std::optional<std::string> placeholderPNGOfSize(std::string_view colourKey, const std::string& label, int width, int height)
{
    if (width <= 0 || height <= 0)
        return std::nullopt;
    const Shape shape { width, height };

    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, shape.width, shape.height), cairo_surface_destroy);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return std::nullopt;
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface.get()), cairo_destroy);

    // A muted colour from the key (the artwork's folder), so every size of one artwork shares it.
    const uint32_t hash = stableHash(colourKey);
    const double red = 0.25 + ((hash >> 16) & 0xFF) / 255.0 * 0.5;
    const double green = 0.25 + ((hash >> 8) & 0xFF) / 255.0 * 0.5;
    const double blue = 0.25 + (hash & 0xFF) / 255.0 * 0.5;
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, shape.width, shape.height);
    cairo_pattern_add_color_stop_rgb(gradient, 0, red, green, blue);
    cairo_pattern_add_color_stop_rgb(gradient, 1, red * 0.45, green * 0.45, blue * 0.45);
    cairo_set_source(cr.get(), gradient);
    cairo_paint(cr.get());
    cairo_pattern_destroy(gradient);

    // The artwork's name on a band across the lower third.
    const double band = shape.height / 5.0;
    cairo_set_source_rgba(cr.get(), 0, 0, 0, 0.35);
    cairo_rectangle(cr.get(), 0, shape.height - 2 * band, shape.width, band);
    cairo_fill(cr.get());
    cairo_select_font_face(cr.get(), "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr.get(), band * 0.45);
    cairo_text_extents_t extents;
    cairo_text_extents(cr.get(), label.c_str(), &extents);
    const double scaleDown = extents.width > shape.width * 0.9 ? shape.width * 0.9 / extents.width : 1.0;
    cairo_set_font_size(cr.get(), band * 0.45 * scaleDown);
    cairo_text_extents(cr.get(), label.c_str(), &extents);
    cairo_set_source_rgb(cr.get(), 1, 1, 1);
    cairo_move_to(cr.get(), (shape.width - extents.width) / 2 - extents.x_bearing, shape.height - 1.5 * band - extents.height / 2 - extents.y_bearing);
    cairo_show_text(cr.get(), label.c_str());

    cairo_surface_flush(surface.get());
    std::string png;
    if (cairo_surface_write_to_png_stream(surface.get(), appendBytes, &png) != CAIRO_STATUS_SUCCESS)
        return std::nullopt;
    return png;
}

} // namespace qmlocal
