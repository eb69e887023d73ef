#include "platform/av/PlayerLayer.h"

#include "platform/graphics/Context.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <cairo.h>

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

void PlayerLayer::setPlayer(std::shared_ptr<Player> player)
{
    if (player != m_player) {
        releaseQueue();
        m_hasFrame = false;
        m_stale = nullptr;
        m_captions->reset();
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
        m_videoGravity = std::string(gravity);
}

PlayerLayer::~PlayerLayer() = default;

uint64_t PlayerLayer::packetsDecoded() const
{
    return m_packetsRetired + (m_queue ? m_queue->packetsDecoded() : 0);
}

void PlayerLayer::releaseQueue() const
{
    if (m_queue) {
        m_packetsRetired += m_queue->packetsDecoded();
        m_queue.reset();
    }
}

bool PlayerLayer::restartAt(const PlayheadPicture& picture, const StreamInfo& video) const
{
    const auto& packets = picture.segment->packets();
    std::optional<size_t> start;
    for (size_t i = 0; i < packets.size(); ++i) {
        if (packets[i].streamIndex == video.index && packets[i].isKey && packets[i].time <= picture.streamTime + kHalfTick)
            start = i;
    }
    releaseQueue();
    if (m_hasFrame)
        m_stale = m_frame.image;
    m_hasFrame = false;
    if (!start)
        return false;
    auto decoder = FrameDecoder::create(video);
    if (!decoder.ok())
        return false;
    m_pictureSize = { static_cast<double>(video.width), static_cast<double>(video.height) };
    // The first pictures already at the size drawn. The captions come as the worker decodes.
    decoder.value()->setOutputSize(outputSize());
    decoder.value()->setCaptionSink([captions = m_captions](double time, const uint8_t* data, size_t size) { captions->receive(time, data, size); });
    m_queue = std::make_unique<FrameQueue>(picture.segment, video.index, std::move(decoder).value(), *start);
    m_restartedAt = picture.streamTime;
    return true;
}

gfx::ImagePtr PlayerLayer::currentFrame() const
{
    auto picture = m_player ? m_player->pictureAtCurrentTime() : std::nullopt;
    if (!picture)
        return nullptr;
    const StreamInfo* video = picture->segment->firstStream(MediaKind::Video);
    if (!video)
        return nullptr; // sound only
    auto& loop = fnd::RunLoop::main();
    m_lastUsed = loop.now();
    const bool manualClock = loop.manualClock() != nullptr;
    const double t = picture->streamTime;
    // Onwards from the frame shown, or from a key frame after a jump.
    const double shownAt = m_hasFrame ? m_frame.time : m_restartedAt;
    const bool inOrder = m_queue && m_queue->segment() == picture->segment && t + kHalfTick >= shownAt && t - shownAt <= kInOrderReachSeconds;
    if (!inOrder && !restartAt(*picture, *video))
        return nullptr;
    m_queue->setOutputSize(outputSize());
    const auto wait = manualClock ? FrameQueue::kWaitAsLongAsItTakes : m_hasFrame ? std::chrono::milliseconds::zero() : std::chrono::milliseconds(kRestartWait);
    // The last frame at or before the playhead shows.
    for (auto& frame : m_queue->take(t, wait).frames) {
        if (frame.image) {
            m_frame = std::move(frame);
            m_hasFrame = true;
            m_stale = nullptr;
        }
    }
    if (m_hasFrame)
        return m_frame.image;
    return manualClock ? nullptr : m_stale;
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

std::optional<std::pair<int, int>> PlayerLayer::outputSize() const
{
    // On a manual clock the pictures keep their own size (what is drawn does not depend on the
    // worker), as they do when drawn at least as large.
    if (!m_deviceScale || m_pictureSize.isEmpty() || fnd::RunLoop::main().manualClock())
        return std::nullopt;
    const gfx::Rect rect = videoRectForSize(m_pictureSize);
    const double width = rect.width() * m_deviceScale->first, height = rect.height() * m_deviceScale->second;
    if (width >= m_pictureSize.width || height >= m_pictureSize.height)
        return std::nullopt;
    return std::pair { std::max(1, static_cast<int>(std::lround(width))), std::max(1, static_cast<int>(std::lround(height))) };
}

void PlayerLayer::drawContents(gfx::Context& context) const
{
    m_drawnSincePrepare = true;
    const gfx::Rect& b = bounds();
    context.saveGState();
    context.setFillColor(gfx::Color::black());
    context.fillRect(b);
    // Pixels per point where the layer is drawn, when upright (not turned, sheared or flipped).
    double widthX = 1, widthY = 0, heightX = 0, heightY = 1;
    cairo_user_to_device_distance(context.cairoContext(), &widthX, &widthY);
    cairo_user_to_device_distance(context.cairoContext(), &heightX, &heightY);
    m_deviceScale = std::nullopt;
    if (widthY == 0 && heightX == 0 && widthX > 0 && heightY > 0)
        m_deviceScale = std::pair { widthX, heightY };
    if (auto image = currentFrame()) {
        context.clipToRect(b);
        const gfx::Rect videoRect = videoRectForSize(m_pictureSize.isEmpty() || image->size() == m_pictureSize ? image->size() : m_pictureSize);
        context.drawImage(*image, videoRect);
        m_captions->advanceTo(m_frame.time);
        if (m_player->closedCaptionDisplayEnabled())
            m_captions->draw(context, videoRect.intersection(b));
    }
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
    // A layer the last frame did not draw (under an opaque screen) asks for no more frames: what
    // uncovers it changes the screen, and the frame that follows draws it again.
    return m_player && m_player->isPlayheadMoving() && m_drawnSincePrepare && isOnScreen();
}

std::optional<fnd::TimePoint> PlayerLayer::nextChange() const
{
    if (!m_hasFrame || m_frame.duration <= 0 || !m_player || m_player->rate() <= 0)
        return std::nullopt;
    auto picture = m_player->pictureAtCurrentTime();
    if (!picture || !m_queue || picture->segment != m_queue->segment())
        return std::nullopt;
    const double ahead = (m_frame.time + m_frame.duration - picture->streamTime) / m_player->rate();
    return fnd::RunLoop::main().now() + fnd::fromSeconds(std::max(0.0, ahead));
}

void PlayerLayer::prepareFrame(fnd::TimePoint when)
{
    if (m_queue && when - m_lastUsed >= kIdleRelease)
        releaseQueue();
    // The picture is decoded when the frame draws the layer, on the same turn of the loop: a layer
    // nobody sees decodes nothing.
    m_drawnSincePrepare = false;
}

} // namespace av
