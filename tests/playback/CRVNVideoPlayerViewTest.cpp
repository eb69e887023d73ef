/*
 * Checks what the video view does without a stream: the peak bit rate for a quality, the layout
 * and hiding of its picture, and its status before a load. No test here runs a loop or shares a
 * fixture, so what is checked must hold as soon as a call returns.
 */
#include "playback/CRVNVideoPlayerView.h"

#include <gtest/gtest.h>

namespace {

TEST(CRVNVideoPlayerView, PeakBitRateFollowsTheStreamQuality)
{
    // Just 1 and 3 differ from the default: values outside the known range, such as -1 and 4, get
    // the same 4700000 as 2.
    const struct {
        long quality;
        double peak;
    } cases[] = { { 1, 1500000 }, { 2, 4700000 }, { 3, 0 }, { 0, 4700000 }, { 4, 4700000 }, { -1, 4700000 } };
    for (const auto& c : cases)
        EXPECT_EQ(CRVNVideoPlayerView::preferredPeakBitRateForPreferenceQuality(c.quality), c.peak) << c.quality;
}

TEST(CRVNVideoPlayerView, PictureFillsTheViewOnBlack)
{
    const auto view = CRVNVideoPlayerView::create();
    view->setFrame({ 0, 0, 320, 180 });
    view->layoutIfNeeded();
    const auto& layerView = view->playerLayerView();
    ASSERT_TRUE(layerView);
    EXPECT_EQ(layerView->superview().get(), view.get());
    EXPECT_EQ(layerView->frame(), (gfx::Rect { 0, 0, 320, 180 }));
    EXPECT_EQ(layerView->playerLayer()->frame(), (gfx::Rect { 0, 0, 320, 180 }));
    EXPECT_EQ(layerView->backgroundColor(), gfx::Color::black());
    // Hiding acts on the layer view inside; the view itself stays visible and keeps its place.
    view->hide();
    EXPECT_TRUE(layerView->isHidden());
    EXPECT_FALSE(view->isHidden());
    view->show();
    EXPECT_FALSE(layerView->isHidden());
}

TEST(CRVNVideoPlayerView, LayerViewPassesPlayerAndFillModeToItsLayer)
{
    CRVNPlayerLayerView layerView;
    const auto player = av::Player::player();
    layerView.setPlayer(player);
    layerView.setVideoFillMode(av::AVLayerVideoGravityResizeAspectFill);
    EXPECT_EQ(layerView.playerLayer()->player(), player);
    EXPECT_EQ(layerView.playerLayer()->videoGravity(), av::AVLayerVideoGravityResizeAspectFill);
}

TEST(CRVNVideoPlayerView, StatusFollowsTransportBeforeAnyLoad)
{
    CRVNVideoPlayerView view;
    EXPECT_EQ(view.status(), CRVNVideoPlayerViewStatusIdle);
    view.stop();
    EXPECT_EQ(view.status(), CRVNVideoPlayerViewStatusIdle); // a view that never loaded stays idle
    // With no item the status still records the request, and it is this play that lets the later
    // stop give Stopped instead of Idle.
    view.play();
    EXPECT_EQ(view.status(), CRVNVideoPlayerViewStatusPlaying);
    view.pause();
    EXPECT_EQ(view.status(), CRVNVideoPlayerViewStatusPaused);
    view.stop();
    EXPECT_EQ(view.status(), CRVNVideoPlayerViewStatusStopped);
    EXPECT_FALSE(view.isPlaying());
    EXPECT_EQ(view.currentTime(), 0);
    EXPECT_EQ(view.duration(), 0);
}

} // namespace
