// The error event: a playback, ad, game, page, request, sign-in or other failure, under
// "error_event", with the caller's code (000-SSSS-NNN), message and stack trace and, for failed
// requests, the request body and the reply text; an empty request body and the reply placeholder
// "no response" are left out.
#pragma once

#include "tracking/QMTEvent.h"

enum QMTErrorEventCode : int64_t {
    QMTErrorEventCodeVideoError = 0,
    QMTErrorEventCodeAdError = 1,
    QMTErrorEventCodeGameError = 2,
    QMTErrorEventCodePageError = 3,
    QMTErrorEventCodeApiError = 4,
    QMTErrorEventCodeMvpdError = 5,
    QMTErrorEventCodeError = 6,
};

class QMTErrorEvent : public QMTEvent {
public:
    static constexpr std::string_view kArchiveClassName = "QMTErrorEvent";
    static constexpr std::string_view kWrapperKey = "error_event";

    QMTErrorEvent(QMTEventSource& source, int64_t code, const nlohmann::json& dictionary);

    static std::optional<std::string> eventTypeForCode(int64_t code);

    int64_t eventCode() const { return m_eventCode.value_or(0); }
    const nlohmann::json& error_code() const { return field("error_code"); }
    const nlohmann::json& message() const { return field("message"); }
    const nlohmann::json& stacktrace() const { return field("stacktrace"); }
    const nlohmann::json& api_request() const { return field("api_request"); }
    const nlohmann::json& api_response() const { return field("api_response"); }

    nlohmann::json toMutableDictionary() const override;
    std::string archiveClassName() const override { return std::string(kArchiveClassName); }
    void encodeWithCoder(fnd::KeyedArchiver& coder) const override;
    static std::shared_ptr<QMTErrorEvent> initWithCoder(const fnd::KeyedUnarchiver& coder);

private:
    QMTErrorEvent() = default;
};
