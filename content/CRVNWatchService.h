// The process-wide client of the video platform's services. This part holds what the rest of the
// application reads from it: the last geolocation reply, the viewer's identity cookie "ZOLT" that
// the geolocation service sets (kept in the shared cookie store across launches) and the user id it
// carries, and the keys of the geolocation dictionary that callers look values up with.
//
// Main thread only.
#pragma once

#include "platform/net/Cookie.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

class CRVNWatchService {
public:
    // Keys of the geolocation dictionary (the interactive geolocation check's answer).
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
    // A refusal's error domain, and the key of the refused reply's dictionary in its user info.
    static constexpr std::string_view kGeoLocationErrorDomain = "GeoLocationErrorDomain";
    static constexpr std::string_view kGeoInfoOnErrorKey = "geoInfoOnErrorKey";
    // The identity cookie's name.
    static constexpr std::string_view kGeoLocationCookieName = "ZOLT";

    // Created on first use, loading the identity cookie an earlier launch left; lives for the process.
    static CRVNWatchService& sharedService();

    CRVNWatchService(const CRVNWatchService&) = delete;
    CRVNWatchService& operator=(const CRVNWatchService&) = delete;

    // The last geolocation reply as the JSON reader delivered it; nothing before the first one.
    const std::optional<nlohmann::json>& geolocationInfo() const { return m_geolocationInfo; }
    void setGeolocationInfo(std::optional<nlohmann::json> reply) { m_geolocationInfo = std::move(reply); }
    // A value of the last reply's "user" object; nothing when there is no reply, no such object or
    // no such key (a JSON null counts as none).
    std::optional<nlohmann::json> geolocationUserValue(std::string_view key) const;

    // The saved identity cookie.
    const std::optional<net::Cookie>& geoLocationCookie() const { return m_geoLocationCookie; }
    void setGeoLocationCookie(std::optional<net::Cookie> cookie) { m_geoLocationCookie = std::move(cookie); }
    const std::optional<net::Cookie>& geoLocationCookieForDevice() const { return m_geoLocationCookie; }

    // Takes the first "ZOLT" cookie of the shared cookie store; unchanged when there is none.
    void loadGeoLocationCookie();
    // Puts the saved cookie, when there is one, into the shared cookie store.
    void saveGeoLocationCookie() const;

    // The viewer's user id: the saved cookie's value up to its first "=" (the "Cookie" header of that
    // one cookie, split at every "=", the part after "ZOLT"); nothing without a cookie.
    std::optional<std::string> ZOLTForGeoLocationCookie() const;

private:
    CRVNWatchService() = default;
    void initPrivate();

    std::optional<nlohmann::json> m_geolocationInfo;
    std::optional<net::Cookie> m_geoLocationCookie;
};
