/*
 * Turns a Set-Cookie field into a cookie, decides which request URLs that cookie goes with, and
 * carries it to and from JSON. Parsing starts from what the request URL gives (its host and the
 * directory of its path) and lets the attributes override that, handing an expiry date to the date
 * parser below. Matching then works on the stored domain, path and flags alone. Hosts are compared
 * as plain strings, so parsing lowers both the host and the domain attribute, and matching lowers
 * the request's host.
 */
#include "platform/net/Cookie.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <charconv>
#include <ctime>

namespace net {

namespace {

std::string lowered(std::string_view text)
{
    std::string result(text);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a byte above 127 would be as a signed char.
    std::transform(result.begin(), result.end(), result.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool isIpAddress(const std::string& host)
{
    // 16 bytes hold either result: inet_pton writes 4 for IPv4 and 16 for IPv6.
    unsigned char buffer[16];
    return inet_pton(AF_INET, host.c_str(), buffer) == 1 || inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

bool domainMatches(const std::string& host, const std::string& domain)
{
    if (host == domain)
        return true;
    return !isIpAddress(host) && host.size() > domain.size() && host.ends_with(domain)
        && host[host.size() - domain.size() - 1] == '.';
}

bool pathMatches(const std::string& requestPath, const std::string& cookiePath)
{
    if (requestPath == cookiePath)
        return true;
    if (!requestPath.starts_with(cookiePath))
        return false;
    // The request path is longer than the cookie's here, as it starts with it and is not equal, so
    // the index is in range. "/docs" covers "/docs/a" but not "/docsearch"; "/docs/" already ends
    // at a boundary.
    return cookiePath.ends_with('/') || requestPath[cookiePath.size()] == '/';
}

std::string requestPathOf(const fnd::URL& url)
{
    const auto& path = url.percentEncodedPath();
    return path.empty() ? std::string("/") : path;
}

std::string defaultPath(const fnd::URL& url)
{
    auto path = url.percentEncodedPath();
    if (path.empty() || path.front() != '/')
        return "/";
    auto lastSlash = path.rfind('/');
    // Keeps the path up to its last slash, without it: "/a/b" gives "/a", and "/a" gives "/"
    // rather than an empty path.
    return lastSlash == 0 ? std::string("/") : path.substr(0, lastSlash);
}

} // namespace

// Expiry plays no part here: a cookie past its time still matches. The domain is compared as
// stored, so it must already be lower case.
bool Cookie::matches(const fnd::URL& url) const
{
    auto host = url.host();
    if (!host)
        return false;
    auto requestHost = lowered(*host);
    if (hostOnly ? requestHost != domain : !domainMatches(requestHost, domain))
        return false;
    // A URL without a scheme counts as not https, so a secure cookie is withheld from it.
    if (secure && lowered(url.scheme().value_or("")) != "https")
        return false;
    return pathMatches(requestPathOf(url), path);
}

std::optional<Cookie> Cookie::fromSetCookie(std::string_view field, const fnd::URL& url, fnd::WallTime now)
{
    auto host = url.host();
    if (!host || host->empty())
        return std::nullopt;
    std::string requestHost = lowered(*host);

    auto semicolon = field.find(';');
    auto pair = field.substr(0, semicolon);
    auto equals = pair.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    Cookie cookie;
    cookie.name = std::string(trimmed(pair.substr(0, equals)));
    cookie.value = std::string(trimmed(pair.substr(equals + 1))); // the rest, "=" included
    if (cookie.name.empty())
        return std::nullopt;
    cookie.domain = requestHost;
    cookie.path = defaultPath(url);

    std::optional<fnd::WallTime> expires;
    std::optional<fnd::WallTime> maxAgeExpiry;
    // Attributes are read left to right and a later valid one replaces an earlier one of the same
    // name. Unknown names are skipped.
    std::string_view rest = semicolon == std::string_view::npos ? std::string_view() : field.substr(semicolon + 1);
    while (!rest.empty()) {
        auto end = rest.find(';');
        auto attribute = trimmed(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        auto eq = attribute.find('=');
        // Without '=' eq is npos and substr takes the whole attribute, so a bare "Secure" still
        // yields its key.
        auto key = lowered(trimmed(attribute.substr(0, eq)));
        auto value = eq == std::string_view::npos ? std::string_view() : trimmed(attribute.substr(eq + 1));
        if (key == "domain" && !value.empty()) {
            auto domain = lowered(value);
            if (domain.front() == '.')
                domain.erase(0, 1);
            // A value of just "." is ignored and the host stays as the domain. Going on is fine
            // because rest has already moved past this attribute.
            if (domain.empty())
                continue;
            if (!domainMatches(requestHost, domain))
                return std::nullopt; // a server may only set cookies for its own domain
            if (domain.find('.') == std::string::npos && domain != requestHost)
                return std::nullopt; // never for a whole top-level domain
            cookie.domain = domain;
            cookie.hostOnly = false; // subdomains of the domain get it too
        } else if (key == "path") {
            if (!value.empty() && value.front() == '/')
                cookie.path = std::string(value);
        } else if (key == "expires") {
            if (auto date = parseCookieDate(value))
                expires = date;
        } else if (key == "max-age") {
            long long seconds = 0;
            auto [ptr, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
            // The whole value must be a number that fits: "60s" or an overflowing one leaves the
            // expiry as it was.
            if (error == std::errc() && ptr == value.data() + value.size() && !value.empty()) {
                // Zero or less gives the clock's epoch, a time already past. The cap of 100 years
                // bounds what is added to now.
                maxAgeExpiry = seconds <= 0 ? fnd::WallTime {} : now + std::chrono::seconds(std::min(seconds, 100LL * 365 * 86400));
            }
        } else if (key == "secure") {
            cookie.secure = true;
        } else if (key == "httponly") {
            cookie.httpOnly = true;
        }
    }
    // Max-Age wins over Expires whichever came first; with neither, the cookie has no expiry.
    cookie.expires = maxAgeExpiry ? maxAgeExpiry : expires;
    return cookie;
}

nlohmann::json Cookie::toJson() const
{
    nlohmann::json json {
        { "name", name },
        { "value", value },
        { "domain", domain },
        { "path", path },
        { "secure", secure },
        { "httpOnly", httpOnly },
        { "hostOnly", hostOnly },
    };
    // Stored as whole seconds since the epoch, the unit fromJson reads back; the key is left out
    // when there is no expiry.
    if (expires)
        json["expires"] = std::chrono::duration_cast<std::chrono::seconds>(expires->time_since_epoch()).count();
    return json;
}

std::optional<Cookie> Cookie::fromJson(const nlohmann::json& json)
{
    auto text = [&](const char* key) -> std::optional<std::string> {
        auto it = json.find(key);
        return it != json.end() && it->is_string() ? std::optional(it->get<std::string>()) : std::nullopt;
    };
    // A flag that is missing or not a boolean reads as false.
    auto flag = [&](const char* key) {
        auto it = json.find(key);
        return it != json.end() && it->is_boolean() && it->get<bool>();
    };
    if (!json.is_object())
        return std::nullopt;
    auto name = text("name");
    auto value = text("value");
    auto domain = text("domain");
    auto path = text("path");
    // Value and path may be empty strings, but name and domain may not.
    if (!name || !value || !domain || !path || name->empty() || domain->empty())
        return std::nullopt;
    Cookie cookie;
    cookie.name = *name;
    cookie.value = *value;
    cookie.domain = *domain;
    cookie.path = *path;
    cookie.secure = flag("secure");
    cookie.httpOnly = flag("httpOnly");
    cookie.hostOnly = flag("hostOnly");
    if (auto it = json.find("expires"); it != json.end() && it->is_number_integer())
        cookie.expires = fnd::WallTime(std::chrono::seconds(it->get<int64_t>()));
    return cookie;
}

std::optional<fnd::WallTime> parseCookieDate(std::string_view text)
{
    // RFC 6265 section 5.1.1: tokens separated by delimiters; the first time, day of month, month
    // and year found make the date.
    auto isDelimiter = [](unsigned char c) {
        // ':' (0x3A) is left out so that a time stays one token, while '-' is a delimiter, so
        // "06-Nov-94" splits into three.
        return c == 0x09 || (c >= 0x20 && c <= 0x2F) || (c >= 0x3B && c <= 0x40) || (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
    };
    std::optional<int> hour, minute, second, day, month, year;
    static const char* kMonths[] = { "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec" };
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isDelimiter(static_cast<unsigned char>(text[i])))
            ++i;
        size_t start = i;
        while (i < text.size() && !isDelimiter(static_cast<unsigned char>(text[i])))
            ++i;
        auto token = text.substr(start, i - start);
        // Happens only when delimiters end the text; the loop then stops.
        if (token.empty())
            continue;
        // Reads the digits a token starts with and ignores what follows them. It writes out only
        // on success, and at most four digits are asked for, so the number fits an int.
        auto leadingDigits = [&](std::string_view t, size_t minimum, size_t maximum, int& out) {
            size_t n = 0;
            while (n < t.size() && std::isdigit(static_cast<unsigned char>(t[n])))
                ++n;
            if (n < minimum || n > maximum)
                return false;
            std::from_chars(t.data(), t.data() + n, out);
            return true;
        };
        if (!hour) {
            int h, m, s;
            auto firstColon = token.find(':');
            auto secondColon = firstColon == std::string_view::npos ? std::string_view::npos : token.find(':', firstColon + 1);
            if (secondColon != std::string_view::npos && leadingDigits(token.substr(0, firstColon), 1, 2, h)
                && leadingDigits(token.substr(firstColon + 1, secondColon - firstColon - 1), 1, 2, m)
                && leadingDigits(token.substr(secondColon + 1), 1, 2, s)) {
                hour = h, minute = m, second = s;
                continue;
            }
        }
        int number;
        // The order of the tests decides what a number means: in "06-Nov-94" the first two-digit
        // token becomes the day, and 94 reaches the year test because the day is taken.
        if (!day && leadingDigits(token, 1, 2, number) && token.size() <= 2) {
            day = number;
            continue;
        }
        if (!month && token.size() >= 3) {
            auto prefix = lowered(token.substr(0, 3));
            auto found = std::find_if(std::begin(kMonths), std::end(kMonths), [&](const char* m) { return prefix == m; });
            if (found != std::end(kMonths)) {
                month = static_cast<int>(found - std::begin(kMonths)) + 1;
                continue;
            }
        }
        if (!year && leadingDigits(token, 2, 4, number)) {
            year = number;
            continue;
        }
    }
    // Minute and second are set together with hour, so testing hour covers all three.
    if (!hour || !day || !month || !year)
        return std::nullopt;
    int y = *year;
    // Two-digit years are placed in 1970 to 2069: 94 becomes 1994 and 25 becomes 2025.
    if (y >= 70 && y <= 99)
        y += 1900;
    else if (y >= 0 && y <= 69)
        y += 2000;
    if (*day < 1 || *day > 31 || y < 1601 || *hour > 23 || *minute > 59 || *second > 59)
        return std::nullopt;
    std::tm tm {};
    // tm counts years from 1900 and months from 0, so November 1994 is stored as 94 and 10.
    tm.tm_year = y - 1900;
    tm.tm_mon = *month - 1;
    tm.tm_mday = *day;
    tm.tm_hour = *hour;
    tm.tm_min = *minute;
    tm.tm_sec = *second;
    // timegm reads the fields as UTC, whatever the machine's time zone; a zone name in the text is
    // not looked at.
    time_t seconds = timegm(&tm);
    return fnd::WallTime(std::chrono::seconds(seconds));
}

} // namespace net
