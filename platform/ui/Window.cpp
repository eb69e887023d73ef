/*
 * Puts a view tree on screen through the shared application object, swaps root controllers with
 * paired appearance calls, merges layout requests into one posted pass, and forwards touches to
 * the gesture arena it owns. Showing a window or making it key calls shared_from_this(), which
 * throws unless a shared_ptr owns the window, so make instances with create().
 */
#include "platform/ui/Window.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureArena.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"

namespace ui {

Window::Window()
    : Window(Screen::mainScreen().bounds())
{
}

Window::Window(const gfx::Rect& frame)
    : View(frame), m_arena(std::make_unique<GestureArena>(*this))
{
}

// Defaulted here, where GestureArena is a complete type; the header only forward-declares it, and
// unique_ptr cannot delete an incomplete type.
Window::~Window() = default;

std::shared_ptr<Window> Window::create(const gfx::Rect& frame)
{
    return std::make_shared<Window>(frame);
}

std::shared_ptr<Window> Window::create()
{
    return std::make_shared<Window>();
}

void Window::makeKeyAndVisible()
{
    setHidden(false);
    auto self = std::static_pointer_cast<Window>(shared_from_this());
    Application::sharedApplication().showWindow(self);
    Application::sharedApplication().makeKey(self);
    if (m_rootViewController) {
        m_rootViewController->beginAppearanceTransition(true, false);
        // Layout runs between the two calls so that the root view has its frames before its
        // appearance is reported as finished.
        layoutIfNeeded();
        m_rootViewController->endAppearanceTransition();
    }
}

void Window::makeKeyWindow()
{
    Application::sharedApplication().makeKey(std::static_pointer_cast<Window>(shared_from_this()));
}

bool Window::isKeyWindow() const
{
    return Application::sharedApplication().keyWindow().get() == this;
}

void Window::setRootViewController(std::shared_ptr<ViewController> controller)
{
    if (controller == m_rootViewController)
        return;
    // Shown means unhidden, owned by a shared_ptr and listed by the application. A root set before
    // that gets no appearance calls here; makeKeyAndVisible() sends them.
    bool shown = !isHidden() && !weak_from_this().expired()
        && [&] {
               for (auto& w : Application::sharedApplication().windows())
                   if (w.get() == this)
                       return true;
               return false;
           }();
    auto old = std::exchange(m_rootViewController, controller);
    if (old) {
        if (shown)
            old->beginAppearanceTransition(false, false);
        if (old->viewIfLoaded())
            old->viewIfLoaded()->removeFromSuperview();
    }
    if (controller) {
        auto view = controller->view();
        view->setFrame(bounds());
        view->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
        // Index 0 keeps the root view behind subviews the window already has.
        insertSubviewAtIndex(view, 0);
        if (shown)
            controller->beginAppearanceTransition(true, false);
    }
    if (old && shown)
        old->endAppearanceTransition();
    if (controller && shown) {
        layoutIfNeeded();
        controller->endAppearanceTransition();
    }
    if (shown)
        Application::sharedApplication().updateStatusBarAppearance();
}

void Window::scheduleLayoutPass()
{
    if (m_layoutPassScheduled || weak_from_this().expired())
        return;
    m_layoutPassScheduled = true;
    // The weak pointer lets the window be destroyed while the pass is waiting.
    fnd::RunLoop::main().post([weak = weak_from_this()] {
        auto self = std::static_pointer_cast<Window>(weak.lock());
        if (!self)
            return;
        // Cleared before the layout, so a request made while it runs posts another pass instead of
        // being dropped.
        self->m_layoutPassScheduled = false;
        self->layoutIfNeeded();
    });
}

int Window::beginTouch(gfx::Point location)
{
    return m_arena->beginTouch(location);
}

void Window::moveTouch(int identifier, gfx::Point location)
{
    m_arena->moveTouch(identifier, location);
}

void Window::endTouch(int identifier, gfx::Point location)
{
    m_arena->endTouch(identifier, location);
}

void Window::cancelTouch(int identifier)
{
    m_arena->cancelTouch(identifier);
}

size_t Window::activeTouchCount() const
{
    return m_arena->activeTouchCount();
}

Responder* Window::nextResponder() const
{
    return &Application::sharedApplication();
}

} // namespace ui
