// The cookie jar: cookies that replies set ("Set-Cookie", stored for the reply's URL), handed back
// as a "Cookie" header for the URLs they match. The shared store keeps its cookies in the data
// directory (Cookies/cookies.json), written whole to a temporary file and renamed after every
// change, so that cookies survive launches and a crash never leaves half a file. Session cookies
// are kept across launches too: the application's identity cookie must survive a restart whatever
// expiry the server gave it. Expired cookies are dropped. Thread-safe.
#pragma once

#include "platform/foundation/URL.h"
#include "platform/net/Cookie.h"
#include "platform/net/HttpHeaders.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace net {

class CookieStore {
public:
    // The process-wide store in <data directory>/Cookies/cookies.json, loaded on first use.
    static CookieStore& shared();

    // A store kept in the file (loaded now), or in memory only without one.
    explicit CookieStore(std::optional<std::filesystem::path> file = std::nullopt);

    // Stores every cookie the "Set-Cookie" fields of a response from the URL set.
    void setCookiesFromHeaders(const HttpHeaders& headers, const fnd::URL& url);
    // Adds or replaces (same name, domain and path) a cookie; an expired one deletes its match.
    void setCookie(Cookie cookie);
    void deleteCookie(const Cookie& cookie);
    void removeAllCookies();

    // Every stored cookie that has not expired, oldest first.
    std::vector<Cookie> cookies() const;
    // The cookies that go with a request for the URL, longer paths first.
    std::vector<Cookie> cookiesForURL(const fnd::URL& url) const;
    // "name=value; name2=value2" for the URL's cookies; nothing when there are none.
    std::optional<std::string> cookieHeaderForURL(const fnd::URL& url) const;
    // The header fields for exactly these cookies: {"Cookie": "a=1; b=2"}, empty for none.
    static HttpHeaders requestHeaderFields(const std::vector<Cookie>& cookies);

    const std::optional<std::filesystem::path>& file() const { return m_file; }

private:
    void load();
    void saveLocked() const;
    void setCookieLocked(Cookie cookie, fnd::WallTime now);

    std::optional<std::filesystem::path> m_file;
    mutable std::mutex m_mutex;
    std::vector<Cookie> m_cookies;
};

} // namespace net
