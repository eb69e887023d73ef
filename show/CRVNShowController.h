// The logic of the page of one show, movie or movie collection. loadContent builds the page's views
// and its one table into the screen's content view and picks the tabs from the kind of content;
// 0.7 s later (unless the viewer has left) it asks the content store for the full content and
// derives from it the visible videos, the seasons, the feed lists of the LATEST and EXTRAS tabs, the
// lock state and the ad show value for the player, settles the tabs, and reports the page view.
// A failed load is reported and offers Retry. The layouts (phone, tablet) derive from it and fill
// the layout hooks, which do nothing here. Main thread only; the content store's and the video
// platform's replies arrive on the main queue.
#pragma once

#include "content/QMForward.h"
#include "feed/CRVNFeedTableViewCellDelegate.h"
#include "home/CRVNAnimatableController.h"
#include "home/CRVNModalController.h"
#include "home/CRVNWebViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/TableView.h"
#include "show/CRVNSagaMovieListViewControllerDelegate.h"
#include "show/CRVNShowControllerDelegate.h"
#include "show/CRVNShowTab.h"
#include "show/CRVNShowTabView.h"
#include "signin/CRVNAuth.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CRVNShowHeroController;
class CRVNShowHeroFrameScrollContainerView;
class CRVNShowHeroView;
class QMDataMediator;
namespace net {
class HttpSession;
struct HttpReply;
}
namespace fnd {
class Timer;
}
namespace sdk {
class CastButton;
}
namespace ui {
class Button;
class LayoutConstraint;
class NavigationController;
class ViewController;
}

class CRVNShowController : public CRVNAnimatableController,
                           public ui::TableViewDataSource,
                           public ui::TableViewDelegate,
                           public CRVNShowTabViewDelegate,
                           public CRVNModalControllerDelegate,
                           public CRVNFeedTableViewCellDelegate,
                           public CRVNWebViewControllerDelegate,
                           public CRVNSagaMovieListViewControllerDelegate {
public:
    // Seconds between building the page and asking for its full content.
    static constexpr double kFeedLoadDelay = 0.7;
    static constexpr double kTabResetAnimationDuration = 0.5;
    static constexpr double kCastControllerAnimationDuration = 0.15;
    static constexpr double kEstimatedRowHeight = 200;
    static constexpr std::string_view kLatestTitle = "LATEST";
    static constexpr std::string_view kExtrasTitle = "EXTRAS";
    // The reuse identifiers of the table's cells.
    static constexpr std::array<std::string_view, 14> kReuseIdentifiers { "kVideoCell", "kPromoCell", "kButtonCell",
        "kGalleryCell", "kInstagramCell", "kTwitterCell", "kAboutCell", "kShortformCell", "kGleamwortCell", "kSignInCell",
        "kloadingCell", "kNotSupported", "episodeEpisodeVideoCellID", "sagaMovieVideoCellID" };

    // What the page asks of the sign-in service; the callbacks may arrive on any thread.
    struct SignInService {
        std::function<void(CRVNAuth::StatusCallback)> getAuthenticationStatus;
        std::function<void(CRVNAuth::AuthCallback)> authenticateUsingBlock;
        std::function<void(CRVNAuth::SelectedProviderCallback)> getSelectedProviderUsingBlock;
        std::function<void(std::string)> setAuthenticationAttemptSource;
        std::function<std::shared_ptr<const CRVNDistributorsDistributorItem>()> cableProviderDistributor;
        std::function<void()> setLogout;

        // The shared sign-in service.
        static SignInService shared();
    };

    // A page that loads its content from the shared content store.
    CRVNShowController();
    // A page that loads its content from `store` (which outlives the page).
    explicit CRVNShowController(QMDataMediator& store);
    ~CRVNShowController() override;

    // The layouts answer their own class name; the tablet layout is recognised by it.
    virtual std::string className() const { return "CRVNShowController"; }

    std::shared_ptr<CRVNShowControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CRVNShowControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::shared_ptr<ui::View>& contentView() const { return m_contentView; }
    void setContentView(std::shared_ptr<ui::View> view) { m_contentView = std::move(view); }

    // Builds the page from the content store's current selection and starts the delayed load.
    virtual void loadContent();

    // Waits kFeedLoadDelay on a worker, then loads on the main queue unless the viewer has left or
    // there is no content.
    void asynchronouslyLoadFeedsForContent(const std::shared_ptr<QMContent>& content);
    // The full-content request and everything that follows it; also the failure alert's Retry.
    void loadFeedsWithContent(const std::shared_ptr<QMContent>& content);
    // The steps of a successful full-content request sent at `start`: the lists, the tabs, the ad
    // show value, the hero and the page view.
    void contentDidLoad(const std::shared_ptr<QMContent>& result, fnd::TimePoint start);

    // The ad show value for the loaded content: a show asks about its first visible video (else,
    // without any, a show proper asks about its first short-form video); anything else has none.
    void updateFreeWheelCShowForContent(const std::shared_ptr<QMContent>& content,
        const std::vector<std::shared_ptr<QMContent>>& visibleVideos);
    // Resets the ad section and sets the show value from the video information of a movie, a video
    // or an episode's video; unavailable when there is no id or the request fails.
    void requestFreewheelCShowForContent(const std::shared_ptr<QMContent>& content);

    // The items of a collection, the movie itself, a show's episodes; nothing for other kinds.
    static std::vector<std::shared_ptr<QMContent>> visibleVideos(const std::shared_ptr<QMContent>& content);
    bool shouldShowBrowseButtonForContent(const std::shared_ptr<QMContent>& content) const;
    void prepareSeriesDataWithContent(const std::shared_ptr<QMContent>& content);
    void prepareLatestExtraItemsWithContent(const std::shared_ptr<QMContent>& content);
    void prepareExtrasItemsWithContent(const std::shared_ptr<QMContent>& content);
    // The list tab's title for the content: "EPISODES", "MOVIES" or "TITLES"; nothing for kinds
    // without a tab bar.
    static std::optional<std::string> listTabTitleForContent(const QMContent& content);

    // MARK: - Curated news and movie collection requests
    // A curated news source (a QMGleamwort in a feed list) stands as a loading row until its request
    // ends: success puts its items in its place, failure removes it. One request of each kind runs
    // at a time; a start while one runs does nothing. The header of the source's settings goes with
    // the request and nowhere else (no log, no trace, no report).
    //
    // LATEST: the first "summary_count" items replace the source in latestExtraItems, the season and
    // episode the viewer last finished narrowing the request.
    virtual void initLatestRequestWithGleamwort(const std::shared_ptr<QMContent>& gleamwort);
    // EXTRAS: all items replace the source in extraItems; while the reply says a later page exists,
    // the source goes to the end of the list again asking for that page: the "pageIndex=<n>" its
    // request carried becomes "pageIndex=<nextPage>" (a URL without one is not paged).
    virtual void initExtrasRequestWithGleamwort(const std::shared_ptr<QMContent>& gleamwort);
    // The single-page form of the EXTRAS request, without the season and episode and without paging.
    virtual void initRequestWithGleamwort(const std::shared_ptr<QMContent>& gleamwort);
    // The movies of a movie's collection for the list tab; a movie without a collection, or whose
    // collection cannot be loaded, lists itself alone. A movie without its own phone or tablet
    // poster takes the collection's.
    virtual void updateMoviesList();
    // The request reports of the curated news requests, sent `start` (main run loop time).
    static void reportNewsRequestSuccess(const net::HttpReply& reply, fnd::TimePoint start);
    static void reportNewsRequestFailure(const net::HttpReply& reply, fnd::TimePoint start);
    static constexpr std::string_view kNewsServiceType = "contents";
    static constexpr std::string_view kPageIndexFormat = "pageIndex=%d";

    // The cast mini-controller's slot.
    void addSubviewToCastControllerContainer(const std::shared_ptr<ui::View>& view);
    void updateCastControllerShouldAppear(bool shouldAppear, double minimumHeight);

    // Layout hooks, filled by the phone and tablet layouts.
    virtual void loadWhenSizeAvailable() {}
    virtual void hideTabView() {}
    virtual void didScroll(ui::ScrollView& /*scrollView*/) {}
    virtual void willBeginDragging(ui::ScrollView& /*scrollView*/) {}
    virtual void setBrushBarTuneInText(const std::string& /*tuneIn*/) {}

    // The sign-in service the page asks (the shared one unless set before the page is used).
    const SignInService& signIn() const { return m_signIn; }
    void setSignIn(SignInService signIn) { m_signIn = std::move(signIn); }

    // Asks the sign-in service for the status: signed in (4) marks the page signed in, any other
    // status not.
    virtual void verifyIfUserIsAuthenticated();
    // The sign-in row's request: attempt source "show landing", then a sign-in whose picker (2) and
    // provider page (3) steps the delegate presents; its outcome comes back through the
    // notifications.
    virtual void didClickOnSignIn();
    // Passed to the delegate.
    virtual void didClickOnResumeWatching();

    // Sign-in changes: the page's own sign-in state follows, then the rows that show it.
    virtual void userIsAuthenticated();
    virtual void userIsNotAuthenticated();
    // Refreshes the rows that show the lock state, on the main queue after the current work: the
    // sign-in row, the videos and the feed items on LATEST (the whole table when the tab has changed
    // meanwhile), the whole table on the list tab, nothing on EXTRAS.
    virtual void updateAuthenticationDependentUIWithUserAuthenticated(bool authenticated);

    // The share button's action: nothing.
    void onShareButtonClicked() {}

    // MARK: - Table
    // Header and footer height of every section without a header of its own, and the season headers.
    static constexpr double kPlainHeaderHeight = 0.01;
    static constexpr double kSeasonHeaderHeight = 69;
    // The feed rows the page cannot show are this high.
    static constexpr double kEmptyRowHeight = 1;
    // The LATEST tab shows at most this many videos.
    static constexpr int kLatestVideoRows = 5;
    // The LATEST tab's sections, in order.
    enum LatestSection : int { SignIn = 0, Videos = 1, BrowseButton = 2, FeedItems = 3, ExtrasButton = 4, About = 5, Loading = 6 };
    static constexpr int kLatestSectionCount = 7;

    // The table of each tab: its sections, rows, cells and headers.
    int numberOfSectionsForTabIndex(CRVNShowTab tab, const std::string& title) const;
    int numberOfRowsInSection(int section, CRVNShowTab tab, const std::string& title) const;
    int numberOfRowsInLatestSection(int section) const;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath,
        CRVNShowTab tab, const std::string& title);
    std::shared_ptr<ui::TableViewCell> tableViewLatestSectionCellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath);
    double tableViewHeightForHeaderInSection(ui::TableView& tableView, int section, CRVNShowTab tab, const std::string& title) const;
    std::shared_ptr<ui::View> tableViewViewForHeaderInSection(ui::TableView& tableView, int section, CRVNShowTab tab, const std::string& title) const;
    // The cell of a feed item (LATEST's feed section, EXTRAS' first section), by its content type.
    std::shared_ptr<ui::TableViewCell> feedItemCell(ui::TableView& tableView, const std::shared_ptr<QMContent>& item,
        const ui::IndexPath& indexPath, CRVNShowTab tab);
    // The reuse identifier of a feed item's row.
    static std::string_view feedItemReuseIdentifier(const QMContent* item);
    // The card layout of the alternating feed cards: photo at the right on even rows, left on odd.
    static int alignmentTypeForRow(int row) { return row % 2 == 0 ? 1 : 0; }

    // `cell` made a loading row (a centred grey spinner) or an empty row 1 pt high.
    static std::shared_ptr<ui::TableViewCell> setupCellWithActivityIndicator(const std::shared_ptr<ui::TableViewCell>& cell);
    static std::shared_ptr<ui::TableViewCell> setupEmptyCell(const std::shared_ptr<ui::TableViewCell>& cell);

    // The row to scroll to after a tab change, or nothing.
    std::optional<ui::IndexPath> getTopIndexPath() const;
    // Refreshes the rows that show resume progress (after a player screen of the page closed).
    void updateVideoProgressForVideos();

    // ui::TableViewDataSource / ui::TableViewDelegate
    int numberOfSectionsInTableView(ui::TableView& tableView) override;
    int tableViewNumberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> tableViewHeightForHeaderInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::View> tableViewViewForHeaderInSection(ui::TableView& tableView, int section) override;
    std::optional<double> tableViewHeightForFooterInSection(ui::TableView&, int) override { return kPlainHeaderHeight; }
    std::shared_ptr<ui::View> tableViewViewForFooterInSection(ui::TableView&, int) override { return nullptr; }
    void scrollViewDidScroll(ui::ScrollView& scrollView) override { didScroll(scrollView); }
    void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override { willBeginDragging(scrollView); }

    using ui::TableViewDataSource::answers;
    using CRVNWebViewControllerDelegate::answers;
    // CRVNShowTabViewDelegate: "LATEST" shows tab 0, "EPISODES", "MOVIES" and "TITLES" tab 1,
    // "EXTRAS" tab 2; another title is ignored.
    bool answers(CRVNShowTabViewDelegate::Operation operation) const override { return operation == CRVNShowTabViewDelegate::Operation::DidClickOnTabItem; }
    void didClickOnTabItem(CRVNShowTabItemView& item) override;

    // MARK: - Selections
    // Feed cards' requests are ignored this long after the page started presenting something.
    static constexpr double kTapGuardDuration = 0.5;
    // From a social card's tap to its modal page.
    static constexpr double kModalPresentDelay = 0.05;
    // The scroll to the first row after a tab change.
    static constexpr double kTabScrollDuration = 0.2;
    static constexpr std::string_view kEventSource = "ShowLanding";
    static constexpr std::string_view kSignInAttemptSource = "show landing";

    // CRVNFeedTableViewCellDelegate: every request is answered (the plain selection with nothing);
    // those that present something are ignored while the tap guard is up.
    bool answers(CRVNFeedTableViewCellDelegate::Operation) const override { return true; }
    // A social card: its modal page opens 0.05 s later, unless one is open or pending.
    void didSelectCell(QMFeedItemTableViewCell& cell, const ui::IndexPath& indexPath, const nlohmann::json& content, long contentType,
        gfx::Point referencePoint) override;
    // A web address: the in-app browser over the page, with the extra-detail tracking.
    void cellRequestedToOpenUrl(const fnd::URL& url) override;
    // "EpisodeClicked", the web-analytics click, then the screen plays the video.
    void cellRequestedToPlayVideoWithId(const std::string& videoId) override;
    void cellRequestedToHandleContent(const std::shared_ptr<QMContent>& content) override;
    // The LATEST tab's rows with a button: sign-in (section 0), browse (2), extras (4).
    void cellButtonWasTappedAtIndexPath(const ui::IndexPath& indexPath) override;
    void cellRequestedToHandleDeepLinking(const fnd::URL& url) override;

    // CRVNModalControllerDelegate: a closed page lets the next card open its own.
    void modalDidClose() override;
    void modalRequestedToOpenModalViewController(const std::shared_ptr<ui::ViewController>& viewController) override;
    // The screen presents `viewController` for a page of the overlay.
    void feedsControllerRequestedToOpenModalViewController(const std::shared_ptr<ui::ViewController>& viewController);
    // The remembered card's page in the overlay, growing out of the card.
    void presentSelectedFeed();

    // CRVNWebViewControllerDelegate: the page view of the shown tab, then the browser goes.
    void didWebViewCloseButtonClicked() override;

    // The tab change: the click about the tab left, the new tab's rows scrolled to their first, its
    // page views. Nothing when `index` is the shown tab.
    void setCurrentSelectedTabIndex(CRVNShowTab index, const std::string& title);
    // Taps on the list tab's rows: a row backed by an item opens it; loading and empty rows do nothing.
    void tableViewDidSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath, CRVNShowTab tab, const std::string& title);
    // The id a list item plays: a movie's or video's own, an episode's video's; "" otherwise.
    static std::string videoIdForItem(const QMContent& item);
    // A show or collection opens its page, a movie, video or episode plays.
    void didItemClicked(const std::shared_ptr<QMContent>& item);
    // Passed to the delegate; also the movie list screen's hand-over of a show or collection.
    void didSelectContent(const std::shared_ptr<QMContent>& content) override;
    // A new browse list screen for the content store's current selection: the movie list (with this
    // page as its delegate) for a collection or a movie, the episode list for a show, nothing
    // otherwise.
    std::shared_ptr<ui::ViewController> getProperListViewController();

    // The tap guard: up for kTapGuardDuration.
    void willPresentModal();
    void didPresentModal();

    // The sign-in screens' reports, passed to the sign-in service.
    void setUserIsAuthenticated();
    void setAuthenticationFailed();
    void setCableProvider(const std::optional<std::string>& providerId);

    // MARK: - State
    bool backButtonClicked() const { return m_backButtonClicked; }
    void setBackButtonClicked(bool clicked) { m_backButtonClicked = clicked; }
    const std::shared_ptr<QMContent>& content() const { return m_content; }
    const std::shared_ptr<ui::TableView>& tableView() const { return m_tableView; }
    const std::shared_ptr<CRVNShowTabView>& tabView() const { return m_tabView; }
    const std::shared_ptr<CRVNShowHeroView>& heroView() const { return m_heroView; }
    const std::shared_ptr<CRVNShowHeroFrameScrollContainerView>& transparentScrollContainerView() const { return m_transparentScrollContainerView; }
    const std::shared_ptr<CRVNShowHeroController>& showHeroController() const { return m_showHeroController; }
    const std::shared_ptr<ui::View>& tableViewBackgroundView() const { return m_tableViewBackgroundView; }
    const std::shared_ptr<ui::View>& miniCastControllerContainer() const { return m_miniCastControllerContainer; }
    const std::shared_ptr<ui::LayoutConstraint>& miniCastControllerHeightConstraint() const { return m_miniCastControllerHeightConstraint; }
    void setMiniCastControllerHeightConstraint(std::shared_ptr<ui::LayoutConstraint> constraint) { m_miniCastControllerHeightConstraint = std::move(constraint); }
    const std::shared_ptr<sdk::CastButton>& castButton() const { return m_castButton; }
    const std::shared_ptr<ui::Button>& sharingButton() const { return m_sharingButton; }
    const std::shared_ptr<CRVNModalController>& modalController() const { return m_modalController; }
    int brushBarType() const { return m_brushBarType; }
    const std::optional<std::string>& mainButtonText() const { return m_mainButtonText; }
    const std::string& extrasButtonText() const { return m_extrasButtonText; }
    bool isAMovie() const { return m_isAMovie; }
    bool isUserAuthenticated() const { return m_isUserAuthenticated; }
    bool hasLockedContent() const { return m_hasLockedContent; }
    bool updatedContent() const { return m_updatedContent; }
    bool updatedMoviesList() const { return m_updatedMoviesList; }
    const std::vector<std::shared_ptr<QMContent>>& videoItems() const { return m_videoItems; }
    const std::vector<std::shared_ptr<QMSeason>>& seriesData() const { return m_seriesData; }
    const std::vector<std::shared_ptr<QMContent>>& moviesCollectionList() const { return m_moviesCollectionList; }
    const std::vector<std::shared_ptr<QMContent>>& latestExtraItems() const { return m_latestExtraItems; }
    const std::vector<std::shared_ptr<QMContent>>& extraItems() const { return m_extraItems; }
    bool shouldShowBrowseMoreButton() const { return m_shouldShowBrowseMoreButton; }
    bool shouldShowBrowseMoreExtrasButton() const { return m_shouldShowBrowseMoreExtrasButton; }
    int32_t currentGleamwortIndex() const { return m_currentGleamwortIndex; }
    bool gleamwortLatestRequestIsActive() const { return m_gleamwortLatestRequestIsActive; }
    bool gleamwortExtrasRequestIsActive() const { return m_gleamwortExtrasRequestIsActive; }
    bool gleamwortRequestIsActive() const { return m_gleamwortRequestIsActive; }
    bool moviesCollectionRequestIsActive() const { return m_moviesCollectionRequestIsActive; }
    int32_t maxSeasonWatched() const { return m_maxSeasonWatched; }
    int32_t maxEpisodeWatched() const { return m_maxEpisodeWatched; }
    CRVNShowTab currentSelectedTabIndex() const { return m_currentSelectedTabIndex; }
    const std::string& currentSelectedTabTitle() const { return m_currentSelectedTabTitle; }
    // Seconds from sending the full-content request to its success.
    double dataLoadTime() const { return m_dataLoadTime; }
    bool isPresentingModal() const { return m_isPresentingModal; }
    const std::shared_ptr<QMFeedItemTableViewCell>& currentSelectedCell() const { return m_currentSelectedCell; }
    const std::optional<ui::IndexPath>& currentSelectedCellIndexPath() const { return m_currentSelectedCellIndexPath; }
    gfx::Point currentSelectedCellReferencePoint() const { return m_currentSelectedCellReferencePoint; }
    const nlohmann::json& currentSelectedContent() const { return m_currentSelectedContent; }
    long currentSelectedCellType() const { return m_currentSelectedCellType; }
    // The browser of a feed link while it is on screen.
    const std::shared_ptr<ui::NavigationController>& navWebViewController() const { return m_navWebViewController; }

protected:
    QMDataMediator& store() const { return m_store; }
    // Sends the operation when the delegate is set and answers it.
    template<typename Send>
    void sendToDelegate(CRVNShowControllerDelegate::Operation operation, Send send) const
    {
        auto host = m_delegate.lock();
        if (host && host->answers(operation))
            send(*host);
    }
    // The delegate's part of a sign-in step: the picker (2) with the info's "providers", the
    // provider's page (3) with its "url"; other statuses are not the delegate's.
    void relaySignInStepToDelegate(CRVNAuthStatus status, const std::optional<nlohmann::json>& info) const;
    // Runs `work` now on the main thread, else on the main queue.
    static void onMainThread(std::function<void()> work);
    // Reloads `sections` of the table, or the whole table when any other section's row count (or
    // the number of sections) has changed since the table last counted: the table refuses partial
    // updates whose counts do not add up.
    void reloadSectionsKeepingCounts(const std::vector<int>& sections, ui::TableViewRowAnimation animation);

private:
    std::weak_ptr<CRVNShowController> weakSelf();
    void buildTabView();
    void buildViews();
    void contentDidFail(const fnd::Error& error, const std::shared_ptr<QMContent>& content);
    void settleTabs(const QMContent& result, bool hasVisibleVideos);
    void askResumeStore(const QMShow& show);
    void trackPageView(const QMContent& result) const;
    void showTab(CRVNShowTab tab, std::string title);
    // The tracking records of the page: the content's normalised name, a tab's telemetry code and
    // page name, and the base of the page's telemetry dictionaries (a show's id and link, a movie's
    // id and, with `movieUrl`, its link).
    std::string normalisedContentName() const;
    static std::string tabCode(const std::string& title);
    std::string tabPageName(const std::string& title) const;
    nlohmann::json pageRecord(const std::string& pageName, const std::string& moduleTitle, bool movieUrl) const;
    // The page content's id: a show's or movie's partner id, else `fallbackToId` ? its _id : "".
    std::string contentIdForEvents(bool fallbackToId) const;
    void sendShowEvent(const char* name) const;
    // The curated news requests' steps.
    net::HttpSession& newsSession();
    void sendNewsRequest(const std::shared_ptr<QMGleamwort>& source, std::function<void(net::HttpReply)> completion);
    void latestNewsDidLoad(const std::shared_ptr<QMGleamwort>& source, const net::HttpReply& reply, fnd::TimePoint start);
    void extrasNewsDidLoad(const std::shared_ptr<QMGleamwort>& source, const net::HttpReply& reply, fnd::TimePoint start);
    void newsDidFail(std::vector<std::shared_ptr<QMContent>>& list, const std::shared_ptr<QMGleamwort>& source,
        const net::HttpReply& reply, fnd::TimePoint start);
    void moviesListDidLoad(const std::shared_ptr<QMMovie>& movie, const std::shared_ptr<QMContent>& collection, CRVNShowTab tab);
    void listMovieAlone(const std::shared_ptr<QMContent>& movie);
    void scrollToTopOfTab();

    QMDataMediator& m_store;
    SignInService m_signIn = SignInService::shared();
    std::weak_ptr<CRVNShowControllerDelegate> m_delegate;
    std::shared_ptr<ui::View> m_contentView;
    bool m_backButtonClicked = false;
    std::shared_ptr<QMContent> m_content;

    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<CRVNShowTabView> m_tabView;
    std::shared_ptr<CRVNShowHeroView> m_heroView;
    std::shared_ptr<CRVNShowHeroFrameScrollContainerView> m_transparentScrollContainerView;
    std::shared_ptr<CRVNShowHeroController> m_showHeroController;
    std::shared_ptr<ui::View> m_tableViewBackgroundView;
    std::shared_ptr<ui::View> m_miniCastControllerContainer;
    std::shared_ptr<ui::LayoutConstraint> m_miniCastControllerHeightConstraint;
    std::shared_ptr<sdk::CastButton> m_castButton;
    std::shared_ptr<ui::Button> m_sharingButton;
    std::shared_ptr<CRVNModalController> m_modalController;

    int m_brushBarType = 0;
    std::optional<std::string> m_mainButtonText;
    std::string m_extrasButtonText;
    bool m_isAMovie = false;
    // Written where the sign-in service reports, read on the main thread.
    std::atomic<bool> m_isUserAuthenticated = false;
    bool m_hasLockedContent = false;
    bool m_updatedContent = false;
    bool m_updatedMoviesList = false;
    std::vector<std::shared_ptr<QMContent>> m_videoItems;
    std::vector<std::shared_ptr<QMSeason>> m_seriesData;
    std::vector<std::shared_ptr<QMContent>> m_moviesCollectionList;
    std::vector<std::shared_ptr<QMContent>> m_latestExtraItems;
    std::vector<std::shared_ptr<QMContent>> m_extraItems;
    bool m_shouldShowBrowseMoreButton = false;
    bool m_shouldShowBrowseMoreExtrasButton = false;
    int32_t m_currentGleamwortIndex = 1;
    bool m_gleamwortLatestRequestIsActive = false;
    bool m_gleamwortExtrasRequestIsActive = false;
    bool m_gleamwortRequestIsActive = false;
    bool m_moviesCollectionRequestIsActive = false;
    // The curated news requests' client (made at the first request).
    std::shared_ptr<net::HttpSession> m_newsSession;
    int32_t m_maxSeasonWatched = 0;
    int32_t m_maxEpisodeWatched = 0;
    CRVNShowTab m_currentSelectedTabIndex = CRVNShowTab::Latest;
    std::string m_currentSelectedTabTitle { kLatestTitle };
    double m_dataLoadTime = 0;

    std::shared_ptr<fnd::DelayedCall> m_delayedLoad;

    bool m_isPresentingModal = false;
    std::shared_ptr<fnd::Timer> m_tapGuardTimer;
    std::shared_ptr<fnd::Timer> m_modalDelayTimer;
    std::shared_ptr<QMFeedItemTableViewCell> m_currentSelectedCell;
    std::optional<ui::IndexPath> m_currentSelectedCellIndexPath;
    gfx::Point m_currentSelectedCellReferencePoint;
    nlohmann::json m_currentSelectedContent;
    long m_currentSelectedCellType = 0;
    std::shared_ptr<ui::NavigationController> m_navWebViewController;
    std::vector<fnd::NotificationToken> m_signInObservers;
};
