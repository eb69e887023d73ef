/*
 * Turns page views, clicks, playback, ads, errors and sign-in steps into web-analytics reports.
 * Each tracking method gathers its keys in a JSON object, often starting from the content
 * parameters, and hands it to trackState for pages or trackAction for events; both end in send,
 * which adds the device and account details and drops a report that lacks its section keys. Names
 * passed down are bare, as send puts the site word in front. The shared tracker remembers the
 * current screen and the first-launch flag: page reports set the screen that a later casting
 * request may fall back on.
 */
#include "tracking/QMOmnitureTracker.h"

#include "content/CRVNWatchService.h"
#include "content/QMCollection.h"
#include "content/QMDataMediator.h"
#include "content/QMEpisode.h"
#include "content/QMMovie.h"
#include "content/QMShow.h"
#include "content/QMVideo.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/sdk/WebAnalyticsClient.h"
#include "platform/ui/Application.h"
#include "player_screens/ChromecastManager.h"
#include "signin/CRVNAuth.h"
#include "tracking/QMTSessionEvent.h"
#include "tracking/QMTelemetryTracker.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr std::string_view kLinkType = "lnk_o";

// "crv:<text>".
std::string site(std::string_view text)
{
    // Adds the prefix once per call without looking for one already there, so pass bare text: a
    // name already run through site would come out with two prefixes. That includes the names
    // given to trackState and trackAction, which send prefixes itself.
    return std::string(QMOmnitureTracker::kSiteWord) + ":" + std::string(text);
}

// The normalised name of an item, "none" when there is no item or it has no name.
std::string itemName(const std::shared_ptr<const QMContent>& item)
{
    // "none" covers a missing item or an empty name. A name that has characters but none that
    // survive normalisation, such as "!!!", gives an empty string instead.
    return item && !item->name().empty() ? QMOmnitureTracker::stringForContent(item->name()) : "none";
}

// The choice of an option of a list in `area` (the menu, settings, the sign-out page).
void trackSelectedOption(std::string_view area, const std::string& option, int64_t position)
{
    // The option text is used as given, without normalisation. Area "menu" with option "Shows"
    // gives the name "menu:Shows", sent as "crv:menu:Shows", with "crv:Shows" as the
    // call-to-action text.
    const std::string name = std::string(area) + ":" + option;
    QMOmnitureTracker::trackAction(name, area,
        { { "ch", site(area) }, { "cta_text", site(option) }, { "position_number", position }, { "linkType", kLinkType },
            { "link_name_custom", site(name) }, { "site_section_level3", site(area) }, { "site_section_level4", site(area) } });
}

// The page keys of a page report: `ch`, `page_name_custom` and the three section levels.
nlohmann::json pageStateKeys(std::string_view page)
{
    // The same prefixed name fills all the keys, including section levels 3 and 4, without which
    // send would drop the page report.
    auto name = site(page);
    return { { "ch", name }, { "page_name_custom", name }, { "site_section_level2", name }, { "site_section_level3", name },
        { "site_section_level4", name } };
}

// The length in bytes of a white-space character (blanks, tabs and the other space separators, not
// line breaks) at the start of `text`; 0 when there is none.
size_t leadingSpaceLength(std::string_view text)
{
    if (text.empty())
        return 0;
    // char may be signed, in which case a byte such as 0xC2 would be negative and never equal the
    // constants below; the cast makes the comparisons work on 0 to 255.
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    if (byte(0) == ' ' || byte(0) == '\t')
        return 1;
    if (text.size() >= 2 && byte(0) == 0xC2 && byte(1) == 0xA0) // U+00A0
        return 2;
    if (text.size() >= 3) {
        // Joins the payload bits of a three-byte UTF-8 sequence: 4 from the first byte and 6 from
        // each of the others. The bytes E2 80 89 give 0x2000, 0 and 0x09, so 0x2009, which lies in
        // the range tested below.
        unsigned code = (byte(0) & 0x0Fu) << 12 | (byte(1) & 0x3Fu) << 6 | (byte(2) & 0x3Fu);
        // The masks above discard the marker bits, so the marker bits must be tested separately.
        // Without this, the plain letters "b@I" (62 40 49) would also come out as 0x2009 and be
        // stripped as a space.
        bool threeBytes = (byte(0) & 0xF0u) == 0xE0u && (byte(1) & 0xC0u) == 0x80u && (byte(2) & 0xC0u) == 0x80u;
        if (threeBytes && (code == 0x1680 || (code >= 0x2000 && code <= 0x200A) || code == 0x202F || code == 0x205F || code == 0x3000))
            return 3;
    }
    return 0;
}

// The same at the end of `text`.
size_t trailingSpaceLength(std::string_view text)
{
    // Tries the last one, two and three bytes, and accepts a tail only if a single space character
    // fills it exactly. For text ending in " x" the two-byte tail starts with a blank of length 1,
    // not 2, so the "x" is kept. The length check first keeps substr within the text.
    for (size_t length : { size_t(1), size_t(2), size_t(3) }) {
        if (text.size() >= length && leadingSpaceLength(text.substr(text.size() - length)) == length)
            return length;
    }
    return 0;
}

} // namespace

QMOmnitureTracker& QMOmnitureTracker::sharedTracker()
{
    // Created at the first call and never deleted, so the tracker stays usable by code that runs
    // while the process is shutting down.
    static QMOmnitureTracker* shared = new QMOmnitureTracker;
    return *shared;
}

void QMOmnitureTracker::resetSharedTrackerForTesting()
{
    // Assigns a fresh tracker into the existing object instead of replacing it, so references
    // handed out earlier remain valid. The constructor reads the first-launch flag from the
    // defaults again; a stored flag is not erased by this.
    sharedTracker() = QMOmnitureTracker();
}

QMOmnitureTracker::QMOmnitureTracker()
{
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    // Looks for the object first to tell "never written" from a stored false: a missing key means
    // the application has not recorded a launch yet, so it counts as the first.
    m_isFirstLaunch = defaults.objectForKey(kIsFirstLaunchKey) ? defaults.boolForKey(kIsFirstLaunchKey) : true;
}

// Updates the member as well as the stored value, because isFirstLaunch is answered from this
// object for the rest of the run while the defaults serve the next one.
void QMOmnitureTracker::saveIsFirstLaunch(bool isFirstLaunch)
{
    m_isFirstLaunch = isFirstLaunch;
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    defaults.setBool(isFirstLaunch, kIsFirstLaunchKey);
    defaults.synchronize();
}

// MARK: - Core

void QMOmnitureTracker::trackState(std::string_view name, std::string_view section, const nlohmann::json& params)
{
    send(true, name, section, params);
}

void QMOmnitureTracker::trackAction(std::string_view name, std::string_view section, const nlohmann::json& params)
{
    send(false, name, section, params);
}

void QMOmnitureTracker::send(bool isState, std::string_view name, std::string_view section, const nlohmann::json& params)
{
    // The general details go in first and the report's own keys are written over them, so a report
    // that supplies a key such as "orientation" wins. With params that are not an object, nothing
    // is merged and the section check below then fails.
    auto context = generateDetailsFromSection(section);
    if (params.is_object()) {
        for (const auto& [key, value] : params.items())
            context[key] = value;
    }
    // Checked after the merge, because the general details contain neither key: each report has to
    // bring both itself. Only their presence counts, so an empty value passes. A report that fails
    // is logged and not sent, and the caller gets no sign of it.
    if (!context.contains("site_section_level3") || !context.contains("site_section_level4")) {
        fnd::logMessage("Analytics call: " + std::string(name) + " must implement site section level 3 & 4");
        return;
    }
    auto& client = sdk::WebAnalyticsClient::shared();
    if (isState)
        client.trackState(site(name), context);
    else
        client.trackAction(site(name), context);
}

// The section is accepted but not used, so the result depends on the state of the device, sign-in,
// casting and session at the moment of the call. The section a report belongs to is told solely by
// the keys its caller supplies.
nlohmann::json QMOmnitureTracker::generateDetailsFromSection(std::string_view)
{
    auto& device = fnd::Device::currentDevice();
    auto& auth = CRVNAuth::sharedAuth();
    // Just the two portrait values below report "portrait"; anything else, including an
    // orientation that is not known, is reported as "landscape".
    auto orientation = ui::Application::sharedApplication().statusBarOrientation();
    // An absent provider gives "none" for "mvpd", but a provider that is present and empty is sent
    // as an empty string. The authenticated flag treats both as signed out, and is text, "true" or
    // "false", not a JSON boolean.
    const auto& providerId = auth.cableProviderId();
    nlohmann::json context {
        { "device_type", device.isPad() ? "tablet" : "phone" },
        { "device", device.model() },
        { "device_version", device.systemVersion() },
        { "platform", device.systemName() },
        { "os_version", device.systemVersion() },
        { "video_network", kSiteWord },
        { "app_name", kSiteWord },
        { "app_version", fnd::Bundle::mainBundle().shortVersionString().value_or(std::string()) },
        { "global_spec_version", "1.14" },
        { "campaign_id", "none" },
        { "site_differentiator", site("apps") },
        { "media_display_outlet", ChromecastManager::sharedManager().appIsCasting() ? "chromecast" : "native" },
        { "orientation",
            orientation == ui::InterfaceOrientation::Portrait || orientation == ui::InterfaceOrientation::PortraitUpsideDown
                ? "portrait"
                : "landscape" },
        { "mvpd", providerId.value_or("none") },
        { "mvpd_user_id", auth.mvpdUserId().value_or("none") },
        { "zolt", CRVNWatchService::sharedService().ZOLTForGeoLocationCookie().value_or("none") },
        { "connection_type", getConnectionType() },
        { "authenticated_user_flag", providerId && !providerId->empty() ? "true" : "false" },
    };
    // Before a session exists the key is left out altogether, unlike the provider and user keys,
    // which say "none".
    auto sessionId = QMTelemetryTracker::sharedManager().getCurrentSessionId();
    if (!sessionId.empty())
        context["session_id"] = sessionId;
    return context;
}

std::string QMOmnitureTracker::getConnectionType()
{
    // An unknown connection is reported as an empty string, so "connection_type" is present in
    // each set of details.
    return QMTSessionEvent::getConnectionType().value_or(std::string());
}

// MARK: - Content parameters and names

nlohmann::json QMOmnitureTracker::getParamsFromContent(const std::shared_ptr<const QMContent>& content,
    const std::optional<std::string>& startType, const std::optional<std::string>& source)
{
    // The casts below decide which keys are filled: a video gets the full set, a show its name and
    // genre, a collection only its name. A null content fails all three casts and ends with the
    // show name "none", so callers may pass null. Start type and source are used for videos alone.
    nlohmann::json params { { "content_language", "en" } };
    if (auto video = std::dynamic_pointer_cast<const QMVideo>(content)) {
        bool isMovie = video->contentType() == QMContentType::Movie;
        // The limit is strict: a duration of exactly 600 is short form, 601 is long form. The
        // choice also becomes part of the asset id further down.
        std::string contentType = video->duration() > 600 ? "lf" : "sf";
        std::string trackCode = getTrackCodeForVideo(video);
        // Only the access level "1" is reported as locked; other values, including an empty one,
        // give "false".
        params["content_lock_flag"] = video->accessLevel() == "1" ? "true" : "false";
        params["video_id_code"] = video->partner_api_id();
        params["video_track_code"] = trackCode;
        params["is_live_flag"] = "false";
        params["video_content_type"] = contentType;
        params["video_air_date"] = video->airDate();
        params["video_episode_release_date"] = video->availDate();
        params["video_episode_length"] = video->duration();
        // An empty title stays empty here, while the asset id below uses itemName and says "none"
        // for the same video.
        params["video_episode_title"] = video->name().empty() ? std::string() : stringForContent(video->name());
        // An empty start type or source leaves its key out, which is how callers pass an empty
        // string to mean "not applicable" without having to pass nothing.
        if (startType && !startType->empty())
            params["video_play_type"] = *startType;
        if (source && !source->empty())
            params["video_start_source"] = *source;
        // The show's name is not read from the video but from the content currently selected in
        // the mediator. The selection must therefore still be the show when an episode or clip is
        // reported; with no selection, or one that is not a show, the name is "none".
        std::string showName = "none";
        if (isMovie)
            showName = "movies";
        else if (auto selection = std::dynamic_pointer_cast<QMShow>(QMDataMediator::sharedMediator().currentSelectedContent()))
            showName = stringForContent(selection->name());
        params["video_show_name"] = showName;
        params["video_genre"] = video->genre().empty() ? std::string("none") : video->genre();
        // A zero season or episode number is reported as 1. The track code computed above uses the
        // numbers unchanged, so the two differ for such a video.
        params["video_season_number"] = video->season_num() == 0 ? 1 : video->season_num();
        params["video_episode_number"] = video->num() == 0 ? 1 : video->num();
        // For season 2, episode 3, a long video named "Pilot" gives "crv:lf:crv:", then the device
        // model, then ":ep203:pilot".
        params["video_asset_id"] = std::string(kSiteWord) + ":" + contentType + ":" + std::string(kSiteWord) + ":"
            + fnd::Device::currentDevice().model() + ":" + trackCode + ":" + itemName(video);
    } else if (auto show = std::dynamic_pointer_cast<const QMShow>(content)) {
        params["video_show_name"] = itemName(show);
        params["video_genre"] = show->genre().empty() ? std::string("none") : show->genre();
    } else if (auto collection = std::dynamic_pointer_cast<const QMCollection>(content)) {
        // A collection without a name gives an empty show name, not the "none" used for a show.
        params["video_show_name"] = collection->name().empty() ? std::string() : stringForContent(collection->name());
    } else {
        params["video_show_name"] = "none";
    }
    return params;
}

std::string QMOmnitureTracker::getTrackCodeForVideo(const std::shared_ptr<const QMContent>& content)
{
    auto video = std::dynamic_pointer_cast<const QMVideo>(content);
    // Null, and content that is not a video, both fail the cast and give an empty code, so callers
    // need no check of their own.
    if (!video)
        return {};
    if (video->contentType() == QMContentType::Movie)
        return "ep101";
    // The "0" is a fixed separator, not padding: season 2, episode 3 gives "ep203", and episode 12
    // of the same season gives "ep2012".
    return "ep" + std::to_string(video->season_num()) + "0" + std::to_string(video->num());
}

std::string QMOmnitureTracker::stringForContent(const std::optional<std::string>& value)
{
    // Only an absent value becomes "none". An empty or all-blank one comes out as an empty string,
    // so callers that want "none" for those test before calling.
    if (!value)
        return "none";
    std::string_view text = *value;
    // Strips one space character per turn, of one to three bytes, until none is left. Trimming
    // comes before the loop below so that outer blanks don't turn into hyphens.
    while (size_t length = leadingSpaceLength(text))
        text.remove_prefix(length);
    while (size_t length = trailingSpaceLength(text))
        text.remove_suffix(length);
    std::string result;
    bool inBlanks = false;
    // Letters and digits are lowered, a run of blanks becomes one hyphen and the rest is dropped.
    // "Law & Order: SVU" becomes "law-order-svu": the "&" is skipped without ending the run, so
    // the blanks on both sides of it yield a single hyphen. Hyphens in the input are dropped too,
    // so "9-1-1" becomes "911".
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up are rejected before isalnum is asked, so the locale can't let parts
        // of a multi-byte character through: "Café" becomes "caf". A tab inside the text is
        // dropped here without leaving a hyphen.
        if (byte >= 0x80 || !(std::isalnum(byte) || c == ' '))
            continue;
        if (c == ' ') {
            if (!inBlanks)
                result += '-';
            inBlanks = true;
            continue;
        }
        inBlanks = false;
        result += static_cast<char>(std::tolower(byte));
    }
    return result;
}

std::string QMOmnitureTracker::stringForShowLandingTab(std::string_view tab)
{
    std::string lower(tab);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The whole word must match after lowering: "Episodes" gives "episodes", while an unknown tab
    // gives an empty string.
    return lower == "episodes" || lower == "extras" || lower == "movies" ? lower : std::string();
}

std::vector<std::string> QMOmnitureTracker::pathComponentsForString(std::string_view text)
{
    std::vector<std::string> components;
    size_t start = 0;
    // The bound includes the end of the text, so the last piece is handled like the others; start
    // then becomes size + 1 and the loop ends. Empty pieces are skipped: "/abc//video/" gives
    // "abc" and "video", and an empty text gives no components.
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start)
            components.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return components;
}

// MARK: - Pages, launch and clicks

void QMOmnitureTracker::trackPageAppeared(const std::string& pageName)
{
    // Remembered for trackRequestToConnectoToCastingDevice, which uses it when its caller names no
    // screen. The name is kept bare because that method adds the prefix itself.
    sharedTracker().m_currentScreen = pageName;
    trackState(pageName, pageName, pageStateKeys(pageName));
}

void QMOmnitureTracker::trackShowPageAppearedWithShowName(const std::optional<std::string>& showName)
{
    // Empty is tested here because stringForContent says "none" for an absent name only. For "Law
    // & Order" the page is "crv:show:law-order" and the detail section "crv:law-order:show
    // detail". The remembered screen is left alone, so a casting request without a screen still
    // names the earlier page.
    auto show = showName && !showName->empty() ? stringForContent(showName) : std::string("none");
    auto detail = site(show + ":show detail");
    trackState("show:" + show, "show",
        { { "ch", site("show") }, { "page_name_custom", site("show:" + show) }, { "site_section_level2", site("show:" + show) },
            { "site_section_level3", detail }, { "site_section_level4", detail } });
}

void QMOmnitureTracker::trackAppLaunchWithParams(const std::optional<nlohmann::json>& params)
{
    auto launch = site("launch");
    nlohmann::json data { { "ch", launch }, { "site_section_level2", launch }, { "site_section_level3", launch },
        { "site_section_level4", launch }, { "link_name_custom", launch } };
    // Supplied parameters replace the launch logic entirely: they must bring their own "event",
    // and the first-launch flag is neither read nor cleared. After a first launch by deep link,
    // the next ordinary launch therefore still reports as the first. An empty object also counts
    // as supplied.
    if (params && params->is_object()) {
        for (const auto& [key, value] : params->items())
            data[key] = value;
    } else {
        auto& tracker = sharedTracker();
        if (tracker.isFirstLaunch()) {
            // The event is chosen before the flag is cleared, and clearing it also stores it, so
            // "event121" goes out once and later launches send "event21" alone.
            data["event"] = "event21,event121";
            tracker.saveIsFirstLaunch(false);
        } else {
            data["event"] = "event21";
        }
    }
    trackAction("launch", "launch", data);
}

void QMOmnitureTracker::trackAppLaunchDeeplink(std::string_view url)
{
    nlohmann::json params = nlohmann::json::object();
    auto parsed = fnd::URL::parse(url);
    // A link that can't be parsed gives an empty host and no components. It matches none of the
    // branches but is still reported, with just the event and the play type added at the end.
    std::string host = parsed ? parsed->host().value_or(std::string()) : std::string();
    auto components = parsed ? pathComponentsForString(parsed->path()) : std::vector<std::string>();
    // Fills the video keys for an item whose details aren't at hand: the id is known from the
    // link, it is assumed to be long form and unlocked, and the rest is left empty. Both the show
    // and movie branches use it, writing into params by reference.
    auto videoOfUnknownLength = [&](const std::string& id) {
        params["video_id_code"] = id;
        params["content_lock_flag"] = "false";
        params["video_track_code"] = "";
        params["is_live_flag"] = "false";
        params["video_content_type"] = "lf";
        params["video_air_date"] = "";
        params["video_episode_release_date"] = "";
        params["video_episode_length"] = "";
        params["video_episode_title"] = "";
    };
    auto showOrMovieKeys = [&] {
        params["content_language"] = "en";
        params["video_genre"] = "none";
        params["video_show_name"] = "";
    };
    if (host == "show") {
        // For the path "/abc/video/123" the components are "abc", "video" and "123", so the id is
        // the third. The size test must come first, as a link to the show alone has fewer
        // components and then gets only the show keys.
        if (components.size() >= 3 && components[1] == "video")
            videoOfUnknownLength(components[2]);
        showOrMovieKeys();
    } else if (host == "movie") {
        std::string id = components.empty() ? std::string() : components[0];
        // The cast gives null both when the mediator has no such item and when the item is not a
        // movie. In either case the report falls back to the unknown-video keys with the id from
        // the link, which is empty if the path had no component.
        auto movie = std::dynamic_pointer_cast<QMMovie>(QMDataMediator::sharedMediator().getContentWithId(id));
        if (movie) {
            params["video_id_code"] = id;
            params["content_lock_flag"] = movie->accessLevel() == "1" ? "true" : "false";
            params["video_track_code"] = "ep101";
            params["is_live_flag"] = "false";
            params["video_content_type"] = "lf";
            params["video_air_date"] = movie->airDate();
            params["video_episode_release_date"] = movie->availDate();
            params["video_episode_length"] = movie->duration();
            params["video_episode_title"] = "";
        } else {
            videoOfUnknownLength(id);
        }
        showOrMovieKeys();
    } else if (host == "live") {
        params["video_content_type"] = "live";
        params["is_live_flag"] = "true";
    }
    // Set after the branches, so it holds for unknown hosts too. As "event" is supplied here,
    // trackAppLaunchWithParams keeps "event22" and skips its own launch events.
    params["event"] = "event22";
    params["video_play_type"] = "deeplink";
    trackAppLaunchWithParams(params);
}

void QMOmnitureTracker::trackSelectedItem(const std::shared_ptr<const QMContent>& item, const std::optional<std::string>& collection,
    int64_t position)
{
    auto name = itemName(item);
    std::string collectionName = collection.value_or("none");
    // The empty source makes getParamsFromContent leave out "video_start_source". For a video in
    // the collection "Featured" named "Law & Order", the action becomes "Featured:law-order": the
    // item's name is normalised, the collection's is not.
    auto params = getParamsFromContent(item, std::string("general click"), std::string());
    params["linkType"] = kLinkType;
    params["ch"] = site("collection");
    params["cta_text"] = name;
    params["position_number"] = position;
    params["module_position_number"] = "0";
    params["link_name_custom"] = site(collection.value_or("") + ":" + name);
    params["site_section_level3"] = site("collection");
    params["site_section_level4"] = site("collection");
    params["section_page"] = "home";
    params["collection_name"] = collectionName;
    params["playlist_name"] = "none";
    trackAction(collection.value_or("") + ":" + name, "collection", params);
}

void QMOmnitureTracker::trackSearchSelectedContent(const std::shared_ptr<const QMContent>& content, const std::optional<std::string>& keyword)
{
    auto name = itemName(content);
    auto params = getParamsFromContent(content, std::string("general click"), std::string("search"));
    params["linkType"] = kLinkType;
    params["ch"] = site("search");
    // A show and a movie each have their own search event; other content is reported without an
    // "event" key.
    if (content && content->contentType() == QMContentType::Show)
        params["event"] = "event80";
    else if (content && content->contentType() == QMContentType::Movie)
        params["event"] = "event81";
    // An absent keyword leaves the key out, but an empty one is sent as an empty string.
    if (keyword)
        params["search_keyword"] = *keyword;
    params["cta_text"] = name;
    params["module_position_number"] = "0";
    params["link_name_custom"] = site("search:" + name);
    params["site_section_level3"] = site("search");
    params["site_section_level4"] = site("search");
    params["section_page"] = "search";
    params["collection_name"] = "none";
    params["playlist_name"] = "none";
    trackAction("search:" + name, "search", params);
}

void QMOmnitureTracker::trackSelectedMenuOption(const std::string& option, int64_t position)
{
    trackSelectedOption("menu", option, position);
}

void QMOmnitureTracker::trackSelectedSettingsOption(const std::string& option, int64_t position)
{
    trackSelectedOption("settings", option, position);
}

void QMOmnitureTracker::trackClickedSignOutOption(const std::string& option, int64_t position)
{
    trackSelectedOption("signout", option, position);
}

void QMOmnitureTracker::trackFocusedCollection(const std::optional<std::string>& collection, int64_t position)
{
    // The normalised name goes into the action and the link name, with "none" for an absent
    // collection, while "collection_name" keeps the text as given. For "Top Picks" these are
    // "collection:top-picks" and "Top Picks".
    const auto name = stringForContent(collection);
    trackAction("collection:" + name, "collection",
        { { "linkType", kLinkType }, { "ch", site("collection") }, { "cta_text", name }, { "position_number", position },
            { "module_position_number", "0" }, { "link_name_custom", site("collection:" + name) },
            { "site_section_level3", site("collection") }, { "site_section_level4", site("collection") }, { "section_page", "home" },
            { "collection_name", collection.value_or("none") } });
}

void QMOmnitureTracker::trackLivePlayerAppeared()
{
    // Sets the remembered screen as trackPageAppeared does, but builds the report itself because
    // the live page needs two more keys.
    sharedTracker().m_currentScreen = "live";
    auto params = pageStateKeys("live");
    params["is_live_flag"] = "true";
    params["video_content_type"] = "live";
    trackState("live", "live", params);
}

void QMOmnitureTracker::trackSignOutPageAppeared()
{
    sharedTracker().m_currentScreen = "signout";
    trackState("signout", "signout", pageStateKeys("signout"));
}

void QMOmnitureTracker::trackLiveButtonClicked(const std::string& text)
{
    trackAction("live:" + text, "live",
        { { "ch", site("live") }, { "linkType", kLinkType }, { "is_live_flag", "true" }, { "cta_text", text },
            { "link_name_custom", site("live:" + text) }, { "site_section_level3", site("live") },
            { "site_section_level4", site("live") }, { "video_content_type", "live" } });
}

// The position is passed through as JSON, so the caller decides whether a number or a text is
// reported. The source names the page in the action, the section and the keys, and is used without
// normalisation.
void QMOmnitureTracker::trackClickedShow(const std::shared_ptr<const QMContent>& show, const std::string& source, const nlohmann::json& position)
{
    auto name = itemName(show);
    auto params = getParamsFromContent(show, std::string("general click"), std::string());
    params["ch"] = site(source);
    params["linkType"] = kLinkType;
    params["cta_text"] = name;
    params["position_number"] = position;
    params["link_name_custom"] = site(source + ":" + name);
    params["site_section_level3"] = site(source);
    params["site_section_level4"] = site(source);
    trackAction(source + ":" + name, source, params);
}

void QMOmnitureTracker::trackShowSelectedContent(const std::shared_ptr<const QMContent>& content, const nlohmann::json& position,
    const nlohmann::json& modulePosition)
{
    auto name = itemName(content);
    // Both start type and source are empty, so neither "video_play_type" nor "video_start_source"
    // appears in this report.
    auto params = getParamsFromContent(content, std::string(), std::string());
    params["ch"] = site("show");
    params["linkType"] = kLinkType;
    params["cta_text"] = name;
    params["position_number"] = position;
    params["module_position_number"] = modulePosition;
    params["link_name_custom"] = site("show:" + name);
    params["site_section_level3"] = site("show:show detail");
    params["site_section_level4"] = site("show:show detail:" + name);
    params["section_page"] = "show";
    trackAction("show:" + name, "show", params);
}

void QMOmnitureTracker::trackGeneralClickWithCTA(const std::string& text, const std::string& pageName)
{
    auto page = site(pageName);
    trackAction(pageName + ":" + text, "collection",
        { { "linkType", kLinkType }, { "ch", page }, { "link_name_custom", pageName + ":" + text }, { "cta_text", text },
            { "section_page", pageName }, { "site_section_level2", page }, { "site_section_level3", page },
            { "site_section_level4", page }, { "module_position_number", "none" }, { "position_number", "0" } });
}

void QMOmnitureTracker::trackRequestToConnectoToCastingDevice(const std::string& device, const std::optional<std::string>& screen)
{
    // The fallback is the last page set by trackPageAppeared, the live player or the sign-out
    // page, so those reports have to come before a casting request that names no screen. An empty
    // screen name is treated like an absent one.
    std::string screenName = screen && !screen->empty() ? *screen : sharedTracker().currentScreen();
    auto page = site(screenName);
    trackAction(screenName, screenName,
        { { "linkType", kLinkType }, { "event", "event28" }, { "ch", page }, { "page_name_custom", site(screenName + ":" + device) },
            { "site_section_level2", page }, { "site_section_level3", page }, { "site_section_level4", page } });
}

// MARK: - Playback, ads, end card, errors and sign-in

namespace {

// The duration, position and binge count of a playback report.
void addPlaybackKeys(nlohmann::json& params, float duration, float position, int64_t bingeCount)
{
    params["content_play_duration"] = duration;
    params["cposition"] = position;
    params["video_binge_play_count"] = bingeCount;
}

// The device's advertising identifier while advertising tracking is on, "none" otherwise.
std::string deviceAdId()
{
    // The identifier is read only after the tracking setting has been checked; keep that order so
    // that a viewer who has turned tracking off is reported as "none".
    auto& device = fnd::Device::currentDevice();
    return device.isAdvertisingTrackingEnabled() ? device.advertisingIdentifier() : std::string("none");
}

// The content parameters with the start source built for `page`.
nlohmann::json playbackParams(const std::shared_ptr<const QMContent>& content, std::string_view page, const std::string& startType,
    const std::optional<std::string>& playlist, const std::string& source)
{
    // The built source contains at least the prefix and separators, so it is never empty and a
    // video always gets "video_start_source" from here. Other content ignores both the source and
    // the start type.
    return QMOmnitureTracker::getParamsFromContent(content, startType,
        QMOmnitureTracker::getSourceForContent(content, std::string(page), playlist, source));
}

// The four page keys of a sign-in or error report: `ch`, `page_name_custom` and both section levels.
nlohmann::json pageKeys(std::string_view page)
{
    // Unlike pageStateKeys it leaves out section level 2, but it has the two levels that send
    // requires.
    auto name = site(page);
    return { { "ch", name }, { "page_name_custom", name }, { "site_section_level3", name }, { "site_section_level4", name } };
}

void merge(nlohmann::json& params, const std::optional<nlohmann::json>& extra)
{
    // Called last by the sign-in reports, so a key in the extra object replaces the one already
    // set, "event" included. An absent value, or one that is not an object, changes nothing.
    if (extra && extra->is_object()) {
        for (const auto& [key, value] : extra->items())
            params[key] = value;
    }
}

} // namespace

std::string QMOmnitureTracker::getSourceForContent(const std::shared_ptr<const QMContent>& content,
    const std::optional<std::string>& pageName, const std::optional<std::string>& playlist, const std::string& sourceType)
{
    std::string source = site(stringForContent(pageName));
    // A playlist that is present but empty adds a middle part: page "video" and source type
    // "manual" give "crv:video:movies:manual" for a movie and "crv:video:none:manual" for other
    // content. Otherwise there is no middle part, as in "crv:video:manual".
    if (playlist && playlist->empty())
        source += content && content->contentType() == QMContentType::Movie ? ":movies" : ":none";
    return source + ":" + sourceType;
}

void QMOmnitureTracker::trackClickedVODButton(const std::string& button, const std::shared_ptr<const QMContent>& content,
    const std::optional<std::string>&, const std::string& source, const std::string& startType)
{
    // The source is passed on as the caller wrote it, not built by getSourceForContent as in the
    // playback reports, so the caller supplies the full text.
    auto params = getParamsFromContent(content, startType, source);
    params["ch"] = site("video");
    params["linkType"] = kLinkType;
    params["cta_text"] = button;
    params["link_name_custom"] = site("video:" + button);
    params["site_section_level3"] = site("video");
    params["site_section_level4"] = site("video");
    trackAction("video:" + button, "video", params);
}

namespace {

// The start, resume and quartile reports: `label` names the action "video:<label>".
void trackVideoProgress(std::string_view label, std::string_view event, const std::shared_ptr<const QMContent>& content,
    const std::string& source, const std::string& startType, const std::optional<std::string>& playlist, float duration,
    float position, int64_t bingeCount)
{
    // The content keys are laid down first and the playback keys written after them. An "event"
    // text may hold several events separated by commas, as in a start, which sends both in one
    // report.
    auto params = playbackParams(content, "video", startType, playlist, source);
    params["linkType"] = kLinkType;
    params["ch"] = site("video");
    params["event"] = event;
    params["link_name_custom"] = site("video:" + std::string(label));
    params["site_section_level3"] = site("video");
    params["site_section_level4"] = site("video");
    addPlaybackKeys(params, duration, position, bingeCount);
    QMOmnitureTracker::trackAction("video:" + std::string(label), "video", params);
}

// The ad-break and single-ad reports; `ad` carries the ad's position and id for a single ad.
void trackAdProgress(std::string_view label, std::string_view event, const std::shared_ptr<const QMContent>& content,
    int64_t adBreakNumber, std::optional<std::pair<int64_t, int64_t>> ad, const std::optional<std::string>& playlist,
    const std::string& source, const std::string& startType)
{
    auto params = playbackParams(content, "ad", startType, playlist, source);
    params["linkType"] = kLinkType;
    params["ch"] = site("ad");
    params["event"] = event;
    params["ad_break_number"] = adBreakNumber;
    // Ad-break reports pass no pair, and the three keys are then absent instead of zero, which
    // could be taken for a real ad. For a single ad the same id serves as "ad_id" and
    // "ad_rendition_id".
    if (ad) {
        params["ad_instance_number"] = ad->first;
        params["ad_id"] = ad->second;
        params["ad_rendition_id"] = ad->second;
    }
    params["device_ad_id"] = deviceAdId();
    params["link_name_custom"] = site("ad:" + std::string(label));
    params["site_section_level3"] = site("ad");
    params["site_section_level4"] = site("ad");
    // The action name is the bare label, while the link name above has "ad:" in front: "ad start"
    // is sent as "crv:ad start" with the link name "crv:ad:ad start".
    QMOmnitureTracker::trackAction(label, "ad", params);
}

} // namespace

void QMOmnitureTracker::trackVODStartForContent(const std::shared_ptr<const QMContent>& content, const std::string& source,
    const std::string& startType, const std::optional<std::string>& playlist, float duration, float position, int64_t bingeCount)
{
    trackVideoProgress("video start", "event1,event14", content, source, startType, playlist, duration, position, bingeCount);
}

// Start, resume and quartile take source, start type and playlist in different orders. A string
// converts to the optional playlist silently, so a mixed-up call compiles and reports the wrong
// values.
void QMOmnitureTracker::trackVODResumeForContent(const std::shared_ptr<const QMContent>& content, const std::string& source,
    const std::optional<std::string>& playlist, const std::string& startType, float duration, float position, int64_t bingeCount)
{
    trackVideoProgress("video resume", "event1,event13", content, source, startType, playlist, duration, position, bingeCount);
}

void QMOmnitureTracker::trackVODQuartileForContent(const std::shared_ptr<const QMContent>& content, const std::optional<std::string>& playlist,
    const std::string& source, const std::string& startType, float duration, float position, int64_t bingeCount, int64_t quartile)
{
    // The quartile events are written with a blank before the number.
    struct Quartile {
        const char* label;
        const char* event;
    };
    static constexpr Quartile kQuartiles[] = { { "25 complete", "event 8" }, { "50 complete", "event 9" }, { "75 complete", "event 10" } };
    // The range is tested before the array is indexed, and 1 is subtracted because the array
    // starts at 0: quartile 2 reads entry 1, "50 complete". Every number outside 1 to 3, including
    // 0 and negatives, is reported as "100 complete".
    Quartile reached = quartile >= 1 && quartile <= 3 ? kQuartiles[quartile - 1] : Quartile { "100 complete", "event 11" };
    trackVideoProgress(reached.label, reached.event, content, source, startType, playlist, duration, position, bingeCount);
}

// There is no content item for the live stream, so the start type is written directly and the
// video keys that getParamsFromContent would add are absent.
void QMOmnitureTracker::trackLiveStreamStartedWithType(const std::string& startType)
{
    trackAction("live:live start", "live",
        { { "ch", site("live") }, { "linkType", kLinkType }, { "event", "event1,event15" }, { "is_live_flag", "true" },
            { "video_play_type", startType }, { "link_name_custom", site("live:live start") }, { "site_section_level3", site("live") },
            { "site_section_level4", site("live") }, { "video_content_type", "live" } });
}

void QMOmnitureTracker::trackAdPodStartForVideo(const std::shared_ptr<const QMContent>& content, int64_t adBreakNumber,
    const std::optional<std::string>& playlist, const std::string& source, const std::string& startType)
{
    trackAdProgress("ad pod start", "event24", content, adBreakNumber, std::nullopt, playlist, source, startType);
}

void QMOmnitureTracker::trackAdPodEndForVideo(const std::shared_ptr<const QMContent>& content, int64_t adBreakNumber,
    const std::optional<std::string>& playlist, const std::string& source, const std::string& startType)
{
    trackAdProgress("ad pod end", "event25", content, adBreakNumber, std::nullopt, playlist, source, startType);
}

void QMOmnitureTracker::trackAdStartForVideo(const std::shared_ptr<const QMContent>& content, int64_t adBreakNumber, int64_t adInstance,
    int64_t adId, const std::optional<std::string>& playlist, const std::string& source, const std::string& startType)
{
    // The pair holds the ad's position first and its id second. Both are int64_t, so exchanging
    // them would compile and swap the reported keys.
    trackAdProgress("ad start", "event26", content, adBreakNumber, std::make_pair(adInstance, adId), playlist, source, startType);
}

void QMOmnitureTracker::trackAdEndForVideo(const std::shared_ptr<const QMContent>& content, int64_t adBreakNumber, int64_t adInstance,
    int64_t adId, const std::optional<std::string>& playlist, const std::string& source, const std::string& startType)
{
    trackAdProgress("ad end", "event27", content, adBreakNumber, std::make_pair(adInstance, adId), playlist, source, startType);
}

std::string QMOmnitureTracker::getContinuousPlayStringToShow(const std::optional<std::string>& nextShowName,
    const std::optional<std::string>& currentShowName, const std::shared_ptr<const QMContent>& nextVideo,
    const std::shared_ptr<const QMContent>& currentVideo)
{
    // The string describes a step from one video to the next, so if any of the four parts is
    // missing the result is empty instead of half filled.
    if (!nextShowName || !currentShowName || !nextVideo || !currentVideo)
        return {};
    std::shared_ptr<const QMContent> current = currentVideo;
    // An episode is replaced by the video it holds, because the track code and partner id come
    // from a QMVideo. The unchecked cast relies on content of type Episode being a QMEpisode. If
    // it holds no video, both helpers accept the null and give empty codes.
    if (current->contentType() == QMContentType::Episode)
        current = std::static_pointer_cast<const QMEpisode>(current)->video();
    auto partnerId = [](const std::shared_ptr<const QMContent>& item) {
        auto video = std::dynamic_pointer_cast<const QMVideo>(item);
        return video ? video->partner_api_id() : std::string();
    };
    // "f" marks where the viewer comes from and "t" where he goes. From season 2, episode 3 of
    // "Law" with id A1 to episode 4 with id A2, the result is
    // "f[law]:f[ep203]:f[A1]:t[law]:t[ep204]:t[A2]".
    return "f[" + stringForContent(currentShowName) + "]:f[" + getTrackCodeForVideo(current) + "]:f[" + partnerId(current) + "]:t["
        + stringForContent(nextShowName) + "]:t[" + getTrackCodeForVideo(nextVideo) + "]:t[" + partnerId(nextVideo) + "]";
}

void QMOmnitureTracker::trackEndslateAppearedForContent(const std::shared_ptr<const QMContent>& content, float duration, float position,
    int64_t bingeCount)
{
    // The playlist is not empty here, so the source has no middle part and comes out as
    // "crv:video:recommended".
    auto params = playbackParams(content, "video", "end card click", std::string("endslate"), "recommended");
    params["ch"] = site("video");
    params["event"] = "event17";
    params["page_name_custom"] = site("video:end card");
    params["site_section_level3"] = site("video:end card");
    params["site_section_level4"] = site("video:end card");
    addPlaybackKeys(params, duration, position, bingeCount);
    trackState("video:end card", "video", params);
}

void QMOmnitureTracker::trackEndslateClickedForContent(const std::shared_ptr<const QMContent>& content, const std::string& source,
    const std::string& continuousPlay, float, float, int64_t)
{
    auto name = itemName(content);
    // With an empty playlist the source gets its middle part: "recommended" becomes
    // "crv:video:none:recommended" for content that is not a movie. The duration, position and
    // binge count are accepted but not sent, unlike in the countdown report.
    auto params = playbackParams(content, "video", "end card click", std::string(), source);
    params["ch"] = site("video");
    params["event"] = "event16";
    params["cta_text"] = name;
    params["link_name_custom"] = site("video:end card:" + name);
    params["site_section_level3"] = site("video:end card");
    params["site_section_level4"] = site("video:end card");
    params["continuous_play_from_to"] = continuousPlay;
    trackAction("video:end card:" + name, "video", params);
}

// Used for a choice on the end card that is not tied to an item, so no content keys are sent and
// the text appears without normalisation. It shares "event16" with the click on an item.
void QMOmnitureTracker::trackEndslateClickedForAction(const std::string& text, const std::string&, const std::string& continuousPlay,
    float, float, int64_t)
{
    trackAction("video:end card:" + text, "video",
        { { "ch", site("video") }, { "event", "event16" }, { "cta_text", text }, { "link_name_custom", site("video:end card:" + text) },
            { "site_section_level3", site("video:end card") }, { "site_section_level4", site("video:end card") },
            { "continuous_play_from_to", continuousPlay } });
}

void QMOmnitureTracker::trackEndslateCountdownFinishedForContent(const std::shared_ptr<const QMContent>& content, const std::string& source,
    const std::string& continuousPlay, float duration, float position, int64_t bingeCount)
{
    // The next video was started by the countdown, not by a click, so the report has its own event
    // and no "cta_text", but keeps the play type "end card click".
    auto params = playbackParams(content, "video", "end card click", std::string(), source);
    params["ch"] = site("video");
    params["event"] = "event29";
    params["link_name_custom"] = site("video:end card:final countdown");
    params["site_section_level3"] = site("video:end card");
    params["site_section_level4"] = site("video:end card");
    params["continuous_play_from_to"] = continuousPlay;
    addPlaybackKeys(params, duration, position, bingeCount);
    trackAction("video:end card:final countdown", "video", params);
}

void QMOmnitureTracker::trackVideoErrorForContent(const std::shared_ptr<const QMContent>& content, const std::string& startType,
    float duration, float position, int64_t bingeCount)
{
    auto params = playbackParams(content, "error", startType, std::string(), "manual");
    // Adds the page keys to the content keys, which contain no section levels of their own;
    // without this step send would drop the report. The source built above is
    // "crv:error:none:manual", or with "movies" for a movie.
    params.update(pageKeys("error"));
    params["event"] = "event2";
    addPlaybackKeys(params, duration, position, bingeCount);
    trackState("error", "error", params);
}

void QMOmnitureTracker::trackAdErrorForContent(const std::shared_ptr<const QMContent>& content, int64_t adBreakNumber, int64_t adInstance,
    int64_t adId, const std::string& startType, float duration, float position, int64_t bingeCount)
{
    // Differs from the video error in its source, "crv:error:recommended", because the playlist is
    // not empty. The event is the same, so the ad keys below are what tell an ad error from a
    // video error.
    auto params = playbackParams(content, "error", startType, std::string("endslate"), "recommended");
    params.update(pageKeys("error"));
    params["event"] = "event2";
    params["ad_break_number"] = adBreakNumber;
    params["ad_instance_number"] = adInstance;
    params["ad_id"] = adId;
    params["ad_rendition_id"] = adId;
    addPlaybackKeys(params, duration, position, bingeCount);
    trackState("error", "error", params);
}

// For errors with no content at hand: the page keys alone satisfy the section check, and no video
// or playback keys are sent.
void QMOmnitureTracker::trackOtherError()
{
    auto params = pageKeys("error");
    params["event"] = "event2";
    trackState("error", "error", params);
}

void QMOmnitureTracker::trackAuthenticationAppearedActionWithParams(const std::optional<nlohmann::json>& extra)
{
    auto params = pageKeys("MVPD Picker Shown");
    params["linkType"] = kLinkType;
    params["event"] = "event7";
    merge(params, extra);
    trackAction("MVPD Picker Shown", "MVPD Picker Shown", params);
}

void QMOmnitureTracker::trackAuthenticationAppearedForLockedContent(const std::shared_ptr<const QMContent>& content)
{
    // A null content still yields parameters, the language and the show name "none", so the extra
    // object is never missing on this path.
    trackAuthenticationAppearedActionWithParams(getParamsFromContent(content, std::string("general click"), std::string("video")));
}

void QMOmnitureTracker::trackMVPDClicked(const std::string& providerId, int64_t position, const std::shared_ptr<const QMContent>& lockedContent)
{
    auto params = pageKeys("mvpdpicker");
    params["linkType"] = kLinkType;
    params["event"] = "event6";
    params["cta_text"] = providerId;
    params["position_number"] = position;
    // The content keys are added only when the viewer came from a locked item. Without the test, a
    // sign-in started elsewhere would carry the show name "none".
    if (lockedContent)
        params.update(getParamsFromContent(lockedContent, std::string("general click"), std::string("video")));
    trackAction("mvpdpicker", "mvpdpicker", params);
}

namespace {

// The sign-in success reports: "authentication success", "sso success" and "hba success".
void trackSignInSuccess(std::string_view name, std::string_view event, const std::optional<nlohmann::json>& extra)
{
    // The name serves as the action, the section and the page, so the three kinds of sign-in
    // differ in the report by name and event alone. Extra keys are merged last and may replace
    // those set here.
    auto params = pageKeys(name);
    params["linkType"] = kLinkType;
    params["event"] = event;
    merge(params, extra);
    QMOmnitureTracker::trackAction(name, name, params);
}

nlohmann::json lockedContentParams(const std::shared_ptr<const QMContent>& content)
{
    return QMOmnitureTracker::getParamsFromContent(content, std::string("general click"), std::string("video"));
}

} // namespace

// The provider id is accepted but not used in the report; what identifies the provider is the
// "mvpd" key that send adds from the sign-in state. That state should be current before this is
// called.
void QMOmnitureTracker::trackUserAuthorizedWithMVPDWithParams(const std::string&, const std::optional<nlohmann::json>& params)
{
    trackSignInSuccess("authentication success", "event5", params);
}

void QMOmnitureTracker::trackUserAuthorizedWithMVPDForLockedContent(const std::string& providerId, const std::shared_ptr<const QMContent>& content)
{
    trackUserAuthorizedWithMVPDWithParams(providerId, lockedContentParams(content));
}

void QMOmnitureTracker::trackUserAuthorizedViaSSOWithMVPDWithParams(const std::string&, const std::optional<nlohmann::json>& params)
{
    // Carries "event5" like an ordinary sign-in plus a second event of its own, so a count of
    // "event5" covers all three ways of signing in. The home-based variant below does the same
    // with "event70".
    trackSignInSuccess("sso success", "event5,event71", params);
}

void QMOmnitureTracker::trackUserAuthorizedViaSSOWithMVPDForLockedContent(const std::string& providerId,
    const std::shared_ptr<const QMContent>& content)
{
    trackUserAuthorizedViaSSOWithMVPDWithParams(providerId, lockedContentParams(content));
}

void QMOmnitureTracker::trackUserAuthorizedViaHBAWithMVPD(const std::string&, const std::optional<nlohmann::json>& params)
{
    trackSignInSuccess("hba success", "event5,event70", params);
}

// Sent as a page view, with no event key and no link type. The remembered screen is not changed,
// so a casting request made from here without a screen name reports the previous page.
void QMOmnitureTracker::trackAuthenticationPageAppeared()
{
    trackState("activation", "activation", pageKeys("activation"));
}
