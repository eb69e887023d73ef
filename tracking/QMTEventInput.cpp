/*
 * Turns loosely typed JSON into values that event constructors can use without checking types
 * first. Lookups go through one function that answers a miss with a shared null, and the integer
 * reading picks its rule by the JSON type it finds.
 */
#include "tracking/QMTEventInput.h"

#include "platform/foundation/TextValues.h"

#include <cmath>
#include <limits>

namespace qmt {

const nlohmann::json& inputValue(const nlohmann::json& input, std::string_view key)
{
    // Static because a reference is returned: it points here or into the input, which must outlive
    // it.
    static const nlohmann::json null;
    if (!input.is_object())
        return null;
    auto value = input.find(key);
    return value == input.end() ? null : *value;
}

bool hasInputValue(const nlohmann::json& input, std::string_view key)
{
    return !inputValue(input, key).is_null();
}

int32_t int32Value(const nlohmann::json& value)
{
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    // Integers keep their low 32 bits, as a number's intValue does.
    if (value.is_number_integer())
        return static_cast<int32_t>(value.get<int64_t>());
    if (value.is_number_unsigned())
        return static_cast<int32_t>(value.get<uint64_t>());
    if (value.is_number_float()) {
        double number = std::trunc(value.get<double>());
        // NaN would fail both range tests below, and casting it is undefined.
        if (std::isnan(number))
            return 0;
        // Floating-point values saturate where integers wrap: 3e9 gives 2147483647, the integer
        // 3000000000 gives -1294967296.
        if (number >= static_cast<double>(std::numeric_limits<int32_t>::max()))
            return std::numeric_limits<int32_t>::max();
        if (number <= static_cast<double>(std::numeric_limits<int32_t>::min()))
            return std::numeric_limits<int32_t>::min();
        return static_cast<int32_t>(number);
    }
    if (value.is_string())
        return fnd::intValue(value.get_ref<const std::string&>());
    return 0;
}

} // namespace qmt
