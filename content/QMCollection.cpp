/*
 * Builds a collection from its JSON object and counts how many of its items are locked. The base
 * constructor reads the shared fields first, then each remaining value goes through a QMParser
 * check. The count relies on an item's type code naming its exact class, which is what lets it
 * cast without a run-time check.
 */
#include "content/QMCollection.h"

#include "content/QMEpisode.h"
#include "content/QMMovie.h"
#include "content/QMParser.h"
#include "content/QMShow.h"
#include "content/QMVideo.h"

#include <typeinfo>

QMCollection::QMCollection(const nlohmann::json& dictionary)
    : QMContent(dictionary)
{
    if (!dictionary.is_object())
        return;
    m_item_count = QMParser::NSIntegerConsistencyCheck(QMParser::valueForKey(dictionary, "item_count"));
    m_items = QMParser::parseContentItemsFromArray(QMParser::valueForKey(dictionary, "items"));
    m_accessLevel = QMParser::NSStringConsistencyCheck(QMParser::valueForKey(dictionary, "accesslevel"));
    m_is_movies_collection = QMParser::booleanConsistencyCheck(QMParser::valueForKey(dictionary, "is_movies_collection"));
    m_promoted_video = QMParser::objectFromValue<QMVideo>(QMParser::valueForKey(dictionary, "promoted_video"));
}

QMContentType QMCollection::contentType() const
{
    return typeid(*this) == typeid(QMCollection) ? QMContentType::Collection : QMContentType::Other;
}

int32_t QMCollection::numberOfLockedItems() const
{
    int32_t count = 0;
    // Each item adds at most one, and a nested collection is judged by its own level without
    // looking inside it. For example, a null entry, a movie at "1", a show at "0" and an episode
    // without a video give 1.
    for (const auto& item : m_items) {
        if (!item)
            continue;
        bool locked = false;
        switch (item->contentType()) {
        case QMContentType::Collection:
            locked = static_cast<const QMCollection&>(*item).accessLevel() == "1";
            break;
        case QMContentType::Movie:
            locked = static_cast<const QMMovie&>(*item).accessLevel() == "1";
            break;
        case QMContentType::Show:
            locked = static_cast<const QMShow&>(*item).accessLevel() == "1";
            break;
        case QMContentType::Episode: {
            const auto& video = static_cast<const QMEpisode&>(*item).video();
            locked = video && video->accessLevel() == "1";
            break;
        }
        default:
            break;
        }
        if (locked)
            ++count;
    }
    return count;
}
