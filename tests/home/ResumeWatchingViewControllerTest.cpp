// The resume-watching screen driven as a viewer would: rows of episodes and movies, swipes and the
// edit mode on the manual clock, removal, continuing a video, closing, and its renderings.
#include "app/CRVNStatusBarHandler.h"
#include "content/CRVNVideoOnDemandResumeDataManager.h"
#include "content/QMDataMediator.h"
#include "content/QMEpisode.h"
#include "content/QMMovie.h"
#include "content/QMShow.h"
#include "content/QMVideo.h"
#include "content/QMVisualAsset.h"
#include "home/ResumeWatchingAnimator.h"
#include "home/ResumeWatchingContentTableViewCell.h"
#include "home/ResumeWatchingPresentationController.h"
#include "home/ResumeWatchingViewController.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/AttributedString.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "player_screens/CRVNVideoOnDemandPlayerViewController.h"
#include "tests/support/SnapshotTesting.h"
#include "tests/home/PlaceholderPictures.h"
#include "tests/support/TestHttpServer.h"
#include "tracking/QMTelemetryTracker.h"
#include "util/CRVNAppFonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

using nlohmann::json;
using Cell = ResumeWatchingContentTableViewCell;

std::shared_ptr<QMVisualAsset> artwork(const std::string& base)
{
    if (base.empty())
        return nullptr;
    return std::make_shared<QMVisualAsset>(json { { "v1x", base + "-small.png" }, { "v2x", base + "-medium.png" }, { "v3x", base + "-high.png" } });
}

// The id, name, access level and thumbnail sit on the video, the series name and its id on the
// show. Access level "1" comes back as is_locked 1 in the click event, and the feed type as
// content_type. Each call makes a new show, so tests can compare shows by pointer.
std::shared_ptr<QMEpisode> episode(const std::string& videoId, const std::string& name, int season, int number, const std::string& image = {})
{
    auto show = std::make_shared<QMShow>();
    show->setName("The Salt Road");
    show->setPartner_api_id("QMS300");
    auto video = std::make_shared<QMVideo>();
    video->setPartner_api_id(videoId);
    video->setName(name);
    video->setSeason_num(season);
    video->setNum(number);
    video->setAccessLevel("1");
    video->setType_for_feed("Episode");
    video->setThumbnail(artwork(image));
    auto item = std::make_shared<QMEpisode>();
    item->setShow(show);
    item->setVideo(video);
    return item;
}

// A movie carries its id, texts and thumbnail itself, with no video or show beneath it. Access
// level "0" comes back as is_locked 0, the opposite of what episode() gives.
std::shared_ptr<QMMovie> movie(const std::string& videoId, const std::string& name, const std::string& image = {})
{
    auto item = std::make_shared<QMMovie>();
    item->setPartner_api_id(videoId);
    item->setName(name);
    item->set_description("A ferry crosses the strait by night.");
    item->setAccessLevel("0");
    item->setType_for_feed("Movie");
    item->setThumbnail(artwork(image));
    return item;
}

// Builds a record in memory without saving it in the store. No video id is set on it, so the
// screen has to get the id from the content. Resume and total may be absent, which is not the same
// as zero.
std::shared_ptr<CRVNVideoOnDemandResumeData> record(std::shared_ptr<QMContent> content, std::optional<double> resume, std::optional<double> total,
    bool finished = false)
{
    auto data = std::make_shared<CRVNVideoOnDemandResumeData>();
    data->setResumeTime(resume);
    data->setTotalTime(total);
    data->setFinishedWatching(finished);
    data->setContent(std::move(content));
    return data;
}

// The tablet's presenter: the pop-up panel, as the home screen gives it.
class PanelPresenter : public ui::ViewControllerTransitioningDelegate {
public:
    // The size is that of the presenting window. Both animators are made from it and differ in the
    // presenting flag alone.
    explicit PanelPresenter(gfx::Size size) : m_size(size) {}
    std::shared_ptr<ui::ViewControllerAnimatedTransitioning> animationControllerForPresentedController(ui::ViewController&, ui::ViewController&,
        ui::ViewController&) override
    {
        return ResumeWatchingAnimator::forPresenterOfSize(m_size, /*presenting=*/true);
    }
    std::shared_ptr<ui::ViewControllerAnimatedTransitioning> animationControllerForDismissedController(ui::ViewController&) override
    {
        return ResumeWatchingAnimator::forPresenterOfSize(m_size, /*presenting=*/false);
    }
    std::shared_ptr<ui::PresentationController> presentationControllerForPresentedViewController(const std::shared_ptr<ui::ViewController>& presented,
        const std::shared_ptr<ui::ViewController>& presenting, ui::ViewController&) override
    {
        return std::make_shared<ResumeWatchingPresentationController>(presented, presenting);
    }

private:
    gfx::Size m_size;
};

// Runs the screen on shared objects that outlive a test: the resume store, the data mediator, the
// telemetry tracker and the device idiom. A test either saves records with save(), for the store
// to list, or passes finished records to show(). What SetUp redirects, TearDown must put back, or
// later tests in the process see it.
class ResumeWatchingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::Application::sharedApplication().reset();
        CRVNStatusBarHandler::sharedHandler().hideStatusBar();
        sdk::SdkCallRecorder::shared().clear();
        // The tracker's queue is not emptied between tests, so its length now marks where this
        // test's events begin. pageEvents() reads from here on.
        firstEvent = QMTelemetryTracker::sharedManager().appEventsQueue().size();
        // The store turns a video id into content through this function. It reads the test's
        // catalogue and gives null for an unknown id. It holds a pointer to the fixture, so it
        // must be replaced before the fixture goes.
        store().setContentLookup([this](const std::string& videoId) -> std::shared_ptr<QMContent> {
            auto found = catalogue.find(videoId);
            return found == catalogue.end() ? nullptr : found->second;
        });
        reloadObserver = fnd::NotificationCenter::defaultCenter().addObserverForName(kReloadMenuNotification, [this](const fnd::Notification&) {
            // The suffix records whether the root still presents the screen when the notice
            // arrives, so a plain "reloadMenu" proves the screen had gone. The root may be null
            // here, because save() can set off a notice before show() has made one.
            log.push_back(std::string("reloadMenu") + (root && root->presentedViewController() ? " while shown" : ""));
        });
    }
    void TearDown() override
    {
        // Goes before the removals below, so that notices they may cause no longer reach the log.
        reloadObserver.reset();
        for (const auto& [videoId, content] : catalogue)
            store().removeVideoResumeforVideoId(videoId);
        // Puts back the lookup through the mediator; the one from SetUp would point to a destroyed
        // fixture.
        store().setContentLookup([](const std::string& videoId) { return QMDataMediator::sharedMediator().searchContentWithId(videoId); });
        QMDataMediator::sharedMediator().setCurrentSelectedContent(nullptr);
        fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Phone);
        ui::Application::sharedApplication().reset();
        sdk::SdkCallRecorder::shared().clear();
    }

    static CRVNVideoOnDemandResumeDataManager& store() { return CRVNVideoOnDemandResumeDataManager::sharedManager(); }

    // Saves a record of the catalogue's item in the store, a second after the one before (the list
    // is newest first).
    void save(const std::string& videoId, std::shared_ptr<QMContent> content, double resume, double total)
    {
        // The content goes in before the record, since the store finds content by id through this
        // map. The key also tells TearDown which records to remove.
        catalogue[videoId] = std::move(content);
        runLoop.runFor(1);
        store().updateVideoOnDemandResumeData(std::make_shared<CRVNVideoOnDemandResumeData>(videoId, resume, total));
    }

    // The screen over a plain root, with the store's list or the records given: full screen on a
    // phone, the pop-up panel on a tablet.
    void show(bool tablet, std::optional<std::vector<std::shared_ptr<CRVNVideoOnDemandResumeData>>> records = std::nullopt)
    {
        fnd::Device::currentDevice().setUserInterfaceIdiom(tablet ? fnd::UserInterfaceIdiom::Pad : fnd::UserInterfaceIdiom::Phone);
        const gfx::Rect bounds = tablet ? gfx::Rect { 0, 0, 1024, 768 } : gfx::Rect { 0, 0, 375, 667 };
        window = ui::Window::create(bounds);
        root = std::make_shared<ui::ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        // Leaving the records out means the store's list, which is worked out afresh before it is
        // read. An empty list passed in would count as given and be shown as it is.
        if (!records) {
            store().updateResumeWatchingVideosArray();
            records = store().resumeWatchingVideosArray();
        }
        screen = ResumeWatchingViewController::initWithArray(*records);
        if (tablet) {
            // Created after the window size is known and kept in the fixture, so that it is still
            // there when the screen is dismissed.
            presenter = std::make_shared<PanelPresenter>(bounds.size);
            screen->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
            screen->setTransitioningDelegate(presenter);
        }
        root->presentViewController(screen, true);
        // Gives the animated presentation time to end; with the layout after it, tests read final
        // frames and can tap at once.
        runLoop.runFor(1);
        window->layoutIfNeeded();
    }

    // Null when the table has no such cell or it is of another class. Callers dereference the
    // result directly, so the index must name a row in sight.
    std::shared_ptr<Cell> row(int index) const
    {
        return std::dynamic_pointer_cast<Cell>(screen->resumeWatchingTableView()->cellForRowAtIndexPath({ 0, index }));
    }
    // How far left of rest the row's panel stands now, and once its animations end.
    static double shownSlide(const Cell& cell) { return cell.originalCenter().x - ui::ViewAnimation::presentationCenter(*cell.mainSubview()).x; }
    // Reads the centre the panel is set to, even while an animation is still on its way there;
    // shownSlide() reads where it is drawn. On a 375-point row the centre rests at 187.5 and
    // stands at 89.5 when open, giving 98.
    static double slide(const Cell& cell) { return cell.originalCenter().x - cell.mainSubview()->center().x; }

    // A horizontal drag over the row's panel, from 40 points in from its right edge, through the
    // given offsets (points, negative to the left), then lifted.
    bool dragRow(int index, const std::vector<double>& offsets, double duration)
    {
        const auto frame = row(index)->mainSubview()->frameInWindow();
        // For a phone row at rest this is x = 335, at half the row's height.
        const gfx::Point start { frame.maxX() - 40, frame.center().y };
        std::vector<gfx::Point> path { start };
        // Offsets count from the start and not from the point before: -20, -40, -60 lead from 335
        // to 315, 295 and 275.
        for (double dx : offsets)
            path.push_back({ start.x + dx, start.y });
        ui::TestDriver driver;
        const bool reached = driver.pan(path, duration);
        EXPECT_TRUE(reached) << driver.lastError();
        return reached;
    }
    void dragTable()
    {
        // Drags 180 points upwards near the left edge. The straight vertical path makes it a
        // scroll of the list and not a swipe of a row.
        const auto frame = screen->resumeWatchingTableView()->frameInWindow();
        ui::TestDriver driver;
        ASSERT_TRUE(driver.pan({ { 60, frame.maxY() - 20 }, { 60, frame.maxY() - 200 } }, 0.4)) << driver.lastError();
    }

    std::vector<json> pageEvents() const
    {
        std::vector<json> result;
        const auto& queue = QMTelemetryTracker::sharedManager().appEventsQueue();
        // Starts at the mark from SetUp and keeps the events of this page, in order, so a test may
        // use the list's size before a step as the index of that step's first event.
        for (size_t i = firstEvent; i < queue.size(); ++i) {
            // An event's dictionary wraps its fields in one outer entry; the fields are taken from
            // inside it.
            auto inner = queue[i]->toMutableDictionary().begin().value();
            if (inner.value("page_name", "") == "crv:resumeWatching")
                result.push_back(inner);
        }
        return result;
    }

    // Declared first, so it outlives the window, the screens and the observer when the fixture is
    // destroyed.
    fnd::testing::ManualRunLoop runLoop;
    std::map<std::string, std::shared_ptr<QMContent>> catalogue;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ViewController> root;
    // Stands before the screen, so the screen is destroyed first and does not outlast its
    // transitioning delegate.
    std::shared_ptr<PanelPresenter> presenter;
    std::shared_ptr<ResumeWatchingViewController> screen;
    std::vector<std::string> log;
    fnd::NotificationToken reloadObserver;
    size_t firstEvent = 0;
};

} // namespace

TEST_F(ResumeWatchingTest, ARowShowsItsRecordsNameEpisodeLineMinutesLeftAndProgress)
{
    // The minutes left are the whole minutes of total minus resume: (1799 - 600) / 60 is 19.98 and
    // shows 19, (5430 - 30) / 60 shows 90. The finished movie starts from 0, so 90.5 shows 90 as
    // well. With a total below the resume time nothing is left, and the label stays empty.
    const struct {
        const char* name;
        std::shared_ptr<CRVNVideoOnDemandResumeData> data;
        const char* title;
        const char* description;
        const char* left;
        float progress; // the bar was at 0.7 before
    } cases[] = {
        { "episode", record(episode("QZVT3", "Pilot", 1, 3), 600, 1799), "THE SALT ROAD", "S1 E3 Pilot", "19 MINS LEFT", 600.0f / 1799.0f },
        { "movie", record(movie("QZVT9", "Night Ferry"), 30, 5430), "NIGHT FERRY", "A ferry crosses the strait by night.", "90 MINS LEFT",
            30.0f / 5430.0f },
        // Without a total there is nothing to count down: no label, and the bar stays as it was.
        { "no total", record(episode("QZVT3", "Pilot", 1, 3), 600, std::nullopt), "THE SALT ROAD", "S1 E3 Pilot", "", 0.7f },
        { "total below resume", record(episode("QZVT3", "Pilot", 1, 3), 600, 500), "THE SALT ROAD", "S1 E3 Pilot", "", 1.2f },
        { "finished", record(movie("QZVT9", "Night Ferry"), 0, 5430, /*finished=*/true), "NIGHT FERRY", "A ferry crosses the strait by night.",
            "90 MINS LEFT", 0 },
        // A clip has no texts of its own here.
        { "clip", record(std::make_shared<QMVideo>(), 10, 100), "", "", "", 0.1f },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto cell = std::make_shared<Cell>(ui::TableViewCellStyle::Default, std::string(kResumeWatchingContentCellIdentifier));
        // A value that no case computes, so an untouched bar can be told from one set to 0.
        cell->progressView()->setProgress(0.7f);
        cell->setupCellWithResumeData(c.data, /*editable=*/false, /*withSeparator=*/true);
        EXPECT_EQ(cell->contentNameLabel()->text(), c.title);
        EXPECT_EQ(cell->contentDescriptionLabel()->attributedText().string(), c.description);
        EXPECT_EQ(cell->remainingTimeLabel()->text(), c.left);
        // The bar holds at most 1: resume 600 over total 500 would be 1.2 and shows as full.
        EXPECT_FLOAT_EQ(cell->progressView()->progress(), std::min(c.progress, 1.0f));
        EXPECT_FALSE(cell->separatorView()->isHidden());
    }

    // The episode line: the numbers and blanks in the heavy face, the name in the book face.
    auto cell = std::make_shared<Cell>(ui::TableViewCellStyle::Default, std::string(kResumeWatchingContentCellIdentifier));
    cell->setupCellWithResumeData(record(episode("QZVT3", "Pilot", 1, 3), 600, 1799), false, /*withSeparator=*/false);
    const auto line = cell->contentDescriptionLabel()->attributedText();
    ASSERT_EQ(line.runs().size(), 2u);
    // "S1 E3 " with its trailing blank is six characters; the second run begins at "Pilot".
    EXPECT_EQ(line.runs()[0].range, (gfx::TextRange { 0, 6 }));
    EXPECT_EQ(line.runs()[0].attributes.font, gfx::Font::fontWithName(CRVNAppFonts::kAvenirLTProHeavy, 16));
    EXPECT_EQ(line.runs()[1].attributes.font, gfx::Font::fontWithName(CRVNAppFonts::kAvenirLTProBook, 16));
    EXPECT_EQ(cell->contentNameLabel()->font(), gfx::Font::fontWithName(CRVNAppFonts::kAvenirLTProBlack, 9));
    EXPECT_EQ(cell->remainingTimeLabel()->font(), gfx::Font::fontWithName(CRVNAppFonts::kAvenirLTProHeavy, 9));
    EXPECT_TRUE(cell->separatorView()->isHidden());

    // Reuse clears what the row showed; a record without content changes nothing.
    cell->prepareForReuse();
    // The times are valid here, so the empty labels and the bar at 0 show that missing content
    // stops the setup before the times are used.
    cell->setupCellWithResumeData(record(nullptr, 600, 1799), false, true);
    EXPECT_EQ(cell->contentNameLabel()->text(), "");
    EXPECT_EQ(cell->remainingTimeLabel()->text(), "");
    EXPECT_FLOAT_EQ(cell->progressView()->progress(), 0);
    // A recognizer attached to no view receives no touches, so this row cannot be swiped.
    EXPECT_FALSE(cell->panRecognizer()->view());
}

TEST_F(ResumeWatchingTest, TheScreenLaysOutItsHeaderAndRowsAndKeepsTheStatusBarHidden)
{
    show(/*tablet=*/false, std::vector { record(episode("QZVT3", "Pilot", 1, 3), 600, 1799), record(movie("QZVT9", "Night Ferry"), 30, 5430) });
    EXPECT_TRUE(screen->prefersStatusBarHidden());
    // False on the phone. At the end of the test the same screen answers true once the idiom is
    // changed, so the answer must be worked out at each call and not kept from creation.
    EXPECT_FALSE(screen->shouldAutorotate());
    EXPECT_EQ(screen->view()->backgroundColor(), gfx::Color::rgb255(23, 23, 23));
    EXPECT_EQ(screen->titleLabel()->font(), gfx::Font::fontWithName(CRVNAppFonts::kAvenirLTProBlack, 18));
    EXPECT_EQ(screen->editButton()->currentTitle(), "EDIT");
    EXPECT_EQ(screen->editButton()->currentTitleColor(), gfx::Color::rgb255(9, 183, 194));
    const auto table = screen->resumeWatchingTableView();
    EXPECT_EQ(table->numberOfRowsInSection(0), 2);
    EXPECT_EQ(table->rectForRowAtIndexPath({ 0, 1 }).height(), 98);
    // The separator runs under every row but the last, 15 points short of the edge at rest.
    EXPECT_FALSE(row(0)->separatorView()->isHidden());
    EXPECT_TRUE(row(1)->separatorView()->isHidden());
    EXPECT_EQ(row(0)->separatorView()->frame().maxX(), 375 - 15);
    // The remove area lies behind the panel's trailing edge.
    EXPECT_EQ(row(0)->removeView()->frame(), (gfx::Rect { 375 - 98, 0, 98, 98 }));
    // At rest the panel spans the whole row and covers the remove area, which runs from 277 to
    // 375. Sliding 98 points to the left uncovers exactly that area.
    EXPECT_EQ(row(0)->mainSubview()->frame(), (gfx::Rect { 0, 0, 375, 98 }));
    fnd::Device::currentDevice().setUserInterfaceIdiom(fnd::UserInterfaceIdiom::Pad);
    EXPECT_TRUE(screen->shouldAutorotate());
}

// A full-screen player over the list turns the interface and back while the list is out of the
// window; the list comes back at the screen's size.
TEST_F(ResumeWatchingTest, TheFullScreenListComesBackAtTheScreensSizeAfterAPlayerTurnedTheDevice)
{
    show(/*tablet=*/false, std::vector { record(episode("QZVT3", "Pilot", 1, 3), 600, 1799) });
    auto over = std::make_shared<ui::ViewController>();
    over->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    screen->presentViewController(over, false);
    runLoop.runFor(0.5);
    auto& application = ui::Application::sharedApplication();
    application.setDeviceOrientation(ui::DeviceOrientation::LandscapeLeft);
    runLoop.runFor(0.5);
    // Without this check the test would pass even if the window had never turned, as the final
    // size equals the first.
    ASSERT_EQ(window->bounds().size, (gfx::Size { 667, 375 }));
    application.setDeviceOrientation(ui::DeviceOrientation::Portrait);
    runLoop.runFor(0.5);
    over->dismissViewControllerAnimated(false);
    runLoop.runFor(0.5);
    EXPECT_EQ(screen->view()->frame(), (gfx::Rect { 0, 0, 375, 667 }));
    EXPECT_EQ(screen->resumeWatchingTableView()->frame().width(), 375);
    // The row's panel is checked apart from the table, since a cell could keep the landscape width
    // of 667 while the table itself is right.
    EXPECT_EQ(row(0)->mainSubview()->frame().width(), 375);
}

// Swipes on the manual clock: the panel follows the finger up to 98 points, a release past 49 opens
// it, and a drag past 98 snaps it open where it stops following.
TEST_F(ResumeWatchingTest, ASwipedRowFollowsUpTo98PointsAndOpensOrClosesOnRelease)
{
    // The offsets are those of dragRow(), measured from where the finger went down, and the last
    // one is where it lifts. A slide of 60 passes the limit of 49, one of 40 does not, and a drag
    // to the right leaves the panel at rest.
    const struct {
        const char* name;
        std::vector<double> path;
        bool open;
    } cases[] = {
        { "released at 60", { -20, -40, -60 }, true },
        { "released at 40", { -20, -40 }, false },
        // The panel stopped at 98 while the finger went on to 120, so coming back 60 leaves it 38
        // points out: it closes.
        { "dragged to 120 and back by 60", { -40, -80, -120, -90, -60 }, false },
        { "dragged right of rest", { 20, 40 }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        show(/*tablet=*/false, std::vector { record(episode("QZVT3", "Pilot", 1, 3), 600, 1799) });
        auto cell = row(0);
        ASSERT_TRUE(dragRow(0, c.path, 0.5));
        // The row takes its new state soon after the release, while the panel may still be moving.
        // That is why the state is checked first and the position after a further 0.3 s.
        runLoop.runFor(0.05);
        EXPECT_EQ(cell->editable(), c.open);
        runLoop.runFor(0.3);
        EXPECT_DOUBLE_EQ(slide(*cell), c.open ? 98 : 0);
        // The separator reaches the edge while the row is open and stops 15 points short again
        // once it is closed.
        EXPECT_DOUBLE_EQ(cell->separatorTrailingSpaceToSuperview(), c.open ? 0 : 15);
        EXPECT_TRUE(screen->resumeWatchingTableView()->isScrollEnabled());
        // Each case starts from a new screen with its row at rest, so an opened row does not carry
        // over.
        screen->dismissViewControllerAnimated(false);
        runLoop.runFor(0.1);
    }
}

TEST_F(ResumeWatchingTest, TheTableHoldsStillWhileARowIsDragged)
{
    show(/*tablet=*/false, std::vector { record(episode("QZVT3", "Pilot", 1, 3), 600, 1799) });
    auto cell = row(0);
    const auto frame = cell->mainSubview()->frameInWindow();
    const gfx::Point start { frame.maxX() - 40, frame.center().y };
    // Halfway through a slow drag the table does not scroll; it does again once the row settled.
    std::vector<bool> scrollable;
    // A second target on the row's own recognizer samples the table during the drag, which the
    // test cannot do from outside because pan() returns after the finger has lifted.
    cell->panRecognizer()->addTarget([&](ui::GestureRecognizer& pan) {
        if (pan.state() == ui::GestureRecognizerState::Changed)
            scrollable.push_back(screen->resumeWatchingTableView()->isScrollEnabled());
    });
    ui::TestDriver driver;
    ASSERT_TRUE(driver.pan({ start, { start.x - 30, start.y }, { start.x - 70, start.y } }, 0.5)) << driver.lastError();
    // Makes sure there are enough samples for the middle one to lie well inside the drag, clear of
    // its beginning and its end.
    ASSERT_GT(scrollable.size(), 2u);
    EXPECT_FALSE(scrollable[scrollable.size() / 2]);
    runLoop.runFor(0.4);
    EXPECT_TRUE(screen->resumeWatchingTableView()->isScrollEnabled());
}

// The edit mode opens every row in sight over 0.5 s and a drag of the list leaves them open;
// outside it the drag closes a row a swipe opened.
TEST_F(ResumeWatchingTest, EditModeOpensTheRowsInSightAndAListDragClosesOnlySwipedRows)
{
    // Nine rows of 98 points make 882, more than the 667 of the window, so the list has room to
    // scroll.
    std::vector<std::shared_ptr<CRVNVideoOnDemandResumeData>> records;
    for (int number = 1; number <= 9; ++number)
        records.push_back(record(episode("QZVT" + std::to_string(number), "Episode", 1, number), 600, 1799));
    show(/*tablet=*/false, records);
    ui::TestDriver driver;
    ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier(ResumeWatchingViewController::kEditButtonIdentifier)) << driver.lastError();
    EXPECT_EQ(screen->editButton()->currentTitle(), "DONE");
    // 0.2 s into a movement of 0.5 s, so the panel must be strictly between closed and open. The
    // 0.35 s that follow bring it to 0.55 s, past the end.
    runLoop.runFor(0.2);
    EXPECT_GT(shownSlide(*row(0)), 0);
    EXPECT_LT(shownSlide(*row(0)), 98);
    runLoop.runFor(0.35);
    for (const auto& cell : screen->resumeWatchingTableView()->visibleCells()) {
        auto rowCell = std::dynamic_pointer_cast<Cell>(cell);
        EXPECT_DOUBLE_EQ(shownSlide(*rowCell), 98);
        // In edit mode swiping is switched off, so a finger on a row cannot close it while the
        // others stay open.
        EXPECT_FALSE(rowCell->panRecognizer()->isEnabled());
    }
    dragTable();
    runLoop.runFor(1);
    // Proves that the list moved. The rows now in sight include some that came in during the drag,
    // and these must be open too.
    EXPECT_GT(screen->resumeWatchingTableView()->contentOffset().y, 0);
    for (const auto& cell : screen->resumeWatchingTableView()->visibleCells())
        EXPECT_TRUE(std::dynamic_pointer_cast<Cell>(cell)->editable());

    // Done closes them; a swipe opens one, and a list drag closes it again.
    ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier(ResumeWatchingViewController::kEditButtonIdentifier)) << driver.lastError();
    EXPECT_EQ(screen->editButton()->currentTitle(), "EDIT");
    runLoop.runFor(0.6);
    // The first visible row may be partly above the top edge after the scroll, so the next one is
    // used: its middle is certain to be within reach of the drag.
    const int first = screen->resumeWatchingTableView()->indexPathsForVisibleRows().front().row + 1;
    auto cell = row(first);
    EXPECT_DOUBLE_EQ(slide(*cell), 0);
    EXPECT_TRUE(cell->panRecognizer()->isEnabled());
    ASSERT_TRUE(dragRow(first, { -40, -80 }, 0.3));
    runLoop.runFor(0.4);
    // The row must be open before the list is dragged, or the closed state found afterwards would
    // prove nothing.
    ASSERT_TRUE(cell->editable());
    dragTable();
    runLoop.runFor(1);
    EXPECT_FALSE(cell->editable());
    EXPECT_DOUBLE_EQ(shownSlide(*cell), 0);
    EXPECT_TRUE(cell->panRecognizer()->isEnabled());
}

TEST_F(ResumeWatchingTest, RemovingTheLastEntryDeletesItsRowClosesTheScreenAndOnlyThenReloadsTheMenu)
{
    // Saved in this order, a second apart, so the later QZVT9 becomes row 0 and is the first to be
    // removed.
    save("QZVT3", episode("QZVT3", "Pilot", 1, 3), 600, 1799);
    save("QZVT9", movie("QZVT9", "Night Ferry"), 30, 5430);
    show(/*tablet=*/false);
    log.clear(); // the store's own announcement of its first entry
    ASSERT_EQ(screen->resumeDataArray().size(), 2u);
    EXPECT_EQ(screen->resumeDataArray()[0]->videoId(), "QZVT9"); // newest first

    // A tap on a row whose remove area is uncovered does not open the player.
    ASSERT_TRUE(dragRow(0, { -60, -120 }, 0.3));
    runLoop.runFor(0.4);
    ui::TestDriver driver;
    // With the panel moved 98 points to the left its centre is at x = 89.5, clear of the remove
    // area, so this tap lands on the panel itself.
    ASSERT_TRUE(driver.tapAtPoint(row(0)->mainSubview()->frameInWindow().center())) << driver.lastError();
    runLoop.runFor(0.5);
    EXPECT_EQ(screen->presentedViewController(), nullptr);

    // Removing one of two keeps the screen and tells nobody.
    ASSERT_TRUE(driver.tapView(*row(0)->removeView())) << driver.lastError();
    // Looked at before the loop runs again: the tap itself removes the entry and the row, without
    // waiting for an animation.
    EXPECT_FALSE(store().assetInfoForVideoId("QZVT9"));
    EXPECT_EQ(screen->resumeWatchingTableView()->numberOfRowsInSection(0), 1);
    runLoop.runFor(1);
    // A second later the screen is still there, so the closing depends on the list being empty and
    // not on a removal as such.
    EXPECT_EQ(root->presentedViewController(), screen);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    EXPECT_TRUE(log.empty());

    // Removing the last: its entry and row go at once, the screen then, and "reloadMenu" after it.
    ASSERT_TRUE(dragRow(0, { -60, -120 }, 0.3));
    runLoop.runFor(0.4);
    ASSERT_TRUE(driver.tapView(*row(0)->removeView())) << driver.lastError();
    EXPECT_FALSE(store().assetInfoForVideoId("QZVT3"));
    EXPECT_EQ(screen->resumeWatchingTableView()->numberOfRowsInSection(0), 0);
    EXPECT_TRUE(screen->resumeDataArray().empty());
    // The notice must not go out with the tap. It waits until the screen has been dismissed, and
    // the missing suffix in the final log entry confirms that order.
    EXPECT_TRUE(log.empty());
    runLoop.runFor(1);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(log, (std::vector<std::string> { "reloadMenu" }));
}

TEST_F(ResumeWatchingTest, ARowContinuesItsVideoAtTheStoredPositionAndTheListIsReadAgainWhenThePlayerCloses)
{
    for (const bool tablet : { false, true }) {
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        save("QZVT3", episode("QZVT3", "Pilot", 1, 3, "http://images.test/pilot"), 600, 1799);
        show(tablet);
        // Counts what was sent up to now, the page view among it, so that events[before] is the
        // click made next.
        const size_t before = pageEvents().size();
        ui::TestDriver driver;
        ASSERT_TRUE(driver.tapView(*row(0)->mainSubview())) << driver.lastError();
        runLoop.runFor(1);
        auto player = std::dynamic_pointer_cast<CRVNVideoOnDemandPlayerViewController>(screen->presentedViewController());
        ASSERT_TRUE(player);
        EXPECT_EQ(player->videoId(), "QZVT3");
        EXPECT_EQ(player->resumeTime(), 600);
        // The player is told that the show may change, and the screen makes itself its delegate so
        // that it hears of the player's closing.
        EXPECT_TRUE(player->shouldChangeFreeWheelCShow());
        EXPECT_EQ(player->modalPresentationStyle(), tablet ? ui::ModalPresentationStyle::Custom : ui::ModalPresentationStyle::FullScreen);
        // The screen is converted to the delegate type, so both sides of the comparison are
        // pointers of one type.
        EXPECT_EQ(player->delegate(), std::static_pointer_cast<CRVNPlayerViewControllerDelegate>(screen));
        const auto current = QMDataMediator::sharedMediator().currentSelectedContent();
        ASSERT_TRUE(current);
        // The row holds an episode, but what becomes current is its show.
        EXPECT_EQ(current->contentType(), QMContentType::Show);

        const auto events = pageEvents();
        ASSERT_GE(events.size(), before + 2);
        const auto& click = events[before];
        EXPECT_EQ(click["event_type"], "click");
        // Positions count from 1, so row 0 reports 1. The lock follows from access level "1", and
        // the picture is the medium size of the three that artwork() makes.
        const json expected { { "element_type", "cell" }, { "item_position", 1 }, { "title", "Pilot" }, { "content_id", "QZVT3" },
            { "content_type", "Episode" }, { "is_locked", 1 }, { "image_id", "http://images.test/pilot-medium.png" } };
        // Compares key by key, so further fields in the click are allowed; a missing key reads as
        // null and fails with its name in the message.
        for (const auto& [key, value] : expected.items())
            EXPECT_EQ(click["click"].value(key, json()), value) << key << " in " << click.dump();
        // The page exit comes directly after the click, as the player takes the list's place.
        EXPECT_EQ(events[before + 1]["event_type"], "page_exit");
        EXPECT_EQ(click["show_id"], "QMS300");
        EXPECT_EQ(click["url"], "rivozodorovud://show/QMS300");

        // The player closes: the store is read again; with everything finished the screen goes.
        store().finishedWatchingResumeData(store().resumeDataForVideoOnDemandResumeDataWithVideoId("QZVT3"));
        // Marking the video as finished may itself send a notice; the one counted below must come
        // from the screen's closing.
        log.clear();
        // The test plays the player's part: it dismisses it and then makes the call by which the
        // screen learns of it. The screen reads the store, finds nothing left to resume and
        // closes.
        player->dismissViewControllerAnimated(false);
        runLoop.runFor(0.1);
        screen->didSelectBackFromVODPlayer();
        runLoop.runFor(1);
        EXPECT_EQ(root->presentedViewController(), nullptr);
        EXPECT_EQ(log, (std::vector<std::string> { "reloadMenu" }));
        // The tablet round saves the same id again and should start from an empty store, as the
        // phone round did.
        store().removeVideoResumeforVideoId("QZVT3");
    }
}

TEST_F(ResumeWatchingTest, TheVideoIdOfAnEntryComesByItsKindAndMakesItsPageCurrent)
{
    // A local screen that is never presented: finding the id needs no view or window, and the
    // fixture's own screen stays unset.
    auto screen = ResumeWatchingViewController::initWithArray({});
    auto anEpisode = episode("QZVT3", "Pilot", 1, 3);
    auto aMovie = movie("QZVT9", "Night Ferry");
    auto aClip = std::make_shared<QMVideo>();
    aClip->setPartner_api_id("QZVT5");
    auto before = std::make_shared<QMShow>();
    // An episode makes its show current and a movie itself. A clip has an id but leaves the
    // current content alone, and a show or null gives no id and changes nothing.
    const struct {
        const char* name;
        std::shared_ptr<QMContent> content;
        std::optional<std::string> videoId;
        std::shared_ptr<QMContent> current;
    } cases[] = {
        { "episode", anEpisode, "QZVT3", anEpisode->show() },
        { "movie", aMovie, "QZVT9", aMovie },
        { "clip", aClip, "QZVT5", before },
        { "show", before, std::nullopt, before },
        { "nothing", nullptr, std::nullopt, before },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again for each case, so that "unchanged" can be told from a value left by the case
        // before.
        QMDataMediator::sharedMediator().setCurrentSelectedContent(before);
        EXPECT_EQ(screen->getVideoIdFromContent(c.content), c.videoId);
        EXPECT_EQ(QMDataMediator::sharedMediator().currentSelectedContent(), c.current);
    }
}

TEST_F(ResumeWatchingTest, AMovieRowReportsTheMovieAndPlaysIt)
{
    // 30.9 tells cutting off from rounding: the player must get 30, where rounding would give 31.
    show(/*tablet=*/false, std::vector { record(movie("QZVT9", "Night Ferry"), 30.9, 5430) });
    ui::TestDriver driver;
    ASSERT_TRUE(driver.tapView(*row(0)->mainSubview())) << driver.lastError();
    runLoop.runFor(1);
    auto player = std::dynamic_pointer_cast<CRVNVideoOnDemandPlayerViewController>(screen->presentedViewController());
    ASSERT_TRUE(player);
    EXPECT_EQ(player->videoId(), "QZVT9");
    EXPECT_EQ(player->resumeTime(), 30); // whole seconds
    const auto events = pageEvents();
    // Searched for by type, because the page view comes earlier in the list.
    const auto found = std::find_if(events.begin(), events.end(), [](const json& e) { return e.value("event_type", "") == "click"; });
    ASSERT_NE(found, events.end());
    const auto& click = *found;
    EXPECT_EQ(click["click"]["content_id"], "QZVT9") << click.dump();
    EXPECT_EQ(click["url"], QMTelemetryTracker::deeplinkUrlForMovieWithId(std::string("QZVT9")));
    // A movie belongs to no show, so the key must be absent and not merely empty.
    EXPECT_FALSE(click.contains("show_id"));
    EXPECT_EQ(click["click"]["title"], "Night Ferry");
    EXPECT_EQ(click["click"]["is_locked"], 0);
    EXPECT_FALSE(click["click"].contains("image_id")); // no artwork
}

TEST_F(ResumeWatchingTest, ARecordWithoutResumeTimeOrVideoIdOpensNothing)
{
    auto noId = episode("", "Pilot", 1, 3);
    // Row 0 has a video id but no resume time, row 1 a resume time but no video id; each lacks one
    // of the two things needed to start the player.
    show(/*tablet=*/false, std::vector { record(episode("QZVT3", "Pilot", 1, 3), std::nullopt, 1799), record(noId, 600, 1799) });
    for (int index : { 0, 1 }) {
        SCOPED_TRACE(index);
        ui::TestDriver driver;
        ASSERT_TRUE(driver.tapView(*row(index)->mainSubview())) << driver.lastError();
        // Long enough for a presentation to begin, so the null below means that none was started.
        runLoop.runFor(0.5);
        EXPECT_EQ(screen->presentedViewController(), nullptr);
    }
    // Its content still became current, as the episode's show.
    EXPECT_EQ(QMDataMediator::sharedMediator().currentSelectedContent(), noId->show());
}

TEST_F(ResumeWatchingTest, TheCloseButtonSendsItsClickAndOnePageExit)
{
    show(/*tablet=*/true, std::vector { record(movie("QZVT9", "Night Ferry"), 30, 5430) });
    ui::TestDriver driver;
    ASSERT_TRUE(driver.tapViewWithAccessibilityIdentifier(ResumeWatchingViewController::kCloseButtonIdentifier)) << driver.lastError();
    runLoop.runFor(1);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    const auto events = pageEvents();
    std::vector<std::string> kinds;
    for (const auto& event : events)
        kinds.push_back(event.value("event_type", ""));
    // The whole sequence is compared, so a second page exit, from the button and again from the
    // dismissal, would fail here.
    EXPECT_EQ(kinds, (std::vector<std::string> { "page_view", "click", "page_exit" }));
    ASSERT_EQ(events.size(), 3u);
    // Compared as a whole, unlike the row's click: a button has no position, content id or
    // picture, and an extra key would fail.
    EXPECT_EQ(events[1]["click"], (json { { "element_type", "button" }, { "title", "close" }, { "is_locked", 0 } }));
    // Closing by the button leaves the store as it was, so the menu is not told to reload.
    EXPECT_TRUE(log.empty());
}

// The phone's full screen and the tablet's pop-up, with the rows' pictures from a local server,
// against reference renderings (QM_UPDATE_SNAPSHOTS=1 rewrites them).
TEST_F(ResumeWatchingTest, TheScreenMatchesItsReferencesOnPhonesAndTablets)
{
    // Lives outside the loop, so both rounds draw the same pictures from the same addresses.
    qmtest::TestHttpServer pictures;
    hometest::servePlaceholderPictures(pictures);
    const struct {
        bool tablet;
        const char* reference;
    } cases[] = {
        { false, "tests/home/snapshots/resume-watching-375x667.png" },
        { true, "tests/home/snapshots/resume-watching-1024x768.png" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        // By the rule of whole minutes the rows read 32, 60 and 8 minutes left: 1920, 3630 and 535
        // seconds divided by 60. The three rows take 294 points in height.
        show(c.tablet,
            std::vector { record(episode("QZVT3", "Marsh and Mill", 1, 1, pictures.url("/salt-road/marsh")), 600, 2520),
                record(movie("QZVT9", "Night Ferry", pictures.url("/movies/night-ferry")), 1800, 5430),
                record(episode("QZVT4", "River Crossing", 1, 2, pictures.url("/salt-road/river")), 2000, 2535) });
        ASSERT_TRUE(runLoop.runUntil(
            [&] {
                // The pictures arrive over HTTP at no fixed moment, so the loop runs until all
                // three rows have one. After 10 seconds it gives up, and the check around it fails
                // before an incomplete picture is compared.
                for (int index = 0; index < 3; ++index) {
                    if (!row(index)->thumbnailImageView()->image())
                        return false;
                }
                return true;
            },
            std::chrono::seconds(10)));
        runLoop.runFor(1); // the pictures' fades
        qmtest::expectMatchesReferenceSnapshot(*ui::ViewRenderer::imageOfView(*window, 1), c.reference);
        // Closes without animation, so the next size begins with a new window and screen.
        screen->dismissViewControllerAnimated(false);
        runLoop.runFor(0.1);
    }
}
