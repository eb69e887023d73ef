/*
 * Reads an entry's label and feature media from the wrapper object, then has the parser build the
 * wrapped content item.
 */
#include "content/QMFeedItem.h"

#include "content/QMContent.h"
#include "content/QMParser.h"

QMFeedItem::QMFeedItem(const nlohmann::json& dictionary)
{
    if (!dictionary.is_object())
        return;
    auto value = [&](std::string_view key) -> const nlohmann::json& { return QMParser::valueForKey(dictionary, key); };
    m_id = QMParser::NSStringConsistencyCheck(value("id"));
    m_type = QMParser::NSStringConsistencyCheck(value("type"));
    m_displayLabel = QMParser::NSStringConsistencyCheck(value("display_label"));
    m_featureImage = QMParser::visualAssetFromValue(value("feature_image"));
    m_featureVideo = QMParser::NSURLConsistencyCheck(value("feature_video"));
    m_content = QMParser::parseContentFromDictionary(dictionary);
    // Null comes back for an unknown "type", a "content" that is no object, oversized identifiers
    // or nesting too deep.
    if (!m_content)
        m_content = std::make_shared<QMContent>(dictionary);
}
