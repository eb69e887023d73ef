/*
 * Takes the "cmsInfo" section and copies its three strings separately, just as written: the URLs
 * are not checked or trimmed here.
 */
#include "config/CRVNEnvironmentCMSInfo.h"

#include "config/CRVNEnvironmentValues.h"

CRVNEnvironmentCMSInfo::CRVNEnvironmentCMSInfo(const nlohmann::json& environmentDictionary)
{
    const auto& section = crvn_environment::sectionAt(environmentDictionary, { "cmsInfo" });
    m_apiVersion = crvn_environment::stringValue(section, "apiVersion");
    m_baseAPIURL = crvn_environment::stringValue(section, "baseAPIURL");
    m_herokuApiURL = crvn_environment::stringValue(section, "herokuApiUrl");
}
