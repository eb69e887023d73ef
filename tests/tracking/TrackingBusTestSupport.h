// Shared pieces of the tracking bus and adapter tests: records, the configuration's measurement
// values, the manual clock, a clean SDK call list and the log lines written during a test.
#pragma once

#include "config/CRVNConfiguration.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/TimeZone.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "tracking/CRVNAdTrackData.h"
#include "tracking/CRVNVideoTrackData.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace trackingtest {

// A long-form episode that aired on Friday 10 March 2017 at 20:15 UTC.
inline std::shared_ptr<CRVNVideoTrackData> episode(double duration = 1320.5, int64_t context = 0)
{
    // The constructor takes long runs of strings by position, so two swapped values still compile
    // and show up only in what the tests compare. Only the duration and the context can differ
    // between callers.
    auto record = std::make_shared<CRVNVideoTrackData>("Pilot", "Night Shift", "show-7", "https://cdn.example.com/v.m3u8",
        "v-100", "lf", "prime", duration, "Fri, 10 Mar 2017 20:15:00 +0000", "", "", "NSHIFT", "NSHIFT_101", "c6-show",
        "Drama", /*interval=*/95.7, context, "cross-1", "2", "5", "NS", "DR", "en", "CV101", "1", /*start=*/0);
    return record;
}

inline std::shared_ptr<CRVNVideoTrackData> liveStream()
{
    // Everything but the duration, context, type and content ID stays as episode() sets it, so a
    // live test that checks the show or the air date gets the episode's values.
    auto record = episode(0, /*context=*/1);
    record->setType("lv");
    record->setContentID("live-east");
    return record;
}

inline std::shared_ptr<CRVNAdTrackData> midRoll(const std::shared_ptr<const CRVNVideoTrackData>& video)
{
    // The caller's record decides whether the ad belongs to an episode or to a live stream.
    auto ad = std::make_shared<CRVNAdTrackData>(1, 2, 0, "ad-asset-9", 12.8, video, 90.25);
    return ad;
}

inline std::vector<sdk::SdkCall> callsTo(std::string_view service)
{
    return sdk::SdkCallRecorder::shared().callsTo(service);
}

inline std::vector<std::string> callNames(std::string_view service)
{
    // The recorder's order is kept and everything but the name is dropped, so a test can compare a
    // whole call sequence at once.
    std::vector<std::string> names;
    for (const auto& call : callsTo(service))
        names.push_back(call.call);
    return names;
}

class TrackingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fixed default zone keeps results that depend on it the same on every machine.
        fnd::TimeZone::setDefaultTimeZone(fnd::TimeZone::gmt());
        auto& configuration = CRVNConfiguration::sharedConfiguration();
        configuration.setNielsenAppId("P-APP");
        configuration.setNielsenAppName("Quillmere");
        configuration.setNielsenSfCode("dcr");
        configuration.setComScoreCustomerC2("c2-value");
        configuration.setComScorePublisherSecretKey("cs-publisher-secret-4b1d");
        configuration.setComScoreSTValue("st-value");
        configuration.setComScorePUValue("pu-value");
        // The recorder is shared by the whole process, so it is emptied before and after each
        // test; callsTo() then starts from nothing.
        sdk::SdkCallRecorder::shared().clear();
        // The sink holds a pointer to this fixture and copies each line, since a string_view need
        // not outlive the call.
        fnd::setLogSink([this](std::string_view line) { logLines.emplace_back(line); });
    }
    void TearDown() override
    {
        // The sink has to go before the fixture is destroyed, or a later log line would be written
        // into a dead logLines.
        fnd::setLogSink({});
        sdk::SdkCallRecorder::shared().clear();
    }

    fnd::testing::ManualRunLoop runLoop;
    std::vector<std::string> logLines;
};

} // namespace trackingtest
