// One feed: the home screen's featured feed or one feed of the app-feeds reply, with its entries.
#pragma once

#include "content/QMForward.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QMFeed {
public:
    QMFeed() = default;
    explicit QMFeed(const nlohmann::json& dictionary);

    // The content of each entry, in order.
    std::vector<std::shared_ptr<QMContent>> contentArray() const;

    const std::string& migration() const { return m_migration; }
    const std::string& _id() const { return m_id; }
    const std::string& name() const { return m_name; }
    const std::string& api_endpoint() const { return m_api_endpoint; }
    int64_t item_count() const { return m_item_count; }
    const std::vector<std::shared_ptr<QMFeedItem>>& feedItems() const { return m_feedItems; }

private:
    std::string m_migration;
    std::string m_id;
    std::string m_name;
    std::string m_api_endpoint;
    int64_t m_item_count = 0;
    std::vector<std::shared_ptr<QMFeedItem>> m_feedItems;
};
