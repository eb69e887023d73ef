#include "playback/ActiveArea.h"

#include <cstdlib>

namespace {

// A float's value: a number, or the leading number of a text (0 when there is none).
double floatValue(const nlohmann::json& dictionary, const char* key)
{
    if (!dictionary.is_object())
        return 0;
    auto found = dictionary.find(key);
    if (found == dictionary.end())
        return 0;
    if (found->is_number())
        return static_cast<float>(found->get<double>());
    if (found->is_boolean())
        return found->get<bool>() ? 1 : 0;
    if (found->is_string())
        return static_cast<float>(std::strtod(found->get_ref<const std::string&>().c_str(), nullptr));
    return 0;
}

} // namespace

void ActiveArea::setValues(const nlohmann::json& dictionary)
{
    m_x = floatValue(dictionary, "x");
    m_y = floatValue(dictionary, "y");
    m_width = floatValue(dictionary, "width");
    m_height = floatValue(dictionary, "height");
}
