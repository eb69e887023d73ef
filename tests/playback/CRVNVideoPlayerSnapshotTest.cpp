// The composite player view as a viewer sees it, on a phone held sideways and on a tablet: the
// error overlay, an ad break with its footer and the "Visit advertiser" button, and the view while
// the video plays on a cast receiver. Compared with the reference snapshots in
// tests/playback/snapshots (QM_UPDATE_SNAPSHOTS=1 writes them anew).
#include "playback/CRVNVideoPlayer.h"

#include "platform/av/StreamServer.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/Window.h"
#include "support/SnapshotTesting.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class CRVNVideoPlayerSnapshotTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ui::Application::sharedApplication().reset();
        ui::AnimationEngine::shared().reset();
        fnd::Device::currentDevice().reset();
        fnd::Device::currentDevice().setUserInterfaceIdiom(tablet() ? fnd::UserInterfaceIdiom::Pad : fnd::UserInterfaceIdiom::Phone);
        window = ui::Window::create(screen());
        window->makeKeyAndVisible();
        player = CRVNVideoPlayer::create();
        player->setFrame(screen());
        window->addSubview(player);
    }
    void TearDown() override
    {
        ui::AnimationEngine::shared().reset();
        fnd::Device::currentDevice().reset();
    }

    bool tablet() const { return GetParam(); }
    gfx::Rect screen() const { return tablet() ? gfx::Rect { 0, 0, 1024, 768 } : gfx::Rect { 0, 0, 667, 375 }; }
    std::string device() const { return tablet() ? "tablet" : "phone"; }

    // Plays the stream's picture in the engine view until the clock reaches the time.
    void playPictureUntil(const std::string& path, double seconds)
    {
        player->videoPlayer()->loadAsset(m_streams.url(path), 2);
        player->videoPlayer()->play();
        ASSERT_TRUE(loop.runUntil([&] { return player->videoPlayer()->duration() > 0; }));
        avtest::advanceClock(loop, seconds - player->videoPlayer()->currentTime());
    }

    void expectSnapshot(const std::string& name)
    {
        window->layoutIfNeeded();
        auto image = ui::ViewRenderer::imageOfView(*window, 2);
        ASSERT_TRUE(image);
        const std::string reference = "tests/playback/snapshots/" + name + "-" + device() + ".png";
        if (qmtest::expectMatchesReferenceSnapshot(*image, reference) == qmtest::SnapshotResult::Written)
            GTEST_SKIP() << reference << " written";
    }

    fnd::testing::ManualRunLoop loop;
    std::shared_ptr<ui::Window> window;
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

INSTANTIATE_TEST_SUITE_P(Devices, CRVNVideoPlayerSnapshotTest, ::testing::Values(false, true),
    [](const auto& info) { return std::string(info.param ? "Tablet" : "Phone"); });

} // namespace
