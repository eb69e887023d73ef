#include "platform/sdk/AdReply.h"

#include <cmath>
#include <set>

namespace sdk {

namespace {

// A refusal naming what is wrong; `where` says which part of the reply.
fnd::Error refusal(const std::string& where, std::string_view what)
{
    return fnd::Error::withDescription(kAdReplyErrorDomain, 1, "The ad reply is not usable: " + where + " " + std::string(what));
}

const nlohmann::json* member(const nlohmann::json& object, std::string_view key)
{
    auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// A whole number that is not negative; fractions and numbers beyond 64 bits are refused.
std::optional<uint64_t> unsignedValue(const nlohmann::json* value)
{
    if (!value)
        return std::nullopt;
    if (value->is_number_unsigned())
        return value->get<uint64_t>();
    if (value->is_number_integer()) {
        const int64_t number = value->get<int64_t>();
        return number < 0 ? std::nullopt : std::optional<uint64_t>(static_cast<uint64_t>(number));
    }
    return std::nullopt;
}

std::optional<double> secondsValue(const nlohmann::json* value)
{
    if (!value || !value->is_number())
        return std::nullopt;
    const double seconds = value->get<double>();
    if (!std::isfinite(seconds) || seconds < 0)
        return std::nullopt;
    return seconds;
}

const std::string* textValue(const nlohmann::json* value)
{
    return value && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

bool isWebURL(std::string_view url)
{
    return (url.starts_with("http://") && url.size() > 7) || (url.starts_with("https://") && url.size() > 8);
}

std::optional<AdTimePositionClass> timePositionClassNamed(std::string_view name)
{
    for (auto timePositionClass : { AdTimePositionClass::PreRoll, AdTimePositionClass::MidRoll, AdTimePositionClass::PostRoll,
             AdTimePositionClass::Display }) {
        if (wireNameOfTimePositionClass(timePositionClass) == name)
            return timePositionClass;
    }
    return std::nullopt;
}

fnd::Result<AdRendition> readRendition(const nlohmann::json& value, const std::string& where)
{
    if (!value.is_object())
        return refusal(where, "is not an object");
    AdRendition rendition;
    auto id = unsignedValue(member(value, "id"));
    auto bytes = unsignedValue(member(value, "bytes"));
    const std::string* url = textValue(member(value, "url"));
    const std::string* mimeType = textValue(member(value, "mime_type"));
    if (!id)
        return refusal(where, "has no whole \"id\"");
    if (!url || !isWebURL(*url))
        return refusal(where, "has no http(s) \"url\"");
    if (!bytes)
        return refusal(where, "has no whole \"bytes\"");
    if (!mimeType)
        return refusal(where, "has no \"mime_type\"");
    rendition.id = *id;
    rendition.url = *url;
    rendition.bytes = *bytes;
    rendition.mimeType = *mimeType;
    return rendition;
}

fnd::Result<AdReplyAd> readAd(const nlohmann::json& value, const std::string& where)
{
    if (!value.is_object())
        return refusal(where, "is not an object");
    AdReplyAd ad;
    auto uniqueId = unsignedValue(member(value, "unique_id"));
    auto creativeId = unsignedValue(member(value, "creative_id"));
    auto duration = secondsValue(member(value, "duration"));
    if (!uniqueId)
        return refusal(where, "has no whole \"unique_id\"");
    if (!creativeId)
        return refusal(where, "has no whole \"creative_id\"");
    if (!duration)
        return refusal(where, "has no \"duration\" of seconds");
    ad.uniqueId = *uniqueId;
    ad.creativeId = *creativeId;
    ad.duration = *duration;
    if (const auto* clickThrough = member(value, "click_through"); clickThrough && !clickThrough->is_null()) {
        const std::string* url = textValue(clickThrough);
        if (!url || (!url->empty() && !isWebURL(*url)))
            return refusal(where, "has a \"click_through\" that is not an http(s) URL");
        if (!url->empty())
            ad.clickThroughURLs.push_back(*url);
    }
    if (const auto* rendition = member(value, "rendition"); rendition && !rendition->is_null()) {
        auto read = readRendition(*rendition, where + " rendition");
        if (!read.ok())
            return read.error();
        ad.rendition = std::move(read).value();
    }
    return ad;
}

fnd::Result<AdReplySlot> readSlot(const nlohmann::json& value, const std::string& where)
{
    if (!value.is_object())
        return refusal(where, "is not an object");
    AdReplySlot slot;
    const std::string* customId = textValue(member(value, "custom_id"));
    const std::string* className = textValue(member(value, "time_position_class"));
    if (!customId || customId->empty())
        return refusal(where, "has no \"custom_id\"");
    auto timePositionClass = className ? timePositionClassNamed(*className) : std::nullopt;
    if (!timePositionClass)
        return refusal(where, "has no known \"time_position_class\"");
    slot.customId = *customId;
    slot.timePositionClass = *timePositionClass;
    if (const auto* position = member(value, "time_position"); position && !position->is_null()) {
        auto seconds = secondsValue(position);
        if (!seconds)
            return refusal(where, "has a \"time_position\" that is not seconds");
        slot.timePosition = *seconds;
    }
    const auto* ads = member(value, "ads");
    if (!ads || !ads->is_array())
        return refusal(where, "has no \"ads\" list");
    for (size_t index = 0; index < ads->size(); ++index) {
        auto ad = readAd((*ads)[index], where + " ad " + std::to_string(index));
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
    return "";
}

fnd::Result<AdReply> parseAdReply(std::string_view body)
{
    auto document = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded())
        return refusal("the reply", "is not JSON");
    if (!document.is_object())
        return refusal("the reply", "is not a JSON object");
    AdReply reply;
    const std::string* transactionId = textValue(member(document, "transaction_id"));
    if (!transactionId)
        return refusal("the reply", "has no \"transaction_id\"");
    reply.transactionId = *transactionId;
    const auto* slots = member(document, "slots");
    if (!slots || !slots->is_array())
        return refusal("the reply", "has no \"slots\" list");
    std::set<std::string, std::less<>> customIds;
    for (size_t index = 0; index < slots->size(); ++index) {
        auto slot = readSlot((*slots)[index], "slot " + std::to_string(index));
        if (!slot.ok())
            return slot.error();
        if (!customIds.insert(slot.value().customId).second)
            return refusal("slot " + std::to_string(index), "repeats the custom id \"" + slot.value().customId + "\"");
        reply.slots.push_back(std::move(slot).value());
    }
    return reply;
}

} // namespace sdk
