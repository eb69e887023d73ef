#include "platform/graphics/Context.h"

#include "platform/graphics/CairoPath.h"
#include "platform/graphics/ImageOnPixels.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <list>
#include <mutex>
#include <vector>

namespace gfx {

namespace {
std::atomic<std::uint64_t> g_groupsPushed { 0 };
void noteGroupPushed() { g_groupsPushed.fetch_add(1, std::memory_order_relaxed); }
} // namespace

std::uint64_t groupsPushed() { return g_groupsPushed.load(std::memory_order_relaxed); }

namespace {

cairo_operator_t cairoOperator(BlendMode mode)
{
    switch (mode) {
    case BlendMode::Copy:
        return CAIRO_OPERATOR_SOURCE;
    case BlendMode::Clear:
        return CAIRO_OPERATOR_CLEAR;
    case BlendMode::Multiply:
        return CAIRO_OPERATOR_MULTIPLY;
    case BlendMode::Screen:
        return CAIRO_OPERATOR_SCREEN;
    case BlendMode::SourceAtop:
        return CAIRO_OPERATOR_ATOP;
    case BlendMode::Normal:
        break;
    }
    return CAIRO_OPERATOR_OVER;
}

cairo_filter_t cairoFilter(InterpolationQuality quality)
{
    switch (quality) {
    case InterpolationQuality::None:
        return CAIRO_FILTER_NEAREST;
    case InterpolationQuality::Low:
        return CAIRO_FILTER_FAST;
    case InterpolationQuality::High:
        return CAIRO_FILTER_BEST;
    case InterpolationQuality::Medium:
    case InterpolationQuality::Default:
        break;
    }
    return CAIRO_FILTER_GOOD;
}

// Rounded division by the box's width with a multiplication (exact for every sum of a box of
// 8-bit values).
struct BoxDivisor {
    explicit BoxDivisor(int window) : half(static_cast<uint32_t>(window / 2)), reciprocal(((uint64_t(1) << 32) + uint64_t(window) - 1) / uint64_t(window)) {}
    unsigned char operator()(int sum) const { return static_cast<unsigned char>((uint64_t(uint32_t(sum) + half) * reciprocal) >> 32); }
    uint32_t half;
    uint64_t reciprocal;
};

// One pass of a box blur of `radius` along the rows of 8-bit values.
void boxBlurRows(std::vector<unsigned char>& data, int width, int height, int radius)
{
    if (radius <= 0)
        return;
    BoxDivisor divide(2 * radius + 1);
    std::vector<unsigned char> line(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        unsigned char* row = data.data() + static_cast<ptrdiff_t>(y) * width;
        std::copy(row, row + width, line.begin());
        int sum = 0;
        for (int i = 0; i <= radius && i < width; ++i)
            sum += line[static_cast<size_t>(i)];
        for (int x = 0; x < width; ++x) {
            row[x] = divide(sum);
            int leaving = x - radius, entering = x + radius + 1;
            if (leaving >= 0)
                sum -= line[static_cast<size_t>(leaving)];
            if (entering < width)
                sum += line[static_cast<size_t>(entering)];
        }
    }
}

// The same down the columns, a row at a time (every column's running sum moves together, which
// keeps to the memory's order).
void boxBlurColumns(std::vector<unsigned char>& data, int width, int height, int radius)
{
    if (radius <= 0)
        return;
    BoxDivisor divide(2 * radius + 1);
    const std::vector<unsigned char> source = data;
    auto rowOf = [&](int y) { return source.data() + static_cast<ptrdiff_t>(y) * width; };
    std::vector<int> sums(static_cast<size_t>(width), 0);
    for (int i = 0; i <= radius && i < height; ++i) {
        const unsigned char* row = rowOf(i);
        for (int x = 0; x < width; ++x)
            sums[static_cast<size_t>(x)] += row[x];
    }
    for (int y = 0; y < height; ++y) {
        unsigned char* out = data.data() + static_cast<ptrdiff_t>(y) * width;
        for (int x = 0; x < width; ++x)
            out[x] = divide(sums[static_cast<size_t>(x)]);
        int leaving = y - radius, entering = y + radius + 1;
        if (leaving >= 0) {
            const unsigned char* row = rowOf(leaving);
            for (int x = 0; x < width; ++x)
                sums[static_cast<size_t>(x)] -= row[x];
        }
        if (entering < height) {
            const unsigned char* row = rowOf(entering);
            for (int x = 0; x < width; ++x)
                sums[static_cast<size_t>(x)] += row[x];
        }
    }
}

// A Gaussian blur of `sigma` pixels of a premultiplied ARGB32 picture: three box passes on each
// channel (premultiplied channels blur each on its own, as one picture). A wide blur runs on a copy
// shrunk by `factor` (each of its pixels the mean of a factor x factor block, so the shrinking is part
// of the blur), to be drawn enlarged by that factor: the blur leaves no detail the smaller copy lacks,
// and it costs a factor squared less. An opaque picture (a video, a screen's background) stays
// opaque: its alpha is not blurred. Returns a new surface.
cairo_surface_t* blurredPicture(cairo_surface_t* picture, double sigma, int& factor)
{
    constexpr double kSigmaPerFactor = 4; // at least this much blur is left for the smaller copy
    factor = std::clamp(static_cast<int>(sigma / kSigmaPerFactor), 1, 4);
    // The block mean is a box of `factor` pixels: what is left to blur at the smaller size.
    const double remaining = std::sqrt(std::max(0.0, sigma * sigma - (factor * factor - 1) / 12.0)) / factor;
    const int radius = std::max(1, static_cast<int>(std::lround((std::sqrt(4 * remaining * remaining + 1) - 1) / 2)));

    cairo_surface_flush(picture);
    const unsigned char* data = cairo_image_surface_get_data(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    const int width = cairo_image_surface_get_width(picture), height = cairo_image_surface_get_height(picture);
    const int smallWidth = (width + factor - 1) / factor, smallHeight = (height + factor - 1) / factor;
    const size_t count = static_cast<size_t>(smallWidth) * static_cast<size_t>(smallHeight);

    bool opaque = true;
    for (int y = 0; y < height && opaque; ++y) {
        const unsigned char* row = data + static_cast<ptrdiff_t>(y) * stride;
        for (int x = 0; x < width && opaque; ++x)
            opaque = row[x * 4 + 3] == 255;
    }
    const int channels = opaque ? 3 : 4;

    // The block means, a plane a channel.
    std::vector<std::vector<unsigned char>> planes(4, std::vector<unsigned char>(count));
    std::vector<uint32_t> sums(static_cast<size_t>(smallWidth) * 4);
    for (int sy = 0; sy < smallHeight; ++sy) {
        std::fill(sums.begin(), sums.end(), 0);
        const int y0 = sy * factor, y1 = std::min(height, y0 + factor);
        for (int y = y0; y < y1; ++y) {
            const unsigned char* row = data + static_cast<ptrdiff_t>(y) * stride;
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 4; ++c)
                    sums[static_cast<size_t>(x / factor) * 4 + static_cast<size_t>(c)] += row[x * 4 + c];
        }
        for (int sx = 0; sx < smallWidth; ++sx) {
            const uint32_t pixels = static_cast<uint32_t>((y1 - y0) * (std::min(width, (sx + 1) * factor) - sx * factor));
            for (int c = 0; c < 4; ++c)
                planes[static_cast<size_t>(c)][static_cast<size_t>(sy) * static_cast<size_t>(smallWidth) + static_cast<size_t>(sx)]
                    = static_cast<unsigned char>((sums[static_cast<size_t>(sx) * 4 + static_cast<size_t>(c)] + pixels / 2) / pixels);
        }
    }
    for (int c = 0; c < channels; ++c) {
        for (int pass = 0; pass < 3; ++pass) {
            boxBlurRows(planes[static_cast<size_t>(c)], smallWidth, smallHeight, radius);
            boxBlurColumns(planes[static_cast<size_t>(c)], smallWidth, smallHeight, radius);
        }
    }

    cairo_surface_t* blurred = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, smallWidth, smallHeight);
    cairo_surface_flush(blurred);
    unsigned char* out = cairo_image_surface_get_data(blurred);
    const int outStride = cairo_image_surface_get_stride(blurred);
    for (int y = 0; y < smallHeight; ++y) {
        unsigned char* row = out + static_cast<ptrdiff_t>(y) * outStride;
        for (int x = 0; x < smallWidth; ++x)
            for (int c = 0; c < 4; ++c)
                row[x * 4 + c] = planes[static_cast<size_t>(c)][static_cast<size_t>(y) * static_cast<size_t>(smallWidth) + static_cast<size_t>(x)];
    }
    cairo_surface_mark_dirty(blurred);
    return blurred;
}

// Blurred shadow masks, kept by the picture they were blurred from: a screen draws the same cards,
// cells and buttons frame after frame, and many alike on one screen, so most shadows are blurred
// once. A hit is checked byte for byte; the least recently used masks go beyond a memory budget.
class ShadowCache {
public:
    static ShadowCache& shared()
    {
        static auto* cache = new ShadowCache; // lives for the process
        return *cache;
    }

    // The mask blurred from `coverage` (maskWidth x maskHeight bytes) with three box passes of
    // `radius`, blurred now unless kept. The caller owns the returned reference.
    cairo_surface_t* blurredMask(std::vector<unsigned char>& coverage, int maskWidth, int maskHeight, int radius)
    {
        uint64_t hash = hashBytes(coverage.data(), coverage.size());
        {
            std::lock_guard lock(m_mutex);
            for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
                if (it->hash == hash && it->width == maskWidth && it->height == maskHeight && it->radius == radius
                    && it->coverage == coverage) {
                    m_entries.splice(m_entries.begin(), m_entries, it);
                    return cairo_surface_reference(it->mask);
                }
            }
        }
        std::vector<unsigned char> source = coverage;
        for (int pass = 0; pass < 3; ++pass) {
            boxBlurRows(coverage, maskWidth, maskHeight, radius);
            boxBlurColumns(coverage, maskWidth, maskHeight, radius);
        }
        cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, maskWidth, maskHeight);
        cairo_surface_flush(mask);
        unsigned char* maskData = cairo_image_surface_get_data(mask);
        int maskStride = cairo_image_surface_get_stride(mask);
        for (int y = 0; y < maskHeight; ++y)
            std::memcpy(maskData + static_cast<ptrdiff_t>(y) * maskStride, coverage.data() + static_cast<size_t>(y) * static_cast<size_t>(maskWidth), static_cast<size_t>(maskWidth));
        cairo_surface_mark_dirty(mask);

        size_t bytes = source.size() + static_cast<size_t>(maskStride) * static_cast<size_t>(maskHeight);
        if (bytes > kBudget)
            return mask; // too large to keep
        std::lock_guard lock(m_mutex);
        m_entries.push_front(Entry { hash, maskWidth, maskHeight, radius, std::move(source), cairo_surface_reference(mask), bytes });
        m_bytes += bytes;
        while (m_bytes > kBudget || m_entries.size() > kMaxEntries) {
            m_bytes -= m_entries.back().bytes;
            cairo_surface_destroy(m_entries.back().mask);
            m_entries.pop_back();
        }
        return mask;
    }

private:
    static constexpr size_t kBudget = 24u << 20;
    static constexpr size_t kMaxEntries = 128;

    struct Entry {
        uint64_t hash;
        int width;
        int height;
        int radius;
        std::vector<unsigned char> coverage;
        cairo_surface_t* mask;
        size_t bytes;
    };

    // 64-bit FNV-1a over eight bytes at a time, with a final mix.
    static uint64_t hashBytes(const unsigned char* data, size_t size)
    {
        uint64_t hash = 0xcbf29ce484222325ull;
        size_t i = 0;
        for (; i + 8 <= size; i += 8) {
            uint64_t word;
            std::memcpy(&word, data + i, 8);
            hash = (hash ^ word) * 0x100000001b3ull;
        }
        for (; i < size; ++i)
            hash = (hash ^ data[i]) * 0x100000001b3ull;
        hash ^= hash >> 33;
        hash *= 0xff51afd7ed558ccdull;
        hash ^= hash >> 33;
        return hash;
    }

    std::mutex m_mutex;
    std::list<Entry> m_entries;
    size_t m_bytes = 0;
};

} // namespace

Context::Context(cairo_t* cr, double baseScale)
    : m_cr(cairo_reference(cr))
    , m_baseScale(baseScale > 0 ? baseScale : 1)
{
    m_states.emplace_back();
}

Context::~Context()
{
    // Unbalanced layers and states are closed so that the surface is left whole.
    while (!m_layers.empty())
        endTransparencyLayer();
    while (m_states.size() > 1)
        restoreGState();
    cairo_destroy(m_cr);
}

void Context::saveGState()
{
    cairo_save(m_cr);
    m_states.push_back(state());
}

void Context::restoreGState()
{
    std::size_t floor = m_layers.empty() ? 1 : m_layers.back().stateDepth + 1;
    if (m_states.size() <= floor)
        return; // an unbalanced restore would undo a layer's own state
    m_states.pop_back();
    cairo_restore(m_cr);
}

void Context::translateCTM(double dx, double dy) { cairo_translate(m_cr, dx, dy); }
void Context::scaleCTM(double sx, double sy)
{
    if (sx == 0 || sy == 0)
        sx = sy = 1e-9; // a degenerate transform would put the context in an error state for good
    cairo_scale(m_cr, sx, sy);
}
void Context::rotateCTM(double radians) { cairo_rotate(m_cr, radians); }

void Context::concatCTM(const AffineTransform& t)
{
    if (t.a * t.d - t.b * t.c == 0) {
        scaleCTM(0, 0);
        return;
    }
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, t.a, t.b, t.c, t.d, t.tx, t.ty);
    cairo_transform(m_cr, &matrix);
}

AffineTransform Context::currentTransform() const
{
    cairo_matrix_t m;
    cairo_get_matrix(m_cr, &m);
    double s = 1 / m_baseScale;
    return { m.xx * s, m.yx * s, m.xy * s, m.yy * s, m.x0 * s, m.y0 * s };
}

void Context::setFillColor(Color color) { state().fill = color; }
void Context::setStrokeColor(Color color) { state().stroke = color; }
void Context::setLineWidth(double width) { cairo_set_line_width(m_cr, std::max(0.0, width)); }

void Context::setLineCap(LineCap cap)
{
    cairo_set_line_cap(m_cr, cap == LineCap::Round ? CAIRO_LINE_CAP_ROUND : cap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_BUTT);
}

void Context::setLineJoin(LineJoin join)
{
    cairo_set_line_join(m_cr, join == LineJoin::Round ? CAIRO_LINE_JOIN_ROUND : join == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL : CAIRO_LINE_JOIN_MITER);
}

void Context::setLineDash(double phase, std::vector<double> lengths)
{
    bool usable = std::all_of(lengths.begin(), lengths.end(), [](double l) { return l >= 0; })
        && std::any_of(lengths.begin(), lengths.end(), [](double l) { return l > 0; });
    if (!usable)
        lengths.clear(); // cairo refuses such a dash and would stop drawing altogether
    cairo_set_dash(m_cr, lengths.data(), static_cast<int>(lengths.size()), phase);
}

void Context::setAlpha(double alpha) { state().alpha = std::clamp(alpha, 0.0, 1.0); }
void Context::setShadow(std::optional<Shadow> shadow) { state().shadow = std::move(shadow); }
void Context::setInterpolationQuality(InterpolationQuality quality) { state().quality = quality; }
void Context::setBlendMode(BlendMode mode) { state().blend = mode; }

void Context::setSourceColor(Color color)
{
    cairo_set_source_rgba(m_cr, color.red, color.green, color.blue, color.alpha);
}

void Context::perform(const std::function<void()>& draw)
{
    const State& s = state();
    if (s.alpha <= 0)
        return;
    bool visibleShadow = s.shadow && s.shadow->color.alpha > 0;
    if (s.alpha >= 1 && !visibleShadow && s.blend == BlendMode::Normal) {
        draw();
        return;
    }
    noteGroupPushed();
    cairo_push_group(m_cr);
    draw();
    cairo_pattern_t* group = cairo_pop_group(m_cr);
    composite(group, s.alpha, visibleShadow ? s.shadow : std::nullopt, s.blend);
    cairo_pattern_destroy(group);
}

void Context::composite(cairo_pattern_t* group, double alpha, const std::optional<Shadow>& shadow, BlendMode blend)
{
    cairo_save(m_cr);
    cairo_set_operator(m_cr, cairoOperator(blend));
    if (shadow)
        drawShadow(group, *shadow, alpha);
    cairo_set_source(m_cr, group);
    cairo_paint_with_alpha(m_cr, alpha);
    cairo_restore(m_cr);
}

void Context::drawShadow(cairo_pattern_t* group, const Shadow& shadow, double alpha)
{
    cairo_surface_t* surface = nullptr;
    if (cairo_pattern_get_surface(group, &surface) != CAIRO_STATUS_SUCCESS || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
        return; // groups on other surfaces have no pixels to blur; such targets draw without shadows
    cairo_surface_flush(surface);
    int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    if (width <= 0 || height <= 0)
        return;
    double deviceOffsetX, deviceOffsetY;
    cairo_surface_get_device_offset(surface, &deviceOffsetX, &deviceOffsetY);

    double sigma = shadow.blur * m_baseScale / 2;
    int pad = static_cast<int>(std::ceil(3 * sigma)) + 1;
    int maskWidth = width + 2 * pad, maskHeight = height + 2 * pad;
    std::vector<unsigned char> coverage(static_cast<size_t>(maskWidth) * static_cast<size_t>(maskHeight), 0);
    const unsigned char* pixels = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t pixel;
            std::memcpy(&pixel, pixels + static_cast<ptrdiff_t>(y) * stride + x * 4, 4);
            coverage[static_cast<size_t>(y + pad) * static_cast<size_t>(maskWidth) + static_cast<size_t>(x + pad)] = static_cast<unsigned char>(pixel >> 24);
        }
    }
    cairo_surface_t* mask = nullptr;
    if (sigma > 0) {
        // Three box blurs approximate a gaussian of this sigma.
        int radius = std::max(1, static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
        mask = ShadowCache::shared().blurredMask(coverage, maskWidth, maskHeight, radius);
    } else {
        mask = cairo_image_surface_create(CAIRO_FORMAT_A8, maskWidth, maskHeight);
        cairo_surface_flush(mask);
        unsigned char* maskData = cairo_image_surface_get_data(mask);
        int maskStride = cairo_image_surface_get_stride(mask);
        for (int y = 0; y < maskHeight; ++y)
            std::memcpy(maskData + static_cast<ptrdiff_t>(y) * maskStride, coverage.data() + static_cast<size_t>(y) * static_cast<size_t>(maskWidth), static_cast<size_t>(maskWidth));
        cairo_surface_mark_dirty(mask);
    }

    cairo_save(m_cr);
    cairo_identity_matrix(m_cr);
    cairo_set_source_rgba(m_cr, shadow.color.red, shadow.color.green, shadow.color.blue, shadow.color.alpha * alpha);
    cairo_mask_surface(m_cr, mask, -deviceOffsetX - pad + shadow.offset.width * m_baseScale, -deviceOffsetY - pad + shadow.offset.height * m_baseScale);
    cairo_restore(m_cr);
    cairo_surface_destroy(mask);
}

namespace {

// Copies the pixels of `source` (an image surface) that lie in the device-space box at `origin` into
// `into`, over what it holds; no pixels for other kinds of surfaces. With `padEdges` the box's parts
// beyond the surface repeat its edge pixels (a picture's border is not a fade to nothing).
bool paintSurfaceRegion(cairo_surface_t* source, cairo_surface_t* into, int originX, int originY, bool padEdges)
{
    if (!source || cairo_surface_get_type(source) != CAIRO_SURFACE_TYPE_IMAGE)
        return false;
    double offsetX, offsetY;
    cairo_surface_get_device_offset(source, &offsetX, &offsetY);
    cairo_t* cr = cairo_create(into);
    // Device coordinates plus the source's device offset give its pixels.
    cairo_set_source_surface(cr, source, -(originX + offsetX), -(originY + offsetY));
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    if (padEdges)
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_destroy(cr);
    return true;
}

} // namespace

void Context::blurBackdropInRect(const Rect& rect, double blur)
{
    // The rectangle's box in device space, in whole pixels.
    double x0 = rect.minX(), y0 = rect.minY(), x1 = rect.maxX(), y1 = rect.maxY();
    double cx[4] = { x0, x1, x0, x1 }, cy[4] = { y0, y0, y1, y1 };
    double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
    for (int i = 0; i < 4; ++i) {
        cairo_user_to_device(m_cr, &cx[i], &cy[i]);
        minX = std::min(minX, cx[i]), minY = std::min(minY, cy[i]), maxX = std::max(maxX, cx[i]), maxY = std::max(maxY, cy[i]);
    }
    if (!std::isfinite(minX) || !std::isfinite(minY) || !std::isfinite(maxX) || !std::isfinite(maxY) || maxX - minX > 16384 || maxY - minY > 16384
        || std::abs(minX) > 1e9 || std::abs(minY) > 1e9)
        return; // nothing sensible to blur, and no whole pixel numbers for it
    int left = static_cast<int>(std::floor(minX)), top = static_cast<int>(std::floor(minY));
    int width = static_cast<int>(std::ceil(maxX)) - left, height = static_cast<int>(std::ceil(maxY)) - top;
    if (width <= 0 || height <= 0)
        return;

    // Blurring near the edges reads beyond them: the picture is taken with a margin.
    double sigma = std::max(0.0, blur * m_baseScale);
    int radius = sigma > 0 ? std::max(1, static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2))) : 0;
    int margin = 3 * radius;
    int pictureWidth = width + 2 * margin, pictureHeight = height + 2 * margin;
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pictureWidth, pictureHeight);
    cairo_surface_t* base = cairo_get_target(m_cr);
    cairo_surface_t* group = cairo_get_group_target(m_cr);
    bool any = paintSurfaceRegion(base, picture, left - margin, top - margin, true);
    if (group != base)
        any = paintSurfaceRegion(group, picture, left - margin, top - margin, false) || any;
    if (!any) {
        cairo_surface_destroy(picture);
        return;
    }

    int factor = 1;
    if (radius > 0) {
        cairo_surface_t* blurred = blurredPicture(picture, sigma, factor);
        cairo_surface_destroy(picture);
        picture = blurred;
    }

    cairo_save(m_cr);
    cairo_new_path(m_cr);
    cairo_rectangle(m_cr, rect.x(), rect.y(), rect.width(), rect.height());
    cairo_clip(m_cr);
    cairo_identity_matrix(m_cr);
    cairo_set_operator(m_cr, CAIRO_OPERATOR_SOURCE);
    cairo_translate(m_cr, left - margin, top - margin);
    cairo_scale(m_cr, factor, factor);
    cairo_set_source_surface(m_cr, picture, 0, 0);
    if (factor > 1) {
        // Each pixel of the smaller picture stands for a factor x factor block: spread back
        // smoothly, and its edge pixels cover the blocks the picture ends in.
        cairo_pattern_set_filter(cairo_get_source(m_cr), CAIRO_FILTER_BILINEAR);
        cairo_pattern_set_extend(cairo_get_source(m_cr), CAIRO_EXTEND_PAD);
    }
    cairo_paint(m_cr);
    cairo_restore(m_cr);
    cairo_surface_destroy(picture);
}

void Context::fillRect(const Rect& rect)
{
    Color color = state().fill;
    perform([&] {
        setSourceColor(color);
        cairo_rectangle(m_cr, rect.x(), rect.y(), rect.width(), rect.height());
        cairo_fill(m_cr);
    });
}

void Context::strokeRect(const Rect& rect)
{
    strokePath(Path::rect(rect));
}

void Context::clearRect(const Rect& rect)
{
    cairo_save(m_cr);
    cairo_set_operator(m_cr, CAIRO_OPERATOR_CLEAR);
    cairo_rectangle(m_cr, rect.x(), rect.y(), rect.width(), rect.height());
    cairo_fill(m_cr);
    cairo_restore(m_cr);
}

void Context::fillPath(const Path& path, FillRule rule)
{
    Color color = state().fill;
    perform([&] {
        setSourceColor(color);
        cairo_new_path(m_cr);
        detail::appendPath(m_cr, path);
        cairo_set_fill_rule(m_cr, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        cairo_fill(m_cr);
    });
}

void Context::strokePath(const Path& path)
{
    Color color = state().stroke;
    perform([&] {
        setSourceColor(color);
        cairo_new_path(m_cr);
        detail::appendPath(m_cr, path);
        cairo_stroke(m_cr);
    });
}

void Context::fillEllipseInRect(const Rect& rect)
{
    fillPath(Path::ellipseInRect(rect));
}

void Context::clipToRect(const Rect& rect)
{
    cairo_new_path(m_cr);
    cairo_rectangle(m_cr, rect.x(), rect.y(), rect.width(), rect.height());
    cairo_clip(m_cr);
}

void Context::clipToPath(const Path& path, FillRule rule)
{
    cairo_new_path(m_cr);
    detail::appendPath(m_cr, path);
    cairo_set_fill_rule(m_cr, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_clip(m_cr);
}

Rect Context::clipBoundingBox() const
{
    double x0, y0, x1, y1;
    cairo_clip_extents(m_cr, &x0, &y0, &x1, &y1);
    return { x0, y0, x1 - x0, y1 - y0 };
}

std::optional<Rect> Context::rectOnPixels(const Rect& rect) const
{
    cairo_matrix_t matrix;
    cairo_get_matrix(m_cr, &matrix);
    if (matrix.xy != 0 || matrix.yx != 0)
        return std::nullopt;
    double x0 = rect.minX(), y0 = rect.minY(), x1 = rect.maxX(), y1 = rect.maxY();
    cairo_user_to_device(m_cr, &x0, &y0);
    cairo_user_to_device(m_cr, &x1, &y1);
    const double left = std::round(std::min(x0, x1)), right = std::round(std::max(x0, x1));
    const double top = std::round(std::min(y0, y1)), bottom = std::round(std::max(y0, y1));
    return Rect { left, top, right - left, bottom - top };
}

void Context::clipToRectOnPixels(const Rect& rect)
{
    auto box = rectOnPixels(rect);
    if (!box) {
        clipToRect(rect);
        return;
    }
    cairo_save(m_cr);
    cairo_identity_matrix(m_cr);
    cairo_new_path(m_cr);
    cairo_rectangle(m_cr, box->x(), box->y(), box->width(), box->height());
    cairo_restore(m_cr); // the path stays in device space as it was made
    cairo_clip(m_cr);
}

void Context::fillRectOnPixels(const Rect& rect)
{
    auto box = rectOnPixels(rect);
    if (!box) {
        fillRect(rect);
        return;
    }
    perform([&] {
        cairo_save(m_cr);
        cairo_identity_matrix(m_cr);
        setSourceColor(state().fill);
        cairo_new_path(m_cr);
        cairo_rectangle(m_cr, box->x(), box->y(), box->width(), box->height());
        cairo_fill(m_cr);
        cairo_restore(m_cr);
    });
}

// The image lands on whole pixels: its corner at the nearest pixel, its size rounded to whole pixels
// (a picture moving by fractions of a pixel keeps its size, so its copy serves every frame), drawn
// from a copy at that size or from its own pixels when that is its size: then a plain copy of rows
// (cairo's compositing without a coverage mask). An enlarged picture keeps no copy (one drawn at high quality
// does, scaled once through the best filter). The rectangle's far edges rounded on their own, as
// the clip and fills on pixels have them, may lie a pixel beyond the copy: that strip repeats the
// copy's last column or row, so the picture meets its neighbours without a gap.
std::optional<Size> imageSizeOnPixels(const Context& context, InterpolationQuality quality, const Image& image, const Rect& rect, ScaledCopy copy)
{
    const cairo_filter_t filter = cairoFilter(quality);
    if (image.pixelWidth() == 0 || image.pixelHeight() == 0 || rect.width() == 0 || rect.height() == 0
        || (filter != CAIRO_FILTER_GOOD && !(filter == CAIRO_FILTER_BEST && copy == ScaledCopy::Kept)))
        return std::nullopt;
    double widthX = rect.width(), widthY = 0, heightX = 0, heightY = rect.height();
    cairo_user_to_device_distance(context.cairoContext(), &widthX, &widthY);
    cairo_user_to_device_distance(context.cairoContext(), &heightX, &heightY);
    if (widthY != 0 || heightX != 0 || !(widthX > 0) || !(heightY > 0)) // turned, sheared or flipped
        return std::nullopt;
    // A picture shown for a moment is scaled where it is drawn, as it is drawn, unless much smaller
    // than its pixels (cairo's box filter over all of them on every draw costs more than a copy), or
    // made at the size it lands on (a video's picture converted to it): its own pixels, a copy of
    // its rows, cost a fraction of a filter run over them at a fraction of a pixel from there.
    constexpr double kShrinkDrawnDirectly = 0.75; // cairo's box filter starts below this
    const bool ownSize = std::lround(widthX) == image.pixelWidth() && std::lround(heightY) == image.pixelHeight();
    if (copy == ScaledCopy::NotKept && !ownSize && widthX >= image.pixelWidth() * kShrinkDrawnDirectly
        && heightY >= image.pixelHeight() * kShrinkDrawnDirectly)
        return std::nullopt;
    return Size { widthX, heightY };
}

bool Context::drawImageOnPixels(const Image& image, const Rect& rect, ScaledCopy copy)
{
    const auto size = imageSizeOnPixels(*this, state().quality, image, rect, copy);
    if (!size)
        return false;
    const double widthX = size->width, heightY = size->height;
    const int width = std::max(1, static_cast<int>(std::lround(widthX)));
    const int height = std::max(1, static_cast<int>(std::lround(heightY)));
    double x = rect.x(), y = rect.y();
    cairo_user_to_device(m_cr, &x, &y);
    const double left = std::round(x), top = std::round(y);
    const double right = std::max(left + 1, std::round(x + widthX)), bottom = std::max(top + 1, std::round(y + heightY));
    // An enlarged picture is scaled as it is drawn, onto the same pixels: bilinear costs little
    // more than copying rows (0.8 ms against 0.5 ms for the phone's hero, 750 x 750 pixels shown),
    // and a kept copy would hold more pixels than the picture itself (that hero: 4 MiB beside 1.2).
    // A picture drawn at high quality is kept at its size whatever that is, scaled once through the
    // best filter (costly on every draw: the hero title's underline).
    const bool best = cairoFilter(state().quality) == CAIRO_FILTER_BEST;
    const bool enlarged = !best && width >= image.pixelWidth() && height >= image.pixelHeight() && (width > image.pixelWidth() || height > image.pixelHeight());
    cairo_surface_t* pixels = enlarged ? nullptr : image.surfaceAtSize(width, height, best);
    const State& s = state();
    const bool alphaOnly = s.alpha < 1 && !(s.shadow && s.shadow->color.alpha > 0) && s.blend == BlendMode::Normal;
    auto draw = [&] {
        const double coveredRight = std::min(right, left + width), coveredBottom = std::min(bottom, top + height);
        // The picture's own pixels and the strips that repeat its edge are filled apart: a fill
        // within the picture is a plain copy of rows, while one reaching past its edge is composited
        // pixel by pixel (ten times the cost for a 1333-pixel picture with a column to repeat).
        struct Part {
            double x, y, width, height;
        };
        std::vector<Part> parts { { left, top, coveredRight - left, coveredBottom - top } };
        if (right > coveredRight)
            parts.push_back({ coveredRight, top, right - coveredRight, bottom - top });
        if (bottom > coveredBottom)
            parts.push_back({ left, coveredBottom, coveredRight - left, bottom - coveredBottom });
        for (const Part& part : parts) {
            cairo_save(m_cr);
            cairo_identity_matrix(m_cr);
            cairo_new_path(m_cr);
            cairo_rectangle(m_cr, part.x, part.y, part.width, part.height);
            if (pixels) {
                cairo_set_source_surface(m_cr, pixels, left, top);
            } else {
                // Scaled as it is drawn, onto the same pixels a copy would cover.
                cairo_translate(m_cr, left, top);
                cairo_scale(m_cr, static_cast<double>(width) / image.pixelWidth(), static_cast<double>(height) / image.pixelHeight());
                cairo_set_source_surface(m_cr, image.cairoSurface(), 0, 0);
                cairo_pattern_set_filter(cairo_get_source(m_cr), CAIRO_FILTER_GOOD);
                cairo_identity_matrix(m_cr);
            }
            cairo_pattern_set_extend(cairo_get_source(m_cr), CAIRO_EXTEND_PAD);
            if (alphaOnly) {
                // Alone, the image with the alpha is what a group of it composited with the alpha is.
                cairo_clip(m_cr);
                cairo_paint_with_alpha(m_cr, s.alpha);
            } else {
                cairo_fill(m_cr);
            }
            cairo_restore(m_cr);
        }
    };
    if (alphaOnly) {
        if (s.alpha > 0)
            draw();
    } else {
        perform(draw);
    }
    if (pixels)
        cairo_surface_destroy(pixels);
    return true;
}

void Context::drawImage(const Image& image, const Rect& rect, ScaledCopy copy)
{
    if (image.pixelWidth() == 0 || image.pixelHeight() == 0 || rect.width() == 0 || rect.height() == 0)
        return;
    if (drawImageOnPixels(image, rect, copy))
        return;
    const cairo_filter_t filter = cairoFilter(state().quality);
    perform([&] {
        cairo_save(m_cr);
        cairo_translate(m_cr, rect.x(), rect.y());
        cairo_scale(m_cr, rect.width() / image.pixelWidth(), rect.height() / image.pixelHeight());
        cairo_set_source_surface(m_cr, image.cairoSurface(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(m_cr), filter);
        cairo_pattern_set_extend(cairo_get_source(m_cr), CAIRO_EXTEND_PAD); // no fading at the edges when scaled
        cairo_rectangle(m_cr, 0, 0, image.pixelWidth(), image.pixelHeight());
        cairo_fill(m_cr);
        cairo_restore(m_cr);
    });
}

void Context::drawLinearGradient(const Gradient& gradient, Point start, Point end, bool extend)
{
    if (gradient.isEmpty())
        return;
    perform([&] {
        cairo_pattern_t* pattern = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
        for (const auto& stop : gradient.stops())
            cairo_pattern_add_color_stop_rgba(pattern, stop.location, stop.color.red, stop.color.green, stop.color.blue, stop.color.alpha);
        cairo_pattern_set_extend(pattern, extend ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
        cairo_set_source(m_cr, pattern);
        cairo_paint(m_cr);
        cairo_pattern_destroy(pattern);
    });
}

namespace {

// Shows each line of a layout on a cairo context, the layout's top left corner at a point.
void showTextLines(cairo_t* cr, const TextLayout& layout, Point origin)
{
    cairo_save(cr);
    cairo_new_path(cr);
    for (std::size_t i = 0; i < layout.lines().size(); ++i) {
        PangoLayoutLine* line = pango_layout_get_line_readonly(layout.pangoLayout(), static_cast<int>(i));
        if (!line)
            break;
        PangoRectangle logical;
        pango_layout_line_get_extents(line, nullptr, &logical);
        const TextLine& placed = layout.lines()[i];
        double x = origin.x + placed.rect.x() - logical.x / double(PANGO_SCALE);
        cairo_move_to(cr, x, origin.y + placed.baseline);
        pango_cairo_show_layout_line(cr, line);
    }
    cairo_restore(cr);
}

// The ink of a layout's glyphs drawn with its top left corner at a point (user space).
Rect textInk(const TextLayout& layout, Point origin)
{
    Rect ink;
    for (const TextLine& line : layout.lines()) {
        if (line.glyphBounds.isEmpty())
            continue;
        const Rect placed = line.glyphBounds.offsetBy(origin.x, origin.y);
        ink = ink.unionWith(placed);
    }
    return ink;
}

} // namespace

// Text drawn at every scale a transition passes through would render its glyphs anew at each one,
// and cairo keeps each size of each font with its glyphs after it was last drawn (up to 256 sizes:
// 6 MiB of glyphs after one show page opened and closed, none of them drawn again). Under a
// shrinking transform the text is drawn at its size at rest, from the glyphs already made, into a
// picture that is then scaled as it is drawn, as a picture's scaled copy is. The picture is laid on
// the pixel grid of the whole text whatever the clip, so that a frame drawn from its damage shows
// what a whole redraw shows.
bool Context::drawTextLayoutShrunk(const TextLayout& layout, Point origin)
{
    const AffineTransform t = currentTransform();
    if (t.b != 0 || t.c != 0 || !(t.a > 0) || !(t.d > 0) || t.a > 1 || t.d > 1 || (t.a == 1 && t.d == 1))
        return false;
    const Rect ink = textInk(layout, origin);
    if (ink.isEmpty())
        return true;
    // The whole text's pixels at rest, one point of margin for antialiasing.
    const double scale = m_baseScale;
    const double left = std::floor((ink.minX() - 1) * scale), top = std::floor((ink.minY() - 1) * scale);
    const double right = std::ceil((ink.maxX() + 1) * scale), bottom = std::ceil((ink.maxY() + 1) * scale);
    // Only what the clip shows, with the margin the scaling filter reads around it.
    double clipX1, clipY1, clipX2, clipY2;
    cairo_clip_extents(m_cr, &clipX1, &clipY1, &clipX2, &clipY2);
    const double reach = 2 + std::ceil(1 / std::min(t.a, t.d));
    const double x0 = std::max(left, std::floor(clipX1 * scale) - reach), y0 = std::max(top, std::floor(clipY1 * scale) - reach);
    const double x1 = std::min(right, std::ceil(clipX2 * scale) + reach), y1 = std::min(bottom, std::ceil(clipY2 * scale) + reach);
    if (x1 <= x0 || y1 <= y0)
        return true;
    constexpr double kMostPixels = 4096.0 * 4096.0;
    if ((x1 - x0) * (y1 - y0) > kMostPixels)
        return false;
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(x1 - x0), static_cast<int>(y1 - y0));
    if (cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(picture);
        return false;
    }
    cairo_t* cr = cairo_create(picture);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_get_font_options(m_cr, options);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    cairo_translate(cr, -x0, -y0);
    cairo_scale(cr, scale, scale);
    showTextLines(cr, layout, origin);
    cairo_destroy(cr);
    cairo_surface_flush(picture);

    cairo_save(m_cr);
    cairo_new_path(m_cr);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(picture);
    cairo_matrix_t toPicture;
    cairo_matrix_init(&toPicture, scale, 0, 0, scale, -x0, -y0);
    cairo_pattern_set_matrix(pattern, &toPicture);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
    cairo_set_source(m_cr, pattern);
    cairo_rectangle(m_cr, x0 / scale, y0 / scale, (x1 - x0) / scale, (y1 - y0) / scale);
    cairo_fill(m_cr);
    cairo_pattern_destroy(pattern);
    cairo_restore(m_cr);
    cairo_surface_destroy(picture);
    return true;
}

void Context::drawTextLayout(const TextLayout& layout, Point origin)
{
    if (layout.lines().empty())
        return;
    perform([&] {
        if (!drawTextLayoutShrunk(layout, origin))
            showTextLines(m_cr, layout, origin);
    });
    for (const auto& placed : layout.attachments()) {
        if (placed.attachment.image)
            drawImage(*placed.attachment.image, placed.rect.offsetBy(origin.x, origin.y));
    }
}

void Context::drawAttributedString(const AttributedString& text, const Rect& rect, TextLayoutOptions options)
{
    options.width = rect.width();
    drawTextLayout(TextLayout(text, std::move(options)), rect.origin);
}

void Context::drawString(std::string_view text, Point origin, const Font& font, Color color)
{
    TextAttributes attributes;
    attributes.font = font;
    attributes.foregroundColor = color;
    drawTextLayout(TextLayout(AttributedString(std::string(text), attributes)), origin);
}

void Context::beginTransparencyLayer()
{
    noteGroupPushed();
    const State& s = state();
    m_layers.push_back({ s.alpha, s.shadow, s.blend, m_states.size(), false });
    cairo_push_group(m_cr);
    State inner = s;
    inner.alpha = 1;
    inner.shadow.reset();
    inner.blend = BlendMode::Normal;
    m_states.push_back(inner);
}

void Context::beginTransparencyLayerWithRect(const Rect& rect)
{
    // The rectangle clips the group only: it is undone before the group is composited.
    cairo_save(m_cr);
    cairo_new_path(m_cr);
    cairo_rectangle(m_cr, rect.x(), rect.y(), rect.width(), rect.height());
    cairo_clip(m_cr);
    beginTransparencyLayer();
    m_layers.back().bounded = true;
}

void Context::endTransparencyLayer()
{
    endLayer({});
}

void Context::endTransparencyLayerMaskedByGradient(const Gradient& gradient, Point start, Point end, const AffineTransform& placement)
{
    endLayer([&](cairo_pattern_t* group) {
        // The masked picture is a group of its own, so that the layer's alpha and shadow then apply
        // to what the mask lets through.
        noteGroupPushed();
        cairo_push_group(m_cr);
        cairo_set_source(m_cr, group);
        cairo_save(m_cr);
        concatCTM(placement);
        cairo_pattern_t* mask = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
        for (const auto& stop : gradient.stops())
            cairo_pattern_add_color_stop_rgba(mask, stop.location, 0, 0, 0, stop.color.alpha);
        cairo_pattern_set_extend(mask, CAIRO_EXTEND_PAD);
        cairo_mask(m_cr, mask);
        cairo_pattern_destroy(mask);
        cairo_restore(m_cr);
        return cairo_pop_group(m_cr);
    });
}

void Context::endLayer(const std::function<cairo_pattern_t*(cairo_pattern_t* group)>& finish)
{
    if (m_layers.empty())
        return;
    Layer layer = m_layers.back();
    while (m_states.size() > layer.stateDepth + 1) {
        m_states.pop_back();
        cairo_restore(m_cr);
    }
    m_states.pop_back();
    m_layers.pop_back();
    cairo_pattern_t* group = cairo_pop_group(m_cr);
    if (finish) {
        cairo_pattern_t* finished = finish(group);
        cairo_pattern_destroy(group);
        group = finished;
    }
    if (layer.bounded)
        cairo_restore(m_cr);
    bool visibleShadow = layer.shadow && layer.shadow->color.alpha > 0;
    if (layer.alpha > 0)
        composite(group, layer.alpha, visibleShadow ? layer.shadow : std::nullopt, layer.blend);
    cairo_pattern_destroy(group);
}

} // namespace gfx
