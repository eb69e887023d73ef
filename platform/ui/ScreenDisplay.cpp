#include "platform/ui/ScreenDisplay.h"

#include "platform/foundation/RunLoopWork.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <cairo.h>
#include <poll.h>
#include <unistd.h>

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

// The window size for the screen as it is now: its bounds in points times the scale.
std::pair<int, int> screenPixelSize(double scale)
{
    gfx::Rect bounds = Screen::mainScreen().bounds();
    return { static_cast<int>(std::lround(bounds.width() * scale)), static_cast<int>(std::lround(bounds.height() * scale)) };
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

bool samePixels(const gfx::Image& a, const gfx::Image& b)
{
    cairo_surface_t* sa = a.cairoSurface();
    cairo_surface_t* sb = b.cairoSurface();
    if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight() || cairo_image_surface_get_format(sa) != cairo_image_surface_get_format(sb))
        return false;
    const int stride = cairo_image_surface_get_stride(sa);
    if (stride != cairo_image_surface_get_stride(sb))
        return false;
    return std::memcmp(cairo_image_surface_get_data(sa), cairo_image_surface_get_data(sb), static_cast<size_t>(stride) * a.pixelHeight()) == 0;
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

fnd::Result<std::unique_ptr<ScreenDisplay>> ScreenDisplay::open(std::string_view title)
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
    const double scale = Screen::mainScreen().scale();
    auto [width, height] = screenPixelSize(scale);
    SDL_Window* window = SDL_CreateWindow(std::string(title).c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_SHOWN);
    if (!window) {
        std::string reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return displayError(2, "cannot open a window: " + reason);
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    return std::unique_ptr<ScreenDisplay>(new ScreenDisplay(window, driver ? driver : "", scale));
}

ScreenDisplay::ScreenDisplay(void* window, std::string driver, double scale)
    : m_window(window), m_driver(std::move(driver)), m_scale(scale), m_input(scale), m_shared(std::make_shared<Shared>())
{
    m_shared->display = this;
    SDL_GetWindowSize(sdlWindow(m_window), &m_pixelWidth, &m_pixelHeight);
    auto& loop = fnd::RunLoop::main();
    fnd::setMainRunLoopWorkObserver([shared = m_shared] {
        if (shared->display)
            shared->display->loopDidWork();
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
    if (m_frameCall)
        m_frameCall->cancel();
    if (m_pollCall)
        m_pollCall->cancel();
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

bool ScreenDisplay::anySourceAnimating()
{
    for (const auto& source : liveSources()) {
        if (source->isAnimating())
            return true;
    }
    return false;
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
            m_input.focusChanged(false);
        } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED && m_presented) {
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
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        double flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
        m_input.wheel(point(x, y), flip * event.wheel.preciseX, flip * event.wheel.preciseY);
        break;
    }
    case SDL_TEXTINPUT:
        m_input.textTyped(event.text.text);
        break;
    case SDL_KEYDOWN:
        if (event.key.keysym.sym == SDLK_BACKSPACE)
            m_input.keyPressed(DisplayKey::Backspace);
        else if (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER)
            m_input.keyPressed(DisplayKey::Return);
        break;
    default:
        break;
    }
}

void ScreenDisplay::loopDidWork()
{
    if (m_frameCall && !m_frameCall->isCancelled())
        return; // a frame is coming
    if (fnd::mainRunLoopWorkCount() == m_workAfterFrame)
        return;
    scheduleFrame();
}

void ScreenDisplay::scheduleFrame()
{
    if (m_frameCall && !m_frameCall->isCancelled())
        return;
    auto& loop = fnd::RunLoop::main();
    auto due = loop.now();
    if (m_drewAny)
        due = std::max(due, m_lastFrame + fnd::fromSeconds(1 / kMaximumFrameRate));
    m_frameCall = loop.postAt(due, [shared = m_shared] {
        if (shared->display)
            shared->display->frameDue();
    });
}

void ScreenDisplay::frameDue()
{
    m_frameCall.reset();
    drawFrame();
    if (anySourceAnimating())
        scheduleFrame();
    m_workAfterFrame = fnd::mainRunLoopWorkCount();
}

void ScreenDisplay::fitWindowToScreen()
{
    auto [width, height] = screenPixelSize(m_scale);
    if (width == m_pixelWidth && height == m_pixelHeight)
        return;
    SDL_SetWindowSize(sdlWindow(m_window), width, height);
    SDL_GetWindowSize(sdlWindow(m_window), &m_pixelWidth, &m_pixelHeight);
}

std::shared_ptr<gfx::Image> ScreenDisplay::render()
{
    gfx::Rect screen = Screen::mainScreen().bounds();
    // Opaque: what no window covers is black, as on the device.
    gfx::ImageContext canvas(screen.size, /*opaque=*/true, m_scale);
    for (const auto& window : Application::sharedApplication().windows()) {
        if (window->isHidden())
            continue;
        window->layoutIfNeeded();
        ViewRenderer::drawView(*window, canvas.context());
    }
    return canvas.image();
}

void ScreenDisplay::present(const gfx::Image& image)
{
    SDL_Surface* target = SDL_GetWindowSurface(sdlWindow(m_window));
    if (!target)
        return;
    cairo_surface_t* pixels = image.cairoSurface();
    Uint32 format = cairo_image_surface_get_format(pixels) == CAIRO_FORMAT_RGB24 ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_ARGB8888;
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(cairo_image_surface_get_data(pixels), image.pixelWidth(), image.pixelHeight(), 32,
        cairo_image_surface_get_stride(pixels), format);
    if (!source)
        return;
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(source, nullptr, target, nullptr);
    SDL_FreeSurface(source);
    SDL_UpdateWindowSurface(sdlWindow(m_window));
}

bool ScreenDisplay::drawFrame()
{
    auto& loop = fnd::RunLoop::main();
    const auto now = loop.now();
    for (const auto& source : liveSources())
        source->prepareFrame(now);
    fitWindowToScreen();
    auto image = render();
    ++m_framesDrawn;
    m_lastFrame = now;
    m_drewAny = true;
    if (m_presented && samePixels(*image, *m_presented))
        return false;
    present(*image);
    m_presented = std::move(image);
    ++m_framesPresented;
    // Presenting talks to the display server, which may have handed over events on the way; they
    // are handled on the next turn, with no watcher to wake for them.
    if (m_watcher) {
        loop.post([shared = m_shared] {
            if (shared->display)
                shared->display->pumpEvents();
        });
    }
    return true;
}

} // namespace ui
