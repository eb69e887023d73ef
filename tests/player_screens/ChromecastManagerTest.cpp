#include "config/CRVNEnvironment.h"
#include "platform/foundation/ManualRunLoop.h"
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

namespace {

struct CaptionsReceiver final : sdk::CastGenericChannelDelegate {
    void castChannelDidDisconnect(sdk::CastGenericChannel&) override { ++disconnected; }
    int disconnected = 0;
};

std::vector<nlohmann::json> sentOnCaptions()
{
    std::vector<nlohmann::json> sent;
    for (const auto& call : sdk::SdkCallRecorder::shared().callsTo("cast")) {
        if (call.call == "sendTextMessage" && call.arguments.at("namespace") == ChromecastManager::kCaptionsNamespace)
            sent.push_back(nlohmann::json::parse(call.arguments.at("message").get<std::string>()));
    }
    return sent;
}

} // namespace

TEST(ChromecastManagerTest, RelaysPlaybackAndCaptionsToTheReceiverOfTheCurrentSessionOnly)
{
    fnd::testing::ManualRunLoop loop;
    auto& manager = ChromecastManager::sharedManager();
    auto& context = sdk::CastContext::shared();
    manager.setupChromecastManager();
    sdk::SdkCallRecorder::shared().clear();

    // Without a session: position 0 and every relay does nothing.
    EXPECT_EQ(manager.getCurrentPositionInCast(), 0);
    manager.playVideoWhileCasting();
    manager.pauseVideoWhileCasting();
    manager.moveCastedVideoToPosition(30);
    manager.activateCastCaptions();
    EXPECT_TRUE(sdk::SdkCallRecorder::shared().callsTo("cast").empty());

    context.startSession();
    EXPECT_TRUE(manager.appIsCastingVideo());
    const auto session = context.sessionManager().currentSession();
    sdk::CastMediaInformation media;
    media.contentID = "https://video.test/a.m3u8";
    media.streamDuration = 1200;
    session->remoteMediaClient()->loadMedia(media, true, 100);
    loop.runFor(11.0);
    EXPECT_DOUBLE_EQ(manager.getCurrentPositionInCast(), 110);
    manager.pauseVideoWhileCasting();
    manager.moveCastedVideoToPosition(300);
    loop.runFor(5.0);
    EXPECT_DOUBLE_EQ(manager.getCurrentPositionInCast(), 300);
    manager.playVideoWhileCasting();
    loop.runFor(5.0);
    EXPECT_DOUBLE_EQ(manager.getCurrentPositionInCast(), 305);

    // Media without text tracks: the captions channel carries the switch, once it is connected.
    const auto delegate = std::make_shared<CaptionsReceiver>();
    auto captions = std::make_shared<sdk::CastGenericChannel>(std::string(ChromecastManager::kCaptionsNamespace));
    captions->setDelegate(delegate);
    manager.setCurrentCaptionsChannel(captions);
    manager.activateCastCaptions(); // not connected yet: nothing is sent
    session->addChannel(captions);
    loop.runFor(0.0);
    manager.activateCastCaptions();
    manager.deactivateCastCaptions();
    EXPECT_EQ(sentOnCaptions(), (std::vector<nlohmann::json> { { { "enableCaptions", true } }, { { "enableCaptions", false } } }));

    // Media with text tracks: they are switched on and off instead.
    media.textTracks = { { 1, "en", "English" }, { 2, "es", "Español" } };
    session->remoteMediaClient()->loadMedia(media, true, 0);
    manager.activateCastCaptions();
    EXPECT_EQ(session->remoteMediaClient()->mediaStatus()->activeTrackIDs, (std::vector<int64_t> { 1, 2 }));
    manager.deactivateCastCaptions();
    EXPECT_TRUE(session->remoteMediaClient()->mediaStatus()->activeTrackIDs.empty());
    EXPECT_EQ(sentOnCaptions().size(), 2u);

    // A new captions channel takes the place of the previous one in the session.
    manager.setCurrentCaptionsChannel(nullptr);
    EXPECT_EQ(delegate->disconnected, 1);
    EXPECT_EQ(manager.currentCaptionsChannel(), nullptr);

    context.endSession();
    EXPECT_FALSE(manager.appIsCastingVideo());
    EXPECT_EQ(manager.getCurrentPositionInCast(), 0);
}
