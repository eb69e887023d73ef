// The full-screen form of the push-notification prompt: a message, an example of a notification,
// a button that turns notifications on and one that closes the screen. Either button dismisses the
// screen and then has the application delegate register for push notifications.
//
// The screen presents itself over the presenter, with its own transition
// (QMPushNotificationAnimationController), and animates its elements in after the transition and
// out before it: prepareForEnter, animateEnter and animateExitWithCompletionHandler.
#pragma once

#include "platform/ui/ViewController.h"
#include "platform/ui/ViewControllerTransitioning.h"

#include <functional>
#include <memory>
#include <string_view>

namespace ui {
class Button;
class ImageView;
class Label;
class View;
}

class QMPushNotificationsViewController : public ui::ViewController, public ui::ViewControllerTransitioningDelegate {
public:
    // Accessibility identifiers of the two buttons.
    static constexpr std::string_view kEnableButtonIdentifier = "pushNotificationsEnableButton";
    static constexpr std::string_view kCloseButtonIdentifier = "pushNotificationsCloseButton";
    // Each of the three steps of the elements' entrance and exit.
    static constexpr double kStepDuration = 0.2;
    // The example image's scale while it is away.
    static constexpr double kHiddenImageScale = 0.1;

    // A screen that is its own transitioning delegate, presented over full screen.
    static std::shared_ptr<QMPushNotificationsViewController> create();

    std::string className() const override { return "QMPushNotificationsViewController"; }
    void loadView() override;

    // The elements; the view tree owns them.
    std::shared_ptr<ui::View> background() const { return m_background.lock(); }
    std::shared_ptr<ui::View> contentContainer() const { return m_contentContainer.lock(); }
    std::shared_ptr<ui::Button> closeButton() const { return m_closeButton.lock(); }
    std::shared_ptr<ui::Label> messageLabel() const { return m_messageLabel.lock(); }
    std::shared_ptr<ui::Button> enableButton() const { return m_enableButton.lock(); }
    std::shared_ptr<ui::ImageView> exampleImageView() const { return m_exampleImageView.lock(); }

    void enableButtonClicked();
    void closeButtonClicked();

    // Buttons and message transparent, the example image shrunk to a tenth and transparent.
    void prepareForEnter();
    // Buttons, then message, then the example image back, one step after the other.
    void animateEnter();
    // The reverse of animateEnter; then `completion`.
    void animateExitWithCompletionHandler(std::function<void()> completion);

    std::shared_ptr<ui::ViewControllerAnimatedTransitioning> animationControllerForPresentedController(
        ui::ViewController& presented, ui::ViewController& presenting, ui::ViewController& source) override;
    std::shared_ptr<ui::ViewControllerAnimatedTransitioning> animationControllerForDismissedController(
        ui::ViewController& dismissed) override;

private:
    void dismissAndRegister();

    std::weak_ptr<ui::View> m_background;
    std::weak_ptr<ui::View> m_contentContainer;
    std::weak_ptr<ui::Button> m_closeButton;
    std::weak_ptr<ui::Label> m_messageLabel;
    std::weak_ptr<ui::Button> m_enableButton;
    std::weak_ptr<ui::ImageView> m_exampleImageView;
};
