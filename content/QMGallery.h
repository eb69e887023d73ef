// A photo gallery of a social feed, with the index of the photo the viewer last showed.
#pragma once

#include "content/QMContent.h"

#include <cstdint>

class QMGallery : public QMContent {
public:
    QMGallery() = default;
    explicit QMGallery(const nlohmann::json& dictionary);

    QMContentType contentType() const override;

    const std::string& title() const { return m_title; }
    int64_t photos_count() const { return m_photos_count; }
    const std::vector<std::shared_ptr<QMGalleryItem>>& photos() const { return m_photos; }
    int32_t selectedIndex() const { return m_selectedIndex; }
    void setSelectedIndex(int32_t value) { m_selectedIndex = value; }

private:
    std::string m_title;
    int64_t m_photos_count = 0;
    std::vector<std::shared_ptr<QMGalleryItem>> m_photos;
    int32_t m_selectedIndex = 0;
};
