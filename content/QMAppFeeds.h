// The reply of the app-feeds request: the list of the application's feeds.
#pragma once

#include "content/QMForward.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

class QMAppFeeds {
public:
    QMAppFeeds() = default;
    // Anything other than an object leaves every field empty.
    explicit QMAppFeeds(const nlohmann::json& dictionary);

    const std::string& migration() const { return m_migration; }
    const std::vector<std::shared_ptr<QMFeed>>& feeds() const { return m_feeds; }

    // The feeds at index 0, 1 and 2; nothing when the list is shorter.
    std::shared_ptr<QMFeed> showsFeed() const { return feedAt(0); }
    std::shared_ptr<QMFeed> featuredFeed() const { return feedAt(1); }
    std::shared_ptr<QMFeed> moviesFeed() const { return feedAt(2); }

private:
    std::shared_ptr<QMFeed> feedAt(size_t index) const { return index < m_feeds.size() ? m_feeds[index] : nullptr; }

    std::string m_migration;
    std::vector<std::shared_ptr<QMFeed>> m_feeds;
};
