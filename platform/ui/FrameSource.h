// What takes part in the frames a display draws beyond the view tree: a playing video's layer. The
// display asks every source before each frame; while any source is animating, frames keep coming
// even when no view changed: when the sources say their pictures change, else at the display's
// rate. (A player's sound goes to an AudioOutput.)
//
// A source is added to a display, or announces itself once to every display there is or will be
// (a player layer does, as it cannot know the display). Both are held weakly. Main thread only.
#pragma once

#include "platform/foundation/Clock.h"

#include <memory>
#include <optional>
#include <vector>

namespace ui {

class FrameSource {
public:
    virtual ~FrameSource() = default;
    // Whether the picture changes by itself now (a video playing).
    virtual bool isAnimating() const = 0;
    // While animating: when the picture next changes (a video's next frame), on the main run loop's
    // clock; nothing when the source cannot tell (a frame at the display's rate then).
    virtual std::optional<fnd::TimePoint> nextChange() const { return std::nullopt; }
    // Called on the main run loop just before a frame is drawn, with the time the frame shows: the
    // source brings its layer to that moment (the video frame at the playhead).
    virtual void prepareFrame(fnd::TimePoint when) = 0;

    // Makes the source known to every display.
    static void announce(std::weak_ptr<FrameSource> source);
    // The sources announced and still alive (those gone are dropped here).
    static std::vector<std::shared_ptr<FrameSource>> announcedSources();
};

// Held while a motion driven by a timer at the display's rate runs (a scroll view coasting, a
// table's rows moving): a display keeps its own rate for it even while a video paces its frames.
class DisplayRateMotion {
public:
    DisplayRateMotion();
    ~DisplayRateMotion();
    DisplayRateMotion(const DisplayRateMotion&) = delete;
    DisplayRateMotion& operator=(const DisplayRateMotion&) = delete;

    static bool anyRunning();
};

} // namespace ui
