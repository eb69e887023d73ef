// The engine under every session: one libcurl multi handle driven by one worker thread, any number
// of transfers in flight. Transfers are started and cancelled from any thread; each one ends with
// its completion called once, on the worker thread, which does nothing else than move bytes
// (sessions hand the outcome to a queue of their own to decode it). Nothing here blocks the caller.
//
// Bodies are kept in memory, or written to a file for downloads, up to a limit (a bigger reply fails
// with kURLErrorDataLengthExceedsMaximum). Host names under ".invalid" fail at once with
// kURLErrorCannotFindHost, without asking the resolver (RFC 6761). Redirects are followed (up to 16)
// unless the request says otherwise. Transport failures become errors of fnd::kURLErrorDomain; the
// response travels with the error whenever a status line arrived.
#pragma once

#include "platform/foundation/Clock.h"
#include "platform/foundation/Error.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"
#include "platform/net/SecurityPolicy.h"

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

namespace net {

inline constexpr size_t kDefaultMaximumBodySize = 64 * 1024 * 1024;

struct TransferOptions {
    SecurityPolicy securityPolicy;
    // Writes the body to this file (created or truncated) instead of memory.
    std::optional<std::filesystem::path> downloadFile;
    // In memory or in the file, a bigger body fails the transfer.
    size_t maximumBodySize = kDefaultMaximumBodySize;
    // A download's whole-transfer time limit (real time, from the start to the last byte); without
    // one a download fails only when connecting takes longer than the request's time-out or data
    // stops coming for that long. Requests kept in memory always have the request's time-out as theirs.
    std::optional<fnd::Duration> downloadDeadline;
};

struct TransferOutcome {
    std::optional<HttpResponse> response;
    std::optional<fnd::Error> error;
    // Body bytes received (into memory or the file).
    int64_t bytesReceived = 0;
    // Real time from the start of the transfer to its end, and from the first byte of the body to
    // the end (zero without a body): the time the network took to carry it.
    fnd::Duration elapsed {};
    fnd::Duration bodyElapsed {};
};

class HttpTransport {
public:
    using Completion = std::function<void(TransferOutcome)>;
    using TransferId = uint64_t;

    static HttpTransport& shared();

    HttpTransport();
    ~HttpTransport();
    HttpTransport(const HttpTransport&) = delete;
    HttpTransport& operator=(const HttpTransport&) = delete;

    TransferId start(HttpRequest request, TransferOptions options, Completion completion);
    // Ends the transfer with kURLErrorCancelled unless it has finished already.
    void cancel(TransferId id);

    bool isWorkerThread() const { return std::this_thread::get_id() == m_thread.get_id(); }

    struct Transfer;

private:
    void run();
    void finish(Transfer& transfer, int curlCode);

    void* m_multi = nullptr;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Transfer>> m_incoming;
    std::vector<TransferId> m_cancelled;
    bool m_stopping = false;
    TransferId m_nextId = 1;
    std::unordered_map<TransferId, std::unique_ptr<Transfer>> m_active; // worker thread only
    std::thread m_thread;
};

} // namespace net
