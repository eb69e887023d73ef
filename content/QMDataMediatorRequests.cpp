// The content-server requests of the content store.
#include "content/QMDataMediator.h"

#include "content/CRVNRequestPath.h"
#include "content/CRVNScheduleModel.h"
#include "content/CRVNScheduleParser.h"
#include "content/CRVNScheduleShowItem.h"
#include "content/CRVNScheduleVideoItem.h"
#include "content/CRVNScheduleVideoItemViewModel.h"
#include "content/CRVNDataAccessManager.h"
#include "content/CRVNVideoOnDemandResumeDataManager.h"
#include "content/CRVNWatchService.h"
#include "config/CRVNEnvironmentFeatureManagement.h"
#include "content/QMAppFeeds.h"
#include "content/QMCollection.h"
#include "content/QMEpisode.h"
#include "content/QMFeed.h"
#include "content/QMMenu.h"
#include "content/QMMenuCategory.h"
#include "content/QMMovie.h"
#include "content/QMParser.h"
#include "content/QMShow.h"
#include "content/QMVideo.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/HttpSession.h"
#include "signin/CRVNAuth.h"
#include "signin/CRVNDistributorsDistributorItem.h"
#include "signin/CRVNDistributorsModel.h"
#include "signin/CRVNDistributorsThumbnails.h"
#include "util/CRVNDownloadManager.h"
#include "tracking/QMOmnitureTracker.h"
#include "tracking/QMTErrorEvent.h"
#include "tracking/QMTRequestReport.h"
#include "tracking/QMTelemetryTracker.h"

#include <unordered_map>
#include <utility>
#include <variant>


namespace {

// The reports of the content server's requests: service type, section, error kinds of a failed
// request and of a reply in the wrong form, and whether a success hands in a speed sample.
const QMTRequestReport& feedReport()
{
    // A function-local static is built on the first call and lives until the program ends.
    // QMDataMediator::get keeps a plain pointer to the report across the asynchronous request, so
    // a report passed to it must have that kind of lifetime, not be a temporary.
    static const QMTRequestReport report("contents", "0200", QMTErrorEventCodeApiError, QMTErrorEventCodePageError, true);
    return report;
}
const QMTRequestReport& menuReport()
{
    static const QMTRequestReport report("contents", "0310", QMTErrorEventCodeApiError, QMTErrorEventCodePageError, true);
    return report;
}
// A search index in another form is no error: it yields an empty catalogue.
const QMTRequestReport& searchIndexReport()
{
    static const QMTRequestReport report("contents", "0200", QMTErrorEventCodeApiError, std::nullopt, true);
    return report;
}
// Single shows, collections and content items.
const QMTRequestReport& itemReport()
{
    static const QMTRequestReport report("contents", "000", QMTErrorEventCodeApiError, QMTErrorEventCodePageError, true);
    return report;
}
// No error kind is given for a reply in the wrong form, because requestShortFormForShow turns such
// a reply into an empty list instead of an error.
const QMTRequestReport& shortFormReport()
{
    static const QMTRequestReport report("contents", "000", QMTErrorEventCodeApiError, std::nullopt, true);
    return report;
}
// Used by requestFeedPlacement; unlike the other reports here, its successes hand in no speed
// sample.
const QMTRequestReport& feedListReport()
{
    static const QMTRequestReport report("contents", "0200", QMTErrorEventCodeApiError, QMTErrorEventCodePageError, false);
    return report;
}

constexpr std::string_view kSearchIndexPath = "api/search-index.json";
constexpr std::string_view kFeedListPath = "/api/feeds";
constexpr std::string_view kResumeWatchingLabel = "Resume Watching";
constexpr std::string_view kResumeWatchingLinkType = "ResumeWatching";
// The thumbnail type of a provider's logo in the provider picker.
constexpr int64_t kSelectorLogoType = 1;

// The code is 1 for every error made here, so callers can tell these errors apart only by domain
// and description.
fnd::Error mediatorError(std::string_view domain, std::string_view description)
{
    return fnd::Error::withDescription(domain, 1, description);
}

// A missing text and an empty one count as the same, so callers can turn both away before any
// request is sent.
bool isAbsent(const std::optional<std::string>& text)
{
    return !text || text->empty();
}

} // namespace

// MARK: - Sending

void QMDataMediator::get(const std::shared_ptr<net::HttpSession>& session, const std::string& path,
    const QMTRequestReport& report, std::function<void(const net::HttpReply&)> done)
{
    // The session can answer after the mediator is destroyed. The weak pointer expires together
    // with m_alive, and the completion tests it before it touches this.
    std::weak_ptr<bool> alive = m_alive;
    const QMTRequestReport* reportOfRequest = &report;
    // The completion holds the session, so a client made for one request lives as long as it.
    session->get(path, nullptr, [this, alive, session, reportOfRequest, done = std::move(done)](net::HttpReply reply) {
        if (alive.expired())
            return;
        if (reply.ok())
            reportOfRequest->reportSuccess(reply, QMTelemetryTracker::sharedManager(), *this);
        else
            reportOfRequest->reportFailure(reply);
        // Runs after the report, and only while the mediator still exists. Completions passed to
        // get can therefore use this without a check of their own, but they aren't called at all
        // once the mediator is gone.
        done(reply);
    });
}

// Sends the request through get and settles the promise in one of three ways: a failed request
// rejects with its error, a reply that is no fitting dictionary rejects as an invalid response,
// and anything else resolves with what onDictionary builds. So onDictionary can rely on getting a
// JSON object.
template<typename Model>
fnd::Promise<Model> QMDataMediator::requestDictionary(const std::shared_ptr<net::HttpSession>& session,
    const std::string& path, const QMTRequestReport& report, std::function<Model(const nlohmann::json&)> onDictionary,
    bool rebuildsError)
{
    auto pending = fnd::Promise<Model>::pending();
    auto resolver = pending.second;
    const QMTRequestReport* reportOfRequest = &report;
    get(session, path, report, [resolver, reportOfRequest, onDictionary = std::move(onDictionary), rebuildsError](const net::HttpReply& reply) {
        if (!reply.ok()) {
            resolver.reject(rebuildsError ? QMTRequestReport::rebuiltError(*reply.error, reply) : *reply.error);
            return;
        }
        // A reply whose own identifiers are megabytes long is malformed like one that is no dictionary
        // (the parser logs which identifier).
        if (!reply.value.is_object() || !QMParser::identifiersFit(reply.value)) {
            // The transfer itself succeeded, so get has already reported a success for this reply;
            // the wrong form is reported in addition to it.
            reportOfRequest->reportWrongForm(reply);
            resolver.reject(mediatorError(kInvalidResponseErrorDomain, kInvalidResponseDescription));
            return;
        }
        resolver.resolve(onDictionary(reply.value));
    });
    return pending.first;
}

// Builds the full address of one item. With collection "shows", id "42" and suffix "shortform",
// the host is followed by /api/shows/42/shortform; without a suffix it ends at /api/shows/42. If
// no host is set, only the path is left.
std::string QMDataMediator::itemURL(std::string_view collection, const std::string& id, std::string_view suffix) const
{
    // The host is given with or without its final "/"; the path gets exactly one.
    std::string url = m_herokuApiURL.value_or(std::string());
    if (!url.empty() && url.back() == '/')
        url.pop_back();
    url += "/api/";
    url += collection;
    url += '/';
    // Only the id is encoded, since it comes from outside; the collection and suffix are put in as
    // they are, so callers must pass text that already fits a path.
    url += CRVNRequestPath::encodedValue(id);
    if (!suffix.empty()) {
        url += '/';
        url += suffix;
    }
    return url;
}

// MARK: - Launch load

fnd::Promise<QMDataMediator::LaunchData> QMDataMediator::requestData()
{
    using Part = std::variant<std::shared_ptr<QMFeed>, std::shared_ptr<QMMenu>, std::optional<nlohmann::json>>;
    // The three results have different types, and each is wrapped in the variant so that one
    // vector can hold them. The order of the pushes is a contract with the std::get calls below:
    // feed at 0, menu at 1, location at 2. Changing one side alone makes std::get throw
    // std::bad_variant_access.
    std::vector<fnd::Promise<Part>> parts;
    parts.push_back(requestFeaturedContent().then([](const std::shared_ptr<QMFeed>& feed) { return Part(feed); }));
    parts.push_back(requestMenu().then([](const std::shared_ptr<QMMenu>& menu) { return Part(menu); }));
    parts.push_back(requestGeolocationInfoOnStartup().then([](const std::optional<nlohmann::json>& info) { return Part(info); }));
    // The search index loads beside the three; nobody waits for it.
    requestAllContent();
    return fnd::all(std::move(parts)).then([](const std::vector<Part>& values) {
        return LaunchData { std::get<0>(values[0]), std::get<1>(values[1]), std::get<2>(values[2]) };
    });
}

fnd::Promise<std::optional<nlohmann::json>> QMDataMediator::requestGeolocationInfoOnStartup()
{
    // This promise is only ever resolved here, with an empty optional when there is no location
    // info, so a missing location doesn't reject the launch load.
    auto pending = fnd::Promise<std::optional<nlohmann::json>>::pending();
    auto resolver = pending.second;
    CRVNWatchService::sharedService().requestGeoLocationAuthorizationOnCompletion([resolver](const std::optional<nlohmann::json>& info) {
        // Resolving before the provider request starts keeps the launch load from waiting for the
        // provider list.
        resolver.resolve(info);
        // The provider list goes out once the reply is in, so that the viewer's internet provider
        // travels with it; its failure is reported by the request itself.
        CRVNWatchService::sharedService().requestDistributorsInformation().then([](const std::shared_ptr<CRVNDistributorsModel>& model) {
            if (!model)
                return;
            auto& auth = CRVNAuth::sharedAuth();
            auth.setDistributorsModel(model);
            // Keeps the order of the full list and skips null entries, so the loops over it can
            // dereference each provider without a check.
            CRVNDistributorsModel::Items topTier;
            for (const auto& distributor : model->distributor()) {
                if (distributor && distributor->isTier0())
                    topTier.push_back(distributor);
            }
            // The service keeps a copy of its own; the top providers go to that copy.
            auth.distributorsModel()->setTier0Distributors(topTier);
            // The picker's logos of the top providers are fetched ahead of time.
            for (const auto& distributor : topTier) {
                if (const auto& thumbnails = distributor->thumbnails()) {
                    if (auto logo = thumbnails->thumbnailURLWithType(kSelectorLogoType))
                        CRVNDownloadManager::sharedDownloadManager().downloadURL(logo);
                }
            }
        });
    });
    return pending.first;
}

// MARK: - Featured feed and menu

fnd::Promise<std::shared_ptr<QMFeed>> QMDataMediator::requestFeaturedContent()
{
    // The continuation may run after the mediator is gone. The caller still gets the feed then;
    // only storing it in m_featuredModel is skipped.
    std::weak_ptr<bool> alive = m_alive;
    return requestFeedDataWithEndpoint(std::string(featuredFeedEndpoint))
        .then([this, alive](const std::shared_ptr<QMFeed>& feed) -> fnd::Result<std::shared_ptr<QMFeed>> {
            // Returning an error from the continuation rejects the promise, so whoever receives a
            // resolved feed never gets null. requestMenu keeps the same rule for the menu.
            if (!feed)
                return mediatorError(kCustomErrorDomain, "Featured Feed was Null");
            if (!alive.expired())
                m_featuredModel = feed;
            return feed;
        });
}

fnd::Promise<std::shared_ptr<QMMenu>> QMDataMediator::requestMenu()
{
    // As in requestFeaturedContent, only the store into m_menuModel depends on the mediator being
    // alive. The stored menu and the one handed to the caller are the same object.
    std::weak_ptr<bool> alive = m_alive;
    return requestMenuWithEndpoint(std::string(menuEndpoint))
        .then([this, alive](const std::shared_ptr<QMMenu>& menu) -> fnd::Result<std::shared_ptr<QMMenu>> {
            if (!menu)
                return mediatorError(kCustomErrorDomain, "Menu Feed was Null");
            if (!alive.expired())
                m_menuModel = menu;
            return menu;
        });
}

// MARK: - Feeds and menu

fnd::Promise<std::shared_ptr<QMFeed>> QMDataMediator::requestFeedDataWithEndpoint(const std::optional<std::string>& endpoint)
{
    if (isAbsent(endpoint))
        return fnd::Promise<std::shared_ptr<QMFeed>>::rejected(mediatorError(kNoEndpointErrorDomain, kInvalidEndpointDescription));
    return requestDictionary<std::shared_ptr<QMFeed>>(m_QMAPIRequestManager, *endpoint, feedReport(),
        [](const nlohmann::json& reply) { return std::make_shared<QMFeed>(reply); });
}

fnd::Promise<std::shared_ptr<QMMenu>> QMDataMediator::requestMenuWithEndpoint(const std::optional<std::string>& endpoint)
{
    if (isAbsent(endpoint))
        return fnd::Promise<std::shared_ptr<QMMenu>>::rejected(mediatorError(kNoEndpointErrorDomain, kInvalidEndpointDescription));
    // A reply in another form leaves the telemetry status alone: disabling telemetry would delete
    // every queued event over one bad reply.
    bool resumeWatchingMenu = m_features->resumeWatchingMenu();
    // The feature flag is read when the request is sent and captured by value, so a change of the
    // flag while the request is under way doesn't affect this menu.
    return requestDictionary<std::shared_ptr<QMMenu>>(m_QMAPIRequestManager, *endpoint, menuReport(),
        [resumeWatchingMenu](const nlohmann::json& reply) {
            bool telemetryOn = QMParser::booleanConsistencyCheck(QMParser::valueForKey(reply, "has_telemetry_events"));
            // Reached only for a well-formed dictionary, so each good menu reply sets the
            // telemetry status anew, while a failed or malformed one keeps the previous status.
            QMTelemetryTracker::sharedManager().setTelemetryStatus(telemetryOn ? QMTelemetryStatusEnabled : QMTelemetryStatusDisabled);
            auto menu = std::make_shared<QMMenu>(reply);
            if (resumeWatchingMenu) {
                auto& categories = menu->menuCategories();
                // The entry goes in front of the server's categories, before the menu is handed
                // out. Every reply builds a new QMMenu, so repeated requests don't pile up
                // entries.
                categories.insert(categories.begin(),
                    std::make_shared<QMMenuCategory>(std::string(kResumeWatchingLabel), std::string(kResumeWatchingLinkType)));
            }
            return menu;
        });
}

fnd::Promise<std::shared_ptr<QMAppFeeds>> QMDataMediator::requestFeedPlacement()
{
    // Asks for the rebuilt error, so a failed request rejects with what
    // QMTRequestReport::rebuiltError makes of the error and the reply, not with the session's own
    // error.
    return requestDictionary<std::shared_ptr<QMAppFeeds>>(m_QMAPIRequestManager, std::string(kFeedListPath), feedListReport(),
        [](const nlohmann::json& reply) { return std::make_shared<QMAppFeeds>(reply); }, /*rebuildsError=*/true);
}

// MARK: - Search index

QMDataMediator::Catalogue QMDataMediator::catalogueFromSearchIndex(const nlohmann::json& reply)
{
    // Fills two lists in one pass. allContent holds each show followed by its episodes and
    // short-form videos, then the movies; moviesAndShows holds only the shows and movies. One show
    // with two episodes and one short-form video plus one movie gives five entries in the first
    // list and two in the second.
    Catalogue catalogue;
    if (QMParser::hasKey(reply, "shows")) {
        for (const auto& show : QMParser::parseShowsFromArray(QMParser::valueForKey(reply, "shows"))) {
            catalogue.allContent.push_back(show);
            catalogue.moviesAndShows.push_back(show);
            for (const auto& video : show->filteredEpisodesArray()) {
                // The show lists its episodes as plain videos. Each is wrapped in a QMEpisode that
                // also points to its show, so an entry found in the catalogue leads back to it.
                auto episode = std::make_shared<QMEpisode>();
                episode->setShow(show);
                episode->setVideo(video);
                catalogue.allContent.push_back(std::move(episode));
            }
            if (const auto& shortform = show->shortformVideos())
                catalogue.allContent.insert(catalogue.allContent.end(), shortform->begin(), shortform->end());
        }
    }
    if (QMParser::hasKey(reply, "movies")) {
        // The nested braces make a JSON object with the single key api_endpoint. It is built once,
        // but each movie gets a QMCollection of its own from it.
        const nlohmann::json moviesCollection { { "api_endpoint", kMoviesCollectionEndpoint } };
        for (const auto& movie : QMParser::parseMoviesFromArray(QMParser::valueForKey(reply, "movies"))) {
            // Requesting this collection's content later loads the movies collection.
            movie->setMoviesCollection(std::make_shared<QMCollection>(moviesCollection));
            catalogue.allContent.push_back(movie);
            catalogue.moviesAndShows.push_back(movie);
        }
    }
    return catalogue;
}

fnd::Promise<std::vector<std::shared_ptr<QMContent>>> QMDataMediator::requestAllContent()
{
    auto pending = fnd::Promise<std::vector<std::shared_ptr<QMContent>>>::pending();
    auto resolver = pending.second;
    get(m_QMAPIRequestManager, std::string(kSearchIndexPath), searchIndexReport(), [this, resolver](const net::HttpReply& reply) {
        if (!reply.ok()) {
            // A failure leaves the stored arrays, the reply flag and a waiting deep link as they
            // were, and posts no notification.
            resolver.reject(*reply.error);
            return;
        }
        std::vector<std::shared_ptr<QMContent>> catalogue;
        // A reply that is no dictionary skips this block: the stored arrays keep their earlier
        // content, yet the steps below still run and the promise resolves with an empty list.
        if (reply.value.is_object()) {
            auto lists = catalogueFromSearchIndex(reply.value);
            // The copy for the caller must be taken before the next line moves the list into the
            // mediator.
            catalogue = lists.allContent;
            setAllContentArray(std::move(lists.allContent));
            setMoviesAndShowsArray(std::move(lists.moviesAndShows));
            if (m_features->resumeWatchingMenu()) {
                // The resume list is updated before the menu reload is announced, so observers
                // that react to the notification find the new list.
                CRVNVideoOnDemandResumeDataManager::sharedManager().updateResumeWatchingVideosArray();
                fnd::NotificationCenter::defaultCenter().postNotificationName(kReloadMenuNotification);
            }
        }
        // The launch deep link is reported once, with the catalogue its report looks up in place.
        m_hasSearchIndexReply = true;
        reportPendingDeeplink();
        cleanupRecentSearches();
        fnd::NotificationCenter::defaultCenter().postNotificationName(kSearchableContentReceivedNotification);
        resolver.resolve(std::move(catalogue));
    });
    return pending.first;
}

// The link and the search index can arrive in either order. A link that comes first waits in
// m_deeplinkToTrack until requestAllContent has its reply; one that comes later is reported at
// once. A second link set while the first still waits replaces it.
void QMDataMediator::setPendingDeeplinkEventTrack(std::string url)
{
    m_deeplinkToTrack = std::move(url);
    if (m_hasSearchIndexReply)
        reportPendingDeeplink();
}

void QMDataMediator::reportPendingDeeplink()
{
    // The exchange empties the member before tracking starts, so a link is reported once even
    // though this runs from two places, and a call with nothing waiting does nothing.
    if (auto deeplink = std::exchange(m_deeplinkToTrack, std::nullopt))
        QMOmnitureTracker::trackAppLaunchDeeplink(*deeplink);
}

// MARK: - Shows, collections and content items

fnd::Promise<std::shared_ptr<QMShow>> QMDataMediator::requestShowWithId(const std::optional<std::string>& showId)
{
    if (isAbsent(showId))
        return fnd::Promise<std::shared_ptr<QMShow>>::rejected(mediatorError(kNoEndpointErrorDomain, kInvalidIdDescription));
    // The request gets a client of its own, which no member holds; the completion in get keeps it
    // alive until the reply is in.
    return requestDictionary<std::shared_ptr<QMShow>>(makeRequestManager(std::nullopt), itemURL("shows", *showId), itemReport(),
        [](const nlohmann::json& reply) { return std::make_shared<QMShow>(reply); });
}

fnd::Promise<std::shared_ptr<QMCollection>> QMDataMediator::requestCollectionWithId(const std::optional<std::string>& collectionId)
{
    if (isAbsent(collectionId))
        return fnd::Promise<std::shared_ptr<QMCollection>>::rejected(mediatorError(kNoEndpointErrorDomain, kInvalidIdDescription));
    return requestDictionary<std::shared_ptr<QMCollection>>(makeRequestManager(std::nullopt), itemURL("collections", *collectionId),
        itemReport(), [](const nlohmann::json& reply) { return std::make_shared<QMCollection>(reply); });
}

fnd::Promise<std::shared_ptr<QMContent>> QMDataMediator::requestContentWithContent(const std::shared_ptr<const QMContent>& content)
{
    // An item without an endpoint is rejected before anything is sent, as a null item is.
    if (!content || content->api_endpoint().empty())
        return fnd::Promise<std::shared_ptr<QMContent>>::rejected(mediatorError(kNoEndpointErrorDomain, kInvalidEndpointDescription));
    // The class is chosen by the type the item has now, whatever happens to it meanwhile.
    QMContentType type = content->contentType();
    return requestDictionary<std::shared_ptr<QMContent>>(m_QMAPIRequestManager, content->api_endpoint(), itemReport(),
        [type](const nlohmann::json& reply) -> std::shared_ptr<QMContent> {
            switch (type) {
            case QMContentType::Show:
                return std::make_shared<QMShow>(reply);
            case QMContentType::Movie:
                return std::make_shared<QMMovie>(reply);
            case QMContentType::Collection:
                return std::make_shared<QMCollection>(reply);
            // Types without a case of their own come back as plain QMContent, so callers can't
            // cast such a result to a more specific class.
            default:
                return std::make_shared<QMContent>(reply);
            }
        });
}

fnd::Promise<std::vector<std::shared_ptr<QMVideo>>> QMDataMediator::requestShortFormForShow(const std::optional<std::string>& showId)
{
    using Videos = std::vector<std::shared_ptr<QMVideo>>;
    // Unlike the show and collection requests, a missing id is no error here: the caller gets an
    // empty list and no request goes out.
    if (isAbsent(showId))
        return fnd::Promise<Videos>::resolved(Videos {});
    auto pending = fnd::Promise<Videos>::pending();
    auto resolver = pending.second;
    get(makeRequestManager(std::nullopt), itemURL("shows", *showId, "shortform"), shortFormReport(), [resolver](const net::HttpReply& reply) {
        const auto& videos = QMParser::valueForKey(reply.value, "videos");
        // A failed request, a missing "videos" key and a value that is no array all resolve to an
        // empty list. This method never rejects, so callers can't tell a failure from a show
        // without short-form videos.
        resolver.resolve(reply.ok() && videos.is_array() ? QMParser::parseVideosFromArray(videos) : Videos {});
    });
    return pending.first;
}

// MARK: - Schedule

fnd::Promise<std::vector<std::shared_ptr<CRVNScheduleVideoItemViewModel>>> QMDataMediator::requestScheduleForCurrentDayWithTimeZone(
    std::string_view timeZone)
{
    // This request goes through m_dataAccessManager instead of get, so the check for a destroyed
    // mediator has to be made here. If it is gone, the caller receives no rows.
    std::weak_ptr<bool> alive = m_alive;
    return m_dataAccessManager->requestScheduleForCurrentDayWithTimeZone(timeZone).then([this, alive](const nlohmann::json& reply) {
        std::vector<std::shared_ptr<CRVNScheduleVideoItemViewModel>> rows;
        if (alive.expired())
            return rows;
        auto schedule = m_scheduleModelParser->parseSchedule(reply);
        // Each reply replaces the stored schedule, and one that can't be parsed empties it.
        m_scheduleModel = schedule ? schedule->video() : std::vector<std::shared_ptr<CRVNScheduleVideoItem>> {};
        // A later show or movie with the same partner id replaces an earlier one.
        std::unordered_map<std::string, std::shared_ptr<QMContent>> contentById;
        // Uses the shows and movies stored at the time the schedule arrives. While that array is
        // empty, for example before the search index is in, the rows are still built but carry no
        // content.
        for (const auto& item : m_moviesAndShowsArray) {
            std::string partnerId;
            if (auto show = std::dynamic_pointer_cast<QMShow>(item))
                partnerId = show->partner_api_id();
            else if (auto movie = std::dynamic_pointer_cast<QMMovie>(item))
                partnerId = movie->partner_api_id();
            // Items without a partner id are left out; otherwise they would share the empty key
            // and match a schedule entry whose id is empty.
            if (!partnerId.empty())
                contentById[partnerId] = item;
        }
        rows.reserve(m_scheduleModel.size());
        for (const auto& entry : m_scheduleModel) {
            std::shared_ptr<QMContent> content;
            if (entry && entry->show() && entry->show()->_id()) {
                auto found = contentById.find(*entry->show()->_id());
                if (found != contentById.end())
                    content = found->second;
            }
            // One row is made per entry, in schedule order, even for a null entry or one without a
            // match. Three entries of which one is found in the map give three rows, two of them
            // with null content, so row positions match those in m_scheduleModel.
            rows.push_back(std::make_shared<CRVNScheduleVideoItemViewModel>(entry, content));
        }
        return rows;
    });
}
