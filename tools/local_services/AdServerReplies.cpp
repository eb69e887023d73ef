/*
 * Builds the JSON reply to an ad request, along with the sponsor picture and advertiser page that
 * the reply's links point to. A reply is assembled in a fixed order: display slots first, then the
 * pre-roll, the mid-rolls and the post-roll of the video asset, with one counter numbering the ads
 * across all of them. Each video ad is chosen from the catalogue by its duration, and a slot for
 * which no creative fits stays in the reply with fewer ads or none. The sizes accepted for display
 * slots match those the picture function draws.
 */
#include "tools/local_services/AdServerReplies.h"

#include "tools/local_services/HlsStreams.h"
#include "tools/local_services/PlaceholderImage.h"

#include <algorithm>
#include <cmath>

namespace qmlocal {

namespace {

constexpr double kPreRollFirstSeconds = 15;
constexpr double kPreRollSecondSeconds = 10;
constexpr double kMidRollSeconds = 15;
constexpr double kPostRollSeconds = 10;
// The creative's place in the catalogue's list is added to both bases, so its ids stay the same
// from reply to reply while the list is unchanged: the third creative is 50002 with rendition
// 70002.
constexpr uint64_t kCreativeIdBase = 50000;
constexpr uint64_t kRenditionIdBase = 70000;
// Lies above the ids counted from kCreativeIdBase as long as the catalogue has at most 9000
// creatives.
constexpr uint64_t kSponsorCreativeId = 59000;
constexpr uint64_t kSponsorRenditionId = 79000;
// Counted in points; the picture drawn has twice as many pixels a side, so at most 2000 x 2000.
constexpr int kLargestSponsorSide = 1000;

// Unique ids of the ads of one reply, counted from 1.
struct AdCounter {
    uint64_t next = 1;
};

// The first creative of the catalogue's list with this duration, and its place in the list.
std::optional<std::pair<const nlohmann::json*, size_t>> creativeLasting(const SampleCatalogue& catalogue, double seconds, size_t skip = 0)
{
    // `skip` passes over that many matches: with durations 15, 10, 15 and a search for 15, skip 0
    // gives index 0 and skip 1 gives index 2. The pointer returned points into the catalogue's own
    // list, so it must not outlive the catalogue.
    const nlohmann::json& creatives = catalogue.adCreatives();
    size_t seen = 0;
    for (size_t index = 0; index < creatives.size(); ++index) {
        // `seen` advances only on a matching duration, because && evaluates its right side only
        // then. The comparison is exact, so a creative of 15.02 s does not count as 15 s.
        if (catalogueNumber(creatives[index], "duration") == seconds && seen++ == skip)
            return std::make_pair(&creatives[index], index);
    }
    return std::nullopt;
}

// Describes one video ad, or gives a JSON null when no creative has the duration; decidedSlot
// drops such nulls. The counter moves only for an ad that is really made, so the ids of a reply
// have no gaps.
nlohmann::json decidedVideoAd(const SampleCatalogue& catalogue, double seconds, size_t skip, std::string_view adsOrigin, AdCounter& counter)
{
    // When there are too few creatives of this duration to skip any, the first one is used again,
    // so a catalogue with a single 15 s creative still fills its mid-rolls.
    auto creative = creativeLasting(catalogue, seconds, skip);
    if (!creative)
        creative = creativeLasting(catalogue, seconds);
    if (!creative)
        return nullptr;
    const std::string id = catalogueText(*creative->first, "id");
    const double duration = catalogueNumber(*creative->first, "duration");
    return {
        { "unique_id", counter.next++ },
        { "creative_id", kCreativeIdBase + creative->second },
        { "duration", duration },
        { "click_through", std::string(adsOrigin) + "/ads/advertisers/" + id + ".html" },
        { "rendition",
            { { "id", kRenditionIdBase + creative->second }, { "url", std::string(adsOrigin) + "/ads/" + id + ".m3u8" },
                { "bytes", static_cast<uint64_t>(duration * kAdVariant.bandwidth / 8) }, { "mime_type", "application/x-mpegURL" } } },
    };
}

// Takes the ads by value so that it can move them into the list. The caller must pass an array:
// iterating over a single ad object would visit its members instead.
nlohmann::json decidedSlot(std::string customId, std::string_view timePositionClass, double timePosition, nlohmann::json ads)
{
    nlohmann::json list = nlohmann::json::array();
    for (auto& ad : ads) {
        if (!ad.is_null())
            list.push_back(std::move(ad));
    }
    return { { "custom_id", std::move(customId) }, { "time_position_class", timePositionClass }, { "time_position", timePosition }, { "ads", list } };
}

// The mid-roll positions of a video: its own cue points, else every 600 s below its duration.
std::vector<double> midRollPositions(const nlohmann::json* video, double duration)
{
    // Cue points at 0, at or past the end, or not numbers are left out, and the others keep the
    // catalogue's order. If none remains, the regular spacing applies as though the video had no
    // cue points.
    std::vector<double> positions;
    if (video) {
        for (const auto& cue : catalogueList(*video, "cue_points")) {
            if (cue.is_number() && cue.get<double>() > 0 && cue.get<double>() < duration)
                positions.push_back(cue.get<double>());
        }
        if (!positions.empty())
            return positions;
    }
    // The end itself gets no break: 1500 s gives 600 and 1200, 1200 s gives only 600, and a
    // duration of 0 gives none.
    for (double at = kMidRollSpacingSeconds; at < duration; at += kMidRollSpacingSeconds)
        positions.push_back(at);
    return positions;
}

// Answers each usable slot under the custom id it was asked with. A slot without an id or with a
// side outside 1 to 1000 is left out of the reply instead of failing the request.
nlohmann::json displaySlots(const nlohmann::json& requested, std::string_view adsOrigin, AdCounter& counter)
{
    nlohmann::json slots = nlohmann::json::array();
    for (const auto& asked : requested) {
        const std::string customId = catalogueText(asked, "custom_id");
        const double width = catalogueNumber(asked, "width");
        const double height = catalogueNumber(asked, "height");
        if (customId.empty() || width < 1 || height < 1 || width > kLargestSponsorSide || height > kLargestSponsorSide)
            continue;
        // Fractions of a point are cut off, so 124.5 x 28 becomes "124x28", the form
        // sponsorImagePNG reads back from the path.
        const std::string size = std::to_string(static_cast<int>(width)) + "x" + std::to_string(static_cast<int>(height));
        const std::string url = std::string(adsOrigin) + "/ads/sponsors/" + size + ".png";
        // The picture is drawn here only to learn its length for "bytes"; the client gets just the
        // link.
        auto png = sponsorImagePNG("/ads/sponsors/" + size + ".png");
        nlohmann::json ad = { { "unique_id", counter.next++ }, { "creative_id", kSponsorCreativeId }, { "duration", 0 },
            { "rendition", { { "id", kSponsorRenditionId }, { "url", url }, { "bytes", png ? png->size() : 0 }, { "mime_type", "image/png" } } } };
        slots.push_back(decidedSlot(customId, "display", 0, nlohmann::json::array({ std::move(ad) })));
    }
    return slots;
}

} // namespace

std::optional<nlohmann::json> adRequestReply(const SampleCatalogue& catalogue, const nlohmann::json& request, std::string_view adsOrigin,
    std::string_view transactionId)
{
    if (!request.is_object())
        return std::nullopt;
    // Numbering starts again with each reply, so a unique id identifies an ad only together with
    // its transaction.
    AdCounter counter;
    nlohmann::json slots = displaySlots(catalogueList(request, "non_temporal_slots"), adsOrigin, counter);

    const nlohmann::json& asset = catalogueValue(request, "video_asset");
    const std::string assetId = catalogueText(asset, "id");
    if (!assetId.empty()) {
        const CatalogueVideo* known = catalogue.video(assetId);
        const nlohmann::json* video = known ? &known->video : nullptr;
        // The catalogue's duration wins over the one in the request, which counts only for an
        // unknown asset.
        const double duration = video ? catalogueNumber(*video, "duration") : catalogueNumber(asset, "duration");
        const auto preroll = video ? video->find("ad_preroll") : nlohmann::json::const_iterator();
        // The order of the tests matters: without a video, `preroll` is an empty iterator that
        // must not be compared or read. A missing member keeps the pre-roll; only a JSON false
        // removes it.
        const bool hasPreRoll = !video || preroll == video->end() || *preroll != false;
        if (hasPreRoll) {
            // The elements of a braced list are evaluated left to right, so the 15 s ad gets the
            // lower unique id. Two objects in braces become a JSON array; the slots with one ad
            // call json::array explicitly, since braces round a single value may be taken as a
            // copy of it.
            slots.push_back(decidedSlot("preroll-1", "preroll", 0,
                { decidedVideoAd(catalogue, kPreRollFirstSeconds, 0, adsOrigin, counter), decidedVideoAd(catalogue, kPreRollSecondSeconds, 0, adsOrigin, counter) }));
        }
        int index = 0;
        for (double position : midRollPositions(video, duration)) {
            ++index;
            // Mid-rolls skip the first 15 s creative, which the pre-roll uses, and so show a
            // different one when the catalogue has two.
            slots.push_back(decidedSlot("midroll-" + std::to_string(index), "midroll", position,
                nlohmann::json::array({ decidedVideoAd(catalogue, kMidRollSeconds, 1, adsOrigin, counter) })));
        }
        // A negative duration from the request is raised to 0 here; midRollPositions finds no
        // regular breaks below such a duration.
        slots.push_back(decidedSlot("postroll-1", "postroll", std::max(duration, 0.0),
            nlohmann::json::array({ decidedVideoAd(catalogue, kPostRollSeconds, 0, adsOrigin, counter) })));
    }
    return nlohmann::json { { "transaction_id", transactionId }, { "slots", slots } };
}

std::optional<std::string> sponsorImagePNG(std::string_view path)
{
    // "/ads/sponsors/<width>x<height>.png", each side of one to four digits.
    constexpr std::string_view kPrefix = "/ads/sponsors/", kSuffix = ".png";
    if (!path.starts_with(kPrefix) || !path.ends_with(kSuffix) || path.size() < kPrefix.size() + kSuffix.size())
        return std::nullopt;
    const std::string_view size = path.substr(kPrefix.size(), path.size() - kPrefix.size() - kSuffix.size());
    auto side = [](std::string_view digits) -> std::optional<int> {
        // Four digits at most keep the value at 9999 or below, so the sum cannot overflow an int;
        // signs and spaces are refused because each character must be a digit.
        if (digits.empty() || digits.size() > 4 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        int value = 0;
        for (char c : digits)
            value = value * 10 + (c - '0');
        return value;
    };
    // The split is at the first "x". In "12x3x4" the height would be "3x4", which is refused as
    // not all digits.
    const size_t cross = size.find('x');
    const auto widthSide = cross == std::string_view::npos ? std::nullopt : side(size.substr(0, cross));
    const auto heightSide = cross == std::string_view::npos ? std::nullopt : side(size.substr(cross + 1));
    if (!widthSide || !heightSide)
        return std::nullopt;
    const int width = *widthSide;
    const int height = *heightSide;
    if (width < 1 || height < 1 || width > kLargestSponsorSide || height > kLargestSponsorSide)
        return std::nullopt;
    // Twice the points, as a high-density screen shows it.
    return placeholderPNGOfSize("sponsor", "SPONSOR", width * 2, height * 2);
}

std::optional<std::string> advertiserPage(const SampleCatalogue& catalogue, std::string_view creative)
{
    // The lookup comes before the text is built, so the name in the page is one the catalogue
    // knows.
    if (!catalogue.adCreative(creative))
        return std::nullopt;
    const std::string name(creative);
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + name + "</title></head><body><h1>" + name
        + "</h1><p>The advertiser's page of this ad.</p></body></html>";
}

} // namespace qmlocal
