/*
 * Builds requests from the session's settings, passes them to the shared HttpTransport and brings
 * the results back. For ordinary requests startExchange moves each outcome from the transport to a
 * serial reply queue, where cookies are stored and the body decoded; send then posts to the main
 * queue, while sendAndWait wakes the blocked caller. Downloads skip the decoder: their bytes go to
 * a temporary file, the destination step runs on a second serial queue, and the completion is
 * posted to the main queue. The callbacks copy or share what they need from the session, so they
 * do not depend on it staying alive.
 */
#include "platform/net/HttpSession.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TraceEvents.h"
#include "platform/foundation/WorkQueue.h"
#include "platform/net/HttpTransport.h"
#include "platform/net/JsonResponseDecoder.h"
#include "platform/net/URLError.h"

#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <unistd.h>

namespace net {

// Does nothing on a task without a transport, such as the one request() returns when no request
// could be formed.
void HttpTask::cancel() const
{
    if (m_transport)
        m_transport->cancel(m_transferId);
}

void DownloadTask::cancel()
{
    // Only a running task can become Cancelled, so a second call, or one after completion, has no
    // effect. The completion also changes the state only from Running, so Cancelled stays final.
    auto expected = State::Running;
    if (m_transport && m_state.compare_exchange_strong(expected, State::Cancelled))
        m_transport->cancel(m_transferId);
}

namespace {

// The comparison is case-sensitive: a method spelled "get" would have its parameters put in the
// body.
bool parametersInQuery(std::string_view method) { return method == "GET" || method == "HEAD" || method == "DELETE"; }

bool hasParameters(const nlohmann::json& parameters)
{
    // Null and an empty object count as no parameters; an empty array does not.
    return !parameters.is_null() && !(parameters.is_object() && parameters.empty());
}

} // namespace

std::string loggableURL(const HttpRequest& request)
{
    if (!request.redactsQuery)
        return request.url;
    std::string url = request.url;
    size_t question = url.find('?');
    if (question == std::string::npos)
        return url;
    size_t hash = url.find('#', question);
    return url.substr(0, question) + "?REDACTED" + (hash == std::string::npos ? "" : url.substr(hash));
}

namespace {

// The trace's record of a finished exchange; the time is the main run loop's, from send to the
// completion's turn on the main queue. An exchange that failed on its way (no reply, or a reply cut
// off after its headers) says how; a reply that arrived whole but could not be read is no failure
// of the exchange.
void traceExchange(const HttpRequest& request, const std::optional<HttpResponse>& response,
    const std::optional<fnd::Error>& failure, fnd::TimePoint started)
{
    // Returns early so that no JSON is built when nobody is tracing.
    if (!fnd::isTracing())
        return;
    auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(fnd::RunLoop::main().now() - started).count();
    nlohmann::json fields { { "method", request.method }, { "url", loggableURL(request) },
        { "status", response ? nlohmann::json(response->statusCode) : nlohmann::json("no-response") }, { "duration", milliseconds } };
    if (failure)
        fields["error"] = failure->domain == fnd::kURLErrorDomain ? std::string(urlErrorDescription(failure->code)) : failure->localizedDescription();
    fnd::emitTraceEvent("http", fields);
}

// Runs `task` on the main queue; the pending mark ends once it has run.
void postToMain(std::shared_ptr<fnd::PendingWork> pending, std::function<void()> task)
{
    fnd::RunLoop::main().post([pending = std::move(pending), task = std::move(task)]() mutable {
        task();
        // Ends the mark after the task, so that work the task starts can take its own mark before
        // this one is gone.
        pending->end();
    });
}

} // namespace

HttpSession::HttpSession()
    : m_responseDecoder(std::make_shared<JsonResponseDecoder>())
    , m_maximumBodySize(kDefaultMaximumBodySize)
    , m_downloads(std::make_shared<DownloadList>())
{
    // This is only a default: a "User-Agent" among the headers passed to makeRequest takes its
    // place.
    m_defaultHeaders.set("User-Agent", "Quillmere/1.0 (Linux)");
}

HttpSession::HttpSession(std::string_view baseURL)
    : HttpSession()
{
    // A base that cannot be parsed or has no scheme is dropped, and the session then accepts only
    // absolute URLs as paths.
    m_baseURL = fnd::URL::parse(baseURL);
    if (m_baseURL && !m_baseURL->scheme())
        m_baseURL.reset();
}

HttpSession::HttpSession(fnd::URL baseURL)
    : HttpSession()
{
    m_baseURL = std::move(baseURL);
}

HttpSession::~HttpSession() = default;

void HttpSession::setResponseDecoder(std::shared_ptr<const ResponseDecoder> decoder)
{
    // Null restores the JSON decoder. The member must not become null, because transferOptions()
    // and the reply path dereference it without a check.
    m_responseDecoder = decoder ? std::move(decoder) : std::make_shared<JsonResponseDecoder>();
}

std::optional<fnd::URL> HttpSession::urlForPath(std::string_view path) const
{
    if (!m_baseURL) {
        auto url = fnd::URL::parse(path);
        return url && url->scheme() ? url : std::nullopt;
    }
    auto base = *m_baseURL;
    const auto& basePath = base.percentEncodedPath();
    if (!basePath.empty() && basePath.back() != '/') {
        std::string text = base.absoluteString();
        // Insert the "/" at the end of the path, ahead of any query or fragment.
        size_t pathEnd = text.size();
        if (base.fragment())
            pathEnd -= base.fragment()->size() + 1;
        if (base.query())
            pathEnd -= base.query()->size() + 1;
        text.insert(pathEnd, "/");
        auto withSlash = fnd::URL::parse(text);
        if (!withSlash)
            return std::nullopt;
        base = *withSlash;
    }
    return fnd::URL::resolve(path, base);
}

// Reports a bad URL or unusable parameters as an error, without sending anything. The order of the
// later steps sets precedence: the encoding's Content-Type first, then the session's default
// headers, then the caller's, and the stored cookies last, once the final URL is known.
fnd::Result<HttpRequest> HttpSession::makeRequest(
    std::string_view method, std::string_view path, const nlohmann::json& parameters, const HttpHeaders& headers) const
{
    HttpRequest request;
    request.method = std::string(method);
    request.timeout = m_timeout;
    auto url = urlForPath(path);
    if (!url)
        return makeURLError(kURLErrorBadURL, path);
    std::string urlText = url->absoluteString();

    // Queries and form bodies need names for their values, so only an object will do. A JSON body
    // may be of another type, such as an array.
    if (hasParameters(parameters) && !parameters.is_object() && (parametersInQuery(method) || m_requestEncoding == RequestEncoding::Form)) {
        return fnd::Error::withDescription(kRequestEncodingErrorDomain, 1,
            "Request parameters must be a dictionary to be form-encoded; got " + std::string(parameters.type_name()) + ".");
    }
    if (parametersInQuery(method)) {
        if (hasParameters(parameters)) {
            auto query = fnd::formEncode(parameters);
            if (!query.empty()) {
                // Ahead of any fragment; after the path's own query, joined by "&".
                std::string fragment;
                if (auto hash = urlText.find('#'); hash != std::string::npos) {
                    fragment = urlText.substr(hash);
                    urlText.resize(hash);
                }
                // The separator depends on the URL's own query. Adding "y=2" to "/a" gives
                // "/a?y=2", to "/a?" also "/a?y=2", and to "/a?x=1#f" gives "/a?x=1&y=2#f".
                urlText += (url->query() ? (url->query()->empty() ? "" : "&") : "?") + query + fragment;
            }
        }
    } else if (m_requestEncoding == RequestEncoding::Form) {
        request.body = hasParameters(parameters) ? fnd::formEncode(parameters) : std::string();
        request.headers.set("Content-Type", "application/x-www-form-urlencoded");
    } else {
        // Tests for null rather than calling hasParameters, so an empty object is still sent as
        // "{}" while null leaves the body empty.
        if (!parameters.is_null()) {
            try {
                request.body = parameters.dump();
            } catch (const nlohmann::json::exception& error) {
                // A string that is not UTF-8 cannot be written as JSON; say so rather than send it.
                return fnd::Error::withDescription(kRequestEncodingErrorDomain, 2,
                    std::string("Request parameters cannot be written as JSON: ") + error.what());
            }
        }
        request.headers.set("Content-Type", "application/json");
    }
    request.url = std::move(urlText);

    // A default may replace the Content-Type chosen above. One that the caller also names is
    // skipped, whatever its case.
    for (const auto& [name, value] : m_defaultHeaders.fields()) {
        if (!headers.contains(name))
            request.headers.set(name, value);
    }
    // Because set() replaces, a name that occurs twice in the caller's headers keeps its last
    // value.
    for (const auto& [name, value] : headers.fields())
        request.headers.set(name, value);

    // A Cookie header given by the caller or the defaults wins over the store; the two are not
    // merged.
    if (m_handlesCookies && !request.headers.contains("Cookie")) {
        if (auto sent = fnd::URL::parse(request.url)) {
            if (auto cookie = cookieStore().cookieHeaderForURL(*sent))
                request.headers.set("Cookie", *cookie);
        }
    }
    return request;
}

HttpTask HttpSession::get(std::string_view path, const nlohmann::json& parameters, HttpCompletion completion, const HttpHeaders& headers)
{
    return request("GET", path, parameters, std::move(completion), headers);
}

HttpTask HttpSession::post(std::string_view path, const nlohmann::json& parameters, HttpCompletion completion, const HttpHeaders& headers)
{
    return request("POST", path, parameters, std::move(completion), headers);
}

HttpTask HttpSession::request(std::string_view method, std::string_view path, const nlohmann::json& parameters,
    HttpCompletion completion, const HttpHeaders& headers)
{
    auto made = makeRequest(method, path, parameters, headers);
    if (!made.ok()) {
        // The error takes the same route as a reply: the completion runs later on the main queue,
        // not inside this call, so callers see one order of events in both cases.
        auto pending = std::make_shared<fnd::PendingWork>(fnd::RunLoop::main().beginPendingWork());
        HttpReply reply;
        reply.request.method = std::string(method);
        reply.error = made.error();
        postToMain(std::move(pending), [completion = std::move(completion), reply = std::move(reply)]() mutable {
            if (completion)
                completion(std::move(reply));
        });
        return {};
    }
    return send(std::move(made).value(), std::move(completion));
}

namespace {

// The reply of a finished transfer, built on the replies' queue: cookies stored, the body decoded.
// `failure` is set when the exchange itself failed (no reply, or one cut off).
HttpReply replyOfTransfer(HttpRequest sent, TransferOutcome outcome, const ResponseDecoder& decoder, CookieStore* store,
    std::optional<fnd::Error>& failure)
{
    HttpReply reply;
    reply.request = std::move(sent);
    reply.elapsed = outcome.elapsed;
    reply.bodyElapsed = outcome.bodyElapsed;
    reply.response = std::move(outcome.response);
    // Cookies are stored even if the transfer broke off after its headers or the body cannot be
    // decoded. They are stored for the response's URL, which after a redirect differs from the one
    // requested.
    if (store && reply.response) {
        if (auto url = fnd::URL::parse(reply.response->url))
            store->setCookiesFromHeaders(reply.response->headers, *url);
    }
    // Copied before the error is moved into the reply. A decoding error below sets only
    // reply.error, so the trace does not report it as a failed exchange.
    failure = outcome.error;
    if (outcome.error) {
        reply.error = std::move(outcome.error);
    } else if (reply.response) {
        auto decoded = decoder.decode(*reply.response);
        if (decoded.ok())
            reply.value = std::move(decoded).value();
        else
            reply.error = decoded.error();
    } else {
        // The transport reported neither an error nor a response; this counts as a failure of the
        // exchange, for the trace as well.
        reply.error = makeURLError(kURLErrorBadServerResponse, reply.request.url, "no response");
        failure = reply.error;
    }
    return reply;
}

} // namespace

TransferOptions HttpSession::transferOptions() const
{
    TransferOptions options;
    options.securityPolicy = m_securityPolicy;
    // The decoder can lower the session's limit but not raise it: with a session limit of 8 MB, a
    // decoder limit of 1 MB gives 1 MB and one of 20 MB gives 8 MB.
    options.maximumBodySize = std::min(m_maximumBodySize, m_responseDecoder->maximumBodySize().value_or(m_maximumBodySize));
    return options;
}

namespace {

// The serial queue where every session's replies are read (cookies stored, bodies decoded): off the
// main thread, and off the transport's thread, which carries every request's bytes and so must not
// wait while a document of megabytes is parsed.
fnd::WorkQueue& replyQueue()
{
    static auto* queue = new fnd::WorkQueue("http-replies"); // lives for the process
    return *queue;
}

} // namespace

uint64_t HttpSession::startExchange(HttpRequest request, std::function<void(HttpReply, std::optional<fnd::Error>)> onReply)
{
    // Shares ownership of the session's own store, so that the raw pointer below stays valid until
    // the reply has been read, even if the session is destroyed first.
    std::shared_ptr<CookieStore> storeHolder = m_handlesCookies ? m_cookieStore : nullptr;
    CookieStore* store = m_handlesCookies ? &cookieStore() : nullptr;
    // The transport takes the request itself, so a copy is kept for the reply to carry.
    auto sent = request;
    return HttpTransport::shared().start(std::move(request), transferOptions(),
        [sent = std::move(sent), decoder = m_responseDecoder, storeHolder, store, onReply = std::move(onReply)](
            TransferOutcome outcome) mutable {
            // Only hands the outcome over; onReply therefore runs on the reply queue, and blocking
            // in it would delay the replies of other sessions too.
            replyQueue().async([sent = std::move(sent), decoder = std::move(decoder), storeHolder = std::move(storeHolder), store,
                                   onReply = std::move(onReply), outcome = std::move(outcome)]() mutable {
                std::optional<fnd::Error> failure;
                auto reply = replyOfTransfer(std::move(sent), std::move(outcome), *decoder, store, failure);
                onReply(std::move(reply), std::move(failure));
            });
        });
}

namespace {

// The body's time on the main loop's manual clock: what the server's link tells, else none.
fnd::Duration bodyTimeOnAManualClock(const HttpReply& reply)
{
    const auto told = reply.response ? reply.response->headers.value(kLinkTimeField) : std::nullopt;
    if (!told)
        return {};
    int64_t milliseconds = -1;
    // from_chars skips no leading blanks, and the number must reach the end of the field: "250"
    // gives 250 ms, while " 250", "250ms" and "1.5" give no time.
    const auto [end, error] = std::from_chars(told->data(), told->data() + told->size(), milliseconds);
    if (error != std::errc() || end != told->data() + told->size())
        return {};
    // Bounded before it becomes clock ticks.
    if (milliseconds < 0 || milliseconds > std::chrono::duration_cast<std::chrono::milliseconds>(kMaximumLinkTime).count())
        return {};
    return std::chrono::milliseconds(milliseconds);
}

} // namespace

HttpTask HttpSession::send(HttpRequest request, HttpCompletion completion)
{
    // Taken before the transfer starts and carried through both callbacks, so the main loop has
    // the request marked as pending until its completion has run.
    auto pending = std::make_shared<fnd::PendingWork>(fnd::RunLoop::main().beginPendingWork());
    auto started = fnd::RunLoop::main().now();
    auto id = startExchange(std::move(request),
        [pending = std::move(pending), completion = std::move(completion), started](HttpReply reply, std::optional<fnd::Error> failure) mutable {
            postToMain(std::move(pending), [completion = std::move(completion), reply = std::move(reply), failure = std::move(failure),
                                               started]() mutable {
                // On a manual clock the measured time is replaced, also when the server told none;
                // the value is then zero.
                if (fnd::RunLoop::main().manualClock())
                    reply.bodyElapsed = bodyTimeOnAManualClock(reply);
                // Traced before the completion runs, so this event comes ahead of those the
                // completion itself causes.
                traceExchange(reply.request, reply.response, failure, started);
                if (completion)
                    completion(std::move(reply));
            });
        });
    return HttpTask(&HttpTransport::shared(), id);
}

// Blocks the calling thread until the reply arrives or waitLimit passes. The reply comes straight
// from the reply queue, not through the main queue, so the main thread may wait here. A call made
// on the reply queue itself would block the very queue that has to deliver its reply. A failed
// exchange still returns a reply, with its error set; nothing is returned only when the limit
// passes.
std::optional<HttpReply> HttpSession::sendAndWait(HttpRequest request, fnd::Duration waitLimit)
{
    struct Outcome {
        std::mutex mutex;
        std::condition_variable arrived;
        std::optional<HttpReply> reply;
        std::optional<fnd::Error> failure;
    };
    // Shared with the callback, because a reply that comes after the limit is still written here
    // when this function has already returned.
    auto outcome = std::make_shared<Outcome>();
    auto started = fnd::RunLoop::main().now();
    auto id = startExchange(std::move(request), [outcome](HttpReply reply, std::optional<fnd::Error> failure) {
        {
            std::lock_guard lock(outcome->mutex);
            outcome->reply = std::move(reply);
            outcome->failure = std::move(failure);
        }
        outcome->arrived.notify_all();
    });
    std::unique_lock lock(outcome->mutex);
    // The predicate covers a reply that arrived before the wait began, and it ignores spurious
    // wake-ups.
    if (!outcome->arrived.wait_for(lock, waitLimit, [&] { return outcome->reply.has_value(); })) {
        // Released first, so that a callback storing its reply at this moment is not held up by
        // the cancel.
        lock.unlock();
        HttpTransport::shared().cancel(id); // its late end finds nobody waiting
        return std::nullopt;
    }
    traceExchange(outcome->reply->request, outcome->reply->response, outcome->failure, started);
    return std::move(outcome->reply);
}

namespace {

std::optional<std::filesystem::path> makeTemporaryFile()
{
    auto pattern = (std::filesystem::temp_directory_path() / "quillmere-download-XXXXXX").string();
    // mkstemp creates the file and writes its real name over the X's in pattern. The descriptor is
    // not needed, since the transfer is given the path.
    int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return std::nullopt;
    ::close(fd);
    return std::filesystem::path(pattern);
}

// Moves a file, across file systems too; replaces what is at the target.
std::optional<std::string> moveFile(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::error_code error;
    // An empty directory at the target is removed too, which renaming a file onto it could not do.
    if (std::filesystem::exists(to, error))
        std::filesystem::remove(to, error);
    std::filesystem::rename(from, to, error);
    if (!error)
        return std::nullopt;
    // rename cannot cross file systems, so the file is copied and the source deleted afterwards.
    // Should the copy fail, the source is still there and the caller gets the message.
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
    if (error)
        return error.message();
    std::filesystem::remove(from, error);
    return std::nullopt;
}

// Shared by every session and atomic, so identifiers are unique within the process even when
// downloads start on several threads.
std::atomic<uint64_t> g_nextDownloadIdentifier { 1 };

// The serial queue of every session's destination steps.
fnd::WorkQueue& destinationQueue()
{
    static auto* queue = new fnd::WorkQueue("download-destinations"); // lives for the process
    return *queue;
}

} // namespace

std::shared_ptr<DownloadTask> HttpSession::download(std::string_view path, DownloadDestination destination, DownloadCompletion completion)
{
    auto made = makeRequest("GET", path, nullptr, {});
    auto task = std::make_shared<DownloadTask>(g_nextDownloadIdentifier++, made.ok() ? made.value().url : std::string(path));
    auto pending = std::make_shared<fnd::PendingWork>(fnd::RunLoop::main().beginPendingWork());
    auto temporary = made.ok() ? makeTemporaryFile() : std::nullopt;

    // The caller still gets a task and a completion here. The task is marked Completed at once,
    // although the download failed: the state tells only that it has ended, and the result carries
    // the error.
    if (!made.ok() || !temporary) {
        DownloadResult result;
        result.error = made.ok() ? makeURLError(kURLErrorCannotCreateFile, made.value().url, "no temporary file") : made.error();
        if (made.ok())
            result.request = made.value();
        task->m_state = DownloadTask::State::Completed;
        postToMain(std::move(pending), [completion = std::move(completion), result = std::move(result)]() mutable {
            if (completion)
                completion(std::move(result));
        });
        return task;
    }

    auto request = std::move(made).value();
    request.timeout = m_timeout;
    TransferOptions options;
    options.securityPolicy = m_securityPolicy;
    options.downloadFile = *temporary;
    options.maximumBodySize = m_maximumBodySize;
    options.downloadDeadline = m_downloadDeadline;
    std::shared_ptr<CookieStore> storeHolder = m_handlesCookies ? m_cookieStore : nullptr;
    CookieStore* store = m_handlesCookies ? &cookieStore() : nullptr;

    {
        std::lock_guard lock(m_downloads->mutex);
        // Listed before the transfer starts, so that the completion finds the task there to
        // remove, however quickly it ends.
        m_downloads->tasks.push_back(task);
    }
    auto& transport = HttpTransport::shared();
    task->m_transport = &transport;
    auto sent = request;
    auto started = fnd::RunLoop::main().now();
    // Weak, so that a download outliving its session does not keep the list alive; the completion
    // skips the removal when the list is gone.
    std::weak_ptr<DownloadList> downloads = m_downloads;
    // The transfer id is known only after start(); the task learns it before anyone can cancel.
    std::lock_guard lock(m_downloads->mutex);
    task->m_transferId = transport.start(std::move(request), std::move(options),
        [sent = std::move(sent), temporary = *temporary, task, downloads, storeHolder, store, pending = std::move(pending),
            destination = std::move(destination), completion = std::move(completion), started](TransferOutcome outcome) mutable {
            DownloadResult result;
            result.request = std::move(sent);
            result.response = std::move(outcome.response);
            result.bytesReceived = outcome.bytesReceived;
            result.elapsed = outcome.elapsed;
            result.error = std::move(outcome.error);
            // Stored before the destination step is queued, so that step and the completion
            // already find the new cookies in the store.
            if (store && result.response) {
                if (auto url = fnd::URL::parse(result.response->url))
                    store->setCookiesFromHeaders(result.response->headers, *url);
            }
            auto finish = [temporary, task, downloads, pending = std::move(pending), destination = std::move(destination),
                              completion = std::move(completion), started, result = std::move(result)]() mutable {
                std::error_code ignored;
                // The destination step is skipped after an error or without a response; the
                // temporary file is still deleted below.
                if (!result.error && result.response) {
                    std::optional<std::filesystem::path> target;
                    if (destination)
                        target = destination(temporary, *result.response);
                    // If the step moved the file itself, the temporary file is gone and its answer
                    // is taken as the location without another move.
                    if (target && std::filesystem::exists(temporary, ignored)) {
                        if (auto failure = moveFile(temporary, *target)) {
                            result.error = makeURLError(kURLErrorCannotMoveFile, result.request.url, *failure);
                            // Cleared so that a failed move does not report a location the file
                            // never reached.
                            target.reset();
                        }
                    }
                    result.location = target;
                }
                std::filesystem::remove(temporary, ignored); // whatever was not moved
                postToMain(std::move(pending),
                    [task, downloads, completion = std::move(completion), result = std::move(result), started]() mutable {
                        traceExchange(result.request, result.response, result.error, started);
                        auto expected = DownloadTask::State::Running;
                        // Leaves the state alone if the task was cancelled meanwhile.
                        task->m_state.compare_exchange_strong(expected, DownloadTask::State::Completed);
                        if (auto list = downloads.lock()) {
                            std::lock_guard lock(list->mutex);
                            // Removed before the completion runs, so downloadTasks() called from
                            // there no longer lists this task. The block also releases the mutex
                            // first; otherwise that call would deadlock.
                            std::erase(list->tasks, task);
                        }
                        if (completion)
                            completion(std::move(result));
                    });
            };
            // The destination step (a check of the body may take a while) runs off the transport's
            // thread, which carries every other request's bytes.
            destinationQueue().async(std::move(finish));
        });
    return task;
}

std::vector<std::shared_ptr<DownloadTask>> HttpSession::downloadTasks() const
{
    // Returns a copy, so the caller can go through it, and cancel tasks, without holding the lock
    // while downloads finish.
    std::lock_guard lock(m_downloads->mutex);
    return m_downloads->tasks;
}

} // namespace net
