// A layer that shows a player's video: when the window is rendered, the frame at the player's
// playhead, fitted into the bounds by the video gravity, black around it. Without a player, an item
// ready to play, or a video stream (an audio-only stream), the layer is black.
//
// Decoding. Nothing is decoded until the layer is drawn (a snapshot, or a frame of a desktop
// display that shows it): a layer under an opaque screen decodes nothing while its player's clock,
// events and sound go on. A playing video is decoded in order on a worker thread (FrameQueue, with
// the decoder's own frame threads), a few frames ahead of the playhead, and converted there;
// drawing takes the frame that is due. A jump (a seek, a new segment, the playhead more than a
// second past the frame shown) starts decoding again at the key frame at or before the playhead.
// The frame shown is kept while the playhead stays on it. The worker goes, with the pictures it
// made, when the player's item goes or changes, when the layer gets another player, and when the
// layer has not been drawn for a second.
//
// On a manual clock (tests, the runner's --virtual-time) drawing waits for the frame at the
// playhead, and a change of the size pictures are decoded at starts decoding again, so that what
// is drawn never depends on how fast the worker is. On a real clock drawing waits for it only after
// a jump, and briefly (kRestartWait): a worker that falls behind shows as a frame kept a little
// longer.
//
// Closed captions. The caption bytes of the pictures decoded go to the layer's caption track, which
// decodes them as the pictures are shown; while the player's closed-caption display is enabled, the
// captions are drawn over the picture. A seek (forward too) or another item starts them again from
// a blank screen: the caption of the place before it is never shown after it.
//
// As a frame source the layer animates while it is in a shown window, not hidden, drawn by the last
// frame that was to draw it, and its player's playhead moves; its picture changes when the playhead
// reaches the frame after the one shown. Before a frame it marks itself for drawing (Damage.h) when
// the picture at the playhead is not the one it shows: a frame draws it only then, and only where
// it is. Main thread only.
#pragma once

#include "platform/av/ClosedCaptionTrack.h"
#include "platform/av/FrameQueue.h"
#include "platform/av/Player.h"
#include "platform/ui/FrameSource.h"
#include "platform/ui/Layer.h"

#include <chrono>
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
    // How long drawing on a real clock waits for the frame at the playhead after a jump.
    static constexpr std::chrono::milliseconds kRestartWait { 50 };
    // How long a layer goes undrawn before its worker is let go.
    static constexpr std::chrono::seconds kIdleRelease { 1 };
    // The decoder's frame threads: large pictures come at their rate with one core each for a few.
    static constexpr int kDecodeThreads = 4;
    // How long before the playhead reaches the next segment its first pictures are decoded: a
    // decoder started at the boundary took a few pictures' time to give its first, and on a real
    // clock pictures were left out there.
    static constexpr double kPrepareNextSeconds = 0.5;

    ~PlayerLayer() override;

    static std::shared_ptr<PlayerLayer> playerLayerWithPlayer(std::shared_ptr<Player> player);
    PlayerLayer() = default;
    std::string className() const override { return "PlayerLayer"; }

    const std::shared_ptr<Player>& player() const { return m_player; }
    void setPlayer(std::shared_ptr<Player> player);
    const std::string& videoGravity() const { return m_videoGravity; }
    // One of the three gravities; anything else keeps the gravity.
    void setVideoGravity(std::string_view gravity);

    // The frame at the playhead, decoded now (or the one kept); nothing when there is none. When
    // the layer was last drawn at another size than the stream's pictures, they are decoded at the
    // size they were drawn at (the scaling done with the colour conversion, once a picture, on the
    // worker, rather than by a filter over all the picture's pixels as it is drawn): drawing one is
    // then a copy of its rows.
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
    // Whether a worker decodes for the layer now, and the pictures it holds made and not shown.
    bool isDecoding() const { return m_queue != nullptr; }
    size_t picturesHeld() const { return m_queue ? m_queue->picturesHeld() : 0; }
    // Whether a worker decodes the next segment's first pictures ahead.
    bool decodesNextSegment() const { return m_nextQueue != nullptr; }

private:
    // In a window that is shown, with this layer and every view above it not hidden.
    bool isOnScreen() const;
    // Pictures drawn at another size than their own are decoded at the size they are drawn at,
    // unless enlarged more than this, or to more pixels than these.
    static constexpr double kEnlargeDecodedUpTo = 2;
    static constexpr int64_t kMostDecodedPixels = 2560 * 1600;
    // The size in pixels to decode the pictures at: nothing for the stream's own size.
    std::optional<std::pair<int, int>> decodedSize() const;
    // Starts decoding at the key frame at or before the playhead, the pictures at `size`; false
    // when there is none.
    bool restartAt(const PlayheadPicture& picture, const StreamInfo& video, std::optional<std::pair<int, int>> size) const;
    static std::optional<size_t> keyFrameAtOrBefore(const PlayheadPicture& picture, const StreamInfo& video);
    // A worker decoding `picture`'s segment from packet `start`, its pictures at `size`.
    std::unique_ptr<FrameQueue> queueFrom(const PlayheadPicture& picture, const StreamInfo& video, size_t start,
        std::optional<std::pair<int, int>> size) const;
    // Starts decoding the next segment's first pictures when the playhead is about to reach it.
    void prepareNextSegment(std::optional<std::pair<int, int>> size) const;
    // Lets the worker go with the frames it made, and forgets the frame shown.
    void releaseQueue() const;
    void retire(std::unique_ptr<FrameQueue>& queue) const;
    // Whether drawing the layer now would show another picture than it shows (or the captions
    // turned on or off).
    bool showsAnotherPicture() const;

    std::shared_ptr<Player> m_player;
    std::string m_videoGravity = std::string(AVLayerVideoGravityResizeAspect);
    bool m_announced = false;
    mutable bool m_drawnSincePrepare = true; // drawn since it last marked itself for a frame
    mutable gfx::ImagePtr m_shownImage; // the picture last drawn
    mutable bool m_captionsDrawn = false;

    av::Observation m_itemObservation; // the player's item changing lets the worker go

    // The frames decoded ahead, and the one shown; kept between renderings.
    mutable std::unique_ptr<FrameQueue> m_queue;
    mutable std::optional<std::pair<int, int>> m_queueSize; // the size the queue decodes at now
    mutable std::unique_ptr<FrameQueue> m_nextQueue; // the next segment's first pictures, decoded ahead
    mutable std::optional<std::pair<int, int>> m_nextQueueSize;
    mutable double m_restartedAt = 0; // the playhead the queue started for
    mutable VideoFrame m_frame;
    mutable bool m_hasFrame = false; // m_frame came from the queue
    mutable gfx::ImagePtr m_stale; // shown after a jump on a real clock until the queue has a frame
    mutable fnd::TimePoint m_lastDrawn {};
    mutable uint64_t m_packetsRetired = 0; // decoded by the queues let go
    mutable gfx::Size m_sourceSize; // the stream's pictures' own size, in pixels
    mutable std::optional<std::pair<double, double>> m_drawnScale; // pixels a point, as last drawn upright
    std::shared_ptr<ClosedCaptionTrack> m_captions = std::make_shared<ClosedCaptionTrack>();
    mutable uint64_t m_captionsJumps = 0; // the player's playhead jumps the captions were started again for
};

} // namespace av
