#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "signin/CRVNAuth.h"

#include "platform/sdk/ProviderAuthenticationClient.h"
#include "platform/sdk/SdkCallRecorder.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

TEST(CRVNAuthTest, SettingTheStatusPostsItsNotificationFromTheService)
{
    fnd::testing::ManualRunLoop loop;
    auto& auth = CRVNAuth::sharedAuth();
    EXPECT_EQ(auth.userAuthStatus(), CRVNAuthStatus::Initial);
    std::vector<std::string> posted;
    std::vector<CRVNAuthStatus> statusWhenPosted;
    auto token = fnd::NotificationCenter::defaultCenter().addObserverForName("", [&](const fnd::Notification& note) {
        if (note.object == &auth) {
            posted.push_back(note.name);
            statusWhenPosted.push_back(auth.userAuthStatus());
        }
    });
    for (int64_t status = 0; status <= 8; ++status)
        auth.setUserAuthStatus(static_cast<CRVNAuthStatus>(status));
    EXPECT_EQ(posted, (std::vector<std::string> { "kAuthInitialState", "kAuthIsIdentified", "kAuthDisplayProvidersNeeded",
                          "kAuthNavigateToURLNeeded", "kAuthIsAuthenticatedNotification", "kAuthAuthenticationFailed",
                          "kAuthLoggedOut", "kAuthNotLoggedIn" }));
    // The status is written before observers hear of it; signing out (6) is silent.
    EXPECT_EQ(statusWhenPosted[4], CRVNAuthStatus::Authenticated);
    EXPECT_EQ(statusWhenPosted[6], CRVNAuthStatus::LoggedOut);
}

TEST(CRVNAuthTest, OnlyAuthenticatedCountsAsSignedIn)
{
    auto& auth = CRVNAuth::sharedAuth();
    for (int64_t status = 0; status <= 8; ++status) {
        auth.setUserAuthStatus(static_cast<CRVNAuthStatus>(status));
        EXPECT_EQ(auth.isSignedIn(), status == 4) << status;
    }
}

TEST(CRVNAuthTest, SelectedProviderItemIsKeptAsACopy)
{
    auto item = std::make_shared<CRVNDistributorsDistributorItem>();
    item->set_id("examplecable");
    auto& auth = CRVNAuth::sharedAuth();
    auth.setCableProviderDistributor(item);
    item->set_id("changed");
    ASSERT_TRUE(auth.cableProviderDistributor());
    EXPECT_EQ(auth.cableProviderDistributor()->_id(), "examplecable");
    auth.setCableProviderDistributor(nullptr);
    EXPECT_FALSE(auth.cableProviderDistributor());
}

TEST(CRVNAuthTest, ContextsFromThreeUpAreReportedAsThree)
{
    const std::pair<int64_t, int64_t> cases[] = { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 3 }, { 4, 3 }, { 100, 3 } };
    for (auto [context, reported] : cases)
        EXPECT_EQ(CRVNAuth::mvpdContextForAuthContext(context), reported) << context;
}

TEST(CRVNAuthTest, StatusCallbacksWaitForASettledStatusAndAreAnsweredOnce)
{
    fnd::testing::ManualRunLoop loop;
    sdk::ProviderAuthenticationStandInAnswers silent;
    silent.neverAnswers = true;
    sdk::ProviderAuthenticationClient::setStandInAnswers(silent);
    CRVNAuth auth;
    std::vector<std::string> answers;
    auth.getAuthenticationStatus([&](CRVNAuthStatus status) { answers.push_back("first " + std::to_string(static_cast<int>(status))); });
    auth.getAuthenticationStatus([&](CRVNAuthStatus status) { answers.push_back("second " + std::to_string(static_cast<int>(status))); });
    loop.runFor(1.0);
    // Steps on the way (identified, provider picker, provider page) answer nobody.
    auth.setUserAuthStatus(CRVNAuthStatus::Identified);
    auth.setUserAuthStatus(CRVNAuthStatus::DisplayProvidersNeeded);
    EXPECT_TRUE(answers.empty());
    auth.setUserAuthStatus(CRVNAuthStatus::Authenticated);
    EXPECT_EQ(answers, (std::vector<std::string> { "first 4", "second 4" }));

    // The queue was emptied; a settled status answers a new callback on the loop's next turn.
    auth.setUserAuthStatus(CRVNAuthStatus::NotLoggedIn);
    auth.getAuthenticationStatus([&](CRVNAuthStatus status) { answers.push_back("third " + std::to_string(static_cast<int>(status))); });
    EXPECT_EQ(answers.size(), 2u);
    loop.runUntilIdle();
    EXPECT_EQ(answers, (std::vector<std::string> { "first 4", "second 4", "third 8" }));
    auth.setUserAuthStatus(CRVNAuthStatus::AuthenticationFailed);
    loop.runUntilIdle();
    EXPECT_EQ(answers.size(), 3u);
    sdk::ProviderAuthenticationClient::setStandInAnswers({});
}

// With nothing settled, the provider-authentication service's answer settles the status; a sign-in
// flow that settles it before that answer arrives keeps its own.
TEST(CRVNAuthTest, AnUnsettledStatusIsSettledByTheProviderServicesAnswer)
{
    fnd::testing::ManualRunLoop loop;
    struct Case {
        bool authenticated;
        std::optional<CRVNAuthStatus> settledMeanwhile;
        CRVNAuthStatus answered;
    };
    const Case cases[] = {
        { false, std::nullopt, CRVNAuthStatus::LoggedOut },
        { true, std::nullopt, CRVNAuthStatus::Authenticated },
        { false, CRVNAuthStatus::Authenticated, CRVNAuthStatus::Authenticated },
    };
    for (const auto& c : cases) {
        sdk::SdkCallRecorder::shared().clear();
        sdk::ProviderAuthenticationStandInAnswers answer;
        answer.authenticated = c.authenticated;
        sdk::ProviderAuthenticationClient::setStandInAnswers(answer);
        CRVNAuth auth;
        std::vector<CRVNAuthStatus> answers;
        auth.getAuthenticationStatus([&](CRVNAuthStatus status) { answers.push_back(status); });
        EXPECT_EQ(sdk::SdkCallRecorder::shared().callsTo(sdk::ProviderAuthenticationClient::kService).size(), 1u);
        EXPECT_TRUE(answers.empty()) << "the answer comes from the service, not within the call";
        if (c.settledMeanwhile)
            auth.setUserAuthStatus(*c.settledMeanwhile);
        loop.runUntilIdle();
        EXPECT_EQ(answers, (std::vector<CRVNAuthStatus> { c.answered }));
        EXPECT_EQ(auth.userAuthStatus(), c.answered);
    }
    sdk::ProviderAuthenticationClient::setStandInAnswers({});
}
