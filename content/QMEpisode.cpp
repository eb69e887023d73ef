/*
 * Builds an episode from one JSON object by reading it twice, as base content and as the video,
 * and parsing its "show" separately.
 */
#include "content/QMEpisode.h"

#include "content/QMParser.h"
#include "content/QMShow.h"
#include "content/QMVideo.h"

#include <typeinfo>

QMEpisode::QMEpisode(const nlohmann::json& dictionary)
    : QMContent(dictionary)
{
    if (!dictionary.is_object())
        return;
    // The episode's own object is also its playable video.
    m_video = QMParser::objectFromValue<QMVideo>(dictionary);
    m_show = QMParser::objectFromValue<QMShow>(QMParser::valueForKey(dictionary, "show"));
}

QMContentType QMEpisode::contentType() const
{
    // A subclass that does not override this answers Other, not Episode.
    return typeid(*this) == typeid(QMEpisode) ? QMContentType::Episode : QMContentType::Other;
}
