// The resume-point store: one record per on-demand video, kept in the user-defaults suite named by
// the configuration ("cvrnvideoondemanddata"), and the continue-watching list built from them.
//
// Entries: key = the video id; value = the keyed archive of a CRVNVideoOnDemandResumeData (data), or,
// in the form older versions wrote and the store still reads, a dictionary with
// "videoOnDemandVideoResumeTimeKey" (seconds) and "videoOnDemandVideoIsAdCurrentlyPlayingKey" (a
// boolean). Entries never expire; only removeVideoResumeforVideoId removes one. An entry that holds
// neither form (damaged data, another kind of value) reads as if the video had none, with a line in
// the log, and never enters the continue-watching list.
//
// The continue-watching list takes the unfinished records of on-demand videos (keys beginning with
// "QZVT", case-sensitive) whose catalogue item the content look-up finds, newest save first.
//
// Every operation runs on the main thread.
#pragma once

#include "content/CRVNVideoOnDemandResumeData.h"
#include "content/QMForward.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fnd {
class UserDefaults;
}

// Posted on the default center (no object, no user info) when the continue-watching list of the
// menu should be drawn again: by the resume store, the content-server client and the
// resume-watching screen.
inline constexpr std::string_view kReloadMenuNotification = "reloadMenu";

// Keys of the older dictionary form of an entry.
inline constexpr std::string_view kVideoOnDemandVideoResumeTimeKey = "videoOnDemandVideoResumeTimeKey";
inline constexpr std::string_view kVideoOnDemandVideoIsAdCurrentlyPlayingKey = "videoOnDemandVideoIsAdCurrentlyPlayingKey";

class CRVNVideoOnDemandResumeDataManager {
public:
    using ResumeData = std::shared_ptr<CRVNVideoOnDemandResumeData>;
    // The catalogue item of a video id, or null when the catalogue has none.
    using ContentLookup = std::function<std::shared_ptr<QMContent>(const std::string& videoId)>;

    // Created on first use over the configuration's suite (tests may retire it, see
    // CRVNVideoOnDemandResumeDataManagerTesting.h).
    static CRVNVideoOnDemandResumeDataManager& sharedManager();

    explicit CRVNVideoOnDemandResumeDataManager(std::shared_ptr<fnd::UserDefaults> userDefaults);
    CRVNVideoOnDemandResumeDataManager(const CRVNVideoOnDemandResumeDataManager&) = delete;
    CRVNVideoOnDemandResumeDataManager& operator=(const CRVNVideoOnDemandResumeDataManager&) = delete;

    const std::shared_ptr<fnd::UserDefaults>& userDefaults() const { return m_userDefaults; }

    // How the continue-watching list finds the catalogue item of a record. Until one is set no
    // item is found, so the list stays empty.
    void setContentLookup(ContentLookup lookup) { m_contentLookup = std::move(lookup); }

    // The video's record, never null: the stored one, one made from an entry of the older form, or
    // a fresh one (resume and total time 0, time stamp now, not finished, no ad flag).
    ResumeData resumeDataForVideoOnDemandResumeDataWithVideoId(const std::string& videoId) const;

    // Saves a record that has a video id, a total time (0 counts) and either a resume time above 0 or
    // the finished flag; anything else is dropped without notice. The record's time stamp becomes
    // now. With the environment's resumeWatchingMenu flag set, a save that makes the
    // continue-watching list empty, or that adds the first entry when the list then holds exactly
    // one record, rebuilds the list and posts kReloadMenuNotification.
    void updateVideoOnDemandResumeData(const ResumeData& resumeData);
    // Marks the record watched to the end (resume time 0, no ad playing) and saves it.
    void finishedWatchingResumeData(const ResumeData& resumeData);
    // Removes the video's entry and writes the suite. The list keeps its records until the next
    // rebuild.
    void removeVideoResumeforVideoId(const std::string& videoId);

    // {"season": n, "episode": m} of the show's last finished episode: the highest-numbered season
    // that has one, and in it the highest-numbered finished episode. Nothing when none is finished.
    std::optional<nlohmann::json> resumeInfoForShow(const QMShow* show) const;

    // Rebuilds the continue-watching list.
    void updateResumeWatchingVideosArray();
    // The list as last built (empty before the first build).
    const std::vector<ResumeData>& resumeWatchingVideosArray() const { return m_sortedVideosResumeData; }
    // The records that belong on the list, unsorted, each with its catalogue item.
    std::vector<ResumeData> videosResumeDataFromNSUserDefaults() const;

    // Whether the string names an on-demand video: it begins with "QZVT".
    static bool stringIsVideoId(std::string_view string);

    // Sets the record's time stamp and stores it under its video id, without writing the suite to
    // disk. Nothing happens without a date, a record or a video id.
    void setTimeUpdated(const std::optional<fnd::Date>& date, const ResumeData& resumeData);
    // Writes the suite to disk.
    void synchronizeUserDefaults();
    // The stored value of the video id as it is, or nothing.
    std::optional<nlohmann::json> assetInfoForVideoId(const std::string& videoId) const;

private:
    enum class Form { Absent, Archive, Legacy, Unreadable };
    struct StoredEntry {
        Form form = Form::Absent;
        ResumeData record; // set for Archive and Legacy
    };
    StoredEntry storedEntry(const std::string& videoId) const;
    void store(const CRVNVideoOnDemandResumeData& resumeData);
    std::shared_ptr<QMContent> contentForVideoId(const std::string& videoId) const;

    std::shared_ptr<fnd::UserDefaults> m_userDefaults;
    ContentLookup m_contentLookup;
    std::vector<ResumeData> m_sortedVideosResumeData;
};
