/*
 * Checks the values a CRVNConfiguration builds from three inputs: an environment plist, a set of
 * deployment settings and the current device. The fixture resets the shared device around each
 * test. A test picks the device, then builds a configuration and compares the resulting URLs,
 * codes and ad sections with literal strings. The schedule tests also replace the clock and the
 * default time zone, because those URLs hold calendar days. The device, zone and clock are
 * process-wide state, so they have to be set before the value that depends on them is built. The
 * last test reads the shared configuration and the bundled files instead of the fixtures.
 */
#include "config/CRVNConfiguration.h"

#include "config/CRVNDeploymentSettings.h"
#include "config/CRVNEnvironment.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/TimeZone.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <unistd.h>

namespace {

// Each service has a host of its own, so an expected URL also shows which setting it was built
// from. The two fallback section ids differ for the same reason: a swap of tablet and phone would
// fail. Tests that need other values change a copy.
const nlohmann::json kDeployment = {
    { "VideoPlatformAPIURL", "https://api.vp.test" },
    { "VideoPlatformContentsURL", "https://contents.vp.test" },
    { "VideoPlatformEntitlementURL", "https://entitlement.vp.test" },
    { "VideoPlatformUtilitiesURL", "https://utils.vp.test" },
    { "SupportServiceURL", "https://support.vp.test" },
    { "PartnerAPIURL", "https://partner.vp.test" },
    { "UplynkContentURL", "http://content.uplynk.test" },
    { "AdServerHost", "ads.test" },
    { "ChannelWebSiteURL", "http://www.channel.test" },
    { "InstagramAPIURL", "http://api.instagram.test/" },
    { "InstagramWebURL", "https://www.instagram.test" },
    { "FreeWheelNetworkId", 111111 },
    { "FreeWheelSectionFallbackIdTablet", 222222 },
    { "FreeWheelSectionFallbackIdPhone", 333333 },
    { "PartnerKey", "abcdefghijklmnopqrstuvwx" },
    { "PerformanceMonitoringToken", "AA0123456789abcdef0123456789abcdef01234567" },
};

// The lookup answers nullopt for each name, so variables set on the machine that runs the tests
// can't replace the values given here.
CRVNDeploymentSettings deployment(nlohmann::json settings = kDeployment)
{
    return CRVNDeploymentSettings(settings, [](std::string_view) -> std::optional<std::string> { return std::nullopt; });
}

// Goes through the real plist reader with a file from the test data folder, so a fixture has to
// keep the layout the application's reader understands.
CRVNEnvironment environmentFrom(std::string_view name)
{
    return CRVNEnvironment(CRVNEnvironment::readEnvironmentDictionary(std::filesystem::path(QM_TEST_DATA_DIR) / "config" / name));
}

// Pins the device and the time zone for one test, and puts them back.
class CRVNConfigurationTest : public ::testing::Test {
protected:
    // The current device is one object shared by the whole process. Resetting it here as well as
    // in TearDown keeps a test independent of whatever ran before it.
    void SetUp() override { fnd::Device::currentDevice().reset(); }
    // The time zone is restored here too, since the schedule tests change the process default and
    // their expectations would otherwise leak into later tests.
    void TearDown() override
    {
        fnd::Device::currentDevice().reset();
        fnd::TimeZone::setDefaultTimeZone(std::nullopt);
    }
    // Call this before configuration(), because the device code and the ad sections depend on the
    // idiom and scale set here. The default scale of 2 gives the codes that end in _2.
    static void beA(fnd::UserInterfaceIdiom idiom, double scale = 2)
    {
        fnd::Device::currentDevice().setUserInterfaceIdiom(idiom);
        fnd::Device::currentDevice().setScreenScale(scale);
    }
    // Returns a new object on each call, so a test can change the device or the settings and call
    // it again to see the effect.
    static CRVNConfiguration configuration(const nlohmann::json& settings = kDeployment)
    {
        return CRVNConfiguration(environmentFrom("environment-full.plist"), deployment(settings));
    }
};

// The wall time of a local date and time in New York.
fnd::WallTime newYorkTime(int year, unsigned month, unsigned day, int hour, int minute)
{
    using namespace std::chrono;
    // Dereferenced without a check: the helper relies on the time zone data knowing this name.
    const auto zone = *fnd::TimeZone::timeZoneWithName("America/New_York");
    // Counts the local clock reading as if it were UTC. The result is off by the zone's offset,
    // which the lines below work out and remove.
    const auto local = sys_days(year_month_day(std::chrono::year(year), std::chrono::month(month), std::chrono::day(day))) + hours(hour) + minutes(minute);
    const double localSeconds = duration<double>(local.time_since_epoch()).count();
    // The offset of the instant an offset earlier is right away from the hour of the change.
    const long offset = zone.secondsFromGMTForDate(fnd::Date::dateWithTimeIntervalSince1970(localSeconds + 5 * 3600));
    // New York's offset is negative, so subtracting it moves the time later. For 2017-03-13 00:30
    // the probe above falls at 05:30 UTC, after the change, and gives -14400 seconds; the result
    // is 04:30 UTC on the same day.
    return fnd::Date::dateWithTimeIntervalSince1970(localSeconds - offset).wallTime();
}

// Turns a missing URL into readable text, so a failed comparison prints a message instead of
// dereferencing an empty value.
std::string scheduleURL(const CRVNConfiguration& configuration, std::string_view zone)
{
    auto url = configuration.getScheduleURLForCurrentDateWithTimeZone(zone);
    return url ? url->absoluteString() : "(no URL)";
}

} // namespace

// The code has a base for the idiom, 003 for phones and 002 for tablets, and a suffix for the
// scale. The test checks the generator by itself and then the URLs that embed its result.
TEST_F(CRVNConfigurationTest, TheDeviceCodeFollowsTheIdiomAndTheScreenScale)
{
    struct Case {
        fnd::UserInterfaceIdiom idiom;
        double scale;
        const char* code;
    };
    // Scale 3 shares the _2 code with scale 2 on both idioms. Scale 1 is where they differ: a
    // phone gets _1, while a tablet gets no suffix.
    const Case cases[] = {
        { fnd::UserInterfaceIdiom::Phone, 1, "003_1" },
        { fnd::UserInterfaceIdiom::Phone, 2, "003_2" },
        { fnd::UserInterfaceIdiom::Phone, 3, "003_2" },
        { fnd::UserInterfaceIdiom::Pad, 1, "002" },
        { fnd::UserInterfaceIdiom::Pad, 2, "002_2" },
        { fnd::UserInterfaceIdiom::Pad, 3, "002_2" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        beA(c.idiom, c.scale);
        EXPECT_EQ(CRVNConfiguration::generateDeviceId(), c.code);
        // The code goes into every URL made with it.
        const auto built = configuration();
        // The configuration is built after beA, so it has to report the same code as the static
        // generator did for this device.
        EXPECT_EQ(built.device(), c.code);
        EXPECT_EQ(built.channelEndpointURL(), std::string("/vp2/ws/s/contents/2016/channels/json/002/") + c.code + "/json");
        EXPECT_EQ(built.supportEndpointURL(), std::string("https://support.vp.test/vp2/ws/utils/2013/support/002/") + c.code);
    }
}

// Pins literal values that other code and remote services match by text. A change to one of them
// should be deliberate and made here as well.
TEST_F(CRVNConfigurationTest, FixedValuesAreSetAndTemplatesKeepTheirTags)
{
    // A phone at scale 1 is the source of the 003_1 in the video info path and of the iphone form
    // of the show section below.
    beA(fnd::UserInterfaceIdiom::Phone, 1);
    const auto c = configuration();
    EXPECT_EQ(c.brand(), "002");
    EXPECT_EQ(c.appId(), "crvn");
    EXPECT_EQ(c.adobeRequestorId(), "Corvane");
    EXPECT_EQ(c.videoBitRateLow(), "1");
    EXPECT_EQ(c.videoBitRateMedium(), "5");
    EXPECT_EQ(c.videoBitRateHigh(), "10");
    EXPECT_EQ(c.tokenType(), "ap");
    EXPECT_EQ(c.liveVideoType(), "live");
    EXPECT_EQ(c.assetUplynkIdHLSKey(), "TXXX");
    EXPECT_EQ(c.parentalControlEnabledProviderIDs(), std::set<std::string> { "Brightwave_SSO" });
    EXPECT_EQ(c.appAutomaticRefreshTimeout(), 600);

    // The tag stays in the path until a video id is put in its place. The tag accessor checked
    // next has to return exactly the same text, or a search for it in the template finds nothing.
    EXPECT_EQ(c.videoInfoEndpointURL(), "/vp2/ws/s/contents/2015/videos/json/002/003_1/lf,sf,es,mp/-1/-1/%VideoId%/-1/-1");
    EXPECT_EQ(c.videoInfoVideoIdTag(), "%VideoId%");
    EXPECT_EQ(c.assetInfoUplynkEndpointURL(), "/player/assetinfo/%AssetId%.json?pbs=%Session%&cdn=ec");
    EXPECT_EQ(c.corvaneAPIPlacementEndPoint(), "placement?client_id=iOS-v2&placement_ids=featured,shows");
    EXPECT_EQ(c.corvaneAPIFeedEndPointFeedIdTag(), "{feed_id}");
    // Holds the same text as the feed id tag above, so replacing that tag with an id such as 12
    // gives feed/12.
    EXPECT_EQ(c.corvaneAPIFeedEndPoint(), "feed/{feed_id}");
    EXPECT_EQ(c.instagramServicePostEndpointURL(), "oembed?url=%Url%");
    EXPECT_EQ(c.instagramServiceMediaEndpointURL(), "%Url%media/?size=l");
    EXPECT_EQ(c.freeWheelSectionIdShowNameTag(), "%TAG%");
    EXPECT_EQ(c.freeWheelSectionIdShow(), "watchapp_iphone_%TAG%");
    EXPECT_EQ(c.freeWheelSectionIdPhotoGalleryPhone(), "watchapp_iphone_gallery_%TAG%");
    EXPECT_EQ(c.freeWheelSectionIdPhotoGalleryTablet(), "watchapp_ipad_gallery_%TAG%");
    // The slots correspond, in order, to the device name, first day, last day, time zone and
    // partner key seen in the schedule tests' URLs. For example, crvn_ipad, 20170309, 20170311 and
    // EST come before the key.
    EXPECT_EQ(c.corvanePartnerScheduleURL(), "/schedule/crvn/%@/%@/%@/%@?ak=%@");

    // Deployment values behind the fixed paths.
    EXPECT_EQ(c.channelBaseURL(), "https://api.vp.test");
    EXPECT_EQ(c.videoInfoBaseURL(), "https://contents.vp.test");
    // The setting supplies the origin and the configuration appends the versioned path. The
    // entitlement endpoints that follow have no leading slash, so whoever joins them must supply
    // one.
    EXPECT_EQ(c.masheryCorvaneEntitlementBaseURL(), "https://entitlement.vp.test/vp2/ws-secure/entitlement/2020");
    EXPECT_EQ(c.entitlementPlaymanifestEndpointURL(), "playmanifest");
    EXPECT_EQ(c.entitlementAuthorizeEndpointURL(), "authorize");
    EXPECT_EQ(c.masheryCorvaneUtilsBaseURL(), "https://utils.vp.test/vp2/ws/utils/2021");
    EXPECT_EQ(c.geoServiceEndPointURL(), "geo/video/geolocation");
    EXPECT_EQ(c.supportPostTicketURL(), "https://support.vp.test/vp2/ws/utils/2013/support/ticket/create");
    EXPECT_EQ(c.masheryCorvanePartnerBaseURLV2(), "https://partner.vp.test/watch/apis/partners/v2");
    EXPECT_EQ(c.masheryCorvanePartnerBaseURLV1(), "https://partner.vp.test/watch/apis/partners/v1");
    EXPECT_EQ(c.corvanePartnerAPIKey(), "abcdefghijklmnopqrstuvwx");
    // The partner key is already part of this endpoint and the next, unlike the schedule template,
    // which leaves a slot for it.
    EXPECT_EQ(c.videosServiceEndpointURL(), "videos/crvn/crvn/?ak=abcdefghijklmnopqrstuvwx");
    EXPECT_EQ(c.distributorsEndpointURL(), "distributors/crvn/ipad3?ak=abcdefghijklmnopqrstuvwx");
    EXPECT_EQ(c.assetInfoUplynkBaseURL(), "http://content.uplynk.test");
    EXPECT_EQ(c.corvaneFAQURL(), "http://www.channel.test/activate/help#verify-tv-provider");
    EXPECT_EQ(c.instagramServicePostBaseURL(), "http://api.instagram.test/");
    EXPECT_EQ(c.instagramServicePostPrefixURL(), "https://www.instagram.test/p/");

    EXPECT_EQ(c.freeWheelNetworkId(), 111111u);
    EXPECT_EQ(c.freeWheelServerURL(), "ads.test");
    // The part before the colon is the network id from the deployment, so the profile changes with
    // that setting.
    EXPECT_EQ(c.playerProfile(), "111111:corvane_watch_ios_live");
    EXPECT_EQ(c.freeWheelMOCRDevicePhone(), "devgrp,PHN");
    EXPECT_EQ(c.freeWheelMOCRDeviceTablet(), "devgrp,TAB");
    EXPECT_EQ(c.freeWheelMOCRPlatform(), "plt,MBL");
    // The parentheses around the braces are needed: without them the preprocessor would split the
    // size at its comma and pass the macro too many arguments.
    EXPECT_EQ(c.freewheelSponsorSize(), (gfx::Size { 124, 28 }));
    EXPECT_EQ(c.freeWheelSectionIdSchedulePhone(), "crv_iphoneapp_schedule");
    EXPECT_EQ(c.freeWheelSectionIdScheduleTablet(), "crv_ipadapp_schedule");

    EXPECT_EQ(c.corvaneCacheUserData(), "crvndownloadmanager");
    EXPECT_EQ(c.corvaneCacheDirectory(), "crvncached");
    EXPECT_EQ(c.corvaneCacheTTL(), 86400.0);
    EXPECT_EQ(c.corvaneVideoOnDemandData(), "cvrnvideoondemanddata");
    EXPECT_EQ(c.qmPushNotificationsData(), "qmpushnotificationsdata");
}

// The idiom picks the player section, the show template and the fallback id together. The fallback
// ids come from two separate deployment settings, the section names from fixed text.
TEST_F(CRVNConfigurationTest, TabletsAndPhonesGetTheirOwnAdSections)
{
    struct Case {
        fnd::UserInterfaceIdiom idiom;
        const char* playerSection;
        const char* showSection;
        uint64_t fallbackSection;
    };
    const Case cases[] = {
        { fnd::UserInterfaceIdiom::Phone, "crv_iphoneapp_fepplayer", "watchapp_iphone_%TAG%", 333333 },
        { fnd::UserInterfaceIdiom::Pad, "crv_ipadapp_fepplayer", "watchapp_ipad_%TAG%", 222222 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.playerSection);
        beA(c.idiom);
        const auto built = configuration();
        EXPECT_EQ(built.freewheelSectionId(), c.playerSection);
        EXPECT_EQ(built.freeWheelSectionIdShow(), c.showSection);
        EXPECT_EQ(built.freeWheelSectionFallbackId(), c.fallbackSection);
    }
}

// Covers three situations: a full environment, one without values, and a deployment that supplies
// the publisher secret as well. In the last the deployment's secret wins over cs-secret.
TEST_F(CRVNConfigurationTest, ValuesFromTheEnvironmentAreCopiedAndStayEmptyWithoutIt)
{
    const auto full = configuration();
    EXPECT_EQ(full.corvaneAPIBaseURL(), "http://cms.fixture.test/api/");
    EXPECT_EQ(full.nielsenAppId(), "nielsen-id");
    EXPECT_EQ(full.nielsenAppName(), "nielsen-name");
    EXPECT_EQ(full.nielsenSfCode(), "nielsen-sf");
    EXPECT_EQ(full.comScoreCustomerC2(), "cs-c2");
    EXPECT_EQ(full.comScorePublisherSecretKey(), "cs-secret"); // no deployment secret: the environment's
    EXPECT_EQ(full.comScoreSTValue(), "cs-st");
    EXPECT_EQ(full.comScorePUValue(), "cs-pu");

    // Missing environment values read as no value at all rather than as empty strings, so callers
    // have to test them before use. Values that come from the deployment aren't affected.
    const CRVNConfiguration empty(environmentFrom("environment-empty.plist"), deployment());
    EXPECT_FALSE(empty.corvaneAPIBaseURL());
    EXPECT_FALSE(empty.nielsenAppId());
    EXPECT_FALSE(empty.comScorePublisherSecretKey());
    EXPECT_EQ(empty.videosServiceEndpointURL(), "videos/crvn/crvn/?ak=abcdefghijklmnopqrstuvwx"); // the rest is there

    // Works on a copy, since the shared settings are constant and other tests rely on them.
    auto withSecret = kDeployment;
    withSecret["AudienceMeasurementPublisherSecret"] = "deployment-secret";
    EXPECT_EQ(configuration(withSecret).comScorePublisherSecretKey(), "deployment-secret");
}

// Without a support host both support URLs move to the utilities host and keep their paths. No
// device is chosen here, so the 003_2 also shows that a reset device counts as a phone with a
// scale above 1.
TEST_F(CRVNConfigurationTest, TheSupportServiceFallsBackToTheUtilitiesHost)
{
    auto settings = kDeployment;
    settings.erase("SupportServiceURL");
    const auto built = configuration(settings);
    EXPECT_EQ(built.supportEndpointURL(), "https://utils.vp.test/vp2/ws/utils/2013/support/002/003_2");
    EXPECT_EQ(built.supportPostTicketURL(), "https://utils.vp.test/vp2/ws/utils/2013/support/ticket/create");
}

// The settings' pages come from the deployment, off this machine over HTTPS; without an opt-out
// page of its own the measurement client serves its own.
TEST_F(CRVNConfigurationTest, TheSettingsPagesComeFromTheDeploymentOverHTTPS)
{
    auto settings = kDeployment;
    settings["PrivacyPolicyURL"] = "http://www.channel.test/privacy";
    settings["TermsOfUseURL"] = "https://www.channel.test/terms";
    // A loopback address, which must come through unchanged while the plain HTTP privacy page
    // above is moved to HTTPS.
    settings["AdChoicesURL"] = "http://127.0.0.1:8708/legal/ad-choices.html";
    const auto built = configuration(settings);
    EXPECT_EQ(built.privacyPolicyURL(), "https://www.channel.test/privacy");
    EXPECT_EQ(built.termsOfUseURL(), "https://www.channel.test/terms");
    EXPECT_EQ(built.adChoicesURL(), "http://127.0.0.1:8708/legal/ad-choices.html");
    // This accessor upgrades the site's address, while corvaneFAQURL, built from the same setting,
    // is expected to keep http.
    EXPECT_EQ(built.channelSiteURL(), "https://www.channel.test");
    // A missing opt-out page reads as an empty string, so callers can compare it without testing
    // for a value first.
    EXPECT_EQ(built.nielsenOptOutURL(), "");

    // The settings were already consumed by the configuration above, so a second one is built to
    // see this key.
    settings["AudienceMeasurementOptOutURL"] = "http://measurement.test/optout";
    EXPECT_EQ(configuration(settings).nielsenOptOutURL(), "https://measurement.test/optout");
}

TEST_F(CRVNConfigurationTest, TheScheduleRunsFromYesterdayToTomorrowInTheDevicesZone)
{
    // Its clock decides what the current date is for the schedule, so the loop stays in scope
    // until the last URL is made.
    fnd::testing::ManualRunLoop loop;
    fnd::TimeZone::setDefaultTimeZone(fnd::TimeZone::timeZoneWithName("America/New_York"));
    // Noon on 10 March is far from midnight and two days before the clock change, so the expected
    // range is simply the 9th to the 11th.
    loop.clock().setWallNow(newYorkTime(2017, 3, 10, 12, 0));

    beA(fnd::UserInterfaceIdiom::Pad);
    // The zone argument goes into the path as given. The idiom shows up as crvn_ipad or
    // crvn_iphone, which is why the device is set before each configuration is built.
    EXPECT_EQ(scheduleURL(configuration(), "EST"),
        "https://partner.vp.test/watch/apis/partners/v2/schedule/crvn/crvn_ipad/20170309/20170311/EST?ak=abcdefghijklmnopqrstuvwx");
    beA(fnd::UserInterfaceIdiom::Phone);
    EXPECT_EQ(scheduleURL(configuration(), "EST"),
        "https://partner.vp.test/watch/apis/partners/v2/schedule/crvn/crvn_iphone/20170309/20170311/EST?ak=abcdefghijklmnopqrstuvwx");
}

// Guards against finding the neighbouring days by adding or subtracting 24 hours, which fails when
// a local day is 23 or 25 hours long.
TEST_F(CRVNConfigurationTest, TheScheduleCountsCalendarDaysAcrossADaylightSavingChange)
{
    fnd::testing::ManualRunLoop loop;
    fnd::TimeZone::setDefaultTimeZone(fnd::TimeZone::timeZoneWithName("America/New_York"));
    beA(fnd::UserInterfaceIdiom::Pad);
    struct Case {
        const char* name;
        fnd::WallTime now;
        const char* days;
    };
    // In the first case 24 hours earlier is 23:30 on 11 March, so plain subtraction would give
    // 20170311 instead of 20170312. In the second it is 00:30 on 5 November, which would give
    // 20171105 instead of 20171104. The last case checks that month and year roll over at
    // midnight.
    const Case cases[] = {
        // 24 hours before 00:30 on the day after the 23-hour day is still two days back.
        { "after spring forward", newYorkTime(2017, 3, 13, 0, 30), "20170312/20170314" },
        // 24 hours before 23:30 on the 25-hour day is still that day.
        { "on the fall-back day", newYorkTime(2017, 11, 5, 23, 30), "20171104/20171106" },
        { "before the fall-back day ends", newYorkTime(2017, 11, 4, 23, 30), "20171103/20171105" },
        { "new year", newYorkTime(2017, 1, 1, 0, 0), "20161231/20170102" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        loop.clock().setWallNow(c.now);
        // The slash in the zone name stays as it is, so the zone takes up two path segments.
        EXPECT_EQ(scheduleURL(configuration(), "America/New_York"),
            std::string("https://partner.vp.test/watch/apis/partners/v2/schedule/crvn/crvn_ipad/") + c.days
                + "/America/New_York?ak=abcdefghijklmnopqrstuvwx");
    }
}

TEST_F(CRVNConfigurationTest, AScheduleTimeZoneThatMakesNoURLGivesNoURL)
{
    fnd::testing::ManualRunLoop loop;
    // The space in the name can't stand in a URL. The method gives no value rather than escaping
    // it, so callers must handle a missing schedule URL.
    EXPECT_FALSE(configuration().getScheduleURLForCurrentDateWithTimeZone("Eastern Time"));
}

TEST_F(CRVNConfigurationTest, TheVersionStringJoinsVersionAndBuild)
{
    // The process id keeps test processes that run at the same time from writing into each other's
    // folder.
    const auto folder = std::filesystem::temp_directory_path() / ("config-bundle-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    auto info = fnd::PropertyList::serialize({ { "CFBundleShortVersionString", "3.1" }, { "CFBundleVersion", "42" } });
    ASSERT_TRUE(info.ok());
    // The stream is a temporary, so it is closed and flushed at the end of this statement, before
    // the bundle on the next line reads the file.
    std::ofstream(folder / "Info.plist") << info.value();
    EXPECT_EQ(CRVNConfiguration::versionStringForBundle(fnd::Bundle(folder)), "3.1-build42");
    std::filesystem::remove_all(folder);

    // The shared configuration's copy comes from the main bundle.
    const auto& bundle = fnd::Bundle::mainBundle();
    // Both bundle values are dereferenced, so the test program's own bundle has to carry a short
    // version and a build number.
    EXPECT_EQ(configuration().nielsenAppVersion(), *bundle.shortVersionString() + "-build" + *bundle.bundleVersion());
}

// Walks through the markup button by button and decodes each embedded image, so a wrong or damaged
// picture fails as well as wrong markup.
TEST_F(CRVNConfigurationTest, TheAdBrowserControlBarHoldsItsThreeButtonsInOrder)
{
    const std::string html = configuration().htmlWebViewBarString();
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    ASSERT_EQ(html.rfind("<div style=\"height:100%\">", 0), 0u);
    struct Button {
        const char* id;
        uint32_t width, height;
    };
    const Button buttons[] = {
        { "FW_IN_APP_VIEW_CONTROL_BAR_CLOSE_BUTTON", 129, 42 },
        { "FW_IN_APP_VIEW_CONTROL_BAR_BACK_BUTTON", 33, 54 },
        { "FW_IN_APP_VIEW_CONTROL_BAR_FORWARD_BUTTON", 33, 54 },
    };
    // Each search starts where the previous button's tag ended, so buttons in another order aren't
    // found.
    size_t position = 0;
    for (const auto& button : buttons) {
        SCOPED_TRACE(button.id);
        const size_t image = html.find(std::string("<img id=\"") + button.id + "\"", position);
        ASSERT_NE(image, std::string::npos);
        // An empty full-height span centres the image.
        const std::string span = "<span style=\"display:inline-block; height:100%; vertical-align:middle\"></span>";
        // Compares the text that ends exactly where the image tag begins, so nothing may come
        // between the span and the image.
        EXPECT_EQ(html.compare(image - span.size(), span.size(), span), 0);
        const size_t end = html.find("/>", image);
        const std::string tag = html.substr(image, end - image);
        EXPECT_NE(tag.find("style=\"display:inline-block; vertical-align: middle; padding-right:10; padding-left:10\""), std::string::npos);
        EXPECT_NE(tag.find("height=\"40%\""), std::string::npos);
        const std::string prefix = "src=\"data:image/png;base64,";
        const size_t data = tag.find(prefix);
        ASSERT_NE(data, std::string::npos);
        // The length is the position of the closing quote minus the start of the data, which
        // leaves just the base64 text.
        const std::string base64 = tag.substr(data + prefix.size(), tag.find('"', data + prefix.size()) - data - prefix.size());
        // Wraps the text the way the property list code represents binary data, so that its
        // decoder can be reused here.
        const auto png = fnd::PropertyList::dataValue({ { fnd::kPropertyListDataKey, base64 } });
        ASSERT_TRUE(png);
        // A PNG has an 8-byte signature, then the header chunk's 4-byte length and 4-byte type.
        // Width is therefore at byte 16 and height at byte 20, and 24 bytes are needed to read
        // both.
        ASSERT_GT(png->size(), 24u);
        // PNG stores numbers with the highest byte first, so a width of 129 is the bytes 0, 0, 0,
        // 129. The casts keep the shifts unsigned.
        const auto be32 = [&](size_t at) { return uint32_t((*png)[at]) << 24 | uint32_t((*png)[at + 1]) << 16 | uint32_t((*png)[at + 2]) << 8 | (*png)[at + 3]; };
        EXPECT_EQ(be32(16), button.width);
        EXPECT_EQ(be32(20), button.height);
        position = end;
    }
    EXPECT_EQ(html.substr(html.size() - 6), "</div>");
}

// Compares the shared configuration with the shared environment and deployment settings it draws
// on, not with fixture values. The two calls must return the same object.
TEST_F(CRVNConfigurationTest, TheSharedConfigurationReadsTheBundledEnvironmentAndDeployment)
{
    // Set before the shared configuration is fetched, because the code 002 expected below belongs
    // to a tablet at scale 1.
    beA(fnd::UserInterfaceIdiom::Pad, 1);
    auto& shared = CRVNConfiguration::sharedConfiguration();
    EXPECT_EQ(&CRVNConfiguration::sharedConfiguration(), &shared);
    EXPECT_EQ(shared.device(), "002");
    EXPECT_EQ(shared.corvaneAPIBaseURL(), CRVNEnvironment::sharedEnvironment().cmsInfo().baseAPIURL());
    EXPECT_EQ(shared.corvanePartnerAPIKey(), CRVNDeploymentSettings::sharedSettings().partnerKey());
    // Checks the loopback address but leaves the port open, so the local services can move to
    // another port.
    EXPECT_EQ(shared.channelBaseURL().rfind("http://127.0.0.1:", 0), 0u);
    EXPECT_FALSE(shared.corvanePartnerAPIKey().empty());
}
