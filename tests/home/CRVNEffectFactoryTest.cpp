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
        EXPECT_EQ(frame->scale(), 2);
    }
    EXPECT_EQ(frames[3], gfx::Image::imageNamed("flare_00003"));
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
