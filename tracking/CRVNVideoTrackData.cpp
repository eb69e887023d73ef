/*
 * Builds the video record from values that may be missing. Optional texts are flattened to plain
 * strings on the way in: an absent one becomes empty, except the access level, which becomes "0".
 * The shorter constructor does this work, and the longer one delegates to it before adding the
 * playback interval and an empty media display outlet.
 */
#include "tracking/CRVNVideoTrackData.h"

namespace {

// After this an absent text and an empty one look the same, so readers of the record can't tell
// whether a value was supplied.
std::string textOrEmpty(const std::optional<std::string>& text)
{
    return text.value_or(std::string());
}

} // namespace

// Most parameters share one type, so swapping two neighbours still compiles and silently mislabels
// the data. This form does not set m_interval.
CRVNVideoTrackData::CRVNVideoTrackData(const Text& title, const Text& showTitle, const Text& showId, const Text& assetURL,
    const Text& contentID, const Text& contentType, const Text& dayPart, double duration, const Text& airDate,
    const Text& availdate, const Text& expirationDate, const Text& cshow, const Text& cvideo,
    const Text& comscoreCShow, const Text& comscoreCGenre, int64_t videoTrackContext, const Text& crossId,
    const Text& seasonNumber, const Text& episodeNumber, const Text& showPrefix, const Text& showTrackCodeGenre,
    const Text& showLanguage, const Text& videoTrackCodeCVideo, const Text& accessLevel, int64_t videoTrackStartType)
    : m_title(textOrEmpty(title))
    , m_showTitle(textOrEmpty(showTitle))
    , m_assetURL(textOrEmpty(assetURL))
    , m_contentID(textOrEmpty(contentID))
    , m_type(textOrEmpty(contentType))
    , m_dayPart(textOrEmpty(dayPart))
    , m_duration(duration)
    , m_airDate(textOrEmpty(airDate))
    , m_availdate(textOrEmpty(availdate))
    , m_expirationDate(textOrEmpty(expirationDate))
    , m_cshow(textOrEmpty(cshow))
    , m_cvideo(textOrEmpty(cvideo))
    , m_comscoreCShow(textOrEmpty(comscoreCShow))
    , m_comscoreCGenre(textOrEmpty(comscoreCGenre))
    , m_crossId(textOrEmpty(crossId))
    , m_seasonNumber(textOrEmpty(seasonNumber))
    , m_episodeNumber(textOrEmpty(episodeNumber))
    , m_showPrefix(textOrEmpty(showPrefix))
    , m_showTrackCodeGenre(textOrEmpty(showTrackCodeGenre))
    , m_showLanguage(textOrEmpty(showLanguage))
    , m_videoTrackCodeCVideo(textOrEmpty(videoTrackCodeCVideo))
    , m_accessLevel(accessLevel.value_or("0")) // unknown counts as free
    , m_videoTrackContext(videoTrackContext)
    , m_videoTrackStartType(videoTrackStartType)
    , m_showId(textOrEmpty(showId))
{
}

// Differs from the other constructor by one extra number, the interval, placed just before
// videoTrackContext: 26 arguments instead of 25.
CRVNVideoTrackData::CRVNVideoTrackData(const Text& title, const Text& showTitle, const Text& showId, const Text& assetURL,
    const Text& contentID, const Text& contentType, const Text& dayPart, double duration, const Text& airDate,
    const Text& availdate, const Text& expirationDate, const Text& cshow, const Text& cvideo,
    const Text& comscoreCShow, const Text& comscoreCGenre, double interval, int64_t videoTrackContext,
    const Text& crossId, const Text& seasonNumber, const Text& episodeNumber, const Text& showPrefix,
    const Text& showTrackCodeGenre, const Text& showLanguage, const Text& videoTrackCodeCVideo,
    const Text& accessLevel, int64_t videoTrackStartType)
    : CRVNVideoTrackData(title, showTitle, showId, assetURL, contentID, contentType, dayPart, duration, airDate,
        availdate, expirationDate, cshow, cvideo, comscoreCShow, comscoreCGenre, videoTrackContext, crossId,
        seasonNumber, episodeNumber, showPrefix, showTrackCodeGenre, showLanguage, videoTrackCodeCVideo, accessLevel,
        videoTrackStartType)
{
    // Assigned in the body because a delegating constructor can't also have member initialisers.
    // By now the other constructor has finished, so these values are the last word.
    m_interval = interval;
    m_mediaDisplayOutlet = std::string();
}
