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
