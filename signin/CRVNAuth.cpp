/*
 * Drives the TV-provider sign-in as a loop through the notification center. Setting a status posts
 * its notification, and the service's own observer, running inside that post, asks the client for
 * the next step or calls the waiting callbacks. Final callbacks are moved out of their members
 * before they run, so that they can make new requests. A provider choice takes a second path: it
 * is looked up in the provider list, which must have been set by then, and passed on to the
 * client, the waiting callbacks and tracking. There is no locking, so all calls belong on the main
 * thread.
 */
#include "signin/CRVNAuth.h"
#include "signin/CRVNAuthTesting.h"

#include "config/CRVNConfiguration.h"
#include "config/CRVNDeploymentSettings.h"
#include "platform/foundation/Device.h"
#include "config/CRVNEnvironment.h"
#include "content/QMDataMediator.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "signin/CRVNDistributorsModel.h"
#include "signin/CRVNDistributorsThumbnails.h"
#include "tracking/CRVNAmplitudeTracker.h"
#include "tracking/CRVNAppNavigationTrackData.h"
#include "tracking/CRVNMVPDTrackData.h"
#include "tracking/CRVNTrackableEventDispatcher.h"
#include "tracking/QMAnalyticsTracker.h"
#include "tracking/QMOmnitureTracker.h"
#include "tracking/QMTMVPDAuthEvent.h"
#include "tracking/QMTSessionEvent.h"
#include "tracking/QMTelemetryTracker.h"

#include <utility>

namespace {

// initialise dereferences the name of each entry unchecked, so a status may stand here only if
// notificationNameForStatus names it. LoggingOut has no name and must stay out.
const CRVNAuthStatus kNotifiedStatuses[] = {
    CRVNAuthStatus::Initial,
    CRVNAuthStatus::Identified,
    CRVNAuthStatus::DisplayProvidersNeeded,
    CRVNAuthStatus::NavigateToURLNeeded,
    CRVNAuthStatus::Authenticated,
    CRVNAuthStatus::AuthenticationFailed,
    CRVNAuthStatus::LoggedOut,
    CRVNAuthStatus::NotLoggedIn,
};

int64_t number(CRVNAuthStatus status) { return static_cast<int64_t>(status); }

// A provider without a display name gets no "displayName" key, so readers must cope with its
// absence. No providers at all gives an empty array, not a missing key.
nlohmann::json providersInfo(const std::vector<sdk::ProviderRecord>& providers)
{
    nlohmann::json list = nlohmann::json::array();
    for (const auto& provider : providers) {
        nlohmann::json record = { { "identifier", provider.identifier } };
        if (provider.displayName)
            record["displayName"] = *provider.displayName;
        list.push_back(std::move(record));
    }
    return { { "providers", std::move(list) } };
}

// Gives empty text when the item has no thumbnails or none of this type, so the caller can store
// the result either way.
std::string thumbnailText(const CRVNDistributorsDistributorItem& item, CRVNDistributorThumbnailType type)
{
    const auto& thumbnails = item.thumbnails();
    auto url = thumbnails ? thumbnails->thumbnailURLWithType(type) : std::nullopt;
    return url ? url->absoluteString() : std::string();
}

// The deployment's TV-provider service when it names one, speaking for this device.
std::unique_ptr<sdk::ProviderAuthenticationClient> applicationClient(std::weak_ptr<sdk::ProviderAuthenticationDelegate> delegate)
{
    sdk::ProviderAuthenticationServiceSettings settings;
    settings.serviceURL = CRVNDeploymentSettings::sharedSettings().tvProviderServiceURL();
    if (!settings.serviceURL.empty())
        settings.deviceId = fnd::Device::currentDevice().identifierForVendor();
    return sdk::ProviderAuthenticationClient::create(std::move(delegate), std::move(settings));
}

} // namespace

namespace {

// The shared service, made on first use. A test reset retires it (kept alive: objects of earlier
// tests may still point at it) and the next use makes a fresh one.
std::shared_ptr<CRVNAuth>& sharedAuthSlot()
{
    static auto* slot = new std::shared_ptr<CRVNAuth>(); // lives for the process, never destroyed
    return *slot;
}

} // namespace

// The slot is filled only when create returns. Code reached from initialise, such as an observer
// of the initial status, must not call this: it would find the slot empty and start another
// service.
CRVNAuth& CRVNAuth::sharedAuth()
{
    auto& slot = sharedAuthSlot();
    if (!slot)
        slot = create();
    return *slot;
}

void resetSharedAuthForTesting()
{
    static auto* retired = new std::vector<std::shared_ptr<CRVNAuth>>();
    if (auto& slot = sharedAuthSlot())
        retired->push_back(std::exchange(slot, nullptr));
}

std::shared_ptr<CRVNAuth> CRVNAuth::create(const ClientFactory& factory)
{
    // The object must be owned by a shared_ptr before initialise runs; in the constructor
    // weak_from_this would still give an empty pointer, and the client would have no delegate.
    auto auth = std::make_shared<CRVNAuth>(Private {});
    auth->initialise(factory ? factory : ClientFactory(applicationClient));
    return auth;
}

void CRVNAuth::initialise(const ClientFactory& factory)
{
    // The service owns the client and the client gets only a weak pointer back, so the two don't
    // keep each other alive.
    m_providerSdk = factory(weak_from_this());
    m_usingAppleSSO = false;
    m_authenticationattempts = 0;
    m_authenticationPromptCount = 0;
    m_telemetryAuthNSuccessCalled = false;
    m_cableProviderDistributor = nullptr;
    for (auto status : kNotifiedStatuses)
        m_authNotifications[number(status)] = std::string(*notificationNameForStatus(status));
    // Registered before anyone else can observe the service, so that its reaction runs first,
    // inside the status change.
    for (const auto& [status, name] : m_authNotifications) {
        // One observer for each named status, all leading to the same reaction. Passing this as
        // the object limits them to this service's own posts, which matters when tests have
        // several services.
        m_observations.push_back(fnd::NotificationCenter::defaultCenter().addObserverForName(name, this,
            [this](const fnd::Notification&) { handleNotifications(); }));
    }
    setUserAuthStatus(CRVNAuthStatus::Initial);
    m_isNewSession = true;
    const auto& defaults = fnd::UserDefaults::standardUserDefaults();
    // The stored flag doesn't touch the status: after a restart m_isAuthenticated can be true
    // while isSignedIn is still false, until the client confirms the sign-in.
    m_isAuthenticated = defaults.boolForKey(kUserWasAuthed);
    // A sign-in that survived a restart is not reported to product analytics again.
    if (m_isAuthenticated)
        m_amplitudeAuthenticationEventSent = true;
    m_isAuthenticatedWithSSO = defaults.boolForKey(kUserWasAuthedWithSSOKey);
    m_isAuthenticatedWithHBA = defaults.boolForKey(kUserWasAuthedWithHBAKey);
}

// MARK: - Status

std::optional<std::string_view> CRVNAuth::notificationNameForStatus(CRVNAuthStatus status)
{
    switch (status) {
    case CRVNAuthStatus::Initial: return kAuthInitialState;
    case CRVNAuthStatus::Identified: return kAuthIsIdentified;
    case CRVNAuthStatus::DisplayProvidersNeeded: return kAuthDisplayProvidersNeeded;
    case CRVNAuthStatus::NavigateToURLNeeded: return kAuthNavigateToURLNeeded;
    case CRVNAuthStatus::Authenticated: return kAuthIsAuthenticatedNotification;
    case CRVNAuthStatus::AuthenticationFailed: return kAuthAuthenticationFailed;
    case CRVNAuthStatus::LoggingOut: return std::nullopt;
    case CRVNAuthStatus::LoggedOut: return kAuthLoggedOut;
    case CRVNAuthStatus::NotLoggedIn: return kAuthNotLoggedIn;
    }
    return std::nullopt;
}

// The status is written before the post so that observers read the new value. Setting the same
// status again posts again. On return the status may differ from the argument: setting 2 with no
// pending sign-in ends at 5.
void CRVNAuth::setUserAuthStatus(CRVNAuthStatus status)
{
    m_userAuthStatus = status;
    auto name = m_authNotifications.find(number(status));
    if (name != m_authNotifications.end())
        fnd::NotificationCenter::defaultCenter().postNotificationName(name->second, this);
}

void CRVNAuth::handleNotifications()
{
    // The current status, not the notification's: an earlier reaction may have moved it on.
    const auto status = m_userAuthStatus;
    switch (status) {
    case CRVNAuthStatus::Initial:
    case CRVNAuthStatus::LoggingOut:
        return;
    case CRVNAuthStatus::Identified:
        m_providerSdk->checkAuthentication();
        return;
    case CRVNAuthStatus::DisplayProvidersNeeded: {
        // The nested change completes first, so observers registered after the service hear of
        // status 5 before they hear of 2.
        if (!m_authBlock) {
            // Nobody waits to show a picker: the attempt has failed.
            setUserAuthStatus(CRVNAuthStatus::AuthenticationFailed);
            return;
        }
        auto callback = m_authBlock; // the callback may replace the pending request
        callback(status, providersInfo(m_providersList));
        // Runs after the callback, so a context or trigger that the callback sets is already part
        // of the report.
        reportProviderPrompt();
        return;
    }
    case CRVNAuthStatus::NavigateToURLNeeded: {
        if (!m_authBlock)
            return;
        // Copied, not taken: the same callback is still owed the final 4 or 5. Without a pending
        // callback the status simply stays at 3.
        auto callback = m_authBlock;
        callback(status, nlohmann::json { { "url", m_navigateToUrl ? m_navigateToUrl->absoluteString() : std::string() } });
        QMTelemetryTracker::sharedManager().trackMVPDAUthEventWithCode(QMTMVPDAuthEventCodeLoginAttempt);
        return;
    }
    case CRVNAuthStatus::Authenticated:
        // Only a pending sign-in uses up the trigger details and counts as a login success. A
        // plain status check that finds the viewer signed in leaves the details for the next
        // prompt.
        if (m_authBlock) {
            if (m_cableProviderDistributor)
                QMTelemetryTracker::sharedManager().trackMVPDAUthEventWithCode(QMTMVPDAuthEventCodeLoginSuccess);
            m_authenticationTriggerShowDetail.reset();
            m_authenticationAttemptSource.reset();
        }
        [[fallthrough]];
    case CRVNAuthStatus::AuthenticationFailed:
        answerStatusCallbacks(status);
        finishSignIn(status);
        return;
    case CRVNAuthStatus::LoggedOut:
    case CRVNAuthStatus::NotLoggedIn:
        answerStatusCallbacks(status);
        return;
    }
}

void CRVNAuth::answerStatusCallbacks(CRVNAuthStatus status)
{
    // The loop runs over the taken list, so a callback that queues another one can't invalidate
    // the iteration.
    for (const auto& callback : std::exchange(m_authenticationStatusBlocks, {}))
        callback(status);
}

void CRVNAuth::finishSignIn(CRVNAuthStatus status)
{
    // Both members are emptied before any callback runs, so a callback that signs in again becomes
    // the pending request of a new attempt. With requests A, B and C, A has already had 2 and 3;
    // now A, B and C get the final status in that order, even if A changes the service's status
    // meanwhile.
    auto callback = std::exchange(m_authBlock, {});
    auto waiting = std::exchange(m_waitingAuthBlocks, {});
    if (callback)
        callback(status, std::nullopt);
    for (const auto& request : waiting)
        request(status, std::nullopt);
}

void CRVNAuth::reportProviderPrompt()
{
    if (m_currentAuthContext == CRVNAuthContext::OnDemandPlayer)
        QMOmnitureTracker::trackAuthenticationAppearedForLockedContent(QMDataMediator::sharedMediator().currentSelectedContent());
    else
        QMOmnitureTracker::trackAuthenticationAppearedActionWithParams(std::nullopt);
    CRVNTrackableEventDispatcher::sharedDispatcher().dispatchMVPDPickerShownEventWithTrackData(trackData(m_cableProviderId, std::nullopt));
    // Counted before reporting, so the first prompt is sent as 1.
    ++m_authenticationPromptCount;
    nlohmann::json info = { { "Shown Frequency", m_authenticationPromptCount } };
    if (m_authenticationAttemptSource)
        info["Trigger Type"] = *m_authenticationAttemptSource;
    if (m_authenticationTriggerShowDetail)
        info["Trigger Show Detail"] = *m_authenticationTriggerShowDetail;
    CRVNAmplitudeTracker::sharedManager().trackAuthenticationPromptWithInfo(info);
}

// MARK: - Requests

void CRVNAuth::getAuthenticationStatus(StatusCallback callback)
{
    if (callback)
        m_authenticationStatusBlocks.push_back(std::move(callback));
    // A null callback still causes a fresh check. Even a signed-in viewer drops to status 0 here,
    // so isSignedIn is false until the answer arrives.
    identificateApp();
    setUserAuthStatus(CRVNAuthStatus::Initial);
}

void CRVNAuth::authenticateUsingBlock(AuthCallback callback)
{
    const auto status = m_userAuthStatus;
    if (status == CRVNAuthStatus::Authenticated) {
        if (callback)
            callback(CRVNAuthStatus::Authenticated, std::nullopt);
        return;
    }
    // A request left pending by an ended attempt gives way to this one.
    if (status == CRVNAuthStatus::DisplayProvidersNeeded || status == CRVNAuthStatus::AuthenticationFailed
        || status == CRVNAuthStatus::LoggedOut)
        m_authBlock = nullptr;
    if (callback) {
        // A second request while one is pending waits for the attempt's outcome only, so that a
        // single screen shows the picker and the provider's page.
        if (!m_authBlock)
            m_authBlock = std::move(callback);
        else
            m_waitingAuthBlocks.push_back(std::move(callback));
    }
    // The client gets either a non-empty order or nothing. It is asked even when the request only
    // joins a pending one or has no callback; with nobody pending, a needed picker then turns into
    // status 5.
    auto ordered = m_distributorsModel ? m_distributorsModel->orderedDistributors() : std::nullopt;
    if (ordered && ordered->empty())
        ordered.reset();
    m_providerSdk->startAuthentication(ordered);
}

void CRVNAuth::getSelectedProviderUsingBlock(SelectedProviderCallback callback)
{
    if (callback)
        m_selectedProviderBlocks.push_back(std::move(callback));
    // Asked after queueing, so that an answer given inside the call would still find the callback.
    // One answer serves the whole queue.
    m_providerSdk->getSelectedProvider();
}

void CRVNAuth::handleSelectedProviderBlocksWithProviderId(const std::optional<std::string>& providerId,
    const std::optional<std::string>& providerName)
{
    // Stored before the callbacks run, so that mvpd() and mvpdId() already match what they are
    // given. An answer without a provider clears both.
    m_mvpd = providerName;
    m_mvpdId = providerId;
    // Taken before any runs: a callback queued meanwhile waits for the next answer.
    for (const auto& callback : std::exchange(m_selectedProviderBlocks, {}))
        callback(providerId, providerName);
}

// MARK: - Provider

void CRVNAuth::setDistributorsModel(const std::shared_ptr<CRVNDistributorsModel>& model)
{
    m_distributorsModel = model ? model->copy() : nullptr;
}

// The first item with the id wins. An unknown id, or a list not yet set, clears the kept item but
// leaves the three stored texts as they were.
void CRVNAuth::selectCableProviderInfoForCableProviderId(const std::optional<std::string>& providerId)
{
    std::shared_ptr<const CRVNDistributorsDistributorItem> found;
    if (providerId && m_distributorsModel) {
        for (const auto& item : m_distributorsModel->distributor()) {
            if (item && item->_id() == providerId) {
                found = item;
                break;
            }
        }
    }
    setCableProviderDistributor(found);
    if (!m_cableProviderDistributor)
        return;
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    // Missing values are written as empty text, so that nothing of the previously chosen provider
    // remains under these keys.
    defaults.setObject(thumbnailText(*m_cableProviderDistributor, CRVNDistributorThumbnailTypeSelector), kHBADistributorThumbnailKey);
    defaults.setObject(m_cableProviderDistributor->name().value_or(""), kHBADistributorNameKey);
    defaults.setObject(thumbnailText(*m_cableProviderDistributor, CRVNDistributorThumbnailTypeMain), kDistributorSimpleThumbnailKey);
    defaults.synchronize();
}

// Searches the client's own records, not the distributors model. An unknown id and a record
// without a name both give nothing, so callers need a fallback.
std::optional<std::string> CRVNAuth::cableProviderNameForCableProviderId(const std::optional<std::string>& providerId) const
{
    if (!providerId)
        return std::nullopt;
    for (const auto& provider : m_providersList) {
        if (provider.identifier == *providerId)
            return provider.displayName;
    }
    return std::nullopt;
}

// didSignOut has three states: true for a sign-out, false for a completed sign-in, and nothing for
// events that are neither, such as a shown picker.
std::shared_ptr<CRVNMVPDTrackData> CRVNAuth::trackData(std::optional<std::string> providerId, std::optional<bool> didSignOut) const
{
    return std::make_shared<CRVNMVPDTrackData>(std::move(providerId), std::nullopt,
        mvpdContextForAuthContext(static_cast<int64_t>(m_currentAuthContext)), didSignOut);
}

nlohmann::json CRVNAuth::productAnalyticsInfo(const nlohmann::json& extra) const
{
    nlohmann::json info = nlohmann::json::object();
    if (m_authenticationAttemptSource)
        info["Trigger Type"] = *m_authenticationAttemptSource;
    if (m_authenticationTriggerShowDetail)
        info["Trigger Show Detail"] = *m_authenticationTriggerShowDetail;
    // Later entries win: extra replaces a trigger of the same name, and the provider name set
    // below replaces one in extra.
    info.update(extra);
    if (m_cableProviderId)
        info["MVPD Name"] = cableProviderNameForCableProviderId(m_cableProviderId).value_or(*m_cableProviderId);
    return info;
}

void CRVNAuth::setCableProviderId(std::optional<std::string> value)
{
    m_cableProviderId = std::move(value);
    if (!m_cableProviderId)
        return;
    // A copy, because the callbacks run below may change or clear m_cableProviderId while the id
    // is still needed for tracking.
    const std::string providerId = *m_cableProviderId;
    // Must come before the callbacks, which take the provider's name from the item found here. For
    // an id outside the list they get the id with no name.
    selectCableProviderInfoForCableProviderId(providerId);
    m_providerSdk->setSelectedProvider(providerId);
    handleSelectedProviderBlocksWithProviderId(providerId, m_cableProviderDistributor ? m_cableProviderDistributor->name() : std::nullopt);

    auto& bus = CRVNTrackableEventDispatcher::sharedDispatcher();
    bus.dispatchAppNavigationPresentedNewScreenWithTrackData(std::make_shared<CRVNAppNavigationTrackData>(CRVNAppScreen::Authentication));
    bus.dispatchMVPDItemClickedEventWithTrackData(trackData(providerId, std::nullopt));
    QMOmnitureTracker::trackMVPDClicked(providerId, m_cableProviderPosition, QMDataMediator::sharedMediator().currentSelectedContent());
    ++m_authenticationattempts;
    CRVNAmplitudeTracker::sharedManager().trackAuthenticationAttemptWithInfo(productAnalyticsInfo({ { "Attempt Number", m_authenticationattempts } }));
}

// MARK: - Outcome of the sign-in screens, sign-out

void CRVNAuth::setIsAuthenticated()
{
    // Asks for the token but sets no status itself. The success is reported only if the status is
    // still 3 after asking, so a call made in another state reports nothing.
    m_providerSdk->getAuthenticationToken();
    if (m_userAuthStatus != CRVNAuthStatus::NavigateToURLNeeded)
        return;
    const std::string providerId = m_cableProviderId.value_or("");
    CRVNTrackableEventDispatcher::sharedDispatcher().dispatchMVPDAuthenticatedEventWithTrackData(trackData(m_cableProviderId, false));
    if (m_currentAuthContext == CRVNAuthContext::OnDemandPlayer)
        QMOmnitureTracker::trackUserAuthorizedWithMVPDForLockedContent(providerId, QMDataMediator::sharedMediator().currentSelectedContent());
    else
        QMOmnitureTracker::trackUserAuthorizedWithMVPDWithParams(providerId, std::nullopt);
    QMAnalyticsTracker::trackCableAuthEvent();
}

void CRVNAuth::setAuthenticationFailed()
{
    // The waiting callbacks run inside this call, before the resets below, and can still read the
    // chosen provider id and the trigger details.
    setUserAuthStatus(CRVNAuthStatus::AuthenticationFailed);
    QMAnalyticsTracker::setAuthenticationFailed(true);
    fnd::logMessage("CRVNAuth: setAuthenticationFailed");
    CRVNAmplitudeTracker::sharedManager().setUserMVPD("");
    m_authenticationTriggerShowDetail.reset();
    m_authenticationAttemptSource.reset();
    m_cableProviderId.reset();
}

void CRVNAuth::setLogout()
{
    auto& telemetry = QMTelemetryTracker::sharedManager();
    telemetry.trackMVPDAUthEventWithCode(QMTMVPDAuthEventCodeLogout);
    m_cableProviderDistributor = nullptr;
    // Set before logOut, so that a status the client reports during that call is not overwritten
    // by 6. This change posts nothing; observers hear only of the status that follows.
    setUserAuthStatus(CRVNAuthStatus::LoggingOut);
    m_providerSdk->logOut();
    m_mvpdId.reset();
    m_mvpd.reset();
    m_mvpdUserId.reset();
    m_isNewSession = true;
    m_telemetryAuthNSuccessCalled = false;
    telemetry.trackSessionEventWithCode(QMTSessionEventCodeUpdated);
    CRVNTrackableEventDispatcher::sharedDispatcher().dispatchMVPDSignOutEventWithTrackData(trackData(std::nullopt, true));
    auto& productAnalytics = CRVNAmplitudeTracker::sharedManager();
    productAnalytics.setUserIsAuthenticated(false);
    productAnalytics.setUserMVPD("");
    // Lets the next sign-in be reported to product analytics again; initialise sets this flag for
    // a sign-in that was already stored.
    m_amplitudeAuthenticationEventSent = false;
}
