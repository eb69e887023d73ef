#include "config/CRVNEnvironment.h"
#include "platform/sdk/CastContext.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "player_screens/ChromecastManager.h"

#include <gtest/gtest.h>

TEST(ChromecastManagerTest, SetUpOnceWithTheEnvironmentsReceiverAndCastingOnlyWhileASessionIsCurrent)
{
    sdk::SdkCallRecorder::shared().clear();
    auto& manager = ChromecastManager::sharedManager();
    auto& context = sdk::CastContext::shared();
    manager.setupChromecastManager();
    manager.setupChromecastManager();
    EXPECT_EQ(sdk::SdkCallRecorder::shared().callsTo("cast").size(), 3u); // receiver, listener, style: once
    EXPECT_EQ(context.receiverApplicationID(), CRVNEnvironment::sharedEnvironment().chromecastInfo().appReceiverId());

    EXPECT_FALSE(manager.appIsCasting());
    manager.setCasting(true);
    EXPECT_FALSE(manager.appIsCasting()); // no session
    context.startSession();
    EXPECT_TRUE(manager.appIsCasting());
    // A session that ends takes the casting with it.
    context.endSession();
    EXPECT_FALSE(manager.isCasting());
    context.startSession();
    EXPECT_FALSE(manager.appIsCasting());
    context.endSession();
}
