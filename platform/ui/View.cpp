/*
 * Implements the view tree and what depends on it: geometry, layout, coordinate conversion, hit
 * testing and gesture recognizers. Geometry setters announce a change to ViewAnimation and, where
 * the frame is affected, to LayoutEngine before they touch the layer; a changed bounds size then
 * marks the view for layout and resizes its subviews. Views enter the tree through
 * attachToSuperview and leave through removeFromSuperview, which keep the subview list, the raw
 * superview pointer and the subtree's window pointers in step and call the hooks around the
 * change. The order of m_subviews is back to front, so drawing order and hit testing both depend
 * on it.
 */
#include "platform/ui/View.h"

#include "platform/ui/LayoutEngine.h"
#include "platform/ui/ViewAnimation.h"

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace ui {

namespace {
// Relaxed access is enough because the flag stands alone: no other data is published through it.
std::atomic<bool> g_everyViewExclusiveTouch { false };
}

bool View::everyViewExclusiveTouch() { return g_everyViewExclusiveTouch.load(std::memory_order_relaxed); }
void View::setEveryViewExclusiveTouch(bool exclusive) { g_everyViewExclusiveTouch.store(exclusive, std::memory_order_relaxed); }

View::View()
    : View(gfx::Rect {})
{
}

View::View(const gfx::Rect& frame)
    : m_layer(std::make_shared<Layer>())
{
    // The layer's pointer back is raw, and layerPointer() lets others share the layer, so the
    // destructor has to clear it.
    m_layer->m_view = this;
    m_layer->setFrame(frame);
}

View::~View()
{
    m_layer->m_view = nullptr;
    for (auto& subview : m_subviews) {
        // Subviews may outlive this view when others hold them, so their raw superview and window
        // pointers are cleared here.
        subview->m_superview = nullptr;
        subview->moveToWindow(m_window, nullptr);
    }
    // Recognizers are shared too, and must not keep pointing at a view that is gone.
    for (auto& recognizer : m_gestureRecognizers)
        recognizer->setView(nullptr);
}

void View::frameWillChange()
{
    // Layout reads the frames of frame-laid-out views and of roots; it sets the others itself.
    if (m_translatesAutoresizingMask || !m_superview)
        LayoutEngine::frameWillChange(*this);
    else
        LayoutEngine::constrainedFrameWillChange();
}

void View::setFrame(const gfx::Rect& frame)
{
    // A frame sets both position and size, so both properties are announced, and before the layer
    // takes the new values.
    ViewAnimation::propertyWillChange(*this, ViewAnimation::Property::Center);
    ViewAnimation::propertyWillChange(*this, ViewAnimation::Property::Bounds);
    if (m_layer->settingFrameChanges(frame))
        frameWillChange(); // laying a view out again where it stands (a table's rows as it scrolls) changes nothing
    // Read before the layer changes; boundsSizeDidChange compares it with the new size.
    gfx::Size oldSize = bounds().size;
    m_layer->setFrame(frame);
    boundsSizeDidChange(oldSize);
}

void View::setBounds(const gfx::Rect& bounds)
{
    ViewAnimation::propertyWillChange(*this, ViewAnimation::Property::Bounds);
    gfx::Size oldSize = this->bounds().size;
    if (bounds.size != oldSize)
        frameWillChange(); // the origin (a scroll position) is no part of the frame
    m_layer->setBounds(bounds);
    boundsSizeDidChange(oldSize);
}

void View::setCenter(gfx::Point center)
{
    ViewAnimation::propertyWillChange(*this, ViewAnimation::Property::Center);
    // Moving the centre leaves the size alone, so no layout mark or subview resizing follows,
    // unlike in setFrame.
    if (center != this->center())
        frameWillChange();
    m_layer->setPosition(center);
}

void View::setTranslatesAutoresizingMaskIntoConstraints(bool translates)
{
    if (translates == m_translatesAutoresizingMask)
        return;
    m_translatesAutoresizingMask = translates;
    LayoutEngine::viewTreeDidChange();
}

void View::setAlpha(double alpha)
{
    ViewAnimation::propertyWillChange(*this, ViewAnimation::Property::Alpha);
    m_layer->setOpacity(static_cast<float>(alpha));
}

void View::setBackgroundColor(std::optional<gfx::Color> color)
{
    ViewAnimation::propertyWillChange(*this, ViewAnimation::Property::BackgroundColor);
    m_layer->setBackgroundColor(color);
}

void View::setTransform(const gfx::AffineTransform& transform)
{
    ViewAnimation::propertyWillChange(*this, ViewAnimation::Property::Transform);
    m_layer->setAffineTransform(transform);
}

void View::boundsSizeDidChange(gfx::Size oldSize)
{
    // A move or a scroll ends here; only a real change of size costs a layout pass and the
    // resizing of subviews.
    if (bounds().size == oldSize)
        return;
    setNeedsLayout();
    if (m_autoresizesSubviews)
        resizeSubviewsWithOldSize(oldSize);
}

// Applies the autoresizing masks after this view's size has changed. The subviews' frames still
// fit oldSize, so the trailing margins are measured against it.
void View::resizeSubviewsWithOldSize(gfx::Size oldSize)
{
    gfx::Size newSize = bounds().size;
    double dw = newSize.width - oldSize.width, dh = newSize.height - oldSize.height;
    for (auto& subview : m_subviews) {
        uint32_t mask = subview->m_autoresizingMask;
        // Views placed by constraints are skipped, since the layout engine sets their frames.
        if (mask == AutoresizingNone || !subview->m_translatesAutoresizingMask)
            continue;
        gfx::Rect f = subview->frame();
        // Each axis shares the change among its flexible parts in proportion to their sizes, as
        // the platform does; a single flexible part takes it all.
        auto distribute = [](double change, double lead, double size, double trail, bool flexLead, bool flexSize, bool flexTrail) {
            // Say the superview grows from 320 to 480 and a subview has x 20 and width 280,
            // leaving 20 behind it. With only the width flexible it gains all 160. With both
            // margins flexible the total is 40, so x gains 160 * 20 / 40 = 80 and the subview
            // stays centred.
            double total = (flexLead ? lead : 0) + (flexSize ? size : 0) + (flexTrail ? trail : 0);
            int count = flexLead + flexSize + flexTrail;
            double leadShare = 0, sizeShare = 0;
            if (count == 0)
                return std::pair { 0.0, 0.0 };
            // When the flexible parts add up to nothing, as in a superview that began at zero
            // size, they share equally; this also avoids dividing by zero.
            if (total <= 0) {
                leadShare = flexLead ? change / count : 0;
                sizeShare = flexSize ? change / count : 0;
            } else {
                leadShare = flexLead ? change * lead / total : 0;
                sizeShare = flexSize ? change * size / total : 0;
            }
            // The trailing share is not returned: it is whatever room the new origin and size
            // leave.
            return std::pair { leadShare, sizeShare };
        };
        auto [dx, dwidth] = distribute(dw, f.x(), f.width(), oldSize.width - f.maxX(), mask & AutoresizingFlexibleLeftMargin,
            mask & AutoresizingFlexibleWidth, mask & AutoresizingFlexibleRightMargin);
        auto [dy, dheight] = distribute(dh, f.y(), f.height(), oldSize.height - f.maxY(), mask & AutoresizingFlexibleTopMargin,
            mask & AutoresizingFlexibleHeight, mask & AutoresizingFlexibleBottomMargin);
        // Going through setFrame carries the resize on down, as each subview whose size changes
        // resizes its own subviews.
        subview->setFrame({ f.x() + dx, f.y() + dy, f.width() + dwidth, f.height() + dheight });
    }
}

gfx::Color View::tintColor() const
{
    // Looked up on each call rather than cached, so a tint set on an ancestor holds at once for
    // descendants without their own.
    for (const View* view = this; view; view = view->m_superview) {
        if (view->m_tintColor)
            return *view->m_tintColor;
    }
    return gfx::Color::rgba(0, 122.0 / 255, 1);
}

void View::addSubview(std::shared_ptr<View> view)
{
    if (!view)
        return;
    size_t index = m_subviews.size();
    // The index counts the list after the view has been taken out: re-adding one of three subviews
    // gives 2, the end of the remaining two.
    if (view->m_superview == this)
        --index; // re-adding moves it to the front
    attachToSuperview(std::move(view), index);
}

void View::insertSubviewAtIndex(std::shared_ptr<View> view, size_t index)
{
    if (view)
        attachToSuperview(std::move(view), index);
}

void View::insertSubviewBelowSubview(std::shared_ptr<View> view, const View& sibling)
{
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(), [&](const auto& v) { return v.get() == &sibling; });
    // If the sibling is not a subview here, the view goes to the front instead.
    if (it == m_subviews.end())
        return addSubview(std::move(view));
    size_t index = static_cast<size_t>(it - m_subviews.begin());
    if (view && view->superview().get() == this) {
        auto current = std::find(m_subviews.begin(), m_subviews.end(), view);
        // Taking the view out shifts the sibling down when the view stood before it. In [A, B, C],
        // putting A below C turns index 2 into 1, and inserting into [B, C] gives [B, A, C].
        if (current - m_subviews.begin() < it - m_subviews.begin())
            --index;
    }
    insertSubviewAtIndex(std::move(view), index);
}

void View::insertSubviewAboveSubview(std::shared_ptr<View> view, const View& sibling)
{
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(), [&](const auto& v) { return v.get() == &sibling; });
    if (it == m_subviews.end())
        return addSubview(std::move(view));
    size_t index = static_cast<size_t>(it - m_subviews.begin()) + 1;
    if (view && view->superview().get() == this) {
        auto current = std::find(m_subviews.begin(), m_subviews.end(), view);
        // The same correction as for inserting below: in [A, B, C], putting A above B turns index
        // 2 into 1 and gives [B, A, C].
        if (current - m_subviews.begin() < it - m_subviews.begin())
            --index;
    }
    insertSubviewAtIndex(std::move(view), index);
}

// Carries out every insertion. The "will" hooks run while the old tree still stands, and the "did"
// hooks once the list, superview and window pointers are all updated. An index past the end is
// clamped to it.
void View::attachToSuperview(std::shared_ptr<View> view, size_t index)
{
    // A cycle would make views own each other, and walks up the superview chain would not end.
    if (view.get() == this || isDescendantOfView(view.get()))
        throw std::logic_error("a view cannot be added to itself or to one of its own subviews");
    view->setNeedsDisplay(); // where it showed before
    View* previous = view->m_superview;
    if (previous == this) {
        // A move within the same superview: no superview or window hooks.
        std::erase(m_subviews, view);
        index = std::min(index, m_subviews.size());
        m_subviews.insert(m_subviews.begin() + static_cast<std::ptrdiff_t>(index), view);
        return;
    }
    Window* oldWindow = view->m_window;
    Window* newWindow = window();
    view->willMoveToSuperview(this);
    if (oldWindow != newWindow)
        view->willMoveToWindow(newWindow);
    // The view is detached here rather than by removeFromSuperview, so a move gives one set of
    // hooks with no stop at a null superview. The `view` parameter keeps it alive in between.
    if (previous) {
        previous->willRemoveSubview(*view);
        std::erase(previous->m_subviews, view);
    }
    index = std::min(index, m_subviews.size());
    m_subviews.insert(m_subviews.begin() + static_cast<std::ptrdiff_t>(index), view);
    view->m_superview = this;
    // Runs before the "did" hooks, so that window() already gives the new answer inside them.
    if (oldWindow != newWindow)
        view->moveToWindow(oldWindow, newWindow);
    view->didMoveToSuperview();
    if (oldWindow != newWindow) {
        view->didMoveToWindow();
        if (auto controller = view->m_viewController.lock())
            controller->viewDidMoveToWindow(newWindow != nullptr);
    }
    didAddSubview(*view);
    view->setNeedsDisplay(); // a view that came into a window shows from now on
    // Needed after the view has joined the window: a mark made outside a window schedules no pass.
    view->setNeedsLayout();
    LayoutEngine::viewTreeDidChange();
}

// Passes a window change down the subtree. The caller runs the window hooks for the view it calls
// this on; the loop runs them for the descendants.
void View::moveToWindow(Window* oldWindow, Window* newWindow)
{
    // Equal arguments alone do not end the call: the view's own pointer must match as well, or a
    // stale one would stay.
    if (oldWindow == newWindow && m_window == newWindow)
        return;
    // A Window's own pointer is left as it is, because window() answers with the window itself.
    if (dynamic_cast<Window*>(this) == nullptr)
        m_window = newWindow;
    for (auto& subview : m_subviews) {
        if (subview->m_window != newWindow) {
            subview->willMoveToWindow(newWindow);
            subview->moveToWindow(oldWindow, newWindow);
            subview->didMoveToWindow();
        }
    }
}

void View::removeFromSuperview()
{
    // This is also null while the superview is still being constructed, and then nothing is
    // removed.
    auto parent = superview();
    if (!parent)
        return;
    auto self = shared_from_this(); // the parent may hold the last reference
    setNeedsDisplay();
    Window* oldWindow = m_window;
    willMoveToSuperview(nullptr);
    if (oldWindow)
        willMoveToWindow(nullptr);
    parent->willRemoveSubview(*this);
    std::erase(parent->m_subviews, self);
    m_superview = nullptr;
    LayoutEngine::viewTreeDidChange();
    // Uses the saved window, as do the checks below, because this call clears m_window.
    if (oldWindow)
        moveToWindow(oldWindow, nullptr);
    didMoveToSuperview();
    if (oldWindow) {
        didMoveToWindow();
        if (auto controller = m_viewController.lock())
            controller->viewDidMoveToWindow(false);
    }
}

void View::bringSubviewToFront(const View& view)
{
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(), [&](const auto& v) { return v.get() == &view; });
    if (it == m_subviews.end())
        return;
    view.setNeedsDisplay();
    // Rotating moves this one view to the end and keeps the order of the others: bringing A
    // forward in [A, B, C] gives [B, C, A]. No hooks run, as the superview stays the same.
    std::rotate(it, it + 1, m_subviews.end());
}

void View::sendSubviewToBack(const View& view)
{
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(), [&](const auto& v) { return v.get() == &view; });
    if (it == m_subviews.end())
        return;
    view.setNeedsDisplay();
    // The mirror case: sending C back in [A, B, C] gives [C, A, B].
    std::rotate(m_subviews.begin(), it, it + 1);
}

void View::exchangeSubviewAtIndex(size_t index1, size_t index2)
{
    // An index out of range, or two equal ones, leaves the order as it is.
    if (index1 < m_subviews.size() && index2 < m_subviews.size() && index1 != index2) {
        m_subviews[index1]->setNeedsDisplay();
        m_subviews[index2]->setNeedsDisplay();
        std::swap(m_subviews[index1], m_subviews[index2]);
    }
}

bool View::isDescendantOfView(const View* view) const
{
    if (!view)
        return false;
    // The walk starts at the view itself, so a view counts as its own descendant;
    // attachToSuperview has the same notion of a cycle.
    for (const View* v = this; v; v = v->m_superview) {
        if (v == view)
            return true;
    }
    return false;
}

std::shared_ptr<View> View::viewWithTag(int tag)
{
    // Tags start at 0, so searching for 0 finds the receiver itself unless it was given another
    // tag.
    if (m_tag == tag)
        return shared_from_this();
    for (auto& subview : m_subviews) {
        if (auto found = subview->viewWithTag(tag))
            return found;
    }
    return nullptr;
}

Window* View::window() const
{
    if (auto* self = dynamic_cast<const Window*>(this))
        return const_cast<Window*>(self);
    return m_window;
}

void View::setNeedsLayout()
{
    // The mark stays even without a window; layoutIfNeeded can still act on it.
    m_needsLayout = true;
    if (Window* w = window())
        w->scheduleLayoutPass();
}

void View::layoutIfNeeded()
{
    // Constraints are brought up to date first, so that layoutSubviews works with the resulting
    // sizes.
    LayoutEngine::updateLayout(*this);
    layoutSubtreeIfNeeded();
}

void View::layoutSubtreeIfNeeded()
{
    if (m_needsLayout) {
        // Cleared before the callbacks, so that a setNeedsLayout() made during them survives for a
        // later pass.
        m_needsLayout = false;
        auto controller = m_viewController.lock();
        if (controller)
            controller->viewWillLayoutSubviews();
        layoutSubviews();
        m_layer->layoutSublayers();
        if (controller)
            controller->viewDidLayoutSubviews();
    }
    // A copy: layout may add or remove subviews.
    auto subviews = m_subviews;
    // Descends even when this view was not marked, because marking a view does not mark its
    // ancestors. The copy also keeps each subview alive until its turn.
    for (auto& subview : subviews)
        subview->layoutSubtreeIfNeeded();
}

gfx::Size View::sizeThatFits(gfx::Size /*size*/) const
{
    return bounds().size;
}

void View::sizeToFit()
{
    // The current size is offered as the room and the origin stays; a Toolbar of zero width thus
    // takes the main screen's width.
    gfx::Size size = sizeThatFits(bounds().size);
    gfx::Rect f = frame();
    setFrame({ f.origin, size });
}

void View::invalidateIntrinsicContentSize()
{
    LayoutEngine::intrinsicContentSizeDidChange(*this);
    // The superview is marked too, since its layout may measure this view, as Toolbar does with
    // its items.
    if (auto parent = superview())
        parent->setNeedsLayout();
    setNeedsLayout();
}

gfx::Point View::convertPointToView(gfx::Point point, const View* view) const
{
    // Up to the window's space, then down into the target's.
    gfx::Point p = point;
    for (const View* v = this; v; v = v->m_superview) {
        // An ancestor as target is reached on the way up, so there is no need to go through the
        // window.
        if (v == view)
            return p;
        if (dynamic_cast<const Window*>(v))
            break; // a window's space is the screen's
        p = v->m_layer->convertPointToSuperlayer(p);
    }
    return view ? view->convertPointFromView(p, nullptr) : p;
}

gfx::Point View::convertPointFromView(gfx::Point point, const View* view) const
{
    // With a null target convertPointToView does not call back here, so the two methods cannot
    // recurse endlessly.
    gfx::Point p = view ? view->convertPointToView(point, nullptr) : point;
    // Collect the chain from the window down to this view.
    std::vector<const View*> chain;
    for (const View* v = this; v; v = v->m_superview) {
        if (dynamic_cast<const Window*>(v))
            break;
        chain.push_back(v);
    }
    // Outermost first: each layer converts from its superlayer's space, which the step before has
    // produced.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        p = (*it)->m_layer->convertPointFromSuperlayer(p);
    return p;
}

gfx::Rect View::convertRectToView(const gfx::Rect& rect, const View* view) const
{
    // All four corners are converted because a transform may turn the rectangle. The result is
    // their bounding box: 100 by 50 turned a quarter becomes 50 by 100.
    gfx::Point corners[] = {
        convertPointToView({ rect.minX(), rect.minY() }, view),
        convertPointToView({ rect.maxX(), rect.minY() }, view),
        convertPointToView({ rect.minX(), rect.maxY() }, view),
        convertPointToView({ rect.maxX(), rect.maxY() }, view),
    };
    double x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const auto& c : corners)
        x0 = std::min(x0, c.x), x1 = std::max(x1, c.x), y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
    return { x0, y0, x1 - x0, y1 - y0 };
}

gfx::Rect View::convertRectFromView(const gfx::Rect& rect, const View* view) const
{
    // The same bounding box, taken in the opposite direction.
    gfx::Point corners[] = {
        convertPointFromView({ rect.minX(), rect.minY() }, view),
        convertPointFromView({ rect.maxX(), rect.minY() }, view),
        convertPointFromView({ rect.minX(), rect.maxY() }, view),
        convertPointFromView({ rect.maxX(), rect.maxY() }, view),
    };
    double x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const auto& c : corners)
        x0 = std::min(x0, c.x), x1 = std::max(x1, c.x), y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
    return { x0, y0, x1 - x0, y1 - y0 };
}

std::shared_ptr<View> View::hitTest(gfx::Point point)
{
    // Refusing here rules out the whole subtree, so the superview goes on to the views behind it.
    if (isHidden() || !m_userInteractionEnabled || alpha() < 0.01)
        return nullptr;
    // Subviews that reach outside this view get no touches there, unless pointInside is overridden
    // to accept the point.
    if (!pointInside(point))
        return nullptr;
    // From last to first, so that the frontmost of overlapping subviews wins.
    for (auto it = m_subviews.rbegin(); it != m_subviews.rend(); ++it) {
        auto& subview = *it;
        gfx::Point local = subview->m_layer->convertPointFromSuperlayer(point);
        if (auto hit = subview->hitTest(local))
            return hit;
    }
    return shared_from_this();
}

bool View::pointInside(gfx::Point point) const
{
    return bounds().contains(point);
}

void View::addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer)
{
    if (!recognizer)
        return;
    // A recognizer belongs to one view at a time, so it leaves its old view first. Adding it again
    // to the same view changes nothing.
    if (View* old = recognizer->view(); old && old != this)
        old->removeGestureRecognizer(*recognizer);
    if (std::find(m_gestureRecognizers.begin(), m_gestureRecognizers.end(), recognizer) != m_gestureRecognizers.end())
        return;
    recognizer->setView(this);
    m_gestureRecognizers.push_back(std::move(recognizer));
}

void View::removeGestureRecognizer(const GestureRecognizer& recognizer)
{
    auto it = std::find_if(m_gestureRecognizers.begin(), m_gestureRecognizers.end(), [&](const auto& r) { return r.get() == &recognizer; });
    if (it == m_gestureRecognizers.end())
        return;
    (*it)->setView(nullptr);
    // Erased after its view pointer is cleared, as this may drop the last reference to the
    // recognizer.
    m_gestureRecognizers.erase(it);
}

Responder* View::nextResponder() const
{
    // A controller's root view passes events to the controller; other views pass them straight to
    // the superview.
    if (auto controller = m_viewController.lock())
        return controller.get();
    return m_superview;
}

bool View::isVisibleInWindow() const
{
    if (!window())
        return false;
    for (const View* v = this; v; v = v->m_superview) {
        // Alpha is checked level by level and not multiplied: a view at 0.05 inside another at
        // 0.05 still counts as visible.
        if (v->isHidden() || v->alpha() < 0.01)
            return false;
    }
    return true;
}

} // namespace ui
