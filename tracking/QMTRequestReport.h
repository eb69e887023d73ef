// The report that every content-server and video-platform request makes to the telemetry
// tracker: an API event for every completed request, successful or not, and an error event for
// every failed request and for every reply that arrives in the wrong form, with the error code
// "000-<section>-<cause>" of the request's section; and, for the requests that sample, a download
// speed sample for the content store.
//
// A request client keeps one report per request kind (service type, section, error kinds, whether
// it samples) and calls it from its completion handler:
//   success:    reportSuccess (API event "200", then the speed sample), then, when the reply is
//               not in the expected form, reportWrongForm (cause "603", "invalid format");
//   failure:    reportFailure (error event with the HTTP status as cause, "403" without one, then
//               the API event with the failure's description).
//
// No secret leaves the device: the partner key ("ak"), the TV-provider token ("token"), the
// playback session ("pbs", "sessionKey", the query of a stream URL) and the overlay's key ("key")
// are replaced by "REDACTED": in the API event's URL and message here, and in everything an error
// event carries (request body, reply text, message) by the telemetry tracker's error entry, which
// every error event passes through.
//
// Main thread (the tracker's thread); the speed sample may be handed in from anywhere.
#pragma once

#include "platform/foundation/Error.h"
#include "platform/net/HttpReply.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class QMTelemetryTracker;
class QMDataMediator;

class QMTRequestReport {
public:
    static constexpr std::string_view kWrongFormCause = "603";
    static constexpr std::string_view kInvalidFormatMessage = "invalid format";
    static constexpr std::string_view kCustomMessageKey = "NewRelicErrorCustomMessage";
    static constexpr std::string_view kRedacted = "REDACTED";
    // Replies of this declared length or more are not copied into error events.
    static constexpr int64_t kLargestReportedReply = 0x80000;

    // `section` as the error codes spell it ("0310", or the three-digit "000"); no error kind means
    // that kind of error event is not sent.
    QMTRequestReport(std::string serviceType, std::string section, std::optional<int64_t> failureKind,
        std::optional<int64_t> wrongFormKind, bool samplesDownloadSpeed);

    const std::string& serviceType() const { return m_serviceType; }
    const std::string& section() const { return m_section; }

    // The API event and the speed sample of a successful request.
    void reportSuccess(const net::HttpReply& reply, QMTelemetryTracker& tracker, QMDataMediator& mediator) const;
    void reportSuccess(const net::HttpReply& reply) const;
    // The error event of a reply in the wrong form (call after reportSuccess).
    void reportWrongForm(const net::HttpReply& reply, QMTelemetryTracker& tracker) const;
    void reportWrongForm(const net::HttpReply& reply) const;
    // The error event, then the API event, of a failed request.
    void reportFailure(const net::HttpReply& reply, QMTelemetryTracker& tracker) const;
    void reportFailure(const net::HttpReply& reply) const;

    // The dictionaries themselves.
    nlohmann::json successApiEvent(const net::HttpReply& reply) const;
    nlohmann::json failureApiEvent(const net::HttpReply& reply) const;
    // `cause`: "603" or a status. The texts are as they came: the tracker's error entry redacts them.
    nlohmann::json errorEvent(const net::HttpReply& reply, std::string_view cause, std::string_view message) const;
    // "000-<section>-<cause>".
    std::string errorCode(std::string_view cause) const;

    // The failure's status as a cause: the HTTP status, "403" without a response.
    static std::string statusCause(const net::HttpReply& reply);
    // Duration in whole milliseconds, truncated.
    static int64_t durationMilliseconds(const net::HttpReply& reply);
    // The declared length when it is 1 or more, else 0.
    static int64_t responseSize(const net::HttpReply& reply);
    // Bits per second of the declared length over the duration; nothing for a zero duration.
    static std::optional<double> downloadSpeedSample(const net::HttpReply& reply);
    // The error passed on by the handlers that rebuild it: same domain, code and user info, plus
    // "NewRelicErrorCustomMessage" naming the request URL and the reply text (both redacted).
    static fnd::Error rebuiltError(const fnd::Error& error, const net::HttpReply& reply);
    // The text with the values of "ak", "token", "pbs", "key" and "sessionKey" (names in any case)
    // replaced by "REDACTED", whether they stand as query or form fields (also after a "&" escaped
    // as "\u0026" or percent-encoded) or as JSON members, and the whole query of every HLS stream
    // URL (".m3u8?..." or ".m3u8%3F..."). Only a value that is there is a secret: an empty one
    // ("token=", "token": "" or null) stays as it is, so that a request without one still shows.
    // One pass, in time and memory in proportion to the text.
    static std::string redactSecrets(std::string_view text);
    // The same for every text of a JSON value, and the whole value of a member under one of those
    // names (not an empty string, nor null); the rest of the value as it is.
    static nlohmann::json redactedValue(const nlohmann::json& value);
    // The current thread's call stack, frames joined by single blanks (module file names and
    // module-relative offsets, as fnd::callStackSymbols gives them).
    static std::string stacktrace();

private:
    std::string m_serviceType;
    std::string m_section;
    std::optional<int64_t> m_failureKind;
    std::optional<int64_t> m_wrongFormKind;
    bool m_samplesDownloadSpeed;
};
