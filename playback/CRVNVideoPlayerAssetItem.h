// The playable resource a player screen hands to the playback session: the video's ids and titles,
// its stream URL before the session key is appended, its rating and access level, and the catalogue
// and audience-measurement codes the session copies into its tracking record. It is also the
// resource the sign-in service has authorized by the viewer's TV provider.
//
// A plain record: every value may be absent, nothing is validated, and string setters store their
// own copy. A live item carries seven values (id, title, stream URL, type, rating scheme, rating,
// access level); every other value stays absent and the duration 0. An on-demand item carries all.
#pragma once

#include "signin/CRVNAuthResourceProtocol.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

// Whether an access level lets the video play without TV-provider sign-in: only a whole decimal
// integer equal to 0 is free ("0", " 00 "; blanks around it are ignored). Anything else is locked:
// "1", "", "locked", "0x" and an absent level alike, so that a level the service garbles never
// opens a locked video.
bool isFreeAccessLevel(const std::optional<std::string>& text);
bool isFreeAccessLevel(std::string_view text);

class CRVNVideoPlayerAssetItem : public CRVNAuthResourceProtocol {
public:
    using Text = std::optional<std::string>;

    CRVNVideoPlayerAssetItem() = default;
    // A live item: the seven values and nothing else.
    CRVNVideoPlayerAssetItem(Text itemId, Text title, Text assetURL, Text type, Text urn, Text rating, Text accessLevel);
    // An on-demand item: the seven values as above, then the other nineteen.
    CRVNVideoPlayerAssetItem(Text itemId, Text title, Text showTitle, Text showId, Text assetURL, Text type, Text urn,
        Text rating, Text dayPart, double duration, Text airDate, Text availdate, Text expirationDate, Text cshow,
        Text cvideo, Text comscoreCShow, Text comscoreCGenre, Text videoAccessLevel, Text crossId, Text seasonNumber,
        Text episodeNumber, Text showPrefix, Text showTrackCodeGenre, Text showLanguage, Text videoTrackCodeCVideo,
        Text ccurl);

    // The on-demand item of a video-information dictionary (CRVNVideoInfo). Text values are taken as
    // they stand and numbers as their decimal text (season and episode arrive as numbers); the
    // duration is read as a number of seconds (0 when absent); the rating scheme is "v-chip".
    // Absent keys, and values that are neither text nor number, stay absent.
    static std::shared_ptr<CRVNVideoPlayerAssetItem> itemWithVideoInfo(const nlohmann::json& videoInfo);

    // CRVNAuthResourceProtocol
    Text item_id() const override { return m_itemId; }
    void setItem_id(Text value) override { m_itemId = std::move(value); }
    Text title() const override { return m_title; }
    void setTitle(Text value) override { m_title = std::move(value); }
    Text type() const override { return m_type; }
    void setType(Text value) override { m_type = std::move(value); }
    Text urn() const override { return m_urn; }
    void setUrn(Text value) override { m_urn = std::move(value); }
    Text rating() const override { return m_rating; }
    void setRating(Text value) override { m_rating = std::move(value); }
    Text assetURL() const override { return m_assetURL; }
    void setAssetURL(Text value) override { m_assetURL = std::move(value); }

    const Text& showTitle() const { return m_showTitle; }
    void setShowTitle(Text value) { m_showTitle = std::move(value); }
    const Text& showId() const { return m_showId; }
    void setShowId(Text value) { m_showId = std::move(value); }
    const Text& dayPart() const { return m_dayPart; }
    void setDayPart(Text value) { m_dayPart = std::move(value); }
    // Seconds.
    double duration() const { return m_duration; }
    void setDuration(double value) { m_duration = value; }
    const Text& airDate() const { return m_airDate; }
    void setAirDate(Text value) { m_airDate = std::move(value); }
    const Text& availdate() const { return m_availdate; }
    void setAvaildate(Text value) { m_availdate = std::move(value); }
    const Text& expirationDate() const { return m_expirationDate; }
    void setExpirationDate(Text value) { m_expirationDate = std::move(value); }
    const Text& cshow() const { return m_cshow; }
    void setCshow(Text value) { m_cshow = std::move(value); }
    const Text& cvideo() const { return m_cvideo; }
    void setCvideo(Text value) { m_cvideo = std::move(value); }
    const Text& comscoreCShow() const { return m_comscoreCShow; }
    void setComscoreCShow(Text value) { m_comscoreCShow = std::move(value); }
    const Text& comscoreCGenre() const { return m_comscoreCGenre; }
    void setComscoreCGenre(Text value) { m_comscoreCGenre = std::move(value); }
    // "0" free; see isFreeAccessLevel.
    const Text& accessLevel() const { return m_accessLevel; }
    void setAccessLevel(Text value) { m_accessLevel = std::move(value); }
    const Text& crossId() const { return m_crossId; }
    void setCrossId(Text value) { m_crossId = std::move(value); }
    const Text& seasonNumber() const { return m_seasonNumber; }
    void setSeasonNumber(Text value) { m_seasonNumber = std::move(value); }
    const Text& episodeNumber() const { return m_episodeNumber; }
    void setEpisodeNumber(Text value) { m_episodeNumber = std::move(value); }
    const Text& showPrefix() const { return m_showPrefix; }
    void setShowPrefix(Text value) { m_showPrefix = std::move(value); }
    const Text& showTrackCodeGenre() const { return m_showTrackCodeGenre; }
    void setShowTrackCodeGenre(Text value) { m_showTrackCodeGenre = std::move(value); }
    const Text& showLanguage() const { return m_showLanguage; }
    void setShowLanguage(Text value) { m_showLanguage = std::move(value); }
    const Text& videoTrackCodeCVideo() const { return m_videoTrackCodeCVideo; }
    void setVideoTrackCodeCVideo(Text value) { m_videoTrackCodeCVideo = std::move(value); }
    // The closed-caption file's URL; stored for the player screens.
    const Text& ccURL() const { return m_ccURL; }
    void setCcURL(Text value) { m_ccURL = std::move(value); }

private:
    Text m_itemId;
    Text m_title;
    Text m_showTitle;
    Text m_showId;
    Text m_assetURL;
    Text m_type;
    Text m_urn;
    Text m_rating;
    Text m_dayPart;
    double m_duration = 0;
    Text m_airDate;
    Text m_availdate;
    Text m_expirationDate;
    Text m_cshow;
    Text m_cvideo;
    Text m_comscoreCShow;
    Text m_comscoreCGenre;
    Text m_accessLevel;
    Text m_crossId;
    Text m_seasonNumber;
    Text m_episodeNumber;
    Text m_showPrefix;
    Text m_showTrackCodeGenre;
    Text m_showLanguage;
    Text m_videoTrackCodeCVideo;
    Text m_ccURL;
};
