#include "tracking/QMTRequestReport.h"

#include "content/QMDataMediator.h"
#include "platform/foundation/UncaughtFailure.h"
#include "tracking/QMTelemetryTracker.h"

#include <algorithm>
#include <array>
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

namespace {

// The secret fields, as query or form fields, JSON members or dictionary keys: the partner key, the
// TV-provider token, the playback session key ("pbs" in a stream URL, "sessionKey" in the
// entitlement reply) and the overlay's access key.
constexpr std::array<std::string_view, 5> kSecretFields = { "ak", "token", "pbs", "key", "sessionKey" };

std::string secretFieldNames()
{
    std::string names;
    for (auto name : kSecretFields)
        names += (names.empty() ? "" : "|") + std::string(name);
    return names;
}

} // namespace

std::string QMTRequestReport::redactSecrets(std::string_view text)
{
    static const std::regex field("((?:^|[?&;])(?:" + secretFieldNames() + R"re()=)[^&#;\s"']*)re");
    static const std::regex member("(\"(?:" + secretFieldNames() + R"re()"\s*:\s*)(?:"(?:[^"\\]|\\.)*"|[^,}\]\s]+))re");
    // The whole query of an HLS stream URL: a live play URL's query is the viewer's session, in
    // whatever fields the delivery service writes it.
    static const std::regex streamQuery(R"re((\.m3u8\?)[^#\s"'<>\\]*)re", std::regex::icase);
    const std::string redacted(kRedacted);
    std::string result = std::regex_replace(std::string(text), streamQuery, "$1" + redacted);
    result = std::regex_replace(result, field, "$1" + redacted);
    return std::regex_replace(result, member, "$1\"" + redacted + "\"");
}

nlohmann::json QMTRequestReport::redactedValue(const nlohmann::json& value)
{
    if (value.is_string())
        return redactSecrets(value.get_ref<const std::string&>());
    if (value.is_array()) {
        auto redacted = nlohmann::json::array();
        for (const auto& element : value)
            redacted.push_back(redactedValue(element));
        return redacted;
    }
    if (!value.is_object())
        return value;
    auto redacted = nlohmann::json::object();
    for (const auto& [key, member] : value.items()) {
        const bool secret = std::find(kSecretFields.begin(), kSecretFields.end(), key) != kSecretFields.end();
        redacted[key] = secret ? nlohmann::json(kRedacted) : redactedValue(member);
    }
    return redacted;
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
        { "api_request", net::isValidUtf8(body) ? body : std::string() },
        { "error_code", errorCode(cause) },
        { "message", std::string(message) },
        { "stacktrace", stacktrace() },
    };
    if (reply.response) {
        // A reply that declares no length is measured: large bodies stay off the wire either way.
        int64_t length = reply.response->expectedContentLength >= 0 ? reply.response->expectedContentLength
                                                                    : static_cast<int64_t>(reply.response->body.size());
        if (length < kLargestReportedReply) {
            auto text = reply.response->text();
            dictionary["api_response"] = text.empty() ? std::string("no response") : text;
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
