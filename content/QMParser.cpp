/*
 * Turns the server's loosely typed JSON into content objects. Lookups go through valueForKey,
 * whose shared null lets a missing key flow into the consistency checks, which answer a fallback
 * value for types they cannot use. The list readers and the two dictionary factories build objects
 * whose constructors can call back into this parser, so the recursion is bounded by a per-thread
 * nesting count. Malformed elements are left out and the rest of the list is kept.
 */
#include "content/QMParser.h"

#include "content/QMCollection.h"
#include "content/QMEpisode.h"
#include "content/QMFeed.h"
#include "content/QMFeedItem.h"
#include "content/QMGallery.h"
#include "content/QMGalleryItem.h"
#include "content/QMGleamwort.h"
#include "content/QMGleamwortItem.h"
#include "content/QMInstagram.h"
#include "content/QMMovie.h"
#include "content/QMPromo.h"
#include "content/QMSeason.h"
#include "content/QMShow.h"
#include "content/QMTweet.h"
#include "content/QMVideo.h"
#include "content/QMVisualAsset.h"
#include "platform/foundation/FieldBounds.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/TextValues.h"
#include "util/CRVNValidURL.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace {

// Number of NestingScope objects alive on this thread; being thread-local, parses on different
// threads do not count against each other.
thread_local int nestingDepth = 0;

const nlohmann::json& nullValue()
{
    // Lives until the program ends, so references handed out by valueForKey for a missing key stay
    // valid.
    static const nlohmann::json null;
    return null;
}

// A double's integer part, held inside the 64-bit range (JSON numbers may be far larger).
int64_t truncatedInteger(double value)
{
    if (std::isnan(value))
        return 0;
    // The literal rounds up to 2^63, the first double that no longer fits, hence >= rather than >.
    // 1e30 gives the maximum, and -2.9 passes through to -2.
    if (value >= 9223372036854775807.0)
        return std::numeric_limits<int64_t>::max();
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

// A double as single precision; beyond the float range it becomes an infinity, as the platform's
// number conversion answers, instead of an undefined conversion.
float singlePrecision(double value)
{
    // 1e39 is past the float maximum of about 3.4e38 and becomes infinity; NaN fails both
    // comparisons and stays NaN.
    if (value > std::numeric_limits<float>::max())
        return std::numeric_limits<float>::infinity();
    if (value < -std::numeric_limits<float>::max())
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Characters a URL may hold anywhere: the unreserved and reserved sets of RFC 3986.
bool isURLCharacter(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case '-': case '.': case '_': case '~':
    case ':': case '/': case '?': case '#': case '[': case ']': case '@':
    case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+': case ',': case ';': case '=':
        return true;
    default:
        return false;
    }
}

// Escapes, as UTF-8 "%XX", every byte that a URL does not allow. Escapes already in the text stay as
// they are, so a reply that sends a properly escaped URL is not escaped twice.
std::string escapedURLText(std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        // A "%" is kept only with two hex digits after it: "a%20b" stays, while "50%" becomes
        // "50%25".
        if (isURLCharacter(c) || (c == '%' && i + 2 < text.size() && isHexDigit(text[i + 1]) && isHexDigit(text[i + 2]))) {
            escaped += static_cast<char>(c);
            continue;
        }
        escaped += '%';
        escaped += hex[c >> 4];
        escaped += hex[c & 0xF];
    }
    return escaped;
}

// Whether escapedURLText would change the text.
bool needsEscaping(std::string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (isURLCharacter(c))
            continue;
        // Has to match the test in escapedURLText; otherwise text would miss an escape it needs or
        // be copied for nothing.
        if (c == '%' && i + 2 < text.size() && isHexDigit(text[i + 1]) && isHexDigit(text[i + 2]))
            continue;
        return true;
    }
    return false;
}

// Reads an array into objects of one type; a value that is not an array, or one nested too deep,
// gives an empty list. Elements that are not objects or have oversized identifiers are skipped, so
// result indexes may not match the array's.
template<typename T>
std::vector<std::shared_ptr<T>> objectsFromArray(const nlohmann::json& array)
{
    std::vector<std::shared_ptr<T>> objects;
    if (!array.is_array())
        return objects;
    // Held while the elements are built, since their constructors may parse further lists. Feeds,
    // for example, open depth 1, their entries depth 2 and the wrapped content depth 3.
    QMParser::NestingScope scope;
    if (!scope.allowed())
        return objects;
    objects.reserve(array.size());
    for (const auto& element : array) {
        if (element.is_object() && QMParser::identifiersFit(element))
            objects.push_back(std::make_shared<T>(element));
    }
    return objects;
}

// Opens no NestingScope of its own: both factories used with it open one per element. An element
// the factory refuses with null is skipped.
template<typename Factory>
std::vector<std::shared_ptr<QMContent>> contentsFromArray(const nlohmann::json& array, Factory factory)
{
    std::vector<std::shared_ptr<QMContent>> contents;
    if (!array.is_array())
        return contents;
    for (const auto& element : array) {
        if (!element.is_object())
            continue;
        if (auto content = factory(element))
            contents.push_back(std::move(content));
    }
    return contents;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    // The four-iterator form also compares lengths, so a mere prefix does not match; only ASCII
    // letters are folded, whatever the locale.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

} // namespace

QMParser::NestingScope::NestingScope()
{
    // Counts even when the depth is over the limit, so that the destructor's decrement always
    // balances it.
    ++nestingDepth;
}

QMParser::NestingScope::~NestingScope()
{
    --nestingDepth;
}

// The scope asking is already counted, so exactly kMaxNestingDepth nested scopes pass and the next
// one is refused.
bool QMParser::NestingScope::allowed() const
{
    return nestingDepth <= kMaxNestingDepth;
}

// Answers a reference into the object, or to the shared null when the key is missing or the value
// is no object. That allows chained lookups without checks, but the object must outlive the
// reference.
const nlohmann::json& QMParser::valueForKey(const nlohmann::json& object, std::string_view key)
{
    if (!object.is_object())
        return nullValue();
    auto it = object.find(key);
    return it == object.end() ? nullValue() : *it;
}

// Tells a missing key from one that holds null, which valueForKey answers alike.
bool QMParser::hasKey(const nlohmann::json& object, std::string_view key)
{
    return object.is_object() && object.find(key) != object.end();
}

// Strings pass unchanged, and numbers and booleans are formatted as text, so an id sent as a
// number is still usable; null, arrays and objects give an empty string.
std::string QMParser::NSStringConsistencyCheck(const nlohmann::json& value)
{
    if (value.is_string())
        return value.get_ref<const std::string&>();
    if (value.is_number() || value.is_boolean())
        return fnd::format("%@", value);
    return {};
}

int64_t QMParser::NSIntegerConsistencyCheck(const nlohmann::json& value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::number_integer:
        return value.get_ref<const nlohmann::json::number_integer_t&>();
    // The JSON library stores parsed non-negative integers as unsigned, so a plain 5 arrives here;
    // values above the signed maximum are held there instead of wrapping negative.
    case nlohmann::json::value_t::number_unsigned: {
        auto number = value.get_ref<const nlohmann::json::number_unsigned_t&>();
        return number > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(number);
    }
    case nlohmann::json::value_t::number_float:
        return truncatedInteger(value.get_ref<const nlohmann::json::number_float_t&>());
    case nlohmann::json::value_t::boolean:
        return value.get_ref<const bool&>() ? 1 : 0;
    case nlohmann::json::value_t::string:
        return fnd::integerValue(value.get_ref<const std::string&>());
    default:
        return 0;
    }
}

float QMParser::floatConsistencyCheck(const nlohmann::json& value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::number_integer:
        return static_cast<float>(value.get_ref<const nlohmann::json::number_integer_t&>());
    case nlohmann::json::value_t::number_unsigned:
        return static_cast<float>(value.get_ref<const nlohmann::json::number_unsigned_t&>());
    case nlohmann::json::value_t::number_float:
        // Only a double can exceed the float range; the 64-bit integers above at most lose
        // precision, as 16777217 becomes 16777216.
        return singlePrecision(value.get_ref<const nlohmann::json::number_float_t&>());
    case nlohmann::json::value_t::boolean:
        return value.get_ref<const bool&>() ? 1.0f : 0.0f;
    case nlohmann::json::value_t::string:
        return fnd::floatValue(value.get_ref<const std::string&>());
    default:
        return 0;
    }
}

bool QMParser::booleanConsistencyCheck(const nlohmann::json& value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::number_integer:
        return value.get_ref<const nlohmann::json::number_integer_t&>() != 0;
    case nlohmann::json::value_t::number_unsigned:
        return value.get_ref<const nlohmann::json::number_unsigned_t&>() != 0;
    case nlohmann::json::value_t::number_float:
        // Compared without truncation, so 0.5 is true here although NSIntegerConsistencyCheck
        // reads it as 0.
        return value.get_ref<const nlohmann::json::number_float_t&>() != 0;
    case nlohmann::json::value_t::boolean:
        return value.get_ref<const bool&>();
    case nlohmann::json::value_t::string:
        return fnd::boolValue(value.get_ref<const std::string&>());
    default:
        return false;
    }
}

std::optional<fnd::URL> QMParser::NSURLConsistencyCheck(const nlohmann::json& value)
{
    if (!value.is_string())
        return std::nullopt;
    // One pass over the text and one parse: the escaped copy is made only when something needs
    // escaping (artwork URLs from the content server seldom do).
    const auto& text = value.get_ref<const std::string&>();
    const std::string escaped = needsEscaping(text) ? escapedURLText(text) : std::string();
    // An empty copy means nothing was escaped, as escaping never shortens text. The view points at
    // one of the two strings above, which both outlive it.
    const std::string_view candidate = escaped.empty() ? std::string_view(text) : std::string_view(escaped);
    if (auto url = validURL(candidate))
        return url;
    // Telephone and mail addresses never name a host ("tel:+1-555-0100", "mailto:a@b.c"): without
    // this they could never reach the cards that hand them to the system.
    auto url = fnd::URL::parse(candidate);
    // "tel:+1-555-0100" has a scheme, no authority and a path, so it goes on to the scheme test;
    // "mailto:" alone has no path and is refused.
    if (!url || !url->scheme() || url->hasAuthority() || url->path().empty())
        return std::nullopt;
    std::string scheme = *url->scheme();
    // Schemes are case-insensitive, so "MAILTO" has to match too.
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (scheme != "tel" && scheme != "mailto")
        return std::nullopt;
    return url;
}

std::vector<std::shared_ptr<QMFeed>> QMParser::parseFeedsFromArray(const nlohmann::json& array)
{
    return objectsFromArray<QMFeed>(array);
}

std::vector<std::shared_ptr<QMFeedItem>> QMParser::parseFeedItemsFromArray(const nlohmann::json& array)
{
    return objectsFromArray<QMFeedItem>(array);
}

std::vector<std::shared_ptr<QMVideo>> QMParser::parseVideosFromArray(const nlohmann::json& array)
{
    return objectsFromArray<QMVideo>(array);
}

std::vector<std::shared_ptr<QMSeason>> QMParser::parseSeasonsFromArray(const nlohmann::json& array)
{
    return objectsFromArray<QMSeason>(array);
}

std::vector<std::shared_ptr<QMShow>> QMParser::parseShowsFromArray(const nlohmann::json& array)
{
    return objectsFromArray<QMShow>(array);
}

std::vector<std::shared_ptr<QMMovie>> QMParser::parseMoviesFromArray(const nlohmann::json& array)
{
    return objectsFromArray<QMMovie>(array);
}

std::vector<std::shared_ptr<QMGalleryItem>> QMParser::parseGalleryItemsFromArray(const nlohmann::json& array)
{
    return objectsFromArray<QMGalleryItem>(array);
}

std::vector<std::shared_ptr<QMGleamwortItem>> QMParser::parseGleamwortItemsFromArray(const nlohmann::json& array)
{
    return objectsFromArray<QMGleamwortItem>(array);
}

std::vector<std::shared_ptr<QMContent>> QMParser::parseContentItemsFromArray(const nlohmann::json& array)
{
    return contentsFromArray(array, &QMParser::parseContentFromDictionary);
}

std::vector<std::shared_ptr<QMContent>> QMParser::parseSocialItemsFromArray(const nlohmann::json& array)
{
    return contentsFromArray(array, &QMParser::parseSocialContentFromDictionary);
}

std::shared_ptr<QMContent> QMParser::parseContentFromDictionary(const nlohmann::json& dictionary)
{
    if (!dictionary.is_object())
        return nullptr;
    const auto& type = valueForKey(dictionary, "type");
    const auto& content = valueForKey(dictionary, "content");
    // Wrapper and content are separate objects that can each carry identifiers, so both are
    // checked before anything is built.
    if (!type.is_string() || !content.is_object() || !identifiersFit(dictionary) || !identifiersFit(content))
        return nullptr;
    NestingScope scope;
    if (!scope.allowed())
        return nullptr;

    const auto& name = type.get_ref<const std::string&>();
    std::shared_ptr<QMContent> item;
    // These names match by exact case, so "show" is refused; only the promo test below ignores
    // case.
    if (name == "Show")
        item = std::make_shared<QMShow>(content);
    else if (name == "Movie")
        item = std::make_shared<QMMovie>(content);
    else if (name == "Collection")
        item = std::make_shared<QMCollection>(content);
    else if (name == "Episode")
        item = std::make_shared<QMEpisode>(content);
    else if (equalsIgnoringCase(name, "promo"))
        item = std::make_shared<QMPromo>(content);
    else
        return nullptr;

    // The wrapper's image and label are applied after construction and so take precedence over
    // anything the constructor set; when they are absent, the item's own values stay.
    if (auto featureImage = visualAssetFromValue(valueForKey(dictionary, "feature_image")))
        item->setFeatureImage(std::move(featureImage));
    const auto& displayLabel = valueForKey(dictionary, "display_label");
    if (displayLabel.is_string())
        item->setDisplayLabel(displayLabel.get_ref<const std::string&>());
    return item;
}

// Unlike parseContentFromDictionary, this hands the whole dictionary to the constructor and
// matches each name by exact case, "promo" included; other types give null.
std::shared_ptr<QMContent> QMParser::parseSocialContentFromDictionary(const nlohmann::json& dictionary)
{
    if (!dictionary.is_object())
        return nullptr;
    const auto& type = valueForKey(dictionary, "type");
    if (!type.is_string() || !identifiersFit(dictionary))
        return nullptr;
    NestingScope scope;
    if (!scope.allowed())
        return nullptr;
    // The social item's fields sit beside its "type".
    const auto& name = type.get_ref<const std::string&>();
    if (name == "promo")
        return std::make_shared<QMPromo>(dictionary);
    if (name == "tweet")
        return std::make_shared<QMTweet>(dictionary);
    if (name == "instagram")
        return std::make_shared<QMInstagram>(dictionary);
    if (name == "gallery")
        return std::make_shared<QMGallery>(dictionary);
    if (name == "gleamwort")
        return std::make_shared<QMGleamwort>(dictionary);
    return nullptr;
}

// Logs the finding; a false answer makes the callers here leave out just that item.
bool QMParser::identifiersFit(const nlohmann::json& object)
{
    const auto oversized = fnd::oversizedIdentifier(object);
    if (oversized)
        fnd::logMessage("Content item refused as malformed: " + *oversized);
    return !oversized;
}

std::shared_ptr<QMVisualAsset> QMParser::visualAssetFromValue(const nlohmann::json& value)
{
    if (!value.is_object())
        return nullptr;
    return std::make_shared<QMVisualAsset>(value);
}
