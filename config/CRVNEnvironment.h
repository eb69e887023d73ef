// The environment: the settings read once from the property list "environment.plist" (the runner's
// --env file, else the main bundle's resource), with the environment's name and one record per
// section. Nothing changes after the first read.
//
// The property list's format (keys, types, readers) is documented on each record. A missing file
// reads as an empty dictionary, silently: every string has no value, every flag is false and the
// cast receiver id is "". A file that is there but cannot be read as a dictionary is reported once
// in the log and then read the same way. Reading never fails.
//
// Creation of the shared instance is safe from any thread; its values are read-only afterwards.
#pragma once

#include "config/CRVNEnvironmentAdobeInfo.h"
#include "config/CRVNEnvironmentAmplitude.h"
#include "config/CRVNEnvironmentAppboyInfo.h"
#include "config/CRVNEnvironmentApptentiveInfo.h"
#include "config/CRVNEnvironmentCMSInfo.h"
#include "config/CRVNEnvironmentChromecast.h"
#include "config/CRVNEnvironmentComScoreInfo.h"
#include "config/CRVNEnvironmentFeatureManagement.h"
#include "config/CRVNEnvironmentFirebase.h"
#include "config/CRVNEnvironmentNielsenInfo.h"
#include "config/CRVNEnvironmentTelemetry.h"
#include "config/CRVNEnvironmentTuneInfo.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>

class CRVNEnvironment {
public:
    // Created on first use from environmentFilePath(), once (tests may have it read again, see
    // CRVNEnvironmentTesting.h).
    static const CRVNEnvironment& sharedEnvironment();

    // Where the shared environment is read from: the runner's --env file when given, else the
    // main bundle's "environment.plist".
    static std::filesystem::path environmentFilePath();

    // The property list's top-level dictionary; an empty one when the file is missing, and also,
    // after one line in the log, when it is damaged or is not a dictionary.
    static nlohmann::json readEnvironmentDictionary(const std::filesystem::path& path);

    // The environment made of a top-level dictionary (setupEnvironment's steps 2 and 3).
    explicit CRVNEnvironment(const nlohmann::json& environmentDictionary);

    // "environment": the environment's name (telemetry's "env").
    const std::optional<std::string>& environment() const { return m_environment; }
    const CRVNEnvironmentCMSInfo& cmsInfo() const { return m_cmsInfo; }
    const CRVNEnvironmentNielsenInfo& nielsenInfo() const { return m_nielsenInfo; }
    const CRVNEnvironmentComScoreInfo& comScoreInfo() const { return m_comScoreInfo; }
    const CRVNEnvironmentAdobeInfo& adobeInfo() const { return m_adobeInfo; }
    const CRVNEnvironmentApptentiveInfo& apptentiveInfo() const { return m_apptentiveInfo; }
    const CRVNEnvironmentFeatureManagement& featureManagement() const { return m_featureManagement; }
    const CRVNEnvironmentTuneInfo& tuneInfo() const { return m_tuneInfo; }
    const CRVNEnvironmentAppboyInfo& appboyInfo() const { return m_appboyInfo; }
    const CRVNEnvironmentAmplitude& amplitudeInfo() const { return m_amplitudeInfo; }
    const CRVNEnvironmentChromecast& chromecastInfo() const { return m_chromecastInfo; }
    const CRVNEnvironmentTelemetry& telemetry() const { return m_telemetry; }
    const CRVNEnvironmentFirebase& firebase() const { return m_firebase; }

private:
    void setupEnvironment(const nlohmann::json& environmentDictionary);

    std::optional<std::string> m_environment;
    CRVNEnvironmentCMSInfo m_cmsInfo;
    CRVNEnvironmentNielsenInfo m_nielsenInfo;
    CRVNEnvironmentComScoreInfo m_comScoreInfo;
    CRVNEnvironmentAdobeInfo m_adobeInfo;
    CRVNEnvironmentApptentiveInfo m_apptentiveInfo;
    CRVNEnvironmentFeatureManagement m_featureManagement;
    CRVNEnvironmentTuneInfo m_tuneInfo;
    CRVNEnvironmentAppboyInfo m_appboyInfo;
    CRVNEnvironmentAmplitude m_amplitudeInfo;
    CRVNEnvironmentChromecast m_chromecastInfo;
    CRVNEnvironmentTelemetry m_telemetry;
    CRVNEnvironmentFirebase m_firebase;
};
