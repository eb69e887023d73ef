// The show page's tab bar: a white strip of equally wide tabs, one per title, the first selected
// when built. A tap on a tab selects it and tells the bar's delegate, but only while a delegate
// listens (without one the selection stays as it is). The bar also has a two-item form, a
// "FEATURED" item beside one other, that reports which of the two was picked. Main thread only.
#pragma once

#include "show/CRVNShowTabItemView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CRVNShowTabViewDelegate {
public:
    virtual ~CRVNShowTabViewDelegate() = default;
    // Which operations the delegate answers: the bar sends only those.
    enum class Operation { DidClickOnBrowseFeed, DidClickOnRightItem, DidClickOnTabItem };
    virtual bool answers(Operation) const { return false; }

    // Two-item form: the left item, or the right item, was picked.
    virtual void didClickOnBrowseFeed() {}
    virtual void didClickOnRightItem() {}
    // A titled tab was tapped or selected by index; the owner reads its itemLabel's text.
    virtual void didClickOnTabItem(CRVNShowTabItemView& /*item*/) {}
};

class CRVNShowTabView : public ui::View, public CRVNShowTabItemViewDelegate {
public:
    static constexpr const char* kFeaturedTitle = "FEATURED";
    static gfx::Color twoItemBackgroundColor() { return gfx::Color::rgb255(237, 237, 239); }

    // initWithTabItemTitles:
    static std::shared_ptr<CRVNShowTabView> create(const std::vector<std::string>& titles);
    // initWithRightItemText: the two-item form.
    static std::shared_ptr<CRVNShowTabView> createWithRightItemText(const std::string& rightItemText);
    CRVNShowTabView() = default;

    std::string className() const override { return "CRVNShowTabView"; }

    std::shared_ptr<CRVNShowTabViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CRVNShowTabViewDelegate> delegate) { m_delegate = std::move(delegate); }

    // The tabs in title order; nothing in the two-item form.
    const std::optional<std::vector<std::shared_ptr<CRVNShowTabItemView>>>& tabItems() const { return m_tabItems; }
    const std::shared_ptr<CRVNShowTabItemView>& browseFeedItem() const { return m_browseFeedItem; }
    const std::shared_ptr<CRVNShowTabItemView>& rightItem() const { return m_rightItem; }
    const std::shared_ptr<CRVNShowTabItemView>& currentlySelectedItem() const { return m_currentlySelectedItem; }

    // Replaces every tab with new ones, the first selected, without telling the delegate.
    void resetTabItemsWithTitles(const std::vector<std::string>& titles);
    // As a tap on the tab at `index`; an index outside the tabs does nothing.
    void selectItemAtIndex(int index);
    // Unselects every tab but `item`.
    void deselectAllItemsExcept(const CRVNShowTabItemView& item);

    // CRVNShowTabItemViewDelegate
    void didClickOnItem(CRVNShowTabItemView& item) override;

private:
    void loadTabItemsWithTitles(const std::vector<std::string>& titles);
    void setupDynamicConstraints();
    void loadTwoItemsWithRightItemText(const std::string& rightItemText);
    std::weak_ptr<CRVNShowTabItemViewDelegate> weakSelf();

    std::optional<std::vector<std::shared_ptr<CRVNShowTabItemView>>> m_tabItems;
    std::weak_ptr<CRVNShowTabViewDelegate> m_delegate;
    std::shared_ptr<CRVNShowTabItemView> m_browseFeedItem;
    std::shared_ptr<CRVNShowTabItemView> m_rightItem;
    std::shared_ptr<CRVNShowTabItemView> m_currentlySelectedItem;
};
