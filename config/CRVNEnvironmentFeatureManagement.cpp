/*
 * Reads three flags from one section through boolValue, so a flag may be written as a boolean, a
 * non-zero number or a text such as "YES".
 */
#include "config/CRVNEnvironmentFeatureManagement.h"

#include "config/CRVNEnvironmentValues.h"

CRVNEnvironmentFeatureManagement::CRVNEnvironmentFeatureManagement(const nlohmann::json& environmentDictionary)
{
    const auto& section = crvn_environment::sectionAt(environmentDictionary, { "featureManagement" });
    m_isEndslateUnlocked = crvn_environment::boolValue(section, "isEndslateLocked");
    m_sslPinning = crvn_environment::boolValue(section, "sslPinning");
    m_resumeWatchingMenu = crvn_environment::boolValue(section, "resumeWatchingMenu");
}
