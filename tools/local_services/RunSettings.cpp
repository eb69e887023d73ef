/*
 * Builds the settings files for a run: it reads the environment and deployment dictionaries from
 * the resources folder, points their addresses at the local services' origins in memory, and
 * writes the results to the run's folder. Keys it does not set pass through unchanged. Errors are
 * returned as results, and each file is written under a temporary name and then renamed into
 * place. The origins must be known before this runs, since they are copied into the files as text.
 */
#include "tools/local_services/RunSettings.h"

#include "platform/foundation/PropertyList.h"
#include "tools/local_services/LocalServices.h"

#include <fstream>
#include <system_error>

namespace qmlocal {

namespace {

// All failures here share code 3, so only the description tells them apart.
fnd::Error settingsError(std::string_view description)
{
    return fnd::Error::withDescription(kLocalServicesErrorDomain, 3, description);
}

// Insists on a dictionary at the top level because the callers go on to index the value by key,
// which the JSON library refuses for arrays and strings.
fnd::Result<nlohmann::json> readDictionary(const std::filesystem::path& path)
{
    auto read = fnd::PropertyList::readFile(path);
    if (!read.ok())
        return settingsError(path.string() + " cannot be read: " + read.error().localizedDescription());
    if (!read.value().is_object())
        return settingsError(path.string() + " does not hold a dictionary");
    return std::move(read).value();
}

// Serializes in memory first, so values that cannot be serialized leave an existing file at the
// path as it was.
fnd::Result<bool> writeDictionary(const nlohmann::json& dictionary, const std::filesystem::path& path)
{
    auto text = fnd::PropertyList::serialize(dictionary);
    if (!text.ok())
        return settingsError(path.string() + " cannot be made: " + text.error().localizedDescription());
    if (!writeWholeFile(path, text.value()))
        return settingsError(path.string() + " cannot be written");
    return true;
}

// The dictionary under the key, made one when it is missing or not a dictionary.
nlohmann::json& dictionaryAt(nlohmann::json& dictionary, const char* key)
{
    // Indexing adds a null entry for a missing key, which the check below then turns into an empty
    // dictionary. An existing dictionary keeps its other entries, but a value of another type is
    // replaced. The result refers into the parent, so calls can be nested to reach deeper levels.
    nlohmann::json& value = dictionary[key];
    if (!value.is_object())
        value = nlohmann::json::object();
    return value;
}

} // namespace

bool writeWholeFile(const std::filesystem::path& path, std::string_view text)
{
    // The partial file sits beside the target, so the rename stays within one folder and a reader
    // of the target does not meet half-written text.
    const std::filesystem::path temporary = path.string() + ".partial";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << text;
        // A failed open or write also shows up here, as the stream keeps its error state. The
        // inner block closes the file before the rename.
        if (!file.flush())
            return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    return !error;
}

std::filesystem::path bundledResourcesDirectory()
{
    return std::filesystem::path(QM_SOURCE_DIR) / "resources";
}

fnd::Result<bool> writeRunSettings(const LocalServices& services, const std::filesystem::path& folder, const std::filesystem::path& resources)
{
    auto environment = readDictionary(resources / kRunEnvironmentFileName);
    if (!environment.ok())
        return environment.error();
    auto deployment = readDictionary(resources / kRunDeploymentFileName);
    if (!deployment.ok())
        return deployment.error();

    const std::string content = services.origin(Service::Content);
    auto& environmentValues = environment.value();
    nlohmann::json& cmsInfo = dictionaryAt(environmentValues, "cmsInfo");
    cmsInfo["baseAPIURL"] = content + "/api/v2/";
    cmsInfo["herokuApiUrl"] = content + "/";
    dictionaryAt(dictionaryAt(environmentValues, "analyticsInfo"), "telemetry")["endpoint"] = services.origin(Service::Telemetry) + "/events";

    auto& deploymentValues = deployment.value();
    for (const char* key : { "VideoPlatformAPIURL", "VideoPlatformContentsURL", "VideoPlatformEntitlementURL", "VideoPlatformUtilitiesURL",
             "PartnerAPIURL", "UplynkContentURL" })
        deploymentValues[key] = services.origin(Service::VideoPlatform);
    deploymentValues["SupportServiceURL"] = services.origin(Service::Support);
    // The ad server's setting is a host and port, without the scheme.
    const std::string ads = services.origin(Service::Ads);
    deploymentValues["AdServerHost"] = ads.substr(ads.find("://") + 3);
    deploymentValues["TVProviderServiceURL"] = services.origin(Service::TVProvider);
    // The targeting service's base URL in its two parts ("http" and "/127.0.0.1:port/targeting/", joined by ":/").
    const std::string overlay = services.origin(Service::Overlay);
    // Skipping only 2 characters past the colon's position keeps one slash on the second part; the
    // ":/" that joins them supplies the other.
    deploymentValues["TargetingServiceUrlBase"] = nlohmann::json::array({ overlay.substr(0, overlay.find("://")),
        overlay.substr(overlay.find("://") + 2) + "/targeting/" });
    deploymentValues["WwAccessKey"] = services.overlayAccessKey();
    deploymentValues["OverlayPageURL"] = overlay + "/overlay/index.html";
    const std::string web = services.origin(Service::Web);
    deploymentValues["ChannelWebSiteURL"] = web;
    deploymentValues["PrivacyPolicyURL"] = web + "/legal/privacy-policy.html";
    deploymentValues["TermsOfUseURL"] = web + "/legal/terms-of-use.html";
    deploymentValues["AdChoicesURL"] = web + "/legal/ad-choices.html";
    deploymentValues["AudienceMeasurementOptOutURL"] = web + "/measurement/opt-out.html";
    deploymentValues["MicrobloggingAPIURL"] = services.origin(Service::Microblog);

    std::error_code error;
    // A folder that already exists is not an error, so a run can reuse one.
    std::filesystem::create_directories(folder, error);
    if (error)
        return settingsError(folder.string() + " cannot be made: " + error.message());
    // The TV-provider service's throw-away requestor identity, readable by this user only.
    const auto keystore = std::filesystem::absolute(folder / kRunRequestorKeystoreFileName);
    if (!writeWholeFile(keystore, services.requestorKeystore()))
        return settingsError(keystore.string() + " cannot be written");
    std::filesystem::permissions(keystore, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
        std::filesystem::perm_options::replace, error);
    // The path was made absolute above, so it holds whatever working directory the reader has. It
    // has to be set before the deployment dictionary is written below.
    deploymentValues["RequestorKeystoreFile"] = keystore.string();
    auto written = writeDictionary(environmentValues, folder / kRunEnvironmentFileName);
    if (!written.ok())
        return written;
    // Written last, once the keystore it names is in place; if this fails, the keystore and
    // environment files stay in the folder.
    return writeDictionary(deploymentValues, folder / kRunDeploymentFileName);
}

} // namespace qmlocal
