/*
 * Builds a stacked text block of violator line, title and lock badge, and fades the badge in or
 * out on request. The values are stored first, then the views are made from them, then the virtual
 * setupConstraints() arranges the views. Two settings govern the badge: its hidden flag is fixed
 * when the block is built, while its alpha starts at 0 and follows the sign-in state, so it shows
 * only when it isn't hidden and has been faded in.
 */
#include "home/CRVNHomeShowFeedLabelView.h"

#include "platform/foundation/Format.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ViewAnimation.h"
#include "util/CRVNAppFonts.h"
#include "util/CRVNTextCase.h"
#include "util/CRVNDeviceUtil.h"

#include <initializer_list>
#include <stdexcept>

// Runs after make_shared and not in a constructor, because setupConstraints() must reach the
// subclass and calls shared_from_this(), neither of which works while the object is being
// constructed.
void CRVNHomeShowFeedLabelViewBase::initWithTitle(std::string title, std::string violator, bool lockViewHidden, bool locked)
{
    m_title = std::move(title);
    m_violator = std::move(violator);
    m_lockViewHidden = lockViewHidden;
    m_locked = locked;
    loadContent();
    setupConstraints();
}

void CRVNHomeShowFeedLabelViewBase::loadContent()
{
    m_violatorLabel = std::make_shared<ui::Label>();
    m_violatorLabel->setTextAlignment(gfx::TextAlignment::Center);
    m_violatorLabel->setTextColor(gfx::Color::whiteColor());
    m_violatorLabel->setAlpha(kTextAlpha);
    m_violatorLabel->setText(upperCasedString(m_violator));
    if (auto font = CRVNAppFonts::homeFeedViewViolator())
        m_violatorLabel->setFont(*font);

    m_titleLabel = std::make_shared<ui::Label>();
    m_titleLabel->setAlpha(kTextAlpha);
    m_titleLabel->setNumberOfLines(kTitleMaximumLines);
    m_titleLabel->setTextAlignment(gfx::TextAlignment::Center);
    m_titleLabel->setTextColor(gfx::Color::whiteColor());
    m_titleLabel->setText(upperCasedString(m_title));
    m_titleLabel->setLineBreakMode(gfx::LineBreakMode::WordWrapping);
    if (auto font = CRVNAppFonts::homeFeedViewTitle())
        m_titleLabel->setFont(*font);

    m_lockView = CRVNLockView::create(CRVNLockViewStyleLight, m_locked);
    m_lockView->setAlpha(0);
    m_lockView->setHidden(m_lockViewHidden);

    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>> { m_violatorLabel, m_titleLabel, m_lockView }) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        addSubview(view);
    }
    m_lockView->setLocked(m_locked);
}

void CRVNHomeShowFeedLabelViewBase::setupConstraints()
{
    throw std::logic_error(kMissingConstraintsMessage);
}

void CRVNHomeShowFeedLabelViewBase::updateLockViewForUserAuthenticated(bool authenticated)
{
    // Only the alpha changes here. A block built with lockViewHidden set shows no badge even at
    // alpha 1, so callers needn't check the lock state first.
    if (authenticated)
        hideLockView();
    else
        showLockView();
}

void CRVNHomeShowFeedLabelViewBase::showLockView()
{
    fadeLockViewTo(1);
}

void CRVNHomeShowFeedLabelViewBase::hideLockView()
{
    fadeLockViewTo(0);
}

void CRVNHomeShowFeedLabelViewBase::fadeLockViewTo(double alpha)
{
    // A weak pointer, so that a waiting fade doesn't keep a removed block alive.
    std::weak_ptr<CRVNHomeShowFeedLabelViewBase> weak = std::static_pointer_cast<CRVNHomeShowFeedLabelViewBase>(shared_from_this());
    fnd::RunLoop::main().post([weak, alpha] {
        auto self = weak.lock();
        if (!self || !self->m_lockView)
            return;
        // The animation holds the badge itself, so it has a live view to change even if the block
        // goes away meanwhile.
        ui::ViewAnimation::animateWithDuration(kLockFadeDuration, [lock = self->m_lockView, alpha] { lock->setAlpha(alpha); });
    });
}

void CRVNHomeShowFeedLabelView::setupConstraints()
{
    const ui::LayoutConstraint::ViewMap views {
        { "descLabel", violatorLabel() },
        { "title", titleLabel() },
        { "lockView", lockView() },
    };
    auto add = [&](const std::string& format) { addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat(format, 0, {}, views)); };
    // The parts fill the block from top to bottom, so together they set its height. With a
    // violator line of 12, a title of 40 and a badge of 20, a phone gets 12 + 5 + 40 + 4 + 20 = 81
    // and a tablet 85.
    add(fnd::format("V:|[descLabel]-(%d)-[title]-(%d)-[lockView]|", isIPadDevice() ? kTabletViolatorGap : kPhoneViolatorGap, kLockGap));
    auto self = shared_from_this();
    // The badge is given a centre but no side edges, so nothing here stretches it, unlike the two
    // labels, which span the block.
    addConstraint(ui::LayoutConstraint::constraintWithItem(lockView(), ui::LayoutAttribute::CenterX, ui::LayoutRelation::Equal, titleLabel(),
        ui::LayoutAttribute::CenterX, 1.0, 0));
    addConstraint(ui::LayoutConstraint::constraintWithItem(violatorLabel(), ui::LayoutAttribute::Left, ui::LayoutRelation::Equal, self,
        ui::LayoutAttribute::Left, 1.0, 0));
    addConstraint(ui::LayoutConstraint::constraintWithItem(violatorLabel(), ui::LayoutAttribute::Right, ui::LayoutRelation::Equal, self,
        ui::LayoutAttribute::Right, 1.0, 0));
    add("H:|[title]|");
}
