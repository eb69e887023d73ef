// The settings container: a navigation stack of its own whose root is the settings overview. The
// home screen presents it (phones and tablets), the tablet side menu shows it in its left panel and
// is then its settingsDelegate: the overview's close goes to that owner, and so do the requests to
// show a page beside the list or to clear it. Without an owner answering the close, the container
// dismisses itself; without one taking a page, the overview pushes the page onto the stack.
// Tablets show it in landscape only; phones as the rotation holder allows. Main thread only.
#pragma once

#include "platform/ui/NavigationController.h"
#include "settings/CRVNSettingsOverviewViewController.h"

#include <memory>
#include <string_view>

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

class CRVNSettingsViewController : public ui::NavigationController, public CRVNSettingsOverviewViewControllerDelegate {
public:
    std::string className() const override { return "CRVNSettingsViewController"; }

    std::shared_ptr<CRVNSettingsViewControllerDelegate> settingsDelegate() const { return m_settingsDelegate.lock(); }
    // Held weakly; set before the container is shown.
    void setSettingsDelegate(std::weak_ptr<CRVNSettingsViewControllerDelegate> delegate) { m_settingsDelegate = std::move(delegate); }

    // The overview (none before the view loaded).
    std::shared_ptr<CRVNSettingsOverviewViewController> overviewViewController() const;

    // Pushes the overview as the root, without animation.
    void viewDidLoad() override;
    uint32_t supportedInterfaceOrientations() const override;

    // The overview's close: the owner's close, or the container dismisses itself (animated).
    void didBackButtonClicked() override;
    // Forwarded to the owner when it answers them; nothing happens otherwise.
    void didRequestDetailsViewController(const std::shared_ptr<ui::ViewController>& page) override;
    void didRequestDetailsViewControllerDismissal() override;
    // The page requests are answered only when the owner answers them.
    bool answers(CRVNSettingsOverviewViewControllerDelegate::Operation operation) const override;

private:
    std::weak_ptr<CRVNSettingsViewControllerDelegate> m_settingsDelegate;
};
