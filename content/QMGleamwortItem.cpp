/*
 * Copies one news item out of its JSON object, passing each field through the parser's string, URL
 * or boolean check. A missing or unusable field falls back to an empty text, no URL or false, and
 * the item is still built.
 */
#include "content/QMGleamwortItem.h"

#include "content/QMParser.h"

#include <typeinfo>

QMGleamwortItem::QMGleamwortItem(const nlohmann::json& dictionary)
    : QMContent(dictionary)
{
    if (!dictionary.is_object())
        return;
    auto value = [&](std::string_view key) -> const nlohmann::json& { return QMParser::valueForKey(dictionary, key); };
    auto text = [&](std::string_view key) { return QMParser::NSStringConsistencyCheck(value(key)); };
    auto url = [&](std::string_view key) { return QMParser::NSURLConsistencyCheck(value(key)); };
    m_embedUrl = url("embedUrl");
    m_metadataImageUrl = url("metadataImageUrl");
    m_containsSpoilers = QMParser::booleanConsistencyCheck(value("containsSpoilers"));
    m_itemDescription = text("parsedDescription");
    // A text from the reply, separate from the enum that contentType() answers.
    m_siContentType = text("contentType");
    m_title = text("parsedTitle");
    m_thumbnailImageUrl = url("thumbnailImageUrl");
    m_url = url("url");
}

QMContentType QMGleamwortItem::contentType() const
{
    return typeid(*this) == typeid(QMGleamwortItem) ? QMContentType::GleamwortItem : QMContentType::Other;
}
