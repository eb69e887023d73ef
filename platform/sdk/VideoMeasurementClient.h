// The client of the video audience-measurement service: created with the application's
// information (JSON text), it is told when content plays and stops, what plays (metadata as JSON
// text), where the playhead is, when content ends, and the live stream's timed-metadata payloads; it
// also serves the viewer's opt-out page and the commands that page sends back.
//
// The implementation in this build records every call in SdkCallRecorder under the service
// "videoMeasurement" and keeps no state of its own. Its opt-out page address is the one it was
// created with, else kOptOutURL; it takes texts beginning with kOptOutCommandScheme as opt-out
// commands.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace sdk {

class VideoMeasurementClient {
public:
    static constexpr std::string_view kService = "videoMeasurement";
    static constexpr std::string_view kOptOutURL = "https://optout.measurement.invalid/optout";
    static constexpr std::string_view kOptOutCommandScheme = "nielsenappsdk://";
    // The owner of the service's private ID3 frames ("PRIV") in live streams: its domain name.
    static constexpr std::string_view kID3Owner = "www.measurement.invalid";

    // A client for the application described by `appInfoJSON`, serving its opt-out page at
    // `optOutURL` (kOptOutURL when empty).
    static std::unique_ptr<VideoMeasurementClient> create(std::string_view appInfoJSON, std::string_view optOutURL = {});

    virtual ~VideoMeasurementClient() = default;

    virtual void play(std::string_view channelInfoJSON) = 0;
    virtual void loadMetadata(std::string_view metadataJSON) = 0;
    virtual void playheadPosition(int64_t seconds) = 0;
    virtual void stop() = 0;
    virtual void end() = 0;
    virtual void sendID3(std::string_view payload) = 0;
    // True when the text was an opt-out command and was taken.
    virtual bool userOptOut(std::string_view urlText) = 0;
    virtual std::string optOutURLString() const = 0;
};

} // namespace sdk
