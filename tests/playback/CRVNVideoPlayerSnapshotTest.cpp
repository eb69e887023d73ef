// The composite player view as a viewer sees it, on a phone held sideways and on a tablet: the
// error overlay, an ad break with its footer and the "Visit advertiser" button, and the view while
// the video plays on a cast receiver.
#include "playback/CRVNVideoPlayer.h"

#include "playback/PlayerSnapshotTesting.h"
#include "platform/av/StreamServer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class CRVNVideoPlayerSnapshotTest : public qmtest::PlayerSnapshotTest {
protected:
    void SetUp() override
    {
        qmtest::PlayerSnapshotTest::SetUp();
        player = CRVNVideoPlayer::create();
        player->setFrame(screen());
        window->addSubview(player);
    }

    // Plays the stream's picture in the engine view until the clock reaches the time.
    void playPictureUntil(const std::string& path, double seconds)
    {
        player->videoPlayer()->loadAsset(m_streams.url(path), 2);
        player->videoPlayer()->play();
        ASSERT_TRUE(loop.runUntil([&] { return player->videoPlayer()->duration() > 0; }));
        avtest::advanceClock(loop, seconds - player->videoPlayer()->currentTime());
    }

    std::shared_ptr<CRVNVideoPlayer> player;

private:
    avtest::StreamServer m_streams;
};

TEST_P(CRVNVideoPlayerSnapshotTest, TheErrorOverlayWithItsWebLink)
{
    player->showErrorWithDescription("We could not play this video. Visit https://help.quillmere.example/playback for help, "
                                     "or call tel:18005550100.");
    loop.runFor(0.5);
    expectSnapshot("player-error");
}

TEST_P(CRVNVideoPlayerSnapshotTest, AnAdBreakWithItsFooterAndTheVisitAdvertiserButton)
{
    playPictureUntil("/ads/harbour-coffee-15.m3u8", 4);
    player->stopLoading();
    player->showAdInfo();
    player->updateAdsBarAmountOfAds(3, 1, 11.2);
    player->setCurrentAdIsClickable(true);
    player->handleSingleTap();
    loop.runFor(0.3);
    ASSERT_EQ(player->visitAdvertiserButton()->alpha(), 1);
    expectSnapshot("player-ad");
}

TEST_P(CRVNVideoPlayerSnapshotTest, CastingToAReceiver)
{
    player->stopLoading();
    player->showCastInfoWithTitle("Living Room TV");
    player->hideButtonsForCasting();
    player->playerControls()->setHidden(false);
    player->showControls();
    loop.runFor(0.5);
    expectSnapshot("player-casting");
}

INSTANTIATE_TEST_SUITE_P(Devices, CRVNVideoPlayerSnapshotTest, ::testing::Values(false, true), qmtest::playerSnapshotDeviceName);

} // namespace
