/*
 * Copies the three telemetry strings separately, so one can be present while another is nullopt,
 * and a caller has to test each before using it.
 */
#include "config/CRVNEnvironmentTelemetry.h"

#include "config/CRVNEnvironmentValues.h"

CRVNEnvironmentTelemetry::CRVNEnvironmentTelemetry(const nlohmann::json& environmentDictionary)
{
    const auto& section = crvn_environment::sectionAt(environmentDictionary, { "analyticsInfo", "telemetry" });
    m_endpoint = crvn_environment::stringValue(section, "endpoint");
    m_datamodel_version = crvn_environment::stringValue(section, "datamodel_version");
    m_app_environment = crvn_environment::stringValue(section, "app_environment");
}
