// Requests per second for small JSON replies from a local server, 32 requests in flight at a time,
// each completion (on the main run loop) starting the next request.
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpSession.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <atomic>
#include <thread>

namespace {

// Serves one fixed JSON reply from a background thread for as long as the object lives; the port
// is chosen at construction, so clients must take the address from baseURL().
class LocalServer {
public:
    LocalServer()
    {
        m_server.new_task_queue = [] { return new httplib::ThreadPool(16); };
        // Keeps connections open across many requests, so that reconnecting does not weigh on the
        // figure.
        m_server.set_keep_alive_max_count(100000);
        m_server.set_tcp_nodelay(true);
        m_server.Get("/api/item", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(R"({"id":"123","title":"Episode","season":1,"number":4,"duration":1320})", "application/json");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // Requests can be sent once this returns; stop() in the destructor also needs a running
        // server, or the join could wait forever.
        while (!m_server.is_running())
            std::this_thread::yield();
    }
    ~LocalServer()
    {
        m_server.stop();
        m_thread.join();
    }
    std::string baseURL() const { return "http://127.0.0.1:" + std::to_string(m_port); }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

void BM_SmallJsonRequests32InFlight(benchmark::State& state)
{
    LocalServer server;
    net::HttpSession session(server.baseURL());
    session.setHandlesCookies(false);
    auto& loop = fnd::RunLoop::main();
    constexpr int kInFlight = 32;
    constexpr int kPerIteration = 256;
    int64_t failures = 0;

    for (auto _ : state) {
        int started = 0;
        int finished = 0;
        // A std::function so that the completion can call it again. It and the counters are
        // captured by reference, which holds because runUntil returns only after all 256
        // completions.
        std::function<void()> startOne = [&] {
            ++started;
            session.get("/api/item", nullptr, [&](net::HttpReply reply) {
                if (!reply.ok())
                    ++failures;
                benchmark::DoNotOptimize(reply.value);
                ++finished;
                // The first 224 completions each start another request (32 + 224 = 256); the last
                // 32 start none. Failed replies count as finished too, so the loop still ends.
                if (started < kPerIteration)
                    startOne();
            });
        };
        for (int i = 0; i < kInFlight; ++i)
            startOne();
        loop.runUntil([&] { return finished == kPerIteration; });
    }
    state.SetItemsProcessed(state.iterations() * kPerIteration);
    state.counters["failures"] = static_cast<double>(failures);
}
// Wall time, since the main thread's CPU time would leave out its waits for replies.
BENCHMARK(BM_SmallJsonRequests32InFlight)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
