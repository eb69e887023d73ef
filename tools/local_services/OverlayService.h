// The interactive overlay's host: its targeting service and its overlay page.
//   GET /targeting/<advertising id>?key=K   with the service's access key: {"status":200, "group",
//                                           "reducedAds", "currentTimestamp", "expireTimestamp"}
//                                           (milliseconds since 1970; the state lasts a day), from
//                                           the catalogue viewer's "targeting"; another key:
//                                           401 {"status":401,"error":"unknown key"}
//   GET /overlay/index.html                 a transparent page whose script declares
//                                           WNG.playerBuiltInControl: while the native controls
//                                           are hidden it asks for touches in its card at the top
//                                           left (10, 10, 160 x 44), and for none while they show
// The access key is drawn at start; the run settings give it to the application.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace httplib {
class Server;
}

namespace qmlocal {

class OverlayService {
public:
    // `viewer` is the catalogue's viewer; its "targeting" holds "group" and "reducedAds".
    OverlayService(const nlohmann::json& viewer, std::string accessKey);

    const std::string& accessKey() const { return m_accessKey; }
    void addRoutes(httplib::Server& server) const;

    // The page's markup.
    static const std::string& overlayPage();

private:
    std::string m_group;
    nlohmann::json m_reducedAds;
    std::string m_accessKey;
};

} // namespace qmlocal
