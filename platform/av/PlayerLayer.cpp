#include "platform/av/PlayerLayer.h"

#include "platform/graphics/Context.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>

namespace av {

namespace {

// Half a tick of the transport stream's 90 kHz clock: a time read from a frame finds that frame.
constexpr double kHalfTick = 0.5 / 90000;

} // namespace

std::shared_ptr<PlayerLayer> PlayerLayer::playerLayerWithPlayer(std::shared_ptr<Player> player)
{
    auto layer = std::make_shared<PlayerLayer>();
    layer->setPlayer(std::move(player));
    return layer;
}

void PlayerLayer::setPlayer(std::shared_ptr<Player> player)
{
    if (player != m_player) {
        m_captions->reset();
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

bool PlayerLayer::restartAt(const SegmentReader& segment, double streamTime) const
{
    const int stream = segment.firstStream(MediaKind::Video)->index;
    const auto& packets = segment.packets();
    std::optional<size_t> start;
    for (size_t i = 0; i < packets.size(); ++i) {
        if (packets[i].streamIndex == stream && packets[i].isKey && packets[i].time <= streamTime + kHalfTick)
            start = i;
    }
    m_decoder->reset();
    m_ahead.clear();
    m_hasFrame = false;
    m_drained = false;
    m_nextPacket = start.value_or(packets.size());
    return start.has_value();
}

gfx::ImagePtr PlayerLayer::currentFrame() const
{
    auto picture = m_player ? m_player->pictureAtCurrentTime() : std::nullopt;
    if (!picture)
        return nullptr;
    const SegmentReader& segment = *picture->segment;
    const StreamInfo* video = segment.firstStream(MediaKind::Video);
    if (!video)
        return nullptr; // sound only
    const double t = picture->streamTime;
    m_sourceSize = { static_cast<double>(video->width), static_cast<double>(video->height) };
    const bool sameSegment = m_decoder && m_decodedSegment == picture->segment;
    // The frame kept still shows at this time.
    if (sameSegment && m_hasFrame && t + kHalfTick >= m_frame.time) {
        const bool beforeNext = m_ahead.empty() ? (m_drained || (m_frame.duration > 0 && t < m_frame.time + m_frame.duration))
                                                : t + kHalfTick < m_ahead.front().time;
        if (beforeNext)
            return m_frame.image;
    }
    // Onwards from the frame shown, or from a key frame after a jump.
    const bool inOrder = sameSegment && m_hasFrame && t > m_frame.time && t - m_frame.time <= kInOrderReachSeconds;
    if (!inOrder) {
        if (!sameSegment) {
            auto decoder = FrameDecoder::create(*video);
            if (!decoder.ok())
                return nullptr;
            m_decoder = std::move(decoder).value();
            m_decoder->setCaptionSink([captions = m_captions](double time, const uint8_t* data, size_t size) { captions->receive(time, data, size); });
            m_decodedSegment = picture->segment;
        }
        if (!restartAt(segment, t))
            return nullptr;
    }
    m_decoder->setOutputSize(decodedSize());
    // Decode until a frame later than the playhead is made (or the segment ends): the last one
    // at or before it shows.
    const auto& packets = segment.packets();
    for (;;) {
        while (!m_ahead.empty() && m_ahead.front().time <= t + kHalfTick) {
            m_frame = std::move(m_ahead.front());
            m_ahead.pop_front();
            m_hasFrame = true;
        }
        if (!m_ahead.empty() || m_drained)
            break;
        while (m_nextPacket < packets.size() && packets[m_nextPacket].streamIndex != video->index)
            ++m_nextPacket;
        fnd::Result<std::vector<VideoFrame>> made = std::vector<VideoFrame> {};
        if (m_nextPacket < packets.size()) {
            made = m_decoder->decode(packets[m_nextPacket++]);
            ++m_packetsDecoded;
        } else {
            made = m_decoder->flush();
            m_drained = true;
        }
        // A packet the decoder refuses is a damaged picture: the ones after it still come.
        if (made.ok()) {
            for (auto& frame : made.value())
                m_ahead.push_back(std::move(frame));
        }
    }
    return m_hasFrame ? m_frame.image : nullptr;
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
    if (width < 1 || height < 1 || width > m_sourceSize.width || height > m_sourceSize.height)
        return std::nullopt;
    if (width >= m_sourceSize.width * kShrinkDecodedBelow && height >= m_sourceSize.height * kShrinkDecodedBelow)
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
    if (!m_hasFrame || m_frame.image != m_shownImage || picture->segment != m_decodedSegment)
        return true;
    if (m_player->closedCaptionDisplayEnabled() != m_captionsDrawn)
        return true;
    const double t = picture->streamTime;
    if (t + kHalfTick < m_frame.time)
        return true; // back before the frame shown
    if (!m_ahead.empty())
        return t + kHalfTick >= m_ahead.front().time;
    if (m_drained)
        return false;
    return !(m_frame.duration > 0 && t < m_frame.time + m_frame.duration);
}

std::optional<fnd::TimePoint> PlayerLayer::nextChange() const
{
    if (!m_hasFrame || !m_player || m_player->rate() <= 0)
        return std::nullopt;
    auto picture = m_player->pictureAtCurrentTime();
    if (!picture || picture->segment != m_decodedSegment)
        return std::nullopt;
    double next = 0;
    if (!m_ahead.empty())
        next = m_ahead.front().time;
    else if (m_frame.duration > 0)
        next = m_frame.time + m_frame.duration;
    else
        return std::nullopt;
    // A little past the frame's time, so that the playhead has reached it when the frame is drawn.
    const double ahead = (next - picture->streamTime + kHalfTick) / m_player->rate();
    return fnd::RunLoop::main().now() + fnd::fromSeconds(std::max(0.0, ahead));
}

void PlayerLayer::prepareFrame(fnd::TimePoint)
{
    // The picture is decoded when the frame draws the layer, on the same turn of the loop: a layer
    // nobody sees decodes nothing. A layer the last frame showed marks itself when the picture at
    // the playhead is another one; when the frame does not draw it, it is covered.
    if (m_drawnSincePrepare && showsAnotherPicture()) {
        m_drawnSincePrepare = false;
        setNeedsDisplay();
    }
}

} // namespace av
