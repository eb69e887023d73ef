// The view: a rectangle in its superview with its own coordinate space (bounds), drawn by its layer,
// holding subviews back to front. Geometry, opacity and hidden live on the layer (view.frame is
// layer.frame); the view adds the tree, layout passes, hit testing, gesture recognizers and the
// attributes the screens set (background colour, tag, accessibility, content mode, tint).
//
// Views are shared: make them with std::make_shared (or View::create) and hold them by shared_ptr.
// A superview holds its subviews strongly; a subview knows its superview weakly. Subclass hooks are
// virtuals with empty bodies.
//
// Layout: setNeedsLayout() marks a view; the window runs a layout pass on the next turn of the main
// run loop (as the display cycle would), and layoutIfNeeded() runs it at once for a subtree. A change
// of a view's bounds size marks it. Auto Layout plugs into layoutIfNeeded() and intrinsicContentSize().
#pragma once

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Responder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class GestureRecognizer;
class LayoutConstraint;
enum class LayoutConstraintAxis;
class ViewController;
class Window;

enum class ContentMode {
    ScaleToFill = 0,
    ScaleAspectFit = 1,
    ScaleAspectFill = 2,
    Redraw = 3,
    Center = 4,
    Top = 5,
    Bottom = 6,
    Left = 7,
    Right = 8,
    TopLeft = 9,
    TopRight = 10,
    BottomLeft = 11,
    BottomRight = 12,
};

// How a view follows its superview's size changes (when it does not use constraints).
enum AutoresizingMask : uint32_t {
    AutoresizingNone = 0,
    AutoresizingFlexibleLeftMargin = 1 << 0,
    AutoresizingFlexibleWidth = 1 << 1,
    AutoresizingFlexibleRightMargin = 1 << 2,
    AutoresizingFlexibleTopMargin = 1 << 3,
    AutoresizingFlexibleHeight = 1 << 4,
    AutoresizingFlexibleBottomMargin = 1 << 5,
};

class View : public Responder, public std::enable_shared_from_this<View> {
public:
    // The value of an intrinsic size dimension that the view does not have.
    static constexpr double kNoIntrinsicMetric = -1;

    View();
    explicit View(const gfx::Rect& frame);
    ~View() override;

    static std::shared_ptr<View> create(const gfx::Rect& frame = {}) { return std::make_shared<View>(frame); }

    // The class name shown in traces and the view-tree dump.
    virtual std::string className() const { return "View"; }

    Layer& layer() { return *m_layer; }
    const Layer& layer() const { return *m_layer; }
    const std::shared_ptr<Layer>& layerPointer() const { return m_layer; }

    // Geometry (in the superview's space, except bounds).
    gfx::Rect frame() const { return m_layer->frame(); }
    void setFrame(const gfx::Rect& frame);
    gfx::Rect bounds() const { return m_layer->bounds(); }
    void setBounds(const gfx::Rect& bounds);
    gfx::Point center() const { return m_layer->position(); }
    void setCenter(gfx::Point center);
    const gfx::AffineTransform& transform() const { return m_layer->affineTransform(); }
    void setTransform(const gfx::AffineTransform& transform);

    double alpha() const { return m_layer->opacity(); }
    void setAlpha(double alpha);
    bool isHidden() const { return m_layer->isHidden(); }
    void setHidden(bool hidden) { m_layer->setHidden(hidden); }
    bool isOpaque() const { return m_opaque; }
    void setOpaque(bool opaque)
    {
        if (opaque != m_opaque)
            setNeedsDisplay();
        m_opaque = opaque;
    }
    const std::optional<gfx::Color>& backgroundColor() const { return m_layer->backgroundColor(); }
    virtual void setBackgroundColor(std::optional<gfx::Color> color);
    bool clipsToBounds() const { return m_layer->masksToBounds(); }
    void setClipsToBounds(bool clips) { m_layer->setMasksToBounds(clips); }
    ContentMode contentMode() const { return m_contentMode; }
    void setContentMode(ContentMode mode)
    {
        if (mode != m_contentMode)
            setNeedsDisplay();
        m_contentMode = mode;
    }
    // The tint colour: set here, else the superview's, else the system's blue.
    gfx::Color tintColor() const;
    void setTintColor(std::optional<gfx::Color> color)
    {
        if (color != m_tintColor)
            setNeedsDisplay();
        m_tintColor = color;
    }

    bool isUserInteractionEnabled() const { return m_userInteractionEnabled; }
    void setUserInteractionEnabled(bool enabled) { m_userInteractionEnabled = enabled; }
    bool isMultipleTouchEnabled() const { return m_multipleTouchEnabled; }
    void setMultipleTouchEnabled(bool enabled) { m_multipleTouchEnabled = enabled; }
    // While a touch is in an exclusive-touch view no other view of the window gets touches, and an
    // exclusive-touch view gets none while another view is being touched.
    // With the process-wide rule on, every view answers true whatever its own setting.
    bool isExclusiveTouch() const { return m_exclusiveTouch || everyViewExclusiveTouch(); }
    void setExclusiveTouch(bool exclusive) { m_exclusiveTouch = exclusive; }
    // The process-wide rule: an application whose views must never be touched two at a time turns
    // it on once at launch (off unless set).
    static bool everyViewExclusiveTouch();
    static void setEveryViewExclusiveTouch(bool exclusive);

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    const std::string& accessibilityIdentifier() const { return m_accessibilityIdentifier; }
    void setAccessibilityIdentifier(std::string identifier) { m_accessibilityIdentifier = std::move(identifier); }
    const std::string& accessibilityLabel() const { return m_accessibilityLabel; }
    void setAccessibilityLabel(std::string label) { m_accessibilityLabel = std::move(label); }
    bool isAccessibilityElement() const { return m_accessibilityElement; }
    void setAccessibilityElement(bool element) { m_accessibilityElement = element; }

    // Marks what the view shows (with its subviews) for drawing again: its own content changed (a
    // label's text, an image view's picture). Changes of the view's geometry, colours and subviews
    // mark it themselves.
    void setNeedsDisplay() const { m_layer->setNeedsDisplay(); }
    // Whether the view's content changes by itself now (an image view playing its frames).
    virtual bool isContentAnimating() const { return false; }

    // What the view shows as text or image, for the test driver and the tree dump (labels, buttons,
    // text fields and image views answer).
    virtual std::optional<std::string> displayedText() const { return {}; }
    virtual std::optional<std::string> displayedImageName() const { return {}; }

    // The tree.
    // (Nothing while the superview is still being made: a view adding subviews in its constructor.)
    std::shared_ptr<View> superview() const { return m_superview ? m_superview->weak_from_this().lock() : nullptr; }
    const std::vector<std::shared_ptr<View>>& subviews() const { return m_subviews; }
    void addSubview(std::shared_ptr<View> view);
    void insertSubviewAtIndex(std::shared_ptr<View> view, size_t index);
    void insertSubviewBelowSubview(std::shared_ptr<View> view, const View& sibling);
    void insertSubviewAboveSubview(std::shared_ptr<View> view, const View& sibling);
    void bringSubviewToFront(const View& view);
    void sendSubviewToBack(const View& view);
    void exchangeSubviewAtIndex(size_t index1, size_t index2);
    void removeFromSuperview();
    bool isDescendantOfView(const View* view) const;
    // This view or the first descendant (depth first, back to front) with the tag.
    std::shared_ptr<View> viewWithTag(int tag);
    // The window this view is in, if any.
    Window* window() const;

    // The controller whose root view this is, if any.
    std::shared_ptr<ViewController> viewController() const { return m_viewController.lock(); }

    // Hooks (empty by default).
    virtual void willMoveToSuperview(View* /*newSuperview*/) {}
    virtual void didMoveToSuperview() {}
    virtual void willMoveToWindow(Window* /*newWindow*/) {}
    virtual void didMoveToWindow() {}
    virtual void didAddSubview(View& /*subview*/) {}
    virtual void willRemoveSubview(View& /*subview*/) {}

    // Layout.
    void setNeedsLayout();
    bool needsLayout() const { return m_needsLayout; }
    // Lays out this view's subtree wherever a view is marked, parents before children.
    void layoutIfNeeded();
    // Places the subviews; called by the layout pass. The default does nothing.
    virtual void layoutSubviews() {}

    // The size the view would like for the given room (the current size unless a subclass knows
    // better), and a resize to it.
    virtual gfx::Size sizeThatFits(gfx::Size size) const;
    void sizeToFit();
    // The natural size of the content; kNoIntrinsicMetric in a dimension the view has none for.
    virtual gfx::Size intrinsicContentSize() const { return { kNoIntrinsicMetric, kNoIntrinsicMetric }; }
    // Tells layout that intrinsicContentSize() has changed.
    virtual void invalidateIntrinsicContentSize();
    // Where constraints on the first and last baselines hold: the first baseline's distance below
    // the top and the last baseline's distance above the bottom. Views that show text answer from
    // their line layout; any other view's baselines are its edges (0).
    virtual double firstBaselineOffsetFromTop() const { return 0; }
    virtual double lastBaselineOffsetFromBottom() const { return 0; }

    // Whether the frame is turned into constraints (frame-based layout) or left to constraints.
    bool translatesAutoresizingMaskIntoConstraints() const { return m_translatesAutoresizingMask; }
    void setTranslatesAutoresizingMaskIntoConstraints(bool translates);
    uint32_t autoresizingMask() const { return m_autoresizingMask; }
    void setAutoresizingMask(uint32_t mask) { m_autoresizingMask = mask; }
    bool autoresizesSubviews() const { return m_autoresizesSubviews; }
    void setAutoresizesSubviews(bool autoresizes) { m_autoresizesSubviews = autoresizes; }

    // Auto Layout (LayoutConstraint.h): the constraints this view holds, and how strongly its
    // intrinsic size resists growing (content hugging, 250) and shrinking (compression resistance, 750).
    const std::vector<std::shared_ptr<LayoutConstraint>>& constraints() const { return m_constraints; }
    void addConstraint(std::shared_ptr<LayoutConstraint> constraint);
    void addConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);
    void removeConstraint(const std::shared_ptr<LayoutConstraint>& constraint);
    void removeConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);
    float contentHuggingPriorityForAxis(LayoutConstraintAxis axis) const;
    void setContentHuggingPriority(float priority, LayoutConstraintAxis axis);
    float contentCompressionResistancePriorityForAxis(LayoutConstraintAxis axis) const;
    void setContentCompressionResistancePriority(float priority, LayoutConstraintAxis axis);

    // Coordinates. A null view means the window's space.
    gfx::Point convertPointToView(gfx::Point point, const View* view) const;
    gfx::Point convertPointFromView(gfx::Point point, const View* view) const;
    gfx::Rect convertRectToView(const gfx::Rect& rect, const View* view) const;
    gfx::Rect convertRectFromView(const gfx::Rect& rect, const View* view) const;
    // This view's frame in its window's coordinates (the bounding box, under transforms).
    gfx::Rect frameInWindow() const { return convertRectToView(bounds(), nullptr); }

    // Hit testing: the deepest visible, interactive view under the point (in this view's space);
    // hidden views, views with user interaction off and views under 0.01 alpha take no touches.
    virtual std::shared_ptr<View> hitTest(gfx::Point point);
    virtual bool pointInside(gfx::Point point) const;

    // Gesture recognizers attached to this view.
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return m_gestureRecognizers; }
    void addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer);
    void removeGestureRecognizer(const GestureRecognizer& recognizer);
    // Asked before a recognizer leaves the possible state; false makes it fail.
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer& /*recognizer*/) { return true; }

    // A desktop's wheel turned over the view: `notches` along each axis, positive y toward the
    // user (what is below comes into view), positive x to the right. Answers whether the view took
    // it; the wheel goes from the view under the pointer up through its superviews to the first
    // that takes it. A view takes it through its wheel handler when it has one (a screen that moves
    // its content its own way), else as its kind does (a scroll view scrolls).
    using WheelHandler = std::function<bool(gfx::Point notches)>;
    void setWheelHandler(WheelHandler handler) { m_wheelHandler = std::move(handler); }
    virtual bool wheelTurned(gfx::Point notches) { return m_wheelHandler && m_wheelHandler(notches); }

    Responder* nextResponder() const override;

    // Whether the view and all its ancestors are shown (not hidden, alpha above 0.01) and it is in a window.
    bool isVisibleInWindow() const;

protected:
    // Sets a value the view's drawing shows, marking the view when it changes.
    template <typename T, typename U>
    void changeContent(T& field, U&& value) const
    {
        m_layer->changeTo(field, std::forward<U>(value));
    }

private:
    friend class ViewController;
    friend class Window;

    void attachToSuperview(std::shared_ptr<View> view, size_t index);
    void moveToWindow(Window* oldWindow, Window* newWindow);
    void resizeSubviewsWithOldSize(gfx::Size oldSize);
    void boundsSizeDidChange(gfx::Size oldSize);
    // Before a change of the frame: tells layout when it mirrors this frame.
    void frameWillChange();
    void layoutSubtreeIfNeeded();
    void setWindowPointer(Window* window) { m_window = window; }

    std::shared_ptr<Layer> m_layer;
    // Set when added, cleared when removed or when the superview goes: a view added in its
    // superview's constructor, before anything shares the superview, knows it as well.
    View* m_superview = nullptr;
    std::vector<std::shared_ptr<View>> m_subviews;
    std::weak_ptr<ViewController> m_viewController;
    std::vector<std::shared_ptr<GestureRecognizer>> m_gestureRecognizers;
    std::vector<std::shared_ptr<LayoutConstraint>> m_constraints;
    WheelHandler m_wheelHandler;
    float m_contentHugging[2] = { 250, 250 };
    float m_compressionResistance[2] = { 750, 750 };
    Window* m_window = nullptr; // set on the whole subtree while it is in a window
    std::optional<gfx::Color> m_tintColor;
    ContentMode m_contentMode = ContentMode::ScaleToFill;
    std::string m_accessibilityIdentifier;
    std::string m_accessibilityLabel;
    uint32_t m_autoresizingMask = AutoresizingNone;
    int m_tag = 0;
    bool m_opaque = true;
    bool m_userInteractionEnabled = true;
    bool m_multipleTouchEnabled = false;
    bool m_exclusiveTouch = false;
    bool m_accessibilityElement = false;
    bool m_needsLayout = true;
    bool m_translatesAutoresizingMask = true;
    bool m_autoresizesSubviews = true;
};

} // namespace ui
