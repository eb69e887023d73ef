// A check of the frames drawn from the damage (FrameCanvas): the same windows drawn whole, apart,
// and compared pixel for pixel with the frame. A frame that differs by more than `tolerance` levels
// of 255 in a colour channel anywhere misses a change some view or layer did not mark (or marked
// too small); drawing clipped and drawing whole round alike, so a frame kept right differs by at
// most a level or two where a blur or a shadow reads past the clip.
//
// Costs a whole render of the screen at each check: for tests and runs that look for such faults
// (the runner's --check-frames), not for the viewer. Main thread only.
#pragma once

#include "platform/graphics/Image.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/FrameCanvas.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class Window;

class FrameCheck {
public:
    // Differences up to this many levels in a channel are rounding, not a fault.
    static constexpr int kDefaultTolerance = 8;

    explicit FrameCheck(int tolerance = kDefaultTolerance) : m_tolerance(tolerance) {}

    struct Mismatch {
        int pixels = 0; // how many differ by more than the tolerance
        int largest = 0; // the largest difference in a channel, in levels of 255
        FrameCanvas::PixelRect box {}; // around them all
        std::shared_ptr<gfx::Image> drawn; // the frame as drawn
        std::shared_ptr<gfx::Image> whole; // the windows drawn whole

        // "N pixels (x0, y0) to (x1, y1), up to L levels"
        std::string description() const;
    };

    // Compares `frame` (after a draw) with `windows` drawn whole at its size and scale: nothing when
    // they agree within the tolerance.
    std::optional<Mismatch> check(const FrameCanvas& frame, const std::vector<std::shared_ptr<Window>>& windows);

    int tolerance() const { return m_tolerance; }

    // The companion of the pixel check, for what draws right but is laid out wrong: a shown window
    // whose size is not the screen's, or the screen the viewer sees in it (the top one filling it:
    // the window's root view controller, or one presented full screen over it) whose view's bounds
    // are not the window's size, as a landscape layout left in a portrait screen. "CLASS is W x H in a screen of W x H" for the first such
    // view; nothing while all fit, or while a presentation or dismissal moves the views.
    static std::optional<std::string> misfittedScreen(const std::vector<std::shared_ptr<Window>>& windows, gfx::Size screen);

private:
    int m_tolerance;
    FrameCanvas m_whole;
};

} // namespace ui
