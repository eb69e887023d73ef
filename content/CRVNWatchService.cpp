#include "content/CRVNWatchService.h"

#include "platform/net/CookieStore.h"

#include <vector>

CRVNWatchService& CRVNWatchService::sharedService()
{
    static CRVNWatchService* service = [] {
        auto* created = new CRVNWatchService(); // lives for the process, never destroyed
        created->initPrivate();
        return created;
    }();
    return *service;
}

void CRVNWatchService::initPrivate()
{
    loadGeoLocationCookie();
}

std::optional<nlohmann::json> CRVNWatchService::geolocationUserValue(std::string_view key) const
{
    if (!m_geolocationInfo || !m_geolocationInfo->is_object())
        return std::nullopt;
    auto user = m_geolocationInfo->find("user");
    if (user == m_geolocationInfo->end() || !user->is_object())
        return std::nullopt;
    auto value = user->find(key);
    if (value == user->end() || value->is_null())
        return std::nullopt;
    return *value;
}

void CRVNWatchService::loadGeoLocationCookie()
{
    for (auto& cookie : net::CookieStore::shared().cookies()) {
        if (cookie.name == kGeoLocationCookieName) {
            m_geoLocationCookie = std::move(cookie);
            return;
        }
    }
}

void CRVNWatchService::saveGeoLocationCookie() const
{
    if (m_geoLocationCookie)
        net::CookieStore::shared().setCookie(*m_geoLocationCookie);
}

std::optional<std::string> CRVNWatchService::ZOLTForGeoLocationCookie() const
{
    if (!m_geoLocationCookie)
        return std::nullopt;
    auto header = net::CookieStore::requestHeaderFields({ *m_geoLocationCookie }).value("Cookie");
    if (!header)
        return std::nullopt;
    std::vector<std::string_view> parts;
    std::string_view rest = *header;
    while (true) {
        auto equals = rest.find('=');
        parts.push_back(rest.substr(0, equals));
        if (equals == std::string_view::npos)
            break;
        rest.remove_prefix(equals + 1);
    }
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        if (parts[i] == kGeoLocationCookieName)
            return std::string(parts[i + 1]);
    }
    return std::nullopt;
}
