// The record of one playback (on-demand video or live stream): what plays (titles, ids, type, dates,
// measurement codes, season and episode, access level) and how far it has got (playhead, seconds
// played, ads viewed, where it is displayed). The playback core keeps one per playback and updates
// it; ad and error records take copies.
//
// Absent strings given to the initialisers are stored as the empty string, an absent access level
// as "0" (free).
#pragma once

#include "tracking/CRVNTrackData.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// The record keeps the context as a plain int64_t, so the underlying type is fixed to match and a
// number with no enumerator can still be stored. A stored 2, for example, makes isLive() true.
enum class CRVNVideoTrackContext : int64_t {
    OnDemand = 0,
    Live = 1, // readers treat every value other than 0 as live
};

// QMAnalyticsTracker compares against FromBeginning alone: with 0 a video start goes to all its
// services, while 1, or another number, stops after the attribution and engagement reports.
enum class CRVNVideoTrackStartType : int64_t {
    FromBeginning = 0,
    FromResumePoint = 1,
};

// A plain value: the members declared here are strings, numbers and flags held directly, so a
// member-wise copy shares nothing with its source and later playback updates don't reach it.
// Setters store what they are given without checking it and without adjusting related fields, so
// the caller keeps fields consistent with each other. There is no locking here.
class CRVNVideoTrackData : public CRVNTrackData {
public:
    using Text = std::optional<std::string>;

    // Most parameters share the type Text, so two swapped arguments compile without complaint;
    // check the order at each call. The order also differs from that of the members: showId comes
    // third here but is declared near the end. The overloads are told apart by argument count, 25
    // here and 26 with the playhead, which sits just before videoTrackContext.
    CRVNVideoTrackData(const Text& title, const Text& showTitle, const Text& showId, const Text& assetURL,
        const Text& contentID, const Text& contentType, const Text& dayPart, double duration, const Text& airDate,
        const Text& availdate, const Text& expirationDate, const Text& cshow, const Text& cvideo,
        const Text& comscoreCShow, const Text& comscoreCGenre, int64_t videoTrackContext, const Text& crossId,
        const Text& seasonNumber, const Text& episodeNumber, const Text& showPrefix, const Text& showTrackCodeGenre,
        const Text& showLanguage, const Text& videoTrackCodeCVideo, const Text& accessLevel, int64_t videoTrackStartType);
    // The same with the playhead position; the display outlet starts empty (on the device).
    CRVNVideoTrackData(const Text& title, const Text& showTitle, const Text& showId, const Text& assetURL,
        const Text& contentID, const Text& contentType, const Text& dayPart, double duration, const Text& airDate,
        const Text& availdate, const Text& expirationDate, const Text& cshow, const Text& cvideo,
        const Text& comscoreCShow, const Text& comscoreCGenre, double interval, int64_t videoTrackContext,
        const Text& crossId, const Text& seasonNumber, const Text& episodeNumber, const Text& showPrefix,
        const Text& showTrackCodeGenre, const Text& showLanguage, const Text& videoTrackCodeCVideo,
        const Text& accessLevel, int64_t videoTrackStartType);

    // An independent record with every field equal.
    std::shared_ptr<CRVNVideoTrackData> copy() const { return std::make_shared<CRVNVideoTrackData>(*this); }

    // The string getters return a reference into the record. It lasts no longer than the record,
    // and a later set of the same field changes what it shows, so take a copy to keep the old
    // value.
    const std::string& title() const { return m_title; }
    void setTitle(std::string value) { m_title = std::move(value); }
    const std::string& showTitle() const { return m_showTitle; }
    void setShowTitle(std::string value) { m_showTitle = std::move(value); }
    const std::string& assetURL() const { return m_assetURL; }
    void setAssetURL(std::string value) { m_assetURL = std::move(value); }
    const std::string& contentID() const { return m_contentID; }
    void setContentID(std::string value) { m_contentID = std::move(value); }
    // "lf" long form, "sf" short form, "lv" live.
    const std::string& type() const { return m_type; }
    // Does not touch the context, and isLive() reads the context, not this text: "lv" with context
    // 0 still counts as on demand. Set both when a record becomes live.
    void setType(std::string value) { m_type = std::move(value); }
    const std::string& dayPart() const { return m_dayPart; }
    void setDayPart(std::string value) { m_dayPart = std::move(value); }
    // Seconds; 0 for the live stream.
    double duration() const { return m_duration; }
    void setDuration(double value) { m_duration = value; }
    const std::string& airDate() const { return m_airDate; }
    void setAirDate(std::string value) { m_airDate = std::move(value); }
    const std::string& availdate() const { return m_availdate; }
    void setAvaildate(std::string value) { m_availdate = std::move(value); }
    const std::string& expirationDate() const { return m_expirationDate; }
    void setExpirationDate(std::string value) { m_expirationDate = std::move(value); }
    const std::string& cshow() const { return m_cshow; }
    void setCshow(std::string value) { m_cshow = std::move(value); }
    const std::string& cvideo() const { return m_cvideo; }
    void setCvideo(std::string value) { m_cvideo = std::move(value); }
    const std::string& comscoreCShow() const { return m_comscoreCShow; }
    void setComscoreCShow(std::string value) { m_comscoreCShow = std::move(value); }
    const std::string& comscoreCGenre() const { return m_comscoreCGenre; }
    void setComscoreCGenre(std::string value) { m_comscoreCGenre = std::move(value); }
    const std::string& crossId() const { return m_crossId; }
    void setCrossId(std::string value) { m_crossId = std::move(value); }
    const std::string& seasonNumber() const { return m_seasonNumber; }
    // Season and episode are text, so an empty value stays distinct from "0", and the marketing
    // reports pass it on as it stands.
    void setSeasonNumber(std::string value) { m_seasonNumber = std::move(value); }
    const std::string& episodeNumber() const { return m_episodeNumber; }
    void setEpisodeNumber(std::string value) { m_episodeNumber = std::move(value); }
    const std::string& showPrefix() const { return m_showPrefix; }
    void setShowPrefix(std::string value) { m_showPrefix = std::move(value); }
    const std::string& showTrackCodeGenre() const { return m_showTrackCodeGenre; }
    void setShowTrackCodeGenre(std::string value) { m_showTrackCodeGenre = std::move(value); }
    const std::string& showLanguage() const { return m_showLanguage; }
    void setShowLanguage(std::string value) { m_showLanguage = std::move(value); }
    const std::string& videoTrackCodeCVideo() const { return m_videoTrackCodeCVideo; }
    void setVideoTrackCodeCVideo(std::string value) { m_videoTrackCodeCVideo = std::move(value); }
    // "0" free; anything else locked behind TV-provider sign-in.
    const std::string& accessLevel() const { return m_accessLevel; }
    // The "0" default belongs to the initialisers. An empty string given here is kept as empty,
    // which is not "0" and so no longer reads as free.
    void setAccessLevel(std::string value) { m_accessLevel = std::move(value); }
    int64_t videoTrackContext() const { return m_videoTrackContext; }
    void setVideoTrackContext(int64_t value) { m_videoTrackContext = value; }
    // Tests for "not OnDemand" rather than for Live, so an enumerator added later counts as live
    // here until this line is changed.
    bool isLive() const { return m_videoTrackContext != static_cast<int64_t>(CRVNVideoTrackContext::OnDemand); }
    int64_t videoTrackStartType() const { return m_videoTrackStartType; }
    // Separate from the text in setStartType; neither setter updates the other.
    void setVideoTrackStartType(int64_t value) { m_videoTrackStartType = value; }
    const std::string& showId() const { return m_showId; }
    // Video start compares this id with the featured show's id by exact equality, so a difference
    // in case or a stray blank means no match.
    void setShowId(std::string value) { m_showId = std::move(value); }
    bool userIsAuthenticated() const { return m_userIsAuthenticated; }
    // Not an initialiser parameter: a new record says false until this is called.
    void setUserIsAuthenticated(bool value) { m_userIsAuthenticated = value; }
    // Playhead in seconds.
    double interval() const { return m_interval; }
    void setInterval(double value) { m_interval = value; }
    double videoContentPlayDuration() const { return m_videoContentPlayDuration; }
    // Replaces the stored value and does not add to it, so a caller that accumulates must pass the
    // new total. The same holds for setSecondsInPlayback and setAdsViewed.
    void setVideoContentPlayDuration(double value) { m_videoContentPlayDuration = value; }
    bool userInitiated() const { return m_userInitiated; }
    void setUserInitiated(bool value) { m_userInitiated = value; }
    double beginPosition() const { return m_beginPosition; }
    // Independent of the playhead: moving the interval leaves this value as it was.
    void setBeginPosition(double value) { m_beginPosition = value; }
    // Empty on the device, "chromecast" on a cast receiver; nothing until the playback core sets it.
    const std::optional<std::string>& mediaDisplayOutlet() const { return m_mediaDisplayOutlet; }
    // The optional keeps "not set yet" apart from the empty string that means the device itself.
    // Passing nothing returns the record to the unset state, so readers must test for a value
    // before using it.
    void setMediaDisplayOutlet(std::optional<std::string> value) { m_mediaDisplayOutlet = std::move(value); }
    bool isMovie() const { return m_isMovie; }
    void setIsMovie(bool value) { m_isMovie = value; }
    double secondsInPlayback() const { return m_secondsInPlayback; }
    void setSecondsInPlayback(double value) { m_secondsInPlayback = value; }
    int32_t adsViewed() const { return m_adsViewed; }
    void setAdsViewed(int32_t value) { m_adsViewed = value; }
    const std::string& startType() const { return m_startType; }
    void setStartType(std::string value) { m_startType = std::move(value); }

private:
    // Plain strings, not optionals: once the initialisers have turned an absent text into an empty
    // one, readers need no null test but can't tell the two apart.
    std::string m_title;
    std::string m_showTitle;
    std::string m_assetURL;
    std::string m_contentID;
    std::string m_type;
    std::string m_dayPart;
    // The numbers and flags carry defaults here because a constructor that leaves one out would
    // otherwise leave it indeterminate, and copy() would then read it.
    double m_duration = 0;
    std::string m_airDate;
    std::string m_availdate;
    std::string m_expirationDate;
    std::string m_cshow;
    std::string m_cvideo;
    std::string m_comscoreCShow;
    std::string m_comscoreCGenre;
    std::string m_crossId;
    std::string m_seasonNumber;
    std::string m_episodeNumber;
    std::string m_showPrefix;
    std::string m_showTrackCodeGenre;
    std::string m_showLanguage;
    std::string m_videoTrackCodeCVideo;
    std::string m_accessLevel;
    int64_t m_videoTrackContext = 0;
    int64_t m_videoTrackStartType = 0;
    std::string m_showId;
    bool m_userIsAuthenticated = false;
    double m_interval = 0;
    double m_videoContentPlayDuration = 0;
    bool m_userInitiated = false;
    double m_beginPosition = 0;
    std::optional<std::string> m_mediaDisplayOutlet;
    bool m_isMovie = false;
    double m_secondsInPlayback = 0;
    int32_t m_adsViewed = 0;
    std::string m_startType;
};
