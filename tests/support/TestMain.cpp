#include "TestEnvironment.h"

#include "platform/av/NowPlayingInfoCenter.h"
#include "platform/av/Player.h"
#include "platform/foundation/DataDirectory.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/sdk/DynamicLinksClient.h"
#include "platform/sdk/ProviderAuthenticationClient.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "platform/sdk/SocialAppEventsClient.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/PublishedUserActivity.h"
#include "signin/CRVNAuthTesting.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace qmtest {

namespace {
std::filesystem::path g_dataDirectory;

class DataDirectoryEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillmere-test-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        g_dataDirectory = pattern;
        fnd::setApplicationDataDirectory(g_dataDirectory);
    }
    void TearDown() override
    {
        // A failed run's folder (its program runs' traces and snapshots among it) is kept to look at.
        if (::testing::UnitTest::GetInstance()->Failed()) {
            std::fprintf(stderr, "test data kept in %s\n", g_dataDirectory.c_str());
            return;
        }
        std::error_code ignored; // a left-over temporary folder is no reason to fail a test
        std::filesystem::remove_all(g_dataDirectory, ignored);
    }
};

// Every test starts from the state a fresh process has, whatever the tests before it in this
// process left: no reply of theirs still to come, no alert up, no window shown, no keyboard, no
// published activity; the device, the animations, the now-playing information, the recorded
// outside-SDK calls and the stand-ins' answers, and the shared sign-in service as at launch; no
// throughput measured by the players (which would choose an item's first variant).
class FreshSharedState : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        {
            fnd::testing::ManualRunLoop loop; // alerts go on the loop's next turns
            // Replies to requests an earlier test left in flight arrive now, not in this test.
            (void)loop.loop().runUntilIdle(std::chrono::seconds(5));
            for (int i = 0; i < 20 && ui::AlertView::visibleAlertView(); ++i) {
                ui::AlertView::visibleAlertView()->dismissWithClickedButtonIndex(0, false);
                loop.runFor(1.0);
            }
        }
        ui::Application::sharedApplication().reset();
        ui::Keyboard::sharedKeyboard().reset(); // hidden, with no notification of an earlier test's still to come
        if (auto activity = ui::PublishedUserActivity::currentActivity())
            activity->invalidate(); // no page of an earlier test still published
        fnd::Device::currentDevice().reset();
        ui::AnimationEngine::shared().reset();
        av::NowPlayingInfoCenter::defaultCenter().setNowPlayingInfo(nullptr);
        av::Player::forgetThroughputEstimate();
        resetSharedAuthForTesting();
        sdk::ProviderAuthenticationClient::setStandInAnswers({});
        sdk::DynamicLinksClient::setStandInAnswers({});
        sdk::SocialAppEventsClient::setStandInAnswers({});
        sdk::SdkCallRecorder::shared().setSink(nullptr);
        sdk::SdkCallRecorder::shared().clear();
    }
};
}

std::filesystem::path dataDirectory() { return g_dataDirectory; }

} // namespace qmtest

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new qmtest::DataDirectoryEnvironment);
    ::testing::UnitTest::GetInstance()->listeners().Append(new qmtest::FreshSharedState);
    return RUN_ALL_TESTS();
}
