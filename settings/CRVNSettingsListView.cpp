/*
 * Shows a two-section table: section 0 holds the optional TV-provider row and section 1 the titles
 * given to setData. loadContent builds the table and asks for the sign-in status, whose answer
 * reloads section 0 alone. Taps go to the delegate according to section, after the row has been
 * highlighted on iPad. setupConstraints and setTopContentInset act on the table, so loadContent
 * comes first.
 */
#include "settings/CRVNSettingsListView.h"

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "settings/CRVNSettingsLayout.h"
#include "settings/CRVNAdChoicesCell.h"
#include "settings/CRVNSettingsNavigationBar.h"
#include "signin/CRVNAuth.h"
#include "util/CRVNAppFonts.h"
#include "util/CRVNDeviceUtil.h"

gfx::Color CRVNSettingsListView::accentColor()
{
    return gfx::Color::rgb255(9, 183, 194);
}

std::shared_ptr<CRVNSettingsListView> CRVNSettingsListView::create(std::vector<std::string> data)
{
    auto list = std::make_shared<CRVNSettingsListView>();
    list->setData(std::move(data));
    return list;
}

// May run before the table exists, as it does from create(); the titles are then kept and read
// once the table asks for its rows.
void CRVNSettingsListView::setData(std::vector<std::string> data)
{
    m_data = std::move(data);
    if (m_tableView)
        m_tableView->reloadData();
}

void CRVNSettingsListView::loadContent()
{
    auto self = std::static_pointer_cast<CRVNSettingsListView>(shared_from_this());
    m_tableView = ui::TableView::create();
    m_tableView->setAccessibilityIdentifier(std::string(kTableIdentifier));
    m_tableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    m_tableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    m_tableView->setTableFooterView(ui::View::create()); // no separators below the last row
    m_tableView->setAllowsMultipleSelection(false);
    // Registered under this identifier so that dequeuing an ad-choices cell yields a
    // CRVNAdChoicesCell, which the cast in tableViewCellForRowAtIndexPath relies on.
    m_tableView->registerCellClass<CRVNAdChoicesCell>(std::string(kAdChoicesCellIdentifier));
    addSubview(m_tableView);

    // The status may arrive after the list is gone, so the callback holds it weakly and gives up
    // if it cannot be locked.
    std::weak_ptr<CRVNSettingsListView> weak = self;
    // An auth object set on the list takes precedence over the shared one.
    CRVNAuth& auth = m_auth ? *m_auth : CRVNAuth::sharedAuth();
    auth.getAuthenticationStatus([weak](CRVNAuthStatus status) {
        auto list = weak.lock();
        if (!list)
            return;
        list->m_userIsSignedIn = status == CRVNAuthStatus::Authenticated;
        // The reload is posted to the main run loop instead of touching the table inside the
        // callback. The list is locked again there, since it may have gone away in between.
        fnd::RunLoop::main().post([weak] {
            if (auto alive = weak.lock(); alive && alive->m_tableView)
                alive->m_tableView->reloadSections({ 0 }, ui::TableViewRowAnimation::Automatic);
        });
    });
}

void CRVNSettingsListView::setupConstraints()
{
    crvn_settings::fillContainer(m_tableView, shared_from_this());
}

void CRVNSettingsListView::setTopContentInset(double top)
{
    if (m_tableView)
        crvn_settings::setTopContentInset(*m_tableView, top);
}

// The provider row needs both a signed-in user and the page switched on. With five titles a
// signed-in user gets 1 and 5 rows; before the status arrives, or with the page off, section 0
// stays empty while keeping its index, so the titles remain section 1.
int CRVNSettingsListView::tableViewNumberOfRowsInSection(ui::TableView&, int section)
{
    if (section == 0)
        return m_userIsSignedIn && m_shouldShowTVProviderPage ? 1 : 0;
    return static_cast<int>(m_data.size());
}

std::shared_ptr<ui::TableViewCell> CRVNSettingsListView::plainCell(ui::TableView& tableView)
{
    // A reused cell already carries the caret, insets and font set below, so the caller has just
    // the text to fill in.
    if (auto cell = tableView.dequeueReusableCellWithIdentifier(std::string(kCellIdentifier)))
        return cell;
    auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, std::string(kCellIdentifier));
    cell->setAccessoryView(std::make_shared<ui::ImageView>(gfx::Image::imageNamed(kCaretImageName)));
    cell->setSeparatorInset(gfx::EdgeInsets { 0, kSeparatorInset, 0, kSeparatorInset });
    // Without a settings font the label keeps its default one.
    if (auto font = CRVNAppFonts::settingsOverviewListItemFonts())
        cell->textLabel()->setFont(*font);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    return cell;
}

std::shared_ptr<ui::TableViewCell> CRVNSettingsListView::tableViewCellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath)
{
    // A row outside the titles leaves the title empty and gets a plain cell, rather than reading
    // past the end of m_data.
    const bool providerRow = indexPath.section == 0;
    std::string title;
    if (providerRow)
        title = kTVProviderTitle;
    else if (indexPath.row >= 0 && indexPath.row < static_cast<int>(m_data.size()))
        title = m_data[indexPath.row];
    // The ad-choices cell is chosen by title, not by position, so its row can move within the
    // data.
    if (!providerRow && title == kSettingsAdChoicesTitle) {
        auto cell = std::static_pointer_cast<CRVNAdChoicesCell>(
            tableView.dequeueReusableCellWithIdentifier(std::string(kAdChoicesCellIdentifier), indexPath));
        cell->setTitleText(title);
        return cell;
    }
    auto cell = plainCell(tableView);
    cell->textLabel()->setText(title);
    return cell;
}

void CRVNSettingsListView::colourTitle(ui::TableViewCell& cell, const gfx::Color& colour)
{
    // The ad-choices row colours its own title in setSelected.
    if (!dynamic_cast<CRVNAdChoicesCell*>(&cell))
        cell.textLabel()->setTextColor(colour);
}

void CRVNSettingsListView::tableViewDidSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath)
{
    // On iPad the tapped row stays marked in the accent colour until it is deselected. Plain cells
    // have no selection style, so the title's colour is what shows the choice. The table may have
    // no cell for a row that is off screen, hence the check.
    if (isIPadDevice()) {
        if (auto cell = tableView.cellForRowAtIndexPath(indexPath)) {
            cell->setSelected(true);
            colourTitle(*cell, accentColor());
        }
    }
    auto delegate = m_delegate.lock();
    if (!delegate)
        return;
    // Section 1 rows match the order given to setData, so the row number is passed on unchanged;
    // any other section means the provider row. Each callback is optional, and answers() tells
    // whether the delegate takes it.
    if (indexPath.section == 1) {
        if (delegate->answers(CRVNSettingsListViewDelegate::Operation::didListItemClicked))
            delegate->didListItemClicked(indexPath.row);
    } else if (delegate->answers(CRVNSettingsListViewDelegate::Operation::didTVProviderItemClicked)) {
        delegate->didTVProviderItemClicked();
    }
}

void CRVNSettingsListView::tableViewDidDeselectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath)
{
    // Undoes the iPad marking; elsewhere selecting a row changed nothing, so there is nothing to
    // restore.
    if (!isIPadDevice())
        return;
    if (auto cell = tableView.cellForRowAtIndexPath(indexPath)) {
        cell->setSelected(false);
        colourTitle(*cell, gfx::Color::black());
    }
}
