#include "platform/av/PlayerLayer.h"

#include "platform/graphics/Context.h"

#include <algorithm>

namespace av {

std::shared_ptr<PlayerLayer> PlayerLayer::playerLayerWithPlayer(std::shared_ptr<Player> player)
{
    auto layer = std::make_shared<PlayerLayer>();
    layer->setPlayer(std::move(player));
    return layer;
}

void PlayerLayer::setVideoGravity(std::string_view gravity)
{
    if (gravity == AVLayerVideoGravityResizeAspect || gravity == AVLayerVideoGravityResizeAspectFill || gravity == AVLayerVideoGravityResize)
        m_videoGravity = std::string(gravity);
}

gfx::ImagePtr PlayerLayer::currentFrame() const
{
    auto picture = m_player ? m_player->pictureAtCurrentTime() : std::nullopt;
    if (!picture)
        return nullptr;
    const StreamInfo* video = picture->segment->firstStream(MediaKind::Video);
    if (!video)
        return nullptr; // sound only
    // The frame kept still shows at this time.
    if (m_hasFrame && m_decodedSegment == picture->segment && picture->streamTime >= m_frame.time
        && (m_frame.duration <= 0 || picture->streamTime < m_frame.time + m_frame.duration))
        return m_frame.image;
    if (m_decodedSegment != picture->segment || !m_decoder) {
        auto decoder = FrameDecoder::create(*video);
        if (!decoder.ok())
            return nullptr;
        m_decoder = std::move(decoder).value();
        m_decodedSegment = picture->segment;
    }
    auto frame = m_decoder->frameAtTime(*picture->segment, picture->streamTime);
    if (!frame.ok()) {
        m_hasFrame = false;
        return nullptr;
    }
    m_frame = std::move(frame).value();
    m_hasFrame = true;
    return m_frame.image;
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

void PlayerLayer::drawContents(gfx::Context& context) const
{
    const gfx::Rect& b = bounds();
    context.saveGState();
    context.setFillColor(gfx::Color::black());
    context.fillRect(b);
    if (auto image = currentFrame()) {
        context.clipToRect(b);
        context.drawImage(*image, videoRectForSize(image->size()));
    }
    context.restoreGState();
}

} // namespace av
