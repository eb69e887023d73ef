/*
 * Decides by a field's name whether it holds an identifier and applies size limits accordingly.
 * oversizedIdentifier() reports a too-long identifier and changes nothing, while
 * boundedFieldValue() walks a JSON value and returns a copy whose long texts boundedText() has
 * cut. Sizes are counted in bytes, not characters.
 */
#include "platform/foundation/FieldBounds.h"

namespace fnd {

namespace {

bool endsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// "…" in UTF-8.
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

// Identifiers the replies name without a separator before their "id".
constexpr std::string_view kCompactIdentifierNames[] = { "cid", "vcid", "fwid", "_fwid", "tmsid", "@tmsid", "guid", "uuid", "geouserid" };

} // namespace

bool isIdentifierName(std::string_view name)
{
    if (name == "id" || name == "@id" || name == "_id" || name == "ID")
        return true;
    for (auto compact : kCompactIdentifierNames) {
        if (name == compact)
            return true;
    }
    // Case matters: "videoId" and "video_id" match, while "videoid" and "valid" do not.
    return endsWith(name, "_id") || endsWith(name, "Id") || endsWith(name, "ID");
}

std::optional<std::string> oversizedIdentifier(const nlohmann::json& object)
{
    if (!object.is_object())
        return std::nullopt;
    for (const auto& [name, value] : object.items()) {
        if (value.is_string() && value.get_ref<const std::string&>().size() > kMaximumIdentifierLength && isIdentifierName(name))
            return "its \"" + name + "\" has " + std::to_string(value.get_ref<const std::string&>().size()) + " bytes, more than the "
                + std::to_string(kMaximumIdentifierLength) + " an identifier may have";
    }
    return std::nullopt;
}

std::string boundedText(std::string_view text, std::size_t limit)
{
    if (text.size() <= limit)
        return std::string(text);
    // The mark alone takes 3 bytes, so a smaller limit leaves room for nothing.
    if (limit < kEllipsis.size())
        return std::string();
    std::size_t cut = limit - kEllipsis.size();
    // Steps back over UTF-8 continuation bytes so that no character is split. With limit 6 the cut
    // starts at 3; in a longer text beginning "abé" that is the second byte of "é", so it moves to
    // 2 and the result is "ab…", 5 bytes.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    std::string bounded(text.substr(0, cut));
    bounded += kEllipsis;
    return bounded;
}

nlohmann::json boundedFieldValue(std::string_view name, const nlohmann::json& value)
{
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        const std::size_t limit = isIdentifierName(name) ? kMaximumIdentifierLength : kMaximumReportedTextLength;
        return text.size() <= limit ? value : nlohmann::json(boundedText(text, limit));
    }
    if (value.is_array()) {
        auto bounded = nlohmann::json::array();
        // Elements have no name of their own and are bounded under the array's, so strings in a
        // "video_id" array are cut to 1024 bytes.
        for (const auto& element : value)
            bounded.push_back(boundedFieldValue(name, element));
        return bounded;
    }
    if (value.is_object()) {
        auto bounded = nlohmann::json::object();
        for (const auto& [key, member] : value.items())
            bounded[key] = boundedFieldValue(key, member);
        return bounded;
    }
    return value;
}

} // namespace fnd
