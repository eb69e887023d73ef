#include "tracking/QMTRequestReport.h"

#include "content/QMDataMediator.h"
#include "platform/foundation/UncaughtFailure.h"
#include "tracking/QMTelemetryTracker.h"

#include <chrono>
#include <cstdlib>
#include <regex>

QMTRequestReport::QMTRequestReport(std::string serviceType, std::string section, std::optional<int64_t> failureKind,
    std::optional<int64_t> wrongFormKind, bool samplesDownloadSpeed)
    : m_serviceType(std::move(serviceType))
    , m_section(std::move(section))
    , m_failureKind(failureKind)
    , m_wrongFormKind(wrongFormKind)
    , m_samplesDownloadSpeed(samplesDownloadSpeed)
{
}

// MARK: - Pieces

std::string QMTRequestReport::statusCause(const net::HttpReply& reply)
{
    return reply.response && reply.response->statusCode > 0 ? std::to_string(reply.response->statusCode) : "403";
}

int64_t QMTRequestReport::durationMilliseconds(const net::HttpReply& reply)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(reply.elapsed).count();
}

int64_t QMTRequestReport::responseSize(const net::HttpReply& reply)
{
    return reply.response && reply.response->expectedContentLength >= 1 ? reply.response->expectedContentLength : 0;
}

std::optional<double> QMTRequestReport::downloadSpeedSample(const net::HttpReply& reply)
{
    double seconds = std::chrono::duration<double>(reply.elapsed).count();
    if (!(seconds > 0))
        return std::nullopt;
    int64_t length = reply.response ? reply.response->expectedContentLength : 0;
    return static_cast<double>(length * 8) / seconds;
}

std::string QMTRequestReport::errorCode(std::string_view cause) const
{
    return "000-" + m_section + "-" + std::string(cause);
}

std::string QMTRequestReport::redactSecrets(std::string_view text)
{
    // Also the entitlement reply's "sessionKey" member: the key of the playback session.
    static const std::regex field(R"re(((?:^|[?&;])(?:ak|token|pbs|key)=)[^&#;\s"']*)re");
    static const std::regex member(R"re(("(?:ak|token|pbs|key|sessionKey)"\s*:\s*)(?:"(?:[^"\\]|\\.)*"|[^,}\]\s]+))re");
    std::string result = std::regex_replace(std::string(text), field, "$1" + std::string(kRedacted));
    return std::regex_replace(result, member, "$1\"" + std::string(kRedacted) + "\"");
}

std::string QMTRequestReport::stacktrace()
{
    std::string text;
    for (const auto& frame : fnd::callStackSymbols()) {
        if (!text.empty())
            text += ' ';
        text += frame;
    }
    return text;
}

fnd::Error QMTRequestReport::rebuiltError(const fnd::Error& error, const net::HttpReply& reply)
{
    fnd::Error rebuilt(error.domain, error.code, error.userInfo.is_object() ? error.userInfo : nlohmann::json::object());
    std::string replyText = reply.response ? reply.response->text() : "";
    rebuilt.userInfo[std::string(kCustomMessageKey)] = "Error on operation: " + redactSecrets(reply.request.url)
        + " with response:" + redactSecrets(replyText);
    return rebuilt;
}

// MARK: - Dictionaries

nlohmann::json QMTRequestReport::successApiEvent(const net::HttpReply& reply) const
{
    return {
        { "service_type", m_serviceType },
        { "request_url", redactSecrets(reply.request.url) },
        { "response_status", "200" },
        { "response_duration", durationMilliseconds(reply) },
        { "response_size", responseSize(reply) },
    };
}

nlohmann::json QMTRequestReport::failureApiEvent(const net::HttpReply& reply) const
{
    auto dictionary = successApiEvent(reply);
    dictionary["response_status"] = statusCause(reply);
    dictionary["error_code"] = redactSecrets(reply.error ? reply.error->localizedDescription() : "");
    return dictionary;
}

nlohmann::json QMTRequestReport::errorEvent(const net::HttpReply& reply, std::string_view cause, std::string_view message) const
{
    const auto& body = reply.request.body;
    nlohmann::json dictionary {
        { "api_request", net::isValidUtf8(body) ? redactSecrets(body) : std::string() },
        { "error_code", errorCode(cause) },
        { "message", redactSecrets(message) },
        { "stacktrace", stacktrace() },
    };
    if (reply.response) {
        // A reply that declares no length is measured: large bodies stay off the wire either way.
        int64_t length = reply.response->expectedContentLength >= 0 ? reply.response->expectedContentLength
                                                                    : static_cast<int64_t>(reply.response->body.size());
        if (length < kLargestReportedReply) {
            auto text = reply.response->text();
            dictionary["api_response"] = text.empty() ? std::string("no response") : redactSecrets(text);
        }
    }
    return dictionary;
}

// MARK: - Handlers

void QMTRequestReport::reportSuccess(const net::HttpReply& reply, QMTelemetryTracker& tracker, QMDataMediator& mediator) const
{
    tracker.trackApiEventWithDictionary(successApiEvent(reply));
    if (!m_samplesDownloadSpeed)
        return;
    if (auto sample = downloadSpeedSample(reply))
        mediator.addDownloadSpeedCalculation(*sample);
}

void QMTRequestReport::reportSuccess(const net::HttpReply& reply) const
{
    reportSuccess(reply, QMTelemetryTracker::sharedManager(), QMDataMediator::sharedMediator());
}

void QMTRequestReport::reportWrongForm(const net::HttpReply& reply, QMTelemetryTracker& tracker) const
{
    if (m_wrongFormKind)
        tracker.trackErrorEventWithCode(*m_wrongFormKind, errorEvent(reply, kWrongFormCause, kInvalidFormatMessage));
}

void QMTRequestReport::reportWrongForm(const net::HttpReply& reply) const
{
    reportWrongForm(reply, QMTelemetryTracker::sharedManager());
}

void QMTRequestReport::reportFailure(const net::HttpReply& reply, QMTelemetryTracker& tracker) const
{
    if (m_failureKind) {
        auto message = reply.error ? reply.error->localizedDescription() : std::string();
        tracker.trackErrorEventWithCode(*m_failureKind, errorEvent(reply, statusCause(reply), message));
    }
    tracker.trackApiEventWithDictionary(failureApiEvent(reply));
}

void QMTRequestReport::reportFailure(const net::HttpReply& reply) const
{
    reportFailure(reply, QMTelemetryTracker::sharedManager());
}
