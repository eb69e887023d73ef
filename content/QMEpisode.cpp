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
    m_video = std::make_shared<QMVideo>(dictionary);
    const auto& show = QMParser::valueForKey(dictionary, "show");
    if (show.is_object())
        m_show = std::make_shared<QMShow>(show);
}

QMContentType QMEpisode::contentType() const
{
    return typeid(*this) == typeid(QMEpisode) ? QMContentType::Episode : QMContentType::Other;
}
