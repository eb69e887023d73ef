/*
 * Turns a scroll offset measured in rows into the positions, stacking and contents of three reused
 * pages. setYOffset stores the offset and direction and forces a layout, which rotates the page
 * roles when the whole row has changed, places the pages and then hands out their overlay values.
 * The role pointers and m_currentObjectIndex move together in a rotation, so a refill picks the
 * item for a page's new role.
 */
#include "home/CRVNHomeHeroContainerView.h"

#include "content/QMDataMediator.h"
#include "content/QMFeed.h"
#include "content/QMFeedItem.h"
#include "util/CRVNHelperFunctions.h"

#include <cmath>

std::shared_ptr<CRVNHomeHeroContainerView> CRVNHomeHeroContainerView::create()
{
    // loadContent() calls shared_from_this(), so it has to run after make_shared has finished and
    // cannot move into a constructor.
    auto container = std::make_shared<CRVNHomeHeroContainerView>();
    container->setClipsToBounds(true);
    container->m_showModel = QMDataMediator::sharedMediator().getFeaturedShows();
    container->loadContent();
    return container;
}

void CRVNHomeHeroContainerView::loadContent()
{
    const auto self = std::static_pointer_cast<CRVNHomeHeroContainerView>(shared_from_this());
    m_previousView = CRVNHomeHeroView::create(self);
    addSubview(m_previousView);
    m_currentView = CRVNHomeHeroView::create(self);
    addSubview(m_currentView);
    m_nextView = CRVNHomeHeroView::create(self);
    addSubview(m_nextView);
    // Rotations swap the three role pointers but not this list, so loops over it must not take a
    // page's role from its place in it.
    m_heroViews = { m_currentView, m_nextView, m_previousView };
    bringSubviewToFront(*m_nextView);
}

std::shared_ptr<QMFeedItem> CRVNHomeHeroContainerView::itemAtPosition(long long position) const
{
    // The feed is held weakly and may be gone. The empty check keeps a count of zero away from the
    // wrapping.
    const auto feed = m_showModel.lock();
    if (!feed || feed->feedItems().empty())
        return nullptr;
    const auto& items = feed->feedItems();
    return items[static_cast<size_t>(wrappedIndex(position, static_cast<long long>(items.size())))];
}

void CRVNHomeHeroContainerView::updateHerosContent()
{
    const auto feed = m_showModel.lock();
    if (!feed || feed->feedItems().empty())
        return;
    // Any number of items fills the three pages: with one or two, items repeat.
    m_currentView->updateHeroInfoWithFeedItem(itemAtPosition(m_currentObjectIndex));
    m_nextView->updateHeroInfoWithFeedItem(itemAtPosition(static_cast<long long>(m_currentObjectIndex) + 1));
    // At index 0 the hidden page gets item 2, the same item the first forward rotation gives it
    // when it becomes the next page.
    m_previousView->updateHeroInfoWithFeedItem(itemAtPosition(static_cast<long long>(m_currentObjectIndex) + 2));
}

void CRVNHomeHeroContainerView::setYOffset(double yOffset, CRVNHomeScrollDirection direction)
{
    // The layout reads both values, so they are stored before it is forced.
    m_yOffset = yOffset;
    m_scrollDirection = direction;
    setNeedsLayout();
    layoutIfNeeded();
}

void CRVNHomeHeroContainerView::setIsUserAuthenticated(bool authenticated)
{
    for (const auto& page : { m_previousView, m_currentView, m_nextView })
        page->updateLockViewForUserAuthenticated(authenticated);
}

void CRVNHomeHeroContainerView::didSelectHeroView(CRVNHomeHeroView& heroView)
{
    auto delegate = m_delegate.lock();
    if (delegate && delegate->answers(CRVNHomeHeroContainerDelegate::Operation::didSelectHeroView))
        delegate->didSelectHeroView(heroView);
}

void CRVNHomeHeroContainerView::layoutSubviews()
{
    const gfx::Rect frame = this->frame();
    const double width = frame.width();
    const double height = frame.height();
    const int rows = wholeRowsAsInt(std::floor(m_yOffset));
    const double shift = height * (m_yOffset - rows);

    // One rotation per pass, however many rows the offset jumped.
    if (rows != m_lastAmountOfElements)
        reorderViewsWithAmountOfElement();

    m_previousView->setFrame({ frame.x(), 0, width, height });
    // With a height of 400 and an offset of 1.25 the shift is 100, so the current page stands at
    // -50 and the next one at 300.
    m_currentView->setFrame({ frame.x(), -0.5 * shift, width, height });
    m_nextView->setFrame({ frame.x(), height - shift, width, height });
    // Stored after the comparison above, so another layout at the same offset does not rotate the
    // pages again.
    m_lastAmountOfElements = rows;
    updateHeroViewSubviewsAnimationPercentages();
}

void CRVNHomeHeroContainerView::reorderViewsWithAmountOfElement()
{
    const auto oldPrevious = m_previousView;
    const auto oldCurrent = m_currentView;
    const auto oldNext = m_nextView;
    // Going forward from index 0, the old next page already shows item 1 and becomes current, the
    // old current page goes behind, and the old previous page moves ahead and is refilled with
    // item 2.
    if (m_scrollDirection == CRVNHomeScrollDirectionForward) {
        m_currentView = oldNext;
        m_nextView = oldPrevious;
        m_previousView = oldCurrent;
        ++m_currentObjectIndex;
        if (auto item = itemAtPosition(static_cast<long long>(m_currentObjectIndex) + 1))
            m_nextView->updateHeroInfoWithFeedItem(item);
    } else {
        m_currentView = oldPrevious;
        m_previousView = oldNext;
        m_nextView = oldCurrent;
        --m_currentObjectIndex;
        // At the first item the page behind keeps what it had.
        if (m_currentObjectIndex >= 1) {
            if (auto item = itemAtPosition(static_cast<long long>(m_currentObjectIndex) - 1))
                m_previousView->updateHeroInfoWithFeedItem(item);
        }
    }
    sendSubviewToBack(*m_previousView);
    // The order matters: the last page brought forward ends on top, and that must be the next
    // page, which slides over the current one.
    bringSubviewToFront(*m_currentView);
    bringSubviewToFront(*m_nextView);
}

void CRVNHomeHeroContainerView::updateHeroViewSubviewsAnimationPercentages()
{
    const double y = m_yOffset;
    const double fraction = y - std::floor(y);
    for (const auto& page : m_heroViews) {
        // The incoming page is the one below the top edge.
        const bool below = page->frame().origin.y > 0;
        // At offset 1.25 the page below gets parallax 0.75, full overlay alpha and no mask; the
        // other two get no parallax, alpha 0.75 and mask 0.25.
        page->setInfoViewParallaxOffsetPercentage(below ? static_cast<float>(std::ceil(static_cast<float>(y)) - y) : 0.0f);
        page->setInfoViewAlphaPercentage(below ? 1.0f : static_cast<float>(1 - fraction));
        page->setFadeMaskViewAlphaPercentage(below ? 0.0f : static_cast<float>(fraction));
    }
}
