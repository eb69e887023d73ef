// The composite player view's end notice on a stream of the local services, on the manual clock.
#include "playback/CRVNVideoPlayer.h"

#include "platform/av/StreamServer.h"
#include "platform/foundation/ManualRunLoop.h"

#include <gtest/gtest.h>

namespace {

class EndDelegate : public CRVNVideoPlayerDelegate {
public:
    void videoWillEnd() override { ++willEnd; }
    int willEnd = 0;
};

class CRVNVideoPlayerEndTest : public ::testing::Test {
protected:
    std::shared_ptr<CRVNVideoPlayer> loadedPlayer(long type)
    {
        auto view = CRVNVideoPlayer::create(type);
        view->setDelegate(delegate);
        view->loadAsset(m_server.url("/streams/QM1001.m3u8?pbs=end"), "QM1001", 3);
        EXPECT_TRUE(loop.runUntil([&] { return view->videoPlayer()->duration() > 0; }));
        return view;
    }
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
    const double duration = view->videoPlayer()->duration();
    const double window = duration <= CRVNVideoPlayer::kShortVideoDuration ? CRVNVideoPlayer::kShortVideoEndingWindow
                                                                            : CRVNVideoPlayer::kLongVideoEndingWindow;
    seek(*view, duration - window - 1);
    EXPECT_EQ(delegate->willEnd, 0);
    seek(*view, duration - window + 1);
    view->videoPeriodicUpdate();
    EXPECT_EQ(delegate->willEnd, 1);

    view->setAdIsPlaying(true);
    EXPECT_FALSE(view->isVideoEnding());
    view->setAdIsPlaying(false);

    seek(*view, duration / 2); // back out of the window re-arms the notice
    seek(*view, duration - 1);
    EXPECT_EQ(delegate->willEnd, 2);

    auto live = loadedPlayer(CRVNVideoPlayerTypeLive);
    seek(*live, live->videoPlayer()->duration() - 1);
    EXPECT_EQ(delegate->willEnd, 2);
}

} // namespace
