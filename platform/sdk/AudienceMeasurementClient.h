// The client of the audience-measurement service: process-wide settings (application context,
// customer C2 value, publisher secret) and streaming tags, one per asset, told when a content part
// or an advertisement starts playing (with string labels) and when playback stops.
//
// The implementation in this build records every call in SdkCallRecorder under the service
// "audienceMeasurement"; each tag's calls carry the tag's number ("tag"), counted from 1 per process.
// The publisher secret is recorded only as given (not empty) or not.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace sdk {

using AudienceLabels = std::map<std::string, std::string>;

class AudienceStreamingTag {
public:
    virtual ~AudienceStreamingTag() = default;

    virtual void playVideoContentPart(const AudienceLabels& labels) = 0;
    virtual void playVideoAdvertisement(const AudienceLabels& labels) = 0;
    virtual void stop() = 0;
};

class AudienceMeasurementClient {
public:
    static constexpr std::string_view kService = "audienceMeasurement";

    static AudienceMeasurementClient& shared();

    virtual ~AudienceMeasurementClient() = default;

    virtual void setAppContext() = 0;
    virtual void setCustomerC2(std::string_view c2) = 0;
    virtual void setPublisherSecret(std::string_view secret) = 0;
    virtual std::unique_ptr<AudienceStreamingTag> createStreamingTag() = 0;
};

} // namespace sdk
