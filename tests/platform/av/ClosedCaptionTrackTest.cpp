// The caption track between the decoder and the screen: bytes wait until the picture shown
// reaches their time, repeats of pictures decoded again are dropped, going back in time starts
// again from a blank screen.
#include "platform/av/ClosedCaptionTrack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A/53 triples (field 1, valid) of the byte pairs.
std::vector<uint8_t> triples(const std::vector<std::pair<uint8_t, uint8_t>>& pairs)
{
    std::vector<uint8_t> out;
    for (auto [a, b] : pairs)
        out.insert(out.end(), { 0xfc, av::Cea608Decoder::withOddParity(a), av::Cea608Decoder::withOddParity(b) });
    return out;
}

std::string shown(const av::ClosedCaptionTrack& track)
{
    std::string text;
    for (const auto& row : track.rows())
        text += row.text + ";";
    return text;
}

TEST(ClosedCaptionTrackTest, BytesWaitForTheirPictureRepeatsAreDroppedAndGoingBackStartsAgain)
{
    // Paint-on at the bottom row, then one character a picture.
    const auto start = triples({ { 0x14, 0x29 }, { 0x14, 0x60 }, { 'A', 0x80 } });
    const auto b = triples({ { 'B', 0x80 } });
    const auto c = triples({ { 'C', 0x80 } });
    av::ClosedCaptionTrack track;
    auto receive = [&](double time, const std::vector<uint8_t>& bytes) { track.receive(time, bytes.data(), bytes.size()); };
    // Decoded ahead, out of order.
    receive(1.04, b);
    receive(1.0, start);
    receive(1.08, c);
    EXPECT_FALSE(track.advanceTo(0.96));
    EXPECT_EQ(shown(track), "");
    EXPECT_TRUE(track.advanceTo(1.0));
    EXPECT_EQ(shown(track), "A;");
    EXPECT_TRUE(track.advanceTo(1.08));
    EXPECT_EQ(shown(track), "ABC;");
    const uint64_t revision = track.revision();

    // The same pictures decoded again (a decoder started over at an earlier key frame).
    receive(1.04, b);
    receive(1.08, c);
    EXPECT_FALSE(track.advanceTo(1.12));
    EXPECT_EQ(shown(track), "ABC;");
    EXPECT_EQ(track.revision(), revision);

    // Back to 1.04 (a seek): the decoder starts over at the key frame before it, and the screen
    // from a blank one with what is decoded from there.
    receive(1.0, start);
    receive(1.04, b);
    EXPECT_TRUE(track.advanceTo(1.04));
    EXPECT_EQ(shown(track), "AB;");
    // Back before any caption: blank.
    EXPECT_TRUE(track.advanceTo(0.5));
    EXPECT_EQ(shown(track), "");

    track.reset();
    EXPECT_EQ(shown(track), "");
    EXPECT_GT(track.revision(), revision);
    receive(2.0, start);
    EXPECT_TRUE(track.advanceTo(2.0));
    EXPECT_EQ(shown(track), "A;");
}

TEST(ClosedCaptionTrackTest, TheGridIsThePicturesMiddleEightyPercent)
{
    const gfx::Rect grid = av::ClosedCaptionTrack::gridRect({ 10, 20, 400, 200 });
    EXPECT_DOUBLE_EQ(grid.x(), 50);
    EXPECT_DOUBLE_EQ(grid.y(), 40);
    EXPECT_DOUBLE_EQ(grid.width(), 320);
    EXPECT_DOUBLE_EQ(grid.height(), 160);
}

} // namespace
