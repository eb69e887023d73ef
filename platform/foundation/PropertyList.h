// Property lists (XML and binary, read with libplist) as JSON values. Dictionaries, arrays, strings,
// booleans, integers and reals map to their JSON kinds. The two kinds JSON lacks are kept apart as
// one-key objects, so that a reader can tell them from a dictionary:
//   date -> {"$date": <seconds since 1970-01-01 UTC, a double>}
//   data -> {"$data": "<base64 of the bytes>"}
// Use isDate/dateValue and isData/dataValue rather than looking at the keys. A property-list UID
// (keyed archives only) becomes {"$uid": <integer>}.
//
// The writer turns such a JSON value back into a property list (XML or binary); null has no
// property-list form and is an error.
#pragma once

#include "platform/foundation/Date.h"
#include "platform/foundation/Error.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fnd {

inline constexpr std::string_view kPropertyListDateKey = "$date";
inline constexpr std::string_view kPropertyListDataKey = "$data";
inline constexpr std::string_view kPropertyListUIDKey = "$uid";

// Error codes of PropertyList (domain kCocoaErrorDomain, Foundation's property-list codes).
inline constexpr long kPropertyListReadCorruptError = 3840;
inline constexpr long kPropertyListWriteInvalidError = 3852;
inline constexpr long kFileReadNoSuchFileError = 260;

class PropertyList {
public:
    // XML or binary, told apart by the content.
    static Result<nlohmann::json> parse(std::string_view bytes);
    static Result<nlohmann::json> readFile(const std::filesystem::path& path);

    enum class Format { XML, Binary };
    static Result<std::string> serialize(const nlohmann::json& value, Format format = Format::XML);

    static nlohmann::json makeDate(const Date& date);
    static nlohmann::json makeData(const std::vector<uint8_t>& bytes);
    static bool isDate(const nlohmann::json& value);
    static bool isData(const nlohmann::json& value);
    // Nothing when the value is not a date / data value.
    static std::optional<Date> dateValue(const nlohmann::json& value);
    static std::optional<std::vector<uint8_t>> dataValue(const nlohmann::json& value);
};

} // namespace fnd
