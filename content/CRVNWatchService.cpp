/*
 * Talks to the watch services over HTTP to learn where the user is, whether and from where a video
 * may play, what a video, the live channel or an asset is, and which providers exist. Each method
 * sends a request through a session, reports the outcome to telemetry, then checks the reply and
 * reduces it to a string, dictionary or model for a callback or promise. Calls share the last
 * geolocation reply and the identity cookie: geolocation requests fill them, later ones send the
 * cookie, and the provider list reads "isp" from the reply. Success is reported before the body is
 * examined.
 */
#include "content/CRVNWatchService.h"

#include "config/CRVNConfiguration.h"
#include "content/CRVNRequestPath.h"
#include "content/CRVNServiceSecurityPolicy.h"
#include "content/QMDataMediator.h"
#include "content/QMParser.h"
#include "platform/foundation/FieldBounds.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TextValues.h"
#include "platform/net/CookieStore.h"
#include "platform/net/JsonResponseDecoder.h"
#include "platform/net/XmlDictionaryResponseDecoder.h"
#include "signin/CRVNDistributorsModel.h"
#include "signin/CRVNDistributorsParser.h"
#include "tracking/QMTErrorEvent.h"
#include "tracking/QMTRequestReport.h"
#include "tracking/QMTelemetryTracker.h"
#include "util/CRVNErrorHandling.h"

#include <array>
#include <chrono>
#include <vector>

namespace {

// Built on first use and kept for the process, so a reply handler can hold a reference to it at
// any later time. Both geolocation requests report through it; the other report functions are
// built the same way.
const QMTRequestReport& geolocationReport()
{
    static const QMTRequestReport report("geo", "0600", QMTErrorEventCodeApiError, std::nullopt, true);
    return report;
}

const QMTRequestReport& playmanifestReport()
{
    static const QMTRequestReport report("entitlement", "0700", QMTErrorEventCodeVideoError, QMTErrorEventCodeVideoError, true);
    return report;
}

// Covers the transport outcome of an authorize request and the errors its reply lists. A reply
// that lists no error but has no session key goes to the next report instead.
const QMTRequestReport& authorizeReport()
{
    static const QMTRequestReport report("entitlement", "0701", QMTErrorEventCodeVideoError, QMTErrorEventCodeVideoError, true);
    return report;
}

// An authorize reply without a session key is reported under a section of its own.
const QMTRequestReport& authorizeWithoutSessionKeyReport()
{
    static const QMTRequestReport report("entitlement", "1701", std::nullopt, QMTErrorEventCodeVideoError, false);
    return report;
}

// Puts the errors this client raises itself under one domain, so a caller can tell them from
// transport errors, which are passed on as received.
fnd::Error watchServiceError(long code, std::string_view description)
{
    return fnd::Error::withDescription(CRVNWatchService::kWatchServiceErrorDomain, code, description);
}

// Calls the failure callback, when one is given, on a later turn of the main queue: the request
// was never sent, and callers get their callbacks from the main queue either way.
void failLater(const CRVNWatchService::FailureCallback& onFailure, fnd::Error error)
{
    if (!onFailure)
        return;
    // The closure takes its own copy of the callback, because the caller's reference may be gone
    // by the time the main queue runs it.
    fnd::RunLoop::main().post([onFailure, error = std::move(error)] { onFailure(error); });
}

// The value at the path of object keys; nothing when a step is missing or not an object.
const nlohmann::json* valueAtPath(const nlohmann::json& root, std::initializer_list<std::string_view> path)
{
    // The result points into root, so it is valid only while root lives unchanged. For {"user":
    // {"id": 7}} the path "user", "id" gives a pointer to 7, while "user", "id", "x" gives nothing
    // because 7 is not an object. A JSON null at the end of the path is returned as a value, so
    // callers that treat null as missing must test for it themselves.
    const nlohmann::json* value = &root;
    for (auto key : path) {
        if (!value->is_object())
            return nullptr;
        auto found = value->find(key);
        if (found == value->end())
            return nullptr;
        value = &*found;
    }
    return value;
}

// The first element of a list value; nothing for anything else or an empty list.
const nlohmann::json* firstElement(const nlohmann::json* value)
{
    // A lone object where a list is expected counts as nothing, so a reply with a single unwrapped
    // channel or asset is not read as a list of one.
    if (!value || !value->is_array() || value->empty())
        return nullptr;
    return &value->front();
}

// A text value that is not empty.
std::optional<std::string> nonEmptyText(const nlohmann::json* value)
{
    if (!value || !value->is_string() || value->get_ref<const std::string&>().empty())
        return std::nullopt;
    return value->get<std::string>();
}

// The integer value of a reply value as the service's texts and numbers give it; nothing for null,
// objects and lists, which have none.
std::optional<int64_t> integerValue(const nlohmann::json& value)
{
    // These three kinds are turned away before the conversion so that callers can tell "no number"
    // from a number that happens to be 0.
    if (value.is_null() || value.is_object() || value.is_array())
        return std::nullopt;
    return QMParser::NSIntegerConsistencyCheck(value);
}

// Reports a finished request: on success its API event and speed sample, answering true; on failure
// its error and API events, then the failure callback (when given) with the error as received.
bool reportedSuccess(const QMTRequestReport& report, const net::HttpReply& reply, const CRVNWatchService::FailureCallback& onFailure)
{
    // A failed reply must carry an error, since it is dereferenced here. A caller that gets false
    // has to return at once, because the failure callback has already run.
    if (!reply.ok()) {
        report.reportFailure(reply);
        if (onFailure)
            onFailure(*reply.error);
        return false;
    }
    report.reportSuccess(reply);
    return true;
}

// A failure callback that first reports the reply as one in the wrong form.
CRVNWatchService::FailureCallback reportingWrongForm(const QMTRequestReport& report, const net::HttpReply& reply,
    const CRVNWatchService::FailureCallback& onFailure)
{
    // Holds the report and the reply by reference, so it may be called only while the reply
    // handler is still running and must not be stored. The report has to be one of the static
    // ones. The caller's callback is copied and may be empty, in which case the reply is still
    // reported.
    return [&report, &reply, onFailure](const fnd::Error& error) {
        report.reportWrongForm(reply);
        if (onFailure)
            onFailure(error);
    };
}

// Adds the start-up geolocation request's duration, in seconds, to the start-up load's time on the
// content store.
void addToHomeDataLoadTime(const net::HttpReply& reply)
{
    // Adds to the time already there instead of replacing it: with 1.5 seconds stored, a request
    // that took 250 milliseconds leaves 1.75.
    auto& mediator = QMDataMediator::sharedMediator();
    mediator.setHomeDataLoadTime(mediator.homeDataLoadTime() + std::chrono::duration<double>(reply.elapsed).count());
}

} // namespace

// The static initialiser runs once, even with several first callers, and nobody sees the service
// before initPrivate has finished. As the object is never destroyed, reply handlers that captured
// it stay valid however late they run.
CRVNWatchService& CRVNWatchService::sharedService()
{
    static CRVNWatchService* service = [] {
        auto* created = new CRVNWatchService(); // lives for the process, never destroyed
        created->initPrivate();
        return created;
    }();
    return *service;
}

// Picks up the saved identity cookie before the first request can be sent, so that the first
// geolocation request of a new process already carries it.
void CRVNWatchService::initPrivate()
{
    loadGeoLocationCookie();
}


// The common set-up of the JSON sessions: parameters are encoded as a form and replies decoded as
// JSON. With pinned false the session keeps its own default policy; of the sessions made here,
// that is the asset information one alone.
std::shared_ptr<net::HttpSession> CRVNWatchService::makeRequestManager(std::string_view baseURL, bool pinned)
{
    auto manager = std::make_shared<net::HttpSession>(baseURL);
    manager->setRequestEncoding(net::RequestEncoding::Form);
    manager->setResponseDecoder(std::make_shared<net::JsonResponseDecoder>());
    if (pinned)
        manager->setSecurityPolicy(CRVNServiceSecurityPolicy::policy());
    return manager;
}

// Makes a new session for each call, so headers or cookie settings put on it cannot leak into
// another request. The geolocation and entitlement requests use it this way.
std::shared_ptr<net::HttpSession> CRVNWatchService::acceptingJsonRequestManager(std::string_view baseURL)
{
    auto manager = makeRequestManager(baseURL, true);
    manager->setDefaultHeader("Accept", "application/json");
    return manager;
}

// Makes the four sessions that are kept and reused between requests. A second call replaces them,
// and with them any header set since; the video list request is unaffected because it sets its
// "Accept" header before each use.
void CRVNWatchService::setupRequestManagers()
{
    const auto& configuration = CRVNConfiguration::sharedConfiguration();
    m_channelRequestManager = makeRequestManager(configuration.channelBaseURL(), true);
    m_assetInfoRequestManager = makeRequestManager(configuration.assetInfoUplynkBaseURL(), false);
    m_videoInfoRequestManager = makeRequestManager(configuration.videoInfoBaseURL(), true);
    m_partnersRequestManager = makeRequestManager(configuration.masheryCorvanePartnerBaseURLV2(), true);
    m_requestManagersSetUp = true;
}

// MARK: - Geolocation

std::optional<nlohmann::json> CRVNWatchService::geolocationUserValue(std::string_view key) const
{
    // Looks in the reply as the service sent it, so the key is the service's own field name, such
    // as "isp", not one of the keys geolocationDictionary writes. Nothing is found before a
    // geolocation request has succeeded, and a JSON null counts as missing.
    if (!m_geolocationInfo)
        return std::nullopt;
    const auto* value = valueAtPath(*m_geolocationInfo, { "user", key });
    if (!value || value->is_null())
        return std::nullopt;
    return *value;
}

// The shared sending half of both geolocation requests; what the reply means is left to the
// handler. The method changes no member: the handler stores the reply and the cookie.
void CRVNWatchService::sendGeoLocationRequest(std::function<void(const net::HttpReply&)> handle) const
{
    const auto& configuration = CRVNConfiguration::sharedConfiguration();
    auto manager = acceptingJsonRequestManager(configuration.masheryCorvaneUtilsBaseURL());
    // The identity cookie travels only as this client decides: sent when saved, taken from a reply
    // only once the reply has been read.
    manager->setHandlesCookies(false);
    net::HttpHeaders headers;
    // With no cookie held, the request goes out without a cookie header, since the session's own
    // cookie handling is switched off above.
    if (m_geoLocationCookie)
        headers = net::CookieStore::requestHeaderFields({ *m_geoLocationCookie });
    nlohmann::json form {
        { "brand", configuration.brand() },
        { "device", configuration.device() },
        { "ak", configuration.corvanePartnerAPIKey() },
        { "type", "gt" },
    };
    // The session finishes its request after it is released here.
    manager->post(configuration.geoServiceEndPointURL(), form, [handle = std::move(handle)](net::HttpReply reply) { handle(reply); }, headers);
}

// Flattens the reply's "user" object into this client's keys and adds the response headers. It is
// all or nothing: one missing field gives no dictionary, so a caller that gets one may read any of
// the listed keys without checking.
std::optional<nlohmann::json> CRVNWatchService::geolocationDictionary(const nlohmann::json& reply, const net::HttpReply& exchange)
{
    const auto* user = valueAtPath(reply, { "user" });
    if (!user || !user->is_object())
        return std::nullopt;
    // Each value's key under "user", and the key inside that value where it is an object.
    struct Entry {
        std::string_view key;
        std::string_view field;
        std::string_view inner;
    };
    // The array size must match the number of rows. Surplus elements would be filled with empty
    // names, the look-up of an empty field would fail, and every reply would then count as
    // unreadable.
    static constexpr std::array<Entry, 11> entries { {
        { kGeoUserIdKey, "id", {} },
        { kGeoZipCodeKey, "zipcode", {} },
        { kGeoUserAllowedKey, "allowed", {} },
        { kGeoUserCityKey, "city", {} },
        { kGeoUserCountryKey, "country", {} },
        { kGeoUserIpAddressKey, "ip", {} },
        { kGeoUserProxyKey, "proxy", {} },
        { kGeoUserStateKey, "state", {} },
        { kGeoUserAgentKey, "useragent", {} },
        { kGeoUserXffKey, "xff", "ip" },
        { kGeoUserTimeKey, "time", {} },
    } };
    auto dictionary = nlohmann::json::object();
    for (const auto& entry : entries) {
        // Only "xff" goes one level deeper: its value is read from "xff", "ip". An "xff" that is
        // plain text, or an object without "ip", makes the whole dictionary fail.
        const auto* value = entry.inner.empty() ? valueAtPath(*user, { entry.field }) : valueAtPath(*user, { entry.field, entry.inner });
        if (!value)
            return std::nullopt; // JSON null counts as present
        dictionary[std::string(entry.key)] = *value;
    }
    // The headers are part of the promised content, so an exchange without a response gives
    // nothing even when all the user fields were found.
    if (!exchange.response)
        return std::nullopt;
    dictionary[std::string(kGeoResponseHeaderKey)] = exchange.response->headers.dictionary();
    return dictionary;
}

// Takes the first "Set-Cookie" field that parses and has the identity cookie's name, and ignores
// any further ones. When none matches, the cookie already held stays in use.
void CRVNWatchService::takeGeoLocationCookie(const net::HttpReply& exchange)
{
    if (!exchange.response)
        return;
    auto baseURL = fnd::URL::parse(CRVNConfiguration::sharedConfiguration().masheryCorvaneUtilsBaseURL());
    if (!baseURL)
        return;
    // The base URL and the current time are handed to the parser because a Set-Cookie field may
    // leave its domain and path to the request's URL and give its lifetime relative to now.
    auto now = fnd::RunLoop::main().wallNow();
    for (const auto& field : exchange.response->headers.values("Set-Cookie")) {
        auto cookie = net::Cookie::fromSetCookie(field, *baseURL, now);
        if (cookie && cookie->name == kGeoLocationCookieName) {
            // The member is replaced first, because saveGeoLocationCookie writes whatever the
            // member holds.
            m_geoLocationCookie = std::move(*cookie);
            saveGeoLocationCookie();
            return;
        }
    }
}

// Answers with the flattened dictionary when the user is allowed, and otherwise with one of three
// failures: the rebuilt transport error, an unable-to-parse error, or a geolocation error that
// carries a user message and the dictionary. The checks run in that order and each ends the
// handler, so at most one callback runs.
void CRVNWatchService::requestGeoLocationAuthorizationOnSuccess(GeolocationSuccess onSuccess, FailureCallback onFailure)
{
    // The handler writes to members when the reply arrives, so the service must outlive the
    // request, as the shared one does.
    sendGeoLocationRequest([this, onSuccess = std::move(onSuccess), onFailure = std::move(onFailure)](const net::HttpReply& reply) {
        const auto& report = geolocationReport();
        if (!reply.ok()) {
            report.reportFailure(reply);
            if (onFailure)
                onFailure(QMTRequestReport::rebuiltError(*reply.error, reply));
            return;
        }
        report.reportSuccess(reply);
        // Kept before the reply is examined, so geolocationUserValue also answers from a reply
        // that turns out to be unreadable or that refuses the user.
        m_geolocationInfo = reply.value;

        // Captures the handler's locals by reference and is used only inside this handler.
        auto unreadable = [&] {
            if (onFailure)
                onFailure(fnd::Error(kGeoLocationUnableToParseErrorDomain, 1));
        };
        auto dictionary = geolocationDictionary(reply.value, reply);
        if (!dictionary)
            return unreadable();
        // Comes after the dictionary check, so a reply lacking one of the expected fields cannot
        // replace the identity cookie. It comes before the allowed check, so a refused user's
        // cookie is still kept.
        takeGeoLocationCookie(reply);

        // The key is certain to be present because geolocationDictionary fails without it. Its
        // value may still be null, an object or a list, and then there is no answer to act on.
        auto allowed = integerValue(dictionary->at(std::string(kGeoUserAllowedKey)));
        if (!allowed)
            return unreadable();
        if (*allowed != 0) {
            if (onSuccess)
                onSuccess(*dictionary);
            return;
        }
        // A refusal without an "error" object, or with one that has no "code", is reported with
        // code 0.
        long code = 0;
        if (const auto* error = valueAtPath(reply.value, { "user", "error" })) {
            const auto* codeValue = valueAtPath(*error, { "code" });
            // An "error" that is present must be an object, and a "code" that is present must have
            // an integer value. So "error": {"code": 5} gives 5 and "error": {} gives 0, while
            // "error": null or "code": null makes the reply unreadable.
            if (!error->is_object() || (codeValue && !integerValue(*codeValue)))
                return unreadable();
            if (codeValue)
                code = static_cast<long>(*integerValue(*codeValue));
        }
        if (!onFailure)
            return;
        // The dictionary travels with the error so that the receiver can still use the location of
        // a user who was turned away.
        nlohmann::json userInfo {
            { std::string(kErrorMessageKey), CRVNErrorHandling::shared().getErrorMessageForError(CRVNErrorMessageTypeUserOutOfCountry, "", "").value_or("") },
            { std::string(kGeoInfoOnErrorKey), *dictionary },
        };
        onFailure(fnd::Error(kGeoLocationErrorDomain, code, std::move(userInfo)));
    });
}

// The start-up form of the request: it hands over the service's reply unflattened, or nothing when
// the request failed. It does not look at whether the user is allowed, and it takes the cookie
// without requiring the full set of user fields; the completion has to judge the reply itself.
void CRVNWatchService::requestGeoLocationAuthorizationOnCompletion(GeolocationCompletion completion)
{
    sendGeoLocationRequest([this, completion = std::move(completion)](const net::HttpReply& reply) {
        const auto& report = geolocationReport();
        if (!reply.ok()) {
            report.reportFailure(reply);
            fnd::logMessage("Failure on geolocation get.");
            if (completion)
                completion(std::nullopt);
            return;
        }
        report.reportSuccess(reply);
        // Only a successful request adds its duration; a failed one has returned before this
        // point.
        addToHomeDataLoadTime(reply);
        m_geolocationInfo = reply.value;
        takeGeoLocationCookie(reply);
        if (completion)
            completion(m_geolocationInfo);
    });
}

// Takes the first stored cookie with the identity cookie's name. If there is none the member stays
// empty, and requests go out without the cookie until a reply brings one.
void CRVNWatchService::loadGeoLocationCookie()
{
    for (auto& cookie : net::CookieStore::shared().cookies()) {
        if (cookie.name == kGeoLocationCookieName) {
            m_geoLocationCookie = std::move(cookie);
            return;
        }
    }
}

// Does nothing when no cookie is held, so a cookie already in the store is never cleared from
// here.
void CRVNWatchService::saveGeoLocationCookie() const
{
    if (m_geoLocationCookie)
        net::CookieStore::shared().setCookie(*m_geoLocationCookie);
}

// Reads the value back from the request header the cookie would produce, so the result is the text
// the service receives. Nothing is returned when no cookie is held or the header does not have the
// expected form.
std::optional<std::string> CRVNWatchService::ZOLTForGeoLocationCookie() const
{
    if (!m_geoLocationCookie)
        return std::nullopt;
    // The "Cookie" field of that one cookie reads "ZOLT=<value>"; the value is everything after the
    // name's "=", also when it holds "=" itself.
    auto header = net::CookieStore::requestHeaderFields({ *m_geoLocationCookie }).value("Cookie");
    if (!header)
        return std::nullopt;
    auto equals = header->find('=');
    // The name is compared as a whole: in "ZOLT=ab=c" the first "=" is at 4, characters 0 to 3 are
    // the name, and the value from 5 on is "ab=c".
    if (equals == std::string::npos || std::string_view(*header).substr(0, equals) != kGeoLocationCookieName)
        return std::nullopt;
    return header->substr(equals + 1);
}

// MARK: - Entitlement

nlohmann::json CRVNWatchService::createPostParamsDictionaryForVideoId(const std::optional<std::string>& videoId,
    const std::string& videoType, const std::string& token, const std::string& zipcode, const std::string& userId,
    const std::string& prefBitRate) const
{
    const auto& configuration = CRVNConfiguration::sharedConfiguration();
    // The fields common to the play manifest and authorize requests. Brand, device, token type,
    // requestor and key come from the configuration, the rest from the caller, whose values are
    // passed on unchanged.
    nlohmann::json form {
        { "brand", configuration.brand() },
        { "device", configuration.device() },
        { "video_type", videoType },
        { "token_type", configuration.tokenType() },
        { "token", token },
        { "adobe_requestor_id", configuration.adobeRequestorId() },
        { "prefBitrate", prefBitRate },
        { "ak", configuration.corvanePartnerAPIKey() },
        { "zipcode", zipcode },
        { "user_id", userId },
    };
    // The live stream has no video id, and the field is then left out rather than sent empty or as
    // null.
    if (videoId)
        form["video_id"] = *videoId;
    return form;
}

// Looks for the service's own error list inside a reply that arrived successfully. True means that
// an error was found and the callback, if given, has already run, so the caller must stop. False
// means only that no usable error was listed; the reply may still lack what the caller needs.
bool CRVNWatchService::didErrorOccurForEntitlementAPIResponse(const nlohmann::json& response,
    const std::optional<std::string>& videoId, const FailureCallback& onFailure) const
{
    const auto* errors = valueAtPath(response, { "errors", "errors" });
    if (!errors || !errors->is_array())
        return false;
    bool outOfCountry = false;
    std::string codes;
    std::string messages;
    bool counted = false;
    for (const auto& entry : *errors) {
        const auto* code = valueAtPath(entry, { "code" });
        const auto* message = valueAtPath(entry, { "message" });
        // An entry without both a code and a message adds nothing to the texts and does not count
        // as an error.
        if (!code || !message || code->is_null() || message->is_null())
            continue;
        auto codeValue = integerValue(*code);
        // One out-of-country code is enough: once set, the flag survives later entries with other
        // codes, so the order of the list does not matter.
        for (auto outOfCountryCode : kEntitlementOutOfCountryCodes)
            outOfCountry = outOfCountry || codeValue == outOfCountryCode;
        // Separators go only between usable entries, so skipped ones leave no gaps. Codes 12 and
        // 34 with messages "a" and "b" become "12-34" and "a | b".
        if (counted) {
            codes += "-";
            messages += " | ";
        }
        codes += QMParser::NSStringConsistencyCheck(*code);
        messages += QMParser::NSStringConsistencyCheck(*message);
        counted = true;
    }
    // A list that is empty or holds only incomplete entries is no error, and the caller goes on to
    // read the reply.
    if (!counted)
        return false;

    // Builds the text that identifies the error: codes 12 and 34 for video "v1" give
    // "entitlement-error-v1-12-34", and for the live stream, which has no id,
    // "entitlement-error-12-34".
    std::string errorText = outOfCountry ? "user-out-of-country-" : "entitlement-error-";
    if (videoId)
        errorText += *videoId + "-";
    errorText += codes;
    // The out-of-country case asks for its own kind of message; other errors ask for the custom
    // kind. The service's joined messages are passed along in both cases.
    auto kind = outOfCountry ? CRVNErrorMessageTypeUserOutOfCountry : CRVNErrorMessageTypeCustom;
    auto message = CRVNErrorHandling::shared().getErrorMessageForError(kind, errorText, messages).value_or("");
    if (onFailure)
        onFailure(fnd::Error(kEntitlementErrorDomain, 0, nlohmann::json { { std::string(kErrorMessageKey), message } }));
    return true;
}

namespace {

// The names of the required arguments that are missing, joined by ", "; empty when none is.
std::string missingArguments(std::initializer_list<std::pair<std::string_view, const std::optional<std::string>*>> arguments)
{
    std::string missing;
    // Each pair points at the caller's optional, so the list must be used while those arguments
    // are alive. An empty string counts as given; only an optional without a value is missing.
    // With no zip code and no bit rate the result is "zip code, bit rate".
    for (const auto& [name, value] : arguments) {
        if (value->has_value())
            continue;
        if (!missing.empty())
            missing += ", ";
        missing += name;
    }
    return missing;
}

// The same for the arguments of an on-demand video's entitlement request.
std::string missingOnDemandArguments(const std::optional<std::string>& videoId, const std::optional<std::string>& videoType,
    const std::optional<std::string>& zipcode, const std::optional<std::string>& userId, const std::optional<std::string>& prefBitRate)
{
    // The token is deliberately not in the list: a request without one is still sent, with an
    // empty token.
    return missingArguments({ { "video id", &videoId }, { "video type", &videoType }, { "zip code", &zipcode },
        { "user id", &userId }, { "bit rate", &prefBitRate } });
}

// Gives a text such as "The authorize request was not sent: missing user id", with the names in
// the order the caller listed them.
fnd::Error missingArgumentError(std::string_view request, const std::string& missing)
{
    return watchServiceError(CRVNWatchService::kWatchServiceMissingArgument,
        "The " + std::string(request) + " request was not sent: missing " + missing);
}

} // namespace

// Checks the arguments the live stream needs, then joins the on-demand path with no video id and
// the configured live video type. The callback gets the play URL.
void CRVNWatchService::requestEntitlementPlaymanifestAPIAuthorizationForLiveWithToken(const std::optional<std::string>& token,
    const std::optional<std::string>& zipcode, const std::optional<std::string>& userId,
    const std::optional<std::string>& prefBitRate, StringSuccess onSuccess, FailureCallback onFailure)
{
    auto missing = missingArguments({ { "zip code", &zipcode }, { "user id", &userId }, { "bit rate", &prefBitRate } });
    if (!missing.empty())
        return failLater(onFailure, missingArgumentError("play manifest", missing));
    // The optionals can be dereferenced here because the check above has returned if any of them
    // had no value.
    requestEntitlementPlaymanifest(std::nullopt, CRVNConfiguration::sharedConfiguration().liveVideoType(), token, *zipcode,
        *userId, *prefBitRate, std::move(onSuccess), std::move(onFailure));
}

// The on-demand counterpart, which also requires the video id and the video type. Both forms share
// the method below, so their replies are read by the same rules.
void CRVNWatchService::requestEntitlementPlaymanifestAPIAuthorizationForVideoId(const std::optional<std::string>& videoId,
    const std::optional<std::string>& videoType, const std::optional<std::string>& token,
    const std::optional<std::string>& zipcode, const std::optional<std::string>& userId,
    const std::optional<std::string>& prefBitRate, StringSuccess onSuccess, FailureCallback onFailure)
{
    auto missing = missingOnDemandArguments(videoId, videoType, zipcode, userId, prefBitRate);
    if (!missing.empty())
        return failLater(onFailure, missingArgumentError("play manifest", missing));
    requestEntitlementPlaymanifest(videoId, *videoType, token, *zipcode, *userId, *prefBitRate, std::move(onSuccess),
        std::move(onFailure));
}

// Expects arguments that have already been checked. It posts the form and answers with the first
// asset's URL of the first channel, or with a failure for a transport error, a listed entitlement
// error or a reply without a URL.
void CRVNWatchService::requestEntitlementPlaymanifest(const std::optional<std::string>& videoId, const std::string& videoType,
    const std::optional<std::string>& token, const std::string& zipcode, const std::string& userId,
    const std::string& prefBitRate, StringSuccess onSuccess, FailureCallback onFailure)
{
    auto form = createPostParamsDictionaryForVideoId(videoId, videoType, token.value_or(""), zipcode, userId, prefBitRate);
    auto manager = acceptingJsonRequestManager(CRVNConfiguration::sharedConfiguration().masheryCorvaneEntitlementBaseURL());
    manager->post(CRVNConfiguration::sharedConfiguration().entitlementPlaymanifestEndpointURL(), form,
        [this, videoId, onSuccess = std::move(onSuccess), onFailure = std::move(onFailure)](net::HttpReply reply) {
            const auto& report = playmanifestReport();
            if (!reportedSuccess(report, reply, onFailure))
                return;
            // The request itself has been reported as a success by now, so from here on a failure
            // is reported as a reply in the wrong form before the caller hears of it.
            auto reportedFailure = reportingWrongForm(report, reply, onFailure);
            const auto* entitlement = valueAtPath(reply.value, { "entitlement" });
            // In this reply the error list sits under "entitlement"; a reply without that object
            // skips the check and is judged by its play URL alone.
            if (entitlement && didErrorOccurForEntitlementAPIResponse(*entitlement, videoId, reportedFailure))
                return;
            // Both "channel" and "asset" must be lists, and only their first elements are
            // considered. An empty first list or an empty URL text is a failure even if a later
            // element has a URL.
            const auto* channel = firstElement(valueAtPath(reply.value, { "channels", "channel" }));
            const auto* asset = channel ? firstElement(valueAtPath(*channel, { "assets", "asset" })) : nullptr;
            auto playURL = asset ? nonEmptyText(valueAtPath(*asset, { "value" })) : std::nullopt;
            if (!playURL)
                return reportedFailure(watchServiceError(kWatchServiceUnreadableReply, "The play manifest reply holds no play URL"));
            if (onSuccess)
                onSuccess(*playURL);
        });
}

// Follows the same course as the play manifest request with another endpoint, and answers with a
// session key instead of a URL.
void CRVNWatchService::requestEntitlementAuthorizeAPIAuthorizationForVideoId(const std::optional<std::string>& videoId,
    const std::optional<std::string>& videoType, const std::optional<std::string>& token,
    const std::optional<std::string>& zipcode, const std::optional<std::string>& userId,
    const std::optional<std::string>& prefBitRate, StringSuccess onSuccess, FailureCallback onFailure)
{
    auto missing = missingOnDemandArguments(videoId, videoType, zipcode, userId, prefBitRate);
    if (!missing.empty())
        return failLater(onFailure, missingArgumentError("authorize", missing));
    auto form = createPostParamsDictionaryForVideoId(videoId, *videoType, token.value_or(""), *zipcode, *userId, *prefBitRate);
    auto manager = acceptingJsonRequestManager(CRVNConfiguration::sharedConfiguration().masheryCorvaneEntitlementBaseURL());
    manager->post(CRVNConfiguration::sharedConfiguration().entitlementAuthorizeEndpointURL(), form,
        [this, videoId, onSuccess = std::move(onSuccess), onFailure = std::move(onFailure)](net::HttpReply reply) {
            const auto& report = authorizeReport();
            if (!reportedSuccess(report, reply, onFailure))
                return;
            auto reportedFailure = reportingWrongForm(report, reply, onFailure);
            // Here the error list is at the top of the reply, so the whole reply is passed rather
            // than its "entitlement" object.
            if (didErrorOccurForEntitlementAPIResponse(reply.value, videoId, reportedFailure))
                return;
            auto sessionKey = nonEmptyText(valueAtPath(reply.value, { "uplynkData", "sessionKey" }));
            // This case calls the caller's callback directly and not through reportedFailure,
            // because it has a report of its own and would otherwise be reported twice.
            if (!sessionKey) {
                authorizeWithoutSessionKeyReport().reportWrongForm(reply);
                fnd::logMessage("No session id in the entitlement service response");
                if (onFailure)
                    onFailure(watchServiceError(kWatchServiceUnreadableReply, "The authorize reply holds no session key"));
                return;
            }
            if (onSuccess)
                onSuccess(*sessionKey);
        });
}

// MARK: - Video, live channel and asset information

namespace {

// The asset information request reports through this one too, so a change here affects both
// requests.
const QMTRequestReport& videoInfoReport()
{
    static const QMTRequestReport report("contents", "0316", QMTErrorEventCodeVideoError, QMTErrorEventCodeVideoError, true);
    return report;
}

const QMTRequestReport& channelReport()
{
    static const QMTRequestReport report("contents", "1301", QMTErrorEventCodeApiError, std::nullopt, true);
    return report;
}

// Shares its first two values with the video information report but uses another event code and
// last argument, so the two cannot be merged.
const QMTRequestReport& videoListReport()
{
    static const QMTRequestReport report("contents", "0316", QMTErrorEventCodeApiError, std::nullopt, false);
    return report;
}

const QMTRequestReport& distributorsReport()
{
    static const QMTRequestReport report("distributor", "0500", QMTErrorEventCodeApiError, std::nullopt, true);
    return report;
}

// The key Cocoa uses for an error's recovery suggestion.
constexpr std::string_view kLocalizedRecoverySuggestionKey = "NSLocalizedRecoverySuggestion";

// The same sentence serves as description and failure reason, so a reader of either key finds out
// which video was asked for.
fnd::Error noVideoError(const std::string& videoId)
{
    const std::string description = "No video for video id: " + videoId;
    return fnd::Error(CRVNWatchService::kWatchAPIVideoErrorDomain, -2,
        {
            { std::string(fnd::kLocalizedDescriptionKey), description },
            { std::string(fnd::kLocalizedFailureReasonKey), description },
            { std::string(kLocalizedRecoverySuggestionKey), "Check if the video asset is valid on the video service" },
        });
}

// Why the first of the reply's objects whose own identifiers are too long to be any is malformed.
std::optional<std::string> malformedIdentifiers(std::initializer_list<const nlohmann::json*> objects)
{
    // The objects are checked in the order given and the first bad one supplies the reason. Null
    // entries are skipped, so callers can pass the result of valueAtPath without testing it.
    for (const auto* object : objects) {
        if (object) {
            if (auto oversized = fnd::oversizedIdentifier(*object))
                return oversized;
        }
    }
    return std::nullopt;
}

// Copies the value at the path into the dictionary under the key when the reply has one.
void copyValue(nlohmann::json& dictionary, std::string_view key, const nlohmann::json& root, std::initializer_list<std::string_view> path)
{
    const auto* value = valueAtPath(root, path);
    // A missing value and a JSON null both leave the key out, so readers of these dictionaries
    // have to test for presence and never meet a null copied here.
    if (value && !value->is_null())
        dictionary[std::string(key)] = *value;
}

// The video-information dictionary of the reply's video object.
nlohmann::json videoInfoDictionary(const nlohmann::json& video)
{
    using Service = CRVNWatchService;
    // Every entry is optional: a video with none of the fields gives an empty dictionary, not a
    // failure.
    auto info = nlohmann::json::object();
    copyValue(info, Service::kVideoIdKey, video, { "@id" });
    // The title is stored twice. The first key always holds text and is set only for a string,
    // number or boolean; the second keeps the value just as the reply has it, so a numeric title
    // stays a number there.
    if (const auto* title = valueAtPath(video, { "title" }); title && !title->is_null()) {
        if (title->is_string() || title->is_number() || title->is_boolean())
            info[std::string(Service::kVideoTitleKey)] = QMParser::NSStringConsistencyCheck(*title);
        info[std::string(Service::kVideoShowEpisodeNameKey)] = *title;
    }
    // The key is left out when no asset offers a URL; the request as a whole still succeeds, and
    // the caller has to check for it.
    if (const auto* asset = valueAtPath(video, { "assets", "asset" })) {
        if (auto url = Service::selectVideoURLFromAsset(*asset))
            info[std::string(Service::kVideoURLKey)] = *url;
    }
    copyValue(info, Service::kVideoTypeKey, video, { "@type" });
    copyValue(info, Service::kVideoRatingKey, video, { "tvrating", "rating" });
    copyValue(info, Service::kFreewheelIdKey, video, { "adtarget", "freewheel", "cid" });
    copyValue(info, Service::kCShowFreeWheelIdKey, video, { "adtarget", "freewheel", "cshow" });
    // The reply gives milliseconds as a number or as text, and the dictionary holds seconds: 90500
    // becomes 90.5. A duration object without a usable "$" is stored as 0, whereas a duration that
    // is missing or not an object leaves the key out.
    if (const auto* duration = valueAtPath(video, { "duration" }); duration && duration->is_object()) {
        const auto* milliseconds = valueAtPath(*duration, { "$" });
        double value = 0;
        if (milliseconds && milliseconds->is_number())
            value = milliseconds->get<double>();
        else if (milliseconds && milliseconds->is_string())
            value = fnd::doubleValue(milliseconds->get_ref<const std::string&>());
        info[std::string(Service::kVideoDurationKey)] = value / 1000.0;
    }
    copyValue(info, Service::kCShowKey, video, { "show", "trackcode", "generic", "cshow" });
    copyValue(info, Service::kVideoDayPartKey, video, { "show", "trackcode", "generic", "ccategory" });
    copyValue(info, Service::kShowTrackCodeGenreKey, video, { "show", "trackcode", "generic", "cgenre" });
    // The comScore block names the show only; its "cshow" serves as the comScore genre too.
    copyValue(info, Service::kComscoreCShowKey, video, { "show", "trackcode", "comscore", "cshow" });
    copyValue(info, Service::kComscoreCGenreKey, video, { "show", "trackcode", "comscore", "cshow" });
    copyValue(info, Service::kVideoShowTitleKey, video, { "show", "title" });
    copyValue(info, Service::kVideoShowIdKey, video, { "show", "@id" });
    copyValue(info, Service::kVideoShowSeasonTypeKey, video, { "show", "@type" });
    copyValue(info, Service::kShowPrefixKey, video, { "show", "prefix" });
    copyValue(info, Service::kShowLangKey, video, { "show", "@lang" });
    // The same value goes under two keys, so a change of its path has to be made in both lines.
    copyValue(info, Service::kCVideoKey, video, { "trackcode", "generic", "cvideo" });
    copyValue(info, Service::kVideoTrackCodeCVideoKey, video, { "trackcode", "generic", "cvideo" });
    copyValue(info, Service::kVideoAirDateKey, video, { "airdates", "airdate" });
    copyValue(info, Service::kVideoAvailDateKey, video, { "availdate" });
    copyValue(info, Service::kVideoExpirationDateKey, video, { "expiredate" });
    // Season and episode are stored as integers whatever form the reply uses, and a value that
    // reads as 0 is left out.
    if (const auto* season = valueAtPath(video, { "season", "@num" })) {
        if (auto number = QMParser::NSIntegerConsistencyCheck(*season))
            info[std::string(Service::kVideoShowSeasonKey)] = number;
    }
    if (const auto* episode = valueAtPath(video, { "number" })) {
        if (auto number = QMParser::NSIntegerConsistencyCheck(*episode))
            info[std::string(Service::kVideoShowEpisodeKey)] = number;
    }
    copyValue(info, Service::kVideoAccessLevelKey, video, { "@accesslevel" });
    copyValue(info, Service::kCrossIdKey, video, { "@tmsid" });
    copyValue(info, Service::kCCURLKey, video, { "closedcaption", "src", "$" });
    return info;
}

} // namespace

// Accepts a single asset or a list of them. A single asset is used whatever its storage type,
// while from a list only one stored at "uplynk" will do.
std::optional<std::string> CRVNWatchService::selectVideoURLFromAsset(const nlohmann::json& asset)
{
    const nlohmann::json* chosen = &asset;
    if (asset.is_array()) {
        chosen = nullptr;
        for (const auto& element : asset) {
            const auto* storageType = valueAtPath(element, { "@storagetype" });
            if (storageType && *storageType == "uplynk") {
                chosen = &element;
                // The first match decides: if it has no text under "$", there is no URL, and later
                // matches are not tried.
                break;
            }
        }
    }
    const auto* url = chosen ? valueAtPath(*chosen, { "$" }) : nullptr;
    if (!url || !url->is_string())
        return std::nullopt;
    return url->get<std::string>();
}

// Fetches one video and answers with its dictionary. A reply passes three checks first, for a
// count above nothing, a readable video object and identifiers of a sane length, and each failure
// ends the handler.
void CRVNWatchService::requestVideoInfoForVideoId(const std::optional<std::string>& videoId, DictionarySuccess onSuccess,
    FailureCallback onFailure)
{
    if (!videoId)
        return failLater(onFailure, missingArgumentError("video information", "video id"));
    const auto& configuration = CRVNConfiguration::sharedConfiguration();
    // The id is put into the endpoint's path in place of the configured tag, so the request needs
    // no parameters.
    auto path = CRVNRequestPath::fillingTag(configuration.videoInfoEndpointURL(), configuration.videoInfoVideoIdTag(), *videoId);
    videoInfoRequestManager()->get(path, nullptr,
        [videoId = *videoId, onSuccess = std::move(onSuccess), onFailure = std::move(onFailure)](net::HttpReply reply) {
            const auto& report = videoInfoReport();
            if (!reportedSuccess(report, reply, onFailure))
                return;
            const auto* count = valueAtPath(reply.value, { "videos", "@count" });
            // A count that is missing is treated like a count of 0: the service knows no such
            // video, which gets its own error domain instead of the unreadable-reply error.
            if (!count || QMParser::NSIntegerConsistencyCheck(*count) == 0) {
                auto error = noVideoError(videoId);
                if (onFailure)
                    onFailure(error);
                // The event is built by hand, unlike in the other failures, so that it can carry
                // the text that names the video.
                QMTelemetryTracker::sharedManager().trackErrorEventWithCode(QMTErrorEventCodeVideoError,
                    report.errorEvent(reply, QMTRequestReport::kWrongFormCause, error.localizedDescription()));
                return;
            }
            const auto* video = valueAtPath(reply.value, { "videos", "video" });
            // One object is expected here; a list of videos is refused as unreadable.
            if (!video || !video->is_object()) {
                report.reportWrongForm(reply);
                if (onFailure)
                    onFailure(watchServiceError(kWatchServiceUnreadableReply, "The video information reply holds no readable video for video id: " + videoId));
                return;
            }
            // An identifier of megabytes would be copied into every request and report about the video.
            if (auto oversized = malformedIdentifiers({ video, valueAtPath(*video, { "show" }) })) {
                report.reportWrongForm(reply);
                const std::string reason = "The video information reply's video is malformed: " + *oversized;
                fnd::logMessage(reason);
                if (onFailure)
                    onFailure(watchServiceError(kWatchServiceUnreadableReply, reason));
                return;
            }
            if (onSuccess)
                onSuccess(videoInfoDictionary(*video));
        });
}

// Answers with four facts about the live channel or fails; a partly filled dictionary never
// reaches the caller.
void CRVNWatchService::requestChannelOnSuccess(DictionarySuccess onSuccess, FailureCallback onFailure)
{
    channelRequestManager()->get(CRVNConfiguration::sharedConfiguration().channelEndpointURL(), nullptr,
        [onSuccess = std::move(onSuccess), onFailure = std::move(onFailure)](net::HttpReply reply) {
            const auto& report = channelReport();
            if (!reportedSuccess(report, reply, onFailure))
                return;
            auto channelInfo = nlohmann::json::object();
            const auto* channel = valueAtPath(reply.value, { "channels", "channel" });
            // Runs before anything is copied. A missing channel passes this check, because null
            // objects are skipped, and is caught by the count of values further down.
            if (auto oversized = malformedIdentifiers({ channel })) {
                const std::string reason = "The live channel reply's channel is malformed: " + *oversized;
                fnd::logMessage(reason);
                if (onFailure)
                    onFailure(watchServiceError(kWatchServiceUnreadableReply, reason));
                return;
            }
            // The number of values copied here must equal the 4 tested below. A null or missing
            // value adds no key, so the size alone shows whether the channel is complete; adding a
            // fifth value means changing the test and its message as well.
            if (channel) {
                copyValue(channelInfo, kChannelAccessLevelKey, *channel, { "@accesslevel" });
                copyValue(channelInfo, kChannelAssetIdKey, *channel, { "@id" });
                copyValue(channelInfo, kChannelAssetUrlKey, *channel, { "assets", "asset", "$" });
                copyValue(channelInfo, kChannelAssetRatingKey, *channel, { "tvrating", "rating" });
            }
            // The live stream cannot be set up from a part of the channel.
            if (channelInfo.size() != 4) {
                if (onFailure)
                    onFailure(watchServiceError(kWatchServiceUnreadableReply, "The live channel reply lacks the channel's access level, asset id, asset URL or rating"));
                return;
            }
            if (onSuccess)
                onSuccess(channelInfo);
        });
}

// Asks for the asset being played in a playback session. A transport failure passes its error to
// the callback, while a reply that cannot be used passes none, so the callback must cope with an
// empty optional.
void CRVNWatchService::requestAssetInfoForAssetId(const std::string& assetId, const std::string& uplynkSessionId,
    DictionarySuccess onSuccess, OptionalErrorFailure onFailure)
{
    const auto& configuration = CRVNConfiguration::sharedConfiguration();
    auto path = CRVNRequestPath::fillingTag(configuration.assetInfoUplynkEndpointURL(), configuration.assetInfoUplynkAssetIdTag(), assetId);
    // Works on the path already filled with the asset id, so both replacements end up in one path.
    path = CRVNRequestPath::fillingTag(path, configuration.assetInfoUplynkAssetSessionTag(), uplynkSessionId);
    assetInfoRequestManager()->get(path, nullptr, [onSuccess = std::move(onSuccess), onFailure = std::move(onFailure)](net::HttpReply reply) {
        const auto& report = videoInfoReport();
        // The callback takes an optional error but converts to the plain failure callback here; an
        // empty one stays empty after the conversion, so the test inside reportedSuccess still
        // holds.
        if (!reportedSuccess(report, reply, onFailure))
            return;
        const auto* error = valueAtPath(reply.value, { "error" });
        // A reply without an "error" field, or with one that reads as 0, is a good one; any other
        // "error" value marks a failure although the transfer succeeded.
        if (!reply.value.is_object() || (error && QMParser::NSIntegerConsistencyCheck(*error) != 0)) {
            report.reportWrongForm(reply);
            if (onFailure)
                onFailure(std::nullopt);
            return;
        }
        // The live stream reads "isAd" alone: a reply without one of the three values still answers.
        auto assetInfo = nlohmann::json::object();
        copyValue(assetInfo, kAssetIsAdKey, reply.value, { "is_ad" });
        copyValue(assetInfo, kAssetIdKey, reply.value, { "asset" });
        copyValue(assetInfo, kAssetDescriptionKey, reply.value, { "desc" });
        if (onSuccess)
            onSuccess(assetInfo);
    });
}

// Hands the decoded reply to the caller without looking into it, so its form has to be checked by
// the receiver.
void CRVNWatchService::requestVideosInfoOnSuccess(DictionarySuccess onSuccess, FailureCallback onFailure)
{
    // The session is kept between requests, so the header stays on it; setting it again before
    // each request gives the same result and also covers a newly made session.
    partnersRequestManager()->setDefaultHeader("Accept", "application/json");
    partnersRequestManager()->get(CRVNConfiguration::sharedConfiguration().videosServiceEndpointURL(), nullptr,
        [onSuccess = std::move(onSuccess), onFailure = std::move(onFailure)](net::HttpReply reply) {
            const auto& report = videoListReport();
            if (!reportedSuccess(report, reply, onFailure))
                return;
            if (onSuccess)
                onSuccess(reply.value);
        });
}

// MARK: - Provider list

fnd::Promise<std::shared_ptr<CRVNDistributorsModel>> CRVNWatchService::requestDistributorsInformation()
{
    // Answers through a promise instead of callbacks. The provider list comes as XML, so it gets a
    // session of its own with the XML decoder in place of the shared JSON set-up.
    const auto& configuration = CRVNConfiguration::sharedConfiguration();
    auto manager = std::make_shared<net::HttpSession>(configuration.masheryCorvanePartnerBaseURLV1());
    manager->setResponseDecoder(std::make_shared<net::XmlDictionaryResponseDecoder>());
    manager->setSecurityPolicy(CRVNServiceSecurityPolicy::policy());
    auto parameters = nlohmann::json::object();
    // The user's network provider is sent only when an earlier geolocation reply named one as
    // text. Asked before any geolocation request has succeeded, the service gets no "isp" and the
    // request still goes out.
    if (auto isp = geolocationUserValue("isp"); isp && isp->is_string())
        parameters["isp"] = *isp;
    auto path = configuration.distributorsEndpointURL();
    // This function uses the method's locals by reference, so it has to run before the method
    // returns. The reply handler runs later and therefore copies the resolver.
    return fnd::Promise<std::shared_ptr<CRVNDistributorsModel>>([&](fnd::Resolver<std::shared_ptr<CRVNDistributorsModel>> resolver) {
        manager->get(path, parameters, [resolver](net::HttpReply reply) {
            const auto& report = distributorsReport();
            if (!reply.ok()) {
                report.reportFailure(reply);
                resolver.reject(*reply.error);
                return;
            }
            // Success refers to the transfer alone, as the report is made before the parser has
            // seen the reply; the promise then resolves with the parser's result as it is.
            report.reportSuccess(reply);
            CRVNDistributorsParser parser;
            resolver.resolve(parser.parseDistributors(reply.value));
        });
    });
}
