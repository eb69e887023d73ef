#include "platform/av/FrameQueue.h"

#include <algorithm>

namespace av {

FrameQueue::FrameQueue(std::shared_ptr<const SegmentReader> segment, int streamIndex, std::unique_ptr<FrameDecoder> decoder, size_t start,
    bool skipPassedPictures)
    : m_segment(std::move(segment)), m_streamIndex(streamIndex), m_skipPassedPictures(skipPassedPictures), m_decoder(std::move(decoder)),
      m_nextPacket(start)
{
    m_worker = std::thread([this] { work(); });
}

FrameQueue::~FrameQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_worker.join();
}

void FrameQueue::setOutputSize(std::optional<std::pair<int, int>> size)
{
    std::lock_guard lock(m_mutex);
    if (size == m_outputSize)
        return;
    m_outputSize = size;
    m_outputSizeChanged = true;
}

size_t FrameQueue::countPictures() const
{
    return static_cast<size_t>(std::count_if(m_frames.begin(), m_frames.end(), [](const VideoFrame& frame) { return frame.image != nullptr; }));
}

size_t FrameQueue::countPictureBytes() const
{
    size_t bytes = 0;
    for (const auto& frame : m_frames) {
        if (frame.image)
            bytes += static_cast<size_t>(frame.image->pixelWidth()) * static_cast<size_t>(frame.image->pixelHeight()) * 4;
    }
    return bytes;
}

bool FrameQueue::hasRoom() const
{
    // Two pictures always fit (the one due and the next), whatever their size: the frame after the
    // playhead can always be made.
    const size_t pictures = countPictures();
    return pictures < 2 || (pictures < kCapacity && countPictureBytes() < kPictureBudgetBytes);
}

size_t FrameQueue::framesDueBy(double time) const
{
    for (size_t i = m_frames.size(); i > 0; --i) {
        if (dueBy(m_frames[i - 1].time, time))
            return i;
    }
    return 0;
}

void FrameQueue::dropPassedPictures()
{
    const size_t due = framesDueBy(m_playhead);
    for (size_t i = 0; i + 1 < due; ++i)
        m_frames[i].image = nullptr;
}

void FrameQueue::work()
{
    const auto& packets = m_segment->packets();
    for (;;) {
        std::optional<std::optional<std::pair<int, int>>> resize;
        double playhead = 0;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_stopping || hasRoom(); });
            if (m_stopping)
                return;
            playhead = m_playhead;
            if (m_outputSizeChanged) {
                resize = m_outputSize;
                m_outputSizeChanged = false;
            }
        }
        if (resize)
            m_decoder->setOutputSize(*resize);
        if (m_skipPassedPictures)
            m_decoder->setSkipPicturesEndingBy(playhead);
        while (m_nextPacket < packets.size() && packets[m_nextPacket].streamIndex != m_streamIndex)
            ++m_nextPacket;
        const bool last = m_nextPacket == packets.size();
        // A packet the decoder refuses is a damaged picture: the ones after it still come.
        auto made = last ? m_decoder->flush() : m_decoder->decode(packets[m_nextPacket++]);
        {
            std::lock_guard lock(m_mutex);
            if (!last)
                ++m_packetsDecoded;
            if (made.ok()) {
                for (auto& frame : made.value()) {
                    m_picturesMade += frame.image != nullptr;
                    m_frames.push_back(std::move(frame));
                }
            }
            dropPassedPictures();
            m_ended = last;
        }
        m_changed.notify_all();
        if (last)
            return;
    }
}

FrameQueue::Taken FrameQueue::take(double time, std::chrono::milliseconds wait)
{
    Taken taken;
    {
        std::unique_lock lock(m_mutex);
        m_playhead = time;
        dropPassedPictures();
        auto known = [&] { return m_ended || (!m_frames.empty() && !dueBy(m_frames.back().time, time)); };
        if (wait > std::chrono::milliseconds::zero()) {
            m_changed.notify_all();
            if (wait == kWaitAsLongAsItTakes)
                m_changed.wait(lock, known);
            else
                m_changed.wait_for(lock, wait, known);
        }
        for (size_t due = framesDueBy(time); due > 0; --due) {
            taken.frames.push_back(std::move(m_frames.front()));
            m_frames.pop_front();
        }
        taken.ended = m_ended && m_frames.empty();
    }
    // Room for the worker.
    m_changed.notify_all();
    return taken;
}

std::optional<double> FrameQueue::nextFrameTime() const
{
    std::lock_guard lock(m_mutex);
    if (m_frames.empty())
        return std::nullopt;
    return m_frames.front().time;
}

uint64_t FrameQueue::picturesMade() const
{
    std::lock_guard lock(m_mutex);
    return m_picturesMade;
}

uint64_t FrameQueue::packetsDecoded() const
{
    std::lock_guard lock(m_mutex);
    return m_packetsDecoded;
}

size_t FrameQueue::picturesHeld() const
{
    std::lock_guard lock(m_mutex);
    return countPictures();
}

size_t FrameQueue::pictureBytesHeld() const
{
    std::lock_guard lock(m_mutex);
    return countPictureBytes();
}

} // namespace av
