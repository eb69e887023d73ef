// The player's choice of variant against the local services with a slow stretch of network (their
// throttle), starting from what an earlier read measured: it steps down at the first slow segment,
// reads the slow stretch from the lower variant, and steps back up once the network is fast again;
// each switch is a trace, and an access-log entry once the playhead reaches the first segment read
// from the variant switched to.
#include "platform/av/Player.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "tools/local_services/LocalServices.h"
#include "StreamServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

TEST(PlayerAdaptationTest, AThrottledStretchStepsTheVariantDownAndBackUp)
{
    fnd::testing::ManualRunLoop loop;
    qmlocal::LocalServicesOptions options;
    // Segments 1 and 2 at 1.2 Mbit/s: the 2.5 Mbit/s variant cannot be carried, 800 kbit/s can.
    options.streamThrottle = qmlocal::StreamThrottle { 1'200'000, 1, 2 };
    auto started = qmlocal::LocalServices::start(std::move(options));
    ASSERT_TRUE(started.ok()) << started.error().localizedDescription();
    const std::string url = started.value()->origin(qmlocal::Service::VideoPlatform) + "/streams/QZVT1002.m3u8?pbs=throttled";
    // An ad clip read first (at full speed) measured the network, as the pre-roll does in the
    // application: the video starts on the highest variant within the peak.
    avtest::measureThroughput(loop, started.value()->origin(qmlocal::Service::Ads) + "/ads/tidewater-bank-10.m3u8");

    auto item = av::PlayerItem::playerItemWithAsset(av::URLAsset::assetWithURL(url));
    item->setPreferredPeakBitRate(4'700'000);
    auto player = av::Player::playerWithPlayerItem(item);
    std::vector<std::pair<double, double>> switches; // playhead, indicated bit rate
    auto token = fnd::NotificationCenter::defaultCenter().addObserverForName(av::AVPlayerItemNewAccessLogEntryNotification, item.get(),
        [&](const fnd::Notification&) { switches.emplace_back(player->currentSeconds(), item->accessLog().back().indicatedBitrate); });
    std::vector<std::pair<double, double>> chosen; // playhead, bandwidth of the variant read from then on
    player->play();
    bool stalled = false;
    // A throttled segment takes over ten seconds of real time to arrive, more on a busy machine.
    for (int second = 0; second < 120 && !(switches.size() >= 3); ++second) {
        avtest::advanceClock(loop, 1, std::chrono::seconds(120));
        stalled = stalled || item->isPlaybackBufferEmpty();
        const auto variant = item->currentVariant();
        if (variant && (chosen.empty() || chosen.back().second != static_cast<double>(variant->bandwidth)))
            chosen.emplace_back(player->currentSeconds(), static_cast<double>(variant->bandwidth));
    }
    ASSERT_EQ(switches.size(), 3u);
    EXPECT_EQ(switches[0].second, 2'500'000);
    EXPECT_EQ(switches[1].second, 800'000);
    EXPECT_EQ(switches[2].second, 2'500'000);
    // Down as soon as the first slow segment (1, from 6 s) was read, well before it plays out; the
    // segments read ahead before that are of the first variant, so the access log names the lower
    // one only from the first segment read from it (2, at 12 s) on.
    const auto down = std::find_if(chosen.begin(), chosen.end(), [](const auto& variant) { return variant.second == 800'000; });
    ASSERT_NE(down, chosen.end());
    EXPECT_LT(down->first, 6);
    EXPECT_NEAR(switches[1].first, 12, 1e-3);
    // The samples are the time the throttle tells for each body, not the real time it took: the
    // choices come at the same playhead however busy the machine is. Back up at 30-31 s, once the
    // estimate has held for 20 s of media read since the step down; shown from 48 s.
    EXPECT_EQ(chosen, (std::vector<std::pair<double, double>> { { 1, 800'000 }, { 31, 2'500'000 } }));
    EXPECT_NEAR(switches[2].first, 48, 1e-3);
    EXPECT_FALSE(stalled);
    EXPECT_EQ(item->status(), av::PlayerItemStatus::ReadyToPlay);
    // The first entry lasts until the playhead reaches the lower variant's first segment, so what it
    // measured mixes the slow reads with the fast ones read ahead meanwhile (as many as the machine's
    // speed allows): only that something was measured holds; the step down above is what shows that
    // the slow segment was seen in time.
    EXPECT_GT(item->accessLog()[0].observedBitrate, 0);
}

} // namespace
