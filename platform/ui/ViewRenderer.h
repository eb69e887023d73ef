// Draws view trees with the graphics layer, the way the compositor would show them: for each view,
// back to front, its layer's shadow, background colour (with corner radius), its own content (a
// label's text, an image view's image, a control's stock drawing), its added layers (gradients,
// shapes, plain layers), its subviews, what goes over them (a table row's separator and stock
// accessory), then its border; alpha and shadow apply to the view with everything in it, clipping to
// bounds (rounded when the corner radius is set) and shape-layer masks clip the content, a
// gradient-layer mask lets it through by its colours' alpha, hidden views and views at alpha 0 draw
// nothing, and transforms turn and scale what they hold. A view in a view animation is drawn as it
// shows at the moment (its presentation values).
//
// The kinds with a drawing of their own: labels; image views; text fields (border style, text or
// placeholder, bullets for secure entry) and text views; activity indicators (a still frame of the
// spinner while animating); progress views (track and progress tints); switches (track and thumb by
// state); page controls (a dot a page); web views (white when opaque) and the pages they show
// (WebPageView, drawn within the clip). Buttons, cells and alerts are made of such views and draw through
// them: a button's title label and image views show its current state's values.
//
// The snapshots of the runner and the tests come from here: a window (or any view) becomes an image
// or PNG at the device's scale.
//
// Not drawn: a shape layer's partial stroke (strokeStart/strokeEnd other than 0 and 1 strokes the
// whole path), masks other than shape and gradient layers (they clip to the mask layer's rounded
// frame), a label's font shrinking to fit its width when the label has attributed text or more than
// one line (a single line of plain text shrinks).
#pragma once

#include "platform/foundation/Error.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class Layer;
class View;
class Window;

class ViewRenderer {
public:
    // Draws a view and its subtree into a context whose user space is the view's superview's space
    // (the view's frame and transform place it).
    static void drawView(const View& view, gfx::Context& context);

    // An image of a view's bounds with everything in it, its own place and transform left out, at a
    // scale (0: the main screen's).
    static std::shared_ptr<gfx::Image> imageOfView(const View& view, double scale = 0);
    // The PNG of a view (a window, typically) at a scale (0: the main screen's).
    static fnd::Result<std::string> renderPNG(const View& view, double scale = 0);
    static fnd::Result<std::size_t> writePNGToFile(const View& view, const std::filesystem::path& path, double scale = 0);
    // Whether the view as it shows now paints over all of `rect` (in its superview's space; a
    // window's is the screen) with opaque colour, itself or through its subviews together.
    static bool coversWithOpaqueColour(const View& view, const gfx::Rect& rect);
    // Whether views together (in one superview) paint over all of `rect`, each by the largest part
    // it covers, a few levels deep: the renderer's own test of what it leaves out.
    static bool coverWithOpaqueColour(const std::vector<const View*>& views, const gfx::Rect& rect);
    // The parts of its superview's space the view paints with opaque colour (its opaque background,
    // its still opaque picture, else its subviews' parts, some levels deep), and what of `rect` is
    // left once they are taken out (rectangles that do not overlap; none when they hold all of it).
    static std::vector<gfx::Rect> opaqueParts(const View& view);
    static std::vector<gfx::Rect> partLeftUncovered(const std::vector<gfx::Rect>& parts, const gfx::Rect& rect);

    // Where a layer shows with all it holds (shadows, and what a label, an image view or a shape
    // layer draws beyond its bounds) as it shows now, in screen points; nothing when it shows
    // nowhere (hidden, or in no window), an empty rectangle when a clipping layer above it cuts it off.
    static std::optional<gfx::Rect> screenExtent(const Layer& layer);
    // Whether the layer's view tree is in a window.
    static bool isInWindow(const Layer& layer);
    // Where the contents of a layer (its sublayers, subviews and drawing, which its bounds' origin
    // moves: a scroll view's) can be moved on the screen as pixels: the part of the screen they
    // show in, in screen points, when all that shows there is them over one colour and what is
    // drawn over them. That is a layer that clips to its square bounds, with no shadow, border or
    // mask, whole opacity, upright and unscaled as all above it, nothing in a view animation; under
    // it its own opaque background, or the opaque background of a view above it with nothing else
    // drawn under it there, or nothing (the screen's black). The parts of the screen that what is
    // drawn over them shows in are appended to `over`. The windows drawn are `windows` (back to
    // front), the application's when not given. Nothing when they cannot be moved.
    static std::optional<gfx::Rect> scrollingArea(const Layer& layer, std::vector<gfx::Rect>* over = nullptr,
        const std::vector<std::shared_ptr<Window>>* windows = nullptr);
    // Where the blurs among a layer's contents (shadows, backdrop blurs) read and draw, in screen
    // points, as they show now, cut only by the clipping layers among the contents. A blur blurs
    // what the clips around it let through: contents moved across the edge of a scrolling area (or
    // the screen's) show it otherwise than their moved pixels do.
    static std::vector<gfx::Rect> blursAmongContents(const Layer& layer);

    // While one lives, drawing leaves out the views and layers that show nowhere within the clip
    // (the display's frames, clipped to what changed; snapshots draw everything).
    class OnlyWithinClip {
    public:
        // The rectangles the clip is made of, in the drawing's base space (the target's points),
        // when known, and the target's whole area in that space (a blur reads and draws nothing
        // beyond it, so its reach there is no cut).
        explicit OnlyWithinClip(std::vector<gfx::Rect> clipRects = {}, std::optional<gfx::Rect> target = std::nullopt);
        ~OnlyWithinClip();
        OnlyWithinClip(const OnlyWithinClip&) = delete;
        OnlyWithinClip& operator=(const OnlyWithinClip&) = delete;
        // The backdrop blurs drawn so far whose backdrop the clip cut, with what they read around
        // them, in the drawing's base space (the target's points): to be exact they need all of
        // that drawn again.
        std::vector<gfx::Rect> cutBlurs() const;

    private:
        bool m_was;
    };

private:
    static void drawLayerContents(const View* view, const Layer& layer, gfx::Context& context);
    static void drawSublayer(const Layer& layer, gfx::Context& context);
    static void drawViewContent(const View& view, gfx::Context& context);
    // Drawn over the subviews: a table row's separator and stock accessory.
    static void drawViewOverlay(const View& view, gfx::Context& context);
};

} // namespace ui
