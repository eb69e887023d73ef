// Bounds on the fields that outside replies carry, shared by every reader of them.
//
// An identifier names a thing: a content item's "id", an episode's "@id", an ad slot's "custom_id",
// a TV provider's "id". Real ones are UUIDs (36 characters), numbers, slugs and URNs of well under a
// hundred characters; kMaximumIdentifierLength (1 KiB) is generous for every one of them. A longer
// one is no identifier: the item that carries it is malformed and is refused whole, as an oversized
// picture is, before it is copied into requests, telemetry and analytics.
//
// What one telemetry or analytics field carries is bounded too: an identifier field (by its name,
// see isIdentifierName) to kMaximumIdentifierLength, any other text (a request body, a reply's text,
// a message) to kMaximumReportedTextLength, as much as the error events report of a reply.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace fnd {

inline constexpr std::size_t kMaximumIdentifierLength = 1024;
inline constexpr std::size_t kMaximumReportedTextLength = 512 * 1024;

// Whether a member of this name holds an identifier: "id", "@id", "_id", a name ending in "_id" or
// "Id" ("custom_id", "video_id", "partner_api_id", "videoId"), "ID" alone or at the end, and the
// replies' compact ones ("cid", "fwid", "@tmsid", "guid", "uuid", ...).
bool isIdentifierName(std::string_view name);

// Why an object of a reply is malformed for its identifiers: the first of its own members (not those
// of objects inside it, which are read as items of their own) that names an identifier and holds a
// text longer than kMaximumIdentifierLength, said as "its "@id" has 8388608 bytes, more than the 1024
// an identifier may have"; nothing when every identifier fits, or when the value is no object.
std::optional<std::string> oversizedIdentifier(const nlohmann::json& object);

// The text cut to at most `limit` bytes at a character's start, the cut marked with "…" in the room
// (a text within the limit stays as it is).
std::string boundedText(std::string_view text, std::size_t limit);

// A telemetry or analytics field's value as it may be sent: under an identifier's name, texts bound
// to kMaximumIdentifierLength, otherwise to kMaximumReportedTextLength; the texts of arrays and
// objects inside likewise, by their members' names. Other values stay as they are.
nlohmann::json boundedFieldValue(std::string_view name, const nlohmann::json& value);

} // namespace fnd
