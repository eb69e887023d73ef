#include "platform/ui/ScreenDisplay.h"

#include "platform/foundation/RunLoopWork.h"
#include "platform/foundation/WorkQueue.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/PixelMemory.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/Damage.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <cairo.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace ui {

namespace {

fnd::Error displayError(int code, const std::string& message)
{
    return fnd::Error::withDescription(kScreenDisplayErrorDomain, code, message);
}

SDL_Window* sdlWindow(void* window) { return static_cast<SDL_Window*>(window); }

// The window's size in pixels for a screen of `points` at `scale`: the drawing's own size.
std::pair<int, int> windowPixelSize(gfx::Size points, double scale)
{
    return { std::max(1, static_cast<int>(std::ceil(points.width * scale - 1e-9))), std::max(1, static_cast<int>(std::ceil(points.height * scale - 1e-9))) };
}

// The part of the desktop a window may take on the display showing `window`: the display less its
// panels, less the window manager's frame around the window (when it tells). Nothing when the
// driver knows no display.
std::optional<SDL_Rect> usableArea(SDL_Window* window)
{
    int display = SDL_GetWindowDisplayIndex(window);
    SDL_Rect area;
    if (SDL_GetDisplayUsableBounds(std::max(display, 0), &area) != 0 || area.w <= 0 || area.h <= 0)
        return std::nullopt;
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) == 0)
        area = { area.x + left, area.y + top, std::max(1, area.w - left - right), std::max(1, area.h - top - bottom) };
    return area;
}

// The window's scale: the one chosen by hand, else the screen's own when the window fits the
// usable area at it, else the largest that fits (rounded down to a hundredth).
double fittedScale(gfx::Size points, double screenScale, std::optional<double> chosen, const std::optional<SDL_Rect>& area)
{
    if (chosen)
        return *chosen;
    if (!area || points.width <= 0 || points.height <= 0)
        return screenScale;
    const double fits = std::min(area->w / points.width, area->h / points.height);
    return fits >= screenScale ? screenScale : std::max(0.01, std::floor(fits * 100) / 100);
}

// Input reaches the screens; the window being shown, moved, uncovered or passed over does not.
bool mayChangeTheScreen(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_MOUSEMOTION:
        return (event.motion.state & SDL_BUTTON_LMASK) != 0;
    case SDL_WINDOWEVENT:
        return event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || event.window.event == SDL_WINDOWEVENT_FOCUS_LOST
            || event.window.event == SDL_WINDOWEVENT_CLOSE;
    case SDL_QUIT:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
    case SDL_TEXTINPUT:
    case SDL_KEYDOWN:
        return true;
    default:
        return false;
    }
}

} // namespace

// What the loop's tasks and the event watcher reach the display through: cleared when it goes.
struct ScreenDisplay::Shared {
    ScreenDisplay* display = nullptr;
    std::mutex mutex;
    std::condition_variable drained;
    bool pumpPosted = false;
    bool stopping = false;
};

// Waits on the X connection and asks the main loop to handle what arrived, one request at a time.
class ScreenDisplay::EventWatcher {
public:
    EventWatcher(int connection, std::shared_ptr<Shared> shared)
        : m_shared(std::move(shared))
    {
        if (pipe(m_stop) != 0)
            m_stop[0] = m_stop[1] = -1;
        m_thread = std::thread([this, connection] { watch(connection); });
    }

    ~EventWatcher()
    {
        {
            std::lock_guard lock(m_shared->mutex);
            m_shared->stopping = true;
        }
        m_shared->drained.notify_all();
        if (m_stop[1] >= 0) {
            char byte = 0;
            [[maybe_unused]] auto written = write(m_stop[1], &byte, 1);
        }
        m_thread.join();
        for (int descriptor : m_stop) {
            if (descriptor >= 0)
                close(descriptor);
        }
    }

private:
    void watch(int connection)
    {
        for (;;) {
            pollfd descriptors[2] = { { connection, POLLIN, 0 }, { m_stop[0], POLLIN, 0 } };
            int ready = poll(descriptors, m_stop[0] >= 0 ? 2 : 1, -1);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0 || descriptors[1].revents != 0 || (descriptors[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
                return;
            {
                std::lock_guard lock(m_shared->mutex);
                if (m_shared->stopping)
                    return;
                m_shared->pumpPosted = true;
            }
            fnd::RunLoop::main().post([shared = m_shared] {
                if (shared->display)
                    shared->display->pumpEvents();
                {
                    std::lock_guard lock(shared->mutex);
                    shared->pumpPosted = false;
                }
                shared->drained.notify_all();
            });
            std::unique_lock lock(m_shared->mutex);
            m_shared->drained.wait(lock, [&] { return !m_shared->pumpPosted || m_shared->stopping; });
            if (m_shared->stopping)
                return;
        }
    }

    std::shared_ptr<Shared> m_shared;
    int m_stop[2] = { -1, -1 };
    std::thread m_thread;
};

fnd::Result<std::unique_ptr<ScreenDisplay>> ScreenDisplay::open(std::string_view title, std::optional<double> windowScale)
{
    // The run's own signal handling stays: Ctrl-C ends the program, not just the window.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // The pixels go straight to the window (shared memory on X); through a GL renderer they would
    // take a software GL's long way round where there is no GPU (a virtual X server).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // A desktop's display only: left to itself SDL would fall back to a window nobody sees. The
    // user's own SDL_VIDEODRIVER still holds (the tests' dummy driver).
    if (!std::getenv("SDL_VIDEODRIVER")) {
        std::string drivers;
        if (std::getenv("DISPLAY"))
            drivers = "x11";
        if (std::getenv("WAYLAND_DISPLAY"))
            drivers += drivers.empty() ? "wayland" : ",wayland";
        if (drivers.empty())
            return displayError(1, "no display: neither DISPLAY nor WAYLAND_DISPLAY is set");
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return displayError(1, std::string("no display: ") + SDL_GetError());
    if (windowScale && !(*windowScale > 0))
        windowScale.reset();
    // Made at the size it will have, so that it never shows larger than the desktop for a moment.
    const gfx::Size points = Screen::mainScreen().bounds().size;
    std::optional<SDL_Rect> area;
    if (SDL_Rect bounds; SDL_GetDisplayUsableBounds(0, &bounds) == 0 && bounds.w > 0 && bounds.h > 0)
        area = bounds;
    auto [width, height] = windowPixelSize(points, fittedScale(points, Screen::mainScreen().scale(), windowScale, area));
    SDL_Window* window = SDL_CreateWindow(std::string(title).c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_SHOWN);
    if (!window) {
        std::string reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return displayError(2, "cannot open a window: " + reason);
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    return std::unique_ptr<ScreenDisplay>(new ScreenDisplay(window, driver ? driver : "", windowScale));
}

ScreenDisplay::ScreenDisplay(void* window, std::string driver, std::optional<double> chosenScale)
    : m_window(window), m_driver(std::move(driver)), m_chosenScale(chosenScale), m_input(1), m_shared(std::make_shared<Shared>())
{
    m_shared->display = this;
    fitWindowToScreen();
    auto& loop = fnd::RunLoop::main();
    fnd::setMainRunLoopWorkObserver([shared = m_shared] {
        if (shared->display)
            shared->display->loopDidWork();
    });
    Damage::setTracking(true);
    Damage::setObserver([shared = m_shared] {
        if (shared->display)
            shared->display->changeArrived();
    });
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(sdlWindow(m_window), &info) && info.subsystem == SDL_SYSWM_X11) {
        m_watcher = std::make_unique<EventWatcher>(ConnectionNumber(info.info.x11.display), m_shared);
    } else {
        // No connection to wait on: look for events at the frame rate.
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [shared = m_shared, weakPoll = std::weak_ptr(poll)] {
            auto* display = shared->display;
            auto again = weakPoll.lock();
            if (!display || !again)
                return;
            display->pumpEvents();
            display->m_pollCall = fnd::RunLoop::main().postAfter(fnd::fromSeconds(1 / kMaximumFrameRate), *again);
        };
        m_pollTask = poll;
        m_pollCall = loop.postAfter(fnd::fromSeconds(1 / kMaximumFrameRate), *poll);
    }
    SDL_StartTextInput();
    scheduleFrame();
}

ScreenDisplay::~ScreenDisplay()
{
    m_shared->display = nullptr;
    fnd::setMainRunLoopWorkObserver({});
    Damage::setObserver({});
    Damage::setTracking(false);
    if (m_frameCall)
        m_frameCall->cancel();
    if (m_pollCall)
        m_pollCall->cancel();
    if (m_checkCall)
        m_checkCall->cancel();
    m_watcher.reset();
    SDL_StopTextInput();
    SDL_DestroyWindow(sdlWindow(m_window));
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void ScreenDisplay::addFrameSource(std::weak_ptr<FrameSource> source)
{
    m_sources.push_back(std::move(source));
    scheduleFrame();
}

std::vector<std::shared_ptr<FrameSource>> ScreenDisplay::liveSources()
{
    std::erase_if(m_sources, [](const auto& source) { return source.expired(); });
    auto sources = FrameSource::announcedSources();
    for (const auto& weak : m_sources) {
        if (auto source = weak.lock())
            sources.push_back(std::move(source));
    }
    return sources;
}

std::optional<fnd::TimePoint> ScreenDisplay::nextAnimatedChange()
{
    std::optional<fnd::TimePoint> next;
    for (const auto& source : liveSources()) {
        if (!source->isAnimating())
            continue;
        const auto at = source->nextChange().value_or(fnd::TimePoint {});
        next = next ? std::min(*next, at) : at;
    }
    return next;
}

void ScreenDisplay::pumpEvents()
{
    // A turn that only brought events without effect (the pointer passing over) needs no frame.
    const bool upToDate = fnd::mainRunLoopWorkCount() == m_workAfterFrame + 1 || fnd::mainRunLoopWorkCount() == m_workAfterFrame;
    bool changes = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        changes = changes || mayChangeTheScreen(event);
        handleEvent(&event);
    }
    if (upToDate && !changes)
        m_workAfterFrame = fnd::mainRunLoopWorkCount();
    else if (changes)
        scheduleFrame(); // input shows at once, not with a video's next frame
}

void ScreenDisplay::handleEvent(const void* raw)
{
    const auto& event = *static_cast<const SDL_Event*>(raw);
    auto point = [](int x, int y) { return gfx::Point { static_cast<double>(x), static_cast<double>(y) }; };
    switch (event.type) {
    case SDL_QUIT:
        if (!m_closeReported && m_closeHandler) {
            m_closeReported = true;
            m_closeHandler();
        }
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE && !m_closeReported && m_closeHandler) {
            m_closeReported = true;
            m_closeHandler();
        } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
            m_input.focusChanged(true);
        } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            m_shiftKeys = 0; // released elsewhere, as far as the window knows
            m_input.focusChanged(false);
        } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED && m_shownValid) {
            SDL_UpdateWindowSurface(sdlWindow(m_window));
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT)
            m_input.buttonPressed(point(event.button.x, event.button.y));
        break;
    case SDL_MOUSEMOTION:
        if (event.motion.state & SDL_BUTTON_LMASK)
            m_input.pointerMoved(point(event.motion.x, event.motion.y));
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT)
            m_input.buttonReleased(point(event.button.x, event.button.y));
        break;
    case SDL_MOUSEWHEEL: {
        // Where the pointer was when the wheel turned.
#if SDL_VERSION_ATLEAST(2, 26, 0)
        const int x = event.wheel.mouseX, y = event.wheel.mouseY;
#else
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
#endif
        double flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
        // Shift with the wheel scrolls across, as on a desktop.
        const bool sideways = m_shiftKeys != 0 || (SDL_GetModState() & KMOD_SHIFT) != 0;
        m_input.wheel(point(x, y), flip * event.wheel.preciseX, flip * event.wheel.preciseY, sideways);
        break;
    }
    case SDL_TEXTINPUT:
        m_input.textTyped(event.text.text);
        break;
    case SDL_KEYUP:
        if (event.key.keysym.sym == SDLK_LSHIFT || event.key.keysym.sym == SDLK_RSHIFT)
            m_shiftKeys &= ~(event.key.keysym.sym == SDLK_LSHIFT ? 1u : 2u);
        break;
    case SDL_KEYDOWN:
        if (event.key.keysym.sym == SDLK_LSHIFT || event.key.keysym.sym == SDLK_RSHIFT)
            m_shiftKeys |= event.key.keysym.sym == SDLK_LSHIFT ? 1u : 2u;
        else if (event.key.keysym.sym == SDLK_BACKSPACE)
            m_input.keyPressed(DisplayKey::Backspace);
        else if (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER)
            m_input.keyPressed(DisplayKey::Return);
        break;
    default:
        break;
    }
}

bool ScreenDisplay::motionAtDisplayRate()
{
    return DisplayRateMotion::anyRunning() || ViewAnimation::anyAnimating() || AnimationEngine::shared().animationCount() > 0;
}

void ScreenDisplay::loopDidWork()
{
    // Work that changed nothing on screen draws nothing (a player's clock ticking under a screen
    // that covers it).
    if (fnd::mainRunLoopWorkCount() == m_workAfterFrame)
        return;
    // The device turned: the window fits the screen again, drawn whole.
    if (Screen::mainScreen().bounds().size != m_fittedPoints)
        Damage::addRect(Screen::mainScreen().bounds());
    if (Damage::isClean()) {
        // A video that began to play asks for its frames.
        if (!m_frameCall || m_frameCall->isCancelled()) {
            if (auto next = nextAnimatedChange())
                scheduleFrame(*next);
        }
        // Checking: work that marked nothing may still have changed what the windows show.
        if (m_check && (!m_frameCall || m_frameCall->isCancelled()) && (!m_checkCall || m_checkCall->isCancelled())) {
            auto& loop = fnd::RunLoop::main();
            m_checkCall = loop.postAt(std::max(loop.now(), m_lastCheck + fnd::fromSeconds(kCheckInterval)), [shared = m_shared] {
                if (shared->display)
                    shared->display->checkDue();
            });
        }
        return;
    }
    changeArrived();
}

void ScreenDisplay::changeArrived()
{
    if (m_preparing)
        return; // drawn in the frame being prepared
    // Shown with the video's next frame, when that comes soon (a slide show's next picture may be
    // seconds away).
    if (m_framePaced && m_frameCall && !m_frameCall->isCancelled() && !motionAtDisplayRate()
        && m_frameCallDue - fnd::RunLoop::main().now() <= fnd::fromSeconds(kLongestPacedWait))
        return;
    scheduleFrame();
}

void ScreenDisplay::scheduleFrame(fnd::TimePoint notBefore)
{
    auto& loop = fnd::RunLoop::main();
    auto due = std::max(loop.now(), notBefore);
    // A frame for a video's next picture keeps the picture's own time: frames drawn a little late
    // (timers fire late, drawing takes its time) would otherwise each push the next one back, until
    // the lag reached a picture's length and a picture was left out (a 60 frames a second stream
    // lost one every second or two). Only frames for anything else keep to the display's rate.
    const bool forPicture = notBefore > loop.now();
    if (m_drewAny)
        due = std::max(due, m_lastFrame + fnd::fromSeconds((forPicture ? kPacedFrameShare : 1) / kMaximumFrameRate));
    if (m_frameCall && !m_frameCall->isCancelled()) {
        if (m_frameCallDue <= due)
            return; // a frame is coming
        m_frameCall->cancel();
    }
    m_framePaced = forPicture && notBefore >= due;
    m_frameCallDue = due;
    m_frameCall = loop.postAt(due, [shared = m_shared] {
        if (shared->display)
            shared->display->frameDue();
    });
}

void ScreenDisplay::checkFrames(int tolerance, std::function<void(uint64_t frame, const FrameCheck::Mismatch&)> mismatched)
{
    m_check.emplace(tolerance);
    m_mismatched = std::move(mismatched);
}

void ScreenDisplay::checkScreenSizes(std::function<void(uint64_t frame, const std::string& fault)> misfitted)
{
    m_misfitted = std::move(misfitted);
}

void ScreenDisplay::checkDue()
{
    m_checkCall.reset();
    if (m_frameCall && !m_frameCall->isCancelled())
        return; // the frame coming is checked
    drawFrame();
    if (!Damage::isClean())
        scheduleFrame();
    m_workAfterFrame = fnd::mainRunLoopWorkCount();
}

void ScreenDisplay::frameDue()
{
    m_frameCall.reset();
    drawFrame();
    if (auto next = nextAnimatedChange())
        scheduleFrame(*next);
    // Views moving by themselves (a view animation) and changes made while drawing keep the
    // display's rate.
    if (!Damage::isClean())
        scheduleFrame();
    m_workAfterFrame = fnd::mainRunLoopWorkCount();
}

void ScreenDisplay::fitWindowToScreen()
{
    const gfx::Size points = Screen::mainScreen().bounds().size;
    if (points == m_fittedPoints)
        return;
    m_fittedPoints = points;
    SDL_Window* window = sdlWindow(m_window);
    const auto area = usableArea(window);
    m_scale = fittedScale(points, Screen::mainScreen().scale(), m_chosenScale, area);
    m_input.setScale(m_scale);
    auto [width, height] = windowPixelSize(points, m_scale);
    SDL_SetWindowSize(window, width, height);
    if (area)
        SDL_SetWindowPosition(window, area->x + std::max(0, (area->w - width) / 2), area->y + std::max(0, (area->h - height) / 2));
    SDL_GetWindowSize(window, &m_pixelWidth, &m_pixelHeight);
}

std::optional<gfx::Size> ScreenDisplay::usableSize() const
{
    const auto area = usableArea(sdlWindow(m_window));
    if (!area)
        return std::nullopt;
    return gfx::Size { static_cast<double>(area->w), static_cast<double>(area->h) };
}

gfx::Rect ScreenDisplay::windowFrame() const
{
    int x = 0, y = 0, width = 0, height = 0;
    SDL_GetWindowPosition(sdlWindow(m_window), &x, &y);
    SDL_GetWindowSize(sdlWindow(m_window), &width, &height);
    return { static_cast<double>(x), static_cast<double>(y), static_cast<double>(width), static_cast<double>(height) };
}

SDL_Surface* ScreenDisplay::shownPixels() const
{
    // The window's own pixels (what the display server was last sent) are what a frame is compared
    // with: no copy of them is kept. They compare row for row when they have the frame's layout.
    SDL_Surface* target = SDL_GetWindowSurface(sdlWindow(m_window));
    if (!target || target->format->format != SDL_PIXELFORMAT_RGB888 || target->w != cairo_image_surface_get_width(m_frame.surface())
        || target->h != cairo_image_surface_get_height(m_frame.surface()))
        return nullptr;
    return target;
}

std::optional<ScreenDisplay::PixelRect> ScreenDisplay::changedPart(const PixelRect& rect) const
{
    if (m_drawnInWindow)
        return m_frame.changedPart(rect);
    SDL_Surface* shownSurface = m_shownValid ? shownPixels() : nullptr;
    if (!shownSurface)
        return rect;
    const int stride = cairo_image_surface_get_stride(m_frame.surface());
    const unsigned char* drawn = cairo_image_surface_get_data(m_frame.surface());
    const auto* shown = static_cast<const unsigned char*>(shownSurface->pixels);
    const size_t rowBytes = static_cast<size_t>(rect.width) * 4;
    auto rowDiffers = [&](int y) {
        // The top byte of each pixel is undefined on both sides: compare the colours only.
        const auto* a = reinterpret_cast<const uint32_t*>(drawn + static_cast<size_t>(y) * stride) + rect.x;
        const auto* b = reinterpret_cast<const uint32_t*>(shown + static_cast<size_t>(y) * shownSurface->pitch) + rect.x;
        if (std::memcmp(a, b, rowBytes) == 0)
            return false;
        for (int x = 0; x < rect.width; ++x) {
            if ((a[x] ^ b[x]) & 0x00FFFFFFu)
                return true;
        }
        return false;
    };
    int first = rect.y;
    const int end = rect.y + rect.height;
    while (first < end && !rowDiffers(first))
        ++first;
    if (first == end)
        return std::nullopt;
    int last = end - 1;
    while (last > first && !rowDiffers(last))
        --last;
    return PixelRect { rect.x, first, rect.width, last + 1 - first };
}

void ScreenDisplay::present(const std::vector<PixelRect>& rects)
{
    const int width = cairo_image_surface_get_width(m_frame.surface()), height = cairo_image_surface_get_height(m_frame.surface());
    const int stride = cairo_image_surface_get_stride(m_frame.surface());
    int firstRow = height, endRow = 0;
    for (const auto& rect : rects)
        firstRow = std::min(firstRow, rect.y), endRow = std::max(endRow, rect.y + rect.height);
    m_presentedRows = { firstRow, endRow };
    SDL_Surface* target = SDL_GetWindowSurface(sdlWindow(m_window));
    if (!target)
        return;
    if (m_drawnInWindow) {
        std::vector<SDL_Rect> shown;
        for (const auto& rect : rects)
            shown.push_back({ rect.x, rect.y, rect.width, rect.height });
        m_shownValid = true;
        if (!shown.empty())
            SDL_UpdateWindowSurfaceRects(sdlWindow(m_window), shown.data(), static_cast<int>(shown.size()));
        return;
    }
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(cairo_image_surface_get_data(m_frame.surface()), width, height, 32, stride, SDL_PIXELFORMAT_RGB888);
    if (!source)
        return;
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    // Only the parts that changed travel to the display server.
    std::vector<SDL_Rect> shown;
    for (const auto& rect : rects) {
        SDL_Rect part { rect.x, rect.y, rect.width, rect.height };
        SDL_Rect to = part;
        SDL_BlitSurface(source, &part, target, &to);
        SDL_Rect inWindow { rect.x, rect.y, std::min(rect.x + rect.width, target->w) - rect.x, std::min(rect.y + rect.height, target->h) - rect.y };
        if (inWindow.w > 0 && inWindow.h > 0)
            shown.push_back(inWindow);
    }
    SDL_FreeSurface(source);
    m_shownValid = true;
    if (!shown.empty())
        SDL_UpdateWindowSurfaceRects(sdlWindow(m_window), shown.data(), static_cast<int>(shown.size()));
}

std::shared_ptr<gfx::Image> ScreenDisplay::presentedImage() const
{
    SDL_Surface* target = m_shownValid ? SDL_GetWindowSurface(sdlWindow(m_window)) : nullptr;
    if (!target)
        return nullptr;
    SDL_Surface* pixels = SDL_ConvertSurfaceFormat(target, SDL_PIXELFORMAT_RGB888, 0);
    if (!pixels)
        return nullptr;
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_RGB24, pixels->w, pixels->h);
    cairo_surface_flush(copy);
    const int stride = cairo_image_surface_get_stride(copy);
    for (int y = 0; y < pixels->h; ++y) {
        std::memcpy(cairo_image_surface_get_data(copy) + static_cast<size_t>(y) * stride,
            static_cast<const unsigned char*>(pixels->pixels) + static_cast<size_t>(y) * pixels->pitch, static_cast<size_t>(pixels->w) * 4);
    }
    cairo_surface_mark_dirty(copy);
    SDL_FreeSurface(pixels);
    return gfx::Image::imageWithSurface(copy, m_scale);
}

bool ScreenDisplay::drawFrame()
{
    auto& loop = fnd::RunLoop::main();
    const auto now = loop.now();
    // One moment throughout: animations drawn where the damage found them, and checked as drawn.
    const fnd::RunLoop::HeldTime frameTime(now);
    m_lastFrame = now;
    m_drewAny = true;
    // The sources bring their pictures to the frame's time (marking what changes) and layout
    // places the views, before the damage is read: what they mark is drawn in this frame.
    m_preparing = true;
    for (const auto& source : liveSources())
        source->prepareFrame(now);
    fitWindowToScreen();
    for (const auto& window : Application::sharedApplication().windows()) {
        if (!window->isHidden())
            window->layoutIfNeeded();
    }
    m_preparing = false;
    Damage::Frame damage = Damage::take();
    const gfx::Rect screen = Screen::mainScreen().bounds();
    const auto [width, height] = windowPixelSize(screen.size, m_scale);
    // The frame is drawn straight into the window's pixels when they have its layout (the window
    // keeps what it shows, and a copy of it would only be copied there again); else into a frame of
    // its own, copied to the window as it is presented.
    SDL_Surface* windowPixels = SDL_GetWindowSurface(sdlWindow(m_window));
    const bool drawnInWindow = windowPixels && windowPixels->format->format == SDL_PIXELFORMAT_RGB888 && windowPixels->w == width
        && windowPixels->h == height;
    if (m_frame.resize(screen, width, height, m_scale, drawnInWindow ? static_cast<unsigned char*>(windowPixels->pixels) : nullptr,
            drawnInWindow ? windowPixels->pitch : 0)) {
        // A new size (or new pixels): the frame is made afresh, and shown whole.
        m_shownValid = false;
    }
    m_drawnInWindow = drawnInWindow;
    const std::vector<PixelRect> drawn = m_frame.draw(Application::sharedApplication().windows(), std::move(damage), !m_shownValid);
    const bool presented = presentDrawn(drawn);
    // Pictures that left the screen in this frame are let go beyond their budget, and the pixel
    // pool's pages they took go back to the system off the main thread.
    if (ImageView::letGoOfPicturesNotShown() > 0)
        fnd::WorkQueue::background().async([] { gfx::returnFreePixelMemory(); });
    if (m_check) {
        m_lastCheck = now;
        ++m_framesChecked;
        if (auto mismatch = m_check->check(m_frame, Application::sharedApplication().windows()); mismatch && m_mismatched)
            m_mismatched(m_framesDrawn, *mismatch);
        if (m_misfitted) {
            auto misfit = FrameCheck::misfittedScreen(Application::sharedApplication().windows(), screen.size);
            if (misfit && misfit != m_lastMisfit)
                m_misfitted(m_framesDrawn, *misfit);
            m_lastMisfit = std::move(misfit);
        }
    }
    return presented;
}

bool ScreenDisplay::presentDrawn(const std::vector<PixelRect>& drawn)
{
    if (drawn.empty())
        return false; // nothing on screen changed: no frame
    ++m_framesDrawn;
    std::vector<PixelRect> changed;
    for (const auto& rect : drawn) {
        if (auto part = changedPart(rect))
            changed.push_back(*part);
    }
    if (changed.empty())
        return false;
    present(changed);
    ++m_framesPresented;
    // Presenting talks to the display server, which may have handed over events on the way; they
    // are handled on the next turn, with no watcher to wake for them.
    if (m_watcher) {
        fnd::RunLoop::main().post([shared = m_shared] {
            if (shared->display)
                shared->display->pumpEvents();
        });
    }
    return true;
}

} // namespace ui
