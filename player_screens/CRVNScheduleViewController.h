// The schedule screen's view controller: a white title bar ("SCHEDULE", 60 points) with a close
// button ("schedule-close"), and the schedule controller filling the screen under it. It loads the
// schedule at once on phones and a moment later on tablets, where it opens in the side menu's
// panel. From it the viewer watches a programme on demand (the on-demand screen opens full screen
// over it), or, on phones, opens a show page (with the schedule-to-show transition) or the live
// stream over it; on tablets show and live requests go up to the container. Closing goes through
// the container too. Main thread only.
#pragma once

#include "content/QMForward.h"
#include "home/CRVNAnimatableViewController.h"
#include "platform/ui/ViewControllerTransitioning.h"
#include "player_screens/CRVNScheduleController.h"
#include "show/CRVNShowViewControllerDelegate.h"

#include <memory>
#include <string>
#include <string_view>

namespace ui {
class Button;
}

// What the screen asks of its container. The screen sends an operation only when the delegate
// answers it.
class CRVNScheduleViewControllerDelegate {
public:
    enum class Operation {
        didBackButtonClicked,
        didSelectShowWithContent,
        didSelectLiveTV,
    };

    virtual ~CRVNScheduleViewControllerDelegate() = default;
    virtual bool answers(Operation) const { return true; }

    virtual void didBackButtonClicked() = 0;
    virtual void didSelectShowWithContent(const std::shared_ptr<QMContent>& content) = 0;
    virtual void didSelectLiveTV() = 0;
};

class CRVNScheduleViewController : public CRVNAnimatableViewController,
                                   public CRVNScheduleControllerDelegate,
                                   public CRVNShowViewControllerDelegate,
                                   public ui::ViewControllerTransitioningDelegate {
public:
    static constexpr std::string_view kTitle = "SCHEDULE";
    static constexpr std::string_view kTitleFontName = "Avenir-Black";
    static constexpr double kTitleFontSize = 18;
    static constexpr double kBarHeight = 60;
    static constexpr std::string_view kCloseImageName = "ui-icon-close-black";
    static constexpr std::string_view kCloseButtonIdentifier = "schedule-close";
    // Tablets load a moment after the panel has come in.
    static constexpr double kTabletLoadDelay = 0.2;
    static constexpr std::string_view kPageName = "schedule";
    static constexpr std::string_view kLiveClickedEvent = "LiveClicked";
    static constexpr std::string_view kScheduleSource = "Schedule";
    static constexpr std::string_view kLiveButtonText = "live";

    std::string className() const override { return "CRVNScheduleViewController"; }

    std::shared_ptr<CRVNScheduleViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CRVNScheduleViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<CRVNScheduleController> scheduleController() const;
    // The title bar's close button (none before the view loaded).
    const std::shared_ptr<ui::Button>& closeButton() const { return m_closeButton; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    // Sends the screen controller loadContent.
    void loadScheduleContent();
    // The close button: the page exit, then the container closes the screen.
    void backButtonClicked();

    // From the screen controller.
    using CRVNScheduleControllerDelegate::answers;
    void didSelectWatchNowWithVideoId(const std::string& videoId) override;
    void didSelectWatchNowWithVideoIdAndShowId(const std::string& videoId, const std::string& showId) override;
    void didSelectShowWithContent(const std::shared_ptr<QMContent>& content) override;
    void openLiveTVViewController() override;
    void scheduleDidRequestDismissal() override;

    // From a show page opened here.
    void loadNewShowViewController(const std::shared_ptr<QMContent>& content) override { didSelectShowWithContent(content); }

    // Phones: the schedule steps back for a show page (not for the live player, which keeps the
    // platform's own presentation). Tablets: none.
    std::shared_ptr<ui::ViewControllerAnimatedTransitioning> animationControllerForPresentedController(
        ui::ViewController& presented, ui::ViewController& presenting, ui::ViewController& source) override;
    std::shared_ptr<ui::ViewControllerAnimatedTransitioning> animationControllerForDismissedController(ui::ViewController& dismissed) override;

private:
    void setupTitleBar();
    template<typename Send>
    void sendToDelegate(CRVNScheduleViewControllerDelegate::Operation operation, Send send)
    {
        auto delegate = m_delegate.lock();
        if (delegate && delegate->answers(operation))
            send(*delegate);
    }

    std::weak_ptr<CRVNScheduleViewControllerDelegate> m_delegate;
    std::shared_ptr<ui::Button> m_closeButton;
};
