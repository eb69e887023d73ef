/*
 * Provides the process-wide audience-measurement client and its streaming tags, all of which pass
 * their calls through recordMeasurementCall to SdkCallRecorder. A tag holds only its number, so it
 * needs nothing from the client after createStreamingTag has made it.
 */
#include "platform/sdk/AudienceMeasurementClient.h"

#include "platform/sdk/SdkCallRecorder.h"

#include <atomic>
#include <cstdint>

namespace sdk {

namespace {

// Calls without arguments are recorded with an empty object rather than null.
void recordMeasurementCall(std::string_view call, nlohmann::json arguments = nlohmann::json::object())
{
    SdkCallRecorder::shared().record(AudienceMeasurementClient::kService, call, std::move(arguments));
}

class RecordingStreamingTag final : public AudienceStreamingTag {
public:
    explicit RecordingStreamingTag(int64_t number) : m_number(number) {}

    void playVideoContentPart(const AudienceLabels& labels) override
    {
        recordMeasurementCall("playVideoContentPart", { { "tag", m_number }, { "labels", labels } });
    }
    void playVideoAdvertisement(const AudienceLabels& labels) override
    {
        recordMeasurementCall("playVideoAdvertisement", { { "tag", m_number }, { "labels", labels } });
    }
    void stop() override { recordMeasurementCall("stop", { { "tag", m_number } }); }

private:
    int64_t m_number;
};

class RecordingAudienceMeasurementClient final : public AudienceMeasurementClient {
public:
    void setAppContext() override { recordMeasurementCall("setAppContext"); }
    void setCustomerC2(std::string_view c2) override { recordMeasurementCall("setCustomerC2", { { "c2", c2 } }); }
    // Only whether the secret is non-empty goes into the record, never its text.
    void setPublisherSecret(std::string_view secret) override { recordMeasurementCall("setPublisherSecret", { { "secretGiven", !secret.empty() } }); }
    std::unique_ptr<AudienceStreamingTag> createStreamingTag() override
    {
        // The counter is raised before it is read, so the first tag is 1. Being atomic, it gives
        // tags created on different threads different numbers.
        const int64_t number = ++m_tags;
        recordMeasurementCall("createStreamingTag", { { "tag", number } });
        // The caller owns the tag; the client keeps no list of them.
        return std::make_unique<RecordingStreamingTag>(number);
    }

private:
    std::atomic<int64_t> m_tags { 0 };
};

} // namespace

AudienceMeasurementClient& AudienceMeasurementClient::shared()
{
    static RecordingAudienceMeasurementClient client;
    return client;
}

} // namespace sdk
