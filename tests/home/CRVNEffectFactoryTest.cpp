#include "home/CRVNEffectFactory.h"

#include "platform/foundation/Log.h"
#include "platform/graphics/Image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(EffectFactoryTest, LoadingBuildsTheFlareOnceAndKeepsIt)
{
    std::vector<std::string> logLines;
    fnd::setLogSink([&](std::string_view line) { logLines.emplace_back(line); });
    auto& factory = CRVNEffectFactory::sharedFactory();
    factory.loadAllEffects();
    auto flare = factory.findEffectWithIdentifier("Flare");
    fnd::setLogSink({});
    ASSERT_TRUE(flare);
    EXPECT_EQ(factory.getEffect(CRVNEffectType::Flare), flare);
    EXPECT_FLOAT_EQ(static_cast<float>(flare->frameRate()), 0.04f);
    // The 16 frames are shipped resources of one size: all load, none is reported missing.
    EXPECT_TRUE(logLines.empty()) << logLines.front();
    ASSERT_EQ(flare->effectArray().size(), 16u);
    for (const auto& frame : flare->effectArray())
        EXPECT_EQ(frame->size(), flare->effectArray().front()->size());
    EXPECT_NEAR(flare->effectDuration(), 0.64, 1e-6);
    EXPECT_FALSE(factory.getEffect(static_cast<CRVNEffectType>(1)));
}

TEST(EffectFactoryTest, TheFactoryDecodesTheFlareOnceForEveryCaller)
{
    auto& factory = CRVNEffectFactory::sharedFactory();
    auto first = factory.getEffect(CRVNEffectType::Flare);
    ASSERT_TRUE(first);
    auto frames = first->effectArray();
    auto again = factory.getEffect(CRVNEffectType::Flare);
    EXPECT_EQ(again, first);
    ASSERT_EQ(again->effectArray().size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(again->effectArray()[i], frames[i]) << "frame " << i << " was decoded again";
    // An unknown type registers nothing.
    EXPECT_FALSE(factory.getEffect(static_cast<CRVNEffectType>(1)));
    EXPECT_FALSE(factory.findEffectWithIdentifier("1"));
}

TEST(EffectFactoryTest, DecodingDrawsTheImageAtTheScreensScaleSizedByItsPixels)
{
    gfx::Image::setMainScreenScale(2);
    auto source = gfx::Image::imageWithColor(gfx::Color::rgb255(200, 40, 40), { 10, 5 }, 2); // 20 x 10 pixels
    auto decoded = CRVNEffect::decodedImageWithImage(source);
    gfx::Image::setMainScreenScale(1);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size(), (gfx::Size { 20, 10 }));
    EXPECT_EQ(decoded->scale(), 2);
    EXPECT_TRUE(decoded->hasAlpha());
    EXPECT_EQ(decoded->pixelAt(39, 19), gfx::Color::rgb255(200, 40, 40));
    EXPECT_FALSE(CRVNEffect::decodedImageWithImage(nullptr));
}
