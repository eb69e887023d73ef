/*
 * Checks the record that describes one playable video: its two filled constructors, a setter, the
 * factory that reads it from a JSON dictionary, and the rule that decides whether an access level
 * is free. Most values are optional texts, so an absent value is expected as nullopt and not as
 * empty text, while the duration is a plain number that falls back to 0. The tests need no
 * fixture, because an item shares no state with another one.
 */
#include "playback/CRVNVideoPlayerAssetItem.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace {

using Text = std::optional<std::string>;

TEST(CRVNVideoPlayerAssetItem, LiveItemHoldsItsSevenValuesAndNothingElse)
{
    CRVNVideoPlayerAssetItem item("live-1", "LiveTV", "https://live.example/l.m3u8", "lv", "v-chip", "TV-14", "1");
    EXPECT_EQ(item.item_id(), "live-1");
    EXPECT_EQ(item.title(), "LiveTV");
    EXPECT_EQ(item.assetURL(), "https://live.example/l.m3u8");
    EXPECT_EQ(item.type(), "lv");
    EXPECT_EQ(item.urn(), "v-chip");
    EXPECT_EQ(item.rating(), "TV-14");
    EXPECT_EQ(item.accessLevel(), "1");
    EXPECT_EQ(item.duration(), 0);
    for (const Text& other : { item.showTitle(), item.showId(), item.dayPart(), item.airDate(), item.availdate(),
             item.expirationDate(), item.cshow(), item.cvideo(), item.comscoreCShow(), item.comscoreCGenre(), item.crossId(),
             item.seasonNumber(), item.episodeNumber(), item.showPrefix(), item.showTrackCodeGenre(), item.showLanguage(),
             item.videoTrackCodeCVideo(), item.ccURL() })
        EXPECT_EQ(other, std::nullopt);
}

// The arguments are given by position and nearly all are texts, so the compiler would not notice
// two of them swapped. The values here differ from one another, which makes such a swap fail at
// the field concerned.
TEST(CRVNVideoPlayerAssetItem, OnDemandInitialiserStoresEachValueInItsOwnField)
{
    CRVNVideoPlayerAssetItem item("v1", "Pilot", "Show", "s1", "https://v.example/v.m3u8", "fe", "v-chip", "TV-PG", "pr",
        1320.5, "2026-01-01", "2026-01-02", "2026-12-31", "cs", "cv", "ccs", "ccg", "0", "x9", "2", "5", "pre", "drama",
        "en", "tcv", "https://v.example/cc.xml");
    const std::pair<Text, const char*> fields[] = { { item.item_id(), "v1" }, { item.title(), "Pilot" },
        { item.showTitle(), "Show" }, { item.showId(), "s1" }, { item.assetURL(), "https://v.example/v.m3u8" },
        { item.type(), "fe" }, { item.urn(), "v-chip" }, { item.rating(), "TV-PG" }, { item.dayPart(), "pr" },
        { item.airDate(), "2026-01-01" }, { item.availdate(), "2026-01-02" }, { item.expirationDate(), "2026-12-31" },
        { item.cshow(), "cs" }, { item.cvideo(), "cv" }, { item.comscoreCShow(), "ccs" }, { item.comscoreCGenre(), "ccg" },
        { item.accessLevel(), "0" }, { item.crossId(), "x9" }, { item.seasonNumber(), "2" }, { item.episodeNumber(), "5" },
        { item.showPrefix(), "pre" }, { item.showTrackCodeGenre(), "drama" }, { item.showLanguage(), "en" },
        { item.videoTrackCodeCVideo(), "tcv" }, { item.ccURL(), "https://v.example/cc.xml" } };
    for (const auto& [value, expected] : fields)
        EXPECT_EQ(value, expected);
    EXPECT_EQ(item.duration(), 1320.5);
}

TEST(CRVNVideoPlayerAssetItem, SetterKeepsItsOwnCopyOfTheText)
{
    CRVNVideoPlayerAssetItem item;
    std::string title = "Pilot";
    item.setTitle(title);
    // Changing the caller's string afterwards must not reach the item, which would happen if it
    // kept a reference.
    title += " (changed)";
    EXPECT_EQ(item.title(), "Pilot");
}

TEST(CRVNVideoPlayerAssetItem, VideoInfoFactoryReadsEveryKeyAndNumbersAsDecimalText)
{
    const auto info = nlohmann::json::parse(R"({
        "videoId": "v1", "videoTitle": "Pilot", "videoShowTitle": "Show", "videoShowId": "s1",
        "videoURL": "https://v.example/v.m3u8", "videoType": "fe", "videoRating": "TV-PG", "videoDayPart": "pr",
        "videoDuration": 1320.5, "videoAirDate": "a", "videoAvailDate": "b", "videoExpirationDate": "c",
        "cshow": "cs", "cvideo": "cv", "comscoreCShow": "ccs", "comscorecgenre": "ccg", "videoAccessLevel": "0",
        "crossId": "x9", "videoShowSeason": 2, "videoShowEpisode": 5, "showPrefix": "pre",
        "showTrackCodeGenre": "drama", "showLang": "en", "videoTrackCodeCVideo": "tcv", "ccurl": "cc"
    })");
    const auto item = CRVNVideoPlayerAssetItem::itemWithVideoInfo(info);
    EXPECT_EQ(item->item_id(), "v1");
    // The dictionary has no entry for this value; the factory fills it in itself. Season and
    // episode arrive as the numbers 2 and 5 and are kept as text, while the duration stays a
    // number.
    EXPECT_EQ(item->urn(), "v-chip");
    EXPECT_EQ(item->duration(), 1320.5);
    EXPECT_EQ(item->seasonNumber(), "2");
    EXPECT_EQ(item->episodeNumber(), "5");
    EXPECT_EQ(item->comscoreCGenre(), "ccg");
    EXPECT_EQ(item->accessLevel(), "0");
    EXPECT_EQ(item->showLanguage(), "en");
    EXPECT_EQ(item->ccURL(), "cc");
}

// A missing key, a null and a value of an unsuitable kind, here an array as the rating, end the
// same way: the field is absent and the rest of the item is still read.
TEST(CRVNVideoPlayerAssetItem, VideoInfoFactoryLeavesAbsentAndUnreadableValuesAbsent)
{
    const auto item = CRVNVideoPlayerAssetItem::itemWithVideoInfo(
        nlohmann::json { { "videoId", "v1" }, { "videoShowSeason", nullptr }, { "videoRating", nlohmann::json::array() } });
    EXPECT_EQ(item->item_id(), "v1");
    EXPECT_EQ(item->seasonNumber(), std::nullopt);
    EXPECT_EQ(item->episodeNumber(), std::nullopt);
    EXPECT_EQ(item->rating(), std::nullopt);
    EXPECT_EQ(item->duration(), 0);
    // A reply that is not a dictionary gives an empty item rather than failing.
    EXPECT_EQ(CRVNVideoPlayerAssetItem::itemWithVideoInfo(nlohmann::json::array())->item_id(), std::nullopt);
}

TEST(CRVNVideoPlayerAssetItem, OnlyAWholeZeroAccessLevelIsFree)
{
    // White space around the level is dropped, and what remains must be one or more zeros and
    // nothing else. So " 00 " is free, while "0 0" fails on the inner space, "0.0" on the dot, and
    // "  " because nothing remains. A missing level counts as locked.
    const struct {
        Text level;
        bool free;
    } cases[] = {
        { "0", true }, { " 0", true }, { "00", true }, { " 00 ", true }, { "0\n", true },
        { "1", false }, { "", false }, { std::nullopt, false }, { "locked", false }, { "0x", false },
        { "0 0", false }, { "-1", false }, { "10", false }, { "0.0", false }, { "  ", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(isFreeAccessLevel(c.level), c.free) << (c.level ? "\"" + *c.level + "\"" : "nothing");
}

} // namespace
