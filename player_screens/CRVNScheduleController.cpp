/*
 * Puts the schedule list's header, body and table into one container and folds the body away as
 * the table scrolls. loadContent builds the views and constraints once, with the body's frame at
 * height 0. The list's load callback then measures the body, and later updates combine that saved
 * height with the table's offset to set the text alpha, the frame's height and the shadow's place.
 * Watch taps are logged before they become delegate calls; page taps go straight to the delegate.
 */
#include "player_screens/CRVNScheduleController.h"

#include "content/CRVNScheduleVideoItemViewModel.h"
#include "home/CRVNAnimator.h"
#include "home/CRVNLoadingIndicatorView.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/AnimationProperties.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/SpringAnimation.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewAnimation.h"
#include "player_screens/CRVNScheduleLayout.h"
#include "player_screens/CRVNScheduleClickEvents.h"
#include "player_screens/CRVNShowPageSprings.h"
#include "tracking/CRVNTrackableEventDispatcher.h"
#include "tracking/QMOmnitureTracker.h"

#include <map>

using ScheduleAttr = ui::LayoutAttribute;
using ScheduleOperation = CRVNScheduleControllerDelegate::Operation;

CRVNScheduleController::~CRVNScheduleController() = default;

void CRVNScheduleController::loadContent()
{
    // Needs a content view, and builds only once: an existing list controller marks the screen as
    // built, so a second call adds no second set of views.
    if (!m_contentView || m_scheduleListController)
        return;
    m_containerView = ui::View::create();
    m_containerView->setBackgroundColor(gfx::Color::clear());
    m_containerView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_descriptionBodyContainer = ui::View::create();
    m_descriptionBodyContainer->setBackgroundColor(gfx::Color::clear());
    m_descriptionBodyContainer->setClipsToBounds(true);
    m_descriptionBodyContainer->setTranslatesAutoresizingMaskIntoConstraints(false);

    m_scheduleListController = CRVNScheduleListController::create(CRVNScheduleListTypeSchedule);
    // shared_from_this needs a shared_ptr that already owns the controller, so loadContent cannot
    // be called from a constructor.
    m_scheduleListController->setDelegate(
        std::static_pointer_cast<CRVNScheduleListControllerDelegate>(std::static_pointer_cast<CRVNScheduleController>(shared_from_this())));

    m_dropShadowView = std::make_shared<ui::ImageView>(gfx::Image::imageNamed(kDropShadowImageName));
    m_dropShadowView->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Stays invisible until scheduleListDidLoad fades it in, because its place depends on the body
    // height measured there.
    m_dropShadowView->setAlpha(0);

    const auto& list = *m_scheduleListController;
    // The body's frame joins the container after the table, so it lies over the rows and they pass
    // beneath it. The shadow is a child of the table itself.
    m_descriptionBodyContainer->addSubview(list.descriptionBody());
    m_containerView->addSubview(list.descriptionHeader());
    m_containerView->addSubview(list.tableView());
    m_containerView->addSubview(m_descriptionBodyContainer);
    list.tableView()->addSubview(m_dropShadowView);
    m_contentView->addSubview(m_containerView);

    // Must follow the addSubview calls: a constraint can only link views that lie within the view
    // holding it.
    setupConstraints();
    setupClearView();
    CRVNLoadingIndicatorView::showLoadingForView(m_contentView);
}

void CRVNScheduleController::setupConstraints()
{
    const auto& list = *m_scheduleListController;
    const std::shared_ptr<ui::View> header = list.descriptionHeader();
    const std::shared_ptr<ui::View> body = list.descriptionBody();
    const std::shared_ptr<ui::View> table = list.tableView();
    const std::shared_ptr<ui::View> shadow = m_dropShadowView;
    const auto& container = m_containerView;
    const auto& bodyContainer = m_descriptionBodyContainer;
    for (const auto& view : { header, body, table })
        view->setTranslatesAutoresizingMaskIntoConstraints(false);

    for (auto attribute : { ScheduleAttr::Left, ScheduleAttr::Right, ScheduleAttr::Top, ScheduleAttr::Bottom })
        m_contentView->addConstraint(scheduleConstraint(container, attribute, m_contentView, attribute));

    // The header's top link is weaker than a required one, so it gives way first in a conflict.
    // With a header 100 points tall, the table starts at 100 and the body's frame at 100 - 18 =
    // 82.
    container->addConstraints({
        scheduleConstraint(header, ScheduleAttr::Top, container, ScheduleAttr::Top, 0, ui::kLayoutPriorityDefaultHigh),
        scheduleConstraint(table, ScheduleAttr::Top, header, ScheduleAttr::Bottom),
        scheduleConstraint(table, ScheduleAttr::Bottom, container, ScheduleAttr::Bottom),
        scheduleConstraint(bodyContainer, ScheduleAttr::Top, header, ScheduleAttr::Bottom, -kBodyOverlap),
    });
    for (const auto& view : { header, table, std::shared_ptr<ui::View>(bodyContainer) }) {
        container->addConstraint(scheduleConstraint(view, ScheduleAttr::Left, container, ScheduleAttr::Left));
        container->addConstraint(scheduleConstraint(view, ScheduleAttr::Right, container, ScheduleAttr::Right));
    }
    // Starts at 0, the body height before any load, so the frame clips the whole body. It is kept
    // as a member because updatedDropShadowConstraintsIfNedded rewrites its constant.
    m_bodyDescriptionContainerHeightConstraint = scheduleSize(bodyContainer, ScheduleAttr::Height, m_bodyHeight);
    bodyContainer->addConstraints({
        m_bodyDescriptionContainerHeightConstraint,
        scheduleConstraint(body, ScheduleAttr::Left, bodyContainer, ScheduleAttr::Left),
        scheduleConstraint(body, ScheduleAttr::Right, bodyContainer, ScheduleAttr::Right),
        scheduleConstraint(body, ScheduleAttr::Top, bodyContainer, ScheduleAttr::Top),
        // The body keeps its own height; the frame clips it.
        scheduleConstraint(body, ScheduleAttr::Bottom, bodyContainer, ScheduleAttr::Bottom, 0, ui::kLayoutPriorityDefaultLow),
    });

    // The shadow lives in the table but takes its sides from the content view, so the content
    // view, as the ancestor of both, holds these links.
    m_contentView->addConstraints({
        scheduleConstraint(shadow, ScheduleAttr::Left, m_contentView, ScheduleAttr::Left),
        scheduleConstraint(shadow, ScheduleAttr::Right, m_contentView, ScheduleAttr::Right, kShadowOverhang),
    });
    m_dropShadowTopConstraint = scheduleConstraint(shadow, ScheduleAttr::Top, table, ScheduleAttr::Top, m_bodyHeight);
    table->addConstraint(m_dropShadowTopConstraint);
}

void CRVNScheduleController::setupClearView()
{
    if (!m_scheduleListController)
        return;
    const auto frame = m_scheduleListController->descriptionBody()->frame();
    // A body 200 points tall gives a header of 182. Before the body has a height, 0 - 18 would be
    // negative, hence the floor at 0.
    auto clear = ui::View::create({ 0, 0, frame.width(), std::max(frame.height() - kBodyOverlap, 0.0) });
    clear->setBackgroundColor(gfx::Color::clear());
    m_scheduleListController->tableView()->setTableHeaderView(clear);
}

// MARK: - The list

void CRVNScheduleController::scheduleListDidLoad()
{
    if (!m_scheduleListController)
        return;
    if (m_dropShadowView) {
        // The animation holds the shadow weakly, so a running fade does not keep the view alive.
        std::weak_ptr<ui::ImageView> shadow = m_dropShadowView;
        ui::ViewAnimation::animateWithDuration(kShadowFadeDuration, [shadow] {
            if (auto view = shadow.lock())
                view->setAlpha(1);
        });
    }
    // The order matters: the screen is laid out so that the body gets its width, then the body so
    // that its text wraps to it, and only then is the height saved. The two updates and the clear
    // header build on that result, and the last layout pass applies them.
    const auto& body = m_scheduleListController->descriptionBody();
    m_contentView->setNeedsLayout();
    m_contentView->layoutIfNeeded();
    body->setNeedsLayout();
    body->layoutIfNeeded();
    m_bodyHeight = body->frame().height();
    updateVideoDescriptionAlphaIfNeededForScrolView();
    updatedDropShadowConstraintsIfNedded();
    setupClearView();
    m_contentView->layoutIfNeeded();
    CRVNLoadingIndicatorView::hideLoadingForView(m_contentView);
}

void CRVNScheduleController::scheduleListDidUpdate()
{
    // The height saved at the last load is reused here, not measured again; the table's offset is
    // what moves the panel.
    updateVideoDescriptionAlphaIfNeededForScrolView();
    updatedDropShadowConstraintsIfNedded();
}

void CRVNScheduleController::scheduleListDidFail()
{
    if (m_contentView)
        CRVNLoadingIndicatorView::hideLoadingForView(m_contentView);
}

void CRVNScheduleController::scheduleDidRequestDismissal()
{
    sendToDelegate(ScheduleOperation::scheduleDidRequestDismissal, [](auto& delegate) { delegate.scheduleDidRequestDismissal(); });
}

void CRVNScheduleController::updateVideoDescriptionAlphaIfNeededForScrolView()
{
    if (!m_scheduleListController)
        return;
    const auto& body = m_scheduleListController->descriptionBody();
    const double y = m_scheduleListController->tableView()->contentOffset().y;
    // Takes both the saved height and the body's present one. The body's weak bottom link lets it
    // keep its own height while the frame around it shrinks, so the collapse does not feed back
    // into its own input.
    body->setContentAlpha(schedulePanelCollapse(y, m_bodyHeight, body->frame().height(), kBodyOverlap).contentAlpha);
}

void CRVNScheduleController::updatedDropShadowConstraintsIfNedded()
{
    // Both constraints exist only after setupConstraints; an earlier call has nothing to move.
    if (!m_scheduleListController || !m_dropShadowTopConstraint || !m_bodyDescriptionContainerHeightConstraint)
        return;
    const auto& body = m_scheduleListController->descriptionBody();
    const double y = m_scheduleListController->tableView()->contentOffset().y;
    const auto collapse = schedulePanelCollapse(y, m_bodyHeight, body->frame().height(), kBodyOverlap);
    // Both constants come from one collapse result, so the shadow and the clipped edge move in
    // step.
    m_dropShadowTopConstraint->setConstant(collapse.shadowTop);
    m_bodyDescriptionContainerHeightConstraint->setConstant(collapse.containerHeight);
}

// MARK: - Buttons

void CRVNScheduleController::watchButtonClickedForScheduleVideoItemViewModel(const std::shared_ptr<CRVNScheduleVideoItemViewModel>& item)
{
    if (!item)
        return;
    // Logged before the video is checked, so a tap that leads to the live stream, or to nothing,
    // is counted too.
    dispatchEpisodeClicked(*item, kScheduleSource);
    QMOmnitureTracker::trackSelectedItem(item->content(), std::string(kScheduleCollection), 0);

    const auto videoId = item->videoId();
    const auto showId = item->showId();
    // Compares pointers, not ids: another item object for the same programme does not count as the
    // one on now.
    const bool onNow = m_scheduleListController && item == m_scheduleListController->currentVideo();
    if (!videoId) {
        // Only the programme on now can lack a video: its "Watch Now" is the live stream. A row
        // without one offers no button, and there would be nothing to play.
        if (onNow)
            sendToDelegate(ScheduleOperation::openLiveTVViewController, [](auto& delegate) { delegate.openLiveTVViewController(); });
        return;
    }
    // The show id alone picks the operation. If the delegate does not answer the one picked,
    // nothing is sent; the other is not tried instead.
    if (showId)
        sendToDelegateWatchNowWithVideoIdAndShowId(*videoId, *showId);
    else
        sendToDelegateWatchNowWithVideoId(*videoId);
}

void CRVNScheduleController::pageButtonClickedForScheduleVideoItemViewModel(const std::shared_ptr<CRVNScheduleVideoItemViewModel>& item)
{
    if (!item)
        return;
    const auto content = item->content();
    // Capturing by reference is fine here because sendToDelegate runs the lambda before it
    // returns, or not at all, and never stores it.
    sendToDelegate(ScheduleOperation::didSelectShowWithContent, [&](auto& delegate) { delegate.didSelectShowWithContent(content); });
}

void CRVNScheduleController::sendToDelegateWatchNowWithVideoId(const std::string& videoId)
{
    sendToDelegate(ScheduleOperation::didSelectWatchNowWithVideoId, [&](auto& delegate) { delegate.didSelectWatchNowWithVideoId(videoId); });
}

void CRVNScheduleController::sendToDelegateWatchNowWithVideoIdAndShowId(const std::string& videoId, const std::string& showId)
{
    sendToDelegate(ScheduleOperation::didSelectWatchNowWithVideoIdAndShowId,
        [&](auto& delegate) { delegate.didSelectWatchNowWithVideoIdAndShowId(videoId, showId); });
}

// MARK: - Transitions

void CRVNScheduleController::animatorAnimateTransitionType(CRVNAnimator& animator, CRVNTransitionType type)
{
    CRVNAnimatableController::animatorAnimateTransitionType(animator, type);
    if (!m_containerView)
        return;
    const std::string kind = animator.className();
    // The animator's class name gives the direction: true towards the show page, false on the way
    // back. Any other animator gets the base behaviour alone.
    const bool opening = kind == "CRVNScheduleToShowAnimator";
    if (!opening && kind != "CRVNShowToScheduleAnimator")
        return;
    playShowPageSprings(m_containerView, animator, opening);
}
