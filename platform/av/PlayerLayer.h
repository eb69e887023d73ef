// A layer that shows a player's video: when the window is rendered, the frame at the player's
// playhead, fitted into the bounds by the video gravity, black around it. Nothing is decoded until
// the layer is drawn; the last frame decoded is kept while the playhead stays on it. Without a
// player, an item ready to play, or a video stream (an audio-only stream), the layer is black.
#pragma once

#include "platform/av/FrameDecoder.h"
#include "platform/av/Player.h"
#include "platform/ui/Layer.h"

#include <memory>
#include <string>
#include <string_view>

namespace av {

inline constexpr std::string_view AVLayerVideoGravityResizeAspect = "AVLayerVideoGravityResizeAspect";
inline constexpr std::string_view AVLayerVideoGravityResizeAspectFill = "AVLayerVideoGravityResizeAspectFill";
inline constexpr std::string_view AVLayerVideoGravityResize = "AVLayerVideoGravityResize";

class PlayerLayer : public ui::Layer {
public:
    static std::shared_ptr<PlayerLayer> playerLayerWithPlayer(std::shared_ptr<Player> player);
    PlayerLayer() = default;
    std::string className() const override { return "PlayerLayer"; }

    const std::shared_ptr<Player>& player() const { return m_player; }
    void setPlayer(std::shared_ptr<Player> player) { m_player = std::move(player); }
    const std::string& videoGravity() const { return m_videoGravity; }
    // One of the three gravities; anything else keeps the gravity.
    void setVideoGravity(std::string_view gravity);

    // The frame at the playhead, decoded now (or the one kept); nothing when there is none.
    gfx::ImagePtr currentFrame() const;
    // Where the frame of that size goes in the bounds, by the gravity.
    gfx::Rect videoRectForSize(gfx::Size frameSize) const;

    void drawContents(gfx::Context& context) const override;

private:
    std::shared_ptr<Player> m_player;
    std::string m_videoGravity = std::string(AVLayerVideoGravityResizeAspect);

    // The decoder and the last frame, kept between renderings.
    mutable std::shared_ptr<const SegmentReader> m_decodedSegment;
    mutable std::unique_ptr<FrameDecoder> m_decoder;
    mutable VideoFrame m_frame;
    mutable bool m_hasFrame = false;
};

} // namespace av
