// The application's configuration: the fixed values every subsystem reads (service paths and
// templates, device and product codes, the ad service's site sections, store names, the
// parental-control provider set, the reset time-out, the ad browser's control bar), together with
// the deployment values (service origins, partner key, ad-service ids: CRVNDeploymentSettings) and
// a few values copied from the environment (CRVNEnvironment). Everything is set once, by
// setupConfiguration, when the shared instance is first used; readers only read afterwards.
//
// Templates keep their tags ("%VideoId%", "%AssetId%", "%Session%", "%TAG%", "{feed_id}",
// "%Url%"); the code that builds a request replaces them by plain text substitution.
//
// Creation of the shared instance is safe from any thread; its values are read-only afterwards.
#pragma once

#include "platform/foundation/URL.h"
#include "platform/graphics/Geometry.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace fnd {
class Bundle;
}

class CRVNDeploymentSettings;
class CRVNEnvironment;

class CRVNConfiguration {
public:
    // Created on first use (initPrivate) from the shared environment and deployment settings.
    // Only the set-up writes it; a test may point a base URL at its local server before use.
    static CRVNConfiguration& sharedConfiguration();

    // A configuration set up from the given sources (the shared one uses the shared sources).
    CRVNConfiguration(const CRVNEnvironment& environment, const CRVNDeploymentSettings& deployment);

    // The device code: "002_2" on a tablet whose screen scale is above 1, "002" on other tablets,
    // "003_2" on a phone whose scale is above 1, "003_1" on other phones.
    static std::string generateDeviceId();

    // "<short version>-build<bundle version>" of the bundle's information dictionary.
    static std::string versionStringForBundle(const fnd::Bundle& bundle);

    // The partner schedule request for yesterday to tomorrow (calendar days of the device's time
    // zone, Gregorian, POSIX digits): the version-2 partner base URL followed by
    // /schedule/crvn/<partner id>/<yyyyMMdd>/<yyyyMMdd>/<timeZone>?ak=<partner key>. The time zone
    // goes in as given; nothing when the result is no URL (a time zone with a blank, say).
    std::optional<fnd::URL> getScheduleURLForCurrentDateWithTimeZone(std::string_view timeZone) const;

    // Device, product and stream codes
    // "002_2", "002", "003_2" or "003_1" (generateDeviceId)
    const std::string& device() const { return m_device; }
    void setDevice(std::string value) { m_device = std::move(value); }
    // "002"
    const std::string& brand() const { return m_brand; }
    void setBrand(std::string value) { m_brand = std::move(value); }
    // "crvn": "appID" of every video ad request
    const std::string& appId() const { return m_appId; }
    void setAppId(std::string value) { m_appId = std::move(value); }
    // "Corvane": requestor id of the TV-provider sign-in
    const std::string& adobeRequestorId() const { return m_adobeRequestorId; }
    void setAdobeRequestorId(std::string value) { m_adobeRequestorId = std::move(value); }
    // "1": stream quality 1
    const std::string& videoBitRateLow() const { return m_videoBitRateLow; }
    void setVideoBitRateLow(std::string value) { m_videoBitRateLow = std::move(value); }
    // "5": stream quality 2, and any other than 1 and 3
    const std::string& videoBitRateMedium() const { return m_videoBitRateMedium; }
    void setVideoBitRateMedium(std::string value) { m_videoBitRateMedium = std::move(value); }
    // "10": stream quality 3
    const std::string& videoBitRateHigh() const { return m_videoBitRateHigh; }
    void setVideoBitRateHigh(std::string value) { m_videoBitRateHigh = std::move(value); }
    // "ap"
    const std::string& tokenType() const { return m_tokenType; }
    void setTokenType(std::string value) { m_tokenType = std::move(value); }
    // "live"
    const std::string& liveVideoType() const { return m_liveVideoType; }
    void setLiveVideoType(std::string value) { m_liveVideoType = std::move(value); }
    // "TXXX": the ID3 frame that carries the asset id
    const std::string& assetUplynkIdHLSKey() const { return m_assetUplynkIdHLSKey; }
    void setAssetUplynkIdHLSKey(std::string value) { m_assetUplynkIdHLSKey = std::move(value); }
    // {"Brightwave_SSO"}: free content needs one of these providers
    const std::set<std::string>& parentalControlEnabledProviderIDs() const { return m_parentalControlEnabledProviderIDs; }
    void setParentalControlEnabledProviderIDs(std::set<std::string> value) { m_parentalControlEnabledProviderIDs = std::move(value); }
    // 600 seconds: the screen reset after a long absence
    int32_t appAutomaticRefreshTimeout() const { return m_appAutomaticRefreshTimeout; }
    void setAppAutomaticRefreshTimeout(int32_t value) { m_appAutomaticRefreshTimeout = value; }

    // Video platform services
    // the video platform's API origin
    const std::string& channelBaseURL() const { return m_channelBaseURL; }
    void setChannelBaseURL(std::string value) { m_channelBaseURL = std::move(value); }
    // "/vp2/ws/s/contents/2016/channels/json/<brand>/<device>/json"
    const std::string& channelEndpointURL() const { return m_channelEndpointURL; }
    void setChannelEndpointURL(std::string value) { m_channelEndpointURL = std::move(value); }
    // the video platform's contents origin
    const std::string& videoInfoBaseURL() const { return m_videoInfoBaseURL; }
    void setVideoInfoBaseURL(std::string value) { m_videoInfoBaseURL = std::move(value); }
    // "%VideoId%"
    const std::string& videoInfoVideoIdTag() const { return m_videoInfoVideoIdTag; }
    void setVideoInfoVideoIdTag(std::string value) { m_videoInfoVideoIdTag = std::move(value); }
    // "/vp2/ws/s/contents/2015/videos/json/<brand>/<device>/lf,sf,es,mp/-1/-1/%VideoId%/-1/-1"
    const std::string& videoInfoEndpointURL() const { return m_videoInfoEndpointURL; }
    void setVideoInfoEndpointURL(std::string value) { m_videoInfoEndpointURL = std::move(value); }
    // entitlement origin + "/vp2/ws-secure/entitlement/2020"
    const std::string& masheryCorvaneEntitlementBaseURL() const { return m_masheryCorvaneEntitlementBaseURL; }
    void setMasheryCorvaneEntitlementBaseURL(std::string value) { m_masheryCorvaneEntitlementBaseURL = std::move(value); }
    // "playmanifest"
    const std::string& entitlementPlaymanifestEndpointURL() const { return m_entitlementPlaymanifestEndpointURL; }
    void setEntitlementPlaymanifestEndpointURL(std::string value) { m_entitlementPlaymanifestEndpointURL = std::move(value); }
    // "authorize"
    const std::string& entitlementAuthorizeEndpointURL() const { return m_entitlementAuthorizeEndpointURL; }
    void setEntitlementAuthorizeEndpointURL(std::string value) { m_entitlementAuthorizeEndpointURL = std::move(value); }
    // utilities origin + "/vp2/ws/utils/2021"
    const std::string& masheryCorvaneUtilsBaseURL() const { return m_masheryCorvaneUtilsBaseURL; }
    void setMasheryCorvaneUtilsBaseURL(std::string value) { m_masheryCorvaneUtilsBaseURL = std::move(value); }
    // "geo/video/geolocation"
    const std::string& geoServiceEndPointURL() const { return m_geoServiceEndPointURL; }
    void setGeoServiceEndPointURL(std::string value) { m_geoServiceEndPointURL = std::move(value); }
    // support origin + "/vp2/ws/utils/2013/support/<brand>/<device>"
    const std::string& supportEndpointURL() const { return m_supportEndpointURL; }
    void setSupportEndpointURL(std::string value) { m_supportEndpointURL = std::move(value); }
    // support origin + "/vp2/ws/utils/2013/support/ticket/create"
    const std::string& supportPostTicketURL() const { return m_supportPostTicketURL; }
    void setSupportPostTicketURL(std::string value) { m_supportPostTicketURL = std::move(value); }
    // partner API origin + "/watch/apis/partners/v2"
    const std::string& masheryCorvanePartnerBaseURLV2() const { return m_masheryCorvanePartnerBaseURLV2; }
    void setMasheryCorvanePartnerBaseURLV2(std::string value) { m_masheryCorvanePartnerBaseURLV2 = std::move(value); }
    // partner API origin + "/watch/apis/partners/v1"
    const std::string& masheryCorvanePartnerBaseURLV1() const { return m_masheryCorvanePartnerBaseURLV1; }
    void setMasheryCorvanePartnerBaseURLV1(std::string value) { m_masheryCorvanePartnerBaseURLV1 = std::move(value); }
    // the partner key ("ak"), from the deployment settings
    const std::string& corvanePartnerAPIKey() const { return m_corvanePartnerAPIKey; }
    void setCorvanePartnerAPIKey(std::string value) { m_corvanePartnerAPIKey = std::move(value); }
    // "videos/crvn/crvn/?ak=<partner key>"
    const std::string& videosServiceEndpointURL() const { return m_videosServiceEndpointURL; }
    void setVideosServiceEndpointURL(std::string value) { m_videosServiceEndpointURL = std::move(value); }
    // "distributors/crvn/ipad3?ak=<partner key>"
    const std::string& distributorsEndpointURL() const { return m_distributorsEndpointURL; }
    void setDistributorsEndpointURL(std::string value) { m_distributorsEndpointURL = std::move(value); }
    // "crvn_iphone"
    const std::string& corvaneIPhonePartnerId() const { return m_corvaneIPhonePartnerId; }
    void setCorvaneIPhonePartnerId(std::string value) { m_corvaneIPhonePartnerId = std::move(value); }
    // "crvn_ipad"
    const std::string& corvaneIPadPartnerId() const { return m_corvaneIPadPartnerId; }
    void setCorvaneIPadPartnerId(std::string value) { m_corvaneIPadPartnerId = std::move(value); }
    // "/schedule/crvn/%@/%@/%@/%@?ak=%@" (partner id, start day, end day, time zone, key)
    const std::string& corvanePartnerScheduleURL() const { return m_corvanePartnerScheduleURL; }
    void setCorvanePartnerScheduleURL(std::string value) { m_corvanePartnerScheduleURL = std::move(value); }

    // Uplynk asset information
    // the Uplynk content origin (plain HTTP)
    const std::string& assetInfoUplynkBaseURL() const { return m_assetInfoUplynkBaseURL; }
    void setAssetInfoUplynkBaseURL(std::string value) { m_assetInfoUplynkBaseURL = std::move(value); }
    // "%AssetId%"
    const std::string& assetInfoUplynkAssetIdTag() const { return m_assetInfoUplynkAssetIdTag; }
    void setAssetInfoUplynkAssetIdTag(std::string value) { m_assetInfoUplynkAssetIdTag = std::move(value); }
    // "%Session%"
    const std::string& assetInfoUplynkAssetSessionTag() const { return m_assetInfoUplynkAssetSessionTag; }
    void setAssetInfoUplynkAssetSessionTag(std::string value) { m_assetInfoUplynkAssetSessionTag = std::move(value); }
    // "/player/assetinfo/%AssetId%.json?pbs=%Session%&cdn=ec"
    const std::string& assetInfoUplynkEndpointURL() const { return m_assetInfoUplynkEndpointURL; }
    void setAssetInfoUplynkEndpointURL(std::string value) { m_assetInfoUplynkEndpointURL = std::move(value); }

    // Ad service
    // the network id, from the deployment settings
    uint64_t freeWheelNetworkId() const { return m_freeWheelNetworkId; }
    void setFreeWheelNetworkId(uint64_t value) { m_freeWheelNetworkId = value; }
    // the tablet or phone fallback site-section id, from the deployment settings
    uint64_t freeWheelSectionFallbackId() const { return m_freeWheelSectionFallbackId; }
    void setFreeWheelSectionFallbackId(uint64_t value) { m_freeWheelSectionFallbackId = value; }
    // the ad server host, without scheme
    const std::string& freeWheelServerURL() const { return m_freeWheelServerURL; }
    void setFreeWheelServerURL(std::string value) { m_freeWheelServerURL = std::move(value); }
    // "<network id>:corvane_watch_ios_live"
    const std::string& playerProfile() const { return m_playerProfile; }
    void setPlayerProfile(std::string value) { m_playerProfile = std::move(value); }
    // "crv_ipadapp_fepplayer" on a tablet, "crv_iphoneapp_fepplayer" on a phone
    const std::string& freewheelSectionId() const { return m_freewheelSectionId; }
    void setFreewheelSectionId(std::string value) { m_freewheelSectionId = std::move(value); }
    // "%TAG%"
    const std::string& freeWheelSectionIdShowNameTag() const { return m_freeWheelSectionIdShowNameTag; }
    void setFreeWheelSectionIdShowNameTag(std::string value) { m_freeWheelSectionIdShowNameTag = std::move(value); }
    // "devgrp,PHN"
    const std::string& freeWheelMOCRDevicePhone() const { return m_freeWheelMOCRDevicePhone; }
    void setFreeWheelMOCRDevicePhone(std::string value) { m_freeWheelMOCRDevicePhone = std::move(value); }
    // "devgrp,TAB"
    const std::string& freeWheelMOCRDeviceTablet() const { return m_freeWheelMOCRDeviceTablet; }
    void setFreeWheelMOCRDeviceTablet(std::string value) { m_freeWheelMOCRDeviceTablet = std::move(value); }
    // "plt,MBL"
    const std::string& freeWheelMOCRPlatform() const { return m_freeWheelMOCRPlatform; }
    void setFreeWheelMOCRPlatform(std::string value) { m_freeWheelMOCRPlatform = std::move(value); }
    // 124 x 28 points
    const gfx::Size& freewheelSponsorSize() const { return m_freewheelSponsorSize; }
    void setFreewheelSponsorSize(gfx::Size value) { m_freewheelSponsorSize = std::move(value); }
    // "crv_iphoneapp_schedule"
    const std::string& freeWheelSectionIdSchedulePhone() const { return m_freeWheelSectionIdSchedulePhone; }
    void setFreeWheelSectionIdSchedulePhone(std::string value) { m_freeWheelSectionIdSchedulePhone = std::move(value); }
    // "crv_ipadapp_schedule"
    const std::string& freeWheelSectionIdScheduleTablet() const { return m_freeWheelSectionIdScheduleTablet; }
    void setFreeWheelSectionIdScheduleTablet(std::string value) { m_freeWheelSectionIdScheduleTablet = std::move(value); }
    // "watchapp_ipad_%TAG%" on a tablet, "watchapp_iphone_%TAG%" on a phone
    const std::string& freeWheelSectionIdShow() const { return m_freeWheelSectionIdShow; }
    void setFreeWheelSectionIdShow(std::string value) { m_freeWheelSectionIdShow = std::move(value); }
    // "watchapp_iphone_gallery_%TAG%"
    const std::string& freeWheelSectionIdPhotoGalleryPhone() const { return m_freeWheelSectionIdPhotoGalleryPhone; }
    void setFreeWheelSectionIdPhotoGalleryPhone(std::string value) { m_freeWheelSectionIdPhotoGalleryPhone = std::move(value); }
    // "watchapp_ipad_gallery_%TAG%"
    const std::string& freeWheelSectionIdPhotoGalleryTablet() const { return m_freeWheelSectionIdPhotoGalleryTablet; }
    void setFreeWheelSectionIdPhotoGalleryTablet(std::string value) { m_freeWheelSectionIdPhotoGalleryTablet = std::move(value); }
    // the control-bar HTML of the ad service's in-app browser
    const std::string& htmlWebViewBarString() const { return m_htmlWebViewBarString; }
    void setHtmlWebViewBarString(std::string value) { m_htmlWebViewBarString = std::move(value); }

    // Content server
    // the environment's cmsInfo baseAPIURL
    const std::optional<std::string>& corvaneAPIBaseURL() const { return m_corvaneAPIBaseURL; }
    void setCorvaneAPIBaseURL(std::optional<std::string> value) { m_corvaneAPIBaseURL = std::move(value); }
    // "placement?client_id=iOS-v2&placement_ids=featured,shows"
    const std::string& corvaneAPIPlacementEndPoint() const { return m_corvaneAPIPlacementEndPoint; }
    void setCorvaneAPIPlacementEndPoint(std::string value) { m_corvaneAPIPlacementEndPoint = std::move(value); }
    // "{feed_id}"
    const std::string& corvaneAPIFeedEndPointFeedIdTag() const { return m_corvaneAPIFeedEndPointFeedIdTag; }
    void setCorvaneAPIFeedEndPointFeedIdTag(std::string value) { m_corvaneAPIFeedEndPointFeedIdTag = std::move(value); }
    // "feed/{feed_id}"
    const std::string& corvaneAPIFeedEndPoint() const { return m_corvaneAPIFeedEndPoint; }
    void setCorvaneAPIFeedEndPoint(std::string value) { m_corvaneAPIFeedEndPoint = std::move(value); }
    // web site origin + "/activate/help#verify-tv-provider"
    const std::string& corvaneFAQURL() const { return m_corvaneFAQURL; }
    void setCorvaneFAQURL(std::string value) { m_corvaneFAQURL = std::move(value); }

    // The pages of the settings, each the one address both the list and the page screen use;
    // plain-HTTP addresses off this machine are loaded over HTTPS
    // (CRVNDeploymentSettings::secureWebPageAddress).
    // the deployment's PrivacyPolicyURL
    const std::string& privacyPolicyURL() const { return m_privacyPolicyURL; }
    void setPrivacyPolicyURL(std::string value) { m_privacyPolicyURL = std::move(value); }
    // the deployment's TermsOfUseURL
    const std::string& termsOfUseURL() const { return m_termsOfUseURL; }
    void setTermsOfUseURL(std::string value) { m_termsOfUseURL = std::move(value); }
    // the deployment's AdChoicesURL
    const std::string& adChoicesURL() const { return m_adChoicesURL; }
    void setAdChoicesURL(std::string value) { m_adChoicesURL = std::move(value); }
    // the channel's web site, the deployment's ChannelWebSiteURL (also the app-information link's text)
    const std::string& channelSiteURL() const { return m_channelSiteURL; }
    void setChannelSiteURL(std::string value) { m_channelSiteURL = std::move(value); }
    // the measurement service's opt-out page, the deployment's AudienceMeasurementOptOutURL; empty
    // when unset (the measurement client then serves its own)
    const std::string& nielsenOptOutURL() const { return m_nielsenOptOutURL; }
    void setNielsenOptOutURL(std::string value) { m_nielsenOptOutURL = std::move(value); }

    // Stores on the device
    // "crvndownloadmanager": suite of the image cache's index
    const std::string& corvaneCacheUserData() const { return m_corvaneCacheUserData; }
    void setCorvaneCacheUserData(std::string value) { m_corvaneCacheUserData = std::move(value); }
    // "crvncached": the image cache's folder under Caches
    const std::string& corvaneCacheDirectory() const { return m_corvaneCacheDirectory; }
    void setCorvaneCacheDirectory(std::string value) { m_corvaneCacheDirectory = std::move(value); }
    // 86400 seconds: lifetime of a cached file
    double corvaneCacheTTL() const { return m_corvaneCacheTTL; }
    void setCorvaneCacheTTL(double value) { m_corvaneCacheTTL = value; }
    // "cvrnvideoondemanddata": suite of the resume points
    const std::string& corvaneVideoOnDemandData() const { return m_corvaneVideoOnDemandData; }
    void setCorvaneVideoOnDemandData(std::string value) { m_corvaneVideoOnDemandData = std::move(value); }
    // "qmpushnotificationsdata": suite of the push prompt
    const std::string& qmPushNotificationsData() const { return m_qmPushNotificationsData; }
    void setQmPushNotificationsData(std::string value) { m_qmPushNotificationsData = std::move(value); }

    // Instagram service
    // the Instagram API base URL, ending in "/"
    const std::string& instagramServicePostBaseURL() const { return m_instagramServicePostBaseURL; }
    void setInstagramServicePostBaseURL(std::string value) { m_instagramServicePostBaseURL = std::move(value); }
    // "%Url%"
    const std::string& instagramServicePostEndpointURLTag() const { return m_instagramServicePostEndpointURLTag; }
    void setInstagramServicePostEndpointURLTag(std::string value) { m_instagramServicePostEndpointURLTag = std::move(value); }
    // "oembed?url=%Url%"
    const std::string& instagramServicePostEndpointURL() const { return m_instagramServicePostEndpointURL; }
    void setInstagramServicePostEndpointURL(std::string value) { m_instagramServicePostEndpointURL = std::move(value); }
    // "%Url%"
    const std::string& instagramServiceMediaEndpointURLTag() const { return m_instagramServiceMediaEndpointURLTag; }
    void setInstagramServiceMediaEndpointURLTag(std::string value) { m_instagramServiceMediaEndpointURLTag = std::move(value); }
    // "%Url%media/?size=l"
    const std::string& instagramServiceMediaEndpointURL() const { return m_instagramServiceMediaEndpointURL; }
    void setInstagramServiceMediaEndpointURL(std::string value) { m_instagramServiceMediaEndpointURL = std::move(value); }
    // Instagram web origin + "/p/"
    const std::string& instagramServicePostPrefixURL() const { return m_instagramServicePostPrefixURL; }
    void setInstagramServicePostPrefixURL(std::string value) { m_instagramServicePostPrefixURL = std::move(value); }

    // Audience measurement
    // the environment's nielsenInfo appId
    const std::optional<std::string>& nielsenAppId() const { return m_nielsenAppId; }
    void setNielsenAppId(std::optional<std::string> value) { m_nielsenAppId = std::move(value); }
    // the environment's nielsenInfo appName
    const std::optional<std::string>& nielsenAppName() const { return m_nielsenAppName; }
    void setNielsenAppName(std::optional<std::string> value) { m_nielsenAppName = std::move(value); }
    // "<short version>-build<bundle version>"
    const std::string& nielsenAppVersion() const { return m_nielsenAppVersion; }
    void setNielsenAppVersion(std::string value) { m_nielsenAppVersion = std::move(value); }
    // the environment's nielsenInfo sfCode
    const std::optional<std::string>& nielsenSfCode() const { return m_nielsenSfCode; }
    void setNielsenSfCode(std::optional<std::string> value) { m_nielsenSfCode = std::move(value); }
    // the environment's comscoreInfo customerC2
    const std::optional<std::string>& comScoreCustomerC2() const { return m_comScoreCustomerC2; }
    void setComScoreCustomerC2(std::optional<std::string> value) { m_comScoreCustomerC2 = std::move(value); }
    // the deployment's publisher secret, else the environment's comscoreInfo publisherSecretKey
    const std::optional<std::string>& comScorePublisherSecretKey() const { return m_comScorePublisherSecretKey; }
    void setComScorePublisherSecretKey(std::optional<std::string> value) { m_comScorePublisherSecretKey = std::move(value); }
    // the environment's comscoreInfo stValue
    const std::optional<std::string>& comScoreSTValue() const { return m_comScoreSTValue; }
    void setComScoreSTValue(std::optional<std::string> value) { m_comScoreSTValue = std::move(value); }
    // the environment's comscoreInfo puValue
    const std::optional<std::string>& comScorePUValue() const { return m_comScorePUValue; }
    void setComScorePUValue(std::optional<std::string> value) { m_comScorePUValue = std::move(value); }

private:
    void setupConfiguration(const CRVNEnvironment& environment, const CRVNDeploymentSettings& deployment);

    // Device, product and stream codes
    std::string m_device;
    std::string m_brand;
    std::string m_appId;
    std::string m_adobeRequestorId;
    std::string m_videoBitRateLow;
    std::string m_videoBitRateMedium;
    std::string m_videoBitRateHigh;
    std::string m_tokenType;
    std::string m_liveVideoType;
    std::string m_assetUplynkIdHLSKey;
    std::set<std::string> m_parentalControlEnabledProviderIDs;
    int32_t m_appAutomaticRefreshTimeout = 0;

    // Video platform services
    std::string m_channelBaseURL;
    std::string m_channelEndpointURL;
    std::string m_videoInfoBaseURL;
    std::string m_videoInfoVideoIdTag;
    std::string m_videoInfoEndpointURL;
    std::string m_masheryCorvaneEntitlementBaseURL;
    std::string m_entitlementPlaymanifestEndpointURL;
    std::string m_entitlementAuthorizeEndpointURL;
    std::string m_masheryCorvaneUtilsBaseURL;
    std::string m_geoServiceEndPointURL;
    std::string m_supportEndpointURL;
    std::string m_supportPostTicketURL;
    std::string m_masheryCorvanePartnerBaseURLV2;
    std::string m_masheryCorvanePartnerBaseURLV1;
    std::string m_corvanePartnerAPIKey;
    std::string m_videosServiceEndpointURL;
    std::string m_distributorsEndpointURL;
    std::string m_corvaneIPhonePartnerId;
    std::string m_corvaneIPadPartnerId;
    std::string m_corvanePartnerScheduleURL;

    // Uplynk asset information
    std::string m_assetInfoUplynkBaseURL;
    std::string m_assetInfoUplynkAssetIdTag;
    std::string m_assetInfoUplynkAssetSessionTag;
    std::string m_assetInfoUplynkEndpointURL;

    // Ad service
    uint64_t m_freeWheelNetworkId = 0;
    uint64_t m_freeWheelSectionFallbackId = 0;
    std::string m_freeWheelServerURL;
    std::string m_playerProfile;
    std::string m_freewheelSectionId;
    std::string m_freeWheelSectionIdShowNameTag;
    std::string m_freeWheelMOCRDevicePhone;
    std::string m_freeWheelMOCRDeviceTablet;
    std::string m_freeWheelMOCRPlatform;
    gfx::Size m_freewheelSponsorSize;
    std::string m_freeWheelSectionIdSchedulePhone;
    std::string m_freeWheelSectionIdScheduleTablet;
    std::string m_freeWheelSectionIdShow;
    std::string m_freeWheelSectionIdPhotoGalleryPhone;
    std::string m_freeWheelSectionIdPhotoGalleryTablet;
    std::string m_htmlWebViewBarString;

    // Content server
    std::optional<std::string> m_corvaneAPIBaseURL;
    std::string m_corvaneAPIPlacementEndPoint;
    std::string m_corvaneAPIFeedEndPointFeedIdTag;
    std::string m_corvaneAPIFeedEndPoint;
    std::string m_corvaneFAQURL;
    std::string m_privacyPolicyURL;
    std::string m_termsOfUseURL;
    std::string m_adChoicesURL;
    std::string m_channelSiteURL;
    std::string m_nielsenOptOutURL;

    // Stores on the device
    std::string m_corvaneCacheUserData;
    std::string m_corvaneCacheDirectory;
    double m_corvaneCacheTTL = 0;
    std::string m_corvaneVideoOnDemandData;
    std::string m_qmPushNotificationsData;

    // Instagram service
    std::string m_instagramServicePostBaseURL;
    std::string m_instagramServicePostEndpointURLTag;
    std::string m_instagramServicePostEndpointURL;
    std::string m_instagramServiceMediaEndpointURLTag;
    std::string m_instagramServiceMediaEndpointURL;
    std::string m_instagramServicePostPrefixURL;

    // Audience measurement
    std::optional<std::string> m_nielsenAppId;
    std::optional<std::string> m_nielsenAppName;
    std::string m_nielsenAppVersion;
    std::optional<std::string> m_nielsenSfCode;
    std::optional<std::string> m_comScoreCustomerC2;
    std::optional<std::string> m_comScorePublisherSecretKey;
    std::optional<std::string> m_comScoreSTValue;
    std::optional<std::string> m_comScorePUValue;
};
