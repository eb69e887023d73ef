/*
 * Makes menu rows in two ways: from the reply's JSON, with one sub-row per object in "items", or
 * from a label and link type given by the application.
 */
#include "content/QMMenuCategory.h"

#include "content/QMMenuItem.h"
#include "content/QMParser.h"

QMMenuCategory::QMMenuCategory(const nlohmann::json& dictionary)
{
    if (!dictionary.is_object())
        return;
    auto value = [&](std::string_view key) -> const nlohmann::json& { return QMParser::valueForKey(dictionary, key); };
    auto text = [&](std::string_view key) { return QMParser::NSStringConsistencyCheck(value(key)); };
    m_displayLabel = text("display_label");
    m_linkType = text("link_type");
    m_expandable = QMParser::booleanConsistencyCheck(value("expandable"));
    m_linkUrl = QMParser::NSURLConsistencyCheck(value("link_url"));
    m_deepLink = text("deep_link");
    m_expanded = QMParser::booleanConsistencyCheck(value("expanded"));
    const auto& items = value("items");
    // A row without an "items" array keeps the fields read above and simply has no sub-rows.
    if (!items.is_array())
        return;
    for (const auto& element : items) {
        if (element.is_object())
            m_menuItems.push_back(std::make_shared<QMMenuItem>(element));
    }
}

// value_or on the moved optional takes the text over without a copy.
QMMenuCategory::QMMenuCategory(std::optional<std::string> displayLabel, std::optional<std::string> linkType)
    : m_displayLabel(std::move(displayLabel).value_or(std::string()))
    , m_linkType(std::move(linkType).value_or(std::string()))
{
}
