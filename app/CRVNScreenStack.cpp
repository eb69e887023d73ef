/*
 * Finds the screen on top of the application's window and unwinds from it, either to home or to
 * the window's root. An unwinding dismisses one step at a time: when a dismissal ends, it looks up
 * the visible screen afresh and carries on from there. The delayed form first waits for running
 * transitions to end. The functions here call the completion only on arrival; an unwinding that
 * finds nothing left to dismiss ends without calling it.
 */
#include "app/CRVNScreenStack.h"

#include "home/CRVNHomeViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "player_screens/CRVNPlayerViewController.h"

#include <typeinfo>

namespace {

// Whether dismissing the screen would take something off the window: it presents, or it (or a
// parent) was presented.
bool hasSomethingToDismiss(const std::shared_ptr<ui::ViewController>& screen)
{
    // The walk up matters for a screen inside a presented navigation controller, where it may be
    // the parent that holds the presenter.
    for (auto c = screen; c; c = c->parentViewController())
        if (c->presentedViewController() || c->presentingViewController())
            return true;
    return false;
}

// Exactly that class, not a subclass of it.
bool isExactlySameClass(const ui::ViewController& a, const ui::ViewController& b) { return typeid(a) == typeid(b); }
bool isExactlyHome(const ui::ViewController& screen) { return typeid(screen) == typeid(CRVNHomeViewController); }

std::shared_ptr<ui::ViewController> applicationVisibleViewController()
{
    auto window = applicationWindow();
    return window ? visibleViewController(*window) : nullptr;
}

} // namespace

// The first window stands for the application's; the result is null while there is none, and
// callers test for that.
std::shared_ptr<ui::Window> applicationWindow()
{
    auto windows = ui::Application::sharedApplication().windows();
    return windows.empty() ? nullptr : windows.front();
}

std::shared_ptr<ui::ViewController> getVisibleViewControllerFrom(const std::shared_ptr<ui::ViewController>& screen)
{
    if (!screen)
        return nullptr;
    // Navigation controllers are asked first, as they report their own visible screen. One that
    // reports nothing or itself is the answer, which also stops the recursion. If launch presents
    // home and home presents a navigation controller showing a list, the search goes launch, home,
    // controller, list.
    if (auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(screen)) {
        auto visible = navigation->visibleViewController();
        return visible && visible != screen ? getVisibleViewControllerFrom(visible) : screen;
    }
    if (auto presented = screen->presentedViewController())
        return getVisibleViewControllerFrom(presented);
    return screen;
}

std::shared_ptr<ui::ViewController> visibleViewController(const ui::Window& window)
{
    return getVisibleViewControllerFrom(window.rootViewController());
}

void dismissViewControllerToRootHomeViewControllerRecursivelyOnCompletion(const std::shared_ptr<ui::ViewController>& screen,
    CRVNHomeCompletion completion)
{
    // Player screens unwind through their own method; everything else takes the plain step, null
    // included, since the cast of a null pointer gives null.
    if (auto player = std::dynamic_pointer_cast<CRVNPlayerViewController>(screen))
        player->dismissViewControllerToRootHomeViewControllerRecursivelyOnCompletion(std::move(completion));
    else
        dismissViewControllerToRootHomeViewControllerStep(screen, std::move(completion));
}

namespace {

// How often a delayed unwinding looks again while the window presents or dismisses, and for how
// many looks at most.
constexpr double kSettleInterval = 0.1;
// 100 looks 0.1 s apart make a wait of about 10 s, after which the unwinding goes ahead even if a
// transition is still running.
constexpr int kSettleLooks = 100;

// Unwinds from what the window shows once no presentation or dismissal is under way: the screen
// that was visible when the unwinding was asked for may have gone meanwhile (an alert answered just
// before), and a dismissal asked for during another is refused.
void dismissToHomeOnceSettled(const std::shared_ptr<ui::ViewController>& screen, CRVNHomeCompletion completion, int looksLeft)
{
    auto window = applicationWindow();
    if (window && window->isTransitionInProgress() && looksLeft > 0) {
        fnd::RunLoop::main().postAfter(fnd::fromSeconds(kSettleInterval), [screen, completion = std::move(completion), looksLeft] {
            dismissToHomeOnceSettled(screen, completion, looksLeft - 1);
        });
        return;
    }
    // Falls back to the screen first asked for, kept alive by the posted blocks, when the window
    // shows nothing.
    auto visible = window ? visibleViewController(*window) : nullptr;
    dismissViewControllerToRootHomeViewControllerRecursivelyOnCompletion(visible ? visible : screen, completion);
}

} // namespace

void dismissViewControllerToRootHomeViewControllerRecursivelyOnCompletion(const std::shared_ptr<ui::ViewController>& screen,
    CRVNHomeCompletion completion, double delay)
{
    fnd::RunLoop::main().postAfter(fnd::fromSeconds(delay), [screen, completion = std::move(completion)] {
        dismissToHomeOnceSettled(screen, completion, kSettleLooks);
    });
}

void dismissViewControllerToRootHomeViewControllerStep(const std::shared_ptr<ui::ViewController>& screen, CRVNHomeCompletion completion)
{
    if (!screen)
        return;
    // Only the given screen is examined: a home screen passed while something covers it counts as
    // arrived, so the recursion passes the visible one. The exact class test is what makes the
    // static cast below valid.
    if (isExactlyHome(*screen)) {
        if (completion)
            completion(std::static_pointer_cast<CRVNHomeViewController>(screen));
        return;
    }
    // Drops the pushed screens without animation, so only the dismissal below is animated.
    if (auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(screen))
        navigation->popToRootViewControllerAnimated(false);
    if (auto player = std::dynamic_pointer_cast<CRVNPlayerViewController>(screen))
        player->stopPlaybackForUnwinding();
    // Ends the unwinding at a screen that isn't home and can't be dismissed; otherwise the same
    // screen could be found visible again and again.
    if (!hasSomethingToDismiss(screen))
        return;
    screen->dismissViewControllerAnimated(true, [completion = std::move(completion)] {
        dismissViewControllerToRootHomeViewControllerRecursivelyOnCompletion(applicationVisibleViewController(), completion);
    });
}

// Can go on past home, down to the window's root. With launch as root, home over it and a detail
// screen on top, detail is dismissed, then home, then launch matches. Arrival is judged by class,
// not by identity.
void dismissToRootViewControllerOnCompletion(const std::shared_ptr<ui::ViewController>& screen, std::function<void()> completion)
{
    if (!screen)
        return;
    auto window = applicationWindow();
    auto root = window ? window->rootViewController() : nullptr;
    if (root && isExactlySameClass(*screen, *root)) {
        if (completion)
            completion();
        return;
    }
    if (auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(screen))
        navigation->popToRootViewControllerAnimated(false);
    if (!hasSomethingToDismiss(screen))
        return;
    screen->dismissViewControllerAnimated(true, [completion = std::move(completion)] {
        dismissToRootViewControllerOnCompletion(applicationVisibleViewController(), completion);
    });
}
