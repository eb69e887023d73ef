/*
 * Links a scrolling list to the hero pages in both directions. Scroll events are turned into an
 * offset in rows for the hero area, and the end of a drag or swipe picks a target row and runs the
 * shared snap animation on the list. When that animation stops, the side pages pause and a delayed
 * start is scheduled for the current one. The drag's start offset, the last offset and the row
 * height are shared by these steps, so a drag has to begin with scrollViewWillBeginDragging.
 */
#include "home/CRVNHomeHeroController.h"

#include "app/CRVNAppNotifications.h"
#include "content/QMContent.h"
#include "content/QMFeedItem.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/AnimationProperty.h"
#include "tracking/QMTPageEvent.h"
#include "tracking/QMTelemetryTracker.h"
#include "util/CRVNFloatingPointUtil.h"
#include "util/CRVNHelperFunctions.h"

#include <cmath>

namespace {

double roundedDown(double value)
{
    return CRVNFloatingPointUtil::sharedUtility().normalizeByRoundingDownFloatingPoint(value);
}

} // namespace

std::shared_ptr<CRVNHomeHeroController> CRVNHomeHeroController::create(const std::shared_ptr<ui::View>& superview)
{
    // Setup happens here and not in a constructor because createScrollAnimation() needs
    // shared_from_this(). The controller owns the hero area, which points back weakly, so the two
    // do not keep each other alive.
    auto controller = std::make_shared<CRVNHomeHeroController>();
    controller->m_currentFeedItemIndex = 0;
    controller->m_superview = superview;
    controller->m_contentView = CRVNHomeHeroContainerView::create();
    controller->m_contentView->setDelegate(controller);
    controller->createScrollAnimation();
    if (superview)
        superview->addSubview(controller->m_contentView);

    // The observers capture a weak pointer, so being registered does not prolong the controller's
    // life.
    std::weak_ptr<CRVNHomeHeroController> weak = controller;
    auto& center = fnd::NotificationCenter::defaultCenter();
    controller->m_didBecomeActiveObservation = center.addObserverForName(kAppDelegateDidBecomeActiveNotification, [weak](const fnd::Notification&) {
        if (auto self = weak.lock())
            self->applicationDidBecomeActive();
    });
    controller->m_willResignActiveObservation = center.addObserverForName(kAppDelegateWillResignActiveNotification, [weak](const fnd::Notification&) {
        if (auto self = weak.lock())
            self->applicationWillResignActive();
    });
    return controller;
}

CRVNHomeHeroController::~CRVNHomeHeroController()
{
    // The scheduled call holds only a weak pointer and would do nothing by now; cancelling it
    // means it does not wait for its time.
    cancelPendingPlayVideo();
}

void CRVNHomeHeroController::createScrollAnimation()
{
    std::weak_ptr<CRVNHomeHeroController> weak = std::static_pointer_cast<CRVNHomeHeroController>(shared_from_this());
    auto property = ui::AnimationProperty::make<ui::ScrollView>(
        std::string(kYContentsOffsetProperty), [](ui::ScrollView& scrollView) { return ui::AnimationValue(scrollView.contentOffset().y); },
        [weak](ui::ScrollView& scrollView, const ui::AnimationValue& value) {
            // Only y is animated; x is written back as it was. The delegate is told after the
            // offset has been set, so it sees the new position.
            scrollView.setContentOffset({ scrollView.contentOffset().x, value.toDouble() });
            auto self = weak.lock();
            auto delegate = self ? self->delegate() : nullptr;
            if (delegate && delegate->answers(CRVNHomeHeroDelegate::Operation::scrollIsAnimating))
                delegate->scrollIsAnimating();
        });
    m_scrollAnimation = ui::BasicAnimation::animationWithProperty(std::move(property));
    m_scrollAnimation->setTimingFunction(ui::AnimationTimingFunction::easeOut());
    m_scrollAnimation->setCompletionBlock([weak](ui::Animation&, bool /*finished*/) {
        if (auto self = weak.lock())
            self->didStopScrollAnimation();
    });
}

void CRVNHomeHeroController::didStopScrollAnimation()
{
    // After a rotation the page that was current has become the previous one (forward) or the next
    // one (backward), so both sides are paused.
    m_contentView->previousView()->pauseVideoIfNeeded();
    m_contentView->nextView()->pauseVideoIfNeeded();
    // Dropping an earlier start first leaves at most one pending, and the delay counts from the
    // latest stop.
    cancelPendingPlayVideo();
    std::weak_ptr<CRVNHomeHeroController> weak = std::static_pointer_cast<CRVNHomeHeroController>(shared_from_this());
    m_pendingPlayVideo = fnd::RunLoop::main().postAfter(fnd::fromSeconds(kPlayVideoDelay), [weak] {
        if (auto self = weak.lock()) {
            // Cleared before playing, so hasPendingPlayVideo() is false once the delay has run
            // out.
            self->m_pendingPlayVideo.reset();
            self->playVideoIfNeeded();
        }
    });
}

void CRVNHomeHeroController::cancelPendingPlayVideo()
{
    // The member is emptied before the cancel, so calling this again, or with nothing scheduled,
    // does nothing.
    if (auto pending = std::exchange(m_pendingPlayVideo, nullptr))
        pending->cancel();
}

void CRVNHomeHeroController::setHomeFeedItemHeight(double height) { m_homeFeedItemHeight = roundedDown(height); }

void CRVNHomeHeroController::setInitialYPos(double y) { m_initialYPos = roundedDown(y); }

void CRVNHomeHeroController::setLastYPos(double y) { m_lastYPos = roundedDown(y); }

void CRVNHomeHeroController::applicationDidBecomeActive() { m_contentView->currentView()->playVideoIfNeeded(); }

void CRVNHomeHeroController::applicationWillResignActive() { m_contentView->currentView()->pauseVideoIfNeeded(); }

void CRVNHomeHeroController::updateHerosContent()
{
    // The pages are filled first because the clip that starts belongs to the item the current page
    // has just been given. This start has no delay.
    m_contentView->updateHerosContent();
    playVideoIfNeeded();
}

void CRVNHomeHeroController::playVideoIfNeeded() { m_contentView->currentView()->playVideoIfNeeded(); }

void CRVNHomeHeroController::setIsUserAuthenticated(bool authenticated) { m_contentView->setIsUserAuthenticated(authenticated); }

double CRVNHomeHeroController::firstRowHeight(const ui::ScrollView& scrollView)
{
    // The list's first subview is taken as the holder of the rows, and that holder's first subview
    // as the first row. The height of that one row stands for all rows in the offset arithmetic.
    const auto& rowsView = scrollView.subviews();
    if (rowsView.empty() || rowsView.front()->subviews().empty())
        return 0;
    return rowsView.front()->subviews().front()->frame().height();
}

bool CRVNHomeHeroController::ensureRowHeight(const ui::ScrollView& scrollView)
{
    // Measures only while no positive height is known; a height already stored is kept until the
    // next drag begins.
    if (m_homeFeedItemHeight <= 0)
        setHomeFeedItemHeight(firstRowHeight(scrollView));
    return m_homeFeedItemHeight > 0;
}

void CRVNHomeHeroController::scrollViewWillBeginDragging(ui::ScrollView& scrollView)
{
    cancelPendingPlayVideo();
    // Stopping the snap runs its completion, which schedules the clip again.
    ui::AnimationEngine::shared().removeAnimation(&scrollView, kBounceAnimationKey);
    // Read after the snap has been removed, so a drag that catches a moving list starts from where
    // the list really stopped.
    setInitialYPos(scrollView.contentOffset().y);
    setLastYPos(m_initialYPos);
    // Measured anew for each drag, so a row height that has changed since the last one is picked
    // up.
    setHomeFeedItemHeight(firstRowHeight(scrollView));
}

void CRVNHomeHeroController::scrollViewDidScroll(ui::ScrollView& scrollView)
{
    // Before the first drag no row height is known: measure it, and without a row there is nothing
    // to follow.
    if (!ensureRowHeight(scrollView))
        return;
    const double y = roundedDown(scrollView.contentOffset().y);
    // The direction compares with the previous event, not with the drag's start, so it turns as
    // soon as the finger does. m_lastYPos may therefore be updated only afterwards.
    const auto direction = static_cast<CRVNHomeScrollDirection>(scrollDirectionFromPositions(m_lastYPos, y));
    // With rows of 400, an offset of 500 is passed on as 1.25 rows.
    m_contentView->setYOffset(y / m_homeFeedItemHeight, direction);
    setLastYPos(y);
}

void CRVNHomeHeroController::scrollViewDidEndDragging(ui::ScrollView& scrollView, bool /*willDecelerate*/)
{
    if (!ensureRowHeight(scrollView))
        return;
    const double y = scrollView.contentOffset().y;
    const double h = m_homeFeedItemHeight;
    const int k = wholeRowsAsInt(std::ceil(y / h));
    const auto direction = static_cast<CRVNHomeScrollDirection>(scrollDirectionFromPositions(m_initialYPos, y));
    // f is the share of a row still missing up to boundary k. With rows of 400 and y at 840, k is
    // 3 and f is 0.9, so the list is 0.1 into the row after row 2.
    const double f = (k * h - y) / h;
    m_scrollAnimation->setDuration(kSlowSnapDuration);
    m_scrollAnimation->setFromValue(y);

    // A drag that hardly moved goes back to its row, whichever way it leaned (also one that ends
    // where it began, which counts as forward and lies on a row boundary).
    if (std::abs(y - m_initialYPos) < kStayFraction * h) {
        animateScrollToFeedItemIndex(scrollView, wholeRowsAsInt(std::round(m_initialYPos / h)));
        return;
    }
    // This matters when the drag began between rows. From 600 to 840 the start rounds to row 2 and
    // one step on would be row 3, but the list is only 0.1 past row 2, so it settles there.
    if (direction == CRVNHomeScrollDirectionForward && 1 - f < kStayFraction) {
        animateScrollToFeedItemIndex(scrollView, k - 1);
        return;
    }
    // Going back from 800 to 360, k is 1 and f is 0.1, so the list returns to row 1.
    if (direction == CRVNHomeScrollDirectionBackward && f < kStayFraction) {
        animateScrollToFeedItemIndex(scrollView, k);
        return;
    }
    animateScroll(scrollView, direction);
}

void CRVNHomeHeroController::scrollViewDidEndSwipeGesture(ui::ScrollView& scrollView, CRVNHomeScrollDirection direction)
{
    // Both snap entry points set the duration, because the single animation object keeps the value
    // of its last use.
    m_scrollAnimation->setDuration(kSwipeSnapDuration);
    m_scrollAnimation->setFromValue(scrollView.contentOffset().y);
    animateScroll(scrollView, direction);
}

void CRVNHomeHeroController::scrollViewWillBeginDecelerating(ui::ScrollView& scrollView)
{
    // The target is the offset the list already has, so this asks for no travel of its own and the
    // choice of row is left to the snap.
    scrollView.setContentOffset(scrollView.contentOffset(), true);
}

void CRVNHomeHeroController::animateScroll(ui::ScrollView& scrollView, CRVNHomeScrollDirection direction)
{
    if (!ensureRowHeight(scrollView))
        return;
    // Counted from the drag's start and not from the present offset, so the length of the drag
    // does not add rows: from 400 with rows of 400, forward leads to row 2 whether the list is at
    // 500 or 700.
    const int start = wholeRowsAsInt(std::round(m_initialYPos / m_homeFeedItemHeight));
    animateScrollToFeedItemIndex(scrollView, direction == CRVNHomeScrollDirectionForward ? start + 1 : start - 1);
}

void CRVNHomeHeroController::animateScrollToFeedItemIndex(ui::ScrollView& scrollView, int index)
{
    // The engine is given a shared pointer. A list that no shared_ptr owns yields null here, and
    // neither the index nor the animation is touched.
    auto scroll = std::static_pointer_cast<ui::ScrollView>(scrollView.weak_from_this().lock());
    if (!scroll)
        return;
    m_currentFeedItemIndex = index;
    m_scrollAnimation->setToValue(index * m_homeFeedItemHeight);
    // The present offset is the starting value, so the snap begins without a jump.
    m_scrollAnimation->setFromValue(scrollView.contentOffset().y);
    ui::AnimationEngine::shared().addAnimation(scroll, m_scrollAnimation, std::string(kBounceAnimationKey));
}

void CRVNHomeHeroController::finishSnap(ui::ScrollView& scrollView)
{
    auto& engine = ui::AnimationEngine::shared();
    auto snap = engine.animationForKey(&scrollView, kBounceAnimationKey);
    if (!snap || snap->toValue().isEmpty())
        return;
    // The target is read before the removal, which runs the completion. The offset is set after
    // it, so no further step can move the list: a snap to 800 caught at 600 lands on 800 at once.
    const double to = snap->toValue().toDouble();
    engine.removeAnimation(&scrollView, kBounceAnimationKey);
    scrollView.setContentOffset({ scrollView.contentOffset().x, to });
}

void CRVNHomeHeroController::didSelectHeroView(CRVNHomeHeroView& heroView)
{
    auto delegate = m_delegate.lock();
    if (!delegate || !delegate->answers(CRVNHomeHeroDelegate::Operation::didSelectHeroView))
        return;
    nlohmann::json click = {
        { "page_name", QMTelemetryTracker::pageNameForGenericPage("home") },
        { "layout_type", "home" },
        { "click_element_type", "cell" },
    };
    // Without an item, its content or a name, the click is still recorded, only without a title.
    const auto item = heroView.model();
    if (item && item->content() && !item->content()->name().empty())
        click["click_title"] = item->content()->name();
    // Recorded before the delegate is told, so the click comes ahead of whatever the delegate does
    // with the tap.
    QMTelemetryTracker::sharedManager().trackPageEventWithCode(QMTPageEventCodeClick, click);
    delegate->didSelectHeroView(heroView);
}
