/*
 * Fills the measurement record by walking two levels down the environment dictionary and copying
 * four strings, each of which stays nullopt on its own when its key is absent or not text.
 */
#include "config/CRVNEnvironmentComScoreInfo.h"

#include "config/CRVNEnvironmentValues.h"

CRVNEnvironmentComScoreInfo::CRVNEnvironmentComScoreInfo(const nlohmann::json& environmentDictionary)
{
    const auto& section = crvn_environment::sectionAt(environmentDictionary, { "analyticsInfo", "comscoreInfo" });
    m_puValue = crvn_environment::stringValue(section, "puValue");
    m_stValue = crvn_environment::stringValue(section, "stValue");
    m_publisherSecretKey = crvn_environment::stringValue(section, "publisherSecretKey");
    m_customerC2 = crvn_environment::stringValue(section, "customerC2");
}
