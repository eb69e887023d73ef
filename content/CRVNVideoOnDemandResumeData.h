// One resume point of an on-demand video: where the viewer stopped, how long the video is, whether an
// ad was playing and whether the video was watched to the end, with the time of the last save. The
// resume store keeps one per video id; the continue-watching list also carries the catalogue item
// the record belongs to.
//
// A record is stored as a keyed archive (class name "CRVNVideoOnDemandResumeData") under the keys
// "videoId" (string), "resumeTime" (real, seconds), "isAdPlaying" (boolean), "finishedWatching"
// (boolean), "totalTime" (real, seconds) and "timeUpdated" (date), in that order. A field without a
// value is not written, and a key that is absent when reading leaves its field without a value
// ("finishedWatching" then reads as false). The catalogue item is never archived.
#pragma once

#include "content/QMForward.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/KeyedArchive.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class CRVNVideoOnDemandResumeData : public fnd::Coding {
public:
    static constexpr std::string_view kArchiveClassName = "CRVNVideoOnDemandResumeData";

    // A record with no field set.
    CRVNVideoOnDemandResumeData() = default;
    // The id, resume and total time set, the time stamp now, no ad flag, not finished.
    CRVNVideoOnDemandResumeData(std::string videoId, double resumeTime, double totalTime);
    // The same with the ad flag set.
    CRVNVideoOnDemandResumeData(std::string videoId, double resumeTime, double totalTime, bool isAdPlaying);

    std::string archiveClassName() const override { return std::string(kArchiveClassName); }
    void encodeWithCoder(fnd::KeyedArchiver& coder) const override;
    // Never null: absent keys, and keys holding another kind of value, leave their fields empty.
    static std::shared_ptr<CRVNVideoOnDemandResumeData> initWithCoder(const fnd::KeyedUnarchiver& coder);

    const std::optional<std::string>& videoId() const { return m_videoId; }
    void setVideoId(std::optional<std::string> value) { m_videoId = std::move(value); }
    // Seconds.
    const std::optional<double>& resumeTime() const { return m_resumeTime; }
    void setResumeTime(std::optional<double> value) { m_resumeTime = value; }
    const std::optional<bool>& isAdPlaying() const { return m_isAdPlaying; }
    void setIsAdPlaying(std::optional<bool> value) { m_isAdPlaying = value; }
    bool finishedWatching() const { return m_finishedWatching; }
    void setFinishedWatching(bool value) { m_finishedWatching = value; }
    // Seconds.
    const std::optional<double>& totalTime() const { return m_totalTime; }
    void setTotalTime(std::optional<double> value) { m_totalTime = value; }
    // The time of the last save.
    const std::optional<fnd::Date>& timestamp() const { return m_timestamp; }
    void setTimestamp(std::optional<fnd::Date> value) { m_timestamp = value; }
    // The catalogue item; set only on the records of the continue-watching list.
    const std::shared_ptr<QMContent>& content() const { return m_content; }
    void setContent(std::shared_ptr<QMContent> value) { m_content = std::move(value); }

private:
    std::optional<std::string> m_videoId;
    std::optional<double> m_resumeTime;
    std::optional<bool> m_isAdPlaying;
    bool m_finishedWatching = false;
    std::optional<double> m_totalTime;
    std::optional<fnd::Date> m_timestamp;
    std::shared_ptr<QMContent> m_content;
};
