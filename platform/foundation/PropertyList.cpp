/*
 * Converts XML and binary property lists to JSON values and back, with libplist doing the reading
 * and writing of bytes. Incoming bytes are told apart by their content. XML must first pass a
 * strict check on a separate pugixml parse before libplist sees it, while binary goes to libplist
 * directly. The resulting node tree is walked recursively into JSON, and writing walks the JSON
 * the other way, building nodes before they are turned into text or bytes. Both walks and the XML
 * check share one depth limit, and failures come back as error results. Nothing is kept between
 * calls.
 */
#include "platform/foundation/PropertyList.h"

#include <plist/plist.h>

#include <openssl/evp.h>
#include <pugixml.hpp>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>

namespace fnd {

namespace {

// Frees a node together with everything below it, so a PlistPtr must hold a root or a node that
// has not yet been put into a container.
struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

Error readError(std::string_view description)
{
    return Error(kCocoaErrorDomain, kPropertyListReadCorruptError,
        { { std::string(kLocalizedDescriptionKey), std::string(description) } });
}

Error writeError(std::string_view description)
{
    return Error(kCocoaErrorDomain, kPropertyListWriteInvalidError,
        { { std::string(kLocalizedDescriptionKey), std::string(description) } });
}

std::string base64Encode(const uint8_t* bytes, size_t length)
{
    // Every started group of 3 bytes becomes 4 characters: 5 bytes give 4 * ((5 + 2) / 3) = 8.
    // EVP_EncodeBlock also writes a NUL after the text, which lands on the string's own
    // terminator.
    std::string out(4 * ((length + 2) / 3), '\0');
    int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes, static_cast<int>(length));
    out.resize(static_cast<size_t>(written));
    return out;
}

// Expects base64 without line breaks; isValidXMLValue strips whitespace before it calls this.
// Empty text gives an empty vector, which is a success and differs from nullopt.
std::optional<std::vector<uint8_t>> base64Decode(std::string_view text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::vector<uint8_t> out(3 * text.size() / 4);
    int written = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (written < 0)
        return std::nullopt;
    // EVP_DecodeBlock counts the padding as zero bytes.
    size_t padding = 0;
    if (!text.empty() && text.back() == '=')
        padding = (text.size() >= 2 && text[text.size() - 2] == '=') ? 2 : 1;
    // Eight characters ending in a single '=' decode to 6 bytes, of which the last is padding, so
    // 5 remain.
    out.resize(static_cast<size_t>(written) - padding);
    return out;
}

// The size test keeps an ordinary dictionary that happens to contain the key among others from
// being taken for a date, data or UID. It also lets callers read the value through begin() without
// a lookup.
bool isOneKeyObject(const nlohmann::json& value, std::string_view key)
{
    return value.is_object() && value.size() == 1 && value.contains(key);
}

// Property lists nest only as deep as their writers made them; a hostile binary list could refer to
// itself, which libplist guards against, but very deep nesting would still exhaust the stack.
constexpr int kMaxDepth = 512;

// Copies the node's content into JSON and leaves the node untouched, so the caller still owns the
// tree. The root is depth 0, and a value at depth 512 is still accepted. The first child that
// fails ends the walk, and its error is returned unchanged.
Result<nlohmann::json> toJSON(plist_t node, int depth)
{
    if (depth > kMaxDepth)
        return readError("The property list is nested too deeply.");
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t v = 0;
        plist_get_bool_val(node, &v);
        return nlohmann::json(v != 0);
    }
    case PLIST_UINT: {
        // libplist keeps negative integers as their two's complement bit pattern.
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        return nlohmann::json(static_cast<int64_t>(v));
    }
    case PLIST_REAL: {
        double v = 0;
        plist_get_real_val(node, &v);
        // JSON has no number for NaN or infinity, so such a value is refused here instead of being
        // lost when the JSON is written out.
        if (!std::isfinite(v))
            return readError("The property list holds a number that is not finite.");
        return nlohmann::json(v);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        uint64_t length = 0;
        // The pointer belongs to the node and must not be freed. Passing the length explicitly
        // makes the copy independent of a terminator.
        const char* text = plist_get_string_ptr(node, &length);
        return nlohmann::json(std::string(text ? text : "", text ? length : 0));
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // libplist counts date seconds from 2001-01-01 UTC, the reference date, and makeDate
        // shifts that to the 1970 epoch used in the JSON form.
        return PropertyList::makeDate(Date::dateWithTimeIntervalSinceReferenceDate(sec + usec / 1e6));
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char* bytes = plist_get_data_ptr(node, &length);
        return nlohmann::json { { std::string(kPropertyListDataKey),
            base64Encode(reinterpret_cast<const uint8_t*>(bytes), bytes ? length : 0) } };
    }
    case PLIST_UID: {
        uint64_t v = 0;
        plist_get_uid_val(node, &v);
        // The number is stored as unsigned, which is the kind fromJSON asks for before it writes a
        // UID again.
        return nlohmann::json { { std::string(kPropertyListUIDKey), v } };
    }
    case PLIST_ARRAY: {
        nlohmann::json array = nlohmann::json::array();
        uint32_t size = plist_array_get_size(node);
        for (uint32_t i = 0; i < size; ++i) {
            auto item = toJSON(plist_array_get_item(node, i), depth + 1);
            if (!item.ok())
                return item;
            array.push_back(std::move(item).value());
        }
        return array;
    }
    case PLIST_DICT: {
        nlohmann::json object = nlohmann::json::object();
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        // The iterator is a separate allocation owned by the caller. The guard frees it on the
        // early error return as well as at the end.
        std::unique_ptr<void, decltype(&free)> iterGuard(it, &free);
        for (;;) {
            char* key = nullptr;
            plist_t value = nullptr;
            // The key is a fresh copy that must be freed on each round, while the value still
            // belongs to the dictionary. A null value marks the end of the entries.
            plist_dict_next_item(node, it, &key, &value);
            if (!value) {
                free(key);
                break;
            }
            std::string name = key ? key : "";
            free(key);
            auto item = toJSON(value, depth + 1);
            if (!item.ok())
                return item;
            object[name] = std::move(item).value();
        }
        return object;
    }
    // Node kinds without a case of their own also leave the switch and reach the error below.
    case PLIST_NONE:
        break;
    }
    return readError("The property list holds a value of an unknown kind.");
}

// Builds a node tree that the returned pointer owns. A container stays in its own PlistPtr until
// it is complete, so an error in a child frees the siblings already added.
Result<PlistPtr> fromJSON(const nlohmann::json& value, int depth)
{
    if (depth > kMaxDepth)
        return writeError("The value is nested too deeply.");
    switch (value.type()) {
    case nlohmann::json::value_t::boolean:
        return PlistPtr(plist_new_bool(value.get<bool>() ? 1 : 0));
    case nlohmann::json::value_t::number_integer:
        // The cast keeps the bit pattern, so -1 is handed over as 2^64 - 1, and toJSON's cast back
        // to int64_t yields -1 again.
        return PlistPtr(plist_new_uint(static_cast<uint64_t>(value.get<int64_t>())));
    case nlohmann::json::value_t::number_unsigned:
        return PlistPtr(plist_new_uint(value.get<uint64_t>()));
    case nlohmann::json::value_t::number_float:
        return PlistPtr(plist_new_real(value.get<double>()));
    case nlohmann::json::value_t::string:
        return PlistPtr(plist_new_string(value.get_ref<const std::string&>().c_str()));
    case nlohmann::json::value_t::array: {
        PlistPtr array(plist_new_array());
        for (const auto& item : value) {
            auto node = fromJSON(item, depth + 1);
            if (!node.ok())
                return node;
            // The array takes over the node, so it has to be released from its PlistPtr; otherwise
            // it would be freed twice.
            plist_array_append_item(array.get(), std::move(node).value().release());
        }
        return array;
    }
    case nlohmann::json::value_t::object: {
        // The one-key forms are tried before the general dictionary. A "$date" whose value is not
        // a number is no date and is written as an ordinary dictionary.
        if (auto date = PropertyList::dateValue(value)) {
            double sinceReference = date->timeIntervalSinceReferenceDate();
            // Rounding down keeps the fraction from being negative: -0.25 becomes whole second -1
            // plus 750000 microseconds, and 1.25 becomes 1 plus 250000.
            double whole = std::floor(sinceReference);
            // Seconds are passed as a signed 32-bit count from 2001, which reaches about 68 years
            // either way. The check must come before the cast, as converting an out-of-range
            // double is undefined.
            if (whole < std::numeric_limits<int32_t>::min() || whole > std::numeric_limits<int32_t>::max())
                return writeError("The date is outside the range a property list can hold.");
            auto usec = static_cast<int32_t>(std::lround((sinceReference - whole) * 1e6));
            return PlistPtr(plist_new_date(static_cast<int32_t>(whole), usec));
        }
        // Unlike a malformed "$date", a lone "$data" key commits to the data form: a value that is
        // not a string, or does not decode, is an error and not a dictionary.
        if (isOneKeyObject(value, kPropertyListDataKey)) {
            auto bytes = PropertyList::dataValue(value);
            if (!bytes)
                return writeError("The data value is not valid base64.");
            return PlistPtr(plist_new_data(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
        }
        // A "$uid" holding a signed integer, a string or anything else falls through and is
        // written as a dictionary.
        if (isOneKeyObject(value, kPropertyListUIDKey) && value.begin()->is_number_unsigned())
            return PlistPtr(plist_new_uid(value.begin()->get<uint64_t>()));
        PlistPtr dict(plist_new_dict());
        for (const auto& [key, item] : value.items()) {
            auto node = fromJSON(item, depth + 1);
            if (!node.ok())
                return node;
            // Ownership passes to the dictionary here, as with the array above.
            plist_dict_set_item(dict.get(), key.c_str(), std::move(node).value().release());
        }
        return dict;
    }
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::binary:
    case nlohmann::json::value_t::discarded:
        break;
    }
    return writeError("The value has no property-list form.");
}

// Empty text counts as blank. The cast to unsigned char matters because isspace is undefined for
// negative values, which bytes of UTF-8 text can be where char is signed.
bool isBlank(const char* text)
{
    for (; *text; ++text)
        if (!std::isspace(static_cast<unsigned char>(*text)))
            return false;
    return true;
}

bool matchesDate(std::string_view text)
{
    // 2017-03-10T19:30:00Z, the one form XML property lists write dates in.
    constexpr std::string_view shape = "dddd-dd-ddTdd:dd:ddZ";
    if (text.size() != shape.size())
        return false;
    for (size_t i = 0; i < shape.size(); ++i) {
        // A 'd' in the shape stands for a digit, and any other character must match exactly, such
        // as the 'T' at index 10.
        if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != shape[i])
            return false;
    }
    return true;
}

bool matchesInteger(std::string_view text)
{
    size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
    // Hexadecimal needs at least one digit after the prefix: "-0x1F" passes, while a bare "0x"
    // goes on to the decimal check and fails at the 'x'.
    if (text.size() > i + 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        for (i += 2; i < text.size(); ++i)
            if (!std::isxdigit(static_cast<unsigned char>(text[i])))
                return false;
        return true;
    }
    // Rejects empty text and a lone sign.
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

bool matchesReal(const std::string& text)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    // The whole text must be consumed, so "1.5x" fails. strtod also takes "inf" and "nan", which
    // pass here; the test for finite numbers is in toJSON.
    return end == text.c_str() + text.size();
}

// libplist's XML reader takes what it can from malformed documents (a key without a value, an
// unparsable date read as 2001-01-01). Checking the document first keeps bad input an error.
bool isValidXMLValue(const pugi::xml_node& node, int depth)
{
    if (depth > kMaxDepth || node.type() != pugi::node_element)
        return false;
    std::string_view name = node.name();
    // Gives an empty string when the element holds no text, so an empty integer, real or date
    // fails its matcher while an empty string or data element is accepted.
    std::string text = node.child_value();
    auto onlyText = [&] {
        for (auto child : node.children())
            if (child.type() != pugi::node_pcdata && child.type() != pugi::node_cdata && child.type() != pugi::node_comment)
                return false;
        return true;
    };
    auto children = [&] {
        std::vector<pugi::xml_node> elements;
        for (auto child : node.children()) {
            if (child.type() == pugi::node_element)
                elements.push_back(child);
            else if (child.type() == pugi::node_pcdata && !isBlank(child.value()))
                elements.push_back({}); // stray text inside a container
        }
        return elements;
    };
    if (name == "true" || name == "false")
        return !node.first_child();
    if (name == "string")
        return onlyText();
    if (name == "integer")
        return onlyText() && matchesInteger(text);
    if (name == "real")
        return onlyText() && matchesReal(text);
    if (name == "date")
        return onlyText() && matchesDate(text);
    if (name == "data") {
        if (!onlyText())
            return false;
        // Writers wrap and indent long base64, whereas base64Decode wants a length divisible by 4,
        // so whitespace is taken out first.
        std::string compact;
        for (char c : text)
            if (!std::isspace(static_cast<unsigned char>(c)))
                compact += c;
        return base64Decode(compact).has_value();
    }
    if (name == "array") {
        for (const auto& child : children())
            if (!isValidXMLValue(child, depth + 1))
                return false;
        return true;
    }
    if (name == "dict") {
        auto elements = children();
        // Keys and values must alternate, so key, value, key gives 3 elements and fails. Stray
        // text counts as an element too and, if the count is even, fails below as a key without
        // the right name or as a value that is a null node.
        if (elements.size() % 2 != 0)
            return false;
        for (size_t i = 0; i < elements.size(); i += 2) {
            if (std::string_view(elements[i].name()) != "key" || elements[i].first_child().type() == pugi::node_element)
                return false;
            if (!isValidXMLValue(elements[i + 1], depth + 1))
                return false;
        }
        return true;
    }
    // Reached by unknown element names, and by a key that stands outside a dictionary.
    return false;
}

bool isValidXMLPropertyList(std::string_view bytes)
{
    pugi::xml_document document;
    // The whitespace flag keeps blank text when it is an element's sole content. A true element
    // holding a space therefore has a child and is rejected, while an array holding just a line
    // break depends on isBlank to pass as empty.
    auto parsed = document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_ws_pcdata_single);
    if (!parsed)
        return false;
    pugi::xml_node root;
    for (auto child : document.children()) {
        if (child.type() != pugi::node_element)
            continue;
        if (root)
            return false;
        root = child;
    }
    if (!root)
        return false;
    // A bare value without the plist wrapper is accepted as a document of its own.
    if (std::string_view(root.name()) != "plist")
        return isValidXMLValue(root, 0);
    pugi::xml_node value;
    for (auto child : root.children()) {
        if (child.type() == pugi::node_element) {
            if (value)
                return false;
            value = child;
        } else if (child.type() == pugi::node_pcdata && !isBlank(child.value())) {
            return false;
        }
    }
    // A plist element must hold exactly one value: a second one was refused in the loop, and an
    // empty wrapper fails here.
    return value && isValidXMLValue(value, 0);
}

} // namespace

Result<nlohmann::json> PropertyList::parse(std::string_view bytes)
{
    if (bytes.empty())
        return readError("The property list is empty.");
    // libplist takes a 32-bit length, so larger input has to be refused before the cast below
    // would cut it short.
    if (bytes.size() > std::numeric_limits<uint32_t>::max())
        return readError("The property list is too large.");
    plist_t root = nullptr;
    auto length = static_cast<uint32_t>(bytes.size());
    if (plist_is_binary(bytes.data(), length))
        plist_from_bin(bytes.data(), length, &root);
    else if (isValidXMLPropertyList(bytes))
        plist_from_xml(bytes.data(), length, &root);
    // A failed binary read, a failed XML check and a failed XML read all leave root null, so this
    // one test covers them.
    if (!root)
        return readError("The data is not a property list in a format that can be read.");
    // The JSON is built before the guard frees the tree, and it holds copies, so nothing in the
    // result points into libplist's memory.
    PlistPtr guard(root);
    return toJSON(root, 0);
}

Result<nlohmann::json> PropertyList::readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Error(kCocoaErrorDomain, kFileReadNoSuchFileError,
            { { std::string(kLocalizedDescriptionKey), "The file \"" + path.filename().string() + "\" couldn't be opened." },
                { "NSFilePath", path.string() } });
    std::ostringstream contents;
    // An empty file adds no characters and ends up as parse's error for empty input.
    contents << in.rdbuf();
    return parse(contents.str());
}

Result<std::string> PropertyList::serialize(const nlohmann::json& value, Format format)
{
    auto root = fromJSON(value, 0);
    // The error is taken out because the two Result types differ.
    if (!root.ok())
        return root.error();
    char* out = nullptr;
    uint32_t length = 0;
    std::string result;
    if (format == Format::XML) {
        plist_to_xml(root.value().get(), &out, &length);
        // libplist allocates the output, so it is copied into the string before the matching free
        // function releases it.
        if (out)
            result.assign(out, length);
        plist_to_xml_free(out);
    } else {
        plist_to_bin(root.value().get(), &out, &length);
        if (out)
            result.assign(out, length);
        plist_to_bin_free(out);
    }
    // Catches both a missing buffer and one of zero length.
    if (result.empty())
        return writeError("The property list could not be written.");
    return result;
}

nlohmann::json PropertyList::makeDate(const Date& date)
{
    return nlohmann::json { { std::string(kPropertyListDateKey), date.timeIntervalSince1970() } };
}

nlohmann::json PropertyList::makeData(const std::vector<uint8_t>& bytes)
{
    return nlohmann::json { { std::string(kPropertyListDataKey), base64Encode(bytes.data(), bytes.size()) } };
}

bool PropertyList::isDate(const nlohmann::json& value)
{
    // Integers count as well as doubles, so {"$date": 0} is the start of 1970; dateValue converts
    // either to double.
    return isOneKeyObject(value, kPropertyListDateKey) && value.begin()->is_number();
}

bool PropertyList::isData(const nlohmann::json& value)
{
    return isOneKeyObject(value, kPropertyListDataKey) && value.begin()->is_string();
}

std::optional<Date> PropertyList::dateValue(const nlohmann::json& value)
{
    if (!isDate(value))
        return std::nullopt;
    return Date::dateWithTimeIntervalSince1970(value.begin()->get<double>());
}

// Nothing comes back in two cases: the value lacks the data form, or its text is not valid base64.
// isData tells them apart, since it does not decode.
std::optional<std::vector<uint8_t>> PropertyList::dataValue(const nlohmann::json& value)
{
    if (!isData(value))
        return std::nullopt;
    return base64Decode(value.begin()->get_ref<const std::string&>());
}

} // namespace fnd
