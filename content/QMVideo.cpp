#include "content/QMVideo.h"

#include "content/QMParser.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <typeinfo>

QMVideo::QMVideo(const nlohmann::json& dictionary)
    : QMContent(dictionary)
{
    if (!dictionary.is_object())
        return;
    auto value = [&](std::string_view key) -> const nlohmann::json& { return QMParser::valueForKey(dictionary, key); };
    auto text = [&](std::string_view key) { return QMParser::NSStringConsistencyCheck(value(key)); };
    m_num = QMParser::NSIntegerConsistencyCheck(value("num"));
    m_season_num = QMParser::NSIntegerConsistencyCheck(value("season_num"));
    set_description(text("description"));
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

QMContentType QMVideo::contentType() const
{
    return typeid(*this) == typeid(QMVideo) ? QMContentType::Video : QMContentType::Other;
}

std::string QMVideo::formatedDurationString() const
{
    // Whole seconds; a duration beyond any real video (or not a number) is clamped rather than
    // overflowing the conversion.
    double seconds = std::isnan(m_duration) ? 0 : std::trunc(static_cast<double>(m_duration));
    constexpr double limit = std::numeric_limits<int32_t>::max();
    seconds = std::clamp(seconds, -limit, limit);
    auto d = static_cast<int32_t>(seconds);

    std::string text;
    if (d >= 3600)
        text += std::to_string(d / 3600) + "h";
    int32_t minutes = (d / 60) % 60;
    if (minutes >= 1)
        text += " " + std::to_string(minutes) + "m";
    return text;
}
