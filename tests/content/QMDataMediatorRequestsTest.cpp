/*
 * Sends the data mediator's requests to a local HTTP server and checks the promise's result, the
 * models left in the store, the notifications posted and the telemetry queued. A test scripts
 * replies, makes a mediator on the server's address and gives the promise to wait, which turns the
 * run loop until it settles. A path without a script answers 404, which several tests use as their
 * failure. The tracker, user defaults and call recorder belong to the process, so the tests count
 * from a starting index or restore and clear them. The launch tests add the geolocation and
 * provider-list services.
 */
#include "config/CRVNConfiguration.h"
#include "config/CRVNEnvironment.h"
#include "content/CRVNWatchService.h"
#include "content/CRVNScheduleVideoItemViewModel.h"
#include "content/QMCollection.h"
#include "content/QMDataMediator.h"
#include "content/QMEpisode.h"
#include "content/QMFeed.h"
#include "content/QMMenu.h"
#include "content/QMMenuCategory.h"
#include "content/QMMovie.h"
#include "content/QMRecentSearch.h"
#include "content/QMShow.h"
#include "content/QMVideo.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "platform/sdk/WebAnalyticsClient.h"
#include "signin/CRVNAuth.h"
#include "signin/CRVNDistributorsModel.h"
#include "tests/support/TestHttpServer.h"
#include "tracking/QMTErrorEvent.h"
#include "tracking/QMTelemetryTracker.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using nlohmann::json;

namespace {

// Reads the file in one go. A file that can't be opened gives an empty string without an error
// here, so a wrong name shows up later, when the text is parsed as JSON or served as a reply.
std::string fixture(const std::string& name)
{
    std::ifstream file(std::string(QM_TEST_DATA_DIR) + "/content/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// What a promise settled with, once the loop has run.
template<typename T>
struct Outcome {
    std::optional<T> value;
    std::optional<fnd::Error> error;
    // Asks whether the optionals are filled, not what they hold, so an Outcome<bool> with the
    // value false is settled too.
    bool settled() const { return value || error; }
};

// Each test gets its own server, loop and record of notifications, while the telemetry queue is
// shared and merely read from the position noted in SetUp. A test that emptied or shortened that
// queue would break telemetryEvents and telemetryEvent.
class QMDataMediatorRequestsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        observers.push_back(fnd::NotificationCenter::defaultCenter().addObserverForName(
            "", [this](const fnd::Notification& notification) { posted.push_back(notification.name); }));
        // The shared tracker outlives the test: its queue holds the events of earlier tests, and
        // tests here switch telemetry on and off.
        auto& tracker = QMTelemetryTracker::sharedManager();
        m_firstEvent = tracker.appEventsQueue().size();
        m_telemetryStatus = tracker.telemetryStatus();
    }
    void TearDown() override
    {
        // Menu replies switch telemetry on or off in the shared tracker. Without this, the last
        // status set by a test would carry over into the next.
        QMTelemetryTracker::sharedManager().setTelemetryStatus(m_telemetryStatus);
        // The stores' recent searches are kept in the standard user defaults.
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(QMDataMediator::kSearchResultsKey);
    }

    // A store on the local server; the host is given with its final "/", as the environment has it.
    std::unique_ptr<QMDataMediator> makeMediator(bool resumeWatchingMenu = true)
    {
        // Paths are joined to this address, so the "/" added here must come out as a single one in
        // the request URL; the tests compare whole URLs.
        CRVNEnvironment environment(json {
            { "cmsInfo", { { "herokuApiUrl", server.baseURL() + "/" } } },
            { "featureManagement", { { "resumeWatchingMenu", resumeWatchingMenu } } },
        });
        return std::make_unique<QMDataMediator>(environment, fnd::UserDefaults::standardUserDefaults());
    }

    template<typename T>
    Outcome<T> wait(const fnd::Promise<T>& promise)
    {
        // Shared by both callbacks and this method. If the loop gives up first, the method returns
        // but a late callback still writes to live memory.
        auto outcome = std::make_shared<Outcome<T>>();
        promise.then([outcome](const T& value) { outcome->value = value; })
            .catchError([outcome](const fnd::Error& error) { outcome->error = error; });
        // When the promise does not settle, the test is marked as failed and an unsettled outcome
        // is returned. Callers therefore assert on value or error before they use it.
        EXPECT_TRUE(loop.runUntil([&] { return outcome->settled(); }));
        return *outcome;
    }

    // The telemetry events queued since the test began, as (wrapper key, inner dictionary).
    std::vector<std::pair<std::string, json>> telemetryEvents() const
    {
        std::vector<std::pair<std::string, json>> result;
        const auto& queue = QMTelemetryTracker::sharedManager().appEventsQueue();
        for (size_t i = m_firstEvent; i < queue.size(); ++i) {
            // An event's dictionary has a single outer key, such as api_event, around the actual
            // fields. Taking the first entry splits it into that key and the fields.
            auto wrapped = queue[i]->toMutableDictionary();
            result.emplace_back(wrapped.begin().key(), wrapped.begin().value());
        }
        return result;
    }
    // The tracker's own queue entry of the test's `index`th event.
    std::shared_ptr<QMTEvent> telemetryEvent(size_t index) const
    {
        // Gives the event object itself, for what its dictionary does not show. at() throws on an
        // index beyond the queue, so check the number of events first.
        return QMTelemetryTracker::sharedManager().appEventsQueue().at(m_firstEvent + index);
    }

    size_t postedCount(std::string_view name) const { return std::count(posted.begin(), posted.end(), name); }

    fnd::testing::ManualRunLoop loop;
    qmtest::TestHttpServer server;
    std::vector<fnd::NotificationToken> observers;
    std::vector<std::string> posted;

private:
    size_t m_firstEvent = 0;
    int64_t m_telemetryStatus = QMTelemetryStatusUndecided;
};

// The id f1 is how the tests recognise this feed in the store; the empty item list keeps the
// models small.
const json kFeedReply = { { "id", "f1" }, { "name", "Home" }, { "items", json::array() } };

} // namespace

TEST_F(QMDataMediatorRequestsTest, FeaturedFeedAndMenuBecomeTheStoresModels)
{
    server.reply("GET", "/api/feeds/home-featured", qmtest::TestHttpReply::json(kFeedReply));
    server.reply("GET", "/api/app-settings/phone", qmtest::TestHttpReply::json({ { "has_telemetry_events", true }, { "migration", 3 } }));
    auto mediator = makeMediator();

    auto feed = wait(mediator->requestFeaturedContent());
    ASSERT_TRUE(feed.value);
    EXPECT_EQ((*feed.value)->_id(), "f1");
    // Compares pointers: the promise delivers the same object that the store keeps, not a second
    // copy of it.
    EXPECT_EQ(mediator->getFeaturedShows(), *feed.value);

    auto menu = wait(mediator->requestMenu());
    ASSERT_TRUE(menu.value);
    EXPECT_EQ(mediator->getMenu(), *menu.value);
    EXPECT_EQ((*menu.value)->migration(), 3);
    // Each success reports an API event with the fixed status "200".
    auto events = telemetryEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].second.at("request_url"), server.url("/api/feeds/home-featured"));
    EXPECT_EQ(events[1].second.at("request_url"), server.url("/api/app-settings/phone"));
    EXPECT_EQ(events[1].second.at("response_status"), "200");
    // One speed sample for each of the two requests. A new mediator starts with none, so this
    // count does not depend on earlier tests.
    EXPECT_EQ(mediator->downloadSpeedsBPS().size(), 2u);
}

TEST_F(QMDataMediatorRequestsTest, MenuReplySwitchesTelemetryByItsFlagAndPutsResumeWatchingFirst)
{
    struct Case {
        const char* name;
        json reply;
        int64_t status;
    };
    // The flag is read as a truth value: true, 1 and "YES" enable telemetry. A null or missing
    // flag disables it; it does not leave the status as it was.
    const Case cases[] = {
        { "true", { { "has_telemetry_events", true } }, QMTelemetryStatusEnabled },
        { "number", { { "has_telemetry_events", 1 } }, QMTelemetryStatusEnabled },
        { "text", { { "has_telemetry_events", "YES" } }, QMTelemetryStatusEnabled },
        { "false", { { "has_telemetry_events", false } }, QMTelemetryStatusDisabled },
        { "null", { { "has_telemetry_events", nullptr } }, QMTelemetryStatusDisabled },
        { "absent", json::object(), QMTelemetryStatusDisabled },
    };
    auto mediator = makeMediator();
    auto& tracker = QMTelemetryTracker::sharedManager();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reply = c.reply;
        reply["menu_items"] = json::array({ { { "display_label", "Shows" }, { "link_type", "Shows" } } });
        server.reply("GET", "/api/app-settings/phone", qmtest::TestHttpReply::json(reply));
        // Back to undecided before each reply, so that the status checked below was set by this
        // reply and not left over from the previous case.
        tracker.setTelemetryStatus(QMTelemetryStatusUndecided);
        auto menu = wait(mediator->requestMenu());
        ASSERT_TRUE(menu.value);
        EXPECT_EQ(tracker.telemetryStatus(), c.status);
        const auto& categories = (*menu.value)->menuCategories();
        // The server sends one row, so the second one was added by the store, in front of the
        // server's. The added row is there in each case, whatever the telemetry flag says.
        ASSERT_EQ(categories.size(), 2u);
        EXPECT_EQ(categories[0]->displayLabel(), "Resume Watching");
        EXPECT_EQ(categories[0]->linkType(), "ResumeWatching");
        EXPECT_EQ(categories[1]->displayLabel(), "Shows");
    }

    // Without the flag the server's rows stand alone.
    auto plain = makeMediator(/*resumeWatchingMenu=*/false);
    auto menu = wait(plain->requestMenu());
    ASSERT_TRUE(menu.value);
    ASSERT_EQ((*menu.value)->menuCategories().size(), 1u);
    EXPECT_EQ((*menu.value)->menuCategories()[0]->displayLabel(), "Shows");
}

TEST_F(QMDataMediatorRequestsTest, MenuReplyThatIsAListRejectsAndLeavesTelemetryAsItWas)
{
    server.reply("GET", "/api/app-settings/phone", qmtest::TestHttpReply::json(json::array({ 1, 2 })));
    auto mediator = makeMediator();
    auto& tracker = QMTelemetryTracker::sharedManager();
    // Enabled is the telling start value: a menu object without the flag would disable telemetry,
    // so an unchanged status proves that the flag was not read from the list at all.
    tracker.setTelemetryStatus(QMTelemetryStatusEnabled);

    auto menu = wait(mediator->requestMenu());
    ASSERT_TRUE(menu.error);
    EXPECT_EQ(menu.error->domain, "invalidResponse");
    EXPECT_EQ(menu.error->code, 1);
    EXPECT_EQ(menu.error->localizedDescription(), "Response from server wasn't a valid dictionary");
    EXPECT_EQ(tracker.telemetryStatus(), QMTelemetryStatusEnabled);
    EXPECT_FALSE(mediator->getMenu());

    // First the API event of the arrived reply, then the wrong-form error event.
    auto events = telemetryEvents();
    // Two events for one reply: the transfer itself worked, so its API event says 200, and the
    // wrong form is then reported on its own with 603 as the last part of the code.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].first, "api_event");
    EXPECT_EQ(events[0].second.at("response_status"), "200");
    EXPECT_EQ(events[1].first, "error_event");
    EXPECT_EQ(events[1].second.at("error_code"), "000-0310-603");
    EXPECT_EQ(events[1].second.at("message"), "invalid format");
    EXPECT_EQ(std::dynamic_pointer_cast<QMTErrorEvent>(telemetryEvent(1))->eventCode(), QMTErrorEventCodePageError);
}

TEST_F(QMDataMediatorRequestsTest, FailedRequestsRejectWithTheHttpClientsErrorAfterTheReport)
{
    auto mediator = makeMediator();
    // Puts an earlier feed in place without a request, so the test can see whether the failure
    // replaces it.
    mediator->setFeaturedModel(std::make_shared<QMFeed>(kFeedReply));
    auto feed = wait(mediator->requestFeaturedContent()); // unscripted: 404
    ASSERT_TRUE(feed.error);
    EXPECT_EQ(feed.error->domain, fnd::kURLErrorDomain);
    EXPECT_EQ(mediator->getFeaturedShows()->_id(), "f1"); // the earlier feed stays

    auto show = wait(mediator->requestShowWithId("42"));
    ASSERT_TRUE(show.error);
    auto events = telemetryEvents();
    // Two failed requests with two events each: the error event first, then the API event. Indexes
    // 0 and 1 belong to the feed, 2 and 3 to the show.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].second.at("error_code"), "000-0200-404");
    EXPECT_EQ(events[2].second.at("error_code"), "000-000-404");
    EXPECT_EQ(events[3].first, "api_event");
    EXPECT_EQ(events[3].second.at("response_status"), "404");
    // error_code has a different meaning in the two kinds of event: a code of numbers in the error
    // event, and the text of the error in the API event.
    EXPECT_EQ(events[3].second.at("error_code"), show.error->localizedDescription());

    // The feed list passes on the error rebuilt with the request and the reply.
    auto feeds = wait(mediator->requestFeedPlacement());
    ASSERT_TRUE(feeds.error);
    EXPECT_EQ(feeds.error->userInfo.value("NewRelicErrorCustomMessage", ""),
        "Error on operation: " + server.url("/api/feeds") + " with response:not found");
}

TEST_F(QMDataMediatorRequestsTest, MissingIdsAndEndpointsRejectAtOnceWithoutARequest)
{
    auto mediator = makeMediator();
    auto endless = std::make_shared<QMContent>(); // no api_endpoint
    struct Case {
        const char* name;
        Outcome<bool> outcome;
        const char* description;
    };
    // The requests promise different types, which one table can't hold. This waits for each and
    // keeps whether it succeeded, as true or nothing, together with its error.
    auto settled = [&](auto promise) {
        auto outcome = wait(promise);
        return Outcome<bool> { outcome.value ? std::optional<bool>(true) : std::nullopt, outcome.error };
    };
    // The requests are sent while this table is being built, in the order of its rows. An empty id
    // and a missing one are treated alike, collections share the text used for shows, and menus
    // and content share the one for feeds.
    const Case cases[] = {
        { "show, empty id", settled(mediator->requestShowWithId("")), "Requested show with an invalid Id" },
        { "show, no id", settled(mediator->requestShowWithId(std::nullopt)), "Requested show with an invalid Id" },
        { "collection, empty id", settled(mediator->requestCollectionWithId("")), "Requested show with an invalid Id" },
        { "feed, no endpoint", settled(mediator->requestFeedDataWithEndpoint(std::nullopt)), "Requested feed with an invalide API Endpoint" },
        { "menu, no endpoint", settled(mediator->requestMenuWithEndpoint(std::nullopt)), "Requested feed with an invalide API Endpoint" },
        { "content, no endpoint", settled(mediator->requestContentWithContent(endless)), "Requested feed with an invalide API Endpoint" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.outcome.error);
        EXPECT_EQ(c.outcome.error->domain, "noEndpoint");
        EXPECT_EQ(c.outcome.error->code, 1);
        EXPECT_EQ(c.outcome.error->localizedDescription(), c.description);
    }
    // Checked once after the six calls: each has to fail before anything is sent, so no telemetry
    // is queued either.
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_TRUE(telemetryEvents().empty());

    // Short-form videos without a show id are simply none.
    auto shortform = wait(mediator->requestShortFormForShow(""));
    ASSERT_TRUE(shortform.value);
    EXPECT_TRUE(shortform.value->empty());
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(QMDataMediatorRequestsTest, IdsArePercentEncodedIntoThePathBelowTheHost)
{
    server.reply("GET", "/api/collections/c1", qmtest::TestHttpReply::json({ { "name", "Picks" }, { "item_count", 2 } }));
    server.reply("GET", "/api/shows/s1", qmtest::TestHttpReply::json({ { "partner_api_id", "SHOW1" } }));
    auto mediator = makeMediator();

    // This id would change the URL if it were pasted in as it is: "/" starts a new segment and "?"
    // starts a query. Encoded as %2F, %20 and %3F it stays one segment, and the server's raw
    // target shows that.
    auto odd = wait(mediator->requestShowWithId("a/b c?x"));
    ASSERT_TRUE(odd.error); // one path segment, not three, and no query: not found
    EXPECT_EQ(server.requests().back().target, "/api/shows/a%2Fb%20c%3Fx");

    auto show = wait(mediator->requestShowWithId("s1"));
    ASSERT_TRUE(show.value);
    EXPECT_EQ((*show.value)->partner_api_id(), "SHOW1");
    auto collection = wait(mediator->requestCollectionWithId("c1"));
    ASSERT_TRUE(collection.value);
    EXPECT_EQ((*collection.value)->item_count(), 2);
}

TEST_F(QMDataMediatorRequestsTest, ContentRequestBuildsTheClassOfTheItemsType)
{
    server.reply("GET", "/api/app-settings/tv/collections/movies",
        qmtest::TestHttpReply::json({ { "name", "Movies" }, { "is_movies_collection", true } }));
    server.reply("GET", "/api/shows/s2", qmtest::TestHttpReply::json({ { "name", "Harbour Lights" } }));
    server.reply("GET", "/api/other", qmtest::TestHttpReply::json({ { "name", "Other" } }));
    server.reply("GET", "/api/listed", qmtest::TestHttpReply::json(json::array()));
    auto mediator = makeMediator();
    // The catalogue is built from the same index file that other tests serve, without a request.
    // The movie is its last entry and brings a collection that so far has just an endpoint.
    auto catalogue = QMDataMediator::catalogueFromSearchIndex(json::parse(fixture("search-index.json")));
    auto movie = std::dynamic_pointer_cast<QMMovie>(catalogue.moviesAndShows.back());
    ASSERT_TRUE(movie);

    auto collection = wait(mediator->requestContentWithContent(movie->moviesCollection()));
    ASSERT_TRUE(collection.value);
    ASSERT_EQ((*collection.value)->contentType(), QMContentType::Collection);
    EXPECT_TRUE(std::static_pointer_cast<QMCollection>(*collection.value)->is_movies_collection());
    EXPECT_EQ(movie->moviesCollection()->name(), ""); // the item asked with is not changed

    auto show = std::make_shared<QMShow>(json { { "api_endpoint", "/api/shows/s2" } });
    auto loaded = wait(mediator->requestContentWithContent(show));
    ASSERT_TRUE(loaded.value);
    EXPECT_EQ((*loaded.value)->contentType(), QMContentType::Show);
    EXPECT_EQ((*loaded.value)->name(), "Harbour Lights");

    // A video is not among the kinds rebuilt as their own class. The reply becomes a plain content
    // item, so its type is Other and casting it to QMVideo would be wrong.
    auto plain = wait(mediator->requestContentWithContent(std::make_shared<QMVideo>(json { { "api_endpoint", "/api/other" } })));
    ASSERT_TRUE(plain.value);
    EXPECT_EQ((*plain.value)->contentType(), QMContentType::Other);

    // The reply is valid JSON but not an object, so it is rejected as a wrong form, and its error
    // event with 603 comes last in the queue.
    auto listed = wait(mediator->requestContentWithContent(std::make_shared<QMShow>(json { { "api_endpoint", "/api/listed" } })));
    ASSERT_TRUE(listed.error);
    EXPECT_EQ(listed.error->domain, "invalidResponse");
    EXPECT_EQ(telemetryEvents().back().second.at("error_code"), "000-000-603");

    // An item whose own id is megabytes long is malformed as a reply that is no item is.
    server.reply("GET", "/api/shows/huge", qmtest::TestHttpReply::json({ { "id", std::string(7 << 20, 's') }, { "name", "Huge" } }));
    auto huge = wait(mediator->requestContentWithContent(std::make_shared<QMShow>(json { { "api_endpoint", "/api/shows/huge" } })));
    ASSERT_TRUE(huge.error);
    EXPECT_EQ(huge.error->domain, "invalidResponse");
    EXPECT_EQ(telemetryEvents().back().second.at("error_code"), "000-000-603");
}

TEST_F(QMDataMediatorRequestsTest, SearchIndexBuildsTheCatalogueInReplyOrder)
{
    server.reply("GET", "/api/search-index.json", qmtest::TestHttpReply::text(fixture("search-index.json"), "application/json"));
    auto mediator = makeMediator();

    auto result = wait(mediator->requestAllContent());
    ASSERT_TRUE(result.value);
    const auto& catalogue = *result.value;
    ASSERT_EQ(catalogue.size(), 9u);
    // Each show is followed by its own episodes and the movie comes last: shows at 0 and 4 with
    // three episodes each, and the movie at 8, which makes nine.
    const QMContentType order[] = { QMContentType::Show, QMContentType::Episode, QMContentType::Episode, QMContentType::Episode,
        QMContentType::Show, QMContentType::Episode, QMContentType::Episode, QMContentType::Episode, QMContentType::Movie };
    for (size_t i = 0; i < catalogue.size(); ++i)
        EXPECT_EQ(catalogue[i]->contentType(), order[i]) << i;
    auto firstEpisode = std::static_pointer_cast<QMEpisode>(catalogue[1]);
    // The episode points to the very show object in the catalogue and not to a copy, so what is
    // later changed on the show is seen from the episode too.
    EXPECT_EQ(firstEpisode->show(), catalogue[0]);
    EXPECT_EQ(firstEpisode->video()->partner_api_id(), "QZVT11");
    auto movie = std::static_pointer_cast<QMMovie>(catalogue[8]);
    EXPECT_EQ(movie->moviesCollection()->api_endpoint(), "/api/app-settings/tv/collections/movies");

    EXPECT_EQ(mediator->allContentArray(), catalogue);
    // The same objects without the episodes, that is the entries 0, 4 and 8 of the full list.
    // Index 1 here is therefore index 4 there.
    ASSERT_EQ(mediator->moviesAndShowsArray().size(), 3u);
    EXPECT_EQ(mediator->moviesAndShowsArray()[1], catalogue[4]);
    EXPECT_EQ(postedCount("reloadMenu"), 1u);
    EXPECT_EQ(postedCount("kSearchableContentReceivedNotification"), 1u);
    EXPECT_EQ(server.lastRequest("/api/search-index.json").method, "GET");
}

TEST_F(QMDataMediatorRequestsTest, SearchIndexThatIsAListKeepsTheEarlierCatalogue)
{
    server.reply("GET", "/api/search-index.json", qmtest::TestHttpReply::text(fixture("search-index.json"), "application/json"));
    auto mediator = makeMediator();
    ASSERT_TRUE(wait(mediator->requestAllContent()).value);
    // The first index posted its own notifications; dropping them lets the counts below belong to
    // the second reply alone.
    posted.clear();

    server.reply("GET", "/api/search-index.json", qmtest::TestHttpReply::json(json::array({ { { "shows", json::array() } } })));
    auto result = wait(mediator->requestAllContent());
    // The promise is fulfilled with an empty list while the store keeps its nine entries. A caller
    // that needs the catalogue after such a reply must ask the store, not use the promise's value.
    ASSERT_TRUE(result.value);
    EXPECT_TRUE(result.value->empty());
    EXPECT_EQ(mediator->allContentArray().size(), 9u);
    // The content notification is posted for this reply too, but the menu is not reloaded because
    // the catalogue did not change.
    EXPECT_EQ(postedCount("kSearchableContentReceivedNotification"), 1u);
    EXPECT_EQ(postedCount("reloadMenu"), 0u);
    // Not an error: no error event beside the API events.
    for (const auto& event : telemetryEvents())
        EXPECT_EQ(event.first, "api_event");

    // A failed index rejects and keeps the lists, and posts nothing.
    server.reply("GET", "/api/search-index.json", qmtest::TestHttpReply::text("down", "text/plain", 503));
    posted.clear();
    auto failed = wait(mediator->requestAllContent());
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(mediator->allContentArray().size(), 9u);
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(telemetryEvents().back().second.at("response_status"), "503");
}

TEST_F(QMDataMediatorRequestsTest, RecentSearchesWhoseContentLeftTheCatalogueAreDroppedAfterTheIndex)
{
    server.reply("GET", "/api/search-index.json", qmtest::TestHttpReply::text(fixture("search-index.json"), "application/json"));
    auto mediator = makeMediator();
    // The three are saved before any catalogue exists, so nothing can be checked against it yet.
    // SHOW2 and MOVIE1 are in the index and SHOW9 is not, so the index reply is what removes the
    // middle one.
    mediator->saveRecentSearches({ std::make_shared<QMRecentSearch>("Harbour Lights", "SHOW2"),
        std::make_shared<QMRecentSearch>("Gone", "SHOW9"), std::make_shared<QMRecentSearch>("The Long Road", "MOVIE1") });

    ASSERT_TRUE(wait(mediator->requestAllContent()).value);
    // The two that remain keep their order.
    ASSERT_EQ(mediator->recentSearches().size(), 2u);
    EXPECT_EQ(mediator->recentSearches()[0]->partner_api_id(), "SHOW2");
    EXPECT_EQ(mediator->recentSearches()[1]->partner_api_id(), "MOVIE1");
    // Stored as well: a new store finds the cleaned list.
    auto reloaded = makeMediator();
    // Both mediators use the standard user defaults, so the second one reads what the first one
    // wrote. Had the list been cleaned in memory only, three entries would turn up here.
    ASSERT_EQ(reloaded->recentSearches().size(), 2u);
    EXPECT_EQ(reloaded->recentSearches()[1]->name(), "The Long Road");
}

TEST_F(QMDataMediatorRequestsTest, ShortFormVideosOfAShowAreNeverAFailure)
{
    server.reply("GET", "/api/shows/s1/shortform",
        qmtest::TestHttpReply::json({ { "videos", json::array({ { { "partner_api_id", "CLIP1" } }, { { "partner_api_id", "CLIP2" } } }) } }));
    // videos holds text instead of a list. Like the unscripted s3 below, it must give an empty
    // list and not a rejected promise.
    server.reply("GET", "/api/shows/s2/shortform", qmtest::TestHttpReply::json({ { "videos", "none" } }));
    auto mediator = makeMediator();

    auto clips = wait(mediator->requestShortFormForShow("s1"));
    ASSERT_TRUE(clips.value);
    ASSERT_EQ(clips.value->size(), 2u);
    EXPECT_EQ((*clips.value)[1]->partner_api_id(), "CLIP2");
    for (const char* id : { "s2", "s3" }) { // no list of videos; 404
        SCOPED_TRACE(id);
        auto none = wait(mediator->requestShortFormForShow(std::string(id)));
        ASSERT_TRUE(none.value);
        EXPECT_TRUE(none.value->empty());
    }
    // Only the failed request is reported as an error.
    size_t errors = 0;
    // Adds one for each error event, since the comparison counts as 0 or 1. The 404 of s3 is
    // reported; the odd reply of s2 is not.
    for (const auto& event : telemetryEvents())
        errors += event.first == "error_event";
    EXPECT_EQ(errors, 1u);
}

TEST_F(QMDataMediatorRequestsTest, APendingLaunchLinkIsReportedOnceAfterTheNextIndexReply)
{
    // The recorder is shared by the process, so calls made by earlier tests would otherwise be
    // counted as launch reports.
    sdk::SdkCallRecorder::shared().clear();
    auto mediator = makeMediator();
    mediator->setPendingDeeplinkEventTrack("rivozodorovud://live");
    auto launchReports = [] { return sdk::SdkCallRecorder::shared().callsTo(sdk::WebAnalyticsClient::kService).size(); };

    // A failed index must not use up the link. It stays pending, so a later reply can still report
    // it.
    server.reply("GET", "/api/search-index.json", qmtest::TestHttpReply::text("down", "text/plain", 503));
    ASSERT_TRUE(wait(mediator->requestAllContent()).error);
    EXPECT_EQ(mediator->deeplinkToTrack(), "rivozodorovud://live"); // still pending
    EXPECT_EQ(launchReports(), 0u);

    // A reply in another form still reports it, once.
    server.reply("GET", "/api/search-index.json", qmtest::TestHttpReply::json(json::array()));
    ASSERT_TRUE(wait(mediator->requestAllContent()).value);
    ASSERT_EQ(launchReports(), 1u);
    auto report = sdk::SdkCallRecorder::shared().callsTo(sdk::WebAnalyticsClient::kService)[0];
    EXPECT_EQ(report.arguments.at("name"), "crv:launch");
    EXPECT_EQ(report.arguments.at("contextData").at("event"), "event22");
    EXPECT_EQ(report.arguments.at("contextData").at("is_live_flag"), "true");
    // Reporting clears the pending link, and that is what keeps the next index reply from
    // reporting it a second time.
    EXPECT_FALSE(mediator->deeplinkToTrack());
    ASSERT_TRUE(wait(mediator->requestAllContent()).value);
    EXPECT_EQ(launchReports(), 1u);
}

// The link reaches the store when the sign-in status answers, which may be before or after the
// search index: either way it is reported exactly once, with the catalogue in place.
TEST_F(QMDataMediatorRequestsTest, ALaunchLinkIsReportedOnceWhetherTheIndexAnswersBeforeOrAfterTheStatus)
{
    server.reply("GET", "/api/search-index.json", qmtest::TestHttpReply::text(fixture("search-index.json"), "application/json"));
    auto reports = [] { return sdk::SdkCallRecorder::shared().callsTo(sdk::WebAnalyticsClient::kService); };
    for (const bool indexFirst : { true, false }) {
        SCOPED_TRACE(indexFirst ? "the index answers first" : "the status answers first");
        sdk::SdkCallRecorder::shared().clear();
        // A new mediator in each pass, because the first one has already received an index and
        // would not show the case in which the link comes first.
        auto mediator = makeMediator();
        if (indexFirst) {
            ASSERT_TRUE(wait(mediator->requestAllContent()).value);
        }
        mediator->setPendingDeeplinkEventTrack("rivozodorovud://movie/MOVIE1");
        // With the catalogue in place, setting the link reports it at once. Without it, the link
        // waits, and the report follows from the index reply below.
        EXPECT_EQ(reports().size(), indexFirst ? 1u : 0u);
        if (!indexFirst) {
            ASSERT_TRUE(wait(mediator->requestAllContent()).value);
        }
        ASSERT_EQ(reports().size(), 1u);
        EXPECT_FALSE(mediator->deeplinkToTrack());
        const auto context = reports()[0].arguments.at("contextData");
        EXPECT_EQ(context.at("event"), "event22");
        // The id comes from the last part of the link, movie/MOVIE1, and must be the same in both
        // orders.
        EXPECT_EQ(context.at("video_id_code"), "MOVIE1");

        ASSERT_TRUE(wait(mediator->requestAllContent()).value); // a later index reply reports nothing again
        EXPECT_EQ(reports().size(), 1u);
    }
}

namespace {

// The launch load on the local server: the video platform's geolocation and provider-list hosts
// point at it too.
class QMDataMediatorLaunchTest : public QMDataMediatorRequestsTest {
protected:
    void SetUp() override
    {
        // The base class has to run first: it notes where this test's events begin and which
        // telemetry status to put back, and the launch replies below change that status.
        QMDataMediatorRequestsTest::SetUp();
        auto& configuration = CRVNConfiguration::sharedConfiguration();
        configuration.setMasheryCorvaneUtilsBaseURL(server.url("/utils"));
        configuration.setMasheryCorvanePartnerBaseURLV1(server.url("/partners/v1"));
        configuration.setMasheryCorvanePartnerBaseURLV2(server.url("/partners/v2"));
        // Keep this after the three base URLs, because the shared service's requests have to go to
        // the local server. The geolocation reply is not scripted here, so a test that does not
        // add one gets a 404 from that service.
        CRVNWatchService::sharedService().setupRequestManagers();
        server.reply("GET", "/api/feeds/home-featured", qmtest::TestHttpReply::json(kFeedReply));
        server.reply("GET", "/api/app-settings/phone", qmtest::TestHttpReply::json({ { "has_telemetry_events", true } }));
        server.reply("GET", "/api/search-index.json", qmtest::TestHttpReply::text(fixture("search-index.json"), "application/json"));
    }
};

} // namespace

TEST_F(QMDataMediatorLaunchTest, AFailedGeolocationCheckStillCompletesTheLoad)
{
    auto mediator = makeMediator();
    auto load = wait(mediator->requestData()); // the geolocation service answers 404
    ASSERT_TRUE(load.value);
    EXPECT_EQ(load.value->featuredFeed, mediator->getFeaturedShows());
    EXPECT_EQ(load.value->menu, mediator->getMenu());
    // The three results arrive together and this one may be missing. A failed geolocation check
    // leaves it empty, whereas a menu in the wrong form rejects the whole load.
    EXPECT_FALSE(load.value->geolocationInfo);
    EXPECT_TRUE(loop.runUntil([&] { return mediator->allContentArray().size() == 9; })); // loaded beside the three
}

TEST_F(QMDataMediatorLaunchTest, TheGeolocationReplyIsDeliveredAndThenBringsTheProviderList)
{
    // Carries just what this test needs: permission for the viewer, and the isp that should appear
    // in the query of the provider-list request.
    json geolocation { { "user", { { "allowed", 1 }, { "isp", "Brightwave" } } } };
    server.reply("POST", "/utils/geo/video/geolocation", qmtest::TestHttpReply::json(geolocation));
    // Two top-tier providers, one with a picker logo, and one other provider with a logo.
    auto logo = [&](const std::string& path) { return "<thumbnails><thumbnail type=\"selector\">" + server.url(path) + "</thumbnail></thumbnails>"; };
    // Covers the different tiers: Riverline has tier 1, Northfield has none, and Brightwave_SSO
    // and Oakpoint have tier 0. Oakpoint has no logo, so a top provider without one has to be
    // handled too.
    server.reply("GET", "/partners/v1/distributors/crvn/ipad3",
        qmtest::TestHttpReply::text("<distributors><distributor id=\"Riverline\" tier=\"1\">" + logo("/logos/river.png")
                + "</distributor><distributor id=\"Brightwave_SSO\" tier=\"0\">" + logo("/logos/bright.png")
                + "</distributor><distributor id=\"Northfield\"/><distributor id=\"Oakpoint\" tier=\"0\"/></distributors>",
            "application/xml"));
    server.reply("GET", "/logos/bright.png", qmtest::TestHttpReply::text("png", "image/png"));
    auto mediator = makeMediator();
    auto load = wait(mediator->requestData());
    ASSERT_TRUE(load.value);
    EXPECT_EQ(load.value->geolocationInfo, geolocation);

    auto& auth = CRVNAuth::sharedAuth();
    // The load's promise does not wait for the provider list, which is requested after the
    // geolocation reply. The loop has to turn further before the model is there.
    ASSERT_TRUE(loop.runUntil([&] { return auth.distributorsModel() != nullptr; }));
    const auto providerQuery = server.lastRequest("/partners/v1/distributors/crvn/ipad3").params;
    ASSERT_EQ(providerQuery.count("isp"), 1u);
    EXPECT_EQ(providerQuery.find("isp")->second, "Brightwave");
    EXPECT_EQ(auth.distributorsModel()->distributor().size(), 4u);
    auto ids = CRVNDistributorsModel::getDistributorsIdFromArray(auth.distributorsModel()->tier0Distributors());
    // A provider without a tier is not taken for tier 0, so Northfield is left out. The order is
    // that of the document.
    EXPECT_EQ(ids, (std::vector<std::string> { "Brightwave_SSO", "Oakpoint" }));
    // Only the top providers' logos are fetched ahead of time.
    EXPECT_TRUE(loop.runUntil([&] { return server.requestCount() > 0 && server.requests().back().path == "/logos/bright.png"; }));
    // Runs after the other logo has been requested, when the fetching ahead of time is known to
    // have begun; before that, the absence of this path would prove nothing.
    for (const auto& request : server.requests())
        EXPECT_NE(request.path, "/logos/river.png");
}

TEST_F(QMDataMediatorLaunchTest, AMenuInTheWrongFormRejectsTheLoad)
{
    // Replaces the good menu reply from SetUp and leaves the other replies as they were, so the
    // rejection comes from the menu.
    server.reply("GET", "/api/app-settings/phone", qmtest::TestHttpReply::json(json::array()));
    auto mediator = makeMediator();
    auto load = wait(mediator->requestData());
    ASSERT_TRUE(load.error);
    EXPECT_EQ(load.error->domain, "invalidResponse");
    EXPECT_EQ(load.error->code, 1);
}

TEST_F(QMDataMediatorLaunchTest, ScheduleEntriesAreJoinedWithTheCatalogueByShowId)
{
    // The fallback answers paths that have no script, so the test does not depend on the exact
    // address of the schedule request.
    server.setFallback([](const qmtest::TestHttpRequest&) { return qmtest::TestHttpReply::text(fixture("schedule-three.xml"), "application/xml"); });
    auto mediator = makeMediator();
    // Two shows share the id S1, giving the list Old, Night Shift, M7. The join must pick index 1
    // for S1, as a map filled in order would when later entries overwrite earlier ones.
    auto catalogue = QMDataMediator::catalogueFromSearchIndex(json {
        { "shows", json::array({ { { "partner_api_id", "S1" }, { "name", "Old" } }, { { "partner_api_id", "S1" }, { "name", "Night Shift" } } }) },
        { "movies", json::array({ { { "partner_api_id", "M7" } } }) } });
    // Sets the list directly, since the join reads the store's shows and movies; no index request
    // is needed first.
    mediator->setMoviesAndShowsArray(catalogue.moviesAndShows);

    auto rows = wait(mediator->requestScheduleForCurrentDayWithTimeZone("America/New_York"));
    ASSERT_TRUE(rows.value);
    ASSERT_EQ(rows.value->size(), 3u);
    EXPECT_EQ((*rows.value)[0]->content(), catalogue.moviesAndShows[1]); // the later show of the same id
    EXPECT_EQ((*rows.value)[1]->content(), catalogue.moviesAndShows[2]);
    EXPECT_FALSE((*rows.value)[2]->content()); // no show: no content
    EXPECT_EQ(mediator->scheduleModel().size(), 3u);

    server.setFallback([](const qmtest::TestHttpRequest&) { return qmtest::TestHttpReply::text("down", "text/plain", 500); });
    auto failed = wait(mediator->requestScheduleForCurrentDayWithTimeZone("America/New_York"));
    ASSERT_TRUE(failed.error);
    // A failed request leaves the three rows of the earlier schedule in the store and does not
    // empty it.
    EXPECT_EQ(mediator->scheduleModel().size(), 3u);
}
