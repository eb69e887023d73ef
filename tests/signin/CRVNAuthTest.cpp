#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "signin/CRVNAuth.h"

#include <gtest/gtest.h>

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
}
