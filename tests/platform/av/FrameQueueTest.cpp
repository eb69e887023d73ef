// Decoding ahead on a worker: a queue waited on hands over the frames a decode from the key frame
// makes, in order, none twice and none left out, holding few pictures; after a jump it catches up
// with the playhead instead of waiting for room.
#include "platform/av/FrameQueue.h"
#include "platform/av/SegmentReader.h"
#include "tools/local_services/HlsSegmentMaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

class FrameQueueTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(readSegment({ { 10, 3 } })); }

    // The segment made of runs of 25 frames a second (start, duration) one after the other in the
    // file, each from a key frame of its own: runs out of time order make a stream whose frames
    // are stamped out of order.
    void readSegment(const std::vector<std::pair<double, double>>& runs)
    {
        std::string bytes;
        for (const auto& [start, duration] : runs) {
            qmlocal::SegmentRecipe recipe;
            recipe.width = 160;
            recipe.height = 90;
            recipe.startTime = start;
            recipe.duration = duration;
            recipe.audio = false;
            auto made = qmlocal::makeSegment(recipe);
            ASSERT_TRUE(made.ok()) << made.error().localizedDescription();
            bytes += made.value();
        }
        auto read = av::SegmentReader::read(bytes);
        ASSERT_TRUE(read.ok()) << read.error().localizedDescription();
        segment = std::make_shared<const av::SegmentReader>(std::move(read).value());
        video = segment->firstStream(av::MediaKind::Video);
        ASSERT_TRUE(video);
        videoPackets = 0;
        for (const auto& packet : segment->packets())
            videoPackets += packet.streamIndex == video->index;
    }

    std::unique_ptr<av::FrameQueue> queueFromStart(bool skipPassedPictures = false) const
    {
        auto decoder = av::FrameDecoder::create(*video);
        EXPECT_TRUE(decoder.ok());
        return std::make_unique<av::FrameQueue>(segment, video->index, std::move(decoder).value(), 0, skipPassedPictures);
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

    // Every picture was made (the ones passed then dropped) ...
    EXPECT_GE(queue->picturesMade(), taken.frames.size());
    // ... unless pictures already passed are skipped: then those the worker made before it knew of
    // the jump, and the one due.
    auto skipping = queueFromStart(true);
    auto caughtUp = skipping->take(12.5, av::FrameQueue::kWaitAsLongAsItTakes);
    ASSERT_EQ(caughtUp.frames.size(), 63u);
    ASSERT_TRUE(caughtUp.frames.back().image);
    EXPECT_NEAR(caughtUp.frames.back().time, 12.48, 1e-6);
    // (The worker goes on meanwhile, up to a full queue after the one due.)
    EXPECT_LE(skipping->picturesMade(), 2 * av::FrameQueue::kCapacity + 1);

    // A queue let go while its worker waits for room ends.
    auto full = queueFromStart();
    full->take(10, av::FrameQueue::kWaitAsLongAsItTakes);
    full.reset();
}

// A picture made at an odd size is that size, the top left of the picture made at the even size
// above it (libswscale is not asked for odd sizes: it would take its slow full-chroma path).
TEST_F(FrameQueueTest, PicturesOfAnOddSizeAreThePartOfTheEvenSizeAbove)
{
    auto made = [&](int width, int height) {
        auto decoder = av::FrameDecoder::create(*video);
        EXPECT_TRUE(decoder.ok());
        decoder.value()->setOutputSize(std::pair { width, height });
        auto frame = decoder.value()->frameAtTime(*segment, 11);
        EXPECT_TRUE(frame.ok());
        return frame.ok() ? frame.value().image : nullptr;
    };
    const auto odd = made(41, 23);
    const auto even = made(42, 24);
    ASSERT_TRUE(odd && even);
    EXPECT_EQ(odd->pixelWidth(), 41);
    EXPECT_EQ(odd->pixelHeight(), 23);
    ASSERT_EQ(even->pixelWidth(), 42);
    for (int y = 0; y < 23; ++y) {
        for (int x = 0; x < 41; ++x)
            ASSERT_EQ(odd->pixelAt(x, y), even->pixelAt(x, y)) << x << ", " << y;
    }
}

// Large pictures are decoded fewer ahead (two of 1920 x 1080 rather than four), and still every
// frame comes, the one due with its picture.
TEST_F(FrameQueueTest, LargePicturesAreHeldFewerAheadWithinTheBudget)
{
    auto queue = queueFromStart();
    queue->setOutputSize(std::pair { 1920, 1080 });
    const size_t large = size_t { 1920 } * 1080 * 4;
    static_assert(2 * size_t { 1920 } * 1080 * 4 >= av::FrameQueue::kPictureBudgetBytes);
    size_t frames = 0;
    bool ended = false;
    for (int step = 0; step <= 100 && !ended; ++step) {
        const double t = 10 + step / 25.0;
        auto taken = queue->take(t, av::FrameQueue::kWaitAsLongAsItTakes);
        SCOPED_TRACE(t);
        ASSERT_FALSE(taken.frames.empty());
        ASSERT_TRUE(taken.frames.back().image);
        frames += taken.frames.size();
        ended = taken.ended;
        // Whatever the worker made meanwhile (the first pictures may predate the size).
        EXPECT_LE(queue->pictureBytesHeld(), std::max(2 * large, av::FrameQueue::kPictureBudgetBytes + large));
        EXPECT_LE(queue->picturesHeld(), 2u + (step == 0 ? 2u : 0u));
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(frames, videoPackets);
}

// A frame stamped later than the ones decoded after it (10.9 s between 10.08 s and 10.12 s) does not
// keep them: the playhead past them takes them all, the last one due shows, and a wait for the frame
// at the playhead ends (the queue had filled behind the odd frame and its worker waited for room).
TEST_F(FrameQueueTest, AFrameStampedOutOfOrderDoesNotHoldBackTheOnesAfterIt)
{
    ASSERT_NO_FATAL_FAILURE(readSegment({ { 10, 0.12 }, { 10.9, 0.04 }, { 10.12, 1 } }));
    auto queue = queueFromStart();
    // A wait that only a fault makes long: the answer is normally there within milliseconds.
    const auto wait = std::chrono::milliseconds(20000);
    auto first = queue->take(10.05, wait);
    ASSERT_EQ(first.frames.size(), 2u);
    // The worker fills the queue (10.08, 10.9, 10.12, 10.16) and waits for room.
    for (auto until = std::chrono::steady_clock::now() + wait; queue->picturesHeld() < av::FrameQueue::kCapacity;) {
        ASSERT_LT(std::chrono::steady_clock::now(), until);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    auto taken = queue->take(10.2, wait);
    std::vector<double> times;
    for (const auto& frame : taken.frames)
        times.push_back(frame.time);
    EXPECT_EQ(times.size(), 5u); // 10.08, 10.9, 10.12, 10.16, 10.20
    ASSERT_FALSE(taken.frames.empty());
    EXPECT_NEAR(taken.frames.back().time, 10.2, 1e-6);
    ASSERT_TRUE(taken.frames.back().image);
    EXPECT_LE(queue->picturesHeld(), av::FrameQueue::kCapacity);
    size_t count = 2 + taken.frames.size();
    for (bool ended = false; !ended;) {
        auto rest = queue->take(12, wait);
        count += rest.frames.size();
        ended = rest.ended;
    }
    EXPECT_EQ(count, videoPackets);
}

} // namespace
