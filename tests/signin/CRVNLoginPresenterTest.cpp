/*
 * Runs the cable sign-in flow through two screens that present it themselves, the home screen and
 * the show page, and expects the same results from both. Each test loops over the wrappers that
 * screens() builds, shows the wrapped screen on a phone and starts the flow with a provider list
 * or a URL. It then runs the event loop so that presentations and dismissals can finish. Results
 * are read from the presenter's login controller, the shared CRVNAuth and the shared call
 * recorder. The last two outlive a test, so the fixture resets them and the tests clear the
 * recorder between screens.
 */
#include "app/QMPushNotificationsRequestManager.h"
#include "home/CRVNHomeViewController.h"
#include "platform/sdk/InAppFeedbackClient.h"
#include "platform/sdk/ProviderAuthenticationClient.h"
#include "platform/sdk/SdkCallRecorder.h"
#include "show/CRVNShowViewController.h"
#include "signin/CRVNLoginViewController.h"
#include "tests/signin/ProviderPickerTestSupport.h"
#include "tests/support/TestHttpServer.h"

#include <gtest/gtest.h>

namespace {

// A screen that opens the sign-in screens itself, seen through what the tests need of it.
struct SignInScreen {
    // Holds the controller; presenter below is a raw pointer into the same object and must not be
    // used after it is gone.
    std::shared_ptr<ui::ViewController> screen;
    CRVNLoginPresenter* presenter;
    std::function<void(const std::vector<nlohmann::json>&)> displayProviders;
    std::function<void(const std::string&)> navigateToURL;
};

SignInScreen homeScreen()
{
    auto home = std::make_shared<CRVNHomeViewController>();
    // The lambdas copy the shared pointer, so the home screen lives at least as long as they do.
    return { home, home.get(), [home](const auto& providers) { home->displayProviders(providers); },
        [home](const std::string& url) { home->navigateToURL(url); } };
}

// The show page answers through its page controller's delegate interface.
SignInScreen showPage()
{
    auto page = std::make_shared<CRVNShowViewController>(std::shared_ptr<QMContent>());
    // Calls through this reference take the same path as the page controller's own. It owns
    // nothing: the screen field of the result keeps the page alive for the lambdas.
    CRVNShowControllerDelegate& asked = *page;
    return { page, page.get(), [&asked](const auto& providers) { asked.displayProviders(providers); },
        [&asked](const std::string& url) { asked.navigateToURL(url); } };
}

std::vector<std::string> feedbackEvents()
{
    std::vector<std::string> events;
    // The recorder gathers calls until it is cleared, so the result covers everything since the
    // last clear(), in the order sent.
    for (const auto& call : sdk::SdkCallRecorder::shared().callsTo(sdk::InAppFeedbackClient::kService))
        if (call.call == "engage")
            events.push_back(call.arguments["event"]);
    return events;
}

size_t tokenRequests()
{
    size_t count = 0;
    // The comparison yields 0 or 1, so adding it counts the matching calls.
    for (const auto& call : sdk::SdkCallRecorder::shared().callsTo(sdk::ProviderAuthenticationClient::kService))
        count += call.call == "getAuthenticationToken";
    return count;
}

class LoginPresenterTest : public pickertest::PickerTest {
protected:
    void SetUp() override
    {
        pickertest::PickerTest::SetUp();
        // The sign-in service is shared by the whole process, so a setting left by an earlier test
        // would otherwise decide which path this one takes.
        CRVNAuth::sharedAuth().setUsingAppleSSO(false);
        sdk::SdkCallRecorder::shared().clear();
        // The home screen asks for push permission only after a video was watched to its end.
        QMPushNotificationsRequestManager::sharedManager().userDefaults()->removeObjectForKey(QMPushNotificationsRequestManager::kHasFinishedVideoKey);
        server.reply("GET", "/sign-in", qmtest::TestHttpReply::text("<html><body><a href=\"/done\">Sign in</a></body></html>", "text/html"));
    }
    void TearDown() override
    {
        // Undoes what the flow leaves on the shared sign-in service; the base fixture is torn down
        // last, the reverse of SetUp.
        CRVNAuth::sharedAuth().setCurrentAuthContext(CRVNAuthContext::General);
        CRVNAuth::sharedAuth().setCableProviderId(std::nullopt);
        sdk::SdkCallRecorder::shared().clear();
        pickertest::PickerTest::TearDown();
    }

    // Each screen, shown in a window on a phone.
    std::vector<std::pair<const char*, SignInScreen>> screens()
    {
        // Builds new controllers on every call, so no test sees a screen that another has used.
        std::vector<std::pair<const char*, SignInScreen>> all { { "home", homeScreen() }, { "show page", showPage() } };
        return all;
    }

    qmtest::TestHttpServer server;
};

} // namespace

TEST_F(LoginPresenterTest, ThePickerOpensOverTheScreenInTheGeneralContextAndItsChoicesReachTheSignInService)
{
    // A braced list of pairs that each start with a string becomes one JSON object, so this is a
    // list of one provider.
    const std::vector<nlohmann::json> providers { { { "identifier", "Harbourline" }, { "displayName", "Harbourline Cable" } } };
    for (auto& [name, s] : screens()) {
        SCOPED_TRACE(name);
        show(fnd::UserInterfaceIdiom::Phone, s.screen);
        sdk::SdkCallRecorder::shared().clear(); // only what the sign-in flow sends from here
        // A marker value: the empty list must leave it alone, and the real list must replace it
        // with General.
        CRVNAuth::sharedAuth().setCurrentAuthContext(CRVNAuthContext::LivePlayer);
        s.displayProviders({}); // nothing to choose from
        loop.runFor(1);
        EXPECT_FALSE(s.screen->presentedViewController());
        EXPECT_EQ(CRVNAuth::sharedAuth().currentAuthContext(), CRVNAuthContext::LivePlayer);

        s.displayProviders(providers);
        EXPECT_EQ(CRVNAuth::sharedAuth().currentAuthContext(), CRVNAuthContext::General);
        auto login = s.presenter->loginViewController();
        ASSERT_TRUE(login);
        EXPECT_EQ(s.screen->presentedViewController(), login);
        EXPECT_EQ(login->mvpds(), providers);
        EXPECT_EQ(login->modalPresentationStyle(), ui::ModalPresentationStyle::OverFullScreen);
        // The delegates are held as interface types, so they are cast across to ViewController to
        // show that both are the very screen that opened the sign-in.
        EXPECT_EQ(std::dynamic_pointer_cast<ui::ViewController>(login->transitioningDelegate()), s.screen);
        EXPECT_EQ(std::dynamic_pointer_cast<ui::ViewController>(login->loginDelegate()), s.screen);
        loop.runFor(1);

        // The chosen provider reaches the sign-in service; its page loads in the same sign-in screens.
        login->didProviderClicked("Harbourline");
        EXPECT_EQ(CRVNAuth::sharedAuth().cableProviderId(), std::optional<std::string>("Harbourline"));
        loop.runFor(1);
        s.navigateToURL(server.url("/sign-in"));
        EXPECT_EQ(login->url(), server.url("/sign-in"));
        EXPECT_EQ(s.presenter->loginViewController(), login);
        // The sign-in screens were already up, so the page joined the grid on the same controller:
        // two entries, not a new presentation.
        ASSERT_EQ(login->viewControllers().size(), 2u);

        // Closing the page, then the grid, fails the attempt and drops the sign-in screens.
        login->didWebViewCloseButtonClicked();
        // Lets the first close settle before the second one starts from the grid.
        loop.runFor(1);
        login->didCloseButtonClicked();
        loop.runFor(1);
        EXPECT_FALSE(s.screen->presentedViewController());
        EXPECT_FALSE(s.presenter->loginViewController());
        EXPECT_EQ(CRVNAuth::sharedAuth().userAuthStatus(), CRVNAuthStatus::AuthenticationFailed);
        // A failed attempt must also forget the provider chosen above, or the next one would start
        // with it.
        EXPECT_FALSE(CRVNAuth::sharedAuth().cableProviderId());
        EXPECT_EQ(feedbackEvents(), std::vector<std::string> { std::string(CRVNLoginPresenter::kAuthenticationFailedEvent) });
        sdk::SdkCallRecorder::shared().clear();
    }
}

TEST_F(LoginPresenterTest, ALonePageOpensInNewSignInScreensOnceTheyAreUpAndTheRedirectSignsIn)
{
    for (auto& [name, s] : screens()) {
        SCOPED_TRACE(name);
        show(fnd::UserInterfaceIdiom::Phone, s.screen);
        sdk::SdkCallRecorder::shared().clear(); // only what the sign-in flow sends from here
        s.navigateToURL(server.url("/sign-in"));
        auto login = s.presenter->loginViewController();
        ASSERT_TRUE(login);
        EXPECT_EQ(s.screen->presentedViewController(), login);
        // No list was handed over on this path, so there is no grid to fill.
        EXPECT_TRUE(login->mvpds().empty());
        EXPECT_EQ(login->modalPresentationStyle(), ui::ModalPresentationStyle::OverFullScreen);
        EXPECT_EQ(login->url(), ""); // given when the presentation is over
        loop.runFor(1);
        EXPECT_EQ(login->url(), server.url("/sign-in"));
        // The page is the root here, with no grid beneath it, unlike the case where a provider was
        // picked first.
        ASSERT_EQ(login->viewControllers().size(), 1u);
        EXPECT_EQ(login->topViewController(), login->authViewController());

        net::HttpRequest redirect;
        redirect.url = std::string(sdk::ProviderAuthenticationClient::kRedirectURL);
        // False keeps the web view from loading the redirect address: reaching it means the
        // provider has finished, and the flow asks for the token instead.
        EXPECT_FALSE(login->shouldRedirectURL(redirect));
        EXPECT_EQ(tokenRequests(), 1u);
        EXPECT_EQ(feedbackEvents(), std::vector<std::string> { std::string(CRVNLoginPresenter::kAuthenticatedEvent) });
        // The presenter lets go at once, while the screen's dismissal is checked after the loop
        // has run.
        EXPECT_FALSE(s.presenter->loginViewController());
        loop.runFor(1);
        EXPECT_FALSE(s.screen->presentedViewController());

        // The next attempt makes new sign-in screens.
        s.navigateToURL(server.url("/sign-in"));
        // The test still holds the old controller, so a new one cannot reuse its address and the
        // comparison is meaningful.
        EXPECT_NE(s.presenter->loginViewController(), login);
        loop.runFor(1);
        sdk::SdkCallRecorder::shared().clear();
    }
}
