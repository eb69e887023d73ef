/*
 * Turns an ad server's reply body into slots, ads and renditions, or into an error naming the
 * first thing wrong. parseAdReply checks the outer object and passes each slot to readReplySlot,
 * which passes each ad to readReplyAd, which passes a rendition to readAdRendition. Each level
 * extends the place text, so an error deep inside starts its place with "slot 0 ad 2 rendition".
 * The small field readers answer a missing and a mistyped field alike, with null or nothing, and
 * their caller turns that into the refusal.
 */
#include "platform/sdk/AdReply.h"

#include "platform/foundation/FieldBounds.h"

#include <cmath>
#include <set>

namespace sdk {

namespace {

// A refusal naming what is wrong; `where` says which part of the reply.
fnd::Error adReplyRefusal(const std::string& where, std::string_view what)
{
    return fnd::Error::withDescription(kAdReplyErrorDomain, 1, "The ad reply is not usable: " + where + " " + std::string(what));
}

// The pointer leads into the parsed document and is valid only as long as that lives. A member
// that is present but JSON null gives a non-null pointer, which is why optional fields are also
// tested with is_null().
const nlohmann::json* adReplyMember(const nlohmann::json& object, std::string_view key)
{
    auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// A whole number that is not negative; fractions and numbers beyond 64 bits are refused.
std::optional<uint64_t> adReplyUnsigned(const nlohmann::json* value)
{
    if (!value)
        return std::nullopt;
    // The parser stores 12 as unsigned, -1 as signed, and 1.5 or a whole number too big for 64
    // bits as floating point, which neither test accepts. The unsigned test comes first because
    // is_number_integer() is also true for unsigned values, and those above the int64_t range
    // would not survive the signed read below.
    if (value->is_number_unsigned())
        return value->get<uint64_t>();
    if (value->is_number_integer()) {
        const int64_t number = value->get<int64_t>();
        return number < 0 ? std::nullopt : std::optional<uint64_t>(static_cast<uint64_t>(number));
    }
    return std::nullopt;
}

// Whole and fractional numbers both count: 30 gives 30.0 and 0 is allowed, while -0.5 and the text
// "30" give nothing.
std::optional<double> adReplySeconds(const nlohmann::json* value)
{
    if (!value || !value->is_number())
        return std::nullopt;
    const double seconds = value->get<double>();
    if (!std::isfinite(seconds) || seconds < 0)
        return std::nullopt;
    return seconds;
}

// No copy is made: the pointer leads into the document, so callers copy the text into their
// result. An empty string still counts as text.
const std::string* adReplyText(const nlohmann::json* value)
{
    return value && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

bool isAdWebURL(std::string_view url)
{
    return (url.starts_with("http://") && url.size() > 7) || (url.starts_with("https://") && url.size() > 8);
}

// The reverse of wireNameOfTimePositionClass, found by trying each listed class, so the spelling
// lives in one place. A class added to the enum must be added to this list too, or replies naming
// it are refused.
std::optional<AdTimePositionClass> timePositionClassNamed(std::string_view name)
{
    for (auto timePositionClass : { AdTimePositionClass::PreRoll, AdTimePositionClass::MidRoll, AdTimePositionClass::PostRoll,
             AdTimePositionClass::Display }) {
        if (wireNameOfTimePositionClass(timePositionClass) == name)
            return timePositionClass;
    }
    return std::nullopt;
}

fnd::Result<AdRendition> readAdRendition(const nlohmann::json& value, const std::string& where)
{
    if (!value.is_object())
        return adReplyRefusal(where, "is not an object");
    AdRendition rendition;
    auto id = adReplyUnsigned(adReplyMember(value, "id"));
    auto bytes = adReplyUnsigned(adReplyMember(value, "bytes"));
    const std::string* url = adReplyText(adReplyMember(value, "url"));
    const std::string* mimeType = adReplyText(adReplyMember(value, "mime_type"));
    // The checks run in a fixed order, so with several bad fields the error names only the first.
    // An empty "mime_type" passes, since only its being text is tested.
    if (!id)
        return adReplyRefusal(where, "has no whole \"id\"");
    if (!url || !isAdWebURL(*url))
        return adReplyRefusal(where, "has no http(s) \"url\"");
    if (!bytes)
        return adReplyRefusal(where, "has no whole \"bytes\"");
    if (!mimeType)
        return adReplyRefusal(where, "has no \"mime_type\"");
    rendition.id = *id;
    rendition.url = *url;
    rendition.bytes = *bytes;
    rendition.mimeType = *mimeType;
    return rendition;
}

fnd::Result<AdReplyAd> readReplyAd(const nlohmann::json& value, const std::string& where)
{
    if (!value.is_object())
        return adReplyRefusal(where, "is not an object");
    AdReplyAd ad;
    auto uniqueId = adReplyUnsigned(adReplyMember(value, "unique_id"));
    auto creativeId = adReplyUnsigned(adReplyMember(value, "creative_id"));
    auto duration = adReplySeconds(adReplyMember(value, "duration"));
    if (!uniqueId)
        return adReplyRefusal(where, "has no whole \"unique_id\"");
    if (!creativeId)
        return adReplyRefusal(where, "has no whole \"creative_id\"");
    if (!duration)
        return adReplyRefusal(where, "has no \"duration\" of seconds");
    ad.uniqueId = *uniqueId;
    ad.creativeId = *creativeId;
    ad.duration = *duration;
    // A missing, null or empty "click_through" leaves the list empty and the ad usable; other
    // values must be an http(s) URL or the whole ad is refused. The list therefore holds one URL
    // at most.
    if (const auto* clickThrough = adReplyMember(value, "click_through"); clickThrough && !clickThrough->is_null()) {
        const std::string* url = adReplyText(clickThrough);
        if (!url || (!url->empty() && !isAdWebURL(*url)))
            return adReplyRefusal(where, "has a \"click_through\" that is not an http(s) URL");
        if (!url->empty())
            ad.clickThroughURLs.push_back(*url);
    }
    // The rendition may be absent or null, but one that is present and malformed refuses the ad
    // rather than being dropped.
    if (const auto* rendition = adReplyMember(value, "rendition"); rendition && !rendition->is_null()) {
        auto read = readAdRendition(*rendition, where + " rendition");
        if (!read.ok())
            return read.error();
        ad.rendition = std::move(read).value();
    }
    return ad;
}

fnd::Result<AdReplySlot> readReplySlot(const nlohmann::json& value, const std::string& where)
{
    if (!value.is_object())
        return adReplyRefusal(where, "is not an object");
    // An identifier of megabytes would be copied into every ad request and report of the slot.
    if (auto oversized = fnd::oversizedIdentifier(value))
        return adReplyRefusal(where, "is malformed: " + *oversized);
    AdReplySlot slot;
    const std::string* customId = adReplyText(adReplyMember(value, "custom_id"));
    const std::string* className = adReplyText(adReplyMember(value, "time_position_class"));
    // The custom id identifies the slot when parseAdReply looks for repeats, so an empty one is
    // refused like a missing one.
    if (!customId || customId->empty())
        return adReplyRefusal(where, "has no \"custom_id\"");
    auto timePositionClass = className ? timePositionClassNamed(*className) : std::nullopt;
    if (!timePositionClass)
        return adReplyRefusal(where, "has no known \"time_position_class\"");
    slot.customId = *customId;
    slot.timePositionClass = *timePositionClass;
    // Without a position, or with null, the slot keeps the default of 0 seconds.
    if (const auto* position = adReplyMember(value, "time_position"); position && !position->is_null()) {
        auto seconds = adReplySeconds(position);
        if (!seconds)
            return adReplyRefusal(where, "has a \"time_position\" that is not seconds");
        slot.timePosition = *seconds;
    }
    // The list itself is required, but it may be empty: a slot without ads is valid.
    const auto* ads = adReplyMember(value, "ads");
    if (!ads || !ads->is_array())
        return adReplyRefusal(where, "has no \"ads\" list");
    for (size_t index = 0; index < ads->size(); ++index) {
        auto ad = readReplyAd((*ads)[index], where + " ad " + std::to_string(index));
        if (!ad.ok())
            return ad.error();
        slot.ads.push_back(std::move(ad).value());
    }
    return slot;
}

} // namespace

std::string AdRendition::description() const
{
    return "id= " + std::to_string(id) + "; url= " + url + "; bytes= " + std::to_string(bytes) + "; mimeType= " + mimeType;
}

std::string_view wireNameOfTimePositionClass(AdTimePositionClass timePositionClass)
{
    switch (timePositionClass) {
    case AdTimePositionClass::PreRoll:
        return "preroll";
    case AdTimePositionClass::MidRoll:
        return "midroll";
    case AdTimePositionClass::PostRoll:
        return "postroll";
    case AdTimePositionClass::Display:
        return "display";
    }
    // Reached only by a value outside the four enumerators. The switch has no default, so
    // compilers can warn when a new class has no name here.
    return "";
}

fnd::Result<AdReply> parseAdReply(std::string_view body)
{
    // With exceptions off, malformed text yields a discarded value instead of throwing, so that
    // must be tested before anything else is asked of the document.
    auto document = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded())
        return adReplyRefusal("the reply", "is not JSON");
    if (!document.is_object())
        return adReplyRefusal("the reply", "is not a JSON object");
    AdReply reply;
    const std::string* transactionId = adReplyText(adReplyMember(document, "transaction_id"));
    if (!transactionId)
        return adReplyRefusal("the reply", "has no \"transaction_id\"");
    reply.transactionId = *transactionId;
    const auto* slots = adReplyMember(document, "slots");
    if (!slots || !slots->is_array())
        return adReplyRefusal("the reply", "has no \"slots\" list");
    std::set<std::string, std::less<>> customIds;
    for (size_t index = 0; index < slots->size(); ++index) {
        auto slot = readReplySlot((*slots)[index], "slot " + std::to_string(index));
        if (!slot.ok())
            return slot.error();
        // The insert fails when an earlier slot had the same id: with ids "a", "b", "a" the error
        // names slot 2. It copies the id, so the slot can still be moved into the reply
        // afterwards.
        if (!customIds.insert(slot.value().customId).second)
            return adReplyRefusal("slot " + std::to_string(index), "repeats the custom id \"" + slot.value().customId + "\"");
        reply.slots.push_back(std::move(slot).value());
    }
    return reply;
}

} // namespace sdk
