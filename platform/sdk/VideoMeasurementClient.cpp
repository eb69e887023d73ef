/*
 * Records the measurement calls in SdkCallRecorder and answers the two opt-out questions itself.
 * Unlike the shared clients, each create() call gives the caller a separate client to own; its one
 * piece of data is the opt-out address, fixed at construction.
 */
#include "platform/sdk/VideoMeasurementClient.h"

#include "platform/sdk/SdkCallRecorder.h"

namespace sdk {

namespace {

class RecordingVideoMeasurementClient final : public VideoMeasurementClient {
public:
    explicit RecordingVideoMeasurementClient(std::string optOutURL) : m_optOutURL(std::move(optOutURL)) {}

    void play(std::string_view channelInfoJSON) override { record("play", { { "channelInfo", channelInfoJSON } }); }
    void loadMetadata(std::string_view metadataJSON) override { record("loadMetadata", { { "metadata", metadataJSON } }); }
    void playheadPosition(int64_t seconds) override { record("playheadPosition", { { "position", seconds } }); }
    void stop() override { record("stop"); }
    void end() override { record("end"); }
    void sendID3(std::string_view payload) override { record("sendID3", { { "payload", payload } }); }
    bool userOptOut(std::string_view urlText) override
    {
        // Compares from the first character and by exact case, so leading white space or a
        // different case makes the answer false. Texts that are not taken are recorded too, with
        // "taken" false.
        const bool taken = urlText.starts_with(kOptOutCommandScheme);
        record("userOptOut", { { "url", urlText }, { "taken", taken } });
        return taken;
    }
    std::string optOutURLString() const override { return m_optOutURL; }

private:
    std::string m_optOutURL;

    // The default argument makes calls without arguments, such as stop and end, record an empty
    // object, not null.
    static void record(std::string_view call, nlohmann::json arguments = nlohmann::json::object())
    {
        SdkCallRecorder::shared().record(kService, call, std::move(arguments));
    }
};

} // namespace

std::unique_ptr<VideoMeasurementClient> VideoMeasurementClient::create(std::string_view appInfoJSON, std::string_view optOutURL)
{
    SdkCallRecorder::shared().record(kService, "create", { { "appInfo", appInfoJSON } });
    // Copies the chosen address into a string the client owns, because the caller's view need not
    // outlive this call.
    return std::make_unique<RecordingVideoMeasurementClient>(std::string(optOutURL.empty() ? kOptOutURL : optOutURL));
}

} // namespace sdk
