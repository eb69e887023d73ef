/*
 * Steps the manual clock through the push screen's entrance and exit and checks what has begun or
 * ended at each stage. Presenting fades the whole view in, then brings in the buttons, the message
 * and the example image; either button takes them out in reverse, fades the view, and only then
 * dismisses and registers. Model alphas jump to their end value when an animation starts, so they
 * tell which step has begun, while the presentation alpha tells what is on display at that moment.
 */
#include "app/QMPushNotificationAnimationController.h"
#include "app/QMPushNotificationsViewController.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"
#include "PushNotificationsTestSupport.h"

using namespace pushtest;

namespace {

class PushScreenTest : public PushNotificationsTest {
protected:
    void SetUp() override
    {
        // The base set-up goes first because it resets the shared application, in which the window
        // is then made key.
        PushNotificationsTest::SetUp();
        window = ui::Window::create({ 0, 0, 375, 667 });
        root = std::make_shared<ui::ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }

    // Alpha of the buttons, the message and the example image, as the model holds them.
    std::vector<double> elementAlphas() const
    {
        return { screen->enableButton()->alpha(), screen->closeButton()->alpha(), screen->messageLabel()->alpha(),
            screen->exampleImageView()->alpha() };
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ViewController> root;
    std::shared_ptr<QMPushNotificationsViewController> screen = QMPushNotificationsViewController::create();
};

using Alphas = std::vector<double>;

} // namespace

TEST_F(PushScreenTest, PresentingFadesTheScreenInThenBringsItsElementsInOneAfterTheOther)
{
    bool presented = false;
    root->presentViewController(screen, true, [&] { presented = true; });
    auto view = screen->view();
    EXPECT_EQ(view->frame(), window->bounds());
    EXPECT_EQ(view->alpha(), 1); // animating from 0
    EXPECT_DOUBLE_EQ(ui::ViewAnimation::presentationAlpha(*view), 0);
    EXPECT_EQ(elementAlphas(), (Alphas { 0, 0, 0, 0 }));
    EXPECT_EQ(screen->exampleImageView()->transform(), gfx::AffineTransform::makeScale(0.1, 0.1));

    // The fade lasts 0.2 s, so 0.19 s falls just short of its end and the next 0.02 s goes just
    // past it.
    runLoop.runFor(0.19);
    EXPECT_FALSE(presented);
    runLoop.runFor(0.02); // the fade is over: the transition completes, the elements start
    EXPECT_TRUE(presented);
    EXPECT_TRUE(root->presentedViewController() == screen);
    EXPECT_EQ(elementAlphas(), (Alphas { 1, 1, 0, 0 }));
    // The steps start 0.2 s apart: buttons at 0.2 s, message at 0.4 s, image at 0.6 s. The checks
    // fall 0.01 s after each start, and the last one, at 0.81 s, finds the image's animation over
    // too.
    runLoop.runFor(0.2);
    EXPECT_EQ(elementAlphas(), (Alphas { 1, 1, 1, 0 }));
    runLoop.runFor(0.2);
    EXPECT_EQ(elementAlphas(), (Alphas { 1, 1, 1, 1 }));
    EXPECT_EQ(screen->exampleImageView()->transform(), gfx::AffineTransform::identity());
    runLoop.runFor(0.2);
    EXPECT_DOUBLE_EQ(ui::ViewAnimation::presentationAlpha(*screen->exampleImageView()), 1);
    EXPECT_FALSE(ui::ViewAnimation::hasAnimations(*screen->exampleImageView()));
    // The presenter stays beneath.
    EXPECT_EQ(root->view()->window(), window.get());
}

TEST_F(PushScreenTest, EitherButtonTakesTheElementsOutFadesAndThenRegisters)
{
    for (auto identifier : { QMPushNotificationsViewController::kEnableButtonIdentifier, QMPushNotificationsViewController::kCloseButtonIdentifier }) {
        SCOPED_TRACE(identifier);
        // Count and screen start afresh in each round, since the close button has to register
        // exactly once just as the enable button does.
        delegate->registrations = 0;
        screen = QMPushNotificationsViewController::create();
        root->presentViewController(screen, true);
        runLoop.runFor(1.0);

        ui::TestDriver driver;
        ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier(identifier)) << driver.lastError();
        // The tap itself takes 0.05 s of the first 0.2 s step: the image goes first.
        EXPECT_EQ(elementAlphas(), (Alphas { 1, 1, 1, 0 }));
        runLoop.runFor(0.2);
        EXPECT_EQ(elementAlphas(), (Alphas { 1, 1, 0, 0 }));
        runLoop.runFor(0.2);
        EXPECT_EQ(elementAlphas(), (Alphas { 0, 0, 0, 0 }));
        runLoop.runFor(0.2); // the elements are out; the screen fades
        // Counted from the start of the first step this is 0.65 s: the elements were out at 0.6 s
        // and the fade has begun, so the model alpha is 0 while the screen is still presented. At
        // 0.85 s the fade is over, the screen is gone and the registration is made.
        EXPECT_EQ(screen->view()->alpha(), 0);
        EXPECT_EQ(delegate->registrations, 0);
        EXPECT_TRUE(root->presentedViewController() == screen);
        runLoop.runFor(0.2);
        EXPECT_EQ(root->presentedViewController(), nullptr);
        EXPECT_EQ(screen->view()->superview(), nullptr);
        EXPECT_EQ(delegate->registrations, 1);
    }
}

TEST_F(PushScreenTest, TheTransitionLastsHalfASecondEitherWay)
{
    // The reported duration does not depend on the direction or on a transition context, hence the
    // null argument.
    EXPECT_DOUBLE_EQ(QMPushNotificationAnimationController(true).transitionDuration(nullptr), 0.5);
    auto forPresenting = screen->animationControllerForPresentedController(*screen, *root, *root);
    auto forDismissing = screen->animationControllerForDismissedController(*screen);
    EXPECT_TRUE(std::dynamic_pointer_cast<QMPushNotificationAnimationController>(forPresenting)->presenting());
    EXPECT_FALSE(std::dynamic_pointer_cast<QMPushNotificationAnimationController>(forDismissing)->presenting());
    EXPECT_DOUBLE_EQ(forDismissing->transitionDuration(nullptr), 0.5);
}
