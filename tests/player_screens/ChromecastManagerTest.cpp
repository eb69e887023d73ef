#include "config/CRVNEnvironment.h"
#include "platform/sdk/CastContext.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "platform/ui/ImageView.h"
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
    manager.setCasting(false);
    // The flag follows the sessions: set when one starts or resumes, cleared when it ends or fails.
    context.startSession();
    EXPECT_TRUE(manager.appIsCasting());
    context.endSession();
    EXPECT_FALSE(manager.isCasting());
    context.receiver().resume();
    EXPECT_TRUE(manager.appIsCasting());
    context.endSession();
    manager.setCasting(true);
    context.receiver().failToConnect();
    EXPECT_FALSE(manager.isCasting());
}

TEST(ChromecastManagerTest, TheCustomCastButtonShowsTheConnectionWithTheApplicationsIconsAndLeavesTapsToTheService)
{
    auto& context = sdk::CastContext::shared();
    const auto button = ChromecastManager::customCastButton();
    EXPECT_EQ(button->displayedImageName(), "cast_icon_disconnected");
    context.startSession();
    EXPECT_EQ(button->castState(), sdk::CastState::Connected);
    EXPECT_EQ(button->displayedImageName(), "cast_icon_connected");
    context.endSession();
    EXPECT_EQ(button->displayedImageName(), "cast_icon_disconnected");

    button->setCastState(sdk::CastState::Connecting);
    const auto imageView = button->imageView();
    EXPECT_TRUE(imageView->isAnimating());
    std::vector<std::string> frames;
    for (const auto& frame : imageView->animationImages())
        frames.push_back(frame ? frame->name().value_or("") : "missing");
    EXPECT_EQ(frames, (std::vector<std::string> { "cast_icon_connecting1", "cast_icon_connecting2", "cast_icon_connecting3" }));

    sdk::SdkCallRecorder::shared().clear();
    button->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    const auto calls = sdk::SdkCallRecorder::shared().callsTo("cast");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].call, "castButtonTapped");
}
