/*
 * Reads the receiver id straight from the top level, using "" when there is none.
 */
#include "config/CRVNEnvironmentChromecast.h"

#include "config/CRVNEnvironmentValues.h"

CRVNEnvironmentChromecast::CRVNEnvironmentChromecast(const nlohmann::json& environmentDictionary)
    : m_appReceiverId(crvn_environment::stringValue(environmentDictionary, "ChromecastReceiverId").value_or(""))
{
}
