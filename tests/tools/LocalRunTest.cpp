// The application as `scripts/run --virtual-time --script ...` runs it: the quillmere program on the
// local services, from its launch through the start-up load to the hand-over to the home screen and
// the first telemetry delivery after it, and links the system opens into it.
#include "LocalRunTestSupport.h"
#include "tools/local_services/HlsStreams.h"
#include "content/CRVNVideoOnDemandResumeData.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/graphics/Image.h"
#include "platform/foundation/PropertyList.h"
#include "platform/ui/ImageView.h"
#include "signin/CRVNAuth.h"
#include "support/TestEnvironment.h"
#include "tracking/QMTelemetryTracker.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using namespace localrun;

// Whether the telemetry service heard a casting video event of this type (started, ended).
bool heardCastingEvent(const LocalRun& run, std::string_view type)
{
    for (const auto& event : run.services->telemetryEvents()) {
        const auto video = event.value("video_event", json::object());
        if (video.value("event_type", "") == type && video.value("initiation_type", "") == "chromecast")
            return true;
    }
    return false;
}

// A run on `device` for a viewer the TV-provider service treats as signed in, whose script ends
// without a failed step.
void runSignedIn(const std::string& name, const std::string& scriptText, LocalRun& run, const std::string& device,
    qmlocal::LocalServicesOptions options = {})
{
    options.tvProviderSignedIn = "Harbourline";
    ASSERT_NO_FATAL_FAILURE(runOnLocalServices(name, scriptText, run, std::move(options), { "--device", device }));
    ASSERT_EQ(run.trace.back().fields.value("status", -1), 0) << run.trace.back().fields.dump();
}

// A signed-in viewer's way to the settings: the home screen, the push prompt declined, the menu.
const std::string kOpenTheSettingsFromTheMenu = "wait-for notification 30 kAuthIsAuthenticatedNotification\n"
                                                "wait-for present 30 CRVNHomeViewController\n"
                                                "wait 5\n"
                                                "alert Not now\n"
                                                "wait 1\n"
                                                "tap home-menu\n"
                                                "wait 2\n"
                                                "tap menuFooterSettings\n"
                                                "wait 2\n";

TEST(LocalRunTest, TheApplicationLaunchesOnTheLocalServicesReachesTheHomeScreenAndDeliversTelemetry)
{
    // A device that allows ad tracking, as scripts/run makes it.
    setenv("QUILLMERE_ADVERTISING_ID", "6D92078A-8246-4BA4-AE5B-76104861E7DC", 1);
    LocalRun run;
    ASSERT_NO_FATAL_FAILURE(runOnLocalServices("run",
        "wait-for notification 30 kAuthLoggedOut\n"
        "wait-for present 30 CRVNHomeViewController\n"
        "wait 10\n",
        run));
    const auto& trace = run.trace;
    const auto& services = run.services;
    const auto content = services->origin(qmlocal::Service::Content);
    const auto videoPlatform = services->origin(qmlocal::Service::VideoPlatform);
    // The launch starts the outside services, then the start-up load and the two geolocation checks
    // (the delegate's and the load's) go to the local services.
    const long launched = findCall(trace, "engagement", "start");
    const long feed = find(trace, "http", content + "/api/feeds/home-featured");
    const long menu = find(trace, "http", content + "/api/app-settings/");
    const long geolocation = find(trace, "http", videoPlatform + "/vp2/ws/utils/2021/geo/video/geolocation");
    ASSERT_GE(launched, 0);
    ASSERT_GE(feed, 0);
    ASSERT_GE(menu, 0);
    ASSERT_GE(geolocation, 0);
    EXPECT_GE(find(trace, "http", videoPlatform + "/vp2/ws/utils/2021/geo/video/geolocation", geolocation + 1), 0);
    EXPECT_LT(launched, feed);
    for (long request : { feed, menu, geolocation })
        EXPECT_EQ(trace[request].fields["status"], 200) << trace[request].fields.dump();
    // The hand-over to the home screen, then one delivery of the queued events within 10 s.
    const long home = find(trace, "present", R"("controller":"CRVNHomeViewController")");
    ASSERT_GT(home, std::max(feed, menu));
    EXPECT_EQ(trace[home].fields["presenter"], "CRVNLoadingViewController");
    const long post = find(trace, "telemetry-post", "", home);
    ASSERT_GE(post, 0);
    EXPECT_EQ(trace[post].fields["delivered"], true);
    EXPECT_LE(trace[post].t - trace[home].t, 10000);
    EXPECT_EQ(trace.back().event, "exit");
    // The sign-in status, asked once the geolocation check answered, is settled by the provider
    // service: the signed requestor is set up, then the check finds nobody signed in. Then the launch is
    // reported to web analytics.
    const long initial = find(trace, "notification", "kAuthInitialState", geolocation);
    const long identified = find(trace, "notification", "kAuthIsIdentified", geolocation);
    const long loggedOut = find(trace, "notification", "kAuthLoggedOut", geolocation);
    ASSERT_GT(initial, geolocation);
    ASSERT_GT(identified, initial);
    ASSERT_GT(loggedOut, identified);
    const long requestor = findCall(trace, "providerAuthentication", "setRequestor");
    const long statusCheck = findCall(trace, "providerAuthentication", "checkAuthentication");
    ASSERT_GT(requestor, initial);
    EXPECT_EQ(trace[requestor].fields["arguments"]["signedRequestorIdGiven"], true) << trace[requestor].fields.dump();
    ASSERT_GT(statusCheck, identified);
    ASSERT_LT(statusCheck, loggedOut);
    const long launchReport = find(trace, "sdk", R"("ch":"crv:launch")");
    ASSERT_GT(launchReport, loggedOut);
    EXPECT_NE(trace[launchReport].fields.dump().find(R"("authenticated_user_flag":"false")"), std::string::npos);

    // What the telemetry service received: the launch, then the session the geolocation reply opened.
    std::vector<std::string> names;
    for (const auto& event : services->telemetryEvents()) {
        for (const auto& [wrapper, inner] : event.items()) {
            if (inner.is_object() && inner.contains("event_type"))
                names.push_back(inner["event_type"].get<std::string>());
        }
    }
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names[0], "app_launched");
    EXPECT_EQ(names[1], "app_foreground");
    const auto sessionStarted = std::find(names.begin(), names.end(), "session_started");
    ASSERT_NE(sessionStarted, names.end());
    EXPECT_EQ(std::count(names.begin(), names.end(), "session_started"), 1);

    // The launch refreshed the reduced-ads state; the access key shows nowhere in the trace.
    const long targeting = find(trace, "http", services->origin(qmlocal::Service::Overlay) + "/targeting/6D92078A-8246-4BA4-AE5B-76104861E7DC?key=REDACTED");
    ASSERT_GE(targeting, 0);
    EXPECT_EQ(trace[targeting].fields["status"], 200);
    for (const auto& line : trace)
        EXPECT_EQ(line.fields.dump().find(services->overlayAccessKey()), std::string::npos) << line.fields.dump();
}

namespace {

// The screens presented and dismissed and the alerts shown, in the trace's order.
std::vector<std::string> screenChanges(const std::vector<TraceLine>& trace)
{
    std::vector<std::string> screens;
    for (const auto& line : trace) {
        if (line.event == "present" || line.event == "dismiss")
            screens.push_back(line.event + " " + line.fields.value("controller", "") + " on " + line.fields.value("presenter", ""));
        if (line.event == "alert")
            screens.push_back("alert " + line.fields.value("title", ""));
    }
    return screens;
}

} // namespace

// Links the system opens: one during launch waits for the home screen; a custom-scheme show, movie
// and live link each reach their screen over what was there; a host that differs in case is
// refused; content the server does not have ends in the failure alert.
TEST(LocalRunTest, LinksOpenedThroughTheSystemReachTheirScreens)
{
    LocalRun run;
    ASSERT_NO_FATAL_FAILURE(runOnLocalServices("links",
        "open-url rivozodorovud://show/QMS100\n"
        "wait-for present 30 CRVNShowViewController\n"
        "open-url rivozodorovud://Show/QMS100\n"
        "open-url rivozodorovud://movie/QZVT5002\n"
        "wait-for present 10 CRVNVideoOnDemandPlayerViewController\n"
        "wait 2\n"
        "open-url rivozodorovud://live\n"
        "wait-for present 10 CRVNLivePlayerViewController\n"
        "wait 2\n"
        "open-url rivozodorovud://movie/nothing-here\n"
        "wait-for alert 10 \"Unable to deep link\"\n"
        "alert OK\n",
        run));
    const auto screens = screenChanges(run.trace);
    EXPECT_EQ(screens, (std::vector<std::string> {
                           "present CRVNHomeViewController on CRVNLoadingViewController",
                           "present CRVNShowViewController on CRVNHomeViewController",
                           // The movie: its landing page under the player, in place of the show page.
                           "dismiss CRVNShowViewController on CRVNHomeViewController",
                           "present CRVNShowViewController on CRVNHomeViewController",
                           "present CRVNVideoOnDemandPlayerViewController on CRVNShowViewController",
                           // Live: everything unwinds to the home screen first.
                           "dismiss CRVNVideoOnDemandPlayerViewController on CRVNShowViewController",
                           "dismiss CRVNShowViewController on CRVNHomeViewController",
                           "present CRVNLivePlayerViewController on CRVNHomeViewController",
                           // The live stream is locked: a viewer who is not signed in is asked to.
                           "present CRVNLoginViewController on CRVNLivePlayerViewController",
                           "alert Unable to deep link",
                       }));
    const auto content = run.services->origin(qmlocal::Service::Content);
    EXPECT_GE(find(run.trace, "http", content + "/api/movies/QZVT5002"), 0);
    EXPECT_GE(find(run.trace, "http", content + "/api/movies/nothing-here"), 0);
}

// A link that the viewer follows after more than 600 s away (a notification tapped after lunch)
// comes with the screen reset that the return brings: it is followed once the reset's new home screen
// is up, on phone and tablet, with no failure alert, and the guard is free again for the next link.
TEST(LocalRunTest, ALinkThatBringsTheApplicationBackAfterALongAbsenceOpensItsShowAfterTheReset)
{
    const std::string script = "wait-for present 30 CRVNHomeViewController\n"
                               "wait 5\n"
                               "alert Not now\n"
                               "lifecycle background\n"
                               "wait 601\n"
                               "open-url rivozodorovud://show/QMS100\n"
                               "lifecycle foreground\n"
                               "lifecycle active\n"
                               "wait 40\n"
                               "open-url rivozodorovud://show/QMS200\n"
                               "wait 5\n";
    for (const std::string device : { "phone", "tablet" }) {
        SCOPED_TRACE(device);
        LocalRun run;
        ASSERT_NO_FATAL_FAILURE(runOnLocalServices("link-after-absence-" + device, script, run, {}, { "--device", device }));
        const auto screens = screenChanges(run.trace);
        EXPECT_EQ(screens, (std::vector<std::string> {
                               "present CRVNHomeViewController on CRVNLoadingViewController",
                               "alert Want notifications about your favorite Quillmere shows?",
                               // The reset: the screens go, and a new launch screen shows a new home screen.
                               "dismiss CRVNHomeViewController on CRVNLoadingViewController",
                               "present CRVNHomeViewController on CRVNLoadingViewController",
                               // The link's show page over it.
                               "present CRVNShowViewController on CRVNHomeViewController",
                               // The next link is taken: the guard was freed.
                               "dismiss CRVNShowViewController on CRVNHomeViewController",
                               "present CRVNShowViewController on CRVNHomeViewController",
                           }));
        // The show page asks for the linked show's content.
        const auto content = run.services->origin(qmlocal::Service::Content);
        EXPECT_GT(find(run.trace, "http", content + "/api/shows/lantern-bay", static_cast<size_t>(std::max(0L, find(run.trace, "present", "CRVNShowViewController")))), 0);
    }
}

// A show page opened by a link asks for the show's full content only 0.7 s after it is presented,
// settles on its tabs and reports its page view; a show without extras keeps two tabs.
TEST(LocalRunTest, TheShowPageLoadsItsContentAfterTheDelaySettlesItsTabsAndReportsItsPageView)
{
    LocalRun run;
    ASSERT_NO_FATAL_FAILURE(runOnLocalServices("show-page",
        "open-url rivozodorovud://show/QMS100\n"
        "wait 2\n"
        "dump lantern\n"
        "wait 11\n"
        "open-url rivozodorovud://show/QMS200\n"
        "wait 2\n"
        "dump copper\n",
        run));
    const long present = find(run.trace, "present", "CRVNShowViewController");
    ASSERT_GE(present, 0);
    const auto content = run.services->origin(qmlocal::Service::Content);
    const long request = find(run.trace, "http", content + "/api/shows/lantern-bay", present);
    ASSERT_GT(request, present);
    const auto sent = run.trace[request].t - run.trace[request].fields.value("duration", int64_t(0));
    // The page is built as its presentation begins; the trace's `present` comes when the page's own
    // entrance over the home screen (0.35 s on a phone) has ended, so the request goes 0.35 s after it.
    EXPECT_GE(sent - run.trace[present].t, 340);
    EXPECT_LT(sent - run.trace[present].t, 1000);

    auto dumped = [](const std::string& name) {
        std::ifstream in(qmtest::dataDirectory() / "show-page" / "shots" / (name + ".json"));
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const auto lantern = dumped("lantern");
    for (const char* title : { "\"LATEST\"", "\"EPISODES\"", "\"EXTRAS\"" })
        EXPECT_NE(lantern.find(title), std::string::npos) << title;
    const auto copper = dumped("copper");
    EXPECT_NE(copper.find("\"EPISODES\""), std::string::npos);
    EXPECT_EQ(copper.find("\"EXTRAS\""), std::string::npos);

    std::vector<json> pageViews;
    for (const auto& event : run.services->telemetryEvents()) {
        for (const auto& [wrapper, inner] : event.items()) {
            if (inner.is_object() && inner.value("page_name", "") == "crv:show:lantern-bay")
                pageViews.push_back(inner);
        }
    }
    ASSERT_EQ(pageViews.size(), 1u);
    EXPECT_EQ(pageViews[0].value("show_id", ""), "QMS100");
    EXPECT_EQ(pageViews[0].value("site_section_level4", ""), "crv:show:lantern-bay:latest");
    EXPECT_TRUE(pageViews[0].contains("data_load_time"));
}

// The viewer turns the device: on a phone the player screen stays upright while the rotation holder
// allows portrait only; a tablet stays in landscape.
TEST(LocalRunTest, TurningTheDeviceFollowsTheRotationHolderOnPhonesAndStaysLandscapeOnTablets)
{
    LocalRun phone;
    ASSERT_NO_FATAL_FAILURE(runOnLocalServices("turn-phone",
        "open-url rivozodorovud://show/QMS100/video/QZVT1001\n"
        "wait-for present 30 CRVNVideoOnDemandPlayerViewController\n"
        "orientation landscape-left\n",
        phone));
    long turned = find(phone.trace, "orientation", "");
    ASSERT_GE(turned, 0);
    EXPECT_GT(turned, find(phone.trace, "present", "CRVNVideoOnDemandPlayerViewController"));
    EXPECT_EQ(phone.trace[turned].fields["device"], "landscape-left");
    // While the video loads the on-demand player allows any orientation: the interface follows.
    EXPECT_EQ(phone.trace[turned].fields["interface"], "landscape-right");

    LocalRun tablet;
    ASSERT_NO_FATAL_FAILURE(runOnLocalServices("turn-tablet",
        "wait-for present 30 CRVNHomeViewController\n"
        "orientation portrait\n"
        "snapshot turned\n",
        tablet, {}, { "--device", "tablet" }));
    turned = find(tablet.trace, "orientation", "");
    ASSERT_GE(turned, 0);
    EXPECT_EQ(tablet.trace[turned].fields["device"], "portrait");
    EXPECT_EQ(tablet.trace[turned].fields["interface"], "landscape-right");
    long shot = find(tablet.trace, "snapshot", "turned");
    ASSERT_GE(shot, 0);
    EXPECT_EQ(tablet.trace[shot].fields["width"], 2048); // still 1024 x 768 points, landscape
}

// The on-demand player over a cellular network while cellular streaming is off (Wi-Fi only): the
// viewer is asked first; "Yes" opens the preferences (on a tablet in the side panel), and choosing a
// cellular quality and going back starts the video without a second question; "No" leaves the
// player. The screen reports the video's start to telemetry either way.
struct WifiOnlyRun {
    const char* device;
    const char* answer;
};

void runWifiOnly(const std::string& name, const WifiOnlyRun& how, LocalRun& run)
{
    const auto preferences = qmtest::dataDirectory() / name / "data" / "Preferences";
    std::filesystem::create_directories(preferences);
    std::ofstream(preferences / "standard.json")
        << R"({"format": "QuillmereUserDefaults", "version": 1, "values": {"PREFERENCE_QUALITY_STREAM_CELLULAR": 4}})";
    std::string script = "network cellular\n"
                         "open-url rivozodorovud://show/QMS300/video/QZVT3001\n"
                         "wait-for alert 30 \"Wi-Fi only\"\n"
                         "snapshot prompt\n"
                         "alert "
        + std::string(how.answer) + "\nwait 2\n";
    if (std::string_view(how.answer) == "Yes")
        script += "snapshot preferences\n"
                  "dump preferences\n"
                  "tap cellular-switch\n"
                  "tap cellular-medium\n"
                  "tap preferences-back\n"
                  "wait 2\n"
                  "dump after\n";
    script += "wait 12\n"; // the next telemetry delivery
    ASSERT_NO_FATAL_FAILURE(runOnLocalServices(name, script, run, {}, { "--device", how.device }));
}

// The left edge of the first view of `className` in a dump of the run `name`; nothing if none.
std::optional<double> dumpedLeft(const std::string& name, const std::string& dump, const std::string& className)
{
    std::ifstream in(qmtest::dataDirectory() / name / "shots" / (dump + ".json"));
    const auto tree = json::parse(in, nullptr, false);
    std::vector<const json*> stack { &tree };
    while (!stack.empty()) {
        const json& view = *stack.back();
        stack.pop_back();
        if (!view.is_object())
            continue;
        if (view.value("class", "") == className)
            return view["frame"][0].get<double>();
        if (view.contains("subviews"))
            for (const auto& child : view["subviews"])
                stack.push_back(&child);
    }
    return std::nullopt;
}

TEST(LocalRunTest, OverACellularNetworkWithWifiOnlyStreamingThePlayerAsksFirst)
{
    for (const WifiOnlyRun how : { WifiOnlyRun { "phone", "Yes" }, WifiOnlyRun { "tablet", "Yes" }, WifiOnlyRun { "phone", "No" } }) {
        const std::string name = std::string("wifi-") + how.device + "-" + how.answer;
        SCOPED_TRACE(name);
        LocalRun run;
        ASSERT_NO_FATAL_FAILURE(runWifiOnly(name, how, run));
        const auto& trace = run.trace;
        const long player = find(trace, "present", R"("controller":"CRVNVideoOnDemandPlayerViewController")");
        ASSERT_GE(player, 0);
        long alerts = 0;
        for (const auto& line : trace)
            alerts += line.event == "alert";
        EXPECT_EQ(alerts, 1) << "asked once";
        const long asked = find(trace, "alert", "Wi-Fi only");
        const long answered = find(trace, "alert-dismissed", how.answer);
        ASSERT_GE(asked, 0);
        ASSERT_GT(answered, asked);
        const long left = find(trace, "dismiss", R"("controller":"CRVNVideoOnDemandPlayerViewController")");
        const long playing = find(trace, "http", "/geo/video/geolocation", answered);
        if (std::string_view(how.answer) == "No") {
            EXPECT_GE(left, asked);
            EXPECT_EQ(playing, -1);
        } else {
            EXPECT_EQ(left, -1);
            EXPECT_GT(playing, answered) << "the video starts once the preferences close";
            const long shown = find(trace, "present", R"("controller":"NavigationController")");
            const long closed = find(trace, "dismiss", R"("controller":"NavigationController")");
            if (std::string_view(how.device) == "phone") {
                EXPECT_GT(shown, asked);
                EXPECT_GT(closed, shown);
                EXPECT_LT(closed, playing);
            } else {
                // In the side panel, which slides in over the player and out again.
                EXPECT_EQ(shown, -1);
                EXPECT_EQ(dumpedLeft(name, "preferences", "CRVNMenuView"), 0.0);
                EXPECT_LT(dumpedLeft(name, "after", "CRVNMenuView").value_or(0), 0);
            }
        }

        bool reported = false;
        for (const auto& event : run.services->telemetryEvents()) {
            const auto video = event.value("video_event", json::object());
            reported = reported || (video.value("event_type", "") == "intiate" && video.value("video_id", "") == "QZVT3001");
        }
        EXPECT_TRUE(reported);
    }
}

// The first view of a dump (depth first) whose accessibility identifier or else class is `name`.
const json* findDumped(const json& view, const std::string& name)
{
    if (view.value("accessibilityIdentifier", "") == name || view.value("class", "") == name)
        return &view;
    const auto subviews = view.find("subviews");
    if (subviews == view.end() || !subviews->is_array())
        return nullptr;
    for (const auto& child : *subviews) {
        if (const auto* found = findDumped(child, name))
            return found;
    }
    return nullptr;
}

// The last view of that identifier or class in the dump: in the screen presented last, over the
// home screen, which has views of the same classes.
const json* findLastDumped(const json& view, const std::string& name)
{
    const auto subviews = view.find("subviews");
    if (subviews != view.end() && subviews->is_array()) {
        for (auto child = subviews->rbegin(); child != subviews->rend(); ++child) {
            if (const auto* found = findLastDumped(*child, name))
                return found;
        }
    }
    if (view.value("accessibilityIdentifier", "") == name || view.value("class", "") == name)
        return &view;
    return nullptr;
}

// On a tablet the show page lays out its two columns, and its burger button opens the side menu,
// whose footer follows the viewer's sign-in: signed out it offers to sign in, which starts a sign-in
// with the provider service (from "settings", as the menu is open); signed in it shows "SIGN OUT".
TEST(LocalRunTest, TheTabletShowPagesMenuOpensAndItsFooterFollowsTheSignIn)
{
    const std::string script = "open-url rivozodorovud://show/QMS100\n"
                               "wait 3\n"
                               "snapshot show-tablet\n"
                               "tap show-menu-button\n"
                               "wait 1\n"
                               "snapshot show-tablet-menu\n"
                               "dump menu\n";
    auto dumped = [](const std::string& run) {
        std::ifstream in(qmtest::dataDirectory() / run / "shots" / "menu.json");
        return json::parse(in, nullptr, false);
    };
    auto frame = [](const json& root, const std::string& name) {
        const auto* view = findLastDumped(root, name);
        return view ? view->value("frame", json()) : json();
    };
    auto shown = [](const json& root, const std::string& name) {
        const auto* view = findLastDumped(root, name);
        return view && !view->value("hidden", false);
    };

    LocalRun signedOut;
    ASSERT_NO_FATAL_FAILURE(runOnLocalServices("show-tablet", script + "tap menuFooterSignIn\nwait 2\n", signedOut, {}, { "--device", "tablet" }));
    const auto page = dumped("show-tablet");
    EXPECT_EQ(frame(page, "show-table"), json::parse("[649, 60, 375, 708]"));
    EXPECT_EQ(frame(page, "CRVNShowTabView"), json::parse("[649, 0, 375, 60]"));
    EXPECT_EQ(frame(page, "CRVNShowBrushView"), json::parse("[0, 643, 649, 125]"));
    EXPECT_EQ(frame(page, "CRVNMenuView"), json::parse("[0, 0, 348, 768]")); // open
    ASSERT_TRUE(findLastDumped(page, "menuBackFade"));
    EXPECT_EQ(findLastDumped(page, "menuBackFade")->value("alpha", 0.0), 0.7);
    EXPECT_TRUE(shown(page, "menuFooterSignIn"));
    const long menuShot = find(signedOut.trace, "snapshot", "show-tablet-menu");
    const long started = findCall(signedOut.trace, "providerAuthentication", "startAuthentication");
    ASSERT_GE(menuShot, 0);
    EXPECT_GT(started, menuShot);
    EXPECT_GT(find(signedOut.trace, "sdk", "\"Trigger Type\":\"settings\"", static_cast<size_t>(menuShot)), menuShot);

    LocalRun signedIn;
    qmlocal::LocalServicesOptions options;
    options.tvProviderSignedIn = "Harbourline";
    ASSERT_NO_FATAL_FAILURE(runOnLocalServices("show-tablet-signed-in", script, signedIn, options, { "--device", "tablet" }));
    const auto menu = dumped("show-tablet-signed-in");
    EXPECT_TRUE(shown(menu, "menuFooterSignOut"));
    EXPECT_FALSE(shown(menu, "menuFooterSignIn"));
    EXPECT_GE(findCall(signedIn.trace, "providerAuthentication", "getSelectedProvider"), 0);
}

// On a phone the show page opens with its back button; dragging the list up by 260 points (on a
// card: the sponsor strip over the list's middle takes its own touches) pushes the hero up with it
// and brings the title bar down to the top of the screen. The sponsor strip's ad waits for the
// show's content, and the strip opens with it.
TEST(LocalRunTest, ThePhoneShowPageScrollsItsHeroAwayUnderTheTitleBar)
{
    LocalRun run;
    ASSERT_NO_FATAL_FAILURE(runOnLocalServices("show-phone-scroll",
        "open-url rivozodorovud://show/QMS100\n"
        "wait 3\n"
        "snapshot show\n"
        "pan \"THE KEEPER'S LEDGER\" 0 -260 0.5\n"
        "snapshot show-scrolled\n"
        "dump show-scrolled\n",
        run));
    std::ifstream in(qmtest::dataDirectory() / "show-phone-scroll" / "shots" / "show-scrolled.json");
    const json page = json::parse(in, nullptr, false);
    const auto* bar = findLastDumped(page, "CRVNShowNavigationBar");
    const auto* back = findLastDumped(page, "show-close");
    const auto* hero = findLastDumped(page, "CRVNShowHeroView");
    const auto* strip = findLastDumped(page, "CRVNShowSponsorView");
    ASSERT_TRUE(bar && back && hero && strip);
    EXPECT_EQ(bar->value("frame", json()), json::parse("[0, 0, 375, 65]"));
    EXPECT_FALSE(bar->value("hidden", false));
    EXPECT_FALSE(back->value("hidden", false));
    EXPECT_LE(hero->value("frame", json()).at(1).get<double>(), -175);
    EXPECT_EQ(strip->value("frame", json()).at(3).get<double>(), 15 + 28 + 8); // open

    const long present = find(run.trace, "present", "CRVNShowViewController");
    ASSERT_GE(present, 0);
    const long content = find(run.trace, "http", "/api/shows/lantern-bay", static_cast<size_t>(present));
    const long adRequest = findCall(run.trace, "adDecisioning", "submitRequest");
    ASSERT_GT(content, present);
    EXPECT_GT(adRequest, content);
}

} // namespace

// With the local TV-provider service signing every device in, the launch finds the viewer signed
// in; the trace shows the provider calls but never the signature, a token or the keystore's path.
TEST(LocalRunTest, AViewerSignedInAtTheTVProviderIsFoundSignedInAtLaunch)
{
    LocalRun run;
    qmlocal::LocalServicesOptions options;
    options.tvProviderSignedIn = "Harbourline";
    ASSERT_NO_FATAL_FAILURE(runOnLocalServices("signed-in", "wait-for notification 30 kAuthIsAuthenticatedNotification\nwait 2\n", run, options));
    const auto& trace = run.trace;
    const long requestor = findCall(trace, "providerAuthentication", "setRequestor");
    const long check = findCall(trace, "providerAuthentication", "checkAuthentication");
    const long metadata = findCall(trace, "providerAuthentication", "getMetadata");
    const long signedIn = find(trace, "notification", "kAuthIsAuthenticatedNotification");
    ASSERT_GE(requestor, 0);
    EXPECT_EQ(trace[requestor].fields["arguments"]["signedRequestorIdGiven"], true);
    EXPECT_GT(check, requestor);
    EXPECT_GT(signedIn, check);
    EXPECT_GE(metadata, 0);
    EXPECT_GE(findCall(trace, "subscriptions", "registerSubscription"), 0);
    EXPECT_GE(find(trace, "http", "/tvprovider/metadata"), 0);

    std::ifstream file(qmtest::dataDirectory() / "signed-in" / "trace.jsonl");
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto signature = CRVNAuth::signRequestorId(trace[requestor].fields["arguments"].value("requestorId", ""),
        { run.services->requestorKeystore(), "" });
    ASSERT_TRUE(signature);
    for (const std::string& secret : { *signature, std::string("requestor.p12"), std::string("local-token-"), std::string("signed_requestor_id") })
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}

// A free episode plays on the video platform's stream at the variant the network allows: it starts
// on the first variant the master lists (the lowest; nothing was measured before it loaded), and on
// Wi-Fi steps up to the highest within the quality's peak once the network has shown it carries it;
// the live stream plays for a viewer signed in at the TV-provider service; the trace never shows a
// playback session key or a provider token.
TEST(LocalRunTest, VideosPlayAtTheNetworksQualityWithoutTheirKeysInTheTrace)
{
    const struct {
        std::string name, network, device;
        int64_t highest;
    } cases[] = {
        { "play-wifi", "wifi", "phone", 2500000 },
        { "play-cellular", "cellular", "tablet", 800000 },
    };
    // The highest variant read after the request.
    auto highest = [](const LocalRun& run, std::string_view request) {
        int64_t top = 0;
        for (size_t i = static_cast<size_t>(std::max(0L, find(run.trace, "http", request))); i < run.trace.size(); ++i) {
            if (run.trace[i].event == "player")
                top = std::max(top, run.trace[i].fields.value("variant", int64_t(0)));
        }
        return top;
    };
    // The stream's play, after its request (the home screen's hero clips play before it, and an
    // on-demand video's ad clips, of one variant without a bandwidth, between the two).
    auto playing = [](const LocalRun& run, std::string_view request) {
        const long asked = find(run.trace, "http", request);
        for (size_t i = asked < 0 ? run.trace.size() : static_cast<size_t>(asked); i < run.trace.size(); ++i) {
            const auto& line = run.trace[i];
            if (line.event == "player" && line.fields.value("what", "") == "play" && line.fields.value("variant", 0) > 0)
                return line.fields;
        }
        return nlohmann::json();
    };
    auto traceText = [](const std::string& name) {
        std::ifstream file(qmtest::dataDirectory() / name / "trace.jsonl");
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LocalRun run;
        ASSERT_NO_FATAL_FAILURE(runOnLocalServices(c.name,
            "network " + c.network + "\n"
            "open-url rivozodorovud://show/QMS100/video/QZVT1001\n"
            "wait-for http 30 /entitlement/2020/authorize\n"
            "wait-for player 30 play\n"
            "wait 60\n" // the pre-roll break, then half a minute of the content
            "snapshot playing\n",
            run, {}, { "--device", c.device }));
        const auto play = playing(run, "/entitlement/2020/authorize");
        ASSERT_TRUE(play.is_object());
        EXPECT_EQ(play["variant"], 800000);
        EXPECT_EQ(highest(run, "/entitlement/2020/authorize"), c.highest);
        EXPECT_GE(find(run.trace, "snapshot", "playing"), 0);
        EXPECT_EQ(traceText(c.name).find("qmsession-"), std::string::npos);
    }

    LocalRun live;
    qmlocal::LocalServicesOptions options;
    options.tvProviderSignedIn = "Harbourline";
    ASSERT_NO_FATAL_FAILURE(runOnLocalServices("play-live",
        "wait-for notification 30 kAuthIsAuthenticatedNotification\n"
        "open-url rivozodorovud://live\n"
        "wait-for http 30 /entitlement/2020/playmanifest\n"
        "wait-for player 30 play\n",
        live, options));
    ASSERT_TRUE(playing(live, "/entitlement/2020/playmanifest").is_object());
    const std::string text = traceText("play-live");
    for (const std::string& secret : { std::string("qmsession-"), std::string("local-token-") })
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}

// A playback session key of 200,000 characters (the authorize grant's, then the live play URL's
// query): the stream server refuses URLs that long, and the player's error goes through the
// tracking bus to the performance monitor and the trace without the key, and without ending the
// application.
TEST(LocalRunTest, APlayerErrorOverAVeryLongSessionKeyIsTracedRedacted)
{
    auto traceText = [](const std::string& name) {
        std::ifstream file(qmtest::dataDirectory() / name / "trace.jsonl");
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    };
    const struct {
        std::string name, script;
        bool signedIn;
    } cases[] = {
        { "long-session-on-demand", "open-url rivozodorovud://show/QMS100/video/QZVT1001\n"
                                    "wait-for http 30 /entitlement/2020/authorize\n"
                                    "wait 40\n",
            false },
        { "long-session-live", "wait-for notification 30 kAuthIsAuthenticatedNotification\n"
                               "open-url rivozodorovud://live\n"
                               "wait-for http 30 /entitlement/2020/playmanifest\n"
                               "wait 40\n",
            true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LocalRun run;
        qmlocal::LocalServicesOptions options;
        options.sessionKeyLength = 200000;
        if (c.signedIn)
            options.tvProviderSignedIn = "Harbourline";
        ASSERT_NO_FATAL_FAILURE(runOnLocalServices(c.name, c.script, run, options));
        EXPECT_EQ(run.trace.back().fields.value("status", -1), 0) << run.trace.back().fields.dump();
        // The player's error reached the performance monitor, its stream URL's query redacted.
        const long error = find(run.trace, "sdk", ".m3u8?REDACTED");
        ASSERT_GE(error, 0);
        EXPECT_EQ(run.trace[static_cast<size_t>(error)].fields.value("service", ""), "performanceMonitoring");
        EXPECT_EQ(traceText(c.name).find("qmsession-"), std::string::npos);
    }
}

// The player's caption button turns the stream's closed captions on over the picture, on a phone
// and a tablet: the content's pop-on caption (its segment's number and time) shows in a black box
// near the bottom of the picture once the button is on, and neither before nor once it is tapped
// off again; the telemetry service hears the captions' video events.
TEST(LocalRunTest, ThePlayersCaptionButtonShowsTheStreamsCaptions)
{
    const std::string script = "open-url rivozodorovud://show/QMS100/video/QZVT1001\n"
                               "wait-for player 30 play\n"
                               "wait 33\n" // the pre-roll break, then the content
                               "snapshot captions-off\n"
                               "tap player-view\n"
                               "wait 1\n"
                               "tap player-closed-caption\n"
                               "wait 6\n"
                               "snapshot captions-on\n"
                               "tap player-view\n"
                               "wait 1\n"
                               "tap player-closed-caption\n"
                               "wait 6\n"
                               "snapshot captions-off-again\n"
                               "wait 12\n"; // the next telemetry delivery
    for (const std::string device : { "phone", "tablet" }) {
        SCOPED_TRACE(device);
        const std::string name = "captions-" + device;
        LocalRun run;
        ASSERT_NO_FATAL_FAILURE(runOnLocalServices(name, script, run, {}, { "--device", device }));
        ASSERT_EQ(run.trace.back().fields.value("status", -1), 0) << run.trace.back().fields.dump();
        EXPECT_GT(find(run.trace, "snapshot", "captions-on"), find(run.trace, "snapshot", "captions-off"));
        std::vector<std::string> captionEvents;
        for (const auto& event : run.services->telemetryEvents()) {
            const std::string type = event.value("video_event", json::object()).value("event_type", "");
            if (type == "cc_on" || type == "cc_off")
                captionEvents.push_back(type);
        }
        EXPECT_EQ(captionEvents, (std::vector<std::string> { "cc_on", "cc_off" }));

        // The player fills the screen (the phone turned to landscape): the 16:9 picture across its
        // width. The caption's box lies in the bottom row of the caption grid (the middle 80% of
        // the picture), from the grid's left edge, over the test pattern's dark grey band.
        const gfx::Size screen = device == "phone" ? gfx::Size { 667, 375 } : gfx::Size { 1024, 768 };
        const double pictureHeight = screen.width * 9 / 16;
        const double pictureTop = (screen.height - pictureHeight) / 2;
        auto blackShare = [&](const std::string& shot) {
            auto image = gfx::Image::imageWithContentsOfFile(qmtest::dataDirectory() / name / "shots" / (shot + ".png"));
            EXPECT_TRUE(image.ok()) << shot;
            if (!image.ok())
                return -1.0;
            const double scale = image.value()->pixelWidth() / screen.width;
            int black = 0, all = 0;
            for (double y = pictureTop + pictureHeight * 0.855; y < pictureTop + pictureHeight * 0.89; y += 0.5) {
                for (double x = screen.width * 0.105; x < screen.width * 0.3; x += 0.5, ++all)
                    black += image.value()->pixelAt(static_cast<int>(x * scale), static_cast<int>(y * scale)) == gfx::Color::black();
            }
            return double(black) / all;
        };
        EXPECT_LT(blackShare("captions-off"), 0.01);
        EXPECT_GT(blackShare("captions-on"), 0.4);
        EXPECT_LT(blackShare("captions-off-again"), 0.01);
    }
}

// The on-demand player's scrub bar, on phone and tablet, marks the episode's mid-roll breaks (every
// 600 s of its 43 minutes) with white dots along its middle, and nothing white between them.
TEST(LocalRunTest, TheScrubBarMarksTheEpisodesMidRollBreaks)
{
    const std::string script = "open-url rivozodorovud://show/QMS100/video/QZVT1001\n"
                               "wait-for player 30 play\n"
                               "wait 33\n" // the pre-roll break, then the content
                               "tap player-view\n"
                               "wait 1\n"
                               "snapshot scrub\n";
    for (const std::string device : { "phone", "tablet" }) {
        SCOPED_TRACE(device);
        const std::string name = "scrub-marks-" + device;
        LocalRun run;
        ASSERT_NO_FATAL_FAILURE(runOnLocalServices(name, script, run, {}, { "--device", device }));
        ASSERT_EQ(run.trace.back().fields.value("status", -1), 0) << run.trace.back().fields.dump();

        // The bar, 12 pt high, runs along the bottom of the full-screen player.
        const gfx::Size screen = device == "phone" ? gfx::Size { 667, 375 } : gfx::Size { 1024, 768 };
        auto image = gfx::Image::imageWithContentsOfFile(qmtest::dataDirectory() / name / "shots" / "scrub.png");
        ASSERT_TRUE(image.ok());
        const double scale = image.value()->pixelWidth() / screen.width;
        auto white = [&](double seconds) {
            const auto pixel = image.value()->pixelAt(static_cast<int>(screen.width * seconds / 2580 * scale), static_cast<int>((screen.height - 6) * scale));
            return pixel.red > 0.9 && pixel.green > 0.9 && pixel.blue > 0.9;
        };
        for (double mark : { 600, 1200, 1800, 2400 })
            EXPECT_TRUE(white(mark)) << mark;
        for (double between : { 300, 900, 1500, 2100 })
            EXPECT_FALSE(white(between)) << between;
    }
}

// The 90 s episode plays to its end on phone and tablet: near the end the video shrinks beside the
// end slate, whose header names what was just watched and whose rows offer more of the show and the
// featured shows, the first counting down to the next episode; the telemetry service holds the
// video's start, its loaded player, its full screen and the end card's display.
TEST(LocalRunTest, AShortEpisodePlayedToItsEndOpensTheEndSlateWithItsRowsAndCountdown)
{
    const std::string script = "open-url rivozodorovud://show/QMS300/video/QZVT3011\n"
                               "wait-for sdk 300 \"End slate\"\n"
                               "dump slate\n"
                               "snapshot slate\n"
                               "wait 12\n";
    for (const std::string device : { "phone", "tablet" }) {
        SCOPED_TRACE(device);
        const std::string name = "endslate-" + device;
        LocalRun run;
        ASSERT_NO_FATAL_FAILURE(runOnLocalServices(name, script, run, {}, { "--device", device }));
        const long slate = find(run.trace, "sdk", "End slate");
        ASSERT_GE(slate, 0);
        EXPECT_GT(slate, find(run.trace, "player", "\"play\""));
        EXPECT_GT(find(run.trace, "snapshot", "slate"), slate);
        // The rows come from the show's full content, asked of the content server once the video
        // information answered (before the show page under the player asks for it too).
        const long information = find(run.trace, "http", "/QZVT3011/-1/-1");
        const long rows = find(run.trace, "http", run.services->origin(qmlocal::Service::Content) + "/api/shows/the-salt-road\"", information);
        ASSERT_GT(information, 0);
        ASSERT_GT(rows, information);
        EXPECT_EQ(run.trace[rows].fields["status"], 200);
        EXPECT_LT(rows, find(run.trace, "present", R"("controller":"CRVNVideoOnDemandPlayerViewController")"));

        std::ifstream in(qmtest::dataDirectory() / name / "shots" / "slate.json");
        const std::string dumped((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The first row counts down from 5 s to the next episode; the featured row follows.
        for (const char* text : { "\"JUST WATCHED\"", "\"THE SALT ROAD\"", "\"S2 E1 Brine at the Harbour\"", "\"UP NEXT\"", "\"IN 5S\"",
                 "\"THE INLAND OVENS\"", "\"S2 E2\"", "\"FEATURED\"" })
            EXPECT_NE(dumped.find(text), std::string::npos) << text;
        // Both rows' cards show whole above the screen's bottom edge, the featured row's too.
        const auto tree = json::parse(dumped, nullptr, false);
        const double bottom = tree["frame"][3];
        size_t cards = 0;
        std::function<void(const json&)> look = [&](const json& view) {
            if (view.value("class", "") == "CRVNVideoOnDemandSlateFeaturedCell" && !view.value("hidden", false)) {
                ++cards;
                EXPECT_LE(view["frame"][1].get<double>() + view["frame"][3].get<double>(), bottom) << view["frame"].dump();
            }
            for (const auto& sub : view.value("subviews", json::array()))
                look(sub);
        };
        look(tree);
        EXPECT_GE(cards, 3u);
        // The button over the shrunk video (RESUME, CLOSE) takes the application-wide title colour.
        const json slateTree = json::parse(dumped, nullptr, false);
        const json* videoButton = findDumped(slateTree, "slate-video-button");
        ASSERT_TRUE(videoButton);
        EXPECT_EQ(videoButton->value("titleColor", ""), "#09B7C2");

        std::vector<std::string> videoEvents;
        for (const auto& event : run.services->telemetryEvents()) {
            const auto video = event.value("video_event", json::object());
            if (video.value("video_id", "") == "QZVT3011")
                videoEvents.push_back(video.value("event_type", ""));
        }
        for (const char* type : { "intiate", "player_loaded", "full_screen_on", "end_card_displayed" })
            EXPECT_NE(std::find(videoEvents.begin(), videoEvents.end(), type), videoEvents.end()) << type;

        // The image service is asked for the slate's pictures at the size they are drawn, never
        // for a width of zero (an item asking before its layout).
        const std::string images = run.services->origin(qmlocal::Service::Images);
        size_t thumbnails = 0;
        for (const auto& line : run.trace) {
            const std::string url = line.fields.value("url", "");
            if (line.event != "http" || !url.starts_with(images))
                continue;
            EXPECT_EQ(url.find("resize=0px"), std::string::npos) << url;
            thumbnails += url.find("/thumbnail@2x.png?resize=") != std::string::npos;
        }
        EXPECT_GT(thumbnails, 0u);
    }
}

// Once an on-demand video has loaded, the player asks the ad server for its ads once: the context
// carries the channel's key-values, then the viewer's test group and reduced-ads state, then the
// identity cookie as visitor; the request goes out with its 10 s time-out and the reply is reported
// to telemetry as the "ads" api event.
TEST(LocalRunTest, AnOnDemandVideoAsksTheAdServerOnceForItsAds)
{
    // A device that allows ad tracking, as scripts/run makes it: the launch learns the test group.
    setenv("QUILLMERE_ADVERTISING_ID", "6D92078A-8246-4BA4-AE5B-76104861E7DC", 1);
    LocalRun run;
    ASSERT_NO_FATAL_FAILURE(runOnLocalServices("ad-request",
        "open-url rivozodorovud://show/QMS100/video/QZVT1001\n"
        "wait-for player 30 play\n"
        "wait 40\n",
        run));
    const auto& trace = run.trace;
    const long asset = find(trace, "sdk", R"("call":"setVideoAsset")");
    ASSERT_GE(asset, 0);
    EXPECT_EQ(trace[asset].fields["arguments"]["id"], "QZVT1001");
    // The video's context starts at the last newContext before its asset.
    long context = -1;
    for (long i = asset; i >= 0 && context < 0; --i) {
        if (trace[i].event == "sdk" && trace[i].fields.value("call", "") == "newContext")
            context = i;
    }
    ASSERT_GE(context, 0);
    std::vector<std::string> keys;
    long submitted = -1;
    int videoRequests = 0;
    for (size_t i = context; i < trace.size(); ++i) {
        if (trace[i].event != "sdk" || trace[i].fields.value("service", "") != "adDecisioning")
            continue;
        const std::string call = trace[i].fields.value("call", "");
        if (call == "addKeyValue" && submitted < 0)
            keys.push_back(trace[i].fields["arguments"]["key"]);
        if (call == "submitRequest" && trace[i].fields["arguments"]["timeout"] == 10.0) {
            ++videoRequests;
            if (submitted < 0)
                submitted = static_cast<long>(i);
        }
        if (call == "setVisitor" && submitted < 0) {
            EXPECT_FALSE(trace[i].fields["arguments"].value("id", "").empty());
        }
    }
    ASSERT_GT(submitted, asset);
    EXPECT_EQ(videoRequests, 1);
    ASSERT_GE(keys.size(), 4u);
    EXPECT_EQ(keys.front(), "auth");
    EXPECT_EQ(keys[1], "appID");
    const std::vector<std::string> tail(keys.end() - 3, keys.end());
    EXPECT_EQ(tail, (std::vector<std::string> { "accesslevel", "t_grp", "reduced" }));
    EXPECT_GT(find(trace, "player", "\"play\"", submitted), submitted);

    // The reply's api event reached the telemetry service.
    int adsEvents = 0;
    for (const auto& event : run.services->telemetryEvents()) {
        if (event.dump().find(R"("service_type":"ads")") != std::string::npos)
            ++adsEvents;
    }
    EXPECT_EQ(adsEvents, 1);
}

namespace {

// Every text shown under the first view named `name` of a dump (identifier or class), in order.
std::string dumpedTexts(const json& root, const std::string& name)
{
    const json* view = findDumped(root, name);
    std::string texts;
    std::vector<const json*> stack;
    if (view)
        stack.push_back(view);
    while (!stack.empty()) {
        const json* next = stack.back();
        stack.pop_back();
        if (next->value("hidden", false))
            continue;
        if (next->contains("text") && (*next)["text"].is_string())
            texts += (*next)["text"].get<std::string>() + "\n";
        if (const auto subviews = next->find("subviews"); subviews != next->end() && subviews->is_array())
            for (auto child = subviews->rbegin(); child != subviews->rend(); ++child)
                stack.push_back(&*child);
    }
    return texts;
}

// The trace line of a presentation or dismissal of `controller` by `presenter`; -1 if none.
long findScreenChange(const std::vector<TraceLine>& trace, const std::string& event, const std::string& controller, const std::string& presenter)
{
    for (size_t i = 0; i < trace.size(); ++i) {
        const auto& line = trace[i];
        if (line.event == event && line.fields.value("controller", "") == controller && line.fields.value("presenter", "") == presenter)
            return static_cast<long>(i);
    }
    return -1;
}

// The in-app browser came up over the show page and loaded `url` from the local services.
void expectBrowserOverTheShowPageLoaded(const std::vector<TraceLine>& trace, const std::string& url)
{
    EXPECT_GE(findScreenChange(trace, "present", "NavigationController", "CRVNShowViewController"), 0);
    const long loaded = find(trace, "http", url);
    ASSERT_GE(loaded, 0) << url;
    EXPECT_EQ(trace[static_cast<size_t>(loaded)].fields["status"], 200) << url;
}

} // namespace

// The live screen at 08:45 in the viewer's zone, signed in: the panel tells the programme on now,
// the first row the next one. On a phone "View Show" opens the show page over the live screen and
// its close button brings the live screen back with a fresh live entry; on both devices the panel's
// "Watch Now" opens the on-demand screen over the live screen. On a phone that screen turns the
// device to landscape under the live screen, and its back brings the live screen back in portrait,
// laid out at the screen's width.
TEST(LocalRunTest, TheLiveScreenShowsTodaysProgrammeAndOpensTheShowAndTheEpisodeOverItself)
{
    const std::string start = "wait-for notification 30 kAuthIsAuthenticatedNotification\n"
                              "open-url rivozodorovud://live\n"
                              "wait-for present 30 CRVNLivePlayerViewController\n"
                              "wait 10\n"
                              "dump live\n"
                              "snapshot live\n";
    const std::string watchNow = "tap \"Watch Now\"\n"
                                 "wait-for present 30 CRVNVideoOnDemandPlayerViewController\n"
                                 "wait 3\n"
                                 "snapshot on-demand\n";
    const std::string viewShow = "tap \"View Show\"\n"
                                 "wait-for present 30 CRVNShowViewController\n"
                                 "wait 3\n"
                                 "snapshot show\n"
                                 "tap show-close\n"
                                 "wait-for dismiss 30 CRVNShowViewController\n"
                                 "wait 5\n"
                                 "snapshot live-again\n";
    const std::string back = "wait 60\n" // past the advertisements, when the player's back button shows
                             "tap player-view\n"
                             "wait 1\n"
                             "tap player-back\n"
                             "wait-for dismiss 30 CRVNVideoOnDemandPlayerViewController\n"
                             "wait 5\n"
                             "dump back\n";
    const struct {
        std::string device, script;
    } cases[] = { { "phone", start + viewShow + watchNow + back }, { "tablet", start + watchNow } };

    // The device keeps the viewer's zone, so the rows' times read as the viewer's.
    const char* zone = std::getenv("TZ");
    const std::optional<std::string> savedZone = zone ? std::optional<std::string>(zone) : std::nullopt;
    setenv("TZ", "America/New_York", 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        const std::string name = "live-" + c.device;
        LocalRun run;
        qmlocal::LocalServicesOptions options;
        options.day = "2026-01-15"; // the virtual clock's first day
        options.timeOfDay = 8 * 60 + 45;
        ASSERT_NO_FATAL_FAILURE(runSignedIn(name, c.script, run, c.device, options));
        const auto& trace = run.trace;

        std::ifstream in(qmtest::dataDirectory() / name / "shots" / "live.json");
        const json dump = json::parse(in, nullptr, false);
        const std::string panel = dumpedTexts(dump, "schedule-panel-header");
        for (const char* text : { "WATCHING NOW", "Copper & Thistle", "The Wedding Order" })
            EXPECT_NE(panel.find(text), std::string::npos) << text << " in\n" << panel;
        const std::string rows = dumpedTexts(dump, "schedule-table");
        EXPECT_EQ(rows.find("UP NEXT AT 9:00AM"), rows.find("UP NEXT")) << rows;
        EXPECT_NE(rows.find("UP NEXT AT 9:00AM"), std::string::npos) << rows;
        EXPECT_GE(find(trace, "snapshot", "\"live\""), 0);

        EXPECT_GE(findScreenChange(trace, "present", "CRVNVideoOnDemandPlayerViewController", "CRVNLivePlayerViewController"), 0);
        // The episode's video ads go under the site section of the display ad asked last: the
        // schedule's sponsor of the live screen, or the show page's when it was opened in between.
        std::vector<std::string> sections;
        std::optional<size_t> videoSection;
        for (const auto& line : trace) {
            if (line.event != "sdk" || line.fields.value("service", "") != "adDecisioning")
                continue;
            if (line.fields.value("call", "") == "setSiteSection")
                sections.push_back(line.fields["arguments"].value("id", ""));
            if (line.fields.value("call", "") == "setVideoAsset" && !videoSection && !sections.empty())
                videoSection = sections.size() - 1;
        }
        ASSERT_TRUE(videoSection && *videoSection >= 1) << "the episode's ad request after a display ad";
        const std::string shownLast = c.device == "phone" ? "watchapp_iphone_QMS200" : "crv_ipadapp_schedule";
        EXPECT_EQ(sections[*videoSection - 1], shownLast);
        EXPECT_EQ(sections[*videoSection], shownLast);
        if (c.device != "phone")
            continue;
        const long shown = findScreenChange(trace, "present", "CRVNShowViewController", "CRVNLivePlayerViewController");
        const long closed = findScreenChange(trace, "dismiss", "CRVNShowViewController", "CRVNLivePlayerViewController");
        ASSERT_GE(shown, 0);
        ASSERT_GT(closed, shown);
        // Live playback starts afresh from the channel once the page is gone.
        EXPECT_GE(find(trace, "http", "/channels/json/", static_cast<size_t>(closed)), 0);
        EXPECT_EQ(find(trace, "http", "/channels/json/", static_cast<size_t>(shown)), find(trace, "http", "/channels/json/", static_cast<size_t>(closed)));

        const long watched = findScreenChange(trace, "present", "CRVNVideoOnDemandPlayerViewController", "CRVNLivePlayerViewController");
        const long returned = findScreenChange(trace, "dismiss", "CRVNVideoOnDemandPlayerViewController", "CRVNLivePlayerViewController");
        ASSERT_GT(returned, watched);
        const long turned = find(trace, "log", "Will Rotate To Landscape", static_cast<size_t>(closed));
        EXPECT_GT(turned, closed);
        EXPECT_LT(turned, returned);
        // Neither screen's layout contradicts itself over the turn and back.
        const long contradiction = find(trace, "log", "Unable to simultaneously satisfy constraints", static_cast<size_t>(watched));
        EXPECT_EQ(contradiction, -1) << trace[static_cast<size_t>(std::max(contradiction, 0L))].fields.dump();
        std::ifstream backIn(qmtest::dataDirectory() / name / "shots" / "back.json");
        const json backDump = json::parse(backIn, nullptr, false);
        const struct {
            const char* view;
            std::vector<double> size;
        } laidOut[] = { { "player-view", { 375, 211 } }, { "schedule-panel-header", { 375 } }, { "schedule-table", { 375 } } };
        for (const auto& expected : laidOut) {
            const json* view = findLastDumped(backDump, expected.view);
            ASSERT_NE(view, nullptr) << expected.view;
            const auto frame = (*view)["frame"].get<std::vector<double>>();
            EXPECT_EQ(std::vector<double>(frame.begin() + 2, frame.begin() + 2 + static_cast<long>(expected.size.size())), expected.size)
                << expected.view << " " << (*view)["frame"].dump();
        }
    }
    if (savedZone)
        setenv("TZ", savedZone->c_str(), 1);
    else
        unsetenv("TZ");
}

// On a tablet the side menu's SCHEDULE opens the schedule as a panel over the menu: the programme on
// now at 08:45 in the viewer's zone, then the rows. Its close button takes the panel away and reports
// the menu's page view again; opened once more, a row's "Watch Now" opens the on-demand screen with
// that row's episode full screen. (A first launch asks for push permission first.)
TEST(LocalRunTest, TheTabletMenusSchedulePanelOpensAnEpisodeAndClosesBackToTheMenu)
{
    const std::string script = "wait-for notification 30 kAuthIsAuthenticatedNotification\n"
                               "wait-for present 30 CRVNHomeViewController\n"
                               "wait 5\n"
                               "alert Not now\n"
                               "wait 1\n"
                               "tap home-menu\n"
                               "wait 1\n"
                               "tap \"SCHEDULE\"\n"
                               "wait 5\n"
                               "dump schedule\n"
                               "snapshot schedule-tablet\n"
                               "tap schedule-close\n"
                               "wait 2\n"
                               "dump closed\n"
                               "tap \"SCHEDULE\"\n"
                               "wait 5\n"
                               "tap \"UP NEXT AT 9:00AM\"\n"
                               "wait 2\n"
                               "snapshot schedule-row\n"
                               // The expanded row stays under the panel; the rows pushed up fold
                               // the panel away, so that the row's "Watch Now" is the one in sight.
                               "pan schedule-table 0 -190 2\n"
                               "wait 1\n"
                               "tap \"Watch Now\"\n"
                               "wait-for present 30 CRVNVideoOnDemandPlayerViewController\n"
                               "wait 3\n"
                               "snapshot on-demand\n"
                               "wait 15\n";
    const char* zone = std::getenv("TZ");
    const std::optional<std::string> savedZone = zone ? std::optional<std::string>(zone) : std::nullopt;
    setenv("TZ", "America/New_York", 1);
    LocalRun run;
    qmlocal::LocalServicesOptions options;
    options.tvProviderSignedIn = "Harbourline";
    options.day = "2026-01-15"; // the virtual clock's first day
    options.timeOfDay = 8 * 60 + 45;
    runOnLocalServices("schedule-tablet", script, run, options, { "--device", "tablet" });
    if (savedZone)
        setenv("TZ", savedZone->c_str(), 1);
    else
        unsetenv("TZ");
    ASSERT_FALSE(HasFatalFailure());
    const auto& trace = run.trace;
    EXPECT_EQ(trace.back().fields.value("status", -1), 0) << trace.back().fields.dump();

    auto dumped = [](const std::string& name) {
        std::ifstream in(qmtest::dataDirectory() / "schedule-tablet" / "shots" / (name + ".json"));
        return json::parse(in, nullptr, false);
    };
    const json schedule = dumped("schedule");
    const std::string panel = dumpedTexts(schedule, "schedule-panel-header");
    for (const char* text : { "LIVE", "Copper & Thistle", "The Wedding Order" })
        EXPECT_NE(panel.find(text), std::string::npos) << text << " in\n" << panel;
    EXPECT_NE(dumpedTexts(schedule, "schedule-table").find("UP NEXT AT 9:00AM"), std::string::npos);
    EXPECT_TRUE(findLastDumped(schedule, "schedule-close"));
    EXPECT_FALSE(findLastDumped(dumped("closed"), "schedule-close"));

    // The row's episode, not the programme on now, opens full screen: the panel is a child of the
    // menu, so the screen that presents it is the home screen holding them.
    EXPECT_GE(findScreenChange(trace, "present", "CRVNVideoOnDemandPlayerViewController", "CRVNHomeViewController"), 0);
    std::vector<std::string> pages;
    bool rowEpisodeStarted = false;
    for (const auto& event : run.services->telemetryEvents()) {
        const auto page = event.value("page_event", json::object());
        if (!page.empty())
            pages.push_back(page.value("event_type", "") + " " + page.value("page_name", ""));
        const auto video = event.value("video_event", json::object());
        rowEpisodeStarted = rowEpisodeStarted || (video.value("event_type", "") == "intiate" && video.value("video_id", "") == "QZVT2003");
    }
    EXPECT_TRUE(rowEpisodeStarted);
    const auto exit = std::find(pages.begin(), pages.end(), "page_exit crv:schedule");
    ASSERT_NE(exit, pages.end()) << testing::PrintToString(pages);
    EXPECT_NE(std::find(exit, pages.end(), "page_view crv:menu"), pages.end()) << testing::PrintToString(pages);
}

// The end slate's countdown runs out, or the viewer taps the next episode on the slate: the player
// grows back and the next episode plays on the same screen, reported as a continuous play or as the
// viewer's choice.
TEST(LocalRunTest, TheEndSlatesCountdownOrATapPlaysTheNextEpisodeOnTheSameScreen)
{
    const struct {
        const char* name;
        const char* choice;
        const char* choiceEvent;
        const char* type;
        const char* initiation;
    } cases[] = {
        { "countdown", "", "cont_playback_timed_out", "continuous", "continuous" },
        { "tap", "wait 1\ntap \"S2 E2\"\n", "cont_playback_timeout_rejected", "user-selection", "end card click" },
    };
    for (const std::string device : { "phone", "tablet" }) {
        for (const auto& c : cases) {
            SCOPED_TRACE(device + " " + c.name);
            const std::string name = "next-video-" + device + "-" + c.name;
            const std::string script = std::string("open-url rivozodorovud://show/QMS300/video/QZVT3011\n"
                                                   "wait-for sdk 300 \"End slate\"\n")
                + c.choice + "wait-for http 60 /QZVT3012/-1/-1\nwait 3\nsnapshot next\nwait 15\n";
            LocalRun run;
            ASSERT_NO_FATAL_FAILURE(runOnLocalServices(name, script, run, {}, { "--device", device }));
            const long slate = find(run.trace, "sdk", "End slate");
            const long next = find(run.trace, "http", "/QZVT3012/-1/-1", slate);
            ASSERT_GE(slate, 0);
            ASSERT_GT(next, slate);
            const long start = find(run.trace, "sdk", "End Slate Video Start");
            ASSERT_GT(start, slate);
            EXPECT_LT(start, next);
            const auto properties = run.trace[start].fields["arguments"]["properties"];
            EXPECT_EQ(properties.value("Type", ""), c.type);
            EXPECT_EQ(properties.value("From Episode Number", ""), "201");
            EXPECT_EQ(properties.value("To Episode Number", ""), "202");
            EXPECT_GE(find(run.trace, "snapshot", "next", next), 0);

            // The telemetry service hears the choice and the end card's page exit, then the
            // start of the next one; the end card does not report its appearance after the choice
            // (the countdown's choice waits for the post-roll to end). The next video's loaded
            // player and full screen carry its own position (it has none kept), not the last one's.
            std::vector<std::string> order;
            size_t nextStarts = 0;
            for (const auto& event : run.services->telemetryEvents()) {
                const auto video = event.value("video_event", json::object());
                const auto page = event.value("page_event", json::object());
                const bool endCard = page.value("site_section_level3", "").ends_with(":end card");
                if (video.value("video_id", "") == "QZVT3011" && video.value("event_type", "") == c.choiceEvent)
                    order.push_back("choice");
                else if (page.value("event_type", "") == "page_exit" && endCard)
                    order.push_back("exit");
                else if (page.value("event_type", "") == "page_view" && endCard && !order.empty())
                    order.push_back("end card view");
                else if (video.value("video_id", "") == "QZVT3012" && video.value("event_type", "") == "intiate") {
                    order.push_back("start");
                    EXPECT_EQ(video.value("initiation_type", ""), c.initiation);
                } else if (video.value("video_id", "") == "QZVT3012"
                    && (video.value("event_type", "") == "player_loaded" || video.value("event_type", "") == "full_screen_on")) {
                    ++nextStarts;
                    EXPECT_EQ(video.value("video_position", -1), 0) << video.dump();
                }
            }
            EXPECT_EQ(order, (std::vector<std::string> { "choice", "exit", "start" }));
            EXPECT_EQ(nextStarts, 2u);
        }
    }
}

// An on-demand video plays its pre-roll break before the content, on phone and tablet: the ad clip
// shows over the player with the ads bar (the first of two ads, the seconds left in the break), the
// content follows once both ads have played, and the telemetry service receives the break's reports
// in order.
TEST(LocalRunTest, AnOnDemandVideoPlaysItsPreRollsBeforeTheContent)
{
    setenv("QUILLMERE_ADVERTISING_ID", "6D92078A-8246-4BA4-AE5B-76104861E7DC", 1);
    for (const char* device : { "phone", "tablet" }) {
        SCOPED_TRACE(device);
        const std::string name = std::string("preroll-") + device;
        LocalRun run;
        ASSERT_NO_FATAL_FAILURE(runOnLocalServices(name,
            "open-url rivozodorovud://show/QMS100/video/QZVT1001\n"
            "wait-for player 30 play\n"
            "wait 2\n"
            "snapshot preroll\n"
            "dump preroll\n"
            "wait 30\n"
            "snapshot content\n"
            "wait 12\n", // the next telemetry delivery
            run, {}, { "--device", device }));
        const auto& trace = run.trace;
        // The pre-roll slot's calls (its renderer events aside): preloaded with the reply, played, ended.
        std::vector<std::string> calls;
        for (const auto& line : trace)
            if (line.event == "sdk" && line.fields.value("call", "") != "rendererEvent"
                && line.fields.dump().find(R"("customId":"preroll-1")") != std::string::npos)
                calls.push_back(line.fields.value("call", ""));
        EXPECT_EQ(calls, (std::vector<std::string> { "preloadSlot", "playSlot", "slotEnded" }));

        // The ads bar while the first ad plays.
        const auto texts = visibleTexts(qmtest::dataDirectory() / name / "shots" / "preroll.json");
        const std::vector<std::string> counter { "1", "of", "2" };
        EXPECT_NE(std::search(texts.begin(), texts.end(), counter.begin(), counter.end()), texts.end());
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& text) { return text.ends_with(" remaining"); }));

        std::vector<std::string> reports;
        for (const auto& event : run.services->telemetryEvents()) {
            const auto ad = event.value("ad_event", json::object());
            const std::string type = ad.value("event_type", "");
            if (type == "ad_beacon" || type == "ad_pod_start" || type == "ad_start" || type == "ad_end" || type == "ad_pod_end")
                reports.push_back(type);
        }
        EXPECT_EQ(reports, (std::vector<std::string> { "ad_beacon", "ad_pod_start", "ad_start", "ad_end", "ad_start", "ad_end", "ad_pod_end" }));
    }
}

// The video audience-measurement service's calls of a run, in order, each as its name and what it
// was told ("loadMetadata <type> <assetid>"); a run of playhead positions a second apart is one
// line, "playheadPosition <first>..<last>". The metadata texts go to `metadata`.
std::vector<std::string> measurementCalls(const std::vector<TraceLine>& trace, std::vector<json>& metadata)
{
    std::vector<std::string> calls;
    std::optional<int64_t> first, last;
    const auto endPositions = [&] {
        if (first)
            calls.push_back("playheadPosition " + std::to_string(*first) + ".." + std::to_string(*last));
        first.reset();
    };
    for (const auto& line : trace) {
        if (line.event != "sdk" || line.fields.value("service", "") != "videoMeasurement")
            continue;
        const std::string call = line.fields.value("call", "");
        const auto& arguments = line.fields.value("arguments", json::object());
        if (call == "playheadPosition") {
            const int64_t position = arguments.value("position", int64_t { -1 });
            if (first && position == *last + 1) {
                last = position;
                continue;
            }
            endPositions();
            first = last = position;
            continue;
        }
        endPositions();
        if (call == "create")
            continue;
        if (call == "loadMetadata") {
            metadata.push_back(json::parse(arguments.value("metadata", ""), nullptr, false));
            calls.push_back("loadMetadata " + metadata.back().value("type", "") + " " + metadata.back().value("assetid", ""));
        } else {
            calls.push_back(call);
        }
    }
    endPositions();
    return calls;
}

// The README's episode example, then a pause: the measurement service hears the play, the content
// once as the asset starts, the pre-roll break once with its positions, the content's metadata
// again once the pre-roll has ended and then its positions, and nothing while the video stands
// paused. Web analytics hears the break and each of its ads once, each ad by its own id.
TEST(LocalRunTest, TheEpisodeExampleTellsTheMeasurementServiceEachBreakOnceAndTheContentAfterThePreRoll)
{
    std::ifstream example(std::filesystem::path(QM_SOURCE_DIR) / "docs" / "examples" / "episode.script");
    const std::string episode((std::istreambuf_iterator<char>(example)), std::istreambuf_iterator<char>());
    ASSERT_NE(episode.find("wait-for sdk 60 slotEnded"), std::string::npos) << episode;
    LocalRun run;
    ASSERT_NO_FATAL_FAILURE(runOnLocalServices("measurement-episode", episode + "\ntap player-play-pause\nwait 10\n", run));
    const auto& trace = run.trace;
    ASSERT_EQ(trace.back().fields.value("status", -1), 0) << trace.back().fields.dump();

    std::vector<json> metadata;
    const auto calls = measurementCalls(trace, metadata);
    std::string told;
    for (const auto& call : calls)
        told += call + "\n";
    EXPECT_EQ(calls,
        (std::vector<std::string> {
            "play",
            "loadMetadata content QZVT1001",
            "loadMetadata preroll QZVT1001",
            "playheadPosition 1..24",
            "loadMetadata content QZVT1001",
            "playheadPosition 1..13",
        }))
        << told;
    // The content's metadata is whole: its air date read from the video platform's form.
    ASSERT_FALSE(metadata.empty());
    EXPECT_EQ(metadata.front().value("airdate", "").substr(0, 10), "2026-09-03") << metadata.front().dump();
    EXPECT_EQ(metadata.front().size(), 11u) << metadata.front().dump();
    EXPECT_EQ(metadata.back(), metadata.front());

    // The pause came at the end of the last run of positions: nothing after it.
    const long paused = find(trace, "player", R"("what":"pause")", static_cast<size_t>(std::max(0L, findCall(trace, "adDecisioning", "slotEnded"))));
    ASSERT_GE(paused, 0);
    for (size_t i = static_cast<size_t>(paused); i < trace.size(); ++i)
        EXPECT_FALSE(trace[i].event == "sdk" && trace[i].fields.value("service", "") == "videoMeasurement") << trace[i].fields.dump();

    // Web analytics: the break once, each ad's start and end once with its own id.
    std::vector<std::string> ads;
    for (const auto& line : trace) {
        if (line.event != "sdk" || line.fields.value("service", "") != "webAnalytics" || line.fields.value("call", "") != "trackAction")
            continue;
        const auto data = line.fields["arguments"].value("contextData", json::object());
        if (data.contains("ad_break_number"))
            ads.push_back(line.fields["arguments"].value("name", "") + " " + data["ad_break_number"].dump()
                + (data.contains("ad_id") ? " id " + data["ad_id"].dump() : ""));
    }
    ASSERT_EQ(ads.size(), 6u) << ads.size();
    EXPECT_EQ(ads.front(), "crv:ad pod start 1");
    EXPECT_EQ(ads.back(), "crv:ad pod end 1");
    for (size_t ad : { 1, 3 }) {
        EXPECT_EQ(ads[ad].substr(0, 17), "crv:ad start 1 id");
        EXPECT_EQ(ads[ad + 1], "crv:ad end 1 id" + ads[ad].substr(17));
        EXPECT_NE(ads[ad].substr(17), " 0");
    }
}

// A short video with a post-roll: the pre-roll, the content to its end, then the post-roll plays to
// its own end before the session ends (the content is told it completed first).
TEST(LocalRunTest, AShortVideoPlaysItsPostRollToItsEnd)
{
    LocalRun run;
    ASSERT_NO_FATAL_FAILURE(runOnLocalServices("postroll",
        "open-url rivozodorovud://show/QMS300/video/QZVT3901\n"
        "wait-for player 30 play\n"
        "wait 135\n",
        run));
    std::vector<std::string> calls;
    for (const auto& line : run.trace) {
        if (line.event != "sdk" || line.fields.value("service", "") != "adDecisioning")
            continue;
        const std::string call = line.fields.value("call", "");
        const auto& arguments = line.fields["arguments"];
        if (call == "setVideoState")
            calls.push_back("state " + arguments["state"].dump());
        else if ((call == "playSlot" || call == "slotEnded") && arguments.value("customId", "").find("roll") != std::string::npos)
            calls.push_back(call + " " + arguments.value("customId", ""));
    }
    // The end slate's countdown, which started near the content's end, plays the next episode once it
    // runs out; until then the post-roll plays. The content's start is told twice: by the ads' end
    // and by the content's first play.
    ASSERT_GE(calls.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 6),
        (std::vector<std::string> { "playSlot preroll-1", "slotEnded preroll-1", "state 1", "state 1", "state 4", "playSlot postroll-1" }));
    EXPECT_TRUE(calls[6] == "slotEnded postroll-1" || calls[6] == "playSlot preroll-1") << calls[6];
}

// "Visit advertiser" on a pre-roll opens the advertiser's page over the player; the ad stands still
// until the page's close, then plays on to its end and the content starts.
TEST(LocalRunTest, VisitAdvertiserOpensThePageAndTheAdGoesOnOnceItCloses)
{
    LocalRun run;
    ASSERT_NO_FATAL_FAILURE(runOnLocalServices("visit-advertiser",
        "open-url rivozodorovud://show/QMS100/video/QZVT1001\n"
        "wait-for present 30 CRVNVideoOnDemandPlayerViewController\n"
        "wait 6\n"
        "tap player-view\n"
        "wait 0.5\n"
        "tap \"Visit advertiser\"\n"
        "wait-for present 10 AdInAppPage\n"
        "wait 30\n"
        "tap ad-page-close\n"
        "wait-for dismiss 10 AdInAppPage\n"
        "wait 60\n",
        run));
    const auto& trace = run.trace;
    ASSERT_EQ(trace.back().fields.value("status", -1), 0) << trace.back().fields.dump();
    const long opened = findScreenChange(trace, "present", "AdInAppPage", "CRVNVideoOnDemandPlayerViewController");
    const long closed = findScreenChange(trace, "dismiss", "AdInAppPage", "CRVNVideoOnDemandPlayerViewController");
    ASSERT_GE(opened, 0);
    ASSERT_GT(closed, opened);
    const auto adCall = [&](std::string_view call, size_t from) {
        for (size_t i = from; i < trace.size(); ++i) {
            const auto& line = trace[i];
            if (line.event == "sdk" && line.fields.value("service", "") == "adDecisioning" && line.fields.value("call", "") == call)
                return static_cast<long>(i);
        }
        return -1L;
    };
    const long paused = adCall("requestTimelinePause", 0);
    EXPECT_GE(paused, 0);
    EXPECT_EQ(adCall("slotEnded", static_cast<size_t>(std::max(paused, 0L))) > closed, true) << "the break ends only after the page closed";
    EXPECT_GT(adCall("requestTimelineResume", static_cast<size_t>(std::max(paused, 0L))), paused);
    EXPECT_GT(adCall("slotEnded", static_cast<size_t>(closed)), closed) << "the ad went on to its end";
}

// An episode watched for a while: the data folder keeps where the viewer got to for the next
// playback (saved every 10 s of content after the pre-roll break), and the telemetry service has
// the 30-second progress heartbeat with the stream's bit rate in kb/s: the first variant's (the
// lowest, listed first), then, once the player stepped up, the Wi-Fi variant's.
TEST(LocalRunTest, AnEpisodeWatchedForAWhileKeepsItsResumePointAndReportsItsProgress)
{
    LocalRun run;
    ASSERT_NO_FATAL_FAILURE(runOnLocalServices("resume-point",
        "open-url rivozodorovud://show/QMS100/video/QZVT1001\n"
        "wait 75\n"
        "quit\n",
        run));
    std::ifstream file(qmtest::dataDirectory() / "resume-point" / "data" / "Preferences" / "cvrnvideoondemanddata.json");
    const auto stored = json::parse(file, nullptr, false);
    ASSERT_TRUE(stored.is_object());
    const auto bytes = fnd::PropertyList::dataValue(stored.value("values", json::object()).value("QZVT1001", json()));
    ASSERT_TRUE(bytes) << stored.dump();
    const auto record = fnd::KeyedUnarchiver::unarchivedObjectOfClass<CRVNVideoOnDemandResumeData>(*bytes);
    ASSERT_TRUE(record);
    EXPECT_GT(record->resumeTime().value_or(0), 30.0);
    EXPECT_LT(record->resumeTime().value_or(0), 50.0);
    EXPECT_EQ(record->totalTime(), 2580.0);
    EXPECT_FALSE(record->finishedWatching());

    std::vector<json> progress;
    for (const auto& event : run.services->telemetryEvents()) {
        const auto video = event.value("video_event", json::object());
        if (video.value("event_type", "") == "playback_progress")
            progress.push_back(video);
    }
    ASSERT_EQ(progress.size(), 2u);
    EXPECT_EQ(progress.front()["bitrate"], 800);
    EXPECT_EQ(progress.back()["bitrate"], 2500);
    EXPECT_EQ(progress.front()["video_id"], "QZVT1001");
}

// The application killed in the middle of an episode (the run ends without leaving the player or
// resigning active) and started again: the same episode opened by its link goes on from the point

// The media services reset under an episode that has played for a while: the player screen loads
// the episode again in a new session, whose player starts at the resume point saved while it
// played (every 10 s of content), not at the start, and not where the failed player stood.
TEST(LocalRunTest, AfterAMediaServicesResetTheEpisodeStartsAgainAtItsSavedResumePoint)
{
    LocalRun run;
    ASSERT_NO_FATAL_FAILURE(runOnLocalServices("media-services-reset",
        "open-url rivozodorovud://show/QMS100/video/QZVT1001\n"
        "wait-for sdk 60 slotEnded\n"
        "wait 35\n"
        "av reset\n"
        "wait 40\n"
        "quit\n",
        run));
    // The episode's player is the one with a variant of its own (the home's preview clips have none).
    const auto& trace = run.trace;
    auto episodePlayer = [&](const char* what, size_t from) {
        for (size_t i = from; i < trace.size(); ++i) {
            const auto& line = trace[i];
            if (line.event == "player" && line.fields.value("what", "") == what && line.fields.value("variant", 0) > 0)
                return static_cast<long>(i);
        }
        return -1L;
    };
    const long failed = episodePlayer("failed", 0);
    ASSERT_GE(failed, 0);
    const double failedAt = trace[failed].fields.value("time", -1.0);
    EXPECT_EQ(failedAt, 35.0);
    const long ready = episodePlayer("ready", static_cast<size_t>(failed));
    ASSERT_GT(ready, failed);
    // The point saved at 30 s of content, the last save before the reset at 35 s.
    EXPECT_EQ(trace[ready].fields.value("time", -1.0), 30.0) << trace[ready].fields.dump();
    EXPECT_GT(episodePlayer("play", static_cast<size_t>(ready)), ready);
}

// the periodic saves kept, without its pre-roll, and its saves carry on from there.
TEST(LocalRunTest, AnEpisodeOpenedByLinkAfterTheApplicationWasKilledGoesOnFromItsKeptPoint)
{
    const std::string name = "resume-after-kill";
    const std::string watch = "open-url rivozodorovud://show/QMS100/video/QZVT1001\n"
                              "wait-for present 30 CRVNVideoOnDemandPlayerViewController\n"
                              "wait 60\n"
                              "quit\n";
    auto storedResumeTime = [&]() -> double {
        std::ifstream file(qmtest::dataDirectory() / name / "data" / "Preferences" / "cvrnvideoondemanddata.json");
        const auto stored = json::parse(file, nullptr, false);
        const auto bytes = fnd::PropertyList::dataValue(stored.value("values", json::object()).value("QZVT1001", json()));
        const auto record = bytes ? fnd::KeyedUnarchiver::unarchivedObjectOfClass<CRVNVideoOnDemandResumeData>(*bytes) : nullptr;
        return record ? record->resumeTime().value_or(0) : 0;
    };

    LocalRun killed;
    ASSERT_NO_FATAL_FAILURE(runOnLocalServices(name, watch, killed));
    const double kept = storedResumeTime();
    ASSERT_GT(kept, 10.0);

    LocalRun again; // the same data folder: what the killed run kept
    ASSERT_NO_FATAL_FAILURE(runOnLocalServices(name, watch, again));
    ASSERT_EQ(again.trace.back().fields.value("status", -1), 0) << again.trace.back().fields.dump();
    for (const auto& line : again.trace) {
        if (line.event == "sdk" && line.fields.value("call", "") == "playSlot")
            EXPECT_EQ(line.fields.dump().find("preroll"), std::string::npos) << "a resumed playback plays no pre-roll";
    }
    // A minute on from the kept point (a start from 0:00 would have saved less than a minute).
    EXPECT_GT(storedResumeTime(), kept + 45.0);
}

// The same episode over a network that slows down for a stretch (the local services' throttle,
// from the seventh segment): the player starts on the lowest variant (listed first), steps up to
// the Wi-Fi one while the network is fast, down to the lowest at the first slow segment, without a
// stall, and back up once the network is fast again; the progress heartbeats report the bit rate of
// the one played.
TEST(LocalRunTest, AThrottledStretchStepsTheVariantDownAndBackUpAndTheHeartbeatFollows)
{
    LocalRun run;
    qmlocal::LocalServicesOptions options;
    options.streamThrottle = qmlocal::StreamThrottle { 1'200'000, 6, 11 };
    ASSERT_NO_FATAL_FAILURE(runOnLocalServices("throttled",
        "open-url rivozodorovud://show/QMS100/video/QZVT1001\n"
        "wait 230\n"
        "quit\n",
        run, options));
    std::vector<int64_t> variants;
    bool stalled = false;
    for (const auto& line : run.trace) {
        if (line.event != "player")
            continue;
        if (line.fields.value("what", "") == "variant")
            variants.push_back(line.fields.value("variant", int64_t(0)));
        stalled = stalled || line.fields.value("what", "") == "stall";
    }
    EXPECT_EQ(variants, (std::vector<int64_t> { 2500000, 800000, 2500000 }));
    EXPECT_FALSE(stalled);
    std::vector<int64_t> bitrates;
    for (const auto& event : run.services->telemetryEvents()) {
        const auto video = event.value("video_event", json::object());
        if (video.value("event_type", "") == "playback_progress")
            bitrates.push_back(video.value("bitrate", int64_t(0)));
    }
    // The variant on the screen at each heartbeat: the first one's, the one stepped up to (whose
    // segments read before the step down still play), then the lower one's, then the higher one's
    // again.
    bitrates.erase(std::unique(bitrates.begin(), bitrates.end()), bitrates.end());
    EXPECT_EQ(bitrates, (std::vector<int64_t> { 800, 2500, 800, 2500 }));
}

namespace {

// Whether the dump holds the view of that identifier with it and every view above it shown.
bool dumpedAndShown(const json& view, const std::string& name)
{
    if (view.value("hidden", false))
        return false;
    if (view.value("accessibilityIdentifier", "") == name)
        return true;
    const auto subviews = view.find("subviews");
    if (subviews == view.end() || !subviews->is_array())
        return false;
    return std::any_of(subviews->begin(), subviews->end(), [&](const json& child) { return dumpedAndShown(child, name); });
}

} // namespace

// The home screen is the hub of the top-level screens, on a phone and on a tablet, signed in at the
// local TV-provider service: the launch reports the app's start and the home page view with its load
// time; a row opens the show page and its close comes back; the search button opens search and its
// back comes back; the external promotion opens the web site's page in the in-app browser, whose
// "CLOSE" comes back; on phones the menu's live entry opens the live screen, which hides the home
// screen until its back button, and the menu footer's schedule opens the schedule until its close.
// Signed out, the menu footer's sign-in opens the provider picker over the home screen.
TEST(LocalRunTest, TheHomeScreenOpensEveryTopLevelScreenAndComesBackFromEach)
{
    // The first launch asks for push permission a second after the home screen appears. On tablets
    // the show page closes through its side menu's home button; the live screen's back button there
    // has no identifier for a script, so the live screen is opened on phones only.
    auto script = [](const std::string& device) {
        const bool phone = device == "phone";
        return std::string("wait-for notification 30 kAuthIsAuthenticatedNotification\n"
                           "wait-for present 30 CRVNHomeViewController\n"
                           "wait 5\n"
                           "alert Not now\n"
                           "wait 1\n"
                           "tap \"COPPER & THISTLE\"\n"
                           "wait-for present 30 CRVNShowViewController\n"
                           "wait 3\n")
            + (phone ? "tap show-close\n" : "tap show-menu-button\nwait 1\ntap menuHeaderLeft\n")
            + "wait-for dismiss 30 CRVNShowViewController\n"
              "wait 3\n"
              "tap home-search\n"
              "wait-for present 30 SearchViewController\n"
              "wait 1\n"
              "tap search-back\n"
              "wait-for dismiss 30 SearchViewController\n"
              "wait 1\n"
              "swipe home-rows up\n"
              "wait 2\n"
              "tap \"PREMIERE WEEK\"\n"
              "wait-for present 30 NavigationController\n"
              "wait 3\n"
              "tap \"CLOSE\"\n"
              "wait-for dismiss 30 NavigationController\n"
              "wait 1\n"
            + (phone ? "tap home-menu\n"
                       "wait 2\n"
                       "tap \"Live TV\"\n"
                       "wait-for present 30 CRVNLivePlayerViewController\n"
                       "wait 5\n"
                       "tap player-view\n"
                       "wait 0.5\n"
                       "tap player-back\n"
                       "wait-for dismiss 30 CRVNLivePlayerViewController\n"
                       "wait 3\n"
                     : "")
            + "dump home-again\n";
    };
    // The phone menu, still open, offers the schedule in its footer: it opens full screen and its
    // close brings the home screen back.
    const std::string schedule = "tap menuFooterSchedule\n"
                                 "wait-for present 30 CRVNScheduleNavigationController\n"
                                 "wait 3\n"
                                 "tap schedule-close\n"
                                 "wait-for dismiss 30 CRVNScheduleNavigationController\n"
                                 "wait 2\n";
    for (const std::string device : { "phone", "tablet" }) {
        SCOPED_TRACE(device);
        const std::string name = "hub-" + device;
        LocalRun run;
        ASSERT_NO_FATAL_FAILURE(runSignedIn(name, device == "phone" ? script(device) + schedule : script(device), run, device));
        const auto& trace = run.trace;

        // Each screen over the home screen and back, in the script's order.
        long previous = -1;
        std::vector<const char*> screens { "CRVNShowViewController", "SearchViewController", "NavigationController" };
        if (device == "phone")
            screens.insert(screens.end(), { "CRVNLivePlayerViewController", "CRVNScheduleNavigationController" });
        for (const char* screen : screens) {
            SCOPED_TRACE(screen);
            const long shown = findScreenChange(trace, "present", screen, "CRVNHomeViewController");
            const long gone = findScreenChange(trace, "dismiss", screen, "CRVNHomeViewController");
            EXPECT_GT(shown, previous);
            EXPECT_GT(gone, shown);
            previous = gone;
        }
        // The browser showed the web site's page for the promotion.
        const std::string page = run.services->origin(qmlocal::Service::Web) + "/premieres/lantern-bay.html";
        const long loaded = find(trace, "http", page);
        ASSERT_GE(loaded, 0);
        EXPECT_EQ(trace[loaded].fields["status"], 200);

        // Back from the last screen over it (phones: the live screen, which hid it) the home screen shows.
        std::ifstream in(qmtest::dataDirectory() / name / "shots" / "home-again.json");
        const json home = json::parse(in, nullptr, false);
        EXPECT_TRUE(dumpedAndShown(home, "home-rows"));

        // The local telemetry service heard the start and the home page view with its load time.
        bool initialized = false, homeView = false;
        for (const auto& event : run.services->telemetryEvents()) {
            for (const auto& [wrapper, inner] : event.items()) {
                if (!inner.is_object())
                    continue;
                initialized = initialized || inner.value("event_type", "") == "app_initialized";
                homeView = homeView || (inner.value("event_type", "") == "page_view" && inner.value("page_name", "") == "crv:home"
                                           && inner.contains("data_load_time") && inner["data_load_time"].is_number());
            }
        }
        EXPECT_TRUE(initialized);
        EXPECT_TRUE(homeView);

        // Signed out, the footer's sign-in opens the picker over the home screen.
        LocalRun signedOut;
        ASSERT_NO_FATAL_FAILURE(runOnLocalServices(name + "-signed-out",
            "wait-for notification 30 kAuthLoggedOut\n"
            "wait-for present 30 CRVNHomeViewController\n"
            "wait 3\n"
            "alert Not now\n"
            "wait 1\n"
            "tap home-menu\n"
            "wait 2\n"
            "tap menuFooterSignIn\n"
            "wait-for present 30 CRVNLoginViewController\n"
            "wait 2\n",
            signedOut, {}, { "--device", device }));
        EXPECT_GE(findScreenChange(signedOut.trace, "present", "CRVNLoginViewController", "CRVNHomeViewController"), 0);
    }
}

// Signed out, a locked episode and the live stream each bring the provider picker over their player;
// the picker's own close takes the player away too, back to the screen under it, with no dismissal
// refused on the way.
TEST(LocalRunTest, ClosingTheProviderPickerOverALockedPlayerLeavesThePlayer)
{
    const std::string live = "open-url rivozodorovud://live\n";
    // The show page's second episode is locked; its card opens the player.
    const std::string episode = "open-url rivozodorovud://show/QMS100\n"
                                "wait-for present 30 CRVNShowViewController\n"
                                "wait 3\n"
                                "scroll show-table 1:1\n"
                                "tap \"S1E2\"\n"
                                "wait-for present 30 CRVNVideoOnDemandPlayerViewController\n";
    const struct {
        std::string name, device, open, player, under;
    } cases[] = {
        { "picker-closed-live-phone", "phone", live, "CRVNLivePlayerViewController", "CRVNHomeViewController" },
        { "picker-closed-live-tablet", "tablet", live, "CRVNLivePlayerViewController", "CRVNHomeViewController" },
        { "picker-closed-episode-phone", "phone", episode, "CRVNVideoOnDemandPlayerViewController", "CRVNShowViewController" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LocalRun run;
        ASSERT_NO_FATAL_FAILURE(runOnLocalServices(c.name,
            "wait-for notification 30 kAuthLoggedOut\n"
            "wait-for present 30 CRVNHomeViewController\n"
            "wait 3\n"
            "alert Not now\n"
            "wait 1\n"
                + c.open
                + "wait-for present 30 CRVNLoginViewController\n"
                  "wait 2\n"
                  "tap modal-close\n"
                  "wait 3\n",
            run, {}, { "--device", c.device }));
        const auto& trace = run.trace;
        ASSERT_EQ(trace.back().fields.value("status", -1), 0) << trace.back().fields.dump();
        const long picker = findScreenChange(trace, "present", "CRVNLoginViewController", c.player);
        ASSERT_GE(picker, 0);
        EXPECT_GT(findScreenChange(trace, "dismiss", c.player, c.under), picker);
        EXPECT_EQ(find(trace, "log", "while a presentation or dismiss is in progress"), -1);
    }
}

// A signed-in viewer watches two and a half minutes of a 42-minute episode (after its pre-roll)
// opened from its card on the show page and closes the player: back on the page the card shows what
// is left of it, as resume watching does. Then the viewer leaves the page and, a second and a half
// after the back, taps the home screen's menu button: the menu opens (its page view), and no row
// under the button takes the tap (no show page again).
TEST(LocalRunTest, AnEpisodeCardShowsItsResumeProgressOnceThePlayerCloses)
{
    for (const std::string device : { "phone", "tablet" }) {
        SCOPED_TRACE(device);
        const std::string name = "show-card-progress-" + device;
        LocalRun run;
        ASSERT_NO_FATAL_FAILURE(runSignedIn(name,
            "wait-for present 30 CRVNHomeViewController\n"
            "wait 5\n"
            "alert Not now\n"
            "wait 1\n"
            "open-url rivozodorovud://show/QMS300\n"
            "wait-for present 30 CRVNShowViewController\n"
            "wait 3\n"
            "scroll show-table 1:0\n"
            "dump page-before\n"
            "tap \"S1E1\"\n"
            "wait-for present 30 CRVNVideoOnDemandPlayerViewController\n"
            "wait 180\n"
            "tap player-view\n"
            "wait 1\n"
                + std::string(device == "phone" ? "tap player-back\n" : "tap player-close\n")
                + "wait-for dismiss 30 CRVNVideoOnDemandPlayerViewController\n"
                  "wait 3\n"
                  "dump page-again\n"
                + (device == "phone" ? "tap show-close\n" : "tap show-menu-button\nwait 1\ntap menuHeaderLeft\n")
                + "wait-for dismiss 30 CRVNShowViewController\n"
                  "wait 1\n"
                  "tap home-menu\n"
                  "wait 2\n",
            run, device));
        const auto& trace = run.trace;
        const long left = findScreenChange(trace, "dismiss", "CRVNShowViewController", "CRVNHomeViewController");
        ASSERT_GE(left, 0);
        EXPECT_GE(find(trace, "sdk", R"("Page Name":"Menu")", static_cast<size_t>(left)), 0);
        EXPECT_LT(find(trace, "present", "CRVNShowViewController", static_cast<size_t>(left)), 0);
        const auto shown = [&](const char* dump) {
            std::ifstream in(qmtest::dataDirectory() / name / "shots" / (std::string(dump) + ".json"));
            return dumpedTexts(json::parse(in, nullptr, false), "show-table");
        };
        EXPECT_EQ(shown("page-before").find("MINS LEFT"), std::string::npos);
        const auto after = shown("page-again");
        EXPECT_NE(after.find("39 MINS LEFT"), std::string::npos) << after;
    }
}

namespace {

// The texts shown under the view named `name` of a dump, top to bottom (by their place in the window).
std::vector<std::string> dumpedTextsTopToBottom(const json& root, const std::string& name)
{
    std::vector<std::pair<double, std::string>> found;
    std::function<void(const json&)> walk = [&](const json& view) {
        if (view.value("hidden", false))
            return;
        const auto frame = view.find("frame");
        if (view.contains("text") && view["text"].is_string() && frame != view.end() && frame->is_array() && frame->size() == 4)
            found.emplace_back((*frame)[1].get<double>(), view["text"].get<std::string>());
        if (const auto subviews = view.find("subviews"); subviews != view.end() && subviews->is_array())
            for (const auto& child : *subviews)
                walk(child);
    };
    if (const json* view = findDumped(root, name))
        walk(*view);
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> texts;
    for (auto& [y, text] : found)
        texts.push_back(std::move(text));
    return texts;
}

// Where each of `names` stands in `texts` (-1 when missing).
std::vector<long> placesOf(const std::vector<std::string>& texts, const std::vector<std::string>& names)
{
    std::vector<long> places;
    for (const auto& name : names) {
        auto at = std::find(texts.begin(), texts.end(), name);
        places.push_back(at == texts.end() ? -1 : static_cast<long>(at - texts.begin()));
    }
    return places;
}

// A visible web view beside the left edge whose page is shown (alpha 1), as the tablet menu's
// details area holds it.
bool dumpedWebPageBesideTheList(const json& view)
{
    if (view.value("hidden", false))
        return false;
    if (view.value("class", "") == "WebView" && view.value("alpha", 0.0) == 1.0 && view["frame"][0].get<double>() > 0)
        return true;
    const auto subviews = view.find("subviews");
    return subviews != view.end() && subviews->is_array()
        && std::any_of(subviews->begin(), subviews->end(), [](const json& child) { return dumpedWebPageBesideTheList(child); });
}

} // namespace

// Search from the home screen, on a phone and a tablet: "th" lists the sample catalogue's titles that
// begin with it, then the one that contains it; choosing one dismisses search and the home screen
// presents its show page; the next search lists the choice under "Recent Searches", also after a
// restart on the same data folder (phone); the telemetry service hears the click with its keywords.
TEST(LocalRunTest, SearchFindsTheCatalogueByNameOpensTheChoiceFromHomeAndKeepsItAsARecentSearch)
{
    auto script = [](const std::string& device) {
        return std::string("wait-for present 30 CRVNHomeViewController\n"
                           "wait 5\n"
                           "alert Not now\n"
                           "wait 1\n"
                           "tap home-search\n"
                           "wait-for present 30 SearchViewController\n"
                           "wait 1\n"
                           "type search-field th\n"
                           "wait 1\n"
                           "dump search-th\n"
                           "snapshot search-th\n"
                           "tap \"The Salt Road\"\n"
                           "wait-for dismiss 30 SearchViewController\n"
                           "wait-for present 30 CRVNShowViewController\n"
                           "wait 3\n")
            + (device == "phone" ? "tap show-close\n" : "tap show-menu-button\nwait 1\ntap menuHeaderLeft\n")
            + "wait-for dismiss 30 CRVNShowViewController\n"
              "wait 3\n"
              "tap home-search\n"
              "wait-for present 30 SearchViewController\n"
              "wait 1\n"
              "dump search-recent\n"
              "wait 12\n";
    };
    const std::vector<std::string> found { "Shows & Movies", "The Kite Maker", "The Salt Road", "Copper & Thistle" };
    for (const std::string device : { "phone", "tablet" }) {
        SCOPED_TRACE(device);
        const std::string name = "search-" + device;
        LocalRun run;
        ASSERT_NO_FATAL_FAILURE(runSignedIn(name, script(device), run, device));
        const auto& trace = run.trace;

        const auto shots = qmtest::dataDirectory() / name / "shots";
        const json results = json::parse(std::ifstream(shots / "search-th.json"), nullptr, false);
        const auto texts = dumpedTextsTopToBottom(results, "search-table");
        const auto places = placesOf(texts, found);
        SCOPED_TRACE(json(texts).dump());
        for (size_t i = 0; i < places.size(); ++i) {
            EXPECT_GE(places[i], 0) << found[i];
            if (i > 0) {
                EXPECT_GT(places[i], places[i - 1]) << found[i];
            }
        }
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "Lantern Bay"), 0);
        EXPECT_TRUE(std::filesystem::exists(shots / "search-th.png"));

        // Search went first, then the home screen presented the show page.
        const long dismissed = findScreenChange(trace, "dismiss", "SearchViewController", "CRVNHomeViewController");
        const long shown = findScreenChange(trace, "present", "CRVNShowViewController", "CRVNHomeViewController");
        ASSERT_GE(dismissed, 0);
        EXPECT_GT(shown, dismissed);

        const json again = json::parse(std::ifstream(shots / "search-recent.json"), nullptr, false);
        const auto recent = dumpedTextsTopToBottom(again, "search-table");
        EXPECT_EQ(placesOf(recent, { "Recent Searches", "The Salt Road", "Clear recent searches" }), (std::vector<long> { 0, 1, 2 }))
            << json(recent).dump();

        bool heard = false;
        for (const auto& event : run.services->telemetryEvents()) {
            for (const auto& [wrapper, inner] : event.items()) {
                if (!inner.is_object() || !inner.contains("click") || !inner["click"].is_object())
                    continue;
                heard = heard
                    || (inner["click"].value("element_type", "") == "cell" && inner["click"].value("title", "") == "The Salt Road"
                        && inner.value("search_keywords", "") == "th" && inner.value("site_section_level2", "") == "crv:search");
            }
        }
        EXPECT_TRUE(heard);

        if (device != "phone")
            continue;
        // Launched again on the same data folder, search lists the same recent search.
        LocalRun restarted;
        ASSERT_NO_FATAL_FAILURE(runSignedIn(name,
            "wait-for present 30 CRVNHomeViewController\n"
            "wait 5\n"
            "tap home-search\n"
            "wait-for present 30 SearchViewController\n"
            "wait 1\n"
            "dump search-restarted\n",
            restarted, device));
        const json afterRestart = json::parse(std::ifstream(shots / "search-restarted.json"), nullptr, false);
        const auto listed = dumpedTextsTopToBottom(afterRestart, "search-table");
        EXPECT_EQ(placesOf(listed, { "Recent Searches", "The Salt Road" }), (std::vector<long> { 0, 1 })) << json(listed).dump();
    }
}

// Settings from the home menu on a phone and a tablet: the overview, the privacy policy (pushed on
// a phone, beside the list on a tablet), the app information and the channel's site from its link,
// and the measurement page (on a phone closed through its own close link). The local web site
// serves every page, and telemetry and web analytics hear the settings pages and the settings' exit.
TEST(LocalRunTest, SettingsOpenFromTheHomeMenuWithTheirLegalPagesAppInformationAndSite)
{
    for (const std::string device : { "phone", "tablet" }) {
        SCOPED_TRACE(device);
        const bool phone = device == "phone";
        const std::string script = std::string(kOpenTheSettingsFromTheMenu
                                               + "snapshot settings-" + device + "\n"
                                               "tap \"Privacy Policy\"\n"
                                               "wait-for http 30 /legal/privacy-policy.html\n"
                                               "wait 2\n"
                                               "snapshot privacy-" + device + "\n"
                                               "dump privacy\n")
            + (phone ? "tap settings-back\nwait 1\n" : "")
            + "tap \"App Info\"\n"
              "wait 2\n"
              "snapshot app-info-" + device + "\n"
              "tap app-info-site-link\n"
              "wait 3\n"
              "snapshot site-" + device + "\n"
            + (phone ? "tap settings-back\nwait 1\n" : "")
            + "tap settings-back\n"
              "wait 1\n"
            + "tap \"About Nielsen Measurements\"\n"
              "wait-for http 30 /measurement/opt-out.html\n"
              "wait 2\n"
            // Beside the list on a tablet the page's close link takes nothing away.
            + (phone ? "tap-link nielsen://close\n"
                       "wait 2\n"
                     : "")
            + "dump settings-again\n"
              "tap settings-close\n"
              "wait 12\n"; // telemetry posts every 10 s
        const std::string name = "settings-" + device;
        LocalRun run;
        ASSERT_NO_FATAL_FAILURE(runSignedIn(name, script, run, device));
        const auto& trace = run.trace;

        // Every page came from the local web site.
        const std::string web = run.services->origin(qmlocal::Service::Web);
        std::vector<std::string> pages { "/legal/privacy-policy.html", "/", "/measurement/opt-out.html" };
        for (const auto& page : pages) {
            SCOPED_TRACE(page);
            long loaded = -1;
            for (size_t i = 0; i < trace.size() && loaded < 0; ++i) {
                const std::string url = trace[i].fields.value("url", "");
                if (trace[i].event == "http" && (url == web + page || (page == "/" && url == web)))
                    loaded = static_cast<long>(i);
            }
            ASSERT_GE(loaded, 0);
            EXPECT_EQ(trace[loaded].fields["status"], 200);
        }
        if (phone) {
            EXPECT_GE(findScreenChange(trace, "present", "CRVNSettingsViewController", "CRVNHomeViewController"), 0);
        }

        auto dumped = [&](const std::string& file) {
            std::ifstream in(qmtest::dataDirectory() / name / "shots" / (file + ".json"));
            return json::parse(in, nullptr, false);
        };
        // On a tablet the privacy page shows beside the list; back on the overview (after the
        // measurement page's close on a phone) the list shows again.
        EXPECT_EQ(dumpedWebPageBesideTheList(dumped("privacy")), !phone);
        EXPECT_NE(dumpedTexts(dumped("settings-again"), "settings-list").find("About Nielsen Measurements"), std::string::npos);

        std::vector<std::string> events;
        for (const auto& event : run.services->telemetryEvents()) {
            const auto page = event.value("page_event", json::object());
            if (!page.empty())
                events.push_back(page.value("event_type", "") + " " + page.value("page_name", ""));
        }
        // The tablet menu shows a page beside the list without telling it that it appeared, so the
        // privacy page reports its page view only on a phone; the measurement page reports on both.
        std::vector<std::string> expected { "page_view crv:settings", "page_view " + QMTelemetryTracker::pageNameForGenericPage("appInfo"),
            "page_view " + QMTelemetryTracker::pageNameForGenericPage("aboutNielsen"), "page_exit crv:settings" };
        if (phone)
            expected.insert(expected.begin() + 1, "page_view " + QMTelemetryTracker::pageNameForGenericPage("privacyPolicy"));
        const auto nielsenViews = std::count(events.begin(), events.end(), "page_view " + QMTelemetryTracker::pageNameForGenericPage("aboutNielsen"));
        EXPECT_EQ(nielsenViews, 1);
        // Web analytics hears the measurement page once too.
        size_t nielsenReports = 0;
        for (const auto& line : trace)
            nielsenReports += line.event == "sdk" && line.fields.value("service", "") == "webAnalytics"
                && line.fields.value("call", "") == "trackState" && line.fields["arguments"].value("name", "").ends_with("aboutNielsen");
        EXPECT_EQ(nielsenReports, 1u);
        auto at = events.begin();
        for (const auto& event : expected) {
            at = std::find(at, events.end(), event);
            EXPECT_NE(at, events.end()) << event << " in order in " << testing::PrintToString(events);
        }
    }
}

// Resume watching. On a phone: an episode watched for a minute and left enters the menu's "Resume
// Watching", first; it opens the list with the episode and its minutes left; the row continues the
// episode in the player, and back from it the list is read again; a swipe uncovers the remove area,
// whose tap empties the list: the screen closes, "reloadMenu" follows, and the menu no longer offers
// "Resume Watching". On a tablet (whose on-demand player has no back button for a script) the
// episode's resume point is in place at launch, and the list opens as the pop-up panel.
TEST(LocalRunTest, AnEpisodeLeftUnfinishedIsResumedFromTheMenuAndRemovedWithASwipe)
{
    const std::string home = "wait-for present 30 CRVNHomeViewController\n"
                             "wait 5\n"
                             "alert Not now\n"
                             "wait 1\n";
    const std::string watch = "open-url rivozodorovud://show/QMS300/video/QZVT3001\n"
                              "wait-for present 30 CRVNVideoOnDemandPlayerViewController\n"
                              "wait 60\n"
                              "tap player-view\n"
                              "wait 1\n"
                              "tap player-back\n"
                              "wait-for dismiss 30 CRVNVideoOnDemandPlayerViewController\n"
                              "wait 3\n"
                              "tap show-close\n"
                              "wait-for dismiss 30 CRVNShowViewController\n"
                              "wait 2\n";
    const std::string open = "tap home-menu\n"
                             "wait 2\n"
                             "dump menu\n"
                             "tap \"Resume Watching\"\n"
                             "wait-for present 30 ResumeWatchingViewController\n"
                             "wait 2\n"
                             "dump resume-list\n"
                             "snapshot resume-list\n";
    const std::string resume = "tap resume-row\n"
                               "wait-for present 30 CRVNVideoOnDemandPlayerViewController\n"
                               "wait 30\n"
                               "tap player-view\n"
                               "wait 1\n"
                               "tap player-back\n"
                               "wait-for dismiss 30 CRVNVideoOnDemandPlayerViewController\n"
                               "wait 2\n"
                               "dump resume-again\n";
    const std::string remove = "swipe resume-row left\n"
                               "wait 1\n"
                               "snapshot resume-remove\n"
                               "tap resume-remove\n"
                               "wait-for dismiss 30 ResumeWatchingViewController\n"
                               "wait 2\n"
                               "dump menu-after\n";
    const struct {
        std::string device, script;
        bool seeded;
    } cases[] = {
        { "phone", home + watch + open + resume + remove, false },
        { "tablet", home + open + remove, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        const std::string name = "resume-watching-" + c.device;
        if (c.seeded) {
            const auto preferences = qmtest::dataDirectory() / name / "data" / "Preferences";
            std::filesystem::create_directories(preferences);
            const auto bytes = fnd::KeyedArchiver::archivedDataWithRootObject(CRVNVideoOnDemandResumeData("QZVT3001", 600, 2520));
            const json suite { { "format", "QuillmereUserDefaults" }, { "version", 1 },
                { "values", { { "QZVT3001", fnd::PropertyList::makeData(bytes) } } } };
            std::ofstream(preferences / "cvrnvideoondemanddata.json") << suite.dump();
        }
        LocalRun run;
        ASSERT_NO_FATAL_FAILURE(runOnLocalServices(name, c.script, run, {}, { "--device", c.device }));
        const auto& trace = run.trace;
        ASSERT_EQ(trace.back().fields.value("status", -1), 0) << trace.back().fields.dump();
        const auto shots = qmtest::dataDirectory() / name / "shots";
        auto readDump = [&](const std::string& dump) {
            std::ifstream in(shots / (dump + ".json"));
            return json::parse(in, nullptr, false);
        };

        // The menu offers the list first; the list shows the episode with its minutes left.
        const std::string menu = dumpedTexts(readDump("menu"), "menuTable");
        EXPECT_EQ(menu.rfind("Resume Watching", 0), 0u) << menu;
        const std::string list = dumpedTexts(readDump("resume-list"), "resume-list");
        EXPECT_NE(list.find("THE SALT ROAD"), std::string::npos) << list;
        EXPECT_NE(list.find("S1 E1 Marsh and Mill"), std::string::npos) << list;
        EXPECT_NE(list.find(c.seeded ? "32 MINS LEFT" : "MINS LEFT"), std::string::npos) << list;
        const long listed = findScreenChange(trace, "present", "ResumeWatchingViewController", "CRVNHomeViewController");
        ASSERT_GE(listed, 0);
        long before = listed;
        if (!c.seeded) {
            // The row opened the player over the list; back from it the list still holds the episode.
            before = findScreenChange(trace, "present", "CRVNVideoOnDemandPlayerViewController", "ResumeWatchingViewController");
            EXPECT_GT(before, listed);
            EXPECT_NE(dumpedTexts(readDump("resume-again"), "resume-list").find("Marsh and Mill"), std::string::npos);

            // Nothing of the episode is read that nobody watches: leaving it reads none of its segments
            // (the stop does not go back to its start), and the resumed player reads the segment of the
            // resume point (where it was left) first, none before it.
            std::vector<std::pair<long, int>> segments; // trace line, segment number
            for (size_t i = 0; i < trace.size(); ++i) {
                const std::string url = trace[i].event == "http" ? trace[i].fields.value("url", "") : "";
                if (url.find("/streams/QZVT3001/") != std::string::npos && url.ends_with(".ts"))
                    segments.emplace_back(static_cast<long>(i), std::stoi(url.substr(url.rfind('/') + 1)));
            }
            auto isPlayer = [&](long line, std::string_view what) {
                return trace[static_cast<size_t>(line)].event == "player" && trace[static_cast<size_t>(line)].fields.value("what", "") == what;
            };
            // Left: from the pause of the player's stop before the player screen went, to the next load.
            long left = findScreenChange(trace, "dismiss", "CRVNVideoOnDemandPlayerViewController", "CRVNShowViewController");
            while (left > 0 && !isPlayer(left, "pause"))
                --left;
            ASSERT_GT(left, 0);
            const double leftAt = trace[static_cast<size_t>(left)].fields.value("time", 0.0);
            EXPECT_GT(leftAt, 20);
            long reloaded = left;
            while (reloaded + 1 < static_cast<long>(trace.size()) && !isPlayer(reloaded, "load"))
                ++reloaded;
            ASSERT_TRUE(isPlayer(reloaded, "load"));
            std::vector<int> afterLeaving, resumed;
            for (const auto& [line, number] : segments) {
                if (line > left && line < reloaded)
                    afterLeaving.push_back(number);
                else if (line > reloaded)
                    resumed.push_back(number);
            }
            EXPECT_TRUE(afterLeaving.empty()) << testing::PrintToString(afterLeaving);
            ASSERT_FALSE(resumed.empty());
            EXPECT_EQ(resumed.front(), static_cast<int>(leftAt / qmlocal::kHlsSegmentSeconds)) << leftAt << " " << testing::PrintToString(resumed);
            EXPECT_EQ(*std::min_element(resumed.begin(), resumed.end()), resumed.front()) << testing::PrintToString(resumed);
        }

        // The removal closes the screen, then the menu is told to rebuild, without the entry.
        const long closed = findScreenChange(trace, "dismiss", "ResumeWatchingViewController", "CRVNHomeViewController");
        ASSERT_GT(closed, before);
        EXPECT_GT(find(trace, "notification", "reloadMenu", static_cast<size_t>(closed)), closed);
        EXPECT_EQ(dumpedTexts(readDump("menu-after"), "menuTable").find("Resume Watching"), std::string::npos);
        std::ifstream file(qmtest::dataDirectory() / name / "data" / "Preferences" / "cvrnvideoondemanddata.json");
        const auto stored = json::parse(file, nullptr, false);
        EXPECT_FALSE(stored.value("values", json::object()).contains("QZVT3001")) << stored.dump();
    }
}

// The live stream, signed in, on phone and tablet: each segment's measurement frame goes to the
// measurement client, and the asset ids of the stream are looked up as they change. The player joins
// the stream (three segments from the live end of the window its first variant's playlist showed)
// just before an advertisement break; the break, the programme after it, the next programme and a
// break in that one follow. The telemetry service hears the
// live stream's start once.
TEST(LocalRunTest, TheLiveStreamsFramesReachTheMeasurementClientAndItsAssetsAreLookedUpAsTheyChange)
{
    const std::string script = "wait-for notification 30 kAuthIsAuthenticatedNotification\n"
                               "open-url rivozodorovud://live\n"
                               "wait-for present 30 CRVNLivePlayerViewController\n"
                               "wait 90\n"
                               "snapshot live\n"
                               "wait 12\n"; // the next telemetry delivery
    for (const std::string device : { "phone", "tablet" }) {
        SCOPED_TRACE(device);
        const std::string name = "live-metadata-" + device;
        LocalRun run;
        ASSERT_NO_FATAL_FAILURE(runSignedIn(name, script, run, device));
        const auto& trace = run.trace;
        EXPECT_GE(find(trace, "snapshot", "\"live\""), 0);

        std::vector<std::string> asked;
        size_t frames = 0, sent = 0;
        for (const auto& line : trace) {
            const std::string url = line.fields.value("url", "");
            if (const auto at = url.find("/player/assetinfo/"); line.event == "http" && at != std::string::npos)
                asked.push_back(url.substr(at + 18, url.find(".json") - at - 18));
            frames += line.event == "player" && line.fields.value("what", "") == "metadata";
            sent += line.event == "sdk" && line.fields.value("service", "") == "videoMeasurement" && line.fields.value("call", "") == "sendID3";
        }
        const std::vector<std::string> changes { "QZVT3001", "ad-break-1", "ad-break-2", "QZVT3001", "QZVT3002", "ad-break-1", "ad-break-2" };
        ASSERT_GE(asked.size(), changes.size());
        EXPECT_EQ(std::vector<std::string>(asked.begin(), asked.begin() + changes.size()), changes);
        EXPECT_GE(frames, 15u); // one tag a segment
        EXPECT_EQ(sent, frames);

        size_t started = 0;
        for (const auto& event : run.services->telemetryEvents()) {
            const auto video = event.value("video_event", json::object());
            if (video.value("event_type", "") == "playback_started") {
                ++started;
                EXPECT_EQ(video.value("live", -1), 1);
            }
        }
        EXPECT_EQ(started, 1u);
    }
}

// Help from the settings on a phone and a tablet: the topics of the support service's document, a
// topic's questions and answers (blanks in a row read as one), telemetry hearing both pages, and back from the help screen telling
// the in-app feedback service "Help Screen Closed" after its "Help Screen Opened".
TEST(LocalRunTest, HelpListsTheSupportTopicsAndOpensATopicsAnswers)
{
    for (const std::string device : { "phone", "tablet" }) {
        SCOPED_TRACE(device);
        const std::string script = kOpenTheSettingsFromTheMenu
                                   + "tap \"Help\"\n"
                                   "wait 3\n"
                                   "snapshot help-" + device + "\n"
                                   "dump help\n"
                                   "tap \"Watching videos\"\n"
                                   "wait 2\n"
                                   "snapshot answers-" + device + "\n"
                                   "tap settings-back\n"
                                   "wait 1\n"
                                   "tap \"Live TV and the schedule\"\n"
                                   "wait 2\n"
                                   "dump live-answers\n"
                                   "tap settings-back\n"
                                   "wait 1\n"
                                   "tap settings-back\n"
                                   "wait 1\n"
                                   "tap settings-close\n"
                                   "wait 12\n"; // telemetry posts every 10 s
        const std::string name = "help-" + device;
        LocalRun run;
        ASSERT_NO_FATAL_FAILURE(runSignedIn(name, script, run, device));
        const auto& trace = run.trace;

        std::ifstream in(qmtest::dataDirectory() / name / "shots" / "help.json");
        const std::string topics = dumpedTexts(json::parse(in, nullptr, false), "settings-list");
        EXPECT_NE(topics.find("Watching videos"), std::string::npos) << topics;
        EXPECT_NE(topics.find("Live TV and the schedule"), std::string::npos) << topics;
        // The document's answer has two blanks between these words: they read as one.
        std::ifstream liveIn(qmtest::dataDirectory() / name / "shots" / "live-answers.json");
        const std::string answers = dumpedTexts(json::parse(liveIn, nullptr, false), "faq-list");
        EXPECT_NE(answers.find("Programmes start on the hour."), std::string::npos) << answers;

        const long opened = find(trace, "sdk", "Help Screen Opened");
        const long closed = find(trace, "sdk", "Help Screen Closed");
        ASSERT_GE(opened, 0);
        EXPECT_GT(closed, opened);

        std::vector<std::string> pages;
        for (const auto& event : run.services->telemetryEvents()) {
            const auto page = event.value("page_event", json::object());
            if (!page.empty())
                pages.push_back(page.value("page_name", ""));
        }
        const std::string help = QMTelemetryTracker::pageNameForGenericPage("help");
        auto at = std::find(pages.begin(), pages.end(), help);
        EXPECT_NE(at, pages.end()) << testing::PrintToString(pages);
        EXPECT_NE(std::find(at, pages.end(), help + ":watching videos"), pages.end()) << testing::PrintToString(pages);
    }
}

// The stream-quality preferences. A first visit from the settings stores cellular streaming off
// (4) and Wi-Fi MEDIUM (2) and shows the toggle "OFF". From the player's Wi-Fi-only prompt, turning
// cellular on and going back plays the movie only once the preferences are gone; leaving the switch
// off ends with the player dismissed. On a tablet the preferences close in the player's side panel
// and never take the player screen with them.
TEST(LocalRunTest, StreamQualityPreferencesFromTheSettingsAndFromTheWifiOnlyPrompt)
{
    auto storedValues = [](const std::string& name) {
        std::ifstream in(qmtest::dataDirectory() / name / "data" / "Preferences" / "standard.json");
        const auto file = json::parse(in, nullptr, false);
        return file.is_object() ? file.value("values", json::object()) : json::object();
    };
    for (const std::string device : { "phone", "tablet" }) {
        SCOPED_TRACE(device);
        const std::string name = "preferences-settings-" + device;
        std::filesystem::remove_all(qmtest::dataDirectory() / name / "data"); // a first visit
        LocalRun run;
        ASSERT_NO_FATAL_FAILURE(runOnLocalServices(name,
            "wait-for present 30 CRVNHomeViewController\n"
            "wait 5\n"
            "alert Not now\n"
            "wait 1\n"
            "tap home-menu\n"
            "wait 2\n"
            "tap menuFooterSettings\n"
            "wait 2\n"
            "tap \"Preferences\"\n"
            "wait 2\n"
            "snapshot preferences-"
                + device + "\n"
                           "dump preferences\n"
                           "tap preferences-back\n"
                           "wait 2\n",
            run, {}, { "--device", device }));
        EXPECT_EQ(run.trace.back().fields.value("status", -1), 0) << run.trace.back().fields.dump();
        const auto values = storedValues(name);
        EXPECT_EQ(values.value("PREFERENCE_QUALITY_STREAM_CELLULAR", 0), 4);
        EXPECT_EQ(values.value("PREFERENCE_QUALITY_STREAM_WIFI", 0), 2);
        std::ifstream in(qmtest::dataDirectory() / name / "shots" / "preferences.json");
        const auto tree = json::parse(in, nullptr, false);
        const auto* toggle = findDumped(tree, "CRVNSettingsToggle");
        ASSERT_NE(toggle, nullptr);
        EXPECT_NE(toggle->dump().find("\"OFF\""), std::string::npos);
    }

    // On a tablet a tap on the screen darkened beside the panel closes it as its back item does.
    struct Case {
        const char* device;
        bool switchOn;
        const char* close = "preferences-back";
    };
    for (const Case c : { Case { "phone", true }, Case { "phone", false }, Case { "tablet", true }, Case { "tablet", true, "menuBackFade" } }) {
        const std::string name = std::string("preferences-prompt-") + c.device + (c.switchOn ? "-on" : "-off") + "-" + c.close;
        SCOPED_TRACE(name);
        const auto stored = qmtest::dataDirectory() / name / "data" / "Preferences";
        std::filesystem::remove_all(qmtest::dataDirectory() / name / "data");
        std::filesystem::create_directories(stored);
        std::ofstream(stored / "standard.json")
            << R"({"format": "QuillmereUserDefaults", "version": 1, "values": {"PREFERENCE_QUALITY_STREAM_CELLULAR": 4}})";
        LocalRun run;
        ASSERT_NO_FATAL_FAILURE(runOnLocalServices(name,
            std::string("wait-for present 30 CRVNHomeViewController\n"
                        "network cellular\n"
                        "open-url rivozodorovud://movie/QZVT5002\n"
                        "wait-for alert 30 \"Streaming is currently set to Wi-Fi only\"\n"
                        "alert Yes\n"
                        "wait 2\n")
                + (c.switchOn ? "tap cellular-switch\n" : "")
                + "tap " + c.close + "\n"
                  "wait 5\n"
                  "dump after\n",
            run, {}, { "--device", c.device }));
        const auto& trace = run.trace;
        const long answered = find(trace, "alert-dismissed", "Yes");
        ASSERT_GE(answered, 0);
        const long player = find(trace, "present", R"("controller":"CRVNVideoOnDemandPlayerViewController")");
        ASSERT_GE(player, 0);
        const long left = find(trace, "dismiss", R"("controller":"CRVNVideoOnDemandPlayerViewController")", answered);
        const long closed = find(trace, "dismiss", R"("controller":"NavigationController")", answered);
        const long entitlement = find(trace, "http", "/entitlement/2020/authorize", answered);
        EXPECT_EQ(storedValues(name).value("PREFERENCE_QUALITY_STREAM_CELLULAR", 0), c.switchOn ? 1 : 4);
        if (std::string_view(c.device) == "phone") {
            EXPECT_GT(closed, answered) << "the preferences are dismissed";
        } else {
            EXPECT_EQ(closed, -1) << "closed in the side panel";
            // The menu has left the screen and the screen is no longer dark.
            EXPECT_LT(dumpedLeft(name, "after", "CRVNMenuView").value_or(0), 0);
            std::ifstream in(qmtest::dataDirectory() / name / "shots" / "after.json");
            const json after = json::parse(in, nullptr, false);
            const json* fade = findDumped(after, "menuBackFade");
            ASSERT_TRUE(fade);
            EXPECT_EQ(fade->value("alpha", -1.0), 0.0);
        }
        if (c.switchOn) {
            EXPECT_EQ(left, -1) << "the player stays";
            EXPECT_GT(entitlement, std::max(closed, answered)) << "the movie plays once the preferences are gone";
        } else {
            EXPECT_GT(left, closed);
            EXPECT_EQ(entitlement, -1);
        }
    }
}

// The free episode through a trip to the background, on a phone and a tablet: the resign pauses it and
// the return leaves it paused until the viewer plays it; the back button then stops it. The
// telemetry service hears the pause, the interruption's start and end, the resume and the stop, in
// that order, and the episode's resume point is stored.
TEST(LocalRunTest, AnEpisodeSentToTheBackgroundWaitsPausedForTheViewerAndKeepsItsResumePoint)
{
    const std::string script = "open-url rivozodorovud://show/QMS100/video/QZVT1001\n"
                               "wait-for present 30 CRVNVideoOnDemandPlayerViewController\n"
                               "wait 40\n"
                               "lifecycle resign\n"
                               "lifecycle active\n"
                               "wait 2\n"
                               "snapshot back-from-background\n"
                               "tap player-view\n"
                               "wait 1\n"
                               "tap player-play-pause\n"
                               "wait 5\n"
                               "tap player-view\n"
                               "wait 1\n"
                               "tap player-back\n"
                               "wait-for dismiss 30 CRVNVideoOnDemandPlayerViewController\n"
                               "wait 12\n"; // the next telemetry delivery
    for (const std::string device : { "phone", "tablet" }) {
        SCOPED_TRACE(device);
        const std::string name = "background-" + device;
        LocalRun run;
        // The tablet's controls have no back button: the player view's own close button leaves.
        std::string deviceScript = script;
        if (device == "tablet")
            deviceScript.replace(deviceScript.find("tap player-back"), std::string("tap player-back").size(), "tap player-close");
        ASSERT_NO_FATAL_FAILURE(runOnLocalServices(name, deviceScript, run, {}, { "--device", device }));
        const auto& trace = run.trace;
        ASSERT_EQ(trace.back().fields.value("status", -1), 0) << trace.back().fields.dump();
        EXPECT_GE(find(trace, "snapshot", "back-from-background"), 0);

        // One pause for the one trip to the background: the viewer's tap on the paused controls plays.
        const std::vector<std::string> wanted { "playback_pause", "playback_interrupt_start", "playback_interrupt_end", "playback_resume",
            "playback_stop" };
        std::vector<std::string> heard;
        for (const auto& event : run.services->telemetryEvents()) {
            const std::string type = event.value("video_event", json::object()).value("event_type", "");
            if (std::find(wanted.begin(), wanted.end(), type) != wanted.end())
                heard.push_back(type);
        }
        EXPECT_EQ(heard, wanted);
        std::ifstream file(qmtest::dataDirectory() / name / "data" / "Preferences" / "cvrnvideoondemanddata.json");
        const auto stored = json::parse(file, nullptr, false);
        EXPECT_TRUE(stored.value("values", json::object()).contains("QZVT1001")) << stored.dump();
    }
}

// The show page's way back on phone and tablet: the page's "back" click reaches the telemetry
// service and the page is dismissed; on a tablet the side menu it opens is reported as the menu page
// before that.
TEST(LocalRunTest, TheShowPageReportsItsMenuAndItsBackClickAndIsDismissed)
{
    for (const std::string device : { "phone", "tablet" }) {
        SCOPED_TRACE(device);
        const bool phone = device == "phone";
        const std::string name = "show-back-" + device;
        LocalRun run;
        ASSERT_NO_FATAL_FAILURE(runOnLocalServices(name,
            "open-url rivozodorovud://show/QMS100\n"
            "wait-for present 30 CRVNShowViewController\n"
            "wait 3\n"
                + std::string(phone ? "tap show-close\n" : "tap show-menu-button\nwait 1\ntap menuHeaderLeft\n")
                + "wait 2\n"
                  "wait 12\n", // the next telemetry delivery
            run, {}, { "--device", device }));
        const auto& trace = run.trace;
        EXPECT_EQ(trace.back().fields.value("status", -1), 0) << trace.back().fields.dump();
        EXPECT_GE(find(trace, "dismiss", "CRVNShowViewController"), 0);

        std::vector<std::string> pages;
        bool backClick = false;
        for (const auto& event : run.services->telemetryEvents()) {
            const auto page = event.value("page_event", json::object());
            if (page.value("event_type", "") == "page_view")
                pages.push_back(page.value("site_section_level2", ""));
            backClick |= page.value("event_type", "") == "click" && page.value("click", json::object()).value("title", "") == "back"
                && page.value("show_id", "") == "QMS100";
        }
        EXPECT_TRUE(backClick);
        EXPECT_EQ(std::count(pages.begin(), pages.end(), "crv:menu") > 0, !phone);
    }
}

// A free episode handed to the simulated receiver and taken back, on phone and tablet: the receiver
// loads it with autoplay at the playhead (its session key stays out of the trace), the controls say
// "Casting to Living Room TV", and the telemetry service hears that the cast ended.
TEST(LocalRunTest, AnEpisodeMovesToTheReceiverAndComesBackWhenTheSessionEnds)
{
    for (const std::string device : { "phone", "tablet" }) {
        SCOPED_TRACE(device);
        const std::string name = "cast-handover-" + device;
        LocalRun run;
        ASSERT_NO_FATAL_FAILURE(runOnLocalServices(name,
            "open-url rivozodorovud://show/QMS100/video/QZVT1001\n"
            "wait-for present 30 CRVNVideoOnDemandPlayerViewController\n"
            "wait 40\n"
            "cast connect\n"
            "wait 5\n"
            "snapshot casting\n"
            "dump casting\n"
            "cast disconnect\n"
            "wait 3\n"
            "snapshot back\n"
            "wait 12\n", // the next telemetry delivery
            run, {}, { "--device", device }));
        const auto& trace = run.trace;
        ASSERT_EQ(trace.back().fields.value("status", -1), 0) << trace.back().fields.dump();

        const long load = findCall(trace, "cast", "loadMedia");
        ASSERT_GE(load, 0);
        const auto& arguments = trace[static_cast<size_t>(load)].fields["arguments"];
        EXPECT_EQ(arguments.value("autoplay", false), true) << arguments.dump();
        EXPECT_GT(arguments.value("position", 0.0), 0.0) << arguments.dump();
        EXPECT_EQ(arguments.value("streamType", ""), "buffered");
        // The receiver learns the video's length from its own entitlement reply, and the viewer's id.
        const auto keys = arguments.value("customDataKeys", json::array());
        for (const char* key : { "totalDuration", "vcid", "cid", "analytics_omniture", "analytics_amplitude" })
            EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << key;
        std::ifstream file(qmtest::dataDirectory() / name / "trace.jsonl");
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text.find("qmsession-"), std::string::npos);

        const auto texts = visibleTexts(qmtest::dataDirectory() / name / "shots" / "casting.json");
        std::string seen;
        for (const auto& text : texts)
            seen += text + " | ";
        for (const char* shown : { "Casting to", "Living Room TV" })
            EXPECT_NE(std::find(texts.begin(), texts.end(), shown), texts.end()) << shown << " not among " << seen;
        // The receiver's name keeps clear of the signed-out viewer's "Unlock ..." line along the bottom.
        std::ifstream in(qmtest::dataDirectory() / name / "shots" / "casting.json");
        const auto tree = json::parse(in, nullptr, false);
        std::vector<json> frames;
        json upsell;
        std::function<void(const json&)> look = [&](const json& view) {
            const std::string text = view.value("text", "");
            if (text == "Casting to" || text == "Living Room TV")
                frames.push_back(view["frame"]);
            if (text.starts_with("Unlock "))
                upsell = view["frame"];
            for (const auto& sub : view.value("subviews", json::array()))
                look(sub);
        };
        look(tree);
        ASSERT_EQ(frames.size(), 2u) << seen;
        ASSERT_TRUE(upsell.is_array()) << seen;
        for (const auto& label : frames) {
            const bool apart = label[0].get<double>() + label[2].get<double>() <= upsell[0].get<double>()
                || upsell[0].get<double>() + upsell[2].get<double>() <= label[0].get<double>()
                || label[1].get<double>() + label[3].get<double>() <= upsell[1].get<double>()
                || upsell[1].get<double>() + upsell[3].get<double>() <= label[1].get<double>();
            EXPECT_TRUE(apart) << label.dump() << " crosses the sign-in line " << upsell.dump();
        }

        EXPECT_TRUE(heardCastingEvent(run, "casting_ended"));
        // Back on the device the episode waits paused: the measurement service hears no position.
        const long back = find(trace, "snapshot", R"("back")");
        ASSERT_GT(back, 0);
        for (size_t i = static_cast<size_t>(back); i < trace.size(); ++i)
            EXPECT_FALSE(trace[i].event == "sdk" && trace[i].fields.value("call", "") == "playheadPosition") << trace[i].fields.dump();
    }
}

// What an episode told each service, as "<what> <name>" lines counted: the outside services' calls
// (web analytics by page or action name, product analytics by event type, the measurement client
// by call) and the telemetry service's events (by family and type).
static std::map<std::string, int> toldCounts(const LocalRun& run)
{
    std::map<std::string, int> told;
    for (const auto& line : run.trace) {
        if (line.event != "sdk")
            continue;
        const std::string service = line.fields.value("service", "");
        const std::string call = line.fields.value("call", "");
        const auto arguments = line.fields.value("arguments", json::object());
        if (service == "webAnalytics")
            ++told["web " + arguments.value("name", "")];
        else if (service == "productAnalytics" && call == "logEvent")
            ++told["product " + arguments.value("eventType", "")];
        else if (service == "videoMeasurement")
            ++told["measurement " + call];
    }
    for (const auto& event : run.services->telemetryEvents()) {
        for (const auto& [family, fields] : event.items()) {
            if (!fields.is_object())
                continue;
            std::string entry = "telemetry " + family + " " + fields.value("event_type", "");
            if (family == "session_event" && fields.contains("user_id_sender"))
                entry += " by the sender";
            ++told[entry];
        }
    }
    return told;
}

// The README's episode, signed in at the TV-provider service, on a phone: the pre-roll, the
// episode, a cast session that takes it and hands it back, then two backs within a tenth of a
// second. Each service is told each thing once: the second back does nothing, the sign-in's
// home-based success is reported once however often the sign-in is checked, and the session
// events sent while casting name the sender.
TEST(LocalRunTest, AnEpisodeCastAndLeftWithADoubleBackTellsEachServiceEachThingOnce)
{
    const std::string name = "told-once-phone";
    LocalRun run;
    ASSERT_NO_FATAL_FAILURE(runSignedIn(name,
        "wait-for notification 30 kAuthIsAuthenticatedNotification\n"
        "open-url rivozodorovud://show/QMS100/video/QZVT1001\n"
        "wait-for sdk 60 slotEnded\n"
        "wait 12\n"
        "cast connect\n"
        "wait 5\n"
        "cast disconnect\n"
        "wait 3\n"
        "snapshot handed-back\n"
        "wait 1\n" // the controls hide
        "tap player-view\n"
        "wait 1\n"
        "tap player-back\n"
        "wait 0.1\n"
        "tap player-back\n"
        "wait-for dismiss 30 CRVNVideoOnDemandPlayerViewController\n"
        "wait 12\n", // the next telemetry delivery
        run, "phone"));
    const auto told = toldCounts(run);
    const auto times = [&](const std::string& what) {
        const auto found = told.find(what);
        return found == told.end() ? 0 : found->second;
    };
    const struct {
        const char* what;
        int times;
    } expected[] = {
        // The sign-in found at launch.
        { "web crv:hba success", 1 },
        { "product Authentication - Authentication Success", 1 },
        { "telemetry mvpd_auth_event authN_success", 1 },
        // The episode's start.
        { "web crv:video:video start", 1 },
        { "product Video viewing - Video Init", 1 },
        { "product Video viewing - Video Start", 1 },
        { "measurement play", 1 },
        { "telemetry video_event intiate", 1 },
        { "telemetry video_event player_loaded", 1 },
        { "telemetry video_event full_screen_on", 1 },
        { "telemetry video_event playback_started", 1 },
        // The cast session: its start names the sender, its end (and the sign-in) does not.
        { "telemetry session_event updated by the sender", 1 },
        { "telemetry session_event updated", 2 },
        { "telemetry video_event casting_ended", 1 },
        // The leave, with its two backs.
        { "product Video viewing - Video End", 1 },
        { "measurement stop", 1 },
        { "telemetry video_event playback_stop", 1 },
    };
    std::string all;
    for (const auto& [what, count] : told)
        all += what + " x" + std::to_string(count) + "\n";
    for (const auto& e : expected)
        EXPECT_EQ(times(e.what), e.times) << e.what << " among\n" << all;

    // The sender is the viewer the session events name.
    for (const auto& event : run.services->telemetryEvents()) {
        const auto session = event.value("session_event", json::object());
        if (session.contains("user_id_sender")) {
            EXPECT_EQ(session["user_id_sender"], session.value("user_id", json())) << session.dump();
            EXPECT_FALSE(session.value("user_id", "").empty());
        }
    }
}

// Casting from the live screen, on phone and tablet: the receiver loads the live stream and the
// player says what it casts to, without its spinner; an episode opened from the schedule moves to
// the receiver, and once its screen is closed the live stream is cast again with its label.
TEST(LocalRunTest, TheLiveScreenCastsItsStreamAndCastsItAgainAfterAnEpisodeFromItsSchedule)
{
    const std::string script = "wait-for notification 30 kAuthIsAuthenticatedNotification\n"
                               "open-url rivozodorovud://live\n"
                               "wait-for present 30 CRVNLivePlayerViewController\n"
                               "wait 10\n"
                               "cast connect Kitchen TV\n"
                               "wait 8\n"
                               "snapshot live-casting\n"
                               "dump live-casting\n"
                               "tap \"Watch Now\"\n"
                               "wait-for present 30 CRVNVideoOnDemandPlayerViewController\n"
                               "wait 10\n"
                               "snapshot episode-casting\n"
                               "dump episode-casting\n"
                               "tap player-close\n"
                               "wait-for dismiss 30 CRVNVideoOnDemandPlayerViewController\n"
                               "wait 12\n"
                               "snapshot live-again\n"
                               "dump live-again\n";
    for (const std::string device : { "phone", "tablet" }) {
        SCOPED_TRACE(device);
        const std::string name = "live-cast-" + device;
        LocalRun run;
        ASSERT_NO_FATAL_FAILURE(runSignedIn(name, script, run, device));
        const auto& trace = run.trace;

        // The receiver loads the live stream, the episode, then the live stream again.
        std::vector<std::string> loaded;
        for (const auto& line : trace) {
            if (line.event == "sdk" && line.fields.value("service", "") == "cast" && line.fields.value("call", "") == "loadMedia")
                loaded.push_back(line.fields["arguments"].value("streamType", ""));
        }
        EXPECT_EQ(loaded, (std::vector<std::string> { "live", "buffered", "live" }));

        // The episode's own player, over the live screen, says the same while the receiver plays it.
        for (const char* shot : { "live-casting", "episode-casting", "live-again" }) {
            SCOPED_TRACE(shot);
            std::ifstream in(qmtest::dataDirectory() / name / "shots" / (std::string(shot) + ".json"));
            const json dump = json::parse(in, nullptr, false);
            const json* player = findLastDumped(dump, "CRVNVideoPlayer");
            ASSERT_NE(player, nullptr);
            std::vector<std::string> texts;
            bool spinning = false;
            const auto& area = (*player)["frame"];
            for (const auto& view : (*player)["subviews"]) {
                if (view.value("hidden", false) || view.value("alpha", 1.0) <= 0)
                    continue;
                if (view.value("class", "") == "ActivityIndicatorView")
                    spinning = true;
                if (view.contains("text") && view["text"].is_string()) {
                    texts.push_back(view["text"]);
                    // Laid out where it is seen: within the player's area (its frame is the player's own).
                    const auto& frame = view["frame"];
                    EXPECT_TRUE(frame[0] >= 0.0 && frame[1] >= 0.0 && frame[0].get<double>() + frame[2].get<double>() <= area[2].get<double>()
                        && frame[1].get<double>() + frame[3].get<double>() <= area[3].get<double>())
                        << view["text"] << " at " << frame.dump() << " in a player of " << area.dump();
                }
            }
            EXPECT_FALSE(spinning);
            EXPECT_EQ(texts, (std::vector<std::string> { "Casting to", "Kitchen TV" }));
            // The local picture stays hidden while the receiver plays.
            const json* picture = findLastDumped(*player, "CRVNPlayerLayerView");
            ASSERT_NE(picture, nullptr);
            EXPECT_TRUE(picture->value("hidden", false));
        }
    }
}

// The show page's taps on both devices: the tabs and the browse button switch the list (each change
// reported as a click about the tab left), an episode card on LATEST opens the on-demand player, on a
// phone its back brings the page's view again, and the sign-in row starts the TV-provider sign-in.
// (A tablet's on-demand player has no back button for a script: its sign-in row gets its own run.)
TEST(LocalRunTest, TheShowPagesTabsButtonsVideoCardsAndSignInRowAct)
{
    auto tabs = [](bool phone) {
        return "open-url rivozodorovud://show/QMS100\n"
               "wait-for present 30 CRVNShowViewController\n"
               "wait 3\n"
               "tap \"EXTRAS\"\n"
               "wait 1\n"
               "snapshot extras\n"
               "tap \"LATEST\"\n"
               "wait 1\n"
               "scroll show-table 2:0\n"
               "tap \""
            + std::string(phone ? "BROWSE MORE EPISODES" : "MORE EPISODES")
            + "\"\n"
              "wait 1\n"
              "snapshot episodes\n"
              "tap \"LATEST\"\n"
              "wait 1\n";
    };
    const std::string play = "scroll show-table 1:0\n"
                             "tap \"S1E1\"\n"
                             "wait-for present 30 CRVNVideoOnDemandPlayerViewController\n";
    const std::string back = "wait 60\n" // past the advertisements, when the player's back button shows
                             "tap player-view\n"
                             "wait 1\n"
                             "tap player-back\n"
                             "wait-for dismiss 30 CRVNVideoOnDemandPlayerViewController\n"
                             "wait 2\n";
    const std::string signIn = "scroll show-table 0:0\n"
                               "tap \"SIGN IN\"\n"
                               "wait-for present 30 CRVNLoginViewController\n"
                               "snapshot sign-in\n";
    const std::string delivery = "wait 12\n";
    const struct {
        std::string name, device, script;
        bool plays, comesBack, signsIn;
    } cases[] = {
        { "show-taps-phone", "phone", tabs(true) + play + back + signIn + delivery, true, true, true },
        { "show-taps-tablet", "tablet", tabs(false) + play + delivery, true, false, false },
        { "show-taps-tablet-sign-in", "tablet", tabs(false) + signIn + delivery, false, false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LocalRun run;
        ASSERT_NO_FATAL_FAILURE(runOnLocalServices(c.name, c.script, run, {}, { "--device", c.device }));
        const auto& trace = run.trace;
        EXPECT_EQ(trace.back().fields.value("status", -1), 0) << trace.back().fields.dump();
        const long played = findScreenChange(trace, "present", "CRVNVideoOnDemandPlayerViewController", "CRVNShowViewController");
        EXPECT_EQ(played >= 0, c.plays);
        const long back = findScreenChange(trace, "dismiss", "CRVNVideoOnDemandPlayerViewController", "CRVNShowViewController");
        EXPECT_EQ(back > played, c.comesBack);
        EXPECT_EQ(find(trace, "present", "CRVNLoginViewController", static_cast<size_t>(std::max(back, 0L))) >= 0, c.signsIn);

        std::vector<std::string> tabClicks;
        size_t pageViews = 0;
        for (const auto& event : run.services->telemetryEvents()) {
            const auto page = event.value("page_event", json::object());
            const auto click = page.value("click", json::object());
            if (page.value("event_type", "") == "click" && click.value("element_type", "") == "tab")
                tabClicks.push_back(page.value("site_section_level4", "") + " " + click.value("title", ""));
            pageViews += page.value("event_type", "") == "page_view" && page.value("page_name", "") == "crv:show:lantern-bay";
        }
        EXPECT_EQ(tabClicks, (std::vector<std::string> { "crv:show:lantern-bay:latest EXTRAS", "crv:show:lantern-bay:extras LATEST",
                                 "crv:show:lantern-bay:latest EPISODES", "crv:show:lantern-bay:episodes LATEST" }));
        // The page's view when it loaded, and again when the player closed.
        EXPECT_EQ(pageViews, c.comesBack ? 2u : 1u);
    }
}

// A movie opened by a link: the router puts the movie's page under the player, so when the viewer
// leaves the player the page is reported to web analytics again, but it sends no second telemetry
// page view, as it did not start that player itself. The page publishes the movie as the system's
// user activity before the player publishes its own.
TEST(LocalRunTest, AMovieLinksPlayerClosesBackToItsPageWithoutASecondPageView)
{
    for (const std::string device : { "phone", "tablet" }) {
        SCOPED_TRACE(device);
        const std::string name = "movie-link-" + device;
        LocalRun run;
        ASSERT_NO_FATAL_FAILURE(runOnLocalServices(name,
            "open-url rivozodorovud://movie/QZVT5002\n"
            "wait-for present 30 CRVNVideoOnDemandPlayerViewController\n"
            "wait 40\n"
            "tap player-view\n"
            "wait 1\n"
                + std::string(device == "phone" ? "tap player-back\n" : "tap player-close\n")
                + "wait-for dismiss 30 CRVNVideoOnDemandPlayerViewController\n"
                  "wait 3\n"
                  "snapshot movie-page-again\n"
                  "wait 12\n", // the next telemetry delivery
            run, {}, { "--device", device }));
        const auto& trace = run.trace;
        ASSERT_EQ(trace.back().fields.value("status", -1), 0) << trace.back().fields.dump();
        const long published = find(trace, "user-activity", R"("what":"current")");
        ASSERT_GE(published, 0);
        EXPECT_NE(trace[static_cast<size_t>(published)].fields.value("type", "").find(".movie"), std::string::npos);
        EXPECT_EQ(trace[static_cast<size_t>(published)].fields.value("id", ""), "qzvt5002");
        // The player's own activity takes the page's place and is invalidated when the player goes.
        const long playing = find(trace, "user-activity", R"("type":"com.quillmere.app.player","what":"current")");
        EXPECT_GT(playing, published);
        EXPECT_GT(find(trace, "user-activity", R"("type":"com.quillmere.app.player","what":"invalidated")"), playing);

        const long closed = find(trace, "dismiss", "CRVNVideoOnDemandPlayerViewController");
        ASSERT_GE(closed, 0);
        EXPECT_GT(find(trace, "sdk", "showLanding", static_cast<size_t>(closed)), closed);

        int moviePageViews = 0;
        for (const auto& event : run.services->telemetryEvents()) {
            const auto page = event.value("page_event", json::object());
            moviePageViews += page.value("event_type", "") == "page_view" && page.value("content_id", "") == "QZVT5002";
        }
        EXPECT_EQ(moviePageViews, 1);
    }
}

// The feedback form on both devices: the issue type preset from the local support document, the
// e-mail typed in and its keyboard closed with Done, the form swiped up to the feedback text, typed
// in too (only the Done bar over the form while it is edited): SEND FEEDBACK is enabled. A tap on
// the issue box brings the picker of the document's issue types with its Cancel and Done toolbar
// over the form.
TEST(LocalRunTest, FeedbackFormFillsFromTheSupportDocumentAndEnablesSend)
{
    for (const std::string device : { "phone", "tablet" }) {
        SCOPED_TRACE(device);
        const std::string script = kOpenTheSettingsFromTheMenu
                                   + "tap \"Feedback\"\n"
                                   "wait 3\n"
                                   "snapshot feedback-" + device + "\n"
                                   "type feedback-email you@example.com\n"
                                   "wait 1\n"
                                   "tap \"Done\"\n"
                                   "wait 1\n"
                                   "swipe feedback-email up\n"
                                   "wait 1\n"
                                   "type feedback-text It froze\n"
                                   "wait 1\n"
                                   "dump filled\n"
                                   "tap feedback-issue\n"
                                   "wait 1\n"
                                   "snapshot picker-" + device + "\n"
                                   "dump picker\n"
                                   "tap \"Cancel\"\n"
                                   "wait 1\n";
        const std::string name = "feedback-" + device;
        LocalRun run;
        qmlocal::LocalServicesOptions options;
        options.tvProviderSignedIn = "Harbourline";
        ASSERT_NO_FATAL_FAILURE(runOnLocalServices(name, script, run, options, { "--device", device }));
        const auto& trace = run.trace;
        ASSERT_EQ(trace.back().fields.value("status", -1), 0) << trace.back().fields.dump();

        const auto shots = qmtest::dataDirectory() / name / "shots";
        std::ifstream filledFile(shots / "filled.json");
        const json filled = json::parse(filledFile, nullptr, false);
        const json* send = findDumped(filled, "feedback-send");
        ASSERT_TRUE(send);
        EXPECT_EQ(send->value("text", ""), "SEND FEEDBACK");
        EXPECT_EQ(send->value("enabled", false), true);
        EXPECT_NE(dumpedTexts(filled, "feedback-issue").find("General Feedback"), std::string::npos);
        EXPECT_NE(dumpedTexts(filled, "feedback-email").find("you@example.com"), std::string::npos);
        EXPECT_NE(dumpedTexts(filled, "feedback-text").find("It froze"), std::string::npos);
        // While the text is edited only the Done bar covers the form: no keys are drawn, so nothing
        // stands where they would be.
        const json* keyboard = findDumped(filled, "keyboard");
        ASSERT_TRUE(keyboard);
        EXPECT_EQ(keyboard->at("frame")[3].get<double>(), 44);

        std::ifstream pickerFile(shots / "picker.json");
        const json picker = json::parse(pickerFile, nullptr, false);
        const std::string rows = dumpedTexts(picker, "PickerView");
        for (const char* label : { "A video does not play", "General Feedback", "Signing in with my TV provider", "Something else" })
            EXPECT_NE(rows.find(label), std::string::npos) << label << " in\n" << rows;
        const std::string toolbar = dumpedTexts(picker, "Toolbar");
        EXPECT_NE(toolbar.find("Cancel"), std::string::npos) << toolbar;
        EXPECT_NE(toolbar.find("Done"), std::string::npos) << toolbar;

        // The form's text scrolled under the white title bar meets the bar's hairline: the pixel
        // row just under the bar is grey all across the bar, so the cut text does not read as
        // struck out under "FEEDBACK".
        const json* bar = findDumped(picker, "NavigationBar");
        ASSERT_TRUE(bar);
        auto image = gfx::Image::imageWithContentsOfFile(shots / ("picker-" + device + ".png"));
        ASSERT_TRUE(image.ok());
        const double scale = image.value()->pixelWidth() / picker.at("frame")[2].get<double>();
        const auto& frame = bar->at("frame");
        const int row = static_cast<int>(std::lround((frame[1].get<double>() + frame[3].get<double>()) * scale));
        int light = 0;
        for (int x = static_cast<int>(frame[0].get<double>() * scale); x < static_cast<int>((frame[0].get<double>() + frame[2].get<double>()) * scale); ++x)
            light += image.value()->pixelAt(x, row).red > 0.8;
        EXPECT_EQ(light, 0) << "row " << row;
    }
}

// Sending feedback: the ticket is created, the viewer thanked and the form cleared; a second send
// with an address the support service refuses shows the error and keeps what was typed, with send
// enabled again.
TEST(LocalRunTest, FeedbackIsSentAsATicketAndARefusedOneKeepsTheForm)
{
    for (const std::string device : { "phone", "tablet" }) {
        SCOPED_TRACE(device);
        const std::string script = kOpenTheSettingsFromTheMenu
                                   + "tap \"Feedback\"\n"
                                   "wait 3\n"
                                   "type feedback-email you@example.com\n"
                                   "wait 1\n"
                                   "tap \"Done\"\n"
                                   "wait 1\n"
                                   "swipe feedback-email up\n"
                                   "wait 1\n"
                                   "type feedback-text It froze\n"
                                   "wait 1\n"
                                   "tap \"Done\"\n"
                                   "wait 1\n"
                                   "tap \"SEND FEEDBACK\"\n"
                                   "wait-for alert 10 \"Thank you for your feedback!\"\n"
                                   "wait 1\n"
                                   "snapshot ticket-created-" + device + "\n"
                                   "alert OK\n"
                                   "wait 1\n"
                                   "dump cleared\n"
                                   "type feedback-email x@refused.invalid\n"
                                   "wait 1\n"
                                   "tap \"Done\"\n"
                                   "wait 1\n"
                                   "type feedback-text Still frozen\n"
                                   "wait 1\n"
                                   "tap \"Done\"\n"
                                   "wait 1\n"
                                   "tap \"SEND FEEDBACK\"\n"
                                   "wait-for alert 10 \"Error sending feedback\"\n"
                                   "wait 1\n"
                                   "snapshot ticket-refused-" + device + "\n"
                                   "alert OK\n"
                                   "wait 1\n"
                                   "dump refused\n"
                                   "wait 12\n"; // telemetry posts every 10 s
        const std::string name = "feedback-ticket-" + device;
        LocalRun run;
        ASSERT_NO_FATAL_FAILURE(runSignedIn(name, script, run, device));

        const auto tickets = run.services->tickets();
        ASSERT_EQ(tickets.size(), 1u) << testing::PrintToString(tickets);
        EXPECT_NE(tickets[0].find("Issue: general"), std::string::npos) << tickets[0];
        EXPECT_NE(tickets[0].find("you@example.com"), std::string::npos) << tickets[0];
        EXPECT_NE(tickets[0].find("It froze"), std::string::npos) << tickets[0];
        EXPECT_EQ(tickets[0].find('%'), std::string::npos) << tickets[0];

        const auto shots = qmtest::dataDirectory() / name / "shots";
        std::ifstream clearedFile(shots / "cleared.json");
        const json cleared = json::parse(clearedFile, nullptr, false);
        EXPECT_EQ(dumpedTexts(cleared, "feedback-email").find("you@example.com"), std::string::npos);
        std::ifstream refusedFile(shots / "refused.json");
        const json refused = json::parse(refusedFile, nullptr, false);
        EXPECT_NE(dumpedTexts(refused, "feedback-email").find("x@refused.invalid"), std::string::npos);
        EXPECT_NE(dumpedTexts(refused, "feedback-text").find("Still frozen"), std::string::npos);
        const json* send = findDumped(refused, "feedback-send");
        ASSERT_TRUE(send);
        EXPECT_EQ(send->value("enabled", false), true);

        const long refusedAlert = find(run.trace, "alert", "Make sure your email is valid and try again");
        EXPECT_GE(refusedAlert, 0);

        // Both alerts show in their snapshots, over the dimmed form (its white bar no longer white).
        for (const std::string shot : { "ticket-created-", "ticket-refused-" }) {
            auto image = gfx::Image::imageWithContentsOfFile(shots / (shot + device + ".png"));
            ASSERT_TRUE(image.ok()) << shot;
            EXPECT_LT(image.value()->pixelAt(10, 10).red, 0.8) << shot;
        }

        int submitted = 0;
        for (const auto& event : run.services->telemetryEvents()) {
            const auto app = event.value("app_event", json::object());
            if (app.value("event_type", "") == "app_feedback_submitted") {
                ++submitted;
                EXPECT_EQ(app.value("description", ""), "general");
            }
        }
        EXPECT_EQ(submitted, 1);
    }
}

// An episode opened while a receiver is connected plays there from its start, on phone and tablet:
// the receiver plays its own pre-roll of two ads, which the ads bar shows ("1 of 2"); a second after
// the receiver's "slot_ended" the player announces the break's end ("kACastdSlotFinished"), and the
// telemetry service hears that casting started.
TEST(LocalRunTest, AnEpisodeOpenedWhileCastingShowsTheReceiversPreRollAndAnnouncesItsEnd)
{
    for (const std::string device : { "phone", "tablet" }) {
        SCOPED_TRACE(device);
        const std::string name = "cast-preroll-" + device;
        LocalRun run;
        ASSERT_NO_FATAL_FAILURE(runOnLocalServices(name,
            "cast connect\n"
            "open-url rivozodorovud://show/QMS100/video/QZVT1001\n"
            "wait-for sdk 60 load\n"
            "wait 5\n"
            "snapshot cast-preroll\n"
            "dump cast-preroll\n"
            "wait 30\n",
            run, {}, { "--device", device }));
        const auto& trace = run.trace;
        ASSERT_EQ(trace.back().fields.value("status", -1), 0) << trace.back().fields.dump();

        const long load = findCall(trace, "cast", "loadMedia");
        ASSERT_GE(load, 0);
        EXPECT_EQ(trace[static_cast<size_t>(load)].fields["arguments"].value("position", -1.0), 0.0);

        const auto texts = visibleTexts(qmtest::dataDirectory() / name / "shots" / "cast-preroll.json");
        std::string seen;
        for (const auto& text : texts)
            seen += text + " | ";
        const auto of = std::find(texts.begin(), texts.end(), "of");
        ASSERT_TRUE(of != texts.end() && of != texts.begin() && of + 1 != texts.end()) << seen;
        EXPECT_EQ(*(of - 1), "1") << seen;
        EXPECT_EQ(*(of + 1), "2") << seen;

        const long slotEnded = find(trace, "sdk", R"(\"type\":\"slot_ended\")");
        ASSERT_GE(slotEnded, 0);
        const long announced = find(trace, "notification", "kACastdSlotFinished", static_cast<size_t>(slotEnded));
        ASSERT_GE(announced, 0);
        EXPECT_EQ(trace[static_cast<size_t>(announced)].t - trace[static_cast<size_t>(slotEnded)].t, 1000);

        EXPECT_TRUE(heardCastingEvent(run, "casting_started"));
    }
}

// The show page's list tab on both devices: a show's episodes under their season headers, each row
// with its number, name and date line, and a collection's titles under "TITLES".
TEST(LocalRunTest, TheListTabShowsTheEpisodesBySeasonAndACollectionsTitles)
{
    const std::string script = "open-url rivozodorovud://show/QMS100\n"
                               "wait-for present 30 CRVNShowViewController\n"
                               "wait 3\n"
                               "tap \"EPISODES\"\n"
                               "wait 1\n"
                               "snapshot episodes\n"
                               "dump episodes\n"
                               "open-url rivozodorovud://collection/weekend-picks\n"
                               "wait-for present 30 CRVNShowViewController\n"
                               "wait 3\n"
                               "tap \"TITLES\"\n"
                               "wait 1\n"
                               "snapshot titles\n"
                               "dump titles\n";
    for (const std::string device : { "phone", "tablet" }) {
        SCOPED_TRACE(device);
        const std::string name = "show-list-" + device;
        LocalRun run;
        ASSERT_NO_FATAL_FAILURE(runOnLocalServices(name, script, run, {}, { "--device", device }));
        ASSERT_EQ(run.trace.back().fields.value("status", -1), 0) << run.trace.back().fields.dump();
        const auto shots = qmtest::dataDirectory() / name / "shots";
        EXPECT_TRUE(std::filesystem::exists(shots / "episodes.png"));
        EXPECT_TRUE(std::filesystem::exists(shots / "titles.png"));

        const auto episodes = visibleTexts(shots / "episodes.json");
        auto has = [](const std::vector<std::string>& texts, const std::string& text) {
            return std::find(texts.begin(), texts.end(), text) != texts.end();
        };
        for (const char* text : { "SEASON 1", "SEASON 2", "1.", "2.", "The Keeper's Ledger", "Low Tide", "09/03/26 | TV-14", "09/10/26 | TV-14" })
            EXPECT_TRUE(has(episodes, text)) << text;

        const auto titles = visibleTexts(shots / "titles.json");
        EXPECT_TRUE(has(titles, "TITLES"));
        for (const char* text : { "The Salt Road", "The Kite Maker", "Copper & Thistle", "06/14/25 | TV-PG" })
            EXPECT_TRUE(has(titles, text)) << text;
    }
}

// Tweets on the show page, on both devices: the EXTRAS tab lists the show's two tweet cards, filled
// from the local microblogging service through the kit; a tap on one opens its tweet page over the
// page ("Follow @…"), and its "OPEN" shows the post's permanent link in the in-app browser.
TEST(LocalRunTest, ATweetCardOpensItsTweetPageAndOpenShowsThePostsLink)
{
    for (const std::string device : { "phone", "tablet" }) {
        SCOPED_TRACE(device);
        const std::string name = "tweets-" + device;
        const std::string script = "open-url rivozodorovud://show/QMS100\n"
                                   "wait-for present 30 CRVNShowViewController\n"
                                   "wait 3\n"
                                   "tap \"EXTRAS\"\n"
                                   "wait 1\n"
                                   "scroll show-table 0:8\n"
                                   "wait 2\n"
                                   "dump tweets\n"
                                   "snapshot tweets-" + device + "\n"
                                   "tap \"@lanternbay\"\n"
                                   "wait 2\n"
                                   "dump tweet-page\n"
                                   "snapshot tweet-page-" + device + "\n"
                                   "tap \"OPEN\"\n"
                                   "wait-for http 10 /lanternbay/status/\n"
                                   "wait 2\n"
                                   "snapshot tweet-browser-" + device + "\n";
        LocalRun run;
        ASSERT_NO_FATAL_FAILURE(runOnLocalServices(name, script, run, {}, { "--device", device }));
        const auto& trace = run.trace;
        ASSERT_EQ(trace.back().fields.value("status", -1), 0) << trace.back().fields.dump();
        const std::string microblog = run.services->origin(qmlocal::Service::Microblog);

        // Each card asked the kit for its post after a guest log-in, and the service answered.
        EXPECT_GE(findCall(trace, "microblogging", "logInGuest"), 0);
        EXPECT_GE(find(trace, "sdk", R"("id":"1840000000000000101")"), 0);
        EXPECT_GE(find(trace, "sdk", R"("id":"1840000000000000102")"), 0);

        const auto shots = qmtest::dataDirectory() / name / "shots";
        std::ifstream cardsFile(shots / "tweets.json");
        const json cards = json::parse(cardsFile, nullptr, false);
        const std::string cardTexts = dumpedTexts(cards, "show-table");
        for (const char* text : { "TWEET", "Lantern Bay", "@lanternbay", "The lamp is lit again." })
            EXPECT_NE(cardTexts.find(text), std::string::npos) << text << " in\n" << cardTexts;

        std::ifstream pageFile(shots / "tweet-page.json");
        const json page = json::parse(pageFile, nullptr, false);
        const std::string pageTexts = dumpedTexts(page, "CRVNFeedModalTwitterView");
        for (const char* text : { "LANTERN BAY", "@lanternbay", "Follow @lanternbay", "OPEN", "The lamp is lit again." })
            EXPECT_NE(pageTexts.find(text), std::string::npos) << text << " in\n" << pageTexts;

        // "OPEN": the browser over the show page loads the post's page from the service.
        expectBrowserOverTheShowPageLoaded(trace, microblog + "/lanternbay/status/1840000000000000101");
    }
}

// The gallery at the end of the show's feed, on both devices: its card opens the gallery page at
// "1 / 5"; two swipes page to "3 / 5"; once closed, the card shows that third photo (the same
// colour as the page showed at the screen's centre, not the first photo's), and opening it again
// starts at "3 / 5".
TEST(LocalRunTest, TheGalleryPageOpensAtTheCardsPhotoPagesBySwipesAndLeavesTheLastPhotoOnTheCard)
{
    for (const std::string device : { "phone", "tablet" }) {
        SCOPED_TRACE(device);
        const std::string name = "gallery-" + device;
        const std::string script = "open-url rivozodorovud://show/QMS100\n"
                                   "wait-for present 30 CRVNShowViewController\n"
                                   "wait 3\n"
                                   "tap \"EXTRAS\"\n"
                                   "wait 1\n"
                                   "scroll show-table 0:9\n"
                                   "wait 2\n"
                                   "dump gallery-card\n"
                                   "snapshot gallery-card\n"
                                   "tap \"Along the Breakwater\"\n"
                                   "wait 2\n"
                                   "dump gallery-first\n"
                                   "swipe galleryScrollView left\n"
                                   "wait 1\n"
                                   "swipe galleryScrollView left\n"
                                   "wait 1\n"
                                   "dump gallery-third\n"
                                   "snapshot gallery-third-" + device + "\n"
                                   "tap modal-close\n"
                                   "wait 2\n"
                                   "dump gallery-closed\n"
                                   "snapshot gallery-closed-" + device + "\n"
                                   "tap \"Along the Breakwater\"\n"
                                   "wait 2\n"
                                   "dump gallery-again\n";
        LocalRun run;
        ASSERT_NO_FATAL_FAILURE(runOnLocalServices(name, script, run, {}, { "--device", device }));
        const auto& trace = run.trace;
        ASSERT_EQ(trace.back().fields.value("status", -1), 0) << trace.back().fields.dump();
        const auto shots = qmtest::dataDirectory() / name / "shots";
        auto dump = [&](const std::string& file) {
            std::ifstream in(shots / (file + ".json"));
            return json::parse(in, nullptr, false);
        };
        auto shown = [&](const json& root, const std::string& identifier) {
            const json* view = findLastDumped(root, identifier);
            return view ? view->value("text", std::string("(no text)")) : std::string("(none)");
        };
        EXPECT_EQ(shown(dump("gallery-first"), "galleryPhotoCount"), "1 / 5");
        EXPECT_EQ(shown(dump("gallery-first"), "galleryCaption"), "The quay before the boats go out.");
        EXPECT_EQ(shown(dump("gallery-third"), "galleryPhotoCount"), "3 / 5");
        EXPECT_EQ(shown(dump("gallery-third"), "galleryCaption"), "Spray over the seaward side.");
        EXPECT_EQ(shown(dump("gallery-again"), "galleryPhotoCount"), "3 / 5");

        // Every photo was logged and asked for at the screen's size when the page was built.
        for (const char* photo : { "breakwater-quay/photo-1800x1200", "breakwater-lighthouse/photo-1200x1800", "breakwater-spray/photo-1800x1200",
                 "breakwater-steps/photo-1200x1800", "breakwater-light/photo-1800x1200" }) {
            EXPECT_GE(find(trace, "log", std::string("Gallery Photo url: ") + run.services->origin(qmlocal::Service::Images) + "/galleries/" + photo), 0)
                << photo;
            EXPECT_GE(find(trace, "http", std::string("/galleries/") + photo + ".png?resize="), 0) << photo;
        }

        // The breakwater card's thumbnail, before and after, against the page's photo at the centre.
        auto thumbnailCentre = [&](const json& root) -> std::optional<gfx::Point> {
            std::optional<gfx::Point> centre;
            std::function<void(const json&, bool)> walk = [&](const json& view, bool inCard) {
                if (view.value("class", "") == "QMFeedItemGalleryTableViewCell")
                    inCard = dumpedTexts(view, "QMFeedItemGalleryTableViewCell").find("Along the Breakwater") != std::string::npos;
                if (inCard && view.value("accessibilityIdentifier", "") == "galleryThumbnail") {
                    const auto& f = view["frame"];
                    centre = gfx::Point { f[0].get<double>() + f[2].get<double>() / 2, f[1].get<double>() + f[3].get<double>() / 2 };
                }
                if (const auto subviews = view.find("subviews"); subviews != view.end() && subviews->is_array())
                    for (const auto& child : *subviews)
                        walk(child, inCard);
            };
            walk(root, false);
            return centre;
        };
        auto pixel = [&](const std::string& file, gfx::Point at) {
            auto image = gfx::Image::imageWithContentsOfFile(shots / (file + ".png"));
            EXPECT_TRUE(image.ok());
            const double scale = 2;
            return image.ok() ? image.value()->pixelAt(static_cast<int>(at.x * scale), static_cast<int>(at.y * scale)) : gfx::Color::clear();
        };
        const auto before = thumbnailCentre(dump("gallery-card"));
        const auto after = thumbnailCentre(dump("gallery-closed"));
        ASSERT_TRUE(before && after);
        const gfx::Point screenCentre = device == "phone" ? gfx::Point { 187.5, 333.5 } : gfx::Point { 512, 384 };
        const gfx::Color third = pixel("gallery-third-" + device, screenCentre);
        EXPECT_EQ(pixel("gallery-closed-" + device, *after), third);
        EXPECT_NE(pixel("gallery-card", *before), third);
    }
}

// Instagram posts on the show page, on both devices: the EXTRAS tab lists the show's two Instagram
// cards, filled from the local photo-sharing service; once the photo has loaded a tap on one opens
// its Instagram page over the page ("Follow …"), and its "OPEN" shows the post's page in the in-app
// browser.
TEST(LocalRunTest, AnInstagramCardOpensItsPageAndOpenShowsThePostsPage)
{
    for (const std::string device : { "phone", "tablet" }) {
        SCOPED_TRACE(device);
        const std::string name = "instagram-" + device;
        const std::string script = "open-url rivozodorovud://show/QMS100\n"
                                   "wait-for present 30 CRVNShowViewController\n"
                                   "wait 3\n"
                                   "tap \"EXTRAS\"\n"
                                   "wait 1\n"
                                   "scroll show-table 0:10\n"
                                   "wait-for http 10 /instagram/lantern-bay/lamp-room-1080x1350.png\n"
                                   "wait 2\n"
                                   "dump instagram\n"
                                   "snapshot instagram-" + device + "\n"
                                   "tap \"The lamp room, polished for the season three premiere. Thursday at 9/8c.\"\n"
                                   "wait 2\n"
                                   "dump instagram-page\n"
                                   "snapshot instagram-page-" + device + "\n"
                                   "swipe modalScrollView up\n"
                                   "wait 1\n"
                                   "tap \"OPEN\"\n"
                                   "wait-for http 10 /p/LB3lampRoom\n"
                                   "wait 2\n"
                                   "snapshot instagram-browser-" + device + "\n";
        LocalRun run;
        ASSERT_NO_FATAL_FAILURE(runOnLocalServices(name, script, run, {}, { "--device", device }));
        const auto& trace = run.trace;
        ASSERT_EQ(trace.back().fields.value("status", -1), 0) << trace.back().fields.dump();
        const std::string instagram = run.services->origin(qmlocal::Service::Instagram);

        // Each card asked the service for its post by the post's page.
        for (const char* id : { "LB3lampRoom", "LB3harbour" }) {
            long asked = find(trace, "http", instagram + "/oembed?url=");
            while (asked >= 0 && trace[asked].fields.dump().find(id) == std::string::npos)
                asked = find(trace, "http", instagram + "/oembed?url=", asked + 1);
            ASSERT_GE(asked, 0) << id;
            EXPECT_EQ(trace[asked].fields["status"], 200);
        }

        const auto shots = qmtest::dataDirectory() / name / "shots";
        for (const std::string shot : { "instagram-", "instagram-page-", "instagram-browser-" })
            EXPECT_TRUE(std::filesystem::exists(shots / (shot + device + ".png"))) << shot;
        std::ifstream cardsFile(shots / "instagram.json");
        const json cards = json::parse(cardsFile, nullptr, false);
        const std::string cardTexts = dumpedTexts(cards, "show-table");
        // The first of the two cards (the rows after it may lie below the screen).
        for (const char* text : { "Instagram", "The lamp room, polished for the season three premiere. Thursday at 9/8c." })
            EXPECT_NE(cardTexts.find(text), std::string::npos) << text << " in\n" << cardTexts;

        std::ifstream pageFile(shots / "instagram-page.json");
        const json page = json::parse(pageFile, nullptr, false);
        const std::string pageTexts = dumpedTexts(page, "CRVNFeedModalInstagramView");
        for (const char* text : { "lanternbay", "Follow lanternbay", "OPEN", "The lamp room, polished for the season three premiere." })
            EXPECT_NE(pageTexts.find(text), std::string::npos) << text << " in\n" << pageTexts;
        EXPECT_EQ(pageTexts.find("3 HOURS AGO"), std::string::npos) << "the time stays hidden";

        // "OPEN": the browser over the show page loads the post's page from the service.
        expectBrowserOverTheShowPageLoaded(trace, instagram + "/p/LB3lampRoom");
    }
}

// Curated news, promotions and a movie's collection on the show page, on both devices: "Lantern
// Bay"'s news source is asked for with the news service's key (the service answers 200 only with
// it, and the key shows nowhere in the trace or the telemetry), its first items stand as news cards
// on LATEST, and EXTRAS asks for the second page once, when its loading row comes into sight; the
// telephone promotion goes to the system, the web one opens the in-app browser; the movie whose
// collection holds four movies lists them under "MOVIES".
TEST(LocalRunTest, NewsCardsPageOnPromotionsOpenTheirLinksAndAMoviesPageListsItsCollection)
{
    for (const std::string device : { "phone", "tablet" }) {
        SCOPED_TRACE(device);
        const std::string name = "news-promos-" + device;
        const std::string script = "open-url rivozodorovud://show/QMS100\n"
                                   "wait-for present 30 CRVNShowViewController\n"
                                   "wait 3\n"
                                   "scroll show-table 3:7\n"
                                   "wait 2\n"
                                   "dump news\n"
                                   "snapshot news-" + device + "\n"
                                   "scroll show-table 0:0\n"
                                   "wait 2\n"
                                   "tap \"EXTRAS\"\n"
                                   "wait 1\n"
                                   // The promotion cards are taller than the table's band below the
                                   // hero: the news card after them is scrolled to, then the table
                                   // dragged back.
                                   "scroll show-table 0:14\n"
                                   "wait 2\n"
                                   "tap \"Book a night at the inn from the show.\"\n"
                                   "wait-for open-url 5 tel:\n"
                                   "pan show-table 0 320 1\n"
                                   "wait 2\n"
                                   "dump promo\n"
                                   "snapshot promo-" + device + "\n"
                                   "tap \"The cast on the lighthouse, the harbour and the ledger.\"\n"
                                   "wait-for http 10 /premieres/lantern-bay-cast.html\n"
                                   "wait 2\n"
                                   "snapshot promo-browser-" + device + "\n"
                                   "tap \"CLOSE\"\n"
                                   "wait 2\n"
                                   "scroll show-table 0:17\n"
                                   "wait 2\n"
                                   "scroll show-table 0:18\n"
                                   "wait 2\n"
                                   "dump extras-end\n"
                                   "snapshot extras-end-" + device + "\n"
                                   // The movie's link plays it over its page; leaving the player shows the page.
                                   "open-url rivozodorovud://movie/QZVT5003\n"
                                   "wait-for present 30 CRVNVideoOnDemandPlayerViewController\n"
                                   "wait 40\n"
                                   "tap player-view\n"
                                   "wait 1\n"
                                   "tap " + std::string(device == "phone" ? "player-back" : "player-close") + "\n"
                                   "wait-for dismiss 30 CRVNVideoOnDemandPlayerViewController\n"
                                   "wait 3\n"
                                   "tap \"MOVIES\"\n"
                                   "wait 1\n"
                                   "dump movies\n"
                                   "snapshot movies-" + device + "\n";
        LocalRun run;
        ASSERT_NO_FATAL_FAILURE(runOnLocalServices(name, script, run, {}, { "--device", device }));
        const auto& trace = run.trace;
        ASSERT_EQ(trace.back().fields.value("status", -1), 0) << trace.back().fields.dump();
        const std::string news = run.services->origin(qmlocal::Service::News) + "/news/lantern-bay-harbour-news?pageIndex=";
        const std::string key = run.services->newsKey();

        // LATEST's and EXTRAS' first page, then EXTRAS' second page once; every one answered 200,
        // which the service does only with its key.
        std::vector<std::string> pages;
        for (const auto& line : trace) {
            const std::string url = line.event == "http" ? line.fields.value("url", "") : "";
            if (url.rfind(news, 0) != 0)
                continue;
            pages.push_back(url.substr(news.size()));
            EXPECT_EQ(line.fields["status"], 200) << url;
        }
        EXPECT_EQ(pages, (std::vector<std::string> { "1", "1", "2" }));
        for (const auto& line : trace)
            EXPECT_EQ(line.fields.dump().find(key), std::string::npos) << line.fields.dump();

        // The requests' reports reach the telemetry service, without the key.
        size_t newsReports = 0;
        for (const auto& event : run.services->telemetryEvents()) {
            EXPECT_EQ(event.dump().find(key), std::string::npos);
            const auto api = event.value("api_event", json::object());
            newsReports += api.value("request_url", "").rfind(news, 0) == 0 && api.value("service_type", "") == "contents"
                && api.value("response_status", "") == "200";
        }
        EXPECT_EQ(newsReports, 3u);

        const auto shots = qmtest::dataDirectory() / name / "shots";
        auto texts = [&](const char* file) {
            std::ifstream in(shots / file);
            return dumpedTexts(json::parse(in, nullptr, false), "show-table");
        };
        const std::string latest = texts("news.json");
        for (const char* text : { "BEHIND THE SCENES", "How the fog signal scenes were filmed", "NEWS", "Lantern Bay casts its second keeper" })
            EXPECT_NE(latest.find(text), std::string::npos) << text << " in\n" << latest;
        EXPECT_EQ(latest.find("The ledger's torn pages"), std::string::npos) << "LATEST keeps the summary count, 2";

        // The logo stands before the title once it has loaded.
        const std::string promo = texts("promo.json");
        EXPECT_NE(promo.find("\xEF\xBF\xBC   MEET THE KEEPERS"), std::string::npos) << promo;
        EXPECT_NE(promo.find("READ MORE"), std::string::npos) << promo;
        EXPECT_GE(find(trace, "open-url", "tel:+1-555-0100"), 0);
        expectBrowserOverTheShowPageLoaded(trace, run.services->origin(qmlocal::Service::Web) + "/premieres/lantern-bay-cast.html");

        const std::string extras = texts("extras-end.json");
        for (const char* text : { "ON LOCATION", "The real harbour town behind Lantern Bay", "Scoring the fog with a real foghorn" })
            EXPECT_NE(extras.find(text), std::string::npos) << text << " in\n" << extras;

        std::ifstream moviesFile(shots / "movies.json");
        const auto movies = dumpedTexts(json::parse(moviesFile, nullptr, false), "show-table");
        for (const char* title : { "The Night Ferry", "Harbour of Small Hours", "Crane Lights", "The Kite Maker" })
            EXPECT_NE(movies.find(title), std::string::npos) << title << " in\n" << movies;
        for (const char* shot : { "news-", "promo-", "promo-browser-", "extras-end-", "movies-" })
            EXPECT_TRUE(std::filesystem::exists(shots / (shot + device + ".png"))) << shot;
    }
}

// Flows run with every frame checked (--check-frames): each frame the display draws from the damage
// (on SDL's dummy driver) shows what the screen drawn whole shows, or the run fails. The paused
// episode under the "more episodes" grid, typing into search, a settings web page and typing into
// the feedback form, a
// show page opened by link, its table scrolled, then an episode's player opened over it and played
// through its pre-roll into the episode, with a snapshot taken as it plays; the advertiser's page
// opened from the pre-roll and closed, then the episode cast (the scrub bar moves to the receiver's
// place over no picture); the tweet page, its post in the browser and the gallery paged; the live
// screen cast: on both devices, at the scale fitted to the dummy display and at 2.
namespace {

struct FrameCheckRun {
    std::string name;
    std::string script;
    std::vector<std::string> device;
    bool plays;
    // Whether the sanitizer build runs it too. What a frame shows is the same in both builds, and the
    // screens of the others are reached under the sanitizers by the whole-application runs above; the
    // two kept there draw frames from the damage through a show page, a playing episode, a web page
    // and typed text, on both devices.
    bool sanitized = false;
};

std::vector<FrameCheckRun> frameCheckRuns()
{
    const std::string showAndEpisode = "open-url rivozodorovud://show/QMS100\nwait 2\nscroll show-table 1:4\nwait 0.5\nscroll show-table 3:2\nwait 0.5\n"
                                       "open-url rivozodorovud://show/QMS100/video/QZVT1001\nwait-for sdk 60 slotEnded\nwait 2\n"
                                       // A snapshot taken as a new picture becomes due, and the frames after it.
                                       "snapshot playing\nwait 1\n";
    // The episode paused, then the "more episodes" grid over its small paused picture. The paused
    // controls stay up, so explore is tapped at once: a tap in the player's middle would land on
    // play and play on.
    const std::string pausedUnderTheGrid = "open-url rivozodorovud://show/QMS100/video/QZVT1001\nwait-for sdk 60 slotEnded\nwait 3\ntap player-view\n"
                                           "wait 0.5\ntap player-play-pause\nwait 1\ntap player-explore\nwait 3\ndump grid\nwait 2\n";
    // The home rows scrolled down and back (the pictures of the rows that left let go beyond their
    // budget, and those coming back decoded again), text typed into search's field (its results
    // coming and going as it is typed), a settings web page, then text typed into the feedback
    // form's field and text view.
    const std::string typing = "wait-for present 30 CRVNHomeViewController\nwait 5\nalert Not now\nwait 1\nmemory home\n"
                               "swipe home-rows up\nwait 1\nswipe home-rows up\nwait 1\nswipe home-rows up\nwait 1\n"
                               "swipe home-rows down\nwait 1\nswipe home-rows down\nwait 1\nswipe home-rows down\nwait 2\nmemory home-back\n"
                               "tap home-search\nwait-for present 30 SearchViewController\nwait 1\ntype search-field th\nwait 1\n"
                               "type search-field e\nwait 1\ntap search-back\nwait-for dismiss 30 SearchViewController\nwait 1\n"
                               "tap home-menu\nwait 2\n"
                               "tap menuFooterSettings\nwait 2\ntap \"Privacy Policy\"\nwait 3\ntap settings-back\nwait 1\n"
                               "tap \"Feedback\"\nwait 3\ntype feedback-email you@example.com\nwait 1\n"
                               "tap \"Done\"\nwait 1\nswipe feedback-email up\nwait 1\ntype feedback-text It froze\nwait 1\n"
                               // More text once the form has scrolled to the field: only the text marks what it changes.
                               "type feedback-text  again\nwait 1\ntype feedback-email x\nwait 1\n";
    // The advertiser's page over the pre-roll, then the episode moved to a receiver.
    const std::string advertiserThenCast = "open-url rivozodorovud://show/QMS100/video/QZVT1001\n"
                                           "wait-for present 30 CRVNVideoOnDemandPlayerViewController\nwait 6\ntap player-view\nwait 0.5\n"
                                           "tap \"Visit advertiser\"\nwait-for present 10 AdInAppPage\nwait 2\ntap ad-page-close\n"
                                           "wait-for dismiss 10 AdInAppPage\nwait-for sdk 60 slotEnded\nwait 10\ncast connect\nwait 5\n";
    // The tweet page and its post in the browser, then the gallery paged.
    const std::string feedPages = "open-url rivozodorovud://show/QMS100\nwait-for present 30 CRVNShowViewController\nwait 3\ntap \"EXTRAS\"\n"
                                  "wait 1\nscroll show-table 0:8\nwait 2\ntap \"@lanternbay\"\nwait 2\ntap \"OPEN\"\n"
                                  "wait-for http 10 /lanternbay/status/\nwait 2\ntap \"CLOSE\"\nwait 2\ntap modal-close\nwait 2\n"
                                  "scroll show-table 0:9\nwait 2\ntap \"Along the Breakwater\"\nwait 2\nswipe galleryScrollView left\nwait 1\n"
                                  "swipe galleryScrollView left\nwait 1\ntap modal-close\nwait 2\n";
    const std::string liveCast = "wait-for notification 30 kAuthIsAuthenticatedNotification\nopen-url rivozodorovud://live\n"
                                 "wait-for present 30 CRVNLivePlayerViewController\nwait 10\ncast connect Kitchen TV\nwait 8\n";
    // The schedule from the menu, an episode from it, and the schedule again once the player closes:
    // the phone's landscape player hands back a portrait screen.
    const std::string scheduleAfterPlayerPhone = "wait-for present 30 CRVNHomeViewController\nwait 5\nalert Not now\nwait 1\ntap home-menu\nwait 2\n"
                                                 "tap menuFooterSchedule\nwait 3\ntap \"Watch Now\"\n"
                                                 "wait-for present 30 CRVNVideoOnDemandPlayerViewController\nwait 8\ntap player-view\nwait 1\n"
                                                 "tap player-close\nwait-for dismiss 30 CRVNVideoOnDemandPlayerViewController\nwait 3\n"
                                                 "dump schedule-after\nsnapshot schedule-after\nswipe schedule-table up\nwait 2\n";
    const std::string scheduleAfterPlayerTablet = "wait-for present 30 CRVNHomeViewController\nwait 5\nalert Not now\nwait 1\ntap home-menu\nwait 1\n"
                                                  "tap \"SCHEDULE\"\nwait 5\ntap \"Watch Now\"\n"
                                                  "wait-for present 30 CRVNVideoOnDemandPlayerViewController\nwait 8\ntap player-view\nwait 1\n"
                                                  "tap player-close\nwait-for dismiss 30 CRVNVideoOnDemandPlayerViewController\nwait 3\n"
                                                  "dump schedule-after\nsnapshot schedule-after\n";
    return {
        { "checked-schedule-after-player-phone", scheduleAfterPlayerPhone, { "--device", "phone" }, true },
        { "checked-schedule-after-player-tablet", scheduleAfterPlayerTablet, { "--device", "tablet" }, true },
        { "checked-phone", showAndEpisode, { "--device", "phone", "--window-scale", "2" }, true },
        { "checked-tablet", showAndEpisode, { "--device", "tablet" }, true, true },
        { "checked-grid-phone", pausedUnderTheGrid, { "--device", "phone" }, true },
        { "checked-grid-tablet", pausedUnderTheGrid, { "--device", "tablet" }, true },
        { "checked-typing-phone", typing, { "--device", "phone" }, false, true },
        { "checked-advertiser-cast-phone", advertiserThenCast, { "--device", "phone", "--window-scale", "2" }, true },
        { "checked-advertiser-cast-tablet", advertiserThenCast, { "--device", "tablet" }, true },
        { "checked-feed-phone", feedPages, { "--device", "phone" }, false },
        { "checked-feed-tablet", feedPages, { "--device", "tablet", "--window-scale", "2" }, false },
        { "checked-live-cast-phone", liveCast, { "--device", "phone" }, true },
    };
}

// Each run a test of its own: they take minutes apiece under the sanitizers.
class FramesDrawnFromTheDamageTest : public ::testing::TestWithParam<size_t> { };

} // namespace

TEST_P(FramesDrawnFromTheDamageTest, ShowWhatTheScreenDrawnWholeShows)
{
    const FrameCheckRun check = frameCheckRuns().at(GetParam());
    const auto& [name, script, device, plays, sanitized] = check;
#ifdef QM_SANITIZED_BUILD
    if (!sanitized)
        GTEST_SKIP() << "checked in the normal build; its screens are reached under the sanitizers by the other runs";
#endif
    LocalRun run;
    std::vector<std::string> arguments { "--check-frames" };
    arguments.insert(arguments.end(), device.begin(), device.end());
    qmlocal::LocalServicesOptions options;
    options.tvProviderSignedIn = "Harbourline";
    ASSERT_NO_FATAL_FAILURE(runOnLocalServices(name, script, run, std::move(options), arguments));
    EXPECT_EQ(find(run.trace, "frame-mismatch", ""), -1);
    // Each screen is laid out at the window's size (the check's companion).
    const long misfit = find(run.trace, "screen-misfit", "");
    EXPECT_EQ(misfit, -1) << run.trace[static_cast<size_t>(std::max(misfit, 0L))].fields.dump();
    if (plays)
        EXPECT_GE(find(run.trace, "player", "play"), 0);
    EXPECT_EQ(run.trace.back().fields.value("status", -1), 0) << run.trace.back().fields.dump();
    if (name == "checked-typing-phone") {
        // Back at the top of the rows, the pictures of those below are let go beyond the budget.
        std::map<std::string, std::size_t> pixels;
        for (const auto& line : run.trace) {
            if (line.event == "memory")
                pixels[line.fields.value("name", "")] = line.fields.value("pixels_used", std::size_t { 0 });
        }
        ASSERT_EQ(pixels.size(), 2u);
        EXPECT_LE(pixels["home-back"], pixels["home"] + ui::ImageView::kDefaultHiddenPicturesBudget);
    }
    // The schedule comes back as it was before the player: its title bar across the screen, its
    // close button inside it.
    if (name.starts_with("checked-schedule-after-player-")) {
        std::ifstream in(qmtest::dataDirectory() / name / "shots" / "schedule-after.json");
        const auto tree = json::parse(in, nullptr, false);
        const double width = tree["frame"][2], height = tree["frame"][3];
        EXPECT_EQ(width > height, name.ends_with("-tablet"));
        const bool phone = check.name.ends_with("-phone");
        std::function<void(const json&)> look = [&](const json& view) {
            const std::string identifier = view.value("accessibilityIdentifier", "");
            if (identifier == "schedule-close" || identifier == "schedule-table") {
                const auto& frame = view["frame"];
                EXPECT_LE(frame[0].get<double>() + frame[2].get<double>(), width) << identifier << " " << frame.dump();
                EXPECT_LE(frame[1].get<double>() + frame[3].get<double>(), height) << identifier << " " << frame.dump();
            }
            if (identifier == "schedule-table" && phone)
                EXPECT_EQ(view["frame"][2].get<double>(), width) << "the rows span the portrait screen";
            for (const auto& sub : view.value("subviews", json::array()))
                look(sub);
        };
        look(tree);
    }
    // Under the grid the small picture waits paused, with the button that resumes it.
    if (name.starts_with("checked-grid-")) {
        const auto texts = visibleTexts(qmtest::dataDirectory() / name / "shots" / "grid.json");
        EXPECT_NE(std::find(texts.begin(), texts.end(), "RESUME"), texts.end()) << testing::PrintToString(texts);
    }
}

INSTANTIATE_TEST_SUITE_P(LocalRunTest, FramesDrawnFromTheDamageTest, ::testing::Range<size_t>(0, frameCheckRuns().size()),
    [](const ::testing::TestParamInfo<size_t>& info) {
        // "checked-grid-phone" as "GridPhone".
        std::string name;
        bool upper = true;
        const std::string run = frameCheckRuns().at(info.param).name;
        for (char c : std::string_view(run).substr(std::string_view("checked-").size())) {
            if (c == '-') {
                upper = true;
                continue;
            }
            name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
            upper = false;
        }
        return name;
    });
