// A layer that shows a player's video: when the window is rendered, the frame at the player's
// playhead, fitted into the bounds by the video gravity, black around it. Without a player, an item
// ready to play, or a video stream (an audio-only stream), the layer is black.
//
// Decoding. Nothing is decoded until the layer is drawn (a snapshot, or a frame of a desktop
// display that shows it): a layer under an opaque screen decodes nothing while its player's clock,
// events and sound go on. A playing video is
// decoded in order: the decoder goes on from the frame shown to the next ones, one packet at a time,
// keeping the frames it made ahead of the playhead until their time comes. A jump (a seek, a new
// segment, the playhead more than a second past the frame shown) starts again at the key frame at
// or before the playhead. The frame shown is kept while the playhead stays on it.
//
// Closed captions. The caption bytes of the pictures decoded go to the layer's caption track, which
// decodes them as the pictures are shown; while the player's closed-caption display is enabled, the
// captions are drawn over the picture.
//
// As a frame source the layer animates while it is in a shown window, not hidden, drawn by the last
// frame that was to draw it, and its player's playhead moves. Before a frame it marks itself for
// drawing (Damage.h) when the picture at the playhead is not the one it shows: a frame draws it
// only then, and only where it is. Main thread only.
#pragma once

#include "platform/av/ClosedCaptionTrack.h"
#include "platform/av/FrameDecoder.h"
#include "platform/av/Player.h"
#include "platform/ui/FrameSource.h"
#include "platform/ui/Layer.h"

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace av {

inline constexpr std::string_view AVLayerVideoGravityResizeAspect = "AVLayerVideoGravityResizeAspect";
inline constexpr std::string_view AVLayerVideoGravityResizeAspectFill = "AVLayerVideoGravityResizeAspectFill";
inline constexpr std::string_view AVLayerVideoGravityResize = "AVLayerVideoGravityResize";

class PlayerLayer : public ui::Layer, public ui::FrameSource {
public:
    // How far past the frame shown the playhead may move and still be followed frame by frame.
    static constexpr double kInOrderReachSeconds = 1;

    static std::shared_ptr<PlayerLayer> playerLayerWithPlayer(std::shared_ptr<Player> player);
    PlayerLayer() = default;
    std::string className() const override { return "PlayerLayer"; }

    const std::shared_ptr<Player>& player() const { return m_player; }
    void setPlayer(std::shared_ptr<Player> player);
    const std::string& videoGravity() const { return m_videoGravity; }
    // One of the three gravities; anything else keeps the gravity.
    void setVideoGravity(std::string_view gravity);

    // The frame at the playhead, decoded now (or the one kept); nothing when there is none. When
    // the layer was last drawn much smaller than the stream's pictures, they are decoded at the size
    // they were drawn at (the scaling done with the colour conversion, once a picture, rather than
    // by a filter over all the picture's pixels as it is drawn).
    gfx::ImagePtr currentFrame() const;
    // Where the frame of that size goes in the bounds, by the gravity.
    gfx::Rect videoRectForSize(gfx::Size frameSize) const;

    void drawContents(gfx::Context& context) const override;

    // ui::FrameSource.
    bool isAnimating() const override;
    // When the playhead reaches the frame after the one shown.
    std::optional<fnd::TimePoint> nextChange() const override;
    void prepareFrame(fnd::TimePoint when) override;

    // The captions of the pictures shown.
    const ClosedCaptionTrack& closedCaptions() const { return *m_captions; }

    // Packets handed to the decoder so far (how much decoding the frames shown took).
    uint64_t packetsDecoded() const { return m_packetsDecoded; }

private:
    // In a window that is shown, with this layer and every view above it not hidden.
    bool isOnScreen() const;
    // Whether drawing the layer now would show another picture than it shows (or the captions
    // turned on or off).
    bool showsAnotherPicture() const;
    // Pictures shown smaller than this part of their size (in either direction) are decoded at the
    // size they are drawn at.
    static constexpr double kShrinkDecodedBelow = 0.75;
    // The size in pixels to decode the pictures at: nothing for the stream's own size.
    std::optional<std::pair<int, int>> decodedSize() const;
    // Starts decoding at the key frame at or before the stream time; false when there is none.
    bool restartAt(const SegmentReader& segment, double streamTime) const;

    std::shared_ptr<Player> m_player;
    std::string m_videoGravity = std::string(AVLayerVideoGravityResizeAspect);
    bool m_announced = false;
    mutable bool m_drawnSincePrepare = true; // drawn since it last marked itself for a frame
    mutable gfx::ImagePtr m_shownImage; // the picture last drawn
    mutable bool m_captionsDrawn = false;

    // The decoder, where it stands in its segment, and the frames it made; kept between renderings.
    mutable std::shared_ptr<const SegmentReader> m_decodedSegment;
    mutable std::unique_ptr<FrameDecoder> m_decoder;
    mutable size_t m_nextPacket = 0; // the next packet of the segment to hand the decoder
    mutable bool m_drained = false; // every packet of the segment was handed over
    mutable std::deque<VideoFrame> m_ahead; // made, and later than the frame shown
    mutable VideoFrame m_frame;
    mutable bool m_hasFrame = false;
    mutable uint64_t m_packetsDecoded = 0;
    mutable gfx::Size m_sourceSize; // the stream's pictures' own size, in pixels
    mutable std::optional<std::pair<double, double>> m_drawnScale; // pixels a point, as last drawn upright
    std::shared_ptr<ClosedCaptionTrack> m_captions = std::make_shared<ClosedCaptionTrack>();
};

} // namespace av
