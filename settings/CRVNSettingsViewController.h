// The settings container: a navigation controller whose root is the settings overview, titled
// "SETTINGS" with a close button ("settings-close"). The home screen presents it on phones; the
// tablet side menu shows it in its left panel, is its settingsDelegate and shows the detail pages
// the settings ask for beside the menu. Without a delegate answering the close, the container
// dismisses itself when closed. Main thread only.
#pragma once

#include "platform/ui/NavigationController.h"

#include <memory>
#include <string_view>

namespace ui {
class Button;
}

// Every operation is optional: the container sends one only when the delegate answers it.
class CRVNSettingsViewControllerDelegate {
public:
    enum class Operation {
        didClickSettingsCloseButton,
        didRequestDetailsViewController,
        didRequestDetailsViewControllerDismissal,
    };

    virtual ~CRVNSettingsViewControllerDelegate() = default;
    virtual bool answers(Operation) const { return true; }

    // The close button.
    virtual void didClickSettingsCloseButton() {}
    // A detail page to show beside the settings list (tablets).
    virtual void didRequestDetailsViewController(const std::shared_ptr<ui::ViewController>& /*page*/) {}
    // The detail page is to go.
    virtual void didRequestDetailsViewControllerDismissal() {}
};

class CRVNSettingsViewController : public ui::NavigationController {
public:
    static constexpr std::string_view kTitle = "SETTINGS";
    static constexpr std::string_view kCloseImageName = "ui-icon-close-black";
    static constexpr std::string_view kCloseButtonIdentifier = "settings-close";

    std::string className() const override { return "CRVNSettingsViewController"; }

    std::shared_ptr<CRVNSettingsViewControllerDelegate> settingsDelegate() const { return m_settingsDelegate.lock(); }
    // Held weakly; set before the container is shown.
    void setSettingsDelegate(std::weak_ptr<CRVNSettingsViewControllerDelegate> delegate) { m_settingsDelegate = std::move(delegate); }

    // The overview (none before the view loaded) and its close button.
    std::shared_ptr<ui::ViewController> overviewViewController() const;
    const std::shared_ptr<ui::Button>& closeButton() const { return m_closeButton; }

    void viewDidLoad() override;

    // The close button: the delegate's close, or the container dismisses itself.
    void closeButtonClicked();

private:
    std::weak_ptr<CRVNSettingsViewControllerDelegate> m_settingsDelegate;
    std::shared_ptr<ui::Button> m_closeButton;
};
