/*
 * Holds the cookies in one vector guarded by a mutex and mirrors that vector to a JSON file. Reply
 * fields pass through Cookie::fromSetCookie into setCookieLocked, and the file is rewritten before
 * the lock is released, so saves follow the order of the changes. Reading starts from the copy
 * that cookies() makes; cookiesForURL filters and sorts it and cookieHeaderForURL joins it into
 * one value. Methods ending in Locked need the caller to hold m_mutex, which is not recursive, so
 * they must not call the public methods that lock it.
 */
#include "platform/net/CookieStore.h"

#include "platform/foundation/DataDirectory.h"
#include "platform/foundation/FileContents.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace net {

CookieStore& CookieStore::shared()
{
    // Allocated once and never deleted, so code that runs during static destruction can still use
    // the store.
    static auto* store = new CookieStore(fnd::applicationDataDirectory() / "Cookies" / "cookies.json");
    return *store;
}

CookieStore::CookieStore(std::optional<std::filesystem::path> file)
    : m_file(std::move(file))
{
    // No lock is taken: nothing else can reach the store until its constructor has returned.
    load();
}

void CookieStore::load()
{
    if (!m_file)
        return;
    const auto text = fnd::contentsOfFile(*m_file);
    if (!text)
        return; // no cookies yet
    auto json = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
    // The tests run in this order because operator[] with a string key throws on an array and
    // would insert a null for a missing key. After a failure the store starts empty, and the next
    // save replaces the file.
    if (json.is_discarded() || !json.is_object() || !json.contains("cookies") || !json["cookies"].is_array()) {
        fnd::logMessage("Cookie store: ignoring unreadable " + m_file->string());
        return;
    }
    auto now = fnd::RunLoop::main().wallNow();
    for (const auto& entry : json["cookies"]) {
        if (auto cookie = Cookie::fromJson(entry); cookie && !cookie->isExpired(now))
            m_cookies.push_back(std::move(*cookie));
    }
}

void CookieStore::saveLocked() const
{
    if (!m_file)
        return;
    nlohmann::json list = nlohmann::json::array();
    for (const auto& cookie : m_cookies)
        list.push_back(cookie.toJson());
    nlohmann::json document { { "version", 1 }, { "cookies", std::move(list) } };

    std::error_code error;
    std::filesystem::create_directories(m_file->parent_path(), error);
    // The temporary file lies beside the target so that the rename stays within one file system.
    // The process id keeps two processes from writing to the same temporary file.
    auto temporary = *m_file;
    temporary += ".tmp-" + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << document.dump(2);
        // Buffered bytes may fail only when they are written out, so the stream is flushed before
        // its state is tested. The enclosing block closes it before the rename.
        out.flush();
        if (!out) {
            fnd::logMessage("Cookie store: could not write " + temporary.string());
            std::filesystem::remove(temporary, error);
            return;
        }
    }
    std::filesystem::rename(temporary, *m_file, error);
    if (error) {
        fnd::logMessage("Cookie store: could not replace " + m_file->string() + ": " + error.message());
        std::filesystem::remove(temporary, error);
    }
}

void CookieStore::setCookieLocked(Cookie cookie, fnd::WallTime now)
{
    auto existing = std::find_if(m_cookies.begin(), m_cookies.end(), [&](const Cookie& c) { return c.sameIdentity(cookie); });
    // An expiry equal to now already counts as expired, so such a cookie removes its match and is
    // not stored itself.
    if (cookie.isExpired(now)) {
        if (existing != m_cookies.end())
            m_cookies.erase(existing);
        return;
    }
    if (existing != m_cookies.end())
        *existing = std::move(cookie); // keeps its place: creation order decides ties
    else
        m_cookies.push_back(std::move(cookie));
}

void CookieStore::setCookiesFromHeaders(const HttpHeaders& headers, const fnd::URL& url)
{
    auto fields = headers.values("Set-Cookie");
    if (fields.empty())
        return;
    auto now = fnd::RunLoop::main().wallNow();
    std::lock_guard lock(m_mutex);
    bool changed = false;
    for (const auto& field : fields) {
        if (auto cookie = Cookie::fromSetCookie(field, url, now)) {
            setCookieLocked(std::move(*cookie), now);
            // An expired cookie counts as a change too, since it may have removed a stored one.
            changed = true;
        }
    }
    if (changed)
        saveLocked();
}

void CookieStore::setCookie(Cookie cookie)
{
    auto now = fnd::RunLoop::main().wallNow();
    std::lock_guard lock(m_mutex);
    setCookieLocked(std::move(cookie), now);
    saveLocked();
}

void CookieStore::deleteCookie(const Cookie& cookie)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_cookies, [&](const Cookie& c) { return c.sameIdentity(cookie); });
    saveLocked();
}

void CookieStore::removeAllCookies()
{
    std::lock_guard lock(m_mutex);
    m_cookies.clear();
    saveLocked();
}

std::vector<Cookie> CookieStore::cookies() const
{
    auto now = fnd::RunLoop::main().wallNow();
    std::lock_guard lock(m_mutex);
    std::vector<Cookie> result;
    // Cookies that expired since they were stored are left out of the copy only; m_cookies is not
    // changed here.
    std::copy_if(m_cookies.begin(), m_cookies.end(), std::back_inserter(result), [&](const Cookie& c) { return !c.isExpired(now); });
    return result;
}

std::vector<Cookie> CookieStore::cookiesForURL(const fnd::URL& url) const
{
    auto result = cookies();
    std::erase_if(result, [&](const Cookie& c) { return !c.matches(url); });
    // The sort must be stable so that cookies with equally long paths stay oldest first: "/",
    // "/app", "/" becomes "/app" and then the two "/" cookies in their old order.
    std::stable_sort(result.begin(), result.end(), [](const Cookie& a, const Cookie& b) { return a.path.size() > b.path.size(); });
    return result;
}

HttpHeaders CookieStore::requestHeaderFields(const std::vector<Cookie>& cookies)
{
    HttpHeaders headers;
    if (cookies.empty())
        return headers;
    std::string value;
    for (const auto& cookie : cookies) {
        // After the first cookie the value holds at least its "=", so being empty marks the first
        // one reliably, even for an empty name and value.
        if (!value.empty())
            value += "; ";
        value += cookie.name + "=" + cookie.value;
    }
    headers.add("Cookie", std::move(value));
    return headers;
}

std::optional<std::string> CookieStore::cookieHeaderForURL(const fnd::URL& url) const
{
    return requestHeaderFields(cookiesForURL(url)).value("Cookie");
}

} // namespace net
