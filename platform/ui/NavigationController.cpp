/*
 * Keeps a stack of view controllers, shows the view of the last one under a navigation bar, and
 * passes appearance and rotation questions on to it. Push, pop and replacement first complete any
 * running transition, then change the stack, then call transition(), which pairs the begin and end
 * appearance calls and tells the delegate. The end of a transition is a stored closure, run by a
 * timer or earlier by the next stack change, whichever comes first. The bar is rebuilt from the
 * top controller's item on each change.
 */
#include "platform/ui/NavigationController.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"

#include <algorithm>
#include <utility>

namespace ui {

std::shared_ptr<NavigationController> NavigationController::create(std::shared_ptr<ViewController> root)
{
    auto navigation = std::make_shared<NavigationController>();
    if (root)
        navigation->setViewControllers({ std::move(root) }, false);
    return navigation;
}

// The root view is set before the top controller's view is placed, because contentFrame() takes
// its bounds. The bar is filled last, after the top controller has loaded its view and perhaps set
// its items.
void NavigationController::loadView()
{
    auto root = View::create(Screen::mainScreen().bounds());
    setView(root);
    navigationBar();
    m_navigationBar->setHidden(m_navigationBarHidden);
    root->addSubview(m_navigationBar);
    if (auto top = topViewController()) {
        top->view()->setFrame(contentFrame());
        top->view()->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
        // Index 0 puts the content behind the bar, which has to stay visible over it.
        root->insertSubviewAtIndex(top->view(), 0);
    }
    navigationBarNeedsUpdate();
}

// Made on first use, so the bar can be styled and filled before the controller's view is loaded.
std::shared_ptr<NavigationBar> NavigationController::navigationBar()
{
    if (!m_navigationBar) {
        m_navigationBar = std::make_shared<NavigationBar>(gfx::Rect { 0, 0, Screen::mainScreen().bounds().width(), NavigationBar::kHeight });
        m_navigationBar->setAutoresizingMask(AutoresizingFlexibleWidth);
        m_navigationBar->setBackgroundColor(gfx::Color::white(0.97));
    }
    return m_navigationBar;
}

gfx::Rect NavigationController::contentFrame() const
{
    // Content runs under the bar, as with the platform's translucent bars.
    return viewIfLoaded() ? viewIfLoaded()->bounds() : Screen::mainScreen().bounds();
}

void NavigationController::setNavigationBarHidden(bool hidden, bool /*animated*/)
{
    // The flag is kept as well, because the bar may not exist yet; loadView() applies it.
    m_navigationBarHidden = hidden;
    if (m_navigationBar)
        m_navigationBar->setHidden(hidden);
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const
{
    // A presented controller covers the whole stack, so it goes before the top one.
    if (auto presented = presentedViewController())
        return presented->topPresentedViewController();
    return topViewController();
}

std::vector<std::shared_ptr<ViewController>> NavigationController::childrenForAppearance() const
{
    if (auto top = topViewController())
        return { top };
    return {};
}

// Begins what viewDidAppear() ends; the two disappearance methods below form the same pair.
// Controllers deeper in the stack hear nothing, as their views are not shown.
void NavigationController::viewWillAppear(bool animated)
{
    if (auto top = topViewController())
        top->beginAppearanceTransition(true, animated);
}

void NavigationController::viewDidAppear(bool /*animated*/)
{
    if (auto top = topViewController())
        top->endAppearanceTransition();
}

void NavigationController::viewWillDisappear(bool animated)
{
    if (auto top = topViewController())
        top->beginAppearanceTransition(false, animated);
}

void NavigationController::viewDidDisappear(bool /*animated*/)
{
    if (auto top = topViewController())
        top->endAppearanceTransition();
}

void NavigationController::viewWillTransitionToSize(gfx::Size size, ViewControllerTransitionCoordinator& coordinator)
{
    if (auto top = topViewController())
        top->viewWillTransitionToSize(size, coordinator);
}

uint32_t NavigationController::supportedInterfaceOrientations() const
{
    auto top = topViewController();
    return top ? top->supportedInterfaceOrientations() : ViewController::supportedInterfaceOrientations();
}

bool NavigationController::shouldAutorotate() const
{
    auto top = topViewController();
    return top ? top->shouldAutorotate() : true;
}

bool NavigationController::prefersStatusBarHidden() const
{
    auto top = topViewController();
    return top ? top->prefersStatusBarHidden() : false;
}

StatusBarStyle NavigationController::preferredStatusBarStyle() const
{
    auto top = topViewController();
    return top ? top->preferredStatusBarStyle() : StatusBarStyle::Default;
}

void NavigationController::finishRunningTransition()
{
    // The member is emptied before the closure runs. The closure calls the delegate and the
    // controllers, which may push or pop again and come back here; they then find nothing to
    // finish, and it does not run twice.
    if (auto finish = std::exchange(m_finishTransition, {}))
        finish();
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> controller, bool animated)
{
    // A controller can be in the stack only once; pushing null or one already there changes
    // nothing.
    if (!controller || std::find(m_stack.begin(), m_stack.end(), controller) != m_stack.end())
        return;
    finishRunningTransition();
    auto from = topViewController();
    // Set before the appearance calls, so that the controller can tell in them that it is being
    // pushed.
    controller->m_movingToParent = true;
    addChildViewController(controller);
    m_stack.push_back(controller);
    transition(from, controller, animated, {});
}

std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated)
{
    // Comes before the size check, because callbacks from the finishing transition may change the
    // stack.
    finishRunningTransition();
    // The root stays: with a single controller there is nothing to go back to, and the result is
    // null.
    if (m_stack.size() < 2)
        return nullptr;
    auto popped = m_stack.back();
    m_stack.pop_back();
    popped->m_movingFromParent = true;
    transition(popped, topViewController(), animated, { popped });
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewControllerAnimated(bool animated)
{
    if (m_stack.empty())
        return {};
    return popToViewController(*m_stack.front(), animated);
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(const ViewController& controller, bool animated)
{
    finishRunningTransition();
    // Searched only after the running transition is finished, since a change to the stack would
    // make the iterator invalid.
    auto it = std::find_if(m_stack.begin(), m_stack.end(), [&](const auto& c) { return c.get() == &controller; });
    if (it == m_stack.end() || it + 1 == m_stack.end())
        return {};
    // Copied before the erase, bottom first. Popping A, B, C, D to B gives C and D. Only D, which
    // was on top, gets disappearance calls; C is just removed as a child.
    std::vector<std::shared_ptr<ViewController>> popped(it + 1, m_stack.end());
    auto from = m_stack.back();
    m_stack.erase(it + 1, m_stack.end());
    for (auto& c : popped)
        c->m_movingFromParent = true;
    transition(from, topViewController(), animated, popped);
    return popped;
}

// The entries must not be null, as each is used without a check. An empty list is allowed and
// leaves no top controller.
void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated)
{
    finishRunningTransition();
    auto from = topViewController();
    std::vector<std::shared_ptr<ViewController>> removed;
    for (auto& c : m_stack) {
        if (std::find(controllers.begin(), controllers.end(), c) == controllers.end())
            removed.push_back(c);
    }
    for (auto& c : controllers) {
        if (c->parentViewController().get() != this)
            addChildViewController(c);
    }
    m_stack = std::move(controllers);
    auto to = topViewController();
    // With the same controller on top there is nothing to show or hide. Going from A, B, C to A, C
    // only drops B, but the bar is still rebuilt, because the back button is now titled after A.
    if (from == to) {
        for (auto& c : removed)
            c->removeFromParentViewController();
        navigationBarNeedsUpdate();
        return;
    }
    transition(from, to, animated, removed);
}

// Both ends may be null: `from` when the stack was empty, `to` when it has become so. `removed`
// holds the controllers that left the stack; they stay children until the transition ends.
void NavigationController::transition(std::shared_ptr<ViewController> from, std::shared_ptr<ViewController> to, bool animated,
    std::vector<std::shared_ptr<ViewController>> removed)
{
    auto root = viewIfLoaded();
    // The incoming controller loads its view first: the items it sets while it loads are the ones
    // the bar shows.
    if (root && to)
        to->view();
    navigationBarNeedsUpdate();
    if (!root) {
        // Nothing on screen yet: the stack simply changes.
        for (auto& c : removed)
            c->removeFromParentViewController();
        return;
    }
    // Off screen the views still change places, but without appearance calls, delegate calls or a
    // wait.
    bool onScreen = isVisible() || (root->window() && !isBeingDismissed());
    if (to && onScreen) {
        if (auto d = delegate())
            d->navigationControllerWillShowViewController(*this, *to, animated);
    }
    if (onScreen && from)
        from->beginAppearanceTransition(false, animated);
    if (to) {
        // Appearing first, so that its view entering the window does not count as appearing on its own.
        if (onScreen)
            to->beginAppearanceTransition(true, animated);
        to->view()->setFrame(contentFrame());
        to->view()->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
        // The new view goes in beneath the old one, which covers it until the closure takes the
        // old one away.
        root->insertSubviewAtIndex(to->view(), 0);
    }
    // The closure holds the controllers strongly, so a popped one lives until its last appearance
    // call. It holds the navigation controller weakly, because that object stores the closure and
    // would otherwise keep itself alive. shared_from_this() needs the object to be owned by a
    // shared_ptr.
    auto finish = [weak = std::weak_ptr<NavigationController>(std::static_pointer_cast<NavigationController>(shared_from_this())),
                      from, to, animated, removed, onScreen] {
        auto self = weak.lock();
        if (!self)
            return;
        if (from && from != to && from->viewIfLoaded())
            from->viewIfLoaded()->removeFromSuperview();
        if (onScreen && from)
            from->endAppearanceTransition();
        if (onScreen && to)
            to->endAppearanceTransition();
        for (auto& c : removed) {
            c->removeFromParentViewController();
            c->m_movingFromParent = false;
        }
        if (to) {
            to->m_movingToParent = false;
            // The calls above may have taken the controller out again, so the parent is checked
            // first. A controller uncovered by a pop gets this call too.
            if (to->parentViewController() == self)
                to->didMoveToParentViewController(self.get());
            if (onScreen) {
                if (auto d = self->delegate())
                    d->navigationControllerDidShowViewController(*self, *to, animated);
            }
        }
    };
    // Without animation everything is finished before the caller gets control back.
    if (!animated || !onScreen) {
        finish();
        return;
    }
    m_finishTransition = finish;
    fnd::RunLoop::main().postAfter(fnd::fromSeconds(kDefaultTransitionDuration), [weak = weak_from_this()] {
        if (auto self = std::static_pointer_cast<NavigationController>(weak.lock()))
            self->finishRunningTransition();
    });
}

void NavigationController::navigationBarNeedsUpdate()
{
    auto bar = navigationBar();
    // The old views leave the bar before the new ones are added, and a custom view that is still
    // in use is added again below.
    for (auto& view : bar->m_leftViews)
        view->removeFromSuperview();
    for (auto& view : bar->m_rightViews)
        view->removeFromSuperview();
    bar->m_leftViews.clear();
    bar->m_rightViews.clear();
    bar->m_buttons.clear();
    if (bar->m_titleView)
        bar->m_titleView->removeFromSuperview();
    bar->m_titleView = nullptr;
    auto top = topViewController();
    if (!top) {
        if (bar->m_titleLabel)
            bar->m_titleLabel->setText("");
        return;
    }
    auto& item = top->navigationItem();
    auto makeButton = [&](const std::shared_ptr<BarButtonItem>& barItem) -> std::shared_ptr<View> {
        // A custom view is left out of `m_buttons`. The bar's layout relies on that: it gives
        // listed buttons the full height and lets a custom view keep its own.
        if (barItem->customView())
            return barItem->customView();
        auto button = BarButtonItem::buttonForItem(barItem);
        bar->m_buttons.push_back(button);
        return button;
    };
    // Left items of its own take the place of the back button, even with controllers below.
    if (!item.leftBarButtonItems().empty()) {
        for (auto& barItem : item.leftBarButtonItems())
            bar->m_leftViews.push_back(makeButton(barItem));
    } else if (m_stack.size() > 1 && !item.hidesBackButton()) {
        auto& previous = *m_stack[m_stack.size() - 2];
        auto back = previous.navigationItem().backBarButtonItem();
        // The title comes from the previous controller: its back item's if there is one, else its
        // own title, else "Back". A previous title of "Inbox" gives a button named "Inbox".
        std::string title = back ? back->title() : (previous.navigationItem().title().empty() ? "Back" : previous.navigationItem().title());
        // Held weakly, since this controller owns the item and a strong pointer would form a
        // cycle.
        auto backItem = std::make_shared<BarButtonItem>(title, BarButtonItemStyle::Plain, [weak = weak_from_this()](BarButtonItem&) {
            if (auto self = std::static_pointer_cast<NavigationController>(weak.lock()))
                self->popViewControllerAnimated(true);
        });
        auto view = makeButton(backItem);
        view->setAccessibilityIdentifier("Back");
        m_backItem = backItem; // the button holds its item weakly
        bar->m_leftViews.push_back(view);
    }
    for (auto& barItem : item.rightBarButtonItems())
        bar->m_rightViews.push_back(makeButton(barItem));
    for (auto& view : bar->m_leftViews)
        bar->addSubview(view);
    for (auto& view : bar->m_rightViews)
        bar->addSubview(view);
    if (item.titleView()) {
        bar->m_titleView = item.titleView();
        bar->addSubview(bar->m_titleView);
    }
    // The label is made once and outlives the rebuilds, so its font and colour are not reset each
    // time.
    if (!bar->m_titleLabel) {
        bar->m_titleLabel = Label::create();
        bar->m_titleLabel->setFont(gfx::Font::boldSystemFontOfSize(17));
        bar->m_titleLabel->setTextAlignment(gfx::TextAlignment::Center);
        bar->addSubview(bar->m_titleLabel);
    }
    bar->m_titleLabel->setText(item.titleView() ? "" : item.title());
    bar->m_titleLabel->setHidden(item.titleView() != nullptr);
    // The views just added get their frames in the bar's next layout pass.
    bar->setNeedsLayout();
}

} // namespace ui
