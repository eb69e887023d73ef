#include "tracking/QMTRequestReport.h"

#include "content/QMDataMediator.h"
#include "platform/foundation/TextValues.h"
#include "platform/foundation/UncaughtFailure.h"
#include "tracking/QMTelemetryTracker.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>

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

// The secret fields, as query or form fields, JSON members or dictionary keys, in any case: the
// partner key, the TV-provider token, the playback session key ("pbs" in a stream URL, "sessionKey"
// in the entitlement reply) and the overlay's access key.
constexpr std::array<std::string_view, 5> kSecretFields = { "ak", "token", "pbs", "key", "sessionKey" };

// The length of the secret field's name at `at` that `followedBy` ends; 0 when none does.
size_t secretNameAt(std::string_view text, size_t at, std::string_view followedBy)
{
    for (auto name : kSecretFields) {
        if (fnd::holdsIgnoringCase(text, at, name) && fnd::holdsIgnoringCase(text, at + name.size(), followedBy))
            return name.size();
    }
    return 0;
}

bool isSecretField(std::string_view name)
{
    return std::any_of(kSecretFields.begin(), kSecretFields.end(),
        [&](std::string_view secret) { return secret.size() == name.size() && fnd::holdsIgnoringCase(name, 0, secret); });
}

// Whether a member of that name and value is replaced whole: a secret's name, a value not empty.
bool isSecretValue(std::string_view name, const nlohmann::json& value)
{
    if (!isSecretField(name) || value.is_null())
        return false;
    return !(value.is_string() && value.get_ref<const std::string&>().empty());
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The length of the character `hex` ("3D" for "=") percent-encoded at `at` once or more times over
// ("%3D", "%253D", "%25253D": each encoding turns the "%" into "%25"), or 0. Each "25" after the "%"
// is looked at once from that "%", and no other "%" stands among them: the caller's pass stays linear.
size_t encodedAt(std::string_view text, size_t at, std::string_view hex)
{
    if (at >= text.size() || text[at] != '%')
        return 0;
    size_t end = at + 1;
    while (end + 2 <= text.size() && text[end] == '2' && text[end + 1] == '5' && !fnd::holdsIgnoringCase(text, end, hex))
        end += 2;
    return fnd::holdsIgnoringCase(text, end, hex) ? end + hex.size() - at : 0;
}

// A query or form field's separator at `at` (its length; 0 for none): "?", "&" and ";" as they stand,
// "&" escaped in JSON text ("\u0026") and "?" and "&" percent-encoded, once or more ("%3F", "%26",
// "%2526": a URL carried in another's query, itself carried in a third's).
size_t separatorAt(std::string_view text, size_t at)
{
    const char c = text[at];
    if (c == '?' || c == '&' || c == ';')
        return 1;
    if (fnd::holdsIgnoringCase(text, at, "\\u0026"))
        return 6;
    if (const size_t ampersand = encodedAt(text, at, "26"))
        return ampersand;
    return encodedAt(text, at, "3F");
}

// One pass over the text, each character looked at a bounded number of times and copied or dropped
// once: secrets hide in replies and URLs of any length (a session key of tens of thousands of
// characters among them).
class Redaction {
public:
    explicit Redaction(std::string_view text)
        : m_text(text)
    {
        m_out.reserve(text.size() + text.size() / 4 + 16);
    }

    std::string run()
    {
        bool fieldMayStart = true; // the text's start, or just after a separator
        while (m_at < m_text.size()) {
            if (fieldMayStart && field())
                continue;
            fieldMayStart = false;
            if (streamQuery() || member())
                continue;
            if (const size_t separator = separatorAt(m_text, m_at)) {
                copy(separator);
                fieldMayStart = true;
                continue;
            }
            copy(1);
        }
        return std::move(m_out);
    }

private:
    void copy(size_t count)
    {
        m_out.append(m_text.substr(m_at, count));
        m_at += count;
    }

    // The end of a value starting at `from`: the first of `ends`, whitespace, a JSON escape ("\")
    // or, in percent-encoded text, an "&" encoded as deep as its "=" or less (`encoding`: the length
    // of that "=", "%3D" 3, "%253D" 5; 0 for text not encoded), or the text's end. An "&" encoded
    // deeper is a character of the value.
    size_t valueEnd(size_t from, std::string_view ends, size_t encoding, bool keepsJsonAmpersands) const
    {
        size_t at = from;
        while (at < m_text.size()) {
            const char c = m_text[at];
            if (ends.find(c) != std::string_view::npos || isSpace(c))
                break;
            if (c == '\\') {
                if (!keepsJsonAmpersands || !fnd::holdsIgnoringCase(m_text, at, "\\u0026"))
                    break;
                at += 6;
                continue;
            }
            if (encoding) {
                const size_t ampersand = encodedAt(m_text, at, "26");
                if (ampersand && ampersand <= encoding)
                    break;
                at += std::max<size_t>(ampersand, 1);
                continue;
            }
            ++at;
        }
        return at;
    }

    // "name=value" at the cursor, its name a secret's: the value, when not empty, replaced. The "="
    // may be percent-encoded once or more; the value then ends at an "&" encoded as deep or less.
    bool field()
    {
        size_t name = 0, equals = 0;
        for (auto secret : kSecretFields) {
            if (!fnd::holdsIgnoringCase(m_text, m_at, secret))
                continue;
            const size_t at = m_at + secret.size();
            equals = at < m_text.size() && m_text[at] == '=' ? 1 : encodedAt(m_text, at, "3D");
            if (equals) {
                name = secret.size();
                break;
            }
        }
        if (!name)
            return false;
        const size_t valueStart = m_at + name + equals;
        const size_t end = valueEnd(valueStart, "&#;\"'", equals > 1 ? equals : 0, false);
        copy(valueStart - m_at);
        replaceUntil(end);
        return true;
    }

    // An HLS stream URL's whole query (".m3u8?..." or, percent-encoded, ".m3u8%3F..." or ".m3u8%253F..."), when not
    // empty: a live play URL's query is the viewer's session, in whatever fields the delivery
    // service writes it. Fields joined by "&" escaped in JSON stay in it.
    bool streamQuery()
    {
        if (m_text[m_at] != '.' || !fnd::holdsIgnoringCase(m_text, m_at, ".m3u8"))
            return false;
        const size_t mark = m_at + 5;
        size_t start = 0;
        bool encoded = false;
        if (fnd::holdsIgnoringCase(m_text, mark, "?")) {
            start = mark + 1;
        } else if (const size_t question = encodedAt(m_text, mark, "3F")) {
            start = mark + question;
            encoded = true;
        } else {
            return false;
        }
        // A percent-encoded URL stands in an outer query, which its own "&" ends.
        const size_t end = valueEnd(start, encoded ? "#\"'<>&" : "#\"'<>", 0, true);
        copy(start - m_at);
        replaceUntil(end);
        return true;
    }

    // A JSON member "name": value at the cursor, its name a secret's: a value other than "" and null
    // replaced by the string "REDACTED".
    bool member()
    {
        if (m_text[m_at] != '"')
            return false;
        const size_t name = secretNameAt(m_text, m_at + 1, "\"");
        if (!name)
            return false;
        size_t at = m_at + name + 2;
        while (at < m_text.size() && isSpace(m_text[at]))
            ++at;
        if (at == m_text.size() || m_text[at] != ':')
            return false;
        ++at;
        while (at < m_text.size() && isSpace(m_text[at]))
            ++at;
        const size_t valueStart = at;
        if (at < m_text.size() && m_text[at] == '"') {
            // A string to its closing quote (to the text's end when it has none).
            for (++at; at < m_text.size() && m_text[at] != '"'; ++at) {
                if (m_text[at] == '\\')
                    ++at;
            }
            at = std::min(at + 1, m_text.size());
        } else {
            while (at < m_text.size() && m_text[at] != ',' && m_text[at] != '}' && m_text[at] != ']' && !isSpace(m_text[at]))
                ++at;
        }
        const std::string_view value = m_text.substr(valueStart, at - valueStart);
        copy(valueStart - m_at);
        if (value.empty() || value == "\"\"" || value == "null") {
            copy(value.size());
            return true;
        }
        m_out += '"';
        m_out += QMTRequestReport::kRedacted;
        m_out += '"';
        m_at = at;
        return true;
    }

    // The text from the cursor to `end` replaced, when there is any.
    void replaceUntil(size_t end)
    {
        if (end > m_at)
            m_out += QMTRequestReport::kRedacted;
        m_at = end;
    }

    std::string_view m_text;
    size_t m_at = 0;
    std::string m_out;
};

} // namespace

std::string QMTRequestReport::redactSecrets(std::string_view text)
{
    return Redaction(text).run();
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
    for (const auto& [key, member] : value.items())
        redacted[key] = isSecretValue(key, member) ? nlohmann::json(kRedacted) : redactedValue(member);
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
