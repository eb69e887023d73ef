// Helpers of the telemetry event families: reading the dictionaries that callers hand the tracker
// (a value under a key: JSON null when the input is not a dictionary, has no such key, or holds null
// there), Foundation's 32-bit integer reading of a value, and the code-to-event-type tables.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qmt {

const nlohmann::json& inputValue(const nlohmann::json& input, std::string_view key);
bool hasInputValue(const nlohmann::json& input, std::string_view key);

// A number's or a boolean's integer value, a text's leading integer (Foundation's intValue), as a
// 32-bit integer; 0 for nothing, null, arrays and dictionaries.
int32_t int32Value(const nlohmann::json& value);

// A text as a JSON string, nothing as null (a field left out).
inline nlohmann::json textOrNull(const std::optional<std::string>& text)
{
    return text ? nlohmann::json(*text) : nlohmann::json();
}

// The event type of a code in a family's table (the code is the index); nothing outside it.
inline std::optional<std::string> eventTypeFromTable(std::span<const std::string_view> table, int64_t code)
{
    if (code < 0 || static_cast<uint64_t>(code) >= table.size())
        return std::nullopt;
    return std::string(table[static_cast<size_t>(code)]);
}

} // namespace qmt
