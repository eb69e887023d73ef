/*
 * Loads a day's schedule and shows it as a programme panel plus a table of rows. A load is a chain
 * of replies: the date request sets m_currentDate and m_currentTimeZone, the store request uses
 * the zone, and filterData() uses the date to split the items into m_currentVideo and
 * m_filteredData. The table callbacks read m_filteredData by row, while the panel and its buttons
 * read m_currentVideo. Sign-in notifications come in separately and only refresh lock badges.
 * Taps, scrolling and load results go out through the weakly held delegate.
 */
#include "player_screens/CRVNScheduleListController.h"

#include "content/CRVNWatchService.h"
#include "content/QMDataMediator.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TimeZone.h"
#include "platform/ui/AnimationTransaction.h"
#include "platform/ui/ViewAnimation.h"
#include "player_screens/CRVNLivePlayerDescriptionBodyLive.h"
#include "player_screens/CRVNScheduleDescriptionBodyLiveList.h"
#include "signin/CRVNAuth.h"
#include "tracking/CRVNAppScreen.h"
#include "tracking/CRVNErrorTrackData.h"
#include "tracking/CRVNTrackableEventDispatcher.h"
#include "tracking/QMOmnitureTracker.h"
#include "tracking/QMTPageEvent.h"
#include "tracking/QMTelemetryTracker.h"
#include "util/CRVNAlertViewManager.h"
#include "util/CRVNDateUtil.h"

namespace {

constexpr const char* kUpNextPrefix = "UP NEXT AT ";

// The device's time zone as the formatter of the rows' start times takes it: the zone named by the
// device's current abbreviation ("EST"), else the device's zone itself.
fnd::TimeZone deviceAbbreviatedTimeZone()
{
    const fnd::DateFormatter abbreviation("zzz");
    return fnd::TimeZone::timeZoneWithAbbreviation(abbreviation.stringFromDate(fnd::Date::now())).value_or(fnd::TimeZone::defaultTimeZone());
}

} // namespace

std::shared_ptr<CRVNScheduleListController> CRVNScheduleListController::create(int64_t type, CRVNScheduleListServices services)
{
    // loadContent() can't run in the constructor: weak_from_this() is empty until a shared_ptr
    // owns the object, so the table's data source, its delegate and the reply handlers would all
    // get dead references.
    auto list = std::make_shared<CRVNScheduleListController>(type, services);
    list->loadContent();
    return list;
}

CRVNScheduleListController::CRVNScheduleListController(int64_t type, CRVNScheduleListServices services)
    : m_type(type)
    , m_services(services)
    , m_headerInfoFormatter("h:mma")
{
}

QMDataMediator& CRVNScheduleListController::store() const
{
    return m_services.store ? *m_services.store : QMDataMediator::sharedMediator();
}

CRVNAuth& CRVNScheduleListController::auth() const
{
    return m_services.auth ? *m_services.auth : CRVNAuth::sharedAuth();
}

CRVNWatchService& CRVNScheduleListController::watchService() const
{
    return m_services.watchService ? *m_services.watchService : CRVNWatchService::sharedService();
}

// MARK: - Building

void CRVNScheduleListController::loadContent()
{
    // For another type both views stay null; updateCurrentVideoInfo() then returns at once and
    // only the table is filled.
    if (m_type == CRVNScheduleListTypeLive) {
        m_descriptionHeader = CRVNScheduleDescriptionHeader::create(CRVNLivePlayerDescriptionType::Live);
        m_descriptionBody = CRVNLivePlayerDescriptionBodyLive::create("", "");
    } else if (m_type == CRVNScheduleListTypeSchedule) {
        m_descriptionHeader = CRVNScheduleDescriptionHeader::create(CRVNLivePlayerDescriptionType::Schedule);
        m_descriptionBody = CRVNScheduleDescriptionBodyLiveList::create("", "");
    }
    if (m_descriptionHeader) {
        // The panel's "Watch Now" is the one in the body's button bar.
        m_descriptionHeader->watchNowButtonIsAlwaysHidden(true);
        m_descriptionHeader->setBackgroundColor(gfx::Color::whiteColor());
        // Both views stay hidden until updateCurrentVideoInfo() has filled them.
        // authenticationStatusDidChange() reads the body's hidden state as "not filled yet", so
        // showing it earlier would change that check too.
        m_descriptionHeader->setHidden(true);
        m_descriptionHeader->setAccessibilityIdentifier("schedule-panel-header");
        m_descriptionBody->setHidden(true);
        m_descriptionBody->setAccessibilityIdentifier("schedule-panel-body");
    }

    m_tableView = ui::TableView::create({}, ui::TableViewStyle::Plain);
    m_tableView->setAccessibilityIdentifier("schedule-table");
    m_tableView->setRowHeight(ui::TableViewAutomaticDimension);
    m_tableView->setBackgroundColor(gfx::Color::clear());
    m_tableView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    m_tableView->setShowsVerticalScrollIndicator(false);
    m_tableView->registerCellFactory(kCellReuseIdentifier,
        [](const std::string& identifier) { return CRVNScheduleCell::create(ui::TableViewCellStyle::Default, identifier); });
    m_tableView->setDataSource(weak_from_this());
    m_tableView->setDelegate(weak_from_this());

    // Rows show start times in the device's zone, while the store is asked with m_currentTimeZone,
    // which may come from the server. The zone is set here once and later loads keep it.
    m_headerInfoFormatter.setTimeZone(deviceAbbreviatedTimeZone());
    // Observing starts before the first load, so a status posted while the requests are under way
    // is not missed.
    observeAuthentication();
    loadData();
}

void CRVNScheduleListController::observeAuthentication()
{
    std::weak_ptr<CRVNScheduleListController> weak = weak_from_this();
    auto& center = fnd::NotificationCenter::defaultCenter();
    // Passing the auth object as sender limits this to notifications from the service this list
    // uses. The tokens are kept in m_authObservers for the controller's lifetime, and the weak
    // capture keeps the handlers from prolonging it.
    m_authObservers.push_back(center.addObserverForName(kAuthIsAuthenticatedNotification, &auth(), [weak](const fnd::Notification&) {
        if (auto self = weak.lock())
            self->authenticationStatusDidChange(true);
    }));
    // Failed, logged out and not logged in all count as the one answer "not signed in".
    for (auto name : { kAuthAuthenticationFailed, kAuthLoggedOut, kAuthNotLoggedIn }) {
        m_authObservers.push_back(center.addObserverForName(name, &auth(), [weak](const fnd::Notification&) {
            if (auto self = weak.lock())
                self->authenticationStatusDidChange(false);
        }));
    }
}

void CRVNScheduleListController::authenticationStatusDidChange(bool signedIn)
{
    // Each status check tells its answer again (the badge's own check among them): only a change
    // refreshes the badges. The panel asked for its badge as it was filled, so a first answer
    // matters only when it tells a signed-in viewer.
    const bool changed = signedIn ? m_viewerSignedIn != true : m_viewerSignedIn == true;
    // Stored after the comparison, which needs the previous answer. From no answer yet, false
    // gives changed == false and true gives changed == true; a second true in a row gives false.
    m_viewerSignedIn = signedIn;
    if (!changed)
        return;
    // A panel not filled yet asks for its badge once it is.
    if (m_descriptionBody && !m_descriptionBody->isHidden()) {
        // The badge of the old status is taken down before the new check, so it does not depend on
        // that check to remove it.
        m_descriptionBody->hideLockView();
        requestAccessLevel();
    }
    if (m_expandedCellIndexPath) {
        // The cast gives null when the table has no cell for the path, and the row is then left
        // alone.
        if (auto cell = std::dynamic_pointer_cast<CRVNScheduleCell>(m_tableView->cellForRowAtIndexPath(*m_expandedCellIndexPath))) {
            cell->cellDescription()->hideLockView();
            cell->requestAccessLevel();
        }
    }
}

// MARK: - Loading

void CRVNScheduleListController::updateShowInfo()
{
    // Must be copied before loadData(), because filterData() overwrites m_currentVideo when the
    // reply arrives. With nothing on now the name is empty and the reload refreshes the panel as a
    // first load does.
    m_oldVideoName = m_currentVideo ? m_currentVideo->showName() : std::nullopt;
    loadData();
}

void CRVNScheduleListController::loadData()
{
    // Taken before the geolocation request, so the reported duration covers both requests.
    const fnd::TimePoint started = fnd::RunLoop::main().now();
    std::weak_ptr<CRVNScheduleListController> weak = weak_from_this();
    requestCurrentDateWithSuccess([weak, started] {
        auto self = weak.lock();
        if (!self)
            return;
        // Runs only once the date step has set m_currentTimeZone. The reference is locked again in
        // each reply, since the owner may have released the list in between.
        self->store()
            .requestScheduleForCurrentDayWithTimeZone(self->m_currentTimeZone)
            .then([weak, started](const std::vector<Item>& items) {
                if (auto list = weak.lock())
                    list->scheduleDidLoad(items, started);
            })
            .catchError([weak](const fnd::Error& error) {
                if (auto list = weak.lock())
                    list->scheduleDidFail(error);
            });
    });
}

void CRVNScheduleListController::useDeviceDateAndZone()
{
    // The zone is formatted from the same date, so the offset, such as "-0500", is the one in
    // force at that moment, daylight saving included.
    m_currentDate = fnd::Date::now();
    m_currentTimeZone = fnd::DateFormatter("Z").stringFromDate(*m_currentDate);
}

void CRVNScheduleListController::requestCurrentDateWithSuccess(std::function<void()> success)
{
    std::weak_ptr<CRVNScheduleListController> weak = weak_from_this();
    // A failed geolocation does not fail the load: both handlers end in success(), and only the
    // source of the date and zone differs.
    watchService().requestGeoLocationAuthorizationOnSuccess(
        [weak, success](const nlohmann::json& geolocation) {
            auto self = weak.lock();
            if (!self)
                return;
            const auto found = geolocation.find("geousertime");
            // The type is checked first because get<std::string>() throws on a value that is not a
            // string.
            const std::string text = found != geolocation.end() && found->is_string() ? found->get<std::string>() : std::string();
            // A time that does not read as a date says nothing of the server's day or zone: the
            // device's stand in, as when the geolocation fails.
            if (auto date = dateValue(text)) {
                self->m_currentDate = date;
                // The zone is whatever follows the last space: a text ending in " -0500" gives
                // "-0500". Without a space, npos + 1 wraps to 0 and the whole text is taken.
                self->m_currentTimeZone = text.substr(text.find_last_of(' ') + 1);
            } else {
                self->useDeviceDateAndZone();
            }
            // Called after date and zone are set, since the schedule request reads the zone and
            // filterData() the date.
            success();
        },
        [weak, success](const fnd::Error&) {
            auto self = weak.lock();
            if (!self)
                return;
            self->useDeviceDateAndZone();
            success();
        });
}

void CRVNScheduleListController::scheduleDidLoad(const std::vector<Item>& items, fnd::TimePoint started)
{
    // Each load reports its own duration.
    m_dataLoadTime = fnd::toSeconds(fnd::RunLoop::main().now() - started);
    // The full list is kept next to the filtered one; rows are counted and looked up in
    // m_filteredData only.
    m_data = items;
    m_filteredData = filterData(m_data);
    // Compared after filterData(), which has just updated m_currentVideo. Testing m_oldVideoName
    // first keeps two missing names from counting as the same show, and sends the first load down
    // the full path.
    if (m_oldVideoName && m_currentVideo && m_currentVideo->showName() == m_oldVideoName) {
        // The same show is still on now: the panel stays; the rows follow the new list.
        m_tableView->reloadData();
        // Leaving here also skips scheduleListDidLoad(), the fade and the page view.
        return;
    }
    // Heights are keyed by row position, and after a new split the same position may hold another
    // programme.
    m_cachedCellHeights.clear();
    updateCurrentVideoInfo();
    m_tableView->reloadData();
    // The event takes milliseconds: a load of 1.25 s is sent as 1250.
    QMTelemetryTracker::sharedManager().trackPageEventWithCode(QMTPageEventCodePageView,
        { { "page_name", QMTelemetryTracker::pageNameForGenericPage("schedule") }, { "layout_type", "schedule" },
            { "data_load_time", m_dataLoadTime * 1000.0 } });
}

void CRVNScheduleListController::scheduleDidFail(const fnd::Error& error)
{
    CRVNTrackableEventDispatcher::sharedDispatcher().dispatchNonPlayerErrorEventWithTrackData(
        CRVNErrorTrackData::forScreenError(error, CRVNAppScreen::Schedule));
    QMOmnitureTracker::trackOtherError();
    std::weak_ptr<CRVNScheduleListController> weak = weak_from_this();
    // The first handler is for cancel, the second for retry.
    CRVNAlertViewManager::sharedManager().displayErrorOnCancel(
        [weak] {
            auto self = weak.lock();
            if (!self)
                return;
            // The returned shared_ptr keeps the delegate alive through both calls, even if the
            // first makes its owner let go of it.
            if (auto delegate = self->delegate()) {
                delegate->scheduleListDidFail();
                if (self->m_type == CRVNScheduleListTypeSchedule)
                    delegate->scheduleDidRequestDismissal();
            }
        },
        [weak] {
            // Calls loadData() rather than updateShowInfo(), so the name remembered before the
            // failed load still serves the comparison.
            if (auto self = weak.lock())
                self->loadData();
        });
}

std::vector<CRVNScheduleListController::Item> CRVNScheduleListController::filterData(const std::vector<Item>& items)
{
    // Without a date nothing can be told apart, so all items become rows and m_currentVideo is
    // left alone.
    if (!m_currentDate)
        return items;
    std::vector<Item> remaining = items;
    bool foundOnNow = false;
    // Walking from the end means an erase does not shift indexes still to be visited, and the
    // first started item met is the last one in the list. This relies on the items being in start
    // order. At 19:30 with starts 18:00, 19:00 and 20:00, index 2 stays, index 1 becomes the one
    // on now, index 0 is dropped, and the rows are just 20:00.
    for (size_t index = remaining.size(); index-- > 0;) {
        const auto start = remaining[index] ? remaining[index]->availDate() : std::nullopt;
        // An item starting exactly now still counts as to come. Null items and items without a
        // start time stay in the list as well.
        if (!start || !(*m_currentDate > *start))
            continue;
        if (!foundOnNow) {
            m_currentVideo = remaining[index];
            foundOnNow = true;
        }
        remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(index));
    }
    return remaining;
}

// MARK: - The panel

std::optional<std::string> CRVNScheduleListController::pageButtonTextFor(const Item& item)
{
    if (item && (item->type() == CRVNScheduleItemType::Movie || item->type() == CRVNScheduleItemType::Show))
        return "View Show";
    return std::nullopt;
}

std::string CRVNScheduleListController::bodyInfoStringForTVRating(const std::optional<std::string>& rating, const std::optional<fnd::Date>&)
{
    // The date is not used; the text is the rating alone, or empty without one.
    return rating.value_or("");
}

void CRVNScheduleListController::updateCurrentVideoInfo()
{
    if (!m_descriptionHeader || !m_descriptionBody)
        return;
    // On the schedule screen the button shows even with no programme on now.
    const bool watchNow = m_type == CRVNScheduleListTypeSchedule || (m_currentVideo && m_currentVideo->videoId());
    const auto pageText = pageButtonTextFor(m_currentVideo);
    // Reads one optional field of the programme on now, or nothing when there is none, so the
    // panel can be filled either way.
    const auto field = [this](std::optional<std::string> (CRVNScheduleVideoItemViewModel::*read)() const) {
        return m_currentVideo ? ((*m_currentVideo).*read)() : std::nullopt;
    };
    m_descriptionHeader->setSeries(field(&CRVNScheduleVideoItemViewModel::showName),
        field(&CRVNScheduleVideoItemViewModel::videoTitle).value_or(""), "LIVE", watchNow || pageText.has_value());
    m_descriptionBody->setContentDescription(bodyInfoStringForTVRating(field(&CRVNScheduleVideoItemViewModel::tvRating), std::nullopt),
        field(&CRVNScheduleVideoItemViewModel::videoDescription).value_or(""), watchNow, pageText);

    for (const std::shared_ptr<ui::View>& view : { std::shared_ptr<ui::View>(m_descriptionHeader), std::shared_ptr<ui::View>(m_descriptionBody) }) {
        // Made transparent before being unhidden, so the views do not flash at full opacity before
        // the fade from 0 to 1.
        view->setAlpha(0);
        view->setHidden(false);
    }
    m_descriptionBody->setDelegate(weak_from_this());
    // The delegate hears of the load while the views are unhidden but still transparent, so it can
    // place them before the fade starts.
    if (auto delegate = m_delegate.lock())
        delegate->scheduleListDidLoad();
    std::weak_ptr<CRVNScheduleDescriptionHeader> header = m_descriptionHeader;
    std::weak_ptr<CRVNScheduleDescriptionBody> body = m_descriptionBody;
    ui::ViewAnimation::animateWithDuration(kPanelFadeDuration, [header, body] {
        if (auto view = header.lock())
            view->setAlpha(1);
        if (auto view = body.lock())
            view->setAlpha(1);
    });
    requestAccessLevel();
}

void CRVNScheduleListController::requestAccessLevel()
{
    if (m_descriptionBody)
        m_descriptionBody->checkAccessLevelForVideoId(m_currentVideo ? m_currentVideo->videoId() : std::nullopt, auth(), watchService());
}

// MARK: - Rows

CRVNScheduleListController::Item CRVNScheduleListController::itemAtRow(int row) const
{
    // The sign is tested before the cast, which would turn a negative row into a huge index.
    if (row < 0 || static_cast<size_t>(row) >= m_filteredData.size())
        return nullptr;
    return m_filteredData[static_cast<size_t>(row)];
}

CRVNScheduleListController::Item CRVNScheduleListController::itemForCell(CRVNScheduleCell& cell) const
{
    // The row is looked up at the time of the tap, because cells are reused and carry no fixed
    // position.
    const auto indexPath = m_tableView->indexPathForCell(cell);
    return indexPath ? itemAtRow(indexPath->row) : nullptr;
}

int CRVNScheduleListController::tableViewNumberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(m_filteredData.size());
}

std::shared_ptr<ui::TableViewCell> CRVNScheduleListController::tableViewCellForRowAtIndexPath(ui::TableView& tableView,
    const ui::IndexPath& indexPath)
{
    auto dequeued = tableView.dequeueReusableCellWithIdentifier(kCellReuseIdentifier, indexPath);
    auto cell = std::dynamic_pointer_cast<CRVNScheduleCell>(dequeued);
    const auto item = itemAtRow(indexPath.row);
    if (!cell || !item)
        return dequeued;
    std::string headerInfo;
    // A start at 20:30 gives "8:30PM", and in the first row "UP NEXT AT 8:30PM". Without a start
    // time the text stays empty, prefix included.
    if (const auto start = item->availDate()) {
        headerInfo = m_headerInfoFormatter.stringFromDate(*start);
        if (indexPath.row == 0)
            headerInfo = kUpNextPrefix + headerInfo;
    }
    cell->setAccessServices(&auth(), &watchService());
    cell->setSeries(item->showName(), item->videoTitle().value_or(""), bodyInfoStringForTVRating(item->tvRating(), item->availDate()),
        item->videoDescription().value_or(""), headerInfo, item->videoId().has_value(), pageButtonTextFor(item), item->videoId());
    cell->setDelegate(weak_from_this());
    // Set on each pass, because a reused cell may still be expanded from another row. An empty
    // m_expandedCellIndexPath equals no path, so all rows are then collapsed.
    cell->setExpanded(m_expandedCellIndexPath == indexPath);
    return cell;
}

void CRVNScheduleListController::tableViewWillDisplayCell(ui::TableView&, ui::TableViewCell& cell, const ui::IndexPath& indexPath)
{
    // Remembers the height actually laid out. The estimate below returns it in place of the
    // default 65, which keeps scrolling steady when rows differ much in height, as an expanded one
    // does.
    m_cachedCellHeights[indexPath] = cell.bounds().height();
}

std::optional<double> CRVNScheduleListController::tableViewEstimatedHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    const auto cached = m_cachedCellHeights.find(indexPath);
    return cached != m_cachedCellHeights.end() ? cached->second : kEstimatedRowHeight;
}

void CRVNScheduleListController::tableViewDidSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath)
{
    std::weak_ptr<CRVNScheduleListController> weak = weak_from_this();
    ui::AnimationTransaction::begin();
    // Set before the reload so that it covers the row animations; the delegate is told once the
    // rows have settled.
    ui::AnimationTransaction::setCompletionBlock([weak] {
        if (auto self = weak.lock())
            self->scrollDidUpdate();
    });
    std::vector<ui::IndexPath> reload;
    // The remembered path outlives reloads, so it may lie past the end of a shorter list;
    // reloading such a row would be invalid.
    if (m_expandedCellIndexPath && m_expandedCellIndexPath->row < tableView.numberOfRowsInSection(m_expandedCellIndexPath->section))
        reload.push_back(*m_expandedCellIndexPath);
    // With row 2 open, a tap on 4 reloads 2 and 4, closing one and opening the other; a second tap
    // on 4 reloads only 4 and leaves none open. The path must change before the reload, which
    // reads it to set each cell's state.
    if (m_expandedCellIndexPath != indexPath) {
        m_expandedCellIndexPath = indexPath;
        reload.push_back(indexPath);
    } else {
        m_expandedCellIndexPath.reset();
    }
    tableView.reloadRowsAtIndexPaths(reload, ui::TableViewRowAnimation::Automatic);
    const bool lastRow = indexPath.row == tableView.numberOfRowsInSection(indexPath.section) - 1;
    // Collapsing a row needs no scroll unless it is the last one.
    if (m_expandedCellIndexPath || lastRow)
        scrollIfNeededForIndexPath(indexPath);
    ui::AnimationTransaction::commit();
}

void CRVNScheduleListController::scrollIfNeededForIndexPath(const ui::IndexPath& indexPath)
{
    const gfx::Rect row = m_tableView->rectForRowAtIndexPath(indexPath);
    // The offset and frame size give the visible part in content coordinates, the same ones the
    // row's rectangle uses.
    const gfx::Rect visible { m_tableView->contentOffset(), m_tableView->frame().size };
    const bool lastRow = indexPath.row == m_tableView->numberOfRowsInSection(indexPath.section) - 1;
    // The row must fit entirely: with offset 100 and height 400, a row from 480 to 560 passes the
    // lower edge at 500 and is scrolled to the top.
    const bool inSight = row.minX() >= visible.minX() && row.maxX() <= visible.maxX() && row.minY() >= visible.minY()
        && row.maxY() <= visible.maxY();
    // The last row is scrolled even when in sight.
    if (inSight && !lastRow)
        return;
    m_tableView->scrollToRowAtIndexPath(indexPath, ui::TableViewScrollPosition::Top, true);
}

void CRVNScheduleListController::scrollViewDidScroll(ui::ScrollView&)
{
    scrollDidUpdate();
}

void CRVNScheduleListController::scrollDidUpdate()
{
    if (auto delegate = m_delegate.lock())
        delegate->scheduleListDidUpdate();
}

// MARK: - Taps

void CRVNScheduleListController::didClickOnWatchNowButtonForCell(CRVNScheduleCell& cell)
{
    // A cell that no longer maps to a row is ignored.
    if (auto item = itemForCell(cell))
        watchButtonClickedForScheduleVideoItemViewModel(item);
}

void CRVNScheduleListController::didClickOnPageButtonForCell(CRVNScheduleCell& cell)
{
    if (auto item = itemForCell(cell))
        pageButtonClickedForScheduleVideoItemViewModel(item);
}

void CRVNScheduleListController::didClickOnWatchNowButton()
{
    // The item is null while no programme has been found on now, so the delegate must be ready for
    // that.
    watchButtonClickedForScheduleVideoItemViewModel(m_currentVideo);
}

void CRVNScheduleListController::didClickOnPageButton()
{
    pageButtonClickedForScheduleVideoItemViewModel(m_currentVideo);
}

void CRVNScheduleListController::watchButtonClickedForScheduleVideoItemViewModel(const Item& item)
{
    if (auto delegate = m_delegate.lock())
        delegate->watchButtonClickedForScheduleVideoItemViewModel(item);
}

void CRVNScheduleListController::pageButtonClickedForScheduleVideoItemViewModel(const Item& item)
{
    if (auto delegate = m_delegate.lock())
        delegate->pageButtonClickedForScheduleVideoItemViewModel(item);
}
