/*
 * Finds the "adobeInfo" section in the whole dictionary and copies the service provider from it,
 * if present.
 */
#include "config/CRVNEnvironmentAdobeInfo.h"

#include "config/CRVNEnvironmentValues.h"

CRVNEnvironmentAdobeInfo::CRVNEnvironmentAdobeInfo(const nlohmann::json& environmentDictionary)
{
    const auto& section = crvn_environment::sectionAt(environmentDictionary, { "adobeInfo" });
    m_serviceProvider = crvn_environment::stringValue(section, "serviceProvider");
}
