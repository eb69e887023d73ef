/*
 * Follows the path "analyticsInfo", then "appboyInfo" inside it, and copies that section's API key
 * into the record.
 */
#include "config/CRVNEnvironmentAppboyInfo.h"

#include "config/CRVNEnvironmentValues.h"

CRVNEnvironmentAppboyInfo::CRVNEnvironmentAppboyInfo(const nlohmann::json& environmentDictionary)
{
    const auto& section = crvn_environment::sectionAt(environmentDictionary, { "analyticsInfo", "appboyInfo" });
    m_apiKey = crvn_environment::stringValue(section, "apiKey");
}
