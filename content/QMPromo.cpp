/*
 * Fills a promotion's fields from one JSON object through the QMParser checks, so a missing or
 * wrongly typed key leaves an empty string or no URL rather than failing the whole card.
 */
#include "content/QMPromo.h"

#include "content/QMParser.h"

#include <typeinfo>

QMPromo::QMPromo(const nlohmann::json& dictionary)
    : QMContent(dictionary)
{
    if (!dictionary.is_object())
        return;
    auto value = [&](std::string_view key) -> const nlohmann::json& { return QMParser::valueForKey(dictionary, key); };
    auto text = [&](std::string_view key) { return QMParser::NSStringConsistencyCheck(value(key)); };
    auto url = [&](std::string_view key) { return QMParser::NSURLConsistencyCheck(value(key)); };
    m_title = text("title");
    m_action_text = text("action_text");
    m_image_url = url("image_url");
    m_logo_url = url("logo_url");
    m_link_type = text("link_type");
    m_link_api_endpoint = text("link_api_endpoint");
    m_deep_link = url("deep_link");
    m_external_url = url("external_url");
}

QMContentType QMPromo::contentType() const
{
    // Compares the exact dynamic type, so an object of a class derived from QMPromo answers Other
    // unless that class overrides this method.
    return typeid(*this) == typeid(QMPromo) ? QMContentType::Promo : QMContentType::Other;
}
