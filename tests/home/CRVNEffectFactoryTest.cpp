#include "home/CRVNEffectFactory.h"

#include "platform/foundation/Log.h"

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
    // Every frame is either loaded or named in the log.
    EXPECT_EQ(flare->effectArray().size() + logLines.size(), 16u);
    if (!logLines.empty()) {
        EXPECT_NE(logLines.front().find("flare_00000"), std::string::npos);
    }
    EXPECT_FALSE(factory.getEffect(static_cast<CRVNEffectType>(1)));
}
