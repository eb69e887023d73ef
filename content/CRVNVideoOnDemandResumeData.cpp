/*
 * Saves resume records to keyed archives and restores them. The class is registered under its
 * archive name during static initialization, and encodeWithCoder and initWithCoder share one set
 * of keys, so a key changed in one must be changed in the other. The constructors that take values
 * stamp the record with the current time, while a decoded record has just the time that was
 * stored.
 */
#include "content/CRVNVideoOnDemandResumeData.h"

namespace {

// Registered once for the process, before anything can be decoded.
[[maybe_unused]] const bool registeredForArchiving = [] {
    // The name must equal the one archiveClassName() gives, or stored records would not be matched
    // to this class.
    fnd::KeyedUnarchiver::registerClass<CRVNVideoOnDemandResumeData>(CRVNVideoOnDemandResumeData::kArchiveClassName);
    return true;
}();

} // namespace

CRVNVideoOnDemandResumeData::CRVNVideoOnDemandResumeData(std::string videoId, double resumeTime, double totalTime)
    : m_videoId(std::move(videoId))
    , m_resumeTime(resumeTime)
    , m_totalTime(totalTime)
    , m_timestamp(fnd::Date::now())
{
}

CRVNVideoOnDemandResumeData::CRVNVideoOnDemandResumeData(std::string videoId, double resumeTime, double totalTime, bool isAdPlaying)
    : CRVNVideoOnDemandResumeData(std::move(videoId), resumeTime, totalTime)
{
    // A delegating constructor cannot initialize members itself, so the flag is assigned in the
    // body.
    m_isAdPlaying = isAdPlaying;
}

void CRVNVideoOnDemandResumeData::encodeWithCoder(fnd::KeyedArchiver& coder) const
{
    // Skipping empty fields lets a reader tell "no value" from a real 0 or false.
    if (m_videoId)
        coder.encodeString(*m_videoId, "videoId");
    if (m_resumeTime)
        coder.encodeDouble(*m_resumeTime, "resumeTime");
    if (m_isAdPlaying)
        coder.encodeBool(*m_isAdPlaying, "isAdPlaying");
    // This field is a plain bool with no empty state, so it is written unconditionally.
    coder.encodeBool(m_finishedWatching, "finishedWatching");
    if (m_totalTime)
        coder.encodeDouble(*m_totalTime, "totalTime");
    if (m_timestamp)
        coder.encodeDate(*m_timestamp, "timeUpdated");
}

std::shared_ptr<CRVNVideoOnDemandResumeData> CRVNVideoOnDemandResumeData::initWithCoder(const fnd::KeyedUnarchiver& coder)
{
    auto record = std::make_shared<CRVNVideoOnDemandResumeData>();
    record->m_videoId = coder.decodeStringForKey("videoId");
    record->m_resumeTime = coder.decodeDoubleForKey("resumeTime");
    record->m_isAdPlaying = coder.decodeBoolForKey("isAdPlaying");
    record->m_finishedWatching = coder.decodeBoolForKey("finishedWatching").value_or(false);
    record->m_totalTime = coder.decodeDoubleForKey("totalTime");
    record->m_timestamp = coder.decodeDateForKey("timeUpdated");
    return record;
}
