// The hero area of the home screen: three recycled pages (previous, current, next) that follow the
// home screen's list of featured rows. The list's offset in rows drives it: for an offset of n + f
// rows (0 <= f < 1) and the area's height H, the previous page stands at 0, the current one at
// -0.5 f H (it moves up at half the list's speed) and the next one at H - f H (it slides up over
// the current one). When the whole rows n change, the pages' roles rotate once in the direction of
// the scroll, and the page that comes in on the far side gets the next item (or, backwards, the
// previous one): items are taken by position modulo their number, so the hero follows a list that
// never ends. Each layout also hands every page its overlay values (parallax, overlay alpha, mask).
//
// The items are those of the data mediator's featured feed, read when the area is made. Stacking:
// next on top, current under it, previous at the back. Clips its pages. Main thread only; made with
// create() and owned by std::shared_ptr.
#pragma once

#include "home/CRVNHomeHeroView.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>
#include <vector>

class QMFeed;
class QMFeedItem;

// Which way the list moves: towards later rows when the previous position is less than or equal to
// the current one.
enum CRVNHomeScrollDirection : int {
    CRVNHomeScrollDirectionForward = 2,
    CRVNHomeScrollDirectionBackward = 3,
};

// The container's delegate (the hero controller). The container sends only what the delegate
// answers (all unless told otherwise).
class CRVNHomeHeroContainerDelegate {
public:
    enum class Operation { didSelectHeroView };

    virtual ~CRVNHomeHeroContainerDelegate() = default;
    virtual bool answers(Operation) const { return true; }
    virtual void didSelectHeroView(CRVNHomeHeroView& /*heroView*/) {}
};

class CRVNHomeHeroContainerView : public ui::View {
public:
    static std::shared_ptr<CRVNHomeHeroContainerView> create();

    std::string className() const override { return "CRVNHomeHeroContainerView"; }

    std::shared_ptr<QMFeed> showModel() const { return m_showModel.lock(); }
    const std::shared_ptr<CRVNHomeHeroView>& previousView() const { return m_previousView; }
    const std::shared_ptr<CRVNHomeHeroView>& currentView() const { return m_currentView; }
    const std::shared_ptr<CRVNHomeHeroView>& nextView() const { return m_nextView; }
    // The three pages in the order they were made in (current, next, previous), never reordered.
    const std::vector<std::shared_ptr<CRVNHomeHeroView>>& heroViews() const { return m_heroViews; }

    double yOffset() const { return m_yOffset; }
    CRVNHomeScrollDirection scrollDirection() const { return m_scrollDirection; }
    int lastAmountOfElements() const { return m_lastAmountOfElements; }
    // The item position the current page shows (not wrapped: it moves by one per rotation).
    int currentObjectIndex() const { return m_currentObjectIndex; }

    std::shared_ptr<CRVNHomeHeroContainerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CRVNHomeHeroContainerDelegate> delegate) { m_delegate = std::move(delegate); }

    // Current page item i, next i + 1, previous i + 2 (the previous page is hidden at the first
    // item, the only place this is called from), all modulo the number of items. An empty feed
    // leaves the pages as they are.
    void updateHerosContent();
    // Stores the list's offset in rows and the direction, and lays the area out at once.
    void setYOffset(double yOffset, CRVNHomeScrollDirection direction);
    void setIsUserAuthenticated(bool authenticated);

    // From a page: passes the tap on to the delegate.
    void didSelectHeroView(CRVNHomeHeroView& heroView);

    void layoutSubviews() override;

    // The item at a position, wrapped into the featured items in either direction; none without
    // items.
    std::shared_ptr<QMFeedItem> itemAtPosition(long long position) const;

private:
    void loadContent();
    void reorderViewsWithAmountOfElement();
    void updateHeroViewSubviewsAnimationPercentages();

    std::weak_ptr<QMFeed> m_showModel;
    std::shared_ptr<CRVNHomeHeroView> m_previousView;
    std::shared_ptr<CRVNHomeHeroView> m_currentView;
    std::shared_ptr<CRVNHomeHeroView> m_nextView;
    std::vector<std::shared_ptr<CRVNHomeHeroView>> m_heroViews;
    double m_yOffset = 0;
    CRVNHomeScrollDirection m_scrollDirection = CRVNHomeScrollDirectionForward;
    int m_lastAmountOfElements = 0;
    int m_currentObjectIndex = 0;
    std::weak_ptr<CRVNHomeHeroContainerDelegate> m_delegate;
};
