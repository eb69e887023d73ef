/*
 * Draws the bar in a layer of its own and turns touches into fractions for a weakly held delegate.
 * Player updates, pans and taps meet in setProgress, which stores the value that drawRect later
 * reads. A tap also sets m_progressIgnore, and while that timer is held setProgress changes
 * nothing. Bars must come from create(), since the constructor alone attaches no recognizers.
 */
#include "playback/CRVNVideoPlayerScrub.h"

#include "platform/graphics/Path.h"
#include "platform/ui/Layer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <cmath>

const gfx::Color CRVNVideoPlayerScrub::kTrackColor = gfx::Color::rgba(0, 0, 0, 0.6);
const gfx::Color CRVNVideoPlayerScrub::kPlayedColor = gfx::Color::rgba(0.0352, 0.717, 0.76, 1);

// The bar's own drawing: a layer over its background that covers its bounds and draws through
// drawRect. The bar owns the layer and clears the back pointer before it goes.
class CRVNVideoPlayerScrub::DrawingLayer final : public ui::Layer {
public:
    explicit DrawingLayer(const CRVNVideoPlayerScrub* scrub)
        : m_scrub(scrub)
    {
    }
    void detach() { m_scrub = nullptr; }
    void drawContents(gfx::Context& context) const override
    {
        // After detach() a late draw paints nothing instead of reaching a destroyed bar.
        if (m_scrub)
            m_scrub->drawRect(context, bounds());
    }

private:
    const CRVNVideoPlayerScrub* m_scrub;
};

std::shared_ptr<CRVNVideoPlayerScrub> CRVNVideoPlayerScrub::create()
{
    auto scrub = std::make_shared<CRVNVideoPlayerScrub>();
    // Needs the shared_ptr made above, because attachRecognizers calls shared_from_this.
    scrub->attachRecognizers();
    return scrub;
}

CRVNVideoPlayerScrub::CRVNVideoPlayerScrub()
    : m_drawingLayer(std::make_shared<DrawingLayer>(this))
{
    setBackgroundColor(gfx::Color::clear());
    // The track is only 60% opaque, so what lies behind the bar has to show through.
    setOpaque(false);
    setUserInteractionEnabled(true);
    layer().addSublayer(m_drawingLayer);
}

CRVNVideoPlayerScrub::~CRVNVideoPlayerScrub()
{
    m_drawingLayer->detach();
    if (m_progressIgnore)
        m_progressIgnore->invalidate();
}

void CRVNVideoPlayerScrub::attachRecognizers()
{
    // The bar holds its recognizers, so a strong capture in their handlers would form a cycle and
    // keep it alive.
    std::weak_ptr<CRVNVideoPlayerScrub> weak = std::static_pointer_cast<CRVNVideoPlayerScrub>(shared_from_this());
    addGestureRecognizer(std::make_shared<ui::PanGestureRecognizer>([weak](ui::GestureRecognizer& recognizer) {
        if (auto self = weak.lock())
            self->handlePanGesture(recognizer);
    }));
    addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& recognizer) {
        if (auto self = weak.lock())
            self->handleTapGesture(recognizer);
    }));
}

void CRVNVideoPlayerScrub::layoutSubviews()
{
    // Gives the drawing layer the bar's current size; drawContents passes these bounds on as the
    // area to fill.
    m_drawingLayer->setFrame(bounds());
}

void CRVNVideoPlayerScrub::setProgress(float progress)
{
    // A held timer means the window after a tap is open. The value is not clamped, so a pan past
    // the end can store 1.2.
    if (m_progressIgnore || progress == m_progress)
        return;
    setNeedsDisplay();
    m_progress = progress;
}

void CRVNVideoPlayerScrub::setNeedsDisplay()
{
    m_drawingLayer->setNeedsDisplay();
}

void CRVNVideoPlayerScrub::drawRect(gfx::Context& context, const gfx::Rect& rect) const
{
    const double width = bounds().size.width;
    const double height = bounds().size.height;

    context.setFillColor(kTrackColor);
    context.fillRect(rect);

    context.setFillColor(kPlayedColor);
    // Painted over the track: at a width of 300 and a progress of 0.4 the played part is 120
    // points wide.
    context.fillRect({ 0, rect.origin.y, width * m_progress, rect.size.height });

    // One path of dots, filled once. Without a positive duration a time has no place on the bar.
    const auto points = middlePoints();
    // The locked pointer keeps the times alive for the whole loop. The negated test also rejects a
    // NaN duration.
    if (!points || !(m_duration > 0))
        return;
    gfx::Path dots;
    for (double time : *points) {
        // With a width of 300 and a duration of 600 s, a break at 150 s is centred at x = 75, so
        // its dot spans 73 to 77.
        const double x = width * (time / m_duration);
        if (!std::isfinite(x))
            continue;
        dots.addEllipseInRect({ x - kMarkerRadius, height / 2 - kMarkerRadius, 2 * kMarkerRadius, 2 * kMarkerRadius });
    }
    context.setFillColor(gfx::Color::whiteColor());
    context.fillPath(dots);
}

double CRVNVideoPlayerScrub::fractionOfGesture(const ui::GestureRecognizer& recognizer) const
{
    const double width = bounds().size.width;
    if (!(width > 0))
        return 0; // a bar without width has no fractions
    // On a bar 300 wide, a touch at 75 gives 0.25 and one at -30 gives -0.1.
    return recognizer.locationInView(this).x / width;
}

template<typename Send>
void CRVNVideoPlayerScrub::report(CRVNVideoPlayerScrubDelegate::Operation operation, Send send)
{
    // The lock keeps the delegate alive during the call; if it is already gone, the report is
    // dropped.
    if (auto delegate = m_delegate.lock(); delegate && delegate->answers(operation))
        send(*delegate);
}

void CRVNVideoPlayerScrub::handlePanGesture(ui::GestureRecognizer& recognizer)
{
    if (m_lockUI)
        return;
    using Operation = CRVNVideoPlayerScrubDelegate::Operation;
    const double fraction = fractionOfGesture(recognizer);
    switch (recognizer.state()) {
    case ui::GestureRecognizerState::Began:
        report(Operation::scrubBegin, [&](auto& delegate) { delegate.scrubBegin(fraction); });
        break;
    case ui::GestureRecognizerState::Changed:
        report(Operation::scrubChanged, [&](auto& delegate) { delegate.scrubChanged(fraction); });
        // Within a tap's window this has no effect, though the delegate has still been told the
        // fraction.
        setProgress(static_cast<float>(fraction));
        break;
    case ui::GestureRecognizerState::Ended:
        // Leaves the progress as the last change set it, until the next setProgress.
        report(Operation::scrubEnded, [&](auto& delegate) { delegate.scrubEnded(fraction); });
        break;
    default: // cancelled or failed: the scrub is dropped without an end
        break;
    }
}

void CRVNVideoPlayerScrub::handleTapGesture(ui::GestureRecognizer& recognizer)
{
    if (m_lockUI)
        return;
    using Operation = CRVNVideoPlayerScrubDelegate::Operation;
    const double fraction = fractionOfGesture(recognizer);
    // Has to come before the timer is stored, since from then on setProgress returns early and the
    // bar would not move to the tap.
    setProgress(static_cast<float>(fraction));

    // A later tap replaces the window without closing the earlier timer: whichever fires first
    // closes the window.
    std::weak_ptr<CRVNVideoPlayerScrub> weak = std::static_pointer_cast<CRVNVideoPlayerScrub>(shared_from_this());
    m_progressIgnore = fnd::Timer::scheduledTimerWithTimeInterval(kProgressIgnoreInterval, /*repeats=*/false, [weak](fnd::Timer&) {
        if (auto self = weak.lock())
            self->onProgressIgnoreTimerFired();
    });

    // A tap reports a change and an end with the same fraction but no begin, so a delegate must
    // cope with an end that had no begin.
    report(Operation::scrubChanged, [&](auto& delegate) { delegate.scrubChanged(fraction); });
    report(Operation::scrubEnded, [&](auto& delegate) { delegate.scrubEnded(fraction); });
}

void CRVNVideoPlayerScrub::onProgressIgnoreTimerFired()
{
    // Clearing the member is what lets setProgress work again; the local pointer keeps the timer
    // alive until it is invalidated.
    if (auto timer = std::exchange(m_progressIgnore, nullptr); timer && timer->isValid())
        timer->invalidate();
}
