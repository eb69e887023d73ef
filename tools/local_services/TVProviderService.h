// The local TV-provider authentication service: the requestor check (a signature made with the
// throw-away identity it creates at start), the viewer's sign-in with a provider of the sample
// catalogue through its own sign-in page, the viewer's metadata, the authorization of a resource
// (a Media RSS document) and the sign-out page. Its paths are those the application's
// service-backed provider-authentication client asks for (under /tvprovider/).
//
// Devices are told apart by their "device_id"; a device must have set up a signed requestor before
// it is told anything about a viewer. With a provider given at start, every device counts as
// signed in with it until it signs out.
#pragma once

#include "platform/foundation/Error.h"
#include "tools/local_services/SampleCatalogue.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace httplib {
class Server;
}

namespace qmlocal {

class TVProviderService {
public:
    // Fails when the identity cannot be made or the provider is not in the catalogue.
    static fnd::Result<std::unique_ptr<TVProviderService>> create(const SampleCatalogue& catalogue, std::optional<std::string> signedInProvider);

    void addRoutes(httplib::Server& server);

    // The requestor's signing identity: a PKCS#12 container (DER) with an empty pass phrase.
    const std::string& requestorKeystore() const { return m_keystore; }
    // The providers each device is signed in with.
    std::map<std::string, std::string> signedInDevices() const;
    // Whether the token is one this service issued when it authorized the video (the live channel's
    // id for the live stream). Tokens stay good while the service runs.
    bool tokenAuthorizes(std::string_view token, std::string_view videoId) const;

private:
    struct Device {
        bool requestorVerified = false;
        std::optional<std::string> selectedProvider;
        std::optional<std::string> signedInProvider;
        bool signedOut = false;
    };

    TVProviderService(const SampleCatalogue& catalogue, std::optional<std::string> signedInProvider) : m_catalogue(catalogue), m_everyDevice(std::move(signedInProvider)) {}

    const nlohmann::json* provider(const std::string& id) const;
    // The provider the device is signed in with (under the lock).
    std::optional<std::string> signedInProviderLocked(const std::string& deviceId) const;

    const SampleCatalogue& m_catalogue;
    const std::optional<std::string> m_everyDevice;
    std::string m_keystore;
    std::string m_certificate;

    mutable std::mutex m_mutex; // guards m_devices and m_issuedTokens
    std::map<std::string, Device> m_devices;
    std::map<std::string, std::string, std::less<>> m_issuedTokens; // token -> the video it authorizes
};

} // namespace qmlocal
