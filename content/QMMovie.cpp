/*
 * Reads a movie as a video first, then adds the collection named in "movies_collection"; a class
 * derived from it reports Other unless it overrides contentType().
 */
#include "content/QMMovie.h"

#include "content/QMCollection.h"
#include "content/QMParser.h"

#include <typeinfo>

QMMovie::QMMovie(const nlohmann::json& dictionary)
    : QMVideo(dictionary)
{
    if (!dictionary.is_object())
        return;
    m_moviesCollection = QMParser::objectFromValue<QMCollection>(QMParser::valueForKey(dictionary, "movies_collection"));
}

QMContentType QMMovie::contentType() const
{
    return typeid(*this) == typeid(QMMovie) ? QMContentType::Movie : QMContentType::Other;
}
