// The composite player view on a stream of the local services, on the manual clock: the end
// notice, and the transport and captions while the application casts.
#include "playback/CRVNVideoPlayer.h"

#include "config/CRVNEnvironment.h"
#include "platform/av/Player.h"
#include "platform/av/StreamServer.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/sdk/CastContext.h"
#include "platform/ui/AnimationEngine.h"
#include "player_screens/ChromecastManager.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Counts the end notices and can run a hook inside one, so that a test sees the state of the view
// at the very moment of the notice and not after it.
class EndDelegate : public CRVNVideoPlayerDelegate {
public:
    void videoWillEnd() override
    {
        ++willEnd;
        // Calling an empty std::function throws, so the hook is checked first; most tests leave it
        // unset.
        if (onWillEnd)
            onWillEnd();
    }
    int willEnd = 0;
    std::function<void()> onWillEnd;
};

class CRVNVideoPlayerEndTest : public ::testing::Test {
protected:
    std::shared_ptr<CRVNVideoPlayer> loadedPlayer(long type)
    {
        auto view = CRVNVideoPlayer::create(type);
        view->setDelegate(delegate);
        view->loadAsset(m_server.url("/streams/QZVT1001.m3u8?pbs=end"), "QZVT1001", 3);
        // The duration stays at 0 until the stream has been read, so a positive value marks the
        // player as ready for seeks counted from the end. An EXPECT is used because gtest's ASSERT
        // macros cannot return from a function that has a result.
        EXPECT_TRUE(loop.runUntil([&] { return view->videoPlayer()->duration() > 0; }));
        return view;
    }
    // Waits for the seek to complete and then calls the periodic update itself, so the end check
    // runs at the new position without waiting for a tick. The callback writes to a local by
    // reference, which works because the loop is run before the function returns.
    void seek(CRVNVideoPlayer& view, double seconds)
    {
        bool done = false;
        view.videoPlayer()->seekToTime(seconds, [&](bool, const auto&) { done = true; });
        EXPECT_TRUE(loop.runUntil([&] { return done; }));
        view.videoPeriodicUpdate();
    }

    fnd::testing::ManualRunLoop loop;
    std::shared_ptr<EndDelegate> delegate = std::make_shared<EndDelegate>();

private:
    avtest::StreamServer m_server;
};

TEST_F(CRVNVideoPlayerEndTest, WillEndOncePerApproachNeverDuringAnAdAndNeverLive)
{
    auto view = loadedPlayer(CRVNVideoPlayerTypeVideoOnDemand);
    // The ending window depends on the length of the video, a duration exactly at the limit
    // counting as short. The test works it out from the view's constants, so it holds for either
    // kind of stream.
    const double duration = view->videoPlayer()->duration();
    const double window = duration <= CRVNVideoPlayer::kShortVideoDuration ? CRVNVideoPlayer::kShortVideoEndingWindow
                                                                            : CRVNVideoPlayer::kLongVideoEndingWindow;
    seek(*view, duration - window - 1);
    EXPECT_EQ(delegate->willEnd, 0);
    seek(*view, duration - window + 1);
    // A second update inside the window, after the one made by seek(), must leave the count at 1.
    view->videoPeriodicUpdate();
    EXPECT_EQ(delegate->willEnd, 1);

    // The position is still inside the window here, so the ad alone makes isVideoEnding() false.
    view->setAdIsPlaying(true);
    EXPECT_FALSE(view->isVideoEnding());
    view->setAdIsPlaying(false);

    seek(*view, duration / 2); // back out of the window re-arms the notice
    seek(*view, duration - 1);
    EXPECT_EQ(delegate->willEnd, 2);

    // The delegate is shared by both views, so the count stays at the 2 reached on demand if the
    // live view sends nothing.
    auto live = loadedPlayer(CRVNVideoPlayerTypeLive);
    seek(*live, live->videoPlayer()->duration() - 1);
    EXPECT_EQ(delegate->willEnd, 2);
}

TEST_F(CRVNVideoPlayerEndTest, WithTheEndSlateOnTheControlsFadeOutBeforeTheNotice)
{
    if (!CRVNEnvironment::sharedEnvironment().featureManagement().isEndslateUnlocked())
        GTEST_SKIP() << "the environment keeps the end slate off";
    auto view = loadedPlayer(CRVNVideoPlayerTypeVideoOnDemand);
    const auto container = view->playerControls()->controlsContainer();
    view->showControls();
    loop.runFor(0.5);
    ASSERT_EQ(container->alpha(), 1);

    bool fadingOutAtTheNotice = false;
    // The animation is looked up by its key from inside the notice. Reading it after seek() would
    // not show whether the fade had begun before the delegate was told.
    delegate->onWillEnd = [&] {
        fadingOutAtTheNotice = ui::AnimationEngine::shared().animationForKey(container.get(), "PlayerControlsFadeAnim") != nullptr;
    };
    seek(*view, view->videoPlayer()->duration() - 1);
    EXPECT_EQ(delegate->willEnd, 1);
    EXPECT_TRUE(fadingOutAtTheNotice);
    loop.runFor(0.5);
    EXPECT_EQ(container->alpha(), 0);
    // The engine is shared and this fixture has no tear-down of its own, so the test clears it.
    ui::AnimationEngine::shared().reset();
}

TEST_F(CRVNVideoPlayerEndTest, WhileCastingPlayPauseAndCaptionsGoToTheReceiverToo)
{
    auto view = loadedPlayer(CRVNVideoPlayerTypeVideoOnDemand);
    const auto& player = view->videoPlayer()->player();
    ASSERT_TRUE(player);
    // Not casting: captions on the local player only.
    view->setClosedCaption(true);
    EXPECT_TRUE(player->closedCaptionDisplayEnabled());

    auto& context = sdk::CastContext::shared();
    context.startSession();
    ChromecastManager::sharedManager().setCasting(true);
    ASSERT_TRUE(ChromecastManager::sharedManager().appIsCasting());
    auto client = context.sessionManager().currentSession()->remoteMediaClient();
    sdk::CastMediaInformation media;
    media.contentID = "QZVT1001";
    media.streamDuration = 1200;
    // Two text tracks with different ids: switching captions on has to activate both, giving { 1,
    // 2 }, and switching them off has to leave the list empty.
    media.mediaTracks = std::vector<sdk::CastMediaTrack> { { 1, sdk::CastMediaTrackType::Text, "en", "English" },
        { 2, sdk::CastMediaTrackType::Text, "es", "Español" } };
    // Loaded without autoplay, the receiver starts paused, so the Playing state seen later can
    // only come from view->play().
    client->loadMedia(media, /*autoplay=*/false, 100);
    loop.runFor(1);
    ASSERT_EQ(client->mediaStatus()->playerState, sdk::CastMediaPlayerState::Paused);

    view->setClosedCaption(true);
    EXPECT_EQ(client->mediaStatus()->activeTrackIDs, (std::vector<int64_t> { 1, 2 }));
    view->setClosedCaption(false);
    EXPECT_TRUE(client->mediaStatus()->activeTrackIDs.empty());
    EXPECT_FALSE(player->closedCaptionDisplayEnabled());

    view->play();
    loop.runFor(2);
    EXPECT_EQ(client->mediaStatus()->playerState, sdk::CastMediaPlayerState::Playing);
    EXPECT_FALSE(view->isPlaying()); // the local player stays silent
    view->pause();
    EXPECT_EQ(client->mediaStatus()->playerState, sdk::CastMediaPlayerState::Paused);
    // The casting flag and the session outlive the test, so both are taken back before the next
    // one runs.
    ChromecastManager::sharedManager().setCasting(false);
    context.endSession();
}

} // namespace
