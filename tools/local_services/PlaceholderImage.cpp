#include "tools/local_services/PlaceholderImage.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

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

struct Colour {
    double red;
    double green;
    double blue;

    Colour scaled(double factor) const { return { std::min(1.0, red * factor), std::min(1.0, green * factor), std::min(1.0, blue * factor) }; }
    Colour mixed(const Colour& other, double part) const
    {
        return { red + (other.red - red) * part, green + (other.green - green) * part, blue + (other.blue - blue) * part };
    }
};

// A colour of the given hue (0..1) at the given saturation and brightness.
Colour colourOfHue(double hue, double saturation, double value)
{
    const double h = std::fmod(hue, 1.0) * 6;
    const int sector = static_cast<int>(h) % 6;
    const double f = h - std::floor(h);
    const double p = value * (1 - saturation), q = value * (1 - saturation * f), t = value * (1 - saturation * (1 - f));
    switch (sector) {
    case 0: return { value, t, p };
    case 1: return { q, value, p };
    case 2: return { p, value, t };
    case 3: return { p, q, value };
    case 4: return { t, p, value };
    default: return { value, p, q };
    }
}

void setSource(cairo_t* cr, const Colour& colour, double alpha = 1)
{
    cairo_set_source_rgba(cr, colour.red, colour.green, colour.blue, alpha);
}

// A run of numbers in 0..1 drawn from a key: the same key always draws the same picture.
class KeyedNumbers {
public:
    explicit KeyedNumbers(uint32_t seed) : m_state(seed ? seed : 1u) { }
    double next()
    {
        // xorshift32
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return (m_state & 0xFFFFFF) / double(0x1000000);
    }

private:
    uint32_t m_state;
};

// "/providers/Harbourline": the logos of the TV providers.
bool isProviderLogo(std::string_view colourKey)
{
    return startsWith(colourKey, "providers/") || colourKey.find("/providers/") != std::string_view::npos;
}

// "NorthernSky" reads "Northern Sky", "Brightwave_SSO" reads "Brightwave".
std::string readableName(std::string_view id)
{
    id = id.substr(0, id.find('_'));
    std::string name;
    for (size_t i = 0; i < id.size(); ++i) {
        const char c = id[i];
        if (c == '-') {
            name += ' ';
            continue;
        }
        if (i > 0 && std::isupper(static_cast<unsigned char>(c)) && std::islower(static_cast<unsigned char>(id[i - 1])))
            name += ' ';
        name += c;
    }
    return name;
}

// Text of at most `maxWidth`, its size brought down from `size` until it fits.
double fittedFontSize(cairo_t* cr, const std::string& text, double size, double maxWidth)
{
    cairo_set_font_size(cr, size);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    return extents.width > maxWidth && extents.width > 0 ? size * maxWidth / extents.width : size;
}

// What a key's artwork is made of, drawn once from the key: the same key always makes the same
// picture.
struct ArtworkPlan {
    Colour base, deep, light;
    bool downward = false;
    double discX = 0, discY = 0, discRadius = 0; // shares of the width, the height, the shorter side
    struct Light {
        double x, y, alpha, size;
    };
    std::vector<Light> lights;
    struct Wave {
        double baseline, amplitude, waves, phase;
    };
    std::array<Wave, 3> waves {};
};

ArtworkPlan artworkPlan(std::string_view colourKey)
{
    const uint32_t hash = stableHash(colourKey);
    KeyedNumbers numbers(hash);
    ArtworkPlan plan;
    const double hue = (hash & 0xFFFF) / 65536.0;
    plan.base = colourOfHue(hue, 0.55, 0.78);
    plan.deep = colourOfHue(hue + 0.08 + 0.1 * numbers.next(), 0.7, 0.28);
    plan.light = colourOfHue(hue - 0.05, 0.3, 0.98);
    plan.downward = numbers.next() < 0.5;
    plan.discX = 0.2 + 0.6 * numbers.next();
    plan.discY = 0.2 + 0.3 * numbers.next();
    plan.discRadius = 0.15 + 0.12 * numbers.next();
    const int lights = 6 + static_cast<int>(numbers.next() * 10);
    for (int i = 0; i < lights; ++i) {
        ArtworkPlan::Light light;
        light.x = numbers.next();
        light.y = numbers.next(); // of the upper 0.55 of the height
        light.alpha = 0.25 + 0.4 * numbers.next();
        light.size = 0.5 + numbers.next();
        plan.lights.push_back(light);
    }
    for (size_t layer = 0; layer < plan.waves.size(); ++layer) {
        auto& wave = plan.waves[layer];
        wave.baseline = 0.55 + 0.13 * static_cast<double>(layer) + 0.05 * numbers.next();
        wave.amplitude = 0.04 + 0.05 * numbers.next();
        wave.waves = 0.8 + 1.7 * numbers.next();
        wave.phase = 2 * M_PI * numbers.next();
    }
    return plan;
}

// The sky-like gradient, a soft glowing disc with a thin ring and a scatter of small lights.
void drawArtworkSky(cairo_t* cr, const ArtworkPlan& plan, double w, double h)
{
    const double shorter = std::min(w, h);
    cairo_pattern_t* sky = cairo_pattern_create_linear(plan.downward ? 0 : w, 0, plan.downward ? w : 0, h);
    cairo_pattern_add_color_stop_rgb(sky, 0, plan.base.red, plan.base.green, plan.base.blue);
    cairo_pattern_add_color_stop_rgb(sky, 1, plan.deep.red, plan.deep.green, plan.deep.blue);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    cairo_pattern_destroy(sky);

    const double cx = w * plan.discX, cy = h * plan.discY, radius = shorter * plan.discRadius;
    const Colour& light = plan.light;
    cairo_pattern_t* glow = cairo_pattern_create_radial(cx, cy, radius * 0.2, cx, cy, radius * 2.2);
    cairo_pattern_add_color_stop_rgba(glow, 0, light.red, light.green, light.blue, 0.4);
    cairo_pattern_add_color_stop_rgba(glow, 1, light.red, light.green, light.blue, 0);
    cairo_set_source(cr, glow);
    cairo_paint(cr);
    cairo_pattern_destroy(glow);
    setSource(cr, light, 0.6);
    cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
    cairo_fill(cr);
    setSource(cr, light, 0.35);
    cairo_set_line_width(cr, std::max(1.0, shorter / 120));
    cairo_arc(cr, cx, cy, radius * 1.35, 0, 2 * M_PI);
    cairo_stroke(cr);

    for (const auto& dot : plan.lights) {
        setSource(cr, light, dot.alpha);
        cairo_arc(cr, w * dot.x, h * 0.55 * dot.y, std::max(0.8, shorter / 160 * dot.size), 0, 2 * M_PI);
        cairo_fill(cr);
    }
}

constexpr int kWaveSteps = 48; // line segments across the picture's width

// How many times a wave's pattern passes by over a loop of the moving artwork (the middle one the
// other way): once, the least that loops (a longer wave moves faster).
double waveTurns(size_t layer)
{
    static constexpr std::array<double, 3> turns { 1, -1, 1 };
    return turns[layer % turns.size()];
}

// One wave, filled to the picture's bottom, over the steps `fromStep` to `toStep` (a step is a
// 48th of the width; step 0 at x = -xOrigin).
void drawWave(cairo_t* cr, const ArtworkPlan& plan, size_t layer, double w, double h, int fromStep, int toStep, double xOrigin)
{
    const auto& wave = plan.waves[layer];
    const Colour fill = plan.base.mixed(plan.deep, 0.45 + 0.25 * static_cast<double>(layer)).scaled(1.0 - 0.12 * static_cast<double>(layer));
    cairo_move_to(cr, w * fromStep / kWaveSteps - xOrigin, h);
    for (int step = fromStep; step <= toStep; ++step) {
        const double x = w * step / kWaveSteps - xOrigin;
        cairo_line_to(cr, x, h * wave.baseline + h * wave.amplitude * std::sin(wave.phase + wave.waves * 2 * M_PI * step / kWaveSteps));
    }
    cairo_line_to(cr, w * toStep / kWaveSteps - xOrigin, h);
    cairo_close_path(cr);
    setSource(cr, fill, 0.92);
    cairo_fill(cr);
}

// Three waves across the lower part, darker towards the front.
void drawArtworkWaves(cairo_t* cr, const ArtworkPlan& plan, double w, double h)
{
    for (size_t layer = 0; layer < plan.waves.size(); ++layer)
        drawWave(cr, plan, layer, w, h, 0, kWaveSteps, 0);
}

// The artwork's name, small, in the bottom-right corner.
void drawArtworkLabel(cairo_t* cr, const std::string& label, double w, double h)
{
    if (label.empty())
        return;
    const double shorter = std::min(w, h);
    cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    const double margin = std::max(3.0, shorter / 40);
    const double size = fittedFontSize(cr, label, std::clamp(shorter / 22, 7.0, 14.0), w * 0.4);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, label.c_str(), &extents);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.5);
    cairo_move_to(cr, w - margin - extents.width - extents.x_bearing, h - margin - (extents.height + extents.y_bearing));
    cairo_show_text(cr, label.c_str());
}

// Abstract artwork in the key's colour: a sky-like gradient, a soft glowing disc, layered waves
// across the lower part and a scatter of small lights, with the artwork's name small in the
// bottom-right corner, so that the application's own texts drawn over it stay readable.
void drawArtwork(cairo_t* cr, std::string_view colourKey, const std::string& label, int width, int height)
{
    const ArtworkPlan plan = artworkPlan(colourKey);
    drawArtworkSky(cr, plan, width, height);
    drawArtworkWaves(cr, plan, width, height);
    drawArtworkLabel(cr, label, width, height);
}

// A provider's logo: its name in bold on a rounded badge of its colour, filling the picture.
void drawBadge(cairo_t* cr, std::string_view colourKey, const std::string& label, int width, int height)
{
    const uint32_t hash = stableHash(colourKey);
    const double w = width, h = height;
    const Colour colour = colourOfHue((hash & 0xFFFF) / 65536.0, 0.65, 0.6);
    // A white ground, as logos on the application's light and dark screens have.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    const double inset = std::min(w, h) * 0.06, radius = std::min(w, h) * 0.22;
    const double x = inset, y = inset, bw = w - 2 * inset, bh = h - 2 * inset;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + bw - radius, y + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, x + bw - radius, y + bh - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, x + radius, y + bh - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
    setSource(cr, colour);
    cairo_fill(cr);

    const std::string name = readableName(label);
    if (name.empty())
        return;
    cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    const double size = fittedFontSize(cr, name, bh * 0.5, bw * 0.86);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, name.c_str(), &extents);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_move_to(cr, (w - extents.width) / 2 - extents.x_bearing, (h - extents.height) / 2 - extents.y_bearing);
    cairo_show_text(cr, name.c_str());
}

} // namespace

std::optional<PlaceholderPicture> placeholderPictureFor(std::string_view path)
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
    return PlaceholderPicture { std::string(folder), label, shape.width, shape.height };
}

gfx::ImagePtr placeholderImage(std::string_view path)
{
    const auto picture = placeholderPictureFor(path);
    return picture ? placeholderImageOfSize(picture->colourKey, picture->label, picture->width, picture->height) : nullptr;
}

gfx::ImagePtr placeholderImageOfSize(std::string_view colourKey, const std::string& label, int width, int height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    {
        std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface), cairo_destroy);
        if (isProviderLogo(colourKey))
            drawBadge(cr.get(), colourKey, label, width, height);
        else
            drawArtwork(cr.get(), colourKey, label, width, height);
    }
    cairo_surface_flush(surface);
    return gfx::Image::imageWithSurface(surface, 1);
}

// A wave moves by moving its picture: shifting a wave's phase by d shifts its curve sideways by
// d / (2 pi) of its length. Each wave is drawn once, long enough for the whole loop, and each
// frame lays the three over the sky at their places of the moment (whole pixels).
struct MovingArtwork::Parts {
    struct Layer {
        cairo_surface_t* picture = nullptr; // the rows from firstMovingRow() down
        double origin = 0; // the x of the picture's left edge when the loop starts
        double travel = 0; // how far the wave moves to the left over the loop
    };
    ArtworkPlan plan;
    std::string label;
    int width = 0;
    int height = 0;
    cairo_surface_t* sky = nullptr;
    std::array<Layer, 3> layers {};
    ~Parts()
    {
        if (sky)
            cairo_surface_destroy(sky);
        for (auto& layer : layers) {
            if (layer.picture)
                cairo_surface_destroy(layer.picture);
        }
    }
};

MovingArtwork::MovingArtwork(std::string_view colourKey, std::string label, int width, int height) : m_parts(std::make_unique<Parts>())
{
    auto& parts = *m_parts;
    parts.plan = artworkPlan(colourKey);
    parts.label = std::move(label);
    parts.width = std::max(1, width);
    parts.height = std::max(1, height);
    const double w = parts.width, h = parts.height;
    parts.sky = cairo_image_surface_create(CAIRO_FORMAT_RGB24, parts.width, parts.height);
    {
        std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(parts.sky), cairo_destroy);
        drawArtworkSky(cr.get(), parts.plan, w, h);
    }
    const double stepWidth = w / kWaveSteps;
    const int top = firstMovingRow();
    for (size_t i = 0; i < parts.layers.size(); ++i) {
        auto& layer = parts.layers[i];
        // The curve at x over the loop is the still curve at x + travel * loop.
        layer.travel = waveTurns(i) * w / parts.plan.waves[i].waves;
        const double from = std::floor(std::min(0.0, layer.travel)) - 1;
        const double to = std::ceil(w + std::max(0.0, layer.travel)) + 1;
        layer.origin = from;
        layer.picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(to - from), std::max(1, parts.height - top));
        std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(layer.picture), cairo_destroy);
        cairo_translate(cr.get(), 0, -top);
        drawWave(cr.get(), parts.plan, i, w, h, static_cast<int>(std::floor(from / stepWidth)), static_cast<int>(std::ceil(to / stepWidth)), from);
        cairo_surface_flush(layer.picture);
    }
}

MovingArtwork::~MovingArtwork() = default;

void MovingArtwork::drawFrame(cairo_t* cr, double loop) const
{
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, m_parts->sky, 0, 0);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    for (const auto& layer : m_parts->layers) {
        cairo_set_source_surface(cr, layer.picture, std::round(layer.origin - layer.travel * loop), firstMovingRow());
        cairo_paint(cr);
    }
    cairo_restore(cr);
    drawArtworkLabel(cr, m_parts->label, m_parts->width, m_parts->height);
}

int MovingArtwork::firstMovingRow() const
{
    double top = 1;
    for (const auto& wave : m_parts->plan.waves)
        top = std::min(top, wave.baseline - wave.amplitude);
    // A row of antialiasing above the highest crest.
    return std::clamp(static_cast<int>(std::floor(top * m_parts->height)) - 1, 0, m_parts->height);
}

std::optional<std::string> pngOf(const gfx::ImagePtr& image)
{
    if (!image)
        return std::nullopt;
    auto png = image->pngData(gfx::PNGCompression::Fast);
    if (!png.ok())
        return std::nullopt;
    return std::move(png).value();
}

std::optional<std::string> placeholderPNG(std::string_view path)
{
    return pngOf(placeholderImage(path));
}

std::optional<std::string> placeholderPNGOfSize(std::string_view colourKey, const std::string& label, int width, int height)
{
    return pngOf(placeholderImageOfSize(colourKey, label, width, height));
}

} // namespace qmlocal
