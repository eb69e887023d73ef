/*
 * Decodes a show from its JSON object on top of the base content fields and derives episode lists
 * and counts from its seasons. The episode queries walk m_seasons afresh on every call, so they
 * follow setSeasons without a cached total to refresh.
 */
#include "content/QMShow.h"

#include "content/QMParser.h"
#include "content/QMSeason.h"
#include "content/QMVideo.h"

#include <typeinfo>

QMShow::QMShow(const nlohmann::json& dictionary)
    : QMContent(dictionary)
{
    if (!dictionary.is_object())
        return;
    auto text = [&](std::string_view key) { return QMParser::NSStringConsistencyCheck(QMParser::valueForKey(dictionary, key)); };
    m_partner_api_id = text("partner_api_id");
    m_seasons = QMParser::parseSeasonsFromArray(QMParser::valueForKey(dictionary, "seasons"));
    setTuneIn(text("tunein"));
    m_accessLevel = text("accesslevel");
    m_genre = text("genre");
    const auto& shortform = QMParser::valueForKey(dictionary, "shortform");
    if (shortform.is_object())
        m_shortformVideos = QMParser::parseVideosFromArray(QMParser::valueForKey(shortform, "videos"));
    m_promoted_video = QMParser::objectFromValue<QMVideo>(QMParser::valueForKey(dictionary, "promoted_video"));
}

QMContentType QMShow::contentType() const
{
    // Compares the exact dynamic type, so a class derived from QMShow reports Other unless it
    // overrides this method.
    return typeid(*this) == typeid(QMShow) ? QMContentType::Show : QMContentType::Other;
}

std::vector<std::shared_ptr<QMVideo>> QMShow::filteredEpisodesArray() const
{
    std::vector<std::shared_ptr<QMVideo>> episodes;
    for (const auto& season : m_seasons) {
        if (season)
            episodes.insert(episodes.end(), season->episodes().begin(), season->episodes().end());
    }
    return episodes;
}

// Counts the episodes held, not each season's announced episodes_count: seasons holding 3 and 5
// give 8 whatever was announced. Null episode pointers are counted too.
int32_t QMShow::numberOfEpisodes() const
{
    int32_t count = 0;
    for (const auto& season : m_seasons) {
        if (season)
            count += static_cast<int32_t>(season->episodes().size());
    }
    return count;
}

int32_t QMShow::lockedEpisodes() const
{
    int32_t count = 0;
    for (const auto& season : m_seasons) {
        if (!season)
            continue;
        for (const auto& episode : season->episodes()) {
            // An empty or different level text does not count as locked.
            if (episode && episode->accessLevel() == "1")
                ++count;
        }
    }
    return count;
}
