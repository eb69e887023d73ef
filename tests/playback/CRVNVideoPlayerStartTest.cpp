// The first stretch of a playback: geolocation check, sign-in rule, sign-in flow, authorization and
// the live start, with the outside services answered by the test.
#include "playback/CRVNVideoPlayerController.h"

#include "config/CRVNConfiguration.h"
#include "content/CRVNVideoOnDemandResumeData.h"
#include "content/CRVNVideoOnDemandResumeDataManager.h"
#include "content/CRVNWatchService.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/sdk/ProviderAuthenticationClient.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/AnimationEngine.h"
#include "playback/CRVNVideoPlayerAssetItem.h"
#include "playback/CRVNVideoPlayerView.h"
#include "tests/signin/AuthTestSupport.h"
#include "tracking/CRVNGeoTrackData.h"
#include "tracking/CRVNVideoTrackData.h"
#include "tracking/QMTEvent.h"
#include "tracking/QMTelemetryTracker.h"
#include "util/CRVNErrorHandling.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Status = CRVNAuthStatus;

// What a provider answers when it turns a resource down. Put into authorization instead of a
// token, it makes requestAuthorization take the refusal callback, with the code first and the
// description second.
struct Refusal {
    std::string code, description;
};

// Replies the test holds back and answers later, outside the controller.
struct HeldReplies {
    // Only the success reply is kept here, so a test that holds the check back can answer it but
    // cannot make it fail.
    std::function<void(const nlohmann::json&)> geolocation;
    CRVNAuth::StatusCallback status;
};

// A controller whose outside services answer what the test sets, logging each request.
class StartController : public CRVNVideoPlayerController {
public:
    // The resume time is set before initialize() runs, and by then a shared_ptr already owns the
    // controller, so the setup can rely on both. Fields such as status, flow or held are read when
    // a request is made, so a test can still set them on the returned controller.
    static std::shared_ptr<StartController> make(long type, long resumeTime = 0)
    {
        std::shared_ptr<StartController> controller(new StartController(type));
        controller->setResumeTime(resumeTime);
        controller->initialize();
        return controller;
    }

    std::vector<std::string> log;
    std::optional<nlohmann::json> channel; // nothing: the request fails
    // The alternative held picks the reply: JSON goes to the success callback, an Error to the
    // failure callback. The default carries the fields that tests later look for in the geo track
    // data and in geoInfo().
    std::variant<nlohmann::json, fnd::Error> geo = nlohmann::json { { "geousercountry", "US" }, { "geouserstate", "NY" },
        { "geousercity", "Albany" }, { "geozipcode", "12207" }, { "geouserid", "u-7" }, { "geouseripaddress", "10.0.0.7" } };
    Status status = Status::NotLoggedIn;
    std::optional<std::string> provider;
    // Reports that the sign-in flow makes, in this order, all of them inside startSignInFlow. If
    // it is empty, the flow begins and says nothing, which stops a locked video at the sign-in
    // step.
    std::vector<std::pair<Status, std::optional<nlohmann::json>>> flow;
    // A string is the token of a granted request, a Refusal turns it down. The token shows up
    // again in the hand-over log entry, so "token=token-1" proves that authorization came first
    // and "token=none" that it was skipped.
    std::variant<std::string, Refusal> authorization = std::string("token-1");
    std::shared_ptr<CRVNVideoPlayerAssetItem> liveItem;
    std::string shownMessage;
    std::optional<fnd::Error> shownError;
    std::shared_ptr<HeldReplies> held; // set: the geolocation and status replies wait for the test
    bool realSignInService = false; // set: the status and the provider come from the shared sign-in service
    // Set: the flow's callback is kept for reports after the scripted ones (it holds the controller:
    // clear it at the end).
    bool keepsSignInFlow = false;
    CRVNAuth::AuthCallback signInFlow;

protected:
    using CRVNVideoPlayerController::CRVNVideoPlayerController;

    // The request is logged before it is answered, so the log keeps the order of steps even though
    // the answer runs the controller's next steps inside this call.
    void requestChannel(JsonReply onSuccess, ErrorReply onFailure) override
    {
        log.push_back("channel");
        if (channel)
            onSuccess(*channel);
        else
            onFailure(fnd::Error("NSURLErrorDomain", -1009));
    }
    void requestGeoLocation(JsonReply onSuccess, ErrorReply onFailure) override
    {
        log.push_back("geolocation");
        // With held set, the call returns without answering, and the controller stays at this step
        // until the test runs the stored reply.
        if (held) {
            held->geolocation = std::move(onSuccess);
            return;
        }
        if (const auto* info = std::get_if<nlohmann::json>(&geo))
            onSuccess(*info);
        else
            onFailure(std::get<fnd::Error>(geo));
    }
    void requestAuthenticationStatus(CRVNAuth::StatusCallback callback) override
    {
        log.push_back("status");
        // The real service is checked before held, so a controller with both set would ask the
        // service and leave held->status empty.
        if (realSignInService)
            return CRVNVideoPlayerController::requestAuthenticationStatus(std::move(callback));
        if (held)
            held->status = std::move(callback);
        else
            callback(status);
    }
    // Source and detail are read from the shared sign-in service when the flow starts, so the log
    // entry shows what the controller had set by then; "-" stands for a value that is not set.
    void startSignInFlow(CRVNAuth::AuthCallback callback) override
    {
        log.push_back("sign-in source=" + auth()->authenticationAttemptSource().value_or("-") +
                      " detail=" + auth()->authenticationTriggerShowDetail().value_or("-"));
        // Each report can drive the controller on before the next one is given. An Authenticated
        // report, for example, adds the authorize and hand-over entries to the log while this loop
        // is still running.
        for (const auto& [reported, info] : flow)
            callback(reported, info);
        // The callback is moved away only after the loop has made its last call, since a
        // moved-from function could not be called again.
        if (keepsSignInFlow)
            signInFlow = std::move(callback);
    }
    void requestAuthorization(const std::shared_ptr<CRVNVideoPlayerAssetItem>& asset, CRVNAuth::AuthorizedCallback onAuthorized,
        CRVNAuth::UnauthorizedCallback onUnauthorized) override
    {
        liveItem = asset;
        log.push_back("authorize " + asset->item_id().value_or("-"));
        if (const auto* token = std::get_if<std::string>(&authorization))
            onAuthorized("<rss/>", *token);
        else
            onUnauthorized(std::get<Refusal>(authorization).code, std::get<Refusal>(authorization).description);
    }
    // The scripted provider is set before the start, so the answer can come at once. With the real
    // service, the answer comes when that service gives it, and signedInProviderId() then reads
    // from the service too.
    void requestSignedInProvider(std::function<void()> answered) override
    {
        log.push_back("provider");
        if (realSignInService)
            return CRVNVideoPlayerController::requestSignedInProvider(std::move(answered));
        answered();
    }
    std::optional<std::string> signedInProviderId() const override
    {
        return realSignInService ? CRVNVideoPlayerController::signedInProviderId() : provider;
    }
    // The entitlement step after the hand-over has tests of its own: its requests go nowhere here.
    void requestLivePlayManifest(const std::optional<std::string>&, const std::optional<std::string>&, const std::optional<std::string>&,
        const std::string&, TextReply, ErrorReply) override
    {
    }
    void requestOnDemandEntitlement(const std::optional<std::string>&, const std::optional<std::string>&, const std::optional<std::string>&,
        const std::optional<std::string>&, const std::optional<std::string>&, const std::string&, TextReply, ErrorReply) override
    {
    }
    // Logs the hand-over and then lets the controller do its real work, so flags such as
    // resourceIsAuthorized() are the controller's own. "none" means that no token was passed, as
    // for a free video that needed no authorization.
    void onResourceIsAuthorized(const std::optional<std::string>& resource, const std::optional<std::string>& token,
        const nlohmann::json& geoInfo) override
    {
        log.push_back(std::string("hand-over token=") + token.value_or("none"));
        CRVNVideoPlayerController::onResourceIsAuthorized(resource, token, geoInfo);
    }
    // Keeps the message and the error for the test, then shows them through the controller, so
    // that errorIsBeingDisplayed() reflects the real presentation.
    void presentErrorMessage(const std::string& message, const fnd::Error& error) override
    {
        shownMessage = message;
        shownError = error;
        CRVNVideoPlayerController::presentErrorMessage(message, error);
    }
};

// Stands where the screen that opened the player would be and writes down what the controller asks
// of it. An empty log therefore means that the viewer was neither sent back nor shown a picker, a
// page or an authorization error.
class Screen : public CRVNVideoPlayerControllerDelegate {
public:
    void didBackButtonClicked() override { log.push_back("back"); }
    void authorizationError() override { log.push_back("authorizationError"); }
    void displayProviders(const std::vector<nlohmann::json>& providers) override
    {
        log.push_back("providers " + std::to_string(providers.size()));
    }
    void navigateToURL(const std::string& url) override { log.push_back("url " + url); }
    std::vector<std::string> log;
};

// The id is the one found in the "authorize" log entries, the telemetry and the resume store. The
// access level is optional because a video without one is a case of its own: it counts as locked.
std::shared_ptr<CRVNVideoPlayerAssetItem> episode(std::optional<std::string> accessLevel, double duration = 1200,
    std::optional<std::string> showTitle = "Harbour Lights")
{
    return std::make_shared<CRVNVideoPlayerAssetItem>("QM-START-1", "Pilot", showTitle, "QMS-START", "https://127.0.0.1/v.m3u8",
        "lf", "v-chip", "TV-PG", "prime", duration, "2026-01-01", "2026-01-02", "2027-01-01", "cs", "cv", "ccs", "ccg",
        std::move(accessLevel), "x-1", "1", "2", "HL", "drama", "en", "vt", std::nullopt);
}

// The application, configuration, telemetry queue, reachability manager and animation engine are
// shared by the whole process. The fixture therefore saves, resets or measures them at the start
// and puts back at the end what would reach into the next test.
class CRVNVideoPlayerStartTest : public ::testing::Test {
protected:
    CRVNVideoPlayerStartTest()
    {
        ui::Application::sharedApplication().reset();
        window = ui::Window::create({ 0, 0, 375, 667 });
        window->setRootViewController(std::make_shared<ui::ViewController>());
        window->makeKeyAndVisible();
        // The old list is saved before it is replaced, for the destructor to restore. With
        // Brightwave_SSO as the one parental-control provider, a free video is authorized for a
        // viewer signed in there and handed over directly for others.
        savedParental = CRVNConfiguration::sharedConfiguration().parentalControlEnabledProviderIDs();
        CRVNConfiguration::sharedConfiguration().setParentalControlEnabledProviderIDs({ "Brightwave_SSO" });
        // The telemetry queue is not emptied between tests. Remembering its length lets
        // telemetry() return just the events added since.
        firstEvent = QMTelemetryTracker::sharedManager().appEventsQueue().size();
    }
    ~CRVNVideoPlayerStartTest() override
    {
        CRVNConfiguration::sharedConfiguration().setParentalControlEnabledProviderIDs(savedParental);
        // The shared manager outlives the controllers of a test, so the block registered under
        // this key is taken off here.
        CRVNReachabilityManager::sharedManager().removeReachabilityStatusChangeBlockWithKey(VideoPlayerControllerVideoBitrateReachabilityKey);
        // An alert left open would still be up in the next test. Closing one can bring up another,
        // hence the loop, and the limit of ten keeps a chain of alerts from running forever. Each
        // pass gives the dismissal a second of the manual loop.
        for (int i = 0; i < 10 && ui::AlertView::visibleAlertView(); ++i) {
            ui::AlertView::visibleAlertView()->dismissWithClickedButtonIndex(0, false);
            loop.runFor(1.0);
        }
        ui::AnimationEngine::shared().reset();
    }
    std::shared_ptr<StartController> make(long type = CRVNVideoPlayerTypeVideoOnDemand, long resumeTime = 0)
    {
        auto controller = StartController::make(type, resumeTime);
        controller->setDelegate(screen);
        return controller;
    }
    // dump() without an indent writes compact JSON, with no space after the colon. That is why the
    // tests can search for text such as "video_id":"QM-START-1".
    std::vector<std::string> telemetry() const
    {
        std::vector<std::string> events;
        const auto& queue = QMTelemetryTracker::sharedManager().appEventsQueue();
        for (size_t i = firstEvent; i < queue.size(); ++i)
            events.push_back(queue[i]->toMutableDictionary().dump());
        return events;
    }
    void tapAlert(const std::string& button)
    {
        loop.runFor(2.0); // the alert comes up
        ASSERT_TRUE(driver.chooseAlertButton(button));
        // Lets the alert go away and its action run, including a repeated request and the new
        // alert that its failure raises. A failed ASSERT above leaves this helper alone, and the
        // calling test goes on.
        loop.runFor(2.0);
    }

    fnd::testing::ManualRunLoop loop;
    std::shared_ptr<ui::Window> window;
    ui::TestDriver driver;
    std::shared_ptr<Screen> screen = std::make_shared<Screen>();
    std::set<std::string> savedParental;
    size_t firstEvent = 0;
};

// Each case compares the full request log, so a step that is missing, added or out of order fails.
// The outside answers come inside the call, which is why no run of the loop is needed before the
// checks.
TEST_F(CRVNVideoPlayerStartTest, TheSignInRuleDecidesBetweenHandOverAuthorizationAndSignIn)
{
    struct Case {
        std::optional<std::string> accessLevel;
        Status status;
        std::optional<std::string> provider;
        long type;
        std::vector<std::string> expected;
    };
    const std::vector<std::string> handOver { "geolocation", "status", "hand-over token=none" };
    const std::vector<std::string> authorized { "geolocation", "status", "authorize QM-START-1", "hand-over token=token-1" };
    const std::vector<std::string> signIn { "geolocation", "status", "sign-in source=on-demand detail=Harbour Lights" };
    // Free and signed in: the provider is asked for first.
    const std::vector<std::string> providerHandOver { "geolocation", "status", "provider", "hand-over token=none" };
    const std::vector<std::string> providerAuthorized { "geolocation", "status", "provider", "authorize QM-START-1", "hand-over token=token-1" };
    // The access level is read as a number: " 00" is zero and so free, while "1" and "2" are
    // locked. A locked video goes to authorization when the viewer is signed in and to the sign-in
    // flow otherwise. A free one is authorized only for a signed-in viewer whose provider is on
    // the parental-control list.
    const std::vector<Case> cases {
        { "0", Status::NotLoggedIn, std::nullopt, CRVNVideoPlayerTypeVideoOnDemand, handOver },
        { " 00", Status::Authenticated, "Harbourline", CRVNVideoPlayerTypeVideoOnDemand, providerHandOver },
        { "0", Status::Authenticated, std::nullopt, CRVNVideoPlayerTypeVideoOnDemand, providerHandOver },
        { "0", Status::Authenticated, "Brightwave_SSO", CRVNVideoPlayerTypeVideoOnDemand, providerAuthorized },
        // Brightwave_SSO only counts while signed in.
        { "0", Status::LoggedOut, "Brightwave_SSO", CRVNVideoPlayerTypeVideoOnDemand, handOver },
        { "1", Status::Authenticated, "Harbourline", CRVNVideoPlayerTypeVideoOnDemand, authorized },
        { "2", Status::Authenticated, std::nullopt, CRVNVideoPlayerTypeVideoOnDemand, authorized },
        { "1", Status::NotLoggedIn, std::nullopt, CRVNVideoPlayerTypeVideoOnDemand, signIn },
        // Nothing, "" or a text that is no number is locked, not free.
        { "", Status::NotLoggedIn, std::nullopt, CRVNVideoPlayerTypeVideoOnDemand, signIn },
        { std::nullopt, Status::NotLoggedIn, std::nullopt, CRVNVideoPlayerTypeVideoOnDemand, signIn },
        { "locked", Status::NotLoggedIn, std::nullopt, CRVNVideoPlayerTypeVideoOnDemand, signIn },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.accessLevel.value_or("(none)") + " status " + std::to_string(static_cast<int>(c.status)));
        auto controller = make(c.type);
        controller->status = c.status;
        controller->provider = c.provider;
        // The detail lives in the shared sign-in service. Without this reset, "Harbour Lights"
        // from an earlier case could satisfy the sign-in entry of a later one.
        CRVNAuth::sharedAuth().setAuthenticationTriggerShowDetail(std::nullopt);
        controller->authenticateAndPlayVideoAsset(episode(c.accessLevel), "fw-1", 1200);
        EXPECT_EQ(controller->log, c.expected);
        // A free video seen by a viewer who is not signed in is handed over with this flag false:
        // case "0" with LoggedOut gives false, " 00" with Authenticated gives true.
        EXPECT_EQ(controller->videoTrackData()->userIsAuthenticated(),
            c.status == Status::Authenticated || c.expected == authorized || c.expected == providerAuthorized);
        // The flow is empty in these cases, so one that reaches sign-in stops there unauthorized,
        // while the others end in a hand-over.
        EXPECT_EQ(controller->resourceIsAuthorized(), c.expected != signIn);
        ASSERT_TRUE(controller->geoTrackData());
        EXPECT_EQ(controller->geoTrackData()->userId(), "u-7");
        EXPECT_EQ(controller->geoTrackData()->ipAddress(), "10.0.0.7");
    }
}

// The sign-in service answers the status before it has learnt the signed-in provider: a free video
// under a parental-control provider waits for the provider and is authorized.
TEST_F(CRVNVideoPlayerStartTest, AFreeVideoWaitsForTheServiceToLearnTheSignedInProvider)
{
    auto& auth = CRVNAuth::sharedAuth();
    sdk::ProviderAuthenticationStandInAnswers answers;
    answers.authenticated = true;
    answers.selectedProvider = sdk::ProviderRecord { "Brightwave_SSO", "Brightwave" };
    // Set before the controller asks anything, so that the service finds a signed-in viewer and
    // the Brightwave_SSO provider when the status and provider requests reach it.
    sdk::ProviderAuthenticationClient::setStandInAnswers(answers);
    auth.setDistributorsModel(authtest::providerList()); // the service knows no provider yet

    auto controller = make();
    controller->realSignInService = true;
    controller->authenticateAndPlayVideoAsset(episode("0"), "fw-1", 1200);
    // The real service is asked here instead of scripted fields, so its answers get a second of
    // the manual loop to arrive.
    loop.runFor(1.0);
    // "provider" has to stand before "authorize": had the controller decided without waiting, the
    // provider would have been unknown and the log would end in "hand-over token=none".
    EXPECT_EQ(controller->log,
        (std::vector<std::string> { "geolocation", "status", "provider", "authorize QM-START-1", "hand-over token=token-1" }));
}

// A locked video whose sign-in has no provider to offer (an empty list, or the provider service
// unreachable, when the flow never reports and the service turns "not signed in" with the failure's
// code) shows the connection message and leaves the player to the viewer; later reports of that flow
// change nothing.
TEST_F(CRVNVideoPlayerStartTest, ALockedVideoWithoutProvidersToOfferTellsTheViewer)
{
    const std::string message = CRVNErrorHandling::shared().getErrorMessageForError(CRVNErrorMessageTypeCannotGet).value_or("?");
    for (bool unreachable : { false, true }) {
        SCOPED_TRACE(unreachable ? "unreachable" : "empty list");
        screen->log.clear();
        auto controller = make();
        controller->keepsSignInFlow = true;
        // The empty list is spelled out with array() because empty braces would not make a JSON
        // array. In the unreachable case the flow stays empty, so the callback is kept but not
        // called.
        if (!unreachable)
            controller->flow = { { Status::DisplayProvidersNeeded, nlohmann::json { { "providers", nlohmann::json::array() } } } };
        controller->authenticateAndPlayVideoAsset(episode("1"), "", 1200);
        if (unreachable) {
            // A plain "not signed in" (a status check's answer arriving after the flow began)
            // leaves the flow to report; the service that could not be asked ends it.
            controller->auth()->authenticationStatus(0, std::nullopt);
            // The status without a failure code must leave the message empty; the next call, the
            // same status with a code, is the one that ends the sign-in.
            EXPECT_EQ(controller->shownMessage, "");
            controller->auth()->authenticationStatus(0, "-1004");
        }
        EXPECT_EQ(controller->shownMessage, message);
        ASSERT_TRUE(controller->shownError);
        EXPECT_EQ(controller->shownError->domain, CRVNVideoPlayerController::kSignInUnavailableErrorDomain);
        EXPECT_TRUE(controller->errorIsBeingDisplayed());
        EXPECT_TRUE(screen->log.empty()); // no picker, and the player stays until the viewer leaves
        EXPECT_FALSE(controller->resourceIsAuthorized());

        // Both a log-out notice and a failed report come after the sign-in has been given up. A
        // failed report in a running flow sends the viewer "back", so the empty screen log shows
        // that the late one is ignored.
        fnd::NotificationCenter::defaultCenter().postNotificationName(kAuthLoggedOut, controller->auth());
        ASSERT_TRUE(controller->signInFlow);
        controller->signInFlow(Status::AuthenticationFailed, std::nullopt);
        EXPECT_TRUE(screen->log.empty());
        // The callback holds the controller and the controller holds the callback. Clearing it
        // breaks the circle, or the controller would never be freed.
        controller->signInFlow = nullptr;
    }
}

TEST_F(CRVNVideoPlayerStartTest, TheLiveStartBuildsTheChannelItemAndSignsInWithoutDetail)
{
    auto controller = make(CRVNVideoPlayerTypeLive);
    controller->channel = nlohmann::json { { "assetId", "live-9" }, { "assetUrl", "https://127.0.0.1/live.m3u8" },
        { "assetRating", "TV-14" }, { "accessLevel", "1" } };
    // Starting from no detail makes the "-" in the log meaningful: a live start names its source
    // but sets no show.
    CRVNAuth::sharedAuth().setAuthenticationTriggerShowDetail(std::nullopt);
    controller->authenticateAndPlayLive();
    EXPECT_EQ(controller->log, (std::vector<std::string> { "channel", "geolocation", "status", "sign-in source=live detail=-" }));
    const auto& item = controller->resource();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->item_id(), "live-9");
    // The channel reply has just an id, a URL, a rating and an access level. Title, type and urn
    // are filled in by the controller, and the duration checked below is 0 although the reply does
    // not mention one.
    EXPECT_EQ(item->title(), "LiveTV");
    EXPECT_EQ(item->type(), "lv");
    EXPECT_EQ(item->urn(), "v-chip");
    EXPECT_EQ(item->rating(), "TV-14");
    EXPECT_EQ(controller->videoTrackData()->videoTrackContext(), 1);
    EXPECT_EQ(controller->videoDuration(), 0);
}

TEST_F(CRVNVideoPlayerStartTest, TheSignInFlowReportsLeadToPickerPageAuthorizationOrLeaving)
{
    auto controller = make();
    // The nested braces make an array of two objects, hence "providers 2". Identified adds nothing
    // to the screen log. Authenticated then leads to the authorization request, which the default
    // token grants.
    controller->flow = { { Status::DisplayProvidersNeeded, nlohmann::json { { "providers", { { { "id", "a" } }, { { "id", "b" } } } } } },
        { Status::NavigateToURLNeeded, nlohmann::json { { "url", "http://127.0.0.1/login" } } }, { Status::Identified, std::nullopt },
        { Status::Authenticated, std::nullopt } };
    controller->authenticateAndPlayVideoAsset(episode("1"), "", 1200);
    EXPECT_EQ(screen->log, (std::vector<std::string> { "providers 2", "url http://127.0.0.1/login" }));
    EXPECT_EQ(controller->log.back(), "hand-over token=token-1");
    EXPECT_TRUE(controller->videoTrackData()->userIsAuthenticated());

    // A failed sign-in leaves the player, also when no picker was shown.
    screen->log.clear();
    // A new controller on the same screen, whose only report is the failure. With the log cleared,
    // "back" can come from this controller alone.
    auto failed = make();
    failed->flow = { { Status::AuthenticationFailed, std::nullopt } };
    failed->authenticateAndPlayVideoAsset(episode("1"), "", 1200);
    EXPECT_EQ(screen->log, std::vector<std::string> { "back" });
    EXPECT_FALSE(failed->resourceIsAuthorized());
}

TEST_F(CRVNVideoPlayerStartTest, AProviderRefusalShowsItsDescriptionReportsAndStops)
{
    for (const std::string code : { "E42", "" }) {
        SCOPED_TRACE(code);
        screen->log.clear();
        // Moves the starting point past the events of the previous round, so that each refusal is
        // checked against its own two events.
        firstEvent = QMTelemetryTracker::sharedManager().appEventsQueue().size();
        auto controller = make();
        controller->status = Status::Authenticated;
        controller->authorization = Refusal { code, "Not in your package" };
        controller->authenticateAndPlayVideoAsset(episode("1"), "", 1200);
        EXPECT_EQ(controller->shownMessage, "Not in your package");
        ASSERT_TRUE(controller->shownError);
        // The provider's code is appended to the prefix as it is, so "E42" gives
        // "UnauthorizedResource: E42". The numeric code is 1 in both rounds, which leaves the
        // domain as the place to read the provider's code.
        EXPECT_EQ(controller->shownError->domain, "UnauthorizedResource: " + code);
        EXPECT_EQ(controller->shownError->code, 1);
        EXPECT_TRUE(controller->errorIsBeingDisplayed());
        EXPECT_FALSE(controller->resourceIsAuthorized());
        EXPECT_EQ(screen->log, std::vector<std::string> { "authorizationError" });
        // A refusal sends two events, and their order is part of the check: the first has the
        // description under error_message, the second has it under message together with the error
        // code text.
        const auto events = telemetry();
        ASSERT_EQ(events.size(), 2u);
        EXPECT_NE(events[0].find("\"error_message\":\"Not in your package\""), std::string::npos) << events[0];
        EXPECT_NE(events[1].find("000-1201-403"), std::string::npos) << events[1];
        EXPECT_NE(events[1].find("\"message\":\"Not in your package\""), std::string::npos) << events[1];
    }
}

TEST_F(CRVNVideoPlayerStartTest, AnAuthorizedResourceReportsItsVideoId)
{
    auto controller = make();
    controller->status = Status::Authenticated;
    controller->authenticateAndPlayVideoAsset(episode("1"), "", 1200);
    EXPECT_EQ(controller->authorizationToken(), "token-1");
    // value() with a default returns an empty string for a missing key, so a lost field fails the
    // comparison instead of throwing.
    EXPECT_EQ(controller->geoInfo().value("geozipcode", ""), "12207");
    const auto events = telemetry();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].find("\"video_id\":\"QM-START-1\""), std::string::npos) << events[0];
}

// The error's domain decides what the viewer gets. A refusal from the geolocation service shows
// its own message at once, without an alert, while a connection failure offers Retry and Cancel
// first. In neither case does the start go on to the status request.
TEST_F(CRVNVideoPlayerStartTest, GeolocationFailuresShowTheRefusalOrOfferTheConnectionAlert)
{
    auto outside = make();
    outside->geo = fnd::Error(CRVNWatchService::kGeoLocationErrorDomain, 403, { { "message", "Not available in your area" } });
    outside->authenticateAndPlayVideoAsset(episode("1"), "", 1200);
    EXPECT_EQ(outside->shownMessage, "Not available in your area");
    EXPECT_FALSE(ui::AlertView::visibleAlertView());
    EXPECT_EQ(outside->log, std::vector<std::string> { "geolocation" });

    auto offline = make();
    offline->geo = fnd::Error("NSURLErrorDomain", -1009);
    offline->authenticateAndPlayVideoAsset(episode("1"), "", 1200);
    // No message is shown while the alert is open. It comes only after Cancel, with the general
    // connection text and the original error, code -1009.
    EXPECT_TRUE(offline->shownMessage.empty());
    tapAlert("Retry"); // Retry: the same check again, which fails again
    EXPECT_EQ(offline->log, (std::vector<std::string> { "geolocation", "geolocation" }));
    tapAlert("Cancel");
    EXPECT_EQ(offline->shownMessage, CRVNErrorHandling::shared().getErrorMessageForError(CRVNErrorMessageTypeCannotGet));
    ASSERT_TRUE(offline->shownError);
    EXPECT_EQ(offline->shownError->code, -1009);

    auto live = make(CRVNVideoPlayerTypeLive);
    // No channel is set, so the request fails and raises the alert. Retry asks for the channel
    // again, that fails too, and a second alert is left open for the step below.
    live->authenticateAndPlayLive();
    tapAlert("Retry");
    EXPECT_EQ(live->log, (std::vector<std::string> { "channel", "channel" }));
    // A gone controller's alert actions do nothing.
    live.reset();
    tapAlert("Retry");
    EXPECT_FALSE(ui::AlertView::visibleAlertView());
}

TEST_F(CRVNVideoPlayerStartTest, TheResumePositionComesFromTheScreenOrTheStore)
{
    struct Case {
        double stored; // the store's record for the video; 0: none
        long screenResume;
        double expectedStart;
    };
    auto& store = CRVNVideoOnDemandResumeDataManager::sharedManager();
    // With a duration of 1200, the screen's position counts when it lies above 0 and below 1200:
    // 300 is used, while 1200, 5000 and -5 are not. Otherwise the stored position decides, so 500
    // with 1200 starts at 500, and 0 with 1200 starts at 0.
    const std::vector<Case> cases {
        { 0, 0, 0 }, { 0, 300, 300 }, { 0, 1200, 0 }, { 0, 5000, 0 }, { 0, -5, 0 },
        // A stored position is used unless the screen gives a valid one.
        { 500, 0, 500 }, { 500, 300, 300 }, { 500, 1200, 500 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored) + " / " + std::to_string(c.screenResume));
        // The store is shared, so a record from the previous case has to go first. A case with
        // stored 0 then really begins without one.
        store.removeVideoResumeforVideoId("QM-START-1");
        if (c.stored > 0)
            store.updateVideoOnDemandResumeData(std::make_shared<CRVNVideoOnDemandResumeData>("QM-START-1", c.stored, 1200));
        auto controller = make(CRVNVideoPlayerTypeVideoOnDemand, c.screenResume);
        controller->authenticateAndPlayVideoAsset(episode("0"), "", 1200);
        const auto& record = *controller->videoTrackData();
        const bool resumed = c.expectedStart > 0;
        EXPECT_EQ(record.videoTrackStartType(), resumed ? 1 : 0);
        EXPECT_EQ(record.beginPosition(), c.expectedStart);
        EXPECT_EQ(controller->lastPlayheadTime(), c.expectedStart);
        // A resumed start is muted and has its picture hidden at this point; a start from the
        // beginning has neither.
        EXPECT_EQ(controller->videoView()->videoPlayer()->muted(), resumed);
        EXPECT_EQ(controller->videoView()->videoPlayer()->playerLayerView()->isHidden(), resumed);
        ASSERT_TRUE(controller->resumeData());
        EXPECT_FALSE(controller->resumeData()->finishedWatching());
        EXPECT_EQ(record.title(), "Pilot");
        EXPECT_EQ(record.showTitle(), "Harbour Lights");
        EXPECT_EQ(record.videoTrackContext(), 0);
        EXPECT_FALSE(record.isMovie());
        // The screen's position lives in memory only.
        const auto kept = store.resumeDataForVideoOnDemandResumeDataWithVideoId("QM-START-1");
        // For stored 0 and screen 300 the playback starts at 300 while the store still reads 0;
        // for 500 and 300 it still reads 500.
        EXPECT_EQ(kept->resumeTime().value_or(0), c.stored);
    }
    store.removeVideoResumeforVideoId("QM-START-1");
}

// Follows the controller's lifetime through a weak pointer: first the pending geolocation reply
// keeps it alive, then the status reply, and last the hand-over. Each callback is dropped after
// use, so that the next check shows who holds the controller now.
TEST_F(CRVNVideoPlayerStartTest, APendingGeolocationCheckKeepsTheControllerUntilTheStatusAnswers)
{
    auto held = std::make_shared<HeldReplies>();
    std::weak_ptr<StartController> weak;
    {
        // The inner scope ends the test's own strong reference. From here on, just the replies in
        // held and the controller's own work can keep it alive.
        auto controller = make();
        controller->held = held;
        controller->authenticateAndPlayVideoAsset(episode("0"), "", 1200);
        weak = controller;
    }
    // The screen let go of the controller while the check was in flight.
    ASSERT_TRUE(held->geolocation);
    // exchange() takes the reply out and leaves the slot empty, so the local variable is the one
    // copy left. Running it makes the controller ask for the status, whose callback lands in
    // held->status.
    auto geolocation = std::exchange(held->geolocation, nullptr);
    geolocation(nlohmann::json { { "geozipcode", "12207" }, { "geouserid", "u-7" } });
    // Without this, the used callback would still hold the controller, and the check after it
    // would pass even if the status request did not.
    geolocation = nullptr;
    ASSERT_FALSE(weak.expired());
    ASSERT_TRUE(held->status);
    EXPECT_EQ(weak.lock()->geoTrackData()->zipcode(), "12207");

    auto status = std::exchange(held->status, nullptr);
    status(Status::NotLoggedIn);
    {
        auto controller = weak.lock();
        ASSERT_TRUE(controller);
        EXPECT_EQ(controller->log, (std::vector<std::string> { "geolocation", "status", "hand-over token=none" }));
        EXPECT_EQ(controller->geoInfo().value("geouserid", ""), "u-7");
        controller->held = nullptr;
    }
    status = nullptr;
    // The hand-over's one-shot network status holds it until that status has come.
    ASSERT_FALSE(weak.expired());
    // The controller must be freed in the end, not just kept long enough: the loop runs until the
    // weak pointer expires, and the test fails if it never does.
    ASSERT_TRUE(loop.runUntil([&] { return weak.expired(); }));
}

} // namespace
