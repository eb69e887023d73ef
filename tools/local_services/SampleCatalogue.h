// The sample catalogue of the local services: shows with seasons, episodes and short-form videos,
// movies, collections, promotions, the featured feed, the menu, the live channel's daily line-up, the
// viewer's location, the TV providers, the ad server's creatives and the support document, read once from a folder
// (catalogue.json and support.xml) and completed into the forms the content server hands out.
//
// The catalogue file leaves out what follows from the rest: a video's thumbnail, stream URL, API
// endpoint, deep link, season number and feed type; a show's, movie's or collection's artwork and
// endpoint; a featured item's preview clip URL on the video platform (the file gives the clip's
// name in "feature_video"); and it names related items by reference ("ref": "shows/<id>", "movies/<id>",
// "collections/<id>" or "promotions/<id>"), which loading turns into a "content" object. Text values
// may hold "{images}", "{video_platform}" and "{web}", replaced by the origins the services listen on
// (and "{news}" and "{news_key}", the curated news service's origin and key).
//
// The web site's pages ("web_pages": a path, a title and a text each) are served by the web service,
// with a page for each TV provider whose link lies on the web site (its name and a welcome).
//
// Immutable once loaded, so the servers' threads read it without a lock.
#pragma once

#include "platform/foundation/Error.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qmlocal {

// Where the images and the video platform live, for the catalogue's URLs ("http://127.0.0.1:port").
struct CatalogueOrigins {
    std::string images;
    std::string videoPlatform;
    std::string web;
    // The curated news service's origin ("{news}") and the key its requests carry ("{news_key}").
    std::string news {};
    std::string newsKey {};
};

enum class VideoKind { Episode, ShortForm, Movie };

// One playable video of the catalogue, as the video platform describes it.
struct CatalogueVideo {
    nlohmann::json video; // the completed video object
    nlohmann::json show; // its show (for a movie: the movie itself)
    VideoKind kind = VideoKind::Episode;
};

// The text under the key of a catalogue object; empty when the key is missing or not text.
std::string catalogueText(const nlohmann::json& object, std::string_view key);

// The value under the key of a catalogue object; null when the key is missing or the value is not an
// object.
const nlohmann::json& catalogueValue(const nlohmann::json& object, std::string_view key);
// The number under the key; 0 when it is missing or not a number.
double catalogueNumber(const nlohmann::json& object, std::string_view key);
// The list under the key; empty when it is missing or not a list.
const nlohmann::json& catalogueList(const nlohmann::json& object, std::string_view key);

// The text with &, <, >, " and ' written as HTML entities.
std::string htmlEscaped(std::string_view text);

// Minutes after midnight of a line-up time "HH:MM"; nothing for any other text.
std::optional<int> minutesOfDay(std::string_view time);

inline constexpr std::string_view kCatalogueErrorDomain = "QuillmereSampleCatalogue";

class SampleCatalogue {
public:
    // The default folder: resources/sample_catalogue of the source tree.
    static std::filesystem::path defaultDirectory();
    // Reads and completes the catalogue; the error says which file or reference is wrong.
    static fnd::Result<SampleCatalogue> load(const std::filesystem::path& directory, const CatalogueOrigins& origins);

    // Content server replies.
    const nlohmann::json& featuredFeed() const { return m_featuredFeed; }
    const nlohmann::json& mainMenuFeed() const { return m_mainMenuFeed; }
    const nlohmann::json& menu() const { return m_menu; }
    nlohmann::json searchIndex() const;
    nlohmann::json feedList() const;
    // Shows and movies are found by their catalogue id or their video platform id (partner_api_id),
    // which links name them by.
    const nlohmann::json* show(std::string_view id) const { return find(m_shows, id); }
    const nlohmann::json* movie(std::string_view id) const { return find(m_movies, id); }
    const nlohmann::json* collection(std::string_view id) const { return find(m_collections, id); }
    const nlohmann::json& moviesCollection() const { return m_moviesCollection; }
    // An episode with its show, as a content item of type Episode carries it.
    std::optional<nlohmann::json> episode(std::string_view videoId) const;

    // Video platform data.
    const CatalogueVideo* video(std::string_view videoId) const;
    const nlohmann::json& live() const { return m_live; }
    const nlohmann::json& viewer() const { return m_viewer; }
    const nlohmann::json& providers() const { return m_providers; }
    const std::string& supportDocument() const { return m_supportDocument; }
    // The web site's page at a path ("title" and "text"); nothing for another path.
    const nlohmann::json* webPage(std::string_view path) const { return find(m_webPages, path); }
    // That page as HTML; nothing for another path.
    std::optional<std::string> webPageHTML(std::string_view path) const;
    // An ad creative of the ad server ("id", "duration" in seconds, "color" "#rrggbb"); nothing for
    // an unknown id.
    const nlohmann::json* adCreative(std::string_view id) const { return find(m_adCreatives, id); }
    // Every ad creative, in the catalogue's order.
    const nlohmann::json& adCreatives() const { return m_adCreativeList; }
    // Whether a featured item names the preview clip ("feature_video" holds its name in the file).
    bool hasPreviewClip(std::string_view name) const { return m_previewClips.find(name) != m_previewClips.end(); }
    // The picture folder of the item whose preview clip this is ("/featured/lantern-bay", the
    // folder of its feature image on the images service), so that the clip shows that picture's
    // artwork; nothing for a clip no item names.
    std::optional<std::string> previewClipArtwork(std::string_view name) const
    {
        auto found = m_previewClips.find(name);
        return found == m_previewClips.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    // A news source of the curated news service ("page_size", "items": "slug", "contentType",
    // "parsedTitle", "parsedDescription" each); nothing for an unknown id.
    const nlohmann::json* newsSource(std::string_view id) const { return find(m_newsSources, id); }

private:
    SampleCatalogue() = default;
    static const nlohmann::json* find(const std::map<std::string, nlohmann::json, std::less<>>& items, std::string_view id);
    fnd::Result<bool> complete(const nlohmann::json& file);

    std::map<std::string, nlohmann::json, std::less<>> m_shows;
    std::map<std::string, nlohmann::json, std::less<>> m_movies;
    std::map<std::string, nlohmann::json, std::less<>> m_collections;
    std::map<std::string, nlohmann::json, std::less<>> m_promotions;
    std::map<std::string, nlohmann::json, std::less<>> m_adCreatives;
    std::map<std::string, nlohmann::json, std::less<>> m_webPages;
    nlohmann::json m_adCreativeList = nlohmann::json::array();
    std::map<std::string, CatalogueVideo, std::less<>> m_videos;
    std::map<std::string, std::string, std::less<>> m_previewClips; // name -> picture folder
    std::vector<std::string> m_showOrder;
    std::vector<std::string> m_movieOrder;
    nlohmann::json m_moviesCollection;
    nlohmann::json m_featuredFeed;
    nlohmann::json m_mainMenuFeed;
    nlohmann::json m_menu;
    nlohmann::json m_live;
    nlohmann::json m_viewer;
    nlohmann::json m_providers;
    std::string m_supportDocument;
    std::map<std::string, nlohmann::json, std::less<>> m_newsSources;
};

} // namespace qmlocal
