/*
 * Builds the bodies of the video platform's replies from the sample catalogue: JSON for location,
 * playback, live channel, video and asset questions, XML for the provider list and the schedule.
 * The reply functions keep no state, so they can be called in any order, and those that depend on
 * the time take it from the caller. Dates pass through a few shared helpers: viewerZone and
 * zoneFromText choose the zone, platformDate rewrites catalogue dates. In the JSON, nlohmann turns
 * a braced list of name/value pairs into an object, so lists are spelled out with json::array().
 */
#include "tools/local_services/VideoPlatformReplies.h"

#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/TimeZone.h"

#include <pugixml.hpp>

#include <cstdio>
#include <sstream>

namespace qmlocal {

namespace {

constexpr std::string_view kScheduleDateFormat = "EE, d LLL yyyy HH:mm:ss Z";

std::string text(const nlohmann::json& object, std::string_view key)
{
    return catalogueText(object, key);
}

fnd::TimeZone viewerZone(const SampleCatalogue& catalogue)
{
    // A missing or unknown zone name gives GMT, so callers always have a zone.
    return fnd::TimeZone::timeZoneWithName(text(catalogue.viewer(), "time_zone")).value_or(fnd::TimeZone::gmt());
}

// A zone name, an abbreviation or a "+hhmm"/"-hhmm" offset.
std::optional<fnd::TimeZone> zoneFromText(std::string_view zone)
{
    // Five characters with a leading sign are taken as an offset and nothing else; a bad digit
    // such as in "+05x0" returns nothing instead of trying the names below.
    if (zone.size() == 5 && (zone[0] == '+' || zone[0] == '-')) {
        long hours = 0;
        long minutes = 0;
        for (size_t i = 1; i < 5; ++i) {
            if (zone[i] < '0' || zone[i] > '9')
                return std::nullopt;
            (i < 3 ? hours : minutes) = (i < 3 ? hours : minutes) * 10 + (zone[i] - '0');
        }
        // For "-0530" the loop leaves 5 and 30, so this is (18000 + 1800) * -1 = -19800.
        const long seconds = (hours * 3600 + minutes * 60) * (zone[0] == '-' ? -1 : 1);
        return fnd::TimeZone::timeZoneForSecondsFromGMT(seconds);
    }
    // Full names go first, so a text that is both a name and an abbreviation is read as a name.
    if (auto named = fnd::TimeZone::timeZoneWithName(zone))
        return named;
    return fnd::TimeZone::timeZoneWithAbbreviation(zone);
}

// A date of the catalogue (ISO 8601, "2026-09-03T12:00:00.000-0500") in the form the video platform
// sends its dates ("Thu, 3 Sep 2026 12:00:00 -0500"), at the catalogue's own offset; a text that
// is no such date goes out as it is.
std::string platformDate(const std::string& catalogueDate)
{
    // Needs no zone of its own, as the offset in the text fixes the moment.
    const fnd::DateFormatter reader { "yyyy-MM-dd'T'HH:mm:ss.SSSZ" };
    const auto date = reader.dateFromString(catalogueDate);
    if (!date)
        return catalogueDate;
    fnd::DateFormatter writer { std::string(kScheduleDateFormat) };
    // The last five characters are the offset, "-0500" in the example above. Without setting it,
    // noon there would be written in the writer's default zone, with another hour.
    if (catalogueDate.size() >= 5) {
        if (auto zone = zoneFromText(std::string_view(catalogueDate).substr(catalogueDate.size() - 5)))
            writer.setTimeZone(*zone);
    }
    return writer.stringFromDate(*date);
}

std::string xmlText(const pugi::xml_document& document)
{
    std::ostringstream out;
    // pugixml adds the XML declaration by itself, so callers build only their root element.
    document.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

} // namespace

nlohmann::json geolocationReply(const SampleCatalogue& catalogue, std::string_view userId, std::string_view userAgent, const fnd::Date& now)
{
    const nlohmann::json& viewer = catalogue.viewer();
    fnd::DateFormatter formatter { std::string(kScheduleDateFormat) };
    formatter.setTimeZone(viewerZone(catalogue));
    // Used for both ip and xff below, so the two always agree.
    const std::string ip = text(viewer, "ip").empty() ? "127.0.0.1" : text(viewer, "ip");
    // A catalogue without "allowed" lets the viewer in with 1; a value that is there keeps its own
    // JSON type.
    return { { "user",
        {
            { "id", std::string(userId) },
            { "zipcode", text(viewer, "zipcode") },
            { "allowed", catalogueValue(viewer, "allowed").is_null() ? nlohmann::json(1) : catalogueValue(viewer, "allowed") },
            { "city", text(viewer, "city") },
            { "state", text(viewer, "state") },
            { "country", text(viewer, "country") },
            { "ip", ip },
            { "isp", text(viewer, "isp") },
            { "proxy", text(viewer, "proxy") },
            { "useragent", std::string(userAgent) },
            { "xff", { { "ip", ip } } },
            { "time", formatter.stringFromDate(now) },
        } } };
}

// Puts a chosen day and a chosen time of day together in the viewer's zone. Either may be absent,
// and that part is then taken from now.
fnd::Date viewerMoment(const SampleCatalogue& catalogue, const fnd::Date& now, const std::optional<std::string>& day,
    std::optional<int> minutesOfDay)
{
    // All three formatters must share this zone; otherwise the day and the time would be cut from
    // different clocks.
    const fnd::TimeZone zone = viewerZone(catalogue);
    fnd::DateFormatter dayFormatter { "yyyy-MM-dd" };
    dayFormatter.setTimeZone(zone);
    fnd::DateFormatter timeFormatter { "HH:mm:ss" };
    timeFormatter.setTimeZone(zone);
    fnd::DateFormatter momentFormatter { "yyyy-MM-dd HH:mm:ss" };
    momentFormatter.setTimeZone(zone);
    // Writing only the date and reading it back drops the time, which leaves the midnight that
    // starts the day.
    const std::optional<fnd::Date> midnight = dayFormatter.dateFromString(day.value_or(dayFormatter.stringFromDate(now)));
    std::string time = timeFormatter.stringFromDate(now);
    if (minutesOfDay) {
        char text[16];
        // Hours wrap but the day does not move: 1470 gives 24 % 24 = 0 and 30, so "00:30:00" of
        // the same day. Minutes must not be negative. The local buffer hides the text() helper in
        // this block.
        std::snprintf(text, sizeof text, "%02d:%02d:00", *minutesOfDay / 60 % 24, *minutesOfDay % 60);
        time = text;
    }
    // A day that cannot be read gives now unchanged, and minutesOfDay is then ignored too.
    if (!midnight)
        return now;
    if (auto moment = momentFormatter.dateFromString(dayFormatter.stringFromDate(*midnight) + " " + time))
        return *moment;
    // The clock skipped that hour: midnight plus the time lands just past the gap.
    const int seconds = std::stoi(time.substr(0, 2)) * 3600 + std::stoi(time.substr(3, 2)) * 60 + std::stoi(time.substr(6, 2));
    // With clocks going from 02:00 to 03:00, a time of 02:30 is midnight plus 9000 seconds, which
    // the wall clock shows as 03:30.
    return fnd::Date::dateWithTimeIntervalSince1970(midnight->timeIntervalSince1970() + seconds);
}

nlohmann::json playManifestReply(const SampleCatalogue& catalogue, std::string_view sessionKey)
{
    // Appends with "?", so the channel's url in the catalogue must have no query of its own.
    // authorizeReply hands out the same pbs pair as its sessionKey.
    const std::string url = text(catalogueValue(catalogue.live(), "channel"), "url") + "?pbs=" + std::string(sessionKey);
    return { { "entitlement", { { "errors", { { "errors", nlohmann::json::array() } } } } },
        { "channels", { { "channel", nlohmann::json::array({ { { "assets", { { "asset", nlohmann::json::array({ { { "value", url } } }) } } } } }) } } } };
}

nlohmann::json authorizeReply(std::string_view sessionKey, const nlohmann::json* video)
{
    nlohmann::json reply { { "errors", { { "errors", nlohmann::json::array() } } }, { "uplynkData", { { "sessionKey", "pbs=" + std::string(sessionKey) } } } };
    // video may be null, and a missing or non-numeric duration leaves "video" out of the reply.
    // The value is a string with the fraction cut off: 1320.5 becomes "1320".
    if (video && video->is_object() && video->contains("duration") && (*video)["duration"].is_number())
        reply["video"] = { { "duration", { { "value", std::to_string((*video)["duration"].get<int64_t>()) } } } };
    return reply;
}

nlohmann::json lockedVideoErrors()
{
    // This is the inner object only; authorizeReply has the same shape, with an empty list, under
    // its own "errors" key.
    return { { "errors", nlohmann::json::array({ { { "code", std::string(kLockedVideoErrorCode) }, { "message", std::string(kLockedVideoErrorMessage) } } }) } };
}

bool isLockedEntry(const nlohmann::json& entry)
{
    // Everything but the text "0" counts as locked, a missing level included, so an entry is open
    // only when the catalogue says so.
    return catalogueText(entry, "accesslevel") != "0";
}

nlohmann::json liveChannelReply(const SampleCatalogue& catalogue)
{
    const nlohmann::json& channel = catalogueValue(catalogue.live(), "channel");
    // Here "channel" is a single object, while playManifestReply puts it in an array; the two
    // replies are not interchangeable.
    return { { "channels",
        { { "channel",
            { { "@accesslevel", text(channel, "accesslevel") }, { "@id", text(channel, "id") }, { "assets", { { "asset", { { "$", text(channel, "url") } } } } },
                { "tvrating", { { "rating", text(channel, "rating") } } } } } } } };
}

nlohmann::json videoInformationReply(const SampleCatalogue& catalogue, std::string_view videoId, std::string_view videoPlatformOrigin)
{
    const CatalogueVideo* entry = catalogue.video(videoId);
    // An unknown id is not an error: the reply has a count of 0 and no "video" key, so readers
    // must look at the count first.
    if (!entry)
        return { { "videos", { { "@count", 0 } } } };
    const nlohmann::json& video = entry->video;
    const nlohmann::json& show = entry->show;
    const bool movie = entry->kind == VideoKind::Movie;
    // Every kind other than Movie and ShortForm falls into "lf", and so would a kind added later.
    const std::string type = movie ? "mp" : entry->kind == VideoKind::ShortForm ? "sf" : "lf";
    const std::string genre = movie ? "movies" : text(show, "genre");
    // Goes out bare and with "?format=mp4" added, so it must not already carry a query.
    const std::string url = text(video, "url");

    // The duration is multiplied by 1000 before the cast, so a fraction survives: 12.5 becomes
    // 12500, where authorizeReply would send "12". Of the three dates only airdate is rewritten by
    // platformDate; availdate and expiredate go out as the catalogue has them.
    nlohmann::json described = {
        { "@id", std::string(videoId) },
        { "@type", type },
        { "@accesslevel", text(video, "accesslevel") },
        { "@tmsid", "QMT" + std::string(videoId) },
        { "title", text(video, "name") },
        { "assets", { { "asset", nlohmann::json::array({ { { "@storagetype", "progressive" }, { "$", url + "?format=mp4" } }, { { "@storagetype", "uplynk" }, { "$", url } } }) } } },
        { "tvrating", { { "rating", text(video, "tvrating") } } },
        { "adtarget", { { "freewheel", { { "cid", std::string(videoId) }, { "cshow", text(show, "partner_api_id") } } } } },
        { "duration", { { "$", static_cast<int64_t>(catalogueNumber(video, "duration") * 1000) } } },
        { "show",
            { { "@id", text(show, "partner_api_id") }, { "@type", movie ? "movie" : "series" }, { "@lang", "en" }, { "title", text(show, "name") },
                { "prefix", "qm" },
                { "trackcode",
                    { { "generic", { { "cshow", text(show, "name") }, { "ccategory", "Primetime" }, { "cgenre", genre } } },
                        { "comscore", { { "cshow", text(show, "name") } } } } } } },
        { "trackcode", { { "generic", { { "cvideo", text(video, "name") } } } } },
        { "airdates", { { "airdate", platformDate(text(video, "airdate")) } } },
        { "availdate", text(video, "availdate") },
        { "expiredate", text(video, "expdate") },
        { "season", { { "@num", static_cast<int64_t>(catalogueNumber(video, "season_num")) } } },
        { "number", static_cast<int64_t>(catalogueNumber(video, "num")) },
        { "closedcaption", { { "src", { { "$", std::string(videoPlatformOrigin) + "/captions/" + std::string(videoId) + ".vtt" } } } } },
    };
    return { { "videos", { { "@count", 1 }, { "video", std::move(described) } } } };
}

nlohmann::json assetInformationReply(const SampleCatalogue& catalogue, std::string_view assetId)
{
    bool isAd = false;
    for (const auto& ad : catalogueList(catalogue.live(), "ad_assets"))
        isAd = isAd || (ad.is_string() && ad.get<std::string>() == assetId);
    // An id that is not among the ad assets is reported as a programme with error 0, even if the
    // catalogue has never heard of it.
    return { { "error", 0 }, { "is_ad", isAd }, { "asset", std::string(assetId) }, { "desc", isAd ? "Advertisement" : "Programme" } };
}

std::string providerListXML(const SampleCatalogue& catalogue, std::string_view imagesOrigin)
{
    pugi::xml_document document;
    auto root = document.append_child("distributors");
    for (const auto& provider : catalogue.providers()) {
        const std::string id = text(provider, "id");
        auto distributor = root.append_child("distributor");
        // pugixml copies the text it is given, so the c_str() of a temporary string is fine here
        // and in the calls below.
        distributor.append_attribute("id").set_value(id.c_str());
        distributor.append_attribute("fwid").set_value(text(provider, "fwid").c_str());
        // Without a tier the attribute is left out altogether, not written empty.
        if (provider.contains("tier"))
            distributor.append_attribute("tier").set_value(text(provider, "tier").c_str());
        distributor.append_child("name").text().set(text(provider, "name").c_str());
        auto link = distributor.append_child("link");
        link.append_attribute("target").set_value("_blank");
        link.text().set(text(provider, "link").c_str());
        auto thumbnails = distributor.append_child("thumbnails");
        // Each provider gets two images, for example /providers/<id>/selector.png and
        // /providers/<id>/main.png under the images origin.
        for (const char* type : { "selector", "main" }) {
            auto thumbnail = thumbnails.append_child("thumbnail");
            thumbnail.append_attribute("type").set_value(type);
            const std::string url = std::string(imagesOrigin) + "/providers/" + id + "/" + type + ".png";
            thumbnail.text().set(url.c_str());
        }
    }
    return xmlText(document);
}

std::optional<std::string> scheduleXML(const SampleCatalogue& catalogue, std::string_view firstDay, std::string_view lastDay, std::string_view zone)
{
    // A zone that cannot be read is no failure; the schedule is then given in the viewer's zone.
    const fnd::TimeZone timeZone = zoneFromText(zone).value_or(viewerZone(catalogue));
    fnd::DateFormatter dayFormatter { "yyyyMMdd" };
    dayFormatter.setTimeZone(timeZone);
    fnd::DateFormatter startFormatter { std::string(kScheduleDateFormat) };
    startFormatter.setTimeZone(timeZone);
    // Both days are read as midnights in the chosen zone. If either cannot be read the result is
    // nullopt, while a last day before the first gives a schedule without videos.
    auto first = dayFormatter.dateFromString(firstDay);
    auto last = dayFormatter.dateFromString(lastDay);
    if (!first || !last)
        return std::nullopt;

    pugi::xml_document document;
    auto root = document.append_child("schedule");
    // Repeats the days as asked, even when the loop below stops earlier at its limit.
    root.append_attribute("start").set_value(std::string(firstDay).c_str());
    root.append_attribute("end").set_value(std::string(lastDay).c_str());
    // At most a fortnight, whatever the request asks.
    int days = 0;
    // The last day is included: 20260903 to 20260905 runs three times. The loop also ends if the
    // next day cannot be worked out, as day is then empty.
    for (std::optional<fnd::Date> day = first; day && day->timeIntervalSinceDate(*last) <= 0 && days < 14; ++days) {
        for (const auto& slot : catalogueList(catalogue.live(), "lineup")) {
            const auto minutes = minutesOfDay(text(slot, "time"));
            const CatalogueVideo* entry = catalogue.video(text(slot, "video"));
            // A slot whose video is not in the catalogue or whose time cannot be read is dropped,
            // and the rest of the day still goes out.
            if (!entry || !minutes)
                continue;
            // Counts from that day's midnight: a slot at 20:30 is 1230 minutes, so 73800 seconds
            // are added.
            const fnd::Date start = fnd::Date::dateWithTimeIntervalSince1970(day->timeIntervalSince1970() + *minutes * 60.0);
            auto video = root.append_child("video");
            // The id sent is partner_api_id, not the catalogue id the slot was looked up by.
            video.append_attribute("id").set_value(text(entry->video, "partner_api_id").c_str());
            // An episode's own title (the show's name comes in its own element); a movie, whose
            // name is its show's, has none.
            if (entry->kind != VideoKind::Movie)
                video.append_child("title").text().set(text(entry->video, "name").c_str());
            video.append_child("desc").text().set(text(entry->video, "description").c_str());
            video.append_child("availdate").text().set(startFormatter.stringFromDate(start).c_str());
            video.append_child("tvrating").text().set(text(entry->video, "tvrating").c_str());
            auto show = video.append_child("show");
            show.append_attribute("id").set_value(text(entry->show, "partner_api_id").c_str());
            show.append_child("name").text().set(text(entry->show, "name").c_str());
        }
        // The next day's midnight, read from its date: a day next to a daylight-saving change is
        // not 24 hours long.
        const fnd::Date nextDay = fnd::Date::dateWithTimeIntervalSince1970(day->timeIntervalSince1970() + 36 * 3600);
        // Midnight plus 36 hours falls near noon of the next day, between 11:00 and 13:00 when the
        // clock shifts by an hour. The date is therefore right, and reading it back gives that
        // day's true midnight.
        day = dayFormatter.dateFromString(dayFormatter.stringFromDate(nextDay));
    }
    return xmlText(document);
}

} // namespace qmlocal
