// The API event that every content-server and video-platform request reports, under "api_event":
// the input's error code, service type, request URL, response status, duration (ms), size and
// source, and "env", the environment's name in lower case (never the input's).
#pragma once

#include "tracking/QMTEvent.h"

class QMTApiEvent : public QMTEvent {
public:
    static constexpr std::string_view kArchiveClassName = "QMTApiEvent";
    static constexpr std::string_view kWrapperKey = "api_event";
    static constexpr std::string_view kEventType = "api_event";

    explicit QMTApiEvent(QMTEventSource& source, const nlohmann::json& dictionary);

    const nlohmann::json& error_code() const { return field("error_code"); }
    const nlohmann::json& env() const { return field("env"); }
    const nlohmann::json& service_type() const { return field("service_type"); }
    const nlohmann::json& request_url() const { return field("request_url"); }
    const nlohmann::json& response_status() const { return field("response_status"); }
    const nlohmann::json& response_duration() const { return field("response_duration"); }
    const nlohmann::json& response_size() const { return field("response_size"); }
    const nlohmann::json& source() const { return field("source"); }

    nlohmann::json toMutableDictionary() const override;
    std::string archiveClassName() const override { return std::string(kArchiveClassName); }
    void encodeWithCoder(fnd::KeyedArchiver& coder) const override;
    static std::shared_ptr<QMTApiEvent> initWithCoder(const fnd::KeyedUnarchiver& coder);

private:
    QMTApiEvent() = default;
};
