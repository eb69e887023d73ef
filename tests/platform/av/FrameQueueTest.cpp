// Decoding ahead on a worker: a queue waited on hands over the frames a decode from the key frame
// makes, in order, none twice and none left out, holding few pictures; after a jump it catches up
// with the playhead instead of waiting for room.
#include "platform/av/FrameQueue.h"
#include "platform/av/SegmentReader.h"
#include "tools/local_services/HlsSegmentMaker.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class FrameQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qmlocal::SegmentRecipe recipe;
        recipe.width = 160;
        recipe.height = 90;
        recipe.startTime = 10;
        recipe.duration = 3;
        recipe.audio = false;
        auto bytes = qmlocal::makeSegment(recipe);
        ASSERT_TRUE(bytes.ok()) << bytes.error().localizedDescription();
        auto read = av::SegmentReader::read(bytes.value());
        ASSERT_TRUE(read.ok()) << read.error().localizedDescription();
        segment = std::make_shared<const av::SegmentReader>(std::move(read).value());
        video = segment->firstStream(av::MediaKind::Video);
        ASSERT_TRUE(video);
        for (const auto& packet : segment->packets())
            videoPackets += packet.streamIndex == video->index;
    }

    std::unique_ptr<av::FrameQueue> queueFromStart() const
    {
        auto decoder = av::FrameDecoder::create(*video);
        EXPECT_TRUE(decoder.ok());
        return std::make_unique<av::FrameQueue>(segment, video->index, std::move(decoder).value(), 0);
    }

    // The picture a decode from the key frame at or before the time shows.
    gfx::ImagePtr expectedAt(double seconds) const
    {
        auto decoder = av::FrameDecoder::create(*video);
        auto frame = decoder.value()->frameAtTime(*segment, seconds);
        EXPECT_TRUE(frame.ok()) << seconds;
        return frame.ok() ? frame.value().image : nullptr;
    }

    static bool samePicture(const gfx::Image& a, const gfx::Image& b)
    {
        if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight())
            return false;
        for (int y = 0; y < a.pixelHeight(); y += 3) {
            for (int x = 0; x < a.pixelWidth(); x += 3) {
                if (a.pixelAt(x, y) != b.pixelAt(x, y))
                    return false;
            }
        }
        return true;
    }

    std::shared_ptr<const av::SegmentReader> segment;
    const av::StreamInfo* video = nullptr;
    size_t videoPackets = 0;
};

TEST_F(FrameQueueTest, WaitedOnItHandsOverEveryFrameOnceInOrderWithThePictureDueAtEachTime)
{
    auto queue = queueFromStart();
    std::vector<double> times;
    bool ended = false;
    // A 60 Hz display over the segment and past its end.
    for (int step = 0; step <= 200 && !ended; ++step) {
        const double t = 10 + step / 60.0;
        auto taken = queue->take(t, av::FrameQueue::kWaitAsLongAsItTakes);
        EXPECT_LE(queue->picturesHeld(), av::FrameQueue::kCapacity);
        for (const auto& frame : taken.frames) {
            EXPECT_LE(frame.time, t + av::FrameQueue::kHalfTick);
            times.push_back(frame.time);
        }
        ended = taken.ended;
        if (step % 17 == 0 && !taken.frames.empty()) {
            SCOPED_TRACE(t);
            ASSERT_TRUE(taken.frames.back().image);
            auto expected = expectedAt(t);
            ASSERT_TRUE(expected);
            EXPECT_TRUE(samePicture(*taken.frames.back().image, *expected));
        }
    }
    EXPECT_TRUE(ended);
    ASSERT_EQ(times.size(), videoPackets);
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    EXPECT_EQ(std::adjacent_find(times.begin(), times.end()), times.end());
    EXPECT_EQ(queue->packetsDecoded(), videoPackets);
}

TEST_F(FrameQueueTest, AfterAJumpItCatchesUpWithThePlayheadAndConvertsToTheSizeAskedFor)
{
    auto queue = queueFromStart();
    queue->setOutputSize(std::pair { 40, 22 });
    // Two seconds of frames at once: more than the queue holds, so the ones passed give up their
    // pictures rather than wait for room.
    auto taken = queue->take(12.5, av::FrameQueue::kWaitAsLongAsItTakes);
    ASSERT_EQ(taken.frames.size(), 63u); // 10.00 ... 12.48 at 25 frames a second
    EXPECT_FALSE(taken.ended);
    EXPECT_LE(queue->picturesHeld(), av::FrameQueue::kCapacity);
    EXPECT_LT(std::count_if(taken.frames.begin(), taken.frames.end(), [](const av::VideoFrame& frame) { return frame.image != nullptr; }),
        static_cast<long>(av::FrameQueue::kCapacity) + 1);
    const auto& last = taken.frames.back();
    EXPECT_NEAR(last.time, 12.48, 1e-6);
    ASSERT_TRUE(last.image);
    EXPECT_EQ(last.image->pixelWidth(), 40);
    EXPECT_EQ(last.image->pixelHeight(), 22);

    // A queue let go while its worker waits for room ends.
    auto full = queueFromStart();
    full->take(10, av::FrameQueue::kWaitAsLongAsItTakes);
    full.reset();
}

} // namespace
