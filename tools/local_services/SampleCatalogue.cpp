/*
 * Turns a hand-written JSON catalogue and a support document into ready server replies held in
 * memory. load reads both files, has complete derive, check and link everything, and then replaces
 * the origin placeholders in the results. complete builds shows, movies and promotions first,
 * because collections, the featured feed, the menu and the live line-up look them up and the feeds
 * take copies of them. The first wrong entry stops the load with an error, and the half-built
 * catalogue is dropped. After loading, the const methods only look entries up or put replies
 * together from the stored parts.
 */
#include "tools/local_services/SampleCatalogue.h"

#include "platform/graphics/Color.h"

#include <fstream>
#include <sstream>

namespace qmlocal {

namespace {

// The start of each deep link that complete derives for shows, episodes, short-form videos and
// movies.
constexpr std::string_view kScheme = "rivozodorovud://";

fnd::Error catalogueError(std::string_view description)
{
    // The code is 1 for each catalogue error, so only the description tells them apart.
    return fnd::Error::withDescription(kCatalogueErrorDomain, 1, description);
}

// Nothing means that the file could not be opened. An empty file gives an empty text instead,
// which the callers handle as file content.
std::optional<std::string> readFile(const std::filesystem::path& path)
{
    // Binary mode keeps the bytes as they are, without line-end translation.
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void replaceAll(std::string& text, std::string_view from, std::string_view to)
{
    // The search goes on behind the inserted text, so a replacement that itself holds the
    // placeholder is not replaced again and the loop ends. The placeholder must not be empty.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Every text of the value with the origins filled in.
void fillOrigins(nlohmann::json& value, const CatalogueOrigins& origins)
{
    // Only values are changed, never object keys. Numbers, booleans and nulls fall through both
    // branches untouched.
    if (value.is_string()) {
        auto& text = value.get_ref<std::string&>();
        replaceAll(text, "{images}", origins.images);
        replaceAll(text, "{video_platform}", origins.videoPlatform);
        replaceAll(text, "{web}", origins.web);
        // The closing brace is part of the placeholder, so this does not match the start of
        // "{news_key}".
        replaceAll(text, "{news}", origins.news);
        replaceAll(text, "{news_key}", origins.newsKey);
    } else if (value.is_structured()) {
        // Iterating by reference changes the nested values in place, for arrays and objects alike.
        for (auto& element : value)
            fillOrigins(element, origins);
    }
}

std::string text(const nlohmann::json& object, std::string_view key)
{
    return catalogueText(object, key);
}

// The three sizes of one piece of artwork: name.png, name@2x.png and name@3x.png.
nlohmann::json artwork(std::string_view folder)
{
    const std::string base = "{images}/" + std::string(folder);
    return { { "v1x", base + ".png" }, { "v2x", base + "@2x.png" }, { "v3x", base + "@3x.png" } };
}

void setDefault(nlohmann::json& object, std::string_view key, nlohmann::json value)
{
    // Only a missing key gets the default. A key that the file sets is kept, even when its value
    // is null or of another type.
    if (!object.contains(key))
        object[std::string(key)] = std::move(value);
}

} // namespace

std::string catalogueText(const nlohmann::json& object, std::string_view key)
{
    if (!object.is_object())
        return {};
    auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

const nlohmann::json& catalogueValue(const nlohmann::json& object, std::string_view key)
{
    // One shared null outlives the call, so a reference to it can be returned. Otherwise the
    // result points into the object passed in and must not be used after that object is gone.
    static const nlohmann::json none;
    if (!object.is_object())
        return none;
    auto found = object.find(key);
    return found == object.end() ? none : *found;
}

double catalogueNumber(const nlohmann::json& object, std::string_view key)
{
    const nlohmann::json& value = catalogueValue(object, key);
    return value.is_number() ? value.get<double>() : 0;
}

const nlohmann::json& catalogueList(const nlohmann::json& object, std::string_view key)
{
    // Shared for the same reason as the null of catalogueValue: callers loop over the returned
    // reference.
    static const nlohmann::json empty = nlohmann::json::array();
    const nlohmann::json& value = catalogueValue(object, key);
    return value.is_array() ? value : empty;
}

std::optional<int> minutesOfDay(std::string_view time)
{
    // Both hour digits are required: "07:45" passes, while "7:45" has only four characters and is
    // refused.
    if (time.size() != 5 || time[2] != ':')
        return std::nullopt;
    int digits[4] = {};
    // The places of the four digits around the colon at index 2.
    const size_t positions[4] = { 0, 1, 3, 4 };
    for (size_t i = 0; i < 4; ++i) {
        const char c = time[positions[i]];
        if (c < '0' || c > '9')
            return std::nullopt;
        digits[i] = c - '0';
    }
    const int hours = digits[0] * 10 + digits[1];
    const int minutes = digits[2] * 10 + digits[3];
    // Each digit alone can be valid while the number is not: "24:00" and "12:60" are refused here.
    if (hours > 23 || minutes > 59)
        return std::nullopt;
    // "07:45" gives 7 * 60 + 45 = 465. The largest result is 1439, for "23:59".
    return hours * 60 + minutes;
}

std::filesystem::path SampleCatalogue::defaultDirectory()
{
    return std::filesystem::path(QM_SOURCE_DIR) / "resources" / "sample_catalogue";
}

const nlohmann::json* SampleCatalogue::find(const std::map<std::string, nlohmann::json, std::less<>>& items, std::string_view id)
{
    // The map key goes first, so a catalogue id wins over an equal partner_api_id of another item.
    if (auto found = items.find(id); found != items.end())
        return &found->second;
    // The second try is a linear scan in key order, and the first match is returned. Items without
    // a partner_api_id read as empty text, so an empty id has to be kept out or it would match one
    // of them.
    for (const auto& [key, item] : items) {
        if (!id.empty() && text(item, "partner_api_id") == id)
            return &item;
    }
    return nullptr;
}

fnd::Result<SampleCatalogue> SampleCatalogue::load(const std::filesystem::path& directory, const CatalogueOrigins& origins)
{
    auto catalogueText = readFile(directory / "catalogue.json");
    if (!catalogueText)
        return catalogueError("no catalogue.json in " + directory.string());
    // With exceptions turned off, malformed JSON gives a discarded value. That is not an object
    // either, so the check below covers both cases.
    auto file = nlohmann::json::parse(*catalogueText, nullptr, false);
    if (!file.is_object())
        return catalogueError((directory / "catalogue.json").string() + " is not a JSON object");
    auto support = readFile(directory / "support.xml");
    if (!support)
        return catalogueError("no support.xml in " + directory.string());

    SampleCatalogue catalogue;
    catalogue.m_supportDocument = std::move(*support);
    // The placeholders must still be in the texts here: complete recognises provider links on the
    // web site by their leading "{web}".
    auto completed = catalogue.complete(file);
    if (!completed.ok())
        return completed.error();

    // Origins last, so that the derived URLs get them too.
    for (auto* items : { &catalogue.m_shows, &catalogue.m_movies, &catalogue.m_collections, &catalogue.m_promotions }) {
        // The feeds, the menu and the video entries hold their own copies of shows and movies, not
        // references, so filling these maps does not reach them. Each store is therefore filled by
        // itself.
        for (auto& [id, item] : *items)
            fillOrigins(item, origins);
    }
    for (auto& [id, entry] : catalogue.m_videos) {
        fillOrigins(entry.video, origins);
        fillOrigins(entry.show, origins);
    }
    for (auto* value : { &catalogue.m_moviesCollection, &catalogue.m_featuredFeed, &catalogue.m_mainMenuFeed, &catalogue.m_menu,
             &catalogue.m_live, &catalogue.m_viewer, &catalogue.m_providers })
        fillOrigins(*value, origins);
    // The support document is plain text, not JSON, and only the image placeholder is replaced in
    // it.
    replaceAll(catalogue.m_supportDocument, "{images}", origins.images);
    for (auto& [id, source] : catalogue.m_newsSources)
        fillOrigins(source, origins);
    return catalogue;
}

// Fills the members from the parsed file, which itself stays unchanged. The order of the sections
// matters: a reference is resolved by copying its target, so the target must already be complete.
fnd::Result<bool> SampleCatalogue::complete(const nlohmann::json& file)
{
    // Returns a copy, so the loops below can change their entries freely. A missing key or a value
    // of another type counts as an empty list.
    auto list = [&](std::string_view key) {
        auto found = file.find(key);
        return found != file.end() && found->is_array() ? *found : nlohmann::json::array();
    };
    // The same for objects: anything but an object becomes an empty one, so keys can be added to
    // the result at once.
    auto object = [&](std::string_view key) {
        auto found = file.find(key);
        return found != file.end() && found->is_object() ? *found : nlohmann::json::object();
    };

    // Videos: what every video derives from its id.
    auto completeVideo = [&](nlohmann::json& video, const nlohmann::json& show, VideoKind kind, int64_t season) -> fnd::Result<bool> {
        // The partner_api_id names the video in all derived URLs and is its key in m_videos.
        // Episodes, short-form videos and movies share that map, so the id must be unique across
        // all three kinds.
        const std::string videoId = text(video, "partner_api_id");
        if (videoId.empty())
            return catalogueError("a video without a partner_api_id: " + video.dump());
        if (m_videos.count(videoId))
            return catalogueError("the video id " + videoId + " is used twice");
        setDefault(video, "id", videoId);
        setDefault(video, "thumbnail", artwork("videos/" + videoId + "/thumbnail"));
        // The video id "v9" gives "{video_platform}/streams/v9.m3u8".
        setDefault(video, "url", "{video_platform}/streams/" + videoId + ".m3u8");
        setDefault(video, "api_endpoint", "/api/episodes/" + videoId);
        if (kind == VideoKind::Movie) {
            setDefault(video, "deep_link", std::string(kScheme) + "movie/" + videoId);
            setDefault(video, "type_for_feed", "Movie");
        } else {
            // A show with the partner_api_id "s1" and the video "v9" give a link ending in
            // "show/s1/video/v9".
            setDefault(video, "deep_link", std::string(kScheme) + "show/" + text(show, "partner_api_id") + "/video/" + videoId);
            setDefault(video, "type_for_feed", kind == VideoKind::Episode ? "Episode" : "shortform");
        }
        // Short-form videos and movies get no season number; the callers pass 0 for them and it is
        // not used.
        if (kind == VideoKind::Episode)
            setDefault(video, "season_num", season);
        // The show stays null for now, because its other videos may not be complete yet. The
        // caller sets it once the whole show or movie is finished.
        m_videos[videoId] = CatalogueVideo { video, nlohmann::json(), kind };
        return true;
    };

    for (auto show : list("shows")) {
        const std::string id = text(show, "id");
        if (id.empty() || m_shows.count(id))
            return catalogueError("a show without an id, or with one used twice: " + id);
        // The endpoint is built from the catalogue id, but the deep link below from the
        // partner_api_id. SampleCatalogue::find accepts both.
        setDefault(show, "api_endpoint", "/api/shows/" + id);
        setDefault(show, "deep_link", std::string(kScheme) + "show/" + text(show, "partner_api_id"));
        setDefault(show, "poster_phone_image", artwork("shows/" + id + "/poster-phone"));
        setDefault(show, "poster_tablet_image", artwork("shows/" + id + "/poster-tablet"));
        setDefault(show, "thumbnail", artwork("shows/" + id + "/thumbnail"));
        // Gives a show without short-form videos an empty list, so that the code further down and
        // the replies find the same shape.
        setDefault(show, "shortform", nlohmann::json { { "videos", nlohmann::json::array() } });
        // Collects the ids of this show's videos, whose entries receive the finished show after
        // both loops.
        std::vector<std::string> videoIds;
        if (show.contains("seasons") && show["seasons"].is_array()) {
            for (auto& season : show["seasons"]) {
                // A season without a list of episodes is left as the file has it, without an
                // episode count.
                if (!season.contains("episodes") || !season["episodes"].is_array())
                    continue;
                setDefault(season, "episodes_count", season["episodes"].size());
                // A season without a number counts as season 0, and a fraction is cut off.
                const auto number = static_cast<int64_t>(catalogueNumber(season, "num"));
                for (auto& episode : season["episodes"]) {
                    // The episode is completed in place, so the show stored below carries the
                    // derived fields as well as the entry in m_videos.
                    auto added = completeVideo(episode, show, VideoKind::Episode, number);
                    if (!added.ok())
                        return added.error();
                    videoIds.push_back(text(episode, "partner_api_id"));
                }
            }
        }
        if (show["shortform"].is_object() && show["shortform"].contains("videos") && show["shortform"]["videos"].is_array()) {
            for (auto& video : show["shortform"]["videos"]) {
                auto added = completeVideo(video, show, VideoKind::ShortForm, 0);
                if (!added.ok())
                    return added.error();
                videoIds.push_back(text(video, "partner_api_id"));
            }
        }
        // Each video gets a full copy of the show, seasons included. This has to come before the
        // show is moved into m_shows.
        for (const auto& videoId : videoIds)
            m_videos[videoId].show = show;
        // The map sorts by id, so this list alone remembers the order of the file, which the main
        // menu, the menu and the search index follow.
        m_showOrder.push_back(id);
        m_shows[id] = std::move(show);
    }

    for (auto movie : list("movies")) {
        const std::string id = text(movie, "id");
        if (id.empty() || m_movies.count(id))
            return catalogueError("a movie without an id, or with one used twice: " + id);
        const std::string videoId = text(movie, "partner_api_id");
        movie["id"] = id;
        // Set before completeVideo runs, whose default would otherwise give the movie an
        // "/api/episodes/" endpoint. The thumbnail below is set first for the same reason.
        movie["api_endpoint"] = "/api/movies/" + id;
        setDefault(movie, "poster_phone_image", artwork("movies/" + id + "/poster-phone"));
        setDefault(movie, "poster_tablet_image", artwork("movies/" + id + "/poster-tablet"));
        setDefault(movie, "thumbnail", artwork("movies/" + id + "/thumbnail"));
        // A movie is its own video and its own show, so it is passed as both. completeVideo reads
        // the show only for the other kinds.
        auto added = completeVideo(movie, movie, VideoKind::Movie, 0);
        if (!added.ok())
            return added.error();
        // completeVideo has accepted the id by now, so the entry exists and only its show is
        // filled in.
        m_videos[videoId].show = movie;
        m_movieOrder.push_back(id);
        m_movies[id] = std::move(movie);
    }

    for (auto promotion : list("promotions")) {
        const std::string id = text(promotion, "id");
        if (id.empty())
            return catalogueError("a promotion without an id");
        // A later promotion with the same id replaces the earlier one.
        m_promotions[id] = std::move(promotion);
    }

    // References ("ref": "<kind>/<id>") become the "content" of a typed item.
    auto resolve = [&](nlohmann::json& item) -> fnd::Result<bool> {
        // "movies/abc" splits at the first slash into the kind "movies" and the id "abc". Without
        // a slash the kind stays empty, no branch matches and the reference is refused below.
        const std::string ref = text(item, "ref");
        const auto slash = ref.find('/');
        const std::string kind = ref.substr(0, slash == std::string::npos ? 0 : slash);
        const std::string id = slash == std::string::npos ? std::string() : ref.substr(slash + 1);
        const nlohmann::json* content = nullptr;
        if (kind == "shows")
            content = show(id);
        else if (kind == "movies")
            content = movie(id);
        else if (kind == "collections")
            content = collection(id);
        else if (kind == "promotions")
            content = find(m_promotions, id);
        if (!content)
            return catalogueError("the reference \"" + ref + "\" names nothing in the catalogue");
        item.erase("ref");
        // The content is a copy of the target as it is now; later changes to the target do not
        // reach it.
        item["content"] = *content;
        return true;
    };

    // Collections are stored one by one, so an item can refer only to a collection that comes
    // earlier in the file.
    for (auto collection : list("collections")) {
        const std::string id = text(collection, "id");
        if (id.empty() || m_collections.count(id))
            return catalogueError("a collection without an id, or with one used twice: " + id);
        collection["api_endpoint"] = "/api/collections/" + id;
        setDefault(collection, "poster_phone_image", artwork("collections/" + id + "/poster-phone"));
        setDefault(collection, "poster_tablet_image", artwork("collections/" + id + "/poster-tablet"));
        setDefault(collection, "thumbnail", artwork("collections/" + id + "/thumbnail"));
        // A collection without a usable list gets an empty one, so the loop and the count below
        // always have an array.
        if (!collection.contains("items") || !collection["items"].is_array())
            collection["items"] = nlohmann::json::array();
        for (auto& item : collection["items"]) {
            auto resolved = resolve(item);
            if (!resolved.ok())
                return resolved.error();
        }
        collection["item_count"] = collection["items"].size();
        m_collections[id] = std::move(collection);
    }

    // The collection of every movie, at the endpoint that movies of the search index name.
    m_moviesCollection = object("movies_collection");
    // The endpoint, the flag, the items and the count replace whatever the file says; other fields
    // of "movies_collection" are kept.
    m_moviesCollection["api_endpoint"] = "/api/app-settings/tv/collections/movies";
    m_moviesCollection["is_movies_collection"] = true;
    m_moviesCollection["items"] = nlohmann::json::array();
    for (const auto& id : m_movieOrder)
        m_moviesCollection["items"].push_back({ { "type", "Movie" }, { "content", m_movies[id] } });
    m_moviesCollection["item_count"] = m_movieOrder.size();

    // The featured feed: items by reference, feature images by artwork name.
    const nlohmann::json featured = object("featured");
    // Only the id and the name come from the file. Either one is empty text when missing.
    m_featuredFeed = { { "id", text(featured, "id") }, { "name", text(featured, "name") }, { "api_endpoint", "/api/feeds/home-featured" },
        { "items", nlohmann::json::array() } };
    for (auto item : catalogueList(featured, "items")) {
        auto resolved = resolve(item);
        if (!resolved.ok())
            return resolved.error();
        // Stays empty for an item without a feature image, which decides the clip's folder further
        // down.
        std::string pictureFolder;
        if (item.contains("feature_image") && item["feature_image"].is_string()) {
            pictureFolder = "featured/" + item["feature_image"].get<std::string>();
            // The image name "lantern-bay" becomes the three sizes under
            // "{images}/featured/lantern-bay/feature".
            item["feature_image"] = artwork(pictureFolder + "/feature");
        }
        // A preview clip by name: a short file of the video platform.
        if (item.contains("feature_video") && item["feature_video"].is_string()) {
            const std::string clip = item["feature_video"].get<std::string>();
            // The name becomes one path segment of a URL and gets its file extension below, so
            // separators and dots are refused: "lantern-bay" passes, "lantern-bay.mp4" does not.
            if (clip.empty() || clip.find_first_of("/?#.") != std::string::npos)
                return catalogueError("the featured item " + text(item, "id") + " names its preview clip by a plain name");
            // The clip's file: a transport stream, or an MP4 when the item says so.
            const bool mp4 = item.value("feature_video_format", std::string()) == "mp4";
            // The format has done its work in choosing the extension and is not handed out with
            // the feed.
            item.erase("feature_video_format");
            // The clip "lantern-bay" gives "{video_platform}/clips/lantern-bay.ts". The map below
            // keeps the bare name, without the extension, as its key.
            item["feature_video"] = "{video_platform}/clips/" + clip + (mp4 ? ".mp4" : ".ts");
            // The clip shows the item's picture in motion (a clip's own folder for an item without one).
            m_previewClips[clip] = "/" + (pictureFolder.empty() ? "clips/" + clip : pictureFolder);
        }
        m_featuredFeed["items"].push_back(std::move(item));
    }
    m_featuredFeed["item_count"] = m_featuredFeed["items"].size();

    m_mainMenuFeed = { { "id", "main-menu" }, { "name", "Main Menu" }, { "api_endpoint", "/api/feeds/main-menu" }, { "items", nlohmann::json::array() } };
    // Each entry holds the complete show, in the order of the file.
    for (const auto& id : m_showOrder)
        m_mainMenuFeed["items"].push_back({ { "id", id }, { "type", "Show" }, { "content", m_shows[id] } });
    m_mainMenuFeed["item_count"] = m_mainMenuFeed["items"].size();

    // The menu: a category with "items_from" lists the catalogue's shows or movies.
    m_menu = object("menu");
    if (m_menu.contains("menu_items") && m_menu["menu_items"].is_array()) {
        for (auto& category : m_menu["menu_items"]) {
            const std::string from = text(category, "items_from");
            // A category without "items_from" keeps the items that the file gives it.
            if (from.empty())
                continue;
            if (from != "shows" && from != "movies")
                return catalogueError("a menu category lists items from \"" + from + "\"; only shows and movies can be listed");
            // "items_from" is only an instruction to this code, so it is removed, and the derived
            // list replaces any items already there.
            category.erase("items_from");
            category["items"] = nlohmann::json::array();
            const bool shows = from == "shows";
            for (const auto& id : shows ? m_showOrder : m_movieOrder) {
                const auto& content = shows ? m_shows[id] : m_movies[id];
                // Unlike the feeds, a menu entry carries only the names and links of its target,
                // not the whole content.
                category["items"].push_back({ { "id", id }, { "link_type", shows ? "Show" : "Movie" }, { "partner_api_id", content["partner_api_id"] },
                    { "name", content["name"] }, { "link_url", content["api_endpoint"] }, { "deep_link", content["deep_link"] } });
            }
        }
    }

    m_live = object("live");
    if (m_live.contains("lineup") && m_live["lineup"].is_array()) {
        for (const auto& slot : m_live["lineup"]) {
            // Line-up slots name videos by partner_api_id, the key of m_videos, so this check
            // needs the shows and movies loaded first.
            if (!video(text(slot, "video")))
                return catalogueError("the live line-up names the unknown video \"" + text(slot, "video") + "\"");
            // Only the format is checked here; the slot keeps its time as text.
            if (!minutesOfDay(text(slot, "time")))
                return catalogueError("the live line-up has the time \"" + text(slot, "time") + "\"; times are written HH:MM");
        }
    }
    for (const auto& creative : list("ad_creatives")) {
        const std::string id = text(creative, "id");
        // A missing or non-numeric duration becomes 0, which the range check below refuses.
        const double duration = creative.contains("duration") && creative["duration"].is_number() ? creative["duration"].get<double>() : 0;
        if (id.empty() || id.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") != std::string::npos)
            return catalogueError("an ad creative's id must be lower-case letters, digits and \"-\": " + creative.dump());
        // The lower bound is excluded and the upper one included: 120 passes, 0 and 120.5 do not.
        if (!(duration > 0 && duration <= 120))
            return catalogueError("the ad creative " + id + " must last more than 0 and at most 120 seconds");
        // The parsed colour is used only as a check; the creative keeps its text form.
        if (!gfx::Color::fromHex(text(creative, "color")))
            return catalogueError("the ad creative " + id + " has no colour \"#rrggbb\"");
        // Stored twice: the map serves the lookup by id, the list keeps the order of the file.
        m_adCreatives[id] = creative;
        m_adCreativeList.push_back(creative);
    }
    m_viewer = object("viewer");
    m_providers = list("providers");

    // The web site: its pages, then a page for each provider whose link lies on it.
    for (const auto& page : list("web_pages")) {
        const std::string path = text(page, "path");
        if (path.empty() || path[0] != '/')
            return catalogueError("a web page without a path from \"/\"");
        // Only the title and the text are kept, each empty when missing.
        m_webPages[path] = { { "title", text(page, "title") }, { "text", text(page, "text") } };
    }
    // The comparison is with the placeholder itself, since no origin has been filled in yet.
    constexpr std::string_view kWebOrigin = "{web}";
    for (const auto& provider : m_providers) {
        const std::string link = text(provider, "link");
        // A link to another site gets no page here, nor does a bare "{web}", which leaves no path
        // behind it.
        if (!link.starts_with(kWebOrigin) || link.size() <= kWebOrigin.size())
            continue;
        const std::string name = text(provider, "name");
        // The link "{web}/north" loses its five leading characters and gives the path "/north". A
        // page from the file at the same path is replaced.
        m_webPages[link.substr(kWebOrigin.size())] = { { "title", name },
            { "text", "Welcome to " + name + ". Sign in to your account to manage your TV package." } };
    }
    for (const auto& source : list("news_sources")) {
        const std::string id = text(source, "id");
        if (id.empty() || m_newsSources.count(id))
            return catalogueError("a news source without an id, or with one used twice: " + id);
        for (const auto& item : catalogueList(source, "items")) {
            const std::string slug = text(item, "slug");
            // One bad slug in any source fails the whole load. A source without items is accepted.
            if (slug.empty() || slug.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") != std::string::npos)
                return catalogueError("a news item's slug must be lower-case letters, digits and \"-\": " + item.dump());
        }
        m_newsSources[id] = source;
    }
    return true;
}

std::string htmlEscaped(std::string_view text)
{
    std::string out;
    for (char c : text) {
        // Each character is looked at once, so the "&" of an entity just written is not escaped
        // again. The bytes of multi-byte UTF-8 characters pass through unchanged.
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::optional<std::string> SampleCatalogue::webPageHTML(std::string_view path) const
{
    const nlohmann::json* page = webPage(path);
    if (!page)
        return std::nullopt;
    // Escaped once and used twice, as the document title and as the heading.
    const std::string title = htmlEscaped(text(*page, "title"));
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body><h1>" + title + "</h1><p>"
        + htmlEscaped(text(*page, "text")) + "</p></body></html>";
}

nlohmann::json SampleCatalogue::searchIndex() const
{
    nlohmann::json index = { { "shows", nlohmann::json::array() }, { "movies", nlohmann::json::array() } };
    // at() is needed because operator[] could insert and is not allowed on a const map. The ids in
    // the order list were added together with their map entries, so at() finds them.
    for (const auto& id : m_showOrder)
        index["shows"].push_back(m_shows.at(id));
    for (const auto& id : m_movieOrder)
        index["movies"].push_back(m_movies.at(id));
    return index;
}

nlohmann::json SampleCatalogue::feedList() const
{
    // Both feeds go in as copies, complete with their items.
    return { { "migration", "1" }, { "feeds", nlohmann::json::array({ m_featuredFeed, m_mainMenuFeed }) } };
}

std::optional<nlohmann::json> SampleCatalogue::episode(std::string_view videoId) const
{
    const CatalogueVideo* entry = video(videoId);
    // Short-form videos are accepted along with episodes; only movies and unknown ids give
    // nothing.
    if (!entry || entry->kind == VideoKind::Movie)
        return std::nullopt;
    // Works on copies, so the shared catalogue stays unchanged while the show is cut down.
    nlohmann::json episode = entry->video;
    nlohmann::json show = entry->show;
    // The seasons and the short-form list hold the show's videos, this one among them, and would
    // make the reply far larger. Erasing a key that is absent does nothing.
    show.erase("seasons");
    show.erase("shortform");
    show.erase("social_feed");
    episode["show"] = std::move(show);
    return episode;
}

const CatalogueVideo* SampleCatalogue::video(std::string_view videoId) const
{
    // Matches the partner_api_id only. The result points into the catalogue and lasts no longer
    // than it does.
    auto found = m_videos.find(videoId);
    return found == m_videos.end() ? nullptr : &found->second;
}

} // namespace qmlocal
