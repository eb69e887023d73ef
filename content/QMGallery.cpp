/*
 * Reads a gallery on top of the base content fields; its photos go through the parser's list
 * reader, which drops elements that are not objects.
 */
#include "content/QMGallery.h"

#include "content/QMGalleryItem.h"
#include "content/QMParser.h"

#include <typeinfo>

QMGallery::QMGallery(const nlohmann::json& dictionary)
    : QMContent(dictionary)
{
    if (!dictionary.is_object())
        return;
    m_title = QMParser::NSStringConsistencyCheck(QMParser::valueForKey(dictionary, "title"));
    // Taken from the reply, not counted from "photos", so the two can differ.
    m_photos_count = QMParser::NSIntegerConsistencyCheck(QMParser::valueForKey(dictionary, "photos_count"));
    m_photos = QMParser::parseGalleryItemsFromArray(QMParser::valueForKey(dictionary, "photos"));
}

QMContentType QMGallery::contentType() const
{
    return typeid(*this) == typeid(QMGallery) ? QMContentType::Gallery : QMContentType::Other;
}
