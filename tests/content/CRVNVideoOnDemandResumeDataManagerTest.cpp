/*
 * Exercises a store that keeps the watching position of on-demand videos in a user defaults suite
 * and builds a continue-watching list from it. Most tests save records through the store, then
 * read them back by id, inspect the suite or compare the list. The stored entries and the list are
 * separate state: an entry can change while the list keeps its earlier content until it is
 * rebuilt. A manual run loop supplies the clock, so save times can be compared exactly and their
 * order is set by advancing it. A video reaches the list only if the content lookup finds it, so
 * tests fill the catalogue before they save or rebuild.
 */
#include "app/RunnerOptions.h"
#include "config/CRVNEnvironment.h"
#include "content/CRVNVideoOnDemandResumeDataManager.h"
#include "content/CRVNVideoOnDemandResumeDataManagerTesting.h"
#include "content/QMDataMediator.h"
#include "content/QMEpisode.h"
#include "content/QMSeason.h"
#include "content/QMShow.h"
#include "content/QMVideo.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ManualRunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using ResumeData = CRVNVideoOnDemandResumeDataManager::ResumeData;

// Leaves the ad and finished flags at the constructor's defaults. A test that needs a finished
// record passes the result to finishedWatchingResumeData.
std::shared_ptr<CRVNVideoOnDemandResumeData> record(std::string videoId, double resumeTime, double totalTime)
{
    return std::make_shared<CRVNVideoOnDemandResumeData>(std::move(videoId), resumeTime, totalTime);
}

// A store over its own suite, with a catalogue of episodes to find the content of resume points in.
class ResumeStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lambda reads the catalogue when it is called, so episodes added later in a test are
        // found too. An unknown id gives nullptr, which keeps that video out of the list.
        store.setContentLookup([this](const std::string& videoId) -> std::shared_ptr<QMContent> {
            auto found = catalogue.find(videoId);
            return found == catalogue.end() ? nullptr : found->second;
        });
    }

    // Returns the very object the lookup will hand out, so a test can check by pointer that a
    // listed record carries it. Adding an id twice replaces the earlier episode.
    std::shared_ptr<QMEpisode> addToCatalogue(const std::string& videoId)
    {
        auto episode = std::make_shared<QMEpisode>();
        episode->setName("Episode " + videoId);
        catalogue[videoId] = episode;
        return episode;
    }

    // Reads the list as it stands and does not rebuild it, which lets tests show that a list is
    // still the old one. A record without an id would appear as "(none)" and fail the comparison.
    std::vector<std::string> listedIds() const
    {
        std::vector<std::string> ids;
        for (const auto& listed : store.resumeWatchingVideosArray())
            ids.push_back(listed->videoId().value_or("(none)"));
        return ids;
    }

    // The store's suite as a new installation has it: what earlier tests saved is gone.
    static std::shared_ptr<fnd::UserDefaults> emptySuite()
    {
        auto suite = fnd::UserDefaults::suiteNamed("cvrnvideoondemanddata");
        // The loop walks over this copy, so removing keys from the suite cannot disturb the
        // iteration.
        const auto saved = suite->dictionaryRepresentation();
        for (const auto& [key, value] : saved.items())
            suite->removeObjectForKey(key);
        return suite;
    }

    // Members are built in the order they are declared. The loop must exist before anything asks
    // for the time, and the suite must be emptied before the store is constructed over it.
    fnd::testing::ManualRunLoop loop;
    std::shared_ptr<fnd::UserDefaults> suite = emptySuite();
    CRVNVideoOnDemandResumeDataManager store { suite };
    std::map<std::string, std::shared_ptr<QMContent>> catalogue;
};

// Counts reload notifications from its construction on, so a test creates it after any setup saves
// whose post should not count. Each notification is also checked to carry no object and an empty
// user info.
class ReloadMenuCounter {
public:
    int count = 0;

private:
    // Declared after count, so the counter is initialised before the observer that increments it
    // is registered. The callback holds the address of this object.
    fnd::NotificationToken m_token = fnd::NotificationCenter::defaultCenter().addObserverForName(
        kReloadMenuNotification, [this](const fnd::Notification& notification) {
            EXPECT_EQ(notification.object, nullptr);
            EXPECT_EQ(notification.userInfo, nlohmann::json::object());
            ++count;
        });
};

// A record is stored when it has an id, a total time, and either a resume time above zero or the
// finished flag. The total time only has to be present: 30 of 0 is saved, while 30 with no total
// time is not, and neither is a finished record without one.
TEST_F(ResumeStoreTest, SavesOnlyRecordsWithAnIdATotalTimeAndProgressOrTheFinishedFlag)
{
    struct Case {
        const char* name;
        std::optional<std::string> videoId;
        std::optional<double> resumeTime;
        std::optional<double> totalTime;
        bool finished;
        bool saved;
    };
    // Every saved case has its own id. A repeated id would overwrite an entry, and the size
    // comparison below would then see no growth.
    const Case cases[] = {
        { "in progress", "QZVT1", 30, 600, false, true },
        { "total time 0 counts", "QZVT2", 30, 0, false, true },
        { "finished at time 0", "QZVT3", 0, 600, true, true },
        { "time 0, not finished", "QZVT4", 0, 600, false, false },
        { "negative time", "QZVT5", -3, 600, false, false },
        { "no resume time", "QZVT6", std::nullopt, 600, false, false },
        { "no total time", "QZVT7", 30, std::nullopt, false, false },
        { "no total time, finished", "QZVT8", 0, std::nullopt, true, false },
        { "no video id", std::nullopt, 30, 600, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto resume = std::make_shared<CRVNVideoOnDemandResumeData>();
        resume->setVideoId(c.videoId);
        resume->setResumeTime(c.resumeTime);
        resume->setTotalTime(c.totalTime);
        resume->setFinishedWatching(c.finished);
        // Measured anew for each case, because entries saved by earlier cases stay in the suite.
        const auto before = suite->dictionaryRepresentation().size();
        store.updateVideoOnDemandResumeData(resume);
        EXPECT_EQ(suite->dictionaryRepresentation().size(), before + (c.saved ? 1 : 0));
    }
    store.updateVideoOnDemandResumeData(nullptr); // dropped like any other unfit record
}

TEST_F(ResumeStoreTest, ASavedRecordReadsBackAfterARestartWithItsSaveTime)
{
    // Moves the time away from the loop's starting point, so the save time is distinct from it
    // when it is compared below.
    loop.clock().advance(std::chrono::seconds(90));
    auto resume = std::make_shared<CRVNVideoOnDemandResumeData>("QZVT10", 125.5, 1800.25, true);
    resume->setTimestamp(fnd::Date::dateWithTimeIntervalSince1970(5)); // replaced by the save
    store.updateVideoOnDemandResumeData(resume);

    // Simulates the restart. The fixture's suite and store still refer to the state from before
    // it, so the rest of the test goes through the reopened store.
    fnd::UserDefaults::resetForTesting();
    CRVNVideoOnDemandResumeDataManager reopened(fnd::UserDefaults::suiteNamed("cvrnvideoondemanddata"));
    auto back = reopened.resumeDataForVideoOnDemandResumeDataWithVideoId("QZVT10");
    EXPECT_EQ(back->videoId(), "QZVT10");
    EXPECT_EQ(back->resumeTime(), 125.5);
    EXPECT_EQ(back->totalTime(), 1800.25);
    EXPECT_EQ(back->isAdPlaying(), true);
    EXPECT_FALSE(back->finishedWatching());
    // Exact equality holds because the clock has not moved since the save. It also proves that the
    // 5 seconds set above were replaced.
    EXPECT_EQ(back->timestamp(), fnd::Date::now());
    EXPECT_EQ(back->content(), nullptr);

    // The stored form: a keyed archive of the record.
    auto data = reopened.userDefaults()->dataForKey("QZVT10");
    // Stops the test here if there is no data, since the next line dereferences it. The names
    // checked below are part of the stored format: changing the class name or a key in the archive
    // makes this test fail.
    ASSERT_TRUE(data);
    auto archive = nlohmann::json::parse(std::string(data->begin(), data->end()));
    EXPECT_EQ(archive["$root"]["$class"], "CRVNVideoOnDemandResumeData");
    EXPECT_EQ(archive["$root"]["$values"]["finishedWatching"], false);
    EXPECT_TRUE(archive["$root"]["$values"].contains("timeUpdated"));
}

// A missing entry never yields null: the caller gets a record with the asked id, zero times and
// the current time. Its ad flag is unset, unlike that of a legacy entry without the flag, which
// reads as false.
TEST_F(ResumeStoreTest, AVideoWithoutAnEntryReadsAsAFreshRecord)
{
    auto fresh = store.resumeDataForVideoOnDemandResumeDataWithVideoId("QZVT404");
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->videoId(), "QZVT404");
    EXPECT_EQ(fresh->resumeTime(), 0.0);
    EXPECT_EQ(fresh->totalTime(), 0.0);
    EXPECT_EQ(fresh->isAdPlaying(), std::nullopt);
    EXPECT_FALSE(fresh->finishedWatching());
    EXPECT_EQ(fresh->timestamp(), fnd::Date::now());
    EXPECT_TRUE(suite->dictionaryRepresentation().empty()) << "reading writes nothing";
}

// Legacy entries are plain dictionaries stored under the video id, not archives. A numeric ad flag
// of 1 reads as true, but a time given as the text "12" is not converted and reads as 0. The total
// time is 0 in each case, as the entries hold none.
TEST_F(ResumeStoreTest, LegacyEntriesReadTheirTimeAndTheStoredAdFlag)
{
    struct Case {
        const char* name;
        nlohmann::json entry;
        double resumeTime;
        bool isAdPlaying;
    };
    const Case cases[] = {
        { "ad flag false", { { "videoOnDemandVideoResumeTimeKey", 120 }, { "videoOnDemandVideoIsAdCurrentlyPlayingKey", false } }, 120, false },
        { "ad flag true", { { "videoOnDemandVideoResumeTimeKey", 42.5 }, { "videoOnDemandVideoIsAdCurrentlyPlayingKey", true } }, 42.5, true },
        { "ad flag as a number", { { "videoOnDemandVideoResumeTimeKey", 7 }, { "videoOnDemandVideoIsAdCurrentlyPlayingKey", 1 } }, 7, true },
        { "no ad flag", { { "videoOnDemandVideoResumeTimeKey", 9 } }, 9, false },
        { "no time", { { "videoOnDemandVideoIsAdCurrentlyPlayingKey", false } }, 0, false },
        { "time as text", { { "videoOnDemandVideoResumeTimeKey", "12" } }, 0, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the entry of the same id, so nothing of the previous case remains.
        suite->setObject(c.entry, "QZVT77");
        auto legacy = store.resumeDataForVideoOnDemandResumeDataWithVideoId("QZVT77");
        EXPECT_EQ(legacy->videoId(), "QZVT77");
        EXPECT_EQ(legacy->resumeTime(), c.resumeTime);
        EXPECT_EQ(legacy->totalTime(), 0.0);
        EXPECT_EQ(legacy->isAdPlaying(), c.isAdPlaying);
        EXPECT_FALSE(legacy->finishedWatching());
    }
}

TEST_F(ResumeStoreTest, AnUnreadableEntryCountsAsNoneAndIsLeftOutOfTheList)
{
    // Both ids are in the catalogue, so an empty list below can only come from the unreadable
    // entries and not from a failed lookup.
    addToCatalogue("QZVT1");
    addToCatalogue("QZVT2");
    std::vector<std::string> log;
    // The sink writes into a local vector, so it has to be replaced before that vector goes out of
    // scope, as happens after the list check.
    fnd::setLogSink([&](std::string_view line) { log.emplace_back(line); });
    // Two kinds of damage: bytes that are no archive, and a value that is neither data nor a
    // dictionary.
    suite->setData({ 'n', 'o', 't', ' ', 'a', 'n', ' ', 'a', 'r', 'c', 'h', 'i', 'v', 'e' }, "QZVT1");
    suite->setObject("a string", "QZVT2");

    for (const char* id : { "QZVT1", "QZVT2" }) {
        SCOPED_TRACE(id);
        auto read = store.resumeDataForVideoOnDemandResumeDataWithVideoId(id);
        EXPECT_EQ(read->resumeTime(), 0.0);
        EXPECT_EQ(read->totalTime(), 0.0);
    }
    store.updateResumeWatchingVideosArray();
    EXPECT_TRUE(store.resumeWatchingVideosArray().empty());
    fnd::setLogSink({});
    EXPECT_FALSE(log.empty());
}

// Saving into an empty list rebuilds it and posts once. While the list already holds a video,
// further saves go to the suite without a rebuild or a post, so QZVT2 is stored and in the
// catalogue yet not listed.
TEST_F(ResumeStoreTest, TheFirstSaveOfAListedVideoPostsReloadMenuOnce)
{
    ReloadMenuCounter reloads;
    auto first = addToCatalogue("QZVT1");
    addToCatalogue("QZVT2");

    store.updateVideoOnDemandResumeData(record("QZVT1", 30, 600));
    EXPECT_EQ(reloads.count, 1);
    EXPECT_EQ(listedIds(), std::vector<std::string> { "QZVT1" });
    // Checks pointer identity: the listed record carries the object the lookup returned.
    EXPECT_EQ(store.resumeWatchingVideosArray()[0]->content(), first);

    store.updateVideoOnDemandResumeData(record("QZVT1", 40, 600)); // the same video again
    store.updateVideoOnDemandResumeData(record("QZVT2", 10, 600)); // a second video
    EXPECT_EQ(reloads.count, 1);
    EXPECT_EQ(listedIds(), std::vector<std::string> { "QZVT1" }) << "the list waits for the next rebuild";
}

TEST_F(ResumeStoreTest, FinishingTheOnlyListedVideoEmptiesTheListAndPostsReloadMenu)
{
    addToCatalogue("QZVT1");
    store.updateVideoOnDemandResumeData(record("QZVT1", 30, 600));
    // Created after the first save, whose own post would otherwise be counted.
    ReloadMenuCounter reloads;

    auto resume = store.resumeDataForVideoOnDemandResumeDataWithVideoId("QZVT1");
    // Set to true so that the false read back below shows that finishing clears the flag.
    resume->setIsAdPlaying(true);
    store.finishedWatchingResumeData(resume);

    // Finishing resets the time to 0 and keeps the total of 600. The record is still stored
    // despite time 0 because the finished flag is set. With its only video gone, the list becomes
    // empty and one notification goes out.
    EXPECT_EQ(reloads.count, 1);
    EXPECT_TRUE(store.resumeWatchingVideosArray().empty());
    auto finished = store.resumeDataForVideoOnDemandResumeDataWithVideoId("QZVT1");
    EXPECT_TRUE(finished->finishedWatching());
    EXPECT_EQ(finished->resumeTime(), 0.0);
    EXPECT_EQ(finished->isAdPlaying(), false);
    EXPECT_EQ(finished->totalTime(), 600.0);
}

// The shared environment is read from a file without the continue-watching menu's flag for the test,
// and from the default file again after it.
class ResumeStoreWithoutTheMenuFlagTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        quillmere::RunnerOptions options;
        options.environmentFile = std::filesystem::path(QM_TEST_DATA_DIR) / "config" / "environment-empty.plist";
        // The options come first and the reset second, so that the environment made after the
        // reset is read from the chosen file. TearDown keeps the same order to bring back the
        // default file for later tests.
        quillmere::setCurrentRunnerOptions(options);
        CRVNEnvironment::resetSharedEnvironmentForTesting();
    }
    void TearDown() override
    {
        quillmere::setCurrentRunnerOptions({});
        CRVNEnvironment::resetSharedEnvironmentForTesting();
    }
};

TEST_F(ResumeStoreWithoutTheMenuFlagTest, SavesWithoutRebuildingOrPosting)
{
    fnd::testing::ManualRunLoop loop;
    CRVNVideoOnDemandResumeDataManager store(fnd::UserDefaults::suiteNamed("cvrnvideoondemanddata"));
    // Finds content for any id, so the list stays empty because of the absent menu flag and not
    // because of the lookup.
    store.setContentLookup([](const std::string&) { return std::make_shared<QMEpisode>(); });
    ReloadMenuCounter reloads;

    store.updateVideoOnDemandResumeData(record("QZVT1", 30, 600));
    EXPECT_EQ(reloads.count, 0);
    EXPECT_TRUE(store.resumeWatchingVideosArray().empty());
    // The flag governs only the list and its notification; the position itself is stored and read
    // as usual.
    EXPECT_EQ(store.resumeDataForVideoOnDemandResumeDataWithVideoId("QZVT1")->resumeTime(), 30.0);
}

// Six records are eligible by time and total, but only three are listed. The lower-case id and the
// one with the prefix inside it are no on-demand ids, one id is not in the catalogue, and one
// video is finished.
TEST_F(ResumeStoreTest, TheListHoldsUnfinishedOnDemandVideosOfTheCatalogueNewestFirst)
{
    for (const char* id : { "QZVT-old", "QZVT-new", "QZVT-finished", "qzvt-lower", "XQZVT-inside", "QZVT-untimed" })
        addToCatalogue(id);
    store.updateVideoOnDemandResumeData(record("QZVT-old", 10, 600));
    loop.clock().advance(std::chrono::seconds(60));
    store.updateVideoOnDemandResumeData(record("QZVT-new", 10, 600));
    store.updateVideoOnDemandResumeData(record("qzvt-lower", 10, 600));
    store.updateVideoOnDemandResumeData(record("XQZVT-inside", 10, 600));
    store.updateVideoOnDemandResumeData(record("QZVT-uncatalogued", 10, 600));
    auto finished = record("QZVT-finished", 10, 600);
    store.finishedWatchingResumeData(finished);
    // A stored record without a save time counts as saved now and is written back so.
    auto untimed = record("QZVT-untimed", 10, 600);
    untimed->setTimestamp(std::nullopt);
    // Written straight to the suite, because a save through the store would stamp the record with
    // the current time.
    suite->setData(fnd::KeyedArchiver::archivedDataWithRootObject(*untimed), "QZVT-untimed");
    loop.clock().advance(std::chrono::seconds(60));

    // The first save left only QZVT-old in the list, so an explicit rebuild is needed. Counting
    // from the first save, QZVT-old has second 0, QZVT-new second 60, and the untimed record takes
    // the rebuild's second 120, which puts it first.
    store.updateResumeWatchingVideosArray();
    EXPECT_EQ(listedIds(), (std::vector<std::string> { "QZVT-untimed", "QZVT-new", "QZVT-old" }));
    EXPECT_EQ(store.resumeDataForVideoOnDemandResumeDataWithVideoId("QZVT-untimed")->timestamp(), fnd::Date::now());
}

// Removal touches only the stored entry. The list still names the video and nothing is posted
// until a rebuild drops it.
TEST_F(ResumeStoreTest, RemovingAnEntryLeavesTheListAsItWasUntilTheNextRebuild)
{
    addToCatalogue("QZVT1");
    store.updateVideoOnDemandResumeData(record("QZVT1", 30, 600));
    ReloadMenuCounter reloads;

    store.removeVideoResumeforVideoId("QZVT1");
    EXPECT_FALSE(store.assetInfoForVideoId("QZVT1"));
    EXPECT_EQ(listedIds(), std::vector<std::string> { "QZVT1" });
    EXPECT_EQ(reloads.count, 0);
    store.updateResumeWatchingVideosArray();
    EXPECT_TRUE(listedIds().empty());
}

// The result is the finished episode with the highest number in the highest season that has one.
// Season 3 has only an unfinished and a legacy entry, so it is passed over. Season 2 has 4 and 6
// finished and 5 unfinished, which gives episode 6. Episode 9 of season 1 loses despite its larger
// number, since the season decides first.
TEST_F(ResumeStoreTest, ResumeInfoNamesTheLastFinishedEpisodeOfTheHighestSeason)
{
    auto episode = [](int64_t num, std::string videoId) {
        auto video = std::make_shared<QMVideo>();
        video->setNum(num);
        video->setPartner_api_id(std::move(videoId));
        return video;
    };
    auto season = [](int64_t num, std::vector<std::shared_ptr<QMVideo>> episodes) {
        auto made = std::make_shared<QMSeason>();
        made->setNum(num);
        made->setEpisodes(std::move(episodes));
        return made;
    };
    auto show = std::make_shared<QMShow>();
    // Seasons and episodes in no particular order, as replies may list them.
    show->setSeasons({
        season(2, { episode(4, "QZVT-2-4"), episode(6, "QZVT-2-6"), episode(5, "QZVT-2-5") }),
        season(3, { episode(1, "QZVT-3-1"), episode(2, "QZVT-3-2") }),
        season(1, { episode(9, "QZVT-1-9") }),
    });
    // All seasons are present but no entry is stored, so there is no info rather than a default
    // such as the first episode.
    EXPECT_EQ(store.resumeInfoForShow(show.get()), std::nullopt) << "nothing watched yet";

    store.finishedWatchingResumeData(record("QZVT-1-9", 0, 600));
    store.finishedWatchingResumeData(record("QZVT-2-4", 0, 600));
    store.finishedWatchingResumeData(record("QZVT-2-6", 0, 600));
    store.updateVideoOnDemandResumeData(record("QZVT-2-5", 100, 600)); // unfinished
    store.updateVideoOnDemandResumeData(record("QZVT-3-2", 100, 600)); // unfinished
    suite->setObject({ { "videoOnDemandVideoResumeTimeKey", 0 } }, "QZVT-3-1"); // older form: skipped

    auto info = store.resumeInfoForShow(show.get());
    ASSERT_TRUE(info);
    EXPECT_EQ(*info, (nlohmann::json { { "season", 2 }, { "episode", 6 } }));
    // Checked separately because JSON equality treats 2 and 2.0 as the same number.
    EXPECT_TRUE((*info)["season"].is_number_integer());
    EXPECT_EQ(store.resumeInfoForShow(nullptr), std::nullopt);
}

// The match is case-sensitive and anchored at the start. The prefix alone is enough, while a
// shorter or empty string is refused.
TEST(ResumeStoreIdTest, OnlyIdsThatBeginWithTheUpperCasePrefixAreOnDemandVideos)
{
    struct Case {
        std::string_view id;
        bool isVideoId;
    };
    constexpr Case cases[] = {
        { "QZVT12345", true },
        { "QZVT", true },
        { "qzvt12345", false },
        { "QzVT12345", false },
        { "XQZVT12345", false },
        { "QZV", false },
        { "", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(CRVNVideoOnDemandResumeDataManager::stringIsVideoId(c.id), c.isVideoId);
    }
}

// The shared store is made in the test over the suite the user defaults hand out now (a test that
// restarts the user defaults leaves an earlier shared store on a retired suite), and the content
// store's catalogue is empty before and after.
class ResumeStoreSharedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Drops the shared instance so that the next call to sharedManager makes one over the
        // current suite.
        resetSharedResumeDataManagerForTesting();
        QMDataMediator::sharedMediator().setAllContentArray({});
    }
    void TearDown() override { QMDataMediator::sharedMediator().setAllContentArray({}); }
};

TEST_F(ResumeStoreSharedTest, TheSharedStoreUsesTheConfiguredSuite)
{
    fnd::testing::ManualRunLoop loop;
    auto& shared = CRVNVideoOnDemandResumeDataManager::sharedManager();
    EXPECT_EQ(&shared, &CRVNVideoOnDemandResumeDataManager::sharedManager());
    EXPECT_EQ(shared.userDefaults()->suiteName(), "cvrnvideoondemanddata");
    // Also stores the record: the next line finds its data in the suite of that name, which shows
    // that the shared store writes there.
    shared.setTimeUpdated(fnd::Date::now(), record("QZVT1", 5, 10));
    EXPECT_TRUE(fnd::UserDefaults::suiteNamed("cvrnvideoondemanddata")->dataForKey("QZVT1"));

    // The shared store lists what the content store's catalogue holds.
    shared.updateResumeWatchingVideosArray();
    // The entry is stored, but the catalogue is empty, so there is no content to list it with.
    EXPECT_TRUE(shared.resumeWatchingVideosArray().empty());
    auto video = std::make_shared<QMVideo>();
    // The catalogue is matched through the partner id of the episode's video, not through an id on
    // the episode itself.
    video->setPartner_api_id("QZVT1");
    auto episode = std::make_shared<QMEpisode>();
    episode->setVideo(video);
    QMDataMediator::sharedMediator().setAllContentArray({ episode });
    shared.updateResumeWatchingVideosArray();
    ASSERT_EQ(shared.resumeWatchingVideosArray().size(), 1u);
    EXPECT_EQ(shared.resumeWatchingVideosArray()[0]->videoId(), "QZVT1");
}

} // namespace
