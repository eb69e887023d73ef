// The delegate-style alert: a title, a message, a cancel button and other buttons, numbered in that
// order from 0, shown over everything in an alert window of its own (several shown alerts queue and
// appear one after another). A tap on a button tells the delegate clickedButtonAtIndex, then
// willDismiss and didDismiss with that index; dismissWithClickedButtonIndex dismisses from code
// and tells only willDismiss and didDismiss, as the platform does. A shown alert keeps itself alive
// until it is dismissed.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class AlertController;
class AlertView;
class Window;

class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void alertViewClickedButtonAtIndex(AlertView&, long /*buttonIndex*/) {}
    virtual void alertViewWillPresent(AlertView&) {}
    virtual void alertViewDidPresent(AlertView&) {}
    virtual void alertViewWillDismissWithButtonIndex(AlertView&, long /*buttonIndex*/) {}
    virtual void alertViewDidDismissWithButtonIndex(AlertView&, long /*buttonIndex*/) {}
};

class AlertView : public std::enable_shared_from_this<AlertView> {
public:
    static std::shared_ptr<AlertView> create(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
        std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles = {});
    AlertView() = default;

    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }
    const std::string& message() const { return m_message; }
    void setMessage(std::string message) { m_message = std::move(message); }
    std::shared_ptr<AlertViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<AlertViewDelegate> delegate) { m_delegate = std::move(delegate); }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    long addButtonWithTitle(std::string title);
    long numberOfButtons() const { return static_cast<long>(m_buttonTitles.size()); }
    // Nothing for an index out of range.
    std::optional<std::string> buttonTitleAtIndex(long index) const;
    // -1 when there is no cancel button.
    long cancelButtonIndex() const { return m_cancelButtonIndex; }
    void setCancelButtonIndex(long index) { m_cancelButtonIndex = index; }
    long firstOtherButtonIndex() const;

    // Queues the alert; it shows when no other alert view is on screen.
    void show();
    bool isVisible() const { return m_visible; }
    void dismissWithClickedButtonIndex(long index, bool animated);

    // The alert on screen, if any (tests and the test driver).
    static std::shared_ptr<AlertView> visibleAlertView();
    // The window alerts show in while one is up.
    static std::shared_ptr<Window> alertWindow();

private:
    void present();
    void buttonTapped(long index);
    void finish(long index, bool animated);
    static void showNext();

    std::string m_title;
    std::string m_message;
    std::weak_ptr<AlertViewDelegate> m_delegate;
    std::vector<std::string> m_buttonTitles;
    std::shared_ptr<AlertController> m_controller;
    long m_cancelButtonIndex = -1;
    int m_tag = 0;
    bool m_visible = false;
    bool m_queued = false;
    bool m_dismissing = false;
};

} // namespace ui
