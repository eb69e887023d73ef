// The device's screen shown in a desktop window (SDL2): one window of the screen's size in points
// times its scale, showing the application's windows (back to front) as the view renderer draws
// them, and taking the mouse and keyboard through DisplayInput.
//
// Frames are drawn only after something may have changed: a turn of the main run loop that ran
// work (a view, layer or text changed, an animation step, an event), or a frame source that is
// animating (a playing video). Frames are at least 1/60 s apart on the loop's clock, and a frame
// whose pixels are those already shown is not presented. An idle application draws nothing.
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
#include "platform/ui/FrameSource.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

inline constexpr std::string_view kScreenDisplayErrorDomain = "ScreenDisplay";

class ScreenDisplay {
public:
    static constexpr double kMaximumFrameRate = 60;

    // Opens the window; the error says why it cannot be (no display, typically).
    static fnd::Result<std::unique_ptr<ScreenDisplay>> open(std::string_view title);
    ~ScreenDisplay();
    ScreenDisplay(const ScreenDisplay&) = delete;
    ScreenDisplay& operator=(const ScreenDisplay&) = delete;

    // The SDL video driver in use ("x11", "wayland", "dummy", ...).
    const std::string& driverName() const { return m_driver; }
    // The window's size in pixels.
    int pixelWidth() const { return m_pixelWidth; }
    int pixelHeight() const { return m_pixelHeight; }

    // Called on the main loop when the user closes the window.
    void setCloseHandler(std::function<void()> handler) { m_closeHandler = std::move(handler); }

    // Sources are held weakly; one that is gone is dropped. Sources announced to every display
    // (FrameSource::announce) take part as well.
    void addFrameSource(std::weak_ptr<FrameSource> source);

    // Handles the window events that have arrived (the watcher does this on its own).
    void pumpEvents();
    DisplayInput& input() { return m_input; }

    // Draws a frame now: lays out and renders the shown windows, and presents the picture when it
    // differs from the one shown. Answers whether it presented.
    bool drawFrame();
    // The picture last presented (nothing before the first frame).
    std::shared_ptr<gfx::Image> presentedImage() const { return m_presented; }
    uint64_t framesDrawn() const { return m_framesDrawn; }
    uint64_t framesPresented() const { return m_framesPresented; }

private:
    struct Shared;
    class EventWatcher;

    ScreenDisplay(void* window, std::string driver, double scale);
    void handleEvent(const void* event);
    void loopDidWork();
    void scheduleFrame();
    void frameDue();
    bool anySourceAnimating();
    std::vector<std::shared_ptr<FrameSource>> liveSources();
    std::shared_ptr<gfx::Image> render();
    void present(const gfx::Image& image);
    void fitWindowToScreen();

    void* m_window; // SDL_Window
    std::string m_driver;
    double m_scale;
    int m_pixelWidth = 0;
    int m_pixelHeight = 0;
    DisplayInput m_input;
    std::function<void()> m_closeHandler;
    bool m_closeReported = false;
    std::vector<std::weak_ptr<FrameSource>> m_sources;
    std::shared_ptr<Shared> m_shared; // what the loop's tasks and the watcher reach the display through
    std::unique_ptr<EventWatcher> m_watcher;
    std::shared_ptr<fnd::DelayedCall> m_frameCall;
    std::shared_ptr<fnd::DelayedCall> m_pollCall;
    std::shared_ptr<std::function<void()>> m_pollTask;
    fnd::TimePoint m_lastFrame {};
    bool m_drewAny = false;
    uint64_t m_workAfterFrame = UINT64_MAX;
    std::shared_ptr<gfx::Image> m_presented;
    uint64_t m_framesDrawn = 0;
    uint64_t m_framesPresented = 0;
};

} // namespace ui
