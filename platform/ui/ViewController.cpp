/*
 * Runs the life of screen controllers: loading their views, linking parents and children, telling
 * them when they appear and disappear, and presenting and dismissing them modally. A presentation
 * or dismissal gathers its state in a TransitionRecord, sets up an animator, a coordinator and a
 * context, and hands the context to the animator. When the animator calls completeTransition(),
 * finishPresentation() or finishDismissal() settles the views, links and callbacks, or handles a
 * cancelled transition. The window's m_transitionInProgress admits one such transition at a time,
 * and the appearance state of each controller keeps the will and did callbacks paired.
 */
#include "platform/ui/ViewController.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TraceEvents.h"
#include "platform/foundation/WorkQueue.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/PixelMemory.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PresentationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"

#include <malloc.h>

#include <algorithm>
#include <utility>

namespace ui {

namespace {

// A scaled copy not drawn for this long when a screen has been dismissed is let go, even its
// picture's latest: the dismissal's last frames were drawn just before.
constexpr std::chrono::seconds kScaledCopyIdleAfterDismissal { 2 };

std::string describe(const ViewController& controller)
{
    char address[32];
    // A 64-bit address is written as 0x and at most 16 digits, well within the 32 characters.
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(&controller));
    return "<" + controller.className() + ": " + address + ">";
}

// The trace's record of a finished presentation or dismissal; alerts are told by their texts and
// the button that ended them.
void tracePresented(const ViewController& presented, const ViewController& presenter, bool animated)
{
    // Leaves before any JSON is built, so an untraced run does not pay for it.
    if (!fnd::isTracing())
        return;
    // An alert is traced as an event of its own kind and not as a "present" as well.
    if (auto* alert = dynamic_cast<const AlertController*>(&presented)) {
        nlohmann::json buttons = nlohmann::json::array();
        for (const auto& action : alert->actions())
            buttons.push_back(action->title());
        fnd::emitTraceEvent("alert", { { "title", alert->alertTitle() ? nlohmann::json(*alert->alertTitle()) : nlohmann::json() },
                                         { "message", alert->message() ? nlohmann::json(*alert->message()) : nlohmann::json() },
                                         { "buttons", std::move(buttons) } });
        return;
    }
    fnd::emitTraceEvent("present", { { "controller", presented.className() }, { "presenter", presenter.className() }, { "animated", animated } });
}

// Once a dismissed screen has gone (a later turn of the main queue, when the transition has let go
// of it), the memory its pictures and views took goes back to the system, off the main thread: the
// scaled copies of pictures the screens still shown do not draw at that size (those the transition
// made of the screen below as it moved and grew, 11 MiB after one show page), the pixel pool's free
// runs kept for reuse, and the free memory of the heap, which glibc keeps otherwise (tens of
// megabytes after a few screens of pictures).
void returnMemoryOfClosedScreens()
{
    fnd::RunLoop::main().post([] {
        fnd::WorkQueue::background().async([] {
            // The copies go first, so that the memory they held is already free when the pool and
            // then the heap are asked to give theirs back.
            gfx::Image::dropScaledCopiesNotInUse(kScaledCopyIdleAfterDismissal);
            gfx::returnFreePixelMemory();
            malloc_trim(0);
        });
    });
}

void traceDismissed(const ViewController& dismissed, const ViewController& presenter, bool animated)
{
    if (!fnd::isTracing())
        return;
    if (auto* alert = dynamic_cast<const AlertController*>(&dismissed)) {
        auto chosen = alert->chosenAction();
        // The button is null when the alert went away without one being chosen.
        fnd::emitTraceEvent("alert-dismissed", { { "button", chosen ? nlohmann::json(chosen->title()) : nlohmann::json() } });
        return;
    }
    fnd::emitTraceEvent("dismiss", { { "controller", dismissed.className() }, { "presenter", presenter.className() }, { "animated", animated } });
}

// The container of one presentation, filling the window.
class TransitionView : public View {
public:
    using View::View;
    // nextResponder() compares against this very text to pass over the container, so the two must
    // change together.
    std::string className() const override { return "TransitionView"; }
};

// The presentation controller of the styles that have no custom one.
class SystemPresentationController : public PresentationController {
public:
    // removesPresenter decides whether the views below leave the window once the presentation has
    // ended, and so whether their controllers get disappearance callbacks.
    SystemPresentationController(const std::shared_ptr<ViewController>& presented, const std::shared_ptr<ViewController>& presenting, bool removesPresenter)
        : PresentationController(presented, presenting), m_removesPresenter(removesPresenter)
    {
    }
    bool shouldRemovePresentersView() const override { return m_removesPresenter; }

private:
    bool m_removesPresenter;
};

// Presentations and dismissals without an animator of their own: the views take their final places
// at once and the transition ends after the fixed duration when animated.
class DefaultTransitionAnimator : public ViewControllerAnimatedTransitioning {
public:
    explicit DefaultTransitionAnimator(bool presenting) : m_presenting(presenting) {}
    double transitionDuration(const ViewControllerContextTransitioning* context) const override
    {
        // A null context counts as animated and gives the default duration; only a context that
        // says it is not animated gives 0.
        return context && !context->isAnimated() ? 0 : ViewController::kDefaultTransitionDuration;
    }
    void animateTransition(std::shared_ptr<ViewControllerContextTransitioning> context) override
    {
        // Only a presentation places a view. On a dismissal the old view stays where it is until
        // finishDismissal() removes it.
        if (m_presenting) {
            auto to = context->viewControllerForKey(TransitionContextKey::To);
            auto toView = context->viewForKey(TransitionContextKey::To);
            if (toView && to) {
                toView->setFrame(context->finalFrameForViewController(*to));
                // A view that fills the container is made to follow its size, as when the window
                // changes; one with a smaller frame keeps the mask it has.
                if (toView->frame() == context->containerView()->bounds())
                    toView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
                context->containerView()->addSubview(toView);
            }
        }
        if (!context->isAnimated()) {
            // This runs the whole finish step before animateTransition() returns, so callers must
            // have everything set up before they call it.
            context->completeTransition(true);
            return;
        }
        // The closure holds the context strongly, so it is still there to be completed when the
        // time has passed.
        fnd::RunLoop::main().postAfter(fnd::fromSeconds(transitionDuration(context.get())), [context] {
            context->completeTransition(true);
        });
    }

private:
    bool m_presenting;
};

} // namespace

// The coordinator of one presentation or dismissal. Animations handed to it before the animator
// starts run when it starts; later ones at once; each in an animation block of the transition's
// duration (without animation for an unanimated transition). Completions run when it completes.
class PresentationTransitionCoordinator : public ViewControllerTransitionCoordinator {
public:
    PresentationTransitionCoordinator(std::shared_ptr<ViewControllerAnimatedTransitioning> animator, bool animated)
        : m_animator(std::move(animator)), m_animated(animated)
    {
    }
    double transitionDuration() const override
    {
        auto animator = m_animator.lock();
        // Gives 0 when the transition is not animated or the animator has gone. Before start() the
        // context is still empty, so the animator may be asked with null.
        return animator && m_animated ? animator->transitionDuration(m_context.lock().get()) : 0;
    }
    void animateAlongsideTransition(std::function<void()> animation, std::function<void()> completion) override
    {
        if (completion)
            m_completions.push_back(std::move(completion));
        if (!animation)
            return;
        // Before the start an animation waits in m_animations; afterwards the list is no longer
        // read, so it has to run here.
        if (m_started)
            run(animation);
        else
            m_animations.push_back(std::move(animation));
    }
    void start(const std::shared_ptr<ViewControllerContextTransitioning>& context)
    {
        // The context and the flag are set before the waiting animations run: they need the
        // context for the duration, and an animation that registers another must have it run at
        // once, not put in a list already taken.
        m_context = context;
        m_started = true;
        for (auto& animation : std::exchange(m_animations, {}))
            run(animation);
    }
    void finish()
    {
        // The list is taken out first, so that a completion which registers another does not
        // change the vector being walked.
        for (auto& completion : std::exchange(m_completions, {}))
            completion();
    }

private:
    void run(const std::function<void()>& animation) const
    {
        const double duration = transitionDuration();
        // A duration of 0 uses an unanimated block, so the changes also stay still when the caller
        // is inside an animation block of its own.
        if (duration > 0)
            ViewAnimation::animateWithDuration(duration, animation);
        else
            ViewAnimation::performWithoutAnimation(animation);
    }

    std::weak_ptr<ViewControllerAnimatedTransitioning> m_animator;
    std::weak_ptr<ViewControllerContextTransitioning> m_context;
    bool m_animated;
    bool m_started = false;
    std::vector<std::function<void()>> m_animations;
    std::vector<std::function<void()>> m_completions;
};

// All that one presentation or dismissal needs from its start to its finish. The strong references
// keep the controllers alive until then, even if a callback lets go of them. When presenting, from
// is the host and to the new controller; when dismissing, from is the top controller and to the
// presenter, while host and top keep their meaning in both.
struct ViewController::TransitionRecord {
    bool presenting = true; // else dismissing
    bool animated = false;
    std::shared_ptr<ViewController> from;
    std::shared_ptr<ViewController> to;
    std::shared_ptr<ViewController> host; // the controller that presents (or presented)
    std::shared_ptr<ViewController> top; // the presented controller that moves
    std::shared_ptr<PresentationController> presentationController;
    std::shared_ptr<ViewControllerAnimatedTransitioning> animator;
    std::shared_ptr<PresentationTransitionCoordinator> coordinator;
    // Kept until the transition completes, as the platform keeps it: animators may hold it weakly.
    // The record itself is kept by its window (or, without one, by the context's completion).
    std::shared_ptr<ViewControllerContextTransitioning> context;
    // Weak because the window holds the record in its list of transitions under way; a strong
    // reference would keep both alive.
    std::weak_ptr<Window> window;
    // Taken and called only when the transition completes; a cancelled one leaves it uncalled.
    std::function<void()> completion;
    // Controllers whose views leave the window (covered, or dismissed) and those coming back.
    std::vector<std::shared_ptr<ViewController>> disappearing;
    std::vector<std::shared_ptr<ViewController>> appearing;
    // In order from the controller nearest the presenter up to the top one.
    std::vector<std::shared_ptr<ViewController>> dismissed;
};

namespace {

// What an animator sees of one transition. It hands out the views and frames and carries the
// animator's single answer, finished or cancelled, back to the controller through m_onComplete.
class TransitionContext : public ViewControllerContextTransitioning {
public:
    TransitionContext(std::shared_ptr<View> container, std::shared_ptr<ViewController> from, std::shared_ptr<ViewController> to,
        std::shared_ptr<View> fromView, std::shared_ptr<View> toView, gfx::Rect presentedFrame, bool presenting, bool animated,
        std::function<void(bool)> onComplete)
        : m_container(std::move(container)), m_from(std::move(from)), m_to(std::move(to)), m_fromView(std::move(fromView)),
          m_toView(std::move(toView)), m_presentedFrame(presentedFrame), m_presenting(presenting), m_animated(animated),
          m_onComplete(std::move(onComplete))
    {
    }

    std::shared_ptr<View> containerView() const override { return m_container; }
    std::shared_ptr<ViewController> viewControllerForKey(TransitionContextKey key) const override
    {
        return key == TransitionContextKey::From ? m_from : m_to;
    }
    std::shared_ptr<View> viewForKey(TransitionContextKey key) const override
    {
        return key == TransitionContextKey::From ? m_fromView : m_toView;
    }
    gfx::Rect initialFrameForViewController(const ViewController& controller) const override
    {
        // The presented controller starts off screen when presenting; the other side where it is.
        if (m_presenting && &controller == m_to.get())
            return {};
        return controller.viewIfLoaded() ? controller.viewIfLoaded()->frame() : gfx::Rect {};
    }
    gfx::Rect finalFrameForViewController(const ViewController& controller) const override
    {
        // The presented controller's view may not be in place yet, so its target frame comes from
        // the presentation controller and not from the view.
        if (m_presenting && &controller == m_to.get())
            return m_presentedFrame;
        // A dismissed controller has no place to end at, so the animator gets an empty frame and
        // picks the way out itself.
        if (!m_presenting && &controller == m_from.get())
            return {};
        return controller.viewIfLoaded() ? controller.viewIfLoaded()->frame() : gfx::Rect {};
    }
    bool isAnimated() const override { return m_animated; }
    bool transitionWasCancelled() const override { return m_cancelled; }
    void completeTransition(bool didComplete) override
    {
        // Taking the callback out makes a second call do nothing and lets go of what it holds,
        // which may be the record that owns this context.
        auto done = std::exchange(m_onComplete, {});
        if (!done)
            return;
        // Set before the callback runs, so that code called from the finish step can already ask
        // whether the transition was cancelled.
        m_cancelled = !didComplete;
        done(didComplete);
    }

private:
    std::shared_ptr<View> m_container;
    std::shared_ptr<ViewController> m_from;
    std::shared_ptr<ViewController> m_to;
    std::shared_ptr<View> m_fromView;
    std::shared_ptr<View> m_toView;
    gfx::Rect m_presentedFrame;
    bool m_presenting;
    bool m_animated;
    bool m_cancelled = false;
    std::function<void(bool)> m_onComplete;
};

} // namespace

PresentationController::PresentationController(const std::shared_ptr<ViewController>& presented, const std::shared_ptr<ViewController>& presenting)
    : m_presented(presented), m_presenting(presenting)
{
}

std::shared_ptr<View> PresentationController::presentedView() const
{
    auto presented = presentedViewController();
    // Loads the presented controller's view if that has not happened yet.
    return presented ? presented->view() : nullptr;
}

gfx::Rect PresentationController::frameOfPresentedViewInContainerView() const
{
    // Before the container is set the screen's bounds stand in for it.
    return m_containerView ? m_containerView->bounds() : Screen::mainScreen().bounds();
}

ViewController::ViewController() = default;

ViewController::~ViewController()
{
    // The view and the children can have other owners and live on, so their links back to this
    // controller are cut.
    if (m_view)
        m_view->m_viewController.reset();
    for (auto& child : m_children)
        child->m_parent.reset();
}

// Loads the view on first use. Called from within loadView(), it does not start a second load and
// returns whatever view has been set so far, which may be null.
std::shared_ptr<View> ViewController::view()
{
    loadViewIfNeeded();
    return m_view;
}

void ViewController::setView(std::shared_ptr<View> view)
{
    if (m_view == view)
        return;
    if (m_view)
        m_view->m_viewController.reset();
    m_view = std::move(view);
    // weak_from_this() is empty until a shared_ptr owns the controller, so a view set in a
    // constructor gets no link back.
    if (m_view)
        m_view->m_viewController = weak_from_this();
}

void ViewController::loadViewIfNeeded()
{
    // The second test stops a loadView() that asks for view() from calling itself without end.
    if (m_view || m_loadingView)
        return;
    m_loadingView = true;
    loadView();
    // An overriding loadView() may set nothing; the controller still ends up with a view, so
    // viewDidLoad() can count on one.
    if (!m_view)
        setView(std::make_shared<View>(Screen::mainScreen().bounds()));
    m_loadingView = false;
    viewDidLoad();
}

void ViewController::loadView()
{
    setView(std::make_shared<View>(Screen::mainScreen().bounds()));
}

void ViewController::viewWillTransitionToSize(gfx::Size size, ViewControllerTransitionCoordinator& coordinator)
{
    // Walks a copy, as a child may add or remove children while it handles the new size.
    for (auto& child : std::vector(m_children))
        child->viewWillTransitionToSize(size, coordinator);
}

void ViewController::setTitle(std::string title)
{
    m_title = std::move(title);
    // navigationItem() creates the item when there is none, so the title is kept in both places.
    navigationItem().setTitle(m_title);
    if (auto navigation = navigationController())
        navigation->navigationBarNeedsUpdate();
}

NavigationItem& ViewController::navigationItem()
{
    if (!m_navigationItem) {
        m_navigationItem = std::make_unique<NavigationItem>();
        // The title may have been set before the item existed, so it is copied in here.
        m_navigationItem->setTitle(m_title);
    }
    return *m_navigationItem;
}

std::shared_ptr<NavigationController> ViewController::navigationController() const
{
    // The search starts at the parent, so a navigation controller asking for its own gets one that
    // contains it, not itself.
    for (auto controller = parentViewController(); controller; controller = controller->parentViewController()) {
        if (auto navigation = std::dynamic_pointer_cast<NavigationController>(controller))
            return navigation;
    }
    return nullptr;
}

double ViewController::topBelowNavigationBar() const
{
    auto navigation = navigationController();
    if (!navigation || navigation->isNavigationBarHidden() || !isViewLoaded())
        return 0;
    const auto bar = navigation->navigationBar();
    // The bar's lower edge in this view's coordinates. With the edge at 64, a view starting at 0
    // gets 64, one starting at 64 gets 0, and one starting at 100 would get -36, which is raised
    // to 0.
    return std::max(0.0, bar->convertRectToView(bar->bounds(), m_view.get()).maxY());
}

void ViewController::addChildViewController(std::shared_ptr<ViewController> child)
{
    if (!child || child.get() == this)
        return;
    if (child->parentViewController().get() == this)
        return;
    // A child has one parent at a time, so it leaves the old one before the new links are made.
    // willMoveToParentViewController() is called while the parent is still unset;
    // didMoveToParentViewController() is not called from here.
    child->removeFromParentViewController();
    child->willMoveToParentViewController(this);
    child->m_parent = weak_from_this();
    m_children.push_back(child);
}

void ViewController::removeFromParentViewController()
{
    auto parent = parentViewController();
    if (!parent)
        return;
    // The parent's list may hold the last reference to this controller, so this one keeps it alive
    // until the method ends.
    auto self = shared_from_this();
    std::erase(parent->m_children, self);
    m_parent.reset();
    didMoveToParentViewController(nullptr);
}

void ViewController::viewDidMoveToWindow(bool inWindow)
{
    auto parent = parentViewController();
    if (!parent)
        return;
    // A child whose view comes into the window after its parent has appeared missed the parent's
    // forwarding, so it gets both halves here, unanimated. A child already in the middle of a
    // transition is left to whoever started it.
    if (inWindow && parent->m_appearance == Appearance::Appeared && m_appearance == Appearance::Disappeared) {
        beginAppearanceTransition(true, false);
        endAppearanceTransition();
    } else if (!inWindow && m_appearance == Appearance::Appeared) {
        beginAppearanceTransition(false, false);
        endAppearanceTransition();
    }
}

// The children whose views are loaded and lie inside this view; the fields are read directly so
// that nothing is loaded by asking. The list is a copy, so the callbacks may change m_children.
std::vector<std::shared_ptr<ViewController>> ViewController::childrenForAppearance() const
{
    std::vector<std::shared_ptr<ViewController>> children;
    if (!m_view)
        return children;
    for (const auto& child : m_children) {
        if (child->m_view && child->m_view->isDescendantOfView(m_view.get()))
            children.push_back(child);
    }
    return children;
}

// Moves the state from Disappeared to Appearing or from Appeared to Disappearing;
// endAppearanceTransition() takes the second step. Asking for the direction already taken does
// nothing, so no callback is doubled. Turning round halfway is allowed, and the cancelled
// transitions rely on it: Appearing goes straight to Disappearing with a viewWillDisappear().
void ViewController::beginAppearanceTransition(bool isAppearing, bool animated)
{
    if (isAppearing) {
        if (m_appearance == Appearance::Appeared || m_appearance == Appearance::Appearing)
            return;
        loadViewIfNeeded();
        m_appearance = Appearance::Appearing;
        m_appearanceAnimated = animated;
        viewWillAppear(animated);
    } else {
        if (m_appearance == Appearance::Disappeared || m_appearance == Appearance::Disappearing)
            return;
        m_appearance = Appearance::Disappearing;
        m_appearanceAnimated = animated;
        viewWillDisappear(animated);
    }
    if (shouldAutomaticallyForwardAppearanceMethods()) {
        // The children are gathered after this controller's own callback, so one added in
        // viewWillAppear() is included if its view is in place.
        for (auto& child : childrenForAppearance())
            child->beginAppearanceTransition(isAppearing, animated);
    }
}

void ViewController::endAppearanceTransition()
{
    if (m_appearance == Appearance::Appearing) {
        m_appearance = Appearance::Appeared;
        // Uses the value kept by the begin step, so both callbacks of a pair agree on whether the
        // change was animated.
        viewDidAppear(m_appearanceAnimated);
    } else if (m_appearance == Appearance::Disappearing) {
        m_appearance = Appearance::Disappeared;
        viewDidDisappear(m_appearanceAnimated);
    } else {
        // With no transition under way the children are not told either.
        return;
    }
    if (shouldAutomaticallyForwardAppearanceMethods()) {
        for (auto& child : childrenForAppearance())
            child->endAppearanceTransition();
    }
}

std::shared_ptr<ViewController> ViewController::presentationHost()
{
    // Presentation happens from the outermost container (the platform's presentation context),
    // unless a controller on the way defines its own context.
    auto host = shared_from_this();
    // The controller that defines its own context is itself the host; its parents are not reached.
    while (auto parent = host->parentViewController()) {
        if (host->m_definesPresentationContext)
            break;
        host = parent;
    }
    return host;
}

bool ViewController::viewIsInWindow() const
{
    return m_view && m_view->window();
}

// Follows the presentations upwards and gives this controller itself when it presents nothing.
std::shared_ptr<ViewController> ViewController::topPresentedViewController()
{
    auto top = shared_from_this();
    while (top->m_presented)
        top = top->m_presented;
    return top;
}

// The controllers under top whose views are in the window, nearest first. It follows the links to
// the presenters, so top must already be linked to its own. Controllers covered by an earlier
// presentation have no view in the window and are left out, so they get no second disappearance.
std::vector<std::shared_ptr<ViewController>> ViewController::chainBelow(const std::shared_ptr<ViewController>& top)
{
    std::vector<std::shared_ptr<ViewController>> below;
    for (auto c = top->presentingViewController(); c; c = c->presentingViewController()) {
        if (c->viewIsInWindow())
            below.push_back(c);
    }
    return below;
}

void ViewController::removeViewForCovering()
{
    auto parent = m_view ? m_view->superview() : nullptr;
    if (!parent)
        return;
    const auto& siblings = parent->subviews();
    // The place among the siblings is read before the view leaves, so that
    // restoreViewAfterCovering() can put it back at the same depth.
    m_coveredIndex = static_cast<size_t>(std::find(siblings.begin(), siblings.end(), m_view) - siblings.begin());
    m_coveredSuperview = parent;
    m_view->removeFromSuperview();
}

void ViewController::restoreViewAfterCovering()
{
    auto parent = m_coveredSuperview.lock();
    // Does nothing if the old superview has gone or the view has been put somewhere else
    // meanwhile.
    if (!parent || !m_view || m_view->superview())
        return;
    parent->insertSubviewAtIndex(m_view, m_coveredIndex);
    m_coveredSuperview.reset();
}

// Presents controller from the host of this one. A refused request returns before any link is
// changed and does not call the completion. Once accepted, the links, the presentation controller,
// the animator and the coordinator are set up in that order, because each later step uses the
// earlier ones.
void ViewController::presentViewController(std::shared_ptr<ViewController> controller, bool animated, std::function<void()> completion)
{
    if (!controller)
        return;
    auto host = presentationHost();
    // A controller can be presented only while nothing presents or contains it, and not by itself.
    if (controller == host || controller->presentingViewController() || controller->parentViewController()) {
        fnd::logMessage("Application tried to present modally an active controller " + describe(*host) + ".");
        return;
    }
    if (host->m_presented) {
        fnd::logMessage("Warning: Attempt to present " + describe(*controller) + " on " + describe(*host)
            + " which is already presenting " + describe(*host->m_presented));
        return;
    }
    // Asks only for a loaded view, since one not loaded cannot be in a window, and loading it just
    // to refuse would be a side effect.
    Window* window = host->viewIfLoaded() ? host->viewIfLoaded()->window() : nullptr;
    if (!window) {
        fnd::logMessage("Warning: Attempt to present " + describe(*controller) + " on " + describe(*host)
            + " whose view is not in the window hierarchy!");
        return;
    }
    if (window->m_transitionInProgress) {
        fnd::logMessage("Warning: Attempt to present " + describe(*controller) + " on " + describe(*host)
            + " while a presentation is in progress!");
        return;
    }

    auto record = std::make_shared<TransitionRecord>();
    record->presenting = true;
    record->animated = animated;
    record->from = host;
    record->to = controller;
    record->host = host;
    record->top = controller;
    record->window = std::static_pointer_cast<Window>(window->shared_from_this());
    record->completion = std::move(completion);

    // Linked both ways before the delegate or any callback is called; chainBelow() also needs the
    // link to find the host.
    host->m_presented = controller;
    controller->m_presenting = host;
    controller->m_beingPresented = true;

    auto delegate = controller->transitioningDelegate();
    std::shared_ptr<PresentationController> presentationController;
    if (controller->m_presentationStyle == ModalPresentationStyle::Custom && delegate)
        presentationController = delegate->presentationControllerForPresentedViewController(controller, host, *this);
    if (!presentationController) {
        // A full screen presentation covers the presenter on every device, page and form sheets
        // only where the screen is not a pad's. So a form sheet takes the presenter's view away on
        // a phone and leaves it showing on a pad.
        bool coversPresenter = controller->m_presentationStyle == ModalPresentationStyle::FullScreen
            || ((controller->m_presentationStyle == ModalPresentationStyle::PageSheet
                    || controller->m_presentationStyle == ModalPresentationStyle::FormSheet)
                && !Screen::mainScreen().isPad());
        presentationController = std::make_shared<SystemPresentationController>(controller, host, coversPresenter);
    }
    auto container = std::make_shared<TransitionView>(window->bounds());
    container->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    // Added last, the container lies above what the window already shows, including the containers
    // of earlier presentations.
    window->addSubview(container);
    presentationController->setContainerView(container);
    controller->m_presentationController = presentationController;
    record->presentationController = presentationController;

    // The delegate may supply an animator whatever the presentation style is; the custom style
    // matters only for the presentation controller above.
    if (delegate)
        record->animator = delegate->animationControllerForPresentedController(*controller, *host, *this);
    if (!record->animator)
        record->animator = std::make_shared<DefaultTransitionAnimator>(/*presenting=*/true);

    // Exists before the view is loaded and before viewWillAppear(), so those can already add
    // animations; they wait until start().
    record->coordinator = std::make_shared<PresentationTransitionCoordinator>(record->animator, animated);
    host->m_transitionCoordinator = record->coordinator;
    controller->m_transitionCoordinator = record->coordinator;

    controller->loadViewIfNeeded();
    if (presentationController->shouldRemovePresentersView())
        record->disappearing = chainBelow(controller);
    // The covered controllers hear that they will disappear before the new one hears that it will
    // appear. Their views stay in the window until the transition has finished, so that there is
    // something to show beneath it.
    for (auto& covered : record->disappearing)
        covered->beginAppearanceTransition(false, animated);
    controller->beginAppearanceTransition(true, animated);
    presentationController->presentationTransitionWillBegin();

    // Set before animateTransition(), which may finish the whole transition before it returns and
    // clears the flag by doing so.
    window->m_transitionInProgress = true;
    auto toView = controller->view();
    // The animator gets the presenter's view only if it is going to leave; a null tells it that
    // the view stays.
    std::shared_ptr<View> fromView = presentationController->shouldRemovePresentersView() ? host->view() : nullptr;
    auto context = std::make_shared<TransitionContext>(container, host, controller, fromView, toView,
        presentationController->frameOfPresentedViewInContainerView(), /*presenting=*/true, animated,
        completionOfTransition(record, [self = shared_from_this()](const std::shared_ptr<TransitionRecord>& kept, bool completed) {
            self->finishPresentation(kept, completed);
        }));
    record->context = context;
    // The waiting animations start before the animator, because an unanimated one completes the
    // transition inside the next call.
    record->coordinator->start(context);
    record->animator->animateTransition(context);
}

// Makes the function the context calls at the end. With a window, the window owns the record and
// the function holds it weakly, so the record, its context and the function do not keep each other
// alive. Without one, the function owns the record until completeTransition() takes it out and
// runs it.
std::function<void(bool)> ViewController::completionOfTransition(const std::shared_ptr<TransitionRecord>& record,
    std::function<void(const std::shared_ptr<TransitionRecord>&, bool)> finish)
{
    auto window = record->window.lock();
    if (!window)
        return [record, finish = std::move(finish)](bool completed) { finish(record, completed); };
    window->m_transitionsUnderWay.push_back(record);
    return [weakRecord = std::weak_ptr<TransitionRecord>(record), finish = std::move(finish)](bool completed) {
        // This strong reference keeps the record through finish(), as the window's list below
        // gives up its own.
        auto record = weakRecord.lock();
        if (!record)
            return; // its window went first
        if (auto window = record->window.lock()) {
            auto& underWay = window->m_transitionsUnderWay;
            auto found = std::find_if(underWay.begin(), underWay.end(), [&](const auto& kept) { return kept.get() == record.get(); });
            if (found != underWay.end())
                underWay.erase(found);
        }
        finish(record, completed);
    };
}

void ViewController::finishPresentation(const std::shared_ptr<TransitionRecord>& record, bool completed)
{
    // The flag and the coordinator links are cleared before any callback runs, so that a callback
    // may start the next transition.
    if (auto window = record->window.lock())
        window->m_transitionInProgress = false;
    auto& presented = record->to;
    auto& host = record->host;
    presented->m_beingPresented = false;
    presented->m_transitionCoordinator.reset();
    host->m_transitionCoordinator.reset();
    record->coordinator->finish();
    if (completed) {
        // The covered views leave the window first, so that each viewDidDisappear() finds its view
        // already gone. removeViewForCovering() notes their places for the dismissal.
        for (auto& covered : record->disappearing)
            covered->removeViewForCovering();
        for (auto& covered : record->disappearing)
            covered->endAppearanceTransition();
        presented->endAppearanceTransition();
        record->presentationController->presentationTransitionDidEnd(true);
        record->animator->animationEnded(true);
        Application::sharedApplication().updateStatusBarAppearance();
        tracePresented(*presented, *host, record->animated);
        // Called last, when the views, the links and the appearance states are final, so the
        // client may present or dismiss again from it.
        if (auto done = std::exchange(record->completion, {}))
            done();
        return;
    }
    // Cancelled: everything goes back to how it was.
    presented->beginAppearanceTransition(false, record->animated);
    // The covered views were not taken out yet, so it is enough to turn their appearance round;
    // there is nothing to put back.
    for (auto& covered : record->disappearing)
        covered->beginAppearanceTransition(true, record->animated);
    if (auto container = record->presentationController->containerView())
        container->removeFromSuperview();
    // The animator may have put the view outside the container, so it is removed on its own as
    // well.
    if (presented->m_view)
        presented->m_view->removeFromSuperview();
    // With the links cut, the host can present again and the controller can be presented again.
    host->m_presented = nullptr;
    presented->m_presenting.reset();
    presented->m_presentationController = nullptr;
    presented->endAppearanceTransition();
    for (auto& covered : record->disappearing)
        covered->endAppearanceTransition();
    record->presentationController->presentationTransitionDidEnd(false);
    record->animator->animationEnded(false);
}

void ViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion)
{
    // The controller that dismisses: this one when it presents, else the one that presented it.
    std::shared_ptr<ViewController> presenter;
    // A controller that presents something dismisses that; one that does not is itself dismissed
    // by its presenter, and a contained one asks its parents in turn. If A presents B and B
    // presents C, a call on A removes B and C, while calls on B and on C both remove only C.
    for (auto c = shared_from_this(); c && !presenter; c = c->parentViewController()) {
        if (c->m_presented)
            presenter = c;
        else if (auto p = c->presentingViewController())
            presenter = p;
    }
    if (!presenter)
        return;
    auto target = presenter->m_presented;
    // Everything above the presenter goes together, but only this last controller is animated.
    auto top = target->topPresentedViewController();
    Window* window = top->viewIfLoaded() ? top->viewIfLoaded()->window() : nullptr;
    // The top view may be unloaded or out of the window; the presenter's window then serves. With
    // neither, the dismissal still runs, with no flag to guard it.
    if (!window && presenter->viewIfLoaded())
        window = presenter->viewIfLoaded()->window();
    if (window && window->m_transitionInProgress) {
        fnd::logMessage("Warning: Attempt to dismiss from view controller " + describe(*presenter)
            + " while a presentation or dismiss is in progress!");
        return;
    }

    auto record = std::make_shared<TransitionRecord>();
    record->presenting = false;
    record->animated = animated;
    record->host = presenter;
    record->top = top;
    record->from = top;
    record->to = presenter;
    record->completion = std::move(completion);
    if (window)
        record->window = std::static_pointer_cast<Window>(window->shared_from_this());
    for (auto c = target; c; c = c->m_presented)
        record->dismissed.push_back(c);

    // What shows once they are gone: the presenter and, down the chain, every controller that no
    // remaining presentation covers.
    for (auto c = presenter; c; c = c->presentingViewController()) {
        if (!c->viewIsInWindow())
            record->appearing.push_back(c);
        auto pc = c->m_presentationController;
        if (!pc || pc->shouldRemovePresentersView())
            break;
    }
    // The top controller comes first, so the disappearance callbacks run from the top downwards.
    for (auto it = record->dismissed.rbegin(); it != record->dismissed.rend(); ++it) {
        if ((*it)->viewIsInWindow())
            record->disappearing.push_back(*it);
    }

    // Set before the appearance callbacks, so that a viewWillDisappear() can tell a dismissal from
    // being covered.
    for (auto& c : record->dismissed)
        c->m_beingDismissed = true;
    for (auto& c : record->disappearing)
        c->beginAppearanceTransition(false, animated);
    // Covering took the nearest view out first, so restoring goes the other way round. If two
    // siblings left from places 1 and then 0, place 0 must be filled again before place 1 is
    // right.
    for (auto it = record->appearing.rbegin(); it != record->appearing.rend(); ++it)
        (*it)->restoreViewAfterCovering();
    for (auto& c : record->appearing)
        c->beginAppearanceTransition(true, animated);
    // Controllers between the target and the top leave at once; only the top one moves.
    for (auto& c : record->dismissed) {
        if (c != top && c->m_presentationController && c->m_presentationController->containerView())
            c->m_presentationController->containerView()->removeFromSuperview();
    }

    record->presentationController = top->m_presentationController;
    if (auto delegate = top->transitioningDelegate())
        record->animator = delegate->animationControllerForDismissedController(*top);
    if (!record->animator)
        record->animator = std::make_shared<DefaultTransitionAnimator>(/*presenting=*/false);
    record->coordinator = std::make_shared<PresentationTransitionCoordinator>(record->animator, animated);
    presenter->m_transitionCoordinator = record->coordinator;
    top->m_transitionCoordinator = record->coordinator;
    if (record->presentationController)
        record->presentationController->dismissalTransitionWillBegin();

    if (window)
        window->m_transitionInProgress = true;
    auto container = record->presentationController ? record->presentationController->containerView() : nullptr;
    // Given only if this presentation had taken the presenter's view away, so that the animator
    // knows it has a view to bring back; otherwise the presenter is showing already.
    std::shared_ptr<View> toView = record->presentationController && record->presentationController->shouldRemovePresentersView()
        ? presenter->view()
        : nullptr;
    auto context = std::make_shared<TransitionContext>(container, top, presenter, top->view(), toView, gfx::Rect {},
        /*presenting=*/false, animated,
        completionOfTransition(record, [self = shared_from_this()](const std::shared_ptr<TransitionRecord>& kept, bool completed) {
            // The closure holds this controller, which may be one of those being dismissed, until
            // the transition has finished.
            self->finishDismissal(kept, completed);
        }));
    record->context = context;
    record->coordinator->start(context);
    record->animator->animateTransition(context);
}

void ViewController::finishDismissal(const std::shared_ptr<TransitionRecord>& record, bool completed)
{
    if (auto window = record->window.lock())
        window->m_transitionInProgress = false;
    // Like the window's flag and the coordinator links, this is cleared whether the dismissal
    // completed or was cancelled, before the coordinator's completions run.
    for (auto& c : record->dismissed)
        c->m_beingDismissed = false;
    record->host->m_transitionCoordinator.reset();
    record->top->m_transitionCoordinator.reset();
    record->coordinator->finish();
    if (completed) {
        if (record->presentationController && record->presentationController->containerView())
            record->presentationController->containerView()->removeFromSuperview();
        // Each view is also removed on its own, as not each of them need lie in the container that
        // has just gone.
        for (auto& c : record->dismissed) {
            if (c->m_view)
                c->m_view->removeFromSuperview();
        }
        record->host->m_presented = nullptr;
        for (auto& c : record->dismissed) {
            c->m_presenting.reset();
            // Each of these presented the next one in the list, so that link is cut. The last is
            // the controller that presented nothing when the dismissal began.
            if (c != record->dismissed.back())
                c->m_presented = nullptr;
        }
        // The leaving controllers are told first, then those coming back, in the same order as the
        // will callbacks at the start.
        for (auto& c : record->disappearing)
            c->endAppearanceTransition();
        for (auto& c : record->appearing)
            c->endAppearanceTransition();
        if (record->presentationController)
            record->presentationController->dismissalTransitionDidEnd(true);
        // Only now, after dismissalTransitionDidEnd(), do the controllers let go of their
        // presentation controllers; the record still keeps the top one for the moment.
        for (auto& c : record->dismissed)
            c->m_presentationController = nullptr;
        record->animator->animationEnded(true);
        Application::sharedApplication().updateStatusBarAppearance();
        // Each is traced with its own presenter: if R presented A and A presented B, dismissing
        // both writes A with R and then B with A.
        for (size_t i = 0; i < record->dismissed.size(); ++i)
            traceDismissed(*record->dismissed[i], i == 0 ? *record->host : *record->dismissed[i - 1], record->animated);
        if (auto done = std::exchange(record->completion, {}))
            done();
        returnMemoryOfClosedScreens();
        return;
    }
    // Cancelled: the dismissed controllers stay.
    for (auto& c : record->appearing)
        c->beginAppearanceTransition(false, record->animated);
    // The states turn round from the middle of the transition, so each controller gets the will
    // callback of the other direction before its did callback.
    for (auto& c : record->disappearing)
        c->beginAppearanceTransition(true, record->animated);
    // These views were put back when the dismissal began, so they are taken out again. This notes
    // their places afresh, so a later dismissal can restore them.
    for (auto& c : record->appearing)
        c->removeViewForCovering();
    for (auto& c : record->appearing)
        c->endAppearanceTransition();
    for (auto& c : record->disappearing)
        c->endAppearanceTransition();
    if (record->presentationController)
        record->presentationController->dismissalTransitionDidEnd(false);
    record->animator->animationEnded(false);
}

std::shared_ptr<ViewControllerTransitionCoordinator> ViewController::transitionCoordinator() const
{
    // The link is weak and the transition's record owns the coordinator, so this gives null
    // outside a transition.
    return m_transitionCoordinator.lock();
}

void ViewController::setNeedsStatusBarAppearanceUpdate()
{
    Application::sharedApplication().updateStatusBarAppearance();
}

uint32_t ViewController::supportedInterfaceOrientations() const
{
    // A pad allows all orientations; other devices leave out the upside-down one. A subclass may
    // override this.
    return Screen::mainScreen().isPad() ? InterfaceOrientationMaskAll : InterfaceOrientationMaskAllButUpsideDown;
}

InterfaceOrientation ViewController::preferredInterfaceOrientationForPresentation() const
{
    return Application::sharedApplication().statusBarOrientation();
}

void ViewController::attemptRotationToDeviceOrientation()
{
    Application::sharedApplication().attemptRotationToDeviceOrientation();
}

// Passes events on to the superview, then the parent, the presenter and last the window. The
// window and the presentation container are not taken as superviews, so a presented controller
// sitting directly in its container leads to its presenter, and a root controller, with no parent
// or presenter, leads to the window. The caller gets a plain pointer and does not own the
// responder.
Responder* ViewController::nextResponder() const
{
    if (m_view) {
        if (auto parent = m_view->superview()) {
            if (dynamic_cast<Window*>(parent.get()) == nullptr && parent->className() != "TransitionView")
                return parent.get();
        }
    }
    if (auto parent = parentViewController())
        return parent.get();
    if (auto presenting = presentingViewController())
        return presenting.get();
    if (m_view && m_view->window())
        return m_view->window();
    return nullptr;
}

} // namespace ui
