/*
 * Stacks a title, a short label above it and a lock badge below it, and shows values stored
 * beforehand. loadContent makes the views and must run before setupConstraints, updateViewData and
 * the fades, which use them. The setters only store; updateViewData carries the stored values to
 * the views. The badge is governed twice, by a hidden flag and by an alpha, so it is seen only
 * when it is not hidden and has been faded in.
 */
#include "home/CRVNHomeHeroInfoView.h"

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ViewAnimation.h"
#include "util/CRVNAppFonts.h"
#include "util/CRVNDeviceUtil.h"

void CRVNHomeHeroInfoView::loadContent()
{
    m_titleView = CRVNHomeHeroInfoTitleView::create(CRVNHomeHeroInfoTitleView::uppercased(m_title),
        gfx::Image::imageNamed(CRVNHomeHeroInfoTitleLabel::kUnderlineImageName));
    m_titleView->setTranslatesAutoresizingMaskIntoConstraints(false);

    m_violatorLabel = ui::Label::create();
    m_violatorLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_violatorLabel->setTextAlignment(gfx::TextAlignment::Center);
    m_violatorLabel->setTextColor(gfx::Color::whiteColor());
    m_violatorLabel->setText(CRVNHomeHeroInfoTitleView::uppercased(m_violator));
    if (auto font = CRVNAppFonts::homeHeroViewViolator())
        m_violatorLabel->setFont(*font);

    m_lockView = CRVNLockView::create(CRVNLockViewStyleLight, true);
    m_lockView->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Transparent until showLockView; clearing the hidden flag alone doesn't make it visible.
    m_lockView->setAlpha(0);
    m_lockView->setHidden(m_lockViewHidden);

    addSubview(m_titleView);
    addSubview(m_violatorLabel);
    addSubview(m_lockView);
}

void CRVNHomeHeroInfoView::setupConstraints()
{
    using ui::LayoutAttribute;
    using ui::LayoutConstraint;
    using ui::LayoutRelation;
    const auto self = shared_from_this();
    addConstraint(LayoutConstraint::constraintWithItem(m_lockView, LayoutAttribute::CenterX, LayoutRelation::Equal,
        self, LayoutAttribute::CenterX, 1, 0));
    // The stack is chained upwards from here, each multiplier scaling a distance from the view's
    // top. In a view 1000 high the badge ends at 945; if its top is then at 900, the title view
    // ends at 868.5.
    addConstraint(LayoutConstraint::constraintWithItem(m_lockView, LayoutAttribute::Bottom, LayoutRelation::Equal,
        self, LayoutAttribute::Bottom, 0.945, 0));
    addConstraint(LayoutConstraint::constraintWithItem(m_titleView, LayoutAttribute::Bottom, LayoutRelation::Equal,
        m_lockView, LayoutAttribute::Top, 0.965, 0));
    addConstraints(LayoutConstraint::constraintsWithVisualFormat("H:|[titleView]|", 0, {}, { { "titleView", m_titleView } }));
    // With the title view's top at 800 this label ends at 785.6, or at 780 on an iPad.
    addConstraint(LayoutConstraint::constraintWithItem(m_violatorLabel, LayoutAttribute::Bottom, LayoutRelation::Equal,
        m_titleView, LayoutAttribute::Top, isIPadDevice() ? 0.975 : 0.982, 0));
    addConstraint(LayoutConstraint::constraintWithItem(m_violatorLabel, LayoutAttribute::CenterX, LayoutRelation::Equal,
        self, LayoutAttribute::CenterX, 1, 0));
}

void CRVNHomeHeroInfoView::updateViewData()
{
    m_titleView->updateViewDataWithTitleText(m_title);
    m_violatorLabel->setText(CRVNHomeHeroInfoTitleView::uppercased(m_violator));
    m_lockView->setHidden(m_lockViewHidden);
    m_lockView->setLocked(m_locked);
}

void CRVNHomeHeroInfoView::updateLockViewForUserAuthenticated(bool authenticated)
{
    if (authenticated)
        hideLockView();
    else
        showLockView();
}

void CRVNHomeHeroInfoView::showLockView() { fadeLockViewTo(1); }

void CRVNHomeHeroInfoView::hideLockView() { fadeLockViewTo(0); }

void CRVNHomeHeroInfoView::fadeLockViewTo(double alpha)
{
    // The queued task holds the view weakly, so a view released before it runs is left alone; the
    // animation block then holds it strongly, since it uses m_lockView.
    std::weak_ptr<ui::View> weakSelf = shared_from_this();
    fnd::RunLoop::main().post([weakSelf, alpha] {
        auto self = std::static_pointer_cast<CRVNHomeHeroInfoView>(weakSelf.lock());
        if (!self)
            return;
        ui::ViewAnimation::animateWithDuration(kLockFadeDuration, [self, alpha] { self->m_lockView->setAlpha(alpha); });
    });
}
