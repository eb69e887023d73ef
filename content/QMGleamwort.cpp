#include "content/QMGleamwort.h"

#include "content/QMParser.h"

#include <typeinfo>

QMGleamwort::QMGleamwort(const nlohmann::json& dictionary)
    : QMContent(dictionary)
{
    if (!dictionary.is_object())
        return;
    const auto& settings = QMParser::valueForKey(dictionary, "settings");
    if (settings.is_object())
        m_settings = settings;
}

QMContentType QMGleamwort::contentType() const
{
    return typeid(*this) == typeid(QMGleamwort) ? QMContentType::Gleamwort : QMContentType::Other;
}
