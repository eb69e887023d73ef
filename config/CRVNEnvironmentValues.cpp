/*
 * Walks the environment dictionary and reads typed values from it. sectionAt narrows the
 * dictionary to a section, and stringValue and boolValue then look up one key in it through
 * valueFor. Inside, absence is a null pointer; callers see an empty dictionary, nullopt or false
 * instead.
 */
#include "config/CRVNEnvironmentValues.h"

#include "platform/foundation/TextValues.h"

namespace crvn_environment {

namespace {

// Static because sectionAt returns a reference: a local empty object would be gone before the
// caller read it.
const nlohmann::json& emptyDictionary()
{
    static const nlohmann::json empty = nlohmann::json::object();
    return empty;
}

const nlohmann::json* valueFor(const nlohmann::json& section, std::string_view key)
{
    if (!section.is_object())
        return nullptr;
    auto found = section.find(key);
    return found == section.end() ? nullptr : &*found;
}

} // namespace

// The result refers into `dictionary` or to the shared empty object, so the dictionary must
// outlive it.
const nlohmann::json& sectionAt(const nlohmann::json& dictionary, std::initializer_list<std::string_view> path)
{
    const nlohmann::json* current = &dictionary;
    for (auto key : path) {
        current = valueFor(*current, key);
        if (!current || !current->is_object())
            return emptyDictionary();
    }
    // The check matters for an empty path, where the loop has tested nothing.
    return current->is_object() ? *current : emptyDictionary();
}

std::optional<std::string> stringValue(const nlohmann::json& section, std::string_view key)
{
    const nlohmann::json* value = valueFor(section, key);
    if (!value || !value->is_string())
        return std::nullopt;
    return value->get<std::string>();
}

bool boolValue(const nlohmann::json& section, std::string_view key)
{
    const nlohmann::json* value = valueFor(section, key);
    if (!value)
        return false;
    if (value->is_boolean())
        return value->get<bool>();
    if (value->is_number_integer())
        return value->get<long long>() != 0;
    if (value->is_number_unsigned())
        return value->get<unsigned long long>() != 0;
    if (value->is_number_float())
        return value->get<double>() != 0;
    if (value->is_string())
        return fnd::boolValue(value->get_ref<const std::string&>());
    return false;
}

} // namespace crvn_environment
