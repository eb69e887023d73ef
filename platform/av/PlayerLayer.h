// A layer that shows a player's video: when the window is rendered, the frame at the player's
// playhead, fitted into the bounds by the video gravity, black around it. Without a player, an item
// ready to play, or a video stream (an audio-only stream), the layer is black.
//
// Decoding. Nothing is decoded until the layer is drawn (a snapshot, or a frame of a desktop
// display that shows it): a layer under an opaque screen decodes nothing while its player's clock,
// events and sound go on. A playing video is decoded in order on a worker thread (FrameQueue), a few
// frames ahead of the playhead, pictures converted to the size they are drawn at when that is
// smaller than the stream's; drawing takes the frame that is due. A jump (a seek, a new segment,
// the playhead more than a second past the frame shown) starts decoding again at the key frame at
// or before the playhead. The frame shown is kept while the playhead stays on it; a layer not drawn
// for a second lets its worker go.
//
// On a manual clock (tests, the runner's --virtual-time) drawing waits for the frame at the
// playhead, and pictures keep the stream's size, so that what is drawn does not depend on how fast
// the worker is. On a real clock drawing waits for it only after a jump, and briefly
// (kRestartWait): a worker that falls behind shows as a frame kept a little longer.
//
// Closed captions. The caption bytes of the pictures decoded go to the layer's caption track, which
// decodes them as the pictures are shown; while the player's closed-caption display is enabled, the
// captions are drawn over the picture.
//
// As a frame source the layer animates while it is in a shown window, not hidden, drawn by the last
// frame, and its player's playhead moves; its picture changes when the playhead reaches the end of
// the frame shown. Main thread only.
#pragma once

#include "platform/av/ClosedCaptionTrack.h"
#include "platform/av/FrameQueue.h"
#include "platform/av/Player.h"
#include "platform/ui/FrameSource.h"
#include "platform/ui/Layer.h"

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace av {

inline constexpr std::string_view AVLayerVideoGravityResizeAspect = "AVLayerVideoGravityResizeAspect";
inline constexpr std::string_view AVLayerVideoGravityResizeAspectFill = "AVLayerVideoGravityResizeAspectFill";
inline constexpr std::string_view AVLayerVideoGravityResize = "AVLayerVideoGravityResize";

class PlayerLayer : public ui::Layer, public ui::FrameSource {
public:
    // How far past the frame shown the playhead may move and still be followed frame by frame.
    static constexpr double kInOrderReachSeconds = 1;
    // How long drawing on a real clock waits for the frame at the playhead after a jump.
    static constexpr std::chrono::milliseconds kRestartWait { 50 };
    // How long a layer goes undrawn before its worker is let go.
    static constexpr std::chrono::seconds kIdleRelease { 1 };

    ~PlayerLayer() override;

    static std::shared_ptr<PlayerLayer> playerLayerWithPlayer(std::shared_ptr<Player> player);
    PlayerLayer() = default;
    std::string className() const override { return "PlayerLayer"; }

    const std::shared_ptr<Player>& player() const { return m_player; }
    void setPlayer(std::shared_ptr<Player> player);
    const std::string& videoGravity() const { return m_videoGravity; }
    // One of the three gravities; anything else keeps the gravity.
    void setVideoGravity(std::string_view gravity);

    // The frame at the playhead, decoded now (or the one kept); nothing when there is none.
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
    uint64_t packetsDecoded() const;
    // Whether a worker decodes for the layer now.
    bool isDecoding() const { return m_queue != nullptr; }

private:
    // In a window that is shown, with this layer and every view above it not hidden.
    bool isOnScreen() const;
    // Starts decoding at the key frame at or before the playhead; false when there is none.
    bool restartAt(const PlayheadPicture& picture, const StreamInfo& video) const;
    void releaseQueue() const;
    // The size pictures are converted to: the pixels they land on when drawn, when fewer than their own.
    std::optional<std::pair<int, int>> outputSize() const;

    std::shared_ptr<Player> m_player;
    std::string m_videoGravity = std::string(AVLayerVideoGravityResizeAspect);
    bool m_announced = false;
    mutable bool m_drawnSincePrepare = true; // drawn since the display last prepared a frame

    // The frames decoded ahead, and the one shown; kept between renderings.
    mutable std::unique_ptr<FrameQueue> m_queue;
    mutable double m_restartedAt = 0; // the playhead the queue started for
    mutable VideoFrame m_frame;
    mutable bool m_hasFrame = false; // m_frame came from the queue
    mutable gfx::ImagePtr m_stale; // shown after a jump on a real clock until the queue has a frame
    mutable gfx::Size m_pictureSize; // the stream's pictures' own size
    mutable std::optional<std::pair<double, double>> m_deviceScale; // pixels per point where last drawn, when upright
    mutable fnd::TimePoint m_lastUsed {};
    mutable uint64_t m_packetsRetired = 0; // decoded by the queues let go
    std::shared_ptr<ClosedCaptionTrack> m_captions = std::make_shared<ClosedCaptionTrack>();
};

} // namespace av
