/*
 * One helper edits the caller's dictionary in place, the other a copy; both overwrite an existing
 * key.
 */
#include "util/CRVNDictionaryAdditions.h"

#include <string>

void setObjectIfNotNil(nlohmann::json& dictionary, std::string_view key, const std::optional<nlohmann::json>& value)
{
    if (value)
        dictionary[std::string(key)] = *value;
}

nlohmann::json dictionaryWithAppendedKey(const nlohmann::json& dictionary, std::string_view key, nlohmann::json value)
{
    // A non-object input is dropped: [1] with key "a" and value 2 gives {"a": 2}.
    nlohmann::json copy = dictionary.is_object() ? dictionary : nlohmann::json::object();
    copy[std::string(key)] = std::move(value);
    return copy;
}
