/*
 * Builds the prompt screen in code and runs the staged entrance and exit of its elements. loadView
 * creates the view tree and keeps weak references to the elements, which the animations fetch
 * later. As its own transitioning delegate the screen hands out a transition controller for each
 * direction, and that controller calls back into prepareForEnter, animateEnter and the exit. Both
 * buttons lead to one dismissal, whose completion starts the registration.
 */
#include "app/QMPushNotificationsViewController.h"

#include "app/QMPushNotificationAnimationController.h"
#include "app/QMPushNotificationsRequestManager.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewAnimation.h"

#include <algorithm>

namespace {

// Inside the content block the image spans 0 to 200 from the top, the message 220 to 310 and the
// button 370 to 420. The block's height is fixed, so a change to one height must keep these three
// from overlapping.
constexpr double kMargin = 20;
constexpr double kContainerMaxWidth = 400;
constexpr double kContainerHeight = 420;
constexpr double kImageHeight = 200;
constexpr double kMessageHeight = 90;
constexpr double kButtonHeight = 50;
constexpr double kCloseButtonSize = 44;

} // namespace

std::shared_ptr<QMPushNotificationsViewController> QMPushNotificationsViewController::create()
{
    auto controller = std::make_shared<QMPushNotificationsViewController>();
    controller->setModalPresentationStyle(ui::ModalPresentationStyle::OverFullScreen);
    // The weak pointer keeps the controller from owning itself. It can only be made once a shared
    // pointer owns the controller, so this is done here and not in a constructor.
    controller->setTransitioningDelegate(std::weak_ptr<ui::ViewControllerTransitioningDelegate>(controller));
    return controller;
}

void QMPushNotificationsViewController::loadView()
{
    const auto bounds = ui::Screen::mainScreen().bounds();
    // The buttons live in this controller's view, which may outlast it.
    auto withSelf = [weak = weak_from_this()](void (QMPushNotificationsViewController::*action)()) {
        // Locking the weak pointer also keeps the controller alive while the action runs; once the
        // controller is gone, a tap does nothing. The static cast holds because the pointer was
        // taken from this very object.
        return [weak, action](ui::Control&) {
            if (auto self = std::static_pointer_cast<QMPushNotificationsViewController>(weak.lock()))
                ((*self).*action)();
        };
    };
    auto root = ui::View::create(bounds);
    // The background stretches with the root, while the content block keeps its size and stays
    // centred because all four of its margins flex.
    const uint32_t flexibleSize = ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight;
    const uint32_t flexibleMargins = ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleRightMargin
        | ui::AutoresizingFlexibleTopMargin | ui::AutoresizingFlexibleBottomMargin;

    auto background = ui::View::create(bounds);
    background->setBackgroundColor(gfx::Color::white(0, 0.85));
    background->setAutoresizingMask(flexibleSize);
    root->addSubview(background);

    // A screen 375 wide gives 375 - 40 = 335. On one 768 wide the cap of 400 applies, and the
    // block starts at x = (768 - 400) / 2 = 184.
    const double width = std::min(bounds.size.width - 2 * kMargin, kContainerMaxWidth);
    auto container = ui::View::create({ (bounds.size.width - width) / 2, (bounds.size.height - kContainerHeight) / 2, width, kContainerHeight });
    container->setAutoresizingMask(flexibleMargins);
    root->addSubview(container);

    auto image = ui::ImageView::create({ 0, 0, width, kImageHeight });
    image->setContentMode(ui::ContentMode::ScaleAspectFit);
    container->addSubview(image);

    auto message = ui::Label::create({ 0, kImageHeight + kMargin, width, kMessageHeight });
    message->setText("Turn on notifications to hear first about new episodes and big news from your favorite Quillmere shows.");
    // Zero removes the line limit, so the text can wrap within the label's height.
    message->setNumberOfLines(0);
    message->setTextAlignment(gfx::TextAlignment::Center);
    message->setTextColor(gfx::Color::whiteColor());
    message->setFont(gfx::Font::systemFontOfSize(17));
    container->addSubview(message);

    auto enable = std::make_shared<ui::Button>(ui::ButtonType::System,
        gfx::Rect { 0, kContainerHeight - kButtonHeight, width, kButtonHeight });
    enable->setTitle("Turn on notifications", ui::ControlStateNormal);
    enable->setAccessibilityIdentifier(std::string(kEnableButtonIdentifier));
    enable->addTarget(withSelf(&QMPushNotificationsViewController::enableButtonClicked), ui::ControlEventTouchUpInside);
    container->addSubview(enable);

    // Placed in the root, not in the content block, so it sits in the screen's top right corner:
    // at a width of 375, x is 375 - 20 - 44 = 311. The flexible left and bottom margins hold it
    // there when the root is resized.
    auto close = std::make_shared<ui::Button>(ui::ButtonType::System,
        gfx::Rect { bounds.size.width - kMargin - kCloseButtonSize, kMargin, kCloseButtonSize, kCloseButtonSize });
    close->setTitle("Close", ui::ControlStateNormal);
    close->setAccessibilityIdentifier(std::string(kCloseButtonIdentifier));
    close->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleBottomMargin);
    close->addTarget(withSelf(&QMPushNotificationsViewController::closeButtonClicked), ui::ControlEventTouchUpInside);
    root->addSubview(close);

    // These members are weak, so after this method the elements live only as long as the root
    // passed to setView does.
    m_background = background;
    m_contentContainer = container;
    m_exampleImageView = image;
    m_messageLabel = message;
    m_enableButton = enable;
    m_closeButton = close;
    setView(root);
}

void QMPushNotificationsViewController::enableButtonClicked()
{
    dismissAndRegister();
}

void QMPushNotificationsViewController::closeButtonClicked()
{
    dismissAndRegister();
}

void QMPushNotificationsViewController::dismissAndRegister()
{
    // Registration waits until the dismissal has finished. The completion captures nothing, so it
    // does not need this controller to exist by then.
    dismissViewControllerAnimated(true, [] { QMPushNotificationsRequestManager::registerForPushNotifications(); });
}

// Sets the state that animateEnter starts from. That method only animates towards the visible
// values, so without this call there would be nothing to see moving. The view is loaded first
// because the element accessors return null until loadView has run.
void QMPushNotificationsViewController::prepareForEnter()
{
    loadViewIfNeeded();
    enableButton()->setAlpha(0);
    closeButton()->setAlpha(0);
    messageLabel()->setAlpha(0);
    exampleImageView()->setTransform(gfx::AffineTransform::makeScale(kHiddenImageScale, kHiddenImageScale));
    exampleImageView()->setAlpha(0);
}

void QMPushNotificationsViewController::animateEnter()
{
    loadViewIfNeeded();
    // The nested closures copy these strong pointers and not the controller, so the elements stay
    // alive until the last step. Each step starts from the completion of the one before, which
    // makes the entrance last about 3 x 0.2 = 0.6 s.
    auto enable = enableButton();
    auto close = closeButton();
    auto message = messageLabel();
    auto image = exampleImageView();
    ui::ViewAnimation::animateWithDuration(kStepDuration, [=] {
        enable->setAlpha(1);
        close->setAlpha(1);
    }, [=](bool) {
        ui::ViewAnimation::animateWithDuration(kStepDuration, [=] { message->setAlpha(1); }, [=](bool) {
            ui::ViewAnimation::animateWithDuration(kStepDuration, [=] {
                image->setTransform(gfx::AffineTransform::identity());
                image->setAlpha(1);
            });
        });
    });
}

// The image leaves first, then the message, then the buttons. The flag passed to each step's
// completion is ignored, so the chain goes on to the caller's completion whatever it says; the
// dismissing transition relies on that call to start its fade. An empty completion is skipped.
void QMPushNotificationsViewController::animateExitWithCompletionHandler(std::function<void()> completion)
{
    loadViewIfNeeded();
    auto enable = enableButton();
    auto close = closeButton();
    auto message = messageLabel();
    auto image = exampleImageView();
    ui::ViewAnimation::animateWithDuration(kStepDuration, [=] {
        image->setTransform(gfx::AffineTransform::makeScale(kHiddenImageScale, kHiddenImageScale));
        image->setAlpha(0);
    }, [=](bool) {
        ui::ViewAnimation::animateWithDuration(kStepDuration, [=] { message->setAlpha(0); }, [=](bool) {
            ui::ViewAnimation::animateWithDuration(kStepDuration, [=] {
                enable->setAlpha(0);
                close->setAlpha(0);
            }, [completion](bool) {
                if (completion)
                    completion();
            });
        });
    });
}

std::shared_ptr<ui::ViewControllerAnimatedTransitioning> QMPushNotificationsViewController::animationControllerForPresentedController(
    ui::ViewController&, ui::ViewController&, ui::ViewController&)
{
    // The direction is fixed when the controller is made, and each request gets a new one, so no
    // state carries over from a presentation to its dismissal.
    return std::make_shared<QMPushNotificationAnimationController>(/*presenting=*/true);
}

std::shared_ptr<ui::ViewControllerAnimatedTransitioning> QMPushNotificationsViewController::animationControllerForDismissedController(
    ui::ViewController&)
{
    return std::make_shared<QMPushNotificationAnimationController>(/*presenting=*/false);
}
