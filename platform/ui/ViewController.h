// The view controller: owns a screen's view (made on first use by loadView, then viewDidLoad), hears
// its appearance (will/did appear and disappear, in the platform's order), holds child controllers,
// and presents other controllers modally over itself: full-screen (the presenter's view leaves the
// window once covered), over-full-screen and custom (the presenter stays beneath), with the
// transitioning delegate's animators and presentation controller, or a fixed 0.3 s slide on the run
// loop's clock when animated without them. It also answers the status-bar and orientation questions.
//
// As on the platform, presenting from a controller that already presents, whose view is not in a
// window, or while another presentation or dismissal of the window is under way is refused with a
// log line, and its completion never runs.
#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/ui/Application.h"
#include "platform/ui/Responder.h"
#include "platform/ui/ViewControllerTransitioning.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class NavigationController;
class NavigationItem;
class PresentationController;
class View;
class Window;

enum class ModalPresentationStyle {
    FullScreen = 0,
    PageSheet = 1,
    FormSheet = 2,
    CurrentContext = 3,
    Custom = 4,
    OverFullScreen = 5,
    OverCurrentContext = 6,
    Popover = 7,
};

enum class ModalTransitionStyle { CoverVertical = 0, FlipHorizontal = 1, CrossDissolve = 2, PartialCurl = 3 };

class ViewController : public Responder, public std::enable_shared_from_this<ViewController> {
public:
    // The length of a presentation or dismissal that has no animator of its own.
    static constexpr double kDefaultTransitionDuration = 0.3;

    ViewController();
    ~ViewController() override;

    virtual std::string className() const { return "ViewController"; }

    // The view, loaded on first use.
    std::shared_ptr<View> view();
    std::shared_ptr<View> viewIfLoaded() const { return m_view; }
    bool isViewLoaded() const { return m_view != nullptr; }
    void setView(std::shared_ptr<View> view);
    void loadViewIfNeeded();
    // Makes the view; the default is a plain view the size of the screen.
    virtual void loadView();
    virtual void viewDidLoad() {}

    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    // The view's size is about to change (rotation); the default tells the children.
    virtual void viewWillTransitionToSize(gfx::Size size, ViewControllerTransitionCoordinator& coordinator);

    const std::string& title() const { return m_title; }
    virtual void setTitle(std::string title);

    bool isBeingPresented() const { return m_beingPresented; }
    bool isBeingDismissed() const { return m_beingDismissed; }
    bool isMovingToParentViewController() const { return m_movingToParent; }
    bool isMovingFromParentViewController() const { return m_movingFromParent; }
    // Appeared (did-appear ran, did-disappear not yet).
    bool isVisible() const { return m_appearance == Appearance::Appeared; }

    // Containment.
    std::shared_ptr<ViewController> parentViewController() const { return m_parent.lock(); }
    const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return m_children; }
    void addChildViewController(std::shared_ptr<ViewController> child);
    void removeFromParentViewController();
    virtual void willMoveToParentViewController(ViewController* /*parent*/) {}
    virtual void didMoveToParentViewController(ViewController* /*parent*/) {}
    // Appearance for containers that run it themselves; nested calls are ignored.
    void beginAppearanceTransition(bool isAppearing, bool animated);
    void endAppearanceTransition();
    // Whether appearance callbacks go on to the children (whose views are in this view).
    virtual bool shouldAutomaticallyForwardAppearanceMethods() const { return true; }
    // The children that take part in this controller's appearance.
    virtual std::vector<std::shared_ptr<ViewController>> childrenForAppearance() const;

    // Modal presentation.
    void presentViewController(std::shared_ptr<ViewController> controller, bool animated, std::function<void()> completion = {});
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion = {});
    std::shared_ptr<ViewController> presentedViewController() const { return m_presented; }
    std::shared_ptr<ViewController> presentingViewController() const { return m_presenting.lock(); }
    ModalPresentationStyle modalPresentationStyle() const { return m_presentationStyle; }
    void setModalPresentationStyle(ModalPresentationStyle style) { m_presentationStyle = style; }
    ModalTransitionStyle modalTransitionStyle() const { return m_transitionStyle; }
    void setModalTransitionStyle(ModalTransitionStyle style) { m_transitionStyle = style; }
    std::shared_ptr<ViewControllerTransitioningDelegate> transitioningDelegate() const { return m_transitioningDelegate.lock(); }
    void setTransitioningDelegate(std::weak_ptr<ViewControllerTransitioningDelegate> d) { m_transitioningDelegate = std::move(d); }
    // The presentation controller while this controller is presented.
    std::shared_ptr<PresentationController> presentationController() const { return m_presentationController; }
    // The coordinator of the presentation or dismissal under way that this controller takes part in
    // (as the presented or the presenting controller); nothing when none is. Animations handed to it
    // run alongside the animator's, over its duration; their completions run when it completes.
    std::shared_ptr<ViewControllerTransitionCoordinator> transitionCoordinator() const;
    bool definesPresentationContext() const { return m_definesPresentationContext; }
    void setDefinesPresentationContext(bool defines) { m_definesPresentationContext = defines; }
    bool modalPresentationCapturesStatusBarAppearance() const { return m_capturesStatusBar; }
    void setModalPresentationCapturesStatusBarAppearance(bool captures) { m_capturesStatusBar = captures; }

    // Status bar.
    virtual bool prefersStatusBarHidden() const { return false; }
    virtual StatusBarStyle preferredStatusBarStyle() const { return StatusBarStyle::Default; }
    virtual std::shared_ptr<ViewController> childViewControllerForStatusBarHidden() const { return nullptr; }
    virtual std::shared_ptr<ViewController> childViewControllerForStatusBarStyle() const { return nullptr; }
    // Asks the application to read the status-bar answers again.
    void setNeedsStatusBarAppearanceUpdate();

    // Orientation: all but upside down on phones, all on tablets, unless a subclass says otherwise.
    virtual uint32_t supportedInterfaceOrientations() const;
    virtual bool shouldAutorotate() const { return true; }
    virtual InterfaceOrientation preferredInterfaceOrientationForPresentation() const;
    static void attemptRotationToDeviceOrientation();

    // The nearest navigation controller among this controller and its parents.
    std::shared_ptr<NavigationController> navigationController() const;
    // Where this controller's view stops being covered by its navigation controller's bar (in the
    // view's coordinates): the bar's bottom edge while the bar shows, else 0.
    double topBelowNavigationBar() const;
    NavigationItem& navigationItem();

    Responder* nextResponder() const override;

    // The controller at the top of the presentation chain that starts here.
    std::shared_ptr<ViewController> topPresentedViewController();

private:
    friend class NavigationController;
    friend class Window;
    friend class View;
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
    struct TransitionRecord;

    std::shared_ptr<ViewController> presentationHost();
    // A child's view entering or leaving the window while its parent is on screen.
    void viewDidMoveToWindow(bool inWindow);
    // The context's completion of a transition: its window keeps the record until it runs.
    static std::function<void(bool)> completionOfTransition(const std::shared_ptr<TransitionRecord>& record,
        std::function<void(const std::shared_ptr<TransitionRecord>&, bool)> finish);
    void finishPresentation(const std::shared_ptr<TransitionRecord>& record, bool completed);
    void finishDismissal(const std::shared_ptr<TransitionRecord>& record, bool completed);
    // The controllers below `top` in its chain whose views are in the window, top down.
    static std::vector<std::shared_ptr<ViewController>> chainBelow(const std::shared_ptr<ViewController>& top);
    void removeViewForCovering();
    void restoreViewAfterCovering();
    bool viewIsInWindow() const;

    std::shared_ptr<View> m_view;
    std::string m_title;
    std::weak_ptr<ViewController> m_parent;
    std::vector<std::shared_ptr<ViewController>> m_children;
    std::shared_ptr<ViewController> m_presented;
    std::weak_ptr<ViewController> m_presenting;
    std::shared_ptr<PresentationController> m_presentationController;
    std::weak_ptr<ViewControllerTransitionCoordinator> m_transitionCoordinator;
    std::weak_ptr<ViewControllerTransitioningDelegate> m_transitioningDelegate;
    std::unique_ptr<NavigationItem> m_navigationItem;
    // Where the view was when a full-screen presentation took it out of the window.
    std::weak_ptr<View> m_coveredSuperview;
    size_t m_coveredIndex = 0;
    bool m_coveredFilledSuperview = false; // the view filled its superview when it was taken out
    Appearance m_appearance = Appearance::Disappeared;
    bool m_appearanceAnimated = false;
    ModalPresentationStyle m_presentationStyle = ModalPresentationStyle::FullScreen;
    ModalTransitionStyle m_transitionStyle = ModalTransitionStyle::CoverVertical;
    bool m_beingPresented = false;
    bool m_beingDismissed = false;
    bool m_movingToParent = false;
    bool m_movingFromParent = false;
    bool m_definesPresentationContext = false;
    bool m_capturesStatusBar = false;
    bool m_loadingView = false;
};

} // namespace ui
