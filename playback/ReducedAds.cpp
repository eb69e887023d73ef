/*
 * Fetches the viewer's ad-load state over HTTP, turns the JSON reply into a record and keeps it in
 * the user defaults as a keyed archive. A refresh fills the service settings if they are unset,
 * checks the tracking permission and the settings, sends the request and passes the body to
 * outcomeOfReply; a resulting record is stored before the callback runs. Readers go through
 * getLocalData, which decodes the stored archive afresh, so they see a new state only once it is
 * stored. The service settings and the HTTP session are function-local statics shared by the
 * refreshes.
 */
#include "playback/ReducedAds.h"

#include "config/CRVNDeploymentSettings.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpSession.h"
#include "platform/net/JsonResponseDecoder.h"
#include "platform/net/RawResponseDecoder.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

// Runs during static initialization and ties the archived class name to this type, so that
// getLocalData can rebuild a stored record; the variable exists only to trigger the call.
[[maybe_unused]] const bool registeredForArchiving = [] {
    fnd::KeyedUnarchiver::registerClass<ReducedAds>(ReducedAds::kArchiveClassName);
    return true;
}();

struct TargetingService {
    std::string base;
    std::string accessKey;
};

// Empty until initTargetingServiceData or setTargetingService fills it.
std::optional<TargetingService>& targetingService()
{
    static std::optional<TargetingService> service;
    return service;
}

net::HttpSession& targetingSession()
{
    static net::HttpSession* session = [] {
        auto* made = new net::HttpSession; // lives for the process
        // The body stays plain text because outcomeOfReply checks its nesting before parsing it.
        made->setResponseDecoder(std::make_shared<net::RawResponseDecoder>(net::kMaximumDocumentBodySize)); // a JSON document
        made->setHandlesCookies(false);
        return made;
    }();
    return *session;
}

// The constructor filters with this, so adStateString can treat whatever is neither a boolean nor
// an integer as a real.
bool isAdState(const nlohmann::json& value)
{
    return value.is_boolean() || value.is_number();
}

std::string shortestText(double value)
{
    char buffer[32];
    // Without a precision, to_chars writes the shortest text that reads back as the same double
    // (0.25 gives "0.25"); that takes at most 24 characters, so the buffer suffices.
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

// A number's string form, read back as a real; a text is read the same way. Absent or unreadable
// reads as 0.
double timestampSeconds(const nlohmann::json& reply, const char* key)
{
    auto found = reply.find(key);
    if (found == reply.end())
        return 0;
    double milliseconds = 0;
    if (found->is_number())
        milliseconds = found->get<double>();
    else if (found->is_string())
        milliseconds = std::strtod(found->get_ref<const std::string&>().c_str(), nullptr);
    // strtod reads texts such as "inf" and "nan" as non-finite values; they become 0 so that no
    // date is built from them. Otherwise milliseconds become seconds: 1500 gives 1.5.
    return std::isfinite(milliseconds) ? milliseconds / 1000 : 0;
}

std::string describe(const nlohmann::json& value)
{
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_null())
        return "(null)";
    // By default dump throws on invalid UTF-8; replacing the bad bytes keeps the building of an
    // error text from throwing.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Serves both the ad state and the reply's status, so a status of 200, 200.0 or "200" reads the
// same.
long integerValue(const nlohmann::json& value)
{
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_number_integer())
        return static_cast<long>(value.get<long long>());
    if (value.is_number_float()) {
        double real = value.get<double>();
        // NaN, infinities and magnitudes of 1e15 or more give 0 instead of being cast, as a cast
        // outside the target's range is undefined. -2.7 gives -2.
        return std::isfinite(real) && std::fabs(real) < 1e15 ? static_cast<long>(real) : 0;
    }
    if (value.is_string())
        return std::strtol(value.get_ref<const std::string&>().c_str(), nullptr, 10);
    return 0;
}

void callBack(const ReducedAds::Callback& callback, std::optional<fnd::Error> error)
{
    // Callers may pass no callback, and calling an empty std::function throws.
    if (callback)
        callback(std::move(error));
}

} // namespace

ReducedAds::ReducedAds(std::optional<std::string> group, std::optional<nlohmann::json> adState, std::optional<fnd::Date> expiration,
    std::optional<fnd::Date> lastUpdated)
    : m_advertisingId(retrieveDeviceId())
    , m_group(std::move(group))
    , m_adState(adState && isAdState(*adState) ? std::move(adState) : std::nullopt)
    , m_expiration(expiration)
    , m_lastUpdated(lastUpdated)
    , m_created(fnd::Date::now())
{
}

std::optional<std::string> ReducedAds::adStateString() const
{
    if (!m_adState)
        return std::nullopt;
    if (m_adState->is_boolean())
        return std::string(m_adState->get<bool>() ? "1" : "0");
    // Integers are printed directly, since going through a double would lose digits above 2^53.
    if (m_adState->is_number_integer())
        return m_adState->dump();
    return shortestText(m_adState->get<double>());
}

long long ReducedAds::adStateIntegerValue() const
{
    return m_adState ? integerValue(*m_adState) : 0;
}

// An absent field writes no key, which keeps "no group" distinct from an empty group.
// initWithCoder reads these same keys, so renaming one loses that value from archives already
// stored. The advertising identifier is not written.
void ReducedAds::encodeWithCoder(fnd::KeyedArchiver& coder) const
{
    if (m_group)
        coder.encodeString(*m_group, "group");
    if (m_adState)
        coder.encodeJSON(*m_adState, "reducedAds");
    if (m_expiration)
        coder.encodeDate(*m_expiration, "expiration");
    if (m_lastUpdated)
        coder.encodeDate(*m_lastUpdated, "lastUpdated");
    coder.encodeDate(m_created, "created");
}

std::shared_ptr<ReducedAds> ReducedAds::initWithCoder(const fnd::KeyedUnarchiver& coder)
{
    auto state = std::make_shared<ReducedAds>(coder.decodeStringForKey("group"), coder.decodeJSONForKey("reducedAds"),
        coder.decodeDateForKey("expiration"), coder.decodeDateForKey("lastUpdated"));
    // The constructor has just stamped the current time, so the archived creation date is put back
    // over it. The advertising identifier stays the one read from the device now.
    if (auto created = coder.decodeDateForKey("created"))
        state->m_created = *created;
    return state;
}

std::shared_ptr<ReducedAds> ReducedAds::getLocalData()
{
    if (auto data = fnd::UserDefaults::standardUserDefaults().dataForKey(kReducedAdsKey)) {
        if (auto stored = fnd::KeyedUnarchiver::unarchivedObjectOfClass<ReducedAds>(*data))
            return stored;
    }
    // Reached when nothing is stored and also when the stored data does not decode. The ad state
    // is false rather than absent, so adStateString gives "0" and not nothing.
    return std::make_shared<ReducedAds>(std::nullopt, nlohmann::json(false), std::nullopt, std::nullopt);
}

void ReducedAds::storeReducedAdsState(const ReducedAds& state)
{
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    defaults.setData(fnd::KeyedArchiver::archivedDataWithRootObject(state), kReducedAdsKey);
    defaults.synchronize();
}

void ReducedAds::initTargetingServiceData()
{
    // Settings already present win, including those given through setTargetingService before the
    // first refresh.
    if (targetingService())
        return;
    const auto& settings = CRVNDeploymentSettings::sharedSettings();
    targetingService() = TargetingService { settings.targetingServiceUrlBase(), settings.wwAccessKey() };
}

void ReducedAds::setTargetingService(std::string base, std::string accessKey)
{
    targetingService() = TargetingService { std::move(base), std::move(accessKey) };
}

std::string ReducedAds::retrieveDeviceId()
{
    return fnd::Device::currentDevice().advertisingIdentifier();
}

ReducedAds::ReplyOutcome ReducedAds::outcomeOfReply(std::string_view body)
{
    if (body.empty())
        return {};
    // The state is kept whole (copied, stored): a reply nested without bound would overflow the stack.
    if (net::jsonNestsDeeperThan(body, net::JsonResponseDecoder::kMaximumNestingDepth))
        return { nullptr, fnd::Error::withDescription(kReducedAdsErrorDomain, kReducedAdsErrorBadReply, "the targeting service's reply nests deeper than "
                + std::to_string(net::JsonResponseDecoder::kMaximumNestingDepth) + " levels") };
    // With exceptions off, malformed text gives a discarded value, which the next check turns into
    // an error.
    auto reply = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (reply.is_discarded() || !reply.is_object())
        return { nullptr, fnd::Error::withDescription(kReducedAdsErrorDomain, kReducedAdsErrorBadReply, "the targeting service's reply is not a JSON object") };
    auto error = reply.find("error");
    auto status = reply.find("status");
    // An "error" key fails the reply whatever its value, even null, while a missing status alone
    // does not. Status 403 with error "denied" gives code 403 and "403 denied"; status 500 alone
    // gives "500 (null)"; an error "denied" without a status gives code 0 and "0 denied".
    if (error != reply.end() || (status != reply.end() && integerValue(*status) != 200)) {
        long code = status != reply.end() ? integerValue(*status) : 0;
        std::string text = error != reply.end() ? describe(*error) : "(null)";
        return { nullptr, fnd::Error::withDescription(fnd::kURLErrorDomain, code, std::to_string(code) + " " + text) };
    }
    std::optional<std::string> group;
    if (auto found = reply.find("group"); found != reply.end() && found->is_string())
        group = found->get<std::string>();
    // Passed on whatever its type; the constructor drops what is neither a boolean nor a number.
    std::optional<nlohmann::json> adState;
    if (auto found = reply.find("reducedAds"); found != reply.end())
        adState = *found;
    // A missing timestamp reads as 0, so the record then carries the 1970 epoch as its date, not
    // an absent date.
    auto state = std::make_shared<ReducedAds>(std::move(group), std::move(adState),
        fnd::Date::dateWithTimeIntervalSince1970(timestampSeconds(reply, "expireTimestamp")),
        fnd::Date::dateWithTimeIntervalSince1970(timestampSeconds(reply, "currentTimestamp")));
    return { std::move(state), std::nullopt };
}

void ReducedAds::updateReducedAds(Callback callback)
{
    // Must come first: the settings are dereferenced below without a check for presence.
    initTargetingServiceData();
    // Failures found before sending are posted to the main run loop, so the caller gets them after
    // this method has returned, as it would a network result.
    auto fail = [callback](fnd::Error error) {
        fnd::RunLoop::main().post([callback, error] { callBack(callback, error); });
    };
    // The advertising identifier leaves the device only while the viewer allows ad tracking.
    if (!fnd::Device::currentDevice().isAdvertisingTrackingEnabled())
        return fail(fnd::Error::withDescription(kReducedAdsErrorDomain, kReducedAdsErrorTrackingLimited, "ad tracking is limited"));
    const auto& service = *targetingService();
    if (service.base.empty() || service.accessKey.empty())
        return fail(fnd::Error::withDescription(kReducedAdsErrorDomain, kReducedAdsErrorNotConfigured, "the targeting service is not configured"));

    net::HttpRequest request;
    request.method = "GET";
    // The identifier follows the base directly, so the base has to bring its own closing
    // separator. Both values are percent-encoded to keep reserved characters in them from changing
    // the URL's structure.
    request.url = service.base + fnd::percentEncode(retrieveDeviceId(), fnd::URLCharacterSet::QueryValueAllowed)
        + "?key=" + fnd::percentEncode(service.accessKey, fnd::URLCharacterSet::QueryValueAllowed);
    targetingSession().send(std::move(request), [callback](net::HttpReply reply) {
        if (!reply.response) {
            callBack(callback, reply.error);
            return;
        }
        auto outcome = outcomeOfReply(reply.response->text());
        // Stored before the callback runs, so a callback that calls getLocalData already sees the
        // new state. An empty body or an error leaves the stored record alone.
        if (outcome.state)
            storeReducedAdsState(*outcome.state);
        callBack(callback, outcome.error);
    });
}
