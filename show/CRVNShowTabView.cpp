/*
 * Builds a row of tabs and moves the selection on taps. It works in two forms told apart by
 * m_tabItems: set for tabs built from titles, unset for the pair held in m_browseFeedItem and
 * m_rightItem. In both, the items call back through didClickOnItem, which updates the selection
 * and then tells the bar's own delegate. resetTabItemsWithTitles tears down the titled form and
 * runs the same two build steps as create.
 */
#include "show/CRVNShowTabView.h"

#include "platform/ui/LayoutConstraint.h"

#include <algorithm>

namespace {

using Attribute = ui::LayoutAttribute;

std::shared_ptr<ui::LayoutConstraint> tabPin(const std::shared_ptr<ui::View>& view, Attribute attribute,
    const std::shared_ptr<ui::View>& other, Attribute otherAttribute, double multiplier = 1)
{
    return ui::LayoutConstraint::constraintWithItem(view, attribute, ui::LayoutRelation::Equal, other, otherAttribute, multiplier, 0);
}

} // namespace

std::shared_ptr<CRVNShowTabView> CRVNShowTabView::create(const std::vector<std::string>& titles)
{
    auto bar = std::make_shared<CRVNShowTabView>();
    bar->loadTabItemsWithTitles(titles);
    bar->setupDynamicConstraints();
    return bar;
}

std::shared_ptr<CRVNShowTabView> CRVNShowTabView::createWithRightItemText(const std::string& rightItemText)
{
    auto bar = std::make_shared<CRVNShowTabView>();
    bar->loadTwoItemsWithRightItemText(rightItemText);
    return bar;
}

// Tabs hold the bar weakly because the bar owns them. This relies on shared_from_this, so the bar
// must already be in a shared_ptr, which is why the factories load after make_shared.
std::weak_ptr<CRVNShowTabItemViewDelegate> CRVNShowTabView::weakSelf()
{
    return std::static_pointer_cast<CRVNShowTabView>(shared_from_this());
}

void CRVNShowTabView::loadTabItemsWithTitles(const std::vector<std::string>& titles)
{
    setBackgroundColor(gfx::Color::whiteColor());
    for (const auto& title : titles) {
        auto item = CRVNShowTabItemView::create(title);
        item->setTranslatesAutoresizingMaskIntoConstraints(false);
        item->setDelegate(weakSelf());
        // The first title creates the list and is the one selected; an empty title list leaves
        // m_tabItems unset.
        if (!m_tabItems) {
            m_tabItems.emplace();
            item->select();
        } else {
            item->unselect();
        }
        m_tabItems->push_back(item);
        addSubview(item);
    }
}

void CRVNShowTabView::setupDynamicConstraints()
{
    if (!m_tabItems || m_tabItems->empty())
        return;
    auto self = shared_from_this();
    // The guard above keeps this from dividing by zero. Three tabs on a bar 360 points wide get
    // 120 each.
    const double share = 1.0 / static_cast<double>(m_tabItems->size());
    std::shared_ptr<ui::View> previous;
    for (const auto& item : *m_tabItems) {
        addConstraint(tabPin(item, Attribute::Top, self, Attribute::Top));
        addConstraint(tabPin(item, Attribute::Bottom, self, Attribute::Bottom));
        addConstraint(tabPin(item, Attribute::Width, self, Attribute::Width, share));
        // The tabs form a chain: the first starts at the bar's left edge, each later one where its
        // neighbour ends.
        addConstraint(previous ? tabPin(item, Attribute::Left, previous, Attribute::Right) : tabPin(item, Attribute::Left, self, Attribute::Left));
        previous = item;
    }
}

void CRVNShowTabView::resetTabItemsWithTitles(const std::vector<std::string>& titles)
{
    if (m_tabItems) {
        // The bar's constraints that place the old tabs go with them.
        std::vector<std::shared_ptr<ui::LayoutConstraint>> stale;
        // Matching the first item is enough because setupDynamicConstraints puts the tab there.
        // The matches are gathered first so that the list isn't changed while it is being walked.
        for (const auto& constraint : constraints()) {
            auto first = constraint->firstItem();
            if (std::any_of(m_tabItems->begin(), m_tabItems->end(), [&](const auto& item) { return item == first; }))
                stale.push_back(constraint);
        }
        removeConstraints(stale);
        for (const auto& item : *m_tabItems)
            item->removeFromSuperview();
        // Unsetting the list makes the loader start a new one and select its first tab; otherwise
        // the new tabs would join the old and none of them would be selected.
        m_tabItems.reset();
    }
    loadTabItemsWithTitles(titles);
    setupDynamicConstraints();
}

void CRVNShowTabView::selectItemAtIndex(int index)
{
    if (!m_tabItems || index < 0 || index >= static_cast<int>(m_tabItems->size()))
        return;
    // A copy of the pointer, so the tab outlives the callback even if the delegate resets the
    // tabs.
    auto item = (*m_tabItems)[static_cast<size_t>(index)];
    deselectAllItemsExcept(*item);
    didClickOnItem(*item);
}

void CRVNShowTabView::deselectAllItemsExcept(const CRVNShowTabItemView& item)
{
    if (!m_tabItems)
        return;
    for (const auto& other : *m_tabItems) {
        if (other.get() != &item)
            other->unselect();
    }
}

void CRVNShowTabView::didClickOnItem(CRVNShowTabItemView& item)
{
    auto delegate = m_delegate.lock();
    if (m_tabItems) {
        if (!delegate || !delegate->answers(CRVNShowTabViewDelegate::Operation::DidClickOnTabItem))
            return; // the selection follows taps only while an owner listens
        // The selection changes before the delegate hears of it, so the callback sees the new
        // state. Tapping the selected tab again reports it again.
        item.select();
        deselectAllItemsExcept(item);
        delegate->didClickOnTabItem(item);
        return;
    }
    // Two-item form.
    if (&item == m_currentlySelectedItem.get())
        return;
    // Whatever isn't the left item counts as the right one. This form ignores a repeat tap, and
    // moves the selection even when no delegate listens.
    const bool left = &item == m_browseFeedItem.get();
    m_currentlySelectedItem = left ? m_browseFeedItem : m_rightItem;
    m_currentlySelectedItem->select();
    (left ? m_rightItem : m_browseFeedItem)->unselect();
    if (!delegate)
        return;
    if (left && delegate->answers(CRVNShowTabViewDelegate::Operation::DidClickOnBrowseFeed))
        delegate->didClickOnBrowseFeed();
    else if (!left && delegate->answers(CRVNShowTabViewDelegate::Operation::DidClickOnRightItem))
        delegate->didClickOnRightItem();
}

void CRVNShowTabView::loadTwoItemsWithRightItemText(const std::string& rightItemText)
{
    setBackgroundColor(twoItemBackgroundColor());
    m_browseFeedItem = CRVNShowTabItemView::create(std::string(kFeaturedTitle));
    m_rightItem = CRVNShowTabItemView::create(rightItemText);
    m_browseFeedItem->select();
    m_rightItem->unselect();
    // Recorded so that a first tap on the left item is taken as a repeat and not reported.
    m_currentlySelectedItem = m_browseFeedItem;
    auto self = shared_from_this();
    std::shared_ptr<ui::View> previous;
    for (const auto& item : { m_browseFeedItem, m_rightItem }) {
        item->setTranslatesAutoresizingMaskIntoConstraints(false);
        item->setDelegate(weakSelf());
        addSubview(item);
        addConstraint(tabPin(item, Attribute::Top, self, Attribute::Top));
        addConstraint(tabPin(item, Attribute::Bottom, self, Attribute::Bottom));
        addConstraint(tabPin(item, Attribute::Width, self, Attribute::Width, 0.5));
        addConstraint(previous ? tabPin(item, Attribute::Left, previous, Attribute::Right) : tabPin(item, Attribute::Left, self, Attribute::Left));
        previous = item;
    }
}
