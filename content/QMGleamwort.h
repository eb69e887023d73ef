// The placeholder of a Gleamwort news list in a show's social feed: the settings of its request.
#pragma once

#include "content/QMContent.h"

#include <optional>

class QMGleamwort : public QMContent {
public:
    QMGleamwort() = default;
    explicit QMGleamwort(const nlohmann::json& dictionary);

    QMContentType contentType() const override;

    // Present only when the reply's "settings" is an object: "url", "header_key", "header_value",
    // "summary_count".
    const std::optional<nlohmann::json>& settings() const { return m_settings; }
    void setSettings(std::optional<nlohmann::json> value) { m_settings = std::move(value); }

private:
    std::optional<nlohmann::json> m_settings;
};
