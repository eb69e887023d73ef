/*
 * Redraws the windows of an already drawn frame whole into a second canvas, then compares the two
 * images row by row and, where a row differs, pixel by pixel. The differing pixels are gathered
 * into a count, a largest difference and a bounding box, returned with copies of both images. The
 * second canvas is a member reused by later checks, which is why the result holds copies and not
 * the canvas's own surface. A separate static test looks at no pixels: it compares the sizes of
 * the windows and of their topmost screens with what they should fill.
 */
#include "platform/ui/FrameCheck.h"

#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <cairo.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace ui {

namespace {

// A copy of a frame's pixels, to keep.
std::shared_ptr<gfx::Image> copyOf(cairo_surface_t* surface, double scale)
{
    const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_surface_flush(copy);
    // The two surfaces may pad their rows differently, so each row is found by its own stride and
    // only the width * 4 bytes of real pixels are copied.
    const int from = cairo_image_surface_get_stride(surface), to = cairo_image_surface_get_stride(copy);
    for (int y = 0; y < height; ++y) {
        std::memcpy(cairo_image_surface_get_data(copy) + static_cast<size_t>(y) * to, cairo_image_surface_get_data(surface) + static_cast<size_t>(y) * from,
            static_cast<size_t>(width) * 4);
    }
    // Cairo has to be told that the pixels were written behind its back, or it may go on using
    // what it had cached for the surface.
    cairo_surface_mark_dirty(copy);
    return gfx::Image::imageWithSurface(copy, scale);
}

} // namespace

std::string FrameCheck::Mismatch::description() const
{
    // The box holds a position and a size, while the text gives the last pixel inside it: x 10
    // with width 5 prints as 10 to 14.
    return std::to_string(pixels) + " pixels (" + std::to_string(box.x) + ", " + std::to_string(box.y) + ") to (" + std::to_string(box.x + box.width - 1)
        + ", " + std::to_string(box.y + box.height - 1) + "), up to " + std::to_string(largest) + " levels";
}

std::optional<FrameCheck::Mismatch> FrameCheck::check(const FrameCanvas& frame, const std::vector<std::shared_ptr<Window>>& windows)
{
    cairo_surface_t* drawn = frame.surface();
    if (!drawn)
        return std::nullopt;
    const int width = cairo_image_surface_get_width(drawn), height = cairo_image_surface_get_height(drawn);
    // Both images must have the same size and scale, as the loops below use one width and height
    // to index them both.
    m_whole.resize(frame.screen(), width, height, frame.scale());
    m_whole.draw(windows, {}, true);
    cairo_surface_t* whole = m_whole.surface();
    cairo_surface_flush(drawn);
    const unsigned char* a = cairo_image_surface_get_data(drawn);
    const unsigned char* b = cairo_image_surface_get_data(whole);
    const size_t strideA = static_cast<size_t>(cairo_image_surface_get_stride(drawn));
    const size_t strideB = static_cast<size_t>(cairo_image_surface_get_stride(whole));
    Mismatch mismatch;
    // The limits start inverted, so the first pixel counted sets all four. If none is counted they
    // are never read.
    int minX = INT_MAX, minY = INT_MAX, maxX = -1, maxY = -1;
    for (int y = 0; y < height; ++y) {
        const auto* rowA = reinterpret_cast<const std::uint32_t*>(a + static_cast<size_t>(y) * strideA);
        const auto* rowB = reinterpret_cast<const std::uint32_t*>(b + static_cast<size_t>(y) * strideB);
        // A quick way past equal rows. It compares the undefined top bytes too, so a row may fail
        // here on those alone; the masked test on each pixel then finds nothing to count.
        if (std::memcmp(rowA, rowB, static_cast<size_t>(width) * 4) == 0)
            continue;
        for (int x = 0; x < width; ++x) {
            // The top byte of each pixel is undefined: the colours only.
            const std::uint32_t pa = rowA[x], pb = rowB[x];
            if (((pa ^ pb) & 0x00FFFFFFu) == 0)
                continue;
            // The pixel's difference is that of its worst channel, not a sum. For 0x102030 against
            // 0x10262C the channels differ by 0, 6 and 4, giving 6, which the default tolerance of
            // 8 lets pass. The casts to int come before the subtraction, as an unsigned one would
            // wrap below zero.
            int largest = 0;
            for (int shift = 0; shift < 24; shift += 8)
                largest = std::max(largest, std::abs(static_cast<int>((pa >> shift) & 0xFF) - static_cast<int>((pb >> shift) & 0xFF)));
            if (largest <= m_tolerance)
                continue;
            ++mismatch.pixels;
            mismatch.largest = std::max(mismatch.largest, largest);
            minX = std::min(minX, x), minY = std::min(minY, y), maxX = std::max(maxX, x), maxY = std::max(maxY, y);
        }
    }
    if (mismatch.pixels == 0)
        return std::nullopt;
    // The maxima are the last differing pixels themselves, hence the + 1: minX 10 and maxX 14 make
    // a width of 5.
    mismatch.box = { minX, minY, maxX + 1 - minX, maxY + 1 - minY };
    mismatch.drawn = copyOf(drawn, frame.scale());
    mismatch.whole = copyOf(whole, frame.scale());
    return mismatch;
}

std::optional<std::string> FrameCheck::misfittedScreen(const std::vector<std::shared_ptr<Window>>& windows, gfx::Size screen)
{
    const auto describe = [](const std::string& what, gfx::Size size, gfx::Size wanted) {
        std::ostringstream text;
        text << what << " is " << size.width << " x " << size.height << " in a screen of " << wanted.width << " x " << wanted.height;
        return text.str();
    };
    for (const auto& window : windows) {
        if (window->isHidden())
            continue;
        const gfx::Size size = window->bounds().size;
        // Tested before the transition check, so a window of the wrong size is reported even while
        // a presentation runs.
        if (size != screen)
            return describe("the window", size, screen);
        if (window->isTransitionInProgress())
            continue;
        // The screen the viewer sees: the top one in the window, when it fills it. Screens under it
        // may keep the size they had (covered while the device turned) or step back scaled, and a
        // screen presented in a way of its own (a custom presentation) places itself: neither is
        // judged.
        std::shared_ptr<ViewController> top;
        // Follows the chain of presented controllers from the root up. Each one that is loaded, in
        // this window and not hidden replaces the one before, so the last that qualifies is the
        // top.
        for (auto controller = window->rootViewController(); controller; controller = controller->presentedViewController()) {
            const auto view = controller->viewIfLoaded();
            if (view && view->window() == window.get() && !view->isHidden())
                top = controller;
        }
        const bool fills = top
            && (top == window->rootViewController() || top->modalPresentationStyle() == ModalPresentationStyle::FullScreen
                || top->modalPresentationStyle() == ModalPresentationStyle::OverFullScreen);
        // The view can be used without a null test: a controller becomes top only when its view is
        // loaded.
        if (fills && top->viewIfLoaded()->bounds().size != size)
            return describe(top->className(), top->viewIfLoaded()->bounds().size, size);
    }
    return std::nullopt;
}

} // namespace ui
