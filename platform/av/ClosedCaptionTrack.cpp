/*
 * Moves caption bytes from the thread that decodes to the one that draws, through a time-keyed map
 * behind a lock. Each step of the shown time decodes the entries that fell due, compares the
 * decoder's rows with the last ones and raises a revision when they differ. Drawing uses that
 * revision to tell when its kept row images are stale, so time must be advanced before new
 * captions can appear.
 */
#include "platform/av/ClosedCaptionTrack.h"

#include "platform/graphics/Font.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace av {

namespace {

constexpr double kTicksPerSecond = 90000;
// The face captions are drawn in: fixed pitch, so that the columns of the rows line up.
constexpr std::string_view kCaptionFamily = "DejaVu Sans Mono";

int64_t ticks(double seconds)
{
    return std::llround(seconds * kTicksPerSecond);
}

} // namespace

void ClosedCaptionTrack::receive(double time, const uint8_t* data, size_t size)
{
    if (!data || size < 3 || !std::isfinite(time))
        return;
    std::lock_guard lock(m_lock);
    // Bytes that come again for a waiting time replace the earlier ones, so a picture decoded
    // twice is not applied twice.
    m_waiting[ticks(time)].assign(data, data + size);
    while (m_waiting.size() > kMaxWaiting)
        m_waiting.erase(m_waiting.begin());
}

bool ClosedCaptionTrack::advanceTo(double time)
{
    if (!std::isfinite(time))
        return false;
    const int64_t at = ticks(time);
    bool decoded = false;
    {
        std::lock_guard lock(m_lock);
        if (m_shownUpTo && at < *m_shownUpTo) {
            // Back in time: the captions start again from what is decoded from here.
            m_decoder.reset();
            m_shownUpTo.reset();
            // The blank screen must be compared with the rows below even when no bytes are due.
            decoded = true;
        }
        // Due entries are erased whether decoded or not. With 9000 shown and 12000 asked for, an
        // entry at 9000 is dropped as a repeat and one at 12000 is decoded.
        for (auto it = m_waiting.begin(); it != m_waiting.end() && it->first <= at; it = m_waiting.erase(it)) {
            if (!m_shownUpTo || it->first > *m_shownUpTo)
                decoded = m_decoder.decodeA53(it->second.data(), it->second.size()) || decoded;
        }
        m_shownUpTo = std::max(at, m_shownUpTo.value_or(at));
    }
    if (!decoded)
        return false;
    auto rows = m_decoder.shownRows();
    if (rows == m_rows)
        return false;
    m_rows = std::move(rows);
    ++m_revision;
    return true;
}

void ClosedCaptionTrack::reset()
{
    std::lock_guard lock(m_lock);
    m_waiting.clear();
    m_shownUpTo.reset();
    m_decoder.reset();
    if (!m_rows.empty()) {
        m_rows.clear();
        ++m_revision;
    }
}

gfx::Rect ClosedCaptionTrack::gridRect(const gfx::Rect& videoRect)
{
    return { videoRect.x() + videoRect.width() * 0.1, videoRect.y() + videoRect.height() * 0.1, videoRect.width() * 0.8, videoRect.height() * 0.8 };
}

void ClosedCaptionTrack::draw(gfx::Context& context, const gfx::Rect& videoRect) const
{
    if (m_rows.empty() || videoRect.isEmpty())
        return;
    const gfx::Rect grid = gridRect(videoRect);
    const double rowHeight = grid.height() / Cea608Decoder::kRows;
    const double columnWidth = grid.width() / Cea608Decoder::kColumns;
    const double scale = context.baseScale();
    // The height is compared in pixels, scale included, so a change of the context's scale alone
    // also redraws the rows.
    if (m_drawnRevision != m_revision || m_drawnRowPixels != rowHeight * scale || m_drawn.empty()) {
        // Large enough to read, small enough for 32 columns of a fixed-pitch face in the grid's width.
        const double pointSize = std::max(1.0, std::min(rowHeight * 0.85, columnWidth / 0.62));
        // For a 1920 x 1080 picture the rows are 57.6 high and the columns 48 wide, so the size is
        // min(48.96, 77.4) = 48.96.
        const gfx::Font font = gfx::Font::fontWithFace({ std::string(kCaptionFamily), 400 }, pointSize);
        const double padding = std::round(pointSize * 0.25);
        m_drawn.clear();
        for (const CaptionRow& row : m_rows) {
            const gfx::Size textSize = gfx::TextLayout::sizeOfText(row.text, font);
            const gfx::Size boxSize { std::ceil(textSize.width + 2 * padding), std::ceil(rowHeight) };
            gfx::ImageContext image(boxSize, false, scale);
            image.context().setFillColor(gfx::Color::black());
            image.context().fillRect({ 0, 0, boxSize.width, boxSize.height });
            image.context().drawString(row.text, { padding, (boxSize.height - textSize.height) / 2 }, font, gfx::Color::whiteColor());
            m_drawn.push_back({ row.row, row.column, image.image() });
        }
        m_drawnRevision = m_revision;
        m_drawnRowPixels = rowHeight * scale;
    }
    for (const DrawnRow& drawn : m_drawn) {
        const gfx::Size size = drawn.image->size();
        context.drawImage(*drawn.image, { std::round(grid.x() + drawn.column * columnWidth), std::round(grid.y() + drawn.row * rowHeight), size.width, size.height });
    }
}

} // namespace av
