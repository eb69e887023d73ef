// The show page, as far as the deep-link router needs it: created plainly, it shows the content
// store's current selected content (which its presenter selects first) and presents the player
// screens itself, as their delegate and transitioning delegate. When its view loads it sets the ad
// service's show value for its content (requestFreewheelCShowForContent). Its tabs, views and feeds
// arrive with the show-page screens. Main thread only.
#pragma once

#include "content/QMForward.h"
#include "home/CRVNAnimatableViewController.h"
#include "platform/ui/ViewControllerTransitioning.h"
#include "playback/CRVNShowSponsorView.h"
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

    void viewDidLoad() override;
    // Opens the sponsor strip (at once when its ad has loaded, else when it does).
    void viewDidAppear(bool animated) override;

    // The ad service's show value for the page's content: a show asks for its first episode's (else,
    // without episodes, its first short-form video's); any other content has none to give.
    void updateFreeWheelCShowForContent(const std::shared_ptr<QMContent>& content);
    // Resets the ad service's show value and sets it from the video information of the video (a
    // movie, a video or an episode's video), or marks it unavailable when the request fails or there
    // is no video id to ask about.
    void requestFreewheelCShowForContent(const std::shared_ptr<QMContent>& content);

    std::shared_ptr<CRVNShowViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CRVNShowViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }

    // The phone page's "Sponsored by" strip along its top; none on tablets.
    const std::shared_ptr<CRVNShowSponsorView>& showSponsorView() const { return m_showSponsorView; }

private:
    std::shared_ptr<QMContent> m_content;
    std::shared_ptr<CRVNShowSponsorView> m_showSponsorView;
    std::weak_ptr<CRVNShowViewControllerDelegate> m_delegate;
};
