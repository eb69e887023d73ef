// The navigation menu's view, shared by the phone and tablet menus: a 60-point title strip at the
// top, under it the grouped table of categories and show rows, and at the bottom a 140-point space
// kept for the menu footer, with the table running 40 points under the footer's top. A black mask
// at 0.8 covers everything; the menus fade it as they open and close. The background is
// RGB(16, 16, 16). A large white activity indicator sits at the table's centre; nothing starts it.
//
// Stacking, back to front: table, fade mask, title strip, footer space, indicator, with the footer
// space then brought to the front.
//
// Placement: the constraints that tie the menu's parts to the menu view's own edges are added to
// the menu view's superview, so setupConstraints() places them only once the menu view is in its
// container; the call that create() makes settles the title strip alone, and the menus call it
// again once they have placed the menu view. Calling it again replaces the earlier placement.
//
// Accessibility identifier: the table is "menuTable". Main thread only.
#pragma once

#include "home/CRVNHomeMenuTitleView.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>
#include <vector>

class CRVNMenuView : public ui::View {
public:
    static constexpr double kTitleHeight = 60;
    static constexpr double kFooterSpaceHeight = 140;
    // How far the table's bottom edge lies below the footer space's top edge.
    static constexpr double kTableUnderFooter = 40;
    static constexpr double kFadeMaskAlpha = 0.8;
    static constexpr double kTableHeaderHeight = 1;

    // init: builds the views, then lays out what it can.
    static std::shared_ptr<CRVNMenuView> create();

    std::string className() const override { return "CRVNMenuView"; }

    const std::shared_ptr<ui::TableView>& showsTableView() const { return m_showsTableView; }
    const std::shared_ptr<ui::View>& fadeMaskView() const { return m_fadeMaskView; }
    const std::shared_ptr<ui::ActivityIndicatorView>& loadingMenuIndicator() const { return m_loadingMenuIndicator; }
    const std::shared_ptr<CRVNHomeMenuTitleView>& titleView() const { return m_titleView; }
    const std::shared_ptr<CRVNHomeMenuTitleView>& menuTitleView() const { return m_titleView; }
    const std::shared_ptr<ui::View>& footerSpaceView() const { return m_footerSpaceView; }

    void setupConstraints();

private:
    void loadContent();

    std::shared_ptr<ui::TableView> m_showsTableView;
    std::shared_ptr<ui::View> m_fadeMaskView;
    std::shared_ptr<ui::ActivityIndicatorView> m_loadingMenuIndicator;
    std::shared_ptr<CRVNHomeMenuTitleView> m_titleView;
    std::shared_ptr<ui::View> m_footerSpaceView;
    // What setupConstraints() added, removed before it adds them again.
    std::vector<std::shared_ptr<ui::LayoutConstraint>> m_placementConstraints;
    std::vector<std::shared_ptr<ui::LayoutConstraint>> m_indicatorConstraints;
};
