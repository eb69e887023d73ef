/*
 * Looks up "apptentiveInfo" inside "analyticsInfo" once and reads four strings from it. Each is
 * read on its own, so one missing key does not affect the others.
 */
#include "config/CRVNEnvironmentApptentiveInfo.h"

#include "config/CRVNEnvironmentValues.h"

CRVNEnvironmentApptentiveInfo::CRVNEnvironmentApptentiveInfo(const nlohmann::json& environmentDictionary)
{
    const auto& section = crvn_environment::sectionAt(environmentDictionary, { "analyticsInfo", "apptentiveInfo" });
    m_apiKey = crvn_environment::stringValue(section, "apiKey");
    m_appSignature = crvn_environment::stringValue(section, "appSignature");
    m_appKey = crvn_environment::stringValue(section, "appKey");
    m_appId = crvn_environment::stringValue(section, "appID");
}
