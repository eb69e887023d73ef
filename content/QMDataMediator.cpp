/*
 * Sets up the store and its HTTP client, and answers look-ups by partner id from hash maps instead
 * of scanning the lists. Each list setter rebuilds the maps that belong to its list, so the lists
 * must be replaced through the setters to keep both in step. Recent searches pass between memory
 * and the user defaults as one archived list, and their clean-up depends on the shows and movies
 * already being loaded. Speed samples sit behind their own mutex and are averaged from a copy.
 */
#include "content/QMDataMediator.h"

#include "config/CRVNEnvironment.h"
#include "content/CRVNDataAccessManager.h"
#include "content/CRVNScheduleParser.h"
#include "content/CRVNServiceSecurityPolicy.h"
#include "content/QMEpisode.h"
#include "content/QMMovie.h"
#include "content/QMDataMediatorTesting.h"
#include "content/QMRecentSearch.h"
#include "content/QMShow.h"
#include "content/QMVideo.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpSession.h"

#include <cmath>
#include <limits>

namespace {

// The shared store and those a test retired, alive for the process.
struct SharedMediatorSlot {
    std::unique_ptr<QMDataMediator> mediator;
    std::vector<std::unique_ptr<QMDataMediator>> retired;
};

SharedMediatorSlot& sharedMediatorSlot()
{
    // Allocated once and not deleted, so the stores are not torn down at process exit while other
    // code may still hold references to them.
    static auto* slot = new SharedMediatorSlot;
    return *slot;
}

} // namespace

QMDataMediator& QMDataMediator::sharedMediator()
{
    auto& slot = sharedMediatorSlot();
    if (!slot.mediator)
        slot.mediator = std::make_unique<QMDataMediator>();
    return *slot.mediator;
}

void resetSharedMediatorForTesting()
{
    auto& slot = sharedMediatorSlot();
    // The old store is moved aside, not destroyed, so references handed out earlier stay valid.
    // The move leaves the slot null, which makes the next sharedMediator() call create a fresh
    // store.
    if (slot.mediator)
        slot.retired.push_back(std::move(slot.mediator));
}

QMDataMediator::QMDataMediator()
    : QMDataMediator(CRVNEnvironment::sharedEnvironment(), fnd::UserDefaults::standardUserDefaults())
{
}

// The defaults are held by reference and must outlive the store, unlike the environment's values,
// which are copied.
QMDataMediator::QMDataMediator(const CRVNEnvironment& environment, fnd::UserDefaults& defaults)
    : m_herokuApiURL(environment.cmsInfo().herokuApiURL())
    , m_features(std::make_unique<CRVNEnvironmentFeatureManagement>(environment.featureManagement()))
    , m_defaults(defaults)
    , m_dataAccessManager(std::make_unique<CRVNDataAccessManager>())
    , m_scheduleModelParser(std::make_unique<CRVNScheduleParser>())
{
    m_QMAPIHost = m_herokuApiURL.value_or(std::string());
    // This has to follow the initialiser list, because makeRequestManager() reads m_features to
    // build the security policy.
    m_QMAPIRequestManager = makeRequestManager(m_QMAPIHost);
    loadRecentSearches();
}

// Defined here and not in the header because the unique_ptr members need their forward-declared
// types to be complete when they are destroyed.
QMDataMediator::~QMDataMediator() = default;

std::shared_ptr<net::HttpSession> QMDataMediator::makeRequestManager(const std::optional<std::string>& baseURL) const
{
    auto session = baseURL ? std::make_shared<net::HttpSession>(*baseURL) : std::make_shared<net::HttpSession>();
    session->setSecurityPolicy(CRVNServiceSecurityPolicy::policyFor(*m_features, fnd::Bundle::mainBundle().resourcePath()));
    return session;
}

// MARK: - Catalogue and look-ups

void QMDataMediator::setAllContentArray(std::vector<std::shared_ptr<QMContent>> catalogue)
{
    m_allContentArray = std::move(catalogue);
    rebuildContentIndexes();
}

void QMDataMediator::setMoviesAndShowsArray(std::vector<std::shared_ptr<QMContent>> moviesAndShows)
{
    m_moviesAndShowsArray = std::move(moviesAndShows);
    m_contentById.clear();
    m_contentById.reserve(m_moviesAndShowsArray.size());
    for (const auto& item : m_moviesAndShowsArray) {
        if (!item)
            continue;
        // Anything but a show or a movie compares as the empty id; the first item of an id wins.
        std::string key;
        if (auto show = std::dynamic_pointer_cast<QMShow>(item))
            key = show->partner_api_id();
        else if (auto movie = std::dynamic_pointer_cast<QMMovie>(item))
            key = movie->partner_api_id();
        m_contentById.emplace(std::move(key), item);
    }
}

void QMDataMediator::rebuildContentIndexes()
{
    // Both maps are emptied before refilling, since emplace keeps an existing entry and stale
    // items would otherwise win over the new catalogue.
    m_videoById.clear();
    m_catalogueContentById.clear();
    m_videoById.reserve(m_allContentArray.size());
    m_catalogueContentById.reserve(m_allContentArray.size());
    for (const auto& item : m_allContentArray) {
        if (!item)
            continue;
        switch (item->contentType()) {
        case QMContentType::Episode: {
            const auto& video = static_cast<const QMEpisode&>(*item).video();
            if (!video)
                break;
            // One id leads to two different objects. For an episode whose video has id "42",
            // searchVideoWithId() gives the video, while searchContentWithId() gives the episode
            // around it.
            m_videoById.emplace(video->partner_api_id(), video);
            m_catalogueContentById.emplace(video->partner_api_id(), item);
            break;
        }
        case QMContentType::Movie:
            if (auto movie = std::dynamic_pointer_cast<QMVideo>(item)) {
                m_videoById.emplace(movie->partner_api_id(), movie);
                m_catalogueContentById.emplace(movie->partner_api_id(), item);
            }
            break;
        case QMContentType::Video:
            if (auto video = std::dynamic_pointer_cast<QMVideo>(item))
                m_videoById.emplace(video->partner_api_id(), video);
            break;
        case QMContentType::Show:
            // Shows, episodes and movies share one key space in this map, so if a show and an
            // earlier movie had the same id, the movie would be found.
            m_catalogueContentById.emplace(static_cast<const QMShow&>(*item).partner_api_id(), item);
            break;
        default:
            break;
        }
    }
}

namespace {

template<typename Map>
typename Map::mapped_type lookUp(const Map& index, const std::optional<std::string>& id)
{
    // An absent id finds nothing, but an empty one is looked up like any other and can match an
    // item stored under the empty key. The result shares ownership, so it survives a later
    // rebuild.
    if (!id)
        return nullptr;
    auto found = index.find(*id);
    return found == index.end() ? nullptr : found->second;
}

} // namespace

std::shared_ptr<QMContent> QMDataMediator::getContentWithId(const std::optional<std::string>& partnerId) const
{
    return lookUp(m_contentById, partnerId);
}

std::shared_ptr<QMVideo> QMDataMediator::searchVideoWithId(const std::optional<std::string>& videoPartnerId) const
{
    return lookUp(m_videoById, videoPartnerId);
}

std::shared_ptr<QMContent> QMDataMediator::searchContentWithId(const std::optional<std::string>& partnerId) const
{
    return lookUp(m_catalogueContentById, partnerId);
}

// MARK: - Download-speed samples

void QMDataMediator::addDownloadSpeedCalculation(std::optional<double> bitsPerSecond)
{
    std::lock_guard lock(m_downloadSpeedsMutex);
    if (bitsPerSecond)
        m_downloadSpeedsBPS.push_back(*bitsPerSecond);
    // The size test also keeps end() minus the limit inside the vector. With 16 samples and a
    // limit of 15, just the oldest one is erased.
    if (m_downloadSpeedsBPS.size() > kMaximumDownloadSpeeds)
        m_downloadSpeedsBPS.erase(m_downloadSpeedsBPS.begin(), m_downloadSpeedsBPS.end() - kMaximumDownloadSpeeds);
}

std::vector<double> QMDataMediator::downloadSpeedsBPS() const
{
    // The list is copied while the lock is held, so callers can walk the result without locking.
    std::lock_guard lock(m_downloadSpeedsMutex);
    return m_downloadSpeedsBPS;
}

void QMDataMediator::removeAllDownloadSpeedCalculations()
{
    std::lock_guard lock(m_downloadSpeedsMutex);
    m_downloadSpeedsBPS.clear();
}

std::string QMDataMediator::bandwithAverage() const
{
    auto samples = downloadSpeedsBPS();
    constexpr double kLimit = 9223372036854775807.0; // 2^63: the first value beyond int64_t
    int64_t total = 0;
    int64_t count = 0;
    for (double sample : samples) {
        // A reply that declared no length gives a negative sample: it says nothing of the speed.
        if (!std::isfinite(sample) || sample < 0)
            continue;
        // Fractions are dropped at every step: 2048.9 and 4096.5 add up as 2048, then 6144. The
        // mean is 3072, and the text is "3".
        double sum = std::trunc(static_cast<double>(total) + sample);
        // Converting a double of 2^63 or more to int64_t is undefined behaviour, so the total is
        // pinned at the maximum instead.
        total = sum >= kLimit ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(sum);
        ++count;
    }
    if (count)
        total /= count;
    // Integer division drops the remainder, so a mean below 1024 bits per second reads as "0".
    int64_t kilobits = total / 1024;
    auto text = std::to_string(kilobits);
    fnd::logMessage("[BANDWITH] " + text);
    return text;
}

// MARK: - Recent searches

void QMDataMediator::saveRecentSearches(std::vector<std::shared_ptr<QMRecentSearch>> searches)
{
    m_recentSearches = std::move(searches);
    storeRecentSearches();
}

void QMDataMediator::storeRecentSearches()
{
    m_defaults.setData(fnd::KeyedArchiver::archivedDataWithRootObjects(m_recentSearches), kSearchResultsKey);
    m_defaults.synchronize();
}

const std::vector<std::shared_ptr<QMRecentSearch>>& QMDataMediator::loadRecentSearches()
{
    // Cleared first so that missing or unreadable data both end in an empty list, not in the
    // previous searches.
    m_recentSearches.clear();
    auto data = m_defaults.dataForKey(kSearchResultsKey);
    if (!data)
        return m_recentSearches;
    if (auto searches = fnd::KeyedUnarchiver::unarchivedArrayOfObjectsOfClass<QMRecentSearch>(*data))
        m_recentSearches = std::move(*searches);
    else // left in place: the next save replaces it
        fnd::logMessage("Recent searches could not be read; starting with none");
    return m_recentSearches;
}

void QMDataMediator::cleanupRecentSearches()
{
    // Saving here would overwrite stored data that failed to load, because a failed load also
    // leaves this list empty.
    if (m_recentSearches.empty())
        return;
    std::vector<std::shared_ptr<QMRecentSearch>> kept;
    for (const auto& search : m_recentSearches) {
        // The look-up covers only the shows and movies list, so that list must be set beforehand.
        // Run against an empty one, this would drop every search and store the empty result.
        if (search && getContentWithId(search->partner_api_id()))
            kept.push_back(search);
    }
    saveRecentSearches(std::move(kept));
}
