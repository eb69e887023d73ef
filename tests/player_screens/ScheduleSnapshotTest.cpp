// The live screen's programme panel with today's rows under it, as the live screen will place
// them below its video: header, body, then the table with the next programme expanded, on a phone
// (portrait) and a tablet, against reference snapshots. The schedule comes from a local video
// platform; the viewer is signed out, so the expanded row's lock badge shows.
#include "config/CRVNConfiguration.h"
#include "config/CRVNEnvironment.h"
#include "content/CRVNWatchService.h"
#include "content/QMDataMediator.h"
#include "content/QMShow.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/TimeZone.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/sdk/ProviderAuthenticationClient.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "player_screens/CRVNScheduleLayout.h"
#include "player_screens/CRVNScheduleListController.h"
#include "signin/CRVNAuth.h"
#include "support/SnapshotTesting.h"
#include "tests/support/TestHttpServer.h"
#include "tracking/QMTelemetryTracker.h"

#include <gtest/gtest.h>

using nlohmann::json;

namespace {

// Five programmes between 13:00 and 15:30, with the fourth lacking an id. The geolocation reply
// gives the time as 14:10, when V1 is over and V2, begun at 14:00, runs until V3 at 14:30. That
// leaves three programmes to come, the count the test expects in the list.
const char* const kSnapshotSchedule = R"(<?xml version="1.0"?><schedule>
<video id="V1"><title>The Lantern Keeper</title><desc>Morning light over the bay.</desc><availdate>Tue, 3 Jun 2025 13:00:00 -0500</availdate><tvrating>TV-PG</tvrating><show id="S1"><name>Harbour Lights</name></show></video>
<video id="V2"><title>Night Crossing</title><desc>A storm keeps the ferry in port, and the crew of the Marigold spends the night telling stories of crossings that went wrong.</desc><availdate>Tue, 3 Jun 2025 14:00:00 -0500</availdate><tvrating>TV-14</tvrating><show id="S1"><name>Harbour Lights</name></show></video>
<video id="V3"><title>Pilot</title><desc>A new doctor starts on the night shift and meets the ward that never sleeps.</desc><availdate>Tue, 3 Jun 2025 14:30:00 -0500</availdate><tvrating>TV-14</tvrating><show id="S2"><name>Night Shift</name></show></video>
<video><title>Paid Programming</title><desc>Advertising.</desc><availdate>Tue, 3 Jun 2025 15:00:00 -0500</availdate><tvrating>TV-G</tvrating><show id="S9"><name>Paid Programming</name></show></video>
<video id="V5"><title>The Long Road Home</title><desc>Feature film.</desc><availdate>Tue, 3 Jun 2025 15:30:00 -0500</availdate><tvrating>TV-PG</tvrating><show id="S3"><name>The Long Road Home</name></show></video>
</schedule>)";

class ScheduleSnapshotTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ui::Application::sharedApplication().reset();
        ui::AnimationEngine::shared().reset();
        // The reset has to come before the idiom is set, since it would undo it.
        fnd::Device::currentDevice().reset();
        fnd::Device::currentDevice().setUserInterfaceIdiom(tablet() ? fnd::UserInterfaceIdiom::Pad : fnd::UserInterfaceIdiom::Phone);
        // Fixes the zone, so times on the rows do not depend on the machine running the test. In
        // June, Chicago is at -0500, the offset used in the schedule.
        fnd::TimeZone::setDefaultTimeZone(fnd::TimeZone::timeZoneWithName("America/Chicago"));
        auto& configuration = CRVNConfiguration::sharedConfiguration();
        // Points the service addresses at the local server before the request managers are set up
        // below.
        configuration.setMasheryCorvaneUtilsBaseURL(server.url("/utils"));
        configuration.setMasheryCorvanePartnerBaseURLV2(server.url("/partners"));
        configuration.setVideoInfoBaseURL(server.baseURL());
        CRVNWatchService::sharedService().setupRequestManagers();
        // The service is shared, so a location kept from an earlier test is cleared and cannot
        // take the place of this server's reply.
        CRVNWatchService::sharedService().setGeolocationInfo(std::nullopt);
        store = std::make_unique<QMDataMediator>(CRVNEnvironment(json { { "cmsInfo", { { "herokuApiUrl", server.baseURL() + "/" } } } }),
            fnd::UserDefaults::standardUserDefaults());
        // Only S1 and S2 are known shows. The schedule also names S9 and S3, which have no entry
        // here.
        store->setMoviesAndShowsArray({ std::make_shared<QMShow>(json { { "partner_api_id", "S1" }, { "name", "Harbour Lights" } }),
            std::make_shared<QMShow>(json { { "partner_api_id", "S2" }, { "name", "Night Shift" } }) });
        // No provider answers are prepared, and this is done before the auth object is created, so
        // the viewer starts signed out.
        sdk::ProviderAuthenticationClient::setStandInAnswers({});
        auth = CRVNAuth::create();
        // One handler answers by path, and the order of its tests counts: geolocation first, then
        // the schedule, and whatever is left is treated as a video lookup.
        server.setFallback([](const qmtest::TestHttpRequest& request) {
            if (request.path.find("geolocation") != std::string::npos) {
                return qmtest::TestHttpReply::json({ { "user",
                    { { "id", "u-1" }, { "zipcode", "60601" }, { "allowed", 1 }, { "city", "Chicago" }, { "country", "US" }, { "ip", "203.0.113.7" },
                        { "proxy", 0 }, { "state", "IL" }, { "useragent", "Quillmere" }, { "xff", { { "ip", "203.0.113.7" } } },
                        { "time", "Tue, 3 Jun 2025 14:10:00 -0500" } } } });
            }
            if (request.path.find("/schedule/") != std::string::npos)
                return qmtest::TestHttpReply::text(kSnapshotSchedule, "application/xml");
            // A path with "/V3/" gets V3 and any other gets V2. Both replies carry access level 1,
            // which together with the signed-out viewer gives the expanded row its lock badge.
            const bool v3 = request.path.find("/V3/") != std::string::npos;
            return qmtest::TestHttpReply::json({ { "videos", { { "@count", 1 }, { "video", { { "@id", v3 ? "V3" : "V2" }, { "@accesslevel", "1" } } } } } });
        });
        window = ui::Window::create(screen());
        window->setBackgroundColor(gfx::Color::rgb255(235, 235, 235));
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        // The default zone applies to the whole process, so the override is removed for later
        // tests, as are the animation and device state.
        fnd::TimeZone::setDefaultTimeZone(std::nullopt);
        ui::AnimationEngine::shared().reset();
        fnd::Device::currentDevice().reset();
    }

    bool tablet() const { return GetParam(); }
    gfx::Rect screen() const { return tablet() ? gfx::Rect { 0, 0, 1024, 768 } : gfx::Rect { 0, 0, 375, 667 }; }

    // Members are destroyed in reverse order: window, auth and store go first, while the server
    // and the loop are still there.
    fnd::testing::ManualRunLoop loop;
    qmtest::TestHttpServer server;
    std::unique_ptr<QMDataMediator> store;
    std::shared_ptr<CRVNAuth> auth;
    std::shared_ptr<ui::Window> window;
};

TEST_P(ScheduleSnapshotTest, LivePanelOverTheRowsToCome)
{
    using A = ui::LayoutAttribute;
    // The telemetry queue is shared and may already hold events, so the wait below looks for
    // growth over this count rather than for a queue that is not empty.
    const size_t views = QMTelemetryTracker::sharedManager().appEventsQueue().size();
    // The list is handed plain pointers to the store and auth. The fixture owns both and outlives
    // this local list.
    auto list = CRVNScheduleListController::create(CRVNScheduleListTypeLive, { store.get(), auth.get(), nullptr });
    // Where the live screen's video goes: a dark stand-in of its height.
    const double videoHeight = tablet() ? 0 : 211;
    // On the phone the video is 375 wide and 375 * 9 / 16, about 211, high, with the panel below
    // it. On the tablet it is 624 by 351 at the left and the panel fills the other 400 points from
    // the top, which is why videoHeight, used as the panel's top offset, is 0 there.
    const double panelWidth = tablet() ? 400 : 375;
    const double panelLeft = tablet() ? 1024 - 400 : 0;
    auto video = ui::View::create({ 0, 0, tablet() ? 624.0 : 375.0, tablet() ? 351.0 : videoHeight });
    video->setBackgroundColor(gfx::Color::rgb255(20, 24, 32));
    window->addSubview(video);
    auto header = list->descriptionHeader();
    auto body = list->descriptionBody();
    auto table = list->tableView();
    for (const std::shared_ptr<ui::View>& view : { std::shared_ptr<ui::View>(header), std::shared_ptr<ui::View>(body), std::shared_ptr<ui::View>(table) }) {
        // Turned off so that the view's frame is not also translated into constraints that would
        // conflict with those added here. The view joins the window before its constraints do,
        // because they relate it to the window.
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        window->addSubview(view);
        window->addConstraints({ scheduleConstraint(view, A::Left, window, A::Left, panelLeft), scheduleSize(view, A::Width, panelWidth) });
    }
    // A vertical chain: header at the offset, body under it, table under that and pinned to the
    // window's bottom. The table gets whatever height header and body leave; on the phone the
    // three share 667 - 211 = 456.
    window->addConstraints({ scheduleConstraint(header, A::Top, window, A::Top, videoHeight), scheduleConstraint(body, A::Top, header, A::Bottom),
        scheduleConstraint(table, A::Top, body, A::Bottom), scheduleConstraint(table, A::Bottom, window, A::Bottom) });
    // Both conditions are needed: a new telemetry event and a current video. If they are not met
    // within five seconds the test ends here instead of picturing a half-filled panel.
    ASSERT_TRUE(loop.runUntil([&] { return QMTelemetryTracker::sharedManager().appEventsQueue().size() > views && list->currentVideo(); },
        std::chrono::seconds(5)));
    loop.runFor(1.0);
    window->layoutIfNeeded();
    // Row 0 is the next programme, and selecting it expands it. The second run of the loop and the
    // layout pass let the expansion settle before the picture is taken.
    table->userSelectRowAtIndexPath(ui::IndexPath::indexPathForRow(0, 0));
    loop.runFor(1.0);
    window->layoutIfNeeded();

    // Plain checks ahead of the picture, so a wrong label, header height or row count is reported
    // by value and not just as differing pixels.
    EXPECT_EQ(header->infoLabel()->text(), "LIVE");
    EXPECT_EQ(header->frame().height(), 86);
    ASSERT_EQ(list->filteredData().size(), 3u);

    auto image = ui::ViewRenderer::imageOfView(*window, 2);
    ASSERT_TRUE(image);
    const std::string reference = std::string("tests/player_screens/snapshots/schedule-live-") + (tablet() ? "tablet" : "phone") + ".png";
    // A run that had to write the reference has compared nothing, so it is reported as skipped
    // rather than passed.
    if (qmtest::expectMatchesReferenceSnapshot(*image, reference) == qmtest::SnapshotResult::Written)
        GTEST_SKIP() << reference << " written";
}

// Gives the two runs readable names in place of indices: false is the phone, true the tablet.
INSTANTIATE_TEST_SUITE_P(Devices, ScheduleSnapshotTest, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? std::string("Tablet") : std::string("Phone"); });

} // namespace
