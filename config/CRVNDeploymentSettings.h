// The deployment settings: the values that differ from one deployment to the next and stay out of
// the code: the service hosts, the partner key, the ad service's ids and the secrets of the
// measurement services. They are read once, at start, from a property list:
//   the runner's --deployment FILE, else the file named by $QUILLMERE_DEPLOYMENT, else the main
//   bundle's "deployment.plist" (development values pointing at the local services on 127.0.0.1).
//
// Keys of the property list (a dictionary):
//   VideoPlatformAPIURL, VideoPlatformContentsURL, VideoPlatformEntitlementURL,
//   VideoPlatformUtilitiesURL, SupportServiceURL, PartnerAPIURL, UplynkContentURL,
//   ChannelWebSiteURL, InstagramAPIURL, InstagramWebURL,
//   TVProviderServiceURL                                 strings: scheme, host and port, no path
//   MicrobloggingAPIURL                                  string: the microblogging service's API
//   RequestorKeystoreFile                                string: the path of the requestor's signing
//                                                        identity (PKCS#12, DER); its pass phrase
//                                                        comes only from the environment
//   AdServerHost                                         string: host[:port], no scheme
//   PrivacyPolicyURL, TermsOfUseURL, AdChoicesURL,
//   AudienceMeasurementOptOutURL                         strings: whole web page addresses (the
//                                                        legal pages of the settings and the
//                                                        measurement service's opt-out page)
//   TargetingServiceUrlBase                              array of two strings, joined as "%@:/%@"
//                                                        into the targeting service's base URL
//   OverlayPageURL                                       string: the interactive overlay's page;
//                                                        when set it wins over the information
//                                                        property list's Watchwith keys
//   FreeWheelNetworkId, FreeWheelSectionFallbackIdTablet,
//   FreeWheelSectionFallbackIdPhone                      integers
//   PartnerKey, PerformanceMonitoringToken,
//   AudienceMeasurementPublisherSecret, WwAccessKey      strings: secrets
// Each secret may come from the environment instead, which wins over the file:
//   QUILLMERE_PARTNER_KEY, QUILLMERE_PERFORMANCE_MONITORING_TOKEN,
//   QUILLMERE_AUDIENCE_MEASUREMENT_PUBLISHER_SECRET, QUILLMERE_TARGETING_ACCESS_KEY.
// The keystore's pass phrase is QUILLMERE_REQUESTOR_KEYSTORE_PASSPHRASE (empty when unset), read by
// the sign-in service when it first signs.
// Secrets are never written to the log.
//
// A missing key or a value of the wrong kind reads as "" (0 for the integers). A missing or
// damaged file is reported once in the log and read as an empty dictionary: the application then
// starts, but cannot reach its services. Creation of the shared instance is safe from any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::string_view kDeploymentSettingsFileVariable = "QUILLMERE_DEPLOYMENT";
inline constexpr std::string_view kPartnerKeyVariable = "QUILLMERE_PARTNER_KEY";
inline constexpr std::string_view kPerformanceMonitoringTokenVariable = "QUILLMERE_PERFORMANCE_MONITORING_TOKEN";
inline constexpr std::string_view kAudienceMeasurementPublisherSecretVariable = "QUILLMERE_AUDIENCE_MEASUREMENT_PUBLISHER_SECRET";
inline constexpr std::string_view kTargetingAccessKeyVariable = "QUILLMERE_TARGETING_ACCESS_KEY";
inline constexpr std::string_view kRequestorKeystorePassphraseVariable = "QUILLMERE_REQUESTOR_KEYSTORE_PASSPHRASE";

class CRVNDeploymentSettings {
public:
    // The value of an environment variable, or nothing when it is unset.
    using VariableLookup = std::function<std::optional<std::string>(std::string_view name)>;
    // The process environment.
    static std::optional<std::string> processVariable(std::string_view name);

    // Created on first use from settingsFilePath() and the process environment, once.
    static const CRVNDeploymentSettings& sharedSettings();

    // --deployment, else $QUILLMERE_DEPLOYMENT (when not empty), else the bundle's deployment.plist.
    static std::filesystem::path settingsFilePath(const VariableLookup& variable = processVariable);

    // The file's dictionary; an empty one, after one line in the log, when the file is missing,
    // damaged or not a dictionary.
    static nlohmann::json readSettingsDictionary(const std::filesystem::path& path);

    explicit CRVNDeploymentSettings(const nlohmann::json& settings, const VariableLookup& variable = processVariable);

    // Origins of the services ("http://127.0.0.1:8702"), without a trailing "/".
    const std::string& videoPlatformAPIURL() const { return m_videoPlatformAPIURL; }
    const std::string& videoPlatformContentsURL() const { return m_videoPlatformContentsURL; }
    const std::string& videoPlatformEntitlementURL() const { return m_videoPlatformEntitlementURL; }
    const std::string& videoPlatformUtilitiesURL() const { return m_videoPlatformUtilitiesURL; }
    const std::string& supportServiceURL() const { return m_supportServiceURL; }
    const std::string& partnerAPIURL() const { return m_partnerAPIURL; }
    const std::string& uplynkContentURL() const { return m_uplynkContentURL; }
    const std::string& channelWebSiteURL() const { return m_channelWebSiteURL; }
    const std::string& instagramWebURL() const { return m_instagramWebURL; }
    // The Instagram API's base URL, always ending in "/" when set.
    const std::string& instagramAPIURL() const { return m_instagramAPIURL; }
    // The TV-provider authentication service; empty when the deployment names none.
    const std::string& tvProviderServiceURL() const { return m_tvProviderServiceURL; }
    // The microblogging service's API, for the microblogging kit; empty when the deployment names none.
    const std::string& microbloggingAPIURL() const { return m_microbloggingAPIURL; }
    // Where the requestor's signing identity is kept; empty when the deployment names none.
    const std::string& requestorKeystoreFile() const { return m_requestorKeystoreFile; }
    // The ad server: host and port, no scheme.
    const std::string& adServerHost() const { return m_adServerHost; }
    // The settings' legal pages and the measurement opt-out page, as written; empty when unset.
    const std::string& privacyPolicyURL() const { return m_privacyPolicyURL; }
    const std::string& termsOfUseURL() const { return m_termsOfUseURL; }
    const std::string& adChoicesURL() const { return m_adChoicesURL; }
    const std::string& audienceMeasurementOptOutURL() const { return m_audienceMeasurementOptOutURL; }

    // A web page address the viewer is shown, made safe to load: "http://" becomes "https://"
    // unless the host is this machine's loopback (127.0.0.1, localhost, [::1]), where the local
    // services answer in plain HTTP. Any other address is answered unchanged.
    static std::string secureWebPageAddress(std::string_view address);

    // The overlay's targeting service: its base URL ("" unless the setting is two strings) and
    // its access key (a secret).
    const std::string& targetingServiceUrlBase() const { return m_targetingServiceUrlBase; }
    const std::string& wwAccessKey() const { return m_wwAccessKey; }
    // The interactive overlay's page; "" when the deployment names none.
    const std::string& overlayPageURL() const { return m_overlayPageURL; }

    uint64_t freeWheelNetworkId() const { return m_freeWheelNetworkId; }
    uint64_t freeWheelSectionFallbackIdTablet() const { return m_freeWheelSectionFallbackIdTablet; }
    uint64_t freeWheelSectionFallbackIdPhone() const { return m_freeWheelSectionFallbackIdPhone; }

    // Secrets: the environment variable when set and not empty, else the file's value.
    const std::string& partnerKey() const { return m_partnerKey; }
    const std::string& performanceMonitoringToken() const { return m_performanceMonitoringToken; }
    // Nothing when neither gives one (the environment property list's value then applies).
    const std::optional<std::string>& audienceMeasurementPublisherSecret() const { return m_audienceMeasurementPublisherSecret; }

private:
    std::string m_videoPlatformAPIURL;
    std::string m_videoPlatformContentsURL;
    std::string m_videoPlatformEntitlementURL;
    std::string m_videoPlatformUtilitiesURL;
    std::string m_supportServiceURL;
    std::string m_partnerAPIURL;
    std::string m_uplynkContentURL;
    std::string m_channelWebSiteURL;
    std::string m_instagramWebURL;
    std::string m_instagramAPIURL;
    std::string m_tvProviderServiceURL;
    std::string m_requestorKeystoreFile;
    std::string m_adServerHost;
    std::string m_privacyPolicyURL;
    std::string m_termsOfUseURL;
    std::string m_adChoicesURL;
    std::string m_audienceMeasurementOptOutURL;
    std::string m_targetingServiceUrlBase;
    std::string m_wwAccessKey;
    std::string m_overlayPageURL;
    uint64_t m_freeWheelNetworkId = 0;
    uint64_t m_freeWheelSectionFallbackIdTablet = 0;
    uint64_t m_freeWheelSectionFallbackIdPhone = 0;
    std::string m_partnerKey;
    std::string m_performanceMonitoringToken;
    std::optional<std::string> m_audienceMeasurementPublisherSecret;
    std::string m_microbloggingAPIURL;
};
