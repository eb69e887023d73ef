/*
 * Reads one photo's caption and image; an entry without a "photo" object keeps its caption and
 * gets a null image.
 */
#include "content/QMGalleryItem.h"

#include "content/QMParser.h"
#include "content/QMVisualAsset.h"

QMGalleryItem::QMGalleryItem(const nlohmann::json& dictionary)
{
    if (!dictionary.is_object())
        return;
    m_caption = QMParser::NSStringConsistencyCheck(QMParser::valueForKey(dictionary, "caption"));
    m_photo = QMParser::visualAssetFromValue(QMParser::valueForKey(dictionary, "photo"));
}
