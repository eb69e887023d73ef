// The choice of variant from throughput and buffer: blind first choice by the peak, down at once
// when the network no longer carries the variant (or the buffer runs short), up one step at a time
// with a wider margin, enough buffer and samples since the last switch.
#include "platform/av/AdaptiveBitRate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace {

using av::AdaptiveBitRate;
using av::HlsVariant;

const std::vector<HlsVariant> kLadder { { 800000, 320, 180, "", "low", "" }, { 2500000, 640, 360, "", "mid", "" }, { 6000000, 960, 540, "", "high", "" } };

std::optional<HlsVariant> rung(const char* uri)
{
    for (const auto& variant : kLadder) {
        if (variant.uri == uri)
            return variant;
    }
    return std::nullopt;
}

TEST(AdaptiveBitRateTest, ChoosesByThroughputBufferAndPeakWithHysteresis)
{
    struct Case {
        const char* name;
        std::vector<double> samples; // bits per second, one second each
        const char* current; // "" for none
        double buffered;
        double peak;
        const char* expected;
    };
    const std::vector<Case> cases {
        { "blind: the highest within the peak", {}, "", 0, 4700000, "mid" },
        { "blind, no peak", {}, "", 0, 0, "high" },
        { "blind, a peak under every variant: the lowest", {}, "", 0, 100000, "low" },
        { "a fast network keeps the variant", { 50e6 }, "high", 0, 0, "high" },
        { "a slow network: straight down to what it carries", { 1.5e6 }, "high", 12, 0, "low" },
        { "a network a little short: one down only with a short buffer", { 3.5e6 }, "mid", 3, 0, "low" },
        { "the same with a full buffer stays", { 3.5e6 }, "mid", 12, 0, "mid" },
        { "up needs two samples since the switch", { 20e6 }, "mid", 12, 0, "mid" },
        { "up with two samples and a full buffer", { 20e6, 20e6 }, "mid", 12, 0, "high" },
        { "up waits for buffer", { 20e6, 20e6 }, "mid", 6, 0, "mid" },
        { "up one step at a time", { 50e6, 50e6 }, "low", 12, 0, "mid" },
        { "up not past the peak", { 50e6, 50e6 }, "mid", 12, 4700000, "mid" },
        { "hysteresis: carried on the way down is not enough for up", { 7e6, 7e6 }, "mid", 12, 0, "mid" },
        { "a rise shows slowly", { 1e6, 10e6 }, "low", 12, 0, "low" },
        { "a variant above a new peak: what the network carries within it", { 50e6 }, "high", 12, 1000000, "low" },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        AdaptiveBitRate adaptation;
        for (double rate : test.samples)
            adaptation.addSample(static_cast<size_t>(rate / 8), 1);
        auto chosen = adaptation.choose(kLadder, rung(test.current), test.buffered, test.peak);
        ASSERT_TRUE(chosen);
        EXPECT_EQ(chosen->uri, test.expected);
    }
    EXPECT_FALSE(AdaptiveBitRate().choose({}, std::nullopt, 0, 0));
}

TEST(AdaptiveBitRateTest, TheEstimateIsTheLowerOfAFastAndASlowAverageAndASwitchWaitsForSamples)
{
    AdaptiveBitRate adaptation;
    EXPECT_FALSE(adaptation.estimate());
    adaptation.addSample(1'000'000, 1); // 8 Mbit/s
    EXPECT_DOUBLE_EQ(*adaptation.estimate(), 8e6);
    adaptation.addSample(125'000, 1); // 1 Mbit/s: the fast average of the time a bit takes moves half way
    EXPECT_NEAR(*adaptation.estimate(), 1 / ((1 / 8e6 + 1 / 1e6) / 2), 1);
    adaptation.addSample(0, 0); // no time: counted as a millisecond, not a division by zero
    EXPECT_TRUE(std::isfinite(*adaptation.estimate()));

    AdaptiveBitRate settled;
    for (int i = 0; i < 3; ++i)
        settled.addSample(2'500'000, 1); // 20 Mbit/s
    EXPECT_EQ(settled.choose(kLadder, rung("mid"), 12, 0)->uri, "high");
    settled.noteSwitch();
    EXPECT_EQ(settled.choose(kLadder, rung("low"), 12, 0)->uri, "low");
}

} // namespace
