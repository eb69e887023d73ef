// A request manager: a base URL, a request encoder, a reply decoder, a security policy, default
// header fields, a time-out and cookie handling, shared by the requests made through it.
//
// URLs: a request path is resolved against the base URL (RFC 3986) after a "/" is appended to a
// base URL whose path is not empty and does not end in "/": "geo/x" on "https://h/v2/utils" is
// "https://h/v2/utils/geo/x", and "/api/x" replaces the base path. Without a base URL the path must
// be an absolute URL.
// Parameters (a JSON object): for GET (and HEAD, DELETE) they are form-encoded into the query,
// after any query the path has; for POST they become the body: form-encoded
// ("application/x-www-form-urlencoded") or JSON ("application/json") by the request encoding.
// Cookies: with cookie handling on (the default) replies' "Set-Cookie" fields go into the cookie
// store and a request without its own "Cookie" field carries the stored cookies for its URL.
//
// Completions run on the main queue, exactly once per request, also for a request that could not
// be formed. While a request is in flight the main run loop counts it as pending work, so a test
// on a manual clock can runUntilIdle() and find its completion done. The session may be
// destroyed while its requests run: they finish with the settings they started with.
#pragma once

#include "platform/foundation/URL.h"
#include "platform/net/CookieStore.h"
#include "platform/net/DownloadTask.h"
#include "platform/net/HttpReply.h"
#include "platform/net/HttpTask.h"
#include "platform/net/ResponseDecoder.h"
#include "platform/net/SecurityPolicy.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace net {

struct TransferOptions;

enum class RequestEncoding { Form, Json };

inline constexpr std::string_view kRequestEncodingErrorDomain = "QMRequestEncodingErrorDomain";

class HttpSession {
public:
    // A session without a base URL: request paths are absolute URLs.
    HttpSession();
    // A session resolving request paths against the base URL; an unparsable base URL leaves the
    // session without one (and its relative requests fail with kURLErrorBadURL).
    explicit HttpSession(std::string_view baseURL);
    explicit HttpSession(fnd::URL baseURL);
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    const std::optional<fnd::URL>& baseURL() const { return m_baseURL; }

    RequestEncoding requestEncoding() const { return m_requestEncoding; }
    void setRequestEncoding(RequestEncoding encoding) { m_requestEncoding = encoding; }
    // The JSON decoder by default.
    const std::shared_ptr<const ResponseDecoder>& responseDecoder() const { return m_responseDecoder; }
    void setResponseDecoder(std::shared_ptr<const ResponseDecoder> decoder);
    const SecurityPolicy& securityPolicy() const { return m_securityPolicy; }
    void setSecurityPolicy(SecurityPolicy policy) { m_securityPolicy = std::move(policy); }
    // Header fields sent with every request (a request's own fields win).
    const HttpHeaders& defaultHeaders() const { return m_defaultHeaders; }
    void setDefaultHeader(std::string name, std::string value) { m_defaultHeaders.set(std::move(name), std::move(value)); }
    fnd::Duration timeout() const { return m_timeout; }
    void setTimeout(fnd::Duration timeout) { m_timeout = timeout; }
    // The largest reply body taken, in memory or by a download (kDefaultMaximumBodySize unless set);
    // a reply read into memory is bounded by its decoder's maximumBodySize() too.
    size_t maximumBodySize() const { return m_maximumBodySize; }
    void setMaximumBodySize(size_t bytes) { m_maximumBodySize = bytes; }
    // The whole-transfer time limit of this session's downloads (real time); nothing, the default,
    // leaves them bounded only by the connect time-out and the stalled-data rule. Requests other
    // than downloads keep their own time-out.
    const std::optional<fnd::Duration>& downloadDeadline() const { return m_downloadDeadline; }
    void setDownloadDeadline(std::optional<fnd::Duration> deadline) { m_downloadDeadline = deadline; }
    bool handlesCookies() const { return m_handlesCookies; }
    void setHandlesCookies(bool handles) { m_handlesCookies = handles; }
    // CookieStore::shared() unless set.
    CookieStore& cookieStore() const { return m_cookieStore ? *m_cookieStore : CookieStore::shared(); }
    void setCookieStore(std::shared_ptr<CookieStore> store) { m_cookieStore = std::move(store); }

    // The absolute URL of a request path (the base-URL rule above).
    std::optional<fnd::URL> urlForPath(std::string_view path) const;
    // The request as it would be sent (encoded parameters, default and extra headers, cookies).
    fnd::Result<HttpRequest> makeRequest(std::string_view method, std::string_view path,
        const nlohmann::json& parameters = nullptr, const HttpHeaders& headers = {}) const;

    HttpTask get(std::string_view path, const nlohmann::json& parameters, HttpCompletion completion,
        const HttpHeaders& headers = {});
    HttpTask post(std::string_view path, const nlohmann::json& parameters, HttpCompletion completion,
        const HttpHeaders& headers = {});
    HttpTask request(std::string_view method, std::string_view path, const nlohmann::json& parameters,
        HttpCompletion completion, const HttpHeaders& headers = {});
    // Sends a request made elsewhere (its URL absolute), with this session's decoder and policy.
    HttpTask send(HttpRequest request, HttpCompletion completion);
    // Sends it and blocks the calling thread until the reply is read or `waitLimit` of real time
    // has passed (nothing then; the request is cancelled). For the last exchange of a process,
    // whose completion no later turn of the run loop would run; everything else uses send().
    std::optional<HttpReply> sendAndWait(HttpRequest request, fnd::Duration waitLimit);

    // Downloads a URL (GET, resolved like a request path) to a file; see DownloadTask.
    std::shared_ptr<DownloadTask> download(std::string_view path, DownloadDestination destination,
        DownloadCompletion completion);
    // The downloads of this session that have not finished; a download leaves the list just before
    // its completion runs.
    std::vector<std::shared_ptr<DownloadTask>> downloadTasks() const;

private:
    // The transfer options of a request (not a download) of this session.
    TransferOptions transferOptions() const;
    // Starts a request; `onReply` gets its reply (cookies stored, body decoded) on the replies' serial
    // queue, never on the transport's thread, with the failure of the exchange itself, if any.
    // Answers the transfer's id.
    uint64_t startExchange(HttpRequest request, std::function<void(HttpReply, std::optional<fnd::Error>)> onReply);

    struct DownloadList {
        std::mutex mutex;
        std::vector<std::shared_ptr<DownloadTask>> tasks;
    };

    std::optional<fnd::URL> m_baseURL;
    RequestEncoding m_requestEncoding = RequestEncoding::Form;
    std::shared_ptr<const ResponseDecoder> m_responseDecoder;
    SecurityPolicy m_securityPolicy;
    HttpHeaders m_defaultHeaders;
    fnd::Duration m_timeout = kDefaultRequestTimeout;
    size_t m_maximumBodySize;
    std::optional<fnd::Duration> m_downloadDeadline;
    bool m_handlesCookies = true;
    std::shared_ptr<CookieStore> m_cookieStore;
    std::shared_ptr<DownloadList> m_downloads;
};

} // namespace net
