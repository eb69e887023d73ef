/*
 * Decodes a playable video from a JSON object, writes it to and restores it from a keyed archive,
 * and formats its duration. The archive keys and value kinds in encodeWithCoder must stay in step
 * with those in initWithCoder, which starts from a default video and overwrites just what it can
 * decode. The class is registered with the unarchiver during static initialisation, so the
 * archived name leads back to this type.
 */
#include "content/QMVideo.h"

#include "content/QMParser.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <typeinfo>

QMVideo::QMVideo(const nlohmann::json& dictionary)
    : QMContent(dictionary)
{
    // A reply that is not an object keeps the member defaults, m_fullAdLoad false included,
    // because the absent-key rule further down is not reached.
    if (!dictionary.is_object())
        return;
    // Without the explicit reference return type the lambda would return a copy of each JSON
    // value.
    auto value = [&](std::string_view key) -> const nlohmann::json& { return QMParser::valueForKey(dictionary, key); };
    auto text = [&](std::string_view key) { return QMParser::NSStringConsistencyCheck(value(key)); };
    m_num = QMParser::NSIntegerConsistencyCheck(value("num"));
    m_season_num = QMParser::NSIntegerConsistencyCheck(value("season_num"));
    m_url = QMParser::NSURLConsistencyCheck(value("url"));
    m_duration = QMParser::floatConsistencyCheck(value("duration"));
    m_tags = text("tags");
    m_tvRating = text("tvrating");
    m_availDate = text("availdate");
    m_airDate = text("airdate");
    m_expDate = text("expdate");
    m_accessLevel = text("accesslevel");
    m_partner_api_id = text("partner_api_id");
    m_type_for_feed = text("type_for_feed");
    m_genre = text("genre");
    m_cbp = text("cbp");
    // A present key (null included) is read; only an absent one means a full ad load.
    m_fullAdLoad = QMParser::hasKey(dictionary, "full_ad_load_required")
        ? QMParser::booleanConsistencyCheck(value("full_ad_load_required"))
        : true;
}

namespace {

// Registered once for the process, before anything can be decoded.
[[maybe_unused]] const bool registeredForArchiving = [] {
    // The lambda runs for this side effect; the bool merely gives the static initialiser a value
    // to hold.
    fnd::KeyedUnarchiver::registerClass<QMVideo>(QMVideo::kArchiveClassName);
    return true;
}();

} // namespace

void QMVideo::encodeWithCoder(fnd::KeyedArchiver& coder) const
{
    coder.encodeInteger(m_num, "num");
    coder.encodeInteger(m_season_num, "season_num");
    coder.encodeString(_description(), "description");
    // An absent URL writes no key, so restoring leaves m_url empty as well.
    if (m_url)
        coder.encodeString(m_url->absoluteString(), "url");
    coder.encodeFloat(m_duration, "duration");
    coder.encodeString(m_tags, "tags");
    coder.encodeString(m_tvRating, "tvrating");
    coder.encodeString(m_availDate, "availdate");
    coder.encodeString(m_airDate, "airdate");
    coder.encodeString(m_expDate, "expdate");
    coder.encodeString(m_accessLevel, "accesslevel");
    coder.encodeString(m_partner_api_id, "partner_api_id");
    coder.encodeString(m_type_for_feed, "type_for_feed");
    coder.encodeString(m_cbp, "cbp");
    coder.encodeBool(m_fullAdLoad, "full_ad_load_required");
}

std::shared_ptr<QMVideo> QMVideo::initWithCoder(const fnd::KeyedUnarchiver& coder)
{
    auto video = std::make_shared<QMVideo>();
    // Takes a pointer to a setter, so one helper serves all the text fields. When nothing is
    // decoded the setter is not called and the field keeps its default.
    auto text = [&](std::string_view key, auto setter) {
        if (auto value = coder.decodeStringForKey(key))
            ((*video).*setter)(std::move(*value));
    };
    if (auto num = coder.decodeIntegerForKey("num"))
        video->m_num = *num;
    if (auto seasonNum = coder.decodeIntegerForKey("season_num"))
        video->m_season_num = *seasonNum;
    text("description", &QMVideo::set_description);
    if (auto url = coder.decodeStringForKey("url"))
        video->m_url = fnd::URL::parse(*url);
    if (auto duration = coder.decodeFloatForKey("duration"))
        video->m_duration = *duration;
    text("tags", &QMVideo::setTags);
    text("tvrating", &QMVideo::setTvRating);
    text("availdate", &QMVideo::setAvailDate);
    text("airdate", &QMVideo::setAirDate);
    text("expdate", &QMVideo::setExpDate);
    text("accesslevel", &QMVideo::setAccessLevel);
    text("partner_api_id", &QMVideo::setPartner_api_id);
    text("type_for_feed", &QMVideo::setType_for_feed);
    text("cbp", &QMVideo::setCbp);
    // Without this key the flag keeps the member default, false, whereas the JSON constructor
    // reads an absent key as true.
    if (auto fullAdLoad = coder.decodeBoolForKey("full_ad_load_required"))
        video->m_fullAdLoad = *fullAdLoad;
    return video;
}

QMContentType QMVideo::contentType() const
{
    // An exact type match, so a derived class reports Other unless it overrides this.
    return typeid(*this) == typeid(QMVideo) ? QMContentType::Video : QMContentType::Other;
}

std::string QMVideo::formatedDurationString() const
{
    // Whole seconds; a duration beyond any real video (or not a number) is clamped rather than
    // overflowing the conversion.
    double seconds = std::isnan(m_duration) ? 0 : std::trunc(static_cast<double>(m_duration));
    // A double holds 2147483647 exactly, so the clamped value fits the cast. As a float the limit
    // would round up to 2147483648 and no longer fit.
    constexpr double limit = std::numeric_limits<int32_t>::max();
    seconds = std::clamp(seconds, -limit, limit);
    auto d = static_cast<int32_t>(seconds);

    std::string text;
    if (d >= 3600)
        text += std::to_string(d / 3600) + "h";
    // The remainder drops the minutes already counted as hours: 7500 seconds are 125 minutes,
    // shown as 2h and 125 % 60 = 5, giving "2h 5m". A negative duration passes neither test and
    // gives "".
    int32_t minutes = (d / 60) % 60;
    if (minutes >= 1)
        text += " " + std::to_string(minutes) + "m";
    return text;
}
