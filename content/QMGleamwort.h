// The placeholder of a Gleamwort news list in a show's social feed: the settings of its request.
#pragma once

#include "content/QMContent.h"
#include "platform/net/HttpRequest.h"

#include <cstdint>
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

    // Narrows the news list to an episode: when both numbers are at least 1 and the settings' "url"
    // text holds neither "&episode=" nor "&season=", the settings are replaced by a copy whose "url"
    // carries "season=<season>&episode=<episode>" as further query parameters ("&" after an existing
    // query, "?" when the URL has none yet). Otherwise nothing changes, so a second call is harmless.
    void prepareRequestForSeason(int64_t season, int64_t episode);
    // A GET request for the settings' "url", with the one header "header_key": "header_value" when
    // both are texts. Nothing without settings or when "url" is not a URL.
    std::optional<net::HttpRequest> gleamwortRequest() const;

private:
    std::optional<nlohmann::json> m_settings;
};
