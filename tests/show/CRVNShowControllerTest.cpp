// The show page controller: the page it builds, the browse rule and the feed lists of a loaded
// content, the tabs it settles on, the delayed full-content load against a real local server (on
// the manual clock), its failure and Retry, the ad show value and the page view it reports.
#include "show/CRVNShowController.h"

#include "config/CRVNConfiguration.h"
#include "config/CRVNEnvironment.h"
#include "content/CRVNWatchService.h"
#include "content/QMCollection.h"
#include "content/QMDataMediator.h"
#include "content/QMGleamwort.h"
#include "content/QMMovie.h"
#include "content/QMPromo.h"
#include "content/QMShow.h"
#include "content/QMTweet.h"
#include "content/QMVideo.h"
#include "feed/QMFeedItemTableViewCell.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/sdk/CastButton.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/TestDriver.h"
#include "playback/CRVNFreeWheelAdManager.h"
#include "show/CRVNShowHeroFrameScrollContainerView.h"
#include "show/CRVNShowHeroView.h"
#include "signin/CRVNAuth.h"
#include "tests/support/TestHttpServer.h"
#include "tracking/CRVNErrorTrackData.h"
#include "tracking/CRVNTrackableEventDispatcher.h"
#include "tracking/QMTEvent.h"
#include "tracking/QMTelemetryTracker.h"
#include "util/CRVNAlertViewManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using nlohmann::json;

namespace {

// A page that records the layout hooks and the movie list request it is sent.
class RecordingShowController : public CRVNShowController {
public:
    using CRVNShowController::CRVNShowController;
    // The four overrides note their name and do not call the base class, so no movie list or news
    // request leaves a page under test and its tab bar is not really hidden. Calls stay in `heard`
    // in the order they came, which lets a test compare the whole sequence.
    void hideTabView() override { heard.push_back("hideTabView"); }
    void updateMoviesList() override { heard.push_back("updateMoviesList"); }
    void initLatestRequestWithGleamwort(const std::shared_ptr<QMContent>&) override { heard.push_back("latestNews"); }
    void initExtrasRequestWithGleamwort(const std::shared_ptr<QMContent>&) override { heard.push_back("extrasNews"); }
    std::vector<std::string> heard;
};

// Stands in for the screen that owns the page. It counts the requests to go back, so a test can
// prove that none was made.
class RecordingHost : public CRVNShowControllerDelegate {
public:
    void shouldGoBack() override { ++goBacks; }
    int goBacks = 0;
};

// Adds nothing to QMShow, yet its dynamic type differs. A cast to QMShow accepts it while an exact
// class comparison does not, and the browse rule test depends on that difference.
class SpecialShow : public QMShow {
public:
    using QMShow::QMShow;
};

// Builds a list of one season, numbered 1, whose ids are the prefix followed by 100 + i.
// episodes(3) gives QM1101, QM1102 and QM1103, and episodes(2, "QM7") gives QM7101 and QM7102. A
// count of 0 still gives a season, with no episodes in it.
json episodes(int count, const std::string& prefix = "QM1")
{
    json list = json::array();
    for (int i = 1; i <= count; ++i)
        list.push_back({ { "partner_api_id", prefix + std::to_string(100 + i) }, { "name", "Episode " + std::to_string(i) }, { "num", i } });
    return json::array({ { { "num", 1 }, { "episodes", list } } });
}

// Ids run QM191, QM192 and so on. shortForms(0) gives an object whose video list is empty, which
// is how a test takes away the clip that lanternBay() puts in by default.
json shortForms(int count)
{
    json list = json::array();
    for (int i = 1; i <= count; ++i)
        list.push_back({ { "partner_api_id", "QM19" + std::to_string(i) }, { "name", "Clip " + std::to_string(i) } });
    return { { "videos", list } };
}

// The number in an id is the item's position in the whole list, not within its kind: tweet,
// gallery, gleamwort, promo become tweet1, gallery2, gleamwort3, promo4. Expected lists can
// therefore show where an item has moved from. Only a gleamwort item gets settings.
json social(const std::vector<std::string>& kinds)
{
    json list = json::array();
    int n = 0;
    for (const auto& kind : kinds) {
        json item { { "type", kind }, { "id", kind + std::to_string(++n) } };
        if (kind == "gleamwort")
            item["settings"] = { { "url", "https://news.invalid/list" }, { "summary_count", 3 } };
        list.push_back(item);
    }
    return list;
}

// The default show has one season of three episodes and one short-form clip. Tests pass only the
// keys they want to differ.
json lanternBay(json extra = json::object())
{
    json show { { "id", "lantern-bay" }, { "partner_api_id", "QMS100" }, { "name", "Lantern Bay" }, { "api_endpoint", "/api/shows/lantern-bay" },
        { "seasons", episodes(3) }, { "shortform", shortForms(1) } };
    // update() replaces top-level keys whole and does not merge what is inside them. Passing
    // "seasons" as an empty array removes all three episodes, while keys that are not passed keep
    // their defaults.
    show.update(extra);
    return show;
}

// Gives each test a local server, a store and a view to build pages in. The page also works
// through process-wide shared objects, so the set-up and tear-down must put those back, or one
// test's alerts and recorded calls would be seen by the next.
class ShowControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::Application::sharedApplication().reset();
        sdk::SdkCallRecorder::shared().clear();
        CRVNAlertViewManager::sharedManager().cleanCancelAndRetryBlocks();
        // The environment takes the server's address before the store is made from it, so the
        // relative api_endpoint paths in the test data end up at the local server.
        CRVNEnvironment environment(json { { "cmsInfo", { { "herokuApiUrl", server.baseURL() } } } });
        store = std::make_unique<QMDataMediator>(environment, fnd::UserDefaults::standardUserDefaults());
        CRVNConfiguration::sharedConfiguration().setVideoInfoBaseURL(server.baseURL());
        CRVNWatchService::sharedService().setupRequestManagers();
        // A path that a test has not served answers 404. The failure test uses this as its failed
        // load and sets up nothing more.
        server.setFallback([](const qmtest::TestHttpRequest&) { return qmtest::TestHttpReply::text("not found", "text/plain", 404); });
        // The event queue is shared and is not emptied here. Its present length marks where this
        // test's events begin, and pageViews() reads from there. That holds as long as nothing
        // takes entries off the queue during the test.
        firstEvent = QMTelemetryTracker::sharedManager().appEventsQueue().size();
        errorRecords = fnd::NotificationCenter::defaultCenter().addObserverForName(kERROR_TRACKABLE_EVENT_NOTIFICATION,
            [this](const fnd::Notification& note) {
                // The cast lets only error records through. A notification with other track data,
                // or with none, is left out of `errors`.
                if (auto record = std::dynamic_pointer_cast<const CRVNErrorTrackData>(CRVNTrackableEventDispatcher::trackDataFromUserInfo(note.userInfo)))
                    errors.push_back(record);
            });
    }
    void TearDown() override
    {
        // Dismissing one alert may let another come up, so the clock runs a second after each and
        // the check is made again. The limit of three keeps a page that goes on raising alerts
        // from hanging the tear-down.
        for (int i = 0; i < 3 && ui::AlertView::visibleAlertView(); ++i) {
            ui::AlertView::visibleAlertView()->dismissWithClickedButtonIndex(0, false);
            loop.runFor(1.0);
        }
        CRVNAlertViewManager::sharedManager().cleanCancelAndRetryBlocks();
        ui::Application::sharedApplication().reset();
    }

    // A page built for `selection`, as the screen builds it.
    std::shared_ptr<RecordingShowController> open(std::shared_ptr<QMContent> selection)
    {
        // The selection must be in the store before the page is made, because the page is given
        // the store and not the content. The delegate and the content view follow, and
        // loadContent() comes last since it lays the views into that content view. On return the
        // full content has not been asked for yet; that waits for the loop to run.
        store->setCurrentSelectedContent(std::move(selection));
        auto page = std::make_shared<RecordingShowController>(*store);
        page->setDelegate(host);
        page->setContentView(contentView);
        page->loadContent();
        return page;
    }
    // Opens the page and waits for its full content (or its failure alert).
    std::shared_ptr<RecordingShowController> load(std::shared_ptr<QMContent> selection)
    {
        auto page = open(std::move(selection));
        // Either outcome ends the wait, and so does the time limit, whose result is dropped.
        // Callers must check updatedContent() themselves. An alert still up from before would end
        // the wait at once.
        loop.runUntil([&] { return page->updatedContent() || ui::AlertView::visibleAlertView(); }, std::chrono::seconds(5));
        return page;
    }
    // Sets the reply for a GET of this path. Register it before the loop runs past the page's
    // delay, or the request falls to the fallback and fails.
    void serve(const std::string& path, json reply) { server.reply("GET", path, qmtest::TestHttpReply::json(std::move(reply))); }
    size_t contentRequests(const std::string& path) const
    {
        size_t count = 0;
        // The comparison adds 1 for an exact path match and 0 otherwise.
        for (const auto& request : server.requests())
            count += request.path == path;
        return count;
    }
    // Returns the payloads of the page views queued since SetUp, oldest first. It leaves the queue
    // as it is, so a later call returns the earlier views again together with the new ones.
    std::vector<json> pageViews() const
    {
        std::vector<json> views;
        const auto& queue = QMTelemetryTracker::sharedManager().appEventsQueue();
        for (size_t i = firstEvent; i < queue.size(); ++i) {
            // Each event's dictionary wraps its payload under one outer key. Taking the first
            // value reaches the payload without naming that key. An event whose payload has no
            // event_type is skipped.
            auto wrapped = queue[i]->toMutableDictionary();
            if (wrapped.begin().value().value("event_type", "") == "page_view")
                views.push_back(wrapped.begin().value());
        }
        return views;
    }
    // Reads the titles from the labels, so it checks what the bar displays and not what the page
    // meant to put there. The bar must exist; a page may have none.
    static std::vector<std::string> titles(const CRVNShowTabView& bar)
    {
        std::vector<std::string> result;
        for (const auto& item : *bar.tabItems())
            result.push_back(item->itemLabel()->text());
        return result;
    }

    // Members are made in this order and destroyed in reverse, so the manual loop is there before
    // the server, the store and the host, and outlasts them.
    fnd::testing::ManualRunLoop loop;
    ui::TestDriver driver;
    qmtest::TestHttpServer server;
    std::unique_ptr<QMDataMediator> store;
    std::shared_ptr<ui::View> contentView = std::make_shared<ui::View>();
    std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();
    size_t firstEvent = 0;
    // Kept as a member for the length of the test, since the observer's block writes into this
    // fixture.
    fnd::NotificationToken errorRecords;
    std::vector<std::shared_ptr<const CRVNErrorTrackData>> errors;
};

// Looks at pages before any reply. The loop is never run here, so everything checked comes from
// the selection alone.
TEST_F(ShowControllerTest, BuildingThePageLaysItsViewsAndPicksTheTabsByKind)
{
    auto page = open(std::make_shared<QMShow>(lanternBay()));
    // Compared by pointer and by position, so the test fixes the order of the views as well as
    // which ones are there.
    std::vector<std::shared_ptr<ui::View>> expected { page->tableViewBackgroundView(), page->heroView(), page->transparentScrollContainerView(),
        page->tableView(), page->tabView(), page->sharingButton(), page->miniCastControllerContainer(), page->castButton() };
    EXPECT_EQ(contentView->subviews(), expected);
    EXPECT_EQ(titles(*page->tabView()), (std::vector<std::string> { "LATEST", "EPISODES", "EXTRAS" }));
    EXPECT_EQ(page->mainButtonText(), "BROWSE MORE EPISODES");
    EXPECT_EQ(page->extrasButtonText(), "MORE EXTRAS");
    EXPECT_EQ(page->tableView()->accessibilityIdentifier(), "show-table");
    EXPECT_TRUE(page->sharingButton()->isHidden());
    EXPECT_EQ(page->currentSelectedTabTitle(), "LATEST");
    EXPECT_FALSE(page->updatedContent());

    // No value in `tabs` means that the page builds no tab bar at all, as for a promo, which is
    // different from a bar without tabs.
    struct Case {
        std::shared_ptr<QMContent> content;
        std::optional<std::vector<std::string>> tabs;
        int brushBarType;
        bool isAMovie;
    };
    auto moviesCollection = std::make_shared<QMCollection>(json { { "name", "Films" } });
    // This flag alone turns the second tab from TITLES into MOVIES. The page still does not count
    // as a movie page: isAMovie() is false for the collection and true only for the QMMovie case.
    moviesCollection->setIs_movies_collection(true);
    const Case cases[] {
        { std::make_shared<QMMovie>(json { { "name", "Harbour" } }), std::vector<std::string> { "LATEST", "MOVIES", "EXTRAS" }, 0, true },
        { moviesCollection, std::vector<std::string> { "LATEST", "MOVIES", "EXTRAS" }, 0, false },
        { std::make_shared<QMCollection>(json { { "name", "Picks" } }), std::vector<std::string> { "LATEST", "TITLES", "EXTRAS" }, 0, false },
        { std::make_shared<QMPromo>(json { { "name", "Promo" } }), std::nullopt, 1, false },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.content->name());
        // open() lays a page's views into `contentView`, so each case gets a new one and the pages
        // do not share it.
        contentView = std::make_shared<ui::View>();
        auto other = open(test.content);
        EXPECT_EQ(other->tabView() ? std::optional(titles(*other->tabView())) : std::nullopt, test.tabs);
        EXPECT_EQ(other->brushBarType(), test.brushBarType);
        EXPECT_EQ(other->isAMovie(), test.isAMovie);
    }
}

// The limit lies between five and six. Shows and collections are each tried on both sides of it,
// and a subclass of QMShow with six episodes is refused because its class is not exactly QMShow.
TEST_F(ShowControllerTest, TheBrowseButtonNeedsMoreThanFiveItemsCountedByExactClass)
{
    auto page = open(std::make_shared<QMShow>(lanternBay()));
    struct Case {
        const char* name;
        std::shared_ptr<QMContent> content;
        bool expected;
    };
    auto collectionOf = [](int count) {
        auto collection = std::make_shared<QMCollection>();
        // The list repeats one movie `count` times. That is enough, as the rule depends on the
        // number of items and not on which they are.
        collection->setItems(std::vector<std::shared_ptr<QMContent>>(static_cast<size_t>(count), std::make_shared<QMMovie>()));
        return collection;
    };
    const Case cases[] {
        { "show of 5", std::make_shared<QMShow>(json { { "seasons", episodes(5) } }), false },
        { "show of 6", std::make_shared<QMShow>(json { { "seasons", episodes(6) } }), true },
        { "collection of 5", collectionOf(5), false },
        { "collection of 6", collectionOf(6), true },
        { "show subclass of 6", std::make_shared<SpecialShow>(json { { "seasons", episodes(6) } }), false },
    };
    for (const auto& test : cases)
        EXPECT_EQ(page->shouldShowBrowseButtonForContent(test.content), test.expected) << test.name;
    // A movie's page always has it.
    auto movie = open(std::make_shared<QMMovie>(json { { "name", "Harbour" } }));
    // The show passed in has no episodes and would be refused on a show's page. The answer here
    // comes from the page's own content, not from the argument.
    EXPECT_TRUE(movie->shouldShowBrowseButtonForContent(std::make_shared<QMShow>()));
}

TEST_F(ShowControllerTest, TheFeedListsOfLatestAndExtras)
{
    // `extrasButton` is the answer of shouldShowBrowseMoreExtrasButton() once both lists have been
    // prepared.
    struct Case {
        const char* name;
        json show;
        std::vector<std::string> latest; // ids; "+gleamwort" is a new source item
        std::vector<std::string> extras;
        bool extrasButton;
    };
    // With four social items the gleamwort item leaves third place for the end: LATEST gets a new
    // object there, EXTRAS the original gleamwort3. Short-forms are cut to three on LATEST, while
    // EXTRAS keeps all five. The button appears for three and four social items, but not for two,
    // and not for five short-forms.
    const Case cases[] {
        { "four social items", { { "social_feed", social({ "tweet", "gallery", "gleamwort", "promo" }) } },
            { "tweet1", "gallery2", "promo4", "+gleamwort" }, { "tweet1", "gallery2", "promo4", "gleamwort3" }, true },
        { "two social items", { { "social_feed", social({ "tweet", "gallery" }) } }, { "tweet1", "gallery2" }, { "tweet1", "gallery2" }, false },
        { "three social items", { { "social_feed", social({ "tweet", "gallery", "promo" }) } }, { "tweet1", "gallery2", "promo3" },
            { "tweet1", "gallery2", "promo3" }, true },
        { "five short-forms", { { "shortform", shortForms(5) } }, { "QM191", "QM192", "QM193" }, { "QM191", "QM192", "QM193", "QM194", "QM195" },
            false },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // The loop does not run, so no full content arrives to overwrite the lists that the two
        // calls below prepare from `show`.
        auto page = open(std::make_shared<QMShow>(lanternBay()));
        auto show = std::make_shared<QMShow>(json(test.show));
        page->prepareLatestExtraItemsWithContent(show);
        page->prepareExtrasItemsWithContent(show);
        // Turns a list into comparable ids. Videos go by partner_api_id because the short-form
        // data has no "id" key.
        auto ids = [](const std::vector<std::shared_ptr<QMContent>>& items, const std::vector<std::shared_ptr<QMContent>>& originals) {
            std::vector<std::string> result;
            for (const auto& item : items) {
                // std::find compares the pointers, so an item with the same fields as an original
                // still counts as new if it is a different object.
                const bool original = std::find(originals.begin(), originals.end(), item) != originals.end();
                if (auto video = std::dynamic_pointer_cast<QMVideo>(item))
                    result.push_back(video->partner_api_id());
                else
                    result.push_back(original ? item->_id() : "+gleamwort");
            }
            return result;
        };
        // The check of the settings below takes the last of these as the source item. It relies on
        // socialItems() giving the gleamwort item last although the JSON has it third; otherwise
        // the cast would yield null.
        std::vector<std::shared_ptr<QMContent>> originals = show->socialItems();
        EXPECT_EQ(ids(page->latestExtraItems(), originals), test.latest);
        EXPECT_EQ(ids(page->extraItems(), originals), test.extras);
        EXPECT_EQ(page->shouldShowBrowseMoreExtrasButton(), test.extrasButton);
        // The new source item carries a copy of the original's settings.
        for (const auto& item : page->latestExtraItems()) {
            if (auto source = std::dynamic_pointer_cast<QMGleamwort>(item)) {
                EXPECT_EQ(source->settings(), std::dynamic_pointer_cast<QMGleamwort>(originals.back())->settings());
            }
        }
    }
}

// The delay is pinned from both sides on the manual clock: no request at 0.69 seconds, and one
// after 0.71. Changing the delay in the page means changing these two steps too.
TEST_F(ShowControllerTest, TheFullContentIsAskedForOnlyAfterTheDelayAndNotOnceTheViewerHasLeft)
{
    serve("/api/shows/lantern-bay", lanternBay());
    auto page = open(std::make_shared<QMShow>(lanternBay()));
    loop.runFor(0.69);
    EXPECT_EQ(contentRequests("/api/shows/lantern-bay"), 0u);
    loop.runFor(0.02);
    // The reply comes from a real server, so the test waits for the result and not for a fixed
    // time.
    ASSERT_TRUE(loop.runUntil([&] { return page->updatedContent(); }, std::chrono::seconds(5)));
    EXPECT_EQ(contentRequests("/api/shows/lantern-bay"), 1u);
    // The loaded content is also put back into the store as the current selection; both must be
    // the same object.
    EXPECT_EQ(store->currentSelectedContent(), page->content());
    EXPECT_GE(page->dataLoadTime(), 0);

    auto left = open(std::make_shared<QMShow>(lanternBay()));
    loop.runFor(0.5);
    // Set at 0.5 seconds, while the request is still pending. The page is kept alive by `left`, so
    // it is this flag that stops the request and not the page's destruction.
    left->setBackButtonClicked(true);
    loop.runFor(2.0);
    // Drains what is still queued, so that a late request would show up in the count. The count
    // stays at 1, from the first page.
    loop.runUntilIdle();
    EXPECT_EQ(contentRequests("/api/shows/lantern-bay"), 1u);
    EXPECT_FALSE(left->updatedContent());
}

// Nothing is served at first, so the request gets the fallback's 404 and the page raises its
// alert.
TEST_F(ShowControllerTest, AFailedLoadIsReportedOnceAndRetryLoadsThePage)
{
    auto page = load(std::make_shared<QMShow>(lanternBay()));
    auto alert = ui::AlertView::visibleAlertView();
    ASSERT_TRUE(alert);
    EXPECT_FALSE(page->updatedContent());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]->appScreen(), CRVNAppScreen::ShowLanding);
    size_t omnitureErrors = 0;
    // The same failure is also reported through the analytics SDK. The two channels are counted
    // apart, and each must hear of it exactly once.
    for (const auto& call : sdk::SdkCallRecorder::shared().calls())
        omnitureErrors += call.call == "trackState" && call.arguments.value("name", "") == "crv:error";
    EXPECT_EQ(omnitureErrors, 1u);

    // Served only now, so the first load fails and the retry of the same path succeeds.
    serve("/api/shows/lantern-bay", lanternBay());
    loop.runFor(1.0); // the alert is up
    ASSERT_TRUE(driver.chooseAlertButton("Retry"));
    ASSERT_TRUE(loop.runUntil([&] { return page->updatedContent(); }, std::chrono::seconds(5)));
    // Gives a second alert or a second error record time to appear before both are ruled out.
    loop.runFor(1.0);
    EXPECT_FALSE(ui::AlertView::visibleAlertView());
    EXPECT_EQ(errors.size(), 1u);
    // Retry must not take the viewer back; only the page itself loads again.
    EXPECT_EQ(host->goBacks, 0);
}

TEST_F(ShowControllerTest, TheTabsSettleByWhatTheContentHolds)
{
    // Episodes but no extras: the EXTRAS tab goes.
    serve("/api/shows/copper", lanternBay({ { "api_endpoint", "/api/shows/copper" }, { "shortform", shortForms(0) } }));
    // The selection still has its one short-form, while the full content has none. The EXTRAS tab
    // therefore goes because of what was loaded, not because of what was selected.
    auto plain = load(std::make_shared<QMShow>(lanternBay({ { "api_endpoint", "/api/shows/copper" } })));
    ASSERT_TRUE(plain->updatedContent());
    EXPECT_EQ(titles(*plain->tabView()), (std::vector<std::string> { "LATEST", "EPISODES" }));
    EXPECT_EQ(plain->currentSelectedTabIndex(), CRVNShowTab::Latest);
    EXPECT_EQ(plain->seriesData().size(), 1u);
    EXPECT_EQ(plain->videoItems().size(), 3u);

    // Nothing to list: the page shows EXTRAS and hides its tab bar.
    serve("/api/shows/empty", lanternBay({ { "api_endpoint", "/api/shows/empty" }, { "seasons", json::array() } }));
    // Here the short-form is still there and only the seasons are empty, so EXTRAS is the tab with
    // something to show.
    auto empty = load(std::make_shared<QMShow>(lanternBay({ { "api_endpoint", "/api/shows/empty" } })));
    ASSERT_TRUE(empty->updatedContent());
    EXPECT_EQ(empty->currentSelectedTabIndex(), CRVNShowTab::Extras);
    EXPECT_EQ(empty->currentSelectedTabTitle(), "EXTRAS");
    // Comparing the whole list also proves that no news or movie list was asked for. The bar
    // itself is still there, since the override only records the call.
    EXPECT_EQ(empty->heard, (std::vector<std::string> { "hideTabView" }));

    // EXTRAS shown when its tab goes: the page shows the first tab.
    auto shown = open(std::make_shared<QMShow>(lanternBay({ { "api_endpoint", "/api/shows/copper" } })));
    // Chosen before the reply, so the load finds the viewer on the very tab it is about to remove.
    shown->tabView()->selectItemAtIndex(2);
    EXPECT_EQ(shown->currentSelectedTabTitle(), "EXTRAS");
    ASSERT_TRUE(loop.runUntil([&] { return shown->updatedContent(); }, std::chrono::seconds(5)));
    EXPECT_EQ(shown->currentSelectedTabIndex(), CRVNShowTab::Latest);
    EXPECT_EQ(shown->currentSelectedTabTitle(), "LATEST");
    // The bar has its own selection besides the page's index, and the two must agree.
    EXPECT_TRUE((*shown->tabView()->tabItems())[0]->isSelected());
}

TEST_F(ShowControllerTest, TheAdShowValueComesFromTheFirstVideosInformation)
{
    // Replaces the 404 fallback for the video information requests. Only the paths for QM1101, the
    // default first episode, and QM191, the default first clip, are answered, both with the same
    // body. Content paths are served one by one and do not reach this.
    server.setFallback([](const qmtest::TestHttpRequest& request) {
        if (request.path.find("/QM1101/") == std::string::npos && request.path.find("/QM191/") == std::string::npos)
            return qmtest::TestHttpReply::text("not found", "text/plain", 404);
        return qmtest::TestHttpReply::json({ { "videos",
            { { "@count", 1 }, { "video", { { "@id", "QM1101" }, { "adtarget", { { "freewheel", { { "cid", "QM1101" }, { "cshow", "QMS100" } } } } } } } } } });
    });
    auto& ads = CRVNFreeWheelAdManager::sharedManager();
    struct Case {
        const char* name;
        std::string endpoint;
        json reply;
        std::optional<std::string> show;
        bool unavailable;
    };
    // In the last case the first episode is QM7101, which the server does not know. The show still
    // has clip QM191, whose information would be answered, so the missing value proves that the
    // page does not turn to the short-forms when an episode's request fails.
    const Case cases[] {
        { "first episode", "/api/shows/a", lanternBay(), "QMS100", false },
        { "no episodes: first short-form", "/api/shows/b", lanternBay({ { "seasons", json::array() } }), "QMS100", false },
        { "episode unknown to the video platform", "/api/shows/c", lanternBay({ { "seasons", episodes(2, "QM7") } }), std::nullopt, true },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        serve(test.endpoint, test.reply);
        // The ad manager is shared, and the first two cases expect the same value. Without this
        // the second could pass on what the first left behind.
        ads.setFreeWheelCShow(std::nullopt);
        auto page = load(std::make_shared<QMShow>(lanternBay({ { "api_endpoint", test.endpoint } })));
        ASSERT_TRUE(page->updatedContent());
        // The video information arrives after the page counts as loaded, so a further wait is
        // needed. Its result is dropped because the two checks below say more about what went
        // wrong.
        loop.runUntil([&] { return ads.freeWheelCShow() == test.show && ads.freeWheelCShowUnavailable() == test.unavailable; },
            std::chrono::seconds(5));
        EXPECT_EQ(ads.freeWheelCShow(), test.show);
        EXPECT_EQ(ads.freeWheelCShowUnavailable(), test.unavailable);
    }

    // A movie is no show: no value.
    ads.setFreeWheelCShow("QMS100");
    serve("/api/movies/m", json { { "partner_api_id", "QMM1" }, { "name", "Harbour" } });
    auto movie = load(std::make_shared<QMMovie>(json { { "api_endpoint", "/api/movies/m" }, { "name", "Harbour" } }));
    ASSERT_TRUE(movie->updatedContent());
    // Unlike the cases above there is no further wait: the value must already be marked
    // unavailable when the movie's content is in.
    EXPECT_TRUE(ads.freeWheelCShowUnavailable());
    EXPECT_EQ(movie->heard, (std::vector<std::string> { "updateMoviesList" }));
}

// Loads a show and then a movie, and checks that each reports one page view with the fields for
// its kind.
TEST_F(ShowControllerTest, TheLoadedPageReportsItsPageView)
{
    serve("/api/shows/lantern-bay", lanternBay());
    auto page = load(std::make_shared<QMShow>(lanternBay()));
    ASSERT_TRUE(page->updatedContent());
    auto views = pageViews();
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0].value("page_name", ""), "crv:show:lantern-bay");
    EXPECT_EQ(views[0].value("site_section_level4", ""), "crv:show:lantern-bay:latest");
    EXPECT_EQ(views[0].value("show_id", ""), "QMS100");
    EXPECT_EQ(views[0].value("url", ""), QMTelemetryTracker::deeplinkUrlForShowLandingWithId("QMS100"));
    EXPECT_TRUE(views[0].contains("data_load_time"));
    // The two kinds of id exclude each other: a show reports show_id and no content_id, and a
    // movie the reverse.
    EXPECT_FALSE(views[0].contains("content_id"));

    serve("/api/movies/m", json { { "partner_api_id", "QMM1" }, { "name", "Harbour Nights" } });
    // The selection has no name, so "harbour-nights" can only come from the loaded content's
    // "Harbour Nights", in lower case and with a hyphen for the space.
    auto movie = load(std::make_shared<QMMovie>(json { { "api_endpoint", "/api/movies/m" } }));
    ASSERT_TRUE(movie->updatedContent());
    views = pageViews();
    // pageViews() still returns the show's view, so two in all means that the movie added one and
    // the show's page added none.
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[1].value("page_name", ""), "crv:show:harbour-nights");
    EXPECT_EQ(views[1].value("content_id", ""), "QMM1");
    EXPECT_EQ(views[1].value("url", ""), QMTelemetryTracker::deeplinkUrlForMovieWithId("QMM1"));
    EXPECT_FALSE(views[1].contains("show_id"));
}

} // namespace

// MARK: - The table

namespace {

// Asks the page's data source methods and not the table. The page may be ahead of the table, which
// keeps its old counts until it is refreshed; tests that care compare the two.
std::vector<int> rowsPerSection(CRVNShowController& page)
{
    auto& table = *page.tableView();
    std::vector<int> rows;
    for (int section = 0; section < page.numberOfSectionsInTableView(table); ++section)
        rows.push_back(page.tableViewNumberOfRowsInSection(table, section));
    return rows;
}

// Builds seasons numbered from 1. An entry without a value gives a season with no "episodes" key
// at all. Ids are season * 100 + episode, so season 3, episode 2 is QM302. Keep a season below 101
// episodes: 100 + 101 would give QM201, which is already season 2, episode 1.
json seasons(const std::vector<std::optional<int>>& counts, const std::string& accessLevel = "0")
{
    json list = json::array();
    int num = 0;
    for (const auto& count : counts) {
        json season { { "num", ++num } };
        if (count) {
            json episodesList = json::array();
            for (int i = 1; i <= *count; ++i)
                episodesList.push_back({ { "partner_api_id", "QM" + std::to_string(num * 100 + i) }, { "num", i }, { "accesslevel", accessLevel } });
            season["episodes"] = episodesList;
        }
        list.push_back(season);
    }
    return list;
}

// The row that the page would scroll to, as "[section, row]", or no value when there is nowhere to
// scroll. A string makes failures easy to read.
std::optional<std::string> topRow(const CRVNShowController& page)
{
    auto top = page.getTopIndexPath();
    return top ? std::optional(top->description()) : std::nullopt;
}

} // namespace

// LATEST always has the same seven sections, and what does not apply has 0 rows. Section 0 is the
// sign-in row, 1 the videos, 3 the feed items and 6 the loading row.
TEST_F(ShowControllerTest, TheLatestTabsSectionsFollowTheLoadAndTheContent)
{
    struct Case {
        const char* name;
        json extra;
        bool signedIn;
        std::vector<int> rows;
        std::optional<std::string> top;
    };
    const json fourSocial = social({ "tweet", "gallery", "gleamwort", "promo" });
    // Twelve episodes at access level "1", which ask for a sign-in. Only five of them are listed,
    // and being more than five they also bring the single row of section 2.
    const json lockedTwelve { { "seasons", seasons({ 12 }, "1") }, { "social_feed", fourSocial }, { "shortform", shortForms(0) } };
    json lockedEmptyDescription = lockedTwelve;
    lockedEmptyDescription["description"] = "";
    const Case cases[] {
        { "locked, signed out, description empty", lockedEmptyDescription, false, { 1, 5, 1, 4, 1, 0, 0 }, "[0, 0]" },
        { "locked, signed in, description missing", lockedTwelve, true, { 0, 5, 1, 4, 1, 1, 0 }, "[1, 0]" },
        { "open, with a description", { { "seasons", seasons({ 12 }) }, { "social_feed", fourSocial }, { "shortform", shortForms(0) },
                                          { "description", "About the bay" } },
            false, { 0, 5, 1, 4, 1, 1, 0 }, "[1, 0]" },
        { "only feed items", { { "seasons", json::array() }, { "social_feed", social({ "tweet" }) }, { "shortform", shortForms(0) }, { "description", "" } },
            false, { 0, 0, 0, 1, 0, 0, 0 }, "[3, 0]" },
    };
    int n = 0;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // A path of its own for each case keeps one case's content from answering for another.
        const std::string path = "/api/shows/latest" + std::to_string(++n);
        json full = lanternBay({ { "api_endpoint", path } });
        full.update(test.extra);
        serve(path, full);
        auto page = open(std::make_shared<QMShow>(lanternBay({ { "api_endpoint", path } })));
        // Before the content only the loading row shows, and there is nowhere to scroll.
        EXPECT_EQ(rowsPerSection(*page), (std::vector<int> { 0, 0, 0, 0, 0, 0, 1 }));
        EXPECT_EQ(topRow(*page), std::nullopt);
        ASSERT_TRUE(loop.runUntil([&] { return page->updatedContent(); }, std::chrono::seconds(5)));
        // A show without episodes can settle on EXTRAS after the load, as the last case may. The
        // counts below are those of LATEST, so that tab is chosen explicitly.
        page->tabView()->selectItemAtIndex(0);
        if (test.signedIn) {
            // Signs the page in. The table follows only after the current work, hence the short
            // run of the loop.
            fnd::NotificationCenter::defaultCenter().postNotificationName(kAuthIsAuthenticatedNotification);
            loop.runFor(0.01);
        }
        EXPECT_EQ(rowsPerSection(*page), test.rows);
        EXPECT_EQ(topRow(*page), test.top);
        // The table itself agrees with the counts.
        auto& table = *page->tableView();
        // Stops here if the number of sections is wrong, since the loop below takes seven for
        // granted.
        ASSERT_EQ(table.numberOfSections(), 7);
        for (int section = 0; section < 7; ++section)
            EXPECT_EQ(table.numberOfRowsInSection(section), test.rows[static_cast<size_t>(section)]) << section;
    }
}

TEST_F(ShowControllerTest, TheSignInRowFollowsTheSignInStateOnEveryTab)
{
    serve("/api/shows/a1", lanternBay({ { "api_endpoint", "/api/shows/a1" }, { "seasons", seasons({ 3 }, "1") } }));
    auto page = open(std::make_shared<QMShow>(lanternBay({ { "api_endpoint", "/api/shows/a1" } })));
    ASSERT_TRUE(loop.runUntil([&] { return page->updatedContent(); }, std::chrono::seconds(5)));
    page->tabView()->selectItemAtIndex(0);
    auto& table = *page->tableView();
    auto& center = fnd::NotificationCenter::defaultCenter();
    ASSERT_EQ(table.numberOfRowsInSection(CRVNShowController::SignIn), 1);

    // The rows follow after the current work, not inside the notification.
    center.postNotificationName(kAuthIsAuthenticatedNotification);
    EXPECT_TRUE(page->isUserAuthenticated());
    // The page knows of the sign-in at once, but the table still has its old row until the loop
    // runs.
    EXPECT_EQ(table.numberOfRowsInSection(CRVNShowController::SignIn), 1);
    loop.runFor(0.01);
    EXPECT_EQ(table.numberOfRowsInSection(CRVNShowController::SignIn), 0);

    // Signed out on another tab, back on LATEST before the refresh runs: the table is reloaded
    // whole, its counts adding up.
    for (auto name : { kAuthLoggedOut, kAuthAuthenticationFailed }) {
        SCOPED_TRACE(std::string(name));
        // Both rounds start signed in with the row gone, so its return can only come from the
        // notification under test.
        center.postNotificationName(kAuthIsAuthenticatedNotification);
        loop.runFor(0.01);
        page->tabView()->selectItemAtIndex(1);
        center.postNotificationName(name);
        EXPECT_FALSE(page->isUserAuthenticated());
        page->tabView()->selectItemAtIndex(0);
        // The refresh queued at sign-out runs here, after the table has gone from EPISODES back to
        // LATEST. An exception raised by a table update that no longer fits would fail the test at
        // this point.
        EXPECT_NO_THROW(loop.runFor(0.01));
        EXPECT_EQ(table.numberOfRowsInSection(CRVNShowController::SignIn), 1);
        EXPECT_EQ(topRow(*page), "[0, 0]");
    }
}

// Checks the second tab, titled EPISODES, MOVIES or TITLES, before and after the load. `before`
// and `after` hold the rows of each section, and the last section is the loading row, which goes
// from 1 to 0.
TEST_F(ShowControllerTest, TheListTabByKindOfContent)
{
    struct Case {
        const char* name;
        std::shared_ptr<QMContent> selection;
        json full;
        std::vector<int> before;
        std::vector<int> after;
        std::optional<std::string> top;
        std::vector<double> headers;
    };
    json collectionItems = json::array();
    for (int i = 0; i < 4; ++i)
        collectionItems.push_back({ { "type", "Movie" }, { "content", { { "partner_api_id", "QMM" + std::to_string(i) } } } });
    // Each season is a section with a 69 pt header. A season without episodes still has one row,
    // but the top row passes over it: for seasons of none and 2 the rows are 1, 2, 0 and the top
    // is [1, 0]. The movie keeps a single row after its load, because updateMoviesList() is only
    // recorded here and no list follows.
    const Case cases[] {
        { "show with seasons 2, none, 3", std::make_shared<QMShow>(lanternBay({ { "api_endpoint", "/api/shows/s1" } })),
            lanternBay({ { "api_endpoint", "/api/shows/s1" }, { "seasons", seasons({ 2, std::nullopt, 3 }) } }), { 1 }, { 2, 1, 3, 0 }, "[0, 0]",
            { 69, 69, 69, 0.01 } },
        { "show whose first season is empty", std::make_shared<QMShow>(lanternBay({ { "api_endpoint", "/api/shows/s2" } })),
            lanternBay({ { "api_endpoint", "/api/shows/s2" }, { "seasons", seasons({ std::nullopt, 2 }) } }), { 1 }, { 1, 2, 0 }, "[1, 0]",
            { 69, 69, 0.01 } },
        { "movie before its list", std::make_shared<QMMovie>(json { { "api_endpoint", "/api/movies/m1" } }),
            json { { "api_endpoint", "/api/movies/m1" }, { "partner_api_id", "QMM9" } }, { 1, 1 }, { 1, 0 }, "[0, 0]", { 0.01, 0.01 } },
        { "collection of 4", std::make_shared<QMCollection>(json { { "api_endpoint", "/api/collections/c1" } }),
            json { { "api_endpoint", "/api/collections/c1" }, { "items", collectionItems } }, { 0, 1 }, { 4, 0 }, "[0, 0]", { 0.01, 0.01 } },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        serve(test.full["api_endpoint"].get<std::string>(), test.full);
        auto page = open(test.selection);
        page->tabView()->selectItemAtIndex(1);
        ASSERT_EQ(page->currentSelectedTabIndex(), CRVNShowTab::List);
        EXPECT_EQ(rowsPerSection(*page), test.before);
        ASSERT_TRUE(loop.runUntil([&] { return page->updatedContent(); }, std::chrono::seconds(5)));
        // Chosen again because the page may settle on another tab when its content arrives.
        page->tabView()->selectItemAtIndex(1);
        EXPECT_EQ(rowsPerSection(*page), test.after);
        EXPECT_EQ(topRow(*page), test.top);
        std::vector<double> headers;
        for (int section = 0; section < page->numberOfSectionsInTableView(*page->tableView()); ++section) {
            headers.push_back(*page->tableViewHeightForHeaderInSection(*page->tableView(), section));
            EXPECT_EQ(*page->tableViewHeightForFooterInSection(*page->tableView(), section), 0.01);
            // A header view must exist exactly where the height is 69. The other sections have a
            // height of 0.01 and no view.
            EXPECT_EQ(page->tableViewViewForHeaderInSection(*page->tableView(), section) != nullptr, headers.back() == 69);
        }
        EXPECT_EQ(headers, test.headers);
    }
}

TEST_F(ShowControllerTest, ExtrasRowsAndTheFeedItemCells)
{
    serve("/api/shows/x1", lanternBay({ { "api_endpoint", "/api/shows/x1" }, { "shortform", shortForms(0) }, { "social_feed", social({ "gallery", "gallery", "tweet", "promo" }) } }));
    auto page = open(std::make_shared<QMShow>(lanternBay({ { "api_endpoint", "/api/shows/x1" } })));
    page->tabView()->selectItemAtIndex(2);
    // Before the load EXTRAS has no items and one loading row. Afterwards the first section holds
    // the items and the loading row is gone.
    EXPECT_EQ(rowsPerSection(*page), (std::vector<int> { 0, 1 }));
    ASSERT_TRUE(loop.runUntil([&] { return page->updatedContent(); }, std::chrono::seconds(5)));
    page->tabView()->selectItemAtIndex(2);
    const int items = static_cast<int>(page->extraItems().size());
    EXPECT_EQ(rowsPerSection(*page), (std::vector<int> { items, 0 }));
    EXPECT_EQ(topRow(*page), "[0, 0]");
    // The galleries at rows 0 and 1: photo at the right, then at the left; each card knows its row,
    // its page and the feed it opens over.
    for (int row : { 0, 1 }) {
        auto card = std::dynamic_pointer_cast<QMFeedItemTableViewCell>(page->tableViewCellForRowAtIndexPath(*page->tableView(), { 0, row }));
        ASSERT_TRUE(card);
        EXPECT_EQ(card->reuseIdentifier(), "kGalleryCell");
        EXPECT_EQ(card->feedItemType(), row == 0 ? QMFeedItemAlignmentTypePhotoRight : QMFeedItemAlignmentTypePhotoLeft);
        EXPECT_EQ(card->indexPath(), (ui::IndexPath { 0, row }));
        // The page has several base classes, and the delegate part may lie at another address than
        // the page itself. The cast gives the pointer that the card really holds.
        EXPECT_EQ(card->delegate().get(), static_cast<CRVNFeedTableViewCellDelegate*>(page.get()));
        EXPECT_EQ(card->feedContainer(), page->tableView());
    }

    struct Case {
        std::shared_ptr<QMContent> item;
        std::string_view identifier;
    };
    // A show, a movie, a plain content and a null item all get the same fallback identifier, so
    // the caller need not check for null first.
    const Case cases[] {
        { std::make_shared<QMPromo>(json::object()), "kPromoCell" },
        { std::make_shared<QMShow>(json::object()), "kNotSupported" },
        { std::make_shared<QMMovie>(json::object()), "kNotSupported" },
        { std::make_shared<QMContent>(json::object()), "kNotSupported" },
        { std::make_shared<QMTweet>(json::object()), "kTwitterCell" },
        { std::make_shared<QMVideo>(json::object()), "kShortformCell" },
        { std::make_shared<QMGleamwort>(json::object()), "kloadingCell" },
        { nullptr, "kNotSupported" },
    };
    for (const auto& test : cases)
        EXPECT_EQ(CRVNShowController::feedItemReuseIdentifier(test.item.get()), test.identifier);

    // A row the page cannot show is an empty row 1 pt high; a news source is a loading row that
    // asks for its list.
    auto& table = *page->tableView();
    auto empty = page->feedItemCell(table, std::make_shared<QMShow>(json::object()), { 0, 0 }, CRVNShowTab::Extras);
    ASSERT_EQ(empty->contentView()->subviews().size(), 1u);
    EXPECT_EQ(empty->contentView()->subviews()[0]->className(), "View");
    // Forgets what the load recorded, so the comparison at the end covers this one cell only.
    page->heard.clear();
    // Making the cell is what sends the request. The tab argument decides which one: for EXTRAS it
    // is "extrasNews" and not "latestNews".
    auto loading = page->feedItemCell(table, std::make_shared<QMGleamwort>(json::object()), { 0, 0 }, CRVNShowTab::Extras);
    ASSERT_EQ(loading->contentView()->subviews().size(), 1u);
    auto indicator = std::dynamic_pointer_cast<ui::ActivityIndicatorView>(loading->contentView()->subviews()[0]);
    ASSERT_TRUE(indicator);
    EXPECT_TRUE(indicator->isAnimating());
    EXPECT_EQ(indicator->activityIndicatorViewStyle(), ui::ActivityIndicatorViewStyle::Gray);
    EXPECT_EQ(page->heard, (std::vector<std::string> { "extrasNews" }));
}

// The videos are a section of LATEST only. The other two tabs number their sections differently,
// so a reload aimed at that section there would hit the wrong rows or none.
TEST_F(ShowControllerTest, TheProgressRefreshReloadsTheVideosOnLatestOnly)
{
    serve("/api/shows/p1", lanternBay({ { "api_endpoint", "/api/shows/p1" } }));
    auto page = open(std::make_shared<QMShow>(lanternBay({ { "api_endpoint", "/api/shows/p1" } })));
    ASSERT_TRUE(loop.runUntil([&] { return page->updatedContent(); }, std::chrono::seconds(5)));
    page->tabView()->selectItemAtIndex(0);
    auto& table = *page->tableView();
    EXPECT_NO_THROW(page->updateVideoProgressForVideos());
    EXPECT_EQ(table.numberOfRowsInSection(CRVNShowController::Videos), 3);
    for (int tab : { 1, 2 }) {
        page->tabView()->selectItemAtIndex(tab);
        EXPECT_NO_THROW(page->updateVideoProgressForVideos());
        // The table must still agree with the page after the call. For this show the list tab has
        // two sections, its one season and the loading row, against the seven of LATEST.
        EXPECT_EQ(table.numberOfSections(), page->numberOfSectionsInTableView(table));
    }
}
