// The show page's further requests once its full content is there: the curated news lists that
// replace their source's loading row on LATEST and EXTRAS (EXTRAS page by page), and the movies of
// a movie's collection for the list tab; with the request reports they send to telemetry.
#include "show/CRVNShowController.h"

#include "content/QMCollection.h"
#include "content/QMDataMediator.h"
#include "content/QMGleamwort.h"
#include "content/QMGleamwortItem.h"
#include "content/QMMovie.h"
#include "content/QMParser.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Log.h"
#include "platform/net/HttpSession.h"
#include "show/CRVNShowHeroView.h"
#include "tracking/QMTErrorEvent.h"
#include "tracking/QMTRequestReport.h"
#include "tracking/QMTelemetryTracker.h"

#include <algorithm>
#include <cctype>
#include <chrono>

namespace {

// The curated news requests report as content requests of section "000".
const QMTRequestReport& newsReport()
{
    // Built on the first call and reused by each later one, so the success and failure reports
    // carry the same service type and section.
    static const QMTRequestReport report(std::string(CRVNShowController::kNewsServiceType), "000", QMTErrorEventCodeApiError, std::nullopt, false);
    return report;
}

// Both ends must come from the main run loop's clock, which is where the request methods take
// `start`. The cast drops fractions: 1.9 ms counts as 1.
int64_t millisecondsSince(fnd::TimePoint start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(fnd::RunLoop::main().now() - start).count();
}

// Empty when there is no source, when it has no settings, or when its "url" is not a string.
std::string requestURL(const std::shared_ptr<QMGleamwort>& source)
{
    if (!source || !source->settings())
        return {};
    const auto& url = QMParser::valueForKey(*source->settings(), "url");
    return url.is_string() ? url.get<std::string>() : std::string();
}

using ContentList = std::vector<std::shared_ptr<QMContent>>;

// Compares pointers, not contents: another object describing the same item does not match. With
// duplicates the first one counts.
std::optional<size_t> indexOf(const ContentList& list, const std::shared_ptr<QMContent>& item)
{
    auto found = std::find(list.begin(), list.end(), item);
    return found == list.end() ? std::nullopt : std::optional<size_t>(static_cast<size_t>(found - list.begin()));
}

// Drops every entry that is this same object; a list without it stays as it is.
void removeItem(ContentList& list, const std::shared_ptr<QMContent>& item)
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// The reply's items, parsed; none when it has no "items".
std::vector<std::shared_ptr<QMGleamwortItem>> replyItems(const nlohmann::json& reply)
{
    const auto& items = QMParser::valueForKey(reply, "items");
    return items.is_array() ? QMParser::parseGleamwortItemsFromArray(items) : std::vector<std::shared_ptr<QMGleamwortItem>> {};
}

// Puts `items` where the source stands (nothing when it is no longer listed), then removes it.
void replaceSource(ContentList& list, const std::shared_ptr<QMContent>& source, const std::vector<std::shared_ptr<QMGleamwortItem>>& items, size_t count)
{
    // `count` must not exceed items.size(), since it sets the end of the copied range. The items
    // go in while the source still marks the place: [A, S, B] with two of x, y, z becomes [A, x,
    // y, S, B], and the removal then leaves [A, x, y, B].
    if (auto index = indexOf(list, source))
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(*index), items.begin(), items.begin() + static_cast<std::ptrdiff_t>(count));
    removeItem(list, source);
}

// The page index a request URL carries in its "pageIndex=<n>" query parameter; nothing when it has none.
struct PageParameter {
    size_t position; // of the "pageIndex=" text
    size_t length; // of the text with its digits
};

// Finds the first "pageIndex=" after the '?' that starts a parameter and has digits behind it. For
// "/news?pageIndex=12" the position is 6 and the length 12: ten characters of name and two digits.
std::optional<PageParameter> pageParameter(const std::string& url)
{
    static constexpr std::string_view kName = "pageIndex=";
    const auto query = url.find('?');
    if (query == std::string::npos)
        return std::nullopt;
    for (size_t at = url.find(kName, query); at != std::string::npos; at = url.find(kName, at + 1)) {
        // The search starts at the '?', which cannot begin the name, so `at` is at least 1 and
        // this index stays inside the string.
        const char before = url[at - 1];
        if (before != '?' && before != '&')
            continue; // another parameter ending in the name
        size_t end = at + kName.size();
        // The cast is needed because isdigit is undefined for negative char values, which
        // non-ASCII bytes can give.
        while (end < url.size() && std::isdigit(static_cast<unsigned char>(url[end])))
            ++end;
        // A name without digits is passed over and the search goes on: "?pageIndex=&pageIndex=3"
        // yields the second one.
        if (end > at + kName.size())
            return PageParameter { at, end - at };
    }
    return std::nullopt;
}

} // namespace

// MARK: - Reports

void CRVNShowController::reportNewsRequestSuccess(const net::HttpReply& reply, fnd::TimePoint start)
{
    auto event = newsReport().successApiEvent(reply);
    event["response_duration"] = millisecondsSince(start);
    QMTelemetryTracker::sharedManager().trackApiEventWithDictionary(event);
}

// A failure sends two events: an error event with the cause and message, then the API event with
// the duration. The message is empty when the reply carries no error object.
void CRVNShowController::reportNewsRequestFailure(const net::HttpReply& reply, fnd::TimePoint start)
{
    const auto& report = newsReport();
    auto& tracker = QMTelemetryTracker::sharedManager();
    const auto message = reply.error ? reply.error->localizedDescription() : std::string();
    tracker.trackErrorEventWithCode(QMTErrorEventCodeApiError, report.errorEvent(reply, QMTRequestReport::statusCause(reply), message));
    auto event = report.failureApiEvent(reply);
    event["response_duration"] = millisecondsSince(start);
    tracker.trackApiEventWithDictionary(event);
}

// MARK: - Curated news

net::HttpSession& CRVNShowController::newsSession()
{
    // Created at the first news request, then shared by the LATEST, EXTRAS and plain requests of
    // this page.
    if (!m_newsSession)
        m_newsSession = std::make_shared<net::HttpSession>();
    return *m_newsSession;
}

void CRVNShowController::sendNewsRequest(const std::shared_ptr<QMGleamwort>& source, std::function<void(net::HttpReply)> completion)
{
    auto request = source->gleamwortRequest();
    // The request is sent even so, because the callers clear their active flags in the completion;
    // returning here would leave the flag set and block every later request of that kind.
    if (!request) {
        // No URL to ask: the request fails as one that could not be formed.
        request.emplace();
        request->url = requestURL(source);
    }
    // The URL has to be logged before the send, which moves the request away.
    fnd::logMessage("Making gleamwort request: " + request->url);
    newsSession().send(std::move(*request), std::move(completion));
}

void CRVNShowController::initLatestRequestWithGleamwort(const std::shared_ptr<QMContent>& gleamwort)
{
    auto source = std::dynamic_pointer_cast<QMGleamwort>(gleamwort);
    // One LATEST request runs at a time: a call made meanwhile is dropped, not queued. Content
    // that is not a QMGleamwort is ignored.
    if (!source || m_gleamwortLatestRequestIsActive)
        return;
    m_gleamwortLatestRequestIsActive = true;
    source->prepareRequestForSeason(m_maxSeasonWatched, m_maxEpisodeWatched);
    const auto start = fnd::RunLoop::main().now();
    // The page is held weakly, so a reply that arrives after it is gone is neither listed nor
    // reported. The source is held strongly because it is looked up in the list by its pointer.
    sendNewsRequest(source, [weak = weakSelf(), source, start](net::HttpReply reply) {
        if (auto self = weak.lock())
            self->latestNewsDidLoad(source, reply, start);
    });
}

void CRVNShowController::latestNewsDidLoad(const std::shared_ptr<QMGleamwort>& source, const net::HttpReply& reply, fnd::TimePoint start)
{
    if (!reply.ok()) {
        newsDidFail(m_latestExtraItems, source, reply, start);
        m_gleamwortLatestRequestIsActive = false;
        if (m_currentSelectedTabIndex == CRVNShowTab::Latest)
            m_tableView->reloadData();
        return;
    }
    reportNewsRequestSuccess(reply, start);
    const auto items = replyItems(reply.value);
    const auto summaryCount = source->settings() ? QMParser::NSIntegerConsistencyCheck(QMParser::valueForKey(*source->settings(), "summary_count")) : 0;
    // Keeps the count within the reply: with 3 items, a summary_count of 5 gives 3 and one of -1
    // gives 0. At 0, also the result for a source without settings, the source is removed and
    // nothing takes its place.
    const auto count = static_cast<size_t>(std::clamp<int64_t>(summaryCount, 0, static_cast<int64_t>(items.size())));
    replaceSource(m_latestExtraItems, source, items, count);
    m_gleamwortLatestRequestIsActive = false;
    // The section is reloaded by its index, so the table must already have it.
    if (m_currentSelectedTabIndex == CRVNShowTab::Latest && m_tableView->numberOfSections() > FeedItems)
        reloadSectionsKeepingCounts({ FeedItems }, ui::TableViewRowAnimation::Automatic);
}

void CRVNShowController::initExtrasRequestWithGleamwort(const std::shared_ptr<QMContent>& gleamwort)
{
    auto source = std::dynamic_pointer_cast<QMGleamwort>(gleamwort);
    if (!source || m_gleamwortExtrasRequestIsActive)
        return;
    m_gleamwortExtrasRequestIsActive = true;
    source->prepareRequestForSeason(m_maxSeasonWatched, m_maxEpisodeWatched);
    const auto start = fnd::RunLoop::main().now();
    // The reply holds the page until it has run.
    auto self = std::static_pointer_cast<CRVNShowController>(shared_from_this());
    sendNewsRequest(source, [self, source, start](net::HttpReply reply) { self->extrasNewsDidLoad(source, reply, start); });
}

// Pages EXTRAS by reusing one source object: its items take its place in the list, then the source
// goes back to the end with the next page's URL, ready to be requested again. Once it is not put
// back, paging is over.
void CRVNShowController::extrasNewsDidLoad(const std::shared_ptr<QMGleamwort>& source, const net::HttpReply& reply, fnd::TimePoint start)
{
    if (!reply.ok()) {
        newsDidFail(m_extraItems, source, reply, start);
        m_gleamwortExtrasRequestIsActive = false;
        if (m_currentSelectedTabIndex == CRVNShowTab::Extras)
            m_tableView->reloadData();
        return;
    }
    reportNewsRequestSuccess(reply, start);
    const auto items = replyItems(reply.value);
    // Must be read before replaceSource, which takes the source out. A source that was no longer
    // listed adds no items and asks for no further page.
    const bool listed = indexOf(m_extraItems, source).has_value();
    replaceSource(m_extraItems, source, items, items.size());
    // Cleared before the reload below, so that a request started during the reload is not turned
    // away.
    m_gleamwortExtrasRequestIsActive = false;

    const auto nextPage = static_cast<int32_t>(QMParser::NSIntegerConsistencyCheck(QMParser::valueForKey(reply.value, "nextPage")));
    const bool hasNextPage = QMParser::booleanConsistencyCheck(QMParser::valueForKey(reply.value, "hasNextPage"));
    // The next page replaces the page the request carried (not the one the reply names: a wrong
    // echo would ask for the same page again).
    const auto url = reply.request.url.empty() ? requestURL(source) : reply.request.url;
    const auto page = pageParameter(url);
    // The index has to grow, which keeps a reply from sending the page round in circles. At index
    // 1, a nextPage of 2 rewrites "pageIndex=1" and moves the index to 2; if the next reply names
    // 2 again, paging stops.
    if (listed && hasNextPage && nextPage > m_currentGleamwortIndex && page) {
        m_currentGleamwortIndex = nextPage;
        // Works on a copy of the settings and changes just "url", so the source's other settings
        // carry over to the next page.
        auto settings = source->settings().value_or(nlohmann::json::object());
        auto next = url;
        // The replaced span covers the name as well as the digits, so kPageIndexFormat has to
        // supply both, or pageParameter would not find the page next time.
        next.replace(page->position, page->length, fnd::format(kPageIndexFormat, nextPage));
        settings["url"] = next;
        source->setSettings(std::move(settings));
        m_extraItems.push_back(source);
    } else {
        fnd::logMessage(fnd::format("No more pages with current index: %d and next Index: %d", m_currentGleamwortIndex, nextPage));
    }
    if (m_currentSelectedTabIndex == CRVNShowTab::Extras)
        m_tableView->reloadData();
}

// The failure path shared by LATEST and EXTRAS. Removing the source takes its row away and, on
// EXTRAS, ends the paging; clearing the active flag and reloading the table are left to the
// caller.
void CRVNShowController::newsDidFail(ContentList& list, const std::shared_ptr<QMGleamwort>& source, const net::HttpReply& reply,
    fnd::TimePoint start)
{
    reportNewsRequestFailure(reply, start);
    fnd::logMessage("GLEAMWORT ERROR FOR REQUEST: " + reply.request.url);
    fnd::logMessage("Error on request: " + (reply.error ? reply.error->localizedDescription() : std::string()));
    fnd::logMessage("Error: " + (reply.response ? reply.response->text() : std::string()));
    removeItem(list, source);
}

// Fills the EXTRAS list as well, but under its own flag, with no season preparation and no paging:
// all items of the one reply replace the source, and the table reloads whichever tab is selected.
void CRVNShowController::initRequestWithGleamwort(const std::shared_ptr<QMContent>& gleamwort)
{
    auto source = std::dynamic_pointer_cast<QMGleamwort>(gleamwort);
    if (!source || m_gleamwortRequestIsActive)
        return;
    m_gleamwortRequestIsActive = true;
    const auto start = fnd::RunLoop::main().now();
    sendNewsRequest(source, [weak = weakSelf(), source, start](net::HttpReply reply) {
        auto self = weak.lock();
        if (!self)
            return;
        if (reply.ok()) {
            // The lambda does not capture `this`, so both report functions have to stay static to
            // be callable here.
            reportNewsRequestSuccess(reply, start);
            const auto items = replyItems(reply.value);
            replaceSource(self->m_extraItems, source, items, items.size());
            fnd::logMessage("Got response from gleamwort endpoint: " + reply.value.dump());
        } else {
            reportNewsRequestFailure(reply, start);
            fnd::logMessage("Error on request: " + (reply.error ? reply.error->localizedDescription() : std::string()));
            removeItem(self->m_extraItems, source);
        }
        self->m_gleamwortRequestIsActive = false;
        self->m_tableView->reloadData();
    });
}

// MARK: - Movie collection

void CRVNShowController::updateMoviesList()
{
    if (m_moviesCollectionRequestIsActive)
        return;
    auto movie = std::dynamic_pointer_cast<QMMovie>(m_content);
    // The type is read only after the cast has succeeded, so a null m_content ends up here too.
    // The list then counts as updated without a request.
    if (!movie || m_content->contentType() != QMContentType::Movie) {
        m_updatedMoviesList = true;
        m_tableView->reloadData();
        return;
    }
    if (!movie->moviesCollection()) {
        listMovieAlone(movie);
        return;
    }
    m_moviesCollectionRequestIsActive = true;
    // Remembers the tab at the time of asking; the reply reloads the table only if that tab is
    // still selected.
    const auto tab = m_currentSelectedTabIndex;
    auto weak = weakSelf();
    m_store.requestContentWithContent(movie->moviesCollection())
        .then([weak, movie, tab](const std::shared_ptr<QMContent>& collection) {
            if (auto self = weak.lock())
                self->moviesListDidLoad(movie, collection, tab);
        })
        .catchError([weak, movie](const fnd::Error& error) {
            auto self = weak.lock();
            if (!self)
                return;
            // Without its collection the movie still lists itself, rather than a loading row for good.
            fnd::logMessage("Movie collection request failed: " + error.localizedDescription());
            // Cleared on failure too, so that a later call can ask for the collection again.
            self->m_moviesCollectionRequestIsActive = false;
            self->listMovieAlone(movie);
        });
}

void CRVNShowController::listMovieAlone(const std::shared_ptr<QMContent>& movie)
{
    m_moviesCollectionList = { movie };
    m_updatedMoviesList = true;
    m_tableView->reloadData();
}

void CRVNShowController::moviesListDidLoad(const std::shared_ptr<QMMovie>& movie, const std::shared_ptr<QMContent>& collection, CRVNShowTab tab)
{
    auto movies = std::dynamic_pointer_cast<QMCollection>(collection);
    // A reply that is not a QMCollection leaves the list empty.
    m_moviesCollectionList = movies ? movies->items() : ContentList {};
    m_updatedMoviesList = true;
    m_moviesCollectionRequestIsActive = false;
    if (collection) {
        // The movie keeps a poster of its own and borrows the collection's only where it has none.
        // The poster is set on the shared movie object, so other holders of it see the change.
        if (!movie->poster_phone())
            movie->setPoster_phone(collection->poster_phone());
        if (!movie->poster_tablet())
            movie->setPoster_tablet(collection->poster_tablet());
    }
    // Comes after the posters are filled in, so the hero is given a movie that already has them.
    m_heroView->setContent(movie);
    m_heroView->loadWhenSizesAvailable();
    if (m_currentSelectedTabIndex == tab)
        m_tableView->reloadData();
}
