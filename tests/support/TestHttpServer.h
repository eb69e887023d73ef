// A real HTTP(S) server on 127.0.0.1 for the tests of request/reply code: scripted replies per
// method and path (status, headers, body, a server-side delay, a reply that never comes, a cut-off
// body, a trickled body), an optional fallback handler, and a record of every request it received (method, path,
// query, headers, body). Starts on a free port in its constructor and stops in its destructor;
// stop() releases requests that are being held back, so a test never hangs on shutdown.
// Unscripted requests get 404 with the body "not found".
#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qmtest {

class NetTestCertificate;

struct TestHttpReply {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain";
    std::vector<std::pair<std::string, std::string>> headers;
    // Waits this long (real time) before answering.
    std::chrono::milliseconds delay { 0 };
    // Holds the request until the server stops: a server that never answers.
    bool neverAnswers = false;
    // Sends the body in chunks without a Content-Length.
    bool chunked = false;
    // Sends the body over and over in chunks without a Content-Length, until the client goes away
    // or the server stops: a reply that never ends. The server counts what it sent (endlessBytesSent).
    bool endless = false;
    // Declares the whole body's length but closes the connection after this many bytes.
    std::optional<size_t> cutAfter;
    // Sends the headers at once, then the body one byte each this long (real time): a server that
    // trickles its reply. Stopping the server cuts it off; a client that goes away is counted
    // (waitForClientsGone).
    std::optional<std::chrono::milliseconds> tricklePerByte;

    static TestHttpReply json(const nlohmann::json& value, int status = 200);
    static TestHttpReply text(std::string body, std::string contentType = "text/plain", int status = 200);
    // A redirect to the location.
    static TestHttpReply redirect(std::string location, int status = 302)
    {
        TestHttpReply reply;
        reply.status = status;
        reply.headers.emplace_back("Location", std::move(location));
        return reply;
    }
};

struct TestHttpRequest {
    std::string method;
    std::string path; // decoded, without the query
    std::string target; // as sent: path and query
    std::string query; // raw, without "?"
    std::multimap<std::string, std::string> params; // decoded query (and form body) parameters
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    std::optional<std::string> header(std::string_view name) const;
    // The body read as application/x-www-form-urlencoded.
    std::multimap<std::string, std::string> formFields() const;
};

class TestHttpServer {
public:
    using Handler = std::function<TestHttpReply(const TestHttpRequest&)>;

    // A plain HTTP server.
    TestHttpServer();
    // An HTTPS server presenting the certificate.
    explicit TestHttpServer(const NetTestCertificate& certificate);
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    void reply(std::string method, std::string path, TestHttpReply reply);
    void setFallback(Handler handler);

    int port() const;
    // "http://127.0.0.1:<port>" or "https://...".
    std::string baseURL() const;
    std::string url(std::string_view pathAndQuery) const;
    // The same with "localhost" as the host.
    std::string localhostURL(std::string_view pathAndQuery) const;

    std::vector<TestHttpRequest> requests() const;
    // The body bytes that endless replies handed to their connections so far.
    size_t endlessBytesSent() const;
    size_t requestCount() const;
    // Waits, up to `limit` of real time, until the clients of `count` trickled replies have gone away
    // (closed the connection before the whole body came): whether they have.
    bool waitForClientsGone(size_t count, std::chrono::milliseconds limit) const;
    // The last request received for the path; fails the test when there is none.
    TestHttpRequest lastRequest(std::string_view path) const;

    void stop();

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace qmtest
