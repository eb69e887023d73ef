// What the show page does with the viewer's taps: feed cards behind the tap guard (on the manual
// clock), the social cards' modal pages one at a time, the in-app browser of feed links, the LATEST
// tab's buttons, tab changes with their click, the list tab's rows, and the sign-in row and state.
#include "show/CRVNShowController.h"

#include "ShowPageTestFixture.h"
#include "content/QMCollection.h"
#include "content/QMMovie.h"
#include "content/QMShow.h"
#include "feed/CRVNFeedModalGalleryView.h"
#include "feed/CRVNFeedModalType.h"
#include "feed/QMFeedItemTableViewCell.h"
#include "feed/QMFeedItemVideoInfoView.h"
#include "feed/QMFeedItemVideoTableViewCell.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/URL.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "signin/CRVNAuth.h"
#include "signin/CRVNLockView.h"
#include "tracking/CRVNTrackableEventDispatcher.h"
#include "tracking/QMTEvent.h"
#include "tracking/QMTelemetryTracker.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using nlohmann::json;

namespace {

// The screen over the page: records what the page asks of it and presents what it is given.
class SelectionsHost : public ui::ViewController, public CRVNShowControllerDelegate {
public:
    void playVideoWithId(const std::string& videoId) override { heard.push_back("play " + videoId); }
    // A null content is noted as "open " with nothing after it, so the call still shows up in the
    // record.
    void didSelectContent(const std::shared_ptr<QMContent>& content) override { heard.push_back("open " + (content ? content->name() : "")); }
    void handleDeepLinking(const std::string& url) override { heard.push_back("link " + url); }
    void displayProviders(const std::vector<json>& providers) override { heard.push_back("providers " + json(providers).dump()); }
    void navigateToURL(const std::string& url) override { heard.push_back("navigate " + url); }
    // Besides noting the call, this really presents the controller, so that a test can reach the
    // browser through presentedViewController().
    void openModalViewController(const std::shared_ptr<ui::ViewController>& viewController) override
    {
        heard.push_back("modal");
        presentViewController(viewController, false);
    }
    // One line per call, in the order received. Tests compare it whole, so an unexpected extra
    // call fails them too.
    std::vector<std::string> heard;
};

using show_page_test::SectionCountingPage;

json oneClip()
{
    return { { "videos", json::array({ { { "partner_api_id", "QM1901" }, { "name", "Inside the Set" } } }) } };
}

// Lantern Bay with a locked episode, a clip for the extras and six episodes for the browse button.
json lanternBayFull()
{
    json episodes = json::array();
    // The ids run from QM101 to QM106, so the list row with index 2 holds QM103. The access level
    // goes on each of the six, because the sign-in test reads the lock of whichever video the
    // first row shows.
    for (int i = 1; i <= 6; ++i)
        episodes.push_back({ { "partner_api_id", "QM10" + std::to_string(i) }, { "name", "Episode " + std::to_string(i) }, { "num", i },
            { "accesslevel", "1" } });
    // Starts from the shared show and replaces three fields; the others, such as the id QMS100
    // that the expected events name, stay as they were.
    auto show = show_page_test::lanternBay();
    show["seasons"] = json::array({ { { "num", 1 }, { "episodes", episodes } } });
    show["shortform"] = oneClip();
    show["social_feed"] = json::array({ { { "type", "gallery" }, { "id", "g1" }, { "title", "On the Harbour" } },
        { { "type", "gallery" }, { "id", "g2" } }, { { "type", "gallery" }, { "id", "g3" } } });
    return show;
}

class ShowControllerSelectionsTest : public show_page_test::ShowPageFixture {
protected:
    // A phone screen of 375 by 667 points, the same size load() gives the table.
    ShowControllerSelectionsTest() : ShowPageFixture(fnd::UserInterfaceIdiom::Phone, { 375, 667 }) {}

    void SetUp() override
    {
        // The base fixture is set up first because the steps after it use its window and server.
        ShowPageFixture::SetUp();
        sdk::SdkCallRecorder::shared().clear();
        // The host is made the window's root so that controllers it presents have a screen to
        // appear on.
        window->setRootViewController(host);
        firstEvent = QMTelemetryTracker::sharedManager().appEventsQueue().size();
        // The token is kept in a member so that TearDown can end the observation; the block
        // captures the fixture and writes into its vector.
        customEventsToken = fnd::NotificationCenter::defaultCenter().addObserverForName(kCUSTOM_EVENT_NOTIFICATION, [this](const fnd::Notification& note) {
            // Each event becomes one string, its type followed by its data. The JSON type sorts
            // its keys, so the expected strings list them alphabetically whatever order the page
            // set them in.
            customEvents.push_back(note.userInfo.value(std::string(kCUSTOM_EVENT_TYPE_KEY), std::string()) + " "
                + note.userInfo.value(std::string(kCUSTOM_DATA_KEY), json::object()).dump());
        });
        server.reply("GET", "/api/shows/lantern-bay", qmtest::TestHttpReply::json(lanternBayFull()));
    }
    void TearDown() override
    {
        // Dropped before the base tears down, so that a notification sent during teardown no
        // longer reaches this fixture.
        customEventsToken = {};
        ShowPageFixture::TearDown();
    }

    // A page of `selection` (Lantern Bay unless given) with its full content loaded.
    std::shared_ptr<SectionCountingPage> load(std::shared_ptr<QMContent> selection = nullptr)
    {
        // Set before the page is created and loaded, because the page is given the store and finds
        // its content there.
        store->setCurrentSelectedContent(selection ? std::move(selection) : std::make_shared<QMShow>(show_page_test::lanternBay()));
        auto page = std::make_shared<SectionCountingPage>(*store);
        page->setDelegate(host);
        page->setContentView(contentView);
        page->loadContent();
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile
        // in a function that returns the page.
        EXPECT_TRUE(loop.runUntil([&] { return page->updatedContent(); }, std::chrono::seconds(5)));
        // The layouts place the table; here it covers the screen.
        page->tableView()->setTranslatesAutoresizingMaskIntoConstraints(true);
        page->tableView()->setFrame({ 0, 0, 375, 667 });
        page->tableView()->layoutIfNeeded();
        return page;
    }
    // The telemetry page events since the test began (their inner dictionaries).
    std::vector<json> pageEvents(const std::string& type) const
    {
        std::vector<json> events;
        const auto& queue = QMTelemetryTracker::sharedManager().appEventsQueue();
        for (size_t i = firstEvent; i < queue.size(); ++i) {
            // Events are wrapped under a key naming their kind. Those of other kinds, or with
            // another event_type, are skipped, and the inner dictionary alone is returned, as a
            // copy.
            auto wrapped = queue[i]->toMutableDictionary();
            if (wrapped.contains("page_event") && wrapped["page_event"].value("event_type", "") == type)
                events.push_back(wrapped["page_event"]);
        }
        return events;
    }
    std::vector<json> productPageViews() const
    {
        // Reads the recorded SDK calls rather than the telemetry queue, so a test can check both
        // trackers for the same action. The recorder is shared and is cleared in SetUp.
        std::vector<json> views;
        for (const auto& call : sdk::SdkCallRecorder::shared().calls())
            if (call.call == "logEvent" && call.arguments.value("eventType", "") == "Page navigation - Page view")
                views.push_back(call.arguments.value("properties", json::object()));
        return views;
    }
    // A cell that belongs to no table. The page is handed the cell and its index path separately,
    // so a test can pair it with the path it likes.
    static std::shared_ptr<QMFeedItemTableViewCell> card()
    {
        return std::make_shared<QMFeedItemTableViewCell>(ui::TableViewCellStyle::Default, "kGalleryCell");
    }
    // The side size of 120.5 is read back from the opened gallery to show that the card's data
    // reached it. Hosts ending in .invalid are reserved and do not resolve, so no picture can be
    // loaded from outside.
    static json gallery(const std::string& title)
    {
        return { { "title", title }, { "photosURL", json::array({ "https://images.invalid/1.png" }) }, { "captions", json::array({ "Dawn" }) },
            { "clipSideSize", 120.5 }, { "photoIndex", 0 } };
    }

    std::shared_ptr<SelectionsHost> host = std::make_shared<SelectionsHost>();
    // Start of the events under test in the shared telemetry queue. The tab test moves it past the
    // events of its own preparation.
    size_t firstEvent = 0;
    fnd::NotificationToken customEventsToken;
    std::vector<std::string> customEvents;
};

TEST_F(ShowControllerSelectionsTest, FeedCardRequestsWaitForTheTapGuardAfterEachPresentation)
{
    auto page = load();
    // The first request is served at once and raises the guard. The one 0.2 seconds later meets
    // the raised guard and is dropped, not queued: QM102 does not turn up later either.
    page->cellRequestedToPlayVideoWithId("QM101");
    EXPECT_TRUE(page->isPresentingModal());
    loop.runFor(0.2);
    page->cellRequestedToPlayVideoWithId("QM102");
    // Every other card request is ignored while the guard is up too.
    page->cellRequestedToHandleContent(std::make_shared<QMShow>(json { { "name", "Copper" } }));
    page->cellRequestedToHandleDeepLinking(*fnd::URL::parse("rivozodorovud://show/QMS200"));
    page->cellRequestedToOpenUrl(*fnd::URL::parse("https://example.invalid/a"));
    page->didSelectCell(*card(), ui::IndexPath::indexPathForRow(0, 3), gallery("G"), CRVNFeedModalTypeGallery, { 10, 10 });
    EXPECT_EQ(host->heard, (std::vector<std::string> { "play QM101" }));
    // The refused card must not be remembered as selected, or the page would hold a selection
    // without an open modal.
    EXPECT_FALSE(page->currentSelectedCell());

    // Together with the 0.2 seconds above this makes 0.6 since the first request, by which time
    // the guard is down. The waits of 0.6 seconds further on serve the same purpose after each
    // later presentation.
    loop.runFor(0.4);
    EXPECT_FALSE(page->isPresentingModal());
    page->cellRequestedToPlayVideoWithId("QM103");
    EXPECT_EQ(host->heard, (std::vector<std::string> { "play QM101", "play QM103" }));
    // The refused QM102 leaves no click event either, so the guard is checked ahead of the
    // tracking and not just ahead of the host.
    EXPECT_EQ(customEvents, (std::vector<std::string> {
        R"(EpisodeClicked {"episode_id":"QM101","show_id":"QMS100","show_name":"Lantern Bay","source":"ShowLanding"})",
        R"(EpisodeClicked {"episode_id":"QM103","show_id":"QMS100","show_name":"Lantern Bay","source":"ShowLanding"})" }));

    loop.runFor(0.6);
    page->cellRequestedToHandleDeepLinking(*fnd::URL::parse("rivozodorovud://show/QMS200"));
    loop.runFor(0.6);
    page->cellRequestedToHandleContent(std::make_shared<QMShow>(json { { "name", "Copper" } }));
    EXPECT_EQ(host->heard.back(), "open Copper");
    // Index 2 is the third call, after the two plays. It shows that the deep link reached the host
    // before the opened content did.
    EXPECT_EQ(host->heard.at(2), "link rivozodorovud://show/QMS200");
}

TEST_F(ShowControllerSelectionsTest, ASocialCardOpensItsPageAndAnotherWaitsUntilItCloses)
{
    auto page = load();
    auto first = card();
    auto second = card();
    page->didSelectCell(*first, ui::IndexPath::indexPathForRow(1, 3), gallery("On the Harbour"), CRVNFeedModalTypeGallery, { 100, 200 });
    // The modal comes up after a delay, so nothing is there right after the tap. The extra 0.01
    // seconds below carries the clock past the moment it is due.
    EXPECT_FALSE(page->modalController()->currentModal());
    loop.runFor(CRVNShowController::kModalPresentDelay + 0.01);
    auto opened = std::dynamic_pointer_cast<CRVNFeedModalGalleryView>(page->modalController()->currentModal());
    ASSERT_TRUE(opened);
    EXPECT_FLOAT_EQ(opened->clipSideSize(), 120.5f);
    EXPECT_EQ(page->modalController()->presentingObject(), first);
    EXPECT_EQ(page->modalController()->lastCurrentModalInitialPosition(), (gfx::Point { 100, 200 }));

    loop.runFor(1.0); // the guard is down, the page still open
    // With the guard down, the page still open is what refuses this card. The checks below make
    // sure that the refused tap did not overwrite the first card's selection.
    page->didSelectCell(*second, ui::IndexPath::indexPathForRow(2, 3), gallery("The Lamp Room"), CRVNFeedModalTypeGallery, { 5, 5 });
    loop.runFor(0.5);
    EXPECT_EQ(page->modalController()->currentModal(), opened);
    EXPECT_EQ(page->currentSelectedCell(), first);
    EXPECT_EQ(page->currentSelectedCellIndexPath(), ui::IndexPath::indexPathForRow(1, 3));

    // Closing has to clear the whole selection, cell, path, type and point. The second of clock
    // time lets the dismissal finish first.
    page->modalController()->dismissModal();
    loop.runFor(1.0);
    EXPECT_FALSE(page->currentSelectedCell());
    EXPECT_FALSE(page->currentSelectedCellIndexPath());
    EXPECT_EQ(page->currentSelectedCellType(), 0);
    EXPECT_EQ(page->currentSelectedCellReferencePoint(), (gfx::Point { 0, 0 }));

    // The same card that was refused before now gets through, since no page is open any more.
    page->didSelectCell(*second, ui::IndexPath::indexPathForRow(2, 3), gallery("The Lamp Room"), CRVNFeedModalTypeGallery, { 5, 5 });
    loop.runFor(0.1);
    ASSERT_TRUE(page->modalController()->currentModal());
    EXPECT_NE(page->modalController()->currentModal(), opened);
    EXPECT_EQ(page->modalController()->presentingObject(), second);
}

TEST_F(ShowControllerSelectionsTest, AFeedLinkOpensTheBrowserWithItsAddressEachTime)
{
    auto page = load();
    // Follows the path from the host to the presented navigation controller to the browser on top
    // of it. If a step is missing the result is "(none)", so that a failed comparison says so.
    auto shownAddress = [&] {
        auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(host->presentedViewController());
        auto browser = navigation ? std::dynamic_pointer_cast<CRVNWebViewController>(navigation->topViewController()) : nullptr;
        return browser ? browser->url().value_or("") : std::string("(none)");
    };
    page->cellRequestedToOpenUrl(*fnd::URL::parse("https://example.invalid/one"));
    loop.runFor(1.0);
    EXPECT_EQ(shownAddress(), "https://example.invalid/one");
    EXPECT_EQ(host->presentedViewController()->modalPresentationStyle(), ui::ModalPresentationStyle::Custom);

    // Opening the link is expected to send one click and one page view to telemetry, and a page
    // view to the product tracker as well.
    const auto clicks = pageEvents("click");
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].value("page_name", ""), "crv:show:lantern-bay:extradetail");
    EXPECT_EQ(clicks[0].value("site_section_level4", ""), "crv:show:lantern-bay:extradetail");
    EXPECT_EQ(clicks[0]["click"], (json { { "element_type", "cell" }, { "title", "extradetail" } }));
    EXPECT_EQ(clicks[0].value("show_id", ""), "QMS100");
    EXPECT_EQ(clicks[0].value("url", ""), QMTelemetryTracker::deeplinkUrlForShowLandingWithId("QMS100"));
    auto views = pageEvents("page_view");
    ASSERT_FALSE(views.empty());
    EXPECT_EQ(views.back().value("page_name", ""), "crv:show:lantern-bay:extradetail");
    // Only the presence of the load time is checked, since its value is not what this test is
    // about.
    EXPECT_TRUE(views.back().contains("data_load_time"));
    EXPECT_EQ(productPageViews().back(), (json { { "Page Name", "ShowExtraDetail" }, { "Show Name", "Lantern Bay" } }));

    // Its close button: the shown tab's page view, and the browser goes.
    auto browser = std::dynamic_pointer_cast<CRVNWebViewController>(page->navWebViewController()->topViewController());
    browser->didCloseButtonClicked();
    loop.runFor(1.0);
    EXPECT_FALSE(host->presentedViewController());
    EXPECT_FALSE(page->navWebViewController());
    // pageEvents() returned a copy, so the views have to be read again to see the one sent by the
    // close.
    views = pageEvents("page_view");
    EXPECT_EQ(views.back().value("page_name", ""), "crv:show:lantern-bay");
    EXPECT_EQ(views.back().value("site_section_level4", ""), "crv:show:lantern-bay:latest");

    page->cellRequestedToOpenUrl(*fnd::URL::parse("https://example.invalid/two"));
    loop.runFor(1.0);
    EXPECT_EQ(shownAddress(), "https://example.invalid/two");

    // Dismissed by something else (the screen reset): the next link still shows its own address.
    host->dismissViewControllerAnimated(false);
    loop.runFor(1.0);
    page->cellRequestedToOpenUrl(*fnd::URL::parse("https://example.invalid/three"));
    loop.runFor(1.0);
    EXPECT_EQ(shownAddress(), "https://example.invalid/three");
}

TEST_F(ShowControllerSelectionsTest, ATabChangeReportsTheTabLeftAndShowsTheNewOne)
{
    json collectionItems = json::array();
    for (int i = 0; i < 2; ++i)
        collectionItems.push_back({ { "type", "Movie" }, { "content", { { "partner_api_id", "QMM" + std::to_string(i) }, { "name", "M" } } } });
    server.reply("GET", "/api/collections/picks", qmtest::TestHttpReply::json(json { { "id", "picks" }, { "name", "Harbour Picks" },
        { "api_endpoint", "/api/collections/picks" }, { "items", collectionItems }, { "social_feed", json::array({ { { "type", "gallery" }, { "id", "g" } } }) } }));
    // Tab indices are 0 for LATEST, 1 for the list and 2 for EXTRAS. The module title names the
    // tab being left and the click title the one being entered: going from 1 to 2 on a show
    // reports "episodes" and "EXTRAS".
    const struct {
        const char* name;
        bool collection;
        int from, to;
        const char* moduleTitle; // nothing expected when null
        const char* clickTitle;
        const char* productPage;
    } cases[] = {
        { "EPISODES to EXTRAS", false, 1, 2, "episodes", "EXTRAS", "ShowExtras" },
        { "TITLES to LATEST", true, 1, 0, "latest", "LATEST", "ShowLanding" },
        { "LATEST to LATEST", false, 0, 0, nullptr, nullptr, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto page = c.collection ? load(std::make_shared<QMCollection>(json { { "api_endpoint", "/api/collections/picks" }, { "name", "Harbour Picks" } }))
                                 : load();
        // Moving to the starting tab can send events of its own, so the event position, the
        // recorder and the query count are taken after it has settled.
        page->tabView()->selectItemAtIndex(c.from);
        loop.runFor(1.0);
        firstEvent = QMTelemetryTracker::sharedManager().appEventsQueue().size();
        sdk::SdkCallRecorder::shared().clear();
        const int queries = page->sectionQueries;

        page->tabView()->selectItemAtIndex(c.to);
        loop.runFor(1.0);
        const auto clicks = pageEvents("click");
        // Selecting the tab already shown must send no click and no page view, and must not reload
        // the table.
        if (!c.moduleTitle) {
            EXPECT_TRUE(clicks.empty());
            EXPECT_TRUE(productPageViews().empty());
            EXPECT_EQ(page->sectionQueries, queries);
            continue;
        }
        ASSERT_EQ(clicks.size(), 1u);
        // The page names use the content's name in lower case with hyphens, "Harbour Picks"
        // becoming "harbour-picks".
        const std::string name = c.collection ? "harbour-picks" : "lantern-bay";
        EXPECT_EQ(clicks[0].value("site_section_level4", ""), "crv:show:" + name + ":" + c.moduleTitle);
        EXPECT_EQ(clicks[0]["click"], (json { { "element_type", "tab" }, { "title", c.clickTitle } }));
        EXPECT_EQ(page->currentSelectedTabIndex(), static_cast<CRVNShowTab>(c.to));
        // Rows can be selected on the list tab, index 1, and not on the other two; both reporting
        // cases leave the list, so the expected value here is false.
        EXPECT_EQ(page->tableView()->allowsSelection(), c.to == 1);
        EXPECT_GT(page->sectionQueries, queries);
        ASSERT_EQ(productPageViews().size(), 1u);
        EXPECT_EQ(productPageViews()[0].value("Page Name", ""), c.productPage);
    }
}

TEST_F(ShowControllerSelectionsTest, TheLatestButtonsSendTheirEventAndSwitchTabs)
{
    auto page = load();
    ASSERT_EQ(page->tableView()->numberOfRowsInSection(CRVNShowController::ExtrasButton), 1);
    // Scrolled down beforehand, so that the return to the top after the tab change can be
    // observed.
    page->tableView()->setContentOffset({ 0, 300 });
    page->cellButtonWasTappedAtIndexPath(ui::IndexPath::indexPathForRow(0, CRVNShowController::ExtrasButton));
    // Runs for the scroll duration alone, to catch the offset while it has left 300; the longer
    // wait below lets it arrive.
    loop.runFor(CRVNShowController::kTabScrollDuration);
    EXPECT_EQ(page->currentSelectedTabIndex(), CRVNShowTab::Extras);
    EXPECT_LT(page->tableView()->contentOffset().y, 300); // on its way
    loop.runFor(1.0);
    // The resting position is the top of section 0 less the table's top inset. Half a point of
    // tolerance allows for rounding.
    EXPECT_NEAR(page->tableView()->contentOffset().y, page->tableView()->rectForSection(0).origin.y - page->tableView()->contentInset().top, 0.5);

    // The buttons act on the LATEST tab, so the page has to go back there before the next one is
    // tried.
    page->tabView()->selectItemAtIndex(0);
    page->cellButtonWasTappedAtIndexPath(ui::IndexPath::indexPathForRow(0, CRVNShowController::BrowseButton));
    EXPECT_EQ(page->currentSelectedTabIndex(), CRVNShowTab::List);
    EXPECT_EQ(page->currentSelectedTabTitle(), "EPISODES");
    // Off the LATEST tab the buttons' rows do nothing.
    page->cellButtonWasTappedAtIndexPath(ui::IndexPath::indexPathForRow(0, CRVNShowController::ExtrasButton));
    EXPECT_EQ(page->currentSelectedTabIndex(), CRVNShowTab::List);
    // Two entries for three taps: the tap made off the LATEST tab sent nothing.
    EXPECT_EQ(customEvents, (std::vector<std::string> {
        R"(MoreExtrasClicked {"show_id":"QMS100","show_name":"Lantern Bay","source":"ShowLanding"})",
        R"(MoreEpisodesClicked {"show_id":"QMS100","show_name":"Lantern Bay","source":"ShowLanding"})" }));

    // A movie's browse button sends the same event, with the movie's id, and shows its list.
    // The movie's collection never answers: its list stays loading.
    qmtest::TestHttpReply silent;
    silent.neverAnswers = true;
    server.reply("GET", "/api/collections/slow", silent);
    server.reply("GET", "/api/movies/m", qmtest::TestHttpReply::json(json { { "partner_api_id", "QMM1" }, { "name", "Harbour" }, { "api_endpoint", "/api/movies/m" },
        { "movies_collection", { { "api_endpoint", "/api/collections/slow" } } } }));
    auto movie = load(std::make_shared<QMMovie>(json { { "api_endpoint", "/api/movies/m" } }));
    // Drops the show's two events, so that the comparison below covers the movie's tap alone.
    customEvents.clear();
    movie->cellButtonWasTappedAtIndexPath(ui::IndexPath::indexPathForRow(0, CRVNShowController::BrowseButton));
    EXPECT_EQ(movie->currentSelectedTabTitle(), "MOVIES");
    EXPECT_EQ(customEvents, (std::vector<std::string> { R"(MoreEpisodesClicked {"show_id":"QMM1","show_name":"Harbour","source":"ShowLanding"})" }));
}

TEST_F(ShowControllerSelectionsTest, OnlyListRowsBackedByAnItemAct)
{
    auto page = load();
    page->tabView()->selectItemAtIndex(1);
    auto& table = *page->tableView();
    // The show has six episodes in section 0. Row 2 is the third, QM103; row 9 lies past the end,
    // and section 1 has no episode behind it. The last two must neither play nor send an event.
    const struct {
        int section, row;
        const char* played; // nothing when null
    } cases[] = { { 0, 2, "play QM103" }, { 0, 9, nullptr }, { 1, 0, nullptr } };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.section << ":" << c.row);
        host->heard.clear();
        customEvents.clear();
        page->tableViewDidSelectRowAtIndexPath(table, ui::IndexPath::indexPathForRow(c.row, c.section));
        EXPECT_EQ(host->heard, c.played ? std::vector<std::string> { c.played } : std::vector<std::string> {});
        EXPECT_EQ(customEvents.size(), c.played ? 1u : 0u);
    }

    // A collection's loading row is not its first title; a movie's list still loading has no item.
    json items = json::array({ { { "type", "Movie" }, { "content", { { "partner_api_id", "QMM7" }, { "name", "Harbour Nights" } } } } });
    server.reply("GET", "/api/collections/c", qmtest::TestHttpReply::json(json { { "id", "c" }, { "name", "Picks" }, { "api_endpoint", "/api/collections/c" }, { "items", items } }));
    auto collection = load(std::make_shared<QMCollection>(json { { "api_endpoint", "/api/collections/c" } }));
    collection->tabView()->selectItemAtIndex(1);
    host->heard.clear();
    customEvents.clear();
    // The first argument of an index path is the row, so this is row 0 of section 1, the loading
    // row. The next call is row 0 of section 0, the real title, and it alone may be heard.
    collection->tableViewDidSelectRowAtIndexPath(*collection->tableView(), ui::IndexPath::indexPathForRow(0, 1));
    collection->tableViewDidSelectRowAtIndexPath(*collection->tableView(), ui::IndexPath::indexPathForRow(0, 0));
    EXPECT_EQ(host->heard, (std::vector<std::string> { "play QMM7" }));
    // For a collection the collection's own id fills show_id and the title's id fills episode_id.
    // The tapped title's name is included as well, unlike in the feed card events.
    EXPECT_EQ(customEvents, (std::vector<std::string> {
        R"(EpisodeClicked {"episode_id":"QMM7","episode_name":"Harbour Nights","show_id":"c","show_name":"Picks","source":"ShowLanding"})" }));

    // The movie's collection never answers: its list stays loading.
    qmtest::TestHttpReply silent;
    silent.neverAnswers = true;
    server.reply("GET", "/api/collections/slow", silent);
    server.reply("GET", "/api/movies/m", qmtest::TestHttpReply::json(json { { "partner_api_id", "QMM1" }, { "name", "Harbour" }, { "api_endpoint", "/api/movies/m" },
        { "movies_collection", { { "api_endpoint", "/api/collections/slow" } } } }));
    auto movie = load(std::make_shared<QMMovie>(json { { "api_endpoint", "/api/movies/m" } }));
    movie->tabView()->selectItemAtIndex(1);
    host->heard.clear();
    movie->tableViewDidSelectRowAtIndexPath(*movie->tableView(), ui::IndexPath::indexPathForRow(0, 0));
    // Row 0 exists here as a loading row with no movie behind it, so the tap must end without a
    // call to the host.
    EXPECT_TRUE(host->heard.empty());
}

TEST_F(ShowControllerSelectionsTest, TheSignInRowAsksForTheProvidersOrTheProvidersPage)
{
    // Each case pairs the service's answer with what the host should hear. Being already
    // authenticated asks nothing of the host.
    const struct {
        CRVNAuthStatus status;
        json info;
        const char* heard; // nothing when null
    } cases[] = {
        { CRVNAuthStatus::DisplayProvidersNeeded, { { "providers", json::array({ { { "identifier", "Harbourline" } } }) } },
            R"(providers [{"identifier":"Harbourline"}])" },
        { CRVNAuthStatus::NavigateToURLNeeded, { { "url", "https://tv.invalid/sign-in" } }, "navigate https://tv.invalid/sign-in" },
        { CRVNAuthStatus::Authenticated, json::object(), nullptr },
    };
    auto page = load();
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.status));
        std::vector<std::string> sources;
        // signIn() is copied, two of its functions are replaced and the copy is handed back, so
        // whatever else the service holds stays as the page had it.
        CRVNShowController::SignInService signIn = page->signIn();
        signIn.setAuthenticationAttemptSource = [&](std::string source) { sources.push_back(source); };
        // Joining the thread means the answer has been given in full before the tap returns. The
        // empty record right after it therefore shows that the page passes the answer on to the
        // main queue instead of calling the host from the other thread.
        signIn.authenticateUsingBlock = [&](CRVNAuth::AuthCallback callback) {
            // The answer comes from the sign-in service's own thread.
            std::thread([&] { callback(c.status, c.info); }).join();
        };
        page->setSignIn(signIn);
        host->heard.clear();
        page->cellButtonWasTappedAtIndexPath(ui::IndexPath::indexPathForRow(0, CRVNShowController::SignIn));
        EXPECT_TRUE(host->heard.empty()); // handed to the main queue
        loop.runFor(0.1);
        EXPECT_EQ(sources, (std::vector<std::string> { "show landing" }));
        EXPECT_EQ(host->heard, c.heard ? std::vector<std::string> { c.heard } : std::vector<std::string> {});
    }
}

TEST_F(ShowControllerSelectionsTest, SigningInOnAnotherThreadTakesTheSignInRowAwayAndUnlocksTheVideos)
{
    auto page = load();
    auto& table = *page->tableView();
    ASSERT_EQ(table.numberOfRowsInSection(CRVNShowController::SignIn), 1);
    // Looks the cell up afresh on each call, since a reload may put another cell in the row.
    // Without a video cell it gives -1, which fails both the check for above 0 and the one for
    // exactly 0.
    auto lockAlpha = [&] {
        auto video = std::dynamic_pointer_cast<QMFeedItemVideoTableViewCell>(table.cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(0, CRVNShowController::Videos)));
        return video ? video->infoView()->lockView()->alpha() : -1.0;
    };
    loop.runFor(1.0);
    EXPECT_GT(lockAlpha(), 0.0);

    // The join makes sure the notification has been delivered before the checks. The page's state
    // has changed by then, while the row count still shows the old table until the loop runs.
    std::thread([] { fnd::NotificationCenter::defaultCenter().postNotificationName(kAuthIsAuthenticatedNotification); }).join();
    EXPECT_TRUE(page->isUserAuthenticated());
    EXPECT_EQ(table.numberOfRowsInSection(CRVNShowController::SignIn), 1); // the table changes on the main queue
    loop.runFor(1.0);
    EXPECT_EQ(table.numberOfRowsInSection(CRVNShowController::SignIn), 0);
    EXPECT_EQ(lockAlpha(), 0.0);

    // Logging out takes the same way back: the state falls to false and the sign-in row returns.
    std::thread([] { fnd::NotificationCenter::defaultCenter().postNotificationName(kAuthLoggedOut); }).join();
    loop.runFor(1.0);
    EXPECT_FALSE(page->isUserAuthenticated());
    EXPECT_EQ(table.numberOfRowsInSection(CRVNShowController::SignIn), 1);
}

} // namespace
