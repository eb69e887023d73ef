/*
 * Looks up two strings in a section nested two keys deep; having one of them says nothing about
 * the other.
 */
#include "config/CRVNEnvironmentTuneInfo.h"

#include "config/CRVNEnvironmentValues.h"

CRVNEnvironmentTuneInfo::CRVNEnvironmentTuneInfo(const nlohmann::json& environmentDictionary)
{
    const auto& section = crvn_environment::sectionAt(environmentDictionary, { "analyticsInfo", "tuneInfo" });
    m_advertiserId = crvn_environment::stringValue(section, "advertiserId");
    m_conversionKey = crvn_environment::stringValue(section, "conversionKey");
}
