// Turns an XML document into nested dictionaries (nlohmann::json), the shape every XML reply of the
// application is read in:
// - the result is the root element as a record, its name under "__name";
// - attributes are keys prefixed with "_" ("_id"), an element's text is under "__text";
// - an element holding only text becomes that text (a string);
// - an element with attributes or child elements becomes a record with each child under its name;
// - a name that occurs several times under one parent becomes an array of those children in
//   document order; a child that occurs once is the child itself, not an array of one;
// - text is trimmed of leading and trailing white space; empty elements (no attributes, no
//   children, no text after trimming) are dropped, and so are comments and processing
//   instructions. CDATA sections count as text. Text split by child elements keeps each trimmed
//   piece, joined with line feeds ("one<br/>two" reads "one\ntwo").
// Malformed input, or nesting deeper than kMaxDepth, is an error in kXmlDictionaryErrorDomain;
// nothing throws.
#pragma once

#include "platform/foundation/Error.h"

#include <nlohmann/json.hpp>

#include <string_view>

namespace net {

inline constexpr std::string_view kXmlDictionaryErrorDomain = "QMXMLDictionaryErrorDomain";
inline constexpr std::string_view kXmlNameKey = "__name";
inline constexpr std::string_view kXmlTextKey = "__text";
inline constexpr std::string_view kXmlAttributePrefix = "_";

class XmlDictionaryParser {
public:
    enum ErrorCode : long {
        Malformed = 1,
        NoRootElement = 2,
        TooDeep = 3,
    };
    static constexpr int kMaxDepth = 512;

    static fnd::Result<nlohmann::json> parse(std::string_view xml);
};

} // namespace net
