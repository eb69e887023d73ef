// The microblogging service's host: the show's posts, looked up by id, and a page for each post's
// permanent link.
//   GET /posts/<id>                     {"id", "text", "permalink", "author": {"name",
//                                       "screen_name", "profile_image_url"}}; an unknown id:
//                                       404 {"errors": [{"code": 144, "message": "No status found with that ID."}]}
//   GET /<screen name>/status/<id>      the post's page (HTML): its author and text; 404 for an
//                                       unknown post or a screen name that is not its author's
// The posts are fixed (two, the ones the sample catalogue's tweet items name); the profile images
// are the images service's placeholders ("/microblog/<screen name>.png").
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

struct MicroblogPostEntry {
    std::string id;
    std::string text;
    std::string authorName;
    std::string screenName;
};

class MicroblogService {
public:
    // `origin` is this service's own ("http://127.0.0.1:port"), for the permanent links; `images`
    // the images service's, for the profile images.
    MicroblogService(std::string origin, std::string images);

    static const std::vector<MicroblogPostEntry>& posts();

    // The look-up reply of a post; nothing for an unknown id.
    std::optional<nlohmann::json> postReply(std::string_view id) const;
    // The page of a post's permanent link; nothing unless the post is the screen name's.
    std::optional<std::string> postPage(std::string_view screenName, std::string_view id) const;

    void addRoutes(httplib::Server& server) const;

private:
    std::string m_origin;
    std::string m_images;
};

} // namespace qmlocal
