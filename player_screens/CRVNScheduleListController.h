// Today's schedule for the live and schedule screens. The controller asks the video platform for
// the geolocation (whose "geousertime" gives the server's date and time zone; the device's when it
// fails or does not parse), requests the day's schedule in that zone from the content store, and
// splits it: the latest programme that has started is on now and fills the programme panel (header
// and body, made here for the owner to place); the programmes still to come are the rows of the
// table, each expanding in place to show its description (one at a time).
//
// Owners: the live screen (type 0: live panel, "Watch Now" only for a programme with a video) and
// the schedule screen (type 1: schedule panel, "Watch Now" always). The list opens nothing itself:
// "Watch Now" and the page button go to the delegate with their programme. After the first load it
// reloads only on updateShowInfo() (the live programme changed) or "Retry" after a failure; a
// reload that finds the same show still on now refreshes only the rows. Each load that refreshed
// the panel is reported as a page view with its own duration.
//
// Main thread only; made with create(). Replies reach the controller through weak references.
#pragma once

#include "content/CRVNScheduleVideoItemViewModel.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Error.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/TableView.h"
#include "player_screens/CRVNScheduleCell.h"
#include "player_screens/CRVNScheduleDescriptionBody.h"
#include "player_screens/CRVNScheduleDescriptionHeader.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CRVNAuth;
class CRVNWatchService;
class QMDataMediator;

enum CRVNScheduleListType : int64_t {
    CRVNScheduleListTypeLive = 0,
    CRVNScheduleListTypeSchedule = 1,
};

// Where a schedule list gets its data and the viewer's status (the shared services where null).
struct CRVNScheduleListServices {
    QMDataMediator* store = nullptr;
    CRVNAuth* auth = nullptr;
    CRVNWatchService* watchService = nullptr;
};

// Every message is optional (empty bodies).
class CRVNScheduleListControllerDelegate {
public:
    virtual ~CRVNScheduleListControllerDelegate() = default;
    virtual void scheduleListDidLoad() {}
    virtual void scheduleListDidUpdate() {}
    virtual void scheduleListDidFail() {}
    virtual void scheduleDidRequestDismissal() {}
    virtual void watchButtonClickedForScheduleVideoItemViewModel(const std::shared_ptr<CRVNScheduleVideoItemViewModel>& /*item*/) {}
    virtual void pageButtonClickedForScheduleVideoItemViewModel(const std::shared_ptr<CRVNScheduleVideoItemViewModel>& /*item*/) {}
};

class CRVNScheduleListController : public std::enable_shared_from_this<CRVNScheduleListController>,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate,
                                   public CRVNScheduleCellDelegate,
                                   public CRVNScheduleDescriptionBodyDelegate {
public:
    using Item = std::shared_ptr<CRVNScheduleVideoItemViewModel>;

    static constexpr const char* kCellReuseIdentifier = "livePlayerCellID";
    static constexpr double kEstimatedRowHeight = 65;
    static constexpr double kPanelFadeDuration = 0.2;

    // init (type 0) and initWithType:; both build the views and start the first load.
    static std::shared_ptr<CRVNScheduleListController> create(int64_t type = CRVNScheduleListTypeLive)
    {
        return create(type, CRVNScheduleListServices {});
    }
    static std::shared_ptr<CRVNScheduleListController> create(int64_t type, CRVNScheduleListServices services);
    CRVNScheduleListController(int64_t type, CRVNScheduleListServices services);

    int64_t type() const { return m_type; }
    std::shared_ptr<CRVNScheduleListControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CRVNScheduleListControllerDelegate> delegate) { m_delegate = std::move(delegate); }

    // The panel's views (none for a type other than 0 and 1) and the table of rows.
    const std::shared_ptr<CRVNScheduleDescriptionHeader>& descriptionHeader() const { return m_descriptionHeader; }
    const std::shared_ptr<CRVNScheduleDescriptionBody>& descriptionBody() const { return m_descriptionBody; }
    const std::shared_ptr<ui::TableView>& tableView() const { return m_tableView; }

    const std::vector<Item>& data() const { return m_data; }
    const std::vector<Item>& filteredData() const { return m_filteredData; }
    const Item& currentVideo() const { return m_currentVideo; }
    const std::optional<fnd::Date>& currentDate() const { return m_currentDate; }
    const std::string& currentTimeZone() const { return m_currentTimeZone; }
    const std::optional<std::string>& oldVideoName() const { return m_oldVideoName; }
    const fnd::DateFormatter& headerInfoFormatter() const { return m_headerInfoFormatter; }
    const std::map<ui::IndexPath, double>& cachedCellHeights() const { return m_cachedCellHeights; }
    const std::optional<ui::IndexPath>& expandedCellIndexPath() const { return m_expandedCellIndexPath; }
    // The duration of the last successful load, in seconds.
    double dataLoadTime() const { return m_dataLoadTime; }

    // The live programme changed: reload, remembering the show that was on now.
    void updateShowInfo();
    static std::optional<std::string> pageButtonTextFor(const Item& item);
    static std::string bodyInfoStringForTVRating(const std::optional<std::string>& rating, const std::optional<fnd::Date>& date);

    // Table data source and delegate.
    int tableViewNumberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void tableViewWillDisplayCell(ui::TableView& tableView, ui::TableViewCell& cell, const ui::IndexPath& indexPath) override;
    std::optional<double> tableViewEstimatedHeightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;

    // From the rows and from the panel body.
    void didClickOnWatchNowButtonForCell(CRVNScheduleCell& cell) override;
    void didClickOnPageButtonForCell(CRVNScheduleCell& cell) override;
    void didClickOnWatchNowButton() override;
    void didClickOnPageButton() override;
    void watchButtonClickedForScheduleVideoItemViewModel(const Item& item);
    void pageButtonClickedForScheduleVideoItemViewModel(const Item& item);

    // The load's steps.
    void loadData();
    // Sets the current date and zone from the geolocation (or the device), then continues.
    void requestCurrentDateWithSuccess(std::function<void()> success);
    // The items that have not started by the current date; the latest started one becomes the
    // programme on now (kept as it was when none has started).
    std::vector<Item> filterData(const std::vector<Item>& items);
    void updateCurrentVideoInfo();
    void requestAccessLevel();
    // The sign-in service told a status: when it differs from the one told before, the panel's
    // lock badge and the expanded row's are shown again for it (none for a signed-in viewer).
    void authenticationStatusDidChange(bool signedIn);
    void scrollIfNeededForIndexPath(const ui::IndexPath& indexPath);
    void scrollDidUpdate();

private:
    void loadContent();
    void observeAuthentication();
    void useDeviceDateAndZone();
    void scheduleDidLoad(const std::vector<Item>& items, fnd::TimePoint started);
    void scheduleDidFail(const fnd::Error& error);
    // The item of a row, when the row is in the list.
    Item itemAtRow(int row) const;
    Item itemForCell(CRVNScheduleCell& cell) const;
    QMDataMediator& store() const;
    CRVNAuth& auth() const;
    CRVNWatchService& watchService() const;

    int64_t m_type;
    CRVNScheduleListServices m_services;
    std::weak_ptr<CRVNScheduleListControllerDelegate> m_delegate;
    std::shared_ptr<CRVNScheduleDescriptionHeader> m_descriptionHeader;
    std::shared_ptr<CRVNScheduleDescriptionBody> m_descriptionBody;
    std::shared_ptr<ui::TableView> m_tableView;
    std::vector<Item> m_data;
    std::vector<Item> m_filteredData;
    Item m_currentVideo;
    std::optional<fnd::Date> m_currentDate;
    std::string m_currentTimeZone;
    std::optional<std::string> m_oldVideoName;
    fnd::DateFormatter m_headerInfoFormatter;
    std::map<ui::IndexPath, double> m_cachedCellHeights;
    std::optional<ui::IndexPath> m_expandedCellIndexPath;
    double m_dataLoadTime = 0;
    std::vector<fnd::NotificationToken> m_authObservers;
    std::optional<bool> m_viewerSignedIn; // as the sign-in service last told it
};
