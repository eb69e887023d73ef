/*
 * Makes the footer's views, stacks them upwards from the bottom edge and fills in the texts for
 * the photo on show. create() makes and adds the views, and setupConstraints() then chains them:
 * time text, caption, rule, count, and the footer's top. Because that chain has no fixed height, a
 * longer caption makes the footer taller. The two update calls change only label contents, and
 * layoutSubviews() keeps the caption wrapping at its current width.
 */
#include "feed/CRVNGalleryFooter.h"

#include "feed/QMFeedTweetViews.h"
#include "platform/graphics/AttributedString.h"
#include "platform/graphics/ParagraphStyle.h"
#include "platform/ui/LayoutConstraint.h"
#include "util/CRVNDeviceUtil.h"
#include "util/CRVNHelperFunctions.h"

#include <cstdio>

namespace {

using Attribute = ui::LayoutAttribute;

// The constant comes before the multiplier here, the reverse of constraintWithItem(), so that most
// callers can leave the multiplier at 1.
std::shared_ptr<ui::LayoutConstraint> footerRule(const std::shared_ptr<ui::View>& view, Attribute attribute, const std::shared_ptr<ui::View>& other,
    Attribute otherAttribute, double constant, double multiplier = 1)
{
    return ui::LayoutConstraint::constraintWithItem(view, attribute, ui::LayoutRelation::Equal, other, otherAttribute, multiplier, constant);
}

} // namespace

std::shared_ptr<CRVNGalleryFooter> CRVNGalleryFooter::create()
{
    auto footer = std::make_shared<CRVNGalleryFooter>();
    // Done after make_shared so that the footer is already owned by a shared_ptr when it takes in
    // its subviews.
    footer->loadContent();
    return footer;
}

void CRVNGalleryFooter::loadContent()
{
    const gfx::Color white = gfx::Color::rgb255(255, 255, 255);
    // Tablets and phones have separate shade images; the choice is made once, when the footer is
    // made.
    m_footerProtectionImageView = makeTweetImageView(isIPadDevice() ? kProtectionTabletImageName : kProtectionPhoneImageName);
    m_photoCountLabel = makeTweetLabel("AvenirLTPro-Black", 16, white);
    m_photoCountLabel->setAccessibilityIdentifier("galleryPhotoCount");
    m_footerDescriptionLineImageView = makeTweetImageView(kLineImageName);
    m_noCaptionRightContainer = ui::View::create();
    m_noCaptionRightContainer->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_shareButton = std::make_shared<ui::Button>();
    m_shareButton->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_shareButton->setImage(gfx::Image::imageNamed(kShareIconImageName), ui::ControlStateNormal);
    m_shareButton->setHidden(true);
    m_captionLabel = makeTweetLabel("AvenirLTPro-Book", 12, white);
    m_captionLabel->setNumberOfLines(0);
    m_captionLabel->setAccessibilityIdentifier("galleryCaption");
    m_timeStampLabel = makeTweetLabel("AvenirLTPro-Heavy", 12, gfx::Color::rgb255(153, 153, 153));
    // The text is set although the label is hidden: the caption stands on this label's top edge,
    // so the label's height still counts.
    m_timeStampLabel->setText(kTimeStampText);
    m_timeStampLabel->setHidden(true);

    // Subviews draw in the order they are added, so the shade comes first and lies behind the
    // texts.
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>> { m_footerProtectionImageView, m_photoCountLabel,
             m_footerDescriptionLineImageView, m_noCaptionRightContainer, m_shareButton, m_captionLabel, m_timeStampLabel })
        addSubview(view);
}

// Needs the views from loadContent(). Rules are added and none removed, so a second call would
// double them.
void CRVNGalleryFooter::setupConstraints()
{
    setupFooterProtectionConstraints();
    timeStampLabelConstraints();
    setupShareButtonConstraints();
    setupCaptionLabelConstraints();
    setupFooterDescriptionLineConstraints();
    setupPhotoCountLabelConstraints();
}

void CRVNGalleryFooter::setupFooterProtectionConstraints()
{
    auto self = shared_from_this();
    const auto& shade = m_footerProtectionImageView;
    addConstraint(footerRule(shade, Attribute::Left, self, Attribute::Left, 0));
    addConstraint(footerRule(shade, Attribute::Right, self, Attribute::Right, 0));
    addConstraint(footerRule(shade, Attribute::Bottom, self, Attribute::Bottom, 0));
    // Here 0 is the constant and the ratio is the multiplier: with a ratio of 0.5, a footer 400
    // wide gets a shade 200 high.
    addConstraint(footerRule(shade, Attribute::Height, shade, Attribute::Width, 0, heightToWidthRatio(shade->image(), 0)));
}

void CRVNGalleryFooter::timeStampLabelConstraints()
{
    auto self = shared_from_this();
    addConstraint(footerRule(m_timeStampLabel, Attribute::Left, self, Attribute::Left, kSideInset));
    // The bottom anchor of the whole stack; the caption, rule and count are placed upwards from
    // here.
    addConstraint(footerRule(m_timeStampLabel, Attribute::Bottom, self, Attribute::Bottom, -kSideInset));
}

void CRVNGalleryFooter::layoutSubviews()
{
    ui::View::layoutSubviews();
    // The caption wraps at the width its rules give it (its lines then set the footer's height); only
    // a new width asks for another pass.
    const double width = m_captionLabel->frame().width();
    // The nested pass finds the width already stored and goes no further, which ends the
    // recursion. A width of 0 means the caption has not been laid out yet.
    if (width > 0 && m_captionLabel->preferredMaxLayoutWidth() != width) {
        m_captionLabel->setPreferredMaxLayoutWidth(width);
        layoutIfNeeded();
    }
}

void CRVNGalleryFooter::setupShareButtonConstraints()
{
    auto self = shared_from_this();
    // Centred on the caption, so the button moves up as the caption gains lines.
    addConstraint(footerRule(m_shareButton, Attribute::CenterY, m_captionLabel, Attribute::CenterY, 0));
    addConstraint(footerRule(m_shareButton, Attribute::Right, self, Attribute::Right, -kSideInset));
}

void CRVNGalleryFooter::setupCaptionLabelConstraints()
{
    auto self = shared_from_this();
    addConstraint(footerRule(m_captionLabel, Attribute::Left, self, Attribute::Left, kSideInset));
    // The caption ends at the spacer, not at the footer's edge. In a footer 375 wide the rule ends
    // at 345, the spacer runs from 265 to 315, and the caption from 30 to 265.
    addConstraint(footerRule(m_captionLabel, Attribute::Right, m_noCaptionRightContainer, Attribute::Left, 0));
    addConstraint(footerRule(m_captionLabel, Attribute::Bottom, m_timeStampLabel, Attribute::Top, -10));
}

void CRVNGalleryFooter::setupFooterDescriptionLineConstraints()
{
    auto self = shared_from_this();
    addConstraint(footerRule(m_footerDescriptionLineImageView, Attribute::Left, self, Attribute::Left, kSideInset));
    addConstraint(footerRule(m_footerDescriptionLineImageView, Attribute::Right, self, Attribute::Right, -kSideInset));
    addConstraint(footerRule(m_footerDescriptionLineImageView, Attribute::Bottom, m_captionLabel, Attribute::Top, -12));

    // The spacer beside the caption: 50 wide, its right edge 30 short of the rule's.
    char format[48];
    // The format takes a whole number, so a fractional kSpacerWidth would lose its fraction: 50.5
    // would give 50.
    std::snprintf(format, sizeof format, "H:[item(==%d)]", static_cast<int>(kSpacerWidth));
    addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat(format, 0, {}, { { "item", m_noCaptionRightContainer } }));
    addConstraint(footerRule(m_noCaptionRightContainer, Attribute::Top, m_footerDescriptionLineImageView, Attribute::Bottom, 15));
    addConstraint(footerRule(m_noCaptionRightContainer, Attribute::Right, m_footerDescriptionLineImageView, Attribute::Right, -kSideInset));
}

void CRVNGalleryFooter::setupPhotoCountLabelConstraints()
{
    auto self = shared_from_this();
    addConstraint(footerRule(m_photoCountLabel, Attribute::Top, self, Attribute::Top, 0));
    addConstraint(footerRule(m_photoCountLabel, Attribute::Left, self, Attribute::Left, kSideInset));
    // With the top rule above, this closes the chain and lets the texts set the footer's height.
    addConstraint(footerRule(m_photoCountLabel, Attribute::Bottom, m_footerDescriptionLineImageView, Attribute::Top, -12));
}

void CRVNGalleryFooter::updateFooterWithIndex(int index, int total)
{
    char text[32];
    // Both numbers are printed as given, so the caller does the counting from 1. Two ints of at
    // most 11 characters, the separator and the end mark need 26 bytes, which fits in 32.
    std::snprintf(text, sizeof text, "%d / %d", index, total);
    m_photoCountLabel->setText(text);
}

void CRVNGalleryFooter::updateCaptionWithText(const std::string& text)
{
    // The style is built anew for each caption, because line spacing travels with the attributed
    // text. An empty caption still keeps the gaps of 12 above and 10 below it.
    gfx::ParagraphStyle style;
    style.lineSpacing = kCaptionLineSpacing;
    gfx::TextAttributes attributes;
    attributes.paragraphStyle = style;
    m_captionLabel->setAttributedText(gfx::AttributedString(text, attributes));
}
