// CRVNAuth: the requestor set-up and what the service does with each answer of the TV-provider
// authentication client: the authentication check and its metadata, the provider picker and the
// provider's pages (deferred while the system's TV-provider dialog is up), the hidden sign-out page
// and the selected provider.
#include "signin/CRVNAuth.h"

#include "app/CRVNScreenStack.h"
#include "config/CRVNConfiguration.h"
#include "config/CRVNDeploymentSettings.h"
#include "config/CRVNEnvironment.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/FileContents.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Security.h"
#include "platform/foundation/TextValues.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/sdk/SubscriptionManager.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "tracking/CRVNAmplitudeTracker.h"
#include "tracking/CRVNMVPDTrackData.h"
#include "tracking/CRVNTracker.h"
#include "tracking/QMAnalyticsTracker.h"
#include "tracking/QMOmnitureTracker.h"
#include "tracking/QMTErrorEvent.h"
#include "tracking/QMTMVPDAuthEvent.h"
#include "tracking/QMTRequestReport.h"
#include "tracking/QMTSessionEvent.h"
#include "tracking/QMTelemetryTracker.h"

#include <utility>

namespace {

constexpr std::string_view kGenericAuthenticationError = "Generic Authentication Error";
constexpr std::string_view kAuthenticationErrorCode = "000-1200-403";
constexpr std::string_view kSubscriptionInfo = R"({ "availabilityType": "Subscription", "tiers": ["locked", "unlocked"] })";
// The expected text ends in both a zone name and a numeric offset; metadata() parses the token's
// time to live with this.
constexpr std::string_view kTokenTimeToLiveFormat = "yyyy/MM/dd HH:mm:ss zzz Z";

// These values go out as the request's opCode and come back as the key that metadata() branches
// on, so both directions must use the same numbers.
enum MetadataOpCode : int { kMetadataTimeToLive = 0, kMetadataUser = 3 };

// For example, opCode 3 with "userID" gives {"opCode": 3, "user_metadata_name": "userID"}, and
// opCode 0 without a name gives {"opCode": 0}. metadata() reads the same name field back from the
// arguments to tell the user answers apart.
nlohmann::json metadataRequest(int opCode, std::optional<std::string_view> name = std::nullopt)
{
    nlohmann::json request = { { "opCode", opCode } };
    if (name)
        request["user_metadata_name"] = std::string(*name);
    return request;
}

// A metadata value as the platform's boolValue reads it.
bool booleanValue(const nlohmann::json& value)
{
    if (value.is_boolean())
        return value.get<bool>();
    // Read as a double so that a fraction such as 0.5 counts as true; an integer read would cut it
    // to 0.
    if (value.is_number())
        return value.get<double>() != 0;
    if (value.is_string())
        return fnd::boolValue(value.get<std::string>());
    // Null, arrays and objects count as false, so an hba_status answer without a usable value is
    // handled as "not HBA".
    return false;
}

// The type is tested first because get<std::string>() throws on a JSON value that is not a string.
// Such values, null included, become nullopt.
std::optional<std::string> textValue(const nlohmann::json& value)
{
    return value.is_string() ? std::optional(value.get<std::string>()) : std::nullopt;
}

} // namespace

// MARK: - Requestor

void CRVNAuth::identificateApp()
{
    // The set-up runs in a later turn of the main run loop. The weak pointer lets the service be
    // destroyed in the meantime, in which case the set-up is skipped; it also means the object
    // must be owned by a shared_ptr, or lock() finds nothing.
    fnd::RunLoop::main().post([weak = weak_from_this()] {
        if (auto self = weak.lock())
            self->setUpRequestor();
    });
}

// A failed signing does not stop the set-up: the client is then given nullopt in place of the
// signature. Without a configured service provider the list passed on is empty.
// requestorComplete() turns the client's answer into a status.
void CRVNAuth::setUpRequestor()
{
    const auto& requestorId = CRVNConfiguration::sharedConfiguration().adobeRequestorId();
    const auto& serviceProvider = CRVNEnvironment::sharedEnvironment().adobeInfo().serviceProvider();
    std::vector<std::string> serviceProviders;
    if (serviceProvider)
        serviceProviders.push_back(*serviceProvider);
    m_providerSdk->setRequestor(requestorId, signRequestorId(requestorId), serviceProviders);
}

CRVNAuth::RequestorKeystore CRVNAuth::deploymentRequestorKeystore()
{
    RequestorKeystore keystore;
    keystore.passphrase = CRVNDeploymentSettings::processVariable(kRequestorKeystorePassphraseVariable).value_or("");
    const auto& path = CRVNDeploymentSettings::sharedSettings().requestorKeystoreFile();
    // With no path configured, bytes stays unset, while a file that cannot be read yields empty
    // bytes. signRequestorId() treats both alike, as empty keystore data.
    if (path.empty())
        return keystore;
    keystore.bytes = fnd::contentsOfFile(path).value_or("");
    return keystore;
}

// Dropping the cached keystore makes the next signing call the new loader; otherwise a keystore
// already read would stay in use. An empty function brings back the deployment keystore.
void CRVNAuth::setRequestorKeystoreLoader(std::function<RequestorKeystore()> loader)
{
    m_keystoreLoader = std::move(loader);
    m_keystore.reset();
}

std::optional<std::string> CRVNAuth::signRequestorId(const std::string& requestorId)
{
    // Read once, when first needed.
    if (!m_keystore)
        m_keystore = m_keystoreLoader ? m_keystoreLoader() : deploymentRequestorKeystore();
    return signRequestorId(requestorId, *m_keystore);
}

// Signs with the private key of the first item in the PKCS#12 container, and returns the raw
// PKCS#1 signature as base64 text. Each of the three steps can fail, and each failure logs its own
// message and gives nullopt, so callers must accept a missing signature.
std::optional<std::string> CRVNAuth::signRequestorId(const std::string& requestorId, const RequestorKeystore& keystore)
{
    auto items = fnd::importPKCS12(keystore.bytes.value_or(""), keystore.passphrase);
    if (!items || items->empty()) {
        fnd::logMessage("Cannot sign the device id info: failed importing keystore.");
        return std::nullopt;
    }
    auto key = items->front().copyPrivateKey();
    if (!key) {
        fnd::logMessage("Failed to extract the private key from the keystore.");
        return std::nullopt;
    }
    auto signature = key->rawSignPKCS1(requestorId);
    if (!signature) {
        fnd::logMessage("Cannot sign the device id info: failed obtaining the signed bytes.");
        return std::nullopt;
    }
    return fnd::base64Encode(*signature);
}

fnd::Date CRVNAuth::dateByAddingOneYearToDate(const fnd::Date& date)
{
    return fnd::Calendar().dateByAddingYears(date, 1);
}

void CRVNAuth::requestorComplete(int status)
{
    // Only 1 means success; any other status puts the service back to Initial.
    setUserAuthStatus(status == 1 ? CRVNAuthStatus::Identified : CRVNAuthStatus::Initial);
}

// MARK: - Authentication check

void CRVNAuth::authenticationStatus(int status, const std::optional<std::string>& errorCode)
{
    // Cleared on success even if a code came along with it, so an earlier failure's code does not
    // outlast a good check.
    m_lastStatusErrorCode = status == 1 ? std::nullopt : errorCode;
    if (status == 1) {
        m_providerSdk->getMetadata(metadataRequest(kMetadataUser, "tokenSource"));
        m_providerSdk->getMetadata(metadataRequest(kMetadataTimeToLive));
        m_providerSdk->getMetadata(metadataRequest(kMetadataUser, "userID"));
        m_providerSdk->getMetadata(metadataRequest(kMetadataUser, "hba_status"));
        // authorizeResource() queues its resource and then asks for an authentication check, whose
        // positive answer arrives here and sends the queued authorizations. The signed-out branch
        // does not touch the queue itself, so a resource left there can still go out after a later
        // successful check.
        authorizePendingAssets();
        sdk::SubscriptionManager::sharedManager().registerSubscriptionWithInfo(std::string(kSubscriptionInfo),
            dateByAddingOneYearToDate(fnd::Date::now()));
        // An authorization check while signed in announces nothing.
        if (m_userAuthStatus != CRVNAuthStatus::Authenticated) {
            setUserAuthStatus(CRVNAuthStatus::Authenticated);
            QMAnalyticsTracker::setUserIsAuthenticated(true);
            CRVNAmplitudeTracker::sharedManager().setUserIsAuthenticated(true);
            // metadata() drops a userID answer until the authentication success has been reported
            // to telemetry, so the ID is requested again now that the status is Authenticated.
            m_providerSdk->getMetadata(metadataRequest(kMetadataUser, "userID"));
        }
    } else {
        setUserAuthStatus(CRVNAuthStatus::LoggedOut);
        m_cableProviderId.reset();
        m_mvpd.reset();
        m_mvpdId.reset();
        QMAnalyticsTracker::setUserIsAuthenticated(false);
        auto& productAnalytics = CRVNAmplitudeTracker::sharedManager();
        productAnalytics.setUserIsAuthenticated(false);
        productAnalytics.setUserMVPD("");
        // The stored flags and their members are cleared together. metadata() reports an SSO or
        // HBA sign-in only while the matching member is false, so one left true would keep the
        // next sign-in from being reported.
        auto& defaults = fnd::UserDefaults::standardUserDefaults();
        defaults.setBool(false, kUserWasAuthedWithSSOKey);
        defaults.setBool(false, kUserWasAuthedWithHBAKey);
        defaults.setBool(false, kUserWasAuthed);
        m_isAuthenticatedWithSSO = m_isAuthenticatedWithHBA = m_isAuthenticated = false;
        defaults.removeObjectForKey(kHBADistributorThumbnailKey);
        defaults.removeObjectForKey(kHBADistributorNameKey);
        defaults.removeObjectForKey(kDistributorSimpleThumbnailKey);
        defaults.synchronize();
        sdk::SubscriptionManager::sharedManager().unregisterAllSubscriptions();
        m_amplitudeAuthenticationEventSent = false;
    }

    // Reached from both branches. An absent code compares unequal to the text and returns here
    // too, so only this exact error is tracked below.
    if (errorCode != kGenericAuthenticationError)
        return;
    CRVNAmplitudeTracker::sharedManager().trackAuthenticationFailedWithInfo(productAnalyticsInfo(nlohmann::json::object()));
    auto& telemetry = QMTelemetryTracker::sharedManager();
    // The distributor is not among the fields reset above, so it can still show that a provider
    // had been chosen. Without one, only the general error event is sent.
    if (m_cableProviderDistributor) {
        telemetry.trackMVPDAUthEventWithCode(QMTMVPDAuthEventCodeAuthNFailure, { { "error_message", *errorCode } });
        telemetry.trackMVPDAUthEventWithCode(QMTMVPDAuthEventCodeLoginFailure, { { "error_message", *errorCode } });
    }
    telemetry.trackErrorEventWithCode(QMTErrorEventCodeMvpdError,
        { { "message", *errorCode }, { "error_code", std::string(kAuthenticationErrorCode) }, { "stacktrace", QMTRequestReport::stacktrace() } });
}

void CRVNAuth::metadata(const nlohmann::json& value, bool, int key, const nlohmann::json& arguments)
{
    std::string successMode = "Manual";
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    auto& telemetry = QMTelemetryTracker::sharedManager();
    if (key == kMetadataUser) {
        // value() throws when called on anything but an object, hence the check. A missing or
        // non-text name becomes nullopt, which matches none of the names below.
        const auto name = arguments.is_object() ? textValue(arguments.value("user_metadata_name", nlohmann::json())) : std::nullopt;
        if (name == "tokenSource") {
            if (textValue(value) == "Apple") {
                // Only the change from false to true is tracked; the saved flag keeps repeated
                // checks of the same session from counting again.
                if (!m_isAuthenticatedWithSSO) {
                    CRVNTracker().trackSSOAuthenticationSuccessEventWithTrackData(trackData(m_cableProviderId, false));
                    QMOmnitureTracker::trackUserAuthorizedViaSSOWithMVPDWithParams(m_cableProviderId.value_or(""), std::nullopt);
                    telemetry.trackMVPDAUthEventWithCode(QMTMVPDAuthEventCodeLoginSso);
                }
                // Saved and mirrored together: each later check of the session finds it reported.
                m_signedInWithSSO = m_isAuthenticatedWithSSO = true;
                defaults.setBool(true, kUserWasAuthedWithSSOKey);
                successMode = "SSO";
            } else {
                m_signedInWithSSO = m_isAuthenticatedWithSSO = false;
                defaults.setBool(false, kUserWasAuthedWithSSOKey);
            }
            defaults.synchronize();
        } else if (name == "userID") {
            // The flag is raised near the end of this method, so the user ID is stored only if an
            // earlier answer has already raised it. The session update is sent once, with the
            // first ID accepted.
            if (m_telemetryAuthNSuccessCalled) {
                m_mvpdUserId = textValue(value);
                if (m_isNewSession) {
                    telemetry.trackSessionEventWithCode(QMTSessionEventCodeUpdated);
                    m_isNewSession = false;
                }
            }
        } else if (name == "hba_status") {
            fnd::logMessage("GOT METADATA: " + (value.is_string() ? value.get<std::string>() : value.dump()));
            if (booleanValue(value)) {
                if (!m_isAuthenticatedWithHBA) {
                    CRVNTracker().trackHBAAuthenticationSuccessEventWithTrackData(trackData(m_cableProviderId, false));
                    QMOmnitureTracker::trackUserAuthorizedViaHBAWithMVPD(m_cableProviderId.value_or(""), std::nullopt);
                }
                m_signedInWithHBA = m_isAuthenticatedWithHBA = true;
                defaults.setBool(true, kUserWasAuthedWithHBAKey);
                successMode = "HBA";
            } else {
                m_signedInWithHBA = m_isAuthenticatedWithHBA = false;
                defaults.setBool(false, kUserWasAuthedWithHBAKey);
            }
            defaults.synchronize();
        }
    } else if (key == kMetadataTimeToLive) {
        // An answer that is not text clears the expiration date rather than keeping the previous
        // one.
        const auto text = textValue(value);
        m_tokenExpirationDate = text ? fnd::DateFormatter(std::string(kTokenTimeToLiveFormat)).dateFromString(*text) : std::nullopt;
    }

    // Tested after every answer, whatever its key, because the status and the distributor may
    // become known at different times. The first answer that finds both in place sends the event.
    if (!m_telemetryAuthNSuccessCalled && m_userAuthStatus == CRVNAuthStatus::Authenticated && m_cableProviderDistributor) {
        telemetry.trackMVPDAUthEventWithCode(QMTMVPDAuthEventCodeAuthNSuccess);
        m_telemetryAuthNSuccessCalled = true;
    }

    // The first user answer sends this event, and the flag blocks repeats until
    // authenticationStatus() clears it on sign-out. The mode is what this same answer set: a
    // tokenSource of "Apple" gives "SSO", and an answer that sets nothing gives "Manual". The
    // order of the requests in authenticationStatus() therefore matters.
    if (key == kMetadataUser && !m_amplitudeAuthenticationEventSent) {
        defaults.setBool(true, kUserWasAuthed);
        auto& productAnalytics = CRVNAmplitudeTracker::sharedManager();
        productAnalytics.setUserIsAuthenticated(true);
        productAnalytics.setAuthenticationDate(fnd::Date::now());
        productAnalytics.trackAuthenticationSuccessWithInfo(productAnalyticsInfo({ { "Authentication Mode", successMode } }));
        m_amplitudeAuthenticationEventSent = true;
    }
}

// MARK: - Picker and pages

void CRVNAuth::providerDialog(const std::vector<sdk::ProviderRecord>& providers)
{
    m_providersList = providers;
    showProviderPicker();
}

void CRVNAuth::showProviderPicker()
{
    // While the system's dialog is up, the request is only remembered; tvProviderDialogDismissed()
    // calls this method again, and the provider list is already stored by then.
    if (m_presentingTVProvider) {
        fnd::logMessage("DisplayProviderDialog: needsToPresentProviderDialog=YES");
        m_needsToPresentProviderDialog = true;
        return;
    }
    fnd::logMessage("DisplayProviderDxialog: needsToPresentProviderDialog=NO");
    m_needsToPresentProviderDialog = false;
    setUserAuthStatus(CRVNAuthStatus::DisplayProvidersNeeded);
}

void CRVNAuth::navigateToURL(const std::string& url)
{
    m_navigateToUrl = fnd::URL::parse(url);
    // The original text is kept beside the parsed URL because tvProviderDialogDismissed() replays
    // a deferred navigation by passing it back to this method.
    m_lastUrlNavigatedTo = url;
    if (m_presentingTVProvider) {
        m_needsToPresentSignInUrl = true;
        return;
    }
    m_needsToPresentSignInUrl = false;
    // Outside a sign-out, the page is not loaded here: the status change announces that
    // m_navigateToUrl is ready to be shown.
    if (m_userAuthStatus != CRVNAuthStatus::LoggingOut) {
        setUserAuthStatus(CRVNAuthStatus::NavigateToURLNeeded);
        return;
    }
    // A sign-out under way: the service's page runs unseen until it reaches the redirect address.
    if (!m_webView)
        m_webView = std::make_shared<ui::WebView>();
    m_webView->setDelegate(std::weak_ptr<ui::WebViewDelegate>(shared_from_this()));
    m_webView->loadURL(url);
}

bool CRVNAuth::webViewShouldStartLoadWithRequest(ui::WebView& webView, const net::HttpRequest& request, ui::WebViewNavigationType)
{
    // Other views and other addresses load normally. Reaching exactly the redirect address in the
    // hidden view means the sign-out is complete, so that load is refused and the status becomes
    // LoggedOut.
    if (&webView != m_webView.get() || request.url != sdk::ProviderAuthenticationClient::kRedirectURL)
        return true;
    setUserAuthStatus(CRVNAuthStatus::LoggedOut);
    // The view is asking: it goes once its call has returned.
    fnd::RunLoop::main().post([view = std::exchange(m_webView, nullptr)] {});
    return false;
}

void CRVNAuth::selectedProvider(const std::optional<sdk::ProviderRecord>& provider)
{
    m_cableProviderId = provider ? std::optional(provider->identifier) : std::nullopt;
    selectCableProviderInfoForCableProviderId(m_cableProviderId);
    handleSelectedProviderBlocksWithProviderId(m_cableProviderId, m_cableProviderDistributor ? m_cableProviderDistributor->name() : std::nullopt);
    if (m_userAuthStatus != CRVNAuthStatus::Authenticated)
        return;
    // The name falls back from the lookup by ID to the record's display name, then to its
    // identifier. A record with identifier "abc", no display name and no lookup result is reported
    // as "abc".
    auto name = cableProviderNameForCableProviderId(m_cableProviderId);
    if (!name && provider)
        name = provider->displayName.value_or(provider->identifier);
    CRVNAmplitudeTracker::sharedManager().setUserMVPD(name.value_or(""));
}

void CRVNAuth::preauthorizedResources(const std::vector<std::string>&) {}

void CRVNAuth::trackingData(const nlohmann::json&, int)
{
    fnd::logMessage("sendTrackingData");
}

// MARK: - The system's TV-provider dialog

void CRVNAuth::presentTVProviderDialog(const std::shared_ptr<ui::ViewController>& dialog)
{
    m_usingAppleSSO = true;
    auto window = applicationWindow();
    auto presenter = window ? visibleViewController(*window) : nullptr;
    if (!presenter || !dialog)
        return;
    // The flag that defers the picker and the pages is raised from the presentation's completion,
    // so it stays down when there is no presenter or dialog and the method returns early.
    presenter->presentViewController(dialog, true, [weak = weak_from_this()] {
        if (auto self = weak.lock())
            self->m_presentingTVProvider = true;
    });
}

void CRVNAuth::dismissTVProviderDialog(const std::shared_ptr<ui::ViewController>& dialog)
{
    if (!dialog)
        return;
    dialog->dismissViewControllerAnimated(true, [weak = weak_from_this()] {
        if (auto self = weak.lock())
            self->tvProviderDialogDismissed();
    });
}

void CRVNAuth::tvProviderDialogDismissed()
{
    fnd::logMessage("Dismiss TV Provider Dialog");
    // Must come before the replays below: showProviderPicker() and navigateToURL() would otherwise
    // see the dialog as still up and defer themselves again.
    m_presentingTVProvider = false;
    // A waiting picker takes precedence over a waiting sign-in page.
    if (m_needsToPresentProviderDialog) {
        fnd::logMessage("Dismiss TV Provider Dialog. Needs to present provider dialog.");
        showProviderPicker();
        return;
    }
    if (m_needsToPresentSignInUrl) {
        if (m_lastUrlNavigatedTo)
            navigateToURL(*m_lastUrlNavigatedTo);
        return;
    }
    // With nothing deferred, these three statuses mean that the sign-in has moved on or finished.
    // In any other, closing the dialog ends the attempt and counts as a failure.
    const auto status = m_userAuthStatus;
    if (status == CRVNAuthStatus::DisplayProvidersNeeded || status == CRVNAuthStatus::NavigateToURLNeeded || status == CRVNAuthStatus::Authenticated)
        return;
    setAuthenticationFailed();
}
