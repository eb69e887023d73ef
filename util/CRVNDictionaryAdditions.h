// Dictionary helpers over the JSON values that hold the application's dictionaries.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

// Stores the value under the key only when there is a value (a JSON null is a value); otherwise the
// dictionary stays as it was. Telemetry events build their dictionaries with it, so that a key
// without a value is left out instead of sent as null.
void setObjectIfNotNil(nlohmann::json& dictionary, std::string_view key, const std::optional<nlohmann::json>& value);

// A copy of the dictionary with the key set to the value (an empty dictionary when given no object).
nlohmann::json dictionaryWithAppendedKey(const nlohmann::json& dictionary, std::string_view key, nlohmann::json value);
