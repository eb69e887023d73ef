// The curated news service's host: the news lists that the sample catalogue's news sources name,
// page by page, and a page for each news item's embed address.
//   GET /news/<source id>?pageIndex=<n>   with the header "X-News-Key: <the key drawn at start>":
//                                         {"items", "pageIndex", "nextPage", "hasNextPage"}, the
//                                         source's page n ("page_size" items; 1 when the query names
//                                         no page, an empty page beyond the last); other query
//                                         parameters (season, episode) are accepted and ignored.
//                                         Without the header, or with another key: 401; an unknown
//                                         source: 404; a page index that is not a number from 1: 400.
//   GET /news/<source id>/<slug>.html     the item's page (HTML): its title and description.
// An item of the catalogue ("slug", "contentType", "parsedTitle", "parsedDescription") is handed out
// with its "thumbnailImageUrl" (the images service's "/news/<source id>/<slug>.png"), "embedUrl"
// and "url" (its page here).
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace httplib {
class Server;
}

namespace qmlocal {

class SampleCatalogue;

inline constexpr std::string_view kNewsKeyHeader = "X-News-Key";

class NewsService {
public:
    // `origin` is this service's own ("http://127.0.0.1:port"), for the items' pages; `images` the
    // images service's; `key` the value the header must carry. The catalogue outlives the service.
    NewsService(const SampleCatalogue& catalogue, std::string origin, std::string images, std::string key);

    const std::string& key() const { return m_key; }

    // Page `pageIndex` (from 1) of the source; nothing for an unknown source.
    std::optional<nlohmann::json> page(std::string_view sourceId, int pageIndex) const;
    // The page of an item's embed address; nothing for an unknown source or item.
    std::optional<std::string> itemPage(std::string_view sourceId, std::string_view slug) const;

    void addRoutes(httplib::Server& server) const;

private:
    nlohmann::json item(std::string_view sourceId, const nlohmann::json& entry) const;

    const SampleCatalogue& m_catalogue;
    std::string m_origin;
    std::string m_images;
    std::string m_key;
};

} // namespace qmlocal
