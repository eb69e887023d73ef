// The photo-sharing service's host, both its oEmbed API and its web pages: the show's posts, looked
// up by the address of their pages, and a page for each post.
//   GET /oembed?url=<post page>         {"title", "author_name", "thumbnail_url"}; a post without
//                                       a caption answers without "title"; a page that is not one
//                                       of this host's posts: 404 "No Media Match"
//   GET /p/<id>, /p/<id>/               the post's page (HTML): its author and caption; 404 for
//                                       an unknown post
// The posts are fixed: the two the sample catalogue's Instagram items name and one without a
// caption. The photos are the images service's placeholders of the post's shape
// ("/instagram/lantern-bay/<name>-1080x1350.png").
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace httplib {
class Server;
}

namespace qmlocal {

struct InstagramPostEntry {
    std::string id;
    std::optional<std::string> caption;
    std::string authorName;
    // The placeholder's file name on the images service, its size in its name.
    std::string photoName;
};

class InstagramService {
public:
    // `origin` is this service's own ("http://127.0.0.1:port"), the host of the post pages; `images`
    // the images service's, for the photos.
    InstagramService(std::string origin, std::string images);

    static const std::vector<InstagramPostEntry>& posts();

    // The oEmbed reply for a post page's address; nothing unless it is one of this host's posts.
    std::optional<nlohmann::json> oembedReply(std::string_view postURL) const;
    // The page of a post; nothing for an unknown id.
    std::optional<std::string> postPage(std::string_view id) const;

    void addRoutes(httplib::Server& server) const;

private:
    std::string m_origin;
    std::string m_images;
};

} // namespace qmlocal
