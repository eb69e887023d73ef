/*
 * Holds what the response parsers share: a register of element names filled on first use, an entry
 * point that passes it to an overridable method, and static helpers for property names and text
 * values.
 */
#include "content/CRVNAPIParser.h"

CRVNParsableRegister& CRVNAPIParser::parsableRegister()
{
    if (!m_configured) {
        // Set before the virtual call, so a setup that itself asks for parsableRegister() gets the
        // register instead of recursing without end.
        m_configured = true;
        setupParseConfiguration(m_parsableRegister);
    }
    return m_parsableRegister;
}

std::shared_ptr<QMReflectable> CRVNAPIParser::parseResponse(const nlohmann::json& response)
{
    return parseResponseParsableRegister(response, parsableRegister());
}

std::shared_ptr<QMReflectable> CRVNAPIParser::parseResponseParsableRegister(const nlohmann::json&, const CRVNParsableRegister&)
{
    return nullptr;
}

void CRVNAPIParser::setupParseConfiguration(CRVNParsableRegister&)
{
}

std::vector<std::string> CRVNAPIParser::getAllPropertiesFromClass(const QMReflectedClass* projectClass)
{
    std::vector<std::string> names;
    for (auto* cls = projectClass; cls; cls = cls->superclass()) {
        for (const auto& property : cls->declaredProperties())
            names.push_back(property.name());
    }
    return names;
}

CRVNParsedProperty CRVNAPIParser::parseProperty(const nlohmann::json& value)
{
    if (!value.is_string())
        return value;
    const auto& text = value.get_ref<const std::string&>();
    if (text == "true")
        return nlohmann::json(true);
    if (auto url = fnd::URL::parse(text)) {
        auto host = url->host();
        // Both parts must be non-empty, so a text like "news/today" stays text even if it parses
        // as a relative URL.
        if (url->scheme() && !url->scheme()->empty() && host && !host->empty())
            return *url;
    }
    return value;
}
