// The choice of variant from throughput and buffer: the first one by the master's order or an
// earlier estimate within the peak, down at once
// when the network no longer carries the variant (or the buffer runs short), up one step at a time
// with a wider margin, enough buffer and an estimate that held for a stretch of media since the last
// switch; and the pattern of reads when only the top variant's network path is slow.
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
        std::vector<double> samples; // bits per second, each a 6 s segment that took one second
        const char* current; // "" for none
        double buffered;
        double peak;
        const char* expected;
    };
    const std::vector<Case> cases {
        { "a fast network keeps the variant", { 50e6 }, "high", 0, 0, "high" },
        { "a slow network: straight down to what it carries", { 1.5e6 }, "high", 12, 0, "low" },
        { "a network a little short: one down only with a short buffer", { 3.5e6 }, "mid", 3, 0, "low" },
        { "the same with a full buffer stays", { 3.5e6 }, "mid", 12, 0, "mid" },
        { "up needs the estimate held for a stretch of media", { 20e6, 20e6, 20e6 }, "mid", 12, 0, "mid" },
        { "up once it held, with a full buffer", { 20e6, 20e6, 20e6, 20e6 }, "mid", 12, 0, "high" },
        { "up waits for buffer", { 20e6, 20e6, 20e6, 20e6 }, "mid", 6, 0, "mid" },
        { "up one step at a time", { 50e6, 50e6, 50e6, 50e6 }, "low", 12, 0, "mid" },
        { "up not past the peak", { 50e6, 50e6, 50e6, 50e6 }, "mid", 12, 4700000, "mid" },
        { "hysteresis: carried on the way down is not enough for up", { 7e6, 7e6, 7e6, 7e6 }, "mid", 12, 0, "mid" },
        { "a rise shows slowly", { 1e6, 10e6 }, "low", 12, 0, "low" },
        { "a dip within the stretch starts it again", { 50e6, 50e6, 50e6, 3e6, 50e6, 50e6, 50e6 }, "mid", 12, 0, "mid" },
        { "a variant above a new peak: what the network carries within it", { 50e6 }, "high", 12, 1000000, "low" },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        AdaptiveBitRate adaptation;
        for (double rate : test.samples)
            adaptation.addSample(static_cast<size_t>(rate / 8), 1, 6);
        auto chosen = adaptation.choose(kLadder, rung(test.current), test.buffered, test.peak);
        ASSERT_TRUE(chosen);
        EXPECT_EQ(chosen->uri, test.expected);
    }
    EXPECT_FALSE(AdaptiveBitRate().choose({}, std::nullopt, 0, 0));
}

// The first variant: before any sample of the item, the first listed within the peak, or, with an
// estimate measured before, the highest that kDownFraction of it carries within the peak. The
// master here lists the middle one first.
TEST(AdaptiveBitRateTest, TheFirstVariantIsTheFirstListedOrWhatAnEarlierEstimateCarries)
{
    const std::vector<HlsVariant> master { kLadder[1], kLadder[2], kLadder[0] };
    struct Case {
        const char* name;
        const char* current; // "" for none
        std::optional<double> prior;
        double peak;
        const char* expected;
    };
    const std::vector<Case> cases {
        { "the first listed, not the top", "", std::nullopt, 0, "mid" },
        { "the first listed that the peak allows", "", std::nullopt, 1500000, "low" },
        { "a peak under every variant: the lowest", "", std::nullopt, 100000, "low" },
        { "a fast estimate: the top", "", 50e6, 0, "high" },
        { "a fast estimate: the highest within the peak", "", 50e6, 4700000, "mid" },
        { "the estimate carries the middle one with the margin", "", 2500000 / AdaptiveBitRate::kDownFraction, 0, "mid" },
        { "just short of the margin: one lower", "", 2500000 / AdaptiveBitRate::kDownFraction - 1000, 0, "low" },
        { "an estimate under every variant: the lowest, not the first listed", "", 100000, 0, "low" },
        { "a new peak leaves the variant read out before any sample: chosen as a first one", "high", 2e6, 4700000, "low" },
        { "without a sample the variant read stays, whatever the estimate", "mid", 50e6, 0, "mid" },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        auto chosen = AdaptiveBitRate().choose(master, rung(test.current), 0, test.peak, test.prior);
        ASSERT_TRUE(chosen);
        EXPECT_EQ(chosen->uri, test.expected);
    }
    // An item's own samples outweigh the earlier estimate.
    AdaptiveBitRate measured;
    measured.addSample(static_cast<size_t>(1.5e6 / 8), 1, 6);
    EXPECT_EQ(measured.choose(master, std::nullopt, 0, 0, 50e6)->uri, "low");
}

TEST(AdaptiveBitRateTest, TheEstimateIsTheLowerOfAFastAndASlowAverageAndASwitchWaitsForSamples)
{
    AdaptiveBitRate adaptation;
    EXPECT_FALSE(adaptation.estimate());
    adaptation.addSample(1'000'000, 1, 6); // 8 Mbit/s
    EXPECT_DOUBLE_EQ(*adaptation.estimate(), 8e6);
    adaptation.addSample(125'000, 1, 6); // 1 Mbit/s: the fast average of the time a bit takes moves half way
    EXPECT_NEAR(*adaptation.estimate(), 1 / ((1 / 8e6 + 1 / 1e6) / 2), 1);
    adaptation.addSample(0, 0, 6); // no time: counted as a millisecond, not a division by zero
    EXPECT_TRUE(std::isfinite(*adaptation.estimate()));

    AdaptiveBitRate settled;
    for (int i = 0; i < 4; ++i)
        settled.addSample(2'500'000, 1, 6); // 20 Mbit/s
    EXPECT_EQ(settled.choose(kLadder, rung("mid"), 12, 0)->uri, "high");
    settled.noteSwitch();
    EXPECT_EQ(settled.choose(kLadder, rung("low"), 12, 0)->uri, "low");
}

// Only the top variant's network path is slow (3 Mbit/s for its 6 Mbit/s; the others' 50 Mbit/s),
// read as a player reads: each segment from the variant chosen before it, with the read-ahead full.
// The top variant is left at its first slow segment and tried again only once the estimate has held
// for a stretch of segments: one segment in five at most comes from it, never two within four.
TEST(AdaptiveBitRateTest, OnlyTheTopVariantSlowIsTriedAgainOnlyAfterAStretchOfFastSegments)
{
    AdaptiveBitRate adaptation;
    std::optional<HlsVariant> current;
    std::vector<int> slowSegments;
    constexpr int kSegments = 60;
    constexpr double kSegmentSeconds = 6;
    for (int segment = 0; segment < kSegments; ++segment) {
        auto chosen = adaptation.choose(kLadder, current, 12, 0);
        ASSERT_TRUE(chosen);
        if (!current || chosen->uri != current->uri)
            adaptation.noteSwitch();
        current = chosen;
        const bool slow = chosen->uri == "high";
        const double throughput = slow ? 3e6 : 50e6;
        const double bits = static_cast<double>(chosen->bandwidth) * kSegmentSeconds;
        adaptation.addSample(static_cast<size_t>(bits / 8), bits / throughput, kSegmentSeconds);
        if (slow)
            slowSegments.push_back(segment);
    }
    SCOPED_TRACE(testing::PrintToString(slowSegments));
    ASSERT_GE(slowSegments.size(), 2u); // it does try again: the network may have changed
    EXPECT_LE(slowSegments.size(), static_cast<size_t>(kSegments / 5));
    for (size_t i = 1; i < slowSegments.size(); ++i)
        EXPECT_GE(slowSegments[i] - slowSegments[i - 1], 5);
}

} // namespace
