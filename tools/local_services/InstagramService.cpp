/*
 * Answers for a fixed list of posts in two forms: a JSON description of the post at a given page
 * address, and a small HTML page for a post's id. Both go through the same search by id and give
 * nothing when no post matches, which the route handlers turn into a 404. The handlers hold a
 * pointer to the service, so it must outlive the server they are added to.
 */
#include "tools/local_services/InstagramService.h"

#include "tools/local_services/SampleCatalogue.h"

#include <httplib.h>

namespace qmlocal {

namespace {

const InstagramPostEntry* instagramPostWithID(std::string_view id)
{
    // The pointer handed back leads into the static list of posts(), so it stays valid after the
    // search.
    for (const auto& post : InstagramService::posts()) {
        if (post.id == id)
            return &post;
    }
    return nullptr;
}

} // namespace

InstagramService::InstagramService(std::string origin, std::string images)
    : m_origin(std::move(origin))
    , m_images(std::move(images))
{
}

const std::vector<InstagramPostEntry>& InstagramService::posts()
{
    // Built on the first call and constant from then on, so server threads can read it together
    // without a lock.
    static const std::vector<InstagramPostEntry> list = {
        { "LB3lampRoom", "The lamp room, polished for the season three premiere. Thursday at 9/8c.", "lanternbay", "lamp-room-1080x1350.png" },
        { "LB3harbour", "Nets drying on the quay between takes.", "lanternbay", "harbour-1080x1080.png" },
        { "LB3untitled", std::nullopt, "lanternbay", "untitled-1080x1350.png" },
    };
    return list;
}

std::optional<nlohmann::json> InstagramService::oembedReply(std::string_view postURL) const
{
    // The page's address as the application forms it: this host's "/p/<id>", a final "/" allowed.
    const std::string prefix = m_origin + "/p/";
    if (!postURL.starts_with(prefix))
        return std::nullopt;
    std::string_view id = postURL.substr(prefix.size());
    if (id.ends_with('/'))
        id.remove_suffix(1);
    const InstagramPostEntry* post = instagramPostWithID(id);
    if (!post)
        return std::nullopt;
    nlohmann::json reply { { "author_name", post->authorName }, { "thumbnail_url", m_images + "/instagram/lantern-bay/" + post->photoName } };
    if (post->caption)
        reply["title"] = *post->caption;
    return reply;
}

std::optional<std::string> InstagramService::postPage(std::string_view id) const
{
    const InstagramPostEntry* post = instagramPostWithID(id);
    if (!post)
        return std::nullopt;
    const std::string author = htmlEscaped(post->authorName);
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + author + "</title></head><body><h1>" + author + "</h1><p>"
        + htmlEscaped(post->caption.value_or("")) + "</p></body></html>";
}

void InstagramService::addRoutes(httplib::Server& server) const
{
    server.Get("/oembed", [this](const httplib::Request& request, httplib::Response& response) {
        // A request without "url" gives an empty text, which lacks the prefix and so ends in the
        // 404 too.
        auto reply = oembedReply(request.get_param_value("url"));
        if (!reply) {
            response.status = 404;
            response.set_content("No Media Match", "text/plain; charset=utf-8");
            return;
        }
        response.set_content(reply->dump(), "application/json");
    });
    server.Get(R"(/p/([^/]+)/?)", [this](const httplib::Request& request, httplib::Response& response) {
        auto page = postPage(request.matches[1].str());
        if (!page) {
            response.status = 404;
            response.set_content("<!DOCTYPE html><html><body><p>Sorry, this page isn't available.</p></body></html>", "text/html; charset=utf-8");
            return;
        }
        response.set_content(std::move(*page), "text/html; charset=utf-8");
    });
}

} // namespace qmlocal
