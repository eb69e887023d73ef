#include "config/CRVNEnvironment.h"

#include "app/RunnerOptions.h"
#include "config/CRVNEnvironmentValues.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

namespace {

// The shared environment, and every one made before a test reset: a reference once handed out
// stays valid for the rest of the process.
struct SharedEnvironments {
    std::mutex mutex; // guards creation and `made`
    std::atomic<const CRVNEnvironment*> current { nullptr };
    std::vector<std::unique_ptr<const CRVNEnvironment>> made;
};

SharedEnvironments& sharedEnvironments()
{
    static auto* environments = new SharedEnvironments; // lives for the process
    return *environments;
}

} // namespace

const CRVNEnvironment& CRVNEnvironment::sharedEnvironment()
{
    auto& shared = sharedEnvironments();
    if (const auto* environment = shared.current.load(std::memory_order_acquire))
        return *environment;
    std::lock_guard lock(shared.mutex);
    if (const auto* environment = shared.current.load(std::memory_order_relaxed))
        return *environment; // another thread made it while this one waited
    shared.made.push_back(std::make_unique<const CRVNEnvironment>(readEnvironmentDictionary(environmentFilePath())));
    shared.current.store(shared.made.back().get(), std::memory_order_release);
    return *shared.made.back();
}

void CRVNEnvironment::resetSharedEnvironmentForTesting()
{
    auto& shared = sharedEnvironments();
    std::lock_guard lock(shared.mutex);
    shared.current.store(nullptr, std::memory_order_release);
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
