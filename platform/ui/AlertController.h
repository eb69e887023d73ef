// The action-style alert: a title, a message and actions (default, cancel, destructive) with handlers,
// shown as a controller presented over the current screen (which stays visible beneath). Choosing
// an action dismisses the alert and then runs the action's handler. At most one cancel action.
// Its view holds a label per text and a button per action, titled as the action, so that a person
// (or the test driver) taps them as any other button.
#pragma once

#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class Button;
class Label;

enum class AlertActionStyle { Default = 0, Cancel = 1, Destructive = 2 };
enum class AlertControllerStyle { ActionSheet = 0, Alert = 1 };

class AlertAction {
public:
    using Handler = std::function<void(AlertAction&)>;
    static std::shared_ptr<AlertAction> actionWithTitle(std::string title, AlertActionStyle style, Handler handler = {})
    {
        return std::make_shared<AlertAction>(std::move(title), style, std::move(handler));
    }
    AlertAction(std::string title, AlertActionStyle style, Handler handler)
        : m_title(std::move(title)), m_style(style), m_handler(std::move(handler))
    {
    }
    const std::string& title() const { return m_title; }
    AlertActionStyle style() const { return m_style; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    // Runs the handler (once the alert is gone).
    void perform()
    {
        if (m_handler) {
            auto handler = m_handler;
            handler(*this);
        }
    }

private:
    std::string m_title;
    AlertActionStyle m_style;
    Handler m_handler;
    bool m_enabled = true;
};

class AlertController : public ViewController {
public:
    static std::shared_ptr<AlertController> alertControllerWithTitle(std::optional<std::string> title,
        std::optional<std::string> message, AlertControllerStyle style);
    AlertController(std::optional<std::string> title, std::optional<std::string> message, AlertControllerStyle style);

    std::string className() const override { return "AlertController"; }

    const std::optional<std::string>& alertTitle() const { return m_alertTitle; }
    void setAlertTitle(std::optional<std::string> title) { m_alertTitle = std::move(title); }
    const std::optional<std::string>& message() const { return m_message; }
    void setMessage(std::optional<std::string> message) { m_message = std::move(message); }
    AlertControllerStyle preferredStyle() const { return m_style; }

    // A second cancel action is refused with a log line.
    void addAction(std::shared_ptr<AlertAction> action);
    const std::vector<std::shared_ptr<AlertAction>>& actions() const { return m_actions; }
    std::shared_ptr<AlertAction> preferredAction() const { return m_preferredAction; }
    void setPreferredAction(std::shared_ptr<AlertAction> action) { m_preferredAction = std::move(action); }

    // What a tap on an action's button does: dismiss, then run the handler.
    void chooseAction(const std::shared_ptr<AlertAction>& action);
    // The action whose button ended the alert (nothing while it shows, or when code dismissed it).
    const std::shared_ptr<AlertAction>& chosenAction() const { return m_chosenAction; }
    // For alerts that handle their buttons' taps themselves.
    void setChosenAction(std::shared_ptr<AlertAction> action) { m_chosenAction = std::move(action); }
    // The button shown for an action (after the view loaded).
    std::shared_ptr<Button> buttonForAction(const AlertAction& action) const;

    void loadView() override;
    void viewWillLayoutSubviews() override;

private:
    std::optional<std::string> m_alertTitle;
    std::optional<std::string> m_message;
    AlertControllerStyle m_style;
    std::vector<std::shared_ptr<AlertAction>> m_actions;
    std::shared_ptr<AlertAction> m_preferredAction;
    std::shared_ptr<AlertAction> m_chosenAction;
    std::shared_ptr<View> m_box;
    std::shared_ptr<Label> m_titleLabel;
    std::shared_ptr<Label> m_messageLabel;
    std::vector<std::pair<std::shared_ptr<AlertAction>, std::shared_ptr<Button>>> m_buttons;
    bool m_choosing = false;
};

} // namespace ui
