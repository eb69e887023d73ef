#include "home/CRVNEffectFactory.h"

#include "platform/foundation/Log.h"
#include "platform/graphics/Image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An effect whose frames are not shipped.
class MissingEffect : public CRVNEffect {
public:
    MissingEffect() { loadEffectWithPrefix("no-such-effect_", 2); }
};

} // namespace

TEST(EffectFactoryTest, LoadingBuildsTheFlareOnceAndKeepsIt)
{
    std::vector<std::string> logLines;
    fnd::setLogSink([&](std::string_view line) { logLines.emplace_back(line); });
    auto& factory = CRVNEffectFactory::sharedFactory();
    factory.loadAllEffects();
    auto flare = factory.findEffectWithIdentifier("Flare");
    ASSERT_TRUE(flare);
    // The frames are decoded by the time anyone takes them, whether the worker has finished or not.
    const auto& frames = flare->effectArray();
    EXPECT_TRUE(flare->isLoaded());
    fnd::setLogSink({});
    EXPECT_EQ(factory.getEffect(CRVNEffectType::Flare), flare);
    EXPECT_FLOAT_EQ(static_cast<float>(flare->frameRate()), 0.04f);
    // The 16 frames are shipped resources of one size, in the 2x variant of the 2x screen: all load,
    // none is reported missing.
    EXPECT_TRUE(logLines.empty()) << logLines.front();
    ASSERT_EQ(frames.size(), 16u);
    for (const auto& frame : frames) {
        EXPECT_EQ(frame->size(), frames.front()->size());
        EXPECT_EQ(frame->scale(), 1);
    }
    // Each frame holds its shipped image's pixels (the 2x variant), as many points wide and high as
    // that image has pixels.
    const auto shipped = gfx::Image::imageNamed("flare_00003");
    ASSERT_TRUE(shipped);
    EXPECT_EQ(shipped->scale(), 2);
    EXPECT_EQ(frames[3]->size(), (gfx::Size { static_cast<double>(shipped->pixelWidth()), static_cast<double>(shipped->pixelHeight()) }));
    EXPECT_EQ(frames[3]->pixelAt(320, 180), shipped->pixelAt(320, 180));
    EXPECT_NEAR(flare->effectDuration(), 0.64, 1e-6);
    EXPECT_FALSE(factory.getEffect(static_cast<CRVNEffectType>(1)));
}

TEST(EffectFactoryTest, MissingFramesAreLeftOutAndReported)
{
    std::vector<std::string> logLines;
    fnd::setLogSink([&](std::string_view line) { logLines.emplace_back(line); });
    MissingEffect effect;
    EXPECT_TRUE(effect.effectArray().empty());
    fnd::setLogSink({});
    EXPECT_EQ(logLines, (std::vector<std::string> { "Effect frame no-such-effect_00000 is missing", "Effect frame no-such-effect_00001 is missing" }));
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

TEST(EffectFactoryTest, ADecodedFrameIsSizedByItsSourcesPixelsAndHoldsThemOneAPoint)
{
    auto source = gfx::Image::imageWithColor(gfx::Color::rgb255(200, 40, 40), { 10, 5 }, 2); // 20 x 10 pixels
    auto decoded = CRVNEffect::decodedImageWithImage(source);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size(), (gfx::Size { 20, 10 }));
    EXPECT_EQ(decoded->pixelWidth(), 20);
    EXPECT_EQ(decoded->pixelHeight(), 10);
    EXPECT_EQ(decoded->pixelAt(19, 9), gfx::Color::rgb255(200, 40, 40));
    EXPECT_EQ(source->size(), (gfx::Size { 10, 5 })) << "the source is not changed";
    EXPECT_FALSE(CRVNEffect::decodedImageWithImage(nullptr));
}
