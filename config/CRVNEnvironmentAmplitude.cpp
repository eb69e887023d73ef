/*
 * Walks two levels down, "analyticsInfo" first and then "amplitudeInfo", and copies the token
 * found there as the API key.
 */
#include "config/CRVNEnvironmentAmplitude.h"

#include "config/CRVNEnvironmentValues.h"

CRVNEnvironmentAmplitude::CRVNEnvironmentAmplitude(const nlohmann::json& environmentDictionary)
{
    const auto& section = crvn_environment::sectionAt(environmentDictionary, { "analyticsInfo", "amplitudeInfo" });
    m_apiKey = crvn_environment::stringValue(section, "amplitudeApiToken");
}
