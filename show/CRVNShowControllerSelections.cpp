// What the show page does when the viewer acts on it: the feed cards' requests behind the tap guard,
// the social cards' modal pages, the in-app browser of feed links, the LATEST tab's buttons and
// sign-in row, tab changes and the list tab's rows, with the tracking each sends.
#include "show/CRVNShowController.h"

#include "content/QMCollection.h"
#include "content/QMDataMediator.h"
#include "content/QMEpisode.h"
#include "content/QMMovie.h"
#include "content/QMSeason.h"
#include "content/QMShow.h"
#include "content/QMVideo.h"
#include "feed/CRVNFeedModalFactory.h"
#include "feed/QMFeedItemTableViewCell.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/URL.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewAnimation.h"
#include "show/CRVNSagaMovieListViewController.h"
#include "show/CRVNShowEpisodeListViewController.h"
#include "tracking/CRVNAmplitudeTracker.h"
#include "tracking/CRVNTrackableEventDispatcher.h"
#include "tracking/QMOmnitureTracker.h"
#include "tracking/QMTPageEvent.h"
#include "tracking/QMTelemetryTracker.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <utility>

namespace {

// Used both as the suffix of page names, as in "name:extradetail", and as the module and click
// title of the telemetry records, so a change here alters every one of those values together.
constexpr const char* kExtraDetail = "extradetail";

// Works on its own copy of the text. The lambda takes unsigned char because std::toupper is
// undefined for negative values, which a plain char holding a non-ASCII byte can be.
std::string upperCased(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

} // namespace

// The content type picks the branch, but the cast decides the result: an item whose class does not
// match its type, or an episode without a video, gives an empty id. didItemClicked takes an empty
// id as nothing to play.
std::string CRVNShowController::videoIdForItem(const QMContent& item)
{
    switch (item.contentType()) {
    case QMContentType::Movie:
    case QMContentType::Video:
        if (auto video = dynamic_cast<const QMVideo*>(&item))
            return video->partner_api_id();
        return {};
    case QMContentType::Episode:
        if (auto episode = dynamic_cast<const QMEpisode*>(&item); episode && episode->video())
            return episode->video()->partner_api_id();
        return {};
    default:
        return {};
    }
}

// MARK: - Tracking records

std::string CRVNShowController::normalisedContentName() const
{
    // Missing content is passed on as nullopt rather than as an empty name, so the tracker's
    // helper can tell the two apart.
    return QMOmnitureTracker::stringForContent(m_content ? std::optional<std::string>(m_content->name()) : std::nullopt);
}

std::string CRVNShowController::tabCode(const std::string& title)
{
    return QMOmnitureTracker::stringForShowLandingTab(title);
}

// The LATEST tab goes by the bare content name and the other tabs add their code: with the name
// "x" and the code "y" the page is "x" on LATEST and "x:y" elsewhere.
std::string CRVNShowController::tabPageName(const std::string& title) const
{
    if (title == kLatestTitle)
        return normalisedContentName();
    return normalisedContentName() + ":" + tabCode(title);
}

// Builds the fields shared by the page's click and view records; callers add their own, such as
// click_title or data_load_time, to the result. A show gets show_id and its url, a movie gets
// content_id and a url only when movieUrl is set, and other content gets neither id nor url.
nlohmann::json CRVNShowController::pageRecord(const std::string& pageName, const std::string& moduleTitle, bool movieUrl) const
{
    nlohmann::json record { { "page_name", QMTelemetryTracker::pageNameForLandingPageWithName(pageName) }, { "layout_type", "show" },
        { "module_type", normalisedContentName() }, { "module_title", moduleTitle } };
    if (auto show = std::dynamic_pointer_cast<QMShow>(m_content)) {
        record["show_id"] = show->partner_api_id();
        record["url"] = QMTelemetryTracker::deeplinkUrlForShowLandingWithId(show->partner_api_id());
    } else if (auto movie = std::dynamic_pointer_cast<QMMovie>(m_content)) {
        record["content_id"] = movie->partner_api_id();
        if (movieUrl)
            record["url"] = QMTelemetryTracker::deeplinkUrlForMovieWithId(movie->partner_api_id());
    }
    return record;
}

// Reads the store's selection, not m_content. Shows and movies give their partner id and a
// collection its own _id. For other kinds the flag decides: an episode gives its _id when
// fallbackToId is true and an empty string when it is false.
std::string CRVNShowController::contentIdForEvents(bool fallbackToId) const
{
    const auto content = m_store.currentSelectedContent();
    if (!content)
        return {};
    if (auto show = std::dynamic_pointer_cast<QMShow>(content))
        return show->partner_api_id();
    if (auto movie = std::dynamic_pointer_cast<QMMovie>(content))
        return movie->partner_api_id();
    if (fallbackToId || content->contentType() == QMContentType::Collection)
        return content->_id();
    return {};
}

void CRVNShowController::sendShowEvent(const char* name) const
{
    // With nothing selected the event still goes out, with an empty name and an empty id.
    const auto content = m_store.currentSelectedContent();
    CRVNTrackableEventDispatcher::sharedDispatcher().dispatchCustomEvent(name,
        std::map<std::string, std::string> { { "source", std::string(kEventSource) }, { "show_name", content ? content->name() : std::string() },
            { "show_id", contentIdForEvents(true) } });
}

// MARK: - Tap guard

void CRVNShowController::willPresentModal()
{
    // The flag is raised at once and lowered by the timer, not by the presented page. A second
    // call cancels the running timer first; otherwise the older one would lower the guard before
    // the new period is over.
    m_isPresentingModal = true;
    if (m_tapGuardTimer)
        m_tapGuardTimer->invalidate();
    // The weak reference keeps a pending timer from prolonging the controller's life; if the
    // controller is gone, the callback does nothing.
    m_tapGuardTimer = fnd::Timer::scheduledTimerWithTimeInterval(kTapGuardDuration, false, [weak = weakSelf()](fnd::Timer&) {
        if (auto self = weak.lock())
            self->didPresentModal();
    });
}

void CRVNShowController::didPresentModal()
{
    m_isPresentingModal = false;
    m_tapGuardTimer.reset();
}

// MARK: - Feed cards

void CRVNShowController::didSelectCell(QMFeedItemTableViewCell& cell, const ui::IndexPath& indexPath, const nlohmann::json& content,
    long contentType, gfx::Point referencePoint)
{
    // Two conditions block a card. The guard flag expires by itself, while the selected cell stays
    // set until modalDidClose, so a second card cannot open while the first one's page is up, even
    // long after the guard period.
    if (m_isPresentingModal || m_currentSelectedCell)
        return;
    willPresentModal();
    // Everything presentSelectedFeed needs is stored here, since it runs later from a timer and
    // gets no arguments. The shared pointer also keeps the cell object alive through the delay and
    // while its page is open.
    m_currentSelectedCell = std::static_pointer_cast<QMFeedItemTableViewCell>(cell.shared_from_this());
    m_currentSelectedCellIndexPath = indexPath;
    m_currentSelectedCellReferencePoint = referencePoint;
    m_currentSelectedContent = content;
    m_currentSelectedCellType = contentType;
    if (m_modalDelayTimer)
        m_modalDelayTimer->invalidate();
    // The page opens after kModalPresentDelay rather than within the tap. If modalDidClose runs in
    // the meantime, presentSelectedFeed finds no selected cell and opens nothing.
    m_modalDelayTimer = fnd::Timer::scheduledTimerWithTimeInterval(kModalPresentDelay, false, [weak = weakSelf()](fnd::Timer&) {
        if (auto self = weak.lock())
            self->presentSelectedFeed();
    });
}

void CRVNShowController::presentSelectedFeed()
{
    m_modalDelayTimer.reset();
    if (!m_modalController || !m_currentSelectedCell)
        return;
    // The factory chooses the page from the card's type number and its JSON content, both saved at
    // the tap.
    auto page = CRVNFeedModalFactory::feedModalWithType(m_currentSelectedCellType, m_currentSelectedContent);
    if (!page) {
        // A card without a page of its kind: nothing opens, so nothing will close either.
        modalDidClose();
        return;
    }
    // The title is optional: a missing key or a value that is not a string leaves it unset, and
    // the page is presented without one. The is_string check matters because get<std::string>
    // throws on other JSON types.
    std::optional<std::string> title;
    if (auto found = m_currentSelectedContent.find("title"); found != m_currentSelectedContent.end() && found->is_string())
        title = found->get<std::string>();
    m_modalController->presentModalWithScreenPosition(m_currentSelectedCellReferencePoint, page, title, m_currentSelectedCell, true);
}

// Returns all selection fields to their idle values. Clearing the cell is the part that lets
// didSelectCell accept the next tap; the guard flag is left to its own timer.
void CRVNShowController::modalDidClose()
{
    m_currentSelectedCell.reset();
    m_currentSelectedCellIndexPath.reset();
    m_currentSelectedContent = nlohmann::json();
    m_currentSelectedCellReferencePoint = gfx::Point { 0, 0 };
    m_currentSelectedCellType = 0;
}

void CRVNShowController::modalRequestedToOpenModalViewController(const std::shared_ptr<ui::ViewController>& viewController)
{
    feedsControllerRequestedToOpenModalViewController(viewController);
}

void CRVNShowController::feedsControllerRequestedToOpenModalViewController(const std::shared_ptr<ui::ViewController>& viewController)
{
    sendToDelegate(CRVNShowControllerDelegate::Operation::openModalViewController,
        [&](CRVNShowControllerDelegate& host) { host.openModalViewController(viewController); });
}

void CRVNShowController::cellRequestedToPlayVideoWithId(const std::string& videoId)
{
    if (m_isPresentingModal)
        return;
    // The host is checked before anything is tracked or guarded, so a play request nobody can
    // answer sends no event and does not block the taps that follow.
    auto host = delegate();
    if (!host || !host->answers(CRVNShowControllerDelegate::Operation::playVideoWithId))
        return;
    // The id is asked for without the fallback, so a selection that is neither a show, a movie nor
    // a collection is reported with an empty show_id.
    const auto content = m_store.currentSelectedContent();
    CRVNTrackableEventDispatcher::sharedDispatcher().dispatchCustomEvent("EpisodeClicked",
        std::map<std::string, std::string> { { "source", std::string(kEventSource) }, { "episode_id", videoId },
            { "show_id", contentIdForEvents(false) }, { "show_name", content ? content->name() : std::string() } });
    QMOmnitureTracker::trackShowSelectedContent(content, "", fnd::format("%ld", static_cast<long>(m_currentSelectedTabIndex)));
    // The guard goes up before the host is called, so a further tap arriving while the host opens
    // the player is already refused.
    willPresentModal();
    host->playVideoWithId(videoId);
}

void CRVNShowController::cellRequestedToHandleContent(const std::shared_ptr<QMContent>& content)
{
    if (m_isPresentingModal)
        return;
    // The guard is raised here and not in didSelectContent, because didItemClicked also calls that
    // method for list rows, which do not go through the guard.
    willPresentModal();
    didSelectContent(content);
}

void CRVNShowController::cellRequestedToHandleDeepLinking(const fnd::URL& url)
{
    if (m_isPresentingModal)
        return;
    auto host = delegate();
    if (!host || !host->answers(CRVNShowControllerDelegate::Operation::handleDeepLinking))
        return;
    // As with playback, the guard is raised only once a host that handles deep links is known to
    // exist.
    willPresentModal();
    host->handleDeepLinking(url.absoluteString());
}

void CRVNShowController::didSelectContent(const std::shared_ptr<QMContent>& content)
{
    sendToDelegate(CRVNShowControllerDelegate::Operation::didSelectContent,
        [&](CRVNShowControllerDelegate& host) { host.didSelectContent(content); });
}

std::shared_ptr<ui::ViewController> CRVNShowController::getProperListViewController()
{
    // The kind of the selected content picks the list: collections and movies share the saga list,
    // shows get the episode list. No selection, or any other kind, gives nullptr, which callers
    // have to expect.
    const auto& selection = m_store.currentSelectedContent();
    if (!selection)
        return nullptr;
    switch (selection->contentType()) {
    case QMContentType::Collection:
    case QMContentType::Movie: {
        auto list = std::make_shared<CRVNSagaMovieListViewController>();
        list->setContentStore(m_store);
        list->setDelegate(std::static_pointer_cast<CRVNShowController>(shared_from_this()));
        return list;
    }
    case QMContentType::Show: {
        auto list = std::make_shared<CRVNShowEpisodeListViewController>();
        list->setContentStore(m_store);
        return list;
    }
    default:
        return nullptr;
    }
}

// MARK: - The LATEST tab's buttons

void CRVNShowController::cellButtonWasTappedAtIndexPath(const ui::IndexPath& indexPath)
{
    // The section numbers below belong to the LATEST tab. On the other tabs the same numbers stand
    // for seasons or item sections, so a tap there must not reach the switch.
    if (m_currentSelectedTabIndex != CRVNShowTab::Latest)
        return;
    switch (indexPath.section) {
    case SignIn:
        didClickOnSignIn();
        break;
    case BrowseButton:
        // The event is sent before the tab changes, and it goes out even when there is no tab view
        // to switch. The tab's enum value serves as the item index, so the order of CRVNShowTab
        // must match the order of the items in the tab bar.
        sendShowEvent("MoreEpisodesClicked");
        if (m_tabView)
            m_tabView->selectItemAtIndex(static_cast<int>(CRVNShowTab::List));
        break;
    case ExtrasButton:
        sendShowEvent("MoreExtrasClicked");
        if (m_tabView)
            m_tabView->selectItemAtIndex(static_cast<int>(CRVNShowTab::Extras));
        break;
    default:
        break;
    }
}

// MARK: - Web pages of feed links

void CRVNShowController::cellRequestedToOpenUrl(const fnd::URL& url)
{
    if (m_isPresentingModal)
        return;
    const std::string name = m_content ? m_content->name() : std::string();
    // Show Name is left out when it is empty instead of being sent blank.
    nlohmann::json amplitude { { "Page Name", "ShowExtraDetail" } };
    if (!name.empty())
        amplitude["Show Name"] = name;
    CRVNAmplitudeTracker::sharedManager().trackPageViewWithInfo(amplitude);
    QMOmnitureTracker::trackShowPageAppearedWithShowName(name + ":" + kExtraDetail);

    // One base record feeds both telemetry events. Each event takes its own copy, so the click
    // fields do not end up in the page view. The load time is multiplied by 1000: 1.5 is sent as
    // 1500.
    const auto extraDetail = pageRecord(normalisedContentName() + ":" + kExtraDetail, kExtraDetail, true);
    auto click = extraDetail;
    click["click_element_type"] = "cell";
    click["click_title"] = kExtraDetail;
    auto& telemetry = QMTelemetryTracker::sharedManager();
    telemetry.trackPageEventWithCode(QMTPageEventCodeClick, click);
    auto pageView = extraDetail;
    pageView["data_load_time"] = m_dataLoadTime * 1000.0;
    telemetry.trackPageEventWithCode(QMTPageEventCodePageView, pageView);

    // A browser dismissed by anything but its close button is no longer on screen: it is forgotten,
    // and the link gets a new one. One still on screen shows the new address.
    if (m_navWebViewController && !m_navWebViewController->presentingViewController())
        m_navWebViewController.reset();
    // An open browser is reused: it loads the new address and the method returns, with no second
    // presentation and no new guard period.
    if (m_navWebViewController) {
        if (auto browser = std::dynamic_pointer_cast<CRVNWebViewController>(m_navWebViewController->topViewController()))
            browser->loadURL(url.absoluteString());
        return;
    }
    auto browser = CRVNWebViewController::create();
    browser->setDelegate(std::weak_ptr<CRVNWebViewControllerDelegate>(weakSelf().lock()));
    browser->loadURL(url.absoluteString());
    m_navWebViewController = ui::NavigationController::create(browser);
    m_navWebViewController->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);

    // The browser is already stored at this point. Without a host to present it, it has no
    // presenting controller, so the check above drops it at the next link.
    auto host = delegate();
    if (!host || !host->answers(CRVNShowControllerDelegate::Operation::openModalViewController))
        return;
    willPresentModal();
    host->openModalViewController(m_navWebViewController);
}

// Closing the browser counts as a new view of the tab underneath, so a page view for the current
// tab is sent. A tab without a code is reported as "latest".
void CRVNShowController::didWebViewCloseButtonClicked()
{
    const auto code = tabCode(m_currentSelectedTabTitle);
    auto pageView = pageRecord(tabPageName(m_currentSelectedTabTitle), code.empty() ? std::string("latest") : code, true);
    pageView["data_load_time"] = m_dataLoadTime * 1000.0;
    QMTelemetryTracker::sharedManager().trackPageEventWithCode(QMTPageEventCodePageView, pageView);
    // The member is emptied before the dismissal starts, so a link tapped during the animation
    // builds a new browser instead of loading into the one that is leaving.
    if (auto browser = std::exchange(m_navWebViewController, nullptr))
        browser->dismissViewControllerAnimated(true);
}

// MARK: - Tabs

void CRVNShowController::didClickOnTabItem(CRVNShowTabItemView& item)
{
    // The tab is recognised by its label text, not by its position. The list tab answers to three
    // titles, and the one shown is passed on because the tracking names depend on it. An unknown
    // title changes nothing.
    const auto title = item.itemLabel()->text();
    std::optional<CRVNShowTab> tab;
    if (title == kLatestTitle)
        tab = CRVNShowTab::Latest;
    else if (title == "EPISODES" || title == "TITLES" || title == "MOVIES")
        tab = CRVNShowTab::List;
    else if (title == kExtrasTitle)
        tab = CRVNShowTab::Extras;
    if (tab)
        setCurrentSelectedTabIndex(*tab, title);
}

void CRVNShowController::setCurrentSelectedTabIndex(CRVNShowTab index, const std::string& title)
{
    // Tapping the current tab again does nothing: no reload, no scroll and no tracking.
    if (index == m_currentSelectedTabIndex)
        return;
    // The click belongs to the tab being left, so its record has to be built before the index and
    // title change. Going from LATEST to "MOVIES" sends LATEST's page name with "MOVIES" as
    // click_title.
    const auto leftCode = tabCode(m_currentSelectedTabTitle);
    auto click = pageRecord(tabPageName(m_currentSelectedTabTitle), leftCode.empty() ? std::string("latest") : leftCode, false);
    click["click_element_type"] = "tab";
    click["click_title"] = upperCased(title);
    QMTelemetryTracker::sharedManager().trackPageEventWithCode(QMTPageEventCodeClick, click);

    // Index and title must both be set before reloadData, because the table's callbacks read them
    // to decide what to list. Scrolling comes after the reload, since it measures the new tab's
    // sections.
    m_currentSelectedTabIndex = index;
    m_currentSelectedTabTitle = title;
    m_tableView->setAllowsSelection(index == CRVNShowTab::List);
    m_tableView->reloadData();
    scrollToTopOfTab();

    nlohmann::json amplitude { { "Page Name", CRVNAmplitudeTracker::stringForShowLandingTab(title) } };
    if (m_content && !m_content->name().empty())
        amplitude["Show Name"] = m_content->name();
    CRVNAmplitudeTracker::sharedManager().trackPageViewWithInfo(amplitude);
    QMOmnitureTracker::trackShowPageAppearedWithShowName(tabPageName(title));
}

// The tab's first row comes to the top of the list with its section's header over it: the list
// tab of a show opens on the first season's "SEASON N" header (69 high), not on its first episode
// with the header scrolled away under the tab bar. (The other sections' headers are 0.01 high.)
void CRVNShowController::scrollToTopOfTab()
{
    // No target means the tab has nothing to scroll to yet, and the offset stays where it is.
    const auto top = getTopIndexPath();
    if (!top)
        return;
    auto table = m_tableView;
    const int section = top->section;
    // The block holds the table and the section number rather than the controller, so it does not
    // depend on the controller still being there.
    ui::ViewAnimation::animateWithDuration(kTabScrollDuration, [table, section] {
        gfx::Point offset = table->contentOffset();
        // The inset is subtracted so that the header lands below the covered area: a header at 400
        // with a top inset of 64 gives 336. The clamp keeps short lists from scrolling past their
        // end: with a maximum offset of 300 the result is 300.
        offset.y = std::clamp(table->rectForHeaderInSection(section).origin.y - table->contentInset().top, table->minimumContentOffset().y,
            table->maximumContentOffset().y);
        table->setContentOffset(offset, true);
    });
}

// MARK: - The list tab's rows

void CRVNShowController::tableViewDidSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath)
{
    tableViewDidSelectRowAtIndexPath(tableView, indexPath, m_currentSelectedTabIndex, m_currentSelectedTabTitle);
}

void CRVNShowController::tableViewDidSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath, CRVNShowTab tab,
    const std::string& /*title*/)
{
    if (tab != CRVNShowTab::List)
        return;
    tableView.deselectRowAtIndexPath(indexPath, true);
    // A negative row counts as 0 before the conversion to an unsigned type. The range checks below
    // then compare against the size of the list that belongs to the content's kind.
    const auto row = static_cast<size_t>(std::max(indexPath.row, 0));
    // Only rows backed by an item act: the loading section, a movie list still loading and a
    // season shown without episodes have none.
    std::shared_ptr<QMContent> item;
    std::string videoId;
    if (auto collection = std::dynamic_pointer_cast<QMCollection>(m_content)) {
        if (indexPath.section == 0 && row < collection->items().size())
            item = collection->items()[row];
    } else if (std::dynamic_pointer_cast<QMMovie>(m_content)) {
        if (indexPath.section == 0 && m_updatedMoviesList && row < m_moviesCollectionList.size())
            item = m_moviesCollectionList[row];
    } else if (std::dynamic_pointer_cast<QMShow>(m_content)) {
        const auto section = static_cast<size_t>(std::max(indexPath.section, 0));
        if (section < m_seriesData.size() && m_seriesData[section] && row < m_seriesData[section]->episodes().size())
            item = m_seriesData[section]->episodes()[row];
    }
    // An item can only have been found in one of the branches above, each of which requires
    // m_content, so it can be dereferenced here without another check.
    if (item) {
        videoId = videoIdForItem(*item);
        CRVNTrackableEventDispatcher::sharedDispatcher().dispatchCustomEvent("EpisodeClicked",
            std::map<std::string, std::string> { { "source", std::string(kEventSource) }, { "episode_id", videoId },
                { "episode_name", item->name() }, { "show_id", m_content->_id() }, { "show_name", m_content->name() } });
        didItemClicked(item);
    }
    // Sent for rows without an item too, unlike the event above.
    QMOmnitureTracker::trackShowSelectedContent(m_content, fnd::format("%ld", static_cast<long>(indexPath.row)), "1");
}

void CRVNShowController::didItemClicked(const std::shared_ptr<QMContent>& item)
{
    if (!item)
        return;
    switch (item->contentType()) {
    case QMContentType::Show:
    case QMContentType::Collection:
        didSelectContent(item);
        return;
    default:
        break;
    }
    // Content that is not a show or a collection is played by its video id. Without an id the tap
    // ends here, as the host would have nothing to start.
    const auto videoId = videoIdForItem(*item);
    if (videoId.empty())
        return;
    sendToDelegate(CRVNShowControllerDelegate::Operation::playVideoWithId,
        [&](CRVNShowControllerDelegate& host) { host.playVideoWithId(videoId); });
}

// MARK: - Sign-in reports

void CRVNShowController::setUserIsAuthenticated() { CRVNAuth::sharedAuth().setIsAuthenticated(); }

// These three setters pass the outcome on to the shared CRVNAuth and leave m_isUserAuthenticated
// alone. The page's own flag changes in userIsAuthenticated and userIsNotAuthenticated.
void CRVNShowController::setAuthenticationFailed() { CRVNAuth::sharedAuth().setAuthenticationFailed(); }

void CRVNShowController::setCableProvider(const std::optional<std::string>& providerId) { CRVNAuth::sharedAuth().setCableProviderId(providerId); }
