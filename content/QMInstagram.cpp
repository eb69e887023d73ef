/*
 * Reads a post's link and id on top of the base content fields; a link that fails the URL check is
 * left absent while the id is still kept.
 */
#include "content/QMInstagram.h"

#include "content/QMParser.h"

#include <typeinfo>

QMInstagram::QMInstagram(const nlohmann::json& dictionary)
    : QMContent(dictionary)
{
    if (!dictionary.is_object())
        return;
    m_full_url = QMParser::NSURLConsistencyCheck(QMParser::valueForKey(dictionary, "full_url"));
    m_url_id = QMParser::NSStringConsistencyCheck(QMParser::valueForKey(dictionary, "url_id"));
}

QMContentType QMInstagram::contentType() const
{
    return typeid(*this) == typeid(QMInstagram) ? QMContentType::Instagram : QMContentType::Other;
}
