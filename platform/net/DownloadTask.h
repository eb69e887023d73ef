// A download in progress: the reply body goes to a temporary file; when it is complete the
// destination step runs with that file and the response on a serial queue of the downloads' own
// (never on the HTTP worker thread, which carries every request's bytes) and answers
// where the file is to go (the session moves it there, replacing a file in the way) or nothing
// (the file is deleted); the step may also move the file itself and answer where it put it. Then
// the completion runs on the main queue with the final location, the response, the bytes received
// and the elapsed time. A download does not judge the HTTP status: an error page is a file too.
#pragma once

#include "platform/foundation/Clock.h"
#include "platform/foundation/Error.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace net {

class HttpTransport;

struct DownloadResult {
    HttpRequest request;
    // Where the file ended up; nothing when the download or the move failed or the destination
    // step answered nothing.
    std::optional<std::filesystem::path> location;
    std::optional<HttpResponse> response; // its body is empty: the bytes went to the file
    std::optional<fnd::Error> error;
    int64_t bytesReceived = 0;
    fnd::Duration elapsed {};
};

using DownloadDestination
    = std::function<std::optional<std::filesystem::path>(const std::filesystem::path& temporaryFile, const HttpResponse& response)>;
using DownloadCompletion = std::function<void(DownloadResult)>;

class DownloadTask {
public:
    enum class State { Running, Completed, Cancelled };

    DownloadTask(uint64_t identifier, std::string url)
        : m_identifier(identifier)
        , m_url(std::move(url))
    {
    }

    uint64_t identifier() const { return m_identifier; }
    const std::string& url() const { return m_url; }
    State state() const { return m_state.load(); }
    // Ends the download with kURLErrorCancelled unless it has finished.
    void cancel();

private:
    friend class HttpSession;
    uint64_t m_identifier;
    std::string m_url;
    std::atomic<State> m_state { State::Running };
    HttpTransport* m_transport = nullptr;
    uint64_t m_transferId = 0;
};

} // namespace net
