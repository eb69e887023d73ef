/*
 * Puts a caption and a display ad side by side and reveals them together when the ad reports that
 * it has loaded. create() runs the steps in a fixed order: the constructor stores the sizes and
 * hides the row, then the children are built, then they are constrained. The constraints are in
 * place while the row is still hidden, and loading changes only its hidden flag and alpha.
 */
#include "playback/CRVNSponsorView.h"

#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ViewAnimation.h"
#include "util/CRVNTextCase.h"

std::shared_ptr<CRVNSponsorView> CRVNSponsorView::create(const std::string& sponsorTitle, std::string sectionId, const gfx::Font& font,
    gfx::Size sponsorSize, const gfx::Color& sponsorLabelColor, double gapBetweenLabelAndImage)
{
    // Both later steps call shared_from_this, so the row must be owned by a shared_ptr first;
    // setupConstraints also needs the label and ad view that loading creates.
    auto row = std::make_shared<CRVNSponsorView>(sponsorSize, gapBetweenLabelAndImage);
    row->loadContentWithSponsorTitle(sponsorTitle, std::move(sectionId), font, sponsorLabelColor);
    row->setupConstraints();
    return row;
}

CRVNSponsorView::CRVNSponsorView(gfx::Size sponsorSize, double gapBetweenLabelAndImage)
    : m_sponsorSize(sponsorSize)
    , m_gapBetweenLabelAndImage(gapBetweenLabelAndImage)
{
    setHidden(true);
}

void CRVNSponsorView::loadContentWithSponsorTitle(const std::string& sponsorTitle, std::string sectionId, const gfx::Font& font,
    const gfx::Color& sponsorLabelColor)
{
    m_sponsorLabel = ui::Label::create();
    m_sponsorLabel->setFont(font);
    m_sponsorLabel->setAlpha(kCaptionAlpha);
    m_sponsorLabel->setTextColor(sponsorLabelColor);
    m_sponsorLabel->setText(upperCasedString(sponsorTitle));

    // Whole points: the ad server is asked for a slot of whole points.
    m_sponsorView = CRVNFreeWheelAdView::create(std::move(sectionId), static_cast<unsigned>(m_sponsorSize.width),
        static_cast<unsigned>(m_sponsorSize.height));
    m_sponsorView->setDelegate(std::dynamic_pointer_cast<CRVNFreeWheelAdViewDelegate>(shared_from_this()));

    addSubview(m_sponsorLabel);
    addSubview(m_sponsorView);
}

void CRVNSponsorView::setupConstraints()
{
    m_sponsorLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_sponsorView->setTranslatesAutoresizingMaskIntoConstraints(false);
    const ui::LayoutConstraint::ViewMap views { { "sponsorLabel", m_sponsorLabel }, { "sponsorView", m_sponsorView } };
    const ui::LayoutConstraint::MetricMap metrics { { "gap", m_gapBetweenLabelAndImage }, { "adWidth", m_sponsorSize.width },
        { "adHeight", m_sponsorSize.height } };
    addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("H:|[sponsorLabel]-gap-[sponsorView(adWidth)]|", 0, metrics, views));
    // Pinning the ad to top and bottom gives the row the ad's height; the caption is only centred
    // on it and adds no height of its own.
    addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("V:|[sponsorView(adHeight)]|", 0, metrics, views));
    addConstraint(ui::LayoutConstraint::constraintWithItem(m_sponsorLabel, ui::LayoutAttribute::CenterY, ui::LayoutRelation::Equal,
        shared_from_this(), ui::LayoutAttribute::CenterY, 1, 0));
}

void CRVNSponsorView::adLoadedForAdView(CRVNFreeWheelAdView&)
{
    // Alpha drops to 0 before the row is unhidden, so it does not appear at full strength before
    // the fade.
    setAlpha(0);
    setHidden(false);
    ui::ViewAnimation::animateWithDuration(kFadeInDuration, [this] { setAlpha(1); });
}
