#include "platform/av/PlayerLayer.h"

#include "platform/graphics/Context.h"
#include "platform/ui/Damage.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>

namespace av {

namespace {

constexpr double kHalfTick = FrameQueue::kHalfTick;

} // namespace

std::shared_ptr<PlayerLayer> PlayerLayer::playerLayerWithPlayer(std::shared_ptr<Player> player)
{
    auto layer = std::make_shared<PlayerLayer>();
    layer->setPlayer(std::move(player));
    return layer;
}

PlayerLayer::~PlayerLayer() = default;

void PlayerLayer::setPlayer(std::shared_ptr<Player> player)
{
    if (player != m_player) {
        releaseQueue();
        m_captions->reset();
        m_itemObservation.reset();
        // The item going or another coming: the frames decoded from it will not show.
        if (player)
            m_itemObservation = player->observe("currentItem", ObservingOptionNew, [this] { releaseQueue(); });
        setNeedsDisplay();
    }
    m_player = std::move(player);
    // Known to the displays from the first player on (a layer made outside a shared pointer
    // shows only in snapshots).
    if (!m_announced && m_player) {
        if (auto self = weak_from_this().lock()) {
            m_announced = true;
            ui::FrameSource::announce(std::static_pointer_cast<PlayerLayer>(self));
        }
    }
}

void PlayerLayer::setVideoGravity(std::string_view gravity)
{
    if (gravity == AVLayerVideoGravityResizeAspect || gravity == AVLayerVideoGravityResizeAspectFill || gravity == AVLayerVideoGravityResize)
        changeTo(m_videoGravity, std::string(gravity));
}

uint64_t PlayerLayer::packetsDecoded() const
{
    return m_packetsRetired + (m_queue ? m_queue->packetsDecoded() : 0);
}

void PlayerLayer::retire(std::unique_ptr<FrameQueue>& queue) const
{
    if (queue) {
        m_packetsRetired += queue->packetsDecoded();
        queue.reset();
    }
}

void PlayerLayer::releaseQueue() const
{
    retire(m_queue);
    retire(m_nextQueue);
    m_queueSize.reset();
    m_frame = {};
    m_hasFrame = false;
    m_stale = nullptr;
}

std::optional<size_t> PlayerLayer::keyFrameAtOrBefore(const PlayheadPicture& picture, const StreamInfo& video)
{
    const auto& packets = picture.segment->packets();
    std::optional<size_t> start;
    for (size_t i = 0; i < packets.size(); ++i) {
        if (packets[i].streamIndex == video.index && packets[i].isKey && packets[i].time <= picture.streamTime + kHalfTick)
            start = i;
    }
    return start;
}

std::unique_ptr<FrameQueue> PlayerLayer::queueFrom(const PlayheadPicture& picture, const StreamInfo& video, size_t start,
    std::optional<std::pair<int, int>> size) const
{
    auto decoder = FrameDecoder::create(video, kDecodeThreads);
    if (!decoder.ok())
        return nullptr;
    // The first pictures already at the size asked for. The captions come as the worker decodes.
    decoder.value()->setOutputSize(size);
    decoder.value()->setCaptionSink([captions = m_captions](double time, const uint8_t* data, size_t size) { captions->receive(time, data, size); });
    // On a real clock a worker behind the playhead skips the pictures already passed.
    const bool realClock = fnd::RunLoop::main().manualClock() == nullptr;
    return std::make_unique<FrameQueue>(picture.segment, video.index, std::move(decoder).value(), start, realClock);
}

bool PlayerLayer::restartAt(const PlayheadPicture& picture, const StreamInfo& video, std::optional<std::pair<int, int>> size) const
{
    const auto& packets = picture.segment->packets();
    const auto start = keyFrameAtOrBefore(picture, video);
    // Decoding again from a key frame well past the picture shown last (drawn again after a while
    // out of sight) skips the captions sent in between: they start again from a blank screen, as
    // after a seek, rather than keep the caption of the place before. From a key frame before it,
    // the captions sent again are repeats, which the track drops.
    if (start && m_hasFrame && packets[*start].time > m_frame.time + kInOrderReachSeconds)
        m_captions->reset();
    auto stale = m_hasFrame ? m_frame.image : m_stale;
    releaseQueue();
    m_stale = std::move(stale);
    if (!start)
        return false;
    m_queue = queueFrom(picture, video, *start, size);
    if (!m_queue)
        return false;
    m_queueSize = size;
    m_restartedAt = picture.streamTime;
    return true;
}

gfx::ImagePtr PlayerLayer::currentFrame() const
{
    auto picture = m_player ? m_player->pictureAtCurrentTime() : std::nullopt;
    const StreamInfo* video = picture ? picture->segment->firstStream(MediaKind::Video) : nullptr;
    if (!video) {
        // Nothing to show (no item ready, or sound only): nothing to decode ahead either.
        releaseQueue();
        return nullptr;
    }
    // A seek (forward too) or another item leaves nothing of the captions of the place before it:
    // they start again from a blank screen, with the pictures decoded again from the key frame.
    const bool jumped = m_player->playheadJumps() != m_captionsJumps;
    if (jumped) {
        m_captionsJumps = m_player->playheadJumps();
        retire(m_nextQueue); // its worker sends no more captions
        m_captions->reset();
    }
    // The playhead reached the segment whose first pictures were decoded ahead: they go on from there.
    if (m_nextQueue && m_nextQueue->segment() == picture->segment && (!m_queue || m_queue->segment() != picture->segment)) {
        retire(m_queue);
        m_queue = std::move(m_nextQueue);
        m_queueSize = m_nextQueueSize;
    }
    auto& loop = fnd::RunLoop::main();
    m_lastDrawn = loop.now();
    const bool manualClock = loop.manualClock() != nullptr;
    const double t = picture->streamTime;
    m_sourceSize = { static_cast<double>(video->width), static_cast<double>(video->height) };
    const auto size = decodedSize();
    // Onwards from the frame shown, or from a key frame after a jump. On a manual clock pictures
    // of another size are not made from where the worker got to (that depends on its speed), but
    // again from the key frame.
    const double shownAt = m_hasFrame ? m_frame.time : m_restartedAt;
    const bool inOrder = !jumped && m_queue && m_queue->segment() == picture->segment && t + kHalfTick >= shownAt && t - shownAt <= kInOrderReachSeconds
        && (!manualClock || size == m_queueSize);
    if (!inOrder && !restartAt(*picture, *video, size))
        return nullptr;
    if (size != m_queueSize) {
        m_queue->setOutputSize(size);
        m_queueSize = size;
    }
    const auto wait = manualClock ? FrameQueue::kWaitAsLongAsItTakes : m_hasFrame ? std::chrono::milliseconds::zero() : kRestartWait;
    // The last frame at or before the playhead shows.
    for (auto& frame : m_queue->take(t, wait).frames) {
        if (frame.image) {
            m_frame = std::move(frame);
            m_hasFrame = true;
            m_stale = nullptr;
        }
    }
    prepareNextSegment(size);
    if (m_hasFrame)
        return m_frame.image;
    return manualClock ? nullptr : m_stale;
}

void PlayerLayer::prepareNextSegment(std::optional<std::pair<int, int>> size) const
{
    if (m_player->rate() <= 0)
        return;
    const auto next = m_player->pictureOfNextSegment();
    if (!next || next->secondsAway > kPrepareNextSeconds * m_player->rate())
        return;
    if (m_nextQueue && m_nextQueue->segment() == next->picture.segment)
        return;
    retire(m_nextQueue);
    const StreamInfo* video = next->picture.segment->firstStream(MediaKind::Video);
    const auto start = video ? keyFrameAtOrBefore(next->picture, *video) : std::nullopt;
    if (!start)
        return;
    m_nextQueue = queueFrom(next->picture, *video, *start, size);
    m_nextQueueSize = size;
}

gfx::Rect PlayerLayer::videoRectForSize(gfx::Size frameSize) const
{
    const gfx::Rect& b = bounds();
    if (m_videoGravity == AVLayerVideoGravityResize || frameSize.isEmpty())
        return b;
    double sx = b.width() / frameSize.width;
    double sy = b.height() / frameSize.height;
    double scale = m_videoGravity == AVLayerVideoGravityResizeAspectFill ? std::max(sx, sy) : std::min(sx, sy);
    double width = frameSize.width * scale;
    double height = frameSize.height * scale;
    return { b.midX() - width / 2, b.midY() - height / 2, width, height };
}

std::optional<std::pair<int, int>> PlayerLayer::decodedSize() const
{
    if (!m_drawnScale || m_sourceSize.isEmpty())
        return std::nullopt;
    const gfx::Rect rect = videoRectForSize(m_sourceSize);
    const int width = static_cast<int>(std::lround(rect.width() * m_drawnScale->first));
    const int height = static_cast<int>(std::lround(rect.height() * m_drawnScale->second));
    if (width < 1 || height < 1 || (width == m_sourceSize.width && height == m_sourceSize.height))
        return std::nullopt;
    // Enlarged much, or to many pixels, a picture is scaled as it is drawn: the worker's pictures
    // held ahead stay within a few of the display's size.
    if ((width > m_sourceSize.width || height > m_sourceSize.height)
        && (width > m_sourceSize.width * kEnlargeDecodedUpTo || height > m_sourceSize.height * kEnlargeDecodedUpTo
            || static_cast<int64_t>(width) * height > kMostDecodedPixels))
        return std::nullopt;
    return std::make_pair(width, height);
}

void PlayerLayer::drawContents(gfx::Context& context) const
{
    m_drawnSincePrepare = true;
    const gfx::Rect& b = bounds();
    // The pixels a point of this layer covers on the target, when it is drawn upright.
    const gfx::AffineTransform transform = context.currentTransform();
    m_drawnScale.reset();
    if (transform.b == 0 && transform.c == 0 && transform.a > 0 && transform.d > 0)
        m_drawnScale = std::make_pair(transform.a * context.baseScale(), transform.d * context.baseScale());
    context.saveGState();
    context.setFillColor(gfx::Color::black());
    context.fillRect(b);
    if (auto image = currentFrame()) {
        context.clipToRect(b);
        // Placed by the stream's own size: a picture decoded smaller keeps the same place.
        const gfx::Rect videoRect = videoRectForSize(m_sourceSize.isEmpty() ? image->size() : m_sourceSize);
        context.drawImage(*image, videoRect, gfx::ScaledCopy::NotKept); // a frame shows for a moment only
        m_captions->advanceTo(m_frame.time);
        m_captionsDrawn = m_player->closedCaptionDisplayEnabled();
        if (m_captionsDrawn)
            m_captions->draw(context, videoRect.intersection(b));
    }
    m_shownImage = m_hasFrame ? m_frame.image : nullptr;
    context.restoreGState();
}

bool PlayerLayer::isOnScreen() const
{
    const ui::Layer* layer = this;
    const ui::View* view = nullptr;
    for (; layer; layer = layer->superlayer()) {
        if (layer->isHidden() || layer->opacity() <= 0)
            return false;
        if ((view = layer->delegateView()))
            break;
    }
    if (!view)
        return false;
    ui::Window* window = view->window();
    if (!window)
        return false;
    for (std::shared_ptr<const ui::View> above; view; above = view->superview(), view = above.get()) {
        if (view->isHidden() || view->alpha() <= 0)
            return false;
    }
    return true;
}

bool PlayerLayer::isAnimating() const
{
    // A layer the last frame that was to draw it did not (under an opaque screen, or outside the
    // window) asks for no more frames: what uncovers it changes the screen, and the frame that
    // follows draws it again.
    return m_player && m_player->isPlayheadMoving() && m_drawnSincePrepare && isOnScreen();
}

bool PlayerLayer::showsAnotherPicture() const
{
    auto picture = m_player ? m_player->pictureAtCurrentTime() : std::nullopt;
    if (!picture || !picture->segment->firstStream(MediaKind::Video))
        return m_shownImage != nullptr || m_captionsDrawn; // black now
    if (!m_hasFrame || m_frame.image != m_shownImage || !m_queue || picture->segment != m_queue->segment())
        return true;
    if (m_player->closedCaptionDisplayEnabled() != m_captionsDrawn)
        return true;
    const double t = picture->streamTime;
    if (!FrameQueue::dueBy(m_frame.time, t))
        return true; // back before the frame shown
    // By the frame's own duration (the worker may not have made the next one yet), else by the next
    // frame made; due as the queue has it, or a frame drawn whole would show a picture the frame
    // drawn from the damage left out.
    if (m_frame.duration > 0)
        return FrameQueue::dueBy(m_frame.time + m_frame.duration, t);
    if (auto next = m_queue->nextFrameTime())
        return FrameQueue::dueBy(*next, t);
    return false;
}

std::optional<fnd::TimePoint> PlayerLayer::nextChange() const
{
    if (!m_hasFrame || !m_player || m_player->rate() <= 0)
        return std::nullopt;
    auto picture = m_player->pictureAtCurrentTime();
    if (!picture || !m_queue || picture->segment != m_queue->segment())
        return std::nullopt;
    // By the frame's own duration (as the worker may not have made the next one yet), else by the
    // next frame made.
    const auto next = m_frame.duration > 0 ? std::optional(m_frame.time + m_frame.duration) : m_queue->nextFrameTime();
    if (!next)
        return std::nullopt;
    // A little past the frame's time, so that the playhead has reached it when the frame is drawn.
    const double ahead = (*next - picture->streamTime + kHalfTick) / m_player->rate();
    return fnd::RunLoop::main().now() + fnd::fromSeconds(std::max(0.0, ahead));
}

void PlayerLayer::prepareFrame(fnd::TimePoint when)
{
    // A layer left undrawn (covered, or in a window no longer shown) lets its worker go.
    if (m_queue && when - m_lastDrawn >= kIdleRelease)
        releaseQueue();
    // The picture is decoded when the frame draws the layer, on the same turn of the loop: a layer
    // nobody sees decodes nothing. A layer the last frame showed marks itself when the picture at
    // the playhead is another one; when the frame does not draw it, it is covered.
    if (m_drawnSincePrepare && showsAnotherPicture()) {
        m_drawnSincePrepare = false;
        setNeedsDisplay();
        ui::Damage::layerWillBeReplaced(*this);
    }
}

} // namespace av
