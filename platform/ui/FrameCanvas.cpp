#include "platform/ui/FrameCanvas.h"

#include "platform/graphics/Context.h"
#include "platform/graphics/PixelMemory.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace ui {

namespace {

// How often a frame draws again the blurs its clip cut through.
constexpr int kMostBlurPasses = 3;

bool coversRect(const gfx::Rect& outer, const gfx::Rect& inner)
{
    return inner.minX() >= outer.minX() && inner.minY() >= outer.minY() && inner.maxX() <= outer.maxX() && inner.maxY() <= outer.maxY();
}

} // namespace

FrameCanvas::~FrameCanvas()
{
    if (m_surface)
        cairo_surface_destroy(m_surface);
}

bool FrameCanvas::resize(const gfx::Rect& screen, int width, int height, double scale, unsigned char* pixels, int stride)
{
    if (m_surface && cairo_image_surface_get_width(m_surface) == width && cairo_image_surface_get_height(m_surface) == height && m_scale == scale
        && m_screen == screen && m_givenPixels == pixels && (!pixels || cairo_image_surface_get_stride(m_surface) == stride))
        return false;
    if (m_surface)
        cairo_surface_destroy(m_surface);
    m_surface = pixels ? cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_RGB24, width, height, stride)
                       : gfx::createImageSurface(CAIRO_FORMAT_RGB24, width, height);
    m_givenPixels = pixels;
    m_before.clear();
    m_screen = screen;
    m_scale = scale;
    return true;
}

void FrameCanvas::keepPixelsBefore(const std::vector<PixelRect>& rects, const std::vector<PixelRect>& replaced)
{
    m_before.clear();
    if (!m_givenPixels)
        return;
    const int width = cairo_image_surface_get_width(m_surface), height = cairo_image_surface_get_height(m_surface);
    long long area = 0;
    for (const auto& rect : rects)
        area += static_cast<long long>(rect.width) * rect.height;
    if (area * 2 >= static_cast<long long>(width) * height)
        return; // as costly as sending it all, and as large as the frame
    cairo_surface_flush(m_surface);
    const unsigned char* data = cairo_image_surface_get_data(m_surface);
    const size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(m_surface));
    auto meets = [](const PixelRect& a, const PixelRect& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    };
    for (const auto& rect : rects) {
        // A picture changed as a whole (a video's): answered whole, as good as always right.
        if (std::any_of(replaced.begin(), replaced.end(), [&](const PixelRect& part) { return meets(rect, part); }))
            continue;
        PixelsBefore kept { rect, std::make_unique_for_overwrite<std::uint32_t[]>(static_cast<size_t>(rect.width) * rect.height) };
        for (int y = 0; y < rect.height; ++y) {
            std::memcpy(kept.pixels.get() + static_cast<size_t>(y) * rect.width, data + (rect.y + y) * stride + static_cast<size_t>(rect.x) * 4,
                static_cast<size_t>(rect.width) * 4);
        }
        m_before.push_back(std::move(kept));
    }
}

std::optional<FrameCanvas::PixelRect> FrameCanvas::changedPart(const PixelRect& rect) const
{
    auto same = [&rect](const PixelRect& other) {
        return other.x == rect.x && other.y == rect.y && other.width == rect.width && other.height == rect.height;
    };
    const auto kept = std::find_if(m_before.begin(), m_before.end(), [&](const PixelsBefore& before) { return same(before.rect); });
    if (kept == m_before.end() || std::any_of(m_moved.begin(), m_moved.end(), same))
        return rect;
    const unsigned char* data = cairo_image_surface_get_data(m_surface);
    const size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(m_surface));
    auto rowDiffers = [&](int y) {
        // The top byte of each pixel is undefined: compare the colours only.
        const auto* now = reinterpret_cast<const std::uint32_t*>(data + (rect.y + y) * stride) + rect.x;
        const std::uint32_t* before = kept->pixels.get() + static_cast<size_t>(y) * rect.width;
        if (std::memcmp(now, before, static_cast<size_t>(rect.width) * 4) == 0)
            return false;
        for (int x = 0; x < rect.width; ++x) {
            if ((now[x] ^ before[x]) & 0x00FFFFFFu)
                return true;
        }
        return false;
    };
    int first = 0;
    while (first < rect.height && !rowDiffers(first))
        ++first;
    if (first == rect.height)
        return std::nullopt;
    int last = rect.height - 1;
    while (last > first && !rowDiffers(last))
        --last;
    return PixelRect { rect.x, rect.y + first, rect.width, last + 1 - first };
}

std::pair<int, int> FrameCanvas::wholePixels() const
{
    // A hair of tolerance: 375 points at 1.6 are 600 pixels, whatever the rounding of the product.
    const int width = cairo_image_surface_get_width(m_surface), height = cairo_image_surface_get_height(m_surface);
    return { std::clamp(static_cast<int>(std::floor(m_screen.maxX() * m_scale + 1e-6)), 0, width),
        std::clamp(static_cast<int>(std::floor(m_screen.maxY() * m_scale + 1e-6)), 0, height) };
}

std::vector<FrameCanvas::PixelRect> FrameCanvas::pixelRects(const std::vector<gfx::Rect>& rects) const
{
    const auto [width, height] = wholePixels();
    std::vector<PixelRect> pixels;
    for (const auto& rect : rects) {
        const int x0 = std::clamp(static_cast<int>(std::floor(rect.minX() * m_scale)), 0, width);
        const int y0 = std::clamp(static_cast<int>(std::floor(rect.minY() * m_scale)), 0, height);
        const int x1 = std::clamp(static_cast<int>(std::ceil(rect.maxX() * m_scale)), 0, width);
        const int y1 = std::clamp(static_cast<int>(std::ceil(rect.maxY() * m_scale)), 0, height);
        if (x1 > x0 && y1 > y0)
            pixels.push_back({ x0, y0, x1 - x0, y1 - y0 });
    }
    return pixels;
}

std::vector<gfx::Rect> FrameCanvas::render(const std::vector<std::shared_ptr<Window>>& windows, const std::vector<PixelRect>& rects)
{
    cairo_t* cr = cairo_create(m_surface);
    // Only what changed is drawn again: the rest of the frame is the last one's.
    for (const auto& rect : rects)
        cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
    cairo_clip(cr);
    std::vector<gfx::Rect> clipRects;
    for (const auto& rect : rects)
        clipRects.push_back({ rect.x / m_scale, rect.y / m_scale, rect.width / m_scale, rect.height / m_scale });
    // Opaque: what no window covers is black, as on the device. Only the parts of the rectangles
    // drawn again that the first window does not paint with opaque colour are cleared: the phone's
    // home is covered by the pictures of its hero's pages over the top and its rows below.
    const auto first = std::find_if(windows.begin(), windows.end(), [](const auto& window) { return !window->isHidden(); });
    const std::vector<gfx::Rect> opaque = first == windows.end() ? std::vector<gfx::Rect> {} : ViewRenderer::opaqueParts(**first);
    bool black = false;
    for (const auto& clipRect : clipRects) {
        for (const auto& left : ViewRenderer::partLeftUncovered(opaque, clipRect)) {
            const double x0 = std::floor(left.minX() * m_scale), y0 = std::floor(left.minY() * m_scale);
            cairo_rectangle(cr, x0, y0, std::ceil(left.maxX() * m_scale) - x0, std::ceil(left.maxY() * m_scale) - y0);
            black = true;
        }
    }
    if (black) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_fill(cr);
    }
    cairo_scale(cr, m_scale, m_scale);
    std::vector<gfx::Rect> cutBlurs;
    {
        gfx::Context context(cr, m_scale);
        const gfx::Rect target { 0, 0, cairo_image_surface_get_width(m_surface) / m_scale, cairo_image_surface_get_height(m_surface) / m_scale };
        ViewRenderer::OnlyWithinClip onlyWithinClip(std::move(clipRects), target);
        for (const auto& window : windows) {
            if (!window->isHidden())
                ViewRenderer::drawView(*window, context);
        }
        cutBlurs = onlyWithinClip.cutBlurs();
    }
    cairo_destroy(cr);
    cairo_surface_flush(m_surface);
    return cutBlurs;
}

void FrameCanvas::move(const Damage::Scroll& scroll, std::vector<gfx::Rect>& rects)
{
    // The contents land on whole pixels at each origin (ViewRenderer): they moved by the
    // difference of the two origins' pixels.
    const int dx = static_cast<int>(std::lround(scroll.from.x * m_scale) - std::lround(scroll.to.x * m_scale));
    const int dy = static_cast<int>(std::lround(scroll.from.y * m_scale) - std::lround(scroll.to.y * m_scale));
    if (dx == 0 && dy == 0)
        return; // on the same pixels as they were
    const gfx::Rect& area = scroll.area;
    const auto [width, height] = wholePixels();
    // The pixels wholly within the part of the screen, and those its edges cut.
    const int x0 = std::clamp(static_cast<int>(std::ceil(area.minX() * m_scale)), 0, width);
    const int y0 = std::clamp(static_cast<int>(std::ceil(area.minY() * m_scale)), 0, height);
    const int x1 = std::clamp(static_cast<int>(std::floor(area.maxX() * m_scale)), 0, width);
    const int y1 = std::clamp(static_cast<int>(std::floor(area.maxY() * m_scale)), 0, height);
    const bool drawnWhole = std::any_of(rects.begin(), rects.end(), [&](const gfx::Rect& rect) { return coversRect(rect, area); });
    if (drawnWhole || x1 - x0 <= std::abs(dx) || y1 - y0 <= std::abs(dy)) {
        rects.push_back(area);
        return;
    }

    // What was to be drawn again over the contents moved with them: drawn where it lies after the
    // move as well.
    const double px = dx / m_scale, py = dy / m_scale;
    const size_t damaged = rects.size();
    for (size_t i = 0; i < damaged; ++i) {
        if (rects[i].intersects(area))
            rects.push_back(rects[i].offsetBy(px, py).intersection(area));
    }

    // A blur among the contents blurs what the clip lets through: one that the area's edges or the
    // screen's cut, after the move or before it, shows otherwise than its moved pixels (a shadowed
    // title leaving by the screen's bottom edge as the contents move down). Drawn again where it
    // lies now; the clip's edges land on whole pixels, up to a pixel inside.
    const gfx::Rect shown = area.intersection(m_screen);
    const gfx::Rect uncut = shown.insetBy(1 / m_scale, 1 / m_scale);
    std::vector<gfx::Rect> cutBlurs;
    for (const auto& reach : scroll.blurs) {
        if (reach.intersects(shown) && !(coversRect(uncut, reach) && coversRect(uncut, reach.offsetBy(-px, -py))))
            cutBlurs.push_back(reach);
    }

    // The rows, each moved along by dx, from the far side first when they overlap.
    cairo_surface_flush(m_surface);
    unsigned char* data = cairo_image_surface_get_data(m_surface);
    const int stride = cairo_image_surface_get_stride(m_surface);
    const int toX = x0 + std::max(dx, 0), fromX = toX - dx;
    const size_t rowBytes = static_cast<size_t>(x1 - x0 - std::abs(dx)) * 4;
    const int firstRow = y0 + std::max(dy, 0), endRow = y1 + std::min(dy, 0);
    auto moveRow = [&](int y) {
        std::memmove(data + static_cast<size_t>(y) * stride + static_cast<size_t>(toX) * 4,
            data + static_cast<size_t>(y - dy) * stride + static_cast<size_t>(fromX) * 4, rowBytes);
    };
    if (dy > 0) {
        for (int y = endRow; y-- > firstRow;)
            moveRow(y);
    } else {
        for (int y = firstRow; y < endRow; ++y)
            moveRow(y);
    }
    cairo_surface_mark_dirty_rectangle(m_surface, x0, y0, x1 - x0, y1 - y0);
    m_moved.push_back({ x0, y0, x1 - x0, y1 - y0 });

    // The strips the move uncovered, and the pixels the edges cut (their contents moved too).
    auto points = [&](int left, int top, int right, int bottom) {
        if (right > left && bottom > top)
            rects.push_back({ left / m_scale, top / m_scale, (right - left) / m_scale, (bottom - top) / m_scale });
    };
    if (dy > 0)
        points(x0, y0, x1, y0 + dy);
    else if (dy < 0)
        points(x0, y1 + dy, x1, y1);
    if (dx > 0)
        points(x0, y0, x0 + dx, y1);
    else if (dx < 0)
        points(x1 + dx, y0, x1, y1);
    const int outerX0 = std::clamp(static_cast<int>(std::floor(area.minX() * m_scale)), 0, width);
    const int outerY0 = std::clamp(static_cast<int>(std::floor(area.minY() * m_scale)), 0, height);
    const int outerX1 = std::clamp(static_cast<int>(std::ceil(area.maxX() * m_scale)), 0, width);
    const int outerY1 = std::clamp(static_cast<int>(std::ceil(area.maxY() * m_scale)), 0, height);
    points(outerX0, outerY0, outerX1, y0);
    points(outerX0, y1, outerX1, outerY1);
    points(outerX0, y0, x0, y1);
    points(x1, y0, outerX1, y1);
    rects.insert(rects.end(), cutBlurs.begin(), cutBlurs.end());
}

void FrameCanvas::clearCutEdges(std::vector<PixelRect>& drawn)
{
    const int width = cairo_image_surface_get_width(m_surface), height = cairo_image_surface_get_height(m_surface);
    const auto [wholeWidth, wholeHeight] = wholePixels();
    std::vector<PixelRect> cut;
    if (wholeWidth < width)
        cut.push_back({ wholeWidth, 0, width - wholeWidth, height });
    if (wholeHeight < height)
        cut.push_back({ 0, wholeHeight, wholeWidth, height - wholeHeight });
    if (cut.empty())
        return;
    cairo_t* cr = cairo_create(m_surface);
    for (const auto& rect : cut)
        cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(m_surface);
    drawn.insert(drawn.end(), cut.begin(), cut.end());
}

std::vector<FrameCanvas::PixelRect> FrameCanvas::draw(const std::vector<std::shared_ptr<Window>>& windows, Damage::Frame damage, bool whole)
{
    m_moved.clear();
    if (!m_surface)
        return {};
    if (whole) {
        damage.rects = { m_screen };
        damage.scrolls.clear();
    }
    for (const auto& scroll : damage.scrolls)
        move(scroll, damage.rects);
    std::vector<PixelRect> drawn = pixelRects(damage.rects);
    keepPixelsBefore(drawn, pixelRects(damage.replaced));
    if (!drawn.empty()) {
        auto cutBlurs = render(windows, drawn);
        if (!cutBlurs.empty())
            m_before.clear(); // drawn again below, over parts already drawn: answered whole
        // A blur the clip cut through (a backdrop's, a shadow's) read pixels of the last frame: the
        // frame is drawn again with all it reads and draws (a few times at most, as a blur drawn
        // again whole may cut another). Each blur's reach joins the clip as a rectangle of its own:
        // joined to the others, the slivers along a scrolled area's edges would make one rectangle
        // of all the area holds.
        for (int pass = 0; pass < kMostBlurPasses && !cutBlurs.empty(); ++pass) {
            const size_t before = damage.rects.size();
            for (const auto& cut : cutBlurs) {
                if (std::none_of(damage.rects.begin(), damage.rects.end(), [&](const gfx::Rect& rect) { return coversRect(rect, cut); }))
                    damage.rects.push_back(cut);
            }
            if (damage.rects.size() == before)
                break;
            drawn = pixelRects(damage.rects);
            cutBlurs = render(windows, drawn);
        }
    }
    if (whole)
        clearCutEdges(drawn);
    drawn.insert(drawn.end(), m_moved.begin(), m_moved.end());
    return drawn;
}

} // namespace ui
