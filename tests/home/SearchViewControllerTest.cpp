/*
 * Drives the search screen as a user would, by typing, tapping and dragging, and checks what it
 * shows, stores, reports and hands to its delegate. The fixture clears the shared mediator,
 * keyboard, application and SDK recorder, since these singletons outlive a single test. Tests fill
 * the mediator with a catalogue, recent searches or a featured feed, then show() presents a new
 * screen over a root controller; some load the catalogue late and post the notification that the
 * waiting screen listens for. Nothing advances by itself: the helpers run a manual loop after each
 * action, so results are ready to be read when they return.
 */
#include "home/SearchViewController.h"

#include "config/CRVNEnvironment.h"
#include "content/QMDataMediator.h"
#include "content/QMEpisode.h"
#include "content/QMFeed.h"
#include "content/QMMovie.h"
#include "content/QMRecentSearch.h"
#include "content/QMSearchResults.h"
#include "content/QMShow.h"
#include "home/RecentSearchStringTableViewCell.h"
#include "home/ResumeWatchingPresentationController.h"
#include "home/SearchResultTableViewCell.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/sdk/ProductAnalyticsClient.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "platform/sdk/WebAnalyticsClient.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/ListTestDriver.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "support/SnapshotTesting.h"
#include "tracking/QMTelemetryTracker.h"
#include "util/ImageView+CRVNDownloadManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using json = nlohmann::json;
using Strings = std::vector<std::string>;

// Puts all episodes into one season, numbered from 1, so "The Hill" with id S1 gets S1-E1 and
// S1-E2. The three thumbnail sizes share one image, so an expected URL does not depend on the size
// a cell picks.
json searchShow(const std::string& name, const std::string& id, int episodes)
{
    const std::string image = "http://127.0.0.1:9/" + id + ".jpg";
    // Made an array explicitly: with zero episodes nothing is pushed, and a default json would
    // stay null instead of becoming an empty list.
    json list = json::array();
    for (int i = 1; i <= episodes; ++i)
        list.push_back({ { "name", name + " " + std::to_string(i) }, { "partner_api_id", id + "-E" + std::to_string(i) } });
    return { { "name", name }, { "partner_api_id", id }, { "accesslevel", "1" }, { "deep_link", "rivozodorovud://show/" + id },
        { "thumbnail", { { "v1x", image }, { "v2x", image }, { "v3x", image } } }, { "seasons", json::array({ { { "episodes", list } } }) } };
}

// The duration is in seconds: 5400 is 90 minutes, which the result row shows as "1h 30m". There is
// no thumbnail, so the row and the click event are expected to have no image.
json searchMovie(const std::string& name, const std::string& id)
{
    return { { "name", name }, { "partner_api_id", id }, { "tvrating", "TV-14" }, { "duration", 5400 }, { "accesslevel", "0" },
        { "type_for_feed", "movie" }, { "url", "http://127.0.0.1:9/" + id + ".m3u8" } };
}

// The recording presenter's delegate: what it heard and whether the search screen was still up then.
class SearchScreenDelegate : public SearchViewControllerDelegate {
public:
    void searchViewSelectedContent(const std::shared_ptr<QMContent>& content) override
    {
        chosen.push_back(content ? content->name() : "<none>");
        // Read at the moment of the call, because looking after the loop has run could not tell
        // whether the dismissal came before or after the delegate was told.
        presentedWhenTold.push_back(presenter && presenter->presentedViewController() != nullptr);
    }
    std::shared_ptr<ui::ViewController> presenter;
    Strings chosen;
    std::vector<bool> presentedWhenTold;
};

// A presenter that shows what it presents in the pop-up panel's presentation.
class SearchPanelPresenter : public ui::ViewController, public ui::ViewControllerTransitioningDelegate {
public:
    // Reached when show() is called with inPanel, which makes this object the search screen's
    // transitioning delegate and sets the custom modal style.
    std::shared_ptr<ui::PresentationController> presentationControllerForPresentedViewController(
        const std::shared_ptr<ui::ViewController>& presented, const std::shared_ptr<ui::ViewController>& presenting, ui::ViewController&) override
    {
        return std::make_shared<ResumeWatchingPresentationController>(presented, presenting);
    }
};

// Holds the screen under test with its window, root and delegate. Calling show() again replaces
// the first three but keeps the delegate, so choices pile up across screens unless a test clears
// them.
class SearchScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::Application::sharedApplication().reset();
        ui::Keyboard::sharedKeyboard().reset();
        sdk::SdkCallRecorder::shared().clear();
        // The telemetry queue is not emptied between tests, so its present length marks where this
        // test's events start.
        firstEvent = QMTelemetryTracker::sharedManager().appEventsQueue().size();
        auto& mediator = QMDataMediator::sharedMediator();
        // With no content set, a screen counts as still waiting for the index until a test calls
        // loadIndex().
        mediator.setAllContentArray({});
        mediator.setMoviesAndShowsArray({});
        mediator.setFeaturedModel(nullptr);
        // Recent searches are written to the user defaults and would otherwise carry over from the
        // test before.
        mediator.saveRecentSearches({});
    }
    void TearDown() override
    {
        // A test's sink may capture its local variables by reference, and a failed ASSERT returns
        // before the test removes the sink itself. Dropping it here keeps later log lines from
        // reaching dead variables.
        fnd::setLogSink({});
        // The idiom is process-wide, and the snapshot test ends on the tablet.
        fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
        ui::Keyboard::sharedKeyboard().reset();
        ui::Application::sharedApplication().reset();
    }

    // The catalogue: shows "The Hill" (two episodes) and "Bath", the movie "Thor", the episode "Then"
    // and a short-form video "Thistle clip".
    static void loadIndex()
    {
        auto hill = std::make_shared<QMShow>(searchShow("The Hill", "S1", 2));
        auto bath = std::make_shared<QMShow>(searchShow("Bath", "S2", 0));
        auto thor = std::make_shared<QMMovie>(searchMovie("Thor", "M1"));
        auto then = std::make_shared<QMEpisode>();
        then->setName("Then");
        auto clip = std::make_shared<QMVideo>(json { { "name", "Thistle clip" }, { "partner_api_id", "V1" } });
        auto& mediator = QMDataMediator::sharedMediator();
        // The full list also holds the episode and the clip, whose names begin with "Th" and would
        // match if the search read it. "Bath" stands before "Thor" in both lists, so finding
        // "Thor" first for "th" proves the ranking and not the catalogue's order.
        mediator.setAllContentArray({ hill, then, bath, clip, thor });
        mediator.setMoviesAndShowsArray({ hill, bath, thor });
    }
    // An empty array gives a feed without items, which is a different state from the null feed
    // that SetUp leaves.
    static void setFeatured(json items)
    {
        QMDataMediator::sharedMediator().setFeaturedModel(std::make_shared<QMFeed>(json { { "items", std::move(items) } }));
    }
    // Saves the entries in the order given, newest first. It bypasses the screen's own adding
    // method, so it can also store an entry with an empty id, which that method refuses.
    static void storeRecent(const std::vector<std::pair<std::string, std::string>>& entries)
    {
        std::vector<std::shared_ptr<QMRecentSearch>> list;
        for (const auto& [name, id] : entries)
            list.push_back(std::make_shared<QMRecentSearch>(name, id));
        QMDataMediator::sharedMediator().saveRecentSearches(list);
    }

    // Presents a new search screen without animation and lets it settle. A presenter passed
    // together with inPanel must also be a transitioning delegate, otherwise the cast below yields
    // null.
    void show(fnd::UserInterfaceIdiom idiom = fnd::UserInterfaceIdiom::Phone, std::shared_ptr<ui::ViewController> presenter = nullptr,
        bool inPanel = false)
    {
        // Set before the window and the controller are created, so that both come into being under
        // the right idiom.
        fnd::Device::currentDevice().setUserInterfaceIdiom(idiom);
        window = ui::Window::create(idiom == fnd::UserInterfaceIdiom::Pad ? gfx::Rect { 0, 0, 1024, 768 } : gfx::Rect { 0, 0, 375, 667 });
        root = presenter ? presenter : std::make_shared<ui::ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        search = std::make_shared<SearchViewController>();
        // Has to follow the new root, since the delegate asks this controller whether the search
        // screen is still up.
        delegate->presenter = root;
        search->setDelegate(delegate);
        if (inPanel) {
            search->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
            search->setTransitioningDelegate(std::dynamic_pointer_cast<ui::ViewControllerTransitioningDelegate>(root));
        }
        root->presentViewController(search, false);
        loop.runFor(0.5);
        // Lays the table out before a test reads its cells, headers or frames.
        window->layoutIfNeeded();
    }
    // Adds to what the field already holds: "th" followed by "o" gives "tho". A failed ASSERT
    // leaves this helper alone and not the calling test, which goes on with its own checks.
    void type(std::string_view text)
    {
        std::string error;
        ASSERT_TRUE(ui::listdriver::typeText(*search->searchField(), text, &error)) << error;
        loop.runFor(0.5);
    }
    // The loop runs once after the last deletion, so the screen is examined at the final text and
    // not between the steps.
    void deleteCharacters(int count)
    {
        for (int i = 0; i < count; ++i)
            search->searchField()->deleteBackward();
        loop.runFor(0.5);
    }
    // Waits longer than typing does, because a tap can dismiss the whole screen or bring up an
    // alert.
    void tapRow(int section, int row)
    {
        std::string error;
        ASSERT_TRUE(ui::listdriver::tapRow(*search->tableView(), { section, row }, &error)) << error;
        loop.runFor(1);
    }
    // The texts of a section's rows as shown: the recent rows' text, the result rows' title.
    Strings rows(int section) const
    {
        Strings texts;
        auto& table = *search->tableView();
        // Goes by the table's row count and not by its visible cells. A row without a cell becomes
        // "<not shown>", so it keeps its place and makes a comparison fail instead of silently
        // shortening the list.
        for (int row = 0; row < table.numberOfRowsInSection(section); ++row) {
            auto cell = table.cellForRowAtIndexPath({ section, row });
            if (auto recent = std::dynamic_pointer_cast<RecentSearchStringTableViewCell>(cell))
                texts.push_back(recent->stringLabel()->text());
            else if (auto result = std::dynamic_pointer_cast<SearchResultTableViewCell>(cell))
                texts.push_back(result->titleLabel()->attributedText().string());
            else
                texts.push_back(cell ? "<status>" : "<not shown>");
        }
        return texts;
    }
    // A missing header, one of zero height, one without subviews and one whose first subview is
    // not a label all give "", so tests need not care how the screen hides a header.
    std::string headerTitle(int section) const
    {
        auto header = search->tableView()->headerViewForSection(section);
        if (!header || header->frame().height() <= 0 || header->subviews().empty())
            return "";
        auto label = std::dynamic_pointer_cast<ui::Label>(header->subviews().front());
        return label ? label->text() : "";
    }
    // The first subview of the status row: a spinner while the index is awaited, a label when
    // nothing matched, null when there is no row. Callers cast the result and check once, as a
    // cast of null stays null.
    std::shared_ptr<ui::View> statusView() const
    {
        auto cell = search->tableView()->cellForRowAtIndexPath({ SearchViewController::StatusSection, 0 });
        return cell && !cell->contentView()->subviews().empty() ? cell->contentView()->subviews().front() : nullptr;
    }
    static Strings storedRecent()
    {
        Strings names;
        for (const auto& entry : QMDataMediator::sharedMediator().loadRecentSearches())
            names.push_back(entry->name());
        return names;
    }
    // The page events queued since the test began (their inner dictionaries).
    std::vector<json> pageEvents() const
    {
        // Relies on the queue only growing while a test runs, since firstEvent is an index into
        // it.
        std::vector<json> events;
        const auto& queue = QMTelemetryTracker::sharedManager().appEventsQueue();
        for (size_t i = firstEvent; i < queue.size(); ++i) {
            // Each event is a dictionary wrapped in an outer one. The first value is taken
            // whatever its key, so an event must have at least one entry.
            auto inner = queue[i]->toMutableDictionary().begin().value();
            if (inner.contains("page_name"))
                events.push_back(inner);
        }
        return events;
    }
    // Counts calls, not occurrences: a call adds 1 however often the part appears in it. The
    // arguments are dumped without spaces, so a part such as "key":"value" must be written without
    // a space after the colon.
    static size_t recordedCalls(std::string_view service, std::string_view part)
    {
        size_t found = 0;
        for (const auto& call : sdk::SdkCallRecorder::shared().callsTo(service))
            found += (call.call + call.arguments.dump()).find(part) != std::string::npos;
        return found;
    }

    // Declared first and therefore destroyed last, after the window and the controllers that may
    // have work on it.
    fnd::testing::ManualRunLoop loop;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ViewController> root;
    std::shared_ptr<SearchViewController> search;
    std::shared_ptr<SearchScreenDelegate> delegate = std::make_shared<SearchScreenDelegate>();
    size_t firstEvent = 0;
};

} // namespace

// Each case presents its own screen, so no text or result carries over from the one before.
TEST_F(SearchScreenTest, TwoCharactersListTheMatchingShowsAndMoviesThoseThatBeginWithTheTextFirst)
{
    loadIndex();
    struct Case {
        const char* typed;
        Strings results;
    };
    // "hi" is also found in "Thistle clip", which must stay out of the results, and "or" shows
    // that a match may lie at the end of a name.
    const Case cases[] = {
        { "th", { "The Hill", "Thor", "Bath" } }, // episodes and short-form videos never match
        { "TH", { "The Hill", "Thor", "Bath" } }, // case is ignored
        { "hi", { "The Hill" } },
        { "or", { "Thor" } },
        { "t", {} }, // one character searches nothing
        { "\xC3\xA9", {} }, // one character of two bytes neither
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        show();
        type(c.typed);
        EXPECT_EQ(rows(SearchViewController::ResultsSection), c.results);
        EXPECT_EQ(headerTitle(SearchViewController::ResultsSection), c.results.empty() ? "" : "Shows & Movies");
        // Holds for the one-character cases too: a text too short to search must not bring up the
        // message for a search without results.
        EXPECT_TRUE(rows(SearchViewController::StatusSection).empty());
        EXPECT_EQ(search->hideRecentSearchStrings(), !c.results.empty());
    }
}

TEST_F(SearchScreenTest, ResultRowsTellTheKindAndDetailAndTheTitleKeepsItsDesignedLook)
{
    loadIndex();
    show();
    type("th");
    auto& table = *search->tableView();
    struct Case {
        int row;
        const char* type;
        const char* subtext;
        const char* image;
    };
    // The rows follow the ranking for "th": "The Hill", "Thor", "Bath". The movie's null image
    // stands for no download at all.
    const Case cases[] = {
        { 0, "SHOW", "2 EPISODES", "http://127.0.0.1:9/S1.jpg" },
        { 1, "MOVIE", "TV-14 | 1h 30m", nullptr },
        { 2, "SHOW", "", "http://127.0.0.1:9/S2.jpg" }, // no episode: no count
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        auto cell = std::dynamic_pointer_cast<SearchResultTableViewCell>(table.cellForRowAtIndexPath({ SearchViewController::ResultsSection, c.row }));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->frame().height(), SearchViewController::kResultRowHeight);
        EXPECT_EQ(cell->selectionStyle(), ui::TableViewCellSelectionStyle::None);
        EXPECT_EQ(cell->typeLabel()->text(), c.type);
        EXPECT_EQ(cell->subtextLabel()->text(), c.subtext);
        // Compares the address the image view was asked to load, so the test needs no image to
        // arrive.
        auto url = crvn_image_view::downloadURL(*cell->thumbnailImageView());
        EXPECT_EQ(url ? url->absoluteString() : "", c.image ? c.image : "");
    }

    // A row reused for an item without a name shows no title, and the next title still has the look.
    auto cell = std::make_shared<SearchResultTableViewCell>(ui::TableViewCellStyle::Default, "reuse");
    // Taken before the cell gets any content, so it is the look the cell was built with. The font
    // check below guards against comparing two sets of empty attributes at the end.
    const auto designed = cell->titleLabel()->attributedText().attributesAtIndex(0);
    ASSERT_TRUE(designed.font);
    cell->setupCellWithContent(std::make_shared<QMContent>());
    EXPECT_EQ(cell->titleLabel()->attributedText().string(), "");
    EXPECT_EQ(cell->typeLabel()->text(), "");
    // Follows the order a table uses, reset and then refill, after a content that left the title
    // empty and so without attributes to copy.
    cell->prepareForReuse();
    cell->setupCellWithContent(QMDataMediator::sharedMediator().getContentWithId("M1"));
    EXPECT_EQ(cell->titleLabel()->attributedText().string(), "Thor");
    EXPECT_EQ(cell->titleLabel()->attributedText().attributesAtIndex(0), designed);
}

TEST_F(SearchScreenTest, WithoutAMatchAMessageOffersTheFeaturedShowsAndMoviesWithoutAHeader)
{
    loadIndex();
    // A catalogue show without a partner id: the promotion and the episode below have none either,
    // and must not bring it in.
    auto& mediator = QMDataMediator::sharedMediator();
    // A copy of the list, so the extra show takes effect only once it is set back on the mediator.
    auto catalogue = mediator.moviesAndShowsArray();
    catalogue.push_back(std::make_shared<QMShow>(json { { "name", "Untitled" } }));
    mediator.setMoviesAndShowsArray(catalogue);
    // The feed's shows and movies as the catalogue has them, in feed order: the promotion, the
    // episode and the show the catalogue lacks are left out.
    setFeatured({ { { "type", "Movie" }, { "content", { { "name", "Thor (feed)" }, { "partner_api_id", "M1" } } } },
        { { "type", "promo" }, { "content", { { "name", "Premiere" } } } },
        { { "type", "Episode" }, { "content", { { "name", "Then (feed)" } } } },
        { { "type", "Show" }, { "content", { { "name", "Gone" }, { "partner_api_id", "S9" } } } },
        { { "type", "Show" }, { "content", { { "name", "Bath" }, { "partner_api_id", "S2" } } } } });
    show();
    type("zz");
    EXPECT_TRUE(search->hasNoResults());
    // The names lack the "(feed)" suffix the feed gives them, which shows that the rows hold the
    // catalogue's objects, looked up by id.
    EXPECT_EQ(rows(SearchViewController::ResultsSection), (Strings { "Thor", "Bath" }));
    EXPECT_EQ(search->displayedContent()->name(), "Featured");
    EXPECT_EQ(headerTitle(SearchViewController::ResultsSection), "");
    auto message = std::dynamic_pointer_cast<ui::Label>(statusView());
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(), "Your search did not return any results.\nCheck out some other popular titles on Quillmere:");
    EXPECT_EQ(message->numberOfLines(), 2);
    // 20 points of margin on both sides of the 375 wide phone leave 335 for the text.
    EXPECT_EQ(message->frame(), (gfx::Rect { 20, 0, 375 - 40, 50 }));
    // Its two lines hold the whole message on the phone.
    auto unlimited = ui::Label::create();
    unlimited->setFont(message->font());
    unlimited->setNumberOfLines(0);
    unlimited->setText(message->text());
    // Both labels have ample height. If a sentence wrapped at this width, the unlimited label
    // would need a third line and come out taller than the one held to two.
    EXPECT_EQ(message->sizeThatFits({ message->bounds().width(), 1000 }), unlimited->sizeThatFits({ message->bounds().width(), 1000 }));

    // With nothing featured only the first sentence shows, and no row below it.
    setFeatured(json::array());
    // The text becomes "zzz". The keystroke makes the screen search again and so pick up the feed
    // that was just emptied.
    type("z");
    message = std::dynamic_pointer_cast<ui::Label>(statusView());
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(), "Your search did not return any results.");
    EXPECT_TRUE(rows(SearchViewController::ResultsSection).empty());

    // One character again: the message and the fallback go.
    deleteCharacters(2);
    EXPECT_TRUE(rows(SearchViewController::StatusSection).empty());
    EXPECT_TRUE(rows(SearchViewController::ResultsSection).empty());
}

TEST_F(SearchScreenTest, RecentSearchesKeepTheLastFiveChoicesNewestFirstAcrossScreensAndRestarts)
{
    loadIndex();
    show();
    // Six titles go in and five are kept, so "Title A", the oldest, drops out.
    for (const char* id : { "A", "B", "C", "D", "E", "F" })
        search->addStringToRecentSearchString(std::string("Title ") + id, id);
    EXPECT_EQ(storedRecent(), (Strings { "Title F", "Title E", "Title D", "Title C", "Title B" }));
    search->addStringToRecentSearchString("Title C", "C"); // a repeat moves to the front
    search->addStringToRecentSearchString("Nameless", ""); // a choice without an id is not kept
    search->addStringToRecentSearchString("", "G");
    // "Title C" moves from fourth place to first and the others keep their order. The two
    // incomplete entries change nothing, so "Title B" is still there as the fifth.
    const Strings expected { "Title C", "Title F", "Title E", "Title D", "Title B" };
    EXPECT_EQ(storedRecent(), expected);

    // A new screen lists them under the header, with the clear row last.
    search->dismissViewControllerAnimated(false);
    loop.runFor(0.5);
    show();
    Strings shown = expected;
    shown.push_back("Clear recent searches");
    EXPECT_EQ(rows(SearchViewController::RecentSearchesSection), shown);
    EXPECT_EQ(headerTitle(SearchViewController::RecentSearchesSection), "Recent Searches");
    // The header was asked for while the table was still 0 wide: its title spans the table's width.
    auto header = search->tableView()->headerViewForSection(SearchViewController::RecentSearchesSection);
    ASSERT_TRUE(header);
    // The title is inset by 16 on both sides, hence the table's width less 32.
    EXPECT_EQ(header->subviews().front()->frame(), (gfx::Rect { 16, 0, search->tableView()->bounds().width() - 32, 30 }));
    EXPECT_EQ(search->tableView()->rectForRowAtIndexPath({ SearchViewController::RecentSearchesSection, 0 }).height(), 56);

    // A store made anew on the same user defaults reads the same list.
    QMDataMediator restarted(CRVNEnvironment(json::object()), fnd::UserDefaults::standardUserDefaults());
    Strings restored;
    for (const auto& entry : restarted.recentSearches())
        restored.push_back(entry->name() + "/" + entry->partner_api_id());
    EXPECT_EQ(restored, (Strings { "Title C/C", "Title F/F", "Title E/E", "Title D/D", "Title B/B" }));
}

TEST_F(SearchScreenTest, ClearingRecentSearchesEmptiesThemAndHidesTheSectionUntilTheTextIsShortAgain)
{
    loadIndex();
    storeRecent({ { "Thor", "M1" }, { "Bath", "S2" } });
    show();
    // Asserted because the tap below goes by position: with two entries stored, row 2 is the clear
    // row.
    ASSERT_EQ(rows(SearchViewController::RecentSearchesSection), (Strings { "Thor", "Bath", "Clear recent searches" }));
    tapRow(SearchViewController::RecentSearchesSection, 2);
    EXPECT_TRUE(storedRecent().empty());
    EXPECT_TRUE(search->hideRecentSearchStrings());
    // The clear row has to go along with the entries, so the section is empty and not one row
    // long.
    EXPECT_TRUE(rows(SearchViewController::RecentSearchesSection).empty());
    EXPECT_EQ(headerTitle(SearchViewController::RecentSearchesSection), "");
    EXPECT_EQ(recordedCalls(sdk::WebAnalyticsClient::kService, "search:clear-recent-searches"), 1u);
    const auto events = pageEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back()["event_type"], "click");
    // The whole click object is compared, so an additional field would fail as well.
    EXPECT_EQ(events.back()["click"], (json { { "title", "clear recent searches" }, { "element_type", "button" }, { "is_locked", 0 } }));
    EXPECT_EQ(events.back()["site_section_level2"], "crv:search");
    EXPECT_EQ(events.back()["page_name"], QMTelemetryTracker::pageNameForGenericPage(std::string("search")));

    type("th");
    EXPECT_TRUE(search->hideRecentSearchStrings());
    // Leaves "t", too short to search, which unhides the section even though the list was emptied.
    deleteCharacters(1);
    EXPECT_FALSE(search->hideRecentSearchStrings());
}

TEST_F(SearchScreenTest, ASearchTypedBeforeTheIndexWaitsWithASpinnerAndRunsTheLatestTextWhenItArrives)
{
    storeRecent({ { "Bath", "S2" } });
    show();
    type("th");
    EXPECT_TRUE(search->isLoading());
    EXPECT_TRUE(rows(SearchViewController::RecentSearchesSection).empty());
    auto spinner = std::dynamic_pointer_cast<ui::ActivityIndicatorView>(statusView());
    ASSERT_TRUE(spinner);
    EXPECT_TRUE(spinner->isAnimating());
    EXPECT_EQ(spinner->activityIndicatorViewStyle(), ui::ActivityIndicatorViewStyle::White);
    // Half of 375 is 187.5. The floating-point literal matters, as an integer division would give
    // 187.
    EXPECT_EQ(spinner->center(), (gfx::Point { 375.0 / 2, 30 }));
    type("o"); // the pending search reads the field when it runs

    // The content must be in place before the notification goes out, because the waiting search
    // reads the mediator when it runs.
    loadIndex();
    fnd::NotificationCenter::defaultCenter().postNotificationName(kSearchableContentReceivedNotification);
    loop.runFor(0.5);
    EXPECT_FALSE(search->isLoading());
    EXPECT_FALSE(search->hasSearchBlock());
    // "tho" matches "Thor" alone. Had the earlier "th" been used, "The Hill" and "Bath" would be
    // listed too.
    EXPECT_EQ(rows(SearchViewController::ResultsSection), Strings { "Thor" });
    EXPECT_TRUE(rows(SearchViewController::StatusSection).empty());
    EXPECT_EQ(search->textSearched(), "tho");
}

TEST_F(SearchScreenTest, ASearchCutToOneCharacterBeforeTheIndexOnlyEndsTheWait)
{
    storeRecent({ { "Bath", "S2" } });
    show();
    // Two characters start the wait. Taking one away leaves "t", which is too short for the
    // pending search to run on.
    type("th");
    deleteCharacters(1);
    // Back to the recent searches; the wait goes on above them.
    EXPECT_EQ(rows(SearchViewController::RecentSearchesSection), (Strings { "Bath", "Clear recent searches" }));
    EXPECT_TRUE(std::dynamic_pointer_cast<ui::ActivityIndicatorView>(statusView()));

    loadIndex();
    fnd::NotificationCenter::defaultCenter().postNotificationName(kSearchableContentReceivedNotification);
    loop.runFor(0.5);
    EXPECT_FALSE(search->isLoading());
    EXPECT_TRUE(rows(SearchViewController::StatusSection).empty());
    EXPECT_TRUE(rows(SearchViewController::ResultsSection).empty());
    EXPECT_EQ(rows(SearchViewController::RecentSearchesSection), (Strings { "Bath", "Clear recent searches" }));
    // No text was searched at all, which sets this apart from a search that ran and found nothing.
    EXPECT_FALSE(search->textSearched());
}

TEST_F(SearchScreenTest, ARecentEntryChosenWithoutTheIndexBecomesTheSearch)
{
    storeRecent({ { "Thor", "M1" } });
    show();
    // Without the index the id M1 cannot be looked up, so the entry's name goes into the field and
    // waits like typed text.
    tapRow(SearchViewController::RecentSearchesSection, 0);
    EXPECT_EQ(search->searchField()->text(), "Thor");
    EXPECT_FALSE(search->searchField()->isFirstResponder());
    EXPECT_TRUE(std::dynamic_pointer_cast<ui::ActivityIndicatorView>(statusView()));
    loadIndex();
    fnd::NotificationCenter::defaultCenter().postNotificationName(kSearchableContentReceivedNotification);
    loop.runFor(0.5);
    EXPECT_EQ(rows(SearchViewController::ResultsSection), Strings { "Thor" });
    // The tap turned into a search and not a choice, so the delegate hears nothing, even after the
    // index arrives and the title is found.
    EXPECT_TRUE(delegate->chosen.empty());

    // With the index there, an entry that has no id searches its name at once (no notification is
    // coming to run it later).
    storeRecent({ { "Bath", "" } });
    search->dismissViewControllerAnimated(false);
    loop.runFor(0.5);
    show();
    tapRow(SearchViewController::RecentSearchesSection, 0);
    EXPECT_FALSE(search->isLoading());
    EXPECT_EQ(rows(SearchViewController::ResultsSection), Strings { "Bath" });
}

TEST_F(SearchScreenTest, ARecentEntryTheCatalogueNoLongerHasShowsAnAlertAndKeepsTheList)
{
    loadIndex();
    storeRecent({ { "Gone", "S9" }, { "Thor", "M1" } });
    show();
    tapRow(SearchViewController::RecentSearchesSection, 0);
    // The alert sits on the search screen itself, which therefore stays up behind it.
    auto alert = std::dynamic_pointer_cast<ui::AlertController>(search->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(), "Content Unavailable");
    EXPECT_EQ(alert->message(), "Sorry! The content you selected is not available on Quillmere.");
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions()[0]->title(), "OK");
    EXPECT_EQ(alert->actions()[0]->style(), ui::AlertActionStyle::Default);
    // A failed choice neither moves its entry to the front nor removes it.
    EXPECT_EQ(storedRecent(), (Strings { "Gone", "Thor" }));
    EXPECT_TRUE(delegate->chosen.empty());

    // A known entry moves to the front and opens.
    ui::TestDriver driver;
    // The alert has to be gone before the next tap. "Thor" is still in row 1 then, because the
    // failed choice left the order alone.
    ASSERT_TRUE(driver.chooseAlertButton("OK")) << driver.lastError();
    loop.runFor(1);
    tapRow(SearchViewController::RecentSearchesSection, 1);
    EXPECT_EQ(storedRecent(), (Strings { "Thor", "Gone" }));
    EXPECT_EQ(delegate->chosen, Strings { "Thor" });
}

TEST_F(SearchScreenTest, AChosenResultIsRecordedTrackedAndHandedOnAfterTheScreenHasGone)
{
    // The telemetry click as the event keeps it (signed out: a locked item reports its lock).
    struct Case {
        int row;
        const char* name;
        json fields;
        json click;
    };
    // The rows are positions in the results for "th". Access level "0" gives is_locked 0 and "1"
    // gives 1; the link comes from the movie's url or the show's deep link. The movie has no
    // thumbnail, so its click carries no image_id.
    const Case cases[] = {
        { 1, "Thor", json::object(),
            { { "content_id", "M1" }, { "content_type", "movie" }, { "uri", "http://127.0.0.1:9/M1.m3u8" }, { "is_locked", 0 } } },
        { 0, "The Hill", { { "show_id", "S1" } },
            { { "content_id", "S1" }, { "content_type", "Show" }, { "uri", "rivozodorovud://show/S1" }, { "is_locked", 1 },
                { "image_id", "http://127.0.0.1:9/S1.jpg" } } },
    };
    loadIndex();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from empty lists and a new event mark. Without that, the second case
        // would also see the first one's entry, click and recorded calls.
        QMDataMediator::sharedMediator().saveRecentSearches({});
        delegate->chosen.clear();
        delegate->presentedWhenTold.clear();
        sdk::SdkCallRecorder::shared().clear();
        firstEvent = QMTelemetryTracker::sharedManager().appEventsQueue().size();
        show();
        type("th");
        tapRow(SearchViewController::ResultsSection, c.row);

        EXPECT_EQ(storedRecent(), Strings { c.name });
        EXPECT_FALSE(root->presentedViewController());
        EXPECT_EQ(delegate->chosen, Strings { c.name });
        EXPECT_EQ(delegate->presentedWhenTold, std::vector<bool> { false });

        std::vector<json> clicks;
        for (const auto& event : pageEvents()) {
            // The events are const here, and indexing a const json by a missing key is undefined,
            // so the key is tested first.
            if (event.contains("click") && event["click"].value("element_type", "") == "cell")
                clicks.push_back(event);
        }
        ASSERT_EQ(clicks.size(), 1u);
        json expected = c.fields;
        // Clicks on results are filed under the landing-page name, whereas the clear and back
        // buttons use the generic-page one.
        expected["page_name"] = QMTelemetryTracker::pageNameForLandingPageWithName(std::string("search"));
        expected["site_section_level2"] = "crv:search";
        expected["search_keywords"] = "th";
        // Looks at the listed keys and lets others pass. An absent key reads as null and fails the
        // comparison.
        for (const auto& [key, value] : expected.items())
            EXPECT_EQ(clicks[0][key], value) << key;
        // The loop above cannot notice a surplus field, so this checks that the movie's event has
        // no show_id.
        EXPECT_EQ(clicks[0].contains("show_id"), c.fields.contains("show_id"));
        json click = c.click;
        click["element_type"] = "cell";
        click["item_position"] = c.row;
        click["title"] = c.name;
        EXPECT_EQ(clicks[0]["click"], click);
        EXPECT_EQ(recordedCalls(sdk::WebAnalyticsClient::kService, "\"search_keyword\":\"th\""), 1u);
        EXPECT_EQ(recordedCalls(sdk::ProductAnalyticsClient::kService, "\"Query Param\":\"th\""), 1u);
    }
}

TEST_F(SearchScreenTest, ItReportsItsPageAndItsBackButtonLeavesWithoutAChoice)
{
    show();
    EXPECT_TRUE(search->searchField()->isFirstResponder());
    EXPECT_TRUE(ui::Keyboard::sharedKeyboard().isVisible());
    EXPECT_EQ(search->searchField()->attributedPlaceholder().attributesAtIndex(0).foregroundColor, gfx::Color::rgb255(130, 131, 132));
    EXPECT_EQ(recordedCalls(sdk::ProductAnalyticsClient::kService, "\"Page Name\":\"Search\""), 1u);
    // A lower bound, because the bare word "search" can turn up in more than one call.
    EXPECT_GE(recordedCalls(sdk::WebAnalyticsClient::kService, "search"), 1u);

    ui::TestDriver driver;
    ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier("search-back")) << driver.lastError();
    loop.runFor(1);
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_TRUE(delegate->chosen.empty());
    EXPECT_FALSE(ui::Keyboard::sharedKeyboard().isVisible());

    const std::string page = QMTelemetryTracker::pageNameForGenericPage(std::string("search"));
    std::vector<std::string> seen;
    for (const auto& event : pageEvents()) {
        EXPECT_EQ(event["page_name"], page);
        EXPECT_EQ(event["site_section_level2"], "crv:search");
        // An event without a click leaves the title empty, hence the trailing space in "page_view
        // " and "page_exit ".
        seen.push_back(event.value("event_type", "") + " " + (event.contains("click") ? event["click"].value("title", "") : ""));
    }
    EXPECT_EQ(seen, (std::vector<std::string> { "page_view ", "click close", "page_exit " }));
}

TEST_F(SearchScreenTest, TheKeyboardClosesOnADragAndReachesThePanelsPresentationWhenThereIsOne)
{
    loadIndex();
    show();
    type("th");
    ASSERT_TRUE(ui::Keyboard::sharedKeyboard().isVisible());
    // Drags up by 100 points, starting well inside the 375 x 667 window.
    ASSERT_TRUE(ui::listdriver::drag(*window, { 200, 400 }, { 200, 300 }, 0.2));
    loop.runFor(1);
    EXPECT_FALSE(search->searchField()->isFirstResponder());
    EXPECT_FALSE(ui::Keyboard::sharedKeyboard().isVisible());

    // Presented in the pop-up panel's presentation, the keyboard's comings and goings reach it.
    search->dismissViewControllerAnimated(false);
    loop.runFor(0.5);
    std::vector<std::string> lines;
    // Installed before the screen is shown, because the field takes the focus while the screen
    // appears and the first of the two expected lines is logged then.
    fnd::setLogSink([&](std::string_view line) {
        if (line.find("Keyboard") != std::string_view::npos)
            lines.emplace_back(line);
    });
    auto presenter = std::make_shared<SearchPanelPresenter>();
    show(fnd::UserInterfaceIdiom::Phone, presenter, /*inPanel=*/true);
    ASSERT_TRUE(std::dynamic_pointer_cast<ResumeWatchingPresentationController>(search->presentationController()));
    search->searchField()->resignFirstResponder();
    // Removed before the checks, so the count covers exactly one showing and one hiding.
    fnd::setLogSink({});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("viewControllerWillShowKeyboard"), std::string::npos);
    EXPECT_NE(lines[1].find("viewControllerWillHideKeyboard"), std::string::npos);
}

TEST_F(SearchScreenTest, SnapshotsOfTheResultsOnAPhoneAndATablet)
{
    loadIndex();
    for (auto [idiom, reference] : { std::pair { fnd::UserInterfaceIdiom::Phone, "tests/home/snapshots/search-results-375x667.png" },
             std::pair { fnd::UserInterfaceIdiom::Pad, "tests/home/snapshots/search-results-1024x768.png" } }) {
        SCOPED_TRACE(reference);
        show(idiom);
        type("th");
        // Takes the focus off the field and closes the keyboard, so neither plays a part in the
        // picture.
        search->searchField()->resignFirstResponder();
        loop.runFor(1);
        // Rendered at scale 1, so the image has the window's size in points, as the reference
        // names state: 375 x 667 and 1024 x 768.
        qmtest::expectMatchesReferenceSnapshot(*ui::ViewRenderer::imageOfView(*window, 1), reference);
        search->dismissViewControllerAnimated(false);
        loop.runFor(0.5);
    }
}
