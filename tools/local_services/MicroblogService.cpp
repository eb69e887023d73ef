/*
 * Answers two kinds of request from one fixed list of posts: a JSON look-up by id, and an HTML
 * page by screen name and id. Each handler passes its path captures to a builder, which finds the
 * post through the same search and returns nothing when there is no match; the handler turns that
 * into a 404. The permalink in the JSON has the shape of the page route, so the two have to change
 * together.
 */
#include "tools/local_services/MicroblogService.h"

#include "tools/local_services/SampleCatalogue.h"

#include <httplib.h>

namespace qmlocal {

namespace {

const MicroblogPostEntry* postWithID(std::string_view id)
{
    for (const auto& post : MicroblogService::posts()) {
        // The address stays valid after the loop because posts() hands out a reference to a static
        // list; a list returned by value would leave it dangling.
        if (post.id == id)
            return &post;
    }
    return nullptr;
}

} // namespace

MicroblogService::MicroblogService(std::string origin, std::string images)
    : m_origin(std::move(origin))
    , m_images(std::move(images))
{
}

const std::vector<MicroblogPostEntry>& MicroblogService::posts()
{
    static const std::vector<MicroblogPostEntry> list = {
        { "1840000000000000101", "The lamp is lit again. Season three of Lantern Bay starts Thursday at 9/8c, and the fog is already rolling in.",
            "Lantern Bay", "lanternbay" },
        { "1840000000000000102", "Room 4 is still booked under a name nobody remembers. Breakfast is at seven, as it has been since 1911.",
            "The Inn at Gull Point", "gullpointinn" },
    };
    return list;
}

std::optional<nlohmann::json> MicroblogService::postReply(std::string_view id) const
{
    const MicroblogPostEntry* post = postWithID(id);
    if (!post)
        return std::nullopt;
    return nlohmann::json { { "id", post->id }, { "text", post->text },
        { "permalink", m_origin + "/" + post->screenName + "/status/" + post->id },
        { "author",
            { { "name", post->authorName }, { "screen_name", post->screenName },
                { "profile_image_url", m_images + "/microblog/" + post->screenName + ".png" } } } };
}

std::optional<std::string> MicroblogService::postPage(std::string_view screenName, std::string_view id) const
{
    const MicroblogPostEntry* post = postWithID(id);
    // A known id under another screen name counts as unknown:
    // "/gullpointinn/status/1840000000000000101" finds a post, but its screen name is
    // "lanternbay", so there is no page.
    if (!post || post->screenName != screenName)
        return std::nullopt;
    // Escaped once here, as the same text goes into both the title and the heading.
    const std::string author = htmlEscaped(post->authorName) + " (@" + htmlEscaped(post->screenName) + ")";
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + author + "</title></head><body><h1>" + author + "</h1><p>"
        + htmlEscaped(post->text) + "</p></body></html>";
}

void MicroblogService::addRoutes(httplib::Server& server) const
{
    // The handlers hold a bare `this`, so the service has to outlive the server's use of them.
    server.Get(R"(/posts/([^/]+))", [this](const httplib::Request& request, httplib::Response& response) {
        auto reply = postReply(request.matches[1].str());
        if (!reply) {
            response.status = 404;
            response.set_content(nlohmann::json { { "errors", { { { "code", 144 }, { "message", "No status found with that ID." } } } } }.dump(),
                "application/json");
            return;
        }
        response.set_content(reply->dump(), "application/json");
    });
    server.Get(R"(/([^/]+)/status/([^/]+))", [this](const httplib::Request& request, httplib::Response& response) {
        auto page = postPage(request.matches[1].str(), request.matches[2].str());
        if (!page) {
            response.status = 404;
            response.set_content("<!DOCTYPE html><html><body><p>This post does not exist.</p></body></html>", "text/html; charset=utf-8");
            return;
        }
        response.set_content(std::move(*page), "text/html; charset=utf-8");
    });
}

} // namespace qmlocal
