/*
 * Builds a collapsed strip around a display ad and opens it once two signals are in. create()
 * makes the object and then runs loadContent, which builds the child views, has the ad requested
 * and installs the constraints. The ad reports through adLoadedForAdView and the owner calls
 * startAnimating; each sets its own flag, and whichever comes second gets past the checks. Opening
 * means removing one zero-height constraint and animating the layout that results, so that
 * constraint's presence also marks a strip that has not opened yet.
 */
#include "playback/CRVNShowSponsorView.h"

#include "config/CRVNConfiguration.h"
#include "platform/ui/ViewAnimation.h"
#include "util/CRVNAppFonts.h"
#include "util/CRVNTextCase.h"

namespace {

constexpr int kStripGrey[3] = { 237, 237, 239 };
constexpr int kCaptionGrey = 37;

std::shared_ptr<ui::LayoutConstraint> sponsorStripConstraint(const std::shared_ptr<ui::View>& first, ui::LayoutAttribute firstAttribute,
    const std::shared_ptr<ui::View>& second, ui::LayoutAttribute secondAttribute, double constant = 0)
{
    return ui::LayoutConstraint::constraintWithItem(first, firstAttribute, ui::LayoutRelation::Equal, second, secondAttribute, 1, constant);
}

} // namespace

std::shared_ptr<CRVNShowSponsorView> CRVNShowSponsorView::create()
{
    // The content is loaded after construction because loadContent calls shared_from_this, which
    // needs a shared_ptr that already owns the object.
    auto strip = std::make_shared<CRVNShowSponsorView>();
    strip->loadContent();
    return strip;
}

void CRVNShowSponsorView::loadContent()
{
    m_canAnimate = false;
    m_hasLoaded = false;
    setBackgroundColor(gfx::Color::rgb255(kStripGrey[0], kStripGrey[1], kStripGrey[2]));
    setOpaque(true);

    m_contentView = ui::View::create();
    m_centerView = ui::View::create();
    m_centerView->setBackgroundColor(gfx::Color::clear());

    m_sponsorLabel = ui::Label::create();
    if (auto font = CRVNAppFonts::showSponsor())
        m_sponsorLabel->setFont(*font);
    m_sponsorLabel->setTextColor(gfx::Color::rgb255(kCaptionGrey, kCaptionGrey, kCaptionGrey));
    m_sponsorLabel->setText(upperCasedString(kCaption));
    m_sponsorLabel->setAlpha(0);

    const auto& configuration = CRVNConfiguration::sharedConfiguration();
    const auto size = configuration.freewheelSponsorSize();
    m_sponsorView = CRVNFreeWheelAdView::create(configuration.freeWheelSectionIdShow(), static_cast<unsigned>(size.width),
        static_cast<unsigned>(size.height));
    // shared_from_this yields a ui::View, a base unrelated to the delegate class, so a dynamic
    // cast has to cross over. The ad view keeps only a weak reference, so strip and ad do not keep
    // each other alive.
    m_sponsorView->setDelegate(std::dynamic_pointer_cast<CRVNFreeWheelAdViewDelegate>(shared_from_this()));
    m_sponsorView->setAlpha(0);

    m_centerView->addSubview(m_sponsorLabel);
    m_centerView->addSubview(m_sponsorView);
    m_contentView->addSubview(m_centerView);
    addSubview(m_contentView);
    setupConstraints();
}

void CRVNShowSponsorView::setupConstraints()
{
    for (const auto& view : { m_contentView, m_centerView, std::static_pointer_cast<ui::View>(m_sponsorLabel), std::static_pointer_cast<ui::View>(m_sponsorView) })
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
    const auto size = CRVNConfiguration::sharedConfiguration().freewheelSponsorSize();
    const ui::LayoutConstraint::MetricMap metrics { { "gap", kCaptionToAdGap }, { "adWidth", size.width }, { "adHeight", size.height },
        { "top", kTopMargin } };
    const ui::LayoutConstraint::ViewMap views { { "sponsorLabel", m_sponsorLabel }, { "sponsorView", m_sponsorView }, { "centerView", m_centerView },
        { "contentView", m_contentView } };
    auto visual = [&](const char* format) { return ui::LayoutConstraint::constraintsWithVisualFormat(format, 0, metrics, views); };

    m_centerView->addConstraints(visual("H:|[sponsorLabel]-gap-[sponsorView(adWidth)]|"));
    m_centerView->addConstraints(visual("V:|[sponsorView(adHeight)]"));
    m_centerView->addConstraint(sponsorStripConstraint(m_sponsorView, ui::LayoutAttribute::CenterY, m_sponsorLabel, ui::LayoutAttribute::CenterY));
    // Low priority lets this give way to the zero height below while the strip is collapsed. Once
    // that height is gone it sets the size: with an ad 30 points high the centre view becomes 30 +
    // 8 = 38 points, and the strip goes from 15 to 53.
    auto bottom = sponsorStripConstraint(m_centerView, ui::LayoutAttribute::Bottom, m_sponsorView, ui::LayoutAttribute::Bottom, kBottomMargin);
    bottom->setPriority(ui::kLayoutPriorityDefaultLow);
    m_centerView->addConstraint(bottom);
    m_centerViewHeightConstraint = ui::LayoutConstraint::constraintWithItem(m_centerView, ui::LayoutAttribute::Height, ui::LayoutRelation::Equal,
        nullptr, ui::LayoutAttribute::NotAnAttribute, 1, 0);
    m_centerView->addConstraint(m_centerViewHeightConstraint);

    m_contentView->addConstraints(visual("V:|-top-[centerView]|"));
    m_contentView->addConstraint(sponsorStripConstraint(m_centerView, ui::LayoutAttribute::CenterX, m_contentView, ui::LayoutAttribute::CenterX));

    addConstraints(visual("H:|[contentView]|"));
    addConstraints(visual("V:|[contentView]|"));
}

void CRVNShowSponsorView::adLoadedForAdView(CRVNFreeWheelAdView&)
{
    m_hasLoaded = true;
    if (m_canAnimate)
        startAnimating();
}

void CRVNShowSponsorView::startAnimating()
{
    // Set before the checks, so a call that comes too early is remembered and adLoadedForAdView
    // repeats it. After opening the constraint is null, so further calls return here and the
    // delegate is not told twice.
    m_canAnimate = true;
    if (!m_hasLoaded || !m_centerViewHeightConstraint)
        return;
    m_sponsorLabel->setAlpha(0);
    m_sponsorView->setAlpha(0);
    m_centerView->removeConstraint(m_centerViewHeightConstraint);
    m_centerViewHeightConstraint = nullptr;
    // The superview is laid out, when there is one, so that views placed relative to the strip
    // move in the same animation.
    auto container = superview();
    ui::View& root = container ? *container : *this;
    root.setNeedsLayout();

    std::weak_ptr<ui::View> weak = weak_from_this();
    ui::ViewAnimation::animateWithDuration(kOpenDuration, 0, ui::ViewAnimationOptionCurveEaseOut,
        [this, &root] {
            m_sponsorLabel->setAlpha(1);
            m_sponsorView->setAlpha(1);
            root.layoutIfNeeded();
        },
        [weak](bool) {
            // The strip may be gone by the time the animation ends, hence the weak pointer.
            auto self = std::static_pointer_cast<CRVNShowSponsorView>(weak.lock());
            if (!self)
                return;
            if (auto delegate = self->delegate())
                delegate->sponsorLoaded();
        });
}
