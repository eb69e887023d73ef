// The show page's curated news requests (LATEST's summary, EXTRAS page by page), their request
// reports and logs, and the movie collection list, against a real local server on the manual clock.
#include "show/CRVNShowController.h"

#include "ShowPageTestFixture.h"

#include "content/CRVNVideoOnDemandResumeDataManager.h"
#include "content/QMCollection.h"
#include "content/QMDataMediator.h"
#include "content/QMGleamwort.h"
#include "content/QMGleamwortItem.h"
#include "content/QMMovie.h"
#include "content/QMPromo.h"
#include "content/QMShow.h"
#include "content/QMVisualAsset.h"
#include "config/CRVNEnvironment.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/TraceEvents.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "tests/support/TestHttpServer.h"
#include "tracking/QMTErrorEvent.h"
#include "tracking/QMTelemetryTracker.h"
#include "util/CRVNAlertViewManager.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using nlohmann::json;

namespace {

// lanternBay() puts this pair into the news source's settings. One test expects it as a request
// header and then searches logs, trace payloads and reports for the value, so the value has to be
// text that nothing else in the fixtures contains.
constexpr const char* kHeaderKey = "X-News-Key";
constexpr const char* kHeaderValue = "news-secret-4471";

using CountingShowController = show_page_test::SectionCountingPage;

// Titles carry the page and the position, so newsItems(2, 3) gives "News 3.1" and "News 3.2" and
// an expected list shows which page an item came from and in what order. A count of 0 gives an
// empty array.
json newsItems(int count, int page = 1)
{
    json items = json::array();
    for (int i = 1; i <= count; ++i)
        items.push_back({ { "parsedTitle", "News " + std::to_string(page) + "." + std::to_string(i) }, { "contentType", "news" },
            { "embedUrl", "https://news.example.com/" + std::to_string(page) + "/" + std::to_string(i) } });
    return items;
}

// Flattens a mixed list to strings so that a test can compare it whole. The casts are tried in
// turn; a clip or movie matches none of them and gives its name. A null entry fails the casts too
// and ends as "<null>" in the last branch instead of crashing.
std::vector<std::string> titles(const std::vector<std::shared_ptr<QMContent>>& list)
{
    std::vector<std::string> result;
    for (const auto& item : list) {
        if (auto news = std::dynamic_pointer_cast<QMGleamwortItem>(item))
            result.push_back(news->title());
        else if (auto promo = std::dynamic_pointer_cast<QMPromo>(item))
            result.push_back(promo->title());
        else if (std::dynamic_pointer_cast<QMGleamwort>(item))
            result.push_back("<source>");
        else
            result.push_back(item ? item->name() : "<null>");
    }
    return result;
}

class ShowControllerRequestsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application, the alert manager and the telemetry tracker are shared by the whole
        // process, so what an earlier test left in them has to be reset here or, for the event
        // queue, skipped by position.
        ui::Application::sharedApplication().reset();
        CRVNAlertViewManager::sharedManager().cleanCancelAndRetryBlocks();
        // Dismissing one alert can bring up another, hence the loop; the limit of three keeps
        // SetUp from spinning forever if an alert stays visible.
        for (int i = 0; i < 3 && ui::AlertView::visibleAlertView(); ++i)
            ui::AlertView::visibleAlertView()->dismissWithClickedButtonIndex(0, false);
        // The local server's address goes in as the API base, which is why the tests can give
        // endpoints as bare paths such as /api/shows/lantern-bay.
        CRVNEnvironment environment(json { { "cmsInfo", { { "herokuApiUrl", server.baseURL() } } } });
        store = std::make_unique<QMDataMediator>(environment, fnd::UserDefaults::standardUserDefaults());
        // The queue is shared and is not emptied here. Its length at this moment marks where this
        // test's events start, and reports() reads from there.
        firstEvent = QMTelemetryTracker::sharedManager().appEventsQueue().size();
        // Both sinks capture the fixture, so TearDown replaces them with empty ones before the
        // fixture is destroyed.
        fnd::setLogSink([this](std::string_view line) { logs.emplace_back(line); });
        fnd::setTraceEventSink([this](std::string_view, const json& payload) { traced.push_back(payload.dump()); });
        // The news service answers each page it is asked for; unknown pages are not found.
        server.setFallback([this](const qmtest::TestHttpRequest& request) {
            // The table is consulted on each request, so a test can add or erase a page between
            // two requests. A URL without pageIndex looks up the empty key, which no test here
            // fills, and so gets the 404.
            auto page = request.params.find("pageIndex");
            auto found = pages.find(page == request.params.end() ? "" : page->second);
            if (request.path != "/news" || found == pages.end())
                return qmtest::TestHttpReply::text("not found", "text/plain", 404);
            return qmtest::TestHttpReply::json(found->second);
        });
    }
    void TearDown() override
    {
        // A second of manual time lets delayed work finish while the sinks, the server and the
        // store are still in place; the steps below then take these away.
        loop.runFor(1.0);
        fnd::setLogSink({});
        fnd::setTraceEventSink({});
        CRVNAlertViewManager::sharedManager().cleanCancelAndRetryBlocks();
        ui::Application::sharedApplication().reset();
        // The server's handler reads this fixture's members, which are gone before the server is.
        server.stop();
    }

    // "Lantern Bay" with one clip, a promotion and a news source asking `newsURL`.
    json lanternBay(const std::string& newsURL, int summaryCount = 3) const
    {
        // Tests read these settings back through QMGleamwort::settings() to see how paging changed
        // the URL and kept the header.
        json settings { { "url", newsURL }, { "header_key", kHeaderKey }, { "header_value", kHeaderValue }, { "summary_count", summaryCount } };
        // Both episodes sit in season 2. QMN205, number 5, is the one a later test marks as
        // finished, which is where its expected season 2 and episode 5 come from.
        json episodes = json::array({ { { "partner_api_id", "QMN201" }, { "name", "Episode 1" }, { "num", 1 } },
            { { "partner_api_id", "QMN205" }, { "name", "Episode 5" }, { "num", 5 } } });
        return { { "id", "lantern-bay" }, { "partner_api_id", "QMS100" }, { "name", "Lantern Bay" }, { "api_endpoint", "/api/shows/lantern-bay" },
            { "seasons", json::array({ { { "num", 2 }, { "episodes", episodes } } }) },
            { "shortform", { { "videos", json::array({ { { "partner_api_id", "QM191" }, { "name", "Clip" } } }) } } },
            { "social_feed", json::array({ { { "type", "promo" }, { "id", "p1" }, { "title", "Promo" } }, { { "type", "gleamwort" }, { "id", "g1" }, { "settings", settings } } }) } };
    }

    // Opens the page of `selection` and waits for its full content and the requests that follow it.
    std::shared_ptr<CountingShowController> load(std::shared_ptr<QMContent> selection)
    {
        // The controller is handed the store and not the content, so the selection must be in the
        // store before loadContent() runs.
        store->setCurrentSelectedContent(std::move(selection));
        auto page = std::make_shared<CountingShowController>(*store);
        page->setContentView(contentView);
        page->loadContent();
        // (An alert another test left on screen must not end the wait.)
        loop.runUntil([&] { return page->updatedContent(); }, std::chrono::seconds(5));
        // The news and collection requests follow from the full content, so this wait has to come
        // second. Before the content is there no request flag would be up, and settle() would
        // return at once.
        settle(*page);
        return page;
    }
    std::shared_ptr<CountingShowController> loadShow(const std::string& newsURL, int summaryCount = 3)
    {
        // Registering the reply again on each call lets a test loop over different news URLs or
        // summary counts for the same show path.
        server.reply("GET", "/api/shows/lantern-bay", qmtest::TestHttpReply::json(lanternBay(newsURL, summaryCount)));
        return load(std::make_shared<QMShow>(json { { "api_endpoint", "/api/shows/lantern-bay" }, { "name", "Lantern Bay" } }));
    }
    void settle(const CRVNShowController& page)
    {
        // Ends as soon as the three flags are down, or after five seconds, without reporting
        // which; callers check the flags or lists themselves. The single-page request has a flag
        // of its own that is not watched here, so its test waits for that separately.
        loop.runUntil([&] { return !page.gleamwortLatestRequestIsActive() && !page.gleamwortExtrasRequestIsActive() && !page.moviesCollectionRequestIsActive(); },
            std::chrono::seconds(5));
    }
    size_t newsRequests() const
    {
        // Compares the path alone, so requests for different pages or with different queries count
        // alike. Opening one show page adds two, one for LATEST and one for EXTRAS.
        size_t count = 0;
        for (const auto& request : server.requests())
            count += request.path == "/news";
        return count;
    }
    // The request reports since the test began, as (kind, dictionary).
    std::vector<std::pair<std::string, json>> reports() const
    {
        std::vector<std::pair<std::string, json>> result;
        const auto& queue = QMTelemetryTracker::sharedManager().appEventsQueue();
        for (size_t i = firstEvent; i < queue.size(); ++i) {
            // A queued event turns into a dictionary with its kind as the outer key and its fields
            // inside. Kinds other than the two request reports, such as page events, are passed
            // over.
            auto wrapped = queue[i]->toMutableDictionary();
            const auto key = wrapped.begin().key();
            if (key == "api_event" || key == "error_event")
                result.emplace_back(key, wrapped.begin().value());
        }
        return result;
    }
    // The page number in the titles is separate from the reported pageIndex so that a reply can
    // misstate its own index: page(1, true, 7, 2, 1) delivers "News 1.1" while claiming to be page
    // 7.
    static json page(int items, bool hasNext, int pageIndex, int nextPage, int titlePage)
    {
        return { { "items", newsItems(items, titlePage) }, { "hasNextPage", hasNext }, { "pageIndex", pageIndex }, { "nextPage", nextPage } };
    }

    // Declared first and therefore destroyed last, so the server, the store and the view go away
    // while the loop still exists.
    fnd::testing::ManualRunLoop loop;
    qmtest::TestHttpServer server;
    std::unique_ptr<QMDataMediator> store;
    std::shared_ptr<ui::View> contentView = std::make_shared<ui::View>();
    // Keyed by the pageIndex text as it stands in the URL, "1" and not 1.
    std::map<std::string, json> pages;
    // Position in the shared telemetry queue where the events under test begin. The failure test
    // moves it forward for each case.
    size_t firstEvent = 0;
    std::vector<std::string> logs;
    std::vector<std::string> traced;
};

TEST_F(ShowControllerRequestsTest, LatestKeepsTheSummaryCountOfItemsInPlaceOfItsSource)
{
    struct Case {
        int items;
        int summaryCount;
        std::vector<std::string> latest;
    };
    // The source gives way to the smaller of the two counts: 8 items with a summary of 3 give
    // three rows, a summary of 0 gives none, and 4 items with a summary of 10 give four. The
    // source itself is gone in each case.
    const std::vector<Case> cases {
        { 8, 3, { "Clip", "Promo", "News 1.1", "News 1.2", "News 1.3" } },
        { 8, 0, { "Clip", "Promo" } },
        { 4, 10, { "Clip", "Promo", "News 1.1", "News 1.2", "News 1.3", "News 1.4" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.summaryCount);
        pages["1"] = { { "items", newsItems(c.items) } };
        auto showPage = loadShow(server.url("/news?pageIndex=1"), c.summaryCount);
        EXPECT_EQ(titles(showPage->latestExtraItems()), c.latest);
        EXPECT_FALSE(showPage->gleamwortLatestRequestIsActive());
        // The news rows are the table's now.
        EXPECT_EQ(showPage->tableView()->numberOfRowsInSection(CRVNShowController::FeedItems), static_cast<int>(c.latest.size()));
    }
}

TEST_F(ShowControllerRequestsTest, TheRequestCarriesTheHeaderWhichNoLogTraceOrReportShows)
{
    pages["1"] = { { "items", newsItems(2) } };
    auto showPage = loadShow(server.url("/news?pageIndex=1"));
    // An assertion, because the report checks further down rely on exactly two news requests
    // having been made.
    ASSERT_EQ(newsRequests(), 2u); // LATEST and EXTRAS
    EXPECT_EQ(server.lastRequest("/news").header(kHeaderKey), kHeaderValue);

    const auto events = reports();
    std::vector<json> newsReports;
    for (const auto& [kind, event] : events) {
        // News reports are picked out by URL, while the search for the header value covers each
        // report collected, the show's own request included.
        if (event.value("request_url", "").find("/news") != std::string::npos)
            newsReports.push_back(event);
        EXPECT_EQ(event.dump().find(kHeaderValue), std::string::npos);
    }
    ASSERT_EQ(newsReports.size(), 2u);
    EXPECT_EQ(newsReports[0].value("service_type", ""), "contents");
    EXPECT_EQ(newsReports[0].value("response_status", ""), "200");
    EXPECT_EQ(newsReports[0].value("request_url", ""), server.url("/news?pageIndex=1"));
    EXPECT_GT(newsReports[0].value("response_size", 0), 0);

    // This positive check comes first so that the search below is known to run over a log that
    // really received the request's line, not over an empty one.
    EXPECT_NE(std::find(logs.begin(), logs.end(), "Making gleamwort request: " + server.url("/news?pageIndex=1")), logs.end());
    for (const auto& line : logs)
        EXPECT_EQ(line.find(kHeaderValue), std::string::npos) << line;
    for (const auto& event : traced)
        EXPECT_EQ(event.find(kHeaderValue), std::string::npos) << event;
}

TEST_F(ShowControllerRequestsTest, TheLastFinishedEpisodeNarrowsTheRequestUnlessTheURLNamesOne)
{
    auto& resume = CRVNVideoOnDemandResumeDataManager::sharedManager();
    // Finishing QMN205 makes season 2, episode 5 the furthest point watched in the fixture's show.
    auto record = resume.resumeDataForVideoOnDemandResumeDataWithVideoId("QMN205");
    resume.finishedWatchingResumeData(record);
    pages["1"] = { { "items", newsItems(1) } };
    // The first URL names no season, so season=2&episode=5 is appended. The second already carries
    // season=1 and goes out unchanged, although the page still reports 2 and 5 as watched.
    for (const auto& [url, query] : std::vector<std::pair<std::string, std::string>> {
             { "/news?pageIndex=1", "pageIndex=1&season=2&episode=5" },
             { "/news?pageIndex=1&season=1", "pageIndex=1&season=1" },
         }) {
        SCOPED_TRACE(url);
        auto showPage = loadShow(server.url(url));
        EXPECT_EQ(showPage->maxSeasonWatched(), 2);
        EXPECT_EQ(showPage->maxEpisodeWatched(), 5);
        EXPECT_EQ(server.lastRequest("/news").query, query);
    }
    // The record lives in a shared manager and would narrow the news requests of later tests if it
    // stayed.
    resume.removeVideoResumeforVideoId("QMN205");
}

TEST_F(ShowControllerRequestsTest, ExtrasPagesOnUntilTheReplySaysNoLaterPageExists)
{
    // Page 1 reports index 1 and next 2, so the source is listed again for page 2. Page 2 reports
    // index 2 and next 2, which is no later page, so paging ends there even though hasNextPage is
    // true.
    pages["1"] = page(2, true, 1, 2, 1);
    pages["2"] = page(1, true, 2, 2, 2); // names the same next page again
    auto showPage = loadShow(server.url("/news?pageIndex=1"));
    ASSERT_EQ(titles(showPage->extraItems()), (std::vector<std::string> { "Clip", "Promo", "News 1.1", "News 1.2", "<source>" }));
    EXPECT_EQ(showPage->currentGleamwortIndex(), 2);
    auto source = std::dynamic_pointer_cast<QMGleamwort>(showPage->extraItems().back());
    EXPECT_EQ(source->settings()->value("url", ""), server.url("/news?pageIndex=2"));
    // The header settings have to survive the rewriting of the URL, or the request for page 2
    // would go out without them.
    EXPECT_EQ(source->settings()->value("header_value", ""), kHeaderValue);

    // The loading row, built twice while its request runs, asks once.
    const auto before = newsRequests();
    showPage->initExtrasRequestWithGleamwort(source);
    showPage->initExtrasRequestWithGleamwort(source);
    settle(*showPage);
    EXPECT_EQ(newsRequests(), before + 1);
    EXPECT_EQ(titles(showPage->extraItems()), (std::vector<std::string> { "Clip", "Promo", "News 1.1", "News 1.2", "News 2.1" }));
    EXPECT_EQ(showPage->currentGleamwortIndex(), 2);
    EXPECT_NE(std::find(logs.begin(), logs.end(), "No more pages with current index: 2 and next Index: 2"), logs.end());
}

TEST_F(ShowControllerRequestsTest, PagingReplacesThePageTheRequestCarriedAndStopsWithoutOne)
{
    struct Case {
        const char* url;
        json reply;
        std::optional<std::string> nextURL; // nothing: the source is not listed again
    };
    const std::vector<Case> cases {
        // A reply echoing the wrong page still moves the request on to the next page.
        { "/news?pageIndex=1", page(1, true, 7, 2, 1), "/news?pageIndex=2" },
        { "/news?lang=en&pageIndex=1", page(1, true, 1, 2, 1), "/news?lang=en&pageIndex=2" },
        // A URL without the page parameter cannot be paged: asking again would repeat the page.
        { "/news?lang=en", page(1, true, 1, 2, 1), std::nullopt },
        { "/news?pageIndex=1", page(1, false, 1, 2, 1), std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // Replaces the fixture's page table, which would answer a URL without pageIndex with 404.
        // The reply is copied into the handler because the handler stays installed into TearDown,
        // when `cases` no longer exists.
        server.setFallback([reply = c.reply](const qmtest::TestHttpRequest& request) {
            return request.path == "/news" ? qmtest::TestHttpReply::json(reply) : qmtest::TestHttpReply::text("not found", "text/plain", 404);
        });
        auto showPage = loadShow(server.url(c.url));
        // The source, if listed again, is the last item. Otherwise the last item is a news item
        // and the cast gives null.
        auto source = std::dynamic_pointer_cast<QMGleamwort>(showPage->extraItems().back());
        if (c.nextURL) {
            ASSERT_TRUE(source);
            // Comparing the whole URL also shows that other parameters keep their value and place:
            // lang=en stays ahead of pageIndex=2.
            EXPECT_EQ(source->settings()->value("url", ""), server.url(*c.nextURL));
        } else {
            EXPECT_FALSE(source);
            EXPECT_EQ(showPage->currentGleamwortIndex(), 1);
        }
    }
}

TEST_F(ShowControllerRequestsTest, AFailedRequestIsReportedAndRemovesItsSource)
{
    // Started just to obtain a local address and stopped at once, so that a request to it finds
    // nobody listening and gets no HTTP answer.
    qmtest::TestHttpServer closed;
    const auto nowhere = closed.url("/news?pageIndex=1");
    closed.stop();
    struct Case {
        std::string url;
        std::string errorCode;
        std::string status;
    };
    // Page 9 is not in the table, so the server really answers 404. The stopped server gives no
    // status at all, and that failure is expected to be reported as 403.
    for (const auto& c : std::vector<Case> { { server.url("/news?pageIndex=9"), "000-000-404", "404" }, { nowhere, "000-000-403", "403" } }) {
        SCOPED_TRACE(c.url);
        // Moved for each case, or the second would also count the events of the first.
        firstEvent = QMTelemetryTracker::sharedManager().appEventsQueue().size();
        auto showPage = loadShow(c.url);
        EXPECT_EQ(titles(showPage->latestExtraItems()), (std::vector<std::string> { "Clip", "Promo" }));
        EXPECT_EQ(titles(showPage->extraItems()), (std::vector<std::string> { "Clip", "Promo" }));

        // Each failure: the error event, then the API event.
        std::vector<std::pair<std::string, json>> news;
        for (const auto& report : reports()) {
            // A report belongs to the news request if its URL contains /news or its error code
            // begins with 000-000-; rfind with position 0 tests for a prefix.
            const bool isNews = report.second.value("request_url", "").find("/news") != std::string::npos
                || report.second.value("error_code", "").rfind("000-000-", 0) == 0;
            if (isNews)
                news.push_back(report);
        }
        // Two requests, LATEST and EXTRAS, times two events each. The assertion also guards the
        // indexing below, which looks at the first failure's pair.
        ASSERT_EQ(news.size(), 4u);
        EXPECT_EQ(news[0].first, "error_event");
        EXPECT_EQ(news[0].second.value("error_code", ""), c.errorCode);
        EXPECT_FALSE(news[0].second.value("stacktrace", "").empty());
        EXPECT_EQ(news[1].first, "api_event");
        EXPECT_EQ(news[1].second.value("response_status", ""), c.status);
        EXPECT_EQ(news[1].second.value("service_type", ""), "contents");
        EXPECT_FALSE(news[1].second.value("error_code", "").empty());
        // Both error events are API errors (code 4).
        auto queue = QMTelemetryTracker::sharedManager().appEventsQueue();
        size_t errorEvents = 0;
        // reports() yields plain dictionaries, and the event code is asked of the typed object, so
        // the queue is walked a second time.
        for (size_t i = firstEvent; i < queue.size(); ++i) {
            auto error = std::dynamic_pointer_cast<QMTErrorEvent>(queue[i]);
            if (error && queue[i]->toMutableDictionary().begin().value().value("error_code", "") == c.errorCode) {
                ++errorEvents;
                EXPECT_EQ(error->eventCode(), QMTErrorEventCodeApiError);
            }
        }
        EXPECT_EQ(errorEvents, 2u);
        EXPECT_NE(std::find(logs.begin(), logs.end(), "GLEAMWORT ERROR FOR REQUEST: " + c.url), logs.end());
    }
}

TEST_F(ShowControllerRequestsTest, ARequestEndingOnAnotherTabLeavesTheShownTableAlone)
{
    // EXTRAS fails while LATEST shows: the list changes, the table is not reloaded.
    server.reply("GET", "/api/shows/lantern-bay", qmtest::TestHttpReply::json(lanternBay(server.url("/news?pageIndex=1"))));
    pages["1"] = { { "items", newsItems(1) } };
    auto showPage = load(std::make_shared<QMShow>(json { { "api_endpoint", "/api/shows/lantern-bay" } }));
    ASSERT_EQ(showPage->currentSelectedTabIndex(), CRVNShowTab::Latest);
    // From here on the same URL answers 404, which makes both requests below fail.
    pages.erase("1");
    auto source = std::make_shared<QMGleamwort>(json { { "settings", { { "url", server.url("/news?pageIndex=1") } } } });
    // The page counts how often its table asks for sections. An unchanged count stands for no
    // reload, and a higher one for at least one reload.
    const auto queries = showPage->sectionQueries;
    showPage->initExtrasRequestWithGleamwort(source);
    settle(*showPage);
    EXPECT_EQ(showPage->sectionQueries, queries);
    EXPECT_FALSE(showPage->gleamwortExtrasRequestIsActive());

    // A LATEST failure on the LATEST tab reloads it.
    showPage->initLatestRequestWithGleamwort(source);
    settle(*showPage);
    EXPECT_GT(showPage->sectionQueries, queries);
}

TEST_F(ShowControllerRequestsTest, TheSinglePageRequestInsertsAllItemsOrRemovesItsSource)
{
    // The first pass serves page 2; in the second it is absent, so the same request gets a 404.
    for (bool fails : { false, true }) {
        SCOPED_TRACE(fails);
        pages.clear();
        pages["1"] = page(1, true, 1, 2, 1);
        if (!fails)
            pages["2"] = page(4, true, 2, 3, 2);
        auto showPage = loadShow(server.url("/news?pageIndex=1"));
        auto source = showPage->extraItems().back();
        ASSERT_TRUE(std::dynamic_pointer_cast<QMGleamwort>(source));
        showPage->initRequestWithGleamwort(source);
        // settle() does not watch this flag, so the wait is spelled out here.
        loop.runUntil([&] { return !showPage->gleamwortRequestIsActive(); }, std::chrono::seconds(5));
        // All items, and no further page.
        std::vector<std::string> expected { "Clip", "Promo", "News 1.1" };
        // Page 2 announces a page 3, yet no "<source>" is expected at the end: this request puts
        // in the four items and does not go on paging. After a failure just the source disappears.
        if (!fails)
            expected.insert(expected.end(), { "News 2.1", "News 2.2", "News 2.3", "News 2.4" });
        EXPECT_EQ(titles(showPage->extraItems()), expected);
    }
}

// MARK: - Movie collection

class MovieCollectionTest : public ShowControllerRequestsTest {
protected:
    json collection(int count) const
    {
        json items = json::array();
        for (int i = 1; i <= count; ++i)
            items.push_back({ { "type", "Movie" }, { "content", { { "partner_api_id", "QMM" + std::to_string(i) }, { "name", "Harbour " + std::to_string(i) } } } });
        // The collection brings a poster for each device kind, so a test can tell a borrowed
        // poster from the movie's own by its file name.
        return { { "name", "Harbour Saga" }, { "is_movies_collection", true }, { "items", items },
            { "poster_phone_image", { { "v1x", "https://img.example.com/saga-phone.jpg" } } },
            { "poster_tablet_image", { { "v1x", "https://img.example.com/saga-tablet.jpg" } } } };
    }
    std::shared_ptr<CountingShowController> loadMovie(json movie)
    {
        server.reply("GET", "/api/movies/harbour", qmtest::TestHttpReply::json(movie));
        return load(std::make_shared<QMMovie>(json { { "api_endpoint", "/api/movies/harbour" }, { "name", "Harbour 1" } }));
    }
    // A missing asset or a missing small image gives an empty string, so a failed comparison
    // prints something readable instead of dereferencing null.
    static std::string posterURL(const std::shared_ptr<QMVisualAsset>& asset) { return asset && asset->small() ? asset->small()->absoluteString() : ""; }
};

TEST_F(MovieCollectionTest, TheCollectionListsItsMoviesAndLendsOnlyTheMissingPosters)
{
    server.reply("GET", "/api/collections/harbour-saga", qmtest::TestHttpReply::json(collection(4)));
    const json link { { "api_endpoint", "/api/collections/harbour-saga" } };
    // This movie has no posters, so both come from the collection. The second one brings its own
    // phone poster and borrows just the tablet one.
    auto bare = loadMovie({ { "name", "Harbour 1" }, { "movies_collection", link } });
    EXPECT_TRUE(bare->updatedMoviesList());
    EXPECT_FALSE(bare->moviesCollectionRequestIsActive());
    EXPECT_EQ(titles(bare->moviesCollectionList()), (std::vector<std::string> { "Harbour 1", "Harbour 2", "Harbour 3", "Harbour 4" }));
    EXPECT_EQ(posterURL(bare->content()->poster_phone()), "https://img.example.com/saga-phone.jpg");
    EXPECT_EQ(posterURL(bare->content()->poster_tablet()), "https://img.example.com/saga-tablet.jpg");
    EXPECT_EQ(bare->numberOfRowsInSection(0, CRVNShowTab::List, "MOVIES"), 4);

    auto own = loadMovie({ { "name", "Harbour 1" }, { "movies_collection", link },
        { "poster_phone_image", { { "v1x", "https://img.example.com/own-phone.jpg" } } } });
    EXPECT_EQ(posterURL(own->content()->poster_phone()), "https://img.example.com/own-phone.jpg");
    EXPECT_EQ(posterURL(own->content()->poster_tablet()), "https://img.example.com/saga-tablet.jpg");
}

TEST_F(MovieCollectionTest, AMovieWhoseCollectionCannotBeLoadedListsItselfAlone)
{
    // Two ways to have no list: an endpoint the server answers with 404, and a link without an
    // endpoint to ask.
    for (const json& link : { json { { "api_endpoint", "/api/collections/missing" } }, json { { "name", "No endpoint" } } }) {
        SCOPED_TRACE(link.dump());
        auto movie = loadMovie({ { "name", "Harbour 1" }, { "movies_collection", link } });
        EXPECT_TRUE(movie->updatedMoviesList());
        EXPECT_FALSE(movie->moviesCollectionRequestIsActive());
        ASSERT_EQ(movie->moviesCollectionList().size(), 1u);
        // Compares pointers: the single entry is the page's own content object, not a copy of it.
        EXPECT_EQ(movie->moviesCollectionList()[0], movie->content());
        EXPECT_EQ(movie->numberOfRowsInSection(0, CRVNShowTab::List, "MOVIES"), 1);
    }
    // Without a collection the movie lists itself at once.
    auto single = loadMovie({ { "name", "Harbour 1" } });
    ASSERT_EQ(single->moviesCollectionList().size(), 1u);
    // The movie's own path being the last one asked shows that no collection request followed it.
    EXPECT_EQ(server.requests().back().path, "/api/movies/harbour");
}

} // namespace
