/*
 * Runs the life of a show, movie or collection page from its first empty views to its loaded
 * lists. loadContent clears the old state, builds the tab bar and then the views around the
 * current selection, and schedules the delayed request. The reply goes through contentDidLoad,
 * which fills the item lists first because the tab choice, the table reload and the news requests
 * all read them. Work that outlives a call mostly holds a weak pointer to the page and locks it on
 * the main thread. The object must be owned by a shared_ptr before loadContent is called.
 */
#include "show/CRVNShowController.h"

#include "content/CRVNVideoOnDemandResumeDataManager.h"
#include "content/CRVNWatchService.h"
#include "content/QMCollection.h"
#include "content/QMDataMediator.h"
#include "content/QMGleamwort.h"
#include "content/QMMovie.h"
#include "content/QMShow.h"
#include "content/QMVideo.h"
#include "feed/QMFeedItemTableViewCell.h"
#include "feed/QMFeedItemAboutTableViewCell.h"
#include "feed/QMFeedItemButtonTableViewCell.h"
#include "feed/QMFeedItemShortFormTableViewCell.h"
#include "feed/QMFeedItemSignInTableViewCell.h"
#include "feed/QMFeedItemTwitterTableViewCell.h"
#include "feed/QMFeedItemGalleryTableViewCell.h"
#include "feed/QMFeedItemInstagramTableViewCell.h"
#include "feed/QMFeedItemVideoTableViewCell.h"
#include "feed/QMFeedItemPromoTableViewCell.h"
#include "feed/QMFeedItemGleamwortTableViewCell.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/WorkQueue.h"
#include "platform/graphics/Image.h"
#include "platform/sdk/CastButton.h"
#include "platform/ui/Button.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ViewAnimation.h"
#include "player_screens/ChromecastManager.h"
#include "playback/CRVNFreeWheelAdManager.h"
#include "show/CRVNEpisodeVideoCell.h"
#include "show/CRVNRunOnMainThread.h"
#include "show/CRVNSagaMovieVideoCell.h"
#include "show/CRVNShowHeroController.h"
#include "show/CRVNShowHeroFrameScrollContainerView.h"
#include "show/CRVNShowHeroView.h"
#include "signin/CRVNAuth.h"
#include "tracking/CRVNErrorTrackData.h"
#include "tracking/CRVNTrackableEventDispatcher.h"
#include "tracking/QMOmnitureTracker.h"
#include "tracking/QMTPageEvent.h"
#include "tracking/QMTelemetryTracker.h"
#include "util/CRVNAlertViewManager.h"
#include "util/CRVNDeviceUtil.h"

#include <algorithm>
#include <chrono>
#include <typeinfo>

namespace {

// Caps the short-form videos on the LATEST tab; the EXTRAS tab takes the whole list.
constexpr size_t kLatestShortFormCount = 3;
constexpr int kLatestSocialCount = 3;
// One more than kLatestVideoRows (5), so the button starts at the first count the LATEST tab
// cannot show in full.
constexpr int kBrowseButtonMinimumCount = 6;
constexpr double kCastControllerHiddenHeight = 0.1;
constexpr const char* kSharingImageName = "Show-HeroSharing";

// The height multiplier of the feed card under a reuse identifier; nothing for rows that are not cards.
std::optional<double> feedCardHeightMultiplier(std::string_view identifier)
{
    // The result separates "a card with multiplier 0.0" from "not a card", so callers must test
    // whether it holds a value, not whether the value is non-zero.
    if (identifier == "kGalleryCell")
        return QMFeedItemTableViewCell::kDefaultHeightMultiplier;
    if (identifier == "kInstagramCell" || identifier == "kTwitterCell")
        return 0.46;
    for (std::string_view card : { "kVideoCell", "kPromoCell", "kButtonCell", "kAboutCell", "kShortformCell", "kGleamwortCell", "kSignInCell" }) {
        if (identifier == card)
            return 0.0;
    }
    return std::nullopt;
}

// The page's content kinds, with what each gives the page.
struct ShowPageKind {
    // Passed on unchanged through brushBarType(); in the table below a promo is the one kind that
    // gives 1.
    int brushBarType = 0;
    std::optional<std::string> listTitle; // nothing: no tab bar
    // Null means the kind brings no browse button text; buildTabView tests this one pointer for
    // both devices, so the phone and tablet texts must be set together.
    const char* phoneButtonText = nullptr;
    const char* tabletButtonText = nullptr;
    bool isAMovie = false;
};

// Maps the content type to one row of settings, in the field order of ShowPageKind. Positional
// initialisation means that a new field in the middle of the struct would shift the values in each
// row here.
ShowPageKind showPageKindOf(const QMContent& content)
{
    switch (content.contentType()) {
    case QMContentType::Promo:
        return { 1, std::nullopt, nullptr, nullptr, false };
    case QMContentType::Collection:
        // The title depends on the collection itself: "MOVIES" for a movies collection, "TITLES"
        // for another one. The button texts stay the same for both.
        return { 0, CRVNShowController::listTabTitleForContent(content), "BROWSE MORE TITLES", "MORE TITLES", false };
    case QMContentType::Movie:
        return { 0, std::string("MOVIES"), "BROWSE MORE MOVIES", "MORE MOVIES", true };
    case QMContentType::Show:
        return { 0, std::string("EPISODES"), "BROWSE MORE EPISODES", "MORE EPISODES", false };
    default:
        // Unknown kinds get the member defaults: bar type 0, no tab bar, no button texts, not a
        // movie.
        return {};
    }
}

// An integer entry of the resume store's answer (a number, or a text holding one); 0 otherwise.
int32_t resumeNumber(const nlohmann::json& info, const char* key)
{
    // A missing key gives 0, the same value loadContent starts the watched season and episode
    // with, so "unknown" and "nothing watched" look alike to callers.
    auto found = info.find(key);
    if (found == info.end())
        return 0;
    if (found->is_number_integer())
        return static_cast<int32_t>(found->get<int64_t>());
    // The cast drops the fraction towards zero, so a stored 3.7 reads as 3.
    if (found->is_number_float())
        return static_cast<int32_t>(found->get<double>());
    if (found->is_string()) {
        try {
            // std::stol reads leading digits and ignores what follows: "12" and "12a" both give
            // 12. A text without leading digits, or one too large for long, throws and ends as 0.
            return static_cast<int32_t>(std::stol(found->get<std::string>()));
        } catch (const std::exception&) {
            return 0; // not a number: as the store's integer reading of a text does
        }
    }
    return 0;
}

template<typename Items>
void appendAll(std::vector<std::shared_ptr<QMContent>>& list, const Items& items)
{
    list.insert(list.end(), items.begin(), items.end());
}

} // namespace

CRVNShowController::CRVNShowController() : CRVNShowController(QMDataMediator::sharedMediator()) {}

CRVNShowController::CRVNShowController(QMDataMediator& store) : m_store(store) {}

// The pending closure holds the page weakly and would do nothing once it is gone; cancelling
// spares the pointless wake-up.
CRVNShowController::~CRVNShowController()
{
    if (m_delayedLoad)
        m_delayedLoad->cancel();
}

// Needs a living shared_ptr owner: called from a constructor or on a stack object,
// shared_from_this throws std::bad_weak_ptr. The static cast restores the page type from the base
// that provides shared_from_this.
std::weak_ptr<CRVNShowController> CRVNShowController::weakSelf()
{
    return std::static_pointer_cast<CRVNShowController>(shared_from_this());
}

std::optional<std::string> CRVNShowController::listTabTitleForContent(const QMContent& content)
{
    switch (content.contentType()) {
    case QMContentType::Show:
        return "EPISODES";
    case QMContentType::Movie:
        return "MOVIES";
    case QMContentType::Collection: {
        // The cast is checked, so an item that reports the collection type without being a
        // QMCollection still gets "TITLES" instead of a null access.
        auto collection = dynamic_cast<const QMCollection*>(&content);
        return collection && collection->is_movies_collection() ? "MOVIES" : "TITLES";
    }
    default:
        return std::nullopt;
    }
}

// MARK: - Building the page

void CRVNShowController::loadContent()
{
    // Drops the ad section left by an earlier page before this page has anything to put in its
    // place; contentDidLoad sets the new value later.
    CRVNFreeWheelAdManager::sharedManager().resetFreeWheelSection();
    m_content = m_store.currentSelectedContent();
    m_updatedContent = false;
    m_updatedMoviesList = false;
    m_currentGleamwortIndex = 1;
    // The prepare functions append to the extras lists instead of replacing them, so without this
    // clearing a second loadContent would show the earlier page's items as well.
    m_videoItems.clear();
    m_seriesData.clear();
    m_moviesCollectionList.clear();
    m_latestExtraItems.clear();
    m_extraItems.clear();
    m_maxSeasonWatched = 0;
    m_maxEpisodeWatched = 0;

    // Must follow the assignment of m_content, whose type picks the tabs, and precede buildViews,
    // which adds m_tabView to the screen.
    buildTabView();
    m_extrasButtonText = isIPadDevice() ? "BROWSE MORE EXTRAS" : "MORE EXTRAS";
    buildViews();
    asynchronouslyLoadFeedsForContent(m_content);

    auto weak = weakSelf();
    auto& center = fnd::NotificationCenter::defaultCenter();
    // Releases the tokens of an earlier call first, so that the page keeps one set of observers
    // however often it is loaded.
    m_signInObservers.clear();
    m_signInObservers.push_back(center.addObserverForName(kAuthIsAuthenticatedNotification, [weak](const fnd::Notification&) {
        if (auto self = weak.lock())
            self->userIsAuthenticated();
    }));
    // A failed sign-in and a logout leave the page in the same signed-out state, so they share a
    // handler.
    for (auto name : { kAuthAuthenticationFailed, kAuthLoggedOut }) {
        m_signInObservers.push_back(center.addObserverForName(name, [weak](const fnd::Notification&) {
            if (auto self = weak.lock())
                self->userIsNotAuthenticated();
        }));
    }
    // The page opens on LATEST. The delayed load has not run yet, so settleTabs starts from this
    // choice and moves away from it when there are no videos.
    m_currentSelectedTabIndex = CRVNShowTab::Latest;
    m_currentSelectedTabTitle = kLatestTitle;
}

void CRVNShowController::buildTabView()
{
    // The bar type and tab bar are reset before the null check, so a page without a selection ends
    // with neither left over from an earlier load.
    m_brushBarType = 0;
    m_tabView.reset();
    if (!m_content)
        return;
    const auto kind = showPageKindOf(*m_content);
    m_brushBarType = kind.brushBarType;
    m_isAMovie = kind.isAMovie;
    if (kind.phoneButtonText)
        m_mainButtonText = isIPadDevice() ? kind.tabletButtonText : kind.phoneButtonText;
    // The order of the titles is the tab index: 0 for LATEST, 1 for the list, 2 for EXTRAS.
    // settleTabs relies on it when it casts the selected tab to a position in the item list.
    if (kind.listTitle) {
        m_tabView = CRVNShowTabView::create({ std::string(kLatestTitle), *kind.listTitle, std::string(kExtrasTitle) });
        m_tabView->setTranslatesAutoresizingMaskIntoConstraints(false);
        m_tabView->setDelegate(weakSelf());
    }
}

// Expects the content view to be set already: the modal and hero controllers receive it here, and
// a later setContentView does not reach them. With no content view the views are still made, but
// not placed on a screen.
void CRVNShowController::buildViews()
{
    m_heroView = CRVNShowHeroView::create(m_content);
    m_heroView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_transparentScrollContainerView = CRVNShowHeroFrameScrollContainerView::create(m_heroView);
    m_transparentScrollContainerView->setBackgroundColor(gfx::Color::clear());
    m_transparentScrollContainerView->setTranslatesAutoresizingMaskIntoConstraints(false);

    // The table starts with an empty frame; size and position come from the constraints of the
    // derived layouts, as with the other views here that switch off the autoresizing translation.
    m_tableView = ui::TableView::create({}, ui::TableViewStyle::Grouped);
    m_tableView->setAccessibilityIdentifier("show-table");
    m_tableView->setBackgroundColor(gfx::Color::clear());
    m_tableView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_tableView->setUserInteractionEnabled(true);
    m_tableView->setAllowsSelection(false);
    m_tableView->setShowsVerticalScrollIndicator(false);
    m_tableView->setBounces(true);
    m_tableView->setScrollEnabled(true);
    m_tableView->setDataSource(weakSelf());
    m_tableView->setDelegate(weakSelf());
    m_tableView->setRowHeight(ui::TableViewAutomaticDimension);
    m_tableView->setEstimatedRowHeight(kEstimatedRowHeight);
    m_tableView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    // Space of 8 points above the first row and 7 below the last, inside the scrolling area.
    m_tableView->setContentInset({ 8, 0, 7, 0 });
    // Each identifier gets the plain cell until its cell class registers itself.
    for (auto identifier : kReuseIdentifiers) {
        // The feed cards stand as the card base, shaped as their own classes will be, until those
        // classes register themselves here.
        if (identifier == QMFeedItemVideoTableViewCell::kReuseIdentifier) {
            m_tableView->registerCellClass<QMFeedItemVideoTableViewCell>(std::string(identifier));
        } else if (identifier == QMFeedItemShortFormTableViewCell::kReuseIdentifier) {
            m_tableView->registerCellClass<QMFeedItemShortFormTableViewCell>(std::string(identifier));
        } else if (identifier == QMFeedItemAboutTableViewCell::kReuseIdentifier) {
            m_tableView->registerCellClass<QMFeedItemAboutTableViewCell>(std::string(identifier));
        } else if (identifier == QMFeedItemButtonTableViewCell::kReuseIdentifier) {
            m_tableView->registerCellClass<QMFeedItemButtonTableViewCell>(std::string(identifier));
        } else if (identifier == QMFeedItemSignInTableViewCell::kReuseIdentifier) {
            m_tableView->registerCellClass<QMFeedItemSignInTableViewCell>(std::string(identifier));
        } else if (identifier == QMFeedItemPromoTableViewCell::kReuseIdentifier) {
            m_tableView->registerCellClass<QMFeedItemPromoTableViewCell>(std::string(identifier));
        } else if (identifier == QMFeedItemGleamwortTableViewCell::kReuseIdentifier) {
            m_tableView->registerCellClass<QMFeedItemGleamwortTableViewCell>(std::string(identifier));
        } else if (identifier == QMFeedItemTwitterTableViewCell::kReuseIdentifier) {
            m_tableView->registerCellClass<QMFeedItemTwitterTableViewCell>(std::string(identifier));
        } else if (identifier == QMFeedItemGalleryTableViewCell::kReuseIdentifier) {
            m_tableView->registerCellClass<QMFeedItemGalleryTableViewCell>(std::string(identifier));
        } else if (identifier == QMFeedItemInstagramTableViewCell::kReuseIdentifier) {
            m_tableView->registerCellClass<QMFeedItemInstagramTableViewCell>(std::string(identifier));
        } else if (auto multiplier = feedCardHeightMultiplier(identifier)) {
            // The multiplier is captured by value because the factory runs later, when the table
            // needs a new cell. Dereferencing it is valid because this branch is entered only when
            // it holds a value.
            m_tableView->registerCellFactory(std::string(identifier), [multiplier](const std::string& reuseIdentifier) {
                return std::make_shared<QMFeedItemTableViewCell>(ui::TableViewCellStyle::Default, reuseIdentifier, *multiplier);
            });
        } else if (identifier == "episodeEpisodeVideoCellID") {
            // The list's video cells register through their shared base, which is given the
            // concrete cell class and the table, instead of through registerCellClass.
            CRVNShowListVideoCell::registerCellOn<CRVNEpisodeVideoCell>(*m_tableView, std::string(identifier));
        } else if (identifier == "sagaMovieVideoCellID") {
            CRVNShowListVideoCell::registerCellOn<CRVNSagaMovieVideoCell>(*m_tableView, std::string(identifier));
        } else {
            m_tableView->registerCellClass<ui::TableViewCell>(std::string(identifier));
        }
    }

    m_tableViewBackgroundView = std::make_shared<ui::View>();
    m_tableViewBackgroundView->setBackgroundColor(gfx::Color::rgb255(237, 237, 239));
    m_tableViewBackgroundView->setAlpha(1);
    m_tableViewBackgroundView->setTranslatesAutoresizingMaskIntoConstraints(false);

    m_miniCastControllerContainer = std::make_shared<ui::View>();
    m_miniCastControllerContainer->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_miniCastControllerContainer->setClipsToBounds(true);
    m_castButton = ChromecastManager::customCastButton();
    m_castButton->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_castButton->setTintColor(gfx::Color::whiteColor());

    m_sharingButton = std::make_shared<ui::Button>();
    m_sharingButton->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Hidden from the start, and nothing in this class's page building shows it again.
    m_sharingButton->setHidden(true);
    m_sharingButton->setImage(gfx::Image::imageNamed(kSharingImageName), ui::ControlStateNormal);
    // The button belongs to the page, so a strong capture in its action would form a cycle and
    // keep both alive.
    auto weak = weakSelf();
    m_sharingButton->addTarget([weak](ui::Control&) {
        if (auto self = weak.lock())
            self->onShareButtonClicked();
    }, ui::ControlEventTouchUpInside);

    m_modalController = CRVNModalController::create(m_contentView);
    m_modalController->setDelegate(weakSelf());

    if (m_contentView) {
        // The order is the stacking order, back to front: the grey background lies lowest and the
        // cast button on top. Moving an entry changes what covers what and which view receives a
        // touch.
        for (const std::shared_ptr<ui::View>& view : std::initializer_list<std::shared_ptr<ui::View>> { m_tableViewBackgroundView,
                 m_heroView, m_transparentScrollContainerView, m_tableView, m_tabView, m_sharingButton,
                 m_miniCastControllerContainer, m_castButton }) {
            // The tab view is null for a promo, an unknown kind or a page without a selection.
            if (view)
                m_contentView->addSubview(view);
        }
    }
    // Created after the views are in place because it takes the content view and the hero view;
    // registering it as a child lets the animatable base class manage it.
    m_showHeroController = std::make_shared<CRVNShowHeroController>(m_contentView, m_heroView);
    manageChildAnimatableController(m_showHeroController);
}

// MARK: - Loading

void CRVNShowController::asynchronouslyLoadFeedsForContent(const std::shared_ptr<QMContent>& content)
{
    // A repeated call replaces the waiting load, so two quick calls do not lead to two requests.
    if (m_delayedLoad)
        m_delayedLoad->cancel();
    auto weak = weakSelf();
    // The constant is in seconds as a double; the cast turns 0.7 into the queue's own duration
    // unit.
    const auto delay = std::chrono::duration_cast<fnd::Duration>(std::chrono::duration<double>(kFeedLoadDelay));
    m_delayedLoad = fnd::WorkQueue::defaultPriority().asyncAfter(delay, [weak, content] {
        // The wait ends on a worker, so the page is checked and used only after this hop to the
        // main queue. m_backButtonClicked is read there, after the delay, so leaving during the
        // 0.7 s prevents the request.
        fnd::RunLoop::main().post([weak, content] {
            auto self = weak.lock();
            if (!self || self->m_backButtonClicked || !content)
                return;
            self->loadFeedsWithContent(content);
        });
    });
}

void CRVNShowController::loadFeedsWithContent(const std::shared_ptr<QMContent>& content)
{
    // Taken before the request is sent, and taken anew on each Retry, so the load time covers the
    // successful attempt and not the failed ones before it.
    const auto start = fnd::RunLoop::main().now();
    auto weak = weakSelf();
    // The success holds the page until it has run; the failure only reaches a page still there.
    m_store.requestContentWithContent(content)
        .then([self = weakSelf().lock(), start](const std::shared_ptr<QMContent>& result) {
            self->contentDidLoad(result, start);
        })
        .catchError([weak, content](const fnd::Error& error) {
            if (auto self = weak.lock())
                self->contentDidFail(error, content);
        });
}

void CRVNShowController::contentDidLoad(const std::shared_ptr<QMContent>& result, fnd::TimePoint start)
{
    // Measured first, so that the time excludes the work of building the lists; the value is kept
    // in seconds.
    m_dataLoadTime = std::chrono::duration<double>(fnd::RunLoop::main().now() - start).count();
    if (!result)
        return; // not a content item: the page stays in its loading state
    auto show = std::dynamic_pointer_cast<QMShow>(result);
    if (show)
        fnd::logMessage("Show id: " + show->partner_api_id());
    // Replaces the selection with the full item, so later readers of the store's selection, such
    // as the browse screens, get the loaded content.
    m_store.setCurrentSelectedContent(result);
    m_content = result;

    // Computed once and used three times: for the ad value, for the list tab's items and for the
    // choice of tabs.
    const auto visible = visibleVideos(result);
    updateFreeWheelCShowForContent(result, visible);
    m_shouldShowBrowseMoreButton = shouldShowBrowseButtonForContent(result);
    m_videoItems = visible;
    m_updatedContent = true;

    // These steps fill the lists that settleTabs reads; run after it, m_extraItems would be empty
    // and the EXTRAS tab would be removed from a page that has extras.
    prepareSeriesDataWithContent(result);
    prepareLatestExtraItemsWithContent(result);
    prepareExtrasItemsWithContent(result);
    settleTabs(*result, !visible.empty());
    m_hasLockedContent = result->hasLockedContent();
    // Must come before the LATEST news request below, which is narrowed by the season and episode
    // read here.
    if (show)
        askResumeStore(*show);
    if (std::dynamic_pointer_cast<QMMovie>(result))
        updateMoviesList();
    // Reloads once the lists, the tab, the lock state and the watched episode agree, since the
    // table's counts and cells are derived from all of them.
    m_tableView->reloadData();

    if (show) {
        // Each list may hold several news sources, but only the first is started here, because one
        // request of each kind runs at a time. Movies and collections start none at this point.
        auto isSource = [](const std::shared_ptr<QMContent>& item) { return item && item->contentType() == QMContentType::Gleamwort; };
        if (auto found = std::find_if(m_latestExtraItems.begin(), m_latestExtraItems.end(), isSource); found != m_latestExtraItems.end())
            initLatestRequestWithGleamwort(*found);
        if (auto found = std::find_if(m_extraItems.begin(), m_extraItems.end(), isSource); found != m_extraItems.end())
            initExtrasRequestWithGleamwort(*found);
    }

    m_heroView->setContent(result);
    m_heroView->loadWhenSizesAvailable();
    m_heroView->reloadTuneInText();
    // The hook does nothing in this class; the comparison limits the call to the layout whose
    // className() answers exactly this text, so renaming that class silently stops the update.
    if (className() == "CRVNShowControllerTablet")
        setBrushBarTuneInText(result->tuneIn());
    trackPageView(*result);
}

void CRVNShowController::settleTabs(const QMContent& result, bool hasVisibleVideos)
{
    // Holds for a promo or unknown kind, and also for a show or collection whose list came back
    // empty.
    if (!hasVisibleVideos) {
        // Nothing to list: the page shows its extras, without a tab bar.
        m_currentSelectedTabIndex = CRVNShowTab::Extras;
        m_currentSelectedTabTitle = kExtrasTitle;
        hideTabView();
        return;
    }
    // With extras present the three tabs built earlier are right as they stand; without a tab bar
    // there is nothing to reset.
    if (!m_extraItems.empty() || !m_tabView)
        return;
    const auto listTitle = listTabTitleForContent(result).value_or("TITLES");
    auto tabView = m_tabView;
    ui::ViewAnimation::animateWithDuration(kTabResetAnimationDuration,
        [&] { tabView->resetTabItemsWithTitles({ std::string(kLatestTitle), listTitle }); });
    // The reset selected the first tab: keep the shown tab when it is still there, else show the first.
    const auto index = static_cast<int>(m_currentSelectedTabIndex);
    const auto& items = m_tabView->tabItems();
    // After the reset there are two items. A viewer on the list tab has index 1, and 1 < 2 keeps
    // that tab; a viewer on EXTRAS has index 2, which fails the test and leads to LATEST.
    if (items && index < static_cast<int>(items->size())) {
        auto item = (*items)[static_cast<size_t>(index)];
        item->select();
        m_tabView->deselectAllItemsExcept(*item);
        m_currentSelectedTabTitle = item->itemLabel()->text();
    } else {
        showTab(CRVNShowTab::Latest, std::string(kLatestTitle));
    }
}

// Index and title change together before the reload, because the table methods take both to decide
// on sections and rows.
void CRVNShowController::showTab(CRVNShowTab tab, std::string title)
{
    m_currentSelectedTabIndex = tab;
    m_currentSelectedTabTitle = std::move(title);
    m_tableView->reloadData();
}

void CRVNShowController::askResumeStore(const QMShow& show)
{
    // When the store has no object for the show, both numbers keep the 0 set by loadContent.
    if (auto info = CRVNVideoOnDemandResumeDataManager::sharedManager().resumeInfoForShow(&show); info && info->is_object()) {
        m_maxSeasonWatched = resumeNumber(*info, "season");
        m_maxEpisodeWatched = resumeNumber(*info, "episode");
    }
}

void CRVNShowController::trackPageView(const QMContent& result) const
{
    const auto name = QMOmnitureTracker::stringForContent(result.name());
    // The base record serves every kind; a show or movie adds its id and link below, while a
    // collection is reported without either.
    nlohmann::json page { { "page_name", QMTelemetryTracker::pageNameForLandingPageWithName(name) }, { "layout_type", "show" },
        { "module_type", name }, { "module_title", "latest" } };
    if (auto show = dynamic_cast<const QMShow*>(&result)) {
        page["show_id"] = show->partner_api_id();
        page["url"] = QMTelemetryTracker::deeplinkUrlForShowLandingWithId(show->partner_api_id());
    } else if (auto movie = dynamic_cast<const QMMovie*>(&result)) {
        page["content_id"] = movie->partner_api_id();
        page["url"] = QMTelemetryTracker::deeplinkUrlForMovieWithId(movie->partner_api_id());
    }
    // Seconds become milliseconds: a load of 1.25 s is reported as 1250.
    page["data_load_time"] = m_dataLoadTime * 1000.0;
    QMTelemetryTracker::sharedManager().trackPageEventWithCode(QMTPageEventCodePageView, page);
}

// Reports the error to both trackers, then leaves the choice to the viewer: cancelling asks the
// delegate to go back, Retry sends the request again for the same item. Both closures hold the
// page weakly, since the alert may outlast it.
void CRVNShowController::contentDidFail(const fnd::Error& error, const std::shared_ptr<QMContent>& content)
{
    CRVNTrackableEventDispatcher::sharedDispatcher().dispatchNonPlayerErrorEventWithTrackData(
        CRVNErrorTrackData::forScreenError(error, CRVNAppScreen::ShowLanding));
    QMOmnitureTracker::trackOtherError();
    auto weak = weakSelf();
    CRVNAlertViewManager::sharedManager().displayErrorOnCancel(
        [weak] {
            if (auto self = weak.lock()) {
                if (auto delegate = self->delegate())
                    delegate->shouldGoBack();
            }
        },
        [weak, content] {
            if (auto self = weak.lock())
                self->loadFeedsWithContent(content);
        });
}

// MARK: - Derived lists

std::vector<std::shared_ptr<QMContent>> CRVNShowController::visibleVideos(const std::shared_ptr<QMContent>& content)
{
    // A null content fails each cast below and gives an empty list, so callers need no check of
    // their own.
    std::vector<std::shared_ptr<QMContent>> videos;
    if (auto collection = std::dynamic_pointer_cast<QMCollection>(content))
        videos = collection->items();
    else if (std::dynamic_pointer_cast<QMMovie>(content))
        videos.push_back(content);
    else if (auto show = std::dynamic_pointer_cast<QMShow>(content))
        appendAll(videos, show->filteredEpisodesArray());
    return videos;
}

bool CRVNShowController::shouldShowBrowseButtonForContent(const std::shared_ptr<QMContent>& content) const
{
    // Depends on the kind chosen by buildTabView, not on the argument: a movie page gets the
    // button before the content is even looked at, whatever the number of movies.
    if (m_isAMovie)
        return true;
    if (!content)
        return false;
    int64_t count = 0;
    // The static casts rely on the content type matching the class. A show is counted by
    // numberOfEpisodes(), not by the filtered list the page displays. A collection of 6 items gets
    // the button, one of 5 does not.
    if (content->contentType() == QMContentType::Show)
        count = static_cast<const QMShow&>(*content).numberOfEpisodes();
    else if (content->contentType() == QMContentType::Collection)
        count = static_cast<int64_t>(static_cast<const QMCollection&>(*content).items().size());
    return count >= kBrowseButtonMinimumCount;
}

void CRVNShowController::prepareSeriesDataWithContent(const std::shared_ptr<QMContent>& content)
{
    if (content && content->contentType() == QMContentType::Show)
        m_seriesData = static_cast<const QMShow&>(*content).seasons();
}

void CRVNShowController::prepareLatestExtraItemsWithContent(const std::shared_ptr<QMContent>& content)
{
    if (!content)
        return;
    if (auto show = std::dynamic_pointer_cast<QMShow>(content); show && show->shortformVideos()) {
        const auto& shortForms = *show->shortformVideos();
        // Limits the copied range to what exists: 2 short forms give 2, 10 give 3. An end taken
        // from the constant alone would run past a shorter list.
        const auto count = std::min(shortForms.size(), kLatestShortFormCount);
        m_latestExtraItems.insert(m_latestExtraItems.end(), shortForms.begin(), shortForms.begin() + static_cast<std::ptrdiff_t>(count));
    }
    if (content->socialItems().empty())
        return;
    // Reorders the content's own list, not a copy. With the sources at the end, the ordinary items
    // fill the three places first.
    content->moveGleamwortToLast();
    int taken = 0;
    bool addedSource = false;
    for (const auto& item : content->socialItems()) {
        const bool isSource = item && item->contentType() == QMContentType::Gleamwort;
        // Past the limit only news sources get through, hence continue and not break. With four
        // posts and then a source, posts 1 to 3 are added, post 4 is skipped and the source still
        // joins as the last row.
        if (taken >= kLatestSocialCount && !isSource)
            continue;
        ++taken;
        if (isSource) {
            // LATEST gets a new source object with the same settings, while EXTRAS takes the
            // original. The two lists therefore do not share a source, and each tab's request can
            // replace or remove its own.
            auto source = std::make_shared<QMGleamwort>();
            source->setSettings(static_cast<const QMGleamwort&>(*item).settings());
            m_latestExtraItems.push_back(std::move(source));
            addedSource = true;
        } else {
            m_latestExtraItems.push_back(item);
        }
    }
    // A source may bring more items than its row shows, so it is enough by itself; otherwise three
    // social items are needed.
    if (addedSource || content->socialItems().size() > 2)
        m_shouldShowBrowseMoreExtrasButton = true;
}

void CRVNShowController::prepareExtrasItemsWithContent(const std::shared_ptr<QMContent>& content)
{
    if (!content)
        return;
    // Short-form videos come before social items, in the same order as on LATEST but without its
    // limits.
    if (auto show = std::dynamic_pointer_cast<QMShow>(content); show && show->shortformVideos())
        appendAll(m_extraItems, *show->shortformVideos());
    if (content->socialItems().empty())
        return;
    content->moveGleamwortToLast();
    appendAll(m_extraItems, content->socialItems());
}

// MARK: - Ad show value

void CRVNShowController::updateFreeWheelCShowForContent(const std::shared_ptr<QMContent>& content,
    const std::vector<std::shared_ptr<QMContent>>& visibleVideos)
{
    auto show = std::dynamic_pointer_cast<QMShow>(content);
    // Movies and collections have no show value, so the ad manager is told so at once and no
    // request is sent.
    if (!show) {
        CRVNFreeWheelAdManager::sharedManager().setFreeWheelCShowUnavailable(true);
        return;
    }
    if (!visibleVideos.empty()) {
        requestFreewheelCShowForContent(visibleVideos.front());
        return;
    }
    // Reached by a show without visible videos. If it has no short forms either, no request goes
    // out and the ad manager stays as loadContent left it.
    if (show->contentType() == QMContentType::Show) {
        if (show->shortformVideos() && !show->shortformVideos()->empty())
            requestFreewheelCShowForContent(show->shortformVideos()->front());
        return;
    }
    CRVNFreeWheelAdManager::sharedManager().setFreeWheelCShowUnavailable(true);
}

void CRVNShowController::requestFreewheelCShowForContent(const std::shared_ptr<QMContent>& content)
{
    // Null content gives no id, and an item that cannot be played gives an empty one; both count
    // as unavailable below.
    const std::optional<std::string> videoId = content ? std::optional<std::string>(videoIdForItem(*content)) : std::nullopt;
    auto& adManager = CRVNFreeWheelAdManager::sharedManager();
    // Clears the earlier value before the request goes out, so it cannot stand in for this content
    // while the answer is pending.
    adManager.resetFreeWheelSection();
    if (!videoId || videoId->empty()) {
        adManager.setFreeWheelCShowUnavailable(true);
        return;
    }
    auto weak = weakSelf();
    CRVNWatchService::sharedService().requestVideoInfoForVideoId(videoId,
        [weak](const nlohmann::json& info) {
            // The page itself is not used, only its existence tested: the ad manager is shared,
            // and a late answer for a closed page must not overwrite the value of the page now
            // open.
            if (!weak.expired())
                CRVNFreeWheelAdManager::sharedManager().setFreeWheelCShowFromVideoInfo(info);
        },
        [weak](const fnd::Error&) {
            if (!weak.expired())
                CRVNFreeWheelAdManager::sharedManager().setFreeWheelCShowUnavailable(true);
        });
}

// MARK: - Cast mini-controller

void CRVNShowController::addSubviewToCastControllerContainer(const std::shared_ptr<ui::View>& view)
{
    if (!view || !m_miniCastControllerContainer)
        return;
    // The frame gives the view the slot's present size at once; the two constraint sets then pin
    // it to all four edges, so it follows when the slot's height changes.
    view->setFrame(m_miniCastControllerContainer->bounds());
    m_miniCastControllerContainer->addSubview(view);
    const ui::LayoutConstraint::ViewMap views { { "castController", view } };
    m_miniCastControllerContainer->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("H:|[castController]|", 0, {}, views));
    m_miniCastControllerContainer->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("V:|[castController]|", 0, {}, views));
    m_miniCastControllerContainer->layoutIfNeeded();
}

void CRVNShowController::updateCastControllerShouldAppear(bool shouldAppear, double minimumHeight)
{
    // The constraint comes from the derived layouts and may not be set; then just the fade takes
    // place. For a minimum height of 60, showing sets 60 and hiding sets 0.1.
    if (m_miniCastControllerHeightConstraint)
        m_miniCastControllerHeightConstraint->setConstant(shouldAppear ? minimumHeight : kCastControllerHiddenHeight);
    auto contentView = m_contentView;
    auto container = m_miniCastControllerContainer;
    // The new constant takes effect in the layout pass, so calling layoutIfNeeded inside the block
    // is what animates the height. The views are captured by value, which keeps them alive for the
    // block.
    ui::ViewAnimation::animateWithDuration(kCastControllerAnimationDuration, [contentView, container, shouldAppear] {
        if (contentView)
            contentView->layoutIfNeeded();
        if (container)
            container->setAlpha(shouldAppear ? 1 : 0);
    });
}

// MARK: - Sign-in

CRVNShowController::SignInService CRVNShowController::SignInService::shared()
{
    SignInService signIn;
    // Each entry looks up the shared service when it is called, not when the table is made, and a
    // page given its own table through setSignIn does not reach the shared one by these paths.
    signIn.getAuthenticationStatus = [](CRVNAuth::StatusCallback callback) { CRVNAuth::sharedAuth().getAuthenticationStatus(std::move(callback)); };
    signIn.authenticateUsingBlock = [](CRVNAuth::AuthCallback callback) { CRVNAuth::sharedAuth().authenticateUsingBlock(std::move(callback)); };
    signIn.getSelectedProviderUsingBlock = [](CRVNAuth::SelectedProviderCallback callback) {
        CRVNAuth::sharedAuth().getSelectedProviderUsingBlock(std::move(callback));
    };
    signIn.setAuthenticationAttemptSource = [](std::string source) { CRVNAuth::sharedAuth().setAuthenticationAttemptSource(std::move(source)); };
    signIn.cableProviderDistributor = [] { return CRVNAuth::sharedAuth().cableProviderDistributor(); };
    signIn.setLogout = [] { CRVNAuth::sharedAuth().setLogout(); };
    return signIn;
}

void CRVNShowController::onMainThread(std::function<void()> work) { runOnMainThread(std::move(work)); }

void CRVNShowController::verifyIfUserIsAuthenticated()
{
    // The answer keeps the page until it arrives.
    auto self = std::static_pointer_cast<CRVNShowController>(shared_from_this());
    m_signIn.getAuthenticationStatus([self](CRVNAuthStatus status) {
        // The status may arrive on any thread, while the handlers refresh table rows, so the
        // decision is moved to the main thread.
        onMainThread([self, status] {
            if (status == CRVNAuthStatus::Authenticated)
                self->userIsAuthenticated();
            else
                self->userIsNotAuthenticated();
        });
    });
}

void CRVNShowController::didClickOnSignIn()
{
    // Set before the sign-in starts, so the attempt already carries its source when the service
    // begins.
    m_signIn.setAuthenticationAttemptSource(std::string(kSignInAttemptSource));
    auto weak = weakSelf();
    // Held weakly because a sign-in can last as long as the viewer takes. The inner closure copies
    // the info, since the reference may end with the callback while the work still waits for the
    // main thread.
    m_signIn.authenticateUsingBlock([weak](CRVNAuthStatus status, const std::optional<nlohmann::json>& info) {
        onMainThread([weak, status, info] {
            if (auto self = weak.lock())
                self->relaySignInStepToDelegate(status, info);
        });
    });
}

void CRVNShowController::relaySignInStepToDelegate(CRVNAuthStatus status, const std::optional<nlohmann::json>& info) const
{
    // Returns a pointer into info, or null when there is no info, it is not an object or the key
    // is missing. The pointer is valid while info lives, which covers the immediate use below.
    const auto entry = [&info](const char* key) -> const nlohmann::json* {
        if (!info || !info->is_object())
            return nullptr;
        const auto found = info->find(key);
        return found == info->end() ? nullptr : &*found;
    };
    using Operation = CRVNShowControllerDelegate::Operation;
    if (status == CRVNAuthStatus::DisplayProvidersNeeded) {
        std::vector<nlohmann::json> providers;
        // A missing or malformed list does not stop the step: the delegate is still called, with
        // an empty vector.
        if (const auto* list = entry("providers"); list && list->is_array()) {
            for (const auto& record : *list) {
                // A record that is not an object gets its own end(), so the test below rejects it
                // without a lookup. From {"identifier": "a"}, {"identifier": 5} and "b", only the
                // first is passed on.
                const auto identifier = record.is_object() ? record.find("identifier") : record.end();
                if (identifier != record.end() && identifier->is_string())
                    providers.push_back(record); // others are not providers
            }
        }
        sendToDelegate(Operation::displayProviders, [&](CRVNShowControllerDelegate& host) { host.displayProviders(providers); });
    } else if (status == CRVNAuthStatus::NavigateToURLNeeded) {
        const auto* url = entry("url");
        // Unlike the provider list, a missing or non-text address ends the step here, because
        // there is no page to open without it.
        if (url && url->is_string())
            sendToDelegate(Operation::navigateToURL, [&](CRVNShowControllerDelegate& host) { host.navigateToURL(url->get<std::string>()); });
    }
}

void CRVNShowController::didClickOnResumeWatching()
{
    // Goes through sendToDelegate, so nothing happens when the delegate is gone or does not answer
    // this operation.
    sendToDelegate(CRVNShowControllerDelegate::Operation::didClickOnResumeWatching,
        [](CRVNShowControllerDelegate& host) { host.didClickOnResumeWatching(); });
}
