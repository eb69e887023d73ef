// The thin progress and seek bar along the bottom of the on-demand controls: it draws the played
// part over a dark track, marks every mid-roll break with a white dot, and turns the viewer's pans
// and taps into fractions of the duration (the touch's x over the bar's width, not clamped: a
// finger past either end gives a value below 0 or above 1) that it reports to its delegate. It
// seeks nothing itself.
//
// A tap moves the bar at once and then ignores the player's progress for 0.25 s, so that the bar
// does not jump back before the seek has taken effect. While `lockUI` is set, pans and taps do
// nothing. The mid-roll times belong to their owner and are held weakly: the markers vanish when
// the owner lets them go. Without a positive duration no marker is drawn.
//
// Main thread only; the window timer runs on the main run loop.
#pragma once

#include "platform/foundation/Timer.h"
#include "platform/graphics/Context.h"
#include "platform/ui/Control.h"

#include <memory>
#include <vector>

namespace ui {
class GestureRecognizer;
class Layer;
}

class CRVNVideoPlayerScrubDelegate {
public:
    enum class Operation { scrubBegin, scrubEnded, scrubChanged };

    virtual ~CRVNVideoPlayerScrubDelegate() = default;
    // The bar sends only the operations its delegate answers (all unless told otherwise).
    virtual bool answers(Operation) const { return true; }
    // Each gets the fraction of the duration under the finger.
    virtual void scrubBegin(double /*fraction*/) {}
    virtual void scrubEnded(double /*fraction*/) {}
    virtual void scrubChanged(double /*fraction*/) {}
};

class CRVNVideoPlayerScrub : public ui::Control {
public:
    // How long player progress is ignored after a tap.
    static constexpr double kProgressIgnoreInterval = 0.25;
    // The marker dots' radius, in points.
    static constexpr double kMarkerRadius = 2;
    static const gfx::Color kTrackColor;
    static const gfx::Color kPlayedColor;

    // The bar with its pan and tap recognizers, without markers (setMiddlePoints gives them).
    static std::shared_ptr<CRVNVideoPlayerScrub> create();
    CRVNVideoPlayerScrub();
    ~CRVNVideoPlayerScrub() override;

    std::string className() const override { return "CRVNVideoPlayerScrub"; }

    float progress() const { return m_progress; }
    // Ignored while a tap's window is open; otherwise stores the value and redraws.
    void setProgress(float progress);
    float duration() const { return m_duration; }
    void setDuration(float seconds) { m_duration = seconds; }
    // Mid-roll times in seconds, held weakly.
    std::shared_ptr<const std::vector<double>> middlePoints() const { return m_middlePoints.lock(); }
    void setMiddlePoints(std::weak_ptr<const std::vector<double>> middlePoints) { m_middlePoints = std::move(middlePoints); }
    bool lockUI() const { return m_lockUI; }
    void setLockUI(bool lockUI) { m_lockUI = lockUI; }
    std::shared_ptr<CRVNVideoPlayerScrubDelegate> delegate() const { return m_delegate.lock(); }
    // Held weakly.
    void setDelegate(std::weak_ptr<CRVNVideoPlayerScrubDelegate> delegate) { m_delegate = std::move(delegate); }
    // The open window after a tap, if any.
    const std::shared_ptr<fnd::Timer>& progressIgnore() const { return m_progressIgnore; }

    // Asks for a redraw (the owner calls this when the layout mode changes, the bar when its
    // progress does): marks the bar's drawing, which a frame then draws again.
    void setNeedsDisplay();

    // Draws the bar into a context in its own coordinates.
    void drawRect(gfx::Context& context, const gfx::Rect& rect) const;

    void handlePanGesture(ui::GestureRecognizer& recognizer);
    void handleTapGesture(ui::GestureRecognizer& recognizer);
    void onProgressIgnoreTimerFired();

    void layoutSubviews() override;

private:
    class DrawingLayer;
    friend class DrawingLayer;

    void attachRecognizers();
    double fractionOfGesture(const ui::GestureRecognizer& recognizer) const;
    template<typename Send>
    void report(CRVNVideoPlayerScrubDelegate::Operation operation, Send send);

    std::shared_ptr<DrawingLayer> m_drawingLayer;
    std::weak_ptr<const std::vector<double>> m_middlePoints;
    std::weak_ptr<CRVNVideoPlayerScrubDelegate> m_delegate;
    std::shared_ptr<fnd::Timer> m_progressIgnore;
    float m_progress = 0;
    float m_duration = 0;
    bool m_lockUI = false;
};
