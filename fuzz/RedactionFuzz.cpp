// Feeds arbitrary bytes, as the texts an error event or a trace line carries (URLs, request bodies,
// replies, messages), to the redaction of secrets: in text, and, when the bytes read as JSON, in the
// value. The text's redaction must take at most a few times the text's room and leave nothing more
// to redact; no member of a secret's name may keep a value. Any crash (a stack overflow on a long
// field among them), sanitizer report or escaping exception is a fault.
#include "platform/net/JsonResponseDecoder.h"
#include "tracking/QMTRequestReport.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

bool isSecretName(std::string_view name)
{
    static constexpr std::array<std::string_view, 5> kNames = { "ak", "token", "pbs", "key", "sessionkey" };
    std::string lowered(name);
    for (auto& c : lowered)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    for (auto secret : kNames) {
        if (lowered == secret)
            return true;
    }
    return false;
}

void checkRedacted(const nlohmann::json& value)
{
    if (value.is_array()) {
        for (const auto& element : value)
            checkRedacted(element);
    } else if (value.is_object()) {
        for (const auto& [key, member] : value.items()) {
            const bool empty = member.is_null() || (member.is_string() && member.get_ref<const std::string&>().empty());
            if (isSecretName(key) && !empty && member != nlohmann::json(QMTRequestReport::kRedacted))
                __builtin_trap();
            checkRedacted(member);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string redacted = QMTRequestReport::redactSecrets(text);
    if (redacted.size() > 3 * text.size() + 16)
        __builtin_trap();
    if (QMTRequestReport::redactSecrets(redacted) != redacted)
        __builtin_trap();
    // Values come from replies the decoder bounded in depth.
    if (net::jsonNestsDeeperThan(text, net::JsonResponseDecoder::kMaximumNestingDepth))
        return 0;
    auto value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!value.is_discarded())
        checkRedacted(QMTRequestReport::redactedValue(value));
    return 0;
}
