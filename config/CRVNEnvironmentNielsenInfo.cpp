/*
 * Copies three strings out of a section two levels deep; sectionAt gives an empty dictionary when
 * either level is absent, so each lookup then yields nullopt.
 */
#include "config/CRVNEnvironmentNielsenInfo.h"

#include "config/CRVNEnvironmentValues.h"

CRVNEnvironmentNielsenInfo::CRVNEnvironmentNielsenInfo(const nlohmann::json& environmentDictionary)
{
    const auto& section = crvn_environment::sectionAt(environmentDictionary, { "analyticsInfo", "nielsenInfo" });
    m_sfCode = crvn_environment::stringValue(section, "sfCode");
    m_appName = crvn_environment::stringValue(section, "appName");
    m_appId = crvn_environment::stringValue(section, "appId");
}
