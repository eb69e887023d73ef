/*
 * Runs a cpp-httplib server on a thread of its own and answers its requests from replies scripted
 * by the test. A request is recorded first, then matched by method and path, then passed to the
 * fallback if nothing matches; the chosen reply is held back if asked and sent in one of several
 * body modes. The test's thread and the server's threads share one State, whose mutex guards the
 * script, the record and the stop flag. Stopping sets that flag and wakes the held replies before
 * the server is shut down and its thread joined.
 */
#include "TestHttpServer.h"

#include "NetTestCertificate.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace qmtest {

TestHttpReply TestHttpReply::json(const nlohmann::json& value, int status)
{
    TestHttpReply reply;
    reply.status = status;
    reply.body = value.dump();
    reply.contentType = "application/json";
    return reply;
}

TestHttpReply TestHttpReply::text(std::string body, std::string contentType, int status)
{
    TestHttpReply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.contentType = std::move(contentType);
    return reply;
}

namespace {
// The size check comes first because std::equal reads as many characters from b as a has. The
// casts matter since std::tolower is undefined for negative char values.
bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}
}

// The first header of that name wins; nullopt tells a missing header from an empty one.
std::optional<std::string> TestHttpRequest::header(std::string_view name) const
{
    for (const auto& [key, value] : headers) {
        if (equalsIgnoringCase(key, name))
            return value;
    }
    return std::nullopt;
}

// Uses httplib's internal query parser, so an httplib upgrade may affect it. The Content-Type is
// not looked at.
std::multimap<std::string, std::string> TestHttpRequest::formFields() const
{
    httplib::Params params;
    httplib::detail::parse_query_text(body, params);
    return { params.begin(), params.end() };
}

// The port and https are set before the listening thread starts and are read without the lock.
struct TestHttpServer::State {
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;
    bool https = false;
    // Lets start() give up waiting if listening ends at once.
    std::atomic<bool> listenEnded { false };

    mutable std::mutex mutex;
    // Signalled only when stopping; delayed, unanswered and trickled replies wait on it.
    std::condition_variable released;
    std::condition_variable clientLeft;
    size_t clientsGone = 0; // trickled replies whose client went away
    bool stopping = false;
    std::map<std::pair<std::string, std::string>, TestHttpReply> replies;
    Handler fallback;
    std::vector<TestHttpRequest> requests;
    std::atomic<size_t> endlessBytes { 0 };

    // Both exceptions are thrown before the thread exists, so a failed start leaves nothing to
    // join.
    void start()
    {
        if (!server->is_valid())
            throw std::runtime_error("test server: could not be set up");
        // Enough threads for many connections at once; each keeps its connection alive.
        server->new_task_queue = [] { return new httplib::ThreadPool(32); };
        // Every reply closes its connection: a connection kept alive would hold stop() for the
        // keep-alive time-out.
        server->set_keep_alive_max_count(1);
        server->set_tcp_nodelay(true);
        auto handler = [this](const httplib::Request& request, httplib::Response& response) { handle(request, response); };
        server->Get(".*", handler);
        server->Post(".*", handler);
        server->Put(".*", handler);
        server->Patch(".*", handler);
        server->Delete(".*", handler);
        server->Options(".*", handler);
        // Binding happens before the thread starts, so the port is known by the time the
        // constructor returns.
        port = server->bind_to_any_port("127.0.0.1");
        if (port <= 0)
            throw std::runtime_error("test server: no free port on 127.0.0.1");
        thread = std::thread([this] {
            server->listen_after_bind();
            listenEnded = true;
        });
        // httplib's stop() acts on a running server, so returning earlier could let a quick stop()
        // go unnoticed and leave the join waiting.
        while (!server->is_running() && !listenEnded)
            std::this_thread::yield();
    }

    // Runs on the pool's threads, several requests at a time, so shared state is touched under the
    // mutex or is atomic.
    void handle(const httplib::Request& request, httplib::Response& response)
    {
        TestHttpRequest recorded;
        recorded.method = request.method;
        recorded.path = request.path;
        recorded.target = request.target;
        if (auto mark = request.target.find('?'); mark != std::string::npos)
            recorded.query = request.target.substr(mark + 1);
        recorded.params.insert(request.params.begin(), request.params.end());
        recorded.headers.assign(request.headers.begin(), request.headers.end());
        recorded.body = request.body;

        TestHttpReply reply;
        bool found = false;
        Handler handler;
        {
            // The reply or handler is copied out under the lock and used after it. A fallback may
            // therefore call requests() or reply() without deadlocking.
            std::lock_guard lock(mutex);
            // Recorded before the reply is held back, so a test can see a request that is still
            // waiting.
            requests.push_back(recorded);
            // The path has no query, so one scripted reply serves both /a?x=1 and /a?x=2, and it
            // stays in place for repeats.
            if (auto it = replies.find({ request.method, request.path }); it != replies.end()) {
                reply = it->second;
                found = true;
            } else {
                handler = fallback;
            }
        }
        if (!found) {
            if (handler)
                reply = handler(recorded);
            else
                reply = TestHttpReply::text("not found", "text/plain", 404);
        }

        // With both set, neverAnswers wins over the delay. The predicate keeps a spurious wake-up
        // from ending the wait early.
        if (reply.neverAnswers || reply.delay.count() > 0) {
            std::unique_lock lock(mutex);
            if (reply.neverAnswers)
                released.wait(lock, [&] { return stopping; });
            else
                released.wait_for(lock, reply.delay, [&] { return stopping; });
            if (stopping) {
                response.status = 503;
                return;
            }
        }

        response.status = reply.status;
        for (const auto& [name, value] : reply.headers)
            response.headers.emplace(name, value);
        // The body modes exclude one another; with several set, the first in this chain is used.
        if (reply.endless) {
            // The provider runs after this function has returned, so it shares ownership of the
            // body. An empty body becomes 1024 characters, giving every round something to send.
            auto body = std::make_shared<std::string>(reply.body.empty() ? std::string(1024, '0') : reply.body);
            response.set_chunked_content_provider(reply.contentType, [this, body](size_t, httplib::DataSink& sink) {
                {
                    std::lock_guard lock(mutex);
                    if (stopping)
                        return false;
                }
                if (!sink.write(body->data(), body->size()))
                    return false;
                endlessBytes += body->size();
                return true;
            });
        } else if (reply.chunked) {
            auto body = std::make_shared<std::string>(reply.body);
            response.set_chunked_content_provider(reply.contentType, [body](size_t offset, httplib::DataSink& sink) {
                if (offset < body->size()) {
                    // A 2500-byte body goes out as 1024, 1024 and 452 bytes; the next call, at
                    // offset 2500, ends the reply.
                    size_t piece = std::min<size_t>(body->size() - offset, 1024);
                    sink.write(body->data() + offset, piece);
                } else {
                    sink.done();
                }
                return true;
            });
        } else if (reply.tricklePerByte) {
            auto body = std::make_shared<std::string>(reply.body);
            response.set_content_provider(body->size(), reply.contentType,
                [this, body, interval = *reply.tricklePerByte](size_t offset, size_t, httplib::DataSink& sink) {
                    std::unique_lock lock(mutex);
                    // True means that the server is stopping, false that the interval has passed
                    // and the next byte is due.
                    if (released.wait_for(lock, interval, [&] { return stopping; }))
                        return false;
                    // Released before writing so that a slow client blocks no one, and because the
                    // failure branch locks the same non-recursive mutex again.
                    lock.unlock();
                    if (!sink.write(body->data() + offset, 1)) {
                        std::lock_guard gone(mutex);
                        ++clientsGone;
                        clientLeft.notify_all();
                        return false;
                    }
                    return true;
                });
        } else if (reply.cutAfter) {
            auto body = std::make_shared<std::string>(reply.body);
            // A cut beyond the end sends the whole body. With 10 bytes and a cut of 4, the first
            // call writes 4 and the second, at offset 4, fails.
            size_t cut = std::min(*reply.cutAfter, body->size());
            response.set_content_provider(body->size(), reply.contentType,
                [body, cut](size_t offset, size_t, httplib::DataSink& sink) {
                    if (offset < cut) {
                        sink.write(body->data() + offset, cut - offset);
                        return true;
                    }
                    return false; // closes the connection short of the declared length
                });
        } else {
            response.set_content(reply.body, reply.contentType.c_str());
        }
    }
};

TestHttpServer::TestHttpServer()
    : m_state(std::make_shared<State>())
{
    m_state->server = std::make_unique<httplib::Server>();
    m_state->start();
}

TestHttpServer::TestHttpServer(const NetTestCertificate& certificate)
    : m_state(std::make_shared<State>())
{
    m_state->server = std::make_unique<httplib::SSLServer>(certificate.certificate(), certificate.privateKey());
    m_state->https = true;
    m_state->start();
}

TestHttpServer::~TestHttpServer() { stop(); }

// A second reply for the same method and path replaces the first; requests already being answered
// keep their copy.
void TestHttpServer::reply(std::string method, std::string path, TestHttpReply reply)
{
    std::lock_guard lock(m_state->mutex);
    m_state->replies[{ std::move(method), std::move(path) }] = std::move(reply);
}

// The count runs from the server's start, not from this call, so it returns at once if enough
// clients have already left.
bool TestHttpServer::waitForClientsGone(size_t count, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(m_state->mutex);
    return m_state->clientLeft.wait_for(lock, limit, [&] { return m_state->clientsGone >= count; });
}

void TestHttpServer::setFallback(Handler handler)
{
    std::lock_guard lock(m_state->mutex);
    m_state->fallback = std::move(handler);
}

int TestHttpServer::port() const { return m_state->port; }

std::string TestHttpServer::baseURL() const
{
    return std::string(m_state->https ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_state->port);
}

std::string TestHttpServer::url(std::string_view pathAndQuery) const { return baseURL() + std::string(pathAndQuery); }

std::string TestHttpServer::localhostURL(std::string_view pathAndQuery) const
{
    return std::string(m_state->https ? "https" : "http") + "://localhost:" + std::to_string(m_state->port)
        + std::string(pathAndQuery);
}

std::vector<TestHttpRequest> TestHttpServer::requests() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->requests;
}

size_t TestHttpServer::endlessBytesSent() const
{
    return m_state->endlessBytes;
}

size_t TestHttpServer::requestCount() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->requests.size();
}

// Searches from the newest request back. After a failure it returns an empty request, and the test
// goes on.
TestHttpRequest TestHttpServer::lastRequest(std::string_view path) const
{
    std::lock_guard lock(m_state->mutex);
    for (auto it = m_state->requests.rbegin(); it != m_state->requests.rend(); ++it) {
        if (it->path == path)
            return *it;
    }
    ADD_FAILURE() << "the server received no request for " << path;
    return {};
}

// A repeated call, such as the destructor's after an explicit stop, returns early. It must not be
// called from a fallback handler, whose own thread the shutdown would wait for.
void TestHttpServer::stop()
{
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->stopping)
            return;
        // Set under the mutex, or a waiter that has just checked the flag could miss the
        // notification and sleep on.
        m_state->stopping = true;
    }
    m_state->released.notify_all();
    m_state->server->stop();
    if (m_state->thread.joinable())
        m_state->thread.join();
}

} // namespace qmtest
