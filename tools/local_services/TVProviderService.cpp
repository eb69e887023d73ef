/*
 * Answers a player's TV-provider sign-in over HTTP and remembers, per device, who is signed in and
 * which tokens were given out. A device first posts its signed requestor, then goes through the
 * login page, whose confirm step records the provider; the metadata and authorize routes read that
 * record, and tokenAuthorizes() later matches a token to its video. httplib runs handlers on
 * several threads, so m_devices and m_issuedTokens are touched only under m_mutex, held for short
 * lookups. The handlers keep a bare this, so the service must outlive the server's use of them.
 */
#include "tools/local_services/TVProviderService.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Digest.h"
#include "platform/foundation/Security.h"
#include "platform/foundation/TimeZone.h"
#include "platform/foundation/URL.h"

#include <httplib.h>
#include <pugixml.hpp>

#include <algorithm>
#include <chrono>

namespace qmlocal {

namespace {

constexpr const char* kJSON = "application/json";
constexpr std::string_view kTimeToLiveFormat = "yyyy/MM/dd HH:mm:ss zzz Z";
// Thirty days in seconds, 2,592,000. It only shapes the expiry that the metadata route reports; no
// timer here ends a sign-in.
constexpr double kAuthenticationLifetime = 30 * 24 * 60 * 60.0;

// Strings in the body must be valid UTF-8, because nlohmann's dump() throws on others.
void reply(httplib::Response& response, const nlohmann::json& body, int status = 200)
{
    response.status = status;
    response.set_content(body.dump(), kJSON);
}

// Returns void like reply(), so a handler can refuse and leave in one return statement.
void refuse(httplib::Response& response, int status, std::string_view code, std::string_view description)
{
    reply(response, { { "code", std::string(code) }, { "description", std::string(description) } }, status);
}

// A field of the query or, for a form post, of the body.
std::string field(const httplib::Request& request, const std::string& name)
{
    // A parameter that is present but empty ends the search here; the body is not tried after it.
    if (request.has_param(name))
        return request.get_param_value(name);
    // Reads the body as a form whatever its content type. The parser sits in httplib's internal
    // detail namespace, so check this call when the library is upgraded.
    httplib::Params form;
    httplib::detail::parse_query_text(request.body, form);
    auto found = form.find(name);
    // A missing field and an empty one look the same to callers, which therefore test with
    // empty().
    return found != form.end() ? found->second : std::string();
}

std::string query(const nlohmann::json& fields) { return fnd::formEncode(fields); }

} // namespace

fnd::Result<std::unique_ptr<TVProviderService>> TVProviderService::create(const SampleCatalogue& catalogue, std::optional<std::string> signedInProvider)
{
    // The constructor is private, which rules out std::make_unique.
    std::unique_ptr<TVProviderService> service(new TVProviderService(catalogue, std::move(signedInProvider)));
    // Checks the member, not the parameter, which was moved from on the line above. Failing here
    // keeps a mistyped id from becoming the sign-in of every device.
    if (service->m_everyDevice && !service->provider(*service->m_everyDevice))
        return fnd::Error::withDescription("QuillmereLocalServices", 4, "the TV provider " + *service->m_everyDevice + " is not in the catalogue");
    auto identity = fnd::makeSelfSignedPKCS12("Quillmere local requestor", "");
    if (!identity)
        return fnd::Error::withDescription("QuillmereLocalServices", 5, "the TV-provider service could not make its requestor identity");
    // Both halves must come from one identity: a client signs with the keystore and the requestor
    // route checks against the certificate. Neither changes after create(), so handlers read them
    // without the lock.
    service->m_keystore = std::move(identity->pkcs12);
    service->m_certificate = std::move(identity->certificatePEM);
    return service;
}

// The pointer leads into the catalogue's own JSON, so it is good only while the catalogue stays
// alive and unchanged. The first entry with the id wins.
const nlohmann::json* TVProviderService::provider(const std::string& id) const
{
    const auto& providers = m_catalogue.providers();
    if (!providers.is_array())
        return nullptr;
    for (const auto& item : providers) {
        if (catalogueText(item, "id") == id)
            return &item;
    }
    return nullptr;
}

// Looks at the device's own sign-in first, then at the provider given at start. With "a" given at
// start, a new device gets "a", after confirming with "b" it gets "b", and after signing out it
// gets nothing.
std::optional<std::string> TVProviderService::signedInProviderLocked(const std::string& deviceId) const
{
    auto device = m_devices.find(deviceId);
    if (device != m_devices.end() && device->second.signedInProvider)
        return device->second.signedInProvider;
    // A device with no record still counts as signed in here; only an explicit sign-out turns the
    // default off.
    if (m_everyDevice && (device == m_devices.end() || !device->second.signedOut))
        return m_everyDevice;
    return std::nullopt;
}

std::map<std::string, std::string> TVProviderService::signedInDevices() const
{
    std::lock_guard lock(m_mutex);
    std::map<std::string, std::string> devices;
    // Walks the recorded devices only, so with a provider given at start, a device that never made
    // a record is not listed. The helper must not lock again, as std::mutex is not recursive.
    for (const auto& [id, device] : m_devices) {
        if (auto provider = signedInProviderLocked(id))
            devices[id] = *provider;
    }
    return devices;
}

// The helper lambdas are locals, so the handlers capture them by value; a reference would dangle
// once this call returns. Add the routes before the server starts to listen.
void TVProviderService::addRoutes(httplib::Server& server)
{
    // The device that asks, when it has set up a signed requestor; else the refusal is sent.
    auto knownDevice = [this](const httplib::Request& request, httplib::Response& response) -> std::optional<std::string> {
        const std::string deviceId = field(request, "device_id");
        if (deviceId.empty()) {
            refuse(response, 400, "missing_device", "a device_id is needed");
            return std::nullopt;
        }
        std::lock_guard lock(m_mutex);
        auto device = m_devices.find(deviceId);
        // Having a record is not enough: the login and logout pages also create one, with
        // requestorVerified still false.
        if (device == m_devices.end() || !device->second.requestorVerified) {
            refuse(response, 401, "requestor_not_verified", "the device has not set up a signed requestor");
            return std::nullopt;
        }
        return deviceId;
    };
    // The device and the provider it is signed in with, or nothing after a refusal.
    auto signedInDevice = [this, knownDevice](const httplib::Request& request, httplib::Response& response)
        -> std::optional<std::pair<std::string, std::string>> {
        auto deviceId = knownDevice(request, response);
        if (!deviceId)
            return std::nullopt;
        std::optional<std::string> signedIn;
        {
            // knownDevice has already released the mutex, so it can be taken again here. The
            // provider is copied out, and the reply is then built without the lock.
            std::lock_guard lock(m_mutex);
            signedIn = signedInProviderLocked(*deviceId);
        }
        if (!signedIn) {
            // The status is 401 as for an unverified requestor; the code tells a client whether to
            // register again or to sign in.
            refuse(response, 401, "not_authenticated", "the device is not signed in");
            return std::nullopt;
        }
        return std::pair { *deviceId, *signedIn };
    };
    // Falls back to the id as display name when the catalogue has no such provider.
    auto providerRecord = [this](const std::string& id) {
        const nlohmann::json* item = provider(id);
        return nlohmann::json { { "id", id }, { "displayName", item ? catalogueText(*item, "name") : id } };
    };

    server.Post("/tvprovider/requestor", [this](const httplib::Request& request, httplib::Response& response) {
        const std::string deviceId = field(request, "device_id");
        if (deviceId.empty())
            return refuse(response, 400, "missing_device", "a device_id is needed");
        auto signature = fnd::base64Decode(field(request, "signed_requestor_id"));
        // The order of the tests matters: text that is not base64 leaves signature empty and must
        // not be dereferenced. The signed data is the requestor_id exactly as received.
        const bool verified = signature && !signature->empty() && fnd::verifyRawPKCS1(m_certificate, field(request, "requestor_id"), *signature);
        {
            std::lock_guard lock(m_mutex);
            // Creates the record on first contact. A later failed check sets the flag back to
            // false but leaves the sign-in fields alone.
            m_devices[deviceId].requestorVerified = verified;
        }
        // A failed check still answers 200; the client has to read status.
        reply(response, { { "status", verified ? 1 : 0 } });
    });

    // Uses knownDevice, not signedInDevice, because being signed out is an ordinary answer here
    // (status 0), not a refusal.
    auto authenticationStatus = [this, knownDevice, providerRecord](const httplib::Request& request, httplib::Response& response) {
        auto deviceId = knownDevice(request, response);
        if (!deviceId)
            return;
        std::optional<std::string> signedIn;
        {
            std::lock_guard lock(m_mutex);
            signedIn = signedInProviderLocked(*deviceId);
        }
        if (!signedIn)
            return reply(response, { { "status", 0 } });
        reply(response, { { "status", 1 }, { "provider", providerRecord(*signedIn) } });
    };
    server.Get("/tvprovider/authn", authenticationStatus);
    server.Get("/tvprovider/token", authenticationStatus);

    // Needs no device_id, since the list says nothing about a viewer. A catalogue without a
    // provider array gives an empty list.
    server.Get("/tvprovider/providers", [this, providerRecord](const httplib::Request&, httplib::Response& response) {
        nlohmann::json list = nlohmann::json::array();
        if (m_catalogue.providers().is_array()) {
            for (const auto& item : m_catalogue.providers())
                list.push_back(providerRecord(catalogueText(item, "id")));
        }
        reply(response, list);
    });

    server.Post("/tvprovider/select", [this, knownDevice](const httplib::Request& request, httplib::Response& response) {
        auto deviceId = knownDevice(request, response);
        if (!deviceId)
            return;
        const std::string providerId = field(request, "provider_id");
        // Checked before storing, so selectedProvider always names a catalogue entry. Selecting
        // does not sign in; that waits for the confirm route.
        if (!provider(providerId))
            return refuse(response, 404, "unknown_provider", "no provider " + providerId);
        {
            std::lock_guard lock(m_mutex);
            m_devices[*deviceId].selectedProvider = providerId;
        }
        reply(response, { { "status", 1 } });
    });

    // The provider's sign-in page: "Sign in" signs the device in and goes to the redirect address.
    server.Get("/tvprovider/login", [this](const httplib::Request& request, httplib::Response& response) {
        const std::string deviceId = field(request, "device_id");
        const std::string providerId = field(request, "provider_id");
        const std::string redirect = field(request, "redirect_uri");
        const nlohmann::json* item = provider(providerId);
        // A browser shows this route, so the error goes out as a page and not as the JSON of
        // refuse().
        if (deviceId.empty() || redirect.empty() || !item) {
            response.status = 400;
            response.set_content("<html><head><title>Sign-in unavailable</title></head><body><p>This sign-in link is not valid.</p></body></html>", "text/html");
            return;
        }
        // The redirect address may hold its own ? and &, so the fields are form-encoded first to
        // keep it one value, then HTML-escaped below for the href attribute.
        const std::string fields = query({ { "device_id", deviceId }, { "provider_id", providerId }, { "redirect_uri", redirect } });
        const std::string name = htmlEscaped(catalogueText(*item, "name"));
        response.set_content("<html><head><title>Sign in with " + name + "</title></head><body>"
                "<h1>" + name + "</h1><p>Sign in to watch with your TV subscription.</p>"
                "<p><a href=\"/tvprovider/login/confirm?" + htmlEscaped(fields) + "\">Sign in</a></p>"
                "<p><a href=\"/tvprovider/login/cancel\">Cancel</a></p></body></html>",
            "text/html");
    });
    server.Get("/tvprovider/login/confirm", [this](const httplib::Request& request, httplib::Response& response) {
        const std::string deviceId = field(request, "device_id");
        const std::string providerId = field(request, "provider_id");
        const std::string redirect = field(request, "redirect_uri");
        // The confirm address can be opened without the login page, so the fields are tested
        // again.
        if (deviceId.empty() || redirect.empty() || !provider(providerId))
            return refuse(response, 400, "bad_sign_in", "device_id, provider_id and redirect_uri are needed");
        {
            std::lock_guard lock(m_mutex);
            // May create the record of a device that has not posted its requestor; knownDevice
            // goes on refusing it until it does, and the sign-in waits.
            auto& device = m_devices[deviceId];
            // Stored before the redirect is sent, so a client that asks for its status on arrival
            // finds the sign-in.
            device.signedInProvider = providerId;
            device.signedOut = false;
        }
        response.set_redirect(redirect, 302);
    });
    server.Get("/tvprovider/login/cancel", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<html><head><title>Sign-in cancelled</title></head><body><p>You did not sign in.</p></body></html>", "text/html");
    });

    server.Get("/tvprovider/metadata", [this, signedInDevice](const httplib::Request& request, httplib::Response& response) {
        auto device = signedInDevice(request, response);
        if (!device)
            return;
        const std::optional<std::string> deviceId = device->first;
        const std::optional<std::string> signedIn = device->second;
        const std::string name = field(request, "name");
        // Tested before the name, so op 0 gets the expiry whatever name comes with it. The time
        // counts from this request, so each call moves it on.
        if (field(request, "op") == "0") {
            fnd::DateFormatter formatter { std::string(kTimeToLiveFormat) };
            formatter.setTimeZone(fnd::TimeZone::gmt());
            return reply(response, { { "value", formatter.stringFromDate(fnd::Date::dateWithTimeIntervalSinceNow(kAuthenticationLifetime)) } });
        }
        if (name == "tokenSource")
            return reply(response, { { "value", "Local" } });
        // Derived from provider and device alone, so it stays the same across restarts and changes
        // when the device signs in with another provider.
        if (name == "userID")
            return reply(response, { { "value", "user-" + fnd::sha256(*signedIn + "/" + *deviceId).substr(0, 16) } });
        if (name == "hba_status") {
            const nlohmann::json* item = provider(*signedIn);
            // True when the provider's name equals the viewer's isp text exactly. It goes out as a
            // JSON boolean, while the other values are strings.
            const bool homeBased = item && catalogueText(*item, "name") == catalogueText(m_catalogue.viewer(), "isp");
            return reply(response, { { "value", homeBased } });
        }
        refuse(response, 404, "unknown_metadata", "no metadata " + name);
    });

    server.Post("/tvprovider/authorize", [this, signedInDevice](const httplib::Request& request, httplib::Response& response) {
        auto device = signedInDevice(request, response);
        if (!device)
            return;
        const std::optional<std::string> deviceId = device->first;
        const std::optional<std::string> signedIn = device->second;
        pugi::xml_document resource;
        const std::string text = field(request, "resource");
        if (!resource.load_string(text.c_str()))
            return refuse(response, 400, "bad_resource", "the resource is not a Media RSS document");
        // pugixml returns empty nodes for missing children, so the chain needs no checks and ends
        // in an empty string. Only the first item is read.
        const std::string videoId = resource.child("rss").child("channel").child("item").child_value("guid");
        if (videoId.empty())
            return refuse(response, 400, "bad_resource", "the resource names no video");
        const nlohmann::json* item = provider(*signedIn);
        // Without a catalogue entry the list is empty and nothing is refused, which also keeps
        // *item below from being reached with a null pointer.
        const nlohmann::json refused = item ? catalogueList(*item, "refuses") : nlohmann::json::array();
        // Compares JSON values, so the catalogue must list ids as strings: a guid of 12 matches
        // "12" but not the number 12.
        if (std::find(refused.begin(), refused.end(), nlohmann::json(videoId)) != refused.end())
            return refuse(response, 403, "not_in_package", catalogueText(*item, "name") + " does not carry this video");
        // The clock reading makes a repeated authorization of the same video on the same device
        // give a new token.
        const auto stamp = std::chrono::system_clock::now().time_since_epoch().count();
        const std::string token = "local-token-" + fnd::sha256(*deviceId + videoId + std::to_string(stamp)).substr(0, 24);
        {
            std::lock_guard lock(m_mutex);
            m_issuedTokens[token] = videoId;
        }
        reply(response, { { "token", token } });
    });

    // The sign-out page: the device is signed out and sent on to the redirect address.
    server.Get("/tvprovider/logout", [this](const httplib::Request& request, httplib::Response& response) {
        const std::string deviceId = field(request, "device_id");
        const std::string redirect = field(request, "redirect_uri");
        if (deviceId.empty() || redirect.empty())
            return refuse(response, 400, "bad_sign_out", "device_id and redirect_uri are needed");
        {
            std::lock_guard lock(m_mutex);
            auto& device = m_devices[deviceId];
            device.signedInProvider.reset();
            // Clearing the provider is not enough: without this flag the device would fall back to
            // the provider given at start. requestorVerified stays, so signing in again needs no
            // new signature.
            device.signedOut = true;
        }
        response.set_redirect(redirect, 302);
    });
}

// An unknown token and a token issued for another video both give false. The map's std::less<>
// lets the view be looked up without building a string.
bool TVProviderService::tokenAuthorizes(std::string_view token, std::string_view videoId) const
{
    std::lock_guard lock(m_mutex);
    const auto issued = m_issuedTokens.find(token);
    return issued != m_issuedTokens.end() && issued->second == videoId;
}

} // namespace qmlocal
