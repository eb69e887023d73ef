/*
 * Gathers the application's settings into one object that is built on first use. The setup joins
 * origins and identifiers from the environment and the deployment settings to fixed paths, and
 * picks phone or tablet variants where they differ. Several values are made from fields assigned
 * just before them, so the order of the assignments matters. Some results are still templates
 * holding a tag such as %VideoId%, while the schedule address is completed on each call because it
 * depends on the current day.
 */
#include "config/CRVNConfiguration.h"

#include "config/CRVNControlBarImages.h"
#include "config/CRVNDeploymentSettings.h"
#include "config/CRVNEnvironment.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/TimeZone.h"
#include "util/CRVNDeviceUtil.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

// Both arguments go into the markup unescaped, so they must hold no quotes or angle brackets.
std::string controlBarImage(std::string_view identifier, std::string_view base64)
{
    // An empty inline-block span of full height before each image centres it vertically. Appended
    // in place: GCC 12 sees a false out-of-bounds copy in a chain of string + literal here.
    std::string html("<span style=\"display:inline-block; height:100%; vertical-align:middle\"></span>");
    html += "<img id=\"";
    html += identifier;
    html += "\" style=\"display:inline-block; vertical-align: middle; padding-right:10; padding-left:10\" height=\"40%\" "
            "src=\"data:image/png;base64,";
    html += base64;
    html += "\"/>";
    return html;
}

// The outer div has a height of its own because the percentage heights of the spans and images
// inside are taken from it. The images appear from left to right in the order they are joined.
std::string controlBarHTML()
{
    return "<div style=\"height:100%\">"
        + controlBarImage("FW_IN_APP_VIEW_CONTROL_BAR_CLOSE_BUTTON", kControlBarDoneImagePNGBase64)
        + controlBarImage("FW_IN_APP_VIEW_CONTROL_BAR_BACK_BUTTON", kControlBarBackImagePNGBase64)
        + controlBarImage("FW_IN_APP_VIEW_CONTROL_BAR_FORWARD_BUTTON", kControlBarForwardImagePNGBase64) + "</div>";
}

// "yyyyMMdd" of a civil day, Gregorian, ASCII digits.
std::string dayText(std::chrono::sys_days day)
{
    // The conversion takes care of month and year ends, and the padding keeps eight digits for
    // four-digit years: 5 March 2024 gives "20240305". Even the longest year a chrono year can
    // hold, a sign and five digits, fits the buffer.
    std::chrono::year_month_day ymd(day);
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02u%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
        static_cast<unsigned>(ymd.day()));
    return text;
}

} // namespace

CRVNConfiguration& CRVNConfiguration::sharedConfiguration()
{
    // initPrivate: the function-local static is the once-only guard. The environment comes first,
    // so the first use of the configuration also reads the environment property list.
    static CRVNConfiguration configuration(CRVNEnvironment::sharedEnvironment(), CRVNDeploymentSettings::sharedSettings());
    return configuration;
}

CRVNConfiguration::CRVNConfiguration(const CRVNEnvironment& environment, const CRVNDeploymentSettings& deployment)
{
    setupConfiguration(environment, deployment);
}

// Any scale above 1 counts as high resolution, so 2 and 3 give the same code. The low-resolution
// codes differ in form: the tablet's has no suffix, the phone's ends in "_1". The result becomes a
// path segment of the channel, support and video addresses.
std::string CRVNConfiguration::generateDeviceId()
{
    const bool highResolution = fnd::Device::currentDevice().screenScale() > 1;
    if (isIPadDevice())
        return highResolution ? "002_2" : "002";
    return highResolution ? "003_2" : "003_1";
}

// A short version of 5.1 and a bundle version of 42 give "5.1-build42".
std::string CRVNConfiguration::versionStringForBundle(const fnd::Bundle& bundle)
{
    return fnd::format("%@-build%@", bundle.shortVersionString(), bundle.bundleVersion());
}

// Asks for the span from yesterday to tomorrow. The `timeZone` argument is only written into the
// path; the days come from the device's default zone, so passing another zone does not move them.
// The text is parsed at the end, so callers must be ready for an empty result.
std::optional<fnd::URL> CRVNConfiguration::getScheduleURLForCurrentDateWithTimeZone(std::string_view timeZone) const
{
    // Yesterday and tomorrow are calendar days of the device's zone, counted on the calendar rather
    // than as now -/+ 86,400 s, which lands on the wrong day next to a 23- or 25-hour day.
    const fnd::Date now = fnd::Date::now();
    // Adds the offset in force now, daylight saving included, so that whole days can be cut from
    // local time. For 1,700,000,000 (14 November 2023, 22:13:20 UTC) and an offset of 7,200, the
    // local day is already the 15th, and the range runs from 20231114 to 20231116.
    const double localSeconds = now.timeIntervalSince1970() + static_cast<double>(fnd::TimeZone::defaultTimeZone().secondsFromGMTForDate(now));
    // floor rather than a plain cast, which rounds towards zero: one hour before the epoch must
    // give day -1, not day 0.
    const std::chrono::sys_days today { std::chrono::days { static_cast<long>(std::floor(localSeconds / 86400.0)) } };
    const std::string startDay = dayText(today - std::chrono::days { 1 });
    const std::string endDay = dayText(today + std::chrono::days { 1 });

    const std::string& partnerId = isIPadDevice() ? m_corvaneIPadPartnerId : m_corvaneIPhonePartnerId;
    const std::string path = fnd::format(m_corvanePartnerScheduleURL, partnerId, startDay, endDay, timeZone, m_corvanePartnerAPIKey);
    return fnd::URL::parse(fnd::format("%@%@", m_masheryCorvanePartnerBaseURLV2, path));
}

void CRVNConfiguration::setupConfiguration(const CRVNEnvironment& environment, const CRVNDeploymentSettings& deployment)
{
    // Read once, so the variants chosen with it stay fixed for the life of the object, whereas the
    // schedule address asks for the device kind again on each call.
    const bool tablet = isIPadDevice();

    // Device, product and stream codes.
    m_device = generateDeviceId();
    m_brand = "002";
    m_appId = "crvn";
    m_adobeRequestorId = "Corvane";
    m_videoBitRateLow = "1";
    m_videoBitRateMedium = "5";
    m_videoBitRateHigh = "10";
    m_tokenType = "ap";
    m_liveVideoType = "live";

    // Channel, support and ticket URLs. The support service may live apart from the utilities
    // host; without an origin of its own it is on the utilities host.
    const std::string& supportOrigin = deployment.supportServiceURL().empty() ? deployment.videoPlatformUtilitiesURL() : deployment.supportServiceURL();
    m_channelBaseURL = deployment.videoPlatformAPIURL();
    // Needs the brand and device codes set above. A phone at scale 2 gets
    // "/vp2/ws/s/contents/2016/channels/json/002/003_2/json".
    m_channelEndpointURL = fnd::format("/vp2/ws/s/contents/2016/channels/json/%@/%@/json", m_brand, m_device);
    m_supportEndpointURL = supportOrigin + fnd::format("/vp2/ws/utils/2013/support/%@/%@", m_brand, m_device);
    m_supportPostTicketURL = supportOrigin + "/vp2/ws/utils/2013/support/ticket/create";

    // Asset information.
    m_assetUplynkIdHLSKey = "TXXX";
    m_assetInfoUplynkBaseURL = deployment.uplynkContentURL();
    m_assetInfoUplynkAssetIdTag = "%AssetId%";
    m_assetInfoUplynkAssetSessionTag = "%Session%";
    // The tags are inserted as plain text, which leaves
    // "/player/assetinfo/%AssetId%.json?pbs=%Session%&cdn=ec". Their percent signs mean the result
    // must have its tags replaced and not be used as a format string again.
    m_assetInfoUplynkEndpointURL = fnd::format("/player/assetinfo/%@.json?pbs=%@&cdn=ec", m_assetInfoUplynkAssetIdTag, m_assetInfoUplynkAssetSessionTag);

    // Video information.
    m_videoInfoBaseURL = deployment.videoPlatformContentsURL();
    m_videoInfoVideoIdTag = "%VideoId%";
    // Also a template: brand and device are final here, and only the video id remains to be filled
    // in.
    m_videoInfoEndpointURL = fnd::format("/vp2/ws/s/contents/2015/videos/json/%@/%@/lf,sf,es,mp/-1/-1/%@/-1/-1", m_brand, m_device, m_videoInfoVideoIdTag);

    // Ad service.
    m_freeWheelNetworkId = deployment.freeWheelNetworkId();
    m_freeWheelSectionFallbackId = tablet ? deployment.freeWheelSectionFallbackIdTablet() : deployment.freeWheelSectionFallbackIdPhone();
    m_freeWheelServerURL = deployment.adServerHost();
    // The cast makes the argument match %llu whatever integer type the field has. A network id of
    // 1234 gives "1234:corvane_watch_ios_live", on phones and tablets alike.
    m_playerProfile = fnd::format("%llu:corvane_watch_ios_live", static_cast<unsigned long long>(m_freeWheelNetworkId));
    m_freewheelSectionId = tablet ? "crv_ipadapp_fepplayer" : "crv_iphoneapp_fepplayer";
    m_freeWheelSectionIdShowNameTag = "%TAG%";
    m_freeWheelMOCRDevicePhone = "devgrp,PHN";
    m_freeWheelMOCRDeviceTablet = "devgrp,TAB";
    m_freeWheelMOCRPlatform = "plt,MBL";
    m_freewheelSponsorSize = gfx::Size { 124, 28 };
    m_freeWheelSectionIdSchedulePhone = "crv_iphoneapp_schedule";
    m_freeWheelSectionIdScheduleTablet = "crv_ipadapp_schedule";
    // The device is settled here, giving "watchapp_ipad_%TAG%" on a tablet. The schedule and
    // gallery sections around it keep a phone and a tablet value side by side, so whoever reads
    // those has to choose.
    m_freeWheelSectionIdShow = fnd::format(tablet ? "watchapp_ipad_%@" : "watchapp_iphone_%@", m_freeWheelSectionIdShowNameTag);
    m_freeWheelSectionIdPhotoGalleryPhone = fnd::format("watchapp_iphone_gallery_%@", m_freeWheelSectionIdShowNameTag);
    m_freeWheelSectionIdPhotoGalleryTablet = fnd::format("watchapp_ipad_gallery_%@", m_freeWheelSectionIdShowNameTag);

    // Content server.
    m_corvaneAPIBaseURL = environment.cmsInfo().baseAPIURL();
    m_corvaneAPIPlacementEndPoint = fnd::format("placement?client_id=%@&placement_ids=%@", "iOS-v2", "featured,shows");
    m_corvaneAPIFeedEndPointFeedIdTag = "{feed_id}";
    m_corvaneAPIFeedEndPoint = fnd::format("feed/%@", m_corvaneAPIFeedEndPointFeedIdTag);
    m_corvaneFAQURL = deployment.channelWebSiteURL() + "/activate/help#verify-tv-provider";

    // Settings pages.
    m_privacyPolicyURL = CRVNDeploymentSettings::secureWebPageAddress(deployment.privacyPolicyURL());
    m_termsOfUseURL = CRVNDeploymentSettings::secureWebPageAddress(deployment.termsOfUseURL());
    m_adChoicesURL = CRVNDeploymentSettings::secureWebPageAddress(deployment.adChoicesURL());
    m_channelSiteURL = CRVNDeploymentSettings::secureWebPageAddress(deployment.channelWebSiteURL());
    m_nielsenOptOutURL = CRVNDeploymentSettings::secureWebPageAddress(deployment.audienceMeasurementOptOutURL());

    // Partner services, entitlement and geolocation.
    m_corvaneIPhonePartnerId = "crvn_iphone";
    m_corvaneIPadPartnerId = "crvn_ipad";
    m_masheryCorvanePartnerBaseURLV2 = deployment.partnerAPIURL() + "/watch/apis/partners/v2";
    m_masheryCorvanePartnerBaseURLV1 = deployment.partnerAPIURL() + "/watch/apis/partners/v1";
    // A format string whose five places are the partner id, first day, last day, time zone and
    // key. getScheduleURLForCurrentDateWithTimeZone passes them in that order, so a change here
    // needs the same change there.
    m_corvanePartnerScheduleURL = "/schedule/crvn/%@/%@/%@/%@?ak=%@";
    m_corvanePartnerAPIKey = deployment.partnerKey();
    m_masheryCorvaneEntitlementBaseURL = deployment.videoPlatformEntitlementURL() + "/vp2/ws-secure/entitlement/2020";
    m_entitlementPlaymanifestEndpointURL = "playmanifest";
    m_entitlementAuthorizeEndpointURL = "authorize";
    m_masheryCorvaneUtilsBaseURL = deployment.videoPlatformUtilitiesURL() + "/vp2/ws/utils/2021";
    m_geoServiceEndPointURL = "geo/video/geolocation";
    // The key is written into this address and the next one now, so it must be assigned before
    // them.
    m_videosServiceEndpointURL = fnd::format("videos/crvn/crvn/?ak=%@", m_corvanePartnerAPIKey);
    m_distributorsEndpointURL = fnd::format("distributors/crvn/ipad3?ak=%@", m_corvanePartnerAPIKey);

    // Stores on the device.
    m_corvaneCacheUserData = "crvndownloadmanager";
    m_corvaneCacheDirectory = "crvncached";
    m_corvaneCacheTTL = 86400.0;
    m_corvaneVideoOnDemandData = "cvrnvideoondemanddata";
    m_qmPushNotificationsData = "qmpushnotificationsdata";

    // Instagram.
    m_instagramServicePostBaseURL = deployment.instagramAPIURL();
    m_instagramServicePostEndpointURLTag = "%Url%";
    m_instagramServicePostEndpointURL = fnd::format("oembed?url=%@", m_instagramServicePostEndpointURLTag);
    m_instagramServiceMediaEndpointURLTag = "%Url%";
    // The tag is followed directly by "media/", with no slash between, so the address put in its
    // place must end with one.
    m_instagramServiceMediaEndpointURL = fnd::format("%@media/?size=l", m_instagramServiceMediaEndpointURLTag);
    m_instagramServicePostPrefixURL = deployment.instagramWebURL() + "/p/";

    // Audience measurement. The publisher secret is a deployment secret; the environment's value
    // stays as the fallback for a deployment that does not give one.
    m_nielsenAppId = environment.nielsenInfo().appId();
    m_nielsenAppName = environment.nielsenInfo().appName();
    m_nielsenAppVersion = versionStringForBundle(fnd::Bundle::mainBundle());
    m_nielsenSfCode = environment.nielsenInfo().sfCode();
    m_comScoreCustomerC2 = environment.comScoreInfo().customerC2();
    m_comScorePublisherSecretKey = deployment.audienceMeasurementPublisherSecret() ? deployment.audienceMeasurementPublisherSecret()
                                                                                    : environment.comScoreInfo().publisherSecretKey();
    m_comScoreSTValue = environment.comScoreInfo().stValue();
    m_comScorePUValue = environment.comScoreInfo().puValue();

    m_appAutomaticRefreshTimeout = 600;
    m_parentalControlEnabledProviderIDs = { "Brightwave_SSO" };
    // Built from the images compiled into the program, so it depends on neither the environment
    // nor the deployment settings.
    m_htmlWebViewBarString = controlBarHTML();
}
