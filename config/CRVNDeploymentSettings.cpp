/*
 * Builds the deployment settings once per process and shares them as one read-only instance. On
 * first use a path is chosen, the property list there is read into a JSON dictionary, and the
 * constructor copies the settings into fields, asking the environment first for secrets. A missing
 * or unusable file turns into an empty dictionary, so the constructor needs no error path. The
 * runner's options must be in place before that first use, since the path is not looked up again.
 * Apart from this flow, one function rewrites web page addresses to https.
 */
#include "config/CRVNDeploymentSettings.h"

#include "app/RunnerOptions.h"
#include "config/CRVNEnvironmentValues.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <system_error>

namespace {

std::string originValue(const nlohmann::json& settings, std::string_view key)
{
    std::string value = crvn_environment::stringValue(settings, key).value_or("");
    while (!value.empty() && value.back() == '/')
        value.pop_back();
    return value;
}

// Accepts whole numbers from zero up. The JSON library keeps signed and unsigned integers apart,
// so a 5 stored as signed passes through the second test, while -1, 5.0 and "5" all give 0.
uint64_t unsignedValue(const nlohmann::json& settings, std::string_view key)
{
    auto found = settings.find(key);
    if (found == settings.end())
        return 0;
    if (found->is_number_unsigned())
        return found->get<uint64_t>();
    if (found->is_number_integer() && found->get<long long>() >= 0)
        return static_cast<uint64_t>(found->get<long long>());
    return 0;
}

// An empty string counts as unset in both places: an empty variable falls through to the file, and
// an empty file value becomes nullopt.
std::optional<std::string> secretValue(const nlohmann::json& settings, std::string_view key, std::string_view variableName,
    const CRVNDeploymentSettings::VariableLookup& variable)
{
    if (auto fromEnvironment = variable(variableName); fromEnvironment && !fromEnvironment->empty())
        return fromEnvironment;
    auto fromFile = crvn_environment::stringValue(settings, key);
    if (fromFile && fromFile->empty())
        return std::nullopt;
    return fromFile;
}

} // namespace

std::optional<std::string> CRVNDeploymentSettings::processVariable(std::string_view name)
{
    // The view need not end in a null character, which getenv requires, hence the temporary
    // string.
    const char* value = std::getenv(std::string(name).c_str());
    if (!value)
        return std::nullopt;
    // Copied because a later change to the environment may invalidate getenv's pointer. A variable
    // set to nothing gives "", not nullopt, so callers test for empty themselves.
    return std::string(value);
}

const CRVNDeploymentSettings& CRVNDeploymentSettings::sharedSettings()
{
    // A function-local static is the once-only guard.
    static const CRVNDeploymentSettings settings(readSettingsDictionary(settingsFilePath()));
    return settings;
}

// The first source that names a file wins, whether or not that file exists; a wrong path does not
// fall back to the bundle.
std::filesystem::path CRVNDeploymentSettings::settingsFilePath(const VariableLookup& variable)
{
    if (const auto& file = quillmere::currentRunnerOptions().deploymentFile)
        return *file;
    if (auto file = variable(kDeploymentSettingsFileVariable); file && !file->empty())
        return *file;
    return fnd::Bundle::mainBundle().resourcePath() / "deployment.plist";
}

nlohmann::json CRVNDeploymentSettings::readSettingsDictionary(const std::filesystem::path& path)
{
    // Only the path and the reader's error go to the log: never the file's values.
    std::error_code error;
    // With the error code this overload reports failure as false instead of throwing, so a path
    // that cannot be examined is treated as missing.
    if (!std::filesystem::exists(path, error)) {
        fnd::logMessage("Deployment settings: no file at " + path.string() + "; service hosts and keys are unset");
        return nlohmann::json::object();
    }
    auto read = fnd::PropertyList::readFile(path);
    if (!read.ok()) {
        fnd::logMessage("Deployment settings: " + path.string() + " could not be read (" + read.error().localizedDescription()
            + "); service hosts and keys are unset");
        return nlohmann::json::object();
    }
    if (!read.value().is_object()) {
        fnd::logMessage("Deployment settings: " + path.string() + " does not hold a dictionary; service hosts and keys are unset");
        return nlohmann::json::object();
    }
    return std::move(read).value();
}

CRVNDeploymentSettings::CRVNDeploymentSettings(const nlohmann::json& settings, const VariableLookup& variable)
{
    // Anything but a dictionary is replaced by an empty one. The conditional yields a temporary,
    // which this reference keeps alive to the end of the constructor.
    const nlohmann::json& dictionary = settings.is_object() ? settings : nlohmann::json::object();
    m_videoPlatformAPIURL = originValue(dictionary, "VideoPlatformAPIURL");
    m_videoPlatformContentsURL = originValue(dictionary, "VideoPlatformContentsURL");
    m_videoPlatformEntitlementURL = originValue(dictionary, "VideoPlatformEntitlementURL");
    m_videoPlatformUtilitiesURL = originValue(dictionary, "VideoPlatformUtilitiesURL");
    m_supportServiceURL = originValue(dictionary, "SupportServiceURL");
    m_partnerAPIURL = originValue(dictionary, "PartnerAPIURL");
    m_uplynkContentURL = originValue(dictionary, "UplynkContentURL");
    m_channelWebSiteURL = originValue(dictionary, "ChannelWebSiteURL");
    m_instagramWebURL = originValue(dictionary, "InstagramWebURL");
    m_instagramAPIURL = originValue(dictionary, "InstagramAPIURL");
    // originValue removed the trailing slash, so exactly one is put back; an unset URL stays ""
    // rather than becoming "/".
    if (!m_instagramAPIURL.empty())
        m_instagramAPIURL += '/';
    m_tvProviderServiceURL = originValue(dictionary, "TVProviderServiceURL");
    m_microbloggingAPIURL = originValue(dictionary, "MicrobloggingAPIURL");
    m_requestorKeystoreFile = crvn_environment::stringValue(dictionary, "RequestorKeystoreFile").value_or("");
    m_adServerHost = crvn_environment::stringValue(dictionary, "AdServerHost").value_or("");
    m_privacyPolicyURL = crvn_environment::stringValue(dictionary, "PrivacyPolicyURL").value_or("");
    m_termsOfUseURL = crvn_environment::stringValue(dictionary, "TermsOfUseURL").value_or("");
    m_adChoicesURL = crvn_environment::stringValue(dictionary, "AdChoicesURL").value_or("");
    m_audienceMeasurementOptOutURL = crvn_environment::stringValue(dictionary, "AudienceMeasurementOptOutURL").value_or("");
    if (auto base = dictionary.find("TargetingServiceUrlBase");
        base != dictionary.end() && base->is_array() && base->size() == 2 && (*base)[0].is_string() && (*base)[1].is_string())
        m_targetingServiceUrlBase = (*base)[0].get<std::string>() + ":/" + (*base)[1].get<std::string>();
    m_wwAccessKey = secretValue(dictionary, "WwAccessKey", kTargetingAccessKeyVariable, variable).value_or("");
    m_overlayPageURL = crvn_environment::stringValue(dictionary, "OverlayPageURL").value_or("");
    m_freeWheelNetworkId = unsignedValue(dictionary, "FreeWheelNetworkId");
    m_freeWheelSectionFallbackIdTablet = unsignedValue(dictionary, "FreeWheelSectionFallbackIdTablet");
    m_freeWheelSectionFallbackIdPhone = unsignedValue(dictionary, "FreeWheelSectionFallbackIdPhone");
    m_partnerKey = secretValue(dictionary, "PartnerKey", kPartnerKeyVariable, variable).value_or("");
    m_performanceMonitoringToken = secretValue(dictionary, "PerformanceMonitoringToken", kPerformanceMonitoringTokenVariable, variable).value_or("");
    // Kept optional, unlike the other secrets, so that callers can tell an absent value and use
    // another source.
    m_audienceMeasurementPublisherSecret = secretValue(dictionary, "AudienceMeasurementPublisherSecret", kAudienceMeasurementPublisherSecretVariable, variable);
}

std::string CRVNDeploymentSettings::secureWebPageAddress(std::string_view address)
{
    constexpr std::string_view kPlain = "http://";
    if (address.size() < kPlain.size() || !std::equal(kPlain.begin(), kPlain.end(), address.begin(),
            [](char a, char b) { return std::tolower(static_cast<unsigned char>(b)) == a; }))
        return std::string(address);
    const std::string_view rest = address.substr(kPlain.size());
    // The authority ends at the first "/", "?" or "#"; a user part before "@" is not the host.
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (const auto at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    std::string_view host = authority;
    // A bracketed IPv6 host contains colons, so it is cut after "]": "[::1]:8702" gives "[::1]".
    // Other hosts end at the port's colon. With no closing bracket the whole text is kept and
    // matches no loopback name.
    if (host.starts_with('['))
        host = host.substr(0, host.find(']') == std::string_view::npos ? host.size() : host.find(']') + 1);
    else
        host = host.substr(0, host.find(':'));
    // The lower-case copy serves the comparison only; the returned address keeps its own spelling.
    // The whole host must match, so "localhost.example.com" is still rewritten.
    std::string lowered;
    for (char c : host)
        lowered += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lowered == "127.0.0.1" || lowered == "localhost" || lowered == "[::1]")
        return std::string(address);
    return "https://" + std::string(rest);
}
