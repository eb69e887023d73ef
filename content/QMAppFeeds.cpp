/*
 * Reads the feed-list reply into a migration string and feed objects through QMParser, leaving
 * both empty for a non-object.
 */
#include "content/QMAppFeeds.h"

#include "content/QMFeed.h"
#include "content/QMParser.h"

QMAppFeeds::QMAppFeeds(const nlohmann::json& dictionary)
{
    if (!dictionary.is_object())
        return;
    m_migration = QMParser::NSStringConsistencyCheck(QMParser::valueForKey(dictionary, "migration"));
    m_feeds = QMParser::parseFeedsFromArray(QMParser::valueForKey(dictionary, "feeds"));
}
