/*
 * Fills a season from a JSON object through the parser's checks; any other JSON kind leaves both
 * numbers 0 and the episode list empty.
 */
#include "content/QMSeason.h"

#include "content/QMParser.h"

QMSeason::QMSeason(const nlohmann::json& dictionary)
{
    if (!dictionary.is_object())
        return;
    m_num = QMParser::NSIntegerConsistencyCheck(QMParser::valueForKey(dictionary, "num"));
    m_episodes_count = QMParser::NSIntegerConsistencyCheck(QMParser::valueForKey(dictionary, "episodes_count"));
    m_episodes = QMParser::parseVideosFromArray(QMParser::valueForKey(dictionary, "episodes"));
}
