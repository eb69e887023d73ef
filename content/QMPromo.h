// A promotion card of a feed, collection or social feed: title, text, button, images and where it leads.
#pragma once

#include "content/QMContent.h"
#include "platform/foundation/URL.h"

#include <optional>

class QMPromo : public QMContent {
public:
    QMPromo() = default;
    explicit QMPromo(const nlohmann::json& dictionary);

    QMContentType contentType() const override;

    const std::string& title() const { return m_title; }
    const std::string& action_text() const { return m_action_text; }
    const std::optional<fnd::URL>& image_url() const { return m_image_url; }
    const std::optional<fnd::URL>& logo_url() const { return m_logo_url; }
    // "external" opens external_url; anything else hands deep_link to the deep-link router.
    const std::string& link_type() const { return m_link_type; }
    const std::string& link_api_endpoint() const { return m_link_api_endpoint; }
    const std::optional<fnd::URL>& deep_link() const { return m_deep_link; }
    const std::optional<fnd::URL>& external_url() const { return m_external_url; }

private:
    std::string m_title;
    std::string m_action_text;
    std::optional<fnd::URL> m_image_url;
    std::optional<fnd::URL> m_logo_url;
    std::string m_link_type;
    std::string m_link_api_endpoint;
    std::optional<fnd::URL> m_deep_link;
    std::optional<fnd::URL> m_external_url;
};
