// The schedule screen's controller: it owns a schedule list of the schedule kind, places the list's
// programme panel (header, then the body in a clipping frame overlapping the header's bottom by 18
// points) over the table of rows, and makes the body collapse as the rows scroll up: the body is
// clipped from below and its texts fade, while a drop shadow stays on the bottom edge of what is
// left of it, or on the table's top once it is gone. A loading indicator covers the screen from
// loadContent until the first load, or until the viewer cancels a failed load (which closes the
// screen). "Watch Now" and "View Show" taps go to the delegate, each tap as exactly one call. On
// phones the transitions to and from a show page move the screen back and forward with springs.
// Main thread only.
#pragma once

#include "content/QMForward.h"
#include "home/CRVNAnimatableController.h"
#include "player_screens/CRVNScheduleListController.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ui {
class ImageView;
class LayoutConstraint;
class View;
}

// Every operation is optional: the controller sends one only when the delegate answers it.
class CRVNScheduleControllerDelegate {
public:
    enum class Operation {
        didSelectWatchNowWithVideoId,
        didSelectWatchNowWithVideoIdAndShowId,
        didSelectShowWithContent,
        openLiveTVViewController,
        scheduleDidRequestDismissal,
    };

    virtual ~CRVNScheduleControllerDelegate() = default;
    virtual bool answers(Operation) const { return true; }

    virtual void didSelectWatchNowWithVideoId(const std::string& /*videoId*/) {}
    virtual void didSelectWatchNowWithVideoIdAndShowId(const std::string& /*videoId*/, const std::string& /*showId*/) {}
    virtual void didSelectShowWithContent(const std::shared_ptr<QMContent>& /*content*/) {}
    virtual void openLiveTVViewController() {}
    virtual void scheduleDidRequestDismissal() {}
};

class CRVNScheduleController : public CRVNAnimatableController, public CRVNScheduleListControllerDelegate {
public:
    // The body overlaps the header's bottom by this much; the rows start this much above the
    // body's bottom edge.
    static constexpr double kBodyOverlap = 18;
    static constexpr double kShadowOverhang = 10;
    static constexpr double kShadowFadeDuration = 0.2;
    static constexpr std::string_view kDropShadowImageName = "PlayerDescription-DropShadow";
    static constexpr std::string_view kScheduleSource = "Schedule";
    static constexpr std::string_view kScheduleCollection = "schedule";

    ~CRVNScheduleController() override;

    std::shared_ptr<CRVNScheduleControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CRVNScheduleControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    // The view controller's view, set before loadContent.
    const std::shared_ptr<ui::View>& contentView() const { return m_contentView; }
    void setContentView(std::shared_ptr<ui::View> view) { m_contentView = std::move(view); }

    // Builds the screen in the content view; the list starts loading now.
    void loadContent();

    const std::shared_ptr<ui::View>& containerView() const { return m_containerView; }
    const std::shared_ptr<CRVNScheduleListController>& scheduleListController() const { return m_scheduleListController; }
    const std::shared_ptr<ui::View>& descriptionBodyContainer() const { return m_descriptionBodyContainer; }
    // The body's height after the last load; 0 before.
    double bodyHeight() const { return m_bodyHeight; }
    const std::shared_ptr<ui::ImageView>& dropShadowView() const { return m_dropShadowView; }
    const std::shared_ptr<ui::LayoutConstraint>& dropShadowTopConstraint() const { return m_dropShadowTopConstraint; }
    const std::shared_ptr<ui::LayoutConstraint>& bodyDescriptionContainerHeightConstraint() const { return m_bodyDescriptionContainerHeightConstraint; }

    // From the list.
    void scheduleListDidLoad() override;
    void scheduleListDidUpdate() override;
    void scheduleListDidFail() override;
    void scheduleDidRequestDismissal() override;
    void watchButtonClickedForScheduleVideoItemViewModel(const std::shared_ptr<CRVNScheduleVideoItemViewModel>& item) override;
    void pageButtonClickedForScheduleVideoItemViewModel(const std::shared_ptr<CRVNScheduleVideoItemViewModel>& item) override;

    void sendToDelegateWatchNowWithVideoId(const std::string& videoId);
    void sendToDelegateWatchNowWithVideoIdAndShowId(const std::string& videoId, const std::string& showId);

    // The springs of the show page's transitions, after the base behaviour.
    void animatorAnimateTransitionType(CRVNAnimator& animator, CRVNTransitionType type) override;

    // The collapsing panel for the table's offset.
    void updateVideoDescriptionAlphaIfNeededForScrolView();
    void updatedDropShadowConstraintsIfNedded();
    // A clear table header as wide as the body and kBodyOverlap less tall: the first row starts
    // under the body.
    void setupClearView();

private:
    template<typename Send>
    void sendToDelegate(CRVNScheduleControllerDelegate::Operation operation, Send send)
    {
        auto delegate = m_delegate.lock();
        if (delegate && delegate->answers(operation))
            send(*delegate);
    }
    void setupConstraints();

    std::weak_ptr<CRVNScheduleControllerDelegate> m_delegate;
    std::shared_ptr<ui::View> m_contentView;
    std::shared_ptr<ui::View> m_containerView;
    std::shared_ptr<CRVNScheduleListController> m_scheduleListController;
    std::shared_ptr<ui::View> m_descriptionBodyContainer;
    double m_bodyHeight = 0;
    std::shared_ptr<ui::ImageView> m_dropShadowView;
    std::shared_ptr<ui::LayoutConstraint> m_dropShadowTopConstraint;
    std::shared_ptr<ui::LayoutConstraint> m_bodyDescriptionContainerHeightConstraint;
};
