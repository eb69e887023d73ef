/*
 * Drives the navigation menu: it feeds the category table from the menu model, opens and closes
 * categories, and turns taps on rows, headers and footer buttons into delegate calls and tracking
 * events. Table sections and model categories are numbered differently while the first category is
 * hidden, so the table callbacks add hiddenOffset() to a section to reach its category. The open
 * state is kept in the model's categories, and the table is reloaded from it after a change.
 * Sign-in and sign-out wait for a reachability status before they reach the delegate.
 */
#include "home/CRVNMenuController.h"

#include "app/CRVNDeepLinkHandler.h"
#include "config/CRVNEnvironment.h"
#include "content/CRVNVideoOnDemandResumeDataManager.h"
#include "content/QMContent.h"
#include "content/QMDataMediator.h"
#include "content/QMMenu.h"
#include "content/QMMenuCategory.h"
#include "content/QMMenuItem.h"
#include "home/CRVNMenuCategoryView.h"
#include "home/CRVNMenuShowListCell.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/URL.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Window.h"
#include "signin/CRVNAuth.h"
#include "tracking/CRVNAmplitudeTracker.h"
#include "tracking/QMOmnitureTracker.h"
#include "tracking/QMTPageEvent.h"
#include "tracking/QMTelemetryTracker.h"
#include "util/CRVNReachabilityManager.h"
#include "util/CRVNTextCase.h"

using MenuOperation = CRVNMenuControllerDelegate::Operation;

namespace {

constexpr std::string_view kMenuPageName = "menu";
constexpr std::string_view kSignOutClickTitle = "sign out";
constexpr std::string_view kSignOutOmnitureCTA = "sign out dialog confirmation";
constexpr std::string_view kOfflineAlertButton = "Ok";
constexpr std::string_view kSignOutCancelButton = "No";
constexpr std::string_view kSignOutConfirmButton = "Yes";
// The cancel button "No" takes index 0, so "Yes", the first of the other buttons, is 1.
constexpr long kSignOutConfirmButtonIndex = 1;

void showMenuOfflineAlert(std::string_view message)
{
    ui::AlertView::create(std::string(CRVNMenuController::kOfflineAlertTitle), std::string(message), {}, std::string(kOfflineAlertButton))->show();
}

} // namespace

// Collects the app-wide sources the controller depends on. The menu and the resume-watching flag
// are read once, at this call, while the SSO state is a function so that it is asked afresh at
// each sign-out. Passing other Sources to create() replaces any of these.
CRVNMenuController::Sources CRVNMenuController::Sources::shared()
{
    Sources sources;
    sources.menu = QMDataMediator::sharedMediator().getMenu();
    sources.resumeWatchingMenu = CRVNEnvironment::sharedEnvironment().featureManagement().resumeWatchingMenu();
    sources.resumeStore = &CRVNVideoOnDemandResumeDataManager::sharedManager();
    sources.signedInWithSSO = [] { return CRVNAuth::sharedAuth().signedInWithSSO(); };
    sources.openDeepLink = [](const std::string& deepLink, const std::shared_ptr<ui::Window>& window) {
        CRVNDeepLinkHandler handler;
        handler.handleURL(fnd::URL::parse(deepLink), window);
    };
    return sources;
}

std::shared_ptr<CRVNMenuController> CRVNMenuController::create(std::shared_ptr<CRVNMenuView> menuView,
    std::shared_ptr<CRVNMenuFooterView> footerView, Sources sources)
{
    std::shared_ptr<CRVNMenuController> controller(new CRVNMenuController(std::move(menuView), std::move(footerView), std::move(sources)));
    // Attaching needs shared_from_this, which works only once a shared_ptr owns the controller, so
    // it can't be done in the constructor.
    controller->attach();
    return controller;
}

// menuView must not be null, as the body uses it at once, while footerView may be. Members are
// initialised in the order the class declares them, so m_menu has to be declared ahead of
// m_sources: it copies sources.menu before sources is moved from.
CRVNMenuController::CRVNMenuController(std::shared_ptr<CRVNMenuView> menuView, std::shared_ptr<CRVNMenuFooterView> footerView, Sources sources)
    : m_menuView(std::move(menuView))
    , m_menuFooterView(std::move(footerView))
    , m_menu(sources.menu)
    , m_sources(std::move(sources))
{
    m_menuView->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Has to be done before the table asks for a cell, since the cells are dequeued by this
    // identifier.
    m_menuView->showsTableView()->registerCellClass<CRVNMenuShowListCell>(std::string(MenuShowListCellID));
}

CRVNMenuController::~CRVNMenuController() = default;

void CRVNMenuController::attach()
{
    auto self = shared_from_this();
    const auto& table = m_menuView->showsTableView();
    table->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    table->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    if (m_menuFooterView)
        m_menuFooterView->setDelegate(std::weak_ptr<CRVNMenuFooterViewDelegate>(self));
    // The resume list affects the section count only when this feature is on, so without it there
    // is nothing to listen for.
    if (m_sources.resumeWatchingMenu) {
        // The token is a member: it unregisters before the controller is gone.
        m_reloadMenuObserver = fnd::NotificationCenter::defaultCenter().addObserverForName(
            kReloadMenuNotification, [this](const fnd::Notification& notification) { reloadMenu(notification); });
    }
}

// MARK: - Model

int CRVNMenuController::hiddenOffset() const
{
    if (!m_sources.resumeWatchingMenu)
        return 0;
    const bool empty = !m_sources.resumeStore || m_sources.resumeStore->resumeWatchingVideosArray().empty();
    return empty ? 1 : 0;
}

size_t CRVNMenuController::categoryCount() const
{
    return m_menu ? m_menu->menuCategories().size() : 0;
}

std::shared_ptr<QMMenuCategory> CRVNMenuController::categoryAt(int index) const
{
    // The bounds check lets callers pass a section plus offset that no longer fits the model; they
    // get null and must handle it.
    if (index < 0 || static_cast<size_t>(index) >= categoryCount())
        return nullptr;
    return m_menu->menuCategories()[static_cast<size_t>(index)];
}

void CRVNMenuController::reloadMenu(const fnd::Notification&)
{
    // Reloading makes the table ask for its section count again, which is how the resume category
    // appears or goes away when the list changes.
    if (m_menuView && m_menuView->showsTableView())
        m_menuView->showsTableView()->reloadData();
}

// MARK: - Table

int CRVNMenuController::numberOfSectionsInTableView(ui::TableView&)
{
    // With no categories and an offset of 1 the difference is -1, which is raised to 0.
    return std::max(0, static_cast<int>(categoryCount()) - hiddenOffset());
}

int CRVNMenuController::tableViewNumberOfRowsInSection(ui::TableView&, int section)
{
    auto category = categoryAt(section + hiddenOffset());
    // A closed category keeps its header but reports no rows, so opening and closing come down to
    // a changed row count.
    if (!category || !category->expanded())
        return 0;
    return static_cast<int>(category->menuItems().size());
}

std::shared_ptr<ui::TableViewCell> CRVNMenuController::tableViewCellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath)
{
    // The static cast relies on the constructor having registered CRVNMenuShowListCell under this
    // identifier.
    auto cell = std::static_pointer_cast<CRVNMenuShowListCell>(tableView.dequeueReusableCellWithIdentifier(std::string(MenuShowListCellID), indexPath));
    if (auto category = categoryAt(indexPath.section + hiddenOffset())) {
        const auto& items = category->menuItems();
        if (indexPath.row >= 0 && static_cast<size_t>(indexPath.row) < items.size())
            cell->setShowTitleText(items[static_cast<size_t>(indexPath.row)]->name());
    }
    return cell;
}

std::optional<double> CRVNMenuController::tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    return indexPath.row == 0 ? kFirstRowHeight : kRowHeight;
}

std::optional<double> CRVNMenuController::tableViewHeightForHeaderInSection(ui::TableView&, int)
{
    return kHeaderHeight;
}

std::shared_ptr<ui::View> CRVNMenuController::tableViewViewForHeaderInSection(ui::TableView&, int section)
{
    const int index = section + hiddenOffset();
    auto category = categoryAt(index);
    auto header = CRVNMenuCategoryView::create();
    if (category) {
        header->setCategoryTitleText(category->displayLabel());
        header->setExpanded(category->expanded());
        // Must follow setExpanded, which puts an arrow on the header whatever the category's kind.
        if (!category->expandable())
            header->hideRightButtonImage();
    }
    // The tag holds the category index, not the section, so a tap finds the right category even if
    // the offset has changed since the header was made. Section 0 with an offset of 1 gets tag 1.
    header->setTag(index);
    header->setUserInteractionEnabled(true);
    header->setAccessibilityIdentifier(fnd::format("menuCategory%d", index));
    // A strong reference would form a cycle: the controller holds the menu view, whose table holds
    // this header and its recognizer.
    std::weak_ptr<CRVNMenuController> weak = shared_from_this();
    header->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& recognizer) {
        if (auto self = weak.lock())
            self->tapHeaderFunction(recognizer);
    }));
    return header;
}

void CRVNMenuController::tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    auto category = categoryAt(indexPath.section + hiddenOffset());
    // The row is checked against the current model, which may have changed since the table was
    // last loaded.
    if (!category || indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= category->menuItems().size())
        return;
    const QMMenuItem& item = *category->menuItems()[static_cast<size_t>(indexPath.row)];
    auto content = QMContent::contentWithMenuItem(item);
    if (!content)
        return; // a link type the menu does not open
    presentShowWithContent(content);
    trackMenuButtonClick(item.name());
    // Positions are reported from 1, so row 0 is sent as 1.
    trackMenuClick({ { "click_element_type", "cell" }, { "click_title", item.name() }, { "click_uri", item.linkUrl() },
        { "click_content_id", item.partnerApiId() }, { "click_content_type", item.linkType() }, { "click_item_position", indexPath.row + 1 } });
}

// MARK: - Category taps

void CRVNMenuController::tapHeaderFunction(ui::GestureRecognizer& recognizer)
{
    ui::View* header = recognizer.view();
    if (!header)
        return;
    const int index = header->tag();
    auto category = categoryAt(index);
    if (!category)
        return;
    // An expandable category without items has nothing to unfold, so it is handled by its link
    // type below, like a category that isn't expandable.
    if (category->expandable() && !category->menuItems().empty()) {
        openCategoryInPlace(index, category, header->shared_from_this());
        return;
    }
    const std::string& linkType = category->linkType();
    if (linkType == kLiveLinkType) {
        trackMenuButtonClick(std::string(kLiveLinkType));
        trackMenuClick({ { "click_element_type", "cell" }, { "click_title", kLiveClickTitle }, { "click_content_locked", "1" } });
        openLiveFromMenu();
    } else if (linkType == kResumeWatchingLinkType) {
        trackMenuClick({ { "click_element_type", "cell" }, { "click_title", kResumeWatchingClickTitle } });
        presentResumeWatching();
    } else if (m_sources.openDeepLink) {
        // Every category carries a deep link (an absent one reads as empty); the router ignores
        // what it cannot open.
        std::shared_ptr<ui::Window> window;
        // The menu view may not be in a window, in which case the deep link is opened with a null
        // one.
        if (auto* menuWindow = m_menuView->window())
            window = std::static_pointer_cast<ui::Window>(menuWindow->shared_from_this());
        m_sources.openDeepLink(category->deepLink(), window);
    }
}

// Flips the tapped category, closes another open one, and brings the table into line. The model is
// changed first because the reloads below read their row counts from it. The tapped header is
// updated directly as well, so its arrow turns at once.
void CRVNMenuController::openCategoryInPlace(int index, const std::shared_ptr<QMMenuCategory>& category, const std::shared_ptr<ui::View>& header)
{
    const bool wasExpanded = category->expanded();
    category->setExpanded(!wasExpanded);
    if (auto categoryView = std::dynamic_pointer_cast<CRVNMenuCategoryView>(header))
        categoryView->setExpanded(!wasExpanded);

    // Only one category is open at a time: the first other open one closes.
    std::optional<int> closed;
    const auto& categories = m_menu->menuCategories();
    for (size_t j = 0; j < categories.size(); ++j) {
        if (static_cast<int>(j) != index && categories[j]->expanded()) {
            categories[j]->setExpanded(false);
            closed = static_cast<int>(j);
            break;
        }
    }

    const int h = hiddenOffset();
    const auto& table = m_menuView->showsTableView();
    // Turns category indexes back into sections. With an offset of 1, opening category 3 while
    // category 2 is open reloads sections 2 and 1.
    std::vector<int> sections { index - h };
    if (closed)
        sections.push_back(*closed - h);
    const bool inRange = std::all_of(sections.begin(), sections.end(), [&](int s) { return s >= 0 && s < table->numberOfSections(); });
    // The table's own count dates from its last load, while the data source method counts from the
    // model now. If the first video to resume was stored in between, 5 categories give 5 against
    // the table's 4, and reloading single sections would not fit.
    if (inRange && table->numberOfSections() == numberOfSectionsInTableView(*table)) {
        table->reloadSections(sections, ui::TableViewRowAnimation::None);
    } else {
        // The table no longer matches the model (the resume list changed unannounced): redraw it all.
        table->reloadData();
    }
    const int section = index - h;
    // Scrolls only after opening, and only to a row the table has, since asking for a missing row
    // is an error.
    if (!wasExpanded && section >= 0 && section < table->numberOfSections() && table->numberOfRowsInSection(section) > 0)
        table->scrollToRowAtIndexPath(ui::IndexPath::indexPathForRow(0, section), ui::TableViewScrollPosition::Top, /*animated=*/true);

    // wasExpanded is the state before the tap, so it names the action just done: opening a
    // category labelled "Full Episodes" is tracked as "expand full episodes".
    const std::string title = fnd::format(wasExpanded ? "collapse %@" : "expand %@", category->displayLabel());
    trackMenuClick({ { "click_element_type", "cell" }, { "click_title", lowerCasedString(title) } });
}

// MARK: - Navigation

void CRVNMenuController::presentShowWithContent(const std::shared_ptr<QMContent>& content)
{
    sendToDelegate(MenuOperation::didSelectMenuItemWithContent, [&](CRVNMenuControllerDelegate& d) { d.didSelectMenuItemWithContent(content); });
}

void CRVNMenuController::presentResumeWatching()
{
    sendToDelegate(MenuOperation::didClickOnResumeWatching, [](CRVNMenuControllerDelegate& d) { d.didClickOnResumeWatching(); });
}

void CRVNMenuController::openLiveFromMenu()
{
    sendToDelegate(MenuOperation::didClickOnLiveTvButton, [](CRVNMenuControllerDelegate& d) { d.didClickOnLiveTvButton(); });
}

// MARK: - Sign-in state

void CRVNMenuController::beganAuthentication()
{
    if (m_menuFooterView)
        m_menuFooterView->beganAuthentication();
}

void CRVNMenuController::setUserIsAuthenticated(bool authenticated)
{
    if (m_menuFooterView)
        m_menuFooterView->setUserIsAuthenticated(authenticated);
}

void CRVNMenuController::setWaterMarkWithProviderId(const std::optional<std::string>& providerId,
    const std::shared_ptr<const CRVNDistributorsDistributorItem>& item)
{
    if (m_menuFooterView)
        m_menuFooterView->setWaterMarkWithProviderId(providerId, item);
}

// MARK: - Footer

void CRVNMenuController::menuFooterViewScheduleButtonWasPressed()
{
    sendToDelegate(MenuOperation::didClickOnSchedule, [](CRVNMenuControllerDelegate& d) { d.didClickOnSchedule(); });
}

void CRVNMenuController::menuFooterViewSettingsButtonWasPressed()
{
    sendToDelegate(MenuOperation::didClickOnSettings, [](CRVNMenuControllerDelegate& d) { d.didClickOnSettings(); });
}

// Restarts monitoring to get a fresh status and goes on to sign in from the block that receives
// it. Nothing reaches the delegate until then.
void CRVNMenuController::menufooterViewSignInButtonWasPressed()
{
    auto& reachability = CRVNReachabilityManager::sharedManager();
    reachability.restartMonitoring();
    // The check holds the menu until its status arrives.
    reachability.addReachabilityStatusChangeBlock(
        [self = shared_from_this()](CRVNReachabilityStatus status) {
            // Removing the block on its first status makes the check one-shot; otherwise each
            // later change of connection would start another sign-in.
            CRVNReachabilityManager::sharedManager().removeReachabilityStatusChangeBlockWithKey(MenuReachabilityUniqueIdentifier);
            if (status == CRVNReachabilityStatus::NotReachable) {
                showMenuOfflineAlert(kSignInOfflineMessage);
                return;
            }
            // The footer is switched to its signing-in state before the delegate is told, so an
            // answer the delegate gives at once isn't overwritten by it.
            self->beganAuthentication();
            self->sendToDelegate(MenuOperation::didClickOnSignIn, [](CRVNMenuControllerDelegate& d) { d.didClickOnSignIn(); });
        },
        MenuReachabilityUniqueIdentifier);
}

// Both tracking calls come before the branch, so they count the press itself, including one that
// is then answered with "No". An SSO session goes straight to the delegate, with neither the
// confirmation nor the reachability check made here.
void CRVNMenuController::menuFooterViewSignOutButtonWasPressed()
{
    trackMenuClick({ { "click_element_type", "button" }, { "click_title", kSignOutClickTitle } });
    QMOmnitureTracker::trackGeneralClickWithCTA(std::string(kSignOutOmnitureCTA), std::string(kMenuPageName));
    if (m_sources.signedInWithSSO && m_sources.signedInWithSSO()) {
        sendToDelegate(MenuOperation::didClickOnSignOutFromSSO, [](CRVNMenuControllerDelegate& d) { d.didClickOnSignOutFromSSO(); });
        return;
    }
    ui::AlertView::create(std::string(), std::string(kSignOutConfirmationMessage), std::weak_ptr<ui::AlertViewDelegate>(shared_from_this()),
        std::string(kSignOutCancelButton), { std::string(kSignOutConfirmButton) })
        ->show();
}

void CRVNMenuController::alertViewClickedButtonAtIndex(ui::AlertView&, long buttonIndex)
{
    // Any other index, such as 0 for "No", leaves the user signed in.
    if (buttonIndex == kSignOutConfirmButtonIndex)
        signOutWhenReachable();
}

// Works like the sign-in check and uses the same key, but holds the controller weakly: if the menu
// is gone when the status arrives, the sign-out is dropped without an alert.
void CRVNMenuController::signOutWhenReachable()
{
    auto& reachability = CRVNReachabilityManager::sharedManager();
    reachability.restartMonitoring();
    reachability.addReachabilityStatusChangeBlock(
        [weak = weak_from_this()](CRVNReachabilityStatus status) {
            CRVNReachabilityManager::sharedManager().removeReachabilityStatusChangeBlockWithKey(MenuReachabilityUniqueIdentifier);
            auto self = weak.lock();
            if (!self)
                return;
            // Only NotReachable stops the sign-out; every other status lets it go ahead.
            if (status == CRVNReachabilityStatus::NotReachable) {
                showMenuOfflineAlert(kSignOutOfflineMessage);
                return;
            }
            self->sendToDelegate(MenuOperation::didClickOnSignOut, [](CRVNMenuControllerDelegate& d) { d.didClickOnSignOut(); });
        },
        MenuReachabilityUniqueIdentifier);
}

void CRVNMenuController::menuFooterViewProviderWatermarkWasPressedWithId(const std::string& providerId)
{
    sendToDelegate(MenuOperation::didClickOnProviderWatermarkWithProviderId,
        [&](CRVNMenuControllerDelegate& d) { d.didClickOnProviderWatermarkWithProviderId(providerId); });
}

// MARK: - Tracking

void CRVNMenuController::trackMenuClick(nlohmann::json keys)
{
    keys["page_name"] = QMTelemetryTracker::pageNameForGenericPage(std::string(kMenuPageName));
    keys["layout_type"] = kMenuPageName;
    QMTelemetryTracker::sharedManager().trackPageEventWithCode(QMTPageEventCodeClick, keys);
}

// Reports to a different tracker from trackMenuClick, so an action that should show up in both has
// to call both, as the row and live taps do.
void CRVNMenuController::trackMenuButtonClick(const std::string& buttonName)
{
    CRVNAmplitudeTracker::sharedManager().trackButtonClickWithInfoPageName(CRVNAmplitudeTracker::stringForAppScreen(CRVNAppScreen::Menu), buttonName);
}
