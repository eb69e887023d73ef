#include "platform/av/StreamRequests.h"

#include "platform/net/HttpSession.h"
#include "platform/net/RawResponseDecoder.h"

namespace av {

namespace {

net::HttpSession& streamSession()
{
    static auto* session = [] {
        auto* made = new net::HttpSession; // lives for the process: requests may outlive a player
        made->setResponseDecoder(std::make_shared<net::RawResponseDecoder>());
        return made;
    }();
    return *session;
}

} // namespace

net::HttpTask fetchStreamResource(std::string_view url, std::function<void(fnd::Result<std::string>)> completion)
{
    auto& session = streamSession();
    auto request = session.makeRequest("GET", url);
    if (!request.ok()) {
        // Answered on the main loop all the same, as the client does for requests it cannot form.
        return session.get(url, nullptr, [completion = std::move(completion)](net::HttpReply reply) {
            completion(reply.error ? *reply.error : fnd::Error(fnd::kURLErrorDomain, -1000));
        });
    }
    net::HttpRequest made = std::move(request).value();
    made.redactsQuery = true;
    return session.send(std::move(made), [completion = std::move(completion)](net::HttpReply reply) {
        if (reply.error)
            completion(*reply.error);
        else
            completion(reply.response ? std::move(reply.response->body) : std::string());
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
