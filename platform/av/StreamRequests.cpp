/*
 * Fetches a stream's resources as bytes, whole or as one byte range, from a local file or over
 * HTTP. fetchStreamResource() is fetchStreamRange() without a range. A file URL is read on the
 * background queue and answered on the main thread; any other URL goes through one of three
 * sessions chosen by the kind of resource. Where a whole file arrives for a range, both paths cut
 * it with cutRange(), so a range that succeeds holds exactly the length asked for. The timeouts
 * are read as a request is made, so a new value reaches only later requests.
 */
#include "platform/av/StreamRequests.h"

#include "platform/av/HlsPlaylist.h"
#include "platform/av/SegmentReader.h"

#include "platform/foundation/URL.h"
#include "platform/foundation/WorkQueue.h"
#include "platform/net/HttpSession.h"
#include "platform/net/RawResponseDecoder.h"
#include "platform/net/URLError.h"

#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>

namespace av {

namespace {

net::HttpSession& streamSession(StreamResource kind)
{
    // The size bound goes to the session's decoder, not to a single request, so each kind needs a
    // session of its own.
    auto make = [](size_t bound) {
        auto* made = new net::HttpSession; // lives for the process: requests may outlive a player
        made->setResponseDecoder(std::make_shared<net::RawResponseDecoder>(bound));
        return made;
    };
    // The first call makes all three sessions, whichever kind it asks for.
    static auto* playlists = make(HlsPlaylist::kMaximumSize);
    static auto* media = make(kMaximumStreamMediaSize);
    static auto* keys = make(kStreamKeySize);
    switch (kind) {
    case StreamResource::Playlist:
        return *playlists;
    case StreamResource::Key:
        return *keys;
    case StreamResource::Media:
        break;
    }
    return *media;
}

fnd::Duration& keyTimeout()
{
    static fnd::Duration timeout = kDefaultStreamKeyTimeout; // main thread only
    return timeout;
}

// `got` counts the bytes there were for the range. The URL is stored redacted here, while
// fileError() keeps it as given.
fnd::Error shortRangeError(std::string_view url, const HlsByteRange& range, size_t got)
{
    return fnd::Error(kSegmentErrorDomain, kSegmentErrorShortRange,
        { { std::string(fnd::kLocalizedDescriptionKey),
              "the reply holds " + std::to_string(got) + " bytes where the range " + std::to_string(range.length) + "@" + std::to_string(range.offset) + " was asked for" },
            { std::string(fnd::kURLErrorFailingURLStringKey), redactedStreamURL(url) } });
}

// The range's bytes of a whole file's.
fnd::Result<std::string> cutRange(std::string whole, std::string_view url, const HlsByteRange& range)
{
    const auto offset = static_cast<size_t>(range.offset);
    const auto length = static_cast<size_t>(range.length);
    // Testing the offset first keeps the subtraction from wrapping, and no offset + length is
    // formed that could overflow. With 5000 bytes, a range of 100 at 4950 finds 50 left and fails,
    // reporting 50.
    if (offset > whole.size() || whole.size() - offset < length)
        return shortRangeError(url, range, whole.size() > offset ? whole.size() - offset : 0);
    // A range at the start is cut in place, which spares a second string.
    if (offset == 0) {
        whole.resize(length);
        return whole;
    }
    return whole.substr(offset, length);
}

// The first byte of a Content-Range field ("bytes 100-199/5000"), when it has one.
std::optional<int64_t> contentRangeStart(std::string_view field)
{
    const size_t space = field.find(' ');
    if (space == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = field.substr(space + 1);
    int64_t start = 0;
    auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), start);
    if (error != std::errc() || end == rest.data())
        return std::nullopt;
    return start;
}

// The URL domain's codes for files that cannot be read.
constexpr long kFileDoesNotExist = -1100;
constexpr long kFileIsDirectory = -1101;
constexpr long kNoPermissionsToReadFile = -1102;

fnd::Error fileError(long code, std::string_view url, std::string_view description)
{
    return fnd::Error(fnd::kURLErrorDomain, code,
        { { std::string(fnd::kLocalizedDescriptionKey), std::string(description) }, { std::string(fnd::kURLErrorFailingURLStringKey), std::string(url) } });
}

fnd::Result<std::string> readFile(const std::string& url)
{
    const auto parsed = fnd::URL::parse(url);
    const auto host = parsed ? parsed->host() : std::nullopt;
    if (!parsed || (host && !host->empty() && *host != "localhost") || parsed->path().empty() || parsed->path().front() != '/')
        return net::makeURLError(net::kURLErrorBadURL, url, "not the URL of a local file");
    const std::filesystem::path path = parsed->path();
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    // A path whose status cannot be read at all counts as not existing too.
    if (!std::filesystem::exists(status))
        return fileError(kFileDoesNotExist, url, "The file does not exist.");
    if (std::filesystem::is_directory(status))
        return fileError(kFileIsDirectory, url, "The file is a directory.");
    const auto size = std::filesystem::file_size(path, error);
    // A size that cannot be told is no failure yet: the reading loop below keeps the bound by
    // itself.
    if (!error && size > kMaximumStreamFileSize)
        return net::makeURLError(net::kURLErrorDataLengthExceedsMaximum, url);
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return fileError(kNoPermissionsToReadFile, url, "The file cannot be read.");
    std::string bytes;
    if (!error)
        bytes.reserve(size);
    char buffer[64 * 1024];
    // The last, partly filled read reports failure, so gcount() must be asked too or the tail
    // would be lost. A file of 100 KiB comes as 64 KiB, then 36 KiB, then an empty read that ends
    // the loop.
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        bytes.append(buffer, static_cast<size_t>(file.gcount()));
        // Checked again because the file may have grown since its size was taken; at most one
        // buffer is held beyond the bound.
        if (bytes.size() > kMaximumStreamFileSize)
            return net::makeURLError(net::kURLErrorDataLengthExceedsMaximum, url);
    }
    // The end of the file sets only the eof and fail bits; bad() means the reading itself broke,
    // and the partial bytes are dropped.
    if (file.bad())
        return fileError(kNoPermissionsToReadFile, url, "The file cannot be read.");
    return bytes;
}

fnd::Duration& playlistTimeout()
{
    static fnd::Duration timeout = net::kDefaultRequestTimeout; // main thread only
    return timeout;
}

} // namespace

fnd::Duration streamKeyTimeout() { return keyTimeout(); }
void setStreamKeyTimeout(fnd::Duration timeout) { keyTimeout() = timeout; }
fnd::Duration streamPlaylistTimeout() { return playlistTimeout(); }
void setStreamPlaylistTimeout(fnd::Duration timeout) { playlistTimeout() = timeout; }

bool isFileURL(std::string_view url)
{
    constexpr std::string_view scheme = "file:";
    if (url.size() < scheme.size())
        return false;
    for (size_t i = 0; i < scheme.size(); ++i) {
        // The cast matters: tolower() is undefined for a negative char, which a non-ASCII byte may
        // be.
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i])
            return false;
    }
    return true;
}

net::HttpTask fetchStreamResource(std::string_view url, StreamResource kind, StreamCompletion completion)
{
    return fetchStreamRange(url, kind, std::nullopt, [completion = std::move(completion)](fnd::Result<std::string> body, fnd::Duration bodyTime, size_t) {
        completion(std::move(body), bodyTime);
    });
}

net::HttpTask fetchStreamRange(std::string_view url, StreamResource kind, std::optional<HlsByteRange> range, StreamRangeCompletion completion)
{
    if (isFileURL(url)) {
        // The URL is copied because the caller's view may be gone when the work runs.
        fnd::WorkQueue::background().asyncThenMain([url = std::string(url), range]() -> fnd::Result<std::string> {
            auto bytes = readFile(url);
            if (!bytes.ok() || !range)
                return bytes;
            return cutRange(std::move(bytes).value(), url, *range);
        },
            [completion = std::move(completion)](fnd::Result<std::string> bytes) { completion(std::move(bytes), fnd::Duration {}, 0); });
        // This empty task has no tie to the queued read, whose completion still comes.
        return {};
    }
    auto& session = streamSession(kind);
    auto request = session.makeRequest("GET", url);
    if (!request.ok()) {
        // Answered on the main loop all the same, as the client does for requests it cannot form.
        return session.get(url, nullptr, [completion = std::move(completion)](net::HttpReply reply) {
            // A reply without an error still becomes one, so a request that could not be formed
            // never looks like a success.
            completion(reply.error ? *reply.error : fnd::Error(fnd::kURLErrorDomain, -1000), fnd::Duration {}, 0);
        });
    }
    net::HttpRequest made = std::move(request).value();
    made.redactsQuery = true;
    if (kind == StreamResource::Key)
        made.timeout = keyTimeout();
    else if (kind == StreamResource::Playlist)
        made.timeout = playlistTimeout();
    // Both ends of an HTTP range are inclusive, hence the -1: 100 bytes at 200 are
    // "bytes=200-299". The length must be at least 1.
    if (range)
        made.headers.set("Range", "bytes=" + std::to_string(range->offset) + "-" + std::to_string(range->offset + range->length - 1));
    return session.send(std::move(made), [completion = std::move(completion), range, url = std::string(url)](net::HttpReply reply) {
        if (reply.error)
            return completion(*reply.error, reply.bodyElapsed, 0);
        std::string body = reply.response ? std::move(reply.response->body) : std::string();
        // Taken before the body is moved or cut, so the completion learns how much was transferred
        // in bodyElapsed.
        const size_t received = body.size();
        if (!range)
            return completion(std::move(body), reply.bodyElapsed, received);
        if (reply.statusCode() == 206) {
            // Exactly the bytes asked for, from where they were asked for.
            const auto field = reply.response->headers.value("Content-Range");
            const auto start = field ? contentRangeStart(*field) : std::nullopt;
            // A Content-Range that is missing or unreadable is let pass, leaving the size as the
            // only check.
            if (body.size() != static_cast<size_t>(range->length) || (start && *start != range->offset))
                return completion(shortRangeError(url, *range, body.size()), reply.bodyElapsed, received);
            return completion(std::move(body), reply.bodyElapsed, received);
        }
        // A server may ignore the Range header and send the whole file. For 100 bytes out of 5000,
        // the completion gets those 100 with a received count of 5000.
        completion(cutRange(std::move(body), url, *range), reply.bodyElapsed, received);
    });
}

std::string redactedStreamURL(std::string_view url)
{
    // The request only carries the URL and the flag to loggableURL(); it is not sent.
    net::HttpRequest request;
    request.url = std::string(url);
    request.redactsQuery = true;
    return net::loggableURL(request);
}

} // namespace av
