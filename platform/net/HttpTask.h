// A handle on a data request in flight. cancel() ends it with kURLErrorCancelled (the completion
// still runs, once) unless it has finished; an empty handle does nothing.
#pragma once

#include <cstdint>

namespace net {

class HttpTransport;

class HttpTask {
public:
    HttpTask() = default;
    HttpTask(HttpTransport* transport, uint64_t transferId)
        : m_transport(transport)
        , m_transferId(transferId)
    {
    }

    void cancel() const;
    bool isValid() const { return m_transport != nullptr; }

private:
    HttpTransport* m_transport = nullptr;
    uint64_t m_transferId = 0;
};

} // namespace net
