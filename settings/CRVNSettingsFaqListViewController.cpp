/*
 * Shows the answers of one topic under a navigation bar whose title form follows the view's width.
 * viewDidLoad sets up the bar and has a short-lived CRVNSettingsFaqListController build the list
 * into the screen's view; from then on the view hierarchy owns the list and the screen refers to
 * it weakly. Each layout pass decides the title again if the width has changed and renews the
 * table's top inset.
 */
#include "settings/CRVNSettingsFaqListViewController.h"

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "settings/CRVNSettingsLayout.h"
#include "settings/CRVNSettingsNavigationBar.h"
#include "util/CRVNCustomButtons.h"

// The list gets a copy of the records, so it does not depend on this controller's lifetime.
// Without a content view the list is built but added nowhere, and only this controller holds it.
void CRVNSettingsFaqListController::loadContent()
{
    m_faqListView = CRVNSettingsFaqListView::create(m_data);
    m_faqListView->loadContent();
    m_faqListView->setupConstraints();
    if (m_contentView)
        m_contentView->addSubview(m_faqListView);
}

// Runs after loadContent, when the list exists and is a subview of the content view it is pinned
// to.
void CRVNSettingsFaqListController::setupConstraints()
{
    if (m_contentView && m_faqListView)
        crvn_settings::fillContainer(m_faqListView, m_contentView);
}

CRVNSettingsFaqListViewController::CRVNSettingsFaqListViewController(std::vector<nlohmann::json> data, std::string title)
    : m_navTitle(std::move(title))
    , m_data(std::move(data))
{
}

void CRVNSettingsFaqListViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    view()->setBackgroundColor(gfx::Color::whiteColor());
    setupNavigationBar();
    // The list view serves its own table; the controller is not kept.
    CRVNSettingsFaqListController controller(m_data);
    // The content view has to be set before loadContent, which otherwise leaves the list outside
    // the screen.
    controller.setContentView(view());
    controller.loadContent();
    controller.setupConstraints();
    // Kept as a weak pointer: the screen's view owns the list as its subview, so it outlives the
    // local controller.
    m_faqListView = controller.faqListView();
}

void CRVNSettingsFaqListViewController::viewDidLayoutSubviews()
{
    ui::ViewController::viewDidLayoutSubviews();
    // The title's form depends on the view's width, known once the view is laid out.
    if (view()->bounds().size.width != m_titleDecidedForWidth)
        setupNavigationBar();
    // Renewed on every layout pass, because the bar's lower edge can move without a change of
    // width.
    if (auto list = faqListView(); list && list->tableView())
        crvn_settings::setTopContentInset(*list->tableView(), topBelowNavigationBar());
}

void CRVNSettingsFaqListViewController::setupNavigationBar()
{
    // The screen holds its navigation item and, through it, the button's action; a strong capture
    // there would close a cycle and keep the screen alive.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    crvn_settings::setupNavigationBar(*this, m_navTitle, crvn_settings::kBackImageName, crvn_settings::kBackButtonIdentifier,
        [weak](ui::Control&) {
            if (auto self = std::static_pointer_cast<CRVNSettingsFaqListViewController>(weak.lock()))
                self->backButtonClicked();
        });
    auto label = ui::Label::create();
    label->setText(m_navTitle);
    label->setTextAlignment(gfx::TextAlignment::Center);
    label->setTextColor(gfx::Color::black());
    label->setBackgroundColor(gfx::Color::clear());
    if (auto font = gfx::Font::fontWithName(crvn_settings::kTitleFontName, crvn_settings::kTitleFontSize))
        label->setFont(*font);
    // Gives the label its natural width, which the comparison with half the view's width depends
    // on.
    label->sizeToFit();
    // Remembered so that viewDidLayoutSubviews calls this method again only for a different width.
    m_titleDecidedForWidth = view()->bounds().size.width;
    auto& item = navigationItem();
    // In a view 320 wide the limit is 160: a title 200 wide gets a label of 160 with a shrinking
    // font, while one of exactly 160 takes the other branch and has no title view.
    if (label->frame().size.width > view()->bounds().size.width / 2) {
        label->setAdjustsFontSizeToFitWidth(true);
        label->setFrame({ 0, 0, view()->bounds().size.width / 2, label->frame().size.height });
        label->setAccessibilityIdentifier(std::string(kTitleLabelIdentifier));
        item.setTitleView(label);
    } else {
        // Removes the label an earlier, narrower width may have left, for instance after a
        // rotation.
        item.setTitleView(nullptr);
    }
    const auto back = gfx::Image::imageNamed(crvn_settings::kBackImageName);
    item.setRightBarButtonItems(emptyRightBarButtonItemsWithWidth(back ? back->size().width : 0));
    // Comes last, when both the title view and the right items are in place on the navigation
    // item.
    if (auto navigation = navigationController())
        navigation->navigationBarNeedsUpdate();
}

void CRVNSettingsFaqListViewController::backButtonClicked()
{
    if (auto navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}
