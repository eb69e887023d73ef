#include "platform/av/StreamRequests.h"

#include "platform/av/HlsPlaylist.h"

#include "platform/foundation/URL.h"
#include "platform/foundation/WorkQueue.h"
#include "platform/net/HttpSession.h"
#include "platform/net/RawResponseDecoder.h"
#include "platform/net/URLError.h"

#include <cctype>
#include <filesystem>
#include <fstream>

namespace av {

namespace {

net::HttpSession& streamSession(StreamResource kind)
{
    auto make = [](size_t bound) {
        auto* made = new net::HttpSession; // lives for the process: requests may outlive a player
        made->setResponseDecoder(std::make_shared<net::RawResponseDecoder>(bound));
        return made;
    };
    static auto* playlists = make(HlsPlaylist::kMaximumSize);
    static auto* media = make(kMaximumStreamMediaSize);
    return kind == StreamResource::Playlist ? *playlists : *media;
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
    if (!std::filesystem::exists(status))
        return fileError(kFileDoesNotExist, url, "The file does not exist.");
    if (std::filesystem::is_directory(status))
        return fileError(kFileIsDirectory, url, "The file is a directory.");
    const auto size = std::filesystem::file_size(path, error);
    if (!error && size > kMaximumStreamFileSize)
        return net::makeURLError(net::kURLErrorDataLengthExceedsMaximum, url);
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return fileError(kNoPermissionsToReadFile, url, "The file cannot be read.");
    std::string bytes;
    if (!error)
        bytes.reserve(size);
    char buffer[64 * 1024];
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        bytes.append(buffer, static_cast<size_t>(file.gcount()));
        if (bytes.size() > kMaximumStreamFileSize)
            return net::makeURLError(net::kURLErrorDataLengthExceedsMaximum, url);
    }
    if (file.bad())
        return fileError(kNoPermissionsToReadFile, url, "The file cannot be read.");
    return bytes;
}

} // namespace

bool isFileURL(std::string_view url)
{
    constexpr std::string_view scheme = "file:";
    if (url.size() < scheme.size())
        return false;
    for (size_t i = 0; i < scheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i])
            return false;
    }
    return true;
}

net::HttpTask fetchStreamResource(std::string_view url, StreamResource kind, StreamCompletion completion)
{
    if (isFileURL(url)) {
        fnd::WorkQueue::background().asyncThenMain([url = std::string(url)] { return readFile(url); },
            [completion = std::move(completion)](fnd::Result<std::string> bytes) { completion(std::move(bytes), fnd::Duration {}); });
        return {};
    }
    auto& session = streamSession(kind);
    auto request = session.makeRequest("GET", url);
    if (!request.ok()) {
        // Answered on the main loop all the same, as the client does for requests it cannot form.
        return session.get(url, nullptr, [completion = std::move(completion)](net::HttpReply reply) {
            completion(reply.error ? *reply.error : fnd::Error(fnd::kURLErrorDomain, -1000), fnd::Duration {});
        });
    }
    net::HttpRequest made = std::move(request).value();
    made.redactsQuery = true;
    return session.send(std::move(made), [completion = std::move(completion)](net::HttpReply reply) {
        if (reply.error)
            completion(*reply.error, reply.bodyElapsed);
        else
            completion(reply.response ? std::move(reply.response->body) : std::string(), reply.bodyElapsed);
    });
}

std::string redactedStreamURL(std::string_view url)
{
    net::HttpRequest request;
    request.url = std::string(url);
    request.redactsQuery = true;
    return net::loggableURL(request);
}

} // namespace av
