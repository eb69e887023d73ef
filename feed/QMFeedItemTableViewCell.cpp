/*
 * Gives the feed's cells their common base: an inset card that shrinks on a spring while pressed
 * and reports a selection a moment after release. Subclasses put their views into cellContainer(),
 * which attaches the card to the cell on first use, and override didSelectFeed to report something
 * else. A touch scales the card down; its end or cancellation scales it up again, but only an end
 * starts a selection timer. Reuse invalidates the timers still running, so an old tap isn't
 * reported for a new row. The delegate is held weakly and asked whether it answers an operation
 * before it is called.
 */
#include "feed/QMFeedItemTableViewCell.h"

#include "platform/foundation/Log.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/AnimationProperties.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/SpringAnimation.h"
#include "platform/ui/ViewAnimation.h"

#include <algorithm>

QMFeedItemTableViewCell::QMFeedItemTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier, double heightMultiplier)
    : ui::TableViewCell(style, std::move(reuseIdentifier))
    , m_heightMultiplier(heightMultiplier)
{
    m_feedItemType = QMFeedItemAlignmentTypeDefault;
    setAutoresizingMask(ui::AutoresizingFlexibleHeight);
    setBackgroundColor(gfx::Color::clear());
    // Lets whatever a card draws outside the cell's bounds, such as a shadow, stay visible.
    setClipsToBounds(false);
    // Only creates the card. Attaching has to wait, because weak_from_this() is still empty during
    // construction.
    setupCell();
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
}

QMFeedItemTableViewCell::~QMFeedItemTableViewCell() = default;

void QMFeedItemTableViewCell::setupCell()
{
    m_cellContainer = std::make_shared<ui::View>();
    m_cellContainer->setBackgroundColor(gfx::Color::white(1));
    m_cellContainer->setTranslatesAutoresizingMaskIntoConstraints(false);
}

const std::shared_ptr<ui::View>& QMFeedItemTableViewCell::cellContainer()
{
    // The card goes on the cell itself (not its content view), once the cell can be its superview.
    if (!m_containerAttached && !weak_from_this().expired()) {
        // Set before the card is added, so that a call arriving during addSubview returns the card
        // instead of attaching it twice.
        m_containerAttached = true;
        addSubview(m_cellContainer);
        addConstraints();
    }
    return m_cellContainer;
}

void QMFeedItemTableViewCell::didMoveToSuperview()
{
    ui::TableViewCell::didMoveToSuperview();
    // Called for its side effect: it attaches the card if that couldn't be done or wasn't asked
    // for earlier.
    cellContainer();
}

void QMFeedItemTableViewCell::addConstraints()
{
    const ui::LayoutConstraint::ViewMap views { { "container", m_cellContainer } };
    // View:: is needed because this class's own addConstraints() hides the inherited one that
    // takes a list. The margins turn a row 375 wide into a card 345 wide.
    View::addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("H:|-15-[container]-15-|", 0, {}, views));
    View::addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("V:|-7-[container]-8-|", 0, {}, views));
    // A multiplier of 0 leaves the height to the subclass's constraints. Otherwise 0.5 in a row
    // 375 wide gives a card 187.5 high and, with the margins of 7 and 8, a row of 202.5.
    if (m_heightMultiplier != 0) {
        // The card's height follows the row's width (not the card's).
        m_heightConstraint = ui::LayoutConstraint::constraintWithItem(m_cellContainer, ui::LayoutAttribute::Height, ui::LayoutRelation::Equal,
            std::static_pointer_cast<ui::View>(shared_from_this()), ui::LayoutAttribute::Width, m_heightMultiplier, 0);
        // One below required, so the height can give way to the row height set by the table
        // instead of conflicting with it.
        m_heightConstraint->setPriority(999);
        addConstraint(m_heightConstraint);
    }
}

// Gives null both when the delegate is gone and when it doesn't answer the operation, so callers
// need one test. The returned shared_ptr keeps the delegate alive during the call.
std::shared_ptr<CRVNFeedTableViewCellDelegate> QMFeedItemTableViewCell::delegateAnswering(CRVNFeedTableViewCellDelegate::Operation operation) const
{
    auto delegate = m_delegate.lock();
    return delegate && delegate->answers(operation) ? delegate : nullptr;
}

void QMFeedItemTableViewCell::didSelectFeed()
{
    if (auto delegate = delegateAnswering(CRVNFeedTableViewCellDelegate::Operation::DidSelectCellAtIndexPath))
        delegate->didSelectCellAtIndexPath(m_indexPath);
}

gfx::Point QMFeedItemTableViewCell::getModalReferencePoint()
{
    auto container = feedContainer();
    auto target = container ? container->superview() : nullptr;
    // Without a feed container that has a superview there is nothing to convert to, and the origin
    // is returned.
    if (!target)
        return { 0, 0 };
    const auto& card = cellContainer();
    // The card's centre is in the cell's coordinates, since the cell is its superview, so the
    // conversion starts from the cell.
    return convertPointToView(card->center(), target.get());
}

void QMFeedItemTableViewCell::presentFeedAnimated()
{
    ui::ViewAnimation::animateWithDuration(kPresentDuration, [this] { setAlpha(1.0); });
}

void QMFeedItemTableViewCell::animateScaleTo(double scale)
{
    auto& engine = ui::AnimationEngine::shared();
    const auto& card = cellContainer();
    const ui::AnimationValue target(gfx::Size { scale, scale });
    // A spring already running under this key is given the new target instead of a rival
    // animation. A quick tap thus turns the shrinking card back towards 1.0 from wherever it has
    // got to.
    if (auto running = engine.animationForKey(card.get(), kScaleAnimationKey)) {
        running->setToValue(target);
        return;
    }
    auto spring = ui::SpringAnimation::animationWithProperty(ui::AnimationProperties::viewScaleXY());
    spring->setSpringBounciness(kSpringBounciness);
    spring->setSpringSpeed(kSpringSpeed);
    spring->setToValue(target);
    engine.addAnimation(card, spring, kScaleAnimationKey);
}

void QMFeedItemTableViewCell::scaleDown()
{
    animateScaleTo(kPressedScale);
}

void QMFeedItemTableViewCell::scaleUp()
{
    animateScaleTo(1.0);
}

void QMFeedItemTableViewCell::touchesBegan(const ui::TouchSet& touches)
{
    if (!isTouchable())
        return;
    fnd::logMessage("Touches began");
    ui::TableViewCell::touchesBegan(touches);
    scaleDown();
}

void QMFeedItemTableViewCell::touchesCancelled(const ui::TouchSet& touches)
{
    if (!isTouchable())
        return;
    fnd::logMessage("Touches cancelled");
    ui::TableViewCell::touchesCancelled(touches);
    scaleUp();
}

void QMFeedItemTableViewCell::touchesEnded(const ui::TouchSet& touches)
{
    if (!isTouchable())
        return;
    fnd::logMessage("Touches ended");
    ui::TableViewCell::touchesEnded(touches);
    // The card springs back at once, while the selection waits for its delay.
    scaleUp();
    // Each release selects on its own timer; the timer keeps the cell until it fires.
    std::erase_if(m_selectionTimers, [](const std::weak_ptr<fnd::Timer>& timer) {
        // Timers that are gone or no longer valid are dropped here, so repeated taps don't make
        // the list grow.
        auto held = timer.lock();
        return !held || !held->isValid();
    });
    auto self = std::static_pointer_cast<QMFeedItemTableViewCell>(shared_from_this());
    // The list takes only a weak reference to the timer. As the timer holds the cell strongly, a
    // strong one would form a cycle.
    m_selectionTimers.push_back(fnd::Timer::scheduledTimerWithTimeInterval(kSelectionDelay, false, [self](fnd::Timer&) { self->didSelectFeed(); }));
}

void QMFeedItemTableViewCell::prepareForReuse()
{
    ui::TableViewCell::prepareForReuse();
    for (const auto& timer : m_selectionTimers) {
        // Invalidating stops the pending didSelectFeed call; a timer that no longer exists has
        // nothing left to stop.
        if (auto held = timer.lock())
            held->invalidate();
    }
    m_selectionTimers.clear();
}

bool QMFeedItemTableViewCell::hasPendingSelection() const
{
    // Entries for timers that have fired may still be in the list, so each one's validity is
    // checked rather than whether the list is empty.
    return std::any_of(m_selectionTimers.begin(), m_selectionTimers.end(), [](const auto& timer) {
        auto held = timer.lock();
        return held && held->isValid();
    });
}
