// The show page, as far as the deep-link router needs it: created plainly, it shows the content
// store's current selected content (which its presenter selects first) and presents the player
// screens itself, as their delegate and transitioning delegate. Its tabs, views and feeds arrive
// with the show-page screens. Main thread only.
#pragma once

#include "content/QMForward.h"
#include "home/CRVNAnimatableViewController.h"
#include "platform/ui/ViewControllerTransitioning.h"
#include "show/CRVNShowViewControllerDelegate.h"

#include <memory>

class CRVNShowViewController : public CRVNAnimatableViewController, public ui::ViewControllerTransitioningDelegate {
public:
    // Shows the shared content store's current selected content.
    CRVNShowViewController();
    // Shows the given content: the current selection of the store the presenter works with.
    explicit CRVNShowViewController(std::shared_ptr<QMContent> content);

    std::string className() const override { return "CRVNShowViewController"; }

    const std::shared_ptr<QMContent>& content() const { return m_content; }

    std::shared_ptr<CRVNShowViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CRVNShowViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }

private:
    std::shared_ptr<QMContent> m_content;
    std::weak_ptr<CRVNShowViewControllerDelegate> m_delegate;
};
