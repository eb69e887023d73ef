// The browse lists against a real content server on 127.0.0.1: what the movie list and the episode
// list ask for and list, their header and table on both devices, the rows' badges before and after
// the sign-in status, the taps they report and what their screens open, the reload after a player,
// the show page's choice of list, and that a released screen leaves nothing behind.
#include "show/CRVNSagaMovieListController.h"
#include "show/CRVNSagaMovieListViewController.h"
#include "show/CRVNShowController.h"
#include "show/CRVNShowEpisodeListController.h"
#include "show/CRVNShowEpisodeListViewController.h"
#include "show/CRVNShowEpisodeSection.h"

#include "ShowPageTestFixture.h"
#include "content/QMCollection.h"
#include "content/QMEpisode.h"
#include "content/QMMovie.h"
#include "content/QMShow.h"
#include "content/QMVideo.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewRenderer.h"
#include "player_screens/CRVNVideoOnDemandPlayerViewController.h"
#include "show/CRVNEpisodeVideoCell.h"
#include "show/CRVNSagaMovieVideoCell.h"
#include "support/SnapshotTesting.h"
#include "tracking/CRVNTrackableEventDispatcher.h"
#include "util/CRVNTextCase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using json = nlohmann::json;

// Fields in `extra` win over the defaults, because update() replaces a key that is already there.
// Passing `{ "api_endpoint", "/api/movies/kite" }` therefore adds an endpoint, which a plain
// movieJson() lacks.
json movieJson(const std::string& id, const std::string& name, json extra = json::object())
{
    json movie { { "partner_api_id", id }, { "name", name }, { "tvrating", "TV-PG" }, { "accesslevel", "1" } };
    movie.update(extra);
    return movie;
}

// Tests address these items by position: row 0 is a movie, row 1 a show, row 2 a movie. The show
// has no partner_api_id, so its click is reported with an empty episode_id. A change of order or
// names has to be followed in the expected rows and events.
json picksJson()
{
    json items = json::array({ { { "type", "Movie" }, { "content", movieJson("QM5002", "The Kite Maker") } },
        { { "type", "Show" }, { "content", { { "name", "The Salt Road" }, { "api_endpoint", "/api/shows/the-salt-road" } } } },
        { { "type", "Movie" }, { "content", movieJson("QM5001", "Harbour of Small Hours") } } });
    return { { "id", "weekend-picks" }, { "name", "Weekend Picks" }, { "api_endpoint", "/api/collections/weekend-picks" }, { "items", items } };
}

// Two seasons: 2 episodes, then 1 (the last without a video id).
json showJson()
{
    // `num` counts within a season, so both seasons have an episode numbered 1. An empty `id` is
    // how a test gets an episode that can be listed and tapped but has no video to play.
    auto episode = [](const std::string& id, const std::string& name, int num) {
        return json { { "partner_api_id", id }, { "name", name }, { "num", num }, { "accesslevel", "1" }, { "tvrating", "TV-14" } };
    };
    return { { "id", "lantern-bay" }, { "partner_api_id", "QMS100" }, { "name", "Lantern Bay" }, { "api_endpoint", "/api/shows/lantern-bay" },
        { "seasons",
            json::array({ { { "num", 1 }, { "episodes", json::array({ episode("QM1001", "The Keeper's Ledger", 1), episode("QM1002", "Low Tide", 2) }) } },
                { { "num", 2 }, { "episodes", json::array({ episode("", "Fog Signal", 1) }) } } }) } };
}

// A screen's host: the root of the window, and the opener of a movie list's shows and collections.
class ListHost : public ui::ViewController, public CRVNSagaMovieListViewControllerDelegate {
public:
    // A null content is recorded as "nothing" rather than skipped, so an unwanted call still shows
    // up when the list of names is compared.
    void didSelectContent(const std::shared_ptr<QMContent>& content) override { opened.push_back(content ? content->name() : "nothing"); }
    std::vector<std::string> opened;
};

// Stands in for the screen when a test drives a list controller alone. Taps and the close button
// go into one vector, so a comparison checks their order as well as their content.
class RecordingListScreen : public CRVNShowListControllerDelegate {
public:
    // Claims to handle whatever operation it is asked about, so a list controller has no reason to
    // hold back a call.
    bool answers(Operation) const override { return true; }
    void closeButtonPressed() override { heard.push_back("close"); }
    void didItemClicked(const std::shared_ptr<QMContent>& item) override { heard.push_back("item " + item->name()); }
    std::vector<std::string> heard;
};

// A sign-in service that answers only when told.
struct HeldStatus {
    // Requests pile up here in the order they were made, so a test can count them and look at a
    // list while its status is still unknown.
    std::vector<CRVNAuth::StatusCallback> callbacks;
    CRVNShowListController::StatusRequest request()
    {
        // The returned function keeps a pointer to this object, so the HeldStatus must stay where
        // it is for as long as a list may still ask for the status.
        return [this](CRVNAuth::StatusCallback callback) { callbacks.push_back(std::move(callback)); };
    }
    void answer(CRVNAuthStatus status)
    {
        // The vector is emptied before the first callback runs. Each request is thus answered
        // once, and a callback that asks again adds to the fresh vector instead of disturbing the
        // one being walked; that new request waits for the next answer().
        for (auto& callback : std::exchange(callbacks, {}))
            callback(status);
    }
};

// Shared ground for the list tests. list() builds a bare controller with the recorder as its
// delegate, while present() shows a whole screen over the host. Both take their input from the
// store's current selection and get their sign-in status from `status`, so a test decides when
// that arrives.
class BrowseListsTest : public show_page_test::ShowPageFixture {
protected:
    explicit BrowseListsTest(fnd::UserInterfaceIdiom idiom = fnd::UserInterfaceIdiom::Phone, gfx::Size screen = { 375, 667 })
        : ShowPageFixture(idiom, screen)
    {
    }
    void SetUp() override
    {
        ShowPageFixture::SetUp();
        // With the host as the window's root, present() has a controller to present from, and a
        // test can tell that a screen has closed by the host's presentedViewController() being
        // null again.
        window->setRootViewController(host);
        // The paths match the api_endpoint values in the JSON above. The movie's reply carries
        // "(full)" in its name, so a test can tell the loaded item from the selection it started
        // with.
        server.reply("GET", "/api/collections/weekend-picks", qmtest::TestHttpReply::json(picksJson()));
        server.reply("GET", "/api/shows/lantern-bay", qmtest::TestHttpReply::json(showJson()));
        server.reply("GET", "/api/movies/kite", qmtest::TestHttpReply::json(movieJson("QM5002", "The Kite Maker (full)")));
        // Each event becomes one string, its type, a space and its data as JSON. The json type
        // keeps object keys in alphabetical order, so the text does not depend on the order in
        // which the sender filled them in. A missing type reads as an empty string and missing
        // data as {}.
        customEventsToken = fnd::NotificationCenter::defaultCenter().addObserverForName(kCUSTOM_EVENT_NOTIFICATION, [this](const fnd::Notification& note) {
            customEvents.push_back(note.userInfo.value(std::string(kCUSTOM_EVENT_TYPE_KEY), std::string()) + " "
                + note.userInfo.value(std::string(kCUSTOM_DATA_KEY), json::object()).dump());
        });
    }
    void TearDown() override
    {
        // The observer writes into this fixture through `this`, so its token is given up before
        // the base class takes its own part down.
        customEventsToken = {};
        ShowPageFixture::TearDown();
    }

    // A list controller of `selection`, built into the content view.
    template<typename List>
    std::shared_ptr<List> list(std::shared_ptr<QMContent> selection)
    {
        // The selection goes into the store before the controller is made, and the delegate, view
        // and status request are set before loadContent(), so the load starts with its
        // surroundings complete. Nothing waits for the answer here: call settle() before looking
        // at rows. A second list() replaces the store's selection and shares the content view,
        // recorder and status with the first.
        store->setCurrentSelectedContent(std::move(selection));
        auto controller = std::make_shared<List>(*store);
        controller->setDelegate(recorder);
        controller->setContentView(contentView);
        controller->setStatusRequest(status.request());
        controller->loadContent();
        return controller;
    }
    // Waits for the list's content request to be answered (or to fail) and lays the list out.
    void settle()
    {
        // A failed ASSERT leaves settle() but not the test that called it, which goes on with
        // whatever has been loaded so far.
        ASSERT_TRUE(loop.runUntilIdle());
        // The extra second gives timed work a chance to run, and the second wait covers requests
        // or tasks which that work may have started.
        loop.runFor(1.0);
        ASSERT_TRUE(loop.runUntilIdle());
        contentView->layoutIfNeeded();
    }
    // A screen of `selection` presented over the host.
    template<typename Screen>
    std::shared_ptr<Screen> present(std::shared_ptr<QMContent> selection)
    {
        // As in list(), the selection has to be in the store before the screen shows, since the
        // screen is told what to list through the store alone.
        store->setCurrentSelectedContent(std::move(selection));
        auto screen = std::make_shared<Screen>();
        screen->setContentStore(*store);
        screen->setStatusRequest(status.request());
        host->presentViewController(screen, false);
        // This function returns a value, so ASSERT macros cannot be used in it. The wrapper turns
        // a fatal failure inside settle() into an ordinary one, and the screen is still returned.
        EXPECT_NO_FATAL_FAILURE(settle());
        // settle() lays out the fixture's content view, not the presented screen's own view, so
        // that one gets its layout here before frames are compared.
        screen->view()->layoutIfNeeded();
        return screen;
    }
    // The paths asked for since the `from`-th request.
    static std::vector<std::string> requested(const qmtest::TestHttpServer& server, size_t from)
    {
        std::vector<std::string> paths;
        // One copy is taken up front, so the loop's bounds and its elements come from the same
        // list even if the server records another request meanwhile. If `from` equals the size,
        // the result is empty.
        const auto requests = server.requests();
        for (size_t i = from; i < requests.size(); ++i)
            paths.push_back(requests[i].path);
        return paths;
    }
    template<typename Row>
    static std::shared_ptr<Row> rowAt(CRVNShowListController& list, int section, int row)
    {
        // Asks the controller for the cell directly instead of asking the table, so the row need
        // not be on screen and the cell reflects the controller's state at the time of the call.
        // The result is null when the cell is of another class than Row.
        auto& table = *list.tableView();
        return std::dynamic_pointer_cast<Row>(list.tableViewCellForRowAtIndexPath(table, ui::IndexPath::indexPathForRow(row, section)));
    }

    // Owned by the fixture, so it is still there to record content handed over after a list screen
    // has closed.
    std::shared_ptr<ListHost> host = std::make_shared<ListHost>();
    std::shared_ptr<RecordingListScreen> recorder = std::make_shared<RecordingListScreen>();
    HeldStatus status;
    std::vector<std::string> customEvents;
    // Declared after customEvents, so it is destroyed first and the observer cannot outlive the
    // vector it appends to.
    fnd::NotificationToken customEventsToken;
};

// The same fixture, replies and helpers on a 1024 by 768 tablet, so a difference from the phone's
// results comes from the idiom or the screen size.
class TabletBrowseListsTest : public BrowseListsTest {
protected:
    TabletBrowseListsTest() : BrowseListsTest(fnd::UserInterfaceIdiom::Pad, { 1024, 768 }) {}
};

TEST_F(BrowseListsTest, TheMovieListAsksForAMoviesCollectionOnlyWhenItHasAnEndpoint)
{
    // These movies have an endpoint of their own as well as the collection's, so the path that was
    // asked for shows which of the two the list chose. Passing nullptr stores a JSON null under
    // movies_collection; the key is present but there is no collection.
    auto movieWith = [](json collection) {
        return std::make_shared<QMMovie>(movieJson("QM5002", "The Kite Maker", { { "api_endpoint", "/api/movies/kite" }, { "movies_collection", collection } }));
    };
    // `path` is the single request expected for the selection, while `rows` and `title` are what
    // the list shows once it has been answered. The show case has a title but no rows: the header
    // takes the loaded item's name even when the list cannot use its content.
    const struct {
        const char* name;
        std::shared_ptr<QMContent> selection;
        std::string path;
        std::vector<std::string> rows;
        std::string title;
    } cases[] = {
        { "collection", std::make_shared<QMCollection>(picksJson()), "/api/collections/weekend-picks",
            { "The Kite Maker", "The Salt Road", "Harbour of Small Hours" }, "WEEKEND PICKS" },
        { "movie with a collection", movieWith({ { "name", "Picks" }, { "api_endpoint", "/api/collections/weekend-picks" } }),
            "/api/collections/weekend-picks", { "The Kite Maker", "The Salt Road", "Harbour of Small Hours" }, "WEEKEND PICKS" },
        { "movie whose collection has an empty endpoint", movieWith({ { "name", "Picks" }, { "api_endpoint", "" } }), "/api/movies/kite",
            { "The Kite Maker (full)" }, "THE KITE MAKER (FULL)" },
        { "movie without a collection", movieWith(nullptr), "/api/movies/kite", { "The Kite Maker (full)" }, "THE KITE MAKER (FULL)" },
        // A show's full content is neither a collection nor a movie.
        { "show", std::make_shared<QMShow>(showJson()), "/api/shows/lantern-bay", {}, "LANTERN BAY" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The server's log runs on through the cases, so the count at the start of a case marks
        // where its own requests begin.
        const size_t before = server.requests().size();
        auto movies = list<CRVNSagaMovieListController>(c.selection);
        // The selection's name at once, the full item's when it arrives.
        EXPECT_EQ(movies->header()->headerLabel()->text(), upperCasedString(c.selection->name()));
        settle();
        // Comparing the whole vector also catches a second request, for example one to the movie's
        // endpoint in addition to its collection's.
        EXPECT_EQ(requested(server, before), std::vector<std::string> { c.path });
        std::vector<std::string> names;
        // Here the table itself is asked, so a row that exists but has no cell on screen reads
        // "not shown" and fails the comparison. The show in the middle of the picks is expected in
        // the same cell class as the movies.
        for (int row = 0; row < movies->tableView()->numberOfRowsInSection(0); ++row) {
            auto cell = movies->tableView()->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(row, 0));
            names.push_back(cell ? std::dynamic_pointer_cast<CRVNSagaMovieVideoCell>(cell)->title()->text() : "not shown");
        }
        EXPECT_EQ(names, c.rows);
        EXPECT_EQ(movies->header()->headerLabel()->text(), c.title);
    }
}

TEST_F(BrowseListsTest, AFailedRequestLeavesTheListEmptyUnderTheSelectionsName)
{
    // Two ways to end up without content: this path has no reply set up on the server, and the
    // show below has no endpoint to ask at all.
    auto movies = list<CRVNSagaMovieListController>(std::make_shared<QMCollection>(json { { "name", "Gone" }, { "api_endpoint", "/api/collections/gone" } }));
    auto episodes = list<CRVNShowEpisodeListController>(std::make_shared<QMShow>(json { { "name", "Nowhere" } }));
    settle();
    EXPECT_EQ(movies->tableView()->numberOfRowsInSection(0), 0);
    EXPECT_EQ(movies->header()->headerLabel()->text(), "GONE");
    // The two lists are empty in different ways. The movie list is checked for no rows in section
    // 0, while the episode list has no sections, as it makes one per season.
    EXPECT_EQ(episodes->tableView()->numberOfSections(), 0);
    EXPECT_EQ(episodes->header()->headerLabel()->text(), "NOWHERE");
    // The failure stays silent: no alert or other screen has been put over the root controller.
    EXPECT_TRUE(ui::Application::sharedApplication().keyWindow()->rootViewController()->presentedViewController() == nullptr);
}

TEST_F(BrowseListsTest, TheEpisodeListShowsEverySeasonUnderItsHeader)
{
    // With showJson() the expected shape is section 0 with 2 rows and section 1 with 1 row.
    auto episodes = list<CRVNShowEpisodeListController>(std::make_shared<QMShow>(showJson()));
    settle();
    auto& table = *episodes->tableView();
    ASSERT_EQ(table.numberOfSections(), 2);
    EXPECT_EQ(table.numberOfRowsInSection(0), 2);
    EXPECT_EQ(table.numberOfRowsInSection(1), 1);
    EXPECT_EQ(table.style(), ui::TableViewStyle::Plain);
    for (int section : { 0, 1 }) {
        auto header = std::dynamic_pointer_cast<CRVNShowEpisodeSection>(episodes->tableViewViewForHeaderInSection(table, section));
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->seasonTitle()->text(), "SEASON " + std::to_string(section + 1));
        // The header view comes back with the frame of its whole section, not just of the 69 point
        // strip that the height method reports.
        EXPECT_EQ(header->frame(), table.rectForSection(section));
        EXPECT_EQ(header->backgroundColor(), table.backgroundColor());
        EXPECT_EQ(*episodes->tableViewHeightForHeaderInSection(table, section), 69);
        EXPECT_EQ(*episodes->tableViewHeightForFooterInSection(table, section), 0.01);
    }
    // Section 0, row 1 is "Low Tide" with num 2, which the cell shows as "2." beside the title.
    auto second = rowAt<CRVNEpisodeVideoCell>(*episodes, 0, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->episode()->text(), "2.");
    EXPECT_EQ(second->title()->text(), "Low Tide");
    EXPECT_EQ(*episodes->tableViewHeightForRowAtIndexPath(table, ui::IndexPath::indexPathForRow(0, 0)), 91);

    // A full content that is not exactly a show lists nothing.
    class SpecialShow : public QMShow {
    public:
        using QMShow::QMShow;
    };
    server.reply("GET", "/api/shows/special", qmtest::TestHttpReply::json(showJson()));
    // The reply is the full two-season show, so the empty list is due to the content's class and
    // not to missing episodes. The collection below checks the same for a class that is no show at
    // all.
    auto special = list<CRVNShowEpisodeListController>(std::make_shared<SpecialShow>(json { { "name", "Special" }, { "api_endpoint", "/api/shows/special" } }));
    auto collection = list<CRVNShowEpisodeListController>(std::make_shared<QMCollection>(picksJson()));
    settle();
    EXPECT_EQ(special->tableView()->numberOfSections(), 0);
    EXPECT_EQ(collection->tableView()->numberOfSections(), 0);
}

// Follows the lock badge through four states, written as episode list then movie list, where 1 is
// a visible lock: unknown 0 and 1, not logged in 1 and 1, signed in 0 and 0, logged out 1 and 1.
// Only the first state differs between the lists, since each starts from its own assumption.
TEST_F(BrowseListsTest, BeforeTheStatusTheEpisodeListDrawsUnlockedAndTheMovieListLocked)
{
    auto episodes = list<CRVNShowEpisodeListController>(std::make_shared<QMShow>(showJson()));
    auto movies = list<CRVNSagaMovieListController>(std::make_shared<QMCollection>(picksJson()));
    settle();
    // One held request per list proves that the status is still open, so the checks that follow
    // see the starting values and not an answer.
    ASSERT_EQ(status.callbacks.size(), 2u);
    // Evaluated anew at each use, because rowAt() asks the controllers for their cells again. The
    // rows must exist, as the casts are used without a null check.
    auto badges = [&] {
        return std::pair { rowAt<CRVNEpisodeVideoCell>(*episodes, 0, 0)->lockView()->alpha(), rowAt<CRVNSagaMovieVideoCell>(*movies, 0, 0)->lockView()->alpha() };
    };
    EXPECT_TRUE(episodes->isAuthenticated());
    EXPECT_FALSE(movies->isAuthenticated());
    EXPECT_EQ(badges(), (std::pair { 0.0, 1.0 }));

    status.answer(CRVNAuthStatus::NotLoggedIn);
    EXPECT_EQ(badges(), (std::pair { 1.0, 1.0 }));
    // No status answer is given from here on; the notifications alone have to change both lists.
    fnd::NotificationCenter::defaultCenter().postNotificationName(kAuthIsAuthenticatedNotification);
    EXPECT_EQ(badges(), (std::pair { 0.0, 0.0 }));
    fnd::NotificationCenter::defaultCenter().postNotificationName(kAuthLoggedOut);
    EXPECT_EQ(badges(), (std::pair { 1.0, 1.0 }));
}

TEST_F(BrowseListsTest, TapsReportTheClickAndGoToTheDelegate)
{
    auto movies = list<CRVNSagaMovieListController>(std::make_shared<QMCollection>(picksJson()));
    auto episodes = list<CRVNShowEpisodeListController>(std::make_shared<QMShow>(showJson()));
    settle();
    // Building the episode list left the show as the store's selection, so the collection is
    // selected again before the movie list is tapped. The same is done for the show before the
    // episode taps.
    store->setCurrentSelectedContent(std::make_shared<QMCollection>(picksJson()));
    movies->tableViewDidSelectRowAtIndexPath(*movies->tableView(), ui::IndexPath::indexPathForRow(0, 0));
    movies->tableViewDidSelectRowAtIndexPath(*movies->tableView(), ui::IndexPath::indexPathForRow(1, 0));
    // The picks have rows 0 to 2, so row 7 lies past the end. It must add neither a delegate call
    // nor an event, which is why five taps give four entries.
    movies->tableViewDidSelectRowAtIndexPath(*movies->tableView(), ui::IndexPath::indexPathForRow(7, 0));
    store->setCurrentSelectedContent(std::make_shared<QMShow>(showJson()));
    episodes->tableViewDidSelectRowAtIndexPath(*episodes->tableView(), ui::IndexPath::indexPathForRow(1, 0));
    // An episode without a video id is still reported and passed on by the list controller.
    // Refusing to play it is the screen's task, tested further down.
    episodes->tableViewDidSelectRowAtIndexPath(*episodes->tableView(), ui::IndexPath::indexPathForRow(0, 1));
    EXPECT_EQ(recorder->heard, (std::vector<std::string> { "item The Kite Maker", "item The Salt Road", "item Low Tide", "item Fog Signal" }));
    // show_id comes from the selection's `id`, "lantern-bay" and not the partner id "QMS100",
    // whereas episode_id is the item's partner_api_id. Movies and shows tapped in the movie list
    // are reported under the same EpisodeClicked type and episode keys.
    EXPECT_EQ(customEvents, (std::vector<std::string> {
        R"(EpisodeClicked {"episode_id":"QM5002","episode_name":"The Kite Maker","show_id":"weekend-picks","show_name":"Weekend Picks","source":"ShowLanding"})",
        R"(EpisodeClicked {"episode_id":"","episode_name":"The Salt Road","show_id":"weekend-picks","show_name":"Weekend Picks","source":"ShowLanding"})",
        R"(EpisodeClicked {"episode_id":"QM1002","episode_name":"Low Tide","show_id":"lantern-bay","show_name":"Lantern Bay","source":"ShowLanding"})",
        R"(EpisodeClicked {"episode_id":"","episode_name":"Fog Signal","show_id":"lantern-bay","show_name":"Lantern Bay","source":"ShowLanding"})" }));

    // Nobody listening: nothing is reported.
    customEvents.clear();
    // Without a delegate the tap ends early: the event is tied to somebody being there to handle
    // it.
    movies->setDelegate({});
    movies->tableViewDidSelectRowAtIndexPath(*movies->tableView(), ui::IndexPath::indexPathForRow(0, 0));
    EXPECT_TRUE(customEvents.empty());
    // The header's close button goes to the delegate.
    episodes->header()->closeButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(recorder->heard.back(), "close");
}

TEST_F(BrowseListsTest, TheMovieListScreenPlaysVideosWithAnIdAndHandsShowsToItsDelegate)
{
    // A video object is present but carries no id, so this tests the id itself and not merely a
    // missing video.
    auto episodeWithoutId = std::make_shared<QMEpisode>();
    episodeWithoutId->setName("No Id");
    episodeWithoutId->setVideo(std::make_shared<QMVideo>(json { { "name", "No Id" } }));
    auto screen = present<CRVNSagaMovieListViewController>(std::make_shared<QMCollection>(picksJson()));
    screen->setDelegate(host);
    // The screen is the delegate of its own list. The cast matters for the comparison, as a base
    // class subobject may lie at another address than the screen itself.
    EXPECT_EQ(screen->listController()->delegate().get(), static_cast<CRVNShowListControllerDelegate*>(screen.get()));
    EXPECT_EQ(screen->listController()->contentView(), screen->view());

    // Refused without a word: no player and no other screen is presented.
    screen->didItemClicked(episodeWithoutId);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    // The player appears within the call, before the loop runs, and its video id is the movie's
    // partner_api_id.
    screen->didItemClicked(std::make_shared<QMMovie>(movieJson("QM5001", "Harbour of Small Hours")));
    auto player = std::dynamic_pointer_cast<CRVNVideoOnDemandPlayerViewController>(screen->presentedViewController());
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->videoId(), "QM5001");
    EXPECT_EQ(player->modalPresentationStyle(), ui::ModalPresentationStyle::FullScreen);
    // Gives the presentation time to finish before it is undone. The second run lets the list
    // appear again, which resets presentedMovie().
    loop.runFor(1.0);
    screen->dismissViewControllerAnimated(false);
    loop.runFor(1.0);
    EXPECT_FALSE(screen->presentedMovie()); // cleared as the list appeared again

    // A show is not played. The screen closes first and then hands the show to its delegate, so
    // that whatever the delegate opens is not presented over a list that is on its way out.
    screen->didItemClicked(std::make_shared<QMShow>(json { { "name", "The Salt Road" } }));
    EXPECT_TRUE(host->opened.empty()); // not before the list has gone
    loop.runFor(1.0);
    EXPECT_EQ(host->presentedViewController(), nullptr);
    EXPECT_EQ(host->opened, std::vector<std::string> { "The Salt Road" });
}

TEST_F(BrowseListsTest, TheEpisodeListScreenRefusesAnEpisodeWithoutAVideoId)
{
    auto screen = present<CRVNShowEpisodeListViewController>(std::make_shared<QMShow>(showJson()));
    auto list = std::dynamic_pointer_cast<CRVNShowEpisodeListController>(screen->listController());
    ASSERT_NE(list, nullptr);
    // Section 1, row 0 is "Fog Signal", the episode with the empty id. presentedMovie() must stay
    // false as well, since no player will come back to clear it.
    list->tableViewDidSelectRowAtIndexPath(*list->tableView(), ui::IndexPath::indexPathForRow(0, 1));
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    EXPECT_FALSE(screen->presentedMovie());

    // Section 0, row 1 is "Low Tide", so the player must get "QM1002". The tap runs through the
    // real chain here, from the table to the list controller to the screen.
    list->tableViewDidSelectRowAtIndexPath(*list->tableView(), ui::IndexPath::indexPathForRow(1, 0));
    auto player = std::dynamic_pointer_cast<CRVNVideoOnDemandPlayerViewController>(screen->presentedViewController());
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->videoId(), "QM1002");
    EXPECT_TRUE(player->shouldChangeFreeWheelCShow());
    EXPECT_TRUE(screen->presentedMovie());
    loop.runFor(1.0);

    // Back from the player the table is drawn again, once.
    const auto made = list->tableView()->numberOfCellsCreated() + list->tableView()->numberOfReusableCells();
    screen->dismissViewControllerAnimated(false);
    loop.runFor(1.0);
    EXPECT_FALSE(screen->presentedMovie());
    EXPECT_GE(list->tableView()->numberOfCellsCreated() + list->tableView()->numberOfReusableCells(), made);

    // The close tap passes from the header through the list controller to the screen, which then
    // leaves the host; the loop has to run before that is complete.
    list->header()->closeButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    loop.runFor(1.0);
    EXPECT_EQ(host->presentedViewController(), nullptr);
}

TEST_F(BrowseListsTest, AReleasedScreenStopsObservingAndIsNotKeptAlive)
{
    // Weak pointers watch the screen and its list without keeping them alive, so a reference cycle
    // between the two would show as a pointer that has not expired.
    std::weak_ptr<CRVNShowListScreen> gone;
    std::weak_ptr<CRVNShowListController> goneList;
    {
        auto screen = present<CRVNShowEpisodeListViewController>(std::make_shared<QMShow>(showJson()));
        goneList = screen->listController();
        gone = screen;
        screen->closeButtonPressed();
        // The host holds the presented screen until the dismissal is over, so the loop runs before
        // the block ends and gives up the last strong pointer of the test.
        loop.runFor(1.0);
    }
    // Checked while `status` still holds the unanswered callback, so the callback must not own the
    // list either.
    EXPECT_TRUE(gone.expired());
    EXPECT_TRUE(goneList.expired());
    // A late status answer and a sign-in change find nobody.
    status.answer(CRVNAuthStatus::Authenticated);
    // Nothing is compared after this. The test passes if the late answer and the notification run
    // without touching the released objects.
    fnd::NotificationCenter::defaultCenter().postNotificationName(kAuthIsAuthenticatedNotification);
    loop.runFor(0.1);
}

TEST_F(BrowseListsTest, ThePhoneHeaderIs66PointsHighOverTheTable)
{
    auto screen = present<CRVNShowEpisodeListViewController>(std::make_shared<QMShow>(showJson()));
    auto list = screen->listController();
    EXPECT_FALSE(list->header()->isHidden());
    // Header and table divide the 667 points of the screen without gap or overlap: 66 for the
    // header and 601 for the table, which starts at y 66.
    EXPECT_EQ(list->header()->frame(), (gfx::Rect { 0, 0, 375, 66 }));
    EXPECT_EQ(list->tableView()->frame(), (gfx::Rect { 0, 66, 375, 601 }));
    EXPECT_EQ(list->tableView()->backgroundColor(), gfx::Color::white(1));
    const auto& label = *list->header()->headerLabel();
    EXPECT_EQ(label.text(), "LANTERN BAY");
    EXPECT_EQ(label.font().fontName(), "AvenirLTPro-Black");
    EXPECT_EQ(label.font().pointSize(), 24);
    // The label takes 70 percent of the width, 262.5 of 375 points, and its centre sits 2 points
    // below the middle of the 66 point bar, at y 35.
    EXPECT_DOUBLE_EQ(label.frame().width(), 375 * 0.7);
    EXPECT_DOUBLE_EQ(label.frame().midY(), 33 + 2);
    EXPECT_EQ(list->header()->closeButton()->frame().origin, (gfx::Point { 0, 0 }));
    EXPECT_EQ(list->header()->closeButton()->frame().height(), 66);
    EXPECT_FLOAT_EQ(list->header()->mask()->alpha(), 0.9f);
}

TEST_F(TabletBrowseListsTest, TheTabletHidesTheHeaderAndGroupsTheEpisodeList)
{
    auto episodes = present<CRVNShowEpisodeListViewController>(std::make_shared<QMShow>(showJson()));
    auto list = episodes->listController();
    // Hiding the header is not enough, as its height must also drop to 0 for the table to start at
    // the top and fill the 1024 by 768 screen.
    EXPECT_TRUE(list->header()->isHidden());
    EXPECT_EQ(list->header()->frame().height(), 0);
    EXPECT_EQ(list->tableView()->frame(), (gfx::Rect { 0, 0, 1024, 768 }));
    EXPECT_EQ(list->tableView()->style(), ui::TableViewStyle::Grouped);
    EXPECT_EQ(list->tableView()->backgroundColor(), gfx::Color::rgb255(237, 237, 239));
    // The host presents one screen at a time in this test, so the episode list has to be gone
    // before the movie list is shown.
    episodes->dismissViewControllerAnimated(false);
    loop.runFor(1.0);

    auto movies = present<CRVNSagaMovieListViewController>(std::make_shared<QMCollection>(picksJson()));
    // The grouped style belongs to the episode list alone; the movie list stays plain on the
    // tablet too.
    EXPECT_EQ(movies->listController()->tableView()->style(), ui::TableViewStyle::Plain);
}

// How the lists look to a signed-out viewer: the phone's episode list under its header bar, the
// tablet's movie list without one.
TEST_F(BrowseListsTest, ThePhonesEpisodeListAsDrawn)
{
    auto screen = present<CRVNShowEpisodeListViewController>(std::make_shared<QMShow>(showJson()));
    // The episode list draws unlocked until it has a status, so without this answer the picture
    // would lack the lock badges. The layout that follows brings the view up to date before it is
    // drawn.
    status.answer(CRVNAuthStatus::NotLoggedIn);
    screen->view()->layoutIfNeeded();
    qmtest::expectMatchesReferenceSnapshot(*ui::ViewRenderer::imageOfView(*screen->view(), 2), "tests/show/snapshots/show-episode-list-375x667.png");
}

TEST_F(TabletBrowseListsTest, TheTabletsMovieListAsDrawn)
{
    auto screen = present<CRVNSagaMovieListViewController>(std::make_shared<QMCollection>(picksJson()));
    // The movie list already starts out locked, but answering fixes the signed-out state
    // explicitly instead of leaning on that starting value.
    status.answer(CRVNAuthStatus::NotLoggedIn);
    screen->view()->layoutIfNeeded();
    qmtest::expectMatchesReferenceSnapshot(*ui::ViewRenderer::imageOfView(*screen->view(), 1), "tests/show/snapshots/show-movie-list-1024x768.png");
}

TEST_F(BrowseListsTest, TheShowPageHandsOutTheListOfItsSelection)
{
    const struct {
        const char* name;
        std::shared_ptr<QMContent> selection;
        const char* screen; // nothing when null
    } cases[] = {
        { "collection", std::make_shared<QMCollection>(picksJson()), "CRVNSagaMovieListViewController" },
        { "movie", std::make_shared<QMMovie>(movieJson("QM5002", "The Kite Maker")), "CRVNSagaMovieListViewController" },
        { "show", std::make_shared<QMShow>(showJson()), "CRVNShowEpisodeListViewController" },
        { "other", std::make_shared<QMContent>(json::object()), nullptr },
        { "nothing", nullptr, nullptr },
    };
    // One page serves all five cases, so getProperListViewController() has to read the store's
    // selection at each call and not remember an earlier one.
    auto page = std::make_shared<CRVNShowController>(*store);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store->setCurrentSelectedContent(c.selection);
        auto screen = page->getProperListViewController();
        // A missing screen and a null expectation both become an empty string, so one comparison
        // covers the cases with a screen and those without.
        EXPECT_EQ(screen ? screen->className() : "", c.screen ? c.screen : "");
        // For the collection and the movie the page makes itself the movie list's delegate, so
        // that shows tapped there come back to it. The cast is null for the episode list and for
        // no screen, and the check is then skipped.
        if (auto movies = std::dynamic_pointer_cast<CRVNSagaMovieListViewController>(screen)) {
            EXPECT_EQ(movies->delegate().get(), static_cast<CRVNSagaMovieListViewControllerDelegate*>(page.get()));
        }
    }
}

} // namespace
