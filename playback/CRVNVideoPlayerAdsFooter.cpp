/*
 * Builds and updates a one-line strip of four labels: the number of the current ad, "of", the
 * number of ads, and the time remaining. A footer comes from the factory, which makes the labels
 * first and the constraints second; afterwards the update calls only replace label text. Switching
 * between the maximized and minimized looks goes through one shared routine that fades the strip
 * in, swaps the fonts and rewrites the constants of four stored gap constraints. Those stored
 * constraints are also the record of the current spacing, and while they are null the layout has
 * not been built yet.
 */
#include "playback/CRVNVideoPlayerAdsFooter.h"

#include "platform/ui/ViewAnimation.h"
#include "util/CRVNAppFonts.h"
#include "util/CRVNHelperFunctions.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

std::optional<gfx::Font> font(std::string_view name, double size)
{
    return gfx::Font::fontWithName(name, size);
}

std::string numberText(long number)
{
    return std::to_string(number);
}

} // namespace

// The order matters: setupConstraints ties together views that loadContent has made and added, and
// it calls shared_from_this, which needs the shared_ptr made here. That is why neither step can
// run in the constructor.
std::shared_ptr<CRVNVideoPlayerAdsFooter> CRVNVideoPlayerAdsFooter::create()
{
    auto footer = std::make_shared<CRVNVideoPlayerAdsFooter>();
    footer->loadContent();
    footer->setupConstraints();
    return footer;
}

void CRVNVideoPlayerAdsFooter::loadContent()
{
    m_adInfoView = ui::View::create();
    m_currentAdNumber = ui::Label::create();
    m_adAmountSeparator = ui::Label::create();
    m_amountAdNumber = ui::Label::create();
    m_currentAdTime = ui::Label::create();

    setBackgroundColor(gfx::Color::clear());
    setOpaque(false);
    m_adInfoView->setBackgroundColor(gfx::Color::clear());
    m_adInfoView->setOpaque(false);
    m_adAmountSeparator->setText("of");
    for (const auto& label : { m_currentAdNumber, m_adAmountSeparator, m_amountAdNumber, m_currentAdTime })
        label->setTextColor(gfx::Color::whiteColor());
    // The constraints do not exist yet: this sets the fonts and starts the fade.
    setFooterToMaximizedState();

    addSubview(m_adInfoView);
    for (const auto& label : { m_currentAdNumber, m_adAmountSeparator, m_amountAdNumber, m_currentAdTime })
        m_adInfoView->addSubview(label);
}

// The labels form a chain from left to right, each one starting at the right edge of the one
// before, so a wider number pushes everything after it along. Nothing pins the right end of the
// chain.
void CRVNVideoPlayerAdsFooter::setupConstraints()
{
    using Attribute = ui::LayoutAttribute;
    using ui::LayoutConstraint;
    constexpr auto equal = ui::LayoutRelation::Equal;
    const auto self = shared_from_this();
    // Without this, constraints derived from each view's frame would compete with the ones added
    // below.
    for (const auto& view : { m_adInfoView, std::static_pointer_cast<ui::View>(m_currentAdNumber),
             std::static_pointer_cast<ui::View>(m_adAmountSeparator), std::static_pointer_cast<ui::View>(m_amountAdNumber),
             std::static_pointer_cast<ui::View>(m_currentAdTime) })
        view->setTranslatesAutoresizingMaskIntoConstraints(false);

    for (auto attribute : { Attribute::Top, Attribute::Bottom, Attribute::Left, Attribute::Right })
        addConstraint(LayoutConstraint::constraintWithItem(m_adInfoView, attribute, equal, self, attribute, 1, 0));

    // These must match the look loadContent has already applied, since that call came too early to
    // set any gap.
    const Gaps gaps = kMaximizedGaps;
    m_currentAdNumberLeftMarginConstraint = LayoutConstraint::constraintWithItem(m_currentAdNumber, Attribute::Left, equal,
        m_adInfoView, Attribute::Left, 1, gaps.currentAdNumber);
    m_adAmountSeparatorMarginLeftConstraint = LayoutConstraint::constraintWithItem(m_adAmountSeparator, Attribute::Left, equal,
        m_currentAdNumber, Attribute::Right, 1, gaps.adAmountSeparator);
    m_adAmountSeparatorMarginRightConstraint = LayoutConstraint::constraintWithItem(m_amountAdNumber, Attribute::Left, equal,
        m_adAmountSeparator, Attribute::Right, 1, gaps.amountAdNumber);
    m_adTimeLeftMarginConstraint = LayoutConstraint::constraintWithItem(m_currentAdTime, Attribute::Left, equal,
        m_amountAdNumber, Attribute::Right, 1, gaps.adTime);
    m_adInfoView->addConstraints({ m_currentAdNumberLeftMarginConstraint, m_adAmountSeparatorMarginLeftConstraint,
        m_adAmountSeparatorMarginRightConstraint, m_adTimeLeftMarginConstraint });
    // The constant is negative because y grows downwards: it lifts the labels above the bottom
    // edge.
    for (const auto& label : { m_currentAdNumber, m_adAmountSeparator, m_amountAdNumber, m_currentAdTime }) {
        m_adInfoView->addConstraint(LayoutConstraint::constraintWithItem(label, Attribute::Bottom, equal, m_adInfoView,
            Attribute::Bottom, 1, -kLabelsBottomInset));
    }
}

// Gives 75.9 the text for 75 seconds, while an infinite time is capped before the cast, which
// would otherwise be undefined for a value outside int32_t.
std::string CRVNVideoPlayerAdsFooter::remainingTimeText(double seconds)
{
    if (!(seconds >= 0))
        return {}; // a negative (or unknown) time shows nothing rather than a wrong one
    // Truncated to whole seconds; a time past the label's range reads as its largest value.
    const double whole = std::min(std::trunc(seconds), static_cast<double>(std::numeric_limits<int32_t>::max()));
    return timeStringFromSeconds(static_cast<int32_t>(whole)) + " remaining";
}

void CRVNVideoPlayerAdsFooter::updateAdsBar(long numberOfAds, long currentIndex, double remainingTimeInSeconds)
{
    updateAdsBar(numberOfAds, currentIndex);
    updateAdsRemainingTimeInSeconds(remainingTimeInSeconds);
}

// Both numbers are shown exactly as passed, total first: (3, 1) reads "1 of 3", so the caller has
// to count the current ad from 1.
void CRVNVideoPlayerAdsFooter::updateAdsBar(long numberOfAds, long currentIndex)
{
    m_currentAdNumber->setText(numberText(currentIndex));
    m_amountAdNumber->setText(numberText(numberOfAds));
}

void CRVNVideoPlayerAdsFooter::updateAdsRemainingTimeInSeconds(double seconds)
{
    m_currentAdTime->setText(remainingTimeText(seconds));
}

// The flag is stored before the layout pass, which runs before this returns.
void CRVNVideoPlayerAdsFooter::setIsClickable(bool clickable)
{
    m_isClickable = clickable;
    setNeedsLayout();
    layoutIfNeeded();
}

std::optional<gfx::Font> CRVNVideoPlayerAdsFooter::footerFontMinimized()
{
    return font(CRVNAppFonts::kFlamaSemicondensedBold, 5);
}

void CRVNVideoPlayerAdsFooter::setFooterToMaximizedState()
{
    applyLook(font(CRVNAppFonts::kAvenirLTProBlack, 12), font(CRVNAppFonts::kAvenirLTProBook, 12), kMaximizedGaps);
}

void CRVNVideoPlayerAdsFooter::setFooterToMinimizedState()
{
    applyLook(footerFontMinimized(), footerFontMinimized(), kMinimizedGaps);
}

// The fonts are applied independently, so one missing face does not hold back the other.
void CRVNVideoPlayerAdsFooter::applyLook(const std::optional<gfx::Font>& numberFont, const std::optional<gfx::Font>& timeFont,
    const Gaps& gaps)
{
    fadeInAdInfoView();
    // A face the platform does not know keeps the label's font.
    if (numberFont) {
        for (const auto& label : { m_currentAdNumber, m_adAmountSeparator, m_amountAdNumber })
            label->setFont(*numberFont);
    }
    if (timeFont)
        m_currentAdTime->setFont(*timeFont);
    // One check covers all four gaps, because setupConstraints creates them together.
    if (m_currentAdNumberLeftMarginConstraint) {
        m_currentAdNumberLeftMarginConstraint->setConstant(gaps.currentAdNumber);
        m_adAmountSeparatorMarginLeftConstraint->setConstant(gaps.adAmountSeparator);
        m_adAmountSeparatorMarginRightConstraint->setConstant(gaps.amountAdNumber);
        m_adTimeLeftMarginConstraint->setConstant(gaps.adTime);
    }
}

// Alpha drops to zero at once, outside the animation, so every change of look restarts from
// invisible. The block holds the view itself and not the footer.
void CRVNVideoPlayerAdsFooter::fadeInAdInfoView()
{
    m_adInfoView->setAlpha(0);
    const auto view = m_adInfoView;
    ui::ViewAnimation::animateWithDuration(kFadeInDuration, [view] { view->setAlpha(1.0); });
}

CRVNVideoPlayerAdsFooter::Gaps CRVNVideoPlayerAdsFooter::gaps() const
{
    if (!m_currentAdNumberLeftMarginConstraint)
        return kMaximizedGaps;
    return { m_currentAdNumberLeftMarginConstraint->constant(), m_adAmountSeparatorMarginLeftConstraint->constant(),
        m_adAmountSeparatorMarginRightConstraint->constant(), m_adTimeLeftMarginConstraint->constant() };
}
