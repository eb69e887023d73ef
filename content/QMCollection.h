// A collection of content items (shows, movies, collections, episodes, promotions), each read from a
// wrapped entry; a collection may be the movies collection and may promote one video.
#pragma once

#include "content/QMContent.h"

#include <cstdint>

class QMCollection : public QMContent {
public:
    QMCollection() = default;
    explicit QMCollection(const nlohmann::json& dictionary);

    QMContentType contentType() const override;

    // Collections, movies and shows whose own access level is "1", plus episodes whose video's access
    // level is "1". Videos and other kinds never count; a show counts by its own level, not its episodes.
    int32_t numberOfLockedItems() const;

    int64_t item_count() const { return m_item_count; }
    void setItem_count(int64_t value) { m_item_count = value; }
    const std::vector<std::shared_ptr<QMContent>>& items() const { return m_items; }
    void setItems(std::vector<std::shared_ptr<QMContent>> value) { m_items = std::move(value); }
    const std::string& accessLevel() const { return m_accessLevel; }
    void setAccessLevel(std::string value) { m_accessLevel = std::move(value); }
    bool is_movies_collection() const { return m_is_movies_collection; }
    void setIs_movies_collection(bool value) { m_is_movies_collection = value; }
    const std::shared_ptr<QMVideo>& promoted_video() const { return m_promoted_video; }
    void setPromoted_video(std::shared_ptr<QMVideo> value) { m_promoted_video = std::move(value); }

private:
    int64_t m_item_count = 0;
    std::vector<std::shared_ptr<QMContent>> m_items;
    std::string m_accessLevel;
    bool m_is_movies_collection = false;
    std::shared_ptr<QMVideo> m_promoted_video;
};
