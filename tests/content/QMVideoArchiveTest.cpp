/*
 * Checks what survives when a video is archived to bytes and restored, and how the unarchiver
 * treats input it cannot use. A video built from JSON or through setters goes through the
 * archiver, and the restored object is compared field by field. Hand-written archives then
 * separate two outcomes: bytes that are no archive give a null pointer, whereas a readable archive
 * with unsuitable values gives a video with those fields left empty.
 */
#include "content/QMVideo.h"

#include <gtest/gtest.h>

#include <string>

using nlohmann::json;

namespace {

// Copies the characters one by one into the byte form the unarchiver reads. Empty text gives an
// empty vector, which the damaged-archive test relies on.
std::vector<uint8_t> bytes(const std::string& text)
{
    return { text.begin(), text.end() };
}

} // namespace

TEST(QMVideoArchiveTest, RoundTripKeepsTheArchivedFieldsAndDropsTheOthers)
{
    // Sets both archived and unarchived fields, so that an empty name, genre or id after restoring
    // shows the field was left out, not that it was empty to begin with.
    QMVideo video(json::parse(R"({
        "id": "v1", "name": "Pilot", "genre": "Drama", "num": 3, "season_num": 2, "description": "First night",
        "url": "https://video.example.com/v1.m3u8", "duration": 1320.5, "tags": "drama", "tvrating": "TV-14",
        "availdate": "2017-05-01T00:00:00.000-0400", "airdate": "2017-04-30T21:00:00.000-0400",
        "expdate": "2018-05-01T00:00:00.000-0400", "accesslevel": "1", "partner_api_id": "QZVT000123",
        "type_for_feed": "Episode", "cbp": "cbp-1", "full_ad_load_required": false})"));

    auto data = fnd::KeyedArchiver::archivedDataWithRootObject(video);
    auto restored = fnd::KeyedUnarchiver::unarchivedObjectOfClass<QMVideo>(data);
    // Stops the test here on failure, because every line below dereferences the pointer.
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->num(), 3);
    EXPECT_EQ(restored->season_num(), 2);
    EXPECT_EQ(restored->_description(), "First night");
    ASSERT_TRUE(restored->url());
    EXPECT_EQ(restored->url()->absoluteString(), "https://video.example.com/v1.m3u8");
    EXPECT_FLOAT_EQ(restored->duration(), 1320.5f);
    EXPECT_EQ(restored->tags(), "drama");
    EXPECT_EQ(restored->tvRating(), "TV-14");
    EXPECT_EQ(restored->availDate(), "2017-05-01T00:00:00.000-0400");
    EXPECT_EQ(restored->airDate(), "2017-04-30T21:00:00.000-0400");
    EXPECT_EQ(restored->expDate(), "2018-05-01T00:00:00.000-0400");
    EXPECT_EQ(restored->accessLevel(), "1");
    EXPECT_EQ(restored->partner_api_id(), "QZVT000123");
    EXPECT_EQ(restored->type_for_feed(), "Episode");
    EXPECT_EQ(restored->cbp(), "cbp-1");
    EXPECT_FALSE(restored->fullAdLoad());
    // Not archived.
    EXPECT_EQ(restored->_id(), "");
    EXPECT_EQ(restored->name(), "");
    EXPECT_EQ(restored->genre(), "");
    EXPECT_TRUE(restored->hasLockedContent());
}

TEST(QMVideoArchiveTest, VideoWithoutURLRestoresWithoutURL)
{
    QMVideo video;
    video.setPartner_api_id("QZVT1");
    // The round trip above carries false, so true here shows that the flag itself is stored and
    // not a fixed value.
    video.setFullAdLoad(true);
    auto restored = fnd::KeyedUnarchiver::unarchivedObjectOfClass<QMVideo>(fnd::KeyedArchiver::archivedDataWithRootObject(video));
    ASSERT_NE(restored, nullptr);
    EXPECT_FALSE(restored->url());
    EXPECT_EQ(restored->partner_api_id(), "QZVT1");
    EXPECT_TRUE(restored->fullAdLoad());
}

TEST(QMVideoArchiveTest, DamagedArchivesGiveNoVideoOrEmptyFields)
{
    // Four ways of being no archive: no bytes, plain text, an archive cut off before its closing
    // brace, and valid JSON whose top level is a list.
    for (const char* notAnArchive : { "", "not an archive", "{\"$archiver\": \"QuillmereKeyedArchiver\", \"$version\": 1", "[1, 2, 3]" }) {
        SCOPED_TRACE(notAnArchive);
        EXPECT_EQ(fnd::KeyedUnarchiver::unarchivedObjectOfClass<QMVideo>(bytes(notAnArchive)), nullptr);
    }

    // Values of the wrong kind leave their fields empty; the rest is read.
    auto damaged = bytes(R"({"$archiver": "QuillmereKeyedArchiver", "$version": 1, "$root": {"$class": "QMVideo", "$values": {
        "num": "three", "season_num": 4.9, "url": 17, "duration": "long", "tvrating": ["TV-14"], "accesslevel": "1",
        "full_ad_load_required": "yes", "partner_api_id": "QZVT9"}}})");
    // Conversion is stricter here than when storing by property name. "three" and "long" give 0,
    // the list for "tvrating" gives "", and "yes" gives false, while the number 4.9 is cut to 4.
    // The last key still arrives, so one bad value does not end the reading.
    auto video = fnd::KeyedUnarchiver::unarchivedObjectOfClass<QMVideo>(damaged);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->num(), 0);
    EXPECT_EQ(video->season_num(), 4);
    EXPECT_FALSE(video->url());
    EXPECT_EQ(video->duration(), 0);
    EXPECT_EQ(video->tvRating(), "");
    EXPECT_EQ(video->accessLevel(), "1");
    EXPECT_FALSE(video->fullAdLoad());
    EXPECT_EQ(video->partner_api_id(), "QZVT9");

    // Here the value is of the right kind, a text, but does not form a URL. The video is still
    // restored, just as with the number 17 above.
    auto badURL = bytes(R"({"$archiver": "QuillmereKeyedArchiver", "$version": 1, "$root": {"$class": "QMVideo", "$values": {"url": "not a url with blanks"}}})");
    auto withBadURL = fnd::KeyedUnarchiver::unarchivedObjectOfClass<QMVideo>(badURL);
    ASSERT_NE(withBadURL, nullptr);
    EXPECT_FALSE(withBadURL->url());
}
