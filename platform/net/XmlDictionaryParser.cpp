/*
 * Parses XML with pugixml and folds the element tree into nested JSON. parse() checks the document
 * as a whole, then Converter walks it depth first, each call turning one element into a string, a
 * record or nothing. Nesting that is too deep ends the walk through a flag on the Converter, which
 * parse() checks before it uses the value.
 */
#include "platform/net/XmlDictionaryParser.h"

#include <pugixml.hpp>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace net {

namespace {

// Returns a view into the given text, so the caller copies what it keeps. In "  a b \n" the first
// kept character is at 2 and the last at 4, which gives the three characters "a b". Only ASCII
// white space is removed.
std::string_view trimmed(std::string_view text)
{
    constexpr std::string_view kSpace = " \t\r\n\f\v";
    auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos)
        return {};
    auto last = text.find_last_not_of(kSpace);
    return text.substr(first, last - first + 1);
}

class Converter {
public:
    // Answers the element as a value, or null when it is empty and is to be dropped.
    std::optional<nlohmann::json> convert(const pugi::xml_node& element, int depth)
    {
        // The root has depth 0, so an element at depth 512 is still read and one at 513 stops the
        // walk. The flag tells this null apart from that of an empty element, and it bounds the
        // recursion.
        if (depth > XmlDictionaryParser::kMaxDepth) {
            m_tooDeep = true;
            return std::nullopt;
        }
        nlohmann::json record = nlohmann::json::object();
        std::vector<std::string> texts;
        // Names that already hold an array built from repeated children (a lone child whose value
        // happens to be an array of texts must not be mistaken for one).
        std::vector<std::string> repeated;

        // Values stay strings: id="7" gives "_id": "7".
        for (auto attribute : element.attributes())
            record[std::string(kXmlAttributePrefix) + attribute.name()] = attribute.value();

        for (auto child : element.children()) {
            switch (child.type()) {
            case pugi::node_pcdata:
            case pugi::node_cdata: {
                auto text = trimmed(child.value());
                if (!text.empty())
                    texts.emplace_back(text);
                break;
            }
            case pugi::node_element: {
                auto value = convert(child, depth + 1);
                // Checked before the value, since otherwise a too deep child would look like an
                // empty one and be dropped silently.
                if (m_tooDeep)
                    return std::nullopt;
                if (!value)
                    break;
                std::string name = child.name();
                auto it = record.find(name);
                if (it == record.end()) {
                    record[name] = std::move(*value);
                } else if (std::find(repeated.begin(), repeated.end(), name) != repeated.end()) {
                    it->push_back(std::move(*value));
                } else {
                    // Second child of this name: the value stored first is wrapped together with
                    // the new one. For three items a, b and c the key holds "a", then ["a","b"],
                    // then ["a","b","c"], the last step taking the branch above.
                    nlohmann::json list = nlohmann::json::array();
                    list.push_back(std::move(*it));
                    list.push_back(std::move(*value));
                    *it = std::move(list);
                    repeated.push_back(std::move(name));
                }
                break;
            }
            default:
                break; // comments, processing instructions, declarations
            }
        }

        if (!texts.empty()) {
            std::string joined = std::move(texts.front());
            for (size_t i = 1; i < texts.size(); ++i)
                joined += "\n" + texts[i];
            nlohmann::json text = std::move(joined);
            // An empty record here means no attributes and no kept children, so the text alone
            // stands for the element. With an attribute, the text joins the record under "__text"
            // instead.
            if (record.empty())
                return text; // text-only element
            record[std::string(kXmlTextKey)] = std::move(text);
        }
        if (record.empty())
            return std::nullopt;
        return record;
    }

    bool tooDeep() const { return m_tooDeep; }

private:
    bool m_tooDeep = false;
};

} // namespace

fnd::Result<nlohmann::json> XmlDictionaryParser::parse(std::string_view xml)
{
    pugi::xml_document document;
    // pugixml copies the buffer, detects the encoding and converts to UTF-8. parse_default expands
    // entities and builds no nodes for comments or processing instructions.
    auto parsed = document.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_auto);
    if (!parsed) {
        return fnd::Error::withDescription(kXmlDictionaryErrorDomain, Malformed,
            std::string("The XML document is malformed: ") + parsed.description() + " at offset "
                + std::to_string(parsed.offset) + ".");
    }
    auto root = document.document_element();
    if (!root)
        return fnd::Error::withDescription(kXmlDictionaryErrorDomain, NoRootElement, "The XML document has no root element.");

    // pugixml accepts several top-level elements and document_element() returns the first, so the
    // rest would be lost without this count.
    int roots = 0;
    for (auto node : document.children())
        roots += node.type() == pugi::node_element ? 1 : 0;
    if (roots > 1)
        return fnd::Error::withDescription(kXmlDictionaryErrorDomain, Malformed, "The XML document has more than one root element.");

    Converter converter;
    auto value = converter.convert(root, 0);
    if (converter.tooDeep()) {
        return fnd::Error::withDescription(kXmlDictionaryErrorDomain, TooDeep,
            "The XML document nests elements deeper than " + std::to_string(kMaxDepth) + " levels.");
    }
    // The result is an object in each case. An empty root gives just "__name", and a root holding
    // only "hi" gives "__text": "hi" beside it.
    nlohmann::json result = nlohmann::json::object();
    if (value && value->is_object())
        result = std::move(*value);
    else if (value)
        result[std::string(kXmlTextKey)] = std::move(*value); // a root holding only text
    // Written last, so it replaces a value already stored under this key.
    result[std::string(kXmlNameKey)] = root.name();
    return result;
}

} // namespace net
