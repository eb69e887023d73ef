/*
 * Assembles the menu's title strip, table, fade mask, footer space and loading indicator, and
 * positions them with constraints. loadContent() runs once and must come first, because
 * setupConstraints() refers to the views it makes. setupConstraints() can be repeated: it keeps
 * the constraints it added in two lists, one held by this view and one by its superview, and takes
 * them out before adding new ones.
 */
#include "home/CRVNMenuView.h"

#include "platform/foundation/Format.h"

namespace {

const gfx::Color kMenuBackground = gfx::Color::rgb255(16, 16, 16);
const gfx::Color kMenuSeparatorColor = gfx::Color::rgb255(39, 39, 39);

} // namespace

std::shared_ptr<CRVNMenuView> CRVNMenuView::create()
{
    // shared_from_this() in setupConstraints() needs the shared owner made here, so the set-up
    // cannot move into a constructor.
    auto view = std::make_shared<CRVNMenuView>();
    view->loadContent();
    view->setupConstraints();
    return view;
}

void CRVNMenuView::loadContent()
{
    setBackgroundColor(kMenuBackground);

    m_titleView = CRVNHomeMenuTitleView::create(std::string(), gfx::Image::imageNamed("HomeMenu-underline"));
    m_footerSpaceView = ui::View::create();

    m_showsTableView = ui::TableView::create({}, ui::TableViewStyle::Grouped);
    m_showsTableView->setClipsToBounds(true);
    m_showsTableView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    m_showsTableView->setSeparatorColor(kMenuSeparatorColor);
    m_showsTableView->setBackgroundColor(kMenuBackground);
    // A grouped table without a header view leaves a gap above its first section.
    m_showsTableView->setTableHeaderView(ui::View::create({ 0, 0, 0, kTableHeaderHeight }));
    m_showsTableView->setAccessibilityIdentifier("menuTable");

    m_fadeMaskView = ui::View::create();
    m_fadeMaskView->setBackgroundColor(gfx::Color::black());
    m_fadeMaskView->setAlpha(kFadeMaskAlpha);

    m_loadingMenuIndicator = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::WhiteLarge);

    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>> { m_showsTableView, m_fadeMaskView, m_titleView,
             m_footerSpaceView, m_loadingMenuIndicator }) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        addSubview(view);
    }
    bringSubviewToFront(*m_footerSpaceView);
}

void CRVNMenuView::setupConstraints()
{
    auto self = shared_from_this();
    // Without this removal a repeated call would stack a second pair of centring constraints on
    // the first.
    removeConstraints(m_indicatorConstraints);
    m_indicatorConstraints.clear();
    for (auto attribute : { ui::LayoutAttribute::CenterX, ui::LayoutAttribute::CenterY }) {
        m_indicatorConstraints.push_back(ui::LayoutConstraint::constraintWithItem(m_loadingMenuIndicator, attribute, ui::LayoutRelation::Equal,
            m_showsTableView, attribute, 1.0, 0));
    }
    addConstraints(m_indicatorConstraints);

    // With no superview yet there is nothing to hold the placement, so this part is skipped and
    // m_placementConstraints stays as it was.
    if (auto container = superview()) {
        container->removeConstraints(m_placementConstraints);
        m_placementConstraints.clear();
        const ui::LayoutConstraint::ViewMap views { { "titleView", m_titleView }, { "showsTableView", m_showsTableView },
            { "footerSpaceView", m_footerSpaceView }, { "fadeMaskView", m_fadeMaskView } };
        // The negative gap makes the table overlap the footer space. In a menu view 800 high the
        // footer space starts at 660 and the table runs from 60 to 700.
        const ui::LayoutConstraint::MetricMap metrics { { "titleHeight", kTitleHeight }, { "footerHeight", kFooterSpaceHeight },
            { "underFooter", -kTableUnderFooter } };
        for (const char* format : { "H:|[titleView]|", "V:|[titleView(titleHeight)]", "H:|[showsTableView]|", "V:[titleView][showsTableView]",
                 "H:|[footerSpaceView]|", "V:[footerSpaceView(footerHeight)]|", "V:[showsTableView]-(underFooter)-[footerSpaceView]",
                 "H:|[fadeMaskView]|", "V:|[fadeMaskView]|" }) {
            auto constraints = ui::LayoutConstraint::constraintsWithVisualFormat(format, 0, metrics, views);
            m_placementConstraints.insert(m_placementConstraints.end(), constraints.begin(), constraints.end());
        }
        container->addConstraints(m_placementConstraints);
    }

    // The title strip lays out its own parts on both paths, with or without a superview.
    m_titleView->setupConstraints();
    m_showsTableView->layoutIfNeeded();
}
