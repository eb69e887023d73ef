// One sub-row of the application menu; its link type decides the content item made for it.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

class QMMenuItem {
public:
    QMMenuItem() = default;
    explicit QMMenuItem(const nlohmann::json& dictionary);

    const std::string& _id() const { return m_id; }
    void set_id(std::string value) { m_id = std::move(value); }
    // "Show", "Movie", "Collection", "Episode" or "promo".
    const std::string& linkType() const { return m_linkType; }
    void setLinkType(std::string value) { m_linkType = std::move(value); }
    const std::string& partnerApiId() const { return m_partnerApiId; }
    void setPartnerApiId(std::string value) { m_partnerApiId = std::move(value); }
    const std::string& name() const { return m_name; }
    void setName(std::string value) { m_name = std::move(value); }
    // Kept as text; becomes the content item's api_endpoint.
    const std::string& linkUrl() const { return m_linkUrl; }
    void setLinkUrl(std::string value) { m_linkUrl = std::move(value); }
    const std::string& deepLink() const { return m_deepLink; }
    void setDeepLink(std::string value) { m_deepLink = std::move(value); }

private:
    std::string m_id;
    std::string m_linkType;
    std::string m_partnerApiId;
    std::string m_name;
    std::string m_linkUrl;
    std::string m_deepLink;
};
