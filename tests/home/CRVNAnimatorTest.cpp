/*
 * Checks how a transition animator deals with the two screens it moves between: which steps each
 * one hears, in what order, and what ends the transition. The earlier tests use recording screens
 * and a fake context that append to one shared Log, so a single comparison covers the order of
 * calls across several objects. The last test replaces them with a real presentation in a window,
 * where the entered screen's own timer calls endTransition on the animator. Where time matters, a
 * ManualRunLoop is advanced by hand, so the waits are exact.
 */
#include "home/CRVNAnimatableController.h"
#include "home/CRVNAnimatableViewController.h"
#include "home/CRVNAnimator.h"
#include "home/CRVNHomeToShowAnimator.h"
#include "home/CRVNLiveToShowAnimator.h"
#include "home/CRVNScheduleToShowAnimator.h"
#include "home/CRVNShowToHomeAnimator.h"
#include "home/CRVNShowToLiveAnimator.h"
#include "home/CRVNShowToScheduleAnimator.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Left is written as "1" and any other value as "0", so animate(from, 1) in an expected log is the
// leaving side and animate(to, 0) the arriving one.
std::string typeName(CRVNTransitionType type) { return type == CRVNTransitionType::Left ? "1" : "0"; }

// A screen controller that writes each step it hears, with its name and the type.
class RecordingController : public CRVNAnimatableController {
public:
    // The log is held by reference and has to outlive the controller. The tests declare it before
    // their screens, so it is destroyed after them.
    RecordingController(std::string name, Log& log) : m_name(std::move(name)), m_log(log) {}
    void animatorAnimateTransitionType(CRVNAnimator& animator, CRVNTransitionType type) override
    {
        // The base call has to stay ahead of the log entry: it is what passes the step to the
        // children, and the expected logs list a child before its parent.
        CRVNAnimatableController::animatorAnimateTransitionType(animator, type);
        m_log.push_back("animate(" + m_name + ", " + typeName(type) + ")");
    }
    void animatorWillAnimateWithTransitionType(CRVNAnimator& animator, CRVNTransitionType type) override
    {
        CRVNAnimatableController::animatorWillAnimateWithTransitionType(animator, type);
        m_log.push_back("will(" + m_name + ", " + typeName(type) + ")");
    }
    void animatorDidAnimateWithTransitionType(CRVNAnimator& animator, CRVNTransitionType type) override
    {
        CRVNAnimatableController::animatorDidAnimateWithTransitionType(animator, type);
        m_log.push_back("did(" + m_name + ", " + typeName(type) + ")");
    }

private:
    std::string m_name;
    Log& m_log;
};

class RecordingScreen : public CRVNAnimatableViewController {
public:
    RecordingScreen(std::string name, Log& log) : m_name(std::move(name)), m_log(log)
    {
        // Uses the member m_name because the parameter of the same value was already moved from in
        // the initialiser list.
        setController(std::make_shared<RecordingController>(m_name, log));
    }
    void viewWillAppear(bool) override { m_log.push_back(m_name + ".beginAppearance"); }
    void viewDidAppear(bool) override { m_log.push_back(m_name + ".endAppearance"); }

private:
    std::string m_name;
    Log& m_log;
};

// Plays the part of the context that a presentation would supply. It keeps both controllers alive
// and writes the end of the transition into the same log as the screens, which fixes its place
// among their steps.
class FakeContext : public ui::ViewControllerContextTransitioning {
public:
    FakeContext(std::shared_ptr<ui::ViewController> from, std::shared_ptr<ui::ViewController> to, Log& log)
        : m_from(std::move(from)), m_to(std::move(to)), m_log(log)
    {
    }
    // Returns the same view on each call, so a test can compare it by identity with the container
    // the animator kept.
    std::shared_ptr<ui::View> containerView() const override { return m_container; }
    std::shared_ptr<ui::ViewController> viewControllerForKey(ui::TransitionContextKey key) const override
    {
        return key == ui::TransitionContextKey::From ? m_from : m_to;
    }
    std::shared_ptr<ui::View> viewForKey(ui::TransitionContextKey) const override { return nullptr; }
    gfx::Rect initialFrameForViewController(const ui::ViewController&) const override { return {}; }
    gfx::Rect finalFrameForViewController(const ui::ViewController&) const override { return {}; }
    bool isAnimated() const override { return true; }
    // Reads as cancelled from the start, since m_completed is false until completeTransition(true)
    // arrives.
    bool transitionWasCancelled() const override { return !m_completed; }
    void completeTransition(bool didComplete) override
    {
        m_completed = didComplete;
        m_log.push_back(didComplete ? "completion" : "cancelled");
    }

private:
    std::shared_ptr<ui::ViewController> m_from;
    std::shared_ptr<ui::ViewController> m_to;
    std::shared_ptr<ui::View> m_container = ui::View::create({ 0, 0, 375, 667 });
    Log& m_log;
    bool m_completed = false;
};

} // namespace

TEST(AnimatorTest, StepsReachBothScreensInTheirOrderAndEndingCompletesTheTransition)
{
    fnd::testing::ManualRunLoop runLoop;
    Log log;
    auto from = std::make_shared<RecordingScreen>("from", log);
    auto to = std::make_shared<RecordingScreen>("to", log);
    auto context = std::make_shared<FakeContext>(from, to, log);
    auto animator = std::make_shared<CRVNAnimator>();
    // This is a reported figure and ends nothing by itself: the five-second wait below runs well
    // past it without a single step.
    EXPECT_DOUBLE_EQ(animator->transitionDuration(context.get()), 1.0);

    animator->animateTransition(context);
    // Both screens hear the animate step before either hears the will step, and the arriving
    // screen's appearance begins between the two rounds.
    EXPECT_EQ(log, (Log { "animate(from, 1)", "animate(to, 0)", "to.beginAppearance", "will(from, 1)", "will(to, 0)" }));
    EXPECT_EQ(animator->container(), context->containerView());
    EXPECT_EQ(animator->fromAnimatableViewController(), from);
    EXPECT_EQ(animator->toAnimatableViewController(), to);
    EXPECT_EQ(animator->transitionContext(), context);

    // Nothing more happens until a screen ends the transition, however long it takes.
    log.clear();
    runLoop.runFor(5);
    EXPECT_TRUE(log.empty());
    animator->endTransition();
    // The context learns of the completion after both did steps and before the arriving screen is
    // told that it has appeared.
    EXPECT_EQ(log, (Log { "did(from, 1)", "did(to, 0)", "completion", "to.endAppearance" }));

    // The context is held weakly.
    std::weak_ptr<FakeContext> weakContext = context;
    // Drops the test's last strong reference while the animator is still alive, so a lock that
    // succeeded would mean the animator owned the context.
    context.reset();
    EXPECT_FALSE(weakContext.lock());
    EXPECT_FALSE(animator->transitionContext());
}

TEST(AnimatorTest, ChildrenHearEveryStepAfterTheirParentAndAPlainSideHearsNothing)
{
    Log log;
    auto from = std::make_shared<RecordingScreen>("from", log);
    auto child = std::make_shared<RecordingController>("child", log);
    // Added twice: no test for duplicates, so it hears each step twice.
    from->controller()->manageChildAnimatableController(child);
    from->controller()->manageChildAnimatableController(child);
    EXPECT_EQ(from->controller()->childrenAnimatableControllers().size(), 2u);
    // A plain ui::ViewController is no animatable screen, so the lookup for the arriving side
    // gives null and the transition still has to run to its completion.
    auto plain = std::make_shared<ui::ViewController>();
    auto context = std::make_shared<FakeContext>(from, plain, log);
    auto animator = std::make_shared<CRVNShowToHomeAnimator>();
    animator->animateTransition(context);
    animator->endTransition();
    EXPECT_FALSE(animator->toAnimatableViewController());
    // The base hands a step to the children before the overriding screen controller acts on it.
    EXPECT_EQ(log, (Log { "animate(child, 1)", "animate(child, 1)", "animate(from, 1)", "will(child, 1)", "will(child, 1)", "will(from, 1)",
                       "did(child, 1)", "did(child, 1)", "did(from, 1)", "completion" }));
}

TEST(AnimatorTest, ANavigationControllerStandsForItsTopScreen)
{
    Log log;
    auto schedule = std::make_shared<RecordingScreen>("schedule", log);
    auto navigation = ui::NavigationController::create(schedule);
    EXPECT_EQ(CRVNAnimator::checkIfViewControllerIsAnAnimatableViewController(navigation), schedule);
    // Finding a navigation controller is not enough: with a plain top screen the answer is null,
    // as it is for a null pointer.
    EXPECT_FALSE(CRVNAnimator::checkIfViewControllerIsAnAnimatableViewController(
        ui::NavigationController::create(std::make_shared<ui::ViewController>())));
    EXPECT_FALSE(CRVNAnimator::checkIfViewControllerIsAnAnimatableViewController(nullptr));

    auto show = std::make_shared<RecordingScreen>("show", log);
    auto animator = std::make_shared<CRVNScheduleToShowAnimator>();
    // The context is a temporary that the animator holds weakly, so it is gone after this
    // statement. The next check therefore also shows that the screen found is kept apart from the
    // context.
    animator->animateTransition(std::make_shared<FakeContext>(navigation, show, log));
    EXPECT_EQ(animator->fromAnimatableViewController(), schedule);
    EXPECT_EQ(log.front(), "animate(schedule, 1)");
}

TEST(AnimatorTest, EachAnimatorClassHasItsSpeedAndTheCommonDuration)
{
    struct Case {
        std::shared_ptr<CRVNAnimator> animator;
        const char* name;
        // A screen divides its own animation time by this. EnteringController below has 0.4 s,
        // which takes about 0.31 s at speed 1.3 and the full 0.4 s at 1.0.
        double speed;
    };
    const Case cases[] = {
        { std::make_shared<CRVNAnimator>(), "CRVNAnimator", 1.0 },
        { std::make_shared<CRVNHomeToShowAnimator>(), "CRVNHomeToShowAnimator", 1.3 },
        { std::make_shared<CRVNShowToHomeAnimator>(), "CRVNShowToHomeAnimator", 1.0 },
        { std::make_shared<CRVNScheduleToShowAnimator>(), "CRVNScheduleToShowAnimator", 1.3 },
        { std::make_shared<CRVNShowToScheduleAnimator>(), "CRVNShowToScheduleAnimator", 1.2 },
        { std::make_shared<CRVNLiveToShowAnimator>(), "CRVNLiveToShowAnimator", 1.3 },
        { std::make_shared<CRVNShowToLiveAnimator>(), "CRVNShowToLiveAnimator", 1.0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.animator->className(), c.name);
        EXPECT_DOUBLE_EQ(c.animator->transitionSpeed(), c.speed);
        // The duration stays at 1.0 whatever the speed, so the two values cannot be derived from
        // each other.
        EXPECT_DOUBLE_EQ(c.animator->duration(), 1.0);
    }
    // Screens tell the classes apart exactly, not by kind.
    std::shared_ptr<CRVNAnimator> home = std::make_shared<CRVNHomeToShowAnimator>();
    // typeid gives the dynamic type when applied to a reference to a polymorphic object; applied
    // to the shared_ptr it would name the pointer type instead.
    const CRVNAnimator& animator = *home;
    EXPECT_TRUE(typeid(animator) == typeid(CRVNHomeToShowAnimator));
    EXPECT_FALSE(typeid(animator) == typeid(CRVNAnimator));
}

TEST(AnimatableControllerTest, AnimatableObjectsAreReplacedByAFreshCopyAndNothingRemovesAKey)
{
    CRVNAnimatableController controller;
    auto before = controller.animatableObjects();
    auto object = std::make_shared<int>(7);
    controller.addAnimatableObjects(object, "spin");
    EXPECT_TRUE(before->empty()); // a copy handed out earlier stays as it was
    auto withSpin = controller.animatableObjects();
    ASSERT_EQ(withSpin->count("spin"), 1u);
    EXPECT_EQ(withSpin->at("spin"), object);
    // Adding null under a key takes the key out: the new copy is empty, while the copy fetched
    // before still holds its one entry.
    controller.addAnimatableObjects(nullptr, "spin");
    EXPECT_TRUE(controller.animatableObjects()->empty());
    EXPECT_EQ(withSpin->size(), 1u);
}

namespace {

// A screen whose controller, like the show page's, ends the transition when its own 0.4 s enter
// animation (divided by the animator's speed) is over.
class EnteringController : public CRVNAnimatableController {
public:
    void animatorAnimateTransitionType(CRVNAnimator& animator, CRVNTransitionType type) override
    {
        CRVNAnimatableController::animatorAnimateTransitionType(animator, type);
        // Both screens in the last test are of this class. Without this check the leaving one
        // would arm a timer as well and end the transition on its own account.
        if (type != CRVNTransitionType::Entered)
            return;
        // The timer's block gets a weak pointer, so a pending timer does not keep the animator
        // alive. shared_from_this needs an animator owned by a shared_ptr, as those from
        // AnimatorDelegate are.
        std::weak_ptr<CRVNAnimator> weakAnimator = std::static_pointer_cast<CRVNAnimator>(animator.shared_from_this());
        m_timer = fnd::Timer::scheduledTimerWithTimeInterval(0.4 / animator.transitionSpeed(), /*repeats=*/false, [weakAnimator](fnd::Timer&) {
            if (auto animator = weakAnimator.lock())
                animator->endTransition();
        });
    }

private:
    std::shared_ptr<fnd::Timer> m_timer;
};

class EnteringScreen : public CRVNAnimatableViewController {
public:
    EnteringScreen() { setController(std::make_shared<EnteringController>()); }
    void viewWillAppear(bool) override { ++willAppear; }
    void viewDidAppear(bool) override { ++didAppear; }
    int willAppear = 0;
    int didAppear = 0;
};

// Makes a new animator for each request. The way to the show runs at speed 1.3 and the way back at
// 1.0, so the two directions end at different times.
class AnimatorDelegate : public ui::ViewControllerTransitioningDelegate {
public:
    std::shared_ptr<ui::ViewControllerAnimatedTransitioning> animationControllerForPresentedController(
        ui::ViewController&, ui::ViewController&, ui::ViewController&) override
    {
        return std::make_shared<CRVNHomeToShowAnimator>();
    }
    std::shared_ptr<ui::ViewControllerAnimatedTransitioning> animationControllerForDismissedController(ui::ViewController&) override
    {
        return std::make_shared<CRVNShowToHomeAnimator>();
    }
};

} // namespace

TEST(AnimatorTest, PresentingAndDismissingRunUntilTheEnteredScreenEndsTheTransition)
{
    fnd::testing::ManualRunLoop runLoop;
    // The application object is shared by the whole process, so it is reset before the test builds
    // its window and again at the end.
    ui::Application::sharedApplication().reset();
    auto window = ui::Window::create({ 0, 0, 375, 667 });
    auto home = std::make_shared<EnteringScreen>();
    window->setRootViewController(home);
    window->makeKeyAndVisible();
    runLoop.runFor(0.1);
    auto delegate = std::make_shared<AnimatorDelegate>();
    auto show = std::make_shared<EnteringScreen>();
    // The custom style and the delegate are both set before presenting, so that the presentation
    // uses the animator the delegate makes.
    show->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
    show->setTransitioningDelegate(delegate);
    bool presented = false;
    home->presentViewController(show, true, [&] { presented = true; });
    // The animator holds the context weakly: the presentation keeps it until the end, 0.4 / 1.3 s on.
    runLoop.runFor(0.3);
    // 0.4 / 1.3 is about 0.308 s, so 0.3 s falls just short of the end and the next 0.1 s passes
    // it.
    EXPECT_FALSE(presented);
    runLoop.runFor(0.1);
    EXPECT_TRUE(presented);
    EXPECT_EQ(show->didAppear, 1);

    // Back: the dismissal, too, ends when the returning screen's animation does, 0.4 s on.
    bool dismissed = false;
    show->dismissViewControllerAnimated(true, [&] { dismissed = true; });
    runLoop.runFor(0.3);
    EXPECT_FALSE(dismissed);
    // At speed 1.0 the end comes at 0.4 s: not yet reached after 0.3 s, and passed at 0.5 s in
    // total.
    runLoop.runFor(0.2);
    EXPECT_TRUE(dismissed);
    EXPECT_FALSE(home->presentedViewController());
    ui::Application::sharedApplication().reset();
}
