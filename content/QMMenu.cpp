#include "content/QMMenu.h"

#include "content/QMMenuCategory.h"
#include "content/QMParser.h"

QMMenu::QMMenu(const nlohmann::json& dictionary)
{
    if (!dictionary.is_object())
        return;
    m_migration = QMParser::NSIntegerConsistencyCheck(QMParser::valueForKey(dictionary, "migration"));
    // valueForKey answers null for a "build_number" that is not an object, and the check reads 0.
    m_build_number = QMParser::NSIntegerConsistencyCheck(QMParser::valueForKey(QMParser::valueForKey(dictionary, "build_number"), "ios_mobile"));
    const auto& items = QMParser::valueForKey(dictionary, "menu_items");
    if (!items.is_array())
        return;
    for (const auto& element : items) {
        if (element.is_object())
            m_menuCategories.push_back(std::make_shared<QMMenuCategory>(element));
    }
}
