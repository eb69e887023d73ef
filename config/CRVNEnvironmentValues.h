// Reading the environment property list's sections and values, the way every environment record
// does: a missing section, a missing key or a value of the wrong type reads as nothing (strings) or
// false (flags), and nothing throws whatever the property list holds.
#pragma once

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace crvn_environment {

// The dictionary reached from `dictionary` by the keys of `path` in turn; an empty dictionary when
// a step is missing or is not a dictionary.
const nlohmann::json& sectionAt(const nlohmann::json& dictionary, std::initializer_list<std::string_view> path);

// The string under `key`; nothing when the key is missing or holds anything but a string.
std::optional<std::string> stringValue(const nlohmann::json& section, std::string_view key);

// The truth value under `key`: a boolean as it is, a number when it is not zero, a string by
// Foundation's text rules ("YES", "true", "1"); false for a missing key and any other kind.
bool boolValue(const nlohmann::json& section, std::string_view key);

} // namespace crvn_environment
