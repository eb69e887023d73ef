// What of the screen has to be drawn again: the parts of it that a change of a view or layer
// touched since the display last drew. A change marks the layer (setNeedsDisplay: a setter of a
// value that shows, a view added, removed or moved in its superview, a label's text, an image
// view's picture, a video's next picture); the part of the screen the layer showed before its first
// change is damaged at once, and the part it shows after its changes when the damage is taken, so
// that a view that moves is drawn again where it was and where it is. Views in a view animation
// and image views playing their frames are damaged where they were and where they are at each
// frame while they move.
//
// Nothing is kept unless a display tracks the damage (a run without a window pays nothing). Places
// are in screen points, as the renderer places the windows. Main thread only.
#pragma once

#include "platform/graphics/Geometry.h"

#include <functional>
#include <memory>
#include <vector>

namespace ui {

class Layer;
class View;
class Window;

namespace damage_detail {
inline bool tracking = false;
}

class Damage {
public:
    // On while a display draws from the damage; turning it on or off forgets what was kept.
    static void setTracking(bool tracking);
    static bool isTracking() { return damage_detail::tracking; }
    // Called once after the first damage that came since the damage was last taken (the display
    // asks for a frame).
    static void setObserver(std::function<void()> observer);

    // A layer (with all it holds) is about to change how it shows.
    static void layerWillChange(const Layer& layer);
    // The same, for a layer whose picture changes as a whole (a video's next picture): where it
    // shows is sent to the screen whole, without looking for rows that stayed as they were
    // (Frame::replaced).
    static void layerWillBeReplaced(const Layer& layer);
    // A layer's bounds' origin is about to move what it holds within it (a scroll view's offset):
    // when what it holds can be moved as pixels (ViewRenderer::scrollingArea) and its place on the
    // screen stays, the damage says so (Frame::scrolls), with what is drawn over it; else it is
    // damaged as a change, where it showed and where it shows.
    static void layerWillScroll(const Layer& layer);
    // A part of the screen, in points.
    static void addRect(const gfx::Rect& rect);
    // An image view that plays its frames: damaged at each frame until it stops.
    static void addPlayingView(std::weak_ptr<View> view);

    // Whether something moves by itself at each frame (a view animation, frames played).
    static bool hasMotion();
    // Whether nothing is damaged and nothing moves.
    static bool isClean();
    // Contents moved within a part of the screen (screen points) from one origin of their layer's
    // bounds to another: their pixels, moved by as much, show them at the new one.
    struct Scroll {
        gfx::Rect area;
        gfx::Point from;
        gfx::Point to;
        std::vector<gfx::Rect> blurs; // where the blurs among the contents reach, at `to` (ViewRenderer::blursAmongContents)
    };
    struct Frame {
        std::vector<gfx::Rect> rects;
        std::vector<Scroll> scrolls; // in separate parts of the screen
        std::vector<gfx::Rect> replaced; // parts of `rects` whose picture changes as a whole
    };
    // The damage since the last take, as rectangles in screen points (a view animation's and
    // a playing view's frame included) and contents to move; empty when nothing changed. The
    // rectangles are the places to draw again once the contents are moved, but for those of
    // them that lay over the contents before they moved (see FrameCanvas). The windows drawn are
    // `windows` (back to front), the application's when not given.
    static Frame take(const std::vector<std::shared_ptr<Window>>* windows = nullptr);
    // Rectangles that overlap joined into one, and at most a few in all.
    static std::vector<gfx::Rect> joined(std::vector<gfx::Rect> rects);
};

} // namespace ui
