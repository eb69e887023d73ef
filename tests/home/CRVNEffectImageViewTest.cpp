/*
 * Checks that an effect view takes its frames, timing and repeat count from the effect it loads,
 * plays them once and falls back to the first frame.
 */
#include "home/CRVNEffectFactory.h"
#include "home/CRVNEffectImageView.h"

#include "platform/foundation/ManualRunLoop.h"
#include "platform/graphics/Image.h"

#include <gtest/gtest.h>

#include <memory>

TEST(EffectImageViewTest, TheFlarePlaysItsSixteenFramesOnceOverItsDurationThenShowsTheFirst)
{
    fnd::testing::ManualRunLoop runLoop;
    auto flare = CRVNEffectFactory::sharedFactory().getEffect(CRVNEffectType::Flare);
    ASSERT_TRUE(flare);
    const auto& frames = flare->effectArray();
    ASSERT_EQ(frames.size(), 16u);
    auto view = std::make_shared<CRVNEffectImageView>(gfx::Rect { 0, 0, 320, 180 });
    view->loadEffect(*flare);
    EXPECT_EQ(view->image(), frames.front());
    EXPECT_EQ(view->animationRepeatCount(), 1);
    EXPECT_NEAR(view->animationDuration(), 0.64, 1e-6);
    EXPECT_EQ(view->displayedImage(), frames.front()); // still before it plays

    view->playEffect();
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        // Frame i is on show from i x 0.04 s, so each look comes at the start of a frame's turn;
        // sixteen turns make the 0.64 s.
        EXPECT_EQ(view->displayedImage(), frames[i]);
        runLoop.runFor(0.04);
    }
    // Steps a little past 0.64 s so that the end is not judged exactly on its boundary.
    runLoop.runFor(0.01);
    EXPECT_FALSE(view->isAnimating());
    EXPECT_EQ(view->displayedImage(), frames.front());
    // Once: no second pass.
    runLoop.runFor(1);
    EXPECT_EQ(view->displayedImage(), frames.front());
}

TEST(EffectImageViewTest, AnEffectWithoutFramesShowsNothing)
{
    struct Empty : CRVNEffect {
    } empty;
    CRVNEffectImageView view;
    // The view starts with an image, so the null image below must come from loading the empty
    // effect.
    view.setImage(gfx::Image::imageWithColor(gfx::Color::black(), { 1, 1 }));
    view.loadEffect(empty);
    EXPECT_FALSE(view.image());
    EXPECT_TRUE(view.animationImages().empty());
}
