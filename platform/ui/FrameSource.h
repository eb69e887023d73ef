// What takes part in the frames a display draws beyond the view tree: a playing video's layer. The
// display asks every source before each frame; while any source is animating, frames keep coming
// at the display's rate even when no view changed. (A player's sound goes to an AudioOutput.)
//
// A source is added to a display, or announces itself once to every display there is or will be
// (a player layer does, as it cannot know the display). Both are held weakly. Main thread only.
#pragma once

#include "platform/foundation/Clock.h"

#include <memory>
#include <vector>

namespace ui {

class FrameSource {
public:
    virtual ~FrameSource() = default;
    // Whether the picture changes by itself now (a video playing).
    virtual bool isAnimating() const = 0;
    // Called on the main run loop just before a frame is drawn, with the time the frame shows: the
    // source brings its layer to that moment (the video frame at the playhead).
    virtual void prepareFrame(fnd::TimePoint when) = 0;

    // Makes the source known to every display.
    static void announce(std::weak_ptr<FrameSource> source);
    // The sources announced and still alive (those gone are dropped here).
    static std::vector<std::shared_ptr<FrameSource>> announcedSources();
};

} // namespace ui
