/*
 * Keeps the request settings of a news list and turns them into an HTTP request. The constructor
 * stores "settings", prepareRequestForSeason may rewrite the URL inside them, and gleamwortRequest
 * reads whatever they hold at that moment, so the narrowing has to come first.
 */
#include "content/QMGleamwort.h"

#include "content/QMParser.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/URL.h"

#include <typeinfo>

QMGleamwort::QMGleamwort(const nlohmann::json& dictionary)
    : QMContent(dictionary)
{
    if (!dictionary.is_object())
        return;
    const auto& settings = QMParser::valueForKey(dictionary, "settings");
    if (settings.is_object())
        m_settings = settings;
}

QMContentType QMGleamwort::contentType() const
{
    return typeid(*this) == typeid(QMGleamwort) ? QMContentType::Gleamwort : QMContentType::Other;
}

void QMGleamwort::prepareRequestForSeason(int64_t season, int64_t episode)
{
    if (season < 1 || episode < 1 || !m_settings)
        return;
    const auto& url = QMParser::valueForKey(*m_settings, "url");
    if (!url.is_string())
        return;
    const auto& text = url.get_ref<const std::string&>();
    // After a "?" separator the season has no "&" before it, so "&episode=" is what stops a second
    // call.
    if (text.find("&episode=") != std::string::npos || text.find("&season=") != std::string::npos)
        return;
    // The parameters join an existing query; a URL without one starts it, or the server would read
    // them as part of the path.
    const char* separator = text.find('?') == std::string::npos ? "?" : "&";
    // text points into m_settings, so the new URL is built in a copy and moved in last. Season 2,
    // episode 5 turn "news?x=1" into "news?x=1&season=2&episode=5" and "news" into
    // "news?season=2&episode=5".
    auto settings = *m_settings;
    settings["url"] = text + fnd::format("%sseason=%ld&episode=%ld", separator, season, episode);
    m_settings = std::move(settings);
}

std::optional<net::HttpRequest> QMGleamwort::gleamwortRequest() const
{
    if (!m_settings)
        return std::nullopt;
    const auto& url = QMParser::valueForKey(*m_settings, "url");
    if (!url.is_string() || !fnd::URL::parse(url.get_ref<const std::string&>()))
        return std::nullopt;
    net::HttpRequest request;
    request.method = "GET";
    request.url = url.get_ref<const std::string&>();
    const auto& headerKey = QMParser::valueForKey(*m_settings, "header_key");
    const auto& headerValue = QMParser::valueForKey(*m_settings, "header_value");
    // An empty header name is left out, while an empty value is still set.
    if (headerKey.is_string() && !headerKey.get_ref<const std::string&>().empty() && headerValue.is_string())
        request.headers.set(headerKey.get_ref<const std::string&>(), headerValue.get_ref<const std::string&>());
    return request;
}
