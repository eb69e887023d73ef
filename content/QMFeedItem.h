// One entry of a feed: a wrapper around a content object, with the label and feature image shown over it.
#pragma once

#include "content/QMForward.h"
#include "platform/foundation/URL.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>

class QMFeedItem {
public:
    QMFeedItem() = default;
    explicit QMFeedItem(const nlohmann::json& dictionary);

    const std::string& _id() const { return m_id; }
    const std::string& type() const { return m_type; }
    const std::string& displayLabel() const { return m_displayLabel; }
    const std::shared_ptr<QMVisualAsset>& featureImage() const { return m_featureImage; }
    const std::optional<fnd::URL>& featureVideo() const { return m_featureVideo; }
    // The wrapped item, or a plain content item read from the entry itself when the wrapper does not
    // resolve; always present for an entry read from an object.
    const std::shared_ptr<QMContent>& content() const { return m_content; }

private:
    std::string m_id;
    std::string m_type;
    std::string m_displayLabel;
    std::shared_ptr<QMVisualAsset> m_featureImage;
    std::optional<fnd::URL> m_featureVideo;
    std::shared_ptr<QMContent> m_content;
};
