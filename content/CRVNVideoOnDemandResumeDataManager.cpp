/*
 * Keeps the resume points of on-demand videos in a user defaults suite, one entry per video id,
 * and derives the continue-watching list from them. Reads go through storedEntry, which
 * understands both the archived form and an older dictionary form; writes go through store, which
 * produces archives only. updateVideoOnDemandResumeData saves a point and, when the resume menu is
 * enabled, rebuilds the sorted list and announces a menu reload if the menu may have to appear or
 * vanish. The list joins each unfinished record with its catalogue item through the content
 * look-up, so that must be set before the list is built.
 */
#include "content/CRVNVideoOnDemandResumeDataManager.h"
#include "content/CRVNVideoOnDemandResumeDataManagerTesting.h"

#include "config/CRVNConfiguration.h"
#include "config/CRVNEnvironment.h"
#include "content/QMContent.h"
#include "content/QMDataMediator.h"
#include "content/QMParser.h"
#include "content/QMSeason.h"
#include "content/QMShow.h"
#include "content/QMVideo.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Entries whose key starts with this prefix are candidates for the continue-watching list; other
// keys in the suite are passed over.
constexpr std::string_view kVideoIdPrefix = "QZVT";

bool resumeWatchingMenuEnabled()
{
    return CRVNEnvironment::sharedEnvironment().featureManagement().resumeWatchingMenu();
}

} // namespace

namespace {

// The shared store, made on first use. A test reset retires it and the next use makes a fresh one.
struct SharedResumeStoreSlot {
    std::unique_ptr<CRVNVideoOnDemandResumeDataManager> manager;
    // Retired stores stay alive: objects of earlier tests may still point at them.
    std::vector<std::unique_ptr<CRVNVideoOnDemandResumeDataManager>> retired;
};

SharedResumeStoreSlot& sharedResumeStoreSlot()
{
    static auto* slot = new SharedResumeStoreSlot; // lives for the process, never destroyed
    return *slot;
}

} // namespace

CRVNVideoOnDemandResumeDataManager& CRVNVideoOnDemandResumeDataManager::sharedManager()
{
    auto& slot = sharedResumeStoreSlot();
    if (!slot.manager) {
        slot.manager = std::make_unique<CRVNVideoOnDemandResumeDataManager>(
            fnd::UserDefaults::suiteNamed(CRVNConfiguration::sharedConfiguration().corvaneVideoOnDemandData()));
        // The continue-watching list lists the catalogue's items, which the content store finds.
        slot.manager->setContentLookup([](const std::string& videoId) {
            // The mediator is reached when a look-up runs, not while the store is being made.
            return QMDataMediator::sharedMediator().searchContentWithId(videoId);
        });
    }
    return *slot.manager;
}

void resetSharedResumeDataManagerForTesting()
{
    auto& slot = sharedResumeStoreSlot();
    // Moving the pointer out leaves the slot empty, which makes sharedManager build a new store on
    // its next call. The retired object keeps its address, so references handed out earlier remain
    // valid.
    if (slot.manager)
        slot.retired.push_back(std::move(slot.manager));
}

CRVNVideoOnDemandResumeDataManager::CRVNVideoOnDemandResumeDataManager(std::shared_ptr<fnd::UserDefaults> userDefaults)
    : m_userDefaults(std::move(userDefaults))
{
}

// Reads one entry in whichever form it was stored and says which form that was. Reading does not
// rewrite the entry: a dictionary stays one until the record is next stored.
CRVNVideoOnDemandResumeDataManager::StoredEntry CRVNVideoOnDemandResumeDataManager::storedEntry(const std::string& videoId) const
{
    auto value = m_userDefaults->objectForKey(videoId);
    if (!value)
        return {};
    // Data that does not unarchive skips the dictionary branch and falls through to the log
    // message.
    if (auto data = fnd::PropertyList::dataValue(*value)) {
        if (auto record = fnd::KeyedUnarchiver::unarchivedObjectOfClass<CRVNVideoOnDemandResumeData>(*data))
            return { Form::Archive, std::move(record) };
    } else if (value->is_object() && !fnd::PropertyList::isDate(*value)) {
        const auto& time = QMParser::valueForKey(*value, kVideoOnDemandVideoResumeTimeKey);
        // The flag is the stored boolean: an entry that says false had no ad playing.
        bool isAdPlaying = QMParser::booleanConsistencyCheck(QMParser::valueForKey(*value, kVideoOnDemandVideoIsAdCurrentlyPlayingKey));
        // A time that is not a number counts as 0. The dictionary form yields no total time, so 0
        // stands in, and the constructor leaves the record unfinished.
        return { Form::Legacy,
            std::make_shared<CRVNVideoOnDemandResumeData>(videoId, time.is_number() ? time.get<double>() : 0.0, 0.0, isAdPlaying) };
    }
    fnd::logMessage("Resume point of " + videoId + " is not readable; it counts as none");
    return { Form::Unreadable, nullptr };
}

CRVNVideoOnDemandResumeDataManager::ResumeData CRVNVideoOnDemandResumeDataManager::resumeDataForVideoOnDemandResumeDataWithVideoId(
    const std::string& videoId) const
{
    // Without a readable entry the caller gets a fresh record at 0 seconds, which is not stored
    // until it is passed to an update.
    if (auto entry = storedEntry(videoId); entry.record)
        return entry.record;
    return std::make_shared<CRVNVideoOnDemandResumeData>(videoId, 0.0, 0.0);
}

void CRVNVideoOnDemandResumeDataManager::store(const CRVNVideoOnDemandResumeData& resumeData)
{
    // The id is dereferenced unchecked; both callers make sure that it has a value.
    m_userDefaults->setData(fnd::KeyedArchiver::archivedDataWithRootObject(resumeData), *resumeData.videoId());
}

// Saves a resume point and keeps the menu in step with it. The caller's record is changed too: its
// time stamp becomes the time of this save.
void CRVNVideoOnDemandResumeDataManager::updateVideoOnDemandResumeData(const ResumeData& resumeData)
{
    // Only the presence of a total time is tested, so a total of 0.0 passes.
    if (!resumeData || !resumeData->videoId() || !resumeData->totalTime())
        return;
    // A point at 0 seconds holds nothing to resume and is not saved, unless the video is finished:
    // 0 with the finished flag is stored, 0 without it is dropped.
    if (!(resumeData->resumeTime().value_or(0) > 0 || resumeData->finishedWatching()))
        return;

    resumeData->setTimestamp(fnd::Date::now());
    // This has to be read before store(), after which an entry exists in any case.
    const bool hadEntry = m_userDefaults->objectForKey(*resumeData->videoId()).has_value();
    store(*resumeData);
    m_userDefaults->synchronize();

    if (!resumeWatchingMenuEnabled())
        return;
    auto list = videosResumeDataFromNSUserDefaults();
    // The menu matters at its edges. A first save that gives a list of one makes it appear, and an
    // empty list, as after finishing the last open video, makes it go. Saving that single video
    // again finds hadEntry true and causes no reload.
    if ((!hadEntry && list.size() == 1) || list.empty()) {
        // The list is rebuilt before the notification, so that observers who read it get the new
        // state.
        updateResumeWatchingVideosArray();
        fnd::NotificationCenter::defaultCenter().postNotificationName(kReloadMenuNotification);
    }
}

void CRVNVideoOnDemandResumeDataManager::finishedWatchingResumeData(const ResumeData& resumeData)
{
    if (!resumeData)
        return;
    resumeData->setResumeTime(0.0);
    resumeData->setIsAdPlaying(false);
    // The flag must be set before the update, which would otherwise reject a record at 0 seconds.
    // A record without a total time is changed here but not stored.
    resumeData->setFinishedWatching(true);
    updateVideoOnDemandResumeData(resumeData);
}

void CRVNVideoOnDemandResumeDataManager::removeVideoResumeforVideoId(const std::string& videoId)
{
    m_userDefaults->removeObjectForKey(videoId);
    m_userDefaults->synchronize();
}

// Finds the furthest episode watched to the end by walking seasons and episodes from the highest
// number down and stopping at the first finished one. With season 1 episode 8 and season 2
// episodes 1 and 3 finished, the answer is season 2, episode 3.
std::optional<nlohmann::json> CRVNVideoOnDemandResumeDataManager::resumeInfoForShow(const QMShow* show) const
{
    if (!show)
        return std::nullopt;
    // This is a local copy, so erasing and sorting leave the show's own order alone. Null entries
    // go first because the comparison dereferences its arguments.
    auto seasons = show->seasons();
    std::erase(seasons, nullptr);
    std::stable_sort(seasons.begin(), seasons.end(), [](const auto& a, const auto& b) { return a->num() > b->num(); });
    for (const auto& season : seasons) {
        auto episodes = season->episodes();
        std::erase(episodes, nullptr);
        std::stable_sort(episodes.begin(), episodes.end(), [](const auto& a, const auto& b) { return a->num() > b->num(); });
        for (const auto& episode : episodes) {
            auto entry = storedEntry(episode->partner_api_id());
            // The form is tested first: an archive entry has a record, while the other forms may
            // have none.
            if (entry.form == Form::Archive && entry.record->finishedWatching())
                return nlohmann::json { { "season", season->num() }, { "episode", episode->num() } };
        }
    }
    return std::nullopt;
}

std::shared_ptr<QMContent> CRVNVideoOnDemandResumeDataManager::contentForVideoId(const std::string& videoId) const
{
    return m_contentLookup ? m_contentLookup(videoId) : nullptr;
}

// Collects the unfinished videos in the order of the stored keys; updateResumeWatchingVideosArray
// does the sorting.
std::vector<CRVNVideoOnDemandResumeDataManager::ResumeData> CRVNVideoOnDemandResumeDataManager::videosResumeDataFromNSUserDefaults() const
{
    std::vector<ResumeData> list;
    auto entries = m_userDefaults->dictionaryRepresentation();
    for (const auto& item : entries.items()) {
        if (!stringIsVideoId(item.key()))
            continue;
        auto record = storedEntry(item.key()).record;
        if (!record || record->finishedWatching())
            continue;
        // A video that the look-up does not find is left out of the list, but its stored entry
        // stays and can be listed once the catalogue has it.
        if (auto content = contentForVideoId(record->videoId().value_or(std::string()))) {
            record->setContent(std::move(content));
            list.push_back(std::move(record));
        }
    }
    return list;
}

void CRVNVideoOnDemandResumeDataManager::updateResumeWatchingVideosArray()
{
    auto list = videosResumeDataFromNSUserDefaults();
    for (const auto& record : list) {
        // Records archived without a time are stamped and written back, so that later rebuilds
        // find the same time and keep their place.
        if (!record->timestamp())
            setTimeUpdated(fnd::Date::now(), record);
    }
    std::stable_sort(list.begin(), list.end(), [](const ResumeData& a, const ResumeData& b) {
        // The latest save comes first. The fallback date is still needed, since a record without
        // an id cannot be stamped above.
        return a->timestamp().value_or(fnd::Date()) > b->timestamp().value_or(fnd::Date());
    });
    m_sortedVideosResumeData = std::move(list);
}

bool CRVNVideoOnDemandResumeDataManager::stringIsVideoId(std::string_view string)
{
    return string.starts_with(kVideoIdPrefix);
}

void CRVNVideoOnDemandResumeDataManager::setTimeUpdated(const std::optional<fnd::Date>& date, const ResumeData& resumeData)
{
    // The id is required because store() uses it as the key.
    if (!date || !resumeData || !resumeData->videoId())
        return;
    resumeData->setTimestamp(*date);
    store(*resumeData);
}

void CRVNVideoOnDemandResumeDataManager::synchronizeUserDefaults()
{
    m_userDefaults->synchronize();
}

// Gives the stored value as it is, without decoding: archive data or a dictionary, depending on
// the form of the entry, and nothing when there is no entry.
std::optional<nlohmann::json> CRVNVideoOnDemandResumeDataManager::assetInfoForVideoId(const std::string& videoId) const
{
    return m_userDefaults->objectForKey(videoId);
}
