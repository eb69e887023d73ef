/*
 * Runs a group of HTTP servers on the loopback address, one for each service, which answer from a
 * shared sample catalogue and a few generators built on it. start() binds every port first,
 * because the catalogue and many replies contain the services' addresses; then it loads the
 * catalogue, builds the helpers, adds the routes and last starts a thread for each server. The
 * handlers run on the servers' threads and point into the shared state, so that state must stay in
 * place until stop() has joined the threads. One mutex guards the telemetry events, the tickets,
 * the log and the random generator.
 */
#include "tools/local_services/LocalServices.h"

#include "platform/foundation/Date.h"
#include "platform/net/HttpReply.h"
#include "tools/local_services/AdServerReplies.h"
#include "tools/local_services/MicroblogService.h"
#include "tools/local_services/InstagramService.h"
#include "tools/local_services/NewsService.h"
#include "tools/local_services/PlaceholderImage.h"
#include "tools/local_services/RunSettings.h"
#include "tools/local_services/OverlayService.h"
#include "tools/local_services/TVProviderService.h"
#include "tools/local_services/VideoPlatformReplies.h"

#include <httplib.h>
#include <pugixml.hpp>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>
#include <chrono>

#include <sys/socket.h>

namespace qmlocal {

namespace {

constexpr std::string_view kHost = "127.0.0.1";
constexpr const char* kJSON = "application/json";
constexpr const char* kXML = "application/xml";

void replyJSON(httplib::Response& response, const nlohmann::json& body, int status = 200)
{
    response.status = status;
    response.set_content(body.dump(), kJSON);
}

void replyNotFound(httplib::Response& response, std::string_view what)
{
    replyJSON(response, { { "error", "not found" }, { "message", std::string(what) } }, 404);
}

constexpr const char* kPlaylist = "application/vnd.apple.mpegurl";

// A segment has three outcomes: an error is a 500, an empty value is a 404, and bytes are sent
// either as fast as the reader takes them or, with a rate given, in timed pieces. The path serves
// only to choose the content type and to word the 404.
void replySegment(httplib::Response& response, const fnd::Result<SegmentBytes>& segment, std::string_view path,
    std::optional<int64_t> bitsPerSecond = std::nullopt)
{
    if (!segment.ok())
        return replyJSON(response, { { "error", "segment failed" }, { "message", segment.error().localizedDescription() } }, 500);
    if (!segment.value())
        return replyNotFound(response, "no segment " + std::string(path));
    // The cache keeps the bytes alive while they are sent.
    SegmentBytes bytes = segment.value();
    // Initialisation sections (".mp4") and fragments (".m4s") share one type; every other ending
    // counts as a transport stream.
    const bool mp4 = path.ends_with(".mp4") || path.ends_with(".m4s");
    const char* type = mp4 ? "video/mp4" : "video/mp2t";
    if (!bitsPerSecond) {
        // The library calls this provider after the handler has returned, so it captures `bytes`
        // by value; the `segment` reference would be gone by then.
        response.set_content_provider(bytes->size(), type, [bytes](size_t offset, size_t length, httplib::DataSink& sink) {
            return sink.write(bytes->data() + offset, std::min(length, bytes->size() - offset));
        });
        return;
    }
    // A slow network: a twentieth of a second's worth at a time, each piece sent when the rate has
    // carried the ones before it since the first. Pacing from the first piece keeps the whole body at
    // the rate on a loaded machine too: waits that each overshoot (a busy scheduler, the writes'
    // own time) do not add up, so the reader measures the same throughput however busy the machine.
    // The reply tells the time its body takes at the rate: a run of the application on its virtual
    // clock measures that, the same however busy the machine is, where a run on real time measures
    // the pacing below.
    const double rate = static_cast<double>(*bitsPerSecond);
    // In milliseconds: 250,000 bytes at 1,000,000 bits a second are 250,000 * 8 / 1,000,000 * 1000
    // = 2000.
    response.set_header(std::string(net::kLinkTimeField), std::to_string(std::llround(static_cast<double>(bytes->size()) * 8 / rate * 1000)));
    // At 1,000,000 bits a second a piece is 1,000,000 / 8 / 20 = 6250 bytes. Below 160 bits a
    // second the integer division gives 0, and a piece of no bytes would never finish the body,
    // hence the minimum of 1.
    const size_t piece = std::max<size_t>(1, static_cast<size_t>(*bitsPerSecond / 8 / 20));
    struct Pace {
        std::optional<std::chrono::steady_clock::time_point> started;
        size_t sent = 0;
    };
    // The provider is called once for each piece and its captured values are constant inside it,
    // so the start time and the byte count that carry over between calls live behind a shared
    // pointer.
    auto pace = std::make_shared<Pace>();
    response.set_content_provider(bytes->size(), type, [bytes, piece, rate, pace](size_t offset, size_t length, httplib::DataSink& sink) {
        // The clock starts with the first piece and not in the handler, so time spent before the
        // body begins is not counted against the rate.
        if (!pace->started)
            pace->started = std::chrono::steady_clock::now();
        const size_t count = std::min({ length, bytes->size() - offset, piece });
        // A failed write means the reader is gone; returning false ends the transfer instead of
        // sleeping through the rest of it.
        if (!sink.write(bytes->data() + offset, count))
            return false;
        pace->sent += count;
        // The moment is worked out from the total sent, not from the last piece: after three
        // pieces of 6250 bytes at 1,000,000 bits a second it is 150,000 microseconds after the
        // start. If that moment has already passed, sleep_until returns at once and the next piece
        // catches up.
        const auto carried = std::chrono::microseconds(static_cast<int64_t>(static_cast<double>(pace->sent) * 8 / rate * 1e6));
        std::this_thread::sleep_until(*pace->started + carried);
        return true;
    });
}

// One side of an image network's "resize" value: "750px" (or "750"), or "*" for whatever keeps the
// picture's shape. Nothing for "*" and for what is not a positive number.
std::optional<int> resizeSide(std::string_view side)
{
    // A bare "px" is too short to be stripped and then fails as a number.
    if (side.size() > 2 && side.substr(side.size() - 2) == "px")
        side.remove_suffix(2);
    int pixels = 0;
    const auto [end, error] = std::from_chars(side.data(), side.data() + side.size(), pixels);
    // The number must use up the whole text, so "750x" is refused, as are an empty side, a value
    // too large for an int, zero and negatives.
    if (error != std::errc() || end != side.data() + side.size() || pixels <= 0)
        return std::nullopt;
    return pixels;
}

// The size of a picture as the image network serves it for a "resize=<width>:<height>" query:
// shrunk, its shape kept, to the width, the height, or to fit both when both are given. It is never
// enlarged, and a value it cannot read leaves it as it is.
std::pair<int, int> resizedPictureSize(int pictureWidth, int pictureHeight, std::string_view resize)
{
    // Without a colon the whole text is the width: substr() takes `npos` as "to the end", and the
    // height stays open.
    const size_t colon = resize.find(':');
    const auto width = resizeSide(resize.substr(0, colon));
    const auto height = colon == std::string_view::npos ? std::nullopt : resizeSide(resize.substr(colon + 1));
    // Each given side can only lower the factor, so the stricter one wins. For a picture of
    // 1920x1080, "750px:*" gives 750 / 1920 = 0.390625 and a size of 750x422; "960:270" gives 0.5
    // and 0.25, so 0.25 is used and the size is 480x270.
    double factor = 1;
    if (width)
        factor = std::min(factor, static_cast<double>(*width) / pictureWidth);
    if (height)
        factor = std::min(factor, static_cast<double>(*height) / pictureHeight);
    if (factor >= 1)
        return { pictureWidth, pictureHeight };
    // A very long, thin picture could round to a side of 0 when shrunk, so each side keeps at
    // least one pixel.
    return { std::max(1, static_cast<int>(std::lround(pictureWidth * factor))),
        std::max(1, static_cast<int>(std::lround(pictureHeight * factor))) };
}

// The value of one cookie of a request's "Cookie" header.
std::optional<std::string> cookieValue(const httplib::Request& request, std::string_view name)
{
    // Walks the header pair by pair, split at ";", and the first pair with the name wins. A cookie
    // that is there but has no value comes back as an empty text, not as nothing, so callers must
    // check for that themselves.
    const std::string header = request.get_header_value("Cookie");
    size_t at = 0;
    while (at < header.size()) {
        size_t end = header.find(';', at);
        if (end == std::string::npos)
            end = header.size();
        std::string_view pair(header.data() + at, end - at);
        while (!pair.empty() && pair.front() == ' ')
            pair.remove_prefix(1);
        // The name must be followed directly by "=", so a search for "ZOLT" passes over "ZOLTX=1".
        // The size test comes first because it keeps the index of the "=" inside the pair.
        if (pair.size() > name.size() && pair.substr(0, name.size()) == name && pair[name.size()] == '=')
            return std::string(pair.substr(name.size() + 1));
        at = end + 1;
    }
    return std::nullopt;
}

// A viewer id is echoed into a Set-Cookie header, so only plain ids are taken back.
bool isPlainId(std::string_view id)
{
    // Letters, digits and "-" leave out the ";" and the line breaks that would end the cookie or
    // the header early. Ids made by randomId("qmviewer-") pass: 9 characters and at most 16
    // hexadecimal digits.
    if (id.empty() || id.size() > 64)
        return false;
    for (char c : id) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'))
            return false;
    }
    return true;
}

// The ticket reply: its "response" element under the document's root (whose name no reader reads),
// with the status as an attribute, unless there is none.
std::string ticketReplyXML(std::optional<std::string_view> status, std::string_view message)
{
    // The views are copied into strings because pugixml reads up to a terminating zero, which a
    // string_view does not promise. The message is set as text, so pugixml escapes any markup
    // characters in it.
    pugi::xml_document document;
    auto response = document.append_child("support").append_child("response");
    if (status)
        response.append_attribute("status").set_value(std::string(*status).c_str());
    response.append_child("message").text().set(std::string(message).c_str());
    std::ostringstream out;
    document.save(out, "  ");
    return out.str();
}

// The web site's own pages (front page, legal pages, the measurement opt-out page): files under the
// bundled resources' "web_site" folder. "/" is the front page; a path names a file only when it is
// made of plain names ending in ".html", so that no request reaches outside the folder.
std::optional<std::filesystem::path> webSiteFile(const std::string& path)
{
    const std::string relative = path == "/" ? "index.html" : path.substr(1);
    // The order matters: the ".html" test comes before front(), which needs a text that is not
    // empty. Subfolders are allowed, so "/legal/terms.html" names "web_site/legal/terms.html",
    // while capital letters, spaces and "%" are refused below.
    if (path.empty() || path[0] != '/' || !relative.ends_with(".html") || relative.find("..") != std::string::npos
        || relative.find("//") != std::string::npos || relative.front() == '/')
        return std::nullopt;
    for (char c : relative) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '/'))
            return std::nullopt;
    }
    auto file = bundledResourcesDirectory() / "web_site" / relative;
    // With an error code the check does not throw: a file that is missing or cannot be examined
    // simply counts as no page.
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return std::nullopt;
    return file;
}

} // namespace

// portsText() writes these names and serviceNamed() compares against them, so a name changed here
// changes in both. The switch has no default, which lets a compiler warn when a new service lacks
// its name; the empty text is only for a value outside the enumeration.
std::string_view serviceName(Service service)
{
    switch (service) {
    case Service::Content:
        return "content";
    case Service::VideoPlatform:
        return "video_platform";
    case Service::Telemetry:
        return "telemetry";
    case Service::Support:
        return "support";
    case Service::Images:
        return "images";
    case Service::Ads:
        return "ads";
    case Service::TVProvider:
        return "tv_provider";
    case Service::Overlay:
        return "overlay";
    case Service::Web:
        return "web";
    case Service::Microblog:
        return "microblog";
    case Service::Instagram:
        return "instagram";
    case Service::News:
        return "news";
    }
    return "";
}

// The reverse of serviceName(), found by trying each service, so there is no second table to keep
// in step. The match is exact, capitals included.
std::optional<Service> serviceNamed(std::string_view name)
{
    for (Service service : kAllServices) {
        if (serviceName(service) == name)
            return service;
    }
    return std::nullopt;
}

// What the request handlers share. They capture its address and references to its members, so it
// is kept behind a pointer and never moved once routes are added. Members are destroyed from the
// last to the first, so the listeners, whose handlers use the helpers, go before the helpers, and
// the helpers go before the catalogue they were built from.
struct LocalServices::State {
    LocalServicesOptions options;
    // Optional because loading needs the ports, which are known only after the state has been
    // made.
    std::optional<SampleCatalogue> catalogue;
    std::unique_ptr<HlsStreams> streams;
    std::unique_ptr<TVProviderService> tvProvider;
    std::unique_ptr<OverlayService> overlay;
    std::unique_ptr<MicroblogService> microblog;
    std::unique_ptr<InstagramService> instagram;
    std::unique_ptr<NewsService> news;
    // Kept behind a pointer because its thread holds its address. `ended` is set when listening
    // returns, which lets start() stop waiting for a server that never came up.
    struct Listener {
        httplib::Server server;
        std::thread thread;
        std::atomic<bool> ended { false };
    };
    std::map<Service, std::unique_ptr<Listener>> listeners;
    // Filled by start() before any thread runs and only read afterwards, so it needs no lock.
    std::map<Service, int> ports;
    bool stopped = false;

    mutable std::mutex mutex; // guards everything below
    nlohmann::json telemetryEvents = nlohmann::json::array();
    std::vector<std::string> tickets;
    std::ofstream telemetryLog;
    std::mt19937_64 random { std::random_device {}() };

    // Throws for a service that has no port yet, so it can be used only once that service's socket
    // is bound.
    std::string origin(Service service) const { return "http://" + std::string(kHost) + ":" + std::to_string(ports.at(service)); }

    std::string randomId(std::string_view prefix)
    {
        // The generator must not be used by two threads at once. The mutex is not recursive, so a
        // caller that already holds it would block itself here.
        std::lock_guard lock(mutex);
        std::ostringstream id;
        id << prefix << std::hex << random();
        return id.str();
    }

    std::string sessionKey()
    {
        // The option is a minimum, not an exact length: whole random chunks of up to 16
        // hexadecimal digits are added until the key is long enough. With a length of 0 the first
        // chunk is all there is. No lock is taken here, because randomId() takes it on each call.
        std::string key = randomId("qmsession-");
        while (key.size() < options.sessionKeyLength)
            key += randomId("");
        return key;
    }

    void addContentRoutes(httplib::Server& server);
    void addVideoPlatformRoutes(httplib::Server& server);
    void addTelemetryRoutes(httplib::Server& server);
    void addSupportRoutes(httplib::Server& server);
    void addImageRoutes(httplib::Server& server);
    void addStreamRoutes(httplib::Server& server);
    // The rate a stream's segment is sent at, when the run throttles it.
    std::optional<int64_t> throttleOf(int64_t segment) const
    {
        // Both ends of the range are included: from 3 until 5 slows segments 3, 4 and 5. A rate of
        // zero or less means no throttle, which also keeps replySegment() from dividing by zero.
        const auto& throttle = options.streamThrottle;
        if (!throttle || throttle->bitsPerSecond <= 0 || segment < throttle->fromSegment || segment > throttle->untilSegment)
            return std::nullopt;
        return throttle->bitsPerSecond;
    }
    void addAdRoutes(httplib::Server& server);
    void addWebRoutes(httplib::Server& server);
};

void LocalServices::State::addContentRoutes(httplib::Server& server)
{
    // The handlers below capture this reference, so the catalogue in the state must not be
    // replaced after the routes are added.
    const SampleCatalogue& catalogue = *this->catalogue;
    // The body is copied into its handler when the route is added, so these replies stay as they
    // were at the start.
    auto fixed = [&server](const char* path, nlohmann::json body) {
        server.Get(path, [body = std::move(body)](const httplib::Request&, httplib::Response& response) { replyJSON(response, body); });
    };
    fixed("/api/feeds/home-featured", catalogue.featuredFeed());
    fixed("/api/feeds/main-menu", catalogue.mainMenuFeed());
    fixed("/api/feeds", catalogue.feedList());
    fixed("/api/app-settings/phone", catalogue.menu());
    fixed("/api/app-settings/tablet", catalogue.menu());
    fixed("/api/app-settings/tv/collections/movies", catalogue.moviesCollection());
    fixed("/api/search-index.json", catalogue.searchIndex());

    server.Get(R"(/api/shows/([^/]+)/shortform)", [&catalogue](const httplib::Request& request, httplib::Response& response) {
        const nlohmann::json* show = catalogue.show(request.matches[1].str());
        if (!show)
            return replyNotFound(response, "no show " + request.matches[1].str());
        replyJSON(response, { { "videos", catalogueList(catalogueValue(*show, "shortform"), "videos") } });
    });
    server.Get(R"(/api/shows/([^/]+)/episodes/([^/]+))", [&catalogue](const httplib::Request& request, httplib::Response& response) {
        const nlohmann::json* show = catalogue.show(request.matches[1].str());
        auto episode = catalogue.episode(request.matches[2].str());
        // An episode is served only under its own show. The comparison uses the id of the show
        // that was found, not the text in the address. The null tests come first because the
        // comparison reads both objects.
        if (!show || !episode || catalogueText(catalogueValue(*episode, "show"), "id") != catalogueText(*show, "id"))
            return replyNotFound(response, "no episode " + request.matches[2].str() + " of the show " + request.matches[1].str());
        replyJSON(response, *episode);
    });
    // For the routes whose reply is a catalogue object as it stands: `find` gets the captured part
    // of the path and answers with a pointer, or with null for a 404.
    auto byId = [&server](const char* path, std::function<const nlohmann::json*(const std::string&)> find) {
        server.Get(path, [find = std::move(find)](const httplib::Request& request, httplib::Response& response) {
            const nlohmann::json* item = find(request.matches[1].str());
            if (!item)
                return replyNotFound(response, "nothing with the id " + request.matches[1].str());
            replyJSON(response, *item);
        });
    };
    // A pattern must match the whole path and "[^/]+" stops at a slash, so this route cannot take
    // "/api/shows/<id>/shortform" or an episode's address.
    byId(R"(/api/shows/([^/]+))", [&catalogue](const std::string& id) { return catalogue.show(id); });
    byId(R"(/api/movies/([^/]+))", [&catalogue](const std::string& id) { return catalogue.movie(id); });
    byId(R"(/api/collections/([^/]+))", [&catalogue](const std::string& id) { return catalogue.collection(id); });
    // Only the two feeds served by name above can be found here, by the "id" inside each. The
    // return type is written out because the branches return a pointer and nullptr.
    byId(R"(/api/v2/feed/([^/]+))", [&catalogue](const std::string& id) -> const nlohmann::json* {
        for (const nlohmann::json* feed : { &catalogue.featuredFeed(), &catalogue.mainMenuFeed() }) {
            if (catalogueText(*feed, "id") == id)
                return feed;
        }
        return nullptr;
    });
    server.Get(R"(/api/episodes/([^/]+))", [&catalogue](const httplib::Request& request, httplib::Response& response) {
        auto episode = catalogue.episode(request.matches[1].str());
        if (!episode)
            return replyNotFound(response, "no episode " + request.matches[1].str());
        replyJSON(response, *episode);
    });
}

void LocalServices::State::addVideoPlatformRoutes(httplib::Server& server)
{
    const SampleCatalogue& catalogue = *this->catalogue;
    // Copied out as text here, so the handlers below can capture the addresses by value.
    const std::string videoPlatform = origin(Service::VideoPlatform);
    const std::string images = origin(Service::Images);

    server.Post("/vp2/ws/utils/2021/geo/video/geolocation", [this, &catalogue](const httplib::Request& request, httplib::Response& response) {
        // The identity cookie names the viewer; a first visit gets a new one.
        auto userId = cookieValue(request, "ZOLT");
        // A missing cookie and one that is not a plain id are treated alike: the viewer gets a new
        // id. A plain id is kept, so the viewer stays the same from visit to visit.
        if (!userId || !isPlainId(*userId))
            userId = randomId("qmviewer-");
        // Sent on every reply, so each visit renews the cookie for another 31,536,000 seconds,
        // which is 365 days.
        response.set_header("Set-Cookie", "ZOLT=" + *userId + "; Path=/; Max-Age=31536000");
        const fnd::Date now = viewerMoment(catalogue, fnd::Date::now(), options.day, options.timeOfDay);
        auto reply = geolocationReply(catalogue, *userId, request.get_header_value("User-Agent"), now);
        // Set after the reply is built, so it replaces whatever the reply said about the viewer
        // being allowed.
        if (options.viewerOutside)
            reply["user"]["allowed"] = 0;
        replyJSON(response, reply);
    });
    // A locked video, and the live stream, play only with a token the TV-provider service issued for them.
    auto entitled = [this](const httplib::Request& request, const nlohmann::json* entry, const std::string& videoId) {
        // A null entry is refused before anything reads it, an unlocked entry needs no token, and
        // a locked one needs a token that covers this very video id. A true result therefore also
        // tells the caller that the entry is not null.
        return entry && (!isLockedEntry(*entry) || tvProvider->tokenAuthorizes(request.get_param_value("token"), videoId));
    };
    server.Post("/vp2/ws-secure/entitlement/2020/playmanifest", [this, &catalogue, entitled](const httplib::Request& request, httplib::Response& response) {
        const nlohmann::json& channel = catalogueValue(catalogue.live(), "channel");
        // A refusal keeps the HTTP status 200; the reader learns of it from "errors", which sits
        // inside "entitlement" here but at the top level in the authorize reply.
        if (!entitled(request, &channel, catalogueText(channel, "id")))
            return replyJSON(response, { { "entitlement", { { "errors", lockedVideoErrors() } } } });
        replyJSON(response, playManifestReply(catalogue, sessionKey()));
    });
    server.Post("/vp2/ws-secure/entitlement/2020/authorize", [this, &catalogue, entitled](const httplib::Request& request, httplib::Response& response) {
        const std::string videoId = request.get_param_value("video_id");
        // A receiver asks for the live channel by its asset id, with the channel's own token.
        const nlohmann::json& channel = catalogueValue(catalogue.live(), "channel");
        // A request without "video_id" must not be taken for the live channel, so the empty text
        // is ruled out before the comparison.
        if (!videoId.empty() && videoId == catalogueText(channel, "id")) {
            if (!entitled(request, &channel, videoId))
                return replyJSON(response, { { "errors", lockedVideoErrors() } });
            // There is no catalogue video behind the live channel, hence the null entry. The key
            // comes straight from randomId(), so the session key length option does not apply to
            // it.
            return replyJSON(response, authorizeReply(randomId("qmsession-"), nullptr));
        }
        const CatalogueVideo* entry = catalogue.video(videoId);
        // An unknown video gives a null entry, which `entitled` refuses, so the last line of this
        // handler can read `entry` without a test of its own.
        if (!entitled(request, entry ? &entry->video : nullptr, videoId))
            return replyJSON(response, { { "errors", lockedVideoErrors() } });
        replyJSON(response, authorizeReply(sessionKey(), &entry->video));
    });
    server.Get(R"(/vp2/ws/s/contents/2016/channels/json/[^/]+/[^/]+/json)", [&catalogue](const httplib::Request&, httplib::Response& response) {
        replyJSON(response, liveChannelReply(catalogue));
    });
    // Only the captured part, the one between the two "-1/-1" pairs, affects the reply; the three
    // parts before it may hold anything but a slash.
    server.Get(R"(/vp2/ws/s/contents/2015/videos/json/[^/]+/[^/]+/[^/]+/-1/-1/([^/]+)/-1/-1)",
        [&catalogue, videoPlatform](const httplib::Request& request, httplib::Response& response) {
            replyJSON(response, videoInformationReply(catalogue, request.matches[1].str(), videoPlatform));
        });
    server.Get(R"(/player/assetinfo/([^/]+)\.json)", [&catalogue](const httplib::Request& request, httplib::Response& response) {
        replyJSON(response, assetInformationReply(catalogue, request.matches[1].str()));
    });
    server.Get(R"(/watch/apis/partners/v1/distributors/crvn/[^/]+/?)", [&catalogue, images](const httplib::Request&, httplib::Response& response) {
        response.set_content(providerListXML(catalogue, images), kXML);
    });
    // The first part after "crvn" is matched but not used. The last capture is ".+", so it may
    // contain slashes and reaches scheduleXML() whole.
    server.Get(R"(/watch/apis/partners/v2/schedule/crvn/[^/]+/([^/]+)/([^/]+)/(.+))", [&catalogue](const httplib::Request& request, httplib::Response& response) {
        auto schedule = scheduleXML(catalogue, request.matches[1].str(), request.matches[2].str(), request.matches[3].str());
        if (!schedule) {
            response.status = 400;
            response.set_content("the schedule's days are written yyyyMMdd", "text/plain");
            return;
        }
        response.set_content(*schedule, kXML);
    });
}

void LocalServices::State::addTelemetryRoutes(httplib::Server& server)
{
    server.Post("/events", [this](const httplib::Request& request, httplib::Response& response) {
        // With exceptions turned off, text that is not JSON gives a discarded value, which is not
        // an array, so broken JSON and the wrong kind of JSON get the same 400.
        auto events = nlohmann::json::parse(request.body, nullptr, false);
        if (!events.is_array())
            return replyJSON(response, { { "error", "the body must be a JSON array of events" } }, 400);
        // Taken after parsing, so a large body does not hold up other requests, and kept to the
        // end of the handler, so the log lines and echoed lines of two requests cannot mix.
        std::lock_guard lock(mutex);
        for (const auto& event : events)
            telemetryEvents.push_back(event);
        // Each request becomes one line holding its whole array. std::endl also flushes it, so the
        // file can be followed while the services run.
        if (telemetryLog.is_open())
            telemetryLog << events.dump() << std::endl;
        if (options.telemetryEcho) {
            std::string names;
            // An event names itself ("event_name"), or is wrapped in an object of its kind that
            // holds its "event_type" ({"video_event": {"event_type": ...}}), as the application sends them.
            const auto nameOf = [](const nlohmann::json& event) -> std::string {
                if (!event.is_object())
                    return "?";
                if (auto name = event.find("event_name"); name != event.end() && name->is_string())
                    return name->get<std::string>();
                // Reached only when there is no "event_name" text. The first member that is an
                // object with a text "event_type" gives the name: {"video_event": {"event_type":
                // "start"}} becomes "start". An event with neither is shown as "?".
                for (const auto& [kind, inner] : event.items()) {
                    if (!inner.is_object())
                        continue;
                    if (auto type = inner.find("event_type"); type != inner.end() && type->is_string())
                        return type->get<std::string>();
                }
                return "?";
            };
            for (const auto& event : events)
                names += (names.empty() ? "" : ", ") + nameOf(event);
            *options.telemetryEcho << "telemetry: " << events.size() << " event(s): " << names << std::endl;
        }
        // Counts every element of the array, including those shown as "?", since all of them were
        // stored.
        replyJSON(response, { { "received", events.size() } });
    });
    server.Get("/events", [this](const httplib::Request&, httplib::Response& response) {
        // Held while the array is turned into text, so no event can be added halfway through and
        // no copy is needed.
        std::lock_guard lock(mutex);
        replyJSON(response, telemetryEvents);
    });
}

void LocalServices::State::addSupportRoutes(httplib::Server& server)
{
    server.Get(R"(/vp2/ws/utils/2013/support/[^/]+/[^/]+)", [this](const httplib::Request&, httplib::Response& response) {
        response.set_content(catalogue->supportDocument(), kXML);
    });
    server.Post("/vp2/ws/utils/2013/support/ticket/create", [this](const httplib::Request& request, httplib::Response& response) {
        httplib::Params fields;
        // The body is read as form fields whatever its content type says. The parser belongs to
        // the library's internal namespace, so look at this call again when the library is
        // updated.
        httplib::detail::parse_query_text(request.body, fields);
        auto ticket = fields.find("ticket");
        if (ticket == fields.end() || ticket->second.empty()) {
            // A refusal, too, is sent with the HTTP status 200; the "400" is only the status
            // attribute inside the XML.
            response.set_content(ticketReplyXML("400", "A ticket needs its text"), kXML);
            return;
        }
        // Addresses of the reserved ".invalid" domain stand for a refused ticket and for a reply
        // that lost its status.
        if (ticket->second.find(kRefusedTicketAddress) != std::string::npos) {
            // This reply and the next return before the ticket is stored, so tickets() lists
            // accepted tickets only.
            response.set_content(ticketReplyXML("400", "The e-mail address is not valid"), kXML);
            return;
        }
        if (ticket->second.find(kStatuslessTicketAddress) != std::string::npos) {
            response.set_content(ticketReplyXML(std::nullopt, "Received"), kXML);
            return;
        }
        {
            // The block ends the lock as soon as the ticket is stored, before the reply is
            // written.
            std::lock_guard lock(mutex);
            tickets.push_back(ticket->second);
        }
        response.set_content(ticketReplyXML("201", "Ticket created"), kXML);
    });
}

void LocalServices::State::addImageRoutes(httplib::Server& server)
{
    server.Get(R"(/.+\.png)", [](const httplib::Request& request, httplib::Response& response) {
        // The path alone decides the picture's full size, colour and label; the query can only
        // shrink it.
        auto picture = placeholderPictureFor(request.path);
        if (!picture)
            return replyNotFound(response, "no picture for " + request.path);
        // The artwork is shapes and text, so a shrunk picture is drawn at its served size at once.
        auto [width, height] = request.has_param("resize")
            ? resizedPictureSize(picture->width, picture->height, request.get_param_value("resize"))
            : std::pair { picture->width, picture->height };
        auto png = pngOf(placeholderImageOfSize(picture->colourKey, picture->label, width, height));
        if (!png)
            return replyNotFound(response, "no picture for " + request.path);
        response.set_content(std::move(*png), "image/png");
    });
}

void LocalServices::State::addStreamRoutes(httplib::Server& server)
{
    // "pbs" is passed on as it came, and is an empty text when the request has none. The master
    // and the media playlists both receive it.
    server.Get(R"(/streams/([^/]+)\.m3u8)", [this](const httplib::Request& request, httplib::Response& response) {
        auto playlist = streams->masterPlaylist(request.matches[1].str(), request.get_param_value("pbs"));
        if (!playlist)
            return replyNotFound(response, "no stream " + request.matches[1].str());
        response.set_content(*playlist, kPlaylist);
    });
    // Twelve digits at most keep the number below 10^12, well within what std::stoll can hold, so
    // a long row of digits fails to match instead of making the conversion throw.
    server.Get(R"(/streams/([^/]+)/(\d{1,12})\.m3u8)", [this](const httplib::Request& request, httplib::Response& response) {
        auto playlist = streams->mediaPlaylist(request.matches[1].str(), std::stoll(request.matches[2].str()), request.get_param_value("pbs"));
        if (!playlist)
            return replyNotFound(response, "no variant " + request.matches[2].str() + " of the stream " + request.matches[1].str());
        response.set_content(*playlist, kPlaylist);
    });
    // The captures are the stream, the variant and the segment's index. The index also goes to
    // throttleOf(), which decides whether this segment is sent slowly.
    server.Get(R"(/streams/([^/]+)/(\d{1,12})/(\d{1,12})\.ts)", [this](const httplib::Request& request, httplib::Response& response) {
        const int64_t index = std::stoll(request.matches[3].str());
        replySegment(response, streams->segment(request.matches[1].str(), std::stoll(request.matches[2].str()), index), request.path,
            throttleOf(index));
    });
    // An initialisation section has no index for the throttle's range to apply to, so it is sent
    // at full speed.
    server.Get(R"(/streams/([^/]+)/(\d{1,12})/init\.mp4)", [this](const httplib::Request& request, httplib::Response& response) {
        replySegment(response, streams->initialisationSection(request.matches[1].str(), std::stoll(request.matches[2].str())), request.path);
    });
    server.Get(R"(/streams/([^/]+)/(\d{1,12})/(\d{1,12})\.m4s)", [this](const httplib::Request& request, httplib::Response& response) {
        const int64_t index = std::stoll(request.matches[3].str());
        replySegment(response, streams->fragmentedSegment(request.matches[1].str(), std::stoll(request.matches[2].str()), index), request.path,
            throttleOf(index));
    });
    server.Get(R"(/clips/([^/]+)\.(ts|mp4))", [this](const httplib::Request& request, httplib::Response& response) {
        // The pattern lets through only "ts" and "mp4", so whatever is not "mp4" here is "ts".
        // Clips are not throttled.
        const auto container = request.matches[2].str() == "mp4" ? SegmentContainer::MP4 : SegmentContainer::TransportStream;
        replySegment(response, streams->previewClip(request.matches[1].str(), container), request.path);
    });
}

void LocalServices::State::addAdRoutes(httplib::Server& server)
{
    server.Get(R"(/ads/([^/]+)\.m3u8)", [this](const httplib::Request& request, httplib::Response& response) {
        auto playlist = streams->adPlaylist(request.matches[1].str());
        if (!playlist)
            return replyNotFound(response, "no ad creative " + request.matches[1].str());
        response.set_content(*playlist, kPlaylist);
    });
    server.Get(R"(/ads/([^/]+)/(\d{1,12})\.ts)", [this](const httplib::Request& request, httplib::Response& response) {
        // No rate is passed, so the throttle set for the streams leaves ad segments alone.
        replySegment(response, streams->adSegment(request.matches[1].str(), std::stoll(request.matches[2].str())), request.path);
    });
    server.Post("/ad/request", [this](const httplib::Request& request, httplib::Response& response) {
        // Text that is not JSON reaches adRequestReply() as a discarded value, and the 400 depends
        // on that function answering with nothing for it. The random id is drawn anew for each
        // request.
        auto reply = adRequestReply(*catalogue, nlohmann::json::parse(request.body, nullptr, false), origin(Service::Ads), randomId("qmad-"));
        if (!reply)
            return replyJSON(response, { { "error", "the body must be the ad request's JSON object" } }, 400);
        replyJSON(response, *reply);
    });
    // Uses nothing of the shared state, so it captures nothing; the whole path is what picks the
    // image.
    server.Get(R"(/ads/sponsors/[^/]+\.png)", [](const httplib::Request& request, httplib::Response& response) {
        auto png = sponsorImagePNG(request.path);
        if (!png)
            return replyNotFound(response, "no sponsor image " + request.path);
        response.set_content(std::move(*png), "image/png");
    });
    server.Get(R"(/ads/advertisers/([^/]+)\.html)", [this](const httplib::Request& request, httplib::Response& response) {
        auto page = advertiserPage(*catalogue, request.matches[1].str());
        if (!page)
            return replyNotFound(response, "no advertiser " + request.matches[1].str());
        response.set_content(std::move(*page), "text/html; charset=utf-8");
    });
}

void LocalServices::State::addWebRoutes(httplib::Server& server)
{
    // One route takes every GET path on this server. A bundled file comes first, then the
    // catalogue's page for the path, then the 404, so a file hides a catalogue page with the same
    // path.
    server.Get(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
        if (auto file = webSiteFile(request.path)) {
            std::ifstream in(*file, std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            // A file that could not be opened leaves `in` failed, and the request falls through to
            // the catalogue instead of answering with an empty page.
            if (in)
                return response.set_content(text.str(), "text/html; charset=utf-8");
        }
        auto page = catalogue->webPageHTML(request.path);
        if (!page)
            return replyNotFound(response, "no page " + request.path);
        response.set_content(std::move(*page), "text/html; charset=utf-8");
    });
}

LocalServices::LocalServices(std::unique_ptr<State> state) : m_state(std::move(state)) {}

LocalServices::~LocalServices()
{
    // The threads must be joined before the state goes away: destroying a std::thread that is
    // still joinable ends the program.
    stop();
}

// Every step that can fail comes before the first thread is started, so an early return has
// nothing to join.
fnd::Result<std::unique_ptr<LocalServices>> LocalServices::start(LocalServicesOptions options)
{
    auto state = std::make_unique<State>();
    state->options = std::move(options);

    for (Service service : kAllServices) {
        auto listener = std::make_unique<State::Listener>();
        // A plain pointer keeps the calls short; the listener itself moves into the map only once
        // its port is bound.
        httplib::Server* server = &listener->server;
        // Every reply closes its connection: a connection kept alive would hold stop() for the
        // keep-alive time-out.
        server->set_keep_alive_max_count(1);
        // The library's default shares the port with any other listener (SO_REUSEPORT); a port
        // that is taken must be refused instead.
        server->set_socket_options([](socket_t socket) {
            // Lets a fixed port be bound again soon after an earlier run, while that run's closed
            // connections are still timing out.
            int yes = 1;
            setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        });
        auto asked = state->options.ports.find(service);
        // A service without an entry gets 0, which asks for any free port.
        const int wanted = asked == state->options.ports.end() ? 0 : asked->second;
        int port = -1;
        // bind_to_port() answers yes or no, while bind_to_any_port() gives the port or a negative
        // number. Both are brought to one form here, so a single test below covers either failure.
        if (wanted > 0)
            port = server->bind_to_port(std::string(kHost), wanted) ? wanted : -1;
        else
            port = server->bind_to_any_port(std::string(kHost));
        if (port <= 0) {
            const std::string which = wanted > 0 ? "port " + std::to_string(wanted) : "a free port";
            return fnd::Error::withDescription(kLocalServicesErrorDomain, 1,
                "the " + std::string(serviceName(service)) + " service could not listen on " + which + " of " + std::string(kHost));
        }
        state->ports[service] = port;
        state->listeners[service] = std::move(listener);
    }

    // Drawn before the catalogue is loaded because the catalogue and the news service must be
    // given the same key.
    const std::string newsKey = state->randomId("qmnews-");
    // Needs the addresses of four services, so it has to follow the loop that binds them all.
    auto catalogue = SampleCatalogue::load(state->options.catalogueDirectory,
        CatalogueOrigins { state->origin(Service::Images), state->origin(Service::VideoPlatform), state->origin(Service::Web),
            state->origin(Service::News), newsKey });
    if (!catalogue.ok())
        return catalogue.error();
    // Stored in the state before anything is built from it, so that the helpers and handlers are
    // given the copy that stays and not the local one.
    state->catalogue = std::move(catalogue).value();
    state->streams = std::make_unique<HlsStreams>(*state->catalogue, state->options.segmentCacheBytes, state->options.streamPicture);

    auto tvProvider = TVProviderService::create(*state->catalogue, state->options.tvProviderSignedIn);
    if (!tvProvider.ok())
        return tvProvider.error();
    state->tvProvider = std::move(tvProvider).value();
    state->overlay = std::make_unique<OverlayService>(state->catalogue->viewer(), state->randomId("qmoverlay-"));

    if (state->options.telemetryLog) {
        // Opened for appending, so the events of earlier runs are kept. Opening it here lets
        // start() report a path that cannot be written, before any event arrives.
        state->telemetryLog.open(*state->options.telemetryLog, std::ios::app);
        if (!state->telemetryLog)
            return fnd::Error::withDescription(kLocalServicesErrorDomain, 2, "the telemetry log " + state->options.telemetryLog->string() + " cannot be written");
    }

    // All routes are added before any server listens, because the library reads its lists of
    // handlers from the server's threads without a lock.
    state->addContentRoutes(state->listeners[Service::Content]->server);
    state->addVideoPlatformRoutes(state->listeners[Service::VideoPlatform]->server);
    state->addTelemetryRoutes(state->listeners[Service::Telemetry]->server);
    state->addSupportRoutes(state->listeners[Service::Support]->server);
    state->addImageRoutes(state->listeners[Service::Images]->server);
    // The streams have no server of their own: they share the video platform's, so their paths
    // must not clash with the routes added there above.
    state->addStreamRoutes(state->listeners[Service::VideoPlatform]->server);
    state->addAdRoutes(state->listeners[Service::Ads]->server);
    state->tvProvider->addRoutes(state->listeners[Service::TVProvider]->server);
    state->overlay->addRoutes(state->listeners[Service::Overlay]->server);
    state->addWebRoutes(state->listeners[Service::Web]->server);
    state->microblog = std::make_unique<MicroblogService>(state->origin(Service::Microblog), state->origin(Service::Images));
    state->microblog->addRoutes(state->listeners[Service::Microblog]->server);
    state->instagram = std::make_unique<InstagramService>(state->origin(Service::Instagram), state->origin(Service::Images));
    state->instagram->addRoutes(state->listeners[Service::Instagram]->server);
    state->news = std::make_unique<NewsService>(*state->catalogue, state->origin(Service::News), state->origin(Service::Images), newsKey);
    state->news->addRoutes(state->listeners[Service::News]->server);

    // Bound sockets already queue connections; the threads start answering them. stop() only
    // reaches a server that is running, so this waits until each one is.
    for (auto& entry : state->listeners) {
        State::Listener* listener = entry.second.get();
        // The thread captures the listener's own address, which stays the same because the map
        // holds it by pointer.
        listener->thread = std::thread([listener] {
            listener->server.listen_after_bind();
            listener->ended = true;
        });
        // `ended` is the way out when listening fails at once: is_running() would then stay false
        // and this loop would never finish.
        while (!listener->server.is_running() && !listener->ended)
            std::this_thread::yield();
    }
    return std::unique_ptr<LocalServices>(new LocalServices(std::move(state)));
}

void LocalServices::stop()
{
    // A second call does nothing, so the destructor can call this after the owner already has.
    if (!m_state || m_state->stopped)
        return;
    m_state->stopped = true;
    // All servers are told to stop before any thread is joined, so they wind down together and the
    // wait is for the slowest one, not for the sum of them.
    for (auto& entry : m_state->listeners)
        entry.second->server.stop();
    for (auto& entry : m_state->listeners) {
        if (entry.second->thread.joinable())
            entry.second->thread.join();
    }
}

// Gives the port really in use, including one the system chose. Throws for a service that was
// never bound.
int LocalServices::port(Service service) const
{
    return m_state->ports.at(service);
}

std::string LocalServices::origin(Service service) const
{
    return m_state->origin(service);
}

// One "name=port" line for each service, in the order of kAllServices, for example "content=8080";
// each line ends with a line break, the last one too.
std::string LocalServices::portsText() const
{
    std::string text;
    for (Service service : kAllServices)
        text += std::string(serviceName(service)) + "=" + std::to_string(port(service)) + "\n";
    return text;
}

nlohmann::json LocalServices::telemetryEvents() const
{
    // The result is a copy made under the lock, so the caller can read it while further events
    // come in.
    std::lock_guard lock(m_state->mutex);
    return m_state->telemetryEvents;
}

std::vector<std::string> LocalServices::tickets() const
{
    // Copied under the lock as well, since a request may be adding a ticket at the same moment.
    std::lock_guard lock(m_state->mutex);
    return m_state->tickets;
}

const std::string& LocalServices::requestorKeystore() const
{
    // The reference comes from a service this object owns, so copy the text if it must outlast
    // this object. The same goes for overlayAccessKey() and newsKey().
    return m_state->tvProvider->requestorKeystore();
}

const std::string& LocalServices::overlayAccessKey() const
{
    return m_state->overlay->accessKey();
}

std::map<std::string, std::string> LocalServices::tvProviderSignedInDevices() const
{
    return m_state->tvProvider->signedInDevices();
}

const std::string& LocalServices::newsKey() const
{
    return m_state->news->key();
}

} // namespace qmlocal
