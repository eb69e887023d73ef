/*
 * Lists partly watched videos in a table and lets the viewer continue one in the on-demand player
 * or remove it. The records handed to initWithArray stay in m_resumeDataArray, which feeds the
 * table; the store is read again when the player reports that the viewer went back. Rows call back
 * through ResumeWatchingDelegate to lock scrolling during a swipe and to have themselves deleted.
 * m_editable is shared by the edit button, the cell setup and the scroll handlers, so that rows
 * opened by edit mode are not closed by a scroll. When a deletion or a new read leaves no records,
 * the screen is dismissed and the menu notified.
 */
#include "home/ResumeWatchingViewController.h"

#include "content/QMContent.h"
#include "content/QMDataMediator.h"
#include "content/QMEpisode.h"
#include "content/QMMovie.h"
#include "content/QMShow.h"
#include "content/QMVideo.h"
#include "content/QMVisualAsset.h"
#include "home/ResumeWatchingContentTableViewCell.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/View.h"
#include "player_screens/CRVNVideoOnDemandPlayerViewController.h"
#include "tracking/QMOmnitureTracker.h"
#include "tracking/QMTPageEvent.h"
#include "tracking/QMTelemetryTracker.h"
#include "util/CRVNAppFonts.h"
#include "util/CRVNDeviceUtil.h"
#include "util/CRVNTextCase.h"

#include <algorithm>

namespace {

const std::string kCellIdentifier(kResumeWatchingContentCellIdentifier);

// Puts the text under the key unless there is none: absent values are left out of the events.
void setUnlessEmpty(nlohmann::json& dictionary, const char* key, const std::string& value)
{
    if (!value.empty())
        dictionary[key] = value;
}

// What a click on a row says of the movie itself or of the episode's video.
void addClickedVideo(nlohmann::json& click, const QMVideo& video)
{
    // A movie is passed here as the video it is, an episode through its own video, so both give
    // the same click_ keys.
    setUnlessEmpty(click, "click_title", video.name());
    setUnlessEmpty(click, "click_content_id", video.partner_api_id());
    setUnlessEmpty(click, "click_content_type", video.type_for_feed());
    if (video.url())
        click["click_uri"] = video.url()->absoluteString();
    // A thumbnail can exist without an image address, so both are tested; if either is absent the
    // event has no click_image_id.
    if (video.thumbnail()) {
        if (auto image = video.thumbnail()->imageURL())
            click["click_image_id"] = image->absoluteString();
    }
    setUnlessEmpty(click, "click_content_locked", video.accessLevel());
}

} // namespace

// Takes the vector by value and moves it in, so the screen has a list of its own: a change of the
// store's list shows here only after updateResumeWatchingContent copies it again. No view exists
// yet; viewDidLoad makes them.
std::shared_ptr<ResumeWatchingViewController> ResumeWatchingViewController::initWithArray(std::vector<ResumeData> records)
{
    auto screen = std::make_shared<ResumeWatchingViewController>();
    screen->m_resumeDataArray = std::move(records);
    return screen;
}

// Gives the shared pointer that the delegates and the weak captures need. It works only while a
// shared_ptr owns the screen, so the screen must be created as initWithArray does it, and this
// must not be called from a constructor.
std::shared_ptr<ResumeWatchingViewController> ResumeWatchingViewController::self()
{
    return std::static_pointer_cast<ResumeWatchingViewController>(shared_from_this());
}

// Creates the views once, wires them and then lays them out. Only the close button gets its final
// frame here; the other three depend on the view's bounds and get theirs in viewDidLayoutSubviews.
void ResumeWatchingViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    view()->setBackgroundColor(gfx::Color::rgb255(23, 23, 23));
    view()->setAlpha(1);
    view()->setClipsToBounds(true);
    // The screen owns its buttons, and the buttons hold these callbacks. A strong capture would
    // close that circle and the screen would never be freed.
    std::weak_ptr<ResumeWatchingViewController> weak = self();

    m_closeButton = std::make_shared<ui::Button>(ui::ButtonType::Custom, gfx::Rect { 10, 10, 44, 44 });
    m_closeButton->setAccessibilityIdentifier(std::string(kCloseButtonIdentifier));
    m_closeButton->setAccessibilityLabel("Close");
    m_closeButton->setTitle(std::string("\u2715"), ui::ControlStateNormal);
    m_closeButton->addTarget([weak](ui::Control&) {
        if (auto screen = weak.lock())
            screen->tapCloseButton();
    }, ui::ControlEventTouchUpInside);

    m_titleLabel = ui::Label::create();
    m_titleLabel->setText(upperCasedString(kTitle));
    m_titleLabel->setTextColor(gfx::Color::whiteColor());
    m_titleLabel->setTextAlignment(gfx::TextAlignment::Center);
    // Without the font the label keeps the one it was created with; the result is dereferenced
    // only when there is one.
    if (auto font = gfx::Font::fontWithName(CRVNAppFonts::kAvenirLTProBlack, 18))
        m_titleLabel->setFont(*font);

    m_editButton = std::make_shared<ui::Button>(ui::ButtonType::Custom, gfx::Rect {});
    m_editButton->setAccessibilityIdentifier(std::string(kEditButtonIdentifier));
    m_editButton->setTitle(std::string(kEditTitle), ui::ControlStateNormal);
    m_editButton->setTitleColor(gfx::Color::rgb255(9, 183, 194), ui::ControlStateNormal);
    if (auto font = gfx::Font::fontWithName(CRVNAppFonts::kAvenirLTProBook, 15))
        m_editButton->titleLabel()->setFont(*font);
    m_editButton->addTarget([weak](ui::Control&) {
        if (auto screen = weak.lock())
            screen->tapEditButton();
    }, ui::ControlEventTouchUpInside);

    m_resumeWatchingTableView = ui::TableView::create();
    m_resumeWatchingTableView->setAccessibilityIdentifier(std::string(kTableIdentifier));
    m_resumeWatchingTableView->setBackgroundColor(gfx::Color::clear());
    m_resumeWatchingTableView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    // The real and the estimated height come from the same constant, so a new row height needs
    // changing only in the cell class.
    m_resumeWatchingTableView->setRowHeight(ResumeWatchingContentTableViewCell::kRowHeight);
    m_resumeWatchingTableView->setEstimatedRowHeight(ResumeWatchingContentTableViewCell::kRowHeight);
    // The cell method below casts whatever it dequeues under this identifier to this class without
    // a check, so the two must stay together.
    m_resumeWatchingTableView->registerCellClass<ResumeWatchingContentTableViewCell>(kCellIdentifier);
    m_resumeWatchingTableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));
    m_resumeWatchingTableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));

    // Views added later lie on top of earlier ones: the table is at the bottom and the buttons
    // stay above the title.
    view()->addSubview(m_resumeWatchingTableView);
    view()->addSubview(m_titleLabel);
    view()->addSubview(m_editButton);
    view()->addSubview(m_closeButton);
    viewDidLayoutSubviews();
}

void ResumeWatchingViewController::viewDidLayoutSubviews()
{
    ui::ViewController::viewDidLayoutSubviews();
    // A layout pass may come before viewDidLoad has finished. The table is the last of the four
    // views to be created, so once it exists the title and the edit button exist too.
    if (!m_resumeWatchingTableView)
        return;
    const auto area = view()->bounds();
    // At a width of 600 the title is 600 - 128 = 472 wide, from 64 to 536. The equal margins of 64
    // keep its text centred on the screen, and max() stops the width from going negative in a view
    // narrower than 128.
    m_titleLabel->setFrame({ 64, 10, std::max(0.0, area.width() - 128), 44 });
    m_editButton->setFrame({ area.width() - 80, 10, 70, 44 });
    // Takes what is left below the header: at a height of 600 the table runs from 64 to 600, 536
    // points high.
    m_resumeWatchingTableView->setFrame({ 0, kHeaderHeight, area.width(), std::max(0.0, area.height() - kHeaderHeight) });
}

bool ResumeWatchingViewController::shouldAutorotate() const { return isIPadDevice(); }

void ResumeWatchingViewController::viewWillTransitionToSize(gfx::Size size, ui::ViewControllerTransitionCoordinator& coordinator)
{
    ui::ViewController::viewWillTransitionToSize(size, coordinator);
    // The pop-up panel keeps its own frame; the full screen is the interface's. A full-screen player
    // over this screen takes it out of the window while it turns the device, so nothing resizes it
    // on the way back but this.
    if (modalPresentationStyle() != ui::ModalPresentationStyle::Custom && isViewLoaded())
        view()->setFrame({ 0, 0, size.width, size.height });
}

// Puts the page keys on its own copy of the dictionary, so callers pass just what is special to
// their event. A page_name or layout_type set by a caller would be overwritten.
void ResumeWatchingViewController::trackPageEvent(int64_t code, nlohmann::json dictionary) const
{
    dictionary["page_name"] = QMTelemetryTracker::pageNameForGenericPage(std::string(kPageName));
    dictionary["layout_type"] = std::string(kPageName);
    QMTelemetryTracker::sharedManager().trackPageEventWithCode(code, dictionary);
}

void ResumeWatchingViewController::viewDidAppear(bool animated)
{
    ui::ViewController::viewDidAppear(animated);
    QMOmnitureTracker::trackPageAppeared(std::string(kPageName));
    trackPageEvent(QMTPageEventCodePageView, nlohmann::json::object());
}

void ResumeWatchingViewController::viewWillDisappear(bool animated)
{
    ui::ViewController::viewWillDisappear(animated);
    trackPageEvent(QMTPageEventCodePageExit, nlohmann::json::object());
}

void ResumeWatchingViewController::tapCloseButton()
{
    // The page exit comes from the disappearance; sending one here as well would count the exit twice.
    trackPageEvent(QMTPageEventCodeClick,
        { { "click_element_type", "button" }, { "click_content_locked", "0" }, { "click_title", "close" } });
    dismissViewControllerAnimated(true);
}

// Flips the mode and brings the visible rows in line with it. Rows further down need no call: they
// receive m_editable from tableViewCellForRowAtIndexPath when they are set up.
void ResumeWatchingViewController::tapEditButton()
{
    // Changed first, because the title and the rows below both read the new value: the first tap
    // turns false into true and the button reads "DONE".
    m_editable = !m_editable;
    m_editButton->setTitle(std::string(m_editable ? kDoneTitle : kEditTitle), ui::ControlStateNormal);
    for (const auto& cell : m_resumeWatchingTableView->visibleCells()) {
        if (auto row = std::dynamic_pointer_cast<ResumeWatchingContentTableViewCell>(cell))
            row->makeCellEditable(m_editable);
    }
}

// The notification is posted from the completion handler, so the menu rebuilds after the dismissal
// and not under it. The handler captures nothing and therefore does not depend on the screen still
// existing.
void ResumeWatchingViewController::dismissAndReloadMenu()
{
    dismissViewControllerAnimated(true, [] { fnd::NotificationCenter::defaultCenter().postNotificationName(kReloadMenuNotification); });
}

void ResumeWatchingViewController::updateResumeWatchingContent()
{
    auto& store = CRVNVideoOnDemandResumeDataManager::sharedManager();
    // The store has to rebuild its list before it is copied on the next line; the other way round
    // the screen would show the state from before the player ran.
    store.updateResumeWatchingVideosArray();
    m_resumeDataArray = store.resumeWatchingVideosArray();
    if (m_resumeDataArray.empty()) {
        dismissAndReloadMenu();
        return;
    }
    // Before viewDidLoad there is no table to refresh; it will read the new records when it is
    // created.
    if (m_resumeWatchingTableView)
        m_resumeWatchingTableView->reloadData();
}

void ResumeWatchingViewController::didSelectBackFromVODPlayer() { updateResumeWatchingContent(); }

// Has a side effect besides its result: it sets the mediator's current content. Both playing and
// removing a row come through here. The content is set before the id is checked, so an episode
// without a video still makes its show current although nothing is returned.
std::optional<std::string> ResumeWatchingViewController::getVideoIdFromContent(const std::shared_ptr<QMContent>& content)
{
    if (!content)
        return std::nullopt;
    std::string videoId;
    // The casts below are unchecked and rely on contentType() matching the object's class.
    switch (content->contentType()) {
    case QMContentType::Movie:
        videoId = static_cast<const QMMovie&>(*content).partner_api_id();
        QMDataMediator::sharedMediator().setCurrentSelectedContent(content);
        break;
    case QMContentType::Episode: {
        const auto& episode = static_cast<const QMEpisode&>(*content);
        if (episode.video())
            videoId = episode.video()->partner_api_id();
        QMDataMediator::sharedMediator().setCurrentSelectedContent(episode.show());
        break;
    }
    case QMContentType::Video:
        videoId = static_cast<const QMVideo&>(*content).partner_api_id();
        break;
    default:
        return std::nullopt;
    }
    // An empty id counts as none, so callers have only the optional to test.
    if (videoId.empty())
        return std::nullopt;
    return videoId;
}

// The row count is the size of the array itself, so any change to the array must be matched by a
// reload or a row deletion in the table.
int ResumeWatchingViewController::tableViewNumberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(m_resumeDataArray.size());
}

std::shared_ptr<ui::TableViewCell> ResumeWatchingViewController::tableViewCellForRowAtIndexPath(ui::TableView& tableView,
    const ui::IndexPath& indexPath)
{
    auto cell = std::static_pointer_cast<ResumeWatchingContentTableViewCell>(tableView.dequeueReusableCellWithIdentifier(kCellIdentifier, indexPath));
    const auto row = static_cast<size_t>(indexPath.row);
    // The last row has no separator: of three records, rows 0 and 1 get one (1 < 3, 2 < 3) and row
    // 2 does not (3 < 3 is false).
    if (row < m_resumeDataArray.size())
        cell->setupCellWithResumeData(m_resumeDataArray[row], m_editable, /*withSeparator=*/row + 1 < m_resumeDataArray.size());
    cell->setDelegate(std::static_pointer_cast<ResumeWatchingDelegate>(self()));
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    return cell;
}

// Needs a record with content, which tableViewDidSelectRowAtIndexPath checks before calling. The
// position counts from one: row 0 is reported as 1.
nlohmann::json ResumeWatchingViewController::rowClick(const ResumeData& record, int row) const
{
    nlohmann::json click { { "click_element_type", "cell" }, { "click_item_position", row + 1 } };
    const auto& content = record->content();
    if (content->contentType() == QMContentType::Episode) {
        const auto& episode = static_cast<const QMEpisode&>(*content);
        // The link is built from the show's id, so without a show or an id both keys are left out.
        if (const auto& show = episode.show(); show && !show->partner_api_id().empty()) {
            click["show_id"] = show->partner_api_id();
            click["url"] = QMTelemetryTracker::deeplinkUrlForShowLandingWithId(show->partner_api_id());
        }
        if (episode.video())
            addClickedVideo(click, *episode.video());
    } else if (content->contentType() == QMContentType::Movie) {
        const auto& movie = static_cast<const QMMovie&>(*content);
        if (!movie.partner_api_id().empty()) {
            click["content_id"] = movie.partner_api_id();
            click["url"] = QMTelemetryTracker::deeplinkUrlForMovieWithId(movie.partner_api_id());
        }
        addClickedVideo(click, movie);
    }
    return click;
}

// Checks everything first and acts last: a tap that cannot start a video sends no event and
// presents nothing.
void ResumeWatchingViewController::tableViewDidSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath)
{
    if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= m_resumeDataArray.size())
        return;
    // A row open for removal ignores the tap, so that it does not start the video by accident.
    auto cell = std::dynamic_pointer_cast<ResumeWatchingContentTableViewCell>(tableView.cellForRowAtIndexPath(indexPath));
    if (cell && cell->editable())
        return;
    // A copy and not a reference, so the steps below do not depend on the array staying as it is.
    const auto record = m_resumeDataArray[static_cast<size_t>(indexPath.row)];
    if (!record || !record->content())
        return;
    const auto videoId = getVideoIdFromContent(record->content());
    if (!record->resumeTime() || !videoId)
        return;

    // The cast cuts off any fraction of the stored position: 93.7 would become 93.
    auto player = std::make_shared<CRVNVideoOnDemandPlayerViewController>(*videoId, static_cast<int64_t>(*record->resumeTime()));
    player->setModalPresentationStyle(isIPadDevice() ? ui::ModalPresentationStyle::Custom : ui::ModalPresentationStyle::FullScreen);
    player->setShouldChangeFreeWheelCShow(true);
    // Set before presenting, since the player's report through this delegate is what refreshes the
    // list in didSelectBackFromVODPlayer.
    player->setDelegate(std::static_pointer_cast<CRVNPlayerViewControllerDelegate>(self()));

    trackPageEvent(QMTPageEventCodeClick, rowClick(record, indexPath.row));
    trackPageEvent(QMTPageEventCodePageExit, nlohmann::json::object());
    presentViewController(player, true);
}

// Removes the record from the store, then from the array, then the row from the table. The array
// must shrink before the table update ends, because the table then asks for the new row count.
void ResumeWatchingViewController::removeCell(ResumeWatchingContentTableViewCell& cell)
{
    // The position is looked up at the moment of removal, as earlier deletions may have moved the
    // row since it was set up.
    const auto indexPath = m_resumeWatchingTableView->indexPathForCell(cell);
    if (!indexPath || indexPath->row < 0 || static_cast<size_t>(indexPath->row) >= m_resumeDataArray.size())
        return;
    const auto row = static_cast<size_t>(indexPath->row);
    auto& store = CRVNVideoOnDemandResumeDataManager::sharedManager();
    // This reference points into the array and must not be used after the erase below. A record
    // without content has nothing to remove from the store, but its row still goes.
    if (const auto& record = m_resumeDataArray[row]; record && record->content()) {
        if (auto videoId = getVideoIdFromContent(record->content()))
            store.removeVideoResumeforVideoId(*videoId);
    }
    // The rebuilt list is not copied here. Only the one record is erased, so the array and the
    // animated deletion agree: three records and one deleted row leave two.
    store.updateResumeWatchingVideosArray();
    m_resumeDataArray.erase(m_resumeDataArray.begin() + static_cast<std::ptrdiff_t>(row));
    m_resumeWatchingTableView->beginUpdates();
    m_resumeWatchingTableView->deleteRowsAtIndexPaths({ *indexPath }, ui::TableViewRowAnimation::Right);
    m_resumeWatchingTableView->endUpdates();
    if (m_resumeDataArray.empty())
        dismissAndReloadMenu();
}

// Keeps the list still while a row is swiped sideways. It must be followed by panEnded, or the
// list stays locked.
void ResumeWatchingViewController::panStarted() { m_resumeWatchingTableView->setScrollEnabled(false); }

void ResumeWatchingViewController::panEnded() { m_resumeWatchingTableView->setScrollEnabled(true); }

// Works together with scrollViewDidEndDragging, which switches the swipes back on. Movement
// without a finger on the list is ignored, as isDragging() is false then.
void ResumeWatchingViewController::scrollViewDidScroll(ui::ScrollView& scrollView)
{
    // A drag of the list closes the rows a swipe opened, and no row follows a finger meanwhile;
    // rows opened by the edit mode stay open.
    if (m_editable || !scrollView.isDragging())
        return;
    for (const auto& cell : m_resumeWatchingTableView->visibleCells()) {
        auto row = std::dynamic_pointer_cast<ResumeWatchingContentTableViewCell>(cell);
        if (!row || !row->panRecognizer())
            continue;
        row->panRecognizer()->setEnabled(false);
        row->makeCellEditable(false);
    }
}

void ResumeWatchingViewController::scrollViewDidEndDragging(ui::ScrollView&, bool)
{
    // In edit mode scrollViewDidScroll leaves the recognizers alone, so there is nothing to switch
    // back on.
    if (m_editable)
        return;
    for (const auto& cell : m_resumeWatchingTableView->visibleCells()) {
        if (auto row = std::dynamic_pointer_cast<ResumeWatchingContentTableViewCell>(cell); row && row->panRecognizer())
            row->panRecognizer()->setEnabled(true);
    }
}
