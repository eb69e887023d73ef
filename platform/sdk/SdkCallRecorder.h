// The record of every call made to an outside measurement service. The services themselves are not
// part of this build: each has a small interface here whose implementation writes each call, with
// its arguments, to this recorder. Tests read the list; the runner's trace installs a sink that
// turns each call into an "sdk" event. Each argument's texts are bounded (fnd::boundedFieldValue).
//
// Thread-safe; the sink is called outside the recorder's lock, after the call is listed.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace sdk {

struct SdkCall {
    std::string service;    // "videoMeasurement", "audienceMeasurement", "performanceMonitoring"
    std::string call;       // the operation, e.g. "play", "loadMetadata"
    nlohmann::json arguments = nlohmann::json::object();

    bool operator==(const SdkCall& other) const = default;
};

class SdkCallRecorder {
public:
    using Sink = std::function<void(const SdkCall&)>;

    static SdkCallRecorder& shared();

    void record(std::string_view service, std::string_view call, nlohmann::json arguments = nlohmann::json::object());

    std::vector<SdkCall> calls() const;
    // The calls made to one service, in order.
    std::vector<SdkCall> callsTo(std::string_view service) const;
    void clear();

    // Receives every call after it is listed; an empty function removes it.
    void setSink(Sink sink);

private:
    mutable std::mutex m_mutex;
    std::vector<SdkCall> m_calls;
    Sink m_sink;
};

} // namespace sdk
