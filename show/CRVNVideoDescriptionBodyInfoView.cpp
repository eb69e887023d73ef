/*
 * Fills four subviews with the given content, then links them in a vertical chain: information
 * line, description, logo, bottom edge. That chain gives the view its height, so it grows with the
 * description. The sponsored-by text stands outside the chain and follows the logo. create does
 * the filling, and setupConstraints must come after it because the constraints refer to those
 * subviews.
 */
#include "show/CRVNVideoDescriptionBodyInfoView.h"

#include "platform/ui/LayoutConstraint.h"
#include "show/CRVNDescriptionViewLayout.h"
#include "util/CRVNAppFonts.h"
#include "util/CRVNDeviceUtil.h"
#include "util/CRVNHelperFunctions.h"

namespace description_layout = crvn_description_layout;

std::shared_ptr<CRVNVideoDescriptionBodyInfoView> CRVNVideoDescriptionBodyInfoView::create(const std::optional<std::string>& tvShowInfo,
    const std::optional<std::string>& description, const std::optional<std::string>& sponsoredByText, std::shared_ptr<gfx::Image> sponsorLogoImage)
{
    auto view = std::make_shared<CRVNVideoDescriptionBodyInfoView>();
    view->loadContentWithTvShowInfo(tvShowInfo, description, sponsoredByText, std::move(sponsorLogoImage));
    return view;
}

long CRVNVideoDescriptionBodyInfoView::sponsorHeight()
{
    return isIPadDevice() ? 25 : 20;
}

double CRVNVideoDescriptionBodyInfoView::sponsorTopMargin()
{
    return isIPadDevice() ? 33 : 14;
}

void CRVNVideoDescriptionBodyInfoView::loadContentWithTvShowInfo(const std::optional<std::string>& tvShowInfo,
    const std::optional<std::string>& description, const std::optional<std::string>& sponsoredByText, std::shared_ptr<gfx::Image> sponsorLogoImage)
{
    m_tvShowInfoLabel = description_layout::label(secondaryTextColor(), CRVNAppFonts::playerDescriptionBodyAiredTitle());
    // A missing text becomes an empty one, so the label still exists and the description can hang
    // from its bottom edge.
    m_tvShowInfoLabel->setText(tvShowInfo.value_or(""));

    m_descriptionLabel = description_layout::label(textColor(), CRVNAppFonts::playerDescriptionBodyDescription());
    m_descriptionLabel->setNumberOfLines(0);
    gfx::ParagraphStyle style;
    style.lineSpacing = kDescriptionLineSpacing;
    gfx::TextAttributes attributes;
    attributes.paragraphStyle = style;
    m_descriptionLabel->setAttributedText(gfx::AttributedString(description.value_or(""), attributes));

    m_sponsoredByLabel = description_layout::label(secondaryTextColor(), CRVNAppFonts::playerSponsor());
    m_sponsoredByLabel->setText(sponsoredByText.value_or(""));

    m_sponsorLogoImageView = ui::ImageView::create();
    m_sponsorLogoImageView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_sponsorLogoImageView->setImage(std::move(sponsorLogoImage));

    // All four must be in the view before setupConstraints, since a constraint can only join views
    // that share an ancestor.
    addSubview(m_tvShowInfoLabel);
    addSubview(m_descriptionLabel);
    addSubview(m_sponsoredByLabel);
    addSubview(m_sponsorLogoImageView);
}

void CRVNVideoDescriptionBodyInfoView::setupConstraints()
{
    setupTvShowInfoLabelConstraints();
    setupDescriptionLabelConstraints();
    setupSponsoredByLabelConstraints();
}

void CRVNVideoDescriptionBodyInfoView::setupTvShowInfoLabelConstraints()
{
    using Attribute = ui::LayoutAttribute;
    auto self = shared_from_this();
    description_layout::pin(*this, m_tvShowInfoLabel, Attribute::Top, self, Attribute::Top, 0);
    // No right edge is pinned here, so the label's width comes from its own text.
    description_layout::pin(*this, m_tvShowInfoLabel, Attribute::Left, self, Attribute::Left, kMargin);
}

void CRVNVideoDescriptionBodyInfoView::setupDescriptionLabelConstraints()
{
    using Attribute = ui::LayoutAttribute;
    auto self = shared_from_this();
    description_layout::pin(*this, m_descriptionLabel, Attribute::Top, m_tvShowInfoLabel, Attribute::Bottom, kDescriptionTopMargin, 1);
    description_layout::pin(*this, m_descriptionLabel, Attribute::Left, self, Attribute::Left, kMargin);
    // The offset is negative because it runs inward from the right edge. Together with the left
    // pin it fixes the width the text wraps to: a view 320 wide leaves 320 - 22 - 74 = 224.
    description_layout::pin(*this, m_descriptionLabel, Attribute::Right, self, Attribute::Right, -kDescriptionRightMargin);
}

void CRVNVideoDescriptionBodyInfoView::setupSponsoredByLabelConstraints()
{
    using Attribute = ui::LayoutAttribute;
    auto self = shared_from_this();
    description_layout::pin(*this, m_sponsoredByLabel, Attribute::Left, self, Attribute::Left, kMargin);
    // The text has no top or bottom pin of its own; its vertical place comes from the logo's
    // centre.
    description_layout::pin(*this, m_sponsoredByLabel, Attribute::CenterY, m_sponsorLogoImageView, Attribute::CenterY, 0);
    description_layout::pin(*this, m_sponsorLogoImageView, Attribute::Left, m_sponsoredByLabel, Attribute::Right, kLogoGap);
    description_layout::pin(*this, m_sponsorLogoImageView, Attribute::Top, m_descriptionLabel, Attribute::Bottom, sponsorTopMargin());
    const long height = sponsorHeight();
    // The height is a whole number, so the format reads "V:[item(==25)]" on a tablet. It holds
    // without an image too, so the sponsor row keeps its space.
    addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("V:[item(==" + std::to_string(height) + ")]", 0, {},
        { { "item", m_sponsorLogoImageView } }));
    // The image is read once, here, so an image set later would not change the width. A 200 by 50
    // logo has a ratio of 4, which gives 25 * 4 = 100 on a tablet and 20 * 4 = 80 on a phone.
    const double width = static_cast<double>(height) * widthToHeightRatio(m_sponsorLogoImageView->image(), 0);
    addConstraint(ui::LayoutConstraint::constraintWithItem(m_sponsorLogoImageView, Attribute::Width, ui::LayoutRelation::Equal, nullptr,
        Attribute::NotAnAttribute, 1, width));
    // Closes the vertical chain. Besides the two texts, the view's height is 7 + 33 + 25 + 20 = 85
    // on a tablet and 7 + 14 + 20 + 20 = 61 on a phone.
    description_layout::pin(*this, m_sponsorLogoImageView, Attribute::Bottom, self, Attribute::Bottom, -kLogoBottomMargin);
}
