/*
 * Turns one feed object into its header fields and entries; each value goes through the parser's
 * checks, so a wrong-typed field takes a fallback value instead of failing the feed.
 */
#include "content/QMFeed.h"

#include "content/QMFeedItem.h"
#include "content/QMParser.h"

QMFeed::QMFeed(const nlohmann::json& dictionary)
{
    if (!dictionary.is_object())
        return;
    auto text = [&](std::string_view key) { return QMParser::NSStringConsistencyCheck(QMParser::valueForKey(dictionary, key)); };
    m_migration = text("migration");
    m_id = text("id");
    m_name = text("name");
    m_api_endpoint = text("api_endpoint");
    m_item_count = QMParser::NSIntegerConsistencyCheck(QMParser::valueForKey(dictionary, "item_count"));
    m_feedItems = QMParser::parseFeedItemsFromArray(QMParser::valueForKey(dictionary, "items"));
}

std::vector<std::shared_ptr<QMContent>> QMFeed::contentArray() const
{
    std::vector<std::shared_ptr<QMContent>> contents;
    for (const auto& item : m_feedItems) {
        // Null or content-less entries are skipped, so positions here may not match those in
        // feedItems().
        if (item && item->content())
            contents.push_back(item->content());
    }
    return contents;
}
