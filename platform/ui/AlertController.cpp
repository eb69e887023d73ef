/*
 * Builds a modal alert or action sheet from a title, a message and a list of actions, and runs a
 * chosen action's handler once the dismissal completes. Callers add the actions first; loadView
 * then makes the labels and buttons from what is set at that moment, and viewWillLayoutSubviews
 * stacks them and sizes the box round them. A tap goes through the button's target to
 * chooseAction, which starts the dismissal with the handler as its completion. m_buttons ties
 * actions to buttons, and m_choosing keeps a second tap out while the first is carried out.
 */
#include "platform/ui/AlertController.h"

#include "platform/foundation/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

#include <algorithm>

namespace ui {

namespace {
constexpr double kAlertWidth = 270;
constexpr double kButtonHeight = 44;
constexpr double kMargin = 16;
} // namespace

std::shared_ptr<AlertController> AlertController::alertControllerWithTitle(std::optional<std::string> title,
    std::optional<std::string> message, AlertControllerStyle style)
{
    return std::make_shared<AlertController>(std::move(title), std::move(message), style);
}

AlertController::AlertController(std::optional<std::string> title, std::optional<std::string> message, AlertControllerStyle style)
    : m_alertTitle(std::move(title)), m_message(std::move(message)), m_style(style)
{
    // loadView's root is only partly opaque, so the presenting screen has to stay in place behind
    // it.
    setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
}

// Keeps the order of addition in m_actions, which AlertView counts on when it looks up actions by
// button number. A null action is dropped silently. Actions have to be in place before the view
// loads, since the buttons are made in loadView.
void AlertController::addAction(std::shared_ptr<AlertAction> action)
{
    if (!action)
        return;
    if (action->style() == AlertActionStyle::Cancel
        && std::any_of(m_actions.begin(), m_actions.end(), [](const auto& a) { return a->style() == AlertActionStyle::Cancel; })) {
        fnd::logMessage("AlertController can only have one action with a style of Cancel; \"" + action->title() + "\" is ignored");
        return;
    }
    m_actions.push_back(std::move(action));
}

// Matches by address, not by title, so two actions with the same title keep their own buttons.
// Gives null for an action without a button, which is the case for all of them before loadView has
// run.
std::shared_ptr<Button> AlertController::buttonForAction(const AlertAction& action) const
{
    for (const auto& [a, button] : m_buttons) {
        if (a.get() == &action)
            return button;
    }
    return nullptr;
}

void AlertController::loadView()
{
    auto root = View::create(Screen::mainScreen().bounds());
    root->setBackgroundColor(gfx::Color::black().withAlpha(0.4));
    m_box = View::create();
    m_box->setBackgroundColor(gfx::Color::white(0.97));
    m_box->layer().setCornerRadius(13);
    m_box->setClipsToBounds(true);
    m_box->setAccessibilityIdentifier("alert");
    root->addSubview(m_box);
    if (m_alertTitle) {
        m_titleLabel = Label::create();
        m_titleLabel->setFont(gfx::Font::boldSystemFontOfSize(17));
        m_titleLabel->setTextAlignment(gfx::TextAlignment::Center);
        m_titleLabel->setNumberOfLines(0);
        m_titleLabel->setText(*m_alertTitle);
        m_box->addSubview(m_titleLabel);
    }
    if (m_message) {
        m_messageLabel = Label::create();
        m_messageLabel->setFont(gfx::Font::systemFontOfSize(13));
        m_messageLabel->setTextAlignment(gfx::TextAlignment::Center);
        m_messageLabel->setNumberOfLines(0);
        m_messageLabel->setText(*m_message);
        m_box->addSubview(m_messageLabel);
    }
    // Cancel goes first beside one other action, last below several (the platform's order).
    auto ordered = m_actions;
    auto cancel = std::find_if(ordered.begin(), ordered.end(), [](const auto& a) { return a->style() == AlertActionStyle::Cancel; });
    if (cancel != ordered.end()) {
        // The pointer is copied out first because erase invalidates the iterator. An alert with
        // Cancel and A shows Cancel, A; with Cancel, A and B it shows A, B, Cancel. An action
        // sheet puts Cancel last even beside a single action. Only this local list is reordered,
        // not m_actions.
        auto action = *cancel;
        ordered.erase(cancel);
        if (ordered.size() == 1 && m_style == AlertControllerStyle::Alert)
            ordered.insert(ordered.begin(), action);
        else
            ordered.push_back(action);
    }
    for (const auto& action : ordered) {
        auto button = std::make_shared<Button>(ButtonType::System);
        button->setTitle(action->title(), ControlStateNormal);
        if (action->style() == AlertActionStyle::Destructive)
            button->setTitleColor(gfx::Color::rgba(1, 59.0 / 255, 48.0 / 255), ControlStateNormal);
        if (action->style() == AlertActionStyle::Cancel || action == m_preferredAction)
            button->titleLabel()->setFont(gfx::Font::boldSystemFontOfSize(17));
        button->setEnabled(action->isEnabled());
        // The target holds the controller weakly: the controller owns the button through
        // m_buttons, so a strong pointer would close a cycle and neither would be freed.
        // shared_from_this needs the controller to be owned by a shared_ptr by the time its view
        // loads.
        std::weak_ptr<AlertController> weakSelf = std::static_pointer_cast<AlertController>(shared_from_this());
        std::weak_ptr<AlertAction> weakAction = action;
        button->addTarget([weakSelf, weakAction](Control&) {
            auto self = weakSelf.lock();
            auto action = weakAction.lock();
            if (self && action)
                self->chooseAction(action);
        }, ControlEventTouchUpInside);
        m_box->addSubview(button);
        m_buttons.emplace_back(action, button);
    }
    setView(root);
}

void AlertController::viewWillLayoutSubviews()
{
    auto root = view();
    // A sheet leaves 10 at each side up to a width of 400: a root 320 wide gives 300, one 768 wide
    // gives 400.
    double width = m_style == AlertControllerStyle::Alert ? kAlertWidth : std::min(root->bounds().width() - 20, 400.0);
    double y = kMargin;
    for (auto* label : { m_titleLabel.get(), m_messageLabel.get() }) {
        if (!label)
            continue;
        gfx::Size size = label->sizeThatFits({ width - 2 * kMargin, 0 });
        label->setFrame({ kMargin, y, width - 2 * kMargin, size.height });
        y += size.height + 4;
    }
    // The last label already left a gap of 4, so 12 more makes a full margin above the buttons. A
    // lone title 20 high sits at 16, moves y to 40, and the buttons start at 52.
    y += kMargin - 4;
    bool sideBySide = m_style == AlertControllerStyle::Alert && m_buttons.size() == 2;
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        auto& button = m_buttons[i].second;
        if (sideBySide)
            button->setFrame({ i * width / 2, y, width / 2, kButtonHeight });
        else
            button->setFrame({ 0, y + static_cast<double>(i) * kButtonHeight, width, kButtonHeight });
    }
    // With buttons starting at 52, two side by side make the box 96 high and three stacked ones
    // make it 184.
    double height = y + (sideBySide ? kButtonHeight : static_cast<double>(m_buttons.size()) * kButtonHeight);
    gfx::Rect bounds = root->bounds();
    double boxY = m_style == AlertControllerStyle::Alert ? (bounds.height() - height) / 2 : bounds.height() - height - 10;
    m_box->setFrame({ (bounds.width() - width) / 2, boxY, width, height });
}

void AlertController::chooseAction(const std::shared_ptr<AlertAction>& action)
{
    if (m_choosing || !action->isEnabled())
        return;
    m_choosing = true;
    m_chosenAction = action;
    auto self = shared_from_this(); // the dismissal may drop the last other owner
    // The completion holds its own pointer to the action, so the handler can still run if the
    // alert itself is released first.
    dismissViewControllerAnimated(true, [action] { action->perform(); });
    if (!isBeingDismissed() && presentingViewController()) {
        m_choosing = false; // the dismissal was refused; the alert stays and may be answered again
        m_chosenAction = nullptr;
    }
}

} // namespace ui
