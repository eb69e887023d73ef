/*
 * Exercises the sign-in service against a test double of the provider client and checks what
 * others see of it: status, posted notification names, callback order, recorded SDK calls and
 * tracking records. A typical case chooses the double's replies with answer(), makes a request on
 * auth and then runs loop, since work queued on the main queue happens only there. Checks placed
 * before runUntilIdle() therefore pin down what is synchronous. The recorder, user defaults and
 * notification centre are shared by the whole process, so several tests clear or preset them just
 * before the step they measure.
 */
#include "AuthTestSupport.h"

#include "platform/foundation/UserDefaults.h"
#include "signin/CRVNDistributorsThumbnails.h"
#include "tracking/CRVNTrackableEventDispatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

using namespace authtest;
using nlohmann::json;

namespace {

using Status = CRVNAuthStatus;

// The tracking bus's sign-in records: "<type> <provider or -> <context> <didSignOut or ->".
class SignInBusRecords {
public:
    // Observation starts at construction, so the object has to exist before the action whose
    // records are wanted.
    SignInBusRecords()
    {
        // The callback captures this and appends to lines, so the object must not be moved or
        // copied while observing. m_token is declared after lines and is therefore destroyed
        // first.
        m_token = fnd::NotificationCenter::defaultCenter().addObserverForName(kMVPD_TRACKABLE_EVENT_NOTIFICATION,
            [this](const fnd::Notification& note) {
                // The cast gives null when the payload is of another type. Such an event still
                // leaves a line holding just its type, so it shows up in an exact comparison
                // instead of vanishing.
                auto record = std::dynamic_pointer_cast<const CRVNMVPDTrackData>(CRVNTrackableEventDispatcher::trackDataFromUserInfo(note.userInfo));
                // A notification without an event type is written as -1.
                std::string line = std::to_string(note.userInfo.value(std::string(kEVENT_TYPE_KEY), -1));
                if (record) {
                    line += " " + record->adobeMVPDID().value_or("-") + " " + std::to_string(record->mvpdContext()) + " "
                        + (record->didSignOut() ? std::to_string(*record->didSignOut()) : std::string("-"));
                }
                // Example: "0 Riverline 1 -" is event type 0 for provider Riverline in context 1,
                // with no sign-out flag; a final 0 or 1 means the flag was present.
                lines.push_back(line);
            });
    }
    std::vector<std::string> lines;

private:
    fnd::NotificationToken m_token;
};

// The product-analytics events sent, by name, with their properties.
std::vector<std::pair<std::string, json>> productAnalyticsEvents()
{
    std::vector<std::pair<std::string, json>> events;
    for (const auto& call : sdk::SdkCallRecorder::shared().callsTo("productAnalytics")) {
        // Other calls to the same service, such as the property update made when signing out, are
        // not events and are skipped.
        if (call.call == "logEvent")
            events.emplace_back(call.arguments.value("eventType", ""), call.arguments.value("properties", json()));
    }
    return events;
}

std::vector<std::string> webAnalyticsActions()
{
    // Unlike the helper above, this takes the name from each call to the service whatever the call
    // is, so a call without a name would appear as an empty entry.
    std::vector<std::string> names;
    for (const auto& call : sdk::SdkCallRecorder::shared().callsTo("webAnalytics"))
        names.push_back(call.arguments.value("name", ""));
    return names;
}

sdk::ProviderAuthenticationStandInAnswers pickerAnswers()
{
    // The providers are listed with Riverline first, the reverse of the tier order in which the
    // sign-in offers their ids. This lets a test tell the service's reply from the app's own
    // ordering. Callers that want the sign-in to succeed set authenticated on the returned copy.
    sdk::ProviderAuthenticationStandInAnswers answers;
    answers.providers = { { "Riverline", "Riverline Cable" }, { "Brightwave_SSO", "Brightwave" } };
    answers.signInPageURL = "https://tvprovider.example/login?provider=Riverline";
    return answers;
}

} // namespace

TEST_F(AuthTest, SettingTheStatusPostsItsNotificationFromTheServiceAfterTheServicesOwnReaction)
{
    // Holds the status read at the moment of delivery, not the one that was set, so index n here
    // belongs to the nth notification in posted.
    std::vector<Status> statusWhenPosted;
    auto token = fnd::NotificationCenter::defaultCenter().addObserverForName("", auth.get(),
        [&](const fnd::Notification&) { statusWhenPosted.push_back(auth->userAuthStatus()); });
    // Nine values give nine notifications, but not one each: 6 posts nothing, while 2 posts two,
    // because the failure it triggers is announced first.
    for (int64_t status = 0; status <= 8; ++status)
        auth->setUserAuthStatus(static_cast<Status>(status));
    // A picker that no sign-in waits for fails at once, inside the change: the failure is announced
    // before the picker. Signing out (6) is silent.
    EXPECT_EQ(posted, (std::vector<std::string> { "kAuthInitialState", "kAuthIsIdentified", "kAuthAuthenticationFailed",
                          "kAuthDisplayProvidersNeeded", "kAuthNavigateToURLNeeded", "kAuthIsAuthenticatedNotification",
                          "kAuthAuthenticationFailed", "kAuthLoggedOut", "kAuthNotLoggedIn" }));
    // Index 3 is the picker notification. Its observers already read AuthenticationFailed, because
    // the nested failure replaced status 2 before the outer change got round to posting.
    EXPECT_EQ(statusWhenPosted[3], Status::AuthenticationFailed);
    EXPECT_EQ(statusWhenPosted[5], Status::Authenticated);
    // Nine statuses less the silent 6 leave eight names in the table.
    EXPECT_EQ(auth->authNotifications().size(), 8u);
    EXPECT_FALSE(auth->authNotifications().contains(6));
    EXPECT_EQ(auth->authNotifications().at(7), "kAuthLoggedOut");
}

TEST(CRVNAuthTest, OnlyAuthenticatedCountsAsSignedIn)
{
    // This is the shared instance, not the fixture's own. It keeps what a test leaves in it, here
    // status 8 after the loop, so tests using it should set the state they rely on.
    auto& auth = CRVNAuth::sharedAuth();
    for (int64_t status = 0; status <= 8; ++status) {
        auth.setUserAuthStatus(static_cast<Status>(status));
        EXPECT_EQ(auth.isSignedIn(), status == 4) << status;
    }
}

TEST(CRVNAuthTest, SelectedProviderItemIsKeptAsACopy)
{
    auto item = std::make_shared<CRVNDistributorsDistributorItem>();
    item->set_id("examplecable");
    auto& auth = CRVNAuth::sharedAuth();
    // The setter must copy: the caller still holds item and renames it on the next line, and the
    // stored provider has to keep "examplecable".
    auth.setCableProviderDistributor(item);
    item->set_id("changed");
    ASSERT_TRUE(auth.cableProviderDistributor());
    EXPECT_EQ(auth.cableProviderDistributor()->_id(), "examplecable");
    // Null is a valid argument and clears the stored provider.
    auth.setCableProviderDistributor(nullptr);
    EXPECT_FALSE(auth.cableProviderDistributor());
}

TEST(CRVNAuthTest, ContextsOutsideZeroToTwoAreReportedAsThree)
{
    // Both edges of the accepted range are covered: 2 passes through, while 4, 99 and -1 all
    // become 3. The value 3 gives the same result whether it is passed through or replaced.
    const std::pair<int64_t, int64_t> cases[] = { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 3 }, { 4, 3 }, { 99, 3 }, { -1, 3 } };
    for (auto [context, reported] : cases)
        EXPECT_EQ(CRVNAuth::mvpdContextForAuthContext(context), reported) << context;
}

// Every query re-announces the sign-in state through the requestor set-up and the check.
TEST_F(AuthTest, StatusQueriesAreAnsweredByTheProviderServicesCheck)
{
    // One row describes the simulated replies, how many queries are made before the loop runs, and
    // the notifications and callback result expected afterwards.
    struct Case {
        const char* name;
        bool authenticated;
        bool requestorSucceeds;
        int queries;
        std::vector<std::string> posted;
        std::optional<Status> answered; // every callback, once; none: still waiting
    };
    // With two queries the notifications interleave by stage, not by query: both initial states,
    // then both identifications, then the results. This follows from making the queries back to
    // back before any queued work runs.
    const Case cases[] = {
        { "signed in", true, true, 1, { "kAuthInitialState", "kAuthIsIdentified", "kAuthIsAuthenticatedNotification" }, Status::Authenticated },
        { "not signed in", false, true, 1, { "kAuthInitialState", "kAuthIsIdentified", "kAuthLoggedOut" }, Status::LoggedOut },
        // The second check's answer finds the status at 4 already and announces nothing.
        { "two queries, signed in", true, true, 2,
            { "kAuthInitialState", "kAuthInitialState", "kAuthIsIdentified", "kAuthIsIdentified", "kAuthIsAuthenticatedNotification" },
            Status::Authenticated },
        { "two queries, not signed in", false, true, 2,
            { "kAuthInitialState", "kAuthInitialState", "kAuthIsIdentified", "kAuthIsIdentified", "kAuthLoggedOut", "kAuthLoggedOut" },
            Status::LoggedOut },
        { "requestor refused", false, false, 1, { "kAuthInitialState", "kAuthInitialState" }, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // GoogleTest calls SetUp once per test, so it is called again here to start each row
        // afresh; otherwise notifications and status would carry over from the row before.
        SetUp();
        auto answers = signedIn(c.authenticated);
        answers.requestorSucceeds = c.requestorSucceeds;
        answer(answers);
        // One list per query, so a callback that is skipped and one that runs twice both show,
        // even when the total number of calls happens to be right.
        std::vector<std::vector<Status>> answered(c.queries);
        for (int i = 0; i < c.queries; ++i)
            auth->getAuthenticationStatus([&answered, i](Status status) { answered[i].push_back(status); });
        // The query itself moves the status back to Initial before anything is asked of the
        // provider service, so code reading the status between a query and its answer sees
        // Initial, even for a signed-in viewer.
        EXPECT_EQ(auth->userAuthStatus(), Status::Initial);
        EXPECT_TRUE(clientCalls().empty()) << "the requestor set-up runs on the main queue";
        loop.runUntilIdle();
        EXPECT_EQ(posted, c.posted);
        // Each callback runs once even where kAuthLoggedOut is posted twice. In the refused row
        // the expected list is empty: the refusal resets the status but leaves the callback
        // waiting.
        for (const auto& calls : answered)
            EXPECT_EQ(calls, c.answered ? std::vector<Status> { *c.answered } : std::vector<Status> {});
        // The requestor has to be set before the check, so it must be the first call to reach the
        // client.
        EXPECT_EQ(clientCalls().front(), "setRequestor");
        // The requestor carries the configured id; the bundled settings name no keystore, so no signature.
        const auto setUp = callsTo(sdk::ProviderAuthenticationClient::kService).front().arguments;
        EXPECT_EQ(setUp.at("signedRequestorIdGiven"), false);
        EXPECT_EQ(setUp.at("requestorId"), "Corvane");
    }
}

TEST_F(AuthTest, ASignInWhileSignedInIsAnsweredAtOnceAndAnnouncesNothing)
{
    answer(signedIn(true));
    // The query is made just to bring the service to Authenticated, so it passes an empty
    // callback.
    auth->getAuthenticationStatus({});
    loop.runUntilIdle();
    // What the preparation posted and recorded is dropped, so the empty checks at the end speak
    // for the sign-in request alone.
    posted.clear();
    sdk::SdkCallRecorder::shared().clear();
    std::vector<Status> answered;
    auth->authenticateUsingBlock([&](Status status, const std::optional<json>& info) {
        answered.push_back(status);
        EXPECT_FALSE(info);
    });
    // Checked before the loop runs: the answer arrives inside authenticateUsingBlock itself, so
    // callers must be ready for their callback before the call returns.
    EXPECT_EQ(answered, (std::vector<Status> { Status::Authenticated }));
    loop.runUntilIdle();
    // Running the loop afterwards shows that no second answer was queued.
    EXPECT_EQ(answered.size(), 1u);
    EXPECT_TRUE(posted.empty());
    EXPECT_TRUE(clientCalls().empty());
}

TEST_F(AuthTest, ASignInRunsThroughThePickerAndTheProvidersPageToTheSignedInStatus)
{
    SignInBusRecords bus;
    // The list has to be in place before the request, because the ids handed to
    // startAuthentication come from it.
    auth->setDistributorsModel(providerList());
    // The attempt source becomes the "Trigger Type" of the prompt event, and the context below
    // becomes the 1 in the bus records, so both are set before the attempt starts.
    auth->setAuthenticationAttemptSource(std::string("settings"));
    auth->setCurrentAuthContext(CRVNAuthContext::LivePlayer);
    answer(pickerAnswers());
    std::vector<std::pair<Status, std::optional<json>>> steps;
    auth->authenticateUsingBlock([&](Status status, const std::optional<json>& info) { steps.emplace_back(status, info); });
    loop.runUntilIdle();

    // The sign-in offers the provider list's ids, top tier first; the picker is asked for.
    const auto start = callsTo(sdk::ProviderAuthenticationClient::kService).at(0);
    EXPECT_EQ(start.call, "startAuthentication");
    // Brightwave_SSO precedes Riverline here, while the picker information checked below keeps the
    // service's own order, Riverline first.
    EXPECT_EQ(start.arguments.at("providerIds"), json({ "Brightwave_SSO", "Riverline" }));
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].first, Status::DisplayProvidersNeeded);
    // The information passed with this step is an object whose "providers" array pairs each
    // identifier with a display name, which is what a picker needs to draw its rows.
    EXPECT_EQ(steps[0].second, json({ { "providers",
                                   { { { "identifier", "Riverline" }, { "displayName", "Riverline Cable" } },
                                       { { "identifier", "Brightwave_SSO" }, { "displayName", "Brightwave" } } } } }));
    EXPECT_EQ(auth->authenticationPromptCount(), 1);
    EXPECT_EQ(productAnalyticsEvents(), (std::vector<std::pair<std::string, json>> {
                                            { "Authentication - Prompt Shown", { { "Trigger Type", "settings" }, { "Shown Frequency", 1 } } } }));
    EXPECT_EQ(webAnalyticsActions(), (std::vector<std::string> { "crv:MVPD Picker Shown" }));
    // Event type 1 marks the picker being shown: no provider is chosen yet and nobody signed out,
    // so both places hold a dash.
    EXPECT_EQ(bus.lines, (std::vector<std::string> { "1 - 1 -" }));

    // The viewer chooses a provider: the service asks for its page.
    auth->setCableProviderPosition(0);
    // Setting the id is what carries the attempt on: it sends setSelectedProvider, and the reply
    // with the page's address arrives once the loop runs. The position is set before it because
    // the click tracking reports it.
    auth->setCableProviderId(std::string("Riverline"));
    loop.runUntilIdle();
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[1].first, Status::NavigateToURLNeeded);
    EXPECT_EQ(steps[1].second, json({ { "url", "https://tvprovider.example/login?provider=Riverline" } }));
    // The address is also kept on the service, so it can be read after the callback has returned.
    EXPECT_EQ(auth->lastUrlNavigatedTo(), "https://tvprovider.example/login?provider=Riverline");

    // The page reached the redirect: the token is asked for, and its answer signs the viewer in.
    auto signedInAnswers = pickerAnswers();
    // The replies must be swapped before setIsAuthenticated(), since the token request it makes is
    // answered from them.
    signedInAnswers.authenticated = true;
    answer(signedInAnswers);
    auth->setIsAuthenticated();
    loop.runUntilIdle();
    ASSERT_EQ(steps.size(), 3u);
    // The final step carries no information, so a callback has to look at the status before
    // reading the second argument.
    EXPECT_EQ(steps[2], (std::pair<Status, std::optional<json>>(Status::Authenticated, std::nullopt)));
    // No kAuthInitialState appears: unlike a status query, a sign-in request does not announce a
    // reset of the status first.
    EXPECT_EQ(posted, (std::vector<std::string> { "kAuthDisplayProvidersNeeded", "kAuthNavigateToURLNeeded", "kAuthIsAuthenticatedNotification" }));
    // The signed-in answer asks for the four metadata, and for the user id once more.
    EXPECT_EQ(clientCalls(), (std::vector<std::string> { "startAuthentication", "setSelectedProvider", "getAuthenticationToken", "getMetadata",
                                 "getMetadata", "getMetadata", "getMetadata", "getMetadata" }));
    // The first metadata answer reports the sign-in, and the user id updates the session.
    EXPECT_EQ(telemetryTypes(), (std::vector<std::string> { "login_attempt", "login_success", "authN_success", "updated" }));
    // The three records follow the attempt: picker shown without a provider, provider chosen (type
    // 0), then the outcome (type 2) with the sign-out flag present and false.
    EXPECT_EQ(bus.lines, (std::vector<std::string> { "1 - 1 -", "0 Riverline 1 -", "2 Riverline 1 0" }));
    EXPECT_EQ(webAnalyticsActions(), (std::vector<std::string> { "crv:MVPD Picker Shown", "crv:mvpdpicker", "crv:authentication success" }));
    // The prompt's trigger belongs to this sign-in only.
    EXPECT_FALSE(auth->authenticationAttemptSource());
    // The id comes from the viewer's choice, and the readable name belongs to the same provider.
    EXPECT_EQ(auth->mvpdId(), "Riverline");
    EXPECT_EQ(auth->mvpd(), "Riverline Cable");
}

TEST_F(AuthTest, APickerThatNoSignInWaitsForFailsTheAttemptAndAnswersTheStatusQueue)
{
    // With a silent service the query below stays queued, so whatever answers it must come from
    // the direct call to providerDialog().
    answer(silent());
    std::vector<Status> answered;
    auth->getAuthenticationStatus([&](Status status) { answered.push_back(status); });
    loop.runUntilIdle();
    // Drops what the query announced, so that the comparison below starts at the picker.
    posted.clear();
    // Stands for the service offering its providers while a status query waits but no sign-in
    // does.
    auth->providerDialog({ { "Riverline", "Riverline Cable" } });
    EXPECT_EQ(auth->userAuthStatus(), Status::AuthenticationFailed);
    // The waiting query hears the failure, and just once; the intermediate picker status is not
    // passed to it.
    EXPECT_EQ(answered, (std::vector<Status> { Status::AuthenticationFailed }));
    EXPECT_EQ(posted, (std::vector<std::string> { "kAuthAuthenticationFailed", "kAuthDisplayProvidersNeeded" }));
    // Nobody was shown a picker.
    EXPECT_EQ(auth->authenticationPromptCount(), 0);
    EXPECT_TRUE(productAnalyticsEvents().empty());
}

TEST_F(AuthTest, NotSignedInDuringAnAttemptAnswersTheStatusQueueAndLeavesTheSignInPending)
{
    answer(silent());
    // Two requests and one status query get separate lists, because sign-in callbacks and status
    // callbacks wait in different places and are released by different events.
    std::vector<Status> first, second, statuses;
    auth->authenticateUsingBlock([&](Status status, const std::optional<json>&) { first.push_back(status); });
    auth->getAuthenticationStatus([&](Status status) { statuses.push_back(status); });
    // An answer of 0 means not signed in and releases the status query as LoggedOut. The sign-in
    // callback is left uncalled, since the viewer may simply not have chosen a provider yet.
    auth->authenticationStatus(0, std::nullopt);
    EXPECT_EQ(statuses, (std::vector<Status> { Status::LoggedOut }));
    EXPECT_TRUE(first.empty());

    // The next request replaces the one the ended attempt left.
    auth->authenticateUsingBlock([&](Status status, const std::optional<json>&) { second.push_back(status); });
    // An answer of 1 means signed in. It reaches the replacing request and not the one it
    // replaced, whose callback is dropped without a call.
    auth->authenticationStatus(1, std::nullopt);
    EXPECT_EQ(second, (std::vector<Status> { Status::Authenticated }));
    EXPECT_TRUE(first.empty());
}

// Only the first request of an attempt is shown the picker and the page; one made meanwhile hears
// how the attempt ended.
TEST_F(AuthTest, ASignInRequestWhileAnotherIsPendingIsCalledOnceWithTheOutcome)
{
    // Both ways of ending are run, because they reach the callbacks by different routes: success
    // through a token request, failure straight from setAuthenticationFailed().
    for (auto outcome : { Status::Authenticated, Status::AuthenticationFailed }) {
        SCOPED_TRACE(static_cast<int>(outcome));
        SetUp();
        answer(pickerAnswers());
        std::vector<Status> first, second;
        auth->authenticateUsingBlock([&](Status status, const std::optional<json>&) { first.push_back(status); });
        // Made while the first request is still under way, so it joins that attempt instead of
        // starting its own. Contrast the test above, where a request after an ended attempt takes
        // the earlier one's place.
        auth->authenticateUsingBlock([&](Status status, const std::optional<json>&) { second.push_back(status); });
        loop.runUntilIdle();
        auth->setCableProviderId(std::string("Riverline"));
        loop.runUntilIdle();
        // By now the picker and the page have both been announced, and the second request has
        // heard of neither.
        EXPECT_TRUE(second.empty());
        if (outcome == Status::Authenticated) {
            auto answers = pickerAnswers();
            answers.authenticated = true;
            answer(answers);
            auth->setIsAuthenticated();
            loop.runUntilIdle();
        } else {
            // The failure is delivered inside this call, so no loop run is needed before the
            // checks.
            auth->setAuthenticationFailed();
        }
        EXPECT_EQ(second, (std::vector<Status> { outcome }));
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(first.front(), Status::DisplayProvidersNeeded);
        // The first request sees the intermediate steps and then the same outcome as the second.
        EXPECT_EQ(first.back(), outcome);
        // The attempt is over: nobody is called again.
        auth->setAuthenticationFailed();
        EXPECT_EQ(second.size(), 1u);
        // In the failure round the extra setAuthenticationFailed() call repeats the same status,
        // so a callback left in place would be counted twice here.
        EXPECT_EQ(std::count(first.begin(), first.end(), outcome), 1);
    }
}

TEST_F(AuthTest, ACallbackQueuedWhileItsQueueIsAnsweredWaitsForTheNextAnswer)
{
    answer(silent());
    std::vector<std::string> calls;
    // The callback queues another from inside itself. It must wait for a later answer; were it run
    // in the same pass, a caller that asks again from its own callback could go round for ever.
    auth->getAuthenticationStatus([&](Status status) {
        calls.push_back("status " + std::to_string(static_cast<int>(status)));
        auth->getAuthenticationStatus([&](Status again) { calls.push_back("queued " + std::to_string(static_cast<int>(again))); });
    });
    // The provider queue keeps the same rule, tested beside the status queue to show that the two
    // do not disturb each other.
    auth->getSelectedProviderUsingBlock([&](const std::optional<std::string>& id, const std::optional<std::string>&) {
        calls.push_back("provider " + id.value_or("-"));
        auth->getSelectedProviderUsingBlock(
            [&](const std::optional<std::string>& next, const std::optional<std::string>&) { calls.push_back("queued provider " + next.value_or("-")); });
    });
    auth->authenticationStatus(1, std::nullopt);
    auth->selectedProvider(sdk::ProviderRecord { "Riverline", std::nullopt });
    // Each queue has run its outer callback alone. The inner ones are queued but silent until the
    // next pair of answers.
    EXPECT_EQ(calls, (std::vector<std::string> { "status 4", "provider Riverline" }));
    auth->authenticationStatus(0, std::nullopt);
    auth->selectedProvider(std::nullopt);
    // The late callbacks receive the new answers, 7 and no provider, not the 4 and Riverline that
    // were current when they were queued.
    EXPECT_EQ(calls, (std::vector<std::string> { "status 4", "provider Riverline", "queued 7", "queued provider -" }));
}

TEST_F(AuthTest, AChosenProviderIsLookedUpToldToTheServiceAndReportedWhetherTheListKnowsItOrNot)
{
    struct Case {
        const char* id;
        std::optional<std::string> name;
        // The three provider keys afterwards: selector logo, name, main logo.
        std::vector<std::string> keys;
    };
    // The rows separate three outcomes: values written, empty strings written for a known provider
    // without logos, and nothing written for an unknown one.
    const Case cases[] = {
        { "Riverline", "Riverline Cable",
            { "https://images.example/river-selector.png", "Riverline Cable", "https://images.example/river-main.png" } },
        { "Brightwave_SSO", "Brightwave", { "", "Brightwave", "" } }, // no logos
        { "Elsewhere", std::nullopt, { "old selector", "old name", "old main" } }, // not in the list: keys unchanged
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        SetUp();
        SignInBusRecords bus;
        auto& defaults = fnd::UserDefaults::standardUserDefaults();
        // Old values are planted so that "left alone" and "overwritten with an empty string" give
        // different results.
        defaults.setObject("old selector", kHBADistributorThumbnailKey);
        defaults.setObject("old name", kHBADistributorNameKey);
        defaults.setObject("old main", kDistributorSimpleThumbnailKey);
        auth->setDistributorsModel(providerList());
        auth->setCableProviderPosition(3);
        std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> answered;
        // The service stays silent and the loop is not run before the checks, so the waiting
        // callback can be answered only by the choice itself.
        answer(silent());
        auth->getSelectedProviderUsingBlock([&](const auto& id, const auto& name) { answered.emplace_back(id, name); });

        auth->setCableProviderId(std::string(c.id));
        EXPECT_EQ(auth->cableProviderId(), c.id);
        // The provider item exists only when the list knows the id, while the id itself is kept in
        // either case.
        EXPECT_EQ(static_cast<bool>(auth->cableProviderDistributor()), c.name.has_value());
        // A key that is missing reads as "?", which keeps it apart from a key holding an empty
        // string.
        EXPECT_EQ((std::vector<std::string> { defaults.stringForKey(kHBADistributorThumbnailKey).value_or("?"),
                      defaults.stringForKey(kHBADistributorNameKey).value_or("?"),
                      defaults.stringForKey(kDistributorSimpleThumbnailKey).value_or("?") }),
            c.keys);
        // An unknown provider is still reported by id, with no name, so callbacks must cope with a
        // missing name.
        EXPECT_EQ(answered, (std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> { { c.id, c.name } }));
        EXPECT_EQ(auth->mvpdId(), c.id);
        EXPECT_EQ(auth->mvpd(), c.name);
        const auto calls = callsTo(sdk::ProviderAuthenticationClient::kService);
        // The query made before the choice comes first, so the choice is the second call.
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[1].call, "setSelectedProvider");
        EXPECT_EQ(calls[1].arguments.at("providerId"), c.id);
        // The analytics follow either way.
        EXPECT_EQ(bus.lines, (std::vector<std::string> { "0 " + std::string(c.id) + " 0 -" }));
        const auto clicked = callsTo("webAnalytics");
        ASSERT_EQ(clicked.size(), 1u);
        EXPECT_EQ(clicked[0].arguments.at("contextData").at("cta_text"), c.id);
        EXPECT_EQ(clicked[0].arguments.at("contextData").at("position_number"), 3);
        EXPECT_EQ(productAnalyticsEvents(), (std::vector<std::pair<std::string, json>> {
                                                { "Authentication - Authentication Attempt", { { "Attempt Number", 1 }, { "MVPD Name", c.id } } } }));
        // The count is 1 in each row because SetUp starts every row with a fresh service.
        EXPECT_EQ(auth->authenticationattempts(), 1);
    }
}

TEST_F(AuthTest, NoChosenProviderChangesNothingElse)
{
    // A real choice first, so that there is an id to clear and an attempt already counted.
    auth->setCableProviderId(std::string("Riverline"));
    sdk::SdkCallRecorder::shared().clear();
    // Clearing the id is purely local: no SDK is called and the attempt count stays at 1.
    auth->setCableProviderId(std::nullopt);
    EXPECT_FALSE(auth->cableProviderId());
    EXPECT_TRUE(sdk::SdkCallRecorder::shared().calls().empty());
    EXPECT_EQ(auth->authenticationattempts(), 1);
}

TEST_F(AuthTest, SigningOutReportsTellsTheServiceAndForgetsTheProviderInOrder)
{
    auth->setDistributorsModel(providerList());
    auth->setCableProviderId(std::string("Riverline"));
    auth->setMvpdUserId(std::string("viewer-9"));
    sdk::SdkCallRecorder::shared().clear();
    // Moves the start mark to the present end of the telemetry queue, so telemetryTypes() lists
    // just what the sign-out adds.
    firstTelemetryEvent = QMTelemetryTracker::sharedManager().appEventsQueue().size();
    posted.clear();

    // One line per step that leaves a trace, with the status and the telemetry sent until then.
    std::vector<std::string> steps;
    // Reads the status and telemetry at the moment of the call, which turns the order of side
    // effects into plain text that can be compared.
    auto describe = [&](const std::string& what) {
        std::string line = what + " | status " + std::to_string(static_cast<int>(auth->userAuthStatus())) + " | telemetry";
        for (const auto& type : telemetryTypes())
            line += " " + type;
        steps.push_back(line);
    };
    // The sink sees a call while the sign-out is still in progress, so the line shows what had
    // already happened by then. Other services are ignored to keep the list to the steps under
    // test.
    sdk::SdkCallRecorder::shared().setSink([&](const sdk::SdkCall& call) {
        if (call.service == sdk::ProviderAuthenticationClient::kService)
            describe("client " + call.call);
    });
    auto bus = fnd::NotificationCenter::defaultCenter().addObserverForName(kMVPD_TRACKABLE_EVENT_NOTIFICATION, [&](const fnd::Notification& note) {
        auto record = std::dynamic_pointer_cast<const CRVNMVPDTrackData>(CRVNTrackableEventDispatcher::trackDataFromUserInfo(note.userInfo));
        ASSERT_TRUE(record);
        // The provider is already forgotten when the sign-out record goes out, so the record
        // carries no id.
        EXPECT_FALSE(record->adobeMVPDID());
        describe("bus sign-out " + std::to_string(record->didSignOut().value_or(false)));
    });
    auth->setLogout();
    // The sink refers to locals of this test, while the shared recorder lives on; it has to be
    // removed before they go out of scope.
    sdk::SdkCallRecorder::shared().setSink({});

    // The order is fixed: the status becomes 6 and the logout telemetry is queued before the
    // client is told, and the session update follows before the bus record.
    EXPECT_EQ(steps, (std::vector<std::string> {
                         "client logOut | status 6 | telemetry logout",
                         "bus sign-out 1 | status 6 | telemetry logout updated",
                     }));
    EXPECT_TRUE(posted.empty()) << "signing out is announced by the sign-out page's end, not here";
    EXPECT_FALSE(auth->cableProviderDistributor());
    EXPECT_FALSE(auth->mvpd());
    EXPECT_FALSE(auth->mvpdId());
    EXPECT_FALSE(auth->mvpdUserId());
    EXPECT_TRUE(auth->isNewSession());
    // Product analytics forgets the sign-in last.
    const auto properties = callsTo("productAnalytics");
    ASSERT_FALSE(properties.empty());
    // Searches the whole text of the last call's arguments for the property name, so the check
    // does not depend on where in them the name stands.
    EXPECT_NE(properties.back().arguments.dump().find("Authenticated MVPD"), std::string::npos);
}

TEST(CRVNAuthInitialisationTest, TheServiceStartsFromThePersistedFlagsWithoutContactingTheProviderService)
{
    // Created before the service, so that work queued during its construction can be run below.
    fnd::testing::ManualRunLoop loop;
    for (bool wasAuthed : { false, true }) {
        SCOPED_TRACE(wasAuthed);
        auto& defaults = fnd::UserDefaults::standardUserDefaults();
        // The third flag is given the opposite value of the first two, so a mix-up between the SSO
        // and HBA keys fails in both rounds.
        defaults.setBool(wasAuthed, kUserWasAuthed);
        defaults.setBool(wasAuthed, kUserWasAuthedWithSSOKey);
        defaults.setBool(!wasAuthed, kUserWasAuthedWithHBAKey);
        sdk::SdkCallRecorder::shared().clear();
        auto auth = CRVNAuth::create(sdk::ProviderAuthenticationClient::createStandIn);
        loop.runUntilIdle();
        // The stored flag feeds isAuthenticated() but not the status, which stays Initial until a
        // check has been answered. The two can therefore disagree right after a start.
        EXPECT_EQ(auth->userAuthStatus(), Status::Initial);
        EXPECT_EQ(auth->isAuthenticated(), wasAuthed);
        // A sign-in that survived a restart is not reported as a new one.
        EXPECT_EQ(auth->amplitudeAuthenticationEventSent(), wasAuthed);
        EXPECT_EQ(auth->isAuthenticatedWithSSO(), wasAuthed);
        EXPECT_EQ(auth->isAuthenticatedWithHBA(), !wasAuthed);
        EXPECT_TRUE(auth->isNewSession());
        // Checked after the loop has run, so contact deferred to the main queue would be caught as
        // well.
        EXPECT_TRUE(sdk::SdkCallRecorder::shared().calls().empty());
    }
}
