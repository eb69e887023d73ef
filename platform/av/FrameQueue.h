// Decodes the pictures of one segment's video stream in order, from a packet on, on a worker thread
// of its own, a few frames ahead of the playhead: the thread that shows them only takes the frames
// whose time has come.
//
// The queue holds at most kCapacity pictures, and no more than kPictureBudgetBytes of them beyond
// the first two (so large pictures are decoded fewer ahead: two of 1920 x 1080); the worker then
// waits for room. Frames the playhead (as last told through take()) has passed make room by
// themselves: of those only the last keeps its picture, the others are kept as they are minus the
// picture until taken, so that after a jump decoding catches up with the playhead without the queue
// holding it back, and the frames in between still reach the taker in order (with whatever else
// the decoder put in them). A frame counts as passed by its place in the queue, not only by its
// time: a frame stamped out of order (a damaged stream) does not hold back the ones after it.
//
// Conversion goes to the output size last asked for. take() and setOutputSize() come from one
// thread (the main thread); the worker ends when the queue is destroyed.
#pragma once

#include "platform/av/FrameDecoder.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace av {

class FrameQueue {
public:
    static constexpr size_t kCapacity = 4;
    static constexpr size_t kPictureBudgetBytes = 12 << 20;

    // Decodes `segment`'s packets of the decoder's stream (`streamIndex`) from packet `start` on.
    // With `skipPassedPictures`, pictures that end before the playhead (as last told) are not even
    // converted: a worker that fell behind catches up at the decoder's speed. (Which ones it skips
    // then depends on how far behind it was: not for a taker that must see the same frames every
    // time.)
    FrameQueue(std::shared_ptr<const SegmentReader> segment, int streamIndex, std::unique_ptr<FrameDecoder> decoder, size_t start,
        bool skipPassedPictures = false);
    ~FrameQueue();
    FrameQueue(const FrameQueue&) = delete;
    FrameQueue& operator=(const FrameQueue&) = delete;

    const std::shared_ptr<const SegmentReader>& segment() const { return m_segment; }

    // The pictures made from now on (FrameDecoder::setOutputSize).
    void setOutputSize(std::optional<std::pair<int, int>> size);

    // Half a tick of the stream clock: a time read from a frame finds that frame.
    static constexpr double kHalfTick = 0.5 / 90000;
    // Whether a frame starting at `frameTime` is due at `time` (both seconds on the stream's clock):
    // the one rule for the frames taken and for when the picture shown changes, so that a playhead
    // landing on a frame's time (a sum of durations a rounding apart) finds that frame either way.
    static bool dueBy(double frameTime, double time) { return frameTime <= time + kHalfTick; }
    // A wait that ends only when the frame is known.
    static constexpr std::chrono::milliseconds kWaitAsLongAsItTakes = std::chrono::milliseconds::max();

    struct Taken {
        std::vector<VideoFrame> frames; // the frames at or before the time, in order; only the last one surely has its picture
        bool ended = false; // every frame of the segment has been taken
    };
    // Takes the frames that start at or before `time` (seconds on the stream's clock; up to the last
    // such frame in the queue, with any stamped out of order before it), and tells the worker the
    // playhead is there. Waits up to `wait` for the frame at the time to be known (a
    // later one made, or the stream at its end) before taking.
    Taken take(double time, std::chrono::milliseconds wait = std::chrono::milliseconds::zero());

    // The time of the next frame made and not taken, if any.
    std::optional<double> nextFrameTime() const;

    // Packets handed to the decoder so far, and the pictures made and not taken (how many, and
    // their bytes).
    uint64_t packetsDecoded() const;
    // Pictures converted so far.
    uint64_t picturesMade() const;
    size_t picturesHeld() const;
    size_t pictureBytesHeld() const;

private:
    void work();
    // Under the lock: the pictures held and their bytes; whether the worker may make another;
    // the frames at or before the playhead (the last one in the queue that is, and all before
    // it); dropping the pictures of those but the last.
    size_t countPictures() const;
    size_t countPictureBytes() const;
    bool hasRoom() const;
    size_t framesDueBy(double time) const;
    void dropPassedPictures();

    const std::shared_ptr<const SegmentReader> m_segment;
    const int m_streamIndex;
    const bool m_skipPassedPictures;
    std::unique_ptr<FrameDecoder> m_decoder; // the worker's
    size_t m_nextPacket; // the worker's

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<VideoFrame> m_frames; // made, not taken yet
    double m_playhead = -1e300;
    std::optional<std::pair<int, int>> m_outputSize;
    bool m_outputSizeChanged = false;
    bool m_ended = false; // the worker handed over the last frame
    bool m_stopping = false;
    uint64_t m_packetsDecoded = 0;
    uint64_t m_picturesMade = 0;
    std::thread m_worker;
};

} // namespace av
