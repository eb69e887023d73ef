/*
 * Shows alerts one at a time in a shared window and reports their progress to their delegates.
 * show puts an alert in a process-wide queue; showNext takes the front one when nothing is on
 * screen, and present builds an AlertController for it and takes over its buttons. Taps and
 * dismissals from code meet in finish, whose completion frees the visible slot, tells the delegate
 * and calls showNext again. m_queued, m_visible and m_dismissing record the stage an alert has
 * reached, and the entry points check them before acting.
 */
#include "platform/ui/AlertView.h"

#include "platform/ui/AlertController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <deque>

namespace ui {

namespace {

// The strong pointers keep an alert alive from show until its dismissal completes, even when the
// caller holds none. The visible slot is filled before present runs and emptied in finish's
// completion. The window is made for the first alert and kept for later ones.
struct AlertQueue {
    std::deque<std::shared_ptr<AlertView>> waiting;
    std::shared_ptr<AlertView> visible;
    std::shared_ptr<Window> window;
};

AlertQueue& queue()
{
    static AlertQueue* q = new AlertQueue; // lives for the process
    return *q;
}

// The alert window's root: a see-through view over the whole screen, so that nothing beneath takes
// touches while an alert is up (alerts are modal).
class AlertRootController : public ViewController {
public:
    std::string className() const override { return "AlertRootController"; }
};

} // namespace

// The cancel button is added first and so gets index 0: cancel "No" with other button "Yes" gives
// 0 and 1. Without a cancel title m_cancelButtonIndex stays -1 and the others count from 0.
std::shared_ptr<AlertView> AlertView::create(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
    std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles)
{
    auto alert = std::make_shared<AlertView>();
    alert->m_title = std::move(title);
    alert->m_message = std::move(message);
    alert->m_delegate = std::move(delegate);
    if (cancelButtonTitle)
        alert->m_cancelButtonIndex = alert->addButtonWithTitle(std::move(*cancelButtonTitle));
    for (auto& other : otherButtonTitles)
        alert->addButtonWithTitle(std::move(other));
    return alert;
}

long AlertView::addButtonWithTitle(std::string title)
{
    m_buttonTitles.push_back(std::move(title));
    return static_cast<long>(m_buttonTitles.size()) - 1;
}

std::optional<std::string> AlertView::buttonTitleAtIndex(long index) const
{
    if (index < 0 || index >= numberOfButtons())
        return std::nullopt;
    return m_buttonTitles[static_cast<size_t>(index)];
}

long AlertView::firstOtherButtonIndex() const
{
    for (long i = 0; i < numberOfButtons(); ++i) {
        if (i != m_cancelButtonIndex)
            return i;
    }
    return -1;
}

std::shared_ptr<AlertView> AlertView::visibleAlertView()
{
    return queue().visible;
}

std::shared_ptr<Window> AlertView::alertWindow()
{
    // The window outlives the alerts, so the visible slot decides whether one is up.
    return queue().visible ? queue().window : nullptr;
}

void AlertView::show()
{
    auto& q = queue();
    auto self = shared_from_this();
    if (m_visible || m_queued)
        return;
    // Even an alert that can show at once passes through the queue, so showNext is the one place
    // that fills the visible slot.
    m_queued = true;
    q.waiting.push_back(self);
    if (!q.visible)
        showNext();
}

void AlertView::showNext()
{
    auto& q = queue();
    if (q.visible || q.waiting.empty())
        return;
    auto next = q.waiting.front();
    q.waiting.pop_front();
    next->m_queued = false;
    // The slot is taken before present runs, so another alert shown by a delegate during present
    // waits in the queue instead of appearing on top.
    q.visible = next;
    next->present();
}

void AlertView::present()
{
    auto& q = queue();
    if (!q.window) {
        q.window = Window::create(Screen::mainScreen().bounds());
        q.window->setWindowLevel(Window::kLevelAlert);
        auto root = std::make_shared<AlertRootController>();
        root->view()->setBackgroundColor(gfx::Color::clear());
        q.window->setRootViewController(root);
    }
    // The window is reused, so its frame is set again for each alert in case the screen's bounds
    // have changed.
    q.window->setFrame(Screen::mainScreen().bounds());
    q.window->setHidden(false);
    Application::sharedApplication().showWindow(q.window);

    // An empty text is passed as no value, so the controller makes no label for it.
    m_controller = AlertController::alertControllerWithTitle(m_title.empty() ? std::nullopt : std::optional(m_title),
        m_message.empty() ? std::nullopt : std::optional(m_message), AlertControllerStyle::Alert);
    std::weak_ptr<AlertView> weakSelf = shared_from_this();
    // At most one index equals m_cancelButtonIndex, so addAction refuses none of these and action
    // i belongs to button i, whatever order the controller displays them in.
    for (long i = 0; i < numberOfButtons(); ++i) {
        auto style = i == m_cancelButtonIndex ? AlertActionStyle::Cancel : AlertActionStyle::Default;
        auto action = AlertAction::actionWithTitle(m_buttonTitles[static_cast<size_t>(i)], style);
        m_controller->addAction(action);
    }
    // The controller creates its buttons while loading its view; before that buttonForAction would
    // return null for every action.
    m_controller->loadViewIfNeeded();
    // Button taps come here instead of the controller's own dismissal, so that the delegate hears
    // the click before the alert goes.
    for (long i = 0; i < numberOfButtons(); ++i) {
        auto button = m_controller->buttonForAction(*m_controller->actions()[static_cast<size_t>(i)]);
        if (!button)
            continue;
        // Drops the controller's own target, which would otherwise call chooseAction and start a
        // dismissal of its own on the same tap.
        button->removeAllTargets();
        button->addTarget([weakSelf, i](Control&) {
            if (auto self = weakSelf.lock())
                self->buttonTapped(i);
        }, ControlEventTouchUpInside);
    }
    if (auto d = delegate())
        d->alertViewWillPresent(*this);
    m_visible = true;
    q.window->rootViewController()->presentViewController(m_controller, true, [weakSelf] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        if (auto d = self->delegate())
            d->alertViewDidPresent(*self);
    });
}

void AlertView::buttonTapped(long index)
{
    if (m_dismissing)
        return;
    auto self = shared_from_this();
    if (auto d = delegate())
        d->alertViewClickedButtonAtIndex(*this, index);
    finish(index, true);
}

void AlertView::dismissWithClickedButtonIndex(long index, bool animated)
{
    auto self = shared_from_this();
    auto& q = queue();
    // A waiting alert is taken out of the queue without any delegate call.
    if (m_queued) {
        // Not on screen yet: it simply never shows.
        m_queued = false;
        std::erase(q.waiting, self);
        return;
    }
    if (!m_visible || m_dismissing)
        return;
    finish(index, animated);
}

void AlertView::finish(long index, bool animated)
{
    // Set before the delegate is told, so that a dismissal requested from within
    // alertViewWillDismissWithButtonIndex returns early instead of entering finish again.
    m_dismissing = true;
    auto self = shared_from_this();
    if (auto d = delegate())
        d->alertViewWillDismissWithButtonIndex(*this, index);
    auto done = [self, index] {
        // The flags and the visible slot are cleared before the delegate hears of the end, so it
        // can show this alert again, or another, from that call.
        self->m_visible = false;
        self->m_dismissing = false;
        self->m_controller = nullptr;
        auto& q = queue();
        if (q.visible == self)
            q.visible = nullptr;
        // With another alert waiting, the window stays up for showNext to reuse.
        if (q.waiting.empty() && q.window) {
            q.window->setHidden(true);
            Application::sharedApplication().removeWindow(*q.window);
        }
        if (auto d = self->delegate())
            d->alertViewDidDismissWithButtonIndex(*self, index);
        showNext();
    };
    auto controller = m_controller;
    // An index without an action, such as -1 from code, still dismisses the alert and reaches the
    // delegate; it just records no chosen action.
    if (controller && index >= 0 && static_cast<size_t>(index) < controller->actions().size())
        controller->setChosenAction(controller->actions()[static_cast<size_t>(index)]);
    if (controller && controller->presentingViewController()) {
        controller->dismissViewControllerAnimated(animated, done);
        if (!controller->isBeingDismissed() && controller->presentingViewController()) {
            // The alert is still coming in: dismiss as soon as it is up.
            fnd::RunLoop::main().postAfter(fnd::fromSeconds(ViewController::kDefaultTransitionDuration), [controller, animated, done] {
                // The closure owns the controller, and done owns the alert, so both last through
                // the wait; m_dismissing stays set meanwhile and turns away further taps.
                controller->dismissViewControllerAnimated(animated, done);
            });
        }
    } else {
        done();
    }
}

} // namespace ui
