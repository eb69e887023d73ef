/*
 * Exercises a content mediator through its public calls: the bandwidth average over recent
 * download samples, look-ups by id in a catalogue, and recent searches kept in the user defaults.
 * Catalogue tests turn a small JSON index into two lists and hand both to the mediator before
 * looking anything up. Samples and catalogue belong to one mediator, whereas stored searches sit
 * in the process-wide defaults, so building a second mediator stands for an app restart. That
 * shared store is why the fixture clears the search key around each test.
 */
#include "config/CRVNEnvironment.h"
#include "content/QMDataMediator.h"
#include "content/QMEpisode.h"
#include "content/QMMovie.h"
#include "content/QMRecentSearch.h"
#include "content/QMShow.h"
#include "content/QMVideo.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <thread>

using nlohmann::json;

namespace {

std::unique_ptr<QMDataMediator> makeMediator()
{
    return std::make_unique<QMDataMediator>(CRVNEnvironment(json::object()), fnd::UserDefaults::standardUserDefaults());
}

json video(const std::string& partnerId)
{
    // The inner braces form a key/value pair and the outer ones hold it, so nlohmann::json builds
    // an object with a single member rather than an array of two strings.
    return { { "partner_api_id", partnerId } };
}

// A show with two episodes and a short-form clip, a show and a movie sharing an id, and a movie.
json searchIndex()
{
    // The order matters: tests address the flattened catalogue by position, so SHOW1 is 0, EP1 1,
    // EP2 2, CLIP1 3, the TWIN show 4, the TWIN movie 5 and MOVIE1 6. Adding or moving an entry
    // shifts those indexes.
    return {
        { "shows", json::array({
                       { { "partner_api_id", "SHOW1" },
                           { "seasons", json::array({ { { "episodes", json::array({ video("EP1"), video("EP2") }) } } }) },
                           { "shortform", { { "videos", json::array({ video("CLIP1") }) } } } },
                       { { "partner_api_id", "TWIN" } },
                   }) },
        { "movies", json::array({ video("TWIN"), video("MOVIE1") }) },
    };
}

std::unique_ptr<QMDataMediator> mediatorWithCatalogue()
{
    auto mediator = makeMediator();
    auto catalogue = QMDataMediator::catalogueFromSearchIndex(searchIndex());
    // Both lists have to be set, since the look-ups differ in what they cover: EP1 is found among
    // all content but not among movies and shows.
    mediator->setAllContentArray(std::move(catalogue.allContent));
    mediator->setMoviesAndShowsArray(std::move(catalogue.moviesAndShows));
    return mediator;
}

// The stores here keep their recent searches in the standard user defaults, which the tests of a
// process share: each test starts and ends without stored searches.
class QMDataMediatorTest : public ::testing::Test {
protected:
    void SetUp() override { forgetRecentSearches(); }
    void TearDown() override { forgetRecentSearches(); }

    static void forgetRecentSearches()
    {
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(QMDataMediator::kSearchResultsKey);
    }
};

} // namespace

TEST_F(QMDataMediatorTest, BandwidthAverageIsTheTruncatedMeanInKilobits)
{
    struct Case {
        const char* name;
        std::vector<double> samples;
        const char* average;
    };
    // Samples are in bits and the result is divided by 1024: two samples of 1000000.9 count as
    // 1000000 each, and 1000000 / 1024 = 976.56 gives "976". A negative sample leaves both the sum
    // and the count; if -8000 were still counted, the fourth case would give 1024 instead of 2048.
    // In the fifth, the sum of 8e9 does not fit in 32 bits, yet the mean 4e9 / 1024 is exactly
    // 3906250.
    const Case cases[] = {
        { "no samples", {}, "0" },
        { "each step truncated", { 1000000.9, 1000000.9 }, "976" },
        { "below one kilobit", { 1023 }, "0" },
        { "unknown lengths left out", { -8000.0, 2048.0 * 1024 }, "2048" },
        { "beyond 32 bits", { 4e9, 4e9 }, "3906250" },
        { "only unknown lengths", { -1.0 }, "0" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh mediator for each case keeps samples from carrying over into the next average.
        auto mediator = makeMediator();
        for (double sample : c.samples)
            mediator->addDownloadSpeedCalculation(sample);
        EXPECT_EQ(mediator->bandwithAverage(), c.average);
    }

    std::vector<std::string> lines;
    fnd::setLogSink([&](std::string_view line) { lines.emplace_back(line); });
    makeMediator()->bandwithAverage();
    // The sink captures a local vector by reference, so it has to be removed before that vector
    // goes out of scope.
    fnd::setLogSink(nullptr);
    EXPECT_EQ(lines, std::vector<std::string> { "[BANDWITH] 0" });
}

TEST_F(QMDataMediatorTest, OnlyTheLastFifteenSamplesAreKept)
{
    auto mediator = makeMediator();
    for (int i = 1; i <= 20; ++i)
        mediator->addDownloadSpeedCalculation(i);
    auto samples = mediator->downloadSpeedsBPS();
    // Twenty samples went in, so 1 to 5 have been dropped and 6 is now the oldest. The assertion
    // stops the test here on a wrong size, before front() and back() could touch an empty list.
    ASSERT_EQ(samples.size(), 15u);
    EXPECT_EQ(samples.front(), 6);
    EXPECT_EQ(samples.back(), 20);

    // A call without a sample adds nothing.
    mediator->addDownloadSpeedCalculation(std::nullopt);
    EXPECT_EQ(mediator->downloadSpeedsBPS(), samples);
}

TEST_F(QMDataMediatorTest, SamplesMayArriveFromSeveralThreadsAtOnce)
{
    auto mediator = makeMediator();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                // Writes and reads overlap on purpose. As the samples are identical, the final
                // average does not depend on how the threads interleave: 8192 / 1024 = 8.
                mediator->addDownloadSpeedCalculation(8192.0);
                (void)mediator->downloadSpeedsBPS();
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(mediator->downloadSpeedsBPS().size(), 15u);
    EXPECT_EQ(mediator->bandwithAverage(), "8");
}

TEST_F(QMDataMediatorTest, LookUpsAnswerTheFirstMatchOfTheirKind)
{
    auto mediator = mediatorWithCatalogue();
    const auto& catalogue = mediator->allContentArray();
    // show, episode, episode, clip, show, movie, movie
    ASSERT_EQ(catalogue.size(), 7u);
    // The cast is unchecked and relies on EP1 being at index 1; the size assertion above only
    // guards the index.
    auto episode = std::static_pointer_cast<QMEpisode>(catalogue[1]);

    struct Case {
        const char* id;
        std::shared_ptr<QMContent> content; // searchContentWithId
        std::shared_ptr<QMContent> video; // searchVideoWithId
        std::shared_ptr<QMContent> showOrMovie; // getContentWithId
    };
    // For an episode id, the content look-up gives the episode itself while the video look-up
    // gives the video it holds. A clip is reachable only as a video, and a show is not one, so the
    // video look-up for TWIN passes over the show at 4 and gives the movie at 5.
    const Case cases[] = {
        { "EP1", episode, episode->video(), nullptr },
        { "CLIP1", nullptr, catalogue[3], nullptr },
        { "SHOW1", catalogue[0], nullptr, catalogue[0] },
        // A show and a movie share the id: the look-ups answer what comes first in their list.
        { "TWIN", catalogue[4], catalogue[5], catalogue[4] },
        { "MOVIE1", catalogue[6], catalogue[6], catalogue[6] },
        { "NOPE", nullptr, nullptr, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(mediator->searchContentWithId(std::string(c.id)), c.content);
        EXPECT_EQ(std::static_pointer_cast<QMContent>(mediator->searchVideoWithId(std::string(c.id))), c.video);
        EXPECT_EQ(mediator->getContentWithId(std::string(c.id)), c.showOrMovie);
    }
    EXPECT_FALSE(mediator->getContentWithId(std::nullopt));
    EXPECT_FALSE(mediator->searchContentWithId(std::nullopt));

    // Replacing the catalogue replaces what the look-ups find.
    mediator->setAllContentArray({});
    mediator->setMoviesAndShowsArray({});
    EXPECT_FALSE(mediator->searchVideoWithId(std::string("EP1")));
    EXPECT_FALSE(mediator->getContentWithId(std::string("SHOW1")));
}

TEST_F(QMDataMediatorTest, RecentSearchesSurviveARestartInTheUserDefaults)
{
    {
        // The inner scope destroys this mediator before the next one is built, so the second can
        // only get the searches from the defaults.
        auto mediator = makeMediator();
        EXPECT_TRUE(mediator->recentSearches().empty());
        mediator->saveRecentSearches({ std::make_shared<QMRecentSearch>("Night Shift", "SHOW1"),
            std::make_shared<QMRecentSearch>("The Long Road", "MOVIE1") });
    }
    auto restarted = makeMediator();
    ASSERT_EQ(restarted->recentSearches().size(), 2u);
    EXPECT_EQ(restarted->recentSearches()[0]->name(), "Night Shift");
    EXPECT_EQ(restarted->recentSearches()[1]->partner_api_id(), "MOVIE1");
}

TEST_F(QMDataMediatorTest, UnreadableStoredSearchesStartAnEmptyList)
{
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    // The outer brace is left unclosed, so this is not valid JSON, and it names an unknown class
    // as well.
    std::string garbage = "{\"$root\": [ {\"$class\": \"Unknown\"} ]";
    defaults.setData({ garbage.begin(), garbage.end() }, QMDataMediator::kSearchResultsKey);
    auto mediator = makeMediator();
    EXPECT_TRUE(mediator->recentSearches().empty());

    // Saving replaces the damaged value.
    mediator->saveRecentSearches({ std::make_shared<QMRecentSearch>("Night Shift", "SHOW1") });
    EXPECT_EQ(makeMediator()->recentSearches().size(), 1u);
}

TEST_F(QMDataMediatorTest, CleanupKeepsTheSearchesWhoseContentIsStillThere)
{
    auto mediator = mediatorWithCatalogue();
    // SHOW9 is in no list, and EP1 exists only as an episode, which does not count here: a search
    // is kept when its id belongs to a show or movie.
    mediator->setRecentSearches({ std::make_shared<QMRecentSearch>("Gone", "SHOW9"),
        std::make_shared<QMRecentSearch>("Night Shift", "SHOW1"), std::make_shared<QMRecentSearch>("Episode", "EP1") });
    mediator->cleanupRecentSearches();
    ASSERT_EQ(mediator->recentSearches().size(), 1u);
    EXPECT_EQ(mediator->recentSearches()[0]->partner_api_id(), "SHOW1");
    // A new mediator reads the stored value, which shows that the shortened list was written back
    // and not just changed in memory.
    EXPECT_EQ(makeMediator()->recentSearches().size(), 1u);

    // An empty list is left alone: nothing is written.
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    // The cleanup above stored a value, so the key is removed first; otherwise the final check
    // could not tell whether the empty list caused a write.
    defaults.removeObjectForKey(QMDataMediator::kSearchResultsKey);
    mediator->setRecentSearches({});
    mediator->cleanupRecentSearches();
    EXPECT_FALSE(defaults.objectForKey(QMDataMediator::kSearchResultsKey));
}
