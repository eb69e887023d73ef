// The closed captions of a video on their way to the screen: the caption bytes of each decoded
// picture (A/53 cc_data, which FrameDecoder hands over with the picture's time), kept by time and
// decoded (Cea608Decoder) as the picture shown reaches them; and the rows drawn over the picture as
// a television draws them, white text on black boxes in the caption grid of the picture's safe area.
//
// Pictures may be decoded ahead of the one shown, more than once (a decoder started again at an
// earlier key frame) and out of the order shown: the bytes wait in time order, those at a time
// already passed are repeats and dropped, and a time shown that goes back (a seek backwards, a new
// item) starts the captions again from a blank screen. Bytes far ahead of what is shown are bounded.
//
// receive() may be called from any thread; the rest is for the thread that draws.
#pragma once

#include "platform/av/Cea608Decoder.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace av {

class ClosedCaptionTrack {
public:
    // Beyond this many pictures' bytes waiting, the earliest go.
    static constexpr size_t kMaxWaiting = 4096;

    // The caption bytes of the picture shown at the time (seconds, the stream's clock).
    void receive(double time, const uint8_t* data, size_t size);
    // Decodes what is due at the time of the picture shown; answers whether the rows changed.
    bool advanceTo(double time);
    // A blank screen, nothing waiting.
    void reset();

    const std::vector<CaptionRow>& rows() const { return m_rows; }
    // Counts the changes of the rows.
    uint64_t revision() const { return m_revision; }

    // Draws the rows over the picture's rectangle. Each row's box is drawn once per change of the
    // captions or of the rectangle's size, and kept.
    void draw(gfx::Context& context, const gfx::Rect& videoRect) const;

    // The rectangle of the caption grid in a picture's rectangle: the middle 80% across, 80% down.
    static gfx::Rect gridRect(const gfx::Rect& videoRect);

private:
    std::mutex m_lock;
    std::map<int64_t, std::vector<uint8_t>> m_waiting; // by time, in ticks of 90 kHz
    std::optional<int64_t> m_shownUpTo;
    Cea608Decoder m_decoder;
    std::vector<CaptionRow> m_rows;
    uint64_t m_revision = 0;

    // The rows drawn, for a revision and a row height in pixels.
    struct DrawnRow {
        int row = 0;
        int column = 0;
        gfx::ImagePtr image;
    };
    mutable std::vector<DrawnRow> m_drawn;
    mutable uint64_t m_drawnRevision = 0;
    mutable double m_drawnRowPixels = 0;
};

} // namespace av
