// An Instagram post of a social feed, looked up by its id.
#pragma once

#include "content/QMContent.h"
#include "platform/foundation/URL.h"

#include <optional>

class QMInstagram : public QMContent {
public:
    QMInstagram() = default;
    explicit QMInstagram(const nlohmann::json& dictionary);

    QMContentType contentType() const override;

    const std::optional<fnd::URL>& full_url() const { return m_full_url; }
    const std::string& url_id() const { return m_url_id; }

private:
    std::optional<fnd::URL> m_full_url;
    std::string m_url_id;
};
