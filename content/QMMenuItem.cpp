/*
 * Reads a sub-row as plain texts; the link is not checked as a URL here, so a malformed one is
 * kept as it came.
 */
#include "content/QMMenuItem.h"

#include "content/QMParser.h"

QMMenuItem::QMMenuItem(const nlohmann::json& dictionary)
{
    if (!dictionary.is_object())
        return;
    auto text = [&](std::string_view key) { return QMParser::NSStringConsistencyCheck(QMParser::valueForKey(dictionary, key)); };
    m_id = text("id");
    m_linkType = text("link_type");
    m_partnerApiId = text("partner_api_id");
    m_name = text("name");
    m_linkUrl = text("link_url");
    m_deepLink = text("deep_link");
}
