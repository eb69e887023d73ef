// The device's screen shown in a desktop window (SDL2): one window of the screen's size in points
// times the window's scale, showing the application's windows (back to front) as the view renderer
// draws them, and taking the mouse and keyboard through DisplayInput.
//
// The window's scale is the screen's own when the window fits the display's usable area (the
// desktop less its panels and the window's frame) at it, else the largest that fits: the picture
// keeps its shape and is drawn at that scale, the window is centred in the usable area, and the
// pointer's pixels map back to points by the same scale. Turning the device (the screen's bounds
// turning round) fits and centres the window again. A scale chosen by hand holds on any display.
//
// Frames are drawn only when something on screen changed, and only where it changed: a view or
// layer marks the part of the screen it showed and shows as it changes (Damage.h: its geometry,
// colours, alpha, hidden, subviews, a label's text, an image's picture, views in an animation, a
// playing video's next picture). A frame draws the shown windows again clipped to those parts and
// sends only them to the window; the frame kept from one frame to the next holds the rest, and
// contents that only scrolled are moved there as pixels (FrameCanvas.h). Work
// on the main run loop that changed nothing on screen (a player's clock ticking under a screen
// that covers it) draws nothing. Frame sources that are animating (a playing video) are asked
// before each frame, and frames come when their next picture is due. Frames are at least 1/60 s
// apart on the loop's clock, and the parts of a frame whose pixels are those already shown are not
// sent. An idle application draws nothing. While a video on screen paces the frames, other work shows with its
// next frame (a player's clock ticking at 60 Hz makes no frames of its own), but for input and
// animations in flight, which keep the display's rate.
//
// Window events come through the X connection: a watcher thread wakes the main loop when the
// connection has something to read, so that nothing polls while idle (other video drivers are
// polled at the frame rate). Closing the window calls the close handler; the display does not
// close itself.
//
// One display at a time; main thread only.
#pragma once

#include "platform/foundation/Error.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/DisplayInput.h"
#include "platform/ui/FrameCanvas.h"
#include "platform/ui/FrameCheck.h"
#include "platform/ui/FrameSource.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct SDL_Surface;

namespace ui {

inline constexpr std::string_view kScreenDisplayErrorDomain = "ScreenDisplay";

class ScreenDisplay {
public:
    static constexpr double kMaximumFrameRate = 60;
    // The longest a change of the views waits for a video's next frame, in seconds.
    static constexpr double kLongestPacedWait = 0.05;
    // The shortest time between a frame and the next one drawn for a video's picture, as a share
    // of the display's frame: a picture drawn late still leaves the next its own time.
    static constexpr double kPacedFrameShare = 0.5;

    // Opens the window, at `windowScale` pixels per point when given (> 0), else fitted to the
    // display; the error says why it cannot be (no display, typically).
    static fnd::Result<std::unique_ptr<ScreenDisplay>> open(std::string_view title, std::optional<double> windowScale = std::nullopt);
    ~ScreenDisplay();
    ScreenDisplay(const ScreenDisplay&) = delete;
    ScreenDisplay& operator=(const ScreenDisplay&) = delete;

    // The SDL video driver in use ("x11", "wayland", "dummy", ...).
    const std::string& driverName() const { return m_driver; }
    // The window's size in pixels, and its pixels per point.
    int pixelWidth() const { return m_pixelWidth; }
    int pixelHeight() const { return m_pixelHeight; }
    double windowScale() const { return m_scale; }
    // The window's place on the desktop: its top left corner and size, in the display's pixels.
    gfx::Rect windowFrame() const;
    // The size of the part of the desktop a window fits in (the display less its panels and the
    // window's frame), in pixels; nothing when the driver does not tell.
    std::optional<gfx::Size> usableSize() const;

    // Called on the main loop when the user closes the window.
    void setCloseHandler(std::function<void()> handler) { m_closeHandler = std::move(handler); }

    // Sources are held weakly; one that is gone is dropped. Sources announced to every display
    // (FrameSource::announce) take part as well.
    void addFrameSource(std::weak_ptr<FrameSource> source);

    // Handles the window events that have arrived (the watcher does this on its own).
    void pumpEvents();
    DisplayInput& input() { return m_input; }

    // Draws a frame now: lays out the shown windows and draws again, into the frame kept from one
    // frame to the next, only the parts of the screen that changes marked (Damage.h; all of it
    // the first time and after a change of size), then presents of those parts the rows that
    // differ from the ones shown. Nothing is drawn when nothing changed. Answers whether it
    // presented.
    bool drawFrame();
    // A copy of the picture the window shows (nothing before the first frame).
    std::shared_ptr<gfx::Image> presentedImage() const;
    // The rows of pixels the last presented frame sent: [first, end) around all its parts.
    std::pair<int, int> lastPresentedRows() const { return m_presentedRows; }
    uint64_t framesDrawn() const { return m_framesDrawn; }
    uint64_t framesPresented() const { return m_framesPresented; }

    // Checking the frames: after each frame (and after work on the loop that marked nothing, at
    // most every kCheckInterval, so that a change that marks nothing at all is found too) the
    // frame is compared with the shown windows drawn whole (FrameCheck); `mismatched` hears of each
    // one that differs, with the number of the frame. Costs a whole render at each check: for
    // tests and runs that look for frames left stale. Nothing turns it off.
    static constexpr double kCheckInterval = 0.1;
    void checkFrames(int tolerance, std::function<void(uint64_t frame, const FrameCheck::Mismatch&)> mismatched);
    uint64_t framesChecked() const { return m_framesChecked; }
    // With the frames checked, each frame's layout too (FrameCheck::misfittedScreen): `misfitted`
    // hears of a screen whose view does not fit the window, once for each new fault.
    void checkScreenSizes(std::function<void(uint64_t frame, const std::string& fault)> misfitted);

private:
    struct Shared;
    class EventWatcher;

    ScreenDisplay(void* window, std::string driver, std::optional<double> chosenScale);
    void handleEvent(const void* event);
    void loopDidWork();
    // Something on screen changed: a frame, with a video's next picture when that comes soon.
    void changeArrived();
    // A frame at the display's rate, not before `notBefore`; one already coming later than that
    // rate allows comes sooner.
    void scheduleFrame(fnd::TimePoint notBefore = {});
    void frameDue();
    // The earliest time an animating source changes; nothing when none is animating.
    std::optional<fnd::TimePoint> nextAnimatedChange();
    // Animations in flight, and motions run by timers at the display's rate.
    static bool motionAtDisplayRate();
    std::vector<std::shared_ptr<FrameSource>> liveSources();
    using PixelRect = FrameCanvas::PixelRect;
    // The rows of a drawn rectangle that differ from the ones shown; nothing when none does.
    std::optional<PixelRect> changedPart(const PixelRect& rect) const;
    // The window's pixels when they can be compared with the canvas row for row, else nothing.
    SDL_Surface* shownPixels() const;
    void present(const std::vector<PixelRect>& rects);
    // Presents the parts drawn whose pixels changed; answers whether any did.
    bool presentDrawn(const std::vector<PixelRect>& drawn);
    void checkDue();
    void fitWindowToScreen();

    void* m_window; // SDL_Window
    std::string m_driver;
    std::optional<double> m_chosenScale;
    double m_scale = 1;
    gfx::Size m_fittedPoints; // the screen's size the window was last fitted to
    int m_pixelWidth = 0;
    int m_pixelHeight = 0;
    DisplayInput m_input;
    unsigned m_shiftKeys = 0; // the shift keys held, as the window's key events tell: 1 left, 2 right
    std::function<void()> m_closeHandler;
    bool m_closeReported = false;
    std::vector<std::weak_ptr<FrameSource>> m_sources;
    std::shared_ptr<Shared> m_shared; // what the loop's tasks and the watcher reach the display through
    std::unique_ptr<EventWatcher> m_watcher;
    std::shared_ptr<fnd::DelayedCall> m_frameCall;
    fnd::TimePoint m_frameCallDue {};
    bool m_framePaced = false; // the frame coming waits for a source's next change
    std::shared_ptr<fnd::DelayedCall> m_pollCall;
    std::shared_ptr<std::function<void()>> m_pollTask;
    fnd::TimePoint m_lastFrame {};
    bool m_drewAny = false;
    bool m_preparing = false; // a frame reads its changes
    uint64_t m_workAfterFrame = UINT64_MAX;
    FrameCanvas m_frame; // the frame being drawn
    bool m_shownValid = false; // the window's pixels hold a frame of the canvas's size
    bool m_drawnInWindow = false; // the canvas is the window's own pixels
    std::pair<int, int> m_presentedRows {};
    uint64_t m_framesDrawn = 0;
    uint64_t m_framesPresented = 0;
    std::optional<FrameCheck> m_check;
    std::function<void(uint64_t, const FrameCheck::Mismatch&)> m_mismatched;
    std::function<void(uint64_t, const std::string&)> m_misfitted;
    std::optional<std::string> m_lastMisfit;
    std::shared_ptr<fnd::DelayedCall> m_checkCall;
    fnd::TimePoint m_lastCheck {};
    uint64_t m_framesChecked = 0;
};

} // namespace ui
