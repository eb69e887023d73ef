/*
 * Checks what app, session, device and page events put in their dictionaries. Tests set up the
 * state an event draws on, such as the geolocation reply, sign-in status, cast session, network,
 * device and orientation, then build the event and compare its fields or its whole wire form. Much
 * of that state sits in shared objects, so it has to be in place before the event is built, and
 * some tests undo their changes by hand. Absent values are expected as missing keys, not as nulls.
 */
#include "TelemetryTestSupport.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/ReachabilityMonitor.h"
#include "platform/sdk/CastContext.h"
#include "player_screens/ChromecastManager.h"
#include "tracking/QMTAppEvent.h"
#include "tracking/QMTDeviceEvent.h"
#include "tracking/QMTPageEvent.h"
#include "tracking/QMTSessionEvent.h"

#include <regex>

namespace {

// Its device value becomes device_id in device events, while the user block supplies ip,
// lbs_zip_code and isp to session events and user_agent to device events.
nlohmann::json geolocationReply()
{
    return {
        { "device", "017" },
        { "user", { { "ip", "203.0.113.7" }, { "zipcode", "10001" }, { "isp", "Example Cable" }, { "useragent", "QuillmereBrowser/1.0" }, { "allowed", 1 } } },
    };
}

// The cookie's value is what session events report as user_id.
net::Cookie identityCookie(std::string value)
{
    net::Cookie cookie;
    cookie.name = "ZOLT";
    cookie.value = std::move(value);
    cookie.domain = "utils.example.com";
    return cookie;
}

// Searches depth first and stops at the first null, so {"a": [1, null]} gives true while an empty
// object or array gives false.
bool containsNull(const nlohmann::json& value)
{
    if (value.is_null())
        return true;
    // Arrays and objects both count as structured, and iterating an object visits its values.
    // Scalars end the recursion.
    if (value.is_structured()) {
        for (const auto& child : value)
            if (containsNull(child))
                return true;
    }
    return false;
}

} // namespace

using QMTEventBaseTest = TelemetryEventTest;

TEST_F(QMTEventBaseTest, NewEventTakesARandomIdTheClockTimeAndTheTrackersSessionAndTellsTheTrackerItsTime)
{
    QMTAppEvent first(source, QMTAppEventCodeAppForeground);
    // The loop drives the clock the events read: 2.5 seconds here become the 2500 ms expected of
    // the second event.
    loop.runFor(2.5);
    QMTAppEvent second(source, QMTAppEventCodeAppForeground);

    // regex_match must match the whole string, so this fixes the length, the grouping and the
    // upper-case hexadecimal digits.
    EXPECT_TRUE(std::regex_match(first.event_id(), std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")));
    EXPECT_NE(first.event_id(), second.event_id());
    EXPECT_EQ(first.event_time(), kClockStartMilliseconds);
    EXPECT_EQ(second.event_time(), kClockStartMilliseconds + 2500);
    // One entry for each event, in order of creation: building an event is enough to report its
    // time to the tracker.
    EXPECT_EQ(source.timestamps, (std::vector<int64_t> { kClockStartMilliseconds, kClockStartMilliseconds + 2500 }));
    EXPECT_EQ(first.deliveryStatus(), QMTDeliveryStatus::Pending);
    EXPECT_EQ(first.session_id(), source.sessionId);
}

TEST_F(QMTEventBaseTest, BaseKeysWithoutAValueAreLeftOutAndNothingIsEverNull)
{
    // Both values are cleared before the event is built, so it has nothing to take from the
    // tracker for these keys.
    source.datamodelVersion.reset();
    source.appEnvironment.reset();
    QMTAppEvent event(source, 8, { { "description", nullptr } }); // outside the table: no type

    auto inner = event.toMutableDictionary().at("app_event");
    // The exact comparison proves that event_type and the null description are gone along with the
    // two cleared values. Only the id is left out, as it is random.
    EXPECT_EQ(withoutId(inner), (nlohmann::json { { "event_time", kClockStartMilliseconds }, { "session_id", source.sessionId }, { "network", "quillmere" } }));
    EXPECT_FALSE(containsNull(inner));
}

// The launch count lives in the standard user defaults, which outlive a test in this process:
// each test starts with none stored, as at the first launch.
class QMTAppEventTest : public TelemetryEventTest {
protected:
    // Overriding SetUp replaces the base version, so it has to be called here for the telemetry
    // fixture to be prepared at all.
    void SetUp() override
    {
        TelemetryEventTest::SetUp();
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey("launch_number");
    }
};

TEST_F(QMTAppEventTest, LaunchEventsCountLaunchesInTheStandardDefaults)
{
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    QMTAppEvent firstLaunch(source, QMTAppEventCodeAppLaunched, { { "description", "launched by the viewer" } });
    // The outer dictionary is compared too, so app_event must be its single key. The lambda is
    // called on the spot to extend the base keys, and the random id is copied from the event
    // itself.
    EXPECT_EQ(firstLaunch.toMutableDictionary(),
        (nlohmann::json { { "app_event", [&] {
             auto inner = baseKeys("app_launched");
             inner["event_id"] = firstLaunch.event_id();
             inner["description"] = "launched by the viewer";
             inner["launch_number"] = 1;
             return inner;
         }() } }));
    EXPECT_EQ(defaults.integerForKey("launch_number"), 1);

    // The second launch event adds one to the stored 1. Creating such an event changes the
    // defaults, so tests that do so depend on the count being cleared first.
    QMTAppEvent secondLaunch(source, QMTAppEventCodeAppLaunched);
    EXPECT_EQ(secondLaunch.launch_number(), 2);
    EXPECT_EQ(defaults.integerForKey("launch_number"), 2);

    // Other codes leave the counter alone.
    QMTAppEvent foreground(source, QMTAppEventCodeAppForeground);
    EXPECT_FALSE(foreground.fields().contains("launch_number"));
    EXPECT_EQ(defaults.integerForKey("launch_number"), 2);

    // A count stored as text still counts.
    defaults.setString("41", "launch_number");
    // The text "41" is read as a number and raised by one, giving 42.
    EXPECT_EQ(QMTAppEvent(source, QMTAppEventCodeAppLaunched).launch_number(), 42);
}

TEST_F(QMTAppEventTest, OnlyLaunchAndFeedbackEventsTakeTheDescription)
{
    nlohmann::json input = { { "description", "text" } };
    struct Case { int64_t code; std::optional<std::string> type; bool hasDescription; };
    // Codes 0 to 7 have a type. 8 and -1 lie just past either end of that range and must give
    // none, without falling back to a neighbour.
    const Case cases[] = {
        { 0, "app_launched", true }, { 1, "app_initialized", false }, { 2, "app_background", false },
        { 3, "app_foreground", false }, { 4, "app_forced_update", false }, { 5, "app_optional_update", false },
        { 6, "app_feedback_submitted", true }, { 7, "app_deep_link", false }, { 8, std::nullopt, false }, { -1, std::nullopt, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // The same description is offered to every code, so its absence from the result is the
        // event's own choice.
        QMTAppEvent event(source, c.code, input);
        auto inner = event.toMutableDictionary().at("app_event");
        EXPECT_EQ(event.event_type(), c.type);
        EXPECT_EQ(inner.contains("event_type"), c.type.has_value());
        EXPECT_EQ(inner.contains("description"), c.hasDescription);
        // The code is kept on the object even when it has no type, but neither it nor the delivery
        // status belongs in the wire form.
        EXPECT_EQ(event.eventCode(), c.code);
        EXPECT_FALSE(inner.contains("eventCode"));
        EXPECT_FALSE(inner.contains("deliveryStatus"));
    }
}

using QMTSessionEventTest = TelemetryEventTest;

TEST_F(QMTSessionEventTest, BeforeTheGeolocationAnswerTheLocationKeysAreLeftOut)
{
    QMTSessionEvent event(source, QMTSessionEventCodeSessionStarted);
    auto expected = baseKeys("session_started");
    expected["user_type"] = "anonymous";
    // The status is the text "0", not a number, and is sent even when nobody has signed in.
    expected["mvpd_auth_status"] = "0";
    EXPECT_EQ(withoutId(event.toMutableDictionary().at("session_event")), expected);
}

TEST_F(QMTSessionEventTest, AfterTheGeolocationAnswerItCarriesTheViewerTheProviderAndTheLocation)
{
    auto& service = CRVNWatchService::sharedService();
    service.setGeolocationInfo(geolocationReply());
    service.setGeoLocationCookie(identityCookie("u-12345"));
    auto& auth = CRVNAuth::sharedAuth();
    auth.setUserAuthStatus(CRVNAuthStatus::Authenticated);
    auth.setMvpd("Example Cable TV");
    auth.setMvpdId("examplecable");
    auth.setMvpdUserId("viewer-9");

    QMTSessionEvent event(source, QMTSessionEventCodeUpdated);
    auto expected = baseKeys("updated");
    // Several keys are renamed on the way: zipcode becomes lbs_zip_code and the provider's user id
    // becomes mui. Being authenticated with a provider changes mvpd_auth_status to "1" but leaves
    // user_type at anonymous.
    expected.update({
        { "user_id", "u-12345" },
        { "user_type", "anonymous" },
        { "mvpd_auth_status", "1" },
        { "ip", "203.0.113.7" },
        { "lbs_zip_code", "10001" },
        { "mvpd", "Example Cable TV" },
        { "mvpd_id", "examplecable" },
        { "mui", "viewer-9" },
        { "isp", "Example Cable" },
    });
    EXPECT_EQ(withoutId(event.toMutableDictionary().at("session_event")), expected);

    // Any status other than signed in reports "0".
    auth.setUserAuthStatus(CRVNAuthStatus::LoggedOut);
    EXPECT_EQ(QMTSessionEvent(source, QMTSessionEventCodeSessionEnded).mvpd_auth_status(), "0");
}

// The sender's user id goes out only while playback is on a receiver: a session alone, or the
// casting flag without a session, is not casting.
TEST_F(QMTSessionEventTest, WhilePlaybackIsCastTheSenderRepeatsTheUserId)
{
    CRVNWatchService::sharedService().setGeoLocationCookie(identityCookie("u-12345"));
    auto& cast = ChromecastManager::sharedManager();
    // The sender column is the expected result: true where both the session and the casting flag
    // are set.
    struct Case { const char* name; bool session; bool casting; bool sender; };
    const Case cases[] = {
        { "on the device", false, false, false },
        { "the flag without a session", false, true, false },
        { "a session without playback handed over", true, false, false },
        { "playback on the receiver", true, true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.session)
            sdk::CastContext::shared().startSession();
        cast.setCasting(c.casting);
        // The rule must hold for each of the three session codes, not just for updates.
        for (auto code : { QMTSessionEventCodeSessionStarted, QMTSessionEventCodeUpdated, QMTSessionEventCodeSessionEnded }) {
            QMTSessionEvent event(source, code);
            auto inner = event.toMutableDictionary().at("session_event");
            // The default makes a missing key read as null, so one comparison covers the cases
            // with a sender id and those without.
            EXPECT_EQ(inner.value("user_id_sender", nlohmann::json()), c.sender ? nlohmann::json("u-12345") : nlohmann::json());
            EXPECT_EQ(inner.at("user_id"), "u-12345");
        }
        // The session and the flag live in shared objects. Without this reset, one case would leak
        // into the next and a session could seem to be open where the table says there is none.
        sdk::CastContext::shared().endSession();
        cast.setCasting(false);
    }

    // Without an identity cookie there is no user id to repeat.
    CRVNWatchService::sharedService().setGeoLocationCookie(std::nullopt);
    // Both casting conditions are met here, so the missing cookie alone explains why the key is
    // left out.
    sdk::CastContext::shared().startSession();
    cast.setCasting(true);
    EXPECT_FALSE(QMTSessionEvent(source, QMTSessionEventCodeUpdated).fields().contains("user_id_sender"));
    sdk::CastContext::shared().endSession();
    cast.setCasting(false);
}

TEST_F(QMTSessionEventTest, ConnectionTypeFollowsTheNetworkAndTheRadioTechnology)
{
    using net::ReachabilityStatus;
    struct Case { ReachabilityStatus status; std::optional<std::string> radio; std::optional<std::string> expected; };
    // Wi-Fi wins whatever the radio reports. On a mobile network the radio technology decides, and
    // one outside the known groups, such as NR, gives no value rather than a guess. With no
    // connection or an unknown status, the radio is ignored: NotReachable with LTE gives nothing.
    const Case cases[] = {
        { ReachabilityStatus::ReachableViaWiFi, std::nullopt, "wifi" },
        { ReachabilityStatus::ReachableViaWiFi, "CTRadioAccessTechnologyLTE", "wifi" },
        { ReachabilityStatus::ReachableViaWWAN, "CTRadioAccessTechnologyGPRS", "2g" },
        { ReachabilityStatus::ReachableViaWWAN, "CTRadioAccessTechnologyEdge", "2g" },
        { ReachabilityStatus::ReachableViaWWAN, "CTRadioAccessTechnologyCDMA1x", "2g" },
        { ReachabilityStatus::ReachableViaWWAN, "CTRadioAccessTechnologyWCDMA", "3g" },
        { ReachabilityStatus::ReachableViaWWAN, "CTRadioAccessTechnologyHSDPA", "3g" },
        { ReachabilityStatus::ReachableViaWWAN, "CTRadioAccessTechnologyHSUPA", "3g" },
        { ReachabilityStatus::ReachableViaWWAN, "CTRadioAccessTechnologyCDMAEVDORev0", "3g" },
        { ReachabilityStatus::ReachableViaWWAN, "CTRadioAccessTechnologyCDMAEVDORevA", "3g" },
        { ReachabilityStatus::ReachableViaWWAN, "CTRadioAccessTechnologyCDMAEVDORevB", "3g" },
        { ReachabilityStatus::ReachableViaWWAN, "CTRadioAccessTechnologyeHRPD", "3g" },
        { ReachabilityStatus::ReachableViaWWAN, "CTRadioAccessTechnologyLTE", "4g" },
        { ReachabilityStatus::ReachableViaWWAN, "CTRadioAccessTechnologyNR", std::nullopt },
        { ReachabilityStatus::ReachableViaWWAN, std::nullopt, std::nullopt },
        { ReachabilityStatus::NotReachable, "CTRadioAccessTechnologyLTE", std::nullopt },
        { ReachabilityStatus::Unknown, std::nullopt, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.status));
        SCOPED_TRACE(c.radio.value_or("(none)"));
        // The mapping is static and takes both inputs as arguments, so this table needs neither
        // the monitor nor the device. The next test covers the wiring to them.
        EXPECT_EQ(QMTSessionEvent::connectionTypeFor(c.status, c.radio), c.expected);
    }
}

TEST_F(QMTSessionEventTest, SessionEventAsksTheSharedReachabilityMonitorAndTheDevice)
{
    auto& monitor = net::ReachabilityMonitor::shared();
    // The override is set before the monitor starts, and the loop then runs until idle so that
    // pending work is done before an event asks for the status.
    net::ReachabilityMonitor::setStatusOverride(net::ReachabilityStatus::ReachableViaWWAN);
    monitor.start();
    loop.runUntilIdle();
    fnd::Device::currentDevice().setCurrentRadioAccessTechnology(std::string(fnd::CTRadioAccessTechnologyHSDPA));
    // A mobile network with HSDPA falls in the 3g group, which shows that both shared sources were
    // consulted.
    EXPECT_EQ(QMTSessionEvent(source, QMTSessionEventCodeUpdated).connection_type(), "3g");

    // The network is still mobile, but without a radio technology no generation can be told, so
    // the key must be missing.
    fnd::Device::currentDevice().setCurrentRadioAccessTechnology(std::nullopt);
    auto event = QMTSessionEvent(source, QMTSessionEventCodeUpdated).toMutableDictionary();
    EXPECT_FALSE(event.at("session_event").contains("connection_type"));

    // The monitor and its override are shared by the whole process. Left in place, they would give
    // session events in later tests a mobile network status.
    monitor.stop();
    net::ReachabilityMonitor::setStatusOverride(std::nullopt);
}

using QMTDeviceEventTest = TelemetryEventTest;

TEST_F(QMTDeviceEventTest, PhoneBeforeTheGeolocationAnswerReportsDevice003AndNoUserAgent)
{
    auto& device = fnd::Device::currentDevice();
    QMTDeviceEvent event(source);
    auto expected = baseKeys("device_event");
    // Model, system and vendor values are read from the device, so the test does not depend on
    // what it reports. The id, family and resolution are fixed because they show how a phone is
    // described.
    expected.update({
        { "brand_id", "002" },
        { "device_id", "003" },
        { "device_family", "ios-phone" },
        { "device_model", device.model() },
        { "os", device.systemName() },
        { "os_version", device.systemVersion() },
        { "screen_resolution", "375x667" },
        { "app_name", "Quillmere" },
        { "environment", "qa" },
        { "vendor_id", device.identifierForVendor() },
    });
    // The bundle may lack a version or a build number. The key is then expected to be absent,
    // which the exact comparison below also checks.
    if (auto version = fnd::Bundle::mainBundle().shortVersionString())
        expected["app_version"] = *version;
    if (auto build = fnd::Bundle::mainBundle().bundleVersion())
        expected["app_build_number"] = *build;
    EXPECT_EQ(withoutId(event.toMutableDictionary().at("device_event")), expected);
}

TEST_F(QMTDeviceEventTest, TabletWithAGeolocationAnswerAndAdTrackingReportsThemAll)
{
    useTablet();
    auto& device = fnd::Device::currentDevice();
    // With no reply yet, the id depends on the kind of device: "002" for a tablet, against "003"
    // for the phone in the test above.
    QMTDeviceEvent beforeAnswer(source);
    EXPECT_EQ(beforeAnswer.device_id(), "002");

    CRVNWatchService::sharedService().setGeolocationInfo(geolocationReply());
    device.setAdvertisingIdentifier("6D92078A-8246-4BA4-AE5B-76104861E7DC", /*trackingEnabled=*/true);
    QMTDeviceEvent event(source);
    // Once the reply is there, its device value "017" replaces the id chosen from the kind of
    // device.
    EXPECT_EQ(event.device_id(), "017");
    EXPECT_EQ(event.device_family(), "ios-tablet");
    EXPECT_EQ(event.screen_resolution(), "1024x768");
    EXPECT_EQ(event.user_agent(), "QuillmereBrowser/1.0");
    EXPECT_EQ(event.advertiser_id(), "6D92078A-8246-4BA4-AE5B-76104861E7DC");

    // The identifier stays the same and just the tracking flag changes, so it is the flag that
    // keeps advertiser_id out.
    device.setAdvertisingIdentifier("6D92078A-8246-4BA4-AE5B-76104861E7DC", /*trackingEnabled=*/false);
    EXPECT_FALSE(QMTDeviceEvent(source).fields().contains("advertiser_id"));
}

using QMTPageEventTest = TelemetryEventTest;

TEST_F(QMTPageEventTest, PageViewCarriesItsPageTheLevelsTheWindowAndTheLoadTime)
{
    QMTPageEvent event(source, QMTPageEventCodePageView,
        { { "page_name", "crv:show:Night Shift" }, { "show_id", "show-7" }, { "url", "rivozodorovud://show/show-7" },
            { "content_id", "video-3" }, { "data_load_time", "1250" }, { "layout_type", "show" },
            { "module_type", "episodes" }, { "module_title", "Season 2" }, { "search_keywords", "night" },
            { "click_element_type", "button" } });
    auto expected = baseKeys("page_view");
    // The load time arrives as text and goes out as the number 1250. The layout and module inputs
    // are not sent under their own names but end up in the section levels, while the search and
    // click inputs are dropped from a page view.
    expected.update({
        { "page_name", "crv:show:Night Shift" },
        { "show_id", "show-7" },
        { "url", "rivozodorovud://show/show-7" },
        { "screen_orientation", "portrait" },
        { "content_id", "video-3" },
        { "data_load_time", 1250 },
        { "window_width", 375 },
        { "window_height", 667 },
        { "site_section_level2", "crv:show" },
        { "site_section_level3", "crv:show:episodes" },
        { "site_section_level4", "crv:show:episodes:Season 2" },
    });
    EXPECT_EQ(withoutId(event.toMutableDictionary().at("page_event")), expected);
}

TEST_F(QMTPageEventTest, SiteSectionLevelsFallBackToTheLevelAbove)
{
    struct Case { nlohmann::json input; std::optional<std::string> level2, level3, level4; };
    // Each level extends the one above: "crv:home" plus "hero" gives "crv:home:hero", and the
    // title then adds ":Tonight". A missing part repeats the level above. Without a layout type
    // there is nothing to build on, so all three levels are absent even when a module is given.
    const Case cases[] = {
        { { { "layout_type", "home" }, { "module_type", "hero" }, { "module_title", "Tonight" } }, "crv:home", "crv:home:hero", "crv:home:hero:Tonight" },
        { { { "layout_type", "home" }, { "module_type", "hero" } }, "crv:home", "crv:home:hero", "crv:home:hero" },
        // Without a module type the title is not used.
        { { { "layout_type", "home" }, { "module_title", "Tonight" } }, "crv:home", "crv:home", "crv:home" },
        { { { "module_type", "hero" }, { "module_title", "Tonight" } }, std::nullopt, std::nullopt, std::nullopt },
    };
    // A field that holds no string reads as nullopt, which lets absent levels be compared with the
    // table directly.
    auto level = [](const QMTPageEvent& event, const char* key) -> std::optional<std::string> {
        const auto& value = event.field(key);
        return value.is_string() ? std::optional<std::string>(value.get<std::string>()) : std::nullopt;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.dump());
        QMTPageEvent event(source, QMTPageEventCodePageView, c.input);
        EXPECT_EQ(level(event, "site_section_level2"), c.level2);
        EXPECT_EQ(level(event, "site_section_level3"), c.level3);
        EXPECT_EQ(level(event, "site_section_level4"), c.level4);
    }
}

TEST_F(QMTPageEventTest, ViewExitAndClickCarryTheirOwnKeys)
{
    nlohmann::json input = { { "url", "rivozodorovud://movie/m-1" }, { "content_id", "m-1" }, { "search_keywords", "heist" }, { "click_element_type", "tile" } };
    QMTPageEvent view(source, QMTPageEventCodePageView, nlohmann::json::object());
    // A page view with no load time reports 0 and does not leave the key out. Exit and click
    // events below have no such key at all.
    EXPECT_EQ(view.data_load_time(), 0);
    // The exit gets the same input as the click, so the keys missing from it are left out by its
    // code and not for want of a value.
    QMTPageEvent exit(source, QMTPageEventCodePageExit, input);
    EXPECT_EQ(exit.url(), "rivozodorovud://movie/m-1");
    EXPECT_TRUE(exit.fields().contains("screen_orientation"));
    EXPECT_FALSE(exit.fields().contains("content_id"));
    EXPECT_FALSE(exit.fields().contains("data_load_time"));
    EXPECT_FALSE(exit.fields().contains("click"));
    QMTPageEvent click(source, QMTPageEventCodeClick, input);
    EXPECT_FALSE(click.fields().contains("screen_orientation"));
    EXPECT_FALSE(click.fields().contains("data_load_time"));
    // The plain content_id describes a page. The id of a tapped item comes in as click_content_id
    // and is placed inside the click.
    EXPECT_FALSE(click.fields().contains("content_id"));
    EXPECT_EQ(click.search_keywords(), "heist");
    // Only the element type was given, so the click holds that alone, with no empty entries for
    // the rest.
    EXPECT_EQ(click.click(), (nlohmann::json { { "element_type", "tile" } }));
}

TEST_F(QMTPageEventTest, ScreenOrientationFollowsTheStatusBar)
{
    auto& application = ui::Application::sharedApplication();
    EXPECT_EQ(QMTPageEvent(source, QMTPageEventCodePageView, {}).screen_orientation(), "portrait");
    for (auto orientation : { ui::DeviceOrientation::LandscapeLeft, ui::DeviceOrientation::LandscapeRight }) {
        application.setDeviceOrientation(orientation);
        // The event is expected to follow the status bar, while the test turns the device. This
        // stops the test if the bar did not follow, so that the event is not blamed for it.
        ASSERT_TRUE(ui::isLandscape(application.statusBarOrientation()));
        EXPECT_EQ(QMTPageEvent(source, QMTPageEventCodePageExit, {}).screen_orientation(), "landscape");
    }
}

TEST_F(QMTPageEventTest, ClickDescribesTheTappedItemAndItsLockForTheViewer)
{
    // Inside the click the names lose their click_ prefix, except that click_content_locked
    // becomes is_locked.
    nlohmann::json input = {
        { "click_element_type", "tile" }, { "click_content_type", "episode" }, { "click_content_id", "e-4" },
        { "click_title", "Pilot" }, { "click_uri", "rivozodorovud://show/s-1/video/e-4" }, { "click_item_position", 3 },
        { "click_image_id", "img-9" }, { "click_content_locked", 1 },
    };
    nlohmann::json expectedClick = {
        { "element_type", "tile" }, { "content_type", "episode" }, { "content_id", "e-4" }, { "title", "Pilot" },
        { "uri", "rivozodorovud://show/s-1/video/e-4" }, { "item_position", 3 }, { "image_id", "img-9" }, { "is_locked", 1 },
    };
    EXPECT_EQ(QMTPageEvent(source, QMTPageEventCodeClick, input).click(), expectedClick);

    // A signed-in viewer may open locked content.
    CRVNAuth::sharedAuth().setUserAuthStatus(CRVNAuthStatus::Authenticated);
    // Nothing but the lock may change with the sign-in, so the same expected click is reused with
    // that one value altered.
    expectedClick["is_locked"] = 0;
    EXPECT_EQ(QMTPageEvent(source, QMTPageEventCodeClick, input).click(), expectedClick);

    // The lock is reported only when the caller gives one; a text lock reads as its number.
    CRVNAuth::sharedAuth().setUserAuthStatus(CRVNAuthStatus::LoggedOut);
    // The viewer is signed out again first, since a signed-in one would turn the lock into 0 and
    // hide whether the text "1" was read as a number.
    input["click_content_locked"] = "1";
    EXPECT_EQ(QMTPageEvent(source, QMTPageEventCodeClick, input).click().at("is_locked"), 1);
    input.erase("click_content_locked");
    // Without a lock from the caller the key must be missing, because a 0 would claim that the
    // item is open.
    EXPECT_FALSE(QMTPageEvent(source, QMTPageEventCodeClick, input).click().contains("is_locked"));
}
