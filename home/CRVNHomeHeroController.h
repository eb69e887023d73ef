// The home screen's hero carousel: it owns the hero area (CRVNHomeHeroContainerView), follows the
// list of featured rows through the list's scroll events, snaps the list to whole rows when the
// viewer lets go, starts the current page's preview clip half a second after each snap, and
// reports taps on a page to the home screen.
//
// The list does not scroll by itself: the home screen moves it and calls, per drag,
// scrollViewWillBeginDragging (stops a running snap, measures the row height from the list's first
// row, records the start offset), then scrollViewDidScroll as the list moves, then one of the snap
// entry points: scrollViewDidEndDragging for a slow drag, scrollViewDidEndSwipeGesture for a swipe.
//
// A slow drag whose net movement is under a fifth of a row goes back to the row it started from
// (also a drag that ends where it began); otherwise a forward drag that reaches less than a fifth
// into the next row stays on the row before it, and a backward drag that comes less than a fifth
// back from a row stays there; anything else moves one row on from the row nearest the start, in
// 0.3 s. A swipe always moves one row from the row nearest the start, in 0.15 s.
//
// The snap is one reused ease-out animation of the list's vertical offset ("yContentsOffset")
// under the key "bounceAnimation"; each step sets the offset and tells the delegate
// scrollIsAnimating. Whenever it stops (finished or not) the side pages pause their clips and the
// current page's clip is scheduled 0.5 s later.
//
// Offsets and the row height are kept rounded down at six decimals. Without a row height (no row
// to measure) scroll events are ignored and nothing snaps. Main thread only; made with create()
// and owned by std::shared_ptr.
#pragma once

#include "home/CRVNAnimatableController.h"
#include "home/CRVNHomeHeroContainerView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/ScrollView.h"

#include <memory>
#include <string_view>

// The hero's delegate (the home screen). The controller sends only what the delegate answers (all
// unless told otherwise); a delegate that does not answer didSelectHeroView gets no click recorded.
class CRVNHomeHeroDelegate {
public:
    enum class Operation { didSelectHeroView, scrollIsAnimating };

    virtual ~CRVNHomeHeroDelegate() = default;
    virtual bool answers(Operation) const { return true; }
    virtual void didSelectHeroView(CRVNHomeHeroView& /*heroView*/) {}
    // A step of the snap animation has just moved the list.
    virtual void scrollIsAnimating() {}
};

class CRVNHomeHeroController : public CRVNAnimatableController,
                               public ui::ScrollViewDelegate,
                               public CRVNHomeHeroContainerDelegate {
public:
    static constexpr std::string_view kBounceAnimationKey = "bounceAnimation";
    static constexpr std::string_view kYContentsOffsetProperty = "yContentsOffset";
    static constexpr double kSlowSnapDuration = 0.3;
    static constexpr double kSwipeSnapDuration = 0.15;
    static constexpr double kPlayVideoDelay = 0.5;
    // The share of a row a drag must cover to leave its row.
    static constexpr double kStayFraction = 0.2;

    // Makes the hero area and adds it to the superview.
    static std::shared_ptr<CRVNHomeHeroController> create(const std::shared_ptr<ui::View>& superview);
    ~CRVNHomeHeroController() override;

    std::shared_ptr<ui::View> superview() const { return m_superview.lock(); }
    const std::shared_ptr<CRVNHomeHeroContainerView>& contentView() const { return m_contentView; }
    std::shared_ptr<CRVNHomeHeroDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CRVNHomeHeroDelegate> delegate) { m_delegate = std::move(delegate); }

    double homeFeedItemHeight() const { return m_homeFeedItemHeight; }
    void setHomeFeedItemHeight(double height);
    double initialYPos() const { return m_initialYPos; }
    void setInitialYPos(double y);
    double lastYPos() const { return m_lastYPos; }
    void setLastYPos(double y);
    // The row of the last snap target.
    int currentFeedItemIndex() const { return m_currentFeedItemIndex; }
    const std::shared_ptr<ui::BasicAnimation>& scrollAnimation() const { return m_scrollAnimation; }
    // Whether a clip start is scheduled.
    bool hasPendingPlayVideo() const { return m_pendingPlayVideo && !m_pendingPlayVideo->isCancelled(); }

    void applicationDidBecomeActive();
    void applicationWillResignActive();
    // Fills the pages from the first item and starts the current page's clip (after the list is built).
    void updateHerosContent();
    void playVideoIfNeeded();
    void setIsUserAuthenticated(bool authenticated);

    // The list's scroll events and the home screen's drag events.
    void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool willDecelerate) override;
    void scrollViewWillBeginDecelerating(ui::ScrollView& scrollView) override;
    void scrollViewDidEndSwipeGesture(ui::ScrollView& scrollView, CRVNHomeScrollDirection direction);

    // Snaps one row on from the row nearest the drag's start.
    void animateScroll(ui::ScrollView& scrollView, CRVNHomeScrollDirection direction);
    // Snaps to the row; the caller keeps it within the list.
    void animateScrollToFeedItemIndex(ui::ScrollView& scrollView, int index);
    // A snap still running ends at once on its row (one more row asked for goes on from there).
    void finishSnap(ui::ScrollView& scrollView);

    // From the hero area.
    void didSelectHeroView(CRVNHomeHeroView& heroView) override;

private:
    void createScrollAnimation();
    void didStopScrollAnimation();
    void cancelPendingPlayVideo();
    // The height of the list's first row; 0 without one.
    static double firstRowHeight(const ui::ScrollView& scrollView);
    // Whether a row height is known, measuring the first row when none is.
    bool ensureRowHeight(const ui::ScrollView& scrollView);

    std::weak_ptr<ui::View> m_superview;
    std::shared_ptr<CRVNHomeHeroContainerView> m_contentView;
    std::weak_ptr<CRVNHomeHeroDelegate> m_delegate;
    double m_homeFeedItemHeight = 0;
    double m_initialYPos = 0;
    double m_lastYPos = 0;
    int m_currentFeedItemIndex = 0;
    std::shared_ptr<ui::BasicAnimation> m_scrollAnimation;
    std::shared_ptr<fnd::DelayedCall> m_pendingPlayVideo;
    fnd::NotificationToken m_didBecomeActiveObservation;
    fnd::NotificationToken m_willResignActiveObservation;
};
