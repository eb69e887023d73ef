/*
 * Runs HTTP exchanges on one background thread over a libcurl multi handle and hands each outcome
 * to a completion. start() and cancel() only queue work under the mutex and wake the thread; run()
 * takes the queues, sets handles up with configure(), drives them and passes ended ones to
 * finish(). The libcurl and OpenSSL callbacks fill a Transfer as bytes arrive, and finish() turns
 * that into a response, an error or both. The active map and the Transfers in it belong to the
 * thread, so they need no lock. Completions run on this same thread, so one that blocks holds up
 * the other transfers.
 */
#include "platform/net/HttpTransport.h"

#include "platform/net/URLError.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

namespace net {

// Everything one exchange needs until it ends. libcurl keeps raw pointers to this object, its
// error buffer, its header list and its request body, so it must stay at one address: it is held
// by unique_ptr, and moving that between containers does not move the object.
struct HttpTransport::Transfer {
    TransferId id = 0;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    HttpRequest request;
    TransferOptions options;
    Completion completion;

    // The fields from here on are the result so far, written by the callbacks and read by
    // finish().
    long statusCode = 0;
    HttpHeaders headers;
    std::string body;
    FILE* file = nullptr;
    int64_t bytesReceived = 0;
    // These three flags record why a callback refused to go on; libcurl's own code for such a
    // refusal is less exact, so urlErrorCode() looks at them first.
    bool bodyTooLarge = false;
    bool fileWriteFailed = false;
    bool pinRejected = false;
    std::chrono::steady_clock::time_point started;
    std::optional<std::chrono::steady_clock::time_point> firstBodyByte;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // The easy handle must already be out of the multi handle when this runs. Each member may
    // still be null, as after a configure() that stopped early.
    ~Transfer()
    {
        if (file)
            std::fclose(file);
        if (headerList)
            curl_slist_free_all(headerList);
        if (easy)
            curl_easy_cleanup(easy);
    }
};

namespace {

// Called by libcurl once per header line, status lines included. It must answer the full size,
// since a different count makes libcurl abort the transfer.
size_t onHeader(char* data, size_t size, size_t count, void* context)
{
    auto& transfer = *static_cast<HttpTransport::Transfer*>(context);
    std::string_view line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
        // A new status line: an interim reply (100 Continue) or a redirect hop came before.
        transfer.headers.clear();
        auto space = line.find(' ');
        long status = 0;
        if (space != std::string_view::npos) {
            // "HTTP/1.1 200 OK" leaves "200 OK", and from_chars stops at the space with 200. A
            // status that is not a number leaves 0.
            auto digits = line.substr(space + 1);
            std::from_chars(digits.data(), digits.data() + digits.size(), status);
        }
        // The blank line that ends a header block has no colon and so matches neither branch, as
        // does a line with an empty name.
        transfer.statusCode = status;
    } else if (auto colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
        auto value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
            value.remove_suffix(1);
        transfer.headers.add(std::string(line.substr(0, colon)), std::string(value));
    }
    return size * count;
}

// Takes each piece of the body, into the file for a download and into memory otherwise. Answering
// less than the piece's length makes libcurl end the transfer with CURLE_WRITE_ERROR.
size_t onBody(char* data, size_t size, size_t count, void* context)
{
    auto& transfer = *static_cast<HttpTransport::Transfer*>(context);
    size_t length = size * count;
    // This catches replies that declare no length, and compressed ones, whose bytes are counted
    // here after decoding. With a limit of 10 and 8 bytes received, a piece of 2 is taken and a
    // piece of 3 is refused whole, so bytesReceived stays at 8.
    if (static_cast<uint64_t>(transfer.bytesReceived) + length > transfer.options.maximumBodySize) {
        transfer.bodyTooLarge = true;
        return 0;
    }
    if (!transfer.firstBodyByte)
        transfer.firstBodyByte = std::chrono::steady_clock::now();
    if (transfer.file) {
        if (std::fwrite(data, 1, length, transfer.file) != length) {
            transfer.fileWriteFailed = true;
            return 0;
        }
    } else {
        transfer.body.append(data, length);
    }
    transfer.bytesReceived += static_cast<int64_t>(length);
    return length;
}

// Pinning: the whole server certificate must equal a pinned one; the chain is not looked at.
int verifyPinnedCertificate(X509_STORE_CTX* store, void* context)
{
    auto& transfer = *static_cast<HttpTransport::Transfer*>(context);
    // The certificate is borrowed from the store and must not be freed here.
    X509* certificate = X509_STORE_CTX_get0_cert(store);
    if (certificate) {
        unsigned char* buffer = nullptr;
        // With a null buffer i2d_X509 allocates one for the DER bytes, which is why it is released
        // with OPENSSL_free. On failure the length is not positive and the certificate counts as
        // not pinned.
        int length = i2d_X509(certificate, &buffer);
        bool pinned = length > 0
            && transfer.options.securityPolicy.isPinned(std::string_view(reinterpret_cast<char*>(buffer), static_cast<size_t>(length)));
        OPENSSL_free(buffer);
        if (pinned)
            return 1;
    }
    // Reached for a missing certificate as well as for one that is not pinned. The flag makes the
    // error an untrusted certificate whatever code libcurl gives the failed handshake.
    transfer.pinRejected = true;
    X509_STORE_CTX_set_error(store, X509_V_ERR_CERT_REJECTED);
    return 0;
}

// libcurl calls this after its own set-up of the TLS context, so these settings replace the ones
// it made. SSL_VERIFY_PEER is needed because a client that does not verify its peer carries on
// with the handshake even when the callback answers 0.
CURLcode onSslContext(CURL*, void* sslContext, void* context)
{
    auto* ctx = static_cast<SSL_CTX*>(sslContext);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_cert_verify_callback(ctx, verifyPinnedCertificate, context);
    return CURLE_OK;
}

// The body length the server declared, or -1 when it is absent, chunked or not a plain number:
// "120" gives 120, "12x" and "-5" give -1. For a compressed reply this is the encoded size, while
// bytesReceived counts decoded bytes.
int64_t declaredLength(const HttpHeaders& headers)
{
    auto value = headers.value("Content-Length");
    if (!value || headers.value("Transfer-Encoding").value_or("").find("chunked") != std::string::npos)
        return -1;
    int64_t length = -1;
    auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), length);
    if (error != std::errc() || end != value->data() + value->size() || length < 0)
        return -1;
    return length;
}

// Maps a failed exchange to a URL error code. The flags come before the switch: a body over the
// limit ends with CURLE_WRITE_ERROR, which alone would be reported as a file that cannot be
// written.
long urlErrorCode(CURLcode code, const HttpTransport::Transfer& transfer)
{
    if (transfer.pinRejected)
        return kURLErrorServerCertificateUntrusted;
    if (transfer.bodyTooLarge)
        return kURLErrorDataLengthExceedsMaximum;
    if (transfer.fileWriteFailed)
        return kURLErrorCannotWriteToFile;
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return kURLErrorTimedOut;
    case CURLE_COULDNT_CONNECT: return kURLErrorCannotConnectToHost;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return kURLErrorCannotFindHost;
    case CURLE_UNSUPPORTED_PROTOCOL: return kURLErrorUnsupportedURL;
    case CURLE_URL_MALFORMAT: return kURLErrorBadURL;
    case CURLE_PEER_FAILED_VERIFICATION: return kURLErrorServerCertificateUntrusted;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_USE_SSL_FAILED: return kURLErrorSecureConnectionFailed;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    // The connection closed before the declared length had arrived.
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM: return kURLErrorNetworkConnectionLost;
    case CURLE_FILESIZE_EXCEEDED: return kURLErrorDataLengthExceedsMaximum;
    case CURLE_TOO_MANY_REDIRECTS: return kURLErrorHTTPTooManyRedirects;
    case CURLE_BAD_CONTENT_ENCODING: return kURLErrorCannotDecodeRawData;
    case CURLE_WEIRD_SERVER_REPLY: return kURLErrorBadServerResponse;
    case CURLE_WRITE_ERROR: return kURLErrorCannotWriteToFile;
    default: return kURLErrorUnknown;
    }
}

} // namespace

HttpTransport& HttpTransport::shared()
{
    // Lives for the process: completions may still run while static objects are destroyed.
    static auto* transport = new HttpTransport;
    return *transport;
}

HttpTransport::HttpTransport()
{
    // The static makes the process-wide libcurl set-up run once, however many transports are made.
    static const bool initialised = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    (void)initialised;
    m_multi = curl_multi_init();
    // At most six connections to one host, as the platform's sessions do; the rest wait their turn.
    curl_multi_setopt(m_multi, CURLMOPT_MAX_HOST_CONNECTIONS, 6L);
    // Started last, because run() uses the multi handle at once.
    m_thread = std::thread([this] { run(); });
}

HttpTransport::~HttpTransport()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    // Wakes the thread out of its poll so that it sees the flag now and not up to a second later.
    curl_multi_wakeup(m_multi);
    m_thread.join();
    // The thread has ended, so the map can be touched from here. Handles leave the multi handle
    // before their Transfers clean them up, and the multi handle goes last.
    for (auto& [id, transfer] : m_active)
        curl_multi_remove_handle(m_multi, transfer->easy);
    m_active.clear();
    curl_multi_cleanup(m_multi);
}

// Queues the request and answers its id without waiting for the network. The thread may pick the
// transfer up as soon as the lock is released, so the completion can run before the caller has
// stored the id.
HttpTransport::TransferId HttpTransport::start(HttpRequest request, TransferOptions options, Completion completion)
{
    auto transfer = std::make_unique<Transfer>();
    transfer->request = std::move(request);
    transfer->options = std::move(options);
    transfer->completion = std::move(completion);
    TransferId id;
    {
        std::lock_guard lock(m_mutex);
        id = m_nextId++;
        transfer->id = id;
        m_incoming.push_back(std::move(transfer));
    }
    // The one kind of multi call that may come from another thread. A wake-up sent while the
    // thread is not polling makes its next poll return at once, so none is lost.
    curl_multi_wakeup(m_multi);
    return id;
}

// Only asks for the cancellation; the thread carries it out in its next pass. An id that has
// already finished is ignored there.
void HttpTransport::cancel(TransferId id)
{
    {
        std::lock_guard lock(m_mutex);
        m_cancelled.push_back(id);
    }
    curl_multi_wakeup(m_multi);
}

namespace {

// Whether the URL's host is "invalid" or a name under it, which no resolver may answer (RFC 6761).
bool isInvalidHost(const std::string& url)
{
    CURLU* parsed = curl_url();
    char* host = nullptr;
    bool invalid = false;
    if (parsed && curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK
        && curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK && host) {
        std::string name(host);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (!name.empty() && name.back() == '.')
            name.pop_back();
        invalid = name == "invalid" || name.ends_with(".invalid");
    }
    curl_free(host);
    curl_url_cleanup(parsed);
    return invalid;
}

// Sets the easy handle up; answers an error when the request cannot be sent at all.
std::optional<fnd::Error> configure(HttpTransport::Transfer& transfer)
{
    auto& request = transfer.request;
    CURL* easy = curl_easy_init();
    transfer.easy = easy;
    if (!easy)
        return makeURLError(kURLErrorUnknown, request.url, "libcurl could not create a transfer");

    // Lets run() get from a finished easy handle back to its Transfer.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.errorBuffer);
    // Keeps libcurl from using signals for time-outs, which do not mix with a process of several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // libcurl copies the string now and parses it when the transfer starts, so a malformed URL
    // usually shows up later as CURLE_URL_MALFORMAT, which maps to the same error.
    if (curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str()) != CURLE_OK)
        return makeURLError(kURLErrorBadURL, request.url);
    if (isInvalidHost(request.url))
        return makeURLError(kURLErrorCannotFindHost, request.url, "a name under .invalid never exists");
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are held to the same schemes, so a reply cannot lead the transfer to a file or
    // another protocol.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, request.followsRedirects ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 16L);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);

    // At least 1, because libcurl reads 0 as no limit of ours: a time-out of 0.4 ms would
    // otherwise be cut to 0.
    auto timeoutMs = std::max<long>(1, static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(request.timeout).count()));
    if (transfer.options.downloadFile) {
        // A download may take long; it fails when connecting takes too long or data stops coming,
        // and, with a deadline, when the whole transfer takes longer (a server that trickles its
        // reply would otherwise hold a connection to its host for good).
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // Fails when less than 1 byte a second arrives over this many seconds. A time-out of 60 s
        // gives 60; one of 500 ms divides to 0, which would switch the rule off, so it becomes 1.
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, std::max<long>(1, timeoutMs / 1000));
        if (const auto& deadline = transfer.options.downloadDeadline) {
            auto deadlineMs = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline).count();
            curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, std::max<long>(1, static_cast<long>(deadlineMs)));
        }
    } else {
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
    }
    // A declared length over the limit fails before any of the body is read.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.options.maximumBodySize));

    const auto& method = request.method;
    if (method == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        // Naming the verb alone would leave libcurl waiting for a body that a HEAD reply never
        // has.
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
        // For other verbs only the name on the request line changes. A PUT with a body is sent the
        // way a POST is, and a DELETE without one the way a GET is.
        if (method != "POST")
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
        if (method == "POST" || !request.body.empty()) {
            // The size is given explicitly because the body may hold zero bytes, where libcurl
            // would otherwise stop. The data is not copied: request.body must stay unchanged until
            // the transfer ends.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
        }
    }

    curl_slist* list = nullptr;
    for (const auto& [name, value] : request.headers.fields()) {
        // "Name;" is libcurl's way of sending a header with an empty value.
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        list = curl_slist_append(list, line.c_str());
    }
    if (!request.headers.contains("Expect"))
        list = curl_slist_append(list, "Expect:"); // no 100-continue round trip for bodies
    if (!request.body.empty() && !request.headers.contains("Content-Type") && method != "GET")
        list = curl_slist_append(list, "Content-Type:"); // never libcurl's form type by surprise
    // libcurl does not copy the list, so the Transfer owns it and frees it at its end.
    transfer.headerList = list;
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
    // A request that accepts compressed replies gets them decoded, as the platform's sessions do:
    // the reply reader sees the body, not gzip bytes. The request's own field is what is sent.
    if (!request.headers.value("Accept-Encoding").value_or("").empty())
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");

    const auto& policy = transfer.options.securityPolicy;
    if (policy.pinningMode() == SecurityPolicy::PinningMode::Certificate) {
        // libcurl's chain check is off because verifyPinnedCertificate() takes its place;
        // onSslContext() turns peer verification on again with that callback. The host name check
        // is separate and follows the policy.
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, policy.validatesDomainName() ? 2L : 0L);
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, onSslContext);
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &transfer);
        // Every pinned exchange checks the certificate itself: no resumed TLS session and no
        // connection opened under another policy.
        curl_easy_setopt(easy, CURLOPT_SSL_SESSIONID_CACHE, 0L);
        curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    } else {
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    }

    // Opened last because "wb" empties an existing file: a request refused by an earlier check
    // leaves that file as it was.
    if (transfer.options.downloadFile) {
        transfer.file = std::fopen(transfer.options.downloadFile->c_str(), "wb");
        if (!transfer.file)
            return makeURLError(kURLErrorCannotCreateFile, request.url, transfer.options.downloadFile->string());
    }
    return std::nullopt;
}

} // namespace

// One pass takes the queued work, applies cancellations, moves the transfers on, finishes the
// ended ones and then sleeps until something happens.
void HttpTransport::run()
{
    while (true) {
        std::vector<std::unique_ptr<Transfer>> incoming;
        std::vector<TransferId> cancelled;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                return;
            // Swapping keeps the lock short and leaves the mutex free while completions run, so a
            // completion may itself call start() or cancel().
            incoming.swap(m_incoming);
            cancelled.swap(m_cancelled);
        }
        for (auto& transfer : incoming) {
            // Elapsed time counts from here, so it includes any wait for one of the host's six
            // connections.
            transfer->started = std::chrono::steady_clock::now();
            if (auto error = configure(*transfer)) {
                TransferOutcome outcome;
                outcome.error = std::move(error);
                // This handle never joined the multi handle, so it can be destroyed directly. The
                // completion is moved out first, so that it runs after the transfer's resources
                // are released.
                auto completion = std::move(transfer->completion);
                transfer.reset();
                completion(std::move(outcome));
                continue;
            }
            curl_multi_add_handle(m_multi, transfer->easy);
            auto id = transfer->id;
            m_active.emplace(id, std::move(transfer));
        }
        // Comes after the new transfers are added, so a cancel() that follows its start() within
        // the same pass still finds the transfer.
        for (auto id : cancelled) {
            auto it = m_active.find(id);
            if (it == m_active.end())
                continue;
            curl_multi_remove_handle(m_multi, it->second->easy);
            // None of the callbacks set here yields this code, so finish() can take it to mean a
            // cancellation.
            finish(*it->second, CURLE_ABORTED_BY_CALLBACK);
        }

        int running = 0;
        curl_multi_perform(m_multi, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(m_multi, &queued)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            Transfer* transfer = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
            // Copied before the handle is removed, because the message is no longer valid after
            // curl_multi_remove_handle().
            auto code = message->data.result;
            curl_multi_remove_handle(m_multi, message->easy_handle);
            if (transfer)
                finish(*transfer, code);
        }
        // Sleeps until a socket is ready, a libcurl timer is due, a wake-up comes or a second has
        // passed.
        curl_multi_poll(m_multi, nullptr, 0, 1000, nullptr);
    }
}

// Builds the outcome, destroys the transfer and runs its completion. The handle must be out of the
// multi handle already, and the reference is dead once this returns.
void HttpTransport::finish(Transfer& transfer, int curlCode)
{
    auto code = static_cast<CURLcode>(curlCode);
    if (transfer.file) {
        // Closing writes out what is still buffered, so a full disk may show only here. It happens
        // before the error is worked out, and the completion finds the file closed.
        if (std::fclose(transfer.file) != 0)
            transfer.fileWriteFailed = true;
        transfer.file = nullptr;
    }

    TransferOutcome outcome;
    outcome.bytesReceived = transfer.bytesReceived;
    const auto ended = std::chrono::steady_clock::now();
    outcome.elapsed = std::chrono::duration_cast<fnd::Duration>(ended - transfer.started);
    if (transfer.firstBodyByte)
        outcome.bodyElapsed = std::chrono::duration_cast<fnd::Duration>(ended - *transfer.firstBodyByte);

    long status = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    // A response is given whenever a status arrived, even beside an error: a body over the limit
    // yields the status, the headers and the part already read. A 404 alone is a response without
    // an error.
    if (status > 0 || transfer.statusCode > 0) {
        HttpResponse response;
        response.statusCode = status > 0 ? status : transfer.statusCode;
        char* effective = nullptr;
        curl_easy_getinfo(transfer.easy, CURLINFO_EFFECTIVE_URL, &effective);
        // The URL after redirects. libcurl owns the string, so it is copied before the handle
        // goes.
        response.url = effective ? effective : transfer.request.url;
        response.headers = std::move(transfer.headers);
        // Reads the response's headers because the transfer's were moved from just above.
        response.expectedContentLength = declaredLength(response.headers);
        response.body = std::move(transfer.body);
        outcome.response = std::move(response);
    }

    // Tested first, so a cancelled transfer reports the cancellation even if a flag was set
    // before.
    if (curlCode == CURLE_ABORTED_BY_CALLBACK) {
        outcome.error = makeURLError(kURLErrorCancelled, transfer.request.url);
    } else if (code != CURLE_OK || transfer.fileWriteFailed) {
        // The buffer holds the detail of this failure when libcurl wrote one; otherwise the
        // general text for the code is used.
        std::string reason = transfer.errorBuffer[0] ? transfer.errorBuffer : curl_easy_strerror(code);
        outcome.error = makeURLError(urlErrorCode(code, transfer), transfer.request.url, reason);
    }

    // Moved out before the erase, which would destroy it along with the transfer.
    auto completion = std::move(transfer.completion);
    m_active.erase(transfer.id); // destroys the transfer
    if (completion)
        completion(std::move(outcome));
}

} // namespace net
