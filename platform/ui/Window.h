// A window: the root of a view tree shown on the screen, at a level (normal windows below alert
// windows). Its coordinate space is the screen's. The key window gets the events that are not about
// a place (remote control, keyboard). A window runs its tree's layout pass on the run loop when a
// view asks for layout, holds the root view controller whose view fills it, and delivers touches:
// hit testing, gesture recognizers, then the touched view.
#pragma once

#include "platform/ui/View.h"

#include <map>
#include <memory>
#include <vector>

namespace ui {

class GestureArena;
class ViewController;

class Window : public View {
public:
    static constexpr double kLevelNormal = 0;
    static constexpr double kLevelStatusBar = 1000;
    static constexpr double kLevelAlert = 2000;

    // A window over the whole screen unless a frame is given.
    Window();
    explicit Window(const gfx::Rect& frame);
    ~Window() override;

    static std::shared_ptr<Window> create(const gfx::Rect& frame);
    static std::shared_ptr<Window> create();

    std::string className() const override { return "Window"; }

    double windowLevel() const { return m_windowLevel; }
    void setWindowLevel(double level) { changeContent(m_windowLevel, level); }

    // Shows the window and makes it the key window of the application.
    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;

    // The controller whose view fills the window; setting one installs its view.
    std::shared_ptr<ViewController> rootViewController() const { return m_rootViewController; }
    void setRootViewController(std::shared_ptr<ViewController> controller);

    // Runs the layout pass on the next turn of the main run loop (once, however often it is asked).
    void scheduleLayoutPass();

    // Touch delivery, in window coordinates. Returns the touch's identifier; moves and ends name it.
    int beginTouch(gfx::Point location);
    void moveTouch(int identifier, gfx::Point location);
    void endTouch(int identifier, gfx::Point location);
    void cancelTouch(int identifier);
    // The number of fingers down.
    size_t activeTouchCount() const;

    Responder* nextResponder() const override;

    // Whether a presentation or dismissal in this window is under way (another one is refused).
    bool isTransitionInProgress() const { return m_transitionInProgress; }

private:
    friend class ViewController;
    std::shared_ptr<ViewController> m_rootViewController;
    std::unique_ptr<GestureArena> m_arena;
    double m_windowLevel = kLevelNormal;
    bool m_layoutPassScheduled = false;
    bool m_transitionInProgress = false;
    // The presentations and dismissals under way, kept until they complete: a transition whose
    // completion never comes (its window gone first) then holds none of its screens.
    std::vector<std::shared_ptr<void>> m_transitionsUnderWay;
};

} // namespace ui
