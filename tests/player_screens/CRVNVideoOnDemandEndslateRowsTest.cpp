/*
 * Checks two static functions of the player controller that choose what the end slate's rows hold:
 * one lists the videos that follow the current one, the other filters the featured items. The
 * helpers at the top build content objects by hand and reduce a result list to strings, so that
 * one equality compares a whole row, its order included. No controller is created, so these tests
 * need neither an event loop nor a catalogue.
 */
#include "player_screens/CRVNVideoOnDemandPlayerController.h"

#include "content/QMCollection.h"
#include "content/QMEpisode.h"
#include "content/QMMovie.h"
#include "content/QMPromo.h"
#include "content/QMSeason.h"
#include "content/QMShow.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<QMVideo> rowsVideo(const std::string& id, int64_t season, int64_t number)
{
    auto video = std::make_shared<QMVideo>();
    video->setPartner_api_id(id);
    video->setSeason_num(season);
    video->setNum(number);
    return video;
}

std::string rowsEpisodeId(int64_t season, int64_t number) { return "S" + std::to_string(season) + "E" + std::to_string(number); }

// Two seasons of ten episodes, both listed out of order so that only the sort gives viewing order.
std::shared_ptr<QMShow> twoSeasonShow()
{
    std::vector<std::shared_ptr<QMSeason>> seasons;
    for (int64_t number : { 1, 2 }) {
        auto season = std::make_shared<QMSeason>();
        season->setNum(number);
        std::vector<std::shared_ptr<QMVideo>> episodes;
        // Episode 10 also tells a sort by number from a sort by id: as text "S1E10" comes before
        // "S1E2".
        for (int64_t episode : { 3, 1, 2, 10, 4, 5, 9, 6, 7, 8 })
            episodes.push_back(rowsVideo(rowsEpisodeId(number, episode), number, episode));
        season->setEpisodes(std::move(episodes));
        // Inserting at the front leaves season 2 ahead of season 1.
        seasons.insert(seasons.begin(), season);
    }
    auto show = std::make_shared<QMShow>();
    show->setSeasons(std::move(seasons));
    return show;
}

std::vector<std::string> rowsIds(const std::vector<std::shared_ptr<QMContent>>& items)
{
    std::vector<std::string> ids;
    for (const auto& item : items) {
        // Movies take this branch too, which is why one shows its id in the collection test. An
        // episode wraps its video and gets a prefix, so a row holding the episode cannot pass for
        // one holding the bare video.
        if (auto video = std::dynamic_pointer_cast<QMVideo>(item))
            ids.push_back(video->partner_api_id());
        else if (auto episode = std::dynamic_pointer_cast<QMEpisode>(item))
            ids.push_back("episode:" + episode->video()->partner_api_id());
        else
            ids.push_back(item->name());
    }
    return ids;
}

// Both ends are included; a range whose start lies past its end gives an empty list.
std::vector<std::string> episodeRange(int64_t season, int64_t from, int64_t to)
{
    std::vector<std::string> ids;
    for (int64_t number = from; number <= to; ++number)
        ids.push_back(rowsEpisodeId(season, number));
    return ids;
}

} // namespace

TEST(OnDemandEndslateRows, MoreOfAShowListsWhatFollowsTheCurrentEpisodeInViewingOrder)
{
    const auto show = twoSeasonShow();
    auto firstThenSecond = episodeRange(1, 6, 10);
    for (auto& id : episodeRange(2, 1, 10))
        firstThenSecond.push_back(id);
    auto everything = episodeRange(1, 1, 10);
    for (auto& id : episodeRange(2, 1, 10))
        everything.push_back(id);
    // From S1E5 the rest of season 1 and all of season 2 are due, 5 + 10 = 15 ids. The last
    // episode of the last season leaves nothing, and an id that the show does not contain brings
    // all 20.
    const struct {
        std::string current;
        std::vector<std::string> expected;
    } cases[] = {
        { "S2E5", episodeRange(2, 6, 10) },
        { "S1E5", firstThenSecond },
        { "S2E10", {} },
        { "elsewhere", everything },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current);
        EXPECT_EQ(rowsIds(CRVNVideoOnDemandPlayerController::selectExtraVideos(show, c.current)), c.expected);
    }
}

TEST(OnDemandEndslateRows, ACollectionListsItsOtherItemsAndOtherTypesHaveNone)
{
    auto current = std::make_shared<QMMovie>();
    current->setPartner_api_id("M1");
    auto other = std::make_shared<QMMovie>();
    other->setPartner_api_id("M2");
    auto episode = std::make_shared<QMEpisode>();
    episode->setVideo(rowsVideo("M1", 1, 1)); // plays the current video too
    auto show = std::make_shared<QMShow>();
    show->setName("a show");
    auto noId = std::make_shared<QMMovie>();
    auto collection = std::make_shared<QMCollection>();
    // Two of the five go: the current movie, and the episode because its video has the same id.
    // The movie without an id stays and appears as the empty string.
    collection->setItems({ current, other, episode, show, noId });

    EXPECT_EQ(rowsIds(CRVNVideoOnDemandPlayerController::selectExtraVideos(collection, "M1")),
        (std::vector<std::string> { "M2", "a show", "" }));
    EXPECT_TRUE(CRVNVideoOnDemandPlayerController::selectExtraVideos(other, "M1").empty());
    EXPECT_TRUE(CRVNVideoOnDemandPlayerController::selectExtraVideos(nullptr, "M1").empty());
}

TEST(OnDemandEndslateRows, FeaturedDropsPromotionsAndTheItemPlayingNow)
{
    auto promo = std::make_shared<QMPromo>();
    auto playingShow = std::make_shared<QMShow>();
    playingShow->setName("promotes the playing video");
    playingShow->setPromoted_video(rowsVideo("V1", 1, 1));
    auto otherShow = std::make_shared<QMShow>();
    otherShow->setName("promotes another");
    otherShow->setPromoted_video(rowsVideo("V2", 1, 2));
    auto plainShow = std::make_shared<QMShow>();
    plainShow->setName("promotes nothing");
    auto playingEpisode = std::make_shared<QMEpisode>();
    playingEpisode->setVideo(rowsVideo("V1", 1, 1));
    auto movie = std::make_shared<QMMovie>();
    movie->setPartner_api_id("M9");

    // A show is judged by the video it promotes, an episode by the video it wraps and a movie by
    // its own id. A show that promotes nothing has no id to match and is kept.
    const auto kept = CRVNVideoOnDemandPlayerController::featuredItemsExcludingVideo(
        { promo, playingShow, otherShow, plainShow, playingEpisode, movie }, "V1");
    EXPECT_EQ(rowsIds(kept), (std::vector<std::string> { "promotes another", "promotes nothing", "M9" }));
}
