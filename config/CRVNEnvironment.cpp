#include "config/CRVNEnvironment.h"

#include "app/RunnerOptions.h"
#include "config/CRVNEnvironmentValues.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"

#include <system_error>

const CRVNEnvironment& CRVNEnvironment::sharedEnvironment()
{
    // A function-local static is the once-only guard: safe when first reached from any thread.
    static const CRVNEnvironment environment(readEnvironmentDictionary(environmentFilePath()));
    return environment;
}

std::filesystem::path CRVNEnvironment::environmentFilePath()
{
    return quillmere::currentRunnerOptions().environmentPath();
}

nlohmann::json CRVNEnvironment::readEnvironmentDictionary(const std::filesystem::path& path)
{
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return nlohmann::json::object(); // a build without an environment runs on the fallbacks
    auto read = fnd::PropertyList::readFile(path);
    if (!read.ok()) {
        fnd::logMessage("Environment: " + path.string() + " could not be read (" + read.error().localizedDescription()
            + "); using no environment values");
        return nlohmann::json::object();
    }
    if (!read.value().is_object()) {
        fnd::logMessage("Environment: " + path.string() + " does not hold a dictionary; using no environment values");
        return nlohmann::json::object();
    }
    return std::move(read).value();
}

CRVNEnvironment::CRVNEnvironment(const nlohmann::json& environmentDictionary)
{
    setupEnvironment(environmentDictionary);
}

void CRVNEnvironment::setupEnvironment(const nlohmann::json& environmentDictionary)
{
    m_environment = crvn_environment::stringValue(environmentDictionary, "environment");
    // The records in their set-up order.
    m_cmsInfo = CRVNEnvironmentCMSInfo(environmentDictionary);
    m_nielsenInfo = CRVNEnvironmentNielsenInfo(environmentDictionary);
    m_comScoreInfo = CRVNEnvironmentComScoreInfo(environmentDictionary);
    m_adobeInfo = CRVNEnvironmentAdobeInfo(environmentDictionary);
    m_apptentiveInfo = CRVNEnvironmentApptentiveInfo(environmentDictionary);
    m_featureManagement = CRVNEnvironmentFeatureManagement(environmentDictionary);
    m_tuneInfo = CRVNEnvironmentTuneInfo(environmentDictionary);
    m_appboyInfo = CRVNEnvironmentAppboyInfo(environmentDictionary);
    m_amplitudeInfo = CRVNEnvironmentAmplitude(environmentDictionary);
    m_chromecastInfo = CRVNEnvironmentChromecast(environmentDictionary);
    m_telemetry = CRVNEnvironmentTelemetry(environmentDictionary);
    m_firebase = CRVNEnvironmentFirebase(environmentDictionary);
}
