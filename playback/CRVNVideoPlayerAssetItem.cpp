/*
 * Turns a loosely typed video dictionary into a playback record and decides whether an access
 * level is free. The factory at the end reads each key through two tolerant converters, one for
 * text and one for seconds, and passes the results to the long constructor, which delegates the
 * seven shared values to the short one. Bad or missing input does not fail here: it becomes an
 * absent value or a duration of 0.
 */
#include "playback/CRVNVideoPlayerAssetItem.h"

#include "content/CRVNWatchService.h"
#include "platform/foundation/TextValues.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace {

using Text = CRVNVideoPlayerAssetItem::Text;

// The blanks are listed by hand so that the answer depends neither on the locale nor on the sign
// of `char`, as `std::isspace` would.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// A text value as it stands, a whole number as its decimal text, any other number as its shortest
// text; absent for anything else.
Text textValue(const nlohmann::json& info, std::string_view key)
{
    const auto found = info.find(key);
    if (found == info.end())
        return std::nullopt;
    if (found->is_string())
        return found->get<std::string>();
    if (found->is_number_integer())
        return found->dump();
    if (found->is_number_float()) {
        // A whole number that arrives as a float loses its fraction: 5.0 gives "5", while 2.5
        // falls through and gives "2.5". The 1e15 bound keeps the cast well inside `long long` and
        // in the range where a double is exact.
        const double value = found->get<double>();
        if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
            return std::to_string(static_cast<long long>(value));
        return found->dump();
    }
    return std::nullopt;
}

// Accepts a number or a text holding one, since either form may carry the duration. Null,
// booleans, arrays and objects count as 0, like a missing key.
double secondsValue(const nlohmann::json& info, std::string_view key)
{
    const auto found = info.find(key);
    if (found == info.end())
        return 0;
    if (found->is_number())
        return found->get<double>();
    if (found->is_string())
        return fnd::doubleValue(found->get_ref<const std::string&>());
    return 0;
}

} // namespace

bool isFreeAccessLevel(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    // The empty check is needed because `all_of` is true for an empty range, which would make a
    // blank level free. " 00 " is trimmed to "00" and is free; "-0" and "0.0" are not.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c == '0'; });
}

bool isFreeAccessLevel(const std::optional<std::string>& text) { return text && isFreeAccessLevel(std::string_view(*text)); }

CRVNVideoPlayerAssetItem::CRVNVideoPlayerAssetItem(Text itemId, Text title, Text assetURL, Text type, Text urn, Text rating,
    Text accessLevel)
    : m_itemId(std::move(itemId))
    , m_title(std::move(title))
    , m_assetURL(std::move(assetURL))
    , m_type(std::move(type))
    , m_urn(std::move(urn))
    , m_rating(std::move(rating))
    , m_accessLevel(std::move(accessLevel))
{
}

// The access level comes late in this list but goes to the short constructor as its last argument.
// A delegating constructor cannot initialise members itself, so the rest are assigned in the body.
CRVNVideoPlayerAssetItem::CRVNVideoPlayerAssetItem(Text itemId, Text title, Text showTitle, Text showId, Text assetURL,
    Text type, Text urn, Text rating, Text dayPart, double duration, Text airDate, Text availdate, Text expirationDate,
    Text cshow, Text cvideo, Text comscoreCShow, Text comscoreCGenre, Text videoAccessLevel, Text crossId,
    Text seasonNumber, Text episodeNumber, Text showPrefix, Text showTrackCodeGenre, Text showLanguage,
    Text videoTrackCodeCVideo, Text ccurl)
    : CRVNVideoPlayerAssetItem(std::move(itemId), std::move(title), std::move(assetURL), std::move(type), std::move(urn),
          std::move(rating), std::move(videoAccessLevel))
{
    m_showTitle = std::move(showTitle);
    m_showId = std::move(showId);
    m_dayPart = std::move(dayPart);
    m_duration = duration;
    m_airDate = std::move(airDate);
    m_availdate = std::move(availdate);
    m_expirationDate = std::move(expirationDate);
    m_cshow = std::move(cshow);
    m_cvideo = std::move(cvideo);
    m_comscoreCShow = std::move(comscoreCShow);
    m_comscoreCGenre = std::move(comscoreCGenre);
    m_crossId = std::move(crossId);
    m_seasonNumber = std::move(seasonNumber);
    m_episodeNumber = std::move(episodeNumber);
    m_showPrefix = std::move(showPrefix);
    m_showTrackCodeGenre = std::move(showTrackCodeGenre);
    m_showLanguage = std::move(showLanguage);
    m_videoTrackCodeCVideo = std::move(videoTrackCodeCVideo);
    m_ccURL = std::move(ccurl);
}

std::shared_ptr<CRVNVideoPlayerAssetItem> CRVNVideoPlayerAssetItem::itemWithVideoInfo(const nlohmann::json& videoInfo)
{
    // Static, so the reference below can bind to it without copying the input. Input that is not
    // an object therefore gives an item with just the rating scheme set.
    static const nlohmann::json kNoInfo = nlohmann::json::object();
    const nlohmann::json& info = videoInfo.is_object() ? videoInfo : kNoInfo;
    using Keys = CRVNWatchService;
    const auto text = [&info](std::string_view key) { return textValue(info, key); };
    // The arguments are matched by position and nearly all share one type, so the compiler will
    // not catch two that are swapped. Check the order against the constructor when adding a key.
    return std::make_shared<CRVNVideoPlayerAssetItem>(text(Keys::kVideoIdKey), text(Keys::kVideoTitleKey),
        text(Keys::kVideoShowTitleKey), text(Keys::kVideoShowIdKey), text(Keys::kVideoURLKey), text(Keys::kVideoTypeKey),
        std::string("v-chip"), text(Keys::kVideoRatingKey), text(Keys::kVideoDayPartKey),
        secondsValue(info, Keys::kVideoDurationKey), text(Keys::kVideoAirDateKey), text(Keys::kVideoAvailDateKey),
        text(Keys::kVideoExpirationDateKey), text(Keys::kCShowKey), text(Keys::kCVideoKey), text(Keys::kComscoreCShowKey),
        text(Keys::kComscoreCGenreKey), text(Keys::kVideoAccessLevelKey), text(Keys::kCrossIdKey),
        text(Keys::kVideoShowSeasonKey), text(Keys::kVideoShowEpisodeKey), text(Keys::kShowPrefixKey),
        text(Keys::kShowTrackCodeGenreKey), text(Keys::kShowLangKey), text(Keys::kVideoTrackCodeCVideoKey),
        text(Keys::kCCURLKey));
}
