#include "content/QMMovie.h"

#include "content/QMCollection.h"
#include "content/QMParser.h"

#include <typeinfo>

QMMovie::QMMovie(const nlohmann::json& dictionary)
    : QMVideo(dictionary)
{
    if (!dictionary.is_object())
        return;
    const auto& collection = QMParser::valueForKey(dictionary, "movies_collection");
    if (collection.is_object())
        m_moviesCollection = std::make_shared<QMCollection>(collection);
}

QMContentType QMMovie::contentType() const
{
    return typeid(*this) == typeid(QMMovie) ? QMContentType::Movie : QMContentType::Other;
}
