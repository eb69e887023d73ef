// The frame the screen's windows are drawn into, kept from one frame to the next: a frame draws
// them again only within the damage (Damage.h), clipped to it, and the rest stays as the last frame
// left it. Contents that scrolled where nothing but them shows over one colour (a scroll view's
// offset; ViewRenderer::scrollingArea) are not drawn again: the frame's pixels of their part of the
// screen are moved by the whole pixels the contents moved (the renderer keeps scrolled contents on
// the same fractions of a pixel at any offset), and only the strip the move uncovers, the pixels
// the part's edges cut, the blurs among the contents that its edges cut before or after the move,
// what is drawn over them, and what changed in them are drawn, where they were before the move and
// where they are after it. What the frame shows is then, pixel for pixel,
// the windows drawn anew.
//
// Main thread only.
#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/ui/Damage.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace ui {

class Window;

class FrameCanvas {
public:
    struct PixelRect {
        int x, y, width, height;
    };

    FrameCanvas() = default;
    ~FrameCanvas();
    FrameCanvas(const FrameCanvas&) = delete;
    FrameCanvas& operator=(const FrameCanvas&) = delete;

    // Makes the frame `width` x `height` pixels, showing `screen` (points) at `scale` pixels a
    // point, unless it is that already; answers whether it was made afresh (to be drawn whole).
    // With `pixels` the frame is drawn straight into that memory (RGB24 rows `stride` bytes apart:
    // the window's own pixels), which must stay until the next resize; other memory, or none, makes
    // the frame afresh.
    bool resize(const gfx::Rect& screen, int width, int height, double scale, unsigned char* pixels = nullptr, int stride = 0);
    // The frame's pixels (RGB24): nothing before the first resize.
    cairo_surface_t* surface() const { return m_surface; }
    // The part of the screen the frame shows (points), and its pixels per point.
    const gfx::Rect& screen() const { return m_screen; }
    double scale() const { return m_scale; }

    // Draws a frame of `windows` (back to front; hidden ones draw nothing) from the damage taken
    // since the last one, or all of the screen when `whole`. Answers the parts of the frame whose
    // pixels were drawn or moved (none when nothing changed).
    std::vector<PixelRect> draw(const std::vector<std::shared_ptr<Window>>& windows, Damage::Frame damage, bool whole);
    // The rows and columns the last frame moved, and the parts of the screen it moved them in.
    const std::vector<PixelRect>& lastMoved() const { return m_moved; }
    // For a frame drawn into memory given to resize(): the rows of a part the last frame drew whose
    // pixels differ from the ones there before it; nothing when none does. A frame that drew half
    // of the screen or more, or drew again for a blur its clip cut, kept no copy of what it drew
    // over: its parts are answered whole, as are the parts it moved.
    std::optional<PixelRect> changedPart(const PixelRect& rect) const;

private:
    // The pixels wholly on the screen, from the top left: at a scale that puts the screen's edge on
    // a fraction of a pixel, the last column and row are cut by it. Nothing is drawn there (they
    // stay black, as beside a device's screen): a view just off the screen, as a bar slid below it,
    // would show a sliver there that no change of the screen's own marks.
    std::pair<int, int> wholePixels() const;
    std::vector<PixelRect> pixelRects(const std::vector<gfx::Rect>& rects) const;
    // Paints black the column and row the screen's edge cuts (a frame drawn whole), and adds them
    // to `drawn`.
    void clearCutEdges(std::vector<PixelRect>& drawn);
    // Draws the windows within the rectangles; answers the blurs the clip cut through (in screen
    // points, with what they read around them).
    std::vector<gfx::Rect> render(const std::vector<std::shared_ptr<Window>>& windows, const std::vector<PixelRect>& rects);
    // Moves the pixels of scrolled contents, and adds to `rects` what is to be drawn after.
    void move(const Damage::Scroll& scroll, std::vector<gfx::Rect>& rects);

    // Copies the pixels of the parts about to be drawn (a frame drawn into given memory), unless
    // they are half of the frame or more, but for those that meet a part whose every pixel changes.
    void keepPixelsBefore(const std::vector<PixelRect>& rects, const std::vector<PixelRect>& replaced);

    cairo_surface_t* m_surface = nullptr;
    unsigned char* m_givenPixels = nullptr; // the memory the frame is drawn into, when given
    struct PixelsBefore {
        PixelRect rect;
        std::unique_ptr<std::uint32_t[]> pixels; // its rows, one after another
    };
    std::vector<PixelsBefore> m_before;
    gfx::Rect m_screen;
    double m_scale = 1;
    std::vector<PixelRect> m_moved;
};

} // namespace ui
