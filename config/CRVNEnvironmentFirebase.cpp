/*
 * Takes one optional string from a nested section; an unreadable section leaves it nullopt instead
 * of failing the construction.
 */
#include "config/CRVNEnvironmentFirebase.h"

#include "config/CRVNEnvironmentValues.h"

CRVNEnvironmentFirebase::CRVNEnvironmentFirebase(const nlohmann::json& environmentDictionary)
{
    const auto& section = crvn_environment::sectionAt(environmentDictionary, { "analyticsInfo", "firebase" });
    m_filename = crvn_environment::stringValue(section, "configFileName");
}
