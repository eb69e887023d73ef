// The schedule list against a local video platform (geolocation, schedule, video information) on
// the manual clock: which programme is on now and which are rows, the date and zone it asks in,
// the panel's buttons by list type, the lock check, the reload that finds the same show, the page
// view with each load's own duration, the failure alert with Cancel and Retry, and the rows'
// expansion.
#include "player_screens/CRVNScheduleListController.h"

#include "config/CRVNConfiguration.h"
#include "config/CRVNEnvironment.h"
#include "content/CRVNWatchService.h"
#include "content/QMDataMediator.h"
#include "content/QMShow.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TimeZone.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/CookieStore.h"
#include "platform/sdk/ProviderAuthenticationClient.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "player_screens/CRVNScheduleLayout.h"
#include "signin/CRVNAuth.h"
#include "tests/support/TestHttpServer.h"
#include "tracking/CRVNErrorTrackData.h"
#include "tracking/CRVNTrackableEventDispatcher.h"
#include "tracking/QMTelemetryTracker.h"
#include "util/CRVNAlertViewManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using nlohmann::json;

namespace {

// The server's time as the geolocation reply gives it, 19:30 UTC. It falls exactly on the start of
// kDay's 14:30 programme, so a load that keeps both defaults also tests the boundary between on
// now and still to come.
constexpr const char* kNow = "Tue, 3 Jun 2025 14:30:00 -0500";

// The start is pasted between a fixed date and a fixed "-0500", so it must be two-digit hours and
// minutes on 3 Jun 2025. Without a videoId the entry is still sent, only without its id attribute.
struct Programme {
    std::string start; // "13:00"
    std::string show;
    std::optional<std::string> videoId;
    std::string showId = "S1";
};

// Plain concatenation with no XML escaping, so names and ids must hold no markup characters. For
// "13:00" and "Morning Tide" the title becomes "Morning Tide at 13:00" and the description "What
// happens at 13:00.", which lets a test tell from a label which entry it shows.
std::string scheduleXML(const std::vector<Programme>& programmes)
{
    std::string xml = "<?xml version=\"1.0\"?><schedule>";
    for (const auto& p : programmes) {
        xml += p.videoId ? "<video id=\"" + *p.videoId + "\">" : std::string("<video>");
        xml += "<title>" + p.show + " at " + p.start + "</title><desc>What happens at " + p.start + ".</desc>";
        xml += "<availdate>Tue, 3 Jun 2025 " + p.start + ":00 -0500</availdate><tvrating>TV-14</tvrating>";
        xml += "<show id=\"" + p.showId + "\"><name>" + p.show + "</name></show></video>";
    }
    return xml + "</schedule>";
}

// Seen from kNow, 14:00 is the latest start that has passed, 14:30 starts at that very moment and
// 15:00 is ahead. Tests pick entries by index, with kDay[1] as the one on now, so changing the
// order here changes what they test.
const std::vector<Programme> kDay {
    { "13:00", "Morning Tide", std::string("V13") },
    { "14:00", "Harbour Lights", std::string("V14") },
    { "14:30", "Night Shift", std::string("V1430") },
    { "15:00", "Last Call", std::string("V15") },
};

// Writes each callback down as a word, so that tests can compare which calls came and in what
// order. For the two button callbacks "-" means a null item and "?" an item without a show name.
// Tests clear the list just before the step they look at.
class RecordingListDelegate : public CRVNScheduleListControllerDelegate {
public:
    void scheduleListDidLoad() override { heard.push_back("didLoad"); }
    void scheduleListDidUpdate() override { heard.push_back("didUpdate"); }
    void scheduleListDidFail() override { heard.push_back("didFail"); }
    void scheduleDidRequestDismissal() override { heard.push_back("dismissal"); }
    void watchButtonClickedForScheduleVideoItemViewModel(const std::shared_ptr<CRVNScheduleVideoItemViewModel>& item) override
    {
        heard.push_back("watch " + (item ? item->showName().value_or("?") : "-"));
    }
    void pageButtonClickedForScheduleVideoItemViewModel(const std::shared_ptr<CRVNScheduleVideoItemViewModel>& item) override
    {
        heard.push_back("page " + (item ? item->showName().value_or("?") : "-"));
    }
    std::vector<std::string> heard;
};

class ScheduleListControllerTest : public ::testing::Test {
protected:
    // The managers used here are shared objects that outlive a test, so alerts, cookies and the
    // geolocation of an earlier test are cleared before a list is opened. The default zone is set
    // to Chicago so that the zone of the machine running the tests cannot change the results.
    void SetUp() override
    {
        ui::Application::sharedApplication().reset();
        CRVNAlertViewManager::sharedManager().cleanCancelAndRetryBlocks();
        fnd::TimeZone::setDefaultTimeZone(fnd::TimeZone::timeZoneWithName("America/Chicago"));
        auto& configuration = CRVNConfiguration::sharedConfiguration();
        configuration.setMasheryCorvaneUtilsBaseURL(server.url("/utils"));
        configuration.setMasheryCorvanePartnerBaseURLV2(server.url("/partners"));
        configuration.setVideoInfoBaseURL(server.baseURL());
        auto& watch = CRVNWatchService::sharedService();
        watch.setupRequestManagers();
        watch.setGeolocationInfo(std::nullopt);
        net::CookieStore::shared().removeAllCookies();
        CRVNEnvironment environment(json { { "cmsInfo", { { "herokuApiUrl", server.baseURL() + "/" } } } });
        store = std::make_unique<QMDataMediator>(environment, fnd::UserDefaults::standardUserDefaults());
        signIn(false);
        server.setFallback([this](const qmtest::TestHttpRequest& request) { return answer(request); });
        // The telemetry queue is not emptied between tests. Its size at this point is kept, and
        // pageViews() starts reading there.
        firstEvent = QMTelemetryTracker::sharedManager().appEventsQueue().size();
        errorRecords = fnd::NotificationCenter::defaultCenter().addObserverForName(kERROR_TRACKABLE_EVENT_NOTIFICATION,
            [this](const fnd::Notification& note) {
                if (auto record = std::dynamic_pointer_cast<const CRVNErrorTrackData>(CRVNTrackableEventDispatcher::trackDataFromUserInfo(note.userInfo)))
                    errors.push_back(record);
            });
    }
    void TearDown() override
    {
        // Button 0 is "Cancel" on the alert of a failed load. The visible alert is looked up again
        // after each dismissal, in case another has come up, and the bound of three keeps the
        // teardown from running on for ever.
        for (int i = 0; i < 3 && ui::AlertView::visibleAlertView(); ++i) {
            ui::AlertView::visibleAlertView()->dismissWithClickedButtonIndex(0, false);
            loop.runFor(1.0);
        }
        CRVNAlertViewManager::sharedManager().cleanCancelAndRetryBlocks();
        fnd::TimeZone::setDefaultTimeZone(std::nullopt);
        sdk::ProviderAuthenticationClient::setStandInAnswers({});
        ui::Application::sharedApplication().reset();
        // The server's handler reads this fixture's members, which are gone before the server is.
        server.stop();
    }

    // The answers are set before the new CRVNAuth is made. open() hands the list the pointer that
    // auth holds at that moment, so a test that changes the sign-in must do it before it opens the
    // list.
    void signIn(bool signedIn)
    {
        sdk::ProviderAuthenticationStandInAnswers answers;
        answers.authenticated = signedIn;
        sdk::ProviderAuthenticationClient::setStandInAnswers(answers);
        auth = CRVNAuth::create();
    }

    // Chooses the reply by a part of the path and reads the fixture's members when the request
    // comes in, not when the test starts. A test therefore changes the next reply by assigning
    // geousertime, schedule or videoReplyId between loads. With geousertime or schedule empty, the
    // matching request gets a 500.
    qmtest::TestHttpReply answer(const qmtest::TestHttpRequest& request)
    {
        if (request.path.find("geolocation") != std::string::npos) {
            if (!geousertime)
                return qmtest::TestHttpReply::text("down", "text/plain", 500);
            return qmtest::TestHttpReply::json({ { "user",
                { { "id", "u-1" }, { "zipcode", "60601" }, { "allowed", 1 }, { "city", "Chicago" }, { "country", "US" }, { "ip", "203.0.113.7" },
                    { "proxy", 0 }, { "state", "IL" }, { "useragent", "Quillmere" }, { "xff", { { "ip", "203.0.113.7" } } },
                    { "time", *geousertime } } } });
        }
        if (request.path.find("/schedule/") != std::string::npos) {
            if (!schedule)
                return qmtest::TestHttpReply::text("down", "text/plain", 500);
            return qmtest::TestHttpReply::text(*schedule, "application/xml");
        }
        if (request.path.find("/videos/json/") != std::string::npos) {
            // The id stands between two "/-1/-1" parts. The first marker with its closing slash is
            // 7 characters long, so a path with "/-1/-1/V14/-1/-1" yields "V14".
            const std::string asked = request.path.substr(request.path.find("/-1/-1/") + 7, request.path.find("/-1/-1", request.path.find("/-1/-1/") + 7) - request.path.find("/-1/-1/") - 7);
            // By default the reply names the video that was asked for. Setting videoReplyId makes
            // it name another one, which is how a reply that does not belong to the programme is
            // produced.
            const std::string id = videoReplyId.value_or(asked);
            return qmtest::TestHttpReply::json({ { "videos", { { "@count", 1 }, { "video", { { "@id", id }, { "@accesslevel", "1" } } } } } });
        }
        return qmtest::TestHttpReply::text("not found", "text/plain", 404);
    }

    // Nothing here asks for the schedule: opening the list is enough to start its first load,
    // which load() relies on. The table gets a real frame inside a window so that it builds cells;
    // its height of 300 also decides which rows are in sight in the expansion test.
    std::shared_ptr<CRVNScheduleListController> open(int64_t type = CRVNScheduleListTypeLive)
    {
        auto list = CRVNScheduleListController::create(type, { store.get(), auth.get(), nullptr });
        list->setDelegate(delegate);
        list->tableView()->setFrame({ 0, 0, 375, 300 });
        window->addSubview(list->tableView());
        return list;
    }
    // Opens a list and waits for its first load (its page view) or its failure alert.
    std::shared_ptr<CRVNScheduleListController> load(int64_t type = CRVNScheduleListTypeLive)
    {
        // Both counts are taken before the list is opened, so a page view or an error left by an
        // earlier list in the same test cannot end the wait. Whichever of the two grows first ends
        // it, and the caller checks which one it was.
        const size_t views = pageViews().size();
        const size_t failures = errors.size();
        auto list = open(type);
        EXPECT_TRUE(loop.runUntil([&] { return pageViews().size() > views || errors.size() > failures; }, std::chrono::seconds(5)));
        // Half a second on the manual clock lets what follows the page view or the error, such as
        // animations and the alert, take place before the test looks.
        loop.runFor(0.5);
        return list;
    }
    // Each queued event turns into a dictionary with the event as its first value, so the type is
    // read one level down. Events of other types are left out, and the order of the queue is kept.
    std::vector<json> pageViews() const
    {
        std::vector<json> views;
        const auto& queue = QMTelemetryTracker::sharedManager().appEventsQueue();
        for (size_t i = firstEvent; i < queue.size(); ++i) {
            auto wrapped = queue[i]->toMutableDictionary();
            if (wrapped.begin().value().value("event_type", "") == "page_view")
                views.push_back(wrapped.begin().value());
        }
        return views;
    }
    // The server's log grows over the whole test. Callers compare its size before and after a
    // step, or take back() for the latest request.
    std::vector<std::string> requestedPaths(const std::string& part) const
    {
        std::vector<std::string> paths;
        for (const auto& request : server.requests())
            if (request.path.find(part) != std::string::npos)
                paths.push_back(request.path);
        return paths;
    }
    // Reads only the cells in sight, from the top, so it stands for all rows only while the list
    // is short enough for the table's frame.
    static std::vector<std::string> rowTimes(CRVNScheduleListController& list)
    {
        std::vector<std::string> infos;
        for (const auto& cell : list.tableView()->visibleCells())
            infos.push_back(std::static_pointer_cast<CRVNScheduleCell>(cell)->cellHeader()->infoLabel()->text());
        return infos;
    }
    static std::vector<std::string> buttonLabels(const CRVNScheduleDescriptionBody& body)
    {
        std::vector<std::string> labels;
        for (const auto& button : body.descriptionButtons()->buttons())
            labels.push_back(button->buttonLabel()->text());
        return labels;
    }

    // Declared first and so destroyed last: the members below go away while the loop still exists.
    fnd::testing::ManualRunLoop loop;
    ui::TestDriver driver;
    qmtest::TestHttpServer server;
    std::unique_ptr<QMDataMediator> store;
    std::shared_ptr<CRVNAuth> auth;
    std::shared_ptr<ui::Window> window = ui::Window::create({ 0, 0, 375, 667 });
    std::shared_ptr<RecordingListDelegate> delegate = std::make_shared<RecordingListDelegate>();
    // The defaults describe a working server at 14:30. An empty geousertime or schedule means a
    // failing request, but an empty videoReplyId means the normal reply.
    std::optional<std::string> geousertime = kNow;
    std::optional<std::string> schedule = scheduleXML(kDay);
    std::optional<std::string> videoReplyId;
    size_t firstEvent = 0;
    fnd::NotificationToken errorRecords;
    std::vector<std::shared_ptr<const CRVNErrorTrackData>> errors;
};

// At 14:30 both 13:00 and 14:00 have started, and the later of them wins the panel. Programmes
// that started earlier drop out of the rows but stay in data(), hence 4 entries there against 2 in
// filteredData().
TEST_F(ScheduleListControllerTest, TheLatestStartedProgrammeIsOnNowAndTheRestAreRows)
{
    auto list = load();
    ASSERT_TRUE(list->currentVideo());
    EXPECT_EQ(list->currentVideo()->showName(), "Harbour Lights");
    EXPECT_EQ(list->descriptionHeader()->infoLabel()->text(), "LIVE");
    // The name appears twice because the title joins the show's name, "Harbour Lights", and the
    // programme's own title, "Harbour Lights at 14:00".
    EXPECT_EQ(list->descriptionHeader()->titleLabel()->text(), "Harbour Lights Harbour Lights at 14:00");
    EXPECT_FALSE(list->descriptionHeader()->isHidden());
    EXPECT_EQ(list->descriptionHeader()->alpha(), 1);
    EXPECT_EQ(list->descriptionBody()->desc()->text(), "What happens at 14:00.");
    // A programme that starts exactly now is still to come.
    ASSERT_EQ(list->filteredData().size(), 2u);
    // Only the first row carries the "UP NEXT AT" prefix; the next one shows its time alone.
    EXPECT_EQ(rowTimes(*list), (std::vector<std::string> { "UP NEXT AT 2:30PM", "3:00PM" }));
    EXPECT_EQ(list->data().size(), 4u);
    EXPECT_EQ(delegate->heard.front(), "didLoad");

    // A reload in which nothing has started keeps the panel's programme.
    schedule = scheduleXML({ { "16:00", "Late Show", std::string("V16") } });
    // The new schedule holds a single programme at 16:00, later than the server's 14:30, so there
    // is no candidate for on now. The wait ends when data() shrinks from 4 entries to 1, which
    // proves that the reload has arrived before the panel is checked.
    list->updateShowInfo();
    ASSERT_TRUE(loop.runUntil([&] { return list->data().size() == 1; }, std::chrono::seconds(5)));
    EXPECT_EQ(list->currentVideo()->showName(), "Harbour Lights");
    EXPECT_EQ(rowTimes(*list), (std::vector<std::string> { "UP NEXT AT 4:00PM" }));
}

TEST_F(ScheduleListControllerTest, TheScheduleIsAskedInTheServersZoneOrElseTheDevicesOwn)
{
    struct Case {
        std::optional<std::string> geousertime;
        std::string zone;
        int64_t currentDate; // seconds since 1970
    };
    // The first two cases name the same instant, since 21:30 at +0200 and 14:30 at -0500 are both
    // 19:30 UTC, so only the zone sent may differ. The last two fall back on the device for the
    // date and the zone together. The clocks lie 27000 seconds apart, which shows which one was
    // used.
    const Case cases[] = {
        { std::string(kNow), "-0500", 1748979000 },
        { std::string("Tue, 3 Jun 2025 21:30:00 +0200"), "+0200", 1748979000 },
        { std::nullopt, "-0500", 1748952000 }, // the geolocation fails
        { std::string("yesterday at noon"), "-0500", 1748952000 }, // a time that does not parse
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.geousertime.value_or("failure"));
        geousertime = c.geousertime;
        // The device: 3 Jun 2025 12:00 UTC, in Chicago (-0500 in June).
        loop.clock().setWallNow(fnd::WallTime(std::chrono::seconds(1748952000)));
        const size_t before = requestedPaths("/schedule/").size();
        auto list = open();
        ASSERT_TRUE(loop.runUntil([&] { return requestedPaths("/schedule/").size() > before; }, std::chrono::seconds(5)));
        const std::string path = requestedPaths("/schedule/").back();
        // The zone is the last part of the schedule's path, so everything after the final slash is
        // compared.
        EXPECT_EQ(path.substr(path.rfind('/') + 1), c.zone);
        EXPECT_EQ(list->currentTimeZone(), c.zone);
        ASSERT_TRUE(list->currentDate());
        // The cast drops fractions of a second, so a little time passing on the manual clock does
        // not matter.
        EXPECT_EQ(static_cast<int64_t>(list->currentDate()->timeIntervalSince1970()), c.currentDate);
        loop.runFor(0.5);
    }
}

TEST_F(ScheduleListControllerTest, AReloadWithTheSameShowOnNowRefreshesOnlyTheRowsAndEachLoadReportsItsOwnTime)
{
    auto list = open();
    // The test uses open() and not load(), because load() would handle the replies before the
    // clock had moved. Moving it by 300 ms first makes the measured time exactly 300.
    loop.clock().advance(std::chrono::milliseconds(300));
    ASSERT_TRUE(loop.runUntil([&] { return pageViews().size() == 1; }, std::chrono::seconds(5)));
    loop.runFor(0.5);
    auto first = pageViews()[0];
    EXPECT_EQ(first["page_name"], QMTelemetryTracker::pageNameForGenericPage("schedule"));
    EXPECT_EQ(first["site_section_level2"], "crv:schedule"); // the layout "schedule"
    EXPECT_DOUBLE_EQ(first["data_load_time"].get<double>(), 300);
    // The number of "didLoad" calls so far serves as the baseline. The reload below must not add
    // one.
    const auto panelLoads = std::count(delegate->heard.begin(), delegate->heard.end(), "didLoad");

    // Still Harbour Lights: the rows follow the new list, the panel and the page views stay.
    schedule = scheduleXML({ kDay[0], kDay[1], kDay[3] });
    list->updateShowInfo();
    // The name is set as soon as the reload is asked for, before any reply has been handled. It
    // holds the show that was on at that time, for comparison with the one that comes back.
    EXPECT_EQ(list->oldVideoName(), "Harbour Lights");
    ASSERT_TRUE(loop.runUntil([&] { return list->data().size() == 3; }, std::chrono::seconds(5)));
    loop.runFor(0.5);
    EXPECT_EQ(pageViews().size(), 1u);
    EXPECT_EQ(std::count(delegate->heard.begin(), delegate->heard.end(), "didLoad"), panelLoads);
    EXPECT_EQ(rowTimes(*list), (std::vector<std::string> { "UP NEXT AT 3:00PM" }));

    // Another show on now: a full refresh, reported with this load's own 0.5 s.
    geousertime = "Tue, 3 Jun 2025 14:45:00 -0500";
    schedule = scheduleXML(kDay);
    list->updateShowInfo();
    loop.clock().advance(std::chrono::milliseconds(500));
    ASSERT_TRUE(loop.runUntil([&] { return pageViews().size() == 2; }, std::chrono::seconds(5)));
    EXPECT_DOUBLE_EQ(pageViews()[1]["data_load_time"].get<double>(), 500);
    EXPECT_EQ(list->currentVideo()->showName(), "Night Shift");
    EXPECT_EQ(list->dataLoadTime(), 0.5);
}

TEST_F(ScheduleListControllerTest, AFailedLoadIsRecordedAndOfferedForRetryOrCancel)
{
    struct Case {
        int64_t type;
        std::vector<std::string> onCancel;
    };
    // After Cancel the schedule type reports the failure and then asks to be dismissed. The live
    // type reports the failure only.
    for (const Case& c : { Case { CRVNScheduleListTypeSchedule, { "didFail", "dismissal" } }, Case { CRVNScheduleListTypeLive, { "didFail" } } }) {
        SCOPED_TRACE(c.type);
        schedule.reset();
        errors.clear();
        delegate->heard.clear();
        auto list = load(c.type);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0]->appScreen(), CRVNAppScreen::Schedule);
        auto alert = ui::AlertView::visibleAlertView();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->buttonTitleAtIndex(0), "Cancel");
        EXPECT_EQ(alert->buttonTitleAtIndex(1), "Retry");
        EXPECT_TRUE(list->descriptionHeader()->isHidden());

        // Retry: a new load, which now succeeds.
        schedule = scheduleXML(kDay);
        // The count taken here shows that one Retry sends one schedule request, not several.
        const size_t asked = requestedPaths("/schedule/").size();
        ASSERT_TRUE(driver.chooseAlertButton("Retry"));
        ASSERT_TRUE(loop.runUntil([&] { return list->currentVideo() != nullptr; }, std::chrono::seconds(5)));
        EXPECT_EQ(requestedPaths("/schedule/").size(), asked + 1);
        // A failure report caused by choosing Retry would stand first in the list. It may also
        // still be empty, as the wait ends once currentVideo() is set.
        EXPECT_TRUE(delegate->heard.empty() || delegate->heard.front() == "didLoad");

        // Cancel after a second failure.
        schedule.reset();
        // Cleared before the reload, so the comparison below covers everything the delegate hears
        // from the second failure to the end of Cancel. The errors list is not cleared, which is
        // why the wait is for two records.
        delegate->heard.clear();
        list->updateShowInfo();
        ASSERT_TRUE(loop.runUntil([&] { return errors.size() == 2; }, std::chrono::seconds(5)));
        loop.runFor(1.0);
        ASSERT_TRUE(driver.chooseAlertButton("Cancel"));
        loop.runFor(1.0);
        EXPECT_EQ(delegate->heard, c.onCancel);
        // The panel kept what it showed.
        EXPECT_EQ(list->descriptionHeader()->titleLabel()->text(), "Harbour Lights Harbour Lights at 14:00");
    }
}

TEST_F(ScheduleListControllerTest, ThePanelsButtonsFollowTheListTypeAndTheProgramme)
{
    // The partner_api_id ties a programme to the catalogue: "S1" in the schedule finds this show,
    // while "S9" matches nothing.
    auto show = std::make_shared<QMShow>(json { { "partner_api_id", "S1" }, { "name", "Harbour Lights" } });
    store->setMoviesAndShowsArray({ show });
    struct Case {
        const char* name;
        int64_t type;
        std::optional<std::string> onNowVideo;
        std::string showId;
        std::vector<std::string> buttons;
    };
    // For the live type "Watch Now" needs a video and "View Show" a catalogue show, so with
    // neither the whole group is hidden. The schedule type offers "Watch Now" even without a
    // video.
    const Case cases[] = {
        { "live, video, catalogue show", CRVNScheduleListTypeLive, std::string("V14"), "S1", { "Watch Now", "View Show" } },
        { "live, no video, catalogue show", CRVNScheduleListTypeLive, std::nullopt, "S1", { "View Show" } },
        { "live, no video, unknown show", CRVNScheduleListTypeLive, std::nullopt, "S9", {} },
        { "schedule, no video, unknown show", CRVNScheduleListTypeSchedule, std::nullopt, "S9", { "Watch Now" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto day = kDay;
        day[1].videoId = c.onNowVideo;
        day[1].showId = c.showId;
        schedule = scheduleXML(day);
        const size_t before = pageViews().size();
        auto list = open(c.type);
        ASSERT_TRUE(loop.runUntil([&] { return pageViews().size() > before; }, std::chrono::seconds(5)));
        loop.runFor(0.5);
        EXPECT_EQ(list->descriptionBody()->descriptionButtons()->isHidden(), c.buttons.empty());
        if (!c.buttons.empty()) {
            EXPECT_EQ(buttonLabels(*list->descriptionBody()), c.buttons);
        }
        // The panel's header never shows its own play button.
        EXPECT_TRUE(list->descriptionHeader()->watchNowButton()->isHidden());
        delegate->heard.clear();
        // The click handlers are called directly and in every case, also where the buttons are
        // hidden, so this checks the path from the panel to the delegate apart from which buttons
        // can be seen.
        list->descriptionBody()->descriptionButtons()->watchNowButtonClicked();
        list->descriptionBody()->descriptionButtons()->pageButtonClicked();
        EXPECT_EQ(delegate->heard, (std::vector<std::string> { "watch Harbour Lights", "page Harbour Lights" }));
    }
}

TEST_F(ScheduleListControllerTest, TheLockBadgeShowsOnlyForASignedOutViewerAndTheVideoAsked)
{
    struct Case {
        const char* name;
        bool signedIn;
        std::optional<std::string> replyId;
        bool badge;
    };
    const Case cases[] = {
        { "signed out", false, std::nullopt, true },
        { "signed in", true, std::nullopt, false },
        { "reply for another video", false, std::string("V99"), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        signIn(c.signedIn);
        videoReplyId = c.replyId;
        // A signed-in viewer must cause no video request at all, so the requests are counted as
        // well as the badge being checked.
        const size_t asked = requestedPaths("/videos/json/").size();
        auto list = load();
        // The page view that ends load() does not wait for the video reply. The loop goes on here
        // so that the reply is handled and the badge has reached its final alpha.
        loop.runUntilIdle();
        loop.runFor(0.5);
        EXPECT_EQ(requestedPaths("/videos/json/").size() - asked, c.signedIn ? 0u : 1u);
        EXPECT_EQ(!list->descriptionBody()->lockViewHidden(), c.badge);
        EXPECT_EQ(list->descriptionBody()->lockView()->alpha(), c.badge ? 1 : 0);
        if (c.badge) {
            EXPECT_TRUE(list->descriptionBody()->lockView()->locked());
        }
    }
}

TEST_F(ScheduleListControllerTest, RowsExpandOneAtATimeAndCollapsingTheLastScrollsItIntoView)
{
    // The two entries from kDay have started and give no rows. The loop adds 15:00 to 22:00, eight
    // rows, so row 0 is 15:00 and row 7 is 22:00.
    std::vector<Programme> day { kDay[0], kDay[1] };
    for (int hour = 15; hour < 23; ++hour)
        day.push_back({ std::to_string(hour) + ":00", "Show " + std::to_string(hour), "V" + std::to_string(hour) });
    schedule = scheduleXML(day);
    auto list = load();
    auto& table = *list->tableView();
    ASSERT_EQ(table.numberOfRowsInSection(0), 8);
    const auto row = [](int r) { return ui::IndexPath::indexPathForRow(r, 0); };
    const auto cellAt = [&](int r) { return std::static_pointer_cast<CRVNScheduleCell>(table.cellForRowAtIndexPath(row(r))); };
    // At 65 points a row, row 7 would start at 455, well below the table's 300 points, and it gets
    // the fixed estimate. Row 0 has a cell, and the cell's real height is given.
    EXPECT_EQ(*list->tableViewEstimatedHeightForRowAtIndexPath(table, row(7)), 65);
    EXPECT_EQ(*list->tableViewEstimatedHeightForRowAtIndexPath(table, row(0)), cellAt(0)->bounds().height());
    const double collapsed = cellAt(0)->bounds().height();

    // Over the rows, as on the schedule screen, a clear header the panel lies on.
    table.setTableHeaderView(std::make_shared<ui::View>(gfx::Rect { 0, 0, 375, 60 }));
    table.layoutIfNeeded();
    delegate->heard.clear();
    table.userSelectRowAtIndexPath(row(0));
    EXPECT_EQ(list->expandedCellIndexPath(), row(0));
    EXPECT_TRUE(delegate->heard.empty()); // not before the row animations have ended
    loop.runFor(1.0);
    EXPECT_NE(std::find(delegate->heard.begin(), delegate->heard.end(), "didUpdate"), delegate->heard.end());
    ASSERT_TRUE(cellAt(0));
    EXPECT_TRUE(cellAt(0)->expanded());
    EXPECT_GT(cellAt(0)->bounds().height(), collapsed + 60);
    EXPECT_EQ(cellAt(0)->cellDescription()->alpha(), 1);
    EXPECT_EQ(cellAt(0)->separator()->alpha(), 0);
    // The expanded row is wholly in sight: the table stays where it was.
    EXPECT_LE(table.rectForRowAtIndexPath(row(0)).maxY(), table.frame().height());
    EXPECT_EQ(table.contentOffset().y, 0);
    // The header is taken away again so that the rows start at the top for the steps below.
    table.setTableHeaderView(nullptr);
    table.layoutIfNeeded();

    // Another row takes the expansion; the same row again collapses it.
    table.userSelectRowAtIndexPath(row(1));
    loop.runFor(1.0);
    EXPECT_EQ(list->expandedCellIndexPath(), row(1));
    ASSERT_TRUE(cellAt(0));
    EXPECT_FALSE(cellAt(0)->expanded());
    // The height must return to exactly the value measured before the first expansion, so nothing
    // of the description stays behind in the row.
    EXPECT_EQ(cellAt(0)->bounds().height(), collapsed);
    table.userSelectRowAtIndexPath(row(1));
    loop.runFor(1.0);
    EXPECT_FALSE(list->expandedCellIndexPath());

    // Collapsing the last row scrolls it to the top (as far as the table goes).
    table.userSelectRowAtIndexPath(row(7));
    loop.runFor(1.0);
    // The offset is put back to 0 before the row is collapsed, so an offset above 0 afterwards can
    // only come from that step.
    table.setContentOffset({ 0, 0 });
    table.layoutIfNeeded();
    table.userSelectRowAtIndexPath(row(7));
    loop.runFor(1.0);
    EXPECT_FALSE(list->expandedCellIndexPath());
    EXPECT_GT(table.contentOffset().y, 0);
    const gfx::Rect last = table.rectForRowAtIndexPath(row(7));
    // The row's bottom edge may pass the visible bottom by half a point at most, which leaves room
    // for rounding.
    EXPECT_LE(last.maxY(), table.contentOffset().y + table.frame().height() + 0.5);
}

TEST_F(ScheduleListControllerTest, RowButtonsReportTheirProgrammeAndLookupsStayInsideTheList)
{
    auto list = load();
    auto& table = *list->tableView();
    // Row 0 is Night Shift at 14:30, so row 1 is Last Call. The click goes from the cell to the
    // list, which finds the programme by the cell's place in the table and passes it to the
    // delegate.
    auto cell = std::static_pointer_cast<CRVNScheduleCell>(table.cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(1, 0)));
    ASSERT_TRUE(cell);
    delegate->heard.clear();
    cell->didClickOnWatchNowButton();
    cell->didClickOnPageButton();
    EXPECT_EQ(delegate->heard, (std::vector<std::string> { "watch Last Call", "page Last Call" }));

    // A row asked for past the list gets an empty row, and a cell the table does not hold reaches nobody.
    auto past = list->tableViewCellForRowAtIndexPath(table, ui::IndexPath::indexPathForRow(5, 0));
    EXPECT_TRUE(past);
    delegate->heard.clear();
    auto stray = CRVNScheduleCell::create(ui::TableViewCellStyle::Default, CRVNScheduleListController::kCellReuseIdentifier);
    list->didClickOnWatchNowButtonForCell(*stray);
    EXPECT_TRUE(delegate->heard.empty());
}

} // namespace
