// Local stand-ins of the channel's services, for running the application on one machine and for
// tests: the content server, the video platform, the telemetry service, the support service and the
// images and the ad server, each an HTTP server on 127.0.0.1 on a port of its own (the one asked for, or a free one),
// answering from the sample catalogue.
//
// - Content server: featured feed, feed list, app settings with the menu, search index, shows (with
//   their short-form videos and episode look-ups), collections, the movies collection, movies and
//   episodes, on the paths the application asks for.
// - Video platform: geolocation (setting the identity cookie "ZOLT", kept per viewer), entitlement
//   (play manifest and authorize), live channel, video information, asset information, the
//   TV-provider list and the partner schedule; the HLS streams of the videos and the live channel
//   (HlsStreams.h).
// - Telemetry: takes posts of JSON arrays of events, keeps every event, and optionally appends each
//   post as one JSON line to a log file and prints one line per post.
// - Support: the support document and the support-ticket post. A ticket naming an address at
//   "@refused.invalid" is refused (status "400"); one naming "@nostatus.invalid" gets a response
//   without a status; neither is kept.
// - Images: a placeholder PNG for any ".png" path.
// - Ads (the ad server): the HLS clips of the catalogue's ad creatives (HlsStreams.h).
// - TV provider: the provider-authentication service (TVProviderService.h).
// - Overlay: the interactive overlay's targeting service and page (OverlayService.h).
// - Microblog: the microblogging service's posts and their pages (MicroblogService.h).
// - Instagram: the photo-sharing service's post look-up (oEmbed) and post pages (InstagramService.h).
// - News: the curated news lists of the catalogue's news sources, page by page (NewsService.h).
//
// Queries are accepted and, apart from the ones a reply is made of, ignored. Every server runs on its
// own thread; the object stops them all when it goes away.
#pragma once

#include "platform/foundation/Error.h"
#include "tools/local_services/HlsStreams.h"
#include "tools/local_services/SampleCatalogue.h"

#include <nlohmann/json.hpp>

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace qmlocal {

enum class Service { Content, VideoPlatform, Telemetry, Support, Images, Ads, TVProvider, Overlay, Web, Microblog, Instagram, News };
inline constexpr std::array kAllServices { Service::Content, Service::VideoPlatform, Service::Telemetry, Service::Support, Service::Images,
    Service::Ads, Service::TVProvider, Service::Overlay, Service::Web, Service::Microblog, Service::Instagram,
    Service::News };

// "content", "video_platform", "telemetry", "support", "images", "ads", "tv_provider", "overlay", "web", "microblog", "instagram",
// "news":
// the names of the ports file. The web service is the channel's web site: its front page ("/"), the
// legal pages of the settings ("/legal/privacy-policy.html", "/legal/terms-of-use.html",
// "/legal/ad-choices.html"), the measurement opt-out page ("/measurement/opt-out.html", whose links
// are the measurement client's opt-out command and its close address), and the pages that
// promotions and the TV providers' links lead to.
std::string_view serviceName(Service service);
std::optional<Service> serviceNamed(std::string_view name);

inline constexpr std::string_view kLocalServicesErrorDomain = "QuillmereLocalServices";
// Support tickets naming these addresses are refused, or answered without a status.
inline constexpr std::string_view kRefusedTicketAddress = "@refused.invalid";
inline constexpr std::string_view kStatuslessTicketAddress = "@nostatus.invalid";

// A slow network for the streams' segments: segments `fromSegment` to `untilSegment` (their index,
// inclusive) of every on-demand and live stream (ads and clips keep their speed) are sent at this
// many bits a second of real time, and each such reply tells the time its body takes at that rate
// (net::kLinkTimeField), which a run on a virtual clock measures instead.
struct StreamThrottle {
    int64_t bitsPerSecond = 0;
    int64_t fromSegment = 0;
    int64_t untilSegment = INT64_MAX;
};

struct LocalServicesOptions {
    std::filesystem::path catalogueDirectory = SampleCatalogue::defaultDirectory();
    // The port of a service; a service not named here, or with 0, gets a free port.
    std::map<Service, int> ports;
    // Every telemetry post is appended to this file as one line of JSON.
    std::optional<std::filesystem::path> telemetryLog;
    // Every telemetry post is told here in one line (the number of events and their names).
    std::ostream* telemetryEcho = nullptr;
    // The most bytes of stream segments kept once made.
    size_t segmentCacheBytes = kDefaultSegmentCacheBytes;
    // Every device counts as signed in with this TV provider (an id of the catalogue's providers).
    std::optional<std::string> tvProviderSignedIn;
    // The geolocation check finds every viewer outside the permitted area.
    bool viewerOutside = false;
    // The playback session keys of the authorize and play-manifest replies are drawn at least this
    // long (padded with hexadecimal digits), as a delivery service's signed sessions can be.
    size_t sessionKeyLength = 0;
    // The geolocation reply's "time" tells this day ("yyyy-MM-dd") and this time of day (minutes
    // after midnight), in the viewer's zone, instead of the current ones: the schedule's programme
    // on now follows it, so that a run shows the same schedule whenever it runs. A run of the
    // application on its virtual clock sets the day its calendar starts on (2026-01-15).
    std::optional<std::string> day;
    std::optional<int> timeOfDay;
    std::optional<StreamThrottle> streamThrottle;
    // Every video stream at this size and rate in H.264, one variant (HlsStreams).
    std::optional<StreamPicture> streamPicture;
};

class LocalServices {
public:
    // Binds every server, loads the catalogue and starts serving. The error says which port could
    // not be taken or what is wrong with the catalogue.
    static fnd::Result<std::unique_ptr<LocalServices>> start(LocalServicesOptions options);
    ~LocalServices();
    LocalServices(const LocalServices&) = delete;
    LocalServices& operator=(const LocalServices&) = delete;

    // Stops every server; waits for the requests being answered. Stopping twice does nothing.
    void stop();

    int port(Service service) const;
    // "http://127.0.0.1:<port>".
    std::string origin(Service service) const;
    // One line "name=port" per service, the form scripts read.
    std::string portsText() const;

    // Every telemetry event received so far, in the order received.
    nlohmann::json telemetryEvents() const;
    // The "ticket" field of every support ticket created so far (refused ones are not kept).
    std::vector<std::string> tickets() const;
    // The TV-provider service's requestor signing identity (PKCS#12, DER, empty pass phrase), made
    // at start; the run settings store it for the application.
    const std::string& requestorKeystore() const;
    // The overlay's targeting-service access key, drawn at start; the run settings store it.
    const std::string& overlayAccessKey() const;
    // The providers each device that signed in is signed in with, by device id.
    std::map<std::string, std::string> tvProviderSignedInDevices() const;
    // The key the curated news service's requests carry in their "X-News-Key" header, drawn at start;
    // the catalogue's news sources name it.
    const std::string& newsKey() const;

private:
    struct State;
    explicit LocalServices(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

} // namespace qmlocal
