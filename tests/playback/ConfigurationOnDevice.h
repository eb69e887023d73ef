// The shared configuration's ad sections as a configuration made on a phone or a tablet has them,
// for the scope of a test: the shared configuration is made once a process, on whatever device the
// test that first used it had set.
#pragma once

#include "config/CRVNConfiguration.h"
#include "config/CRVNDeploymentSettings.h"

#include <cstdint>
#include <string>

class ConfigurationOnDevice {
public:
    explicit ConfigurationOnDevice(bool tablet)
    {
        auto& configuration = CRVNConfiguration::sharedConfiguration();
        const auto& deployment = CRVNDeploymentSettings::sharedSettings();
        configuration.setFreeWheelSectionFallbackId(
            tablet ? deployment.freeWheelSectionFallbackIdTablet() : deployment.freeWheelSectionFallbackIdPhone());
        configuration.setFreewheelSectionId(tablet ? "crv_ipadapp_fepplayer" : "crv_iphoneapp_fepplayer");
        configuration.setFreeWheelSectionIdShow(
            std::string(tablet ? "watchapp_ipad_" : "watchapp_iphone_") + configuration.freeWheelSectionIdShowNameTag());
    }
    ~ConfigurationOnDevice()
    {
        auto& configuration = CRVNConfiguration::sharedConfiguration();
        configuration.setFreeWheelSectionFallbackId(m_fallbackId);
        configuration.setFreewheelSectionId(m_sectionId);
        configuration.setFreeWheelSectionIdShow(m_showSection);
    }
    ConfigurationOnDevice(const ConfigurationOnDevice&) = delete;
    ConfigurationOnDevice& operator=(const ConfigurationOnDevice&) = delete;

private:
    uint64_t m_fallbackId = CRVNConfiguration::sharedConfiguration().freeWheelSectionFallbackId();
    std::string m_sectionId = CRVNConfiguration::sharedConfiguration().freewheelSectionId();
    std::string m_showSection = CRVNConfiguration::sharedConfiguration().freeWheelSectionIdShow();
};
