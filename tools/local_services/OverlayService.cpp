/*
 * Serves the overlay from values fixed at construction: the constructor copies what it needs out
 * of the viewer's JSON, and the handlers only read those members. The targeting route checks the
 * key before it answers, while the page route gives the same constant text to any caller.
 */
#include "tools/local_services/OverlayService.h"

#include <httplib.h>

#include <chrono>

namespace qmlocal {

namespace {

// The product, 86,400,000, is computed as int before it widens; 25 days or more would overflow
// there.
constexpr int64_t kStateLifetimeMilliseconds = 24 * 60 * 60 * 1000;

void reply(httplib::Response& response, const nlohmann::json& body, int status)
{
    response.status = status;
    response.set_content(body.dump(), "application/json");
}

} // namespace

OverlayService::OverlayService(const nlohmann::json& viewer, std::string accessKey)
    : m_group("3")
    , m_reducedAds(true)
    , m_accessKey(std::move(accessKey))
{
    // Group "3" and reduced ads on stay in force for each value that is missing or of the wrong
    // type.
    auto targeting = viewer.is_object() ? viewer.find("targeting") : viewer.end();
    if (viewer.is_object() && targeting != viewer.end() && targeting->is_object()) {
        if (auto group = targeting->find("group"); group != targeting->end() && group->is_string())
            m_group = group->get<std::string>();
        // Kept as JSON, so a catalogue's 1 is sent as 1 and not as true.
        if (auto reduced = targeting->find("reducedAds"); reduced != targeting->end() && (reduced->is_boolean() || reduced->is_number()))
            m_reducedAds = *reduced;
    }
}

const std::string& OverlayService::overlayPage()
{
    static const std::string page = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Quillmere overlay</title>
<style>body { margin: 0; background: transparent; font-family: sans-serif; }</style></head>
<body>
<script>
var WNG = {
  controlsVisible: false,
  card: { x: 10, y: 10, width: 160, height: 44 },
  playerBuiltInControl: function (visible) {
    WNG.controlsVisible = visible;
    if (typeof WwInterface === "undefined")
      return false;
    WwInterface.setActiveArea(JSON.stringify(visible ? [] : [WNG.card]));
    return true;
  }
};
</script>
</body></html>
)";
    return page;
}

void OverlayService::addRoutes(httplib::Server& server) const
{
    // The handler holds `this`, so the service must outlive the server's use of it. The
    // advertising id is matched but not read.
    server.Get(R"(/targeting/([^/]+))", [this](const httplib::Request& request, httplib::Response& response) {
        if (!request.has_param("key") || request.get_param_value("key") != m_accessKey)
            return reply(response, { { "status", 401 }, { "error", "unknown key" } }, 401);
        // One clock reading serves both timestamps, so they differ by exactly the lifetime.
        const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
        reply(response,
            { { "status", 200 }, { "group", m_group }, { "reducedAds", m_reducedAds }, { "currentTimestamp", now },
                { "expireTimestamp", now + kStateLifetimeMilliseconds } },
            200);
    });
    server.Get("/overlay/index.html", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(overlayPage(), "text/html; charset=utf-8");
    });
}

} // namespace qmlocal
