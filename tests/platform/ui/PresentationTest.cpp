/*
 * Checks how view controllers are presented and dismissed: the order of appearance callbacks, the
 * links between presenter and presented, which views stay in the window, and what follows for
 * pictures, status bar and rotation. Controllers made by the fixture write to one shared event
 * list, so the order between controllers shows as well as the order within each. Time moves only
 * when a test runs the manual loop, which lets it look at a transition before, during and after
 * its duration. Refused presentations are recognised by the log lines that the fixture collects.
 * Custom transitions use the animators and presentation controllers defined midway, which keep
 * records of what they were given.
 */
#include "platform/foundation/Log.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/PixelMemory.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PresentationController.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include <string>
#include <vector>

using namespace ui;

namespace {

// Records every appearance callback as "<name>.<callback>".
class RecordingController : public ViewController {
public:
    RecordingController(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}
    std::string className() const override { return "RecordingController"; }
    void viewDidLoad() override { m_log.push_back(m_name + ".viewDidLoad"); }
    void viewWillAppear(bool) override { m_log.push_back(m_name + ".viewWillAppear"); }
    void viewDidAppear(bool) override { m_log.push_back(m_name + ".viewDidAppear"); }
    void viewWillDisappear(bool) override { m_log.push_back(m_name + ".viewWillDisappear"); }
    void viewDidDisappear(bool) override { m_log.push_back(m_name + ".viewDidDisappear"); }

private:
    std::string m_name;
    // Held by reference, so the list must outlive the controller; the fixture's list does, as
    // controllers held by a test or by the fixture go before it.
    std::vector<std::string>& m_log;
};

class PresentationTest : public ::testing::Test {
protected:
    // Showing the window makes A load and appear, which fills the event list; it is cleared last
    // so that a test sees only what it causes itself.
    void SetUp() override
    {
        Application::sharedApplication().reset();
        // The sink captures the fixture, so TearDown has to take it away before the fixture is
        // destroyed.
        fnd::setLogSink([this](std::string_view line) { logLines.emplace_back(line); });
        window = Window::create({ 0, 0, 375, 667 });
        root = make("A");
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        events.clear();
    }
    void TearDown() override { fnd::setLogSink({}); }

    std::shared_ptr<RecordingController> make(std::string name) { return std::make_shared<RecordingController>(std::move(name), events); }

    // Members are destroyed in reverse order: the root and the window go first, while the lists
    // they may still write to and the loop are alive.
    fnd::testing::ManualRunLoop loop;
    std::vector<std::string> events;
    std::vector<std::string> logLines;
    std::shared_ptr<Window> window;
    std::shared_ptr<RecordingController> root;
};

using Events = std::vector<std::string>;

TEST_F(PresentationTest, AnimatedFullScreenPresentationRunsAppearanceInOrderAndFinishesAfterItsDuration)
{
    auto b = make("B");
    root->presentViewController(b, /*animated=*/true, [&] { events.push_back("completion"); });
    // All of this happens inside the call, before the loop has run: B's view loads first, then the
    // presenter is told it will go, then B that it will come.
    EXPECT_EQ(events, (Events { "B.viewDidLoad", "A.viewWillDisappear", "B.viewWillAppear" }));
    EXPECT_EQ(root->presentedViewController(), b);
    EXPECT_EQ(b->presentingViewController(), root);
    EXPECT_TRUE(b->isBeingPresented());

    // The two steps reach 0.29 s and 0.31 s, so the end of the transition must fall between them,
    // with no event in the meantime.
    loop.runFor(0.29);
    EXPECT_EQ(events.size(), 3u);
    loop.runFor(0.02);
    EXPECT_EQ(events, (Events { "B.viewDidLoad", "A.viewWillDisappear", "B.viewWillAppear", "A.viewDidDisappear", "B.viewDidAppear", "completion" }));
    EXPECT_FALSE(b->isBeingPresented());
    // Full screen: the presenter's view left the window, the presented one fills it.
    EXPECT_EQ(root->view()->window(), nullptr);
    // The window's bounds start at the origin, so equal frames mean that B covers it completely.
    EXPECT_EQ(b->view()->window(), window.get());
    EXPECT_EQ(b->view()->frameInWindow(), window->bounds());
}

TEST_F(PresentationTest, PresentingOverAPresentedControllerAndDismissingFromTheMiddle)
{
    auto b = make("B");
    auto c = make("C");
    root->presentViewController(b, false);
    b->presentViewController(c, false, [&] { events.push_back("C presented"); });
    EXPECT_EQ(b->presentedViewController(), c);
    EXPECT_EQ(c->presentingViewController(), b);
    EXPECT_EQ(root->topPresentedViewController(), c);
    // Drops the events of the setup, "C presented" among them, so that the next check covers the
    // dismissal alone.
    events.clear();

    // Dismissing from the root takes B and C away together; only C was on screen.
    root->dismissViewControllerAnimated(true, [&] { events.push_back("completion"); });
    loop.runFor(0.3);
    // B was already covered by C and had left the window, so it gets no callbacks although it is
    // dismissed too.
    EXPECT_EQ(events, (Events { "C.viewWillDisappear", "A.viewWillAppear", "C.viewDidDisappear", "A.viewDidAppear", "completion" }));
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(b->presentingViewController(), nullptr);
    EXPECT_EQ(c->presentingViewController(), nullptr);
    EXPECT_EQ(root->view()->window(), window.get());
    // Uses the view only if it is loaded, so that the check itself does not load one.
    EXPECT_EQ(b->viewIfLoaded()->window(), nullptr);
    EXPECT_EQ(c->viewIfLoaded()->window(), nullptr);
    // Only the root's view remains; no container of either presentation is left behind.
    EXPECT_EQ(window->subviews().size(), 1u);
}

// The same call on B means two things: while B presents, it dismisses what B presents; once B
// presents nothing, it dismisses B itself. In both cases the controller beneath gets its
// appearance callbacks back.
TEST_F(PresentationTest, DismissingThePresentedControllerItselfOrItsPresenterDismissesOnlyTheTop)
{
    auto b = make("B");
    auto c = make("C");
    root->presentViewController(b, false);
    b->presentViewController(c, false);
    events.clear();

    b->dismissViewControllerAnimated(false); // B presents C: C goes
    EXPECT_EQ(events, (Events { "C.viewWillDisappear", "B.viewWillAppear", "C.viewDidDisappear", "B.viewDidAppear" }));
    EXPECT_EQ(root->presentedViewController(), b);
    events.clear();

    b->dismissViewControllerAnimated(false); // B presents nothing: its presenter dismisses it
    EXPECT_EQ(events, (Events { "B.viewWillDisappear", "A.viewWillAppear", "B.viewDidDisappear", "A.viewDidAppear" }));
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

// The pixels of a dismissed screen's picture go back to the system once the screen has gone (a
// picture of less than a megabyte would otherwise stay mapped in the pixel pool for the next one).
TEST_F(PresentationTest, ThePixelsOfADismissedScreensPictureGoBackToTheSystem)
{
    cairo_surface_t* shown = gfx::createImageSurface(CAIRO_FORMAT_ARGB32, 200, 200); // a picture still on screen
    auto b = make("B");
    root->presentViewController(b, false);
    cairo_surface_t* pixels = gfx::createImageSurface(CAIRO_FORMAT_ARGB32, 600, 400);
    // Cairo wants a flush before its pixels are written directly and a mark_dirty afterwards.
    cairo_surface_flush(pixels);
    // ARGB32 takes 4 bytes a pixel, so this is 960,000 bytes, just under the megabyte named above.
    const size_t bytes = 600 * 400 * 4;
    unsigned char* data = cairo_image_surface_get_data(pixels);
    // Writing every byte brings the pages into memory; untouched pages could count as absent later
    // without having been given back.
    std::memset(data, 0x5A, bytes);
    cairo_surface_mark_dirty(pixels);
    auto picture = std::make_shared<ImageView>(gfx::Image::imageWithSurface(pixels, 1));
    b->view()->addSubview(picture);
    // From here the view tree alone keeps the image view, so it can go together with B.
    picture.reset();

    root->dismissViewControllerAnimated(false);
    // Drops the test's own reference; while it stood, B and its picture would stay alive after the
    // dismissal.
    b.reset();
    ASSERT_TRUE(loop.runUntilIdle());
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // mincore fills one byte per page, so the count is rounded up: with pages of 4096 bytes,
    // 960,000 bytes need 235 entries.
    std::vector<unsigned char> states((bytes + page - 1) / page);
    // Only the address is used here, the pixels are not read. mincore fails for an unmapped range,
    // so a result of 0 also says that the range is still mapped while its pages are gone.
    ASSERT_EQ(mincore(data, bytes, states.data()), 0);
    // Only the lowest bit of each entry tells whether the page is in memory; the other bits carry
    // no defined meaning.
    EXPECT_EQ(std::count_if(states.begin(), states.end(), [](unsigned char state) { return state & 1; }), 0);
    cairo_surface_destroy(shown);
}

// The sizes a screen's pictures were drawn at while another screen came and went (a transition
// moving and growing the screen below) go once the other has been dismissed: each picture keeps the
// copy it was drawn at last, and none when it was drawn at its own size after that (the screen below
// shrank a little and stands at its size again).
TEST_F(PresentationTest, ADismissalLeavesThePicturesBelowTheCopyTheyWereLastDrawnAt)
{
    auto picture = gfx::Image::imageWithColor(gfx::Color::red_(), { 200, 100 }, 1);
    auto whole = gfx::Image::imageWithColor(gfx::Color::gray(), { 200, 100 }, 1);
    root->view()->addSubview(std::make_shared<ImageView>(picture));
    root->view()->addSubview(std::make_shared<ImageView>(whole));
    // The total is shared by all images, so the test compares against what was there before
    // instead of against zero.
    const size_t before = gfx::Image::scaledCopiesBytes();
    auto b = make("B");
    root->presentViewController(b, false);
    // The returned surface is the caller's to destroy, while the image keeps its own copy of each
    // size, as the count of three below shows.
    for (auto [width, height] : { std::pair { 120, 60 }, { 160, 80 }, { 100, 50 } })
        cairo_surface_destroy(picture->surfaceAtSize(width, height));
    for (auto [width, height] : { std::pair { 199, 99 }, { 200, 100 } })
        cairo_surface_destroy(whole->surfaceAtSize(width, height));
    ASSERT_EQ(picture->scaledSizes().size(), 3u);
    // 199 by 99 made a copy; 200 by 100 is the image's own size and needs none.
    ASSERT_EQ(whole->scaledSizes().size(), 1u);

    root->dismissViewControllerAnimated(false);
    b.reset();
    ASSERT_TRUE(loop.runUntilIdle());
    // 100 by 50 was the last size asked for, so it stays and the two larger copies go.
    EXPECT_EQ(picture->scaledSizes(), (std::vector<std::pair<int, int>> { { 100, 50 } }));
    EXPECT_TRUE(whole->scaledSizes().empty());
    // The one copy left is 100 * 50 pixels of 4 bytes, 20,000 bytes. The bound is an upper one
    // because older copies may have gone as well.
    EXPECT_LE(gfx::Image::scaledCopiesBytes(), before + 100 * 50 * 4);
}

TEST_F(PresentationTest, OverFullScreenKeepsThePresenterOnScreenWithoutItsAppearanceCallbacks)
{
    auto b = make("B");
    b->setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
    root->presentViewController(b, false);
    // A is missing from the list because its view never leaves the window; the dismissal below
    // leaves it out for the same reason.
    EXPECT_EQ(events, (Events { "B.viewDidLoad", "B.viewWillAppear", "B.viewDidAppear" }));
    EXPECT_EQ(root->view()->window(), window.get());
    events.clear();
    b->dismissViewControllerAnimated(false);
    EXPECT_EQ(events, (Events { "B.viewWillDisappear", "B.viewDidDisappear" }));
}

TEST_F(PresentationTest, PresentingWhileATransitionIsUnderWayIsRefusedWithALogLine)
{
    auto b = make("B");
    auto c = make("C");
    bool cCompleted = false;
    // Animated, so the transition is still under way for the next calls, as the loop has not run
    // yet.
    root->presentViewController(b, true);
    b->presentViewController(c, false, [&] { cCompleted = true; });
    // A refused call must leave no link behind, or B would count as presenting and the later
    // attempt would fail too.
    EXPECT_EQ(b->presentedViewController(), nullptr);
    ASSERT_FALSE(logLines.empty());
    EXPECT_NE(logLines.back().find("while a presentation is in progress"), std::string::npos);

    // A second presentation from the same presenter is refused too.
    root->presentViewController(make("D"), false);
    // A is refused for another reason than B was: it already has a presented controller, which
    // would hold even after the transition.
    EXPECT_NE(logLines.back().find("which is already presenting"), std::string::npos);
    EXPECT_EQ(root->presentedViewController(), b);

    // Lets the transition finish, after which the very call refused above goes through.
    loop.runFor(0.3);
    b->presentViewController(c, false, [&] { cCompleted = true; });
    // Without animation the completion runs before the call returns, so the loop need not run.
    EXPECT_TRUE(cCompleted);
    EXPECT_EQ(b->presentedViewController(), c);
}

TEST_F(PresentationTest, PresentingFromAControllerOutsideAnyWindowIsRefused)
{
    // Has no parent, no presenter and no window, so there is nowhere to put a presented view.
    auto loose = make("L");
    loose->presentViewController(make("M"), false);
    EXPECT_EQ(loose->presentedViewController(), nullptr);
    ASSERT_FALSE(logLines.empty());
    EXPECT_NE(logLines.back().find("not in the window hierarchy"), std::string::npos);
}

TEST_F(PresentationTest, CompletionOfOnePresentationMayPresentTheNext)
{
    auto b = make("B");
    auto c = make("C");
    root->presentViewController(b, true, [&] {
        events.push_back("B completion");
        // Works only if the first transition counts as finished by the time its completion runs;
        // otherwise this call would be refused as in the test above.
        b->presentViewController(c, true, [&] { events.push_back("C completion"); });
    });
    // Room for two transitions of 0.3 s, one after the other.
    loop.runFor(0.6);
    EXPECT_EQ(root->topPresentedViewController(), c);
    auto bCompletion = std::find(events.begin(), events.end(), "B completion");
    auto cCompletion = std::find(events.begin(), events.end(), "C completion");
    EXPECT_LT(bCompletion, cCompletion);
    // Needed besides the order: a missing C completion would be found at end(), which also lies
    // after B's.
    EXPECT_NE(cCompletion, events.end());
}

// A custom transition: the animator slides the presented view in over 0.5 s on the run loop and
// then completes; a presentation controller sizes it to a centred panel over a dimming view.
class PanelPresentationController : public PresentationController {
public:
    using PresentationController::PresentationController;
    // Centred across a window 375 wide: (375 - 300) / 2 = 37.5.
    gfx::Rect frameOfPresentedViewInContainerView() const override { return { 37.5, 100, 300, 300 }; }
    void presentationTransitionWillBegin() override
    {
        dimming = View::create(containerView()->bounds());
        // Index 0 puts it beneath the presented view, whichever of the two is added first.
        containerView()->insertSubviewAtIndex(dimming, 0);
        log.push_back("willBegin");
    }
    void presentationTransitionDidEnd(bool completed) override { log.push_back(completed ? "didEnd" : "didEnd(cancelled)"); }
    void dismissalTransitionDidEnd(bool) override { log.push_back("dismissalDidEnd"); }
    std::shared_ptr<View> dimming;
    std::vector<std::string> log;
};

// One class plays both directions, chosen at construction, and notes the controllers and container
// it was given. It finishes through a task on the main run loop, so the transition ends when the
// clock reaches it and not inside animateTransition.
class SlideAnimator : public ViewControllerAnimatedTransitioning {
public:
    explicit SlideAnimator(bool presenting) : m_presenting(presenting) {}
    // Must agree with the delay of the tasks below, since this is the duration the transition
    // announces to others.
    double transitionDuration(const ViewControllerContextTransitioning*) const override { return 0.5; }
    void animateTransition(std::shared_ptr<ViewControllerContextTransitioning> context) override
    {
        seenFrom = context->viewControllerForKey(TransitionContextKey::From);
        seenTo = context->viewControllerForKey(TransitionContextKey::To);
        container = context->containerView();
        if (m_presenting) {
            auto view = context->viewForKey(TransitionContextKey::To);
            gfx::Rect target = context->finalFrameForViewController(*seenTo);
            // Starts one window height below the target: 100 + 667 = 767, just out of sight.
            view->setFrame(target.offsetBy(0, 667));
            container->addSubview(view);
            // The task holds the context and the view itself, so both last until it runs; it does
            // not touch the animator.
            fnd::RunLoop::main().postAfter(fnd::fromSeconds(0.5), [context, view, target] {
                view->setFrame(target);
                // The transition stays open until this is called, so each branch must reach it
                // exactly once. The frame is set first so that completion handlers find the view
                // in its final place.
                context->completeTransition(!context->transitionWasCancelled());
            });
        } else {
            auto view = context->viewForKey(TransitionContextKey::From);
            fnd::RunLoop::main().postAfter(fnd::fromSeconds(0.5), [context, view] {
                // The view leaves the container before the end is announced, so completion
                // handlers no longer find it there.
                view->removeFromSuperview();
                context->completeTransition(true);
            });
        }
    }
    void animationEnded(bool completed) override { ended = completed; }

    std::shared_ptr<ViewController> seenFrom, seenTo;
    std::shared_ptr<View> container;
    // Empty until the animator is told of the end, which keeps "not told yet" apart from "told it
    // was cancelled".
    std::optional<bool> ended;

private:
    bool m_presenting;
};

// Hands out the same two animators each time but a new presentation controller for each
// presentation, and keeps them public so that tests can read their records.
class PanelTransitions : public ViewControllerTransitioningDelegate {
public:
    std::shared_ptr<ViewControllerAnimatedTransitioning> animationControllerForPresentedController(ViewController&, ViewController&, ViewController&) override
    {
        return presenter;
    }
    std::shared_ptr<ViewControllerAnimatedTransitioning> animationControllerForDismissedController(ViewController&) override
    {
        return dismisser;
    }
    std::shared_ptr<PresentationController> presentationControllerForPresentedViewController(
        const std::shared_ptr<ViewController>& presented, const std::shared_ptr<ViewController>& presenting, ViewController&) override
    {
        panel = std::make_shared<PanelPresentationController>(presented, presenting);
        return panel;
    }
    std::shared_ptr<SlideAnimator> presenter = std::make_shared<SlideAnimator>(true);
    std::shared_ptr<SlideAnimator> dismisser = std::make_shared<SlideAnimator>(false);
    std::shared_ptr<PanelPresentationController> panel;
};

TEST_F(PresentationTest, CustomTransitionRunsItsAnimatorToTheEndOnTheClock)
{
    auto transitions = std::make_shared<PanelTransitions>();
    auto b = make("B");
    b->setModalPresentationStyle(ModalPresentationStyle::Custom);
    b->setTransitioningDelegate(transitions);
    bool completed = false;
    root->presentViewController(b, true, [&] { completed = true; });

    // Everything up to the frame check was set up inside the call; the loop has not run yet.
    ASSERT_TRUE(transitions->panel);
    EXPECT_EQ(transitions->presenter->seenFrom, root);
    EXPECT_EQ(transitions->presenter->seenTo, b);
    EXPECT_EQ(b->presentationController(), transitions->panel);
    // The starting place from the animator: the panel's frame moved down by 667.
    EXPECT_EQ(b->view()->frame(), (gfx::Rect { 37.5, 767, 300, 300 }));
    EXPECT_TRUE(window->isTransitionInProgress());

    loop.runFor(0.49);
    EXPECT_FALSE(completed);
    // Brings the clock to exactly 0.5 s, when the animator's task is due.
    loop.runFor(0.01);
    EXPECT_TRUE(completed);
    EXPECT_EQ(transitions->presenter->ended, true);
    EXPECT_EQ(b->view()->frameInWindow(), (gfx::Rect { 37.5, 100, 300, 300 }));
    // "willBegin" came before the animation and "didEnd" after it, with true for a completed
    // transition.
    EXPECT_EQ(transitions->panel->log, (std::vector<std::string> { "willBegin", "didEnd" }));
    // Custom: the presenter stays beneath, without appearance callbacks.
    EXPECT_EQ(root->view()->window(), window.get());
    EXPECT_EQ(events, (Events { "B.viewDidLoad", "B.viewWillAppear", "B.viewDidAppear" }));

    events.clear();
    bool dismissed = false;
    b->dismissViewControllerAnimated(true, [&] { dismissed = true; });
    loop.runFor(0.5);
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(events, (Events { "B.viewWillDisappear", "B.viewDidDisappear" }));
    EXPECT_EQ(transitions->dismisser->seenFrom, b);
    EXPECT_EQ(transitions->dismisser->ended, true);
    // The container leaves the window with the dismissal and takes the dimming view with it.
    EXPECT_EQ(transitions->panel->containerView()->superview(), nullptr);
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

// A presentation controller that fades a dimming view in and out alongside the transitions, through
// the presenter's transition coordinator.
class DimmingPresentationController : public PresentationController {
public:
    using PresentationController::PresentationController;
    void presentationTransitionWillBegin() override
    {
        dimming = View::create(containerView()->bounds());
        // Starts clear, so the animation to 0.6 has something to fade from.
        dimming->setAlpha(0);
        containerView()->insertSubviewAtIndex(dimming, 0);
        // The coordinator must already exist when this method is called. It is kept so that the
        // test can compare it with the one each controller returns.
        coordinator = presentingViewController()->transitionCoordinator();
        // A failed ASSERT leaves only this method and not the test, which therefore checks the
        // coordinator again.
        ASSERT_TRUE(coordinator);
        auto view = dimming;
        // The animation holds the view by its own pointer, but the completion uses this, so the
        // presentation controller has to live until the transition ends.
        coordinator->animateAlongsideTransition([view] { view->setAlpha(0.6); }, [this] { log.push_back("faded in"); });
    }
    void dismissalTransitionWillBegin() override
    {
        auto view = dimming;
        // The view is removed only in the completion; taken out any earlier, it would vanish
        // instead of fading.
        presentingViewController()->transitionCoordinator()->animateAlongsideTransition([view] { view->setAlpha(0); }, [this, view] {
            view->removeFromSuperview();
            log.push_back("faded out");
        });
    }
    std::shared_ptr<View> dimming;
    std::shared_ptr<ViewControllerTransitionCoordinator> coordinator;
    std::vector<std::string> log;
};

// Keeps the inherited animators and changes only the presentation controller, so the inherited
// panel stays empty here.
class DimmingTransitions : public PanelTransitions {
public:
    std::shared_ptr<PresentationController> presentationControllerForPresentedViewController(
        const std::shared_ptr<ViewController>& presented, const std::shared_ptr<ViewController>& presenting, ViewController&) override
    {
        dimming = std::make_shared<DimmingPresentationController>(presented, presenting);
        return dimming;
    }
    std::shared_ptr<DimmingPresentationController> dimming;
};

TEST_F(PresentationTest, AnimationsAlongsideATransitionRunOverItsDurationAndCompleteWithIt)
{
    auto transitions = std::make_shared<DimmingTransitions>();
    auto b = make("B");
    b->setModalPresentationStyle(ModalPresentationStyle::Custom);
    b->setTransitioningDelegate(transitions);
    // A coordinator exists only during a transition; the same is checked again after the end.
    EXPECT_FALSE(root->transitionCoordinator());
    std::vector<std::string> order;
    // Copies the log at the moment the completion runs, so an entry in the copy proves that it was
    // written earlier.
    root->presentViewController(b, true, [&] { order = transitions->dimming->log; });

    // Both sides share the coordinator while the transition runs; it lasts the animator's 0.5 s.
    auto& dimming = transitions->dimming;
    ASSERT_TRUE(dimming && dimming->coordinator);
    EXPECT_EQ(b->transitionCoordinator(), dimming->coordinator);
    EXPECT_EQ(root->transitionCoordinator(), dimming->coordinator);
    EXPECT_DOUBLE_EQ(dimming->coordinator->transitionDuration(), 0.5);
    EXPECT_FLOAT_EQ(dimming->dimming->alpha(), 0.6); // the model at once, the screen over the duration
    loop.runFor(0.25);
    // At 0.25 s of 0.5 an even fade would stand at 0.3; the wide bounds leave room for an easing
    // curve while ruling out both ends.
    const double halfway = ViewAnimation::presentationAlpha(*dimming->dimming);
    EXPECT_GT(halfway, 0.1);
    EXPECT_LT(halfway, 0.5);
    EXPECT_TRUE(dimming->log.empty());
    loop.runFor(0.25);
    // The alongside completion runs as the transition completes, before the presentation's own.
    EXPECT_EQ(order, (std::vector<std::string> { "faded in" }));
    EXPECT_FALSE(root->transitionCoordinator());
    EXPECT_FALSE(b->transitionCoordinator());
    EXPECT_FLOAT_EQ(ViewAnimation::presentationAlpha(*dimming->dimming), 0.6);

    // An animation handed over while the transition already runs starts at once.
    b->dismissViewControllerAnimated(true);
    // Belongs to no window or transition container, so its animation can come only from the
    // coordinator.
    auto late = View::create({ 0, 0, 10, 10 });
    b->transitionCoordinator()->animateAlongsideTransition([late] { late->setAlpha(0); }, {});
    EXPECT_TRUE(ViewAnimation::isAnimating(*late, ViewAnimation::Property::Alpha));
    loop.runFor(0.5);
    // Both entries are in one log because the same presentation controller sees the presentation
    // and its dismissal.
    EXPECT_EQ(dimming->log, (std::vector<std::string> { "faded in", "faded out" }));
    EXPECT_FALSE(dimming->dimming->superview());

    // Without animation the animations take effect at once and the coordinator lasts no time.
    root->presentViewController(b, false);
    // dimming is a reference to the delegate's member, so it now names the controller made for
    // this second presentation, not the one that has just faded out.
    EXPECT_FLOAT_EQ(ViewAnimation::presentationAlpha(*dimming->dimming), 0.6);
    EXPECT_FALSE(ViewAnimation::isAnimating(*dimming->dimming, ViewAnimation::Property::Alpha));
    loop.runFor(0.5);
}

TEST_F(PresentationTest, ChildControllersFollowTheirParentsAppearanceAndPresentFromIt)
{
    auto child = make("child");
    root->addChildViewController(child);
    root->view()->addSubview(child->view());
    child->didMoveToParentViewController(root.get());
    // The parent is already on screen, so the child's appearance runs as soon as it is added, with
    // no callbacks for the parent.
    EXPECT_EQ(events, (Events { "child.viewDidLoad", "child.viewWillAppear", "child.viewDidAppear" }));
    events.clear();

    auto b = make("B");
    child->presentViewController(b, false);
    EXPECT_EQ(b->presentingViewController(), root); // the outermost container presents
    // In each pair the parent is told before its child, and both hear that they will go before B
    // hears that it will come.
    EXPECT_EQ(events, (Events { "B.viewDidLoad", "A.viewWillDisappear", "child.viewWillDisappear", "B.viewWillAppear",
                          "A.viewDidDisappear", "child.viewDidDisappear", "B.viewDidAppear" }));
}

TEST_F(PresentationTest, StatusBarFollowsTheTopFullScreenController)
{
    class Hiding : public ViewController {
    public:
        bool prefersStatusBarHidden() const override { return hidden; }
        StatusBarStyle preferredStatusBarStyle() const override { return StatusBarStyle::LightContent; }
        // A field, so that the test can change the answer while the controller is on screen.
        bool hidden = true;
    };
    auto hiding = std::make_shared<Hiding>();
    EXPECT_FALSE(Application::sharedApplication().isStatusBarHidden());
    root->presentViewController(hiding, false);
    EXPECT_TRUE(Application::sharedApplication().isStatusBarHidden());
    EXPECT_EQ(Application::sharedApplication().statusBarStyle(), StatusBarStyle::LightContent);
    hiding->hidden = false;
    // Changing the answer alone does nothing: the status bar keeps the last one it was given until
    // an update is asked for.
    EXPECT_TRUE(Application::sharedApplication().isStatusBarHidden());
    hiding->setNeedsStatusBarAppearanceUpdate();
    EXPECT_FALSE(Application::sharedApplication().isStatusBarHidden());
}

TEST_F(PresentationTest, RotationFollowsTheDeviceWithinTheTopControllersOrientations)
{
    class PortraitOnly : public ViewController {
    public:
        uint32_t supportedInterfaceOrientations() const override { return mask; }
        void viewWillTransitionToSize(gfx::Size size, ViewControllerTransitionCoordinator& c) override
        {
            // Notes each size announced, so a turn that was refused must leave no entry.
            sizes.push_back(size);
            ViewController::viewWillTransitionToSize(size, c);
        }
        uint32_t mask = InterfaceOrientationMaskPortrait;
        std::vector<gfx::Size> sizes;
    };
    auto& app = Application::sharedApplication();
    app.launch();
    auto top = std::make_shared<PortraitOnly>();
    root->presentViewController(top, false);

    app.setDeviceOrientation(DeviceOrientation::LandscapeLeft);
    // The device has turned, but the top controller allows portrait only, so the interface stays
    // as it was.
    EXPECT_EQ(app.statusBarOrientation(), InterfaceOrientation::Portrait);
    top->mask = InterfaceOrientationMaskAllButUpsideDown;
    // The device does not move again, so the wider mask takes effect only through this explicit
    // attempt.
    ViewController::attemptRotationToDeviceOrientation();
    // The interface turns against the device to stay upright, so a device turned left gives an
    // interface turned right.
    EXPECT_EQ(app.statusBarOrientation(), InterfaceOrientation::LandscapeRight);
    // One entry with width and height swapped: the refused turn announced nothing and the accepted
    // one did so once.
    EXPECT_EQ(top->sizes, (std::vector<gfx::Size> { { 667, 375 } }));
    EXPECT_EQ(window->bounds().size, (gfx::Size { 667, 375 }));
    EXPECT_EQ(top->view()->frameInWindow(), (gfx::Rect { 0, 0, 667, 375 }));
}

// A landscape screen presented over a portrait one turns the device while it comes in (before the
// one under it leaves the window); once it has turned back and gone, the screen under it fills the
// portrait window again, not the landscape it was last laid out in.
TEST_F(PresentationTest, AScreenCoveredWhileTheDeviceTurnedComesBackAtTheWindowsSize)
{
    // Lets a test change the allowed orientations while the controller is on screen.
    class Turning : public ViewController {
    public:
        uint32_t supportedInterfaceOrientations() const override { return mask; }
        uint32_t mask = InterfaceOrientationMaskPortrait;
    };
    auto& app = Application::sharedApplication();
    app.launch();
    auto under = std::make_shared<Turning>();
    root->presentViewController(under, false);
    ASSERT_EQ(under->view()->frame(), (gfx::Rect { 0, 0, 375, 667 }));

    auto player = std::make_shared<Turning>();
    player->mask = InterfaceOrientationMaskLandscape;
    // Animated, so that the device turns while both screens are still in the window and the one
    // beneath is laid out in landscape too.
    under->presentViewController(player, true);
    app.setDeviceOrientation(DeviceOrientation::LandscapeLeft);
    ASSERT_EQ(window->bounds().size, (gfx::Size { 667, 375 }));
    loop.runFor(1);
    // The transition is over and the covered view is out of the window, so the turn back to
    // portrait cannot reach it through the window.
    ASSERT_EQ(under->view()->window(), nullptr);

    // The mask has to change before the device turns, since the turn is checked against the mask
    // in force at that moment.
    player->mask = InterfaceOrientationMaskPortrait;
    app.setDeviceOrientation(DeviceOrientation::Portrait);
    ASSERT_EQ(window->bounds().size, (gfx::Size { 375, 667 }));
    player->dismissViewControllerAnimated(true);
    loop.runFor(1);
    EXPECT_EQ(under->view()->window(), window.get());
    // The covered view last stood at 667 by 375, so the dismissal has to give it the window's
    // present size when it puts it back.
    EXPECT_EQ(under->view()->frameInWindow(), (gfx::Rect { 0, 0, 375, 667 }));
}

} // namespace
