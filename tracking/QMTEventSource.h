// What every new telemetry event takes from the tracker that creates it: the current session id,
// the data-model version and application environment of the telemetry configuration, and the
// tracker's note of the newest event's time. The telemetry tracker implements it; events are
// created only by the tracker.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class QMTEventSource {
public:
    virtual ~QMTEventSource() = default;

    // The current session id; draws one first when there is none.
    virtual std::string getCurrentSessionId() = 0;
    virtual std::optional<std::string> datamodel_version() const = 0;
    virtual std::optional<std::string> app_environment() const = 0;
    // Told the creation time (milliseconds since 1970) of every event as it is created.
    virtual void setLastEventTimestamp(int64_t milliseconds) = 0;
};
