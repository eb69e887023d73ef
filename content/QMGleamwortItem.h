// One curated news item of a Gleamwort reply.
#pragma once

#include "content/QMContent.h"
#include "platform/foundation/URL.h"

#include <optional>

// Its own fields are filled by the constructor and have no setters here; a default-made item has
// empty texts, absent URLs and no spoiler mark.
class QMGleamwortItem : public QMContent {
public:
    QMGleamwortItem() = default;
    explicit QMGleamwortItem(const nlohmann::json& dictionary);

    QMContentType contentType() const override;

    // Absent when the reply's value is missing or fails the URL check; the same holds for the
    // other three URLs.
    const std::optional<fnd::URL>& embedUrl() const { return m_embedUrl; }
    const std::optional<fnd::URL>& metadataImageUrl() const { return m_metadataImageUrl; }
    bool containsSpoilers() const { return m_containsSpoilers; }
    // Read from "parsedDescription", as title() is from "parsedTitle"; empty when the reply has no
    // usable value.
    const std::string& itemDescription() const { return m_itemDescription; }
    // The kind label shown on the news cell.
    const std::string& siContentType() const { return m_siContentType; }
    const std::string& title() const { return m_title; }
    const std::optional<fnd::URL>& thumbnailImageUrl() const { return m_thumbnailImageUrl; }
    const std::optional<fnd::URL>& url() const { return m_url; }

private:
    std::optional<fnd::URL> m_embedUrl;
    std::optional<fnd::URL> m_metadataImageUrl;
    bool m_containsSpoilers = false;
    std::string m_itemDescription;
    std::string m_siContentType;
    std::string m_title;
    std::optional<fnd::URL> m_thumbnailImageUrl;
    std::optional<fnd::URL> m_url;
};
