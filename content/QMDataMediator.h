// The application-wide content store and the client of the channel's content server.
//
// The store keeps the catalogue of the last search-index reply (every show, each of its episodes as
// a QMEpisode, its short-form videos and every movie), the home featured feed, the menu, the content
// the viewer opened last, the recent searches (kept in the standard user defaults), the
// download-speed samples with their average, a pending launch deep link waiting to be reported and
// two load-time stamps, and answers look-ups of loaded items at once: each catalogue list carries an
// index by partner id that is rebuilt whenever the list is replaced, and a look-up answers the first
// matching item in list order.
//
// The content-server requests answer with promises whose work starts when the operation is
// called; every request reports itself to telemetry (QMTRequestReport) and most hand in a speed
// sample. Replies become model objects through the model classes and QMParser. No request state is
// kept: no cache, no retry, no de-duplication. Results reach the store only on success; a failure
// leaves the previous values in place.
//
// Main thread only, except addDownloadSpeedCalculation() and the sample accessors, which take the
// sample list's lock and may be called from any thread.
#pragma once

#include "content/QMForward.h"
#include "platform/foundation/Promise.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CRVNDataAccessManager;
class CRVNEnvironment;
class CRVNEnvironmentFeatureManagement;
class CRVNScheduleParser;
class CRVNScheduleVideoItem;
class CRVNScheduleVideoItemViewModel;
class QMTRequestReport;
namespace fnd {
class UserDefaults;
}
namespace net {
class HttpSession;
struct HttpReply;
}

// Posted on the default center (no object, no user info) after every successful search-index reply,
// once the catalogue is in place.
inline constexpr std::string_view kSearchableContentReceivedNotification = "kSearchableContentReceivedNotification";

class QMDataMediator {
public:
    // Error domains of the content-server requests; every code is 1.
    static constexpr std::string_view kNoEndpointErrorDomain = "noEndpoint";
    static constexpr std::string_view kInvalidResponseErrorDomain = "invalidResponse";
    static constexpr std::string_view kCustomErrorDomain = "com.corvane.customError";
    static constexpr std::string_view kInvalidEndpointDescription = "Requested feed with an invalide API Endpoint";
    static constexpr std::string_view kInvalidIdDescription = "Requested show with an invalid Id";
    static constexpr std::string_view kInvalidResponseDescription = "Response from server wasn't a valid dictionary";

    // Where the recent searches are kept in the standard user defaults.
    static constexpr std::string_view kSearchResultsKey = "kSearchResultsKey";
    // The endpoint of the movies collection that the catalogue gives every movie.
    static constexpr std::string_view kMoviesCollectionEndpoint = "/api/app-settings/tv/collections/movies";
    // The download-speed samples kept, newest last.
    static constexpr size_t kMaximumDownloadSpeeds = 15;

    // What the launch load delivers: the featured feed, the menu and the start-up geolocation reply
    // (nothing when that request failed).
    struct LaunchData {
        std::shared_ptr<QMFeed> featuredFeed;
        std::shared_ptr<QMMenu> menu;
        std::optional<nlohmann::json> geolocationInfo;
    };

    // The two lists a search-index reply becomes.
    struct Catalogue {
        // Every show followed by its episodes and short-form videos, then every movie, in reply order.
        std::vector<std::shared_ptr<QMContent>> allContent;
        // The shows and movies alone, in reply order.
        std::vector<std::shared_ptr<QMContent>> moviesAndShows;
    };

    // The shared store, created on first use from the shared environment and the standard user
    // defaults; it lives for the process.
    static QMDataMediator& sharedMediator();

    // A store of its own (the shared store is one): the content server from the environment's
    // content-server section, certificate pinning by its `sslPinning` flag, the recent searches
    // loaded from `defaults`. The environment's values are copied.
    QMDataMediator();
    QMDataMediator(const CRVNEnvironment& environment, fnd::UserDefaults& defaults);
    ~QMDataMediator();
    QMDataMediator(const QMDataMediator&) = delete;
    QMDataMediator& operator=(const QMDataMediator&) = delete;

    // MARK: - Content-server requests

    // The start-up load: the featured feed, the menu and the start-up geolocation check, waited for
    // together (the first rejection of the feed or menu rejects; the geolocation check never does);
    // the search index is started beside them and not waited for.
    fnd::Promise<LaunchData> requestData();
    // The start-up geolocation check: the video platform client's reply, or nothing when the request
    // failed; never rejected. Once it is answered the TV-provider list is asked for and handed to
    // the sign-in service, with the top-tier providers marked.
    fnd::Promise<std::optional<nlohmann::json>> requestGeolocationInfoOnStartup();
    // The feed of featuredFeedEndpoint; on success it becomes featuredModel.
    fnd::Promise<std::shared_ptr<QMFeed>> requestFeaturedContent();
    // The menu of menuEndpoint; on success it becomes menuModel.
    fnd::Promise<std::shared_ptr<QMMenu>> requestMenu();
    // The search index: the catalogue (empty when the reply is not a dictionary, which leaves the
    // stored lists alone). Reports the pending launch deep link, drops recent searches whose content
    // is gone and posts kSearchableContentReceivedNotification after every successful reply.
    fnd::Promise<std::vector<std::shared_ptr<QMContent>>> requestAllContent();
    // A feed by its endpoint, relative to the content server; no endpoint rejects at once.
    fnd::Promise<std::shared_ptr<QMFeed>> requestFeedDataWithEndpoint(const std::optional<std::string>& endpoint);
    // The menu by its endpoint; a dictionary reply also switches telemetry on or off by its
    // "has_telemetry_events", and, with the `resumeWatchingMenu` flag, gets a "Resume Watching" row
    // at the top.
    fnd::Promise<std::shared_ptr<QMMenu>> requestMenuWithEndpoint(const std::optional<std::string>& endpoint);
    // A show or collection by its id (percent-encoded into the path); an absent or empty id rejects
    // at once. Each uses a client of its own.
    fnd::Promise<std::shared_ptr<QMShow>> requestShowWithId(const std::optional<std::string>& showId);
    fnd::Promise<std::shared_ptr<QMCollection>> requestCollectionWithId(const std::optional<std::string>& collectionId);
    // A new item of the class the given item's content type names (show, movie, collection, else a
    // plain content item), from the item's api_endpoint; the given item is not changed.
    fnd::Promise<std::shared_ptr<QMContent>> requestContentWithContent(const std::shared_ptr<const QMContent>& content);
    // The short-form videos of a show; never rejected (an empty list for every failure).
    fnd::Promise<std::vector<std::shared_ptr<QMVideo>>> requestShortFormForShow(const std::optional<std::string>& showId);
    // The application's feed list; not stored.
    fnd::Promise<std::shared_ptr<QMAppFeeds>> requestFeedPlacement();

    // The day's schedule (the time zone as the schedule screen gives it), each entry joined with the
    // catalogue show or movie of its show id; the entries become scheduleModel. Rejected with the
    // schedule request's error, which leaves scheduleModel as it was.
    fnd::Promise<std::vector<std::shared_ptr<CRVNScheduleVideoItemViewModel>>> requestScheduleForCurrentDayWithTimeZone(std::string_view timeZone);

    // The catalogue lists of a search-index reply (the model building of requestAllContent).
    static Catalogue catalogueFromSearchIndex(const nlohmann::json& reply);

    // The absolute URL of "<herokuApiURL>/api/<collection>/<id>[/<suffix>]", the id percent-encoded
    // (the suffix is taken as written). Also the address of the deep-link router's look-ups.
    std::string itemURL(std::string_view collection, const std::string& id, std::string_view suffix = {}) const;

    // MARK: - Store

    const std::shared_ptr<QMFeed>& featuredModel() const { return m_featuredModel; }
    void setFeaturedModel(std::shared_ptr<QMFeed> feed) { m_featuredModel = std::move(feed); }
    const std::shared_ptr<QMFeed>& getFeaturedShows() const { return m_featuredModel; }
    const std::shared_ptr<QMMenu>& menuModel() const { return m_menuModel; }
    void setMenuModel(std::shared_ptr<QMMenu> menu) { m_menuModel = std::move(menu); }
    const std::shared_ptr<QMMenu>& getMenu() const { return m_menuModel; }
    // Never set: always nothing.
    const std::shared_ptr<QMCollection>& getMoviesItem() const { return m_moviesModel; }
    const std::shared_ptr<QMAppFeeds>& appFeeds() const { return m_appFeeds; }

    const std::vector<std::shared_ptr<QMContent>>& allContentArray() const { return m_allContentArray; }
    // Replaces the catalogue and its indexes.
    void setAllContentArray(std::vector<std::shared_ptr<QMContent>> catalogue);
    const std::vector<std::shared_ptr<QMContent>>& moviesAndShowsArray() const { return m_moviesAndShowsArray; }
    void setMoviesAndShowsArray(std::vector<std::shared_ptr<QMContent>> moviesAndShows);

    // The entries of the last schedule reply.
    const std::vector<std::shared_ptr<CRVNScheduleVideoItem>>& scheduleModel() const { return m_scheduleModel; }
    void setScheduleModel(std::vector<std::shared_ptr<CRVNScheduleVideoItem>> entries) { m_scheduleModel = std::move(entries); }

    const std::shared_ptr<QMContent>& currentSelectedContent() const { return m_currentSelectedContent; }
    void setCurrentSelectedContent(std::shared_ptr<QMContent> content) { m_currentSelectedContent = std::move(content); }
    const std::shared_ptr<QMVideo>& currentSelectedVideo() const { return m_currentSelectedVideo; }
    void setCurrentSelectedVideo(std::shared_ptr<QMVideo> video) { m_currentSelectedVideo = std::move(video); }
    bool handlingDeeplink() const { return m_handlingDeeplink; }
    void setHandlingDeeplink(bool handling) { m_handlingDeeplink = handling; }

    // The launch deep link (the URL's absolute string) to report to web analytics once, with the
    // catalogue its report looks up in place: at once when a search-index reply has already arrived,
    // else after the next successful one. The sign-in status that hands the link over usually
    // answers after the index, so waiting for a later reply would lose the report.
    const std::optional<std::string>& deeplinkToTrack() const { return m_deeplinkToTrack; }
    void setPendingDeeplinkEventTrack(std::string url);
    // Whether a search-index reply has arrived (in whatever form).
    bool hasSearchIndexReply() const { return m_hasSearchIndexReply; }

    // Seconds since the reference date at which the splash was shown; seconds of home data loading.
    double splashAppearTime() const { return m_splashAppearTime; }
    void setSplashAppearTime(double seconds) { m_splashAppearTime = seconds; }
    double homeDataLoadTime() const { return m_homeDataLoadTime; }
    void setHomeDataLoadTime(double seconds) { m_homeDataLoadTime = seconds; }

    // MARK: - Look-ups (nothing when nothing matches; first match in list order)

    // The show or movie of moviesAndShowsArray with this partner id.
    std::shared_ptr<QMContent> getContentWithId(const std::optional<std::string>& partnerId) const;
    // The video of the catalogue with this partner id: an episode's video, a short-form video or a
    // movie.
    std::shared_ptr<QMVideo> searchVideoWithId(const std::optional<std::string>& videoPartnerId) const;
    // The catalogue item for this partner id: the episode whose video has it, or the movie or show
    // that has it (short-form videos are not content here).
    std::shared_ptr<QMContent> searchContentWithId(const std::optional<std::string>& partnerId) const;

    // MARK: - Download-speed samples (any thread)

    // Appends a sample (bits per second) when one is given, then drops the oldest beyond
    // kMaximumDownloadSpeeds.
    void addDownloadSpeedCalculation(std::optional<double> bitsPerSecond);
    // The samples, oldest first.
    std::vector<double> downloadSpeedsBPS() const;
    std::vector<double> downloadSpeedCalculations() const { return downloadSpeedsBPS(); }
    void removeAllDownloadSpeedCalculations();
    // The mean of the samples in kilobits per second (1024 bits), as a decimal integer; "0" without
    // samples. Each step of the sum is truncated toward zero in 64 bits; samples of an unknown
    // length (negative) and non-finite ones are left out.
    std::string bandwithAverage() const;

    // MARK: - Recent searches

    const std::vector<std::shared_ptr<QMRecentSearch>>& recentSearches() const { return m_recentSearches; }
    void setRecentSearches(std::vector<std::shared_ptr<QMRecentSearch>> searches) { m_recentSearches = std::move(searches); }
    // Keeps the list and stores it under kSearchResultsKey.
    void saveRecentSearches(std::vector<std::shared_ptr<QMRecentSearch>> searches);
    // Reads the stored list (an empty one when there is none or it cannot be read) and keeps it.
    const std::vector<std::shared_ptr<QMRecentSearch>>& loadRecentSearches();
    // Keeps, in order, the searches whose content getContentWithId() still finds, and stores them;
    // an empty list is left alone.
    void cleanupRecentSearches();

    // MARK: - Content-server set-up

    const std::string& QMAPIHost() const { return m_QMAPIHost; }
    net::HttpSession& QMAPIRequestManager() const { return *m_QMAPIRequestManager; }
    static constexpr std::string_view featuredFeedEndpoint = "/api/feeds/home-featured";
    static constexpr std::string_view menuEndpoint = "/api/app-settings/phone";
    static constexpr std::string_view showsFeedEndpoint = "/api/feeds/main-menu";
    CRVNScheduleParser& scheduleModelParser() const { return *m_scheduleModelParser; }
    CRVNDataAccessManager& dataAccessManager() const { return *m_dataAccessManager; }

private:
    // A client made like the shared one: the JSON reply reader, pinning by the environment's flag;
    // no base URL when none is given.
    std::shared_ptr<net::HttpSession> makeRequestManager(const std::optional<std::string>& baseURL) const;

    // GETs `path` on `session`, reports the request with `report` and hands the reply to
    // `onDictionary` when it is a dictionary; a reply of another form is reported and rejects with
    // "invalidResponse", a failed request rejects with the HTTP client's error (rebuilt when
    // `rebuildsError`).
    template<typename Model>
    fnd::Promise<Model> requestDictionary(const std::shared_ptr<net::HttpSession>& session, const std::string& path,
        const QMTRequestReport& report, std::function<Model(const nlohmann::json&)> onDictionary, bool rebuildsError = false);
    // GETs `path` and calls `done` with the reply once it is reported; nothing when the store is gone.
    void get(const std::shared_ptr<net::HttpSession>& session, const std::string& path, const QMTRequestReport& report,
        std::function<void(const net::HttpReply&)> done);

    void rebuildContentIndexes();
    // Sends the kept launch deep link's report and forgets the link.
    void reportPendingDeeplink();
    void storeRecentSearches();

    // Settings copied from the environment.
    std::string m_QMAPIHost;
    std::optional<std::string> m_herokuApiURL;
    std::unique_ptr<CRVNEnvironmentFeatureManagement> m_features;
    fnd::UserDefaults& m_defaults;
    std::shared_ptr<net::HttpSession> m_QMAPIRequestManager;
    std::unique_ptr<CRVNDataAccessManager> m_dataAccessManager;
    std::unique_ptr<CRVNScheduleParser> m_scheduleModelParser;
    std::vector<std::shared_ptr<CRVNScheduleVideoItem>> m_scheduleModel;

    std::shared_ptr<QMFeed> m_featuredModel;
    std::shared_ptr<QMMenu> m_menuModel;
    std::shared_ptr<QMCollection> m_moviesModel;
    std::shared_ptr<QMAppFeeds> m_appFeeds;
    std::vector<std::shared_ptr<QMContent>> m_allContentArray;
    std::vector<std::shared_ptr<QMContent>> m_moviesAndShowsArray;
    // First item per partner id, as the look-ups answer them.
    std::unordered_map<std::string, std::shared_ptr<QMContent>> m_contentById;
    std::unordered_map<std::string, std::shared_ptr<QMVideo>> m_videoById;
    std::unordered_map<std::string, std::shared_ptr<QMContent>> m_catalogueContentById;
    std::shared_ptr<QMContent> m_currentSelectedContent;
    std::shared_ptr<QMVideo> m_currentSelectedVideo;
    bool m_handlingDeeplink = false;
    std::optional<std::string> m_deeplinkToTrack;
    bool m_hasSearchIndexReply = false;
    std::vector<std::shared_ptr<QMRecentSearch>> m_recentSearches;
    double m_splashAppearTime = 0;
    double m_homeDataLoadTime = 0;

    mutable std::mutex m_downloadSpeedsMutex; // guards m_downloadSpeedsBPS
    std::vector<double> m_downloadSpeedsBPS;

    // Replies of requests in flight check it: the store may be gone when they arrive.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
