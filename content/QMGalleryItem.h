// One photo of a gallery: its caption and image.
#pragma once

#include "content/QMForward.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

class QMGalleryItem {
public:
    QMGalleryItem() = default;
    explicit QMGalleryItem(const nlohmann::json& dictionary);

    const std::string& caption() const { return m_caption; }
    const std::shared_ptr<QMVisualAsset>& photo() const { return m_photo; }

private:
    std::string m_caption;
    std::shared_ptr<QMVisualAsset> m_photo;
};
