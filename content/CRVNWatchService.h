// The process-wide client of the video platform's services: the geolocation check with the viewer's
// identity cookie "ZOLT", the entitlement requests (play manifest and authorize), video, live
// channel and asset information, and the TV-provider list.
//
// Every request takes its start time just before it is sent and reports itself to telemetry
// (QMTRequestReport): an API event for every completed request, an error event for every failure
// and for every reply in the wrong form, and a download-speed sample for the requests that sample.
// Request paths resolve against their manager's base URL (a "/" is appended to a base URL with a
// path); with the environment's "sslPinning" on, the managers that pin trust only the certificates
// the application carries (CRVNServiceSecurityPolicy).
//
// Callbacks run on the main queue. Each request calls exactly one of its callbacks, once: the
// geolocation check its success or failure callback (a missing failure callback is skipped), the
// start-up check its completion, the other requests their success or failure callback (a missing
// argument and a reply without what the request asks for fail with kWatchServiceErrorDomain).
// Every value placed into a request path or query is percent-encoded.
//
// Main thread only.
#pragma once

#include "platform/foundation/Error.h"
#include "platform/foundation/Promise.h"
#include "platform/net/Cookie.h"
#include "platform/net/HttpSession.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class CRVNDistributorsModel;

class CRVNWatchService {
public:
    // Keys of the geolocation dictionary (CRVNGeolocationInfo): the interactive check's answer.
    static constexpr std::string_view kGeoUserIdKey = "geouserid";
    static constexpr std::string_view kGeoZipCodeKey = "geozipcode";
    static constexpr std::string_view kGeoResponseHeaderKey = "georesponseheader";
    static constexpr std::string_view kGeoUserAllowedKey = "geouserallowed";
    static constexpr std::string_view kGeoUserCityKey = "geousercity";
    static constexpr std::string_view kGeoUserCountryKey = "geousercountry";
    static constexpr std::string_view kGeoUserIpAddressKey = "geouseripaddress";
    static constexpr std::string_view kGeoUserProxyKey = "geouserproxy";
    static constexpr std::string_view kGeoUserStateKey = "geouserstate";
    static constexpr std::string_view kGeoUserAgentKey = "geouseragent";
    static constexpr std::string_view kGeoUserXffKey = "geouserxff";
    static constexpr std::string_view kGeoUserTimeKey = "geousertime";
    // A refusal: its error domain, and the keys of its user info (the viewer's message and the
    // refused reply's geolocation dictionary).
    static constexpr std::string_view kGeoLocationErrorDomain = "GeoLocationErrorDomain";
    static constexpr std::string_view kGeoInfoOnErrorKey = "geoInfoOnErrorKey";
    static constexpr std::string_view kErrorMessageKey = "message";
    // A geolocation reply that cannot be read (code 1).
    static constexpr std::string_view kGeoLocationUnableToParseErrorDomain = "GeoLocationUnableToParseError";
    // The entitlement service's refusals (code 0, the viewer's text under "message").
    static constexpr std::string_view kEntitlementErrorDomain = "EntitlementErrorDomain";
    // Requests that cannot be sent, and replies that do not hold what the request asks for.
    static constexpr std::string_view kWatchServiceErrorDomain = "CRVNWatchServiceErrorDomain";
    enum WatchServiceErrorCode : long {
        kWatchServiceMissingArgument = 1,
        kWatchServiceUnreadableReply = 2,
    };
    // The identity cookie's name.
    static constexpr std::string_view kGeoLocationCookieName = "ZOLT";
    // The entitlement service's codes of a viewer outside the country.
    static constexpr int64_t kEntitlementOutOfCountryCodes[] = { 1028, 1002 };

    // Keys of the video-information dictionary (CRVNVideoInfo).
    static constexpr std::string_view kVideoIdKey = "videoId";
    static constexpr std::string_view kVideoTitleKey = "videoTitle";
    static constexpr std::string_view kVideoURLKey = "videoURL";
    static constexpr std::string_view kVideoTypeKey = "videoType";
    static constexpr std::string_view kVideoRatingKey = "videoRating";
    static constexpr std::string_view kFreewheelIdKey = "freewheelId";
    static constexpr std::string_view kCShowFreeWheelIdKey = "cshowFreeWheelId";
    static constexpr std::string_view kVideoDurationKey = "videoDuration";
    static constexpr std::string_view kCShowKey = "cshow";
    static constexpr std::string_view kVideoDayPartKey = "videoDayPart";
    static constexpr std::string_view kShowTrackCodeGenreKey = "showTrackCodeGenre";
    static constexpr std::string_view kComscoreCShowKey = "comscoreCShow";
    static constexpr std::string_view kComscoreCGenreKey = "comscorecgenre";
    static constexpr std::string_view kVideoShowTitleKey = "videoShowTitle";
    static constexpr std::string_view kVideoShowIdKey = "videoShowId";
    static constexpr std::string_view kVideoShowSeasonTypeKey = "videoShowSeasonType";
    static constexpr std::string_view kShowPrefixKey = "showPrefix";
    static constexpr std::string_view kShowLangKey = "showLang";
    static constexpr std::string_view kCVideoKey = "cvideo";
    static constexpr std::string_view kVideoTrackCodeCVideoKey = "videoTrackCodeCVideo";
    static constexpr std::string_view kVideoAirDateKey = "videoAirDate";
    static constexpr std::string_view kVideoAvailDateKey = "videoAvailDate";
    static constexpr std::string_view kVideoExpirationDateKey = "videoExpirationDate";
    static constexpr std::string_view kVideoShowSeasonKey = "videoShowSeason";
    static constexpr std::string_view kVideoShowEpisodeKey = "videoShowEpisode";
    static constexpr std::string_view kVideoShowEpisodeNameKey = "videoShowEpisodeName";
    static constexpr std::string_view kVideoAccessLevelKey = "videoAccessLevel";
    static constexpr std::string_view kCrossIdKey = "crossId";
    static constexpr std::string_view kCCURLKey = "ccurl";
    // Keys of the live channel dictionary (CRVNChannelInfo).
    static constexpr std::string_view kChannelAccessLevelKey = "accessLevel";
    static constexpr std::string_view kChannelAssetIdKey = "assetId";
    static constexpr std::string_view kChannelAssetUrlKey = "assetUrl";
    static constexpr std::string_view kChannelAssetRatingKey = "assetRating";
    // Keys of the asset-information dictionary (CRVNAssetInfo).
    static constexpr std::string_view kAssetIsAdKey = "isAd";
    static constexpr std::string_view kAssetIdKey = "assetId";
    static constexpr std::string_view kAssetDescriptionKey = "assetDescription";
    // A video-information reply without a video (code -2).
    static constexpr std::string_view kWatchAPIVideoErrorDomain = "WatchAPIVideoErrorDomain";

    using FailureCallback = std::function<void(const fnd::Error&)>;
    using DictionarySuccess = std::function<void(const nlohmann::json&)>;
    // The asset-information failure: the request's error, or nothing for a reply that carries one.
    using OptionalErrorFailure = std::function<void(const std::optional<fnd::Error>&)>;
    using GeolocationSuccess = std::function<void(const nlohmann::json& geolocationInfo)>;
    using GeolocationCompletion = std::function<void(const std::optional<nlohmann::json>& reply)>;
    using StringSuccess = std::function<void(const std::string&)>;

    // Created on first use (initPrivate, which loads the identity cookie); lives for the process.
    static CRVNWatchService& sharedService();

    CRVNWatchService(const CRVNWatchService&) = delete;
    CRVNWatchService& operator=(const CRVNWatchService&) = delete;

    // Creates the four long-lived request managers from the configuration's base URLs: channel,
    // asset information (never pinned), video information and partners. Runs when a manager is
    // first needed, so that creating the client reads neither configuration nor environment (the
    // telemetry events read the client's geolocation state from the first launch steps on); calling
    // it again makes new managers.
    void setupRequestManagers();
    const std::shared_ptr<net::HttpSession>& channelRequestManager()
    {
        setupRequestManagersIfNeeded();
        return m_channelRequestManager;
    }
    void setChannelRequestManager(std::shared_ptr<net::HttpSession> manager)
    {
        setupRequestManagersIfNeeded();
        m_channelRequestManager = std::move(manager);
    }
    const std::shared_ptr<net::HttpSession>& assetInfoRequestManager()
    {
        setupRequestManagersIfNeeded();
        return m_assetInfoRequestManager;
    }
    void setAssetInfoRequestManager(std::shared_ptr<net::HttpSession> manager)
    {
        setupRequestManagersIfNeeded();
        m_assetInfoRequestManager = std::move(manager);
    }
    const std::shared_ptr<net::HttpSession>& videoInfoRequestManager()
    {
        setupRequestManagersIfNeeded();
        return m_videoInfoRequestManager;
    }
    void setVideoInfoRequestManager(std::shared_ptr<net::HttpSession> manager)
    {
        setupRequestManagersIfNeeded();
        m_videoInfoRequestManager = std::move(manager);
    }
    const std::shared_ptr<net::HttpSession>& partnersRequestManager()
    {
        setupRequestManagersIfNeeded();
        return m_partnersRequestManager;
    }
    void setPartnersRequestManager(std::shared_ptr<net::HttpSession> manager)
    {
        setupRequestManagersIfNeeded();
        m_partnersRequestManager = std::move(manager);
    }

    // MARK: Geolocation

    // The interactive check: POSTs brand, device, partner key and type "gt" to the utilities
    // service, sending the saved identity cookie. An allowed viewer gets the twelve-entry geolocation
    // dictionary; a refused one a kGeoLocationErrorDomain error (code: the reply's user.error.code)
    // holding the catalogue's out-of-country text and the dictionary; a reply missing one of the
    // twelve values a kGeoLocationUnableToParseErrorDomain error; a failed request the received
    // error with the request URL and reply text added under "NewRelicErrorCustomMessage".
    void requestGeoLocationAuthorizationOnSuccess(GeolocationSuccess onSuccess, FailureCallback onFailure = {});
    // The start-up check: the same request; the completion gets the raw reply (refusals included),
    // or nothing when the request fails.
    void requestGeoLocationAuthorizationOnCompletion(GeolocationCompletion completion);

    // The last geolocation reply as the JSON reader delivered it (also a refused or unreadable
    // one); nothing before the first. A failed request leaves it.
    const std::optional<nlohmann::json>& geolocationInfo() const { return m_geolocationInfo; }
    void setGeolocationInfo(std::optional<nlohmann::json> reply) { m_geolocationInfo = std::move(reply); }
    // A value of the last reply's "user" object; nothing when there is no reply, no such object or
    // no such key (a JSON null counts as none).
    std::optional<nlohmann::json> geolocationUserValue(std::string_view key) const;

    // The saved identity cookie; replaced by every reply that sets one, never cleared.
    const std::optional<net::Cookie>& geoLocationCookie() const { return m_geoLocationCookie; }
    void setGeoLocationCookie(std::optional<net::Cookie> cookie) { m_geoLocationCookie = std::move(cookie); }
    const std::optional<net::Cookie>& geoLocationCookieForDevice() const { return m_geoLocationCookie; }

    // Takes the first "ZOLT" cookie of the shared cookie store; unchanged when there is none.
    void loadGeoLocationCookie();
    // Puts the saved cookie, when there is one, into the shared cookie store.
    void saveGeoLocationCookie() const;

    // The viewer's user id: the saved cookie's whole value (a value may itself hold "="); nothing
    // without a cookie.
    std::optional<std::string> ZOLTForGeoLocationCookie() const;

    // MARK: Entitlement

    // The live stream's play manifest: success gets the play URL. Zip code, user id and bit rate are
    // required; a missing token is sent as "".
    void requestEntitlementPlaymanifestAPIAuthorizationForLiveWithToken(const std::optional<std::string>& token,
        const std::optional<std::string>& zipcode, const std::optional<std::string>& userId,
        const std::optional<std::string>& prefBitRate, StringSuccess onSuccess, FailureCallback onFailure = {});
    // The play manifest of an on-demand video (the application authorizes on-demand videos instead).
    void requestEntitlementPlaymanifestAPIAuthorizationForVideoId(const std::optional<std::string>& videoId,
        const std::optional<std::string>& videoType, const std::optional<std::string>& token,
        const std::optional<std::string>& zipcode, const std::optional<std::string>& userId,
        const std::optional<std::string>& prefBitRate, StringSuccess onSuccess, FailureCallback onFailure = {});
    // Authorizes an on-demand video: success gets the playback session key. Everything but the token
    // is required.
    void requestEntitlementAuthorizeAPIAuthorizationForVideoId(const std::optional<std::string>& videoId,
        const std::optional<std::string>& videoType, const std::optional<std::string>& token,
        const std::optional<std::string>& zipcode, const std::optional<std::string>& userId,
        const std::optional<std::string>& prefBitRate, StringSuccess onSuccess, FailureCallback onFailure = {});

    // The entitlement form: brand, device, video_type, token_type, token, adobe_requestor_id,
    // prefBitrate, ak, zipcode, user_id, and video_id when there is a video id.
    nlohmann::json createPostParamsDictionaryForVideoId(const std::optional<std::string>& videoId,
        const std::string& videoType, const std::string& token, const std::string& zipcode,
        const std::string& userId, const std::string& prefBitRate) const;
    // Reads the error list at "errors"."errors" of the object: when it holds entries with both a
    // "code" and a "message", calls the callback with a kEntitlementErrorDomain error (code 0) whose
    // "message" is the catalogue's out-of-country text when a code is 1028 or 1002, else the
    // messages joined by " | ", and answers true. Answers false when there is no such entry.
    bool didErrorOccurForEntitlementAPIResponse(const nlohmann::json& response, const std::optional<std::string>& videoId,
        const FailureCallback& onFailure) const;

    // MARK: Video, live channel and asset information

    // The video's information flattened into CRVNVideoInfo (a key only where the reply has its
    // value). A reply whose "videos"."@count" is 0 or missing fails with kWatchAPIVideoErrorDomain
    // code -2; a missing video id and a reply without a readable video fail with
    // kWatchServiceErrorDomain.
    void requestVideoInfoForVideoId(const std::optional<std::string>& videoId, DictionarySuccess onSuccess,
        FailureCallback onFailure = {});
    // The live channel's asset id, URL, rating and access level (CRVNChannelInfo); a reply without
    // all four fails with kWatchServiceErrorDomain.
    void requestChannelOnSuccess(DictionarySuccess onSuccess, FailureCallback onFailure);
    // Whether the live stream's asset is an ad, its id and description (CRVNAssetInfo); a reply
    // with an "error" other than 0 fails with nothing.
    void requestAssetInfoForAssetId(const std::string& assetId, const std::string& uplynkSessionId,
        DictionarySuccess onSuccess, OptionalErrorFailure onFailure);
    // The stream URL ("$") of the first "uplynk" element of an asset list, or of a single asset.
    static std::optional<std::string> selectVideoURLFromAsset(const nlohmann::json& asset);
    // The partner service's video list, as it comes (the application does not send it).
    void requestVideosInfoOnSuccess(DictionarySuccess onSuccess, FailureCallback onFailure);

    // MARK: Provider list

    // The TV-provider list (with the geolocation reply's "user"."isp" when it is text), parsed by
    // CRVNDistributorsParser: nothing for a reply whose root is not "distributors"; rejected with
    // the request's error.
    fnd::Promise<std::shared_ptr<CRVNDistributorsModel>> requestDistributorsInformation();

private:
    CRVNWatchService() = default;
    void initPrivate();
    void setupRequestManagersIfNeeded()
    {
        if (!m_requestManagersSetUp)
            setupRequestManagers();
    }

    // A request manager for the base URL with the form request encoder and the JSON reply decoder,
    // pinned when `pinned` and the environment asks for pinning.
    static std::shared_ptr<net::HttpSession> makeRequestManager(std::string_view baseURL, bool pinned);
    // A request manager of a request made when it is sent: pinned, and asking for JSON.
    static std::shared_ptr<net::HttpSession> acceptingJsonRequestManager(std::string_view baseURL);
    // Sends the geolocation request; `handle` gets the reply.
    void sendGeoLocationRequest(std::function<void(const net::HttpReply&)> handle) const;
    // The twelve-entry dictionary of a geolocation reply; nothing when a value is missing.
    static std::optional<nlohmann::json> geolocationDictionary(const nlohmann::json& reply, const net::HttpReply& exchange);
    // Takes the first "ZOLT" cookie the response sets and saves it.
    void takeGeoLocationCookie(const net::HttpReply& exchange);
    // The shared part of the two play-manifest requests.
    void requestEntitlementPlaymanifest(const std::optional<std::string>& videoId, const std::string& videoType,
        const std::optional<std::string>& token, const std::string& zipcode, const std::string& userId,
        const std::string& prefBitRate, StringSuccess onSuccess, FailureCallback onFailure);

    std::optional<nlohmann::json> m_geolocationInfo;
    std::optional<net::Cookie> m_geoLocationCookie;
    std::shared_ptr<net::HttpSession> m_channelRequestManager;
    std::shared_ptr<net::HttpSession> m_assetInfoRequestManager;
    std::shared_ptr<net::HttpSession> m_videoInfoRequestManager;
    std::shared_ptr<net::HttpSession> m_partnersRequestManager;
    bool m_requestManagersSetUp = false;
};
