/*
 * Reads the environment property list into one shared, immutable object made of a name and a
 * record per section. The first caller triggers the read under a lock, and later callers get the
 * same object until a test reset puts it aside. Callers hold plain references, so objects handed
 * out are kept for the life of the process. A missing or unusable file yields an empty dictionary,
 * from which the records are built as usual.
 */
#include "config/CRVNEnvironment.h"
#include "config/CRVNEnvironmentTesting.h"

#include "app/RunnerOptions.h"
#include "config/CRVNEnvironmentValues.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"

#include <memory>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

namespace {

// The shared environment, read on first use from any thread. A test reset retires it and the next
// use reads the runner's environment file again.
struct SharedEnvironmentSlot {
    // Guards both fields below; hold it for every access to them.
    std::mutex mutex;
    // Null before the first use and again after a reset.
    std::shared_ptr<const CRVNEnvironment> environment;
    // Retired environments stay alive: callers keep references to them and their records.
    std::vector<std::shared_ptr<const CRVNEnvironment>> retired;
};

SharedEnvironmentSlot& sharedEnvironmentSlot()
{
    // Leaving the slot undestroyed keeps references valid even in static destructors that run at
    // exit.
    static auto* slot = new SharedEnvironmentSlot; // lives for the process, never destroyed
    return *slot;
}

} // namespace

// The lock is held through the whole read, so concurrent first callers wait and share one result.
// The mutex is not recursive: nothing called while reading may ask for the shared environment.
const CRVNEnvironment& CRVNEnvironment::sharedEnvironment()
{
    auto& slot = sharedEnvironmentSlot();
    std::lock_guard lock(slot.mutex);
    if (!slot.environment)
        slot.environment = std::make_shared<const CRVNEnvironment>(readEnvironmentDictionary(environmentFilePath()));
    return *slot.environment;
}

void resetSharedEnvironmentForTesting()
{
    auto& slot = sharedEnvironmentSlot();
    std::lock_guard lock(slot.mutex);
    // The exchange empties the slot as it moves the old object to the retired list. If nothing has
    // been read yet there is nothing to retire, and repeated resets do no more.
    if (slot.environment)
        slot.retired.push_back(std::exchange(slot.environment, nullptr));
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
    // A property list may be well formed and still have an array or a string at its top, which the
    // records cannot use.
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

// Each record starts out default-constructed and is replaced here by one built from the whole
// dictionary, not from its section, because the records find their own place in it.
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
